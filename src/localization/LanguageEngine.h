#pragma once

#include "localization/DesignedLexicon.h"
#include "localization/LanguageFile.h"

#include <QObject>
#include <QVector>

// The languages the user can choose and the one in force. Position 0 is English, the language
// the windows are designed in; after it comes one entry per language file of the program's
// folder. Windows follow the current language through their translation clients, which listen
// to languageChanged() and ask windowTexts() for their texts.
class LanguageEngine : public QObject {
    Q_OBJECT

public:
    struct Language {
        QString name;
        QString isoCode;
        QByteArray flagSvg;
        QString filePath; // empty for the design language
    };

    static constexpr const char* DesignLanguageName = "English";
    static constexpr const char* DesignLangISOCode = "en";

    explicit LanguageEngine(QObject* parent = nullptr);

    // Builds the list afresh from the .lng files in folder (file names compared without regard
    // to case); files that are not languages are skipped without a word. The current language
    // goes back to English.
    void loadLanguages(const QString& folder);

    int count() const { return int(m_languages.size()); }
    const QVector<Language>& languages() const { return m_languages; }

    // The two-letter code of the entry at position; empty outside the list (and for -1, no
    // selection).
    QString GetISOCode(int position) const;

    // Makes the language with this ISO code, or else this name, the current one, and returns the
    // name of the language in force afterwards. Anything else leaves the current language as it
    // is; either way currentLanguageSelected() tells the flags combo what to show.
    QString Translate(const QString& codeOrName);
    // The same for a list position, which tells apart two files of one code.
    QString translateAt(int position);

    int currentPosition() const { return m_current; }
    QString currentIsoCode() const { return GetISOCode(m_current); }
    QString currentName() const { return m_languages.at(m_current).name; }

    // The current language's texts for one window, by key; empty for English.
    QHash<QString, QString> windowTexts(const QString& windowName) const;

    DesignedLexicon& lexicon() { return m_lexicon; }
    const DesignedLexicon& lexicon() const { return m_lexicon; }

signals:
    // The list was rebuilt.
    void languagesLoaded();
    // Another language is now current: windows replace their texts.
    void languageChanged(int position);
    // After every request to switch, whether or not it switched.
    void currentLanguageSelected(int position);

private:
    void makeCurrent(int position);

    QVector<Language> m_languages;
    QVector<LanguageFile> m_files; // parallel to m_languages from position 1 on
    int m_current = 0;
    DesignedLexicon m_lexicon;
};
