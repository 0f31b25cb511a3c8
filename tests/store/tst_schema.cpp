// Versions of the database: the script reader, the upgrade of a database made before the version
// was kept (a fixture made by that build), the refusal of a newer one and a failed upgrade.
#include "store/FbCursor.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"
#include "store/Schema.h"
#include "store/SqlScript.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QtTest>

namespace {

int versionOf(const QString& path)
{
    Database db(QStringLiteral("version"));
    db.setDatabaseName(path);
    db.open();
    return Schema::version(db);
}

} // namespace

class TstSchema : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The database of the first released schema, with rows the user cares about: two objects
    // (one with a Polish name of its own and marked), four readings, two of them marked, and the
    // language position 2.
    QString restoreVersion1(const QString& name = QStringLiteral("VKDBASE.fb"))
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        QProcess gbak;
        gbak.start(QStringLiteral(THUL_GBAK),
            { QStringLiteral("-c"), QStringLiteral("-user"), Database::UserName,
                QStringLiteral("-password"), Database::Password,
                QStringLiteral(THUL_FIXTURES "/VKDBASE-v1.fbk"), path });
        if (!gbak.waitForFinished(60000) || gbak.exitCode() != 0)
            qWarning() << gbak.readAllStandardError();
        return path;
    }

    void checkVersion1Rows(const QString& path)
    {
        Database peer(QStringLiteral("rows"));
        peer.setDatabaseName(path);
        peer.open();
        QCOMPARE(peerInt(peer, QStringLiteral("select count(*) from OBIEKTY")), 2);
        QCOMPARE(peerInt(peer, QStringLiteral("select count(*) from WYNIKI")), 4);
        QCOMPARE(
            peerValue(peer, QStringLiteral("select NAZWA_LONG from OBIEKTY where IDO_INDEV = 3"))
                .toString(),
            QStringLiteral("Żółta chłodnia"));
        QCOMPARE(peerInt(peer, QStringLiteral("select REZI2 from OBIEKTY where IDO_INDEV = 3")), 1);
        QCOMPARE(peerInt(peer, QStringLiteral("select count(*) from WYNIKI where REZI1 = 1")), 2);
        QCOMPARE(peerValue(peer, QStringLiteral("select DANE2 from WYNIKI where DATACZAS = ?"),
                     { QDateTime(QDate(2026, 3, 29), QTime(4, 0)) })
                     .toFloat(),
            4.3f);
        QCOMPARE(peerInt(peer, QStringLiteral("select LANG from KONFIGURACJA")), 2);
    }

private slots:
    void scriptStatements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("plain") << QStringLiteral("CREATE TABLE A (X INTEGER);\nCOMMIT;")
                               << QStringList { QStringLiteral("CREATE TABLE A (X INTEGER)"),
                                      QStringLiteral("COMMIT") };
        QTest::newRow("terminator in text and comments")
            << QStringLiteral("/* a; b */ INSERT INTO A VALUES ('x;''y');  -- c;\n"
                              "INSERT INTO A VALUES (\"Q;\");")
            << QStringList { QStringLiteral("INSERT INTO A VALUES ('x;''y')"),
                   QStringLiteral("INSERT INTO A VALUES (\"Q;\")") };
        QTest::newRow("set term around a procedure")
            << QStringLiteral("SET SQL DIALECT 3;\nSET TERM ^ ;\nCREATE PROCEDURE P AS\n"
                              "BEGIN\n  /* keep; */ EXIT;\nEND^\nSET TERM ; ^\nCOMMIT WORK;")
            << QStringList { QStringLiteral(
                                 "CREATE PROCEDURE P AS\nBEGIN\n  /* keep; */ EXIT;\nEND"),
                   QStringLiteral("COMMIT WORK") };
        QTest::newRow("nothing") << QStringLiteral("/* only a comment */\n ; ;") << QStringList();
    }

    void scriptStatements()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(SqlScript::statements(script), statements);
    }

    void stepsAreNumberedWithoutGaps()
    {
        const QList<Schema::Step> steps = Schema::steps();
        QVERIFY(steps.size() >= 2);
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps.at(i).version, i + 1);
        QCOMPARE(Schema::currentVersion(), steps.last().version);
    }

    void freshDatabaseIsCurrentAndOpensAsItIs()
    {
        TestDatabase file;
        QVERIFY(file.isValid());
        QCOMPARE(versionOf(file.path()), Schema::currentVersion());
        MeasurementStore store;
        store.openDatabase(file.path());
        QCOMPARE(QDir(file.folder()).entryList(QDir::Files), QStringList { Database::FileName });
    }

    void olderDatabaseIsUpgradedAfterABackup()
    {
        const QString path = restoreVersion1();
        QCOMPARE(versionOf(path), 1);
        {
            MeasurementStore store;
            store.openDatabase(path);
            store.openTables();
            // The procedures of this version answer on the upgraded file: the object is found
            // again and keeps the user's name.
            int id = -1;
            store.FDConnection1.exec(
                QStringLiteral(
                    "execute procedure P_UPDATEOBIEKT_TEMP(14, 3, 'Chłodnia 1', '', '', 0)"),
                {}, [&id](QSqlQuery& q) { id = q.next() ? q.value(0).toInt() : -2; });
            QVERIFY(id > 0);
        }
        QCOMPARE(versionOf(path), Schema::currentVersion());
        checkVersion1Rows(path);

        const QString backup = path + QStringLiteral(".bak-1");
        QVERIFY(QFileInfo::exists(backup));
        // The engine stamps every attachment into the file's header, so the copy is compared by
        // what it holds.
        QCOMPARE(versionOf(backup), 1);
        checkVersion1Rows(backup);

        // A second start finds nothing to do.
        MeasurementStore again;
        again.openDatabase(path);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak-1.2")));
        QCOMPARE(QDir(m_dir.path()).entryList({ QStringLiteral("*.part*") }, QDir::Files),
            QStringList());
    }

    void newerDatabaseIsRefusedUntouched()
    {
        TestDatabase file;
        QVERIFY(file.isValid());
        {
            Database db(QStringLiteral("stamp"));
            db.setDatabaseName(file.path());
            db.open();
            db.exec(QStringLiteral("update WERSJA_SCHEMATU set WERSJA = ?"),
                { Schema::currentVersion() + 1 });
        }
        MeasurementStore store;
        try {
            store.openDatabase(file.path());
            QFAIL("opened a database of a newer program");
        } catch (const DatabaseError& e) {
            QVERIFY2(
                e.message().contains(QStringLiteral("newer version")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(file.path()), qPrintable(e.message()));
        }
        QVERIFY(!store.FDConnection1.isOpen());
        QCOMPARE(QDir(file.folder()).entryList(QDir::Files), QStringList { Database::FileName });
        QCOMPARE(versionOf(file.path()), Schema::currentVersion() + 1);
    }

    // Every order the result list can be sorted in, and the report's, is read by walking an
    // index, so the first rows come without the object's results being sorted first: on a new
    // database and on one that got the indexes by an upgrade when it already held results.
    void resultOrdersWalkAnIndex_data()
    {
        QTest::addColumn<bool>("upgraded");
        QTest::newRow("new database") << false;
        QTest::newRow("upgraded with results") << true;
    }

    void resultOrdersWalkAnIndex()
    {
        QFETCH(bool, upgraded);
        TestDatabase file;
        QVERIFY(file.isValid());
        {
            Database db(QStringLiteral("rows"));
            db.setDatabaseName(file.path());
            db.open();
            db.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV) "
                                   "values (1, 14, 1, 'A')"));
            db.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV) "
                                   "values (2, 14, 2, 'B')"));
            db.exec(QStringLiteral(
                "execute block as declare i integer = 0; begin while (i < 3000) do begin "
                "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1 + mod(:i, 2), "
                "dateadd(:i minute to timestamp '2025-01-01 00:00'), mod(:i, 37), mod(:i, 3)); "
                "i = i + 1; end end"));
            if (upgraded) {
                // Back to the version before the indexes, with the results already there.
                int before = 0;
                for (const Schema::Step& step : Schema::steps()) {
                    if (step.name.contains(QStringLiteral("list-indexes")))
                        before = step.version - 1;
                }
                QVERIFY(before > 0);
                // The limits walk names the temperature index in its plan.
                db.exec(QStringLiteral("drop procedure P_PRZEKROCZENIA"));
                for (const char* index :
                    { "IX_WYNIKI_OB_CZAS_DESC", "IX_WYNIKI_OB_DANE2", "IX_WYNIKI_OB_DANE2_DESC" })
                    db.exec(QStringLiteral("drop index ") + QLatin1String(index));
                // The steps after it are undone too, so that the upgrade can run them again.
                db.exec(QStringLiteral("drop procedure P_REJESTRATOR_OBIEKTU"));
                db.exec(QStringLiteral("drop table REJESTRATOR_OBIEKTU"));
                db.exec(QStringLiteral("update WERSJA_SCHEMATU set WERSJA = ?"), { before });
            }
        }
        MeasurementStore store;
        store.openDatabase(file.path());
        QCOMPARE(versionOf(file.path()), Schema::currentVersion());

        QStringList statements { MeasurementStore::ReportResultsStatement };
        for (const QString& field : { QStringLiteral("DATACZAS"), QStringLiteral("DANE2") }) {
            for (bool ascending : { true, false })
                statements.append(MeasurementStore::ResultsSortedStatement
                    + MeasurementLists::sortClause(field, ascending));
        }
        for (QString sql : statements) {
            sql.replace(QStringLiteral(":IDobj"), QStringLiteral("?"));
            FbCursor cursor(store.FDConnection1.connection());
            cursor.open(sql, { 1 });
            const QString plan = cursor.plan();
            QVERIFY2(
                plan.contains(QStringLiteral(" ORDER ")) && !plan.contains(QStringLiteral("SORT")),
                qPrintable(sql + QStringLiteral(": ") + plan));
        }
    }

    void failedUpgradePutsTheFileBack()
    {
        const QString path = restoreVersion1();
        // A later step that cannot run: the steps before it have been committed by then.
        QList<Schema::Step> steps = Schema::steps();
        steps.append({ steps.last().version + 1, QStringLiteral("999-broken.sql"),
            QStringLiteral("ALTER TABLE WYNIKI ADD DANE5 INTEGER;\nCOMMIT;\n"
                           "CREATE TABLE OBIEKTY (X INTEGER);") });
        Database db(QStringLiteral("upgrade"));
        try {
            Schema::openForUse(db, path, steps);
            QFAIL("a broken step passed");
        } catch (const DatabaseError& e) {
            QVERIFY2(
                e.message().contains(QStringLiteral("999-broken.sql")), qPrintable(e.message()));
            QVERIFY2(
                e.message().contains(path + QStringLiteral(".bak-1")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("put back")), qPrintable(e.message()));
        }
        QVERIFY(!db.isOpen());
        QCOMPARE(versionOf(path), 1);
        checkVersion1Rows(path);
        {
            Database peer(QStringLiteral("columns"));
            peer.setDatabaseName(path);
            peer.open();
            QCOMPARE(
                peerInt(peer,
                    QStringLiteral("select count(*) from RDB$RELATION_FIELDS where "
                                   "RDB$RELATION_NAME = 'WYNIKI' and RDB$FIELD_NAME = 'DANE5'")),
                0);
        }
        // The next start, with the program's real steps, upgrades and keeps a second copy.
        MeasurementStore store;
        store.openDatabase(path);
        QCOMPARE(versionOf(path), Schema::currentVersion());
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".bak-1.2")));
    }
};

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
