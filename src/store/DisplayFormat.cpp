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

namespace {

// The parts of a Qt date or time format outside its quoted literals, one flag per character.
QVector<bool> unquoted(const QString& format)
{
    QVector<bool> out(format.size(), true);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == u'\'') {
            quoted = !quoted;
            out[i] = false;
        } else {
            out[i] = !quoted;
        }
    }
    return out;
}

}

QString timeFormatWithSeconds(const QLocale& locale)
{
    // The long format carries seconds in every locale, and a zone ("t"), which a wall-clock
    // time must not show.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    const QVector<bool> plain = unquoted(format);
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (!(plain.at(i) && format.at(i) == u't'))
            out += format.at(i);
    }
    out.replace(QStringLiteral("()"), QString());
    return out.simplified();
}

QString dateTimeFormatWithSeconds(const QLocale& locale)
{
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const QVector<bool> plain = unquoted(date);
    QString out;
    for (qsizetype i = 0; i < date.size();) {
        qsizetype n = 1;
        if (plain.at(i) && date.at(i) == u'y') {
            while (i + n < date.size() && date.at(i + n) == u'y')
                ++n;
            out += n == 2 ? QStringLiteral("yyyy") : date.mid(i, n);
        } else {
            out += date.at(i);
        }
        i += n;
    }
    return out + u' ' + timeFormatWithSeconds(locale);
}

QString dateTimeText(const QDateTime& value, const QLocale& locale)
{
    if (value.isNull())
        return QString();
    // Formatting the date and time of day apart keeps them as stored, also for a value that
    // local time would call invalid.
    return locale.toString(
        QDateTime(value.date(), value.time(), Qt::UTC), dateTimeFormatWithSeconds(locale));
}
