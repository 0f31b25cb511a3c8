// The summary report from the main window, through the real widgets offscreen: the "Report"
// button keeps its place and its click, an arrow inside it (or a right click) offers both
// reports, and the measurement report's preview offers the summary as well.
#include "output/preview/ReportPreview.h"
#include "shell/ErrorBox.h"
#include "shell/THULData.h"
#include "store/MeasurementStore.h"
#include "support/ReportData.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The texts of the named objects in the preview's pages.
QStringList texts(const ReportPreview* preview, const QString& objectName)
{
    // Texts are gathered in page and item order across every page, so an item repeated on two
    // pages yields two entries, and the tests' whole-list comparisons then fail.
    QStringList out;
    for (const PreparedPage& page : preview->report().pages) {
        for (const PreparedItem& it : page.items) {
            if (it.objectName() == objectName)
                out.append(it.text);
        }
    }
    return out;
}

// The first visible top-level preview other than the one given is returned, or null if there is
// none. Passing the already open measurement preview lets the caller reach a second preview opened
// from it.
ReportPreview* activePreview(const ReportPreview* other = nullptr)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* p = qobject_cast<ReportPreview*>(w);
        if (p && p != other && p->isVisible())
            return p;
    }
    return nullptr;
}

} // namespace

// Each test fills a fresh database with one object, three readings and one limit row, then starts
// and shows the main window. Error messages are collected into m_errors instead of being shown,
// and they are checked after every action.
class TstSummaryWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<THULData> m_app;
    QStringList m_errors;

    TMainUniTHULForm& w() { return m_app->MainUniTHULForm; }

private slots:
    void initTestCase()
    {
        // The presenter is set once for the whole run. The lambda appends each message, and init
        // clears the list before every test.
        setErrorPresenter([this](QWidget*, const QString& m) { m_errors << m; });
    }

    void init()
    {
        m_errors.clear();
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        QVERIFY(ReportData::copyInstalledTemplates(QStringLiteral(THUL_BIN_DIR), m_file->folder()));
        Database db(QStringLiteral("fill"));
        db.setDatabaseName(m_file->path());
        db.open();
        ReportData::insertObject(db, 1, QStringLiteral("Probe 1"), QStringLiteral("Fridge"), 1, 0);
        QString error;
        // The readings 5.0, 9.5 and 4.0, checked against the LIMITY row of 2 to 8 below, put 9.5
        // above the upper limit, which is why the summary's verdict is expected to be FAIL.
        QVERIFY2(ReportData::insertResults(db, 1, { 5.0, 9.5, 4.0 }, 1,
                     QDateTime(QDate(2024, 5, 1), QTime(10, 0)), &error),
            qPrintable(error));
        db.exec(QStringLiteral("insert into LIMITY (IDOB, DOLNY, GORNY) values (1, 2, 8)"));
        // The application is built only after the data is written, so it opens an already filled
        // database.
        m_app = std::make_unique<THULData>(
            m_file->folder(), m_file->folder() + QStringLiteral("/Mervo.cfp"));
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QTRY_VERIFY(w().databaseReady());
    }

    void cleanup()
    {
        // The application goes first, so its hold on the database ends before the TestDatabase is
        // destroyed.
        m_app.reset();
        m_file.reset();
    }

    void buttonKeepsItsPlaceAndOffersBothReports()
    {
        // The button's place is checked to the pixel, so adding the arrow must not move or resize
        // it.
        QCOMPARE(w().btnRaport->geometry(), QRect(615, 82, 225, 40));
        QToolButton* arrow = w().btnRaportMenu;
        // The arrow is a child lying inside the button, so a click on the rest of the button still
        // reaches the button itself.
        QVERIFY(arrow && arrow->parentWidget() == w().btnRaport);
        QVERIFY(w().btnRaport->rect().contains(arrow->geometry()));
        QCOMPARE(w().PopReport->actions(),
            QList<QAction*>({ w().actReportMeasurement, w().actReportSummary }));
        QTest::mouseClick(arrow, Qt::LeftButton);
        QTRY_VERIFY(w().PopReport->isVisible());
        // The menu is hidden again so that it cannot linger into the next test.
        w().PopReport->hide();
    }

    void summaryFromTheMenu()
    {
        QStringList verdicts, probes;
        // The timer is set before trigger, so the lambda runs from events processed while the
        // preview is open. It reads the texts and rejects the preview, and both lists are filled
        // by the time trigger returns and the comparisons run.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(activePreview());
            ReportPreview* p = activePreview();
            verdicts = texts(p, QStringLiteral("MemoVerdict"));
            probes = texts(p, QStringLiteral("MemoProbe"));
            p->reject();
        });
        w().actReportSummary->trigger();
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
        QCOMPARE(probes, QStringList { QStringLiteral("Probe: Probe 1, Fridge") });
        QCOMPARE(verdicts, QStringList { QStringLiteral("Verdict: FAIL") });
    }

    void summaryFromTheMeasurementPreview()
    {
        // A plain click still previews the measurement report; its tool bar opens the summary.
        QStringList measurementTitle, summaryTitle;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(activePreview());
            ReportPreview* measurement = activePreview();
            measurementTitle = texts(measurement, QStringLiteral("Memo1"));
            QAction* summary = measurement->findChild<QAction*>(QStringLiteral("actSummaryReport"));
            QVERIFY(summary);
            // The nested timer copies measurement, because the outer lambda's local variable is
            // gone once that lambda returns. activePreview(measurement) skips the measurement
            // preview, which is still visible.
            QTimer::singleShot(0, this, [&, measurement] {
                QTRY_VERIFY(activePreview(measurement));
                ReportPreview* s = activePreview(measurement);
                summaryTitle = texts(s, QStringLiteral("Memo1"));
                s->reject();
            });
            // The summary is triggered while the measurement preview is still open, and the
            // measurement preview is closed only afterwards.
            summary->trigger();
            measurement->reject();
        });
        QTest::mouseClick(w().btnRaport, Qt::LeftButton);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
        QCOMPARE(measurementTitle, QStringList { QStringLiteral("Measurement results") });
        QCOMPARE(summaryTitle, QStringList { QStringLiteral("Summary report") });
    }
};

// QTEST_MAIN makes a full QApplication, which these widget tests need.
QTEST_MAIN(TstSummaryWindow)
#include "tst_summarywindow.moc"
