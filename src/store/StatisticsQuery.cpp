#include "store/StatisticsQuery.h"

#include "store/ColumnTable.h"
#include "store/FbCursor.h"

#include <QSqlQuery>

namespace {

// The marked readings of an object that have a time and a temperature, in time order, the
// temperature as the decimal the logger sent; through the engine's own client calls (the Qt
// driver would make a local QDateTime of each).
const QString MarkedReadings = QStringLiteral(
    "select DATACZAS, cast(cast(DANE2 as numeric(18, 4)) as double precision) from WYNIKI "
    "where IDOB = ? and REZI1 = 1 and DATACZAS is not null and DANE2 is not null "
    "order by DATACZAS");

// The marked readings by stored temperature, each group with the decimal the logger sent.
const QString Groups = QStringLiteral(
    "select cast(cast(DANE2 as numeric(18, 4)) as double precision), count(*), count(DATACZAS), "
    "min(DATACZAS), max(DATACZAS) from WYNIKI where IDOB = ? and REZI1 = 1 group by DANE2");

QVariant limit(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

} // namespace

namespace StatisticsQuery {

ObjectStatistics objectStatistics(
    Database& db, int objectKey, const TemperatureLimits& limits, double activationKelvin)
{
    // A logger reports tenths of a degree, so a few hundred temperatures stand for any number of
    // readings: the engine groups them far faster than anything can visit every reading in time
    // order (an index walk alone takes longer than the whole of this).
    FbCursor cursor(db.connection());
    cursor.open(Groups, { objectKey });
    ColumnTable rows;
    QVector<StatisticsPass::Group> groups;
    qint64 without = 0;
    bool beyond = false;
    while (cursor.isOpen()) {
        rows.reset(cursor.types());
        const int n = cursor.fetch(rows, 4096);
        for (int r = 0; r < n; ++r) {
            const qint64 all = qint64(rows.number(r, 1));
            const qint64 timed = qint64(rows.number(r, 2));
            if (rows.isNull(r, 0)) {
                without += all;
                continue;
            }
            without += all - timed;
            if (timed == 0)
                continue;
            const double celsius = rows.number(r, 0);
            beyond = beyond || limits.isOutside(celsius);
            groups.append({ celsius, timed, qint64(rows.number(r, 3)), qint64(rows.number(r, 4)) });
        }
    }
    StatisticsPass::Beyond b;
    if (beyond)
        db.exec(QStringLiteral("select PONIZEJ_MS, POWYZEJ_MS, PRZEKROCZENIA "
                               "from P_PRZEKROCZENIA(?, ?, ?)"),
            { objectKey, limit(limits.lower), limit(limits.upper) }, [&b](QSqlQuery& q) {
                if (q.next())
                    b = { q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt() };
            });
    return StatisticsPass::ofGroups(groups, limits, activationKelvin, b, without);
}

QVector<Reading> markedReadings(Database& db, int objectKey)
{
    FbCursor cursor(db.connection());
    cursor.open(MarkedReadings, { objectKey });
    ColumnTable rows;
    QVector<Reading> readings;
    // In blocks, so that only the readings themselves grow with the object.
    while (cursor.isOpen()) {
        rows.reset(cursor.types());
        const int n = cursor.fetch(rows, 16384);
        for (int r = 0; r < n; ++r)
            readings.append({ QDateTime::fromMSecsSinceEpoch(qint64(rows.number(r, 0)), Qt::UTC),
                rows.number(r, 1) });
    }
    return readings;
}

} // namespace StatisticsQuery
