/*
 * Chooses a plural form. pluralFormIndex picks the form's position from the count and the
 * language, and pluralForm splits a "|"-separated text and takes the form at that position.
 */
#include "localization/PluralForms.h"

#include <QStringList>

int pluralFormIndex(qint64 n, const QString& isoCode)
{
    const QString code = isoCode.left(2).toLower();
    const qint64 a = n < 0 ? -n : n;
    const qint64 last = a % 10;
    const qint64 lastTwo = a % 100;
    // True when the count ends in 2 to 4 but not in 12 to 14: 22 and 104 qualify, 12 does not.
    const bool twoToFour = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    if (code == QLatin1String("pl"))
        return a == 1 ? 0 : twoToFour ? 1 : 2;
    if (code == QLatin1String("ru") || code == QLatin1String("uk") || code == QLatin1String("be"))
        return last == 1 && lastTwo != 11 ? 0 : twoToFour ? 1 : 2;
    if (code == QLatin1String("cs") || code == QLatin1String("sk"))
        return a == 1 ? 0 : a >= 2 && a <= 4 ? 1 : 2;
    if (code == QLatin1String("fr"))
        return a <= 1 ? 0 : 1;
    return a == 1 ? 0 : 1;
}

QString pluralForm(const QString& forms, qint64 n, const QString& isoCode)
{
    if (!forms.contains(QLatin1Char('|')))
        return forms;
    const QStringList list = forms.split(QLatin1Char('|'));
    // Positions past the end take the last form. For example, "a|b" with Polish and a count of 5
    // gives index 2, which is clamped to 1, so the result is "b".
    return list.at(std::min<qsizetype>(pluralFormIndex(n, isoCode), list.size() - 1));
}
