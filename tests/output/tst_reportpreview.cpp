// The preview window offscreen: it opens at 100 % on page 1 with the page counter, pages move
// with the keys and the buttons, the export menu lists the exports, save and open keep the
// pages, and a missing template opens no window at all.
#include "output/MeasurementReport.h"
#include "output/preview/PreviewPageView.h"
#include "output/preview/ReportPreview.h"
#include "shell/ErrorBox.h"
#include "store/MeasurementStore.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Qt Test fixture for the preview window: init builds a fresh test database, store and report for
// every test and cleanup drops them, while m_program is filled once in initTestCase and shared by
// all tests as the program folder the report reads its files from.
class TstReportPreview : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<MeasurementStore> m_store;
    // Temporary folder that initTestCase fills with copies of the installed MervTHUL* files; only
    // missingTemplateOpensNothing points a report at a different, empty folder instead.
    QTemporaryDir m_program;
    // Built in init over m_store and m_program, so it holds a reference to the store and must be
    // destroyed first.
    std::unique_ptr<MeasurementReport> m_report;

    // One object with 85 marked results: three pages.
    void fill()
    {
        // Single object row with key 1; the result rows below refer to it through IDOB = 1.
        m_store->FDConnection1.exec(
            QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, "
                           "NAZWA_DEV, REZI1, REZI2) values (1, 14, 1, 'T1', 0, 1)"));
        // All 85 inserts run in one transaction on the store's own connection, so they commit
        // together; a QVERIFY failure here only returns from fill, and the test is still marked
        // failed.
        QSqlDatabase c = m_store->FDConnection1.connection();
        QVERIFY(c.transaction());
        QSqlQuery q(c);
        q.prepare(QStringLiteral(
            "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1, ?, ?, 1)"));
        // Readings are 600 s apart and rise by 0.1 each, from 20.0 at i = 0 to 28.4 at i = 84.
        for (int i = 0; i < 85; ++i) {
            q.bindValue(0, QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(600 * i));
            q.bindValue(1, 20.0 + i / 10.0);
            QVERIFY(q.exec());
        }
        QVERIFY(c.commit());
    }

    // showReportPreview runs the dialog modally and blocks, so code queued with a zero timer finds
    // the dialog here; the cast gives null when no modal widget is active or it is not a
    // ReportPreview.
    static ReportPreview* openPreview()
    {
        return qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
    }

private slots:
    void initTestCase()
    {
        // Fixes the default locale so the formatted texts compared below do not depend on the
        // machine's settings.
        QLocale::setDefault(QLocale::c());
        QDir installed(QStringLiteral(THUL_BIN_DIR));
        // QFile::copy fails on an existing target, which cannot happen here because m_program is a
        // new temporary folder for each run.
        for (const QString& f : installed.entryList({ QStringLiteral("MervTHUL*") }, QDir::Files))
            QVERIFY(QFile::copy(installed.filePath(f), m_program.filePath(f)));
    }

    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("preview"));
        m_store->openDatabase(m_file->path());
        m_store->openTables();
        // The folder is passed with a trailing slash; the missing-template message below shows the
        // file name appended right after it.
        m_report = std::make_unique<MeasurementReport>(
            *m_store, m_program.path() + u'/', [] { return 2; }, [] { return 0; });
    }

    void cleanup()
    {
        // Reset in reverse order of creation, because the report refers to the store and the store
        // to the database file.
        m_report.reset();
        m_store.reset();
        m_file.reset();
    }

    void opensAtHundredPercentAndNavigates()
    {
        fill();
        QStringList seen;
        bool checked = false;
        // The zero timer fires inside the modal dialog's own event loop, so these checks run while
        // the window is open; a failing QVERIFY only leaves the lambda, which is why the outer
        // test checks the checked flag.
        QTimer::singleShot(0, this, [&] {
            ReportPreview* preview = openPreview();
            QVERIFY(preview);
            PreviewPageView* view = preview->pageView();
            QCOMPARE(view->zoom(), 1.0);
            QCOMPARE(preview->report().pageCount(), 3);
            QCOMPARE(preview->currentPage(), 1);
            auto* counter = preview->findChild<QLabel*>(QStringLiteral("PageCount"));
            auto* pageBox = preview->findChild<QSpinBox*>(QStringLiteral("PageBox"));
            QCOMPARE(counter->text().trimmed(), QStringLiteral("/ 3"));
            QCOMPARE(pageBox->value(), 1);

            // Key clicks go to the focused view, so without focus the page keys would not reach
            // it.
            view->setFocus();
            QTest::keyClick(view, Qt::Key_PageDown);
            QCOMPARE(preview->currentPage(), 2);
            QCOMPARE(pageBox->value(), 2);
            // Ctrl+End jumps from page 2 to the last page, 3, and PageUp then steps back to 2.
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(preview->currentPage(), 3);
            QTest::keyClick(view, Qt::Key_PageUp);
            QCOMPARE(preview->currentPage(), 2);
            preview->findChild<QAction*>(QStringLiteral("actFirstPage"))->trigger();
            QCOMPARE(preview->currentPage(), 1);
            // Changing the spin box drives the view, just as the view drives the spin box above.
            pageBox->setValue(3);
            QCOMPARE(preview->currentPage(), 3);

            // One zoom step from 1.0 gives 1.25, which the zoom box shows as "125 %".
            preview->findChild<QAction*>(QStringLiteral("actZoomIn"))->trigger();
            QCOMPARE(view->zoom(), 1.25);
            auto* zoomBox = preview->findChild<QComboBox*>(QStringLiteral("ZoomBox"));
            QCOMPARE(zoomBox->currentText(), QStringLiteral("125 %"));

            auto* menu = preview->findChild<QMenu*>(QStringLiteral("ExportMenu"));
            // Texts are collected and compared only after the dialog has closed, in the test body.
            for (QAction* a : menu->actions())
                seen << a->text();
            QVERIFY(preview->findChild<QAction*>(QStringLiteral("actPageSetup"))->isEnabled());
            QAction* print = preview->findChild<QAction*>(QStringLiteral("actPrint"));
            QVERIFY(print->shortcut() == QKeySequence(QKeySequence::Print));
            // A printer, not the blank sheet of the style's file icon.
            const QImage blank
                = preview->style()->standardIcon(QStyle::SP_FileIcon).pixmap(32).toImage();
            QVERIFY(!print->icon().isNull());
            QVERIFY(print->icon().pixmap(32).toImage() != blank);
            checked = true;
            // Closing the dialog ends its event loop, so showReportPreview returns to the test.
            preview->reject();
        });
        showReportPreview(*m_report, nullptr);
        QVERIFY(checked);
        // Without added exports the menu lists only the built-in PDF entry.
        QCOMPARE(seen, QStringList { QStringLiteral("PDF file") });
    }

    void exportsAddedByOthersAreListed()
    {
        ReportExport text;
        text.title = QStringLiteral("Text file");
        text.suffix = QStringLiteral("txt");
        // A writer that does nothing is enough, because the test only reads the menu texts and
        // never triggers the action.
        text.write = [](const PreparedReport&, const QString&) {};
        // Registered before the window opens; the menu keeps the order, with the built-in PDF
        // first and this one after it.
        m_report->addExport(text);
        QStringList seen;
        QTimer::singleShot(0, this, [&] {
            ReportPreview* preview = openPreview();
            QVERIFY(preview);
            for (QAction* a : preview->findChild<QMenu*>(QStringLiteral("ExportMenu"))->actions())
                seen << a->text();
            preview->reject();
        });
        showReportPreview(*m_report, nullptr);
        QCOMPARE(seen, (QStringList { QStringLiteral("PDF file"), QStringLiteral("Text file") }));
    }

    void saveOpenAndExport()
    {
        fill();
        // Built directly, without the modal path, so save and open can be called on it
        // synchronously.
        ReportPreview preview;
        m_report->SetupReport();
        preview.setReport(m_report->prepareReport());
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("report.thrp"));
        preview.savePrepared(saved);
        QVERIFY(QFile::exists(saved));

        ReportPreview other;
        other.openPrepared(saved);
        QCOMPARE(other.report().pageCount(), 3);
        // Comparing the item count of the last page checks that the reload restored the content,
        // not only the number of pages.
        QCOMPARE(other.report().pages[2].items.size(), preview.report().pages[2].items.size());
        // A preview loaded from a file has page setup disabled, unlike the one opened through
        // showReportPreview in the first test.
        QVERIFY(!other.findChild<QAction*>(QStringLiteral("actPageSetup"))->isEnabled());

        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        // Export index 0 is the built-in PDF; the check reads the file's leading "%PDF-"
        // signature.
        other.exportTo(0, pdf);
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(5), QByteArray("%PDF-"));
    }

    void openBadFileShowsMessage()
    {
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.thrp"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("nonsense");
        f.close();
        ReportPreview preview;
        // Through the application's one error box, with the message alone.
        QStringList shown;
        // The presenter is replaced so no message box blocks the test; it must receive the preview
        // itself as its parent.
        setErrorPresenter([&](QWidget* parent, const QString& message) {
            QCOMPARE(parent, &preview);
            shown << message;
        });
        preview.openPrepared(bad);
        // The empty presenter is restored so later tests use the normal error box again.
        setErrorPresenter({});
        QCOMPARE(shown,
            QStringList { QStringLiteral("The file \"%1\" is not a prepared report or is damaged.")
                              .arg(bad) });
        // After the failed load the preview stays empty.
        QCOMPARE(preview.report().pageCount(), 0);
    }

    void missingTemplateOpensNothing()
    {
        QTemporaryDir empty;
        // Report pointed at an empty folder, so its template file cannot be found.
        MeasurementReport report(
            *m_store, empty.path() + u'/', [] { return 2; }, [] { return 0; });
        bool windowOpened = false;
        QTimer::singleShot(0, this, [&] {
            if (auto* p = openPreview()) {
                windowOpened = true;
                p->reject();
            }
        });
        // showReportPreview must throw before any window opens; the message names the expected
        // file path in that folder and gives the reason.
        try {
            showReportPreview(report, nullptr);
            QFAIL("no error");
        } catch (const ThulError& e) {
            QCOMPARE(e.message(),
                QStringLiteral(
                    "Cannot open file \"%1/MervTHULrep_deT.fr3\". No such file or directory")
                    .arg(empty.path()));
        }
        // Lets the zero timer fire after the exception, so the flag reports whether a preview
        // existed at that moment.
        QCoreApplication::processEvents();
        QVERIFY(!windowOpened);
    }
};

QTEST_MAIN(TstReportPreview)
#include "tst_reportpreview.moc"
