/*
 * Maps two-letter codes to their positions in one fixed list and back, with position 0 and "en" as
 * the fallback for anything not in the list.
 */
#include "localization/LanguageNumber.h"

#include <QStringList>

namespace {
const QStringList& codes()
{
    static const QStringList list { QStringLiteral("en"), QStringLiteral("pl"),
        QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("ru"),
        QStringLiteral("it") };
    return list;
}
}

int languageNumberForIsoCode(const QString& isoCode)
{
    int i = codes().indexOf(isoCode);
    return i < 0 ? 0 : i;
}

QString isoCodeForLanguageNumber(int number)
{
    return number >= 0 && number < codes().size() ? codes().at(number) : codes().first();
}
