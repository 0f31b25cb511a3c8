// One database on a Firebird server used by several programs at once, as on a site with several
// PCs: the same logger imported twice at the same moment, another logger imported by a third
// program, and a user renaming and marking meanwhile. Every reading is stored once and no edit is
// lost. Runs against the private server that CTest starts.
#include "device/DeviceProtocol.h"
#include "device/SimulatedLogger.h"
#include "store/Database.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"
#include "support/PtyLogger.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

LoggerModel otherLogger(int objects, int readings)
{
    LoggerModel m;
    m.identity = LoggerModel::makeIdentity("000555", "2.14");
    for (int o = 0; o < objects; ++o) {
        SimObject obj;
        // Objects are kept by their number on the logger (all loggers are one device type), so
        // the second logger's probes carry numbers the demo logger does not use.
        obj.number = quint8(20 + o);
        obj.name = QByteArray("Magazyn ") + QByteArray::number(o + 1);
        const QDateTime start(QDate(2024, 3, 31), QTime(1, 0));
        for (int r = 0; r < readings; ++r) {
            const QDateTime t = start.addSecs(120 * r);
            obj.measurements << SimMeasurement { quint32(r + 1), protocol::encodeDateWord(t.date()),
                protocol::encodeTimeWord(t.time()), qint16(-30 + r % 50) };
        }
        m.objects << obj;
    }
    return m;
}

// The demo logger's readings that carry a valid time; the import skips the others.
int demoReadings()
{
    int n = 0;
    for (const SimObject& o : LoggerModel::demo().objects)
        for (const SimMeasurement& m : o.measurements)
            n += protocol::decodeDateWord(m.dateWord).isValid()
                && protocol::decodeTimeWord(m.timeWord).isValid();
    return n;
}

} // namespace

class TstSharedServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_place;

    int count(const QString& sql)
    {
        Database db(QStringLiteral("check"));
        db.setDatabaseName(m_place->path());
        db.open();
        QSqlQuery q(db.connection());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<QProcess> startThulctl(const QStringList& args, const PtyLogger* pty = nullptr)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (pty) {
            env.insert(QStringLiteral("THUL_SYSFS_ROOT"), pty->sysfsRoot());
            env.insert(QStringLiteral("THUL_DEV_ROOT"), pty->devRoot());
        }
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(
            QStringLiteral("XDG_CONFIG_HOME"), m_place->folder() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_place->folder() + QStringLiteral("/data"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(THUL_BIN_DIR "/thulctl"),
            QStringList { QStringLiteral("--database"), m_place->path() } + args);
        return p;
    }

private slots:
    void initTestCase()
    {
        if (TestDatabase::serverFolder().isEmpty())
            QSKIP("needs the private server: run through CTest");
    }

    void init()
    {
        m_place = std::make_unique<TestDatabase>();
        QVERIFY(m_place->isValid());
        QVERIFY(m_place->onServer());
    }

    void cleanup() { m_place.reset(); }

    void importsAndEditsAtOnce()
    {
        PtyLogger other(otherLogger(2, 300), "PPKH0555");
        QVERIFY(other.isValid());
        other.start(4);
        std::vector<std::unique_ptr<QProcess>> programs;
        programs.push_back(
            startThulctl({ QStringLiteral("import"), QStringLiteral("--simulate") }));
        programs.push_back(
            startThulctl({ QStringLiteral("import"), QStringLiteral("--simulate") }));
        programs.push_back(startThulctl({ QStringLiteral("import") }, &other));

        // Meanwhile a user works in the lists: renames the first object to appear and marks it
        // and all its results stored so far, while the imports go on writing to the same tables.
        MeasurementStore store(QStringLiteral("user"));
        store.openDatabase(m_place->path());
        store.openTables();
        MeasurementLists lists(store);
        const QString name = QStringLiteral("Chłodnia; \"B\" — Холодильник №2 'x'");
        int renamed = -1;
        QElapsedTimer timer;
        timer.start();
        auto running = [&] {
            for (auto& p : programs)
                if (p->state() != QProcess::NotRunning)
                    return true;
            return false;
        };
        while (running() && timer.elapsed() < 600000) {
            for (auto& p : programs)
                p->waitForFinished(0);
            if (renamed < 0) {
                lists.RefreshObjects(QString());
                // Once the first object's readings are in: a mark-all marks the rows there are.
                if (lists.hasCurrentObject() && store.FDQWyniki.rowCount() > 0) {
                    lists.renameCurrentObject(name);
                    lists.toggleObjectMark();
                    lists.JvDBUGTemp_detailsTitleBtnClick(0);
                    renamed = store.FDQObiekty.fieldValue(QStringLiteral("IDOB")).toInt();
                }
            }
            QThread::msleep(200);
        }
        for (auto& p : programs) {
            QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(60000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                qPrintable(QString::fromLocal8Bit(p->readAllStandardError())));
        }
        QVERIFY2(renamed > 0, "no object appeared while the imports ran");

        // Every reading once: the demo logger's from two imports, the other logger's from one.
        const int expected = demoReadings() + 2 * 300;
        QCOMPARE(count(QStringLiteral("select count(*) from WYNIKI")), expected);
        QCOMPARE(count(QStringLiteral(
                     "select count(*) from (select distinct IDOB, DATACZAS from WYNIKI)")),
            expected);
        QCOMPARE(count(QStringLiteral("select count(*) from OBIEKTY")),
            int(LoggerModel::demo().objects.size()) + 2);
        // The user's edits survive the imports that refreshed the same object.
        Database db(QStringLiteral("edits"));
        db.setDatabaseName(m_place->path());
        db.open();
        QSqlQuery q(db.connection());
        QVERIFY(q.exec(
            QStringLiteral("select NAZWA_LONG, REZI2 from OBIEKTY where IDOB = %1").arg(renamed)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), name);
        QCOMPARE(q.value(1).toInt(), 1);
        QVERIFY(count(QStringLiteral("select count(*) from WYNIKI where IDOB = %1 and REZI1 = 1")
                          .arg(renamed))
            > 0);
    }
};

QTEST_GUILESS_MAIN(TstSharedServer)
#include "tst_sharedserver.moc"
