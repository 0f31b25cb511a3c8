// The data sets as the lists use them: fetching on demand, the current row, edits written by key
// and committed, deletions moving to a neighbour, and the calculated Fahrenheit field.
#include "store/MeasurementStore.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <cmath>

// Each test function, and each data row, starts on a fresh TestDatabase file that is opened twice:
// once by the MeasurementStore under test, and once by a separate "peer" connection that seeds
// rows and reads back what really reached the file.
class TstDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    // Opened on the file in init and reset before m_file in cleanup, so its connection is gone
    // before the file object is destroyed.
    std::unique_ptr<MeasurementStore> m_store;
    // A second connection on the same file. Checks made through it see what the store wrote to the
    // database, not what a data set holds in memory.
    std::unique_ptr<Database> m_peer;

    int peerInt(const QString& sql, const QVariantList& params = {})
    {
        // The leading :: is needed because, inside the class, the member name hides the free
        // peerInt; an unqualified name would resolve to this member.
        return ::peerInt(*m_peer, sql, params);
    }

    // Objects 1..n with names "O1".., results 10 per object unless told.
    void fill(int objects, int resultsPerObject = 3)
    {
        // All rows go in through the store's own connection in one transaction, committed at the
        // end so the peer and later statements see them. Each object gets IDDEV 14, IDO_INDEV
        // equal to its id and REZI2 0. With the default of 3 results, fill(2) gives objects 1 and
        // 2 with three results each.
        Database& db = m_store->FDConnection1;
        QSqlDatabase c = db.connection();
        // QVERIFY inside a helper returns only from the helper: the failure is recorded, but the
        // calling test carries on.
        QVERIFY(c.transaction());
        QSqlQuery q(c);
        for (int o = 1; o <= objects; ++o) {
            // The one query is re-prepared each time because it alternates between the object
            // insert and the result insert.
            q.prepare(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, "
                                     "REZI2) values (?, 14, ?, ?, 0)"));
            q.bindValue(0, o);
            q.bindValue(1, o);
            q.bindValue(2, QStringLiteral("O%1").arg(o));
            QVERIFY(q.exec());
            for (int r = 0; r < resultsPerObject; ++r) {
                q.prepare(QStringLiteral(
                    "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (?, ?, ?, 0)"));
                q.bindValue(0, o);
                // Results of an object lie r minutes after midnight of 2024-01-01, so DATACZAS
                // rises strictly within an object.
                q.bindValue(1, QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(60 * r));
                // Double division: r = 0, 1, 2, 3 gives DANE2 20.0, 20.1, 20.2, 20.3.
                q.bindValue(2, 20.0 + r / 10.0);
                QVERIFY(q.exec());
            }
        }
        QVERIFY(c.commit());
    }

    // Returns the store's object data set, not yet opened, sorted by name ascending and bound by
    // position to device ThulDeviceId. After fill(3) its rows are O1, O2, O3 in that order.
    DataSet& objects()
    {
        DataSet& ds = m_store->FDQObiekty;
        // The clause carries a trailing space, in the same form sortClause produces.
        ds.setStatement(
            MeasurementStore::ObjectsSortedStatement + QStringLiteral("NAZWA_DEV asc "));
        ds.setParam(0, ThulDeviceId);
        return ds;
    }

private slots:
    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        // Stops the test before any connection is opened on a file that failed to set up.
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("main"));
        m_store->openDatabase(m_file->path());
        m_peer = std::make_unique<Database>(QStringLiteral("peer"));
        m_peer->setDatabaseName(m_file->path());
        m_peer->open();
    }

    void cleanup()
    {
        // Released in reverse order of creation: both connections close before the database file
        // object goes.
        m_peer.reset();
        m_store.reset();
        m_file.reset();
    }

    void tablesOpenOnDeviceRow()
    {
        // The shipped file already holds device 14. A second device with id 3 is added so
        // openTables has to choose 14 over another row; the configuration table must then come up
        // with LANG 0 and every column.
        m_peer->exec(QStringLiteral(
            "insert into VKDDEVICES (IDDEV, DEV_TYPE, NUMER_SER) values (3, 'ABC', 1)"));
        m_store->openTables();
        QCOMPARE(m_store->currentDeviceId(), 14);
        QCOMPARE(m_store->FDTableKonfig.fieldValue(QStringLiteral("LANG")).toInt(), 0);
        // All columns in table order.
        QCOMPARE(m_store->FDTableKonfig.fieldNames(),
            QStringList({ "IDD", "AKTYWNE_TRYBY", "PORT_COM", "REZC", "REZI1", "LANG", "REZI2",
                "REZI3", "REZC1" }));
    }

    void withoutDeviceRowTableStaysOnFirstRow()
    {
        m_peer->exec(QStringLiteral(
            "insert into VKDDEVICES (IDDEV, DEV_TYPE, NUMER_SER) values (3, 'ABC', 1)"));
        // With device 14 gone, only device 3 remains, and openTables settles on it as the first
        // row.
        m_peer->exec(QStringLiteral("delete from VKDDEVICES where IDDEV = 14"));
        m_store->openTables();
        QCOMPARE(m_store->currentDeviceId(), 3);
    }

    // Each fixed statement runs against the shipped schema with its parameter bound by name:
    // a schema step that renames a column or a table the lists or the report read fails here.
    void fixedStatementsMatchTheSchema_data()
    {
        // Parameter names appear in mixed case ("IDobj", "IDOBJ", "iddev"), so binding by name
        // must not depend on case. An empty name means the statement takes no parameter.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("param");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("rows");
        using S = MeasurementStore;
        // Expected counts follow from fill(3, 4) and the two updates below: 3 objects of device
        // 14, 4 results of object 2, 1 marked object and 2 marked results.
        QTest::newRow("objects") << S::ObjectsStatement << "IDDEV" << 14 << 3;
        QTest::newRow("objects sorted")
            << S::ObjectsSortedStatement + QStringLiteral("NAZWA_LONG desc") << "iddev" << 14 << 3;
        QTest::newRow("results") << S::ResultsStatement << "IDobj" << 2 << 4;
        QTest::newRow("results sorted")
            << S::ResultsSortedStatement + QStringLiteral("DANE2 asc") << "IDOBJ" << 2 << 4;
        QTest::newRow("marked objects") << S::ReportObjectsStatement << "IDdev" << 14 << 1;
        QTest::newRow("marked results") << S::ReportResultsStatement << "IDobj" << 2 << 2;
        QTest::newRow("devices") << S::DevicesStatement << "" << 0 << 1;
        QTest::newRow("configuration") << S::KonfigStatement << "" << 0 << 1;
    }

    void fixedStatementsMatchTheSchema()
    {
        QFETCH(QString, statement);
        QFETCH(QString, param);
        QFETCH(int, value);
        QFETCH(int, rows);
        fill(3, 4);
        // Object 2 becomes the only marked object, which gives the single row of "marked objects".
        m_peer->exec(QStringLiteral("update OBIEKTY set REZI2 = 1 where IDOB = 2"));
        // Object 2's DANE2 values are 20.0 to 20.3. Only 20.2 and 20.3 exceed 20.15, which gives
        // the two rows of "marked results".
        m_peer->exec(
            QStringLiteral("update WYNIKI set REZI1 = 1 where IDOB = 2 and DANE2 > 20.15"));
        // A standalone data set on the store's connection, so each statement runs without touching
        // the store's own lists.
        DataSet ds(m_store->FDConnection1, QStringLiteral("fixed"));
        ds.setStatement(statement);
        if (!param.isEmpty())
            ds.setParam(param, value);
        ds.open();
        // fetchAll comes before counting, since open alone may read only the first part of the
        // rows.
        ds.fetchAll();
        QCOMPARE(ds.rowCount(), rows);
    }

    void fetchesOnDemand()
    {
        // One object with 1000 results, enough that open does not read them all at once.
        fill(1, 1000);
        DataSet& ds = m_store->FDQWyniki;
        ds.setStatement(MeasurementStore::ResultsSortedStatement + QStringLiteral("DATACZAS asc "));
        ds.setParam(QStringLiteral("IDOBJ"), 1);
        // Created before open, so the scroll to row 0 that open makes is counted.
        QSignalSpy scrolled(&ds, &DataSet::afterScroll);
        ds.open();
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(ds.currentRow(), 0);
        // After open only part of the rows are held, and more remain to fetch.
        QVERIFY(ds.rowCount() < 1000);
        QVERIFY(ds.canFetchMore());
        // Row 0 is counted before the loop; the loop then visits rows 1 to 999.
        int seen = 1;
        QDateTime previous = ds.fieldValue(QStringLiteral("DATACZAS")).toDateTime();
        // next() fetches further rows when it reaches the end of those held. eof turns true only
        // after stepping past the last row of the whole result.
        for (ds.next(); !ds.eof(); ds.next()) {
            QDateTime t = ds.fieldValue(QStringLiteral("DATACZAS")).toDateTime();
            // Strictly rising times across the fetch boundaries show that no row was skipped,
            // repeated or reordered while fetching on demand.
            QVERIFY(t > previous);
            previous = t;
            ++seen;
        }
        QCOMPARE(seen, 1000);
        QCOMPARE(ds.rowCount(), 1000);
        QVERIFY(!ds.canFetchMore());
    }

    void editPostWritesOneRowCommitted()
    {
        fill(3);
        DataSet& ds = objects();
        ds.open();
        // Name ascending makes row 1 the object O2, id 2.
        ds.setCurrentRow(1);
        QCOMPARE(ds.fieldValue(QStringLiteral("NAZWA_DEV")).toString(), QStringLiteral("O2"));
        QSignalSpy changed(&ds, &DataSet::rowChanged);
        ds.edit();
        ds.setFieldValue(QStringLiteral("REZI2"), 1);
        // post writes the single edited row, and the spy expects exactly one rowChanged
        // notification.
        ds.post();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(peerInt(QStringLiteral("select REZI2 from OBIEKTY where IDOB = 2")), 1);
        // Only one row carries the mark, so the update was limited to the edited row's key.
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY where REZI2 = 1")), 1);
        // Order and current row unchanged, nothing re-read.
        QCOMPARE(ds.currentRow(), 1);
        // The data set was not re-read: row 0 is still O1, and the edited value is held in memory.
        QCOMPARE(ds.value(0, QStringLiteral("NAZWA_DEV")).toString(), QStringLiteral("O1"));
        QCOMPARE(ds.fieldValue(QStringLiteral("REZI2")).toInt(), 1);
    }

    void namesAreCutToColumnWidth_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QString sixty
            = QStringLiteral("Zażółć gęślą jaźń; \"cudzysłów\" 'apostrof' Съешь же ещё этих");
        // leftJustified pads the sample with 'x' up to 60 characters. The expected stored text is
        // its first 50, so the limit counts characters, not bytes, with multi-byte letters and
        // both kinds of quote in the kept part.
        sixty = sixty.leftJustified(60, QLatin1Char('x'));
        QTest::newRow("60 characters, Polish, Cyrillic, quotes") << sixty << sixty.left(50);
        QTest::newRow("exactly 50")
            << QString(50, QLatin1Char('a')) << QString(50, QLatin1Char('a'));
        // A null QString stays empty after the round trip.
        QTest::newRow("empty") << QString() << QString();
    }

    void namesAreCutToColumnWidth()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        fill(1);
        DataSet& ds = objects();
        ds.open();
        ds.edit();
        // Set while editing; post applies the cut both to the held value and to what is written.
        ds.setFieldValue(QStringLiteral("NAZWA_LONG"), typed);
        ds.post();
        QCOMPARE(ds.fieldValue(QStringLiteral("NAZWA_LONG")).toString(), stored);
        // Read back through the peer to see the stored text rather than the data set's copy.
        QSqlQuery q(m_peer->connection());
        QVERIFY(
            q.exec(QStringLiteral("select NAZWA_LONG from OBIEKTY where IDOB = 1")) && q.next());
        QCOMPARE(q.value(0).toString(), stored);
    }

    void deleteMovesToNextOrPrevious()
    {
        fill(3);
        DataSet& ds = objects();
        ds.open();
        ds.setCurrentRow(1);
        // Results are removed first, because an object that still has results cannot be deleted
        // (see refusedDeleteKeepsRow).
        m_peer->exec(QStringLiteral("delete from WYNIKI"));
        QSignalSpy scrolled(&ds, &DataSet::afterScroll);
        // Deleting O2 at row 1 moves O3 up into row 1, which becomes current with one afterScroll.
        ds.deleteCurrent();
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY where IDOB = 2")), 0);
        QCOMPARE(ds.rowCount(), 2);
        QCOMPARE(ds.currentRow(), 1);
        QCOMPARE(ds.fieldValue(QStringLiteral("NAZWA_DEV")).toString(), QStringLiteral("O3"));
        QCOMPARE(scrolled.count(), 1);
        // At the end, the previous row becomes current.
        ds.deleteCurrent();
        QCOMPARE(ds.fieldValue(QStringLiteral("NAZWA_DEV")).toString(), QStringLiteral("O1"));
        ds.deleteCurrent();
        // Once the last remaining row is deleted, no row is current and the set is empty.
        QCOMPARE(ds.currentRow(), -1);
        QVERIFY(ds.isEmpty());
        // With no current row, the delete throws instead of doing nothing.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.deleteCurrent());
    }

    void refusedDeleteKeepsRow()
    {
        fill(2);
        DataSet& ds = objects();
        ds.open();
        // The object still has results: the database refuses, nothing is lost.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.deleteCurrent());
        // After the refused delete, the held rows and the table both still count 2.
        QCOMPARE(ds.rowCount(), 2);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 2);
    }

    void requiredColumnMustHaveValue()
    {
        fill(1);
        DataSet& ds = objects();
        ds.open();
        ds.edit();
        // IDO_INDEV is required, so a null value makes post throw.
        ds.setFieldValue(QStringLiteral("IDO_INDEV"), QVariant());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.post());
        // cancel drops the pending edit, so both the table and the held value keep 1.
        ds.cancel();
        QCOMPARE(peerInt(QStringLiteral("select IDO_INDEV from OBIEKTY")), 1);
        QCOMPARE(ds.fieldValue(QStringLiteral("IDO_INDEV")).toInt(), 1);
    }

    void fahrenheit_data()
    {
        // Celsius is a float, as it is bound into DANE2, and the expected Fahrenheit is rounded to
        // tenths. For example, 21.3 * 9 / 5 + 32 = 70.34 gives 70.3, -17.8 gives -0.04 and so 0.0,
        // and -20.1 gives -4.18 and so -4.2.
        QTest::addColumn<float>("celsius");
        QTest::addColumn<double>("fahrenheit");
        QTest::newRow("21.3") << 21.3f << 70.3;
        QTest::newRow("36.6") << 36.6f << 97.9;
        QTest::newRow("37.0") << 37.0f << 98.6;
        QTest::newRow("0.0") << 0.0f << 32.0;
        QTest::newRow("-17.8") << -17.8f << 0.0;
        QTest::newRow("-20.1") << -20.1f << -4.2;
        QTest::newRow("-40.0") << -40.0f << -40.0;
        QTest::newRow("100.0") << 100.0f << 212.0;
        // Exactly half-way between two tenths: to the even one, down and up.
        QTest::newRow("0.25 half-way, down to even") << 0.25f << 32.4;
        // 0.25 gives 32.45 and 0.75 gives 33.35. Both inputs are exact in float, so the even tenth
        // decides: 32.4 (down) and 33.4 (up). -0.25 gives 31.55, which goes up to 31.6.
        QTest::newRow("0.75 half-way, up to even") << 0.75f << 33.4;
        QTest::newRow("-0.25 half-way, up to even") << -0.25f << 31.6;
    }

    void fahrenheit()
    {
        QFETCH(float, celsius);
        QFETCH(double, fahrenheit);
        // Rows go in through the peer, with DATACZAS set by the database.
        m_peer->exec(
            QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV) values (1, 14, 1)"));
        m_peer->exec(
            QStringLiteral(
                "insert into WYNIKI (IDOB, DATACZAS, DANE2) values (1, current_timestamp, ?)"),
            { celsius });
        DataSet& ds = m_store->FDQWyniki;
        ds.setStatement(MeasurementStore::ResultsStatement);
        // Bound by position; the statement's one parameter is the object id.
        ds.setParam(0, 1);
        ds.open();
        // TempF is not a column of WYNIKI but a field computed from DANE2.
        QVERIFY(ds.isCalculated(QStringLiteral("TempF")));
        QCOMPARE(ds.fieldValue(QStringLiteral("TempF")).toDouble(), fahrenheit);
        // An empty Celsius value converts as 0, giving 32.0.
        QCOMPARE(fahrenheitTenths(QVariant()), 32.0);
    }

    // Values of REZC, REZI1 and DANE1 for 600 rows of one object, written as "value@from-to"
    // runs; what the list holds must equal what the driver reads, row by row, whichever value a
    // column starts with and wherever it first changes or first is empty.
    void readsBackWhatTheDriverReads_data()
    {
        // Each run reads column=value@from-to over DANE3. NULL writes SQL null, * writes a
        // different value per row, and anything else is quoted as text. Runs apply in order, so a
        // later run overwrites an earlier one on the same rows.
        QTest::addColumn<QString>("runs");
        QTest::newRow("empty first, then a name")
            << "REZC=NULL@0-0;REZC=Süd@1-599;REZI1=NULL@0-0;REZI1=1@1-599";
        QTest::newRow("the same until past the first fetch, then empty")
            << "REZC=Склад@0-299;REZC=NULL@300-300;REZC=Склад@301-599;DANE1=2.5@0-599";
        QTest::newRow("all empty") << "REZC=NULL@0-599;REZI1=NULL@0-599;DANE1=NULL@0-599";
        QTest::newRow("empty text and no text")
            << "REZC=@0-9;REZC=NULL@10-19;REZC=x@20-20;REZI1=0@0-599";
        QTest::newRow("every row different") << "REZC=*@0-599;REZI1=*@0-599;DANE1=*@0-599";
    }

    void readsBackWhatTheDriverReads()
    {
        QFETCH(QString, runs);
        m_peer->exec(
            QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV) values (1, 14, 1)"));
        // Inserts 600 results of object 1 in one statement: DATACZAS 7 hours apart, DANE2 rising
        // from -40 by 0.1 per row, and DANE3 equal to the row index 0..599 that the runs and the
        // sort both use.
        m_peer->exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 600) do begin "
            "insert into WYNIKI (IDOB, DATACZAS, DANE2, DANE3) values (1, dateadd(:i * 7 hour to "
            "timestamp '2023-12-31 23:59:59'), -40 + :i / 10.0, :i); i = i + 1; end end"));
        // For example, "REZI1=1@1-599" gives column REZI1, value 1 and range 1-599, and so runs
        // update WYNIKI set REZI1 = '1' where DANE3 between 1 and 599.
        for (const QString& run : runs.split(QLatin1Char(';'))) {
            const QString column = run.section(QLatin1Char('='), 0, 0);
            // section with only a start index keeps everything after the first '=', so "REZC=@0-9"
            // yields an empty value, written as '' (empty text rather than null).
            const QString value = run.section(QLatin1Char('='), 1).section(QLatin1Char('@'), 0, 0);
            const QString range = run.section(QLatin1Char('@'), 1);
            // For "*", text columns get 'n' followed by the row index, and other columns get DANE3
            // * 3 - 7, so row 10 holds 23.
            const QString expr = value == u"NULL" ? QStringLiteral("null")
                : value == u"*" ? (column == u"REZC" ? QStringLiteral("'n' || DANE3")
                                                     : QStringLiteral("DANE3 * 3 - 7"))
                                : QStringLiteral("'%1'").arg(value);
            m_peer->exec(QStringLiteral("update WYNIKI set %1 = %2 where DANE3 between %3 and %4")
                             .arg(column, expr, range.section(QLatin1Char('-'), 0, 0),
                                 range.section(QLatin1Char('-'), 1)));
        }
        DataSet& ds = m_store->FDQWyniki;
        // Ordered by DANE3 like the driver query below, so row r of the data set and row r of the
        // query are the same result.
        ds.setStatement(MeasurementStore::ResultsSortedStatement + QStringLiteral("DANE3 asc "));
        ds.setParam(0, 1);
        ds.open();
        // All rows are read, so value(row, ...) covers the whole result, including changes past
        // the first fetch.
        ds.fetchAll();
        QSqlQuery q(m_peer->connection());
        // A plain driver query on the peer connection is the reference for every column.
        QVERIFY(q.exec(QStringLiteral("select * from WYNIKI where IDOB = 1 order by DANE3 asc")));
        int row = 0;
        for (; q.next(); ++row) {
            for (int f = 0; f < q.record().count(); ++f) {
                const QVariant driver = q.value(f);
                const QVariant listed = ds.value(row, q.record().fieldName(f));
                const QString where
                    = QStringLiteral("row %1, %2").arg(row).arg(q.record().fieldName(f));
                // Nullness must agree both ways: empty text stays non-null, and null stays null.
                QVERIFY2(driver.isNull() == listed.isNull(), qPrintable(where));
                // The same value as a number, as the chart reads every row: times on their
                // own clock counted as UTC, nothing for text or an empty value.
                const double number = ds.number(row, ds.fieldIndex(q.record().fieldName(f)));
                // Nulls and text both map to NaN.
                if (driver.isNull() || driver.typeId() == QMetaType::QString) {
                    QVERIFY2(std::isnan(number), qPrintable(where));
                } else if (driver.typeId() == QMetaType::QDateTime) {
                    const QDateTime t = driver.toDateTime();
                    // The timestamp's date and time are taken as UTC, so the number does not
                    // depend on the machine's zone.
                    QCOMPARE(
                        number, double(QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch()));
                } else {
                    QVERIFY2(number == driver.toDouble(), qPrintable(where));
                }
                if (driver.typeId() == QMetaType::QDateTime) {
                    // Only the date and time parts are compared, leaving aside the time spec of
                    // either QDateTime.
                    QCOMPARE(listed.toDateTime().date(), driver.toDateTime().date());
                    QCOMPARE(listed.toDateTime().time(), driver.toDateTime().time());
                } else if (!driver.isNull()) {
                    // Any other non-null value must compare equal as a QVariant; on failure, both
                    // texts are printed.
                    QVERIFY2(listed == driver,
                        qPrintable(QStringLiteral("%1: %2 / %3")
                                       .arg(where, listed.toString(), driver.toString())));
                }
            }
        }
        // The held row count must equal the driver's, and both must be the 600 inserted.
        QCOMPARE(ds.rowCount(), row);
        QCOMPARE(row, 600);
    }

    void openFailureLeavesDataSetClosed()
    {
        DataSet& ds = m_store->FDQObiekty;
        ds.setStatement(QStringLiteral("select * from NO_SUCH_TABLE"));
        // Opening a statement on a missing table throws DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.open());
        // The failed open leaves neither an open state nor any rows behind.
        QVERIFY(!ds.isOpen());
        QCOMPARE(ds.rowCount(), 0);
    }
};

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstDataSet)
#include "tst_dataset.moc"
