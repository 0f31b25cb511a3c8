/*
 * Keeps the built-in English phrases in one function-local static list, built on first use, and
 * resolves a number to the current language's translation or else to the English text.
 */
#include "localization/DesignedLexicon.h"

const QStringList& DesignedLexicon::designTexts()
{
    // The position in this list is the item's number. Inserting or removing an entry shifts every
    // later number, including the EmptyListItem values 12 to 14, that language files rely on.
    static const QStringList texts {
        QStringLiteral("Microsoft Office Excel not installed"),
        QStringLiteral("Open Office Calc  not installed"),
        QStringLiteral("Ublon detector"),
        QStringLiteral("Tervix pro"),
        QStringLiteral("Morvi detector"),
        QStringLiteral("Temperature"),
        QStringLiteral("Moisture"),
        QStringLiteral("record read.|records read."),
        QStringLiteral("record.|records."),
        QStringLiteral("No objects to report"),
        QStringLiteral("Logger found at %1,\nbut you are not in group dialout.\n"
                       "sudo usermod -aG dialout $USER\nthen log out and log in again."),
        QStringLiteral("The logger at %1\nis in use by another program.\nClose that program\n"
                       "and press START again."),
        QStringLiteral("There is no object to rename: the object list is empty."),
        QStringLiteral("There is no object to delete: the object list is empty."),
        QStringLiteral("There is no object to set limits for: the object list is empty."),
    };
    return texts;
}

QString DesignedLexicon::GetItem(int index) const
{
    // count() comes from this list, so -1 or 15 gives an empty string rather than an out-of-range
    // access.
    if (index < 0 || index >= count())
        return QString();
    const auto translated = m_translations.constFind(index);
    // A translation wins; a number the language does not translate falls back to English.
    return translated != m_translations.cend() ? *translated : designTexts().at(index);
}
