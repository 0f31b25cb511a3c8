/*
 * Collects the device's marked objects with one joined query, then reads the limits and computes
 * the statistics of each object in turn.
 */
#include "store/ObjectSummary.h"

#include "store/Database.h"
#include "store/ObjectLimits.h"
#include "store/StatisticsQuery.h"

#include <QSqlQuery>

QVector<ObjectSummary> markedObjectSummaries(Database& db, int deviceId, double activationKelvin)
{
    Database::BusyScope busy(db);
    QVector<ObjectSummary> objects;
    // The left join keeps objects with no logger row; their serial converts from NULL to an empty
    // string.
    db.exec(QStringLiteral("select o.IDOB, o.IDO_INDEV, o.NAZWA_DEV, o.NAZWA_LONG, r.NUMER_SER "
                           "from OBIEKTY o left join REJESTRATOR_OBIEKTU r on r.IDOB = o.IDOB "
                           "where o.IDDEV = ? and o.REZI2 = 1 order by o.REZI1, o.NAZWA_LONG"),
        { deviceId }, [&objects](QSqlQuery& q) {
            while (q.next())
                objects.append({ q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                    q.value(3).toString(), q.value(4).toString().trimmed(), {} });
        });
    for (ObjectSummary& o : objects)
        o.statistics = StatisticsQuery::objectStatistics(
            db, o.key, ObjectLimits::read(db, o.key), activationKelvin);
    return objects;
}
