/*
 * Runs thulctl's summary and limits commands on an open MeasurementStore. runSummary collects the
 * marked objects' summaries for the current device and prints them as text, CSV or JSON. runLimits
 * reads an object's temperature limits, applies --clear, then --lower and --upper, and stores the
 * result only if one of them was given. Both return 0, or 64 after a usage message on err.
 */
#include "shell/ThulctlStatistics.h"

#include "output/SummaryFormats.h"
#include "store/MeasurementStore.h"
#include "store/ObjectLimits.h"
#include "store/ObjectSummary.h"

#include <QCommandLineParser>
#include <QLocale>
#include <QTextStream>
#include <cmath>

namespace ThulctlStatistics {

namespace {
    // The usage exit code, the same as thulctl's own Usage.
    constexpr int Usage = 64;

    const QString LimitsUsage
        = QStringLiteral("thulctl limits OBJECT [--lower C] [--upper C] [--clear]");

    // A temperature in degrees Celsius as typed: a point or a comma before the decimals.
    std::optional<double> parseCelsius(QString text)
    {
        bool ok = false;
        // A comma becomes a point, so " -18,5 " parses as -18.5; anything below -KelvinOffset or
        // above 1000 is refused.
        double v = QLocale::c().toDouble(
            text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        if (!ok || !std::isfinite(v) || v < -KelvinOffset || v > 1000.0)
            return std::nullopt;
        return v;
    }

    QString shown(const std::optional<double>& v)
    {
        // The shortest form that reads back exactly: 2.5 prints as "2.5 °C", an absent limit as
        // "none".
        return v ? QString::number(*v, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" °C")
                 : QStringLiteral("none");
    }
}

void addOptions(QCommandLineParser& parser)
{
    parser.addOption({ QStringLiteral("fahrenheit"),
        QStringLiteral("summary: temperatures in degrees Fahrenheit.") });
    parser.addOption({ QStringLiteral("lower"),
        QStringLiteral("limits: the lower limit in degrees Celsius."), QStringLiteral("C") });
    parser.addOption({ QStringLiteral("upper"),
        QStringLiteral("limits: the upper limit in degrees Celsius."), QStringLiteral("C") });
    parser.addOption(
        { QStringLiteral("clear"), QStringLiteral("limits: remove both limits first.") });
}

int runSummary(MeasurementStore& store, const QCommandLineParser& parser, double activationKelvin,
    QTextStream& out, QTextStream& err)
{
    QString format = parser.isSet(QStringLiteral("format")) ? parser.value(QStringLiteral("format"))
                                                            : QStringLiteral("text");
    // Any other format stops here, before the store is read.
    if (format != QLatin1String("text") && format != QLatin1String("csv")
        && format != QLatin1String("json")) {
        err << "thulctl summary [--format text|csv|json] [--fahrenheit]" << Qt::endl;
        return Usage;
    }
    auto scale = parser.isSet(QStringLiteral("fahrenheit")) ? SummaryFormats::Scale::Fahrenheit
                                                            : SummaryFormats::Scale::Celsius;
    QVector<ObjectSummary> objects
        = markedObjectSummaries(store.FDConnection1, store.currentDeviceId(), activationKelvin);
    QByteArray text = format == QLatin1String("json") ? SummaryFormats::json(objects, scale)
        : format == QLatin1String("csv")              ? SummaryFormats::csv(objects, scale)
                                                      : SummaryFormats::text(objects, scale);
    out << QString::fromUtf8(text) << Qt::flush;
    return 0;
}

int runLimits(
    MeasurementStore& store, const QCommandLineParser& parser, QTextStream& out, QTextStream& err)
{
    const QStringList args = parser.positionalArguments();
    // The command word counts as the first positional argument, so "limits OBJECT" gives two.
    if (args.size() != 2) {
        err << LimitsUsage << Qt::endl;
        return Usage;
    }
    Database& db = store.FDConnection1;
    int key = ObjectLimits::findObject(db, store.currentDeviceId(), args.at(1));
    TemperatureLimits limits = ObjectLimits::read(db, key);
    bool change = parser.isSet(QStringLiteral("clear"));
    // --clear empties both limits before --lower and --upper apply, so "--clear --upper 8" keeps
    // only an upper limit of 8 °C.
    if (change)
        limits = {};
    for (const QString& side : { QStringLiteral("lower"), QStringLiteral("upper") }) {
        if (!parser.isSet(side))
            continue;
        std::optional<double> v = parseCelsius(parser.value(side));
        // A bad value returns before the write, so a valid --lower beside a bad --upper stores
        // nothing.
        if (!v) {
            err << "--" << side << " \"" << parser.value(side)
                << "\" is no temperature in degrees Celsius (-273.15 to 1000)." << Qt::endl;
            return Usage;
        }
        (side == QLatin1String("lower") ? limits.lower : limits.upper) = v;
        change = true;
    }
    // Without options the stored limits are only printed.
    if (change)
        ObjectLimits::write(db, key, limits);
    out << "lower: " << shown(limits.lower) << "\nupper: " << shown(limits.upper) << Qt::endl;
    return 0;
}

} // namespace ThulctlStatistics
