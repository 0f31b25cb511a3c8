#pragma once

#include <QLocale>
#include <QString>

// A temperature with exactly one decimal and no digit before the separator for values between
// -1 and 1 (0.5 -> ".5", 0 -> ".0"), then the unit text: "#.0'°C'" in the grids.
QString formatTenths(double value, const QString& suffix, const QLocale& locale = QLocale());
