#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

// Delphi-style masks, which the templates use: "#.0 °C" (sections ";", placeholders 0 and #,
// "," for thousands, quoted literals) and "dd.mm.yyyy hh:nn" date-time masks. The decimal
// separator and the time separator come from the locale; "." and other characters in a
// date-time mask are literal.
namespace ReportFormat {
QString formatFloat(const QString& mask, double value, const QLocale& locale = QLocale());
QString formatDateTime(
    const QString& mask, const QDateTime& value, const QLocale& locale = QLocale());
// How a value shows in a memo without a display format.
QString toText(const QVariant& value, const QLocale& locale = QLocale());
}
