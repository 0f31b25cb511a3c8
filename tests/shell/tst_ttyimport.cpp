// "START" through the kernel's tty layer: a logger on a pseudo-terminal (found in a fake sysfs
// tree) answers at the line rate while the program stores, and a real database takes the
// readings. Also the cable pulled in the middle of a long reply, and a logger that is there but
// may not be opened.
#include "device/DeviceProtocol.h"
#include "device/LoggerImport.h"
#include "device/TtyD2xx.h"
#include "dialogs/UnInfo.h"
#include "dialogs/UnProgres.h"
#include "localization/DesignedLexicon.h"
#include "shell/ErrorBox.h"
#include "shell/THULData.h"
#include "store/MeasurementStore.h"
#include "store/ProcedureImportStore.h"
#include "support/FileOverride.h"
#include "support/PeerQuery.h"
#include "support/PtyLogger.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

class RecordingView : public ImportView {
public:
    QStringList events;
    QString message;
    void setLabelVisible(ImportLabel l, bool v) override
    {
        // Indexed by the integer value of ImportLabel, so the order of these names has to follow
        // the order of that enum's values.
        static const char* names[]
            = { "Search", "NoDevice", "Import", "Error", "NoAccess", "InUse" };
        // Only labels being shown are recorded. Hiding one adds nothing, so events reads as the
        // sequence of labels that appeared, mixed with window and explanation markers.
        if (v)
            events << QStringLiteral("show %1").arg(QLatin1String(names[int(l)]));
    }
    void setBar(int) override { }
    void showProgress() override { }
    // Recorded so the tests can check that hiding the progress window is the very last thing the
    // import does.
    void hideProgress() override { events << QStringLiteral("window hidden"); }
    void processMessages() override { }
    void setBusy(bool) override { }
    void setIdentity(const QString&, const QString&, const QString&) override { }
    void showResult(const QString& m) override { message = m; }
    // A failure both adds a marker and keeps the text, while showResult only keeps the text. The
    // tests search message for the device path and the reason.
    void showFailureMessage(const QString& m) override
    {
        events << QStringLiteral("explained");
        message = m;
    }
    void refreshLists() override { }
};

// Stores through the real procedures, with a pause before each of the first objects' readings:
// the next reply keeps arriving meanwhile, far beyond what the kernel's tty buffer holds.
class PausingStore : public ImportStore {
public:
    // pausedObjects is how many beginReadings calls are delayed, counted from the first object
    // whose readings are stored.
    PausingStore(ImportStore& real, int pausedObjects)
        : m_real(real)
        , m_paused(pausedObjects)
    {
    }
    int addObject(int d, int n, const QString& name) override
    {
        return m_real.addObject(d, n, name);
    }
    void beginReadings() override
    {
        // Post-decrement: with 3, the counter reads 3, 2 and 1 on the first three calls, which all
        // pause. From then on it is zero or below and no later object waits.
        if (m_paused-- > 0)
            QThread::msleep(700);
        m_real.beginReadings();
    }
    void addMeasurement(int k, const QDateTime& t, float c, int n) override
    {
        m_real.addMeasurement(k, t, c, n);
    }
    int commitReadings() override { return m_real.commitReadings(); }

private:
    ImportStore& m_real;
    int m_paused;
};

struct NamedObject {
    QByteArray bytes; // Windows-1250, as the logger sends it
    QString text;
};

// Built once on first use. The entry order is the order of objects 1 to 4, which the full-size
// test relies on when it reads the names back.
const QList<NamedObject>& polishNames()
{
    static const QList<NamedObject> names {
        { "\xA3\xF3\x64\x9F \x96 mro\x9Fnia", QStringLiteral("Łódź – mroźnia") },
        { "\x8Cwi\xEAtokrzyska \xB9\xE6", QStringLiteral("Świętokrzyska ąć") },
        { "Ch\xB3odnia \x8F\xBF\xF1", QStringLiteral("Chłodnia Źżń") },
        { "Magazyn \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA",
            QStringLiteral("Magazyn ĄĆĘŁŃÓŚŹŻąćę") }, // 20 bytes, no terminating zero
    };
    return names;
}

// 64 objects numbered 1..64 (13 among them): the first holds 10,000 readings, the second
// 2,400, the others a few dozen; temperatures from -55.0 to +149.9 °C.
LoggerModel fullSizeLogger()
{
    LoggerModel m;
    m.identity = LoggerModel::makeIdentity("000064", "2.14");
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int o = 0; o < 64; ++o) {
        SimObject obj;
        obj.number = quint8(o + 1);
        // Objects 1 to 4 get the Windows-1250 names above; every later object gets plain ASCII,
        // e.g. object 5 becomes "Komora 5".
        obj.name = o < polishNames().size() ? polishNames()[o].bytes
                                            : QByteArray("Komora ") + QByteArray::number(o + 1);
        // Object 1 has 10,000 readings and object 2 has 2,400. Every other object has 20 + o, so
        // object 3 has 22 and object 64 has 83.
        const int readings = o == 0 ? 10000 : o == 1 ? 2400 : 20 + o;
        for (int r = 0; r < readings; ++r) {
            // Readings of one object are 600 s apart. Each object is shifted by 2·o seconds, so
            // object 2's first reading is at 00:00:02.
            const QDateTime t = start.addSecs(600LL * r + 2 * o);
            // The temperature is in tenths of a degree. (r·7 + o) % 2050 runs from 0 to 2049,
            // giving -550 to 1499, i.e. -55.0 to 149.9 °C. For example, r = 0 and o = 0 gives
            // -550.
            obj.measurements << SimMeasurement { quint32(r + 1000 * o),
                protocol::encodeDateWord(t.date()), protocol::encodeTimeWord(t.time()),
                qint16(-550 + (r * 7 + o) % 2050) };
        }
        m.objects << obj;
    }
    return m;
}

// Keeps the first readings.size() objects of the full model, each cut to its count. mid never adds
// readings: {50, 2400, 50} yields 50, 2400 and 22, because object 3 only has 22.
LoggerModel smallLogger(QList<int> readings)
{
    LoggerModel m = fullSizeLogger();
    m.objects = m.objects.mid(0, readings.size());
    for (int o = 0; o < readings.size(); ++o)
        m.objects[o].measurements = m.objects[o].measurements.mid(0, readings[o]);
    return m;
}

}

class TstTtyImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<MeasurementStore> m_store;
    std::unique_ptr<Database> m_peer;
    // Reused across test functions and reset in init, so events never carry over from an earlier
    // test.
    RecordingView m_view;
    QByteArray m_serial, m_firmware;
    // Handed to the import in its settings, by reference judging from the checks. Every failing
    // test expects it to still be false afterwards.
    bool m_flag = false;
    PPDeviceList m_list;
    DesignedLexicon m_lexicon;

    int peerInt(const QString& sql) { return ::peerInt(*m_peer, sql); }

    // Builds the whole device stack on the fake sysfs and /dev trees of the given pty, presses
    // Connect, and returns the import's count, which the failure tests expect to be -1. A device
    // the import left connected is closed here.
    int runImport(PtyLogger& pty, ImportStore& store)
    {
        TtyD2xx tty(pty.sysfsRoot(), pty.devRoot());
        tftdichip ftdi(tty);
        MonotonicClock clock;
        LoggerImport import(
            ftdi, clock, m_view, store, { m_serial, m_flag, m_firmware, m_list },
            [this](int i) { return m_lexicon.GetItem(i); }, [] { return 0; });
        const int read = import.ButtonConnectClick();
        if (ftdi.fconnected)
            ftdi.closeDevice();
        return read;
    }

private slots:
    // Each test gets a fresh database file with two connections on it. "main" writes through the
    // store, and "peer" checks the result independently.
    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("main"));
        m_store->openDatabase(m_file->path());
        m_peer = std::make_unique<Database>(QStringLiteral("peer"));
        m_peer->setDatabaseName(m_file->path());
        m_peer->open();
        m_view = RecordingView();
    }

    // Connections go first and the file last, so nothing still refers to the file when it is
    // removed.
    void cleanup()
    {
        m_peer.reset();
        m_store.reset();
        m_file.reset();
    }

    // At the real line rate, as one test: about half a minute.
    void fullSizeLoggerAtLineRate()
    {
        const LoggerModel model = fullSizeLogger();
        PtyLogger pty(model);
        QVERIFY(pty.isValid());
        pty.start();
        ProcedureImportStore procedures(*m_store);
        // Pausing the first three objects' storage makes the pty back up far beyond the kernel
        // buffer. The import must still lose no byte.
        PausingStore store(procedures, 3);
        int total = 0;
        // The expected count is the model's own total: 10,000 + 2,400 + the 62 small objects.
        for (const SimObject& o : model.objects)
            total += int(o.measurements.size());

        QCOMPARE(runImport(pty, store), total);
        QVERIFY(!m_view.events.contains(QStringLiteral("show Error")));
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 64);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), total);

        QSqlQuery names(m_peer->connection());
        // Objects 1 to 4 in number order, matched one by one against polishNames, so each
        // Windows-1250 name must arrive decoded.
        QVERIFY(names.exec(QStringLiteral(
            "select IDO_INDEV, NAZWA_DEV from OBIEKTY where IDO_INDEV <= 4 order by IDO_INDEV")));
        for (const NamedObject& expected : polishNames()) {
            QVERIFY(names.next());
            QCOMPARE(names.value(1).toString(), expected.text);
        }

        // Every reading, exactly: number, logger clock time and temperature.
        QSqlQuery q(m_peer->connection());
        // Ordered by object number, then by reading number. This is the same order in which the
        // nested loops below walk the model, because numbers rise within each object.
        QVERIFY(q.exec(QStringLiteral(
            "select o.IDO_INDEV, w.DANE3, cast(w.DATACZAS as varchar(24)), w.DANE2 from WYNIKI w "
            "join OBIEKTY o on o.IDOB = w.IDOB order by o.IDO_INDEV, w.DANE3")));
        for (const SimObject& o : model.objects) {
            for (const SimMeasurement& m : o.measurements) {
                QVERIFY(q.next());
                QCOMPARE(q.value(0).toInt(), int(o.number));
                QCOMPARE(q.value(1).toUInt(), m.number);
                const QDateTime t(
                    protocol::decodeDateWord(m.dateWord), protocol::decodeTimeWord(m.timeWord));
                // Only the first 19 characters are compared, which covers the date and the time to
                // the second.
                QCOMPARE(q.value(2).toString().left(19),
                    t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                // Both sides are cut to float, because tenths such as -55.0 or 0.1 are not exact
                // in binary and the stored value may be wider.
                QCOMPARE(float(q.value(3).toDouble()), float(m.rawTemperature / 10.0));
            }
        }
        QVERIFY(!q.next());
    }

    // The cable pulled halfway through a 21,600-byte reply: the import error at once, the
    // objects up to the current one and the readings before it stored, nothing of the current.
    void hangUpMidReply()
    {
        PtyLogger pty(smallLogger({ 50, 2400, 50 }));
        QVERIFY(pty.isValid());
        // The unplug fault is attached to the 'M' exchange with argument 2. The checks below show
        // it hits object 2's 2,400-reading reply.
        pty.logger().addFault(LoggerFault::Unplug, 'M', 2);
        // The logger answers at four times the line rate, keeping the half reply well inside the
        // 15 s limit.
        pty.start(4);
        ProcedureImportStore store(*m_store);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runImport(pty, store), -1);
        QVERIFY(pty.unplugged());
        // Half the reply at four times the line rate, the 2 s failure display, and no wait on
        // the dead line (a hang would take the whole run).
        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(m_view.events.contains(QStringLiteral("show Error")));
        QCOMPARE(m_view.events.last(), QStringLiteral("window hidden"));
        QVERIFY(!m_flag);
        // Objects 1 and 2 are both recorded, but only object 1's 50 readings. Object 2's partial
        // readings must not appear.
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 2);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), 50);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI w join OBIEKTY o on "
                                        "o.IDOB = w.IDOB where o.IDO_INDEV = 2")),
            0);
    }

    void refusedOpen_data()
    {
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("says");
        // Each row pairs how the open is refused with the label the view must show and a phrase
        // the explanation must contain.
        QTest::newRow("permission denied") << true << "show NoAccess"
                                           << "not in group dialout";
        QTest::newRow("held by another program") << false << "show InUse"
                                                 << "in use";
    }

    void refusedOpen()
    {
        QFETCH(bool, denied);
        QFETCH(QString, label);
        QFETCH(QString, says);
        PtyLogger pty(smallLogger({ 5 }));
        QVERIFY(pty.isValid());
        pty.start();
        const QByteArray slave = QFile::encodeName(pty.slavePath());
        int holder = -1;
        std::optional<WithoutFileOverride> ordinaryUser;
        if (denied) {
            // Mode 0 takes every permission off the slave. ordinaryUser is created only in this
            // row and lasts just until the import returns.
            QVERIFY(::chmod(slave.constData(), 0) == 0);
            ordinaryUser.emplace();
        } else {
            // The second row keeps the slave open under an exclusive non-blocking flock, so the
            // import finds the device present but taken.
            holder = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(holder >= 0);
            QVERIFY(::flock(holder, LOCK_EX | LOCK_NB) == 0);
        }
        ProcedureImportStore store(*m_store);
        const int read = runImport(pty, store);
        // Released before any check, because a failing QCOMPARE returns from the slot and would
        // otherwise leave the lock or mode in place.
        ordinaryUser.reset();
        if (holder >= 0)
            ::close(holder);
        QCOMPARE(read, -1);
        QVERIFY(m_view.events.contains(label));
        // The device was found, so the "no device" label must never appear, only the refusal.
        QVERIFY(!m_view.events.contains(QStringLiteral("show NoDevice")));
        QCOMPARE(m_view.events.last(), QStringLiteral("window hidden"));
        QVERIFY2(m_view.message.contains(pty.devicePath()), qPrintable(m_view.message));
        QVERIFY2(m_view.message.contains(says), qPrintable(m_view.message));
        QVERIFY(!m_flag);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 0);
    }
};

// The real windows: the progress window names the refusal while the information dialog
// explains it.
class TstRefusedOpenWindow : public QObject {
    Q_OBJECT
private slots:
    void explainsInProgressWindowAndDialog()
    {
        QStringList errors;
        // Any message routed to the error presenter is collected. The test ends by requiring none,
        // so the refusal is explained only through the information dialog.
        setErrorPresenter([&](QWidget*, const QString& m) { errors << m; });
        TestDatabase file;
        THULData app(file.folder(), file.folder() + QStringLiteral("/Mervo.cfp"));
        PtyLogger pty(smallLogger({ 5 }));
        QVERIFY(pty.isValid());
        pty.start();
        app.MainUniTHULForm.setDeviceBackEnd(
            std::make_unique<TtyD2xx>(pty.sysfsRoot(), pty.devRoot()),
            std::make_unique<MonotonicClock>());
        app.MainUniTHULForm.show();
        // Waits in the event loop until the main window reports its database ready, before Connect
        // is pressed.
        QTRY_VERIFY(app.MainUniTHULForm.databaseReady());

        const QByteArray slave = QFile::encodeName(pty.slavePath());
        const int holder = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(holder >= 0);
        QVERIFY(::flock(holder, LOCK_EX | LOCK_NB) == 0);
        QString shown;
        bool lineShown = false;
        // Polls every 10 ms while the Connect click is running. When the information dialog
        // appears, the timer stops, records the dialog text and the progress window's state, then
        // presses the dialog's button.
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, qApp, [&] {
            if (!app.InfoForm.isVisible())
                return;
            answer.stop();
            shown = app.InfoForm.Label2->text();
            // The line is counted as shown only if the progress window is up with its busy label
            // visible and the no-device label hidden.
            lineShown = app.ProgresForm.isVisible() && app.ProgresForm.LabBusy->isVisible()
                && !app.ProgresForm.LabNodevice->isVisible();
            app.InfoForm.BitBtn1->click();
        });
        answer.start();
        app.MainUniTHULForm.ButtonConnect->click();
        ::close(holder);
        QVERIFY(lineShown);
        QVERIFY2(shown.contains(pty.devicePath()), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("is in use by another program")), qPrintable(shown));
        QVERIFY(!app.ProgresForm.isVisible());
        // After dismissal the progress window must be closed and Connect usable again for another
        // try.
        QVERIFY(app.MainUniTHULForm.ButtonConnect->isEnabled());
        QVERIFY(errors.isEmpty());
        setErrorPresenter({});
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstTtyImport a;
    TstRefusedOpenWindow b;
    // Both objects always run. OR-ing their results makes the exit status nonzero if either one
    // fails.
    return QTest::qExec(&a, argc, argv) | QTest::qExec(&b, argc, argv);
}
#include "tst_ttyimport.moc"
