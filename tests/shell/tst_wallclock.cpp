// Readings inside the daylight-saving transition hours, from the logger through "START" into the
// database and back to every place that shows them (list, marking by date, report, text export,
// chart), in zones that have such hours.
#include "device/DeviceProtocol.h"
#include "device/SimulatedD2xx.h"
#include "dialogs/UnInfo.h"
#include "output/MeasurementReport.h"
#include "output/chart/ChartData.h"
#include "output/export/DataExports.h"
#include "shell/ErrorBox.h"
#include "shell/THULData.h"
#include "store/DisplayFormat.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"
#include "support/PeerQuery.h"
#include "support/ReportData.h"
#include "support/TestDatabase.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

namespace {

using Times = QList<QDateTime>;

// Sets or clears TZ and then calls tzset so the C library's local-time functions use the new zone
// at once; an empty value unsets TZ, so cleanup can put back a process that started with no TZ.
void setZone(const QByteArray& zone)
{
    if (zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

// Returns the whole file as UTF-8 text, or an empty string when it cannot be opened, so a missing
// export makes the later contains checks fail instead of throwing.
QString textFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Keeps the TZ value the process started with, and after every test function restores it, the C
// locale and the default error presenter, so one row's zone and locale cannot carry into the next
// row.
class TstWallClock : public QObject {
    Q_OBJECT

    QByteArray m_zone;

private slots:
    void initTestCase() { m_zone = qgetenv("TZ"); }
    void cleanup()
    {
        setZone(m_zone);
        QLocale::setDefault(QLocale::c());
        // Drops the capturing presenter, which refers to the errors list local to roundTrip and
        // would refer to a destroyed object once that function has returned.
        setErrorPresenter({});
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Times>("readings"); // the logger's clock, in its own order
        QTest::addColumn<QDate>("markDay"); // the day "Mark results by date" picks
        // The date-times are UTC so date() and time() return exactly the listed fields whatever
        // zone the test runs in; these fields are what the logger is given.
        auto at = [](int y, int mo, int d, int h, int mi, int s = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        // Spring: 02:00-02:59 does not exist locally; autumn: 02:00-02:59 happens twice.
        QTest::newRow("Warsaw") << QByteArray("Europe/Warsaw") << "de_DE"
                                << Times { at(2024, 3, 31, 1, 58), at(2024, 3, 31, 2, 0),
                                       at(2024, 3, 31, 2, 30), at(2024, 3, 31, 2, 59, 58),
                                       at(2024, 3, 31, 3, 0), at(2024, 10, 27, 1, 59),
                                       at(2024, 10, 27, 2, 10), at(2024, 10, 27, 2, 40),
                                       at(2024, 10, 27, 3, 5) }
                                << QDate(2024, 3, 31);
        // In New York the spring gap is 02:00-02:59 on 10 March and the repeated hour is
        // 01:00-01:59 on 3 November, so 02:30, 01:10 and 01:50 fall inside them; four readings
        // fall on 3 November, and in the Warsaw row five fall on 31 March.
        QTest::newRow("New York") << QByteArray("America/New_York") << "en_US"
                                  << Times { at(2024, 3, 10, 1, 59), at(2024, 3, 10, 2, 30),
                                         at(2024, 3, 10, 3, 1), at(2024, 11, 3, 0, 50),
                                         at(2024, 11, 3, 1, 10), at(2024, 11, 3, 1, 50),
                                         at(2024, 11, 3, 2, 20) }
                                  << QDate(2024, 11, 3);
    }

    // Sets the row's zone and locale and builds a simulated logger with one object whose readings
    // carry the row's times. It then presses connect on the main form over a fresh test database
    // and checks every shown copy of those times against the original fields.
    void roundTrip()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, locale);
        QFETCH(Times, readings);
        QFETCH(QDate, markDay);
        setZone(zone);
        QLocale::setDefault(QLocale(locale));
        QStringList errors;
        // Collects each message meant for an error box, so the last check can require that none
        // appeared and print them if any did.
        setErrorPresenter([&](QWidget*, const QString& m) { errors << m; });

        LoggerModel model;
        model.identity = LoggerModel::makeIdentity("000042", "1.07");
        SimObject probe;
        probe.number = 11;
        probe.name = "Komora";
        // Reading i gets serial i + 1 and value 200 + i, and its date and time are packed by the
        // protocol encoders from the UTC fields, that is from the logger's own clock.
        for (int i = 0; i < readings.size(); ++i)
            probe.measurements << SimMeasurement { quint32(i + 1),
                protocol::encodeDateWord(readings[i].date()),
                protocol::encodeTimeWord(readings[i].time()), qint16(200 + i) };
        model.objects << probe;

        TestDatabase file;
        QVERIFY(file.isValid());
        // The report step near the end prepares its report from the installed templates, which
        // must be in the database folder.
        QVERIFY(ReportData::copyInstalledTemplates(QStringLiteral(THUL_BIN_DIR), file.folder()));
        THULData app(file.folder(), file.folder() + QStringLiteral("/Mervo.cfp"));
        TMainUniTHULForm& w = app.MainUniTHULForm;
        auto clock = std::make_unique<ManualClock>();
        auto usb = std::make_unique<SimulatedD2xx>(*clock);
        usb->addDevice("PPKH0042", model);
        w.setDeviceBackEnd(std::move(usb), std::move(clock));
        w.show();
        // Polls, processing events, until the form reports its database ready or the default
        // timeout runs out.
        QTRY_VERIFY(w.databaseReady());

        // START, and the result message answered.
        QString result;
        // Fires every 10 ms while the connect click runs. The first time the info form is visible,
        // it stops itself, keeps the label text and presses the button, so the click can return.
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, qApp, [&] {
            if (!app.InfoForm.isVisible())
                return;
            answer.stop();
            result = app.InfoForm.Label2->text();
            app.InfoForm.BitBtn1->click();
        });
        answer.start();
        w.ButtonConnect->click();
        // The nine Warsaw readings give "9 records read." and the seven New York ones give "7
        // records read.".
        QCOMPARE(result, QStringLiteral("%1 records read.").arg(readings.size()));

        // Sorted by the database on the stored values: the logger's order, nothing merged.
        w.lists().RefreshResults(MeasurementLists::sortClause(QStringLiteral("DATACZAS"), true));
        DataSet& results = w.store().FDQWyniki;
        // Fetches every row before rowCount so the count covers the whole result.
        results.fetchAll();
        QCOMPARE(results.rowCount(), readings.size());
        QAbstractItemModel* list = w.JvDBUGTemp_details->model();
        for (int r = 0; r < readings.size(); ++r) {
            // Date and time are compared separately rather than as one QDateTime, so only the
            // stored wall-clock fields count, whatever time spec the query returns; a gap reading
            // that was shifted or made invalid fails here.
            const QDateTime stored = results.value(r, QStringLiteral("DATACZAS")).toDateTime();
            QVERIFY2(stored.isValid(), qPrintable(readings[r].toString()));
            QCOMPARE(stored.date(), readings[r].date());
            QCOMPARE(stored.time(), readings[r].time());
            QCOMPARE(list->index(r, 1).data().toString(), dateTimeText(readings[r]));
        }

        // Marking by date takes exactly the readings of that day, the ones in the odd hour too.
        w.lists().toggleObjectMark();
        w.dtpDataOd->setDate(markDay);
        w.dtpDataDo->setDate(markDay);
        w.btnSelectDate->click();
        Times marked;
        // The expected marks are derived by date alone: 5 for Warsaw on 31 March and 4 for New
        // York on 3 November.
        for (const QDateTime& t : readings) {
            if (t.date() == markDay)
                marked << t;
        }
        QCOMPARE(peerInt(file, QStringLiteral("select count(*) from WYNIKI where REZI1 = 1")),
            int(marked.size()));

        // The chart: one point per marked reading, in order, as far apart as the wall clock.
        const QVector<QPointF> points = ChartData::readMarkedPoints(w.store(), 0);
        // The x distance must equal the UTC msecsTo. For example, Warsaw 01:58 to 02:00 gives
        // 120000 and 02:59:58 to 03:00 gives 2000, so the gap hour is neither dropped nor
        // stretched. The x value is truncated to qint64 before comparing.
        QCOMPARE(points.size(), marked.size());
        for (int i = 1; i < points.size(); ++i)
            QCOMPARE(qint64(points[i].x() - points[0].x()), marked[0].msecsTo(marked[i]));

        // The report and the text export built from it show every marked reading as logged.
        const PreparedReport report = w.report()->setupAndPrepare();
        // Takes the text of every item named Memo8, page by page in order, so both count and order
        // are compared.
        QStringList cells;
        for (const PreparedPage& page : report.pages) {
            for (const PreparedItem& item : page.items) {
                if (item.objectName() == QLatin1String("Memo8"))
                    cells << item.text;
            }
        }
        QStringList expected;
        for (const QDateTime& t : marked)
            expected << t.toString(QStringLiteral("dd.MM.yyyy    hh:mm"));
        QCOMPARE(cells, expected);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("results.txt"));
        writeReport(ExportFormat::Text, report, path);
        const QString text = textFile(path);
        // The export is only searched for each cell, so order is not checked here.
        for (const QString& cell : expected)
            QVERIFY2(text.contains(cell), qPrintable(cell));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

private:
    // Opens a separate connection named "peer" on the same file and runs sql through it; the ::
    // prefix calls the free helper, not this static member again.
    static int peerInt(const TestDatabase& file, const QString& sql)
    {
        Database peer(QStringLiteral("peer"));
        peer.setDatabaseName(file.path());
        peer.open();
        return ::peerInt(peer, sql);
    }
};

QTEST_MAIN(TstWallClock)
#include "tst_wallclock.moc"
