// The statistics of one object with 200,000 marked results (argument: another count) in a
// temporary database, once with limits crossed a thousand times and once with limits never
// crossed. Prints the time of each of three runs (wall clock and processor) and the figures,
// beside the time to fetch the same rows to the program.
#include "store/ObjectLimits.h"
#include "store/StatisticsQuery.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <sys/resource.h>

// Processor time of this process, the database engine's included: on a busy machine a steadier
// figure than the clock on the wall.
static double cpuMs()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
        + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;

    TestDatabase file;
    Database db(QStringLiteral("bench"));
    db.setDatabaseName(file.path());
    db.open();
    db.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI2) values "
                           "(1, 14, 1, 'Fridge', 1)"));
    {
        QSqlDatabase c = db.connection();
        c.transaction();
        QSqlQuery q(c);
        q.prepare(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1, "
                                 "dateadd(? minute to timestamp '2020-01-01 00:00'), ?, 1)"));
        for (int i = 0; i < count; ++i) {
            q.bindValue(0, 10 * i);
            // A slow swing between 1.0 and 9.0 degrees: runs below 2 and above 8 every cycle.
            q.bindValue(1, 5.0 + 4.0 * ((i % 400) < 200 ? (i % 200) / 200.0 : -(i % 200) / 200.0));
            q.exec();
        }
        c.commit();
    }
    // A quarter of the readings beyond the limits, in 1,000 runs: the walk over them has work;
    // then limits that were never crossed, as for a cold room that passed.
    const struct {
        const char* what;
        TemperatureLimits limits;
    } cases[] = { { "limits 2 and 8 (a quarter of the readings beyond them)", { 2.0, 8.0 } },
        { "limits 0 and 10 (never crossed)", { 0.0, 10.0 } } };
    for (const auto& c : cases) {
        ObjectLimits::write(db, 1, c.limits);
        std::printf("statistics of %d marked results, %s:\n", count, c.what);
        ObjectStatistics s;
        for (int run = 1; run <= 3; ++run) {
            QElapsedTimer t;
            t.start();
            double cpu = cpuMs();
            s = StatisticsQuery::objectStatistics(db, 1, ObjectLimits::read(db, 1));
            std::printf("  run %d: %.1f ms (processor %.1f ms)\n", run, t.nsecsElapsed() / 1e6,
                cpuMs() - cpu);
        }
        std::printf("  count %lld, mean %.4f, stddev %.4f, MKT %.4f, below %lld s, above %lld s, "
                    "%d excursions\n",
            s.count, s.mean, s.stddev.value_or(0), s.mkt.value_or(0), s.secondsBelow,
            s.secondsAbove, s.excursions);
    }

    QElapsedTimer t;
    t.start();
    double cpu = cpuMs();
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select DATACZAS, DANE2 from WYNIKI where IDOB = 1 and REZI1 = 1 "
                          "order by DATACZAS"));
    double sum = 0;
    int rows = 0;
    while (q.next()) {
        sum += q.value(1).toDouble();
        ++rows;
    }
    std::printf(
        "for comparison, fetching the %d rows to the program: %.1f ms (processor %.1f ms)\n", rows,
        t.nsecsElapsed() / 1e6, cpuMs() - cpu);
    return sum > 0 ? 0 : 1;
}
