/*
 * Keeps at most one QTranslator for Qt's qtbase texts installed in the application. It replaces
 * that translator when the language changes and removes it when the object ends.
 */
#include "localization/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QtTranslations::QtTranslations(const QString& folder)
    : m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder)
{
}

QtTranslations::~QtTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

bool QtTranslations::use(const QString& isoCode)
{
    // Asking for the same code again keeps the current state; m_code is only set while a
    // translator is installed.
    if (isoCode == m_code && (m_translator || isoCode.isEmpty()))
        return bool(m_translator);
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_code.clear();
    if (isoCode.isEmpty() || isoCode == QLatin1String("en"))
        return false;
    auto translator = std::make_unique<QTranslator>();
    // qtbase holds the widgets' and dialogs' texts; its file names carry the bare code.
    if (!translator->load(QStringLiteral("qtbase_") + isoCode, m_folder))
        return false;
    // The translator is installed before ownership moves into m_translator. The pointer stays the
    // same, and the destructor removes it from the application before it is deleted.
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    m_code = isoCode;
    return true;
}
