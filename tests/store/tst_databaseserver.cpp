// The measurements on a Firebird server shared by several PCs: choosing it, the reasons a
// connection fails, several connections storing at once, a row held by another user, and a
// server that stops in the middle of an import. Runs against the private server that CTest starts.
#include "device/Clock.h"
#include "device/DeviceProtocol.h"
#include "device/FTDIchip.h"
#include "device/LoggerImport.h"
#include "device/SimulatedD2xx.h"
#include "store/DataSet.h"
#include "store/Database.h"
#include "store/MeasurementStore.h"
#include "store/ProcedureImportStore.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

namespace {

QString serverScript() { return QStringLiteral(THUL_PRIVATE_SERVER); }

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Stores one logger object and its readings the way the import does: the object committed at
// once, its readings in one batch.
void storeObject(Database& db, int device, int index, int readings, int offsetMinutes = 0)
{
    QVariant id;
    db.exec(QStringLiteral("EXECUTE PROCEDURE P_UPDATEOBIEKT_TEMP(?, ?, ?, NULL, NULL, 0)"),
        { device, index, QStringLiteral("Komora %1").arg(index) }, [&id](QSqlQuery& q) {
            if (q.next())
                id = q.value(0);
        });
    if (!id.isValid())
        throw DatabaseError(QStringLiteral("no object id"));
    Database::Batch batch(db);
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("EXECUTE PROCEDURE P_WYNIKI_UI(?, ?, ?, ?, ?, 0, 0, NULL)"));
    const QDateTime start(QDate(2024, 3, 31), QTime(0, 0));
    for (int r = 0; r < readings; ++r)
        db.execPrepared(
            q, { id, start.addSecs(60 * (r + offsetMinutes)), 21.5, 21.5 - r % 7, r + 1 });
    batch.commit();
}

// Runs work on a connection of its own in another thread, started together with the others.
class Worker : public QThread {
public:
    Worker(QString location, QSemaphore& go, std::function<void(Database&)> work)
        : m_location(std::move(location))
        , m_go(go)
        , m_work(std::move(work))
    {
    }
    QString error;

protected:
    void run() override
    {
        try {
            Database db(QStringLiteral("worker%1").arg(quintptr(this)));
            db.setDatabaseName(m_location);
            db.open();
            m_go.acquire();
            m_work(db);
        } catch (const ThulError& e) {
            error = e.message();
        }
    }

private:
    QString m_location;
    QSemaphore& m_go;
    std::function<void(Database&)> m_work;
};

class CountingView : public ImportView {
public:
    std::function<void(int)> onBar;
    bool failed = false;
    void setLabelVisible(ImportLabel l, bool v) override
    {
        if (v && (l == ImportLabel::Error || l == ImportLabel::NoDevice))
            failed = true;
    }
    void setBar(int p) override
    {
        if (onBar)
            onBar(p);
    }
    void showProgress() override { }
    void hideProgress() override { }
    void processMessages() override { }
    void setBusy(bool) override { }
    void setIdentity(const QString&, const QString&, const QString&) override { }
    void showResult(const QString&) override { }
    void refreshLists() override { }
};

LoggerModel loggerModel(int objects, int readings)
{
    LoggerModel m;
    m.identity = LoggerModel::makeIdentity("000077", "1.07");
    for (int o = 0; o < objects; ++o) {
        SimObject obj;
        obj.number = quint8(1 + o);
        obj.name = QByteArray("Chłodnia ") + QByteArray::number(o + 1);
        // The logger's clock knows no daylight saving: minutes through the autumn hour never
        // repeat, whatever the zone of the machine running the test.
        const QDateTime start(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC);
        for (int r = 0; r < readings; ++r) {
            QDateTime t = start.addSecs(60 * r);
            obj.measurements << SimMeasurement { quint32(r + 1), protocol::encodeDateWord(t.date()),
                protocol::encodeTimeWord(t.time()), qint16(40 - r % 9) };
        }
        m.objects << obj;
    }
    return m;
}

} // namespace

class TstDatabaseServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<Database> m_peer;

    int peerInt(const QString& sql) { return ::peerInt(*m_peer, sql); }

private slots:
    void initTestCase()
    {
        if (TestDatabase::serverFolder().isEmpty())
            QSKIP("needs the private server: run through CTest");
    }

    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        QVERIFY(m_file->onServer());
        m_peer = std::make_unique<Database>(QStringLiteral("peer"));
        m_peer->setDatabaseName(m_file->path());
        m_peer->open();
    }

    void cleanup()
    {
        m_peer.reset();
        m_file.reset();
    }

    void location_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("path");
        QTest::newRow("file") << "/home/anna/VKDBASE.fb"
                              << "" << -1 << "/home/anna/VKDBASE.fb";
        QTest::newRow("relative file with colon") << "dir/a:b.fb"
                                                  << "" << -1 << "dir/a:b.fb";
        QTest::newRow("server, path") << "labserver:/srv/thul/VKDBASE.fb"
                                      << "labserver" << -1 << "/srv/thul/VKDBASE.fb";
        QTest::newRow("server, port, alias") << "10.0.0.5/3051:thul"
                                             << "10.0.0.5" << 3051 << "thul";
        QTest::newRow("IPv6") << "[::1]/3050:thul"
                              << "[::1]" << 3050 << "thul";
    }

    void location()
    {
        QFETCH(QString, text);
        DatabaseLocation l = DatabaseLocation::parse(text);
        QTEST(l.host, "host");
        QTEST(l.port, "port");
        QTEST(l.path, "path");
        QCOMPARE(l.text(), text);
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server not running") << "port"
                                            << "cannot be reached";
        QTest::newRow("wrong password") << "password"
                                        << "refused the user name \"SYSDBA\"";
        QTest::newRow("no such database") << "missing"
                                          << "has no database";
    }

    void openFailures()
    {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        QString location = m_file->path();
        DatabaseCredentials credentials { QStringLiteral("SYSDBA"),
            qEnvironmentVariable(PasswordVariable) };
        if (what == QLatin1String("port")) {
            // Port 1: privileged, so no test server listens there.
            location = QStringLiteral("127.0.0.1/1:") + m_file->path().section(u':', 1);
        } else if (what == QLatin1String("missing")) {
            location = m_file->path() + QStringLiteral(".gone");
        } else {
            credentials.password = QStringLiteral("not-the-password");
        }
        Database db(QStringLiteral("failing"));
        db.setDatabaseName(location);
        db.setCredentials(credentials);
        try {
            db.open();
            QFAIL("opened");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY2(e.message().contains(location), qPrintable(e.message()));
        }
    }

    void passwordFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("fromEnvironment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("yours alone") << 0600 << false << "s3cret; \"quoted\"";
        QTest::newRow("others may read") << 0644 << false << "chmod 600";
        QTest::newRow("group may read") << 0640 << false << "chmod 600";
        QTest::newRow("environment first") << 0644 << true << "from-environment";
    }

    void passwordFile()
    {
        QFETCH(int, mode);
        QFETCH(bool, fromEnvironment);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("password"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("s3cret; \"quoted\"\n");
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        const QByteArray saved = qgetenv(PasswordVariable);
        qputenv(PasswordVariable, fromEnvironment ? "from-environment" : "");
        QString got;
        try {
            got = passwordFromSources(path);
        } catch (const DatabaseError& e) {
            got = e.message();
        }
        qputenv(PasswordVariable, saved);
        QVERIFY2(got.contains(expected), qPrintable(got));
    }

    void storingAtOnce_data()
    {
        QTest::addColumn<bool>("sameLogger");
        QTest::newRow("the same logger twice") << true;
        QTest::newRow("two loggers") << false;
    }

    // Two imports at the same moment: every reading stored once, none lost.
    void storingAtOnce()
    {
        QFETCH(bool, sameLogger);
        const int readings = 2000;
        QSemaphore go;
        Worker a(m_file->path(), go, [&](Database& db) {
            for (int o = 1; o <= 3; ++o)
                storeObject(db, 14, o, readings);
        });
        Worker b(m_file->path(), go, [&](Database& db) {
            for (int o = 1; o <= 3; ++o)
                storeObject(db, 14, sameLogger ? o : o + 3, readings);
        });
        a.start();
        b.start();
        QThread::msleep(300);
        go.release(2);
        QVERIFY(a.wait(120000));
        QVERIFY(b.wait(120000));
        QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
        QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
        const int loggers = sameLogger ? 1 : 2;
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 3 * loggers);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), 3 * readings * loggers);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from (select IDOB, DATACZAS from WYNIKI "
                                        "group by IDOB, DATACZAS having count(*) > 1)")),
            0);
    }

    // Over the server the import sends its readings in blocks; a reading the database refuses
    // (here: of an object that is not there) is still left out alone and counted, the block's
    // others stored, as with one call each; a re-import of the same readings adds nothing.
    void readingsInBlocks()
    {
        MeasurementStore store(QStringLiteral("blocks"));
        store.openDatabase(m_file->path());
        ProcedureImportStore importStore(store);
        const int key = importStore.addObject(14, 7, QStringLiteral("Chłodnia 7"));
        const int readings = 2 * ProcedureImportStore::BlockSize + 5;
        // The logger's wall clock: no minute of the autumn hour repeats in any zone.
        const QDateTime start(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC);
        for (int pass = 0; pass < 2; ++pass) {
            importStore.beginReadings();
            for (int r = 0; r < readings; ++r)
                importStore.addMeasurement(
                    r == 70 ? key + 1000 : key, start.addSecs(60 * r), 4.5f - r % 3, r + 1);
            QCOMPARE(importStore.commitReadings(), 1);
            QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), readings - 1);
        }
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where DANE3 = 71")), 0);
        QCOMPARE(
            peerInt(QStringLiteral("select count(*) from WYNIKI where DANE3 = %1").arg(readings)),
            1);
    }

    // A row another connection holds: the edit waits a few seconds, then says the row is busy
    // and changes nothing; once the other side has committed, the same edit goes through.
    void rowHeldByAnotherUser()
    {
        storeObject(*m_peer, 14, 1, 3);
        MeasurementStore store(QStringLiteral("main"));
        store.openDatabase(m_file->path());
        store.FDQObiekty.setStatement(QStringLiteral("select * from OBIEKTY"));
        store.FDQObiekty.open();
        QVERIFY(!store.FDQObiekty.isEmpty());

        Database holder(QStringLiteral("holder"));
        holder.setDatabaseName(m_file->path());
        holder.open();
        auto batch = std::make_unique<Database::Batch>(holder);
        holder.exec(QStringLiteral("update OBIEKTY set NAZWA_LONG = 'held' where IDO_INDEV = 1"));

        store.FDQObiekty.edit();
        store.FDQObiekty.setFieldValue(QStringLiteral("NAZWA_LONG"), QStringLiteral("mine"));
        QElapsedTimer waited;
        waited.start();
        try {
            store.FDQObiekty.post();
            QFAIL("posted over a held row");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("busy")), qPrintable(e.message()));
        }
        QVERIFY(waited.elapsed() >= Database::RowLockWaitMs - 500);
        batch->commit();
        batch.reset();
        QCOMPARE(peerValue(*m_peer, QStringLiteral("select NAZWA_LONG from OBIEKTY")).toString(),
            QStringLiteral("held"));

        // The connection is usable again and the edit goes through now.
        store.FDQObiekty.close();
        store.FDQObiekty.open();
        store.FDQObiekty.edit();
        store.FDQObiekty.setFieldValue(QStringLiteral("NAZWA_LONG"), QStringLiteral("mine"));
        store.FDQObiekty.post();
        QCOMPARE(peerValue(*m_peer, QStringLiteral("select NAZWA_LONG from OBIEKTY")).toString(),
            QStringLiteral("mine"));
    }

    // The server stops while the second object is being stored: the import ends with its error
    // display, the first object stays whole, nothing of the second one stays, and the next
    // import, once the server is back, connects again and stores everything.
    void serverStopsMidImport()
    {
        try {
            stopMidImport();
        } catch (const ThulError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    void stopMidImport()
    {
        QTemporaryDir serverDir;
        // The script waits up to a minute for the server and two for its first login.
        auto server = [&](const char* command) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(serverScript(), { QString::fromLatin1(command), serverDir.path() });
            const bool ok = p.waitForFinished(200000) && p.exitCode() == 0;
            if (!ok)
                qWarning("%s", p.readAll().constData());
            return ok;
        };
        QVERIFY(server("start"));
        auto stop = qScopeGuard([&] { server("stop"); });
        const QString port = readFile(serverDir.filePath(QStringLiteral("port")));
        const QString file = serverDir.filePath(QStringLiteral("data/VKDBASE.fb"));
        QVERIFY(QFile::copy(TestDatabase::freshDatabasePath(), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const QString location = QStringLiteral("127.0.0.1/%1:%2").arg(port, file);
        const QByteArray savedPassword = qgetenv(PasswordVariable);
        qputenv(PasswordVariable,
            readFile(serverDir.filePath(QStringLiteral("sysdba.password"))).toUtf8());
        auto restorePassword = qScopeGuard([&] { qputenv(PasswordVariable, savedPassword); });

        MeasurementStore store(QStringLiteral("importing"));
        store.openDatabase(location);
        store.openTables();
        ManualClock clock;
        SimulatedD2xx usb(clock);
        usb.addDevice("PPKH0077", loggerModel(3, 1500));
        tftdichip ftdi(usb);
        ProcedureImportStore importStore(store);
        CountingView view;
        QByteArray serial, firmware;
        bool shown = true;
        PPDeviceList list;
        auto runImport = [&] {
            LoggerImport import(
                ftdi, clock, view, importStore, { serial, shown, firmware, list },
                [](int i) { return QString::number(i); }, [] { return 0; });
            return import.ButtonConnectClick();
        };

        bool stopped = false;
        view.onBar = [&](int position) {
            // 73 is the second of three objects' bar: the first one's readings are committed.
            if (position > 60 && position < 100 && !stopped)
                stopped = server("stop");
        };
        // The break reaches the window as the import's failure or as the database's message.
        QString error;
        int read = 0;
        try {
            read = runImport();
        } catch (const DatabaseError& e) {
            error = e.message();
        }
        QVERIFY(stopped);
        QVERIFY2(read < 0 || error.contains(QStringLiteral("connection to the database server")),
            qPrintable(error));

        QVERIFY(server("start"));
        Database peer(QStringLiteral("afterwards"));
        peer.setDatabaseName(location);
        peer.open();
        QCOMPARE(::peerInt(peer,
                     QStringLiteral("select count(*) from WYNIKI w join OBIEKTY o on "
                                    "o.IDOB = w.IDOB where o.IDO_INDEV = 1")),
            1500);
        QCOMPARE(::peerInt(peer,
                     QStringLiteral("select count(*) from WYNIKI w join OBIEKTY o on "
                                    "o.IDOB = w.IDOB where o.IDO_INDEV = 2")),
            0);

        // The next action connects again.
        view = CountingView();
        QCOMPARE(runImport(), 4500);
        QVERIFY(!view.failed);
        QCOMPARE(::peerInt(peer, QStringLiteral("select count(*) from WYNIKI")), 4500);
        QCOMPARE(::peerInt(peer, QStringLiteral("select count(*) from OBIEKTY")), 3);
    }
};

QTEST_GUILESS_MAIN(TstDatabaseServer)
#include "tst_databaseserver.moc"
