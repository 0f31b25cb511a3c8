#include "store/StatisticsQuery.h"

#include <QSqlQuery>
#include <QTimeZone>
#include <cmath>

namespace {

// Time stamps travel as text so that no local zone touches them on the way.
const QString Statement = QStringLiteral(
    "select ILE, BEZ_TEMP, cast(PIERWSZY as varchar(30)), cast(OSTATNI as varchar(30)), "
    "TMIN, cast(TMIN_CZAS as varchar(30)), TMAX, cast(TMAX_CZAS as varchar(30)), T0, SUMA, "
    "SUMA_KW, SUMA_EXP, ZERO_ABS, PONIZEJ_MS, POWYZEJ_MS, PRZEKROCZENIA "
    "from P_STATYSTYKI(?, ?, ?, ?)");

QVariant limit(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

} // namespace

namespace StatisticsQuery {

double storedCelsius(double value) { return std::round(value * 10000.0) / 10000.0; }

QDateTime zoneFreeTime(const QString& text)
{
    QString t = text.trimmed();
    QDate date = QDate::fromString(t.left(10), Qt::ISODate);
    QTime time = QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    // Firebird keeps tenths of a millisecond.
    double fraction = t.size() > 20 ? (QStringLiteral("0") + t.mid(19)).toDouble() : 0.0;
    return QDateTime(date, time.addMSecs(int(fraction * 1000.0)), Qt::UTC);
}

ObjectStatistics objectStatistics(
    Database& db, int objectKey, const TemperatureLimits& limits, double activationKelvin)
{
    StatisticsAggregate a;
    db.exec(Statement, { objectKey, limit(limits.lower), limit(limits.upper), activationKelvin },
        [&a](QSqlQuery& q) {
            if (!q.next())
                return;
            a.count = q.value(0).toLongLong();
            a.withoutTemperature = q.value(1).toLongLong();
            if (a.count == 0)
                return;
            a.first = zoneFreeTime(q.value(2).toString());
            a.last = zoneFreeTime(q.value(3).toString());
            a.min = q.value(4).toDouble();
            a.minAt = zoneFreeTime(q.value(5).toString());
            a.max = q.value(6).toDouble();
            a.maxAt = zoneFreeTime(q.value(7).toString());
            a.firstCelsius = q.value(8).toDouble();
            a.sum = q.value(9).toDouble();
            a.sumSquares = q.value(10).toDouble();
            a.arrheniusSum = q.value(11).toDouble();
            a.belowAbsoluteZero = q.value(12).toLongLong() > 0;
            a.millisecondsBelow = q.value(13).toLongLong();
            a.millisecondsAbove = q.value(14).toLongLong();
            a.excursions = q.value(15).toInt();
        });
    return finishStatistics(a, limits, activationKelvin);
}

QVector<Reading> markedReadings(Database& db, int objectKey)
{
    QVector<Reading> readings;
    db.exec(QStringLiteral("select cast(DATACZAS as varchar(30)), DANE2 from WYNIKI "
                           "where IDOB = ? and REZI1 = 1 and DANE2 is not null "
                           "and DATACZAS is not null order by DATACZAS"),
        { objectKey }, [&readings](QSqlQuery& q) {
            while (q.next())
                readings.append(
                    { zoneFreeTime(q.value(0).toString()), storedCelsius(q.value(1).toDouble()) });
        });
    return readings;
}

} // namespace StatisticsQuery
