// The database's procedures as the import and the lists rely on them, checked from a second
// connection right after each call, so that an uncommitted change shows up as a failure.
#include "store/MeasurementStore.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QtTest>

// Each test function (and each data row) gets its own TestDatabase file, with the store opened on
// it as connection "main" and a Database named "peer" opened on the same file. Tests call
// procedures through the store's StoredProc members and read the outcome through the peer with
// peerValue. addObject and addResult set every input by position, so they rely on the parameter
// order that procedureParameterLists pins down. cleanup releases the peer, then the store, then
// the file, the reverse of the order init built them in.
class TstStoredProcedures : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<MeasurementStore> m_store;
    // Created with the name "peer", distinct from the store's "main", so the two stay separate
    // connections to one file.
    std::unique_ptr<Database> m_peer;

    // The :: qualifier is needed because this member has the same name as the free helper and
    // would otherwise hide it and call itself.
    QVariant peerValue(const QString& sql, const QVariantList& params = {})
    {
        return ::peerValue(*m_peer, sql, params);
    }

    // Positions follow IDDEV, IDO_INDEV, NAZWA_DEV, NAZWA_LONG, OPIS, REZI1, so number is the
    // logger's own object number and name lands in NAZWA_DEV, with the long name and description
    // empty and REZI1 zero. Calling it again with the same number returns the existing IDOBJ
    // rather than a new one, as reimportKeepsUserDataAndNeverDuplicates checks.
    int addObject(int number, const QString& name)
    {
        StoredProc& p = m_store->FDSP_AddObiektTemp;
        p.setParam(0, ThulDeviceId);
        p.setParam(1, number);
        p.setParam(2, name);
        p.setParam(3, QString());
        p.setParam(4, QString());
        p.setParam(5, 0);
        p.execute();
        // The output is read by name, so it does not depend on where IDOBJ sits among the outputs.
        return p.output(QStringLiteral("IDOBJ")).toInt();
    }

    // Positions follow IDOB, DATACZAS, DANE1 to DANE4, REZI1, REZC, so celsius is stored in DANE2
    // and number in DANE3, while DANE1, DANE4 and REZI1 are zero and REZC is empty;
    // importStoresObjectAndResultCommitted reads the columns back in that order.
    void addResult(int idob, const QDateTime& when, double celsius, int number = 7)
    {
        StoredProc& p = m_store->FDSP_AddWynik;
        p.setParam(0, idob);
        p.setParam(1, when);
        p.setParam(2, 0.0);
        p.setParam(3, celsius);
        p.setParam(4, number);
        p.setParam(5, 0);
        p.setParam(6, 0);
        p.setParam(7, QString());
        p.execute();
    }

private slots:
    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        // If the file could not be made, the test stops here instead of failing later on a closed
        // connection.
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("main"));
        m_store->openDatabase(m_file->path());
        m_peer = std::make_unique<Database>(QStringLiteral("peer"));
        m_peer->setDatabaseName(m_file->path());
        m_peer->open();
    }

    void cleanup()
    {
        m_peer.reset();
        m_store.reset();
        m_file.reset();
    }

    // A fresh file must already hold device 14 and exactly one configuration row, whose LANG is 0.
    void freshDatabaseHasDeviceAndConfiguration()
    {
        QCOMPARE(
            peerValue(QStringLiteral("select count(*) from VKDDEVICES where IDDEV = 14")).toInt(),
            1);
        QCOMPARE(peerValue(QStringLiteral("select LANG from KONFIGURACJA")).toInt(), 0);
        QCOMPARE(peerValue(QStringLiteral("select count(*) from KONFIGURACJA")).toInt(), 1);
    }

    // The helpers above assign parameters by index, so a renamed or reordered parameter is caught
    // here instead of silently putting values into the wrong columns.
    void procedureParameterLists()
    {
        QCOMPARE(m_store->FDSP_AddObiektTemp.inputNames(),
            QStringList({ "IDDEV", "IDO_INDEV", "NAZWA_DEV", "NAZWA_LONG", "OPIS", "REZI1" }));
        QCOMPARE(m_store->FDSP_AddObiektTemp.outputNames(), QStringList({ "IDOBJ" }));
        QCOMPARE(m_store->FDSP_AddWynik.inputNames(),
            QStringList(
                { "IDOB", "DATACZAS", "DANE1", "DANE2", "DANE3", "DANE4", "REZI1", "REZC" }));
        QCOMPARE(m_store->FDSP_SelectObj.inputNames(), QStringList({ "IDDX", "SELE" }));
        QCOMPARE(m_store->FDSP_SelectWyn.inputNames(), QStringList({ "IDDX", "SELE" }));
        QCOMPARE(m_store->FDSP_Markdate.inputNames(), QStringList({ "DATA_OD", "DATA_DO" }));
    }

    void importStoresObjectAndResultCommitted()
    {
        // The non-ASCII name checks that the text comes back unchanged through the peer.
        int idob = addObject(13, QStringLiteral("Chłodnia 1"));
        QVERIFY(idob > 0);
        QCOMPARE(peerValue(QStringLiteral("select NAZWA_DEV from OBIEKTY where IDOB = ?"), { idob })
                     .toString(),
            QStringLiteral("Chłodnia 1"));
        // A newly imported object starts unmarked.
        QCOMPARE(
            peerValue(QStringLiteral("select REZI2 from OBIEKTY where IDOB = ?"), { idob }).toInt(),
            0);
        QCOMPARE(
            peerValue(QStringLiteral("select IDDEV from OBIEKTY where IDOB = ?"), { idob }).toInt(),
            14);

        QDateTime when(QDate(2024, 3, 5), QTime(14, 30));
        addResult(idob, when, -20.1, 0x123456);
        QSqlQuery q(m_peer->connection());
        QVERIFY(q.exec(QStringLiteral(
            "select IDOB, DATACZAS, DANE1, DANE2, DANE3, DANE4, REZI1, REZC from WYNIKI")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), idob);
        QCOMPARE(q.value(1).toDateTime(), when);
        QCOMPARE(q.value(2).toDouble(), 0.0);
        // Both sides are narrowed to float, so a column that keeps only single precision still
        // matches -20.1.
        QCOMPARE(float(q.value(3).toDouble()), -20.1f);
        QCOMPARE(q.value(4).toInt(), 0x123456);
        QCOMPARE(q.value(5).toInt(), 0);
        QCOMPARE(q.value(6).toInt(), 0);
        QCOMPARE(q.value(7).toString(), QString());
    }

    // Importing logger object 3 a second time must return the same IDOB and replace only
    // NAZWA_DEV. The long name, description and REZI2 that the user set stay as they were. A
    // result with the same object and time adds no second row and keeps its REZI1 mark.
    void reimportKeepsUserDataAndNeverDuplicates()
    {
        int idob = addObject(3, QStringLiteral("Probe A"));
        QDateTime when(QDate(2024, 1, 1), QTime(0, 0));
        addResult(idob, when, 4.5);
        // These user edits are made through the peer, so the store's connection sees them only as
        // committed data.
        m_peer->exec(QStringLiteral("update OBIEKTY set NAZWA_LONG = 'Мой склад', REZI2 = 1, OPIS "
                                    "= 'x' where IDOB = ?"),
            { idob });
        m_peer->exec(QStringLiteral("update WYNIKI set REZI1 = 1"));

        QCOMPARE(addObject(3, QStringLiteral("Probe A2")), idob);
        addResult(idob, when, 4.5);

        QCOMPARE(peerValue(QStringLiteral("select count(*) from OBIEKTY")).toInt(), 1);
        QCOMPARE(peerValue(QStringLiteral("select count(*) from WYNIKI")).toInt(), 1);
        QCOMPARE(peerValue(QStringLiteral("select NAZWA_LONG from OBIEKTY")).toString(),
            QStringLiteral("Мой склад"));
        QCOMPARE(
            peerValue(QStringLiteral("select OPIS from OBIEKTY")).toString(), QStringLiteral("x"));
        QCOMPARE(peerValue(QStringLiteral("select REZI2 from OBIEKTY")).toInt(), 1);
        QCOMPARE(peerValue(QStringLiteral("select NAZWA_DEV from OBIEKTY")).toString(),
            QStringLiteral("Probe A2"));
        QCOMPARE(peerValue(QStringLiteral("select REZI1 from WYNIKI")).toInt(), 1);

        // Another logger object number is another object.
        QVERIFY(addObject(4, QStringLiteral("Probe B")) != idob);
    }

    // A 25-character name comes back as its first 20 characters.
    void longObjectNameFromLoggerIsCut()
    {
        int idob = addObject(1, QString(25, QLatin1Char('N')));
        QCOMPARE(peerValue(QStringLiteral("select NAZWA_DEV from OBIEKTY where IDOB = ?"), { idob })
                     .toString(),
            QString(20, QLatin1Char('N')));
    }

    // SELE 0 must set every mark to 1 and SELE 1 must set every mark to 0.
    void markAllAlternates_data()
    {
        QTest::addColumn<int>("sele");
        QTest::addColumn<int>("mark");
        QTest::newRow("SELE 0 marks all") << 0 << 1;
        QTest::newRow("SELE 1 clears all") << 1 << 0;
    }

    // Object a starts with the opposite of the expected mark (1 - mark), so the call has to change
    // it, and b starts at 0. For mark 1, both objects go from 0 to 1; for mark 0, a goes from 1 to
    // 0, so the count is 2 in both cases.
    void markAllAlternates()
    {
        QFETCH(int, sele);
        QFETCH(int, mark);
        int a = addObject(1, QStringLiteral("A"));
        int b = addObject(2, QStringLiteral("B"));
        m_peer->exec(
            QStringLiteral("update OBIEKTY set REZI2 = ? where IDOB = ?"), { 1 - mark, a });
        addResult(a, QDateTime(QDate(2024, 1, 1), QTime(1, 0)), 1.0);
        addResult(a, QDateTime(QDate(2024, 1, 1), QTime(2, 0)), 2.0);
        addResult(b, QDateTime(QDate(2024, 1, 1), QTime(3, 0)), 3.0);

        // FDSP_SelectObj takes the device id as IDDX and acts on every object of that device.
        m_store->FDSP_SelectObj.setParam(0, ThulDeviceId);
        m_store->FDSP_SelectObj.setParam(1, sele);
        m_store->FDSP_SelectObj.execute();
        QCOMPARE(peerValue(QStringLiteral("select count(*) from OBIEKTY where REZI2 = ?"), { mark })
                     .toInt(),
            2);

        // FDSP_SelectWyn takes an object id as IDDX, so only a's two results change and b's result
        // keeps REZI1 0.
        m_store->FDSP_SelectWyn.setParam(0, a);
        m_store->FDSP_SelectWyn.setParam(1, sele);
        m_store->FDSP_SelectWyn.execute();
        QCOMPARE(
            peerValue(QStringLiteral("select count(*) from WYNIKI where IDOB = ? and REZI1 = ?"),
                { a, mark })
                .toInt(),
            2);
        // Other objects' results are not touched.
        QCOMPARE(
            peerValue(QStringLiteral("select REZI1 from WYNIKI where IDOB = ?"), { b }).toInt(), 0);
    }

    // IDDX 0 matches no object, so no result may be marked.
    void markResultsOfNoObjectTouchesNothing()
    {
        int a = addObject(1, QStringLiteral("A"));
        addResult(a, QDateTime(QDate(2024, 1, 1), QTime(1, 0)), 1.0);
        m_store->FDSP_SelectWyn.setParam(0, 0);
        m_store->FDSP_SelectWyn.setParam(1, 0);
        m_store->FDSP_SelectWyn.execute();
        QCOMPARE(
            peerValue(QStringLiteral("select count(*) from WYNIKI where REZI1 <> 0")).toInt(), 0);
    }

    // Each row's end date is passed as to plus one day, and the rows show that the range includes
    // its start and excludes its end. For "one whole day", 10 Mar to 11 Mar marks 10 Mar 00:00 and
    // 23:59:59, which gives 2, while 11 Mar 00:00 and 9 Mar 23:59:59 stay unmarked. For "two
    // days", the range ends at 12 Mar, which gives 3.
    void markByDates_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("marked"); // results marked, of the five below
        // Results: 9 Mar 23:59:59, 10 Mar 00:00, 10 Mar 23:59:59, 11 Mar 00:00, 12 Mar 12:00
        QTest::newRow("one whole day") << QDate(2024, 3, 10) << QDate(2024, 3, 10) << 2;
        QTest::newRow("two days") << QDate(2024, 3, 10) << QDate(2024, 3, 11) << 3;
        QTest::newRow("everything") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << 5;
        QTest::newRow("from after to") << QDate(2024, 3, 12) << QDate(2024, 3, 10) << 0;
        QTest::newRow("nothing in range") << QDate(2025, 1, 1) << QDate(2025, 1, 2) << 0;
    }

    // Only a's results lie in the ranges. b's one result, from 2020, is already marked and must
    // stay marked, so the procedure marks what is in range and leaves other marks alone.
    void markByDates()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, marked);
        int a = addObject(1, QStringLiteral("A"));
        int b = addObject(2, QStringLiteral("B"));
        addResult(a, QDateTime(QDate(2024, 3, 9), QTime(23, 59, 59)), 1);
        addResult(a, QDateTime(QDate(2024, 3, 10), QTime(0, 0)), 2);
        addResult(a, QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59)), 3);
        addResult(a, QDateTime(QDate(2024, 3, 11), QTime(0, 0)), 4);
        addResult(a, QDateTime(QDate(2024, 3, 12), QTime(12, 0)), 5);
        // A mark outside the range stays.
        addResult(b, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), 6);
        m_peer->exec(QStringLiteral("update WYNIKI set REZI1 = 1 where IDOB = ?"), { b });

        m_store->FDSP_Markdate.setParam(0, from);
        // Turns the inclusive last day into the exclusive end the procedure expects; for example,
        // 10 Mar becomes 11 Mar.
        m_store->FDSP_Markdate.setParam(1, to.addDays(1));
        m_store->FDSP_Markdate.execute();

        QCOMPARE(
            peerValue(
                QStringLiteral("select count(*) from WYNIKI where IDOB = ? and REZI1 = 1"), { a })
                .toInt(),
            marked);
        QCOMPARE(
            peerValue(QStringLiteral("select REZI1 from WYNIKI where IDOB = ?"), { b }).toInt(), 1);
        // An object is marked exactly when at least one of its results was marked, and b, with
        // nothing in range, stays unmarked.
        QCOMPARE(
            peerValue(QStringLiteral("select REZI2 from OBIEKTY where IDOB = ?"), { a }).toInt(),
            marked > 0 ? 1 : 0);
        QCOMPARE(
            peerValue(QStringLiteral("select REZI2 from OBIEKTY where IDOB = ?"), { b }).toInt(),
            0);
    }

    // Within a Batch, a statement that fails throws DatabaseError without losing the statements
    // before or after it, and none of them is visible to the peer until commit. A Batch destroyed
    // without commit discards its rows.
    void batchCommitsTogetherAndKeepsAllButTheFailingStatement()
    {
        int idob = addObject(1, QStringLiteral("A"));
        {
            Database::Batch batch(m_store->FDConnection1);
            addResult(idob, QDateTime(QDate(2024, 1, 1), QTime(1, 0)), 1.0);
            // Object 999 does not exist, so this insert fails.
            QVERIFY_THROWS_EXCEPTION(
                DatabaseError, addResult(999, QDateTime(QDate(2024, 1, 1), QTime(2, 0)), 2.0));
            addResult(idob, QDateTime(QDate(2024, 1, 1), QTime(3, 0)), 3.0);
            // Nothing is visible to others before the commit.
            QCOMPARE(peerValue(QStringLiteral("select count(*) from WYNIKI")).toInt(), 0);
            batch.commit();
        }
        QCOMPARE(peerValue(QStringLiteral("select count(*) from WYNIKI")).toInt(), 2);
        {
            // Goes out of scope without commit, so the 4:00 result must not appear.
            Database::Batch dropped(m_store->FDConnection1);
            addResult(idob, QDateTime(QDate(2024, 1, 1), QTime(4, 0)), 4.0);
        }
        QCOMPARE(peerValue(QStringLiteral("select count(*) from WYNIKI")).toInt(), 2);
        // Afterwards every statement commits on its own again.
        addResult(idob, QDateTime(QDate(2024, 1, 1), QTime(5, 0)), 5.0);
        QCOMPARE(peerValue(QStringLiteral("select count(*) from WYNIKI")).toInt(), 3);
    }

    // A refused call must throw, leave no row behind, and leave the store able to run the next
    // call.
    void failingCallRaisesAndChangesNothing()
    {
        // An object that does not exist: the foreign key refuses the result.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, addResult(999, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 1.0));
        QCOMPARE(peerValue(QStringLiteral("select count(*) from WYNIKI")).toInt(), 0);
        // The connection is still usable afterwards.
        QVERIFY(addObject(1, QStringLiteral("A")) > 0);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstStoredProcedures)
#include "tst_storedprocedures.moc"
