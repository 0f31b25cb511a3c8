/*
 * Feeds the summary report engine. The Source data set serves one row per object in m_objects and
 * turns each field name into a formatted value. beforePrint colours the verdict memo and draws the
 * chart for the row the cursor is on. setup must run before prepare: it loads the template, fixes
 * the scale and reads the summaries, converting their statistics to Fahrenheit when that scale is
 * chosen. Source reads m_objects and m_fahrenheit of the report directly, so both follow the last
 * setup.
 */
#include "output/summary/SummaryReport.h"

#include "output/report/ReportFormat.h"
#include "output/summary/SummaryChart.h"
#include "store/Database.h"
#include "store/StatisticsQuery.h"

namespace {

// Stands in for a value that does not exist, such as no readings, no limit or no serial number.
const QString NoValue = QStringLiteral("–");
const QString TimeMask = QStringLiteral("dd.mm.yyyy hh:mm");

// Formats v with the given float mask, then appends a space and the unit.
QString temperature(double v, const QString& unit, const QString& mask)
{
    return ReportFormat::formatFloat(mask, v) + QLatin1Char(' ') + unit;
}

// An absent value gives NoValue instead of a temperature.
QString optionalTemperature(
    const std::optional<double>& v, const QString& unit, const QString& mask)
{
    return v ? temperature(*v, unit, mask) : NoValue;
}

} // namespace

// Row cursor over the report's objects: rows run from 0 to the object count, and eof holds once
// m_row reaches it, at once when there are no objects.
class SummaryReport::Source : public ReportDataSource {
public:
    explicit Source(const SummaryReport& report)
        : m_report(report)
    {
    }
    QString name() const override { return QStringLiteral("frxSummary"); }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_report.m_objects.size(); }
    int rowCount() const override { return int(m_report.m_objects.size()); }
    int row() const { return m_row; }

    QVariant value(const QString& field) const override
    {
        // Past the last row there is no object to read, so an empty QVariant comes back instead of
        // an out-of-range index.
        if (eof())
            return QVariant();
        const ObjectSummary& o = m_report.m_objects[m_row];
        const ObjectStatistics& s = o.statistics;
        const QString unit = m_report.m_fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
        // Without readings, the first and last times, min, max, mean and MKT have nothing to show
        // and answer NoValue.
        const bool readings = s.count > 0;
        // Both sides are compared in upper case, so field names match in any case.
        const QString f = field.toUpper();
        if (f == u"IDO_INDEV")
            return o.index;
        if (f == u"NAZWA_DEV")
            return o.thulName;
        if (f == u"NAZWA_LONG")
            return o.myName;
        if (f == u"SERIAL")
            return o.loggerSerial.isEmpty() ? NoValue : o.loggerSerial;
        if (f == u"UNIT")
            return unit;
        if (f == u"COUNT")
            return s.count;
        if (f == u"WITHOUT_TEMPERATURE")
            return s.withoutTemperature;
        if (f == u"FIRST")
            return readings ? ReportFormat::formatDateTime(TimeMask, s.first) : NoValue;
        if (f == u"LAST")
            return readings ? ReportFormat::formatDateTime(TimeMask, s.last) : NoValue;
        // MIN and MAX share one format: the value with one decimal, two spaces, then the time it
        // was reached in parentheses.
        if (f == u"MIN" || f == u"MAX") {
            if (!readings)
                return NoValue;
            const bool min = f == u"MIN";
            return temperature(min ? s.min : s.max, unit, QStringLiteral("0.0"))
                + QStringLiteral("  (")
                + ReportFormat::formatDateTime(TimeMask, min ? s.minAt : s.maxAt)
                + QLatin1Char(')');
        }
        if (f == u"MEAN")
            return readings ? temperature(s.mean, unit, QStringLiteral("0.00")) : NoValue;
        if (f == u"STDDEV")
            return optionalTemperature(s.stddev, unit, QStringLiteral("0.00"));
        if (f == u"MKT")
            return readings ? optionalTemperature(s.mkt, unit, QStringLiteral("0.00")) : NoValue;
        if (f == u"LOWER")
            return optionalTemperature(s.limits.lower, unit, QStringLiteral("0.0"));
        if (f == u"UPPER")
            return optionalTemperature(s.limits.upper, unit, QStringLiteral("0.0"));
        // A duration beyond a limit is shown only when that limit exists; SECONDS_BELOW and
        // SECONDS_ABOVE give the raw counts regardless.
        if (f == u"TIME_BELOW")
            return s.limits.lower ? duration(s.secondsBelow) : NoValue;
        if (f == u"TIME_ABOVE")
            return s.limits.upper ? duration(s.secondsAbove) : NoValue;
        if (f == u"SECONDS_BELOW")
            return s.secondsBelow;
        if (f == u"SECONDS_ABOVE")
            return s.secondsAbove;
        // With no limits the excursion count has no meaning and NoValue is returned, so this field
        // is a string in one case and a number in the other.
        if (f == u"EXCURSIONS")
            return s.limits.isEmpty() ? QVariant(NoValue) : QVariant(s.excursions);
        if (f == u"VERDICT")
            return int(s.verdict());
        // A field not listed above raises ReportError instead of printing empty.
        throw ReportError(QStringLiteral("The data set frxSummary has no field %1").arg(field));
    }

private:
    const SummaryReport& m_report;
    qsizetype m_row = 0;
};

// The settings are callbacks, so they are read when setup runs, not here; any of them may be
// empty, and then a default is used.
SummaryReport::SummaryReport(Database& db, QString programPath, std::function<int()> languageNumber,
    std::function<int()> temperatureScale, std::function<int()> deviceId,
    std::function<double()> activationKelvin)
    : m_db(db)
    , m_programPath(std::move(programPath))
    , m_languageNumber(std::move(languageNumber))
    , m_temperatureScale(std::move(temperatureScale))
    , m_deviceId(std::move(deviceId))
    , m_activationKelvin(std::move(activationKelvin))
    , m_source(std::make_unique<Source>(*this))
{
    engine.addDataSource(m_source.get());
    // The engine calls beforePrint for each report object, so the verdict colour and the chart
    // follow the current row of the source.
    engine.setBeforePrint([this](ReportObject& o) { beforePrint(o); });
}

// Defined here, where Source is complete, because destroying the unique_ptr<Source> needs its full
// type.
SummaryReport::~SummaryReport() = default;

QString SummaryReport::templateFileName(int languageNumber)
{
    static const char* const codes[] = { "en", "pl", "de", "fr", "es", "ru", "it" };
    // Numbers outside 0..6 fall back to English; for example 2 gives "MervTHULsum_deT.fr3".
    const char* code = languageNumber >= 0 && languageNumber < 7 ? codes[languageNumber] : codes[0];
    return QStringLiteral("MervTHULsum_") + QLatin1String(code) + QStringLiteral("T.fr3");
}

QString SummaryReport::templatePath() const
{
    // Without a language callback, language 0 (English) is used.
    return m_programPath + templateFileName(m_languageNumber ? m_languageNumber() : 0);
}

// For example, 90061 seconds gives 90061 / 3600 = 25 hours, 90061 / 60 % 60 = 1 minute and 90061 %
// 60 = 1 second, which makes "25:01:01". Minutes and seconds are padded to two digits; hours are
// not padded.
QString SummaryReport::duration(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void SummaryReport::setup()
{
    // The template first: a missing one leaves the database alone.
    engine.loadFromFile(templatePath());
    // Only scale 1 means Fahrenheit; a missing callback or any other value keeps Celsius.
    m_fahrenheit = m_temperatureScale && m_temperatureScale() == 1;
    // Without callbacks, device id 14 and DefaultActivationKelvin are used.
    m_objects = markedObjectSummaries(m_db, m_deviceId ? m_deviceId() : 14,
        m_activationKelvin ? m_activationKelvin() : DefaultActivationKelvin);
    // The statistics are converted once here, so every field Source serves is already in the
    // chosen scale.
    if (m_fahrenheit) {
        for (ObjectSummary& o : m_objects)
            o.statistics = o.statistics.inFahrenheit();
    }
}

PreparedReport SummaryReport::setupAndPrepare()
{
    setup();
    return prepare();
}

void SummaryReport::beforePrint(ReportObject& object)
{
    // Once the cursor is past the last row there is no current object to decorate.
    if (m_source->eof())
        return;
    const ObjectSummary& o = m_objects[m_source->row()];
    if (object.name == u"MemoVerdict") {
        const ObjectStatistics::Verdict v = o.statistics.verdict();
        // A verdict other than Pass or Fail keeps the colour the template gave the memo.
        if (v == ObjectStatistics::Verdict::Pass)
            object.style.color = QColor(0, 128, 0);
        else if (v == ObjectStatistics::Verdict::Fail)
            object.style.color = QColor(200, 0, 0);
    } else if (object.name == u"PictureObjectChart" && object.type == ReportObject::Type::Picture) {
        // The readings are queried again each time a chart is printed, not kept from setup. They
        // are converted like the statistics, so the line and the limits share one scale.
        QVector<Reading> readings = StatisticsQuery::markedReadings(m_db, o.key);
        if (m_fahrenheit) {
            for (Reading& r : readings)
                r.celsius = toFahrenheit(r.celsius);
        }
        // Pixels at 96 dpi, as the picture is laid out in the page.
        const QSizeF size(std::round(object.rect.width() / 25.4 * 96),
            std::round(object.rect.height() / 25.4 * 96));
        // The rectangle is in millimetres: a 50 mm wide picture gets 50 / 25.4 * 96 ≈ 189 pixels
        // from the size above.
        object.picture = SummaryChart::draw(readings, o.statistics.limits,
            m_fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C"), size);
    }
}
