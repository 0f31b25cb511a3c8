// The lists' commands without a window: re-reading with the sort in force, the mark-all
// alternation, single marks, marking by date, renaming and the two deletions.
#include "store/DisplayFormat.h"
#include "store/MeasurementLists.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QtEndian>
#include <QtTest>

// Uses the same per-test setup as the data set tests, plus a MeasurementLists built over the
// store. Its commands are called directly, as a window would call them.
class TstMeasurementLists : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<MeasurementStore> m_store;
    // Built on *m_store; cleanup resets it before the store it refers to.
    std::unique_ptr<MeasurementLists> m_lists;
    // A separate connection used for seeding and for checking what reached the file.
    std::unique_ptr<Database> m_peer;

    int peerInt(const QString& sql, const QVariantList& params = {})
    {
        // The :: reaches the free peerInt, which this member would otherwise hide.
        return ::peerInt(*m_peer, sql, params);
    }

    // Objects B (id 1), A (id 2), C (id 3); object 1 has results at 10:00..10:04 with the given
    // marks.
    void fill(const QList<int>& marks = { 0, 0, 0, 0, 0 })
    {
        // Object 1 is named B and object 2 A, so sorting by name reverses their id order. Object
        // 3, C, is inserted without REZI2, leaving its mark null.
        m_peer->exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, "
                                    "REZI2) values (1, 14, 1, 'B', 0)"));
        m_peer->exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, "
                                    "REZI2) values (2, 14, 2, 'A', 0)"));
        m_peer->exec(QStringLiteral(
            "insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV) values (3, 14, 3, 'C')"));
        // One result per mark, at 10:00 + i minutes on 2024-05-01 with DANE2 20 + i. For example,
        // fill({0,1,1,1,0}) marks the results at 10:01 to 10:03.
        for (int i = 0; i < marks.size(); ++i)
            m_peer->exec(
                QStringLiteral(
                    "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1, ?, ?, ?)"),
                { QDateTime(QDate(2024, 5, 1), QTime(10, i)), 20.0 + i, marks.at(i) });
        // Object 2's single result is marked and falls a day later. Several tests check that it
        // survives commands aimed at object 1.
        m_peer->exec(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (2, "
                                    "'2024-05-02 08:00', 5, 1)"));
        // The tables are opened only after the rows exist.
        m_store->openTables();
    }

    QStringList column(DataSet& ds, const QString& field)
    {
        // fetchAll comes first, so the list covers every row, not only those read so far. Values
        // are returned as text, so DANE2 20.0 appears as "20".
        ds.fetchAll();
        QStringList values;
        for (int r = 0; r < ds.rowCount(); ++r)
            values << ds.value(r, field).toString();
        return values;
    }

private slots:
    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("main"));
        m_store->openDatabase(m_file->path());
        m_lists = std::make_unique<MeasurementLists>(*m_store);
        m_peer = std::make_unique<Database>(QStringLiteral("peer"));
        m_peer->setDatabaseName(m_file->path());
        m_peer->open();
    }

    void cleanup()
    {
        m_peer.reset();
        m_lists.reset();
        m_store.reset();
        m_file.reset();
    }

    void sortClauses_data()
    {
        // sortClause joins field and direction with a trailing space, the form appended after
        // "order by".
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("clause");
        QTest::newRow("name ascending") << "NAZWA_DEV" << true << "NAZWA_DEV asc ";
        QTest::newRow("own name descending") << "NAZWA_LONG" << false << "NAZWA_LONG desc ";
        QTest::newRow("date descending") << "DATACZAS" << false << "DATACZAS desc ";
        QTest::newRow("temperature ascending") << "DANE2" << true << "DANE2 asc ";
    }

    void sortClauses()
    {
        QFETCH(QString, field);
        QFETCH(bool, ascending);
        QFETCH(QString, clause);
        QCOMPARE(MeasurementLists::sortClause(field, ascending), clause);
    }

    void sortStaysInForceAcrossRefreshes()
    {
        fill();
        // An empty clause with no sort yet in force leaves the statement without an order by.
        m_lists->RefreshObjects(QString());
        QCOMPARE(m_store->FDQObiekty.statement(),
            QStringLiteral(" select * from OBIEKTY where IDDEV = :IDdev"));
        // A sortable field returns true and rebuilds the object statement with the clause; the
        // order C, B, A confirms the re-read.
        QVERIFY(m_lists->jvdbGrHobjectsUserSort(QStringLiteral("NAZWA_DEV"), false));
        QCOMPARE(m_store->FDQObiekty.statement(),
            QStringLiteral(" select * from OBIEKTY where IDDEV = :IDdev order by NAZWA_DEV desc "));
        QCOMPARE(column(m_store->FDQObiekty, QStringLiteral("NAZWA_DEV")),
            QStringList({ "C", "B", "A" }));
        // The mark field never sorts, and an empty clause keeps the one in force.
        QVERIFY(!m_lists->jvdbGrHobjectsUserSort(QStringLiteral("REZI2"), true));
        m_lists->RefreshObjects(QString());
        // Slot 0 of LastSortString keeps the object list's clause.
        QCOMPARE(m_lists->LastSortString[0], QStringLiteral("NAZWA_DEV desc "));
        QCOMPARE(column(m_store->FDQObiekty, QStringLiteral("NAZWA_DEV")),
            QStringList({ "C", "B", "A" }));

        // The result list follows the current object and keeps its own sort.
        m_store->FDQObiekty.setCurrentRow(1); // B, id 1
        // The result list, now on object 1, sorts by date descending, so its first row is 10:04
        // with DANE2 24.
        QVERIFY(m_lists->jvdbWynikiUserSort(QStringLiteral("DATACZAS"), false));
        QCOMPARE(m_store->FDQWyniki.statement(),
            QStringLiteral("select * from WYNIKI where IDOB = :IDobj order by DATACZAS desc "));
        QCOMPARE(m_store->FDQWyniki.fieldValue(QStringLiteral("DANE2")).toDouble(), 24.0);
        // Moving the object list to A, id 2, re-reads the results for that object with the same
        // clause: one row, and slot 2 still holds the clause.
        m_store->FDQObiekty.setCurrentRow(2); // A, id 2
        QCOMPARE(m_store->FDQWyniki.rowCount(), 1);
        QCOMPARE(m_lists->LastSortString[2], QStringLiteral("DATACZAS desc "));
    }

    void emptyObjectListGivesEmptyResults()
    {
        // With no objects, the object list opens empty.
        m_store->openTables();
        m_lists->RefreshObjects(QString());
        QVERIFY(m_store->FDQObiekty.isEmpty());
        QVERIFY(m_store->FDQWyniki.isOpen());
        // The result list is still opened, bound to object 0, so it holds no rows instead of
        // staying closed.
        QVERIFY(m_store->FDQWyniki.isEmpty());
        QCOMPARE(m_store->FDQWyniki.param(0).toInt(), 0);
        // Mark-all on the empty result list sends IDDX 0 and touches nothing.
        m_lists->JvDBUGTemp_detailsTitleBtnClick(0);
        // The result flag alternates even when there was nothing to mark.
        QVERIFY(m_lists->FlSelect_WT);
        QVERIFY(!m_lists->hasCurrentObject());
        // With no current object, the delete throws instead of acting.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_lists->deleteCurrentObject());
    }

    void markAllAlternatesAndFailureKeepsFlag()
    {
        fill();
        m_lists->RefreshObjects(QString());
        // Only column 0, the mark column, triggers mark-all; column 1 leaves the flag false.
        m_lists->JvDBUGTempObjectsTitleBtnClick(1); // not the mark column
        QVERIFY(!m_lists->FlSelect_OT);
        m_lists->JvDBUGTempObjectsTitleBtnClick(0); // SELE 0: all marked
        QVERIFY(m_lists->FlSelect_OT);
        // All three objects of device 14 are marked, and the list is re-read so its values show 1.
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY where REZI2 = 1")), 3);
        QCOMPARE(
            column(m_store->FDQObiekty, QStringLiteral("REZI2")), QStringList({ "1", "1", "1" }));
        m_lists->JvDBUGTempObjectsTitleBtnClick(0); // SELE 1: all cleared
        // The second click takes the other branch and clears all three marks.
        QVERIFY(!m_lists->FlSelect_OT);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY where REZI2 = 0")), 3);

        m_peer->exec(QStringLiteral("drop procedure P_SELECT_OBJECTS"));
        // With the procedure dropped, the command throws and the flag stays false: it changes only
        // after the database call succeeds.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_lists->JvDBUGTempObjectsTitleBtnClick(0));
        QVERIFY(!m_lists->FlSelect_OT);
    }

    void toggleMarks()
    {
        fill();
        m_lists->RefreshObjects(QString());
        DataSet& objects = m_store->FDQObiekty;
        objects.setCurrentRow(2); // C: empty mark counts as 0
        QVERIFY(objects.fieldValue(QStringLiteral("REZI2")).isNull());
        // The first toggle writes 1 over the null mark, and the second writes 0.
        m_lists->toggleObjectMark();
        QCOMPARE(peerInt(QStringLiteral("select REZI2 from OBIEKTY where IDOB = 3")), 1);
        m_lists->toggleObjectMark();
        QCOMPARE(peerInt(QStringLiteral("select REZI2 from OBIEKTY where IDOB = 3")), 0);
        // Toggling writes the mark without moving the current object.
        QCOMPARE(objects.currentRow(), 2);

        objects.setCurrentRow(0);
        DataSet& results = m_store->FDQWyniki;
        // The result list follows row 0's object, and result row 3 is toggled on.
        results.setCurrentRow(3);
        m_lists->toggleResultMark();
        QCOMPARE(
            peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 1 and REZI1 = 1")), 1);
        // The current result row and the held mark both reflect the change, and the list keeps its
        // position.
        QCOMPARE(results.currentRow(), 3);
        QCOMPARE(results.fieldValue(QStringLiteral("REZI1")).toInt(), 1);
    }

    void deleteMarked_data()
    {
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<QStringList>("left"); // DANE2 of the rows that stay
        QTest::newRow("none marked")
            << QList<int> { 0, 0, 0, 0, 0 } << QStringList { "20", "21", "22", "23", "24" };
        // Marks 0,1,1,1,0 remove the results with DANE2 21, 22 and 23, leaving 20 and 24.
        QTest::newRow("consecutive") << QList<int> { 0, 1, 1, 1, 0 } << QStringList { "20", "24" };
        QTest::newRow("first and last")
            << QList<int> { 1, 0, 0, 0, 1 } << QStringList { "21", "22", "23" };
        QTest::newRow("all") << QList<int> { 1, 1, 1, 1, 1 } << QStringList {};
    }

    void deleteMarked()
    {
        QFETCH(QList<int>, marks);
        QFETCH(QStringList, left);
        fill(marks);
        m_lists->RefreshObjects(QString());
        m_lists->jvdbGrHobjectsUserSort(QStringLiteral("NAZWA_DEV"), false); // C, B, A
        m_store->FDQObiekty.setCurrentRow(1); // B
        // Only the marked results of the current object go, and the list and the table must then
        // agree.
        m_lists->deleteMarkedResults();
        QCOMPARE(column(m_store->FDQWyniki, QStringLiteral("DANE2")), left);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 1")),
            int(left.size()));
        // A marked result of another object stays.
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 2")), 1);
    }

    // 600 results of object 1 (DANE3 = 0..599, a minute apart); the rows given are marked.
    void fillLong(const QList<int>& marked)
    {
        // Starts from fill() so the objects and object 2's marked result exist, then replaces
        // object 1's results.
        fill();
        m_peer->exec(QStringLiteral("delete from WYNIKI where IDOB = 1"));
        // Inserts 600 results of object 1, a minute apart from 2024-03-31 00:00, with DANE3 = i
        // and none marked.
        m_peer->exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 600) do begin "
            "insert into WYNIKI (IDOB, DATACZAS, DANE2, DANE3, REZI1) values (1, dateadd(:i "
            "minute to timestamp '2024-03-31 00:00'), 20, :i, 0); i = i + 1; end end"));
        // Marks are set by DANE3, that is, by position in date order.
        for (int row : marked)
            m_peer->exec(QStringLiteral("update WYNIKI set REZI1 = 1 where IDOB = 1 and DANE3 = ?"),
                { row });
        m_lists->RefreshObjects(QString());
        // Sorting by date ascending makes list row i the result with DANE3 = i.
        m_lists->jvdbWynikiUserSort(QStringLiteral("DATACZAS"), true);
    }

    QList<int> remainingNumbers()
    {
        QSqlQuery q(m_peer->connection());
        // Reads straight from the table in date order, independent of the list.
        q.exec(QStringLiteral("select DANE3 from WYNIKI where IDOB = 1 order by DATACZAS"));
        QList<int> out;
        while (q.next())
            out.append(q.value(0).toInt());
        return out;
    }

    void deleteMarkedAcrossFetchBoundary_data()
    {
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<int>("readFirst"); // rows the list has read before the command
        // Mark positions are built from FetchChunk, so they fall around the points where the list
        // fetches its next block, whatever its size.
        const int chunk = DataSet::FetchChunk;
        QTest::newRow("around the first boundary, none read past it")
            << QList<int> { chunk - 2, chunk - 1, chunk, chunk + 1 } << 0;
        // readFirst chunk + 10 sets the current row to chunk + 9, so the first block and part of
        // the second are held before the command runs.
        QTest::newRow("around the second boundary, first block read")
            << QList<int> { 2 * chunk - 1, 2 * chunk } << chunk + 10;
        QTest::newRow("first, last, and a run over the boundary")
            << QList<int> { 0, chunk - 1, chunk, 599 } << 0;
        QList<int> third;
        for (int i = 0; i < 600; i += 3)
            third.append(i);
        // Marks 200 rows; readFirst 600 reads every row first.
        QTest::newRow("every third, all read") << third << 600;
        QList<int> all;
        for (int i = 0; i < 600; ++i)
            all.append(i);
        // With every row marked, the list ends empty.
        QTest::newRow("all") << all << 0;
        QTest::newRow("none") << QList<int> {} << 0;
    }

    void deleteMarkedAcrossFetchBoundary()
    {
        QFETCH(QList<int>, marked);
        QFETCH(int, readFirst);
        fillLong(marked);
        DataSet& results = m_store->FDQWyniki;
        // After fillLong, the list has not yet read all 600 rows.
        QVERIFY(results.canFetchMore());
        // Setting the current row forces the list to fetch at least up to that row.
        if (readFirst > 0)
            results.setCurrentRow(readFirst - 1);
        QList<int> expected;
        for (int i = 0; i < 600; ++i)
            if (!marked.contains(i))
                expected.append(i);

        QList<std::pair<int, int>> reported;
        // The callback receives progress as (done, total) pairs.
        m_lists->deleteMarkedResults([&](int done, int total) {
            reported.append({ done, total });
        });

        // The table and the list must hold the same unmarked rows in the same order.
        QCOMPARE(remainingNumbers(), expected);
        QList<int> listed;
        for (int r = 0; r < results.rowCount(); ++r)
            listed.append(results.value(r, QStringLiteral("DANE3")).toInt());
        QCOMPARE(listed, expected);
        // After the command the list holds every row, with nothing left to fetch.
        QVERIFY(!results.canFetchMore());
        // As after walking the list past its end: the last row is current.
        QCOMPARE(results.currentRow(), int(expected.size()) - 1);
        if (marked.isEmpty()) {
            // With no marks, no progress is reported.
            QVERIFY(reported.isEmpty());
        } else {
            // The last report is (n, n), where n is the number of marked rows.
            QCOMPARE(reported.constLast(), std::pair(int(marked.size()), int(marked.size())));
        }
        // Another object's marked result stays.
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 2")), 1);
    }

    void deleteMarkedSparesRowsTheListDoesNotHold()
    {
        // A long run of marks whose keys enclose a result of another object: the run may not
        // take it along.
        QList<int> run;
        // Marks 100 to 299 form one run of 200 rows.
        for (int i = 100; i < 300; ++i)
            run.append(i);
        fillLong(run);
        const int key150
            = peerInt(QStringLiteral("select IDWYN from WYNIKI where IDOB = 1 and DANE3 = 150"));
        // The result at position 150 is deleted and re-inserted for object 2 under the same IDWYN,
        // marked. Object 1's run of marked keys then encloses a key of another object.
        m_peer->exec(QStringLiteral("delete from WYNIKI where IDWYN = ?"), { key150 });
        m_peer->exec(QStringLiteral("insert into WYNIKI (IDWYN, IDOB, DATACZAS, DANE2, DANE3, "
                                    "REZI1) values (?, 2, '2024-05-01 10:00', 5, 150, 1)"),
            { key150 });
        // Re-read so the list no longer holds the replaced row.
        m_lists->RefreshResults(QString());
        m_lists->deleteMarkedResults();
        QList<int> expected;
        for (int i = 0; i < 600; ++i)
            if (i < 100 || i >= 300)
                expected.append(i);
        // Position 150 no longer belongs to object 1, so removing the run leaves 0..99 and
        // 300..599.
        QCOMPARE(remainingNumbers(), expected);
        QCOMPARE(m_store->FDQWyniki.rowCount(), int(expected.size()));
        // Object 2 keeps both its results: the one from fill and the re-inserted one.
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 2")), 2);
    }

    void deleteMarkedIsAllOrNothing()
    {
        // The database refuses one of the marked rows, late in the list: none of them goes.
        fillLong({ 3, 300, 598 });
        // The trigger raises an exception when the row at position 598 is deleted, the last of the
        // three marked rows in list order.
        m_peer->exec(QStringLiteral("create exception E_KEEP 'This reading is kept'"));
        m_peer->exec(QStringLiteral("create trigger WYNIKI_KEEP for WYNIKI before delete as begin "
                                    "if (old.DANE3 = 598) then exception E_KEEP; end"));
        m_lists->RefreshResults(QString());
        // The command throws and no marked row is deleted, so all 600 remain.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_lists->deleteMarkedResults());
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 1")), 600);
        DataSet& results = m_store->FDQWyniki;
        results.fetchAll();
        QCOMPARE(results.rowCount(), 600);
        // The list still holds row 300 with its mark; it was not dropped from memory.
        QCOMPARE(results.value(300, QStringLiteral("DANE3")).toInt(), 300);
        QCOMPARE(results.value(300, QStringLiteral("REZI1")).toInt(), 1);
    }

    void deleteObjectMovesToNeighbour()
    {
        fill();
        m_lists->RefreshObjects(
            MeasurementLists::sortClause(QStringLiteral("NAZWA_DEV"), true)); // A, B, C
        m_store->FDQObiekty.setCurrentRow(1); // B with five results
        // Object B and its five results are deleted, and the current object moves to C, which has
        // no results.
        m_lists->deleteCurrentObject();
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY where IDOB = 1")), 0);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 1")), 0);
        QCOMPARE(m_store->FDQObiekty.fieldValue(QStringLiteral("NAZWA_DEV")).toString(),
            QStringLiteral("C"));
        QVERIFY(m_store->FDQWyniki.isEmpty());
        // The last one: the previous becomes current and the result list follows it.
        m_lists->deleteCurrentObject();
        // C was the last row, so A, the previous one, becomes current, and the result list shows
        // A's one result.
        QCOMPARE(m_store->FDQObiekty.fieldValue(QStringLiteral("NAZWA_DEV")).toString(),
            QStringLiteral("A"));
        QCOMPARE(m_store->FDQWyniki.rowCount(), 1);
    }

    void renameRoundTrip_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Quotes, a semicolon and a formula-like text must come back exactly as typed.
        QString odd = QStringLiteral("Chłodnia \"Północ\"; 'Склад №2' =SUM(A1)");
        QTest::newRow("quotes, semicolon, Polish, Cyrillic") << odd << odd;
        // Sixty copies of U+0416 are cut to 50 characters.
        QTest::newRow("60 characters") << QString(60, QChar(0x0416)) << QString(50, QChar(0x0416));
        // Leading and trailing blanks are kept, not trimmed.
        QTest::newRow("blanks kept") << QStringLiteral("  a  ") << QStringLiteral("  a  ");
        // An empty name is stored as empty text, not as null (checked below).
        QTest::newRow("empty") << QString() << QString();
    }

    void renameRoundTrip()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        fill();
        m_lists->RefreshObjects(QString());
        // Renames the current object, which is the first row after the refresh.
        m_lists->renameCurrentObject(typed);
        // The key is read from the list after renaming, to find the same row in the table.
        int id = m_store->FDQObiekty.fieldValue(QStringLiteral("IDOB")).toInt();
        QSqlQuery q(m_peer->connection());
        q.prepare(QStringLiteral("select NAZWA_LONG from OBIEKTY where IDOB = ?"));
        q.bindValue(0, id);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toString(), stored);
        QVERIFY(!q.value(0).isNull());
        // The list's view of the name must match what was stored.
        QCOMPARE(m_lists->currentObjectName(), stored);
    }

    void markByDateRefreshes()
    {
        fill();
        m_lists->RefreshObjects(QString());
        // The single day 2024-05-01 covers object 1's five results; with object 2's result already
        // marked, the table holds 6 marks.
        m_lists->btnSelectDateClick(QDate(2024, 5, 1), QDate(2024, 5, 1));
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where REZI1 = 1")), 6);
        // The object list is re-read, so the current object's REZI2 shows 1.
        QCOMPARE(m_store->FDQObiekty.fieldValue(QStringLiteral("REZI2")).toInt(), 1);
    }

    // A damaged page of results: the message says so, names the file and the way out, instead
    // of the engine's bare words; the object list still opens.
    void damagedResultsAreNamed()
    {
        if (m_file->onServer())
            QSKIP("The server holds its file and its pages in its cache: damaged here alone.");
        fill();
        // The table's relation id is read while the file is still intact, so its pages can be
        // found later.
        const int relation = peerInt(QStringLiteral(
            "select RDB$RELATION_ID from RDB$RELATIONS where RDB$RELATION_NAME = 'WYNIKI'"));
        QVERIFY(relation > 0);
        // All connections close before the file is rewritten; m_peer stays null for the rest of
        // the test.
        m_lists.reset();
        m_store.reset();
        m_peer.reset();

        // Every data page of WYNIKI given another page type, as a stray write might leave it.
        QFile file(m_file->path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The page size is read as a little-endian 16-bit value at byte 16 and must be at least
        // 1024 for stepping through pages.
        const int pageSize = qFromLittleEndian<quint16>(bytes.constData() + 16);
        QVERIFY(pageSize >= 1024);
        int damaged = 0;
        // Each page whose first byte is 5 and whose 16-bit value at byte 20 equals the relation id
        // gets its first byte set to 7.
        for (qsizetype at = 0; at + pageSize <= bytes.size(); at += pageSize) {
            const bool dataPage = bytes.at(at) == 5;
            if (dataPage && qFromLittleEndian<quint16>(bytes.constData() + at + 20) == relation) {
                bytes[at] = char(7);
                ++damaged;
            }
        }
        // At least one page of WYNIKI must have been changed, or the test would prove nothing.
        QVERIFY(damaged > 0);
        QVERIFY(file.seek(0));
        // The whole file is written back from the start.
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        // A fresh store and fresh lists are opened on the damaged file.
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("main"));
        m_store->openDatabase(m_file->path());
        m_lists = std::make_unique<MeasurementLists>(*m_store);
        QString message;
        // The failure may come from any of the three steps, and whichever throws, its message is
        // kept. If none throws, message stays empty and the check below fails.
        try {
            m_store->openTables();
            m_lists->RefreshObjects(QString());
            m_store->FDQWyniki.fetchAll();
        } catch (const DatabaseError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("is damaged")), qPrintable(message));
        QVERIFY(message.contains(m_file->path()));
        QVERIFY(message.contains(QStringLiteral("backup")));
        // The object list opened before the failure and stays open.
        QVERIFY(m_store->FDQObiekty.isOpen());
    }

    void displayFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A value widened from float, such as 21.3f, still prints 21.3.
        QTest::newRow("21.3") << double(21.3f) << "21.3°C";
        // There is no zero before the decimal point, so 0.5 prints ".5".
        QTest::newRow("0.5") << 0.5 << ".5°C";
        QTest::newRow("0") << 0.0 << ".0°C";
        QTest::newRow("-0.5") << -0.5 << "-.5°C";
        // A value that rounds to zero loses its minus sign.
        QTest::newRow("-0.04 rounds to zero") << -0.04 << ".0°C";
        QTest::newRow("-20.1") << double(-20.1f) << "-20.1°C";
        QTest::newRow("100") << 100.0 << "100.0°C";
    }

    void displayFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatTenths(value, QStringLiteral("°C"), QLocale::c()), text);
        // The Polish locale gives the same text with a comma as the decimal separator.
        QCOMPARE(formatTenths(value, QStringLiteral("°C"), QLocale(QLocale::Polish)),
            QString(text).replace(QLatin1Char('.'), QLatin1Char(',')));
    }

    // The lists' dates: four-digit year and seconds in every locale; the time of the report
    // keeps its AM/PM and drops the zone.
    void dateTimeText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("time");
        // Both values are UTC; 19:24:28 exercises the twelve-hour form where the locale uses one.
        const QDateTime morning(QDate(2024, 2, 16), QTime(9, 30, 4), Qt::UTC);
        const QDateTime evening(QDate(2024, 2, 16), QTime(19, 24, 28), Qt::UTC);
        QTest::newRow("de_DE") << "de_DE" << morning << "16.02.2024 09:30:04"
                               << "09:30:04";
        QTest::newRow("pl_PL") << "pl_PL" << morning << "16.02.2024 09:30:04"
                               << "09:30:04";
        QTest::newRow("en_US evening") << "en_US" << evening << "2/16/2024 7:24:28 PM"
                                       << "7:24:28 PM";
        QTest::newRow("es_ES zone in brackets") << "es_ES" << morning << "16/2/2024 9:30:04"
                                                << "9:30:04";
        QTest::newRow("ru_RU") << "ru_RU" << evening << "16.02.2024 19:24:28"
                               << "19:24:28";
        // The zone-free value in the spring-forward hour of a zone with one.
        QTest::newRow("de_DE gap hour")
            << "de_DE" << QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC)
            << "31.03.2024 02:30:00"
            << "02:30:00";
    }

    void dateTimeText()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QFETCH(QString, time);
        QLocale l(locale);
        // dateTimeText gives the full text, while the time alone uses timeFormatWithSeconds for
        // the same locale.
        QCOMPARE(::dateTimeText(value, l), text);
        QCOMPARE(l.toString(value.time(), timeFormatWithSeconds(l)), time);
        // An invalid QDateTime gives an empty string.
        QCOMPARE(::dateTimeText(QDateTime(), l), QString());
    }
};

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstMeasurementLists)
#include "tst_measurementlists.moc"
