#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// A temperature with exactly one decimal and no digit before the separator for values between
// -1 and 1 (0.5 -> ".5", 0 -> ".0"), then the unit text: "#.0'°C'" in the grids.
QString formatTenths(double value, const QString& suffix, const QLocale& locale = QLocale());

// The locale's time of day with seconds and without a time zone: "7:24:28 PM" in en_US,
// "19:24:28" in de_DE.
QString timeFormatWithSeconds(const QLocale& locale = QLocale());
// The system's date and time format: the locale's short date with a four-digit year and its time
// with seconds ("16.02.2024 09:30:00" in de_DE, "2/16/2024 9:30:00 AM" in en_US).
QString dateTimeFormatWithSeconds(const QLocale& locale = QLocale());
// A stored time stamp in that format; its date and time of day as they stand, never converted
// to another zone. Empty for an empty value.
QString dateTimeText(const QDateTime& value, const QLocale& locale = QLocale());
