// The statistics of an object's marked results, worked out by hand, computed both from readings in
// memory and by the database over stored rows: the two roads must agree with the hand.
#include "store/StatisticsQuery.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QtTest>
#include <cmath>

namespace {

// Quiet NaN marks "no value" in the data tables: as a limit limitsOf leaves that side unset, as a
// sample temperature the row is stored with a NULL, and as an expected stddev it means no
// deviation should be reported.
constexpr double None = std::numeric_limits<double>::quiet_NaN();

// A reading a number of minutes after the start; a NaN temperature is a result without one.
struct Sample {
    int minute;
    // A NaN here never reaches the readings list; it is stored as NULL and counted apart, as
    // handComputed and store both do.
    double celsius;
};

// Expected figures; times in minutes after the start, NaN where no value exists.
struct Expected {
    // count holds only readings with a temperature: in "gap without temperature" four samples give
    // a count of 3 and withoutTemperature of 1.
    qint64 count;
    qint64 withoutTemperature;
    double min;
    int minAt;
    double max;
    int maxAt;
    double mean;
    double stddev;
    // Each reading outside a limit adds the time until the next reading that has a temperature;
    // the last reading adds nothing.
    qint64 secondsBelow;
    qint64 secondsAbove;
    // A run is a stretch of consecutive outside readings on the same side; going straight from
    // below to above starts a new run.
    int excursions;
    ObjectStatistics::Verdict verdict;
};

// The last Sunday of March: the steps cross the hour that Europe/Warsaw skips, which a
// difference of zone-free times must not notice.
const QDateTime Start(QDate(2024, 3, 31), QTime(1, 30), Qt::UTC);

// Turns the NaN convention of the data columns into unset optionals, so "None" means that side has
// no limit.
TemperatureLimits limitsOf(double lower, double upper)
{
    TemperatureLimits l;
    if (!std::isnan(lower))
        l.lower = lower;
    if (!std::isnan(upper))
        l.upper = upper;
    return l;
}

} // namespace

// Both types travel through QTest::addColumn and QFETCH, which need them registered as metatypes.
Q_DECLARE_METATYPE(QList<Sample>)
Q_DECLARE_METATYPE(Expected)

class TstStatistics : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    // One connection and one database file serve every test function, so objects from earlier rows
    // stay in the tables.
    std::unique_ptr<Database> m_db;
    // Each stored object takes the next IDOB, which keeps the rows of different data rows and
    // tests apart in the shared database.
    int m_nextObject = 1;

    // A new object holding the samples, all marked, plus an unmarked reading that must not count.
    int store(const QList<Sample>& samples)
    {
        int id = m_nextObject++;
        m_db->exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI2) "
                                  "values (?, 14, ?, 'P', 1)"),
            { id, id });
        // Same base time as Start, so a stored DATACZAS is Start plus the sample's minutes as a
        // zone-free timestamp.
        const QString insert = QStringLiteral(
            "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (?, dateadd(? minute to "
            "timestamp '2024-03-31 01:30:00'), ?, ?)");
        for (const Sample& s : samples)
            m_db->exec(insert,
                { id, s.minute, std::isnan(s.celsius) ? QVariant() : QVariant(s.celsius), 1 });
        // An unmarked reading far past the others, cold enough that it would change min, last,
        // count and the runs if the database road counted it.
        m_db->exec(insert, { id, 100000, -100.0, 0 });
        return id;
    }

    // road names which computation failed in the message, since both roads use the same checks.
    static void compareFigures(const ObjectStatistics& s, const Expected& e, const char* road)
    {
        const QByteArray where(road);
        QVERIFY2(s.count == e.count, where);
        QVERIFY2(s.withoutTemperature == e.withoutTemperature, where);
        QVERIFY2(s.verdict() == e.verdict, where);
        // With nothing marked the value figures are left unchecked; count, the missing-temperature
        // count and the verdict are checked before this return.
        if (e.count == 0)
            return;
        QVERIFY2(qFuzzyCompare(s.min, e.min), where);
        QVERIFY2(qFuzzyCompare(s.max, e.max), where);
        QVERIFY2(s.minAt == Start.addSecs(60 * e.minAt), where);
        QVERIFY2(s.maxAt == Start.addSecs(60 * e.maxAt), where);
        QVERIFY2(std::abs(s.mean - e.mean) < 1e-9, where);
        // An expected NaN means the optional must be empty, as with a single reading where a
        // deviation over n minus one cannot be formed.
        if (std::isnan(e.stddev))
            QVERIFY2(!s.stddev, where);
        else
            QVERIFY2(s.stddev && std::abs(*s.stddev - e.stddev) < 1e-9, where);
        QVERIFY2(s.secondsBelow == e.secondsBelow,
            where + " below " + QByteArray::number(s.secondsBelow));
        QVERIFY2(s.secondsAbove == e.secondsAbove,
            where + " above " + QByteArray::number(s.secondsAbove));
        QVERIFY2(s.excursions == e.excursions, where + " runs " + QByteArray::number(s.excursions));
    }

private slots:
    void initTestCase()
    {
        // Sets the process zone to Warsaw before any connection is opened, so the zone-free times
        // near Start fall in the skipped hour.
        qputenv("TZ", "Europe/Warsaw");
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_db = std::make_unique<Database>(QStringLiteral("stats"));
        m_db->setDatabaseName(m_file->path());
        m_db->open();
    }

    void cleanupTestCase()
    {
        m_db.reset();
        m_file.reset();
    }

    void handComputed_data()
    {
        using V = ObjectStatistics::Verdict;
        QTest::addColumn<QList<Sample>>("samples");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<Expected>("expected");

        // No readings at all gives NoReadings even though limits exist.
        QTest::newRow("nothing marked")
            << QList<Sample> {} << 2.0 << 8.0
            << Expected { 0, 0, 0, 0, 0, 0, 0, None, 0, 0, 0, V::NoReadings };
        QTest::newRow("one reading") << QList<Sample> { { 0, 5.0 } } << 2.0 << 8.0
                                     << Expected { 1, 0, 5, 0, 5, 0, 5, None, 0, 0, 0, V::Pass };
        // The last reading counts no time, but it is an excursion.
        QTest::newRow("one reading outside")
            << QList<Sample> { { 0, 10.0 } } << None << 8.0
            << Expected { 1, 0, 10, 0, 10, 0, 10, None, 0, 0, 1, V::Fail };
        // Equal to both limits is inside; the first of equal values gives the time.
        QTest::newRow("all equal") << QList<Sample> { { 0, 4.0 }, { 10, 4.0 }, { 20, 4.0 } } << 4.0
                                   << 4.0 << Expected { 3, 0, 4, 0, 4, 0, 4, 0, 0, 0, 0, V::Pass };
        // Upper 8: the readings at minutes 0 and 10 are above, each adding time until the next
        // reading, so 0 to 20 minutes is 1200 s in one run; the mean is 29/4 = 7.25.
        QTest::newRow("run from the first reading")
            << QList<Sample> { { 0, 10.0 }, { 10, 9.0 }, { 20, 5.0 }, { 30, 5.0 } } << None << 8.0
            << Expected { 4, 0, 5, 20, 10, 0, 7.25, 2.6299556396765835, 0, 1200, 1, V::Fail };
        QTest::newRow("run to the last reading")
            << QList<Sample> { { 0, 5.0 }, { 10, 5.0 }, { 20, 9.0 }, { 30, 10.0 } } << None << 8.0
            << Expected { 4, 0, 5, 0, 10, 30, 7.25, 2.6299556396765835, 0, 600, 1, V::Fail };
        // The result without a temperature is counted apart and does not split the run.
        QTest::newRow("gap without temperature")
            << QList<Sample> { { 0, 10.0 }, { 10, None }, { 20, 10.0 }, { 30, 5.0 } } << None << 8.0
            << Expected { 3, 1, 5, 30, 10, 0, 25.0 / 3, 2.886751345948129, 0, 1800, 1, V::Fail };
        // Minus 19 equals the upper limit, so it is inside; minus 18.5 is above (10 to 20 minutes,
        // 600 s) and minus 25 below (20 to 30 minutes, 600 s), which makes two runs.
        QTest::newRow("negative temperatures, both limits")
            << QList<Sample> { { 0, -20.0 }, { 10, -18.5 }, { 20, -25.0 }, { 30, -19.0 } } << -22.0
            << -19.0
            << Expected { 4, 0, -25, 20, -18.5, 10, -20.625, 2.9825883613622133, 600, 600, 2,
                   V::Fail };
        QTest::newRow("no limits")
            << QList<Sample> { { 0, 10.0 }, { 10, 9.0 }, { 20, 5.0 }, { 30, 5.0 } } << None << None
            << Expected { 4, 0, 5, 20, 10, 0, 7.25, 2.6299556396765835, 0, 0, 0, V::NoLimits };
        // Below 2 at minutes 10 and 20 make one run of 1200 s; the 3 at minute 30 ends it, and the
        // last reading at minute 40 starts a second run that adds no time.
        QTest::newRow("lower limit only, two runs")
            << QList<Sample> { { 0, 3.0 }, { 10, 1.0 }, { 20, 1.0 }, { 30, 3.0 }, { 40, 1.0 } }
            << 2.0 << None
            << Expected { 5, 0, 1, 10, 3, 0, 1.8, 1.0954451150103321, 1200, 0, 2, V::Fail };
        // Straight from below to above: two runs, one per limit.
        QTest::newRow("below then above")
            << QList<Sample> { { 0, 1.0 }, { 10, 9.0 }, { 20, 5.0 } } << 2.0 << 8.0
            << Expected { 3, 0, 1, 0, 9, 10, 5, 4, 600, 600, 2, V::Fail };
        // Below at minute 1 until 61 gives 3600 s, below at 62 until 1502 gives 86400 s, above at
        // 61 until 62 gives 60 s; the runs alternate, four in all, and minAt and maxAt take the
        // first 3 and the first 7.
        QTest::newRow("uneven steps, first of repeated extremes")
            << QList<Sample> { { 0, 5.0 }, { 1, 3.0 }, { 61, 7.0 }, { 62, 3.0 }, { 1502, 7.0 } }
            << 3.5 << 6.5 << Expected { 5, 0, 3, 1, 7, 61, 5, 2, 3600 + 86400, 60, 4, V::Fail };
    }

    void handComputed()
    {
        QFETCH(QList<Sample>, samples);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(Expected, expected);
        TemperatureLimits limits = limitsOf(lower, upper);

        QVector<Reading> readings;
        qint64 without = 0;
        for (const Sample& s : samples) {
            if (std::isnan(s.celsius))
                ++without;
            else
                readings.append({ Start.addSecs(60 * s.minute), s.celsius });
        }
        // The memory road is given the readings that have a temperature plus the count of those
        // without, which is what the database road finds in the stored rows.
        compareFigures(computeStatistics(readings, limits, DefaultActivationKelvin, without),
            expected, "memory");
        // A failed QVERIFY2 inside compareFigures returns only from that helper, so the test stops
        // here rather than going on to the database road.
        if (QTest::currentTestFailed())
            return;

        int object = store(samples);
        ObjectStatistics s = StatisticsQuery::objectStatistics(*m_db, object, limits);
        compareFigures(s, expected, "database");
        QCOMPARE(s.limits, limits);
        if (s.count > 0) {
            // first and last are the times of the first and last marked samples; the later
            // unmarked row from store must not show here.
            QCOMPARE(s.first, Start.addSecs(60 * samples.first().minute));
            QCOMPARE(s.last, Start.addSecs(60 * samples.last().minute));
        }
    }

    // Reference values worked out apart from this code (the formula in double precision).
    void meanKineticTemperature_data()
    {
        QTest::addColumn<QVector<double>>("celsius");
        QTest::addColumn<double>("activation");
        QTest::addColumn<double>("expected");
        // The activation is in kelvin, as DefaultActivationKelvin is used elsewhere; 20, 25 and 30
        // give 25.858, above the plain mean of 25, because the warm readings weigh more.
        QTest::newRow("20, 25, 30")
            << QVector<double> { 20, 25, 30 } << 10000.0 << 25.858208428104035;
        QTest::newRow("other activation")
            << QVector<double> { 20, 25, 30 } << 5000.0 << 25.409898807112313;
        QTest::newRow("frozen") << QVector<double> { -20, -18.5, -25, -19 } << 10000.0
                                << -20.1928991515085;
        QTest::newRow("one warm spell")
            << QVector<double> { 2, 8, 4, 25 } << 10000.0 << 15.144919723744238;
        // Equal readings give their own value, whatever the activation.
        QTest::newRow("all equal") << QVector<double> { 7.5, 7.5 } << 10000.0 << 7.5;
    }

    void meanKineticTemperature()
    {
        QFETCH(QVector<double>, celsius);
        QFETCH(double, activation);
        QFETCH(double, expected);
        QVector<Reading> readings;
        QList<Sample> samples;
        for (int i = 0; i < celsius.size(); ++i) {
            // 600 s steps in memory match the 10 minute steps of the stored samples, so both roads
            // see the same times.
            readings.append({ Start.addSecs(600 * i), celsius[i] });
            samples.append({ 10 * i, celsius[i] });
        }
        // Empty limits: the mean kinetic temperature does not depend on them.
        ObjectStatistics memory = computeStatistics(readings, {}, activation);
        QVERIFY(memory.mkt);
        QVERIFY2(std::abs(*memory.mkt - expected) < 1e-9,
            qPrintable(QString::number(*memory.mkt, 'g', 17)));
        ObjectStatistics stored
            = StatisticsQuery::objectStatistics(*m_db, store(samples), {}, activation);
        QVERIFY(stored.mkt);
        QVERIFY2(std::abs(*stored.mkt - expected) < 1e-9,
            qPrintable(QString::number(*stored.mkt, 'g', 17)));
    }

    // Many runs of every kind: the database walks only the readings beyond a limit, the memory
    // road every reading in turn; they must agree to the reading. Tenths wander about the limits,
    // uneven steps, results without a temperature and unmarked rows in between.
    void roadsAgreeOnManyRuns_data()
    {
        // Fixed seeds make every run of the test produce the same readings.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("both limits") << 1u << 2.0 << 8.0;
        QTest::newRow("lower only") << 2u << 3.5 << None;
        QTest::newRow("upper only") << 3u << None << 6.4;
        QTest::newRow("narrow band, runs switch sides") << 4u << 4.9 << 5.1;
    }

    void roadsAgreeOnManyRuns()
    {
        QFETCH(quint32, seed);
        QFETCH(double, lower);
        QFETCH(double, upper);
        const TemperatureLimits limits = limitsOf(lower, upper);
        QRandomGenerator random(seed);
        // The object is made here rather than by store so that all 3000 rows go in through one
        // prepared statement within one transaction.
        const int object = m_nextObject++;
        m_db->exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI2) "
                                  "values (?, 14, ?, 'R', 1)"),
            { object, object });
        QVector<Reading> readings;
        qint64 without = 0;
        int tenths = 50;
        int minute = 0;
        QSqlDatabase c = m_db->connection();
        QVERIFY(c.transaction());
        QSqlQuery insert(c);
        insert.prepare(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values "
                                      "(?, dateadd(? minute to timestamp '2024-03-31 01:30:00'), "
                                      "?, ?)"));
        for (int i = 0; i < 3000; ++i) {
            // Steps of 1 to 30 minutes, since bounded(30) yields 0 to 29.
            minute += 1 + int(random.bounded(30));
            // Noise about a slow swing from 1 to 9 degrees, so the limits are crossed often.
            const int swing = 50 + int(40 * std::sin(i / 40.0));
            // A random step of -3 to +3 tenths plus a pull of 2 tenths toward the swing, which
            // moves between 10 and 90 tenths.
            tenths += int(random.bounded(7)) - 3 + (swing > tenths ? 2 : swing < tenths ? -2 : 0);
            // About one row in ten is unmarked and about one in twenty has no temperature.
            const bool marked = random.bounded(10) != 0;
            const bool hasTemperature = random.bounded(20) != 0;
            const double celsius = tenths / 10.0;
            insert.addBindValue(object);
            insert.addBindValue(minute);
            insert.addBindValue(hasTemperature ? QVariant(celsius) : QVariant());
            insert.addBindValue(marked ? 1 : 0);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
            // Unmarked rows are stored but kept out of the memory road, whether or not they have a
            // temperature.
            if (!marked)
                continue;
            if (hasTemperature)
                readings.append({ Start.addSecs(60 * minute), celsius });
            else
                ++without;
        }
        // The statistics query reads over the same connection only after the rows are committed.
        QVERIFY(c.commit());

        const ObjectStatistics memory
            = computeStatistics(readings, limits, DefaultActivationKelvin, without);
        const ObjectStatistics stored = StatisticsQuery::objectStatistics(*m_db, object, limits);
        // With few runs the two roads could agree by chance, so the test demands more than 20.
        QVERIFY2(memory.excursions > 20, "too few runs to tell the roads apart");
        QCOMPARE(stored.count, memory.count);
        QCOMPARE(stored.withoutTemperature, memory.withoutTemperature);
        QCOMPARE(stored.first, memory.first);
        QCOMPARE(stored.last, memory.last);
        QCOMPARE(stored.min, memory.min);
        QCOMPARE(stored.minAt, memory.minAt);
        QCOMPARE(stored.max, memory.max);
        QCOMPARE(stored.maxAt, memory.maxAt);
        QVERIFY(std::abs(stored.mean - memory.mean) < 1e-9);
        QVERIFY(stored.stddev && std::abs(*stored.stddev - *memory.stddev) < 1e-9);
        QVERIFY(stored.mkt && std::abs(*stored.mkt - *memory.mkt) < 1e-9);
        QCOMPARE(stored.secondsBelow, memory.secondsBelow);
        QCOMPARE(stored.secondsAbove, memory.secondsAbove);
        QCOMPARE(stored.excursions, memory.excursions);
        // The database road also returns the marked readings themselves, in the same order, times
        // and values as the list built in memory.
        QCOMPARE(StatisticsQuery::markedReadings(*m_db, object), readings);
    }

    // Far below the usual range the plain sum would underflow to zero; at absolute zero there is
    // no such temperature at all.
    void meanKineticTemperatureLimits()
    {
        // Minus 250 and minus 260 are far below the usual range, yet the result must still fall
        // between them.
        QVector<Reading> cold { { Start, -250.0 }, { Start.addSecs(60), -260.0 } };
        ObjectStatistics s = computeStatistics(cold, {});
        QVERIFY(s.mkt);
        QVERIFY(*s.mkt > -260.0 && *s.mkt < -250.0);
        // Minus 300 is below absolute zero, so no mean kinetic temperature exists.
        cold.append({ Start.addSecs(120), -300.0 });
        QVERIFY(!computeStatistics(cold, {}).mkt);
        ObjectStatistics stored
            = StatisticsQuery::objectStatistics(*m_db, store({ { 0, -250.0 }, { 1, -300.0 } }), {});
        QCOMPARE(stored.count, 2);
        QVERIFY(!stored.mkt);
    }

    // Stored single-precision tenths come back as the decimals the logger sent.
    void storedTenths()
    {
        ObjectStatistics s = StatisticsQuery::objectStatistics(
            *m_db, store({ { 0, 21.3 }, { 10, 36.6 }, { 20, -20.1 } }), {});
        QCOMPARE(s.min, -20.1);
        QCOMPARE(s.max, 36.6);
        // 21.3 + 36.6 - 20.1 = 37.8 over three readings; the tight tolerance shows the stored
        // values come back as the decimals written.
        QVERIFY(std::abs(s.mean - 37.8 / 3) < 1e-12);
    }

    void fahrenheit()
    {
        // Limits of -5 and 100 keep both readings inside, so no seconds outside are counted in
        // either scale.
        ObjectStatistics s = computeStatistics(
            { { Start, 0.0 }, { Start.addSecs(60), 10.0 } }, limitsOf(-5.0, 100.0));
        ObjectStatistics f = s.inFahrenheit();
        QCOMPARE(f.min, 32.0);
        QCOMPARE(f.max, 50.0);
        QCOMPARE(f.mean, 41.0);
        // A deviation scales by 1.8 alone; the offset of 32 drops out, unlike the min 0 to 32, max
        // 10 to 50 and mean 5 to 41.
        QVERIFY(std::abs(*f.stddev - *s.stddev * 1.8) < 1e-12);
        // Limits convert like temperatures: -5 becomes 23 and 100 becomes 212.
        QCOMPARE(*f.limits.lower, 23.0);
        QCOMPARE(*f.limits.upper, 212.0);
        QVERIFY(std::abs(*f.mkt - toFahrenheit(*s.mkt)) < 1e-12);
        // Times outside a limit do not depend on the scale.
        QCOMPARE(f.secondsAbove, s.secondsAbove);
    }
};

QTEST_GUILESS_MAIN(TstStatistics)
#include "tst_statistics.moc"
