#pragma once

#include <QString>
#include <memory>

class QTranslator;

// Qt's own texts (file and print dialogs, message-box buttons, the calendar's hints) in the
// language of the user interface, from the translations the system's Qt ships. English is Qt's
// own language and needs none.
class QtTranslations {
public:
    // folder: where Qt's .qm files are; empty means the folder this Qt was built to use.
    explicit QtTranslations(const QString& folder = QString());
    ~QtTranslations();

    // Installs the translations of the language with this two-letter code in place of the ones
    // installed before; English, and a language Qt has no file for, leaves Qt in English.
    // Returns whether a translation is now installed.
    bool use(const QString& isoCode);
    QString installedCode() const { return m_code; }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    std::unique_ptr<QTranslator> m_translator;
    QString m_code;
};
