/*
 * Turns each object's statistics into JSON, CSV or plain text, after converting them to Fahrenheit
 * when asked. JSON and CSV share one path: record builds one JSON object per object, json gathers
 * these into an indented array, and csv reads the same values back by key in the order of Keys.
 * Both formats therefore carry the same fields and the same nulls. text reads the scaled
 * statistics directly and writes labelled lines. isoTime formats the times for all three formats.
 */
#include "output/SummaryFormats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace SummaryFormats {

namespace {

    // The order here sets the CSV columns and the index at which record inserts each value, so a
    // new key needs a matching insert at the same index.
    const QStringList Keys { QStringLiteral("index"), QStringLiteral("thul_name"),
        QStringLiteral("my_name"), QStringLiteral("count"), QStringLiteral("without_temperature"),
        QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("min"),
        QStringLiteral("min_at"), QStringLiteral("max"), QStringLiteral("max_at"),
        QStringLiteral("mean"), QStringLiteral("stddev"), QStringLiteral("mkt"),
        QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("seconds_below"),
        QStringLiteral("seconds_above"), QStringLiteral("excursions") };

    // The conversion runs once per object, before any value is read, so every temperature in a
    // record is in one scale.
    ObjectStatistics scaled(const ObjectStatistics& s, Scale scale)
    {
        return scale == Scale::Fahrenheit ? s.inFahrenheit() : s;
    }

    // An empty optional becomes a JSON null, which csvField writes as an empty field.
    QJsonValue number(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

    // An invalid date-time becomes null rather than an empty string.
    QJsonValue time(const QDateTime& t)
    {
        return t.isValid() ? QJsonValue(isoTime(t)) : QJsonValue();
    }

    // Values in the order of Keys.
    QJsonObject record(const ObjectSummary& o, Scale scale)
    {
        const ObjectStatistics s = scaled(o.statistics, scale);
        // min, max and mean are plain doubles with no empty state, so with a count of 0 they are
        // written as null instead of whatever they hold.
        const bool any = s.count > 0;
        auto ifAny = [any](double v) { return any ? QJsonValue(v) : QJsonValue(); };
        // QJsonObject keeps its keys sorted, so the JSON text lists them alphabetically; csv
        // restores the order of Keys by looking each one up.
        QJsonObject r;
        r.insert(Keys[0], o.index);
        r.insert(Keys[1], o.thulName);
        r.insert(Keys[2], o.myName);
        r.insert(Keys[3], s.count);
        r.insert(Keys[4], s.withoutTemperature);
        r.insert(Keys[5], time(s.first));
        r.insert(Keys[6], time(s.last));
        r.insert(Keys[7], ifAny(s.min));
        r.insert(Keys[8], time(s.minAt));
        r.insert(Keys[9], ifAny(s.max));
        r.insert(Keys[10], time(s.maxAt));
        r.insert(Keys[11], ifAny(s.mean));
        r.insert(Keys[12], number(s.stddev));
        r.insert(Keys[13], number(s.mkt));
        r.insert(Keys[14], number(s.limits.lower));
        r.insert(Keys[15], number(s.limits.upper));
        r.insert(Keys[16], s.secondsBelow);
        r.insert(Keys[17], s.secondsAbove);
        r.insert(Keys[18], s.excursions);
        return r;
    }

    // Numbers use the shortest form that reads back exactly, always with a point decimal; a count
    // of 12 prints as 12. Text is quoted only when it holds a comma, quote or line break, and
    // inner quotes are doubled: a"b becomes "a""b".
    QString csvField(const QJsonValue& v)
    {
        if (v.isNull())
            return {};
        if (v.isDouble())
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        QString s = v.toString();
        if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"'))
            || s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')))
            s = QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\""))
                + QLatin1Char('"');
        return s;
    }

    // Two decimals and the unit: 21.456 in Celsius gives "21.46 °C".
    QString degrees(double v, Scale scale)
    {
        return QString::number(v, 'f', 2)
            + (scale == Scale::Fahrenheit ? QStringLiteral(" °F") : QStringLiteral(" °C"));
    }

    // Hours do not wrap at 24: 90061 seconds gives "90061 s (25:01:01)".
    QString duration(qint64 seconds)
    {
        return QStringLiteral("%1 s (%2:%3:%4)")
            .arg(seconds)
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }

} // namespace

// Milliseconds appear only when they are not zero, so a time on a whole second has no ".000". No
// zone suffix is added.
QString isoTime(const QDateTime& t)
{
    return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                      : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Objects appear in input order; an empty list gives an empty array.
QByteArray json(const QVector<ObjectSummary>& objects, Scale scale)
{
    QJsonArray list;
    for (const ObjectSummary& o : objects)
        list.append(record(o, scale));
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

QByteArray csv(const QVector<ObjectSummary>& objects, Scale scale)
{
    // The header line is written even when there are no objects.
    QString out = Keys.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const ObjectSummary& o : objects) {
        QJsonObject r = record(o, scale);
        QStringList fields;
        for (const QString& key : Keys)
            fields << csvField(r.value(key));
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    // Encoded as UTF-8, so names outside ASCII pass through unchanged.
    return out.toUtf8();
}

QByteArray text(const QVector<ObjectSummary>& objects, Scale scale)
{
    QString out;
    for (const ObjectSummary& o : objects) {
        const ObjectStatistics s = scaled(o.statistics, scale);
        // Names are trimmed, and a blank my_name adds no brackets.
        out += QStringLiteral("Object %1: %2").arg(o.index).arg(o.thulName.trimmed());
        if (!o.myName.trimmed().isEmpty())
            out += QStringLiteral(" (%1)").arg(o.myName.trimmed());
        out += QLatin1Char('\n');
        out += QStringLiteral("  Readings:            %1").arg(s.count);
        if (s.withoutTemperature)
            out += QStringLiteral(", %1 more without a temperature").arg(s.withoutTemperature);
        out += QLatin1Char('\n');
        // Times, extremes and the mean are printed only when there are readings; stddev and mkt
        // only when they hold a value.
        if (s.count > 0) {
            out += QStringLiteral("  From:                %1\n  To:                  %2\n")
                       .arg(isoTime(s.first), isoTime(s.last));
            out += QStringLiteral("  Minimum:             %1 at %2\n")
                       .arg(degrees(s.min, scale), isoTime(s.minAt));
            out += QStringLiteral("  Maximum:             %1 at %2\n")
                       .arg(degrees(s.max, scale), isoTime(s.maxAt));
            out += QStringLiteral("  Mean:                %1\n").arg(degrees(s.mean, scale));
            // Printed with two decimals and no unit, since degrees is not used here.
            if (s.stddev)
                out += QStringLiteral("  Standard deviation:  %1\n")
                           .arg(QString::number(*s.stddev, 'f', 2));
            if (s.mkt)
                out += QStringLiteral("  Mean kinetic temp.:  %1\n").arg(degrees(*s.mkt, scale));
        }
        out += QStringLiteral("  Lower limit:         %1\n")
                   .arg(s.limits.lower ? degrees(*s.limits.lower, scale) : QStringLiteral("none"));
        out += QStringLiteral("  Upper limit:         %1\n")
                   .arg(s.limits.upper ? degrees(*s.limits.upper, scale) : QStringLiteral("none"));
        // Durations and the excursion count appear only when at least one limit is set and there
        // are readings.
        if (!s.limits.isEmpty() && s.count > 0) {
            out += QStringLiteral("  Time below:          %1\n").arg(duration(s.secondsBelow));
            out += QStringLiteral("  Time above:          %1\n").arg(duration(s.secondsAbove));
            out += QStringLiteral("  Excursions:          %1\n").arg(s.excursions);
        }
        // Indexed by the integer value of verdict(), so the texts follow its enumerators in order
        // 0 to 3.
        static const char* verdicts[] = { "no readings", "no limits", "PASS", "FAIL" };
        out += QStringLiteral("  Verdict:             %1\n\n")
                   .arg(QLatin1String(verdicts[int(s.verdict())]));
    }
    return out.toUtf8();
}

} // namespace SummaryFormats
