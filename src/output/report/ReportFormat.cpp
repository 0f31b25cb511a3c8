/*
 * Formats numbers, dates and other values as report text under format masks. A number mask splits
 * at semicolons into positive, negative and zero sections. Each section is parsed into a literal
 * prefix, digit rules and a suffix, and digits() renders the magnitude with the locale's
 * separators. Date masks are scanned as runs of one letter: quoted text is copied, and ':' and '/'
 * become the locale's separators, which are cached per thread. toText gives the default text for a
 * value with no mask.
 */
#include "output/report/ReportFormat.h"

#include "store/DisplayFormat.h"

#include <cmath>
#include <optional>

namespace {

// minInt counts the '0' before the point, minDec is the position of the last '0' after it, and
// maxDec counts every placeholder after it; "#,##0.0#" gives minInt 1, minDec 1, maxDec 2 and
// thousands.
struct NumberMask {
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool thousands = false;
    bool hasDigits = false;
};

// Splits a mask at ";" outside quotes.
QStringList sections(const QString& mask)
{
    // Quoted text keeps its quotes and any ';' inside: "0;'a;b'0" gives "0" and "'a;b'0". An empty
    // mask gives one empty section.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

NumberMask parseMask(const QString& section)
{
    // Text before the first number character goes to the prefix and text after the number to the
    // suffix. Quotes are dropped and their content kept as it is.
    NumberMask m;
    bool inNumber = false;
    bool afterPoint = false;
    bool numberDone = false;
    QChar quote;
    QString* literal = &m.prefix;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                *literal += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            // A quote after the number closes it; later placeholders count as literal suffix text.
            if (inNumber) {
                numberDone = true;
                literal = &m.suffix;
            }
            continue;
        }
        bool placeholder = c == u'0' || c == u'#';
        bool nextIsPlaceholder
            = i + 1 < section.size() && (section[i + 1] == u'0' || section[i + 1] == u'#');
        bool numberChar = !numberDone
            && (placeholder || (inNumber && (c == u'.' || c == u','))
                || (c == u'.' && nextIsPlaceholder));
        if (numberChar) {
            inNumber = true;
            m.hasDigits = true;
            if (c == u'.') {
                afterPoint = true;
            } else if (c == u',') {
                m.thousands = true;
            } else if (afterPoint) {
                ++m.maxDec;
                if (c == u'0')
                    m.minDec = m.maxDec;
            } else if (c == u'0') {
                ++m.minInt;
            }
            continue;
        }
        if (inNumber) {
            // The first other character ends the number, so in "0 kg" the suffix is " kg".
            numberDone = true;
            literal = &m.suffix;
        }
        *literal += c;
    }
    return m;
}

QString digits(const NumberMask& m, double magnitude, const QLocale& locale)
{
    // Rounded to maxDec decimals, trailing zeros are trimmed down to minDec, and leading zeros are
    // stripped and padded back to minInt. With "#,##0.0#", 1234.5 gives "1234.50", then "1,234.5"
    // in an English locale; with "#.##", 0.5 gives ".5".
    QString s = QString::number(magnitude, 'f', m.maxDec);
    QString intPart = s.section(u'.', 0, 0);
    QString decPart = m.maxDec > 0 ? s.section(u'.', 1, 1) : QString();
    while (decPart.size() > m.minDec && decPart.endsWith(u'0'))
        decPart.chop(1);
    qsizetype zeros = 0;
    while (zeros < intPart.size() && intPart[zeros] == u'0')
        ++zeros;
    intPart.remove(0, zeros);
    while (intPart.size() < m.minInt)
        intPart.prepend(u'0');
    if (m.thousands) {
        QString sep = locale.groupSeparator();
        // Separators go in from the right every three digits, so "1234567" becomes "1,234,567".
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, sep);
    }
    return decPart.isEmpty() ? intPart : intPart + locale.decimalPoint() + decPart;
}

// The locale's separator: the first character of its format that is neither letter nor blank.
QChar separator(const QString& format, QChar fallback)
{
    // "HH:mm" gives ':' and "dd.MM.yyyy" gives '.'; a format of only letters and blanks yields the
    // fallback.
    for (QChar c : format) {
        if (!c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

}

QString ReportFormat::formatFloat(const QString& mask, double value, const QLocale& locale)
{
    // NaN and infinity bypass the mask and take the locale's wording.
    if (!std::isfinite(value))
        return locale.toString(value);
    QStringList parts = sections(mask);
    if (mask.isEmpty()) {
        // An empty mask prints up to 15 significant digits, so 0.1 stays "0.1", with the locale's
        // decimal point.
        QString s = QString::number(value, 'g', 15);
        return s.replace(u'.', locale.decimalPoint());
    }
    NumberMask positive = parseMask(parts[0]);
    // Rounds half away from zero at the mask's last decimal, as Delphi does.
    double scale = std::pow(10.0, positive.maxDec);
    // The positive section's decimals decide what counts as zero: with "0.0", -0.04 rounds to 0,
    // so it takes the zero section if one is given, else prints "0.0" without a minus.
    double rounded = std::round(std::fabs(value) * scale) / scale;
    // A zero section prints digits only when it has placeholders, so "0;-0;'nil'" prints "nil".
    if (rounded == 0 && parts.size() > 2 && !parts[2].isEmpty()) {
        NumberMask zero = parseMask(parts[2]);
        return zero.prefix + (zero.hasDigits ? digits(zero, 0, locale) : QString()) + zero.suffix;
    }
    if (value < 0 && rounded != 0) {
        // A negative section supplies its own sign and rounds at its own decimals. Without one,
        // the minus goes before the positive prefix: "$0.00" gives "-$1.50" for -1.5.
        if (parts.size() > 1 && !parts[1].isEmpty()) {
            NumberMask negative = parseMask(parts[1]);
            double s = std::pow(10.0, negative.maxDec);
            return negative.prefix + digits(negative, std::round(-value * s) / s, locale)
                + negative.suffix;
        }
        return QStringLiteral("-") + positive.prefix + digits(positive, rounded, locale)
            + positive.suffix;
    }
    return positive.prefix + digits(positive, rounded, locale) + positive.suffix;
}

QString ReportFormat::formatDateTime(
    const QString& mask, const QDateTime& value, const QLocale& locale)
{
    // An invalid date-time formats as an empty string, whatever the mask.
    if (!value.isValid())
        return QString();
    // A report formats the same locale's dates row after row; its formats are built once.
    struct Separators {
        QLocale locale;
        QChar time;
        QChar date;
    };
    static thread_local std::optional<Separators> known;
    // Rebuilt only when the locale differs from the last one this thread used; each thread keeps
    // its own cache.
    if (!known || !(known->locale == locale))
        known = Separators { locale, separator(locale.timeFormat(QLocale::ShortFormat), u':'),
            separator(locale.dateFormat(QLocale::ShortFormat), u'/') };
    const QChar timeSep = known->time;
    const QChar dateSep = known->date;
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool lastWasHour = false;
    for (qsizetype i = 0; i < mask.size();) {
        QChar c = mask[i];
        qsizetype n = 1;
        // n counts a run of one letter in either case, so "yyyy" is one token with n 4.
        while (i + n < mask.size() && mask[i + n].toLower() == c.toLower())
            ++n;
        QChar lc = c.toLower();
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (c == u'\'' || c == u'"') {
            // Quoted text runs to the matching quote, or to the end of the mask when there is
            // none.
            qsizetype end = mask.indexOf(c, i + 1);
            if (end < 0)
                end = mask.size();
            out += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (lc == u'd') {
            if (n >= 4)
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += n == 2 ? two(d.day()) : QString::number(d.day());
            lastWasHour = false;
        } else if (lc == u'm') {
            // An 'm' right after an hour, with only ':' or blanks between, means minutes, as in
            // "hh:mm". Otherwise it is the month, and three or four letters give its name.
            int v = lastWasHour ? t.minute() : d.month();
            if (!lastWasHour && n >= 4)
                out += locale.monthName(v, QLocale::LongFormat);
            else if (!lastWasHour && n == 3)
                out += locale.monthName(v, QLocale::ShortFormat);
            else
                out += n >= 2 ? two(v) : QString::number(v);
            lastWasHour = false;
        } else if (lc == u'y') {
            // One or two 'y' give the year modulo 100, padded to two digits; three or more give
            // the full year.
            out += n <= 2 ? two(d.year() % 100) : QString::number(d.year());
        } else if (lc == u'h') {
            out += n >= 2 ? two(t.hour()) : QString::number(t.hour());
            lastWasHour = true;
        } else if (lc == u'n') {
            out += n >= 2 ? two(t.minute()) : QString::number(t.minute());
        } else if (lc == u's') {
            out += n >= 2 ? two(t.second()) : QString::number(t.second());
        } else if (lc == u'z') {
            // "z" and "zz" print the milliseconds unpadded; three or more pad them to three
            // digits.
            out += QStringLiteral("%1").arg(t.msec(), n >= 3 ? 3 : 1, 10, QLatin1Char('0'));
        } else {
            // Any other character is copied n times, with ':' and '/' replaced by the locale's
            // time and date separators.
            for (qsizetype k = 0; k < n; ++k)
                out += c == u':' ? timeSep : (c == u'/' ? dateSep : c);
            if (!c.isSpace() && c != u':')
                lastWasHour = false;
        }
        i += n;
    }
    return out;
}

QString ReportFormat::toText(const QVariant& value, const QLocale& locale)
{
    // Doubles print up to 15 significant digits with the locale's decimal point, so 2.5 becomes
    // "2,5" where the decimal point is a comma. Times include seconds, booleans are English words,
    // and an empty variant gives an empty string.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Double:
    case QMetaType::Float: {
        QString s = QString::number(value.toDouble(), 'g', 15);
        return s.replace(u'.', locale.decimalPoint());
    }
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return locale.toString(value.toTime(), timeFormatWithSeconds(locale));
    case QMetaType::QDateTime:
        return locale.toString(value.toDateTime(), QLocale::ShortFormat);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}
