/*
 * Builds the typed Summary and Readings sheets that the spreadsheet exports append, gathers their
 * data, and converts times to spreadsheet serial dates. sheets returns TypedSheets whose cell
 * callbacks read objects and readings lazily through this, so the ExtraSheets must outlive and
 * stay unchanged while those cells are read. gatherExtraSheets loads the marked object summaries
 * with their readings and converts both to Fahrenheit when asked.
 */
#include "output/export/SpreadsheetSheets.h"

#include "store/StatisticsQuery.h"

#include <algorithm>

namespace {

// The order here is the column index that summaryCell switches on, so moving or adding a name
// needs the same change there.
const QStringList SummaryHeader = { QStringLiteral("index"), QStringLiteral("thul_name"),
    QStringLiteral("my_name"), QStringLiteral("logger_serial"), QStringLiteral("count"),
    QStringLiteral("without_temperature"), QStringLiteral("first"), QStringLiteral("last"),
    QStringLiteral("min"), QStringLiteral("min_at"), QStringLiteral("max"),
    QStringLiteral("max_at"), QStringLiteral("mean"), QStringLiteral("stddev"),
    QStringLiteral("mkt"), QStringLiteral("lower"), QStringLiteral("upper"),
    QStringLiteral("seconds_below"), QStringLiteral("seconds_above"), QStringLiteral("excursions"),
    QStringLiteral("verdict") };

QString verdictText(ObjectStatistics::Verdict v)
{
    switch (v) {
    case ObjectStatistics::Verdict::NoReadings:
        return QStringLiteral("no readings");
    case ObjectStatistics::Verdict::NoLimits:
        return QStringLiteral("no limits");
    case ObjectStatistics::Verdict::Pass:
        return QStringLiteral("pass");
    case ObjectStatistics::Verdict::Fail:
        return QStringLiteral("fail");
    }
    // Reached only for a value outside the four listed verdicts, which gives an empty text.
    return QString();
}

SheetCell summaryCell(const ObjectSummary& o, int column)
{
    const ObjectStatistics& s = o.statistics;
    // With no readings, min, max, mean and mkt are written as empty cells instead of their stored
    // numbers.
    const bool any = s.count > 0;
    auto temperature = [any](double v) { return any ? SheetCell::of(v) : SheetCell {}; };
    switch (column) {
    case 0:
        return SheetCell::of(double(o.index));
    case 1:
        return SheetCell::of(o.thulName);
    case 2:
        return SheetCell::of(o.myName);
    case 3:
        // An empty serial gives an Empty cell rather than a Text cell with no text.
        return o.loggerSerial.isEmpty() ? SheetCell {} : SheetCell::of(o.loggerSerial);
    case 4:
        return SheetCell::of(double(s.count));
    case 5:
        return SheetCell::of(double(s.withoutTemperature));
    case 6:
        return SheetCell::of(s.first);
    case 7:
        return SheetCell::of(s.last);
    case 8:
        return temperature(s.min);
    case 9:
        return SheetCell::of(s.minAt);
    case 10:
        return temperature(s.max);
    case 11:
        return SheetCell::of(s.maxAt);
    case 12:
        return temperature(s.mean);
    case 13:
        return SheetCell::of(s.stddev);
    case 14:
        return any ? SheetCell::of(s.mkt) : SheetCell {};
    case 15:
        return SheetCell::of(s.limits.lower);
    case 16:
        return SheetCell::of(s.limits.upper);
    case 17:
        return SheetCell::of(double(s.secondsBelow));
    case 18:
        return SheetCell::of(double(s.secondsAbove));
    case 19:
        return SheetCell::of(double(s.excursions));
    case 20:
        return SheetCell::of(verdictText(s.verdict()));
    }
    return {};
}

} // namespace

QVector<TypedSheet> ExtraSheets::sheets(int maxRows) const
{
    QVector<TypedSheet> out;
    TypedSheet summary;
    summary.name = QStringLiteral("Summary");
    summary.header = SummaryHeader;
    summary.rows = int(objects.size());
    summary.cell = [this](int row, int column) { return summaryCell(objects[row], column); };
    out.append(summary);

    // Readings of all objects, one after the other, as one numbered list of rows.
    QVector<qint64> starts; // the first row of each object
    qint64 total = 0;
    for (const QVector<Reading>& r : readings) {
        starts.append(total);
        total += r.size();
    }
    // One of maxRows goes to the header, so 65,536 leaves 65,535 readings a sheet. With maxRows of
    // 0 or 1 every reading goes on one sheet, and the minimum of 1 keeps the loop stepping
    // forward.
    const qint64 perSheet = maxRows > 1 ? maxRows - 1 : std::max<qint64>(total, 1);
    const QString unit = fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
    // The out.size() == 1 test enters the loop once even with no readings, so a header-only
    // "Readings" sheet is always added; the break below stops there.
    for (qint64 first = 0; first < total || out.size() == 1; first += perSheet) {
        TypedSheet sheet;
        // Summary sits at index 0, so the first readings sheet gets number 1 and the plain name,
        // and later ones get "Readings 2" and onwards.
        const int number = int(out.size());
        sheet.name
            = number == 1 ? QStringLiteral("Readings") : QStringLiteral("Readings %1").arg(number);
        sheet.header
            = { QStringLiteral("index"), QStringLiteral("thul_name"), QStringLiteral("my_name"),
                  QStringLiteral("time"), QStringLiteral("temperature (%1)").arg(unit) };
        // The last sheet takes the remainder: 5 readings with perSheet 2 give 2, 2 and 1 rows.
        sheet.rows = int(std::min(perSheet, total - first));
        // starts and first are copied into the callback so each sheet keeps its own offset after
        // the loop moves on.
        sheet.cell = [this, starts, first](int row, int column) {
            const qint64 at = first + row;
            // upper_bound finds the last object starting at or before at and skips objects without
            // readings. With starts 0, 3, 3, row 3 gives object 2, reading 0.
            const qsizetype o
                = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
            const ObjectSummary& object = objects[o];
            const Reading& r = readings[o][at - starts[o]];
            switch (column) {
            case 0:
                return SheetCell::of(double(object.index));
            case 1:
                return SheetCell::of(object.thulName);
            case 2:
                return SheetCell::of(object.myName);
            case 3:
                return SheetCell::of(r.time);
            default:
                // Any column past 3 is the temperature, in whatever scale gatherExtraSheets left
                // in celsius.
                return SheetCell::of(r.celsius);
            }
        };
        out.append(sheet);
        if (total == 0)
            break;
    }
    return out;
}

ExtraSheets gatherExtraSheets(Database& db, int deviceId, bool fahrenheit, double activationKelvin)
{
    ExtraSheets extra;
    extra.fahrenheit = fahrenheit;
    extra.objects = markedObjectSummaries(db, deviceId, activationKelvin);
    for (ObjectSummary& o : extra.objects) {
        QVector<Reading> r = StatisticsQuery::markedReadings(db, o.key);
        // Statistics and readings are converted together, so the Summary and Readings sheets show
        // the same scale. Appending in loop order keeps readings[i] paired with objects[i].
        if (fahrenheit) {
            o.statistics = o.statistics.inFahrenheit();
            for (Reading& reading : r)
                reading.celsius = toFahrenheit(reading.celsius);
        }
        extra.readings.append(std::move(r));
    }
    return extra;
}

double spreadsheetSerialDate(const QDateTime& time)
{
    // 1899-12-30 is day 0, so 1900-01-01 00:00 gives 2.0, and noon adds 0.5.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // Rebuilding the time as UTC from its date and time alone keeps its zone or daylight saving
    // from shifting the result; the wall-clock fields count as they are.
    const QDateTime t(time.date(), time.time(), Qt::UTC);
    return double(epoch.msecsTo(t)) / 86400000.0;
}
