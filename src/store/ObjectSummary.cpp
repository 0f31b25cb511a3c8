#include "store/ObjectSummary.h"

#include "store/Database.h"
#include "store/ObjectLimits.h"
#include "store/StatisticsQuery.h"

#include <QSqlQuery>

QVector<ObjectSummary> markedObjectSummaries(Database& db, int deviceId, double activationKelvin)
{
    Database::BusyScope busy(db);
    QVector<ObjectSummary> objects;
    db.exec(QStringLiteral("select IDOB, IDO_INDEV, NAZWA_DEV, NAZWA_LONG from OBIEKTY "
                           "where IDDEV = ? and REZI2 = 1 order by REZI1, NAZWA_LONG"),
        { deviceId }, [&objects](QSqlQuery& q) {
            while (q.next())
                objects.append({ q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                    q.value(3).toString(), {} });
        });
    for (ObjectSummary& o : objects)
        o.statistics = StatisticsQuery::objectStatistics(
            db, o.key, ObjectLimits::read(db, o.key), activationKelvin);
    return objects;
}
