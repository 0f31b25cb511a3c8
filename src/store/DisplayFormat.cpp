#include "store/DisplayFormat.h"

#include <cmath>

QString formatTenths(double value, const QString& suffix, const QLocale& locale)
{
    long long tenths = std::llround(value * 10.0);
    QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    long long magnitude = tenths < 0 ? -tenths : tenths;
    long long whole = magnitude / 10;
    QString text = sign + (whole == 0 ? QString() : QString::number(whole)) + locale.decimalPoint()
        + QString::number(magnitude % 10);
    return text + suffix;
}
