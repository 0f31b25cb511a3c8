// "START" end to end against the simulated logger and a real database: what the progress window
// shows, what is stored, what the user is told, and every failure path.
#include "device/DeviceProtocol.h"
#include "device/LoggerImport.h"
#include "device/SimulatedD2xx.h"
#include "dialogs/UnInfo.h"
#include "shell/ErrorBox.h"
#include "shell/ImportWiring.h"
#include "shell/THULData.h"
#include "store/DatabaseHome.h"
#include "store/MeasurementStore.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QWindow>
#include <QtTest>

namespace {

// Records what the import shows, in order.
class RecordingView : public ImportView {
public:
    // Every label show/hide, window show/hide, identity, refresh and result in the order they
    // happen; the tests compare the whole list, so an added or reordered step shows up here.
    QStringList events;
    // Each position passed to setBar, in order, duplicates included.
    QList<int> bars;
    QMap<ImportLabel, bool> visible;
    bool busy = false;
    // Counts setBusy calls, so a test can tell whether the import ever touched the busy state, not
    // only how it ended.
    int busyChanges = 0;
    QString result;
    // Optional hook that refreshLists runs after recording its event.
    std::function<void()> onRefresh;

    void setLabelVisible(ImportLabel l, bool v) override
    {
        visible[l] = v;
        // Indexed by int(l), so the names must follow the order of ImportLabel's values; a new
        // label needs a name here, or the lookup runs past the end of the array.
        static const char* names[]
            = { "Search", "NoDevice", "Import", "Error", "NoAccess", "InUse" };
        events << QStringLiteral("%1 %2").arg(
            QLatin1String(v ? "show" : "hide"), QLatin1String(names[int(l)]));
    }
    void setBar(int p) override { bars << p; }
    void showProgress() override { events << QStringLiteral("window shown"); }
    void hideProgress() override { events << QStringLiteral("window hidden"); }
    // Does nothing, so these imports run straight through without any event loop.
    void processMessages() override { }
    void setBusy(bool b) override
    {
        busy = b;
        ++busyChanges;
    }
    void setIdentity(const QString& fv, const QString& sn, const QString& name) override
    {
        events << QStringLiteral("identity %1 %2 %3").arg(fv, sn, name);
    }
    void showResult(const QString& m) override
    {
        result = m;
        events << QStringLiteral("result");
    }
    void refreshLists() override
    {
        events << QStringLiteral("refresh");
        if (onRefresh)
            onRefresh();
    }
};

// Packs the date and time into the protocol's date and time words; the temperature is in tenths of
// a degree, so 205 stands for 20.5.
SimMeasurement reading(const QDateTime& t, qint16 tenths, quint32 number)
{
    return { number, protocol::encodeDateWord(t.date()), protocol::encodeTimeWord(t.time()),
        tenths };
}

// Objects are numbered from 11 and named "Komora 1", "Komora 2", …. Readings are 600 s apart and
// numbered from 1, and reading r of object o holds 215 + r − 10·o tenths. For example, object 12
// (o = 1) starts with 205 tenths, i.e. 20.5, which importsEverything checks.
LoggerModel smallModel(int objects, int readings = 3)
{
    LoggerModel m;
    m.identity = LoggerModel::makeIdentity("000042", "1.07");
    for (int o = 0; o < objects; ++o) {
        SimObject obj;
        obj.number = quint8(11 + o); // 11, 12, 13, ...
        obj.name = QByteArray("Komora ") + QByteArray::number(o + 1);
        for (int r = 0; r < readings; ++r)
            obj.measurements << reading(QDateTime(QDate(2024, 6, 1), QTime(8, 0)).addSecs(600 * r),
                qint16(215 + r - 10 * o), quint32(r + 1));
        m.objects << obj;
    }
    return m;
}

} // namespace

class TstImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<MeasurementStore> m_store;
    std::unique_ptr<Database> m_peer;
    ManualClock m_clock;
    std::unique_ptr<SimulatedD2xx> m_usb;
    std::unique_ptr<tftdichip> m_ftdi;
    RecordingView m_view;
    std::unique_ptr<ProcedureImportStore> m_importStore;
    QByteArray m_serial, m_firmware;
    // Set to true before each test. A failed import clears it, a finished one leaves it true and a
    // database exception leaves it unchanged.
    bool m_flag = false;
    PPDeviceList m_list;
    int m_language = 0;

    // Goes through the separate "peer" connection to the same file, so the counts are read as
    // another client sees the stored rows.
    int peerInt(const QString& sql) { return ::peerInt(*m_peer, sql); }

    // Builds a fresh LoggerImport on every call and hands it the fixture's serial, flag, firmware
    // and device-list fields to write into. Text number i renders as "<i>", so the checks can tell
    // which text the import picked: "<3>" in the identity line and "<7>"/"<8>" in the result.
    // m_language is read through a lambda, so a change between two runs takes effect. The return
    // value is the number of readings read, or -1 on a failure.
    int runImport()
    {
        LoggerImport import(
            *m_ftdi, m_clock, m_view, *m_importStore, { m_serial, m_flag, m_firmware, m_list },
            [](int i) { return QStringLiteral("<%1>").arg(i); }, [this] { return m_language; });
        return import.ButtonConnectClick();
    }

private slots:
    // Each test gets a new database file and a new view, so no rows or events carry over from the
    // previous test. The order matters: the USB simulation needs the clock, the chip wraps the USB
    // and the import store wraps the measurement store.
    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("main"));
        m_store->openDatabase(m_file->path());
        m_peer = std::make_unique<Database>(QStringLiteral("peer"));
        m_peer->setDatabaseName(m_file->path());
        m_peer->open();
        m_usb = std::make_unique<SimulatedD2xx>(m_clock);
        m_ftdi = std::make_unique<tftdichip>(*m_usb);
        m_importStore = std::make_unique<ProcedureImportStore>(*m_store);
        m_view = RecordingView();
        m_flag = true;
        m_language = 0;
    }

    // Releases objects in reverse order of dependence: the chip before the USB it wraps, the
    // import store before its store, and both connections before the file goes.
    void cleanup()
    {
        m_ftdi.reset();
        m_usb.reset();
        m_importStore.reset();
        m_peer.reset();
        m_store.reset();
        m_file.reset();
    }

    // The position for object i of n objects runs from 60 towards 100 in steps of 40/n, rounded
    // half to even. For three objects: 60 + 13.33 → 73 and 60 + 26.67 → 87. For sixteen: 62.5 →
    // 62, 67.5 → 68 and 72.5 → 72.
    void barPositions_data()
    {
        QTest::addColumn<int>("objects");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("one") << 1 << QList<int> { 60 };
        QTest::newRow("three") << 3 << QList<int> { 60, 73, 87 };
        QTest::newRow("eight (half-way to even)")
            << 8 << QList<int> { 60, 65, 70, 75, 80, 85, 90, 95 };
        QTest::newRow("sixteen") << 16
                                 << QList<int> { 60, 62, 65, 68, 70, 72, 75, 78, 80, 82, 85, 88, 90,
                                        92, 95, 98 };
    }

    void barPositions()
    {
        QFETCH(int, objects);
        QFETCH(QList<int>, positions);
        QList<int> got;
        for (int i = 0; i < objects; ++i)
            got << LoggerImport::objectBarPosition(i, objects);
        QCOMPARE(got, positions);
    }

    // Languages 0, 2 and 6 put the count before the first text. Languages 1, 4 and 5 give the
    // first text, then the count, then the second text.
    void resultMessage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << 0 << "42 records read.";
        QTest::newRow("Polish") << 1 << "records read. 42 records.";
        QTest::newRow("German") << 2 << "42 records read.";
        QTest::newRow("Spanish") << 4 << "records read. 42 records.";
        QTest::newRow("Russian") << 5 << "records read. 42 records.";
        QTest::newRow("Italian") << 6 << "42 records read.";
    }

    void resultMessage()
    {
        QFETCH(int, language);
        QFETCH(QString, message);
        QCOMPARE(LoggerImport::resultMessage(
                     language, 42, QStringLiteral("records read."), QStringLiteral("records.")),
            message);
    }

    // Three objects with three readings each, so 9 readings and 9 WYNIKI rows.
    void importsEverything()
    {
        m_usb->addDevice("PPKH0042", smallModel(3));
        QCOMPARE(runImport(), 9);
        // 0 and 50 come before the objects, 60 comes once before the object loop, then 60/73/87
        // come once per object, and 100 comes at the end; the empty logger below shows the same
        // frame without the object steps.
        QCOMPARE(m_view.bars, QList<int>({ 0, 50, 60, 60, 73, 87, 100 }));
        QCOMPARE(m_view.events,
            QStringList({ "hide NoDevice", "hide Import", "hide Error", "hide NoAccess",
                "hide InUse", "show Search", "window shown", "hide Search", "show Import",
                "identity 1.07 KH000042 <3>", "refresh", "result", "window hidden" }));
        // Language 0 puts the count first and then text 7.
        QCOMPARE(m_view.result, QStringLiteral("9 <7>"));
        QVERIFY(m_flag);
        QCOMPARE(m_serial, QByteArray("PPKH0042"));
        QCOMPARE(m_firmware, QByteArray("1.07"));
        QVERIFY(!m_view.busy);
        // Every object from this logger is stored under IDDEV 14, and IDO_INDEV holds its number
        // on the logger, so the third object is 13.
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY where IDDEV = 14")), 3);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), 9);
        QCOMPARE(
            peerInt(QStringLiteral(
                "select count(*) from OBIEKTY where IDO_INDEV = 13 and NAZWA_DEV = 'Komora 3'")),
            1);
        QSqlQuery q(m_peer->connection());
        // Object 12's first reading: 215 + 0 − 10 = 205 tenths, stored as 20.5 in DANE2, with
        // reading number 1 in DANE3.
        QVERIFY(q.exec(QStringLiteral(
                    "select DATACZAS, DANE2, DANE3 from WYNIKI w join OBIEKTY o on o.IDOB = w.IDOB "
                    "where o.IDO_INDEV = 12 order by DATACZAS"))
            && q.next());
        QCOMPARE(q.value(0).toDateTime(), QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
        QCOMPARE(float(q.value(1).toDouble()), 20.5f);
        QCOMPARE(q.value(2).toInt(), 1);
        // The channel stays open.
        QVERIFY(m_ftdi->fconnected);

        // A second run stores nothing twice and counts every call again.
        m_language = 1;
        // Language 1 gives "<7> 9 <8>". The count is 9 again although every row already exists,
        // and the table sizes stay the same.
        QCOMPARE(runImport(), 9);
        QCOMPARE(m_view.result, QStringLiteral("<7> 9 <8>"));
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), 9);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 3);
    }

    // An object with no readings still gets its OBIEKTY row. A second import must keep the long
    // name, the REZI2 mark on objects and the REZI1 marks on readings that were set in between.
    void reimportKeepsNamesAndMarksAndObjectWithoutReadings()
    {
        LoggerModel model = smallModel(3);
        model.objects[1].measurements.clear(); // object 12 holds no readings: its reply is "*"
        m_usb->addDevice("PPKH0042", model);
        QCOMPARE(runImport(), 6);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY where IDO_INDEV = 12")), 1);
        // The name has non-ASCII letters and double quotes, so it also checks that such text
        // survives the import untouched.
        m_peer->exec(QStringLiteral("update OBIEKTY set NAZWA_LONG = 'Chłodnia \"Wschód\"', REZI2 "
                                    "= 1 where IDO_INDEV = 11"));
        m_peer->exec(QStringLiteral("update WYNIKI set REZI1 = 1"));
        QCOMPARE(runImport(), 6);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 3);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), 6);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where REZI1 = 1")), 6);
        QCOMPARE(peerInt(QStringLiteral("select REZI2 from OBIEKTY where IDO_INDEV = 11")), 1);
        QCOMPARE(peerValue(
                     *m_peer, QStringLiteral("select NAZWA_LONG from OBIEKTY where IDO_INDEV = 11"))
                     .toString(),
            QStringLiteral("Chłodnia \"Wschód\""));
    }

    // With no objects, the bar skips the object steps and the result reads "0 <7>". For the demo
    // logger, the import must return exactly the number of readings whose date and time words
    // decode to valid values, and store only those.
    void emptyLoggerAndInvalidDates()
    {
        LoggerModel m = smallModel(0);
        m_usb->addDevice("PPKH0042", m);
        QCOMPARE(runImport(), 0);
        QCOMPARE(m_view.bars, QList<int>({ 0, 50, 60, 100 }));
        QCOMPARE(m_view.result, QStringLiteral("0 <7>"));

        // Resets the recorded bars and events so the demo run starts from an empty log.
        m_view = RecordingView();
        LoggerModel demo = LoggerModel::demo();
        int valid = 0;
        for (const SimObject& o : demo.objects)
            for (const SimMeasurement& r : o.measurements)
                valid += protocol::decodeDateWord(r.dateWord).isValid()
                    && protocol::decodeTimeWord(r.timeWord).isValid();
        // The first logger comes off, so only the demo logger is attached for the second run.
        m_usb->unplug("PPKH0042");
        m_usb->addDevice(SimulatedD2xx::kDemoSerial, demo);
        int read = runImport();
        QCOMPARE(read, valid);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), valid);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), int(demo.objects.size()));
    }

    void failures_data()
    {
        // objectNumber −1 ties the fault to no object. "objects" and "results" are the row counts
        // that must remain after the failure, and busyUsed says whether setBusy must have been
        // called at all.
        QTest::addColumn<int>("fault"); // 0 none attached, else LoggerFault on the command
        QTest::addColumn<char>("command");
        QTest::addColumn<int>("objectNumber");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("objects");
        QTest::addColumn<int>("results");
        QTest::addColumn<bool>("busyUsed");
        // Only a non-logger FTDI device is attached, so the search fails before the busy state is
        // ever touched.
        QTest::newRow("no logger") << 0 << 'I' << -1 << "show NoDevice" << 0 << 0 << false;
        QTest::newRow("no identity")
            << int(LoggerFault::NoAnswer) << 'I' << -1 << "show NoDevice" << 0 << 0 << true;
        QTest::newRow("wrong identity")
            << int(LoggerFault::WrongIdentity) << 'I' << -1 << "show NoDevice" << 0 << 0 << true;
        QTest::newRow("list without end")
            << int(LoggerFault::MissingEnd) << 'L' << -1 << "show Error" << 0 << 0 << true;
        // Two object rows remain, but only the three readings of object 11; object 12's broken
        // reply leaves no readings.
        QTest::newRow("second object cut short")
            << int(LoggerFault::CutShort) << 'M' << 12 << "show Error" << 2 << 3 << true;
        // The cable goes during object 11's measurement reply, so only that object's row remains,
        // with no readings.
        QTest::newRow("cable pulled in a measurement reply")
            << int(LoggerFault::Unplug) << 'M' << 11 << "show Error" << 1 << 0 << true;
    }

    // Every failure returns −1, shows its label, ends with the progress window hidden, skips
    // result and refresh, clears the flag and turns busy off.
    void failures()
    {
        QFETCH(int, fault);
        QFETCH(char, command);
        QFETCH(int, objectNumber);
        QFETCH(QString, label);
        QFETCH(int, objects);
        QFETCH(int, results);
        QFETCH(bool, busyUsed);
        if (fault != 0) {
            SimulatedLogger* logger = m_usb->addDevice("PPKH0042", smallModel(3));
            logger->addFault(LoggerFault(fault), command, objectNumber);
        } else {
            m_usb->addDevice("FT123456"); // some other FTDI gadget
        }
        // Taken before the run so the pause after the failure can be measured on the simulated
        // clock.
        qint64 before = m_clock.nowMs();
        QCOMPARE(runImport(), -1);
        QVERIFY(m_view.events.contains(label));
        QCOMPARE(m_view.events.last(), QStringLiteral("window hidden"));
        QVERIFY(!m_view.events.contains(QStringLiteral("result")));
        QVERIFY(!m_view.events.contains(QStringLiteral("refresh")));
        QVERIFY(!m_flag);
        QVERIFY(!m_view.busy);
        QCOMPARE(m_view.busyChanges > 0, busyUsed);
        // The failure stays on screen for two seconds.
        QVERIFY(m_clock.nowMs() - before >= LoggerImport::FailureDisplayMs);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), objects);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), results);
    }

    // The exception leaves ButtonConnectClick instead of becoming −1, but the window is still
    // hidden and busy is cleared. Object 11 and its three readings stay stored.
    void databaseErrorEndsImportAndKeepsWhatWasStored()
    {
        m_usb->addDevice("PPKH0042", smallModel(2));
        // The first object is stored; then the procedure is gone.
        m_view.onRefresh = nullptr;
        // Passes each call on to the real store and throws on the second addObject only.
        struct FailingSecond : ImportStore {
            ImportStore& real;
            int calls = 0;
            explicit FailingSecond(ImportStore& r)
                : real(r)
            {
            }
            int addObject(int d, int n, const QString& name) override
            {
                // The pre-increment makes the first call pass and the second one throw.
                if (++calls == 2)
                    throw DatabaseError(QStringLiteral("lock conflict on no wait transaction"));
                return real.addObject(d, n, name);
            }
            void addMeasurement(int k, const QDateTime& t, float c, int n) override
            {
                real.addMeasurement(k, t, c, n);
            }
        } failing(*m_importStore);
        LoggerImport import(
            *m_ftdi, m_clock, m_view, failing, { m_serial, m_flag, m_firmware, m_list },
            [](int i) { return QString::number(i); }, [] { return 0; });
        QVERIFY_THROWS_EXCEPTION(DatabaseError, import.ButtonConnectClick());
        QCOMPARE(m_view.events.last(), QStringLiteral("window hidden"));
        QVERIFY(!m_view.busy);
        QVERIFY(m_flag); // keeps its value
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 1);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), 3);
    }

    // A measurement the store refuses is dropped without ending the import, and the returned count
    // leaves it out: 4 readings, 3 stored, 3 returned.
    void refusedMeasurementIsSkippedSilently()
    {
        m_usb->addDevice("PPKH0042", smallModel(1, 4));
        struct RefuseThird : ImportStore {
            ImportStore& real;
            int calls = 0;
            explicit RefuseThird(ImportStore& r)
                : real(r)
            {
            }
            int addObject(int d, int n, const QString& name) override
            {
                return real.addObject(d, n, name);
            }
            void addMeasurement(int k, const QDateTime& t, float c, int n) override
            {
                // Only the third addMeasurement throws; the readings before and after it are
                // stored.
                if (++calls == 3)
                    throw DatabaseError(QStringLiteral("refused"));
                real.addMeasurement(k, t, c, n);
            }
        } refusing(*m_importStore);
        LoggerImport import(
            *m_ftdi, m_clock, m_view, refusing, { m_serial, m_flag, m_firmware, m_list },
            [](int i) { return QString::number(i); }, [] { return 0; });
        QCOMPARE(import.ButtonConnectClick(), 3);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI")), 3);
    }
};

// The real windows: START with the demonstration logger.
class TstImportWindow : public QObject {
    Q_OBJECT
private slots:
    // On a server the title says which database is open, and the program's name stays last
    // and once (the desktop appends it to a title that does not end with it).
    void titleNamesTheServer()
    {
        TestDatabase file;
        if (!file.onServer())
            QSKIP("runs against the private server");
        // DatabaseHome is pointed at the test database, and the scope guard unsets the variable
        // again even when a check fails.
        qputenv(DatabaseHome::EnvironmentVariable, file.path().toUtf8());
        auto restore = qScopeGuard([] { qunsetenv(DatabaseHome::EnvironmentVariable); });
        THULData app(file.folder(), file.folder() + QStringLiteral("/Mervo.cfp"));
        app.MainUniTHULForm.show();
        QTRY_VERIFY(app.MainUniTHULForm.databaseReady());
        const QString title = app.MainUniTHULForm.windowTitle();
        QVERIFY2(title.startsWith(file.path()), qPrintable(title));
        QVERIFY2(title.endsWith(TMainUniTHULForm::Caption), qPrintable(title));
        // The program's name appears exactly once, so it is not added twice.
        QCOMPARE(title.count(QStringLiteral("MERVOWSKI")), 1);
    }

    // The user closes the main window while the import runs (the progress window shows and the
    // first objects are stored): a question; "No" lets both go on, "Yes" stops the import at a
    // safe point and the window closes only after it has unwound.
    void closeDuringImport_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("no: both go on") << false;
        QTest::newRow("yes: import stops, window closes") << true;
    }

    // Five objects of 40 readings, 200 in all. The zero-interval driver acts on every pass of the
    // event loop: it answers the stop question, closes the window once, and reads and dismisses
    // the result window.
    void closeDuringImport()
    {
        QFETCH(bool, stop);
        QStringList errors;
        setErrorPresenter([&](QWidget*, const QString& m) { errors << m; });
        TestDatabase file;
        if (file.onServer())
            QSKIP("the window opens the database file in its own folder");
        const QString settings = file.folder() + QStringLiteral("/Mervo.cfp");
        THULData app(file.folder(), settings);
        TMainUniTHULForm& w = app.MainUniTHULForm;
        auto clock = std::make_unique<ManualClock>();
        auto usb = std::make_unique<SimulatedD2xx>(*clock);
        usb->addDevice("PPKH0042", smallModel(5, 40));
        // The window takes ownership of the simulated USB and clock, so both locals are empty
        // after this line.
        w.setDeviceBackEnd(std::move(usb), std::move(clock));
        w.show();
        QTRY_VERIFY(w.databaseReady());

        bool closed = false;
        bool asked = false;
        QString result;
        QTimer driver;
        driver.setInterval(0);
        connect(&driver, &QTimer::timeout, qApp, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                box && box->objectName() == QLatin1String("stopImportQuestion")) {
                asked = true;
                box->button(stop ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (!closed && app.ProgresForm.isVisible()
                && app.ProgresForm.ProgressBar1->value() > 60) {
                closed = true;
                // As the window manager's close button does it; from the event loop, since the
                // question it brings runs a loop of its own.
                QTimer::singleShot(0, &w, [&w] { w.windowHandle()->close(); });
            } else if (app.InfoForm.isVisible()) {
                result = app.InfoForm.Label2->text();
                app.InfoForm.BitBtn1->click();
            }
        });
        driver.start();
        w.ButtonConnect->setFocus();
        // The import runs inside this click, so the checks below see its end state.
        w.ButtonConnect->click();
        QVERIFY(closed);
        QVERIFY(asked);
        QVERIFY(!w.importRunning());
        // With "No", all 200 readings arrive, the window and FtdiRS stay, and the settings file is
        // not yet written.
        if (!stop) {
            QCOMPARE(result, QStringLiteral("200 records read."));
            QVERIFY(w.isVisible());
            QVERIFY(w.FtdiRS);
            QVERIFY(!QFileInfo::exists(settings));
            // The keyboard focus is back on START, not in the "from:" date.
            QCOMPARE(w.focusWidget(), w.ButtonConnect);
        } else {
            QVERIFY(result.isEmpty());
            QTRY_VERIFY(!w.isVisible());
            QVERIFY(!w.FtdiRS);
            QVERIFY(!app.ProgresForm.isVisible());
            // Closing the window writes the settings file.
            QVERIFY(QFileInfo::exists(settings));
            // What was stored is whole: objects with all their readings, none half-stored.
            Database peer(QStringLiteral("peer"));
            peer.setDatabaseName(file.path());
            peer.open();
            const int objects = peerInt(peer, QStringLiteral("select count(*) from OBIEKTY"));
            const int readings = peerInt(peer, QStringLiteral("select count(*) from WYNIKI"));
            QVERIFY(objects >= 1 && objects < 5);
            // A multiple of 40 means only whole objects were stored.
            QVERIFY(readings % 40 == 0 && readings >= 40 && readings < 200);
        }
        driver.stop();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        setErrorPresenter({});
    }

    // The import waits at its result message, and the timer acts at that point: it tries START
    // twice, once by click and once by direct call, and checks that neither starts a new search
    // and that the commands are locked.
    void startButtonImportsAndLocksCommands()
    {
        QStringList errors;
        setErrorPresenter([&](QWidget*, const QString& m) { errors << m; });
        TestDatabase file;
        if (file.onServer())
            QSKIP("the window opens the database file in its own folder");
        THULData app(file.folder(), file.folder() + QStringLiteral("/Mervo.cfp"));
        auto clock = std::make_unique<ManualClock>();
        LoggerModel model = smallModel(2);
        auto usb = std::make_unique<SimulatedD2xx>(*clock);
        SimulatedD2xx* usbLog = usb.get();
        usb->addDevice("PPKH0042", model);
        app.MainUniTHULForm.setDeviceBackEnd(std::move(usb), std::move(clock));
        app.MainUniTHULForm.show();
        QTRY_VERIFY(app.MainUniTHULForm.databaseReady());

        bool lockedDuringImport = false;
        bool secondStartIgnored = false;
        QString shown;
        // The import lets timers run at its message points; this one answers the result message.
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, qApp, [&] {
            if (!app.InfoForm.isVisible())
                return;
            answer.stop();
            shown = app.InfoForm.Label2->text();
            // A second START while the first runs does nothing: no new search for loggers.
            int searches = int(usbLog->listQueryTimes().size());
            app.MainUniTHULForm.ButtonConnect->click();
            app.MainUniTHULForm.ButtonConnectClick();
            // An unchanged number of device-list queries means the second START did not search for
            // loggers again.
            secondStartIgnored = usbLog->listQueryTimes().size() == searches;
            lockedDuringImport = !app.MainUniTHULForm.ButtonConnect->isEnabled()
                && !app.MainUniTHULForm.actDelObject->isEnabled()
                && app.MainUniTHULForm.importRunning();
            app.InfoForm.BitBtn1->click();
        });
        answer.start();
        app.MainUniTHULForm.ButtonConnect->click();
        // Two objects of three readings give 6.
        QCOMPARE(shown, QStringLiteral("6 records read."));
        QVERIFY(lockedDuringImport);
        QVERIFY(secondStartIgnored);
        QVERIFY(app.MainUniTHULForm.ButtonConnect->isEnabled());
        QVERIFY(!app.ProgresForm.isVisible());
        QCOMPARE(app.MainUniTHULForm.LabSN->text(), QStringLiteral("KH000042"));
        QCOMPARE(app.MainUniTHULForm.LabFV->text(), QStringLiteral("1.07"));
        QCOMPARE(app.MainUniTHULForm.LabNazwa->text(), QStringLiteral("Tervix pro"));
        QCOMPARE(app.MainUniTHULForm.JvDBUGTempObjects->model()->rowCount(), 2);
        // The identity stays on display across timer ticks.
        app.MainUniTHULForm.Timer1Timer();
        QCOMPARE(app.MainUniTHULForm.LabSN->text(), QStringLiteral("KH000042"));

        // After a failed search the identity goes blank at the timer's next tick (every 3 s in
        // the program; shortened here so that no test waits seconds of real time).
        app.MainUniTHULForm.Timer1->start(20);
        usbLog->unplug("PPKH0042");
        app.MainUniTHULForm.ButtonConnect->click();
        QVERIFY(!app.MainUniTHULForm.FlagaJest);
        // After the failed search, the next tick sets the labels to a single space.
        QTRY_COMPARE_WITH_TIMEOUT(app.MainUniTHULForm.LabSN->text(), QStringLiteral(" "), 1000);
        QCOMPARE(app.MainUniTHULForm.LabFV->text(), QStringLiteral(" "));
        QVERIFY(errors.isEmpty());
        setErrorPresenter({});
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstImport a;
    TstImportWindow b;
    // Runs both classes even if the first fails, and OR-ing the results makes the exit code
    // non-zero if either class fails.
    return QTest::qExec(&a, argc, argv) | QTest::qExec(&b, argc, argv);
}
#include "tst_import.moc"
