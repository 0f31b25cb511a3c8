// The windows of the exports offscreen: the save dialogs as file dialogs (name, types, the last
// name offered again, the selected type returned, cancel), the plain text options, the export
// menu of the preview, and messages through the information dialog.
#include "ReportBuilder.h"

#include "dialogs/UnInfo.h"
#include "dialogs/UnProgres.h"
#include "output/MeasurementReport.h"
#include "output/export/ui/ExportDialogs.h"
#include "output/preview/ReportPreview.h"
#include "store/MeasurementStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Runs action on the modal dialog of type T once it shows; a dialog the action leaves open is
// rejected so that a failing test cannot hang.
template <class T> void whenModal(QObject* context, std::function<void(T*)> action)
{
    // The timer is parented to context, so an unanswered poll ends with the test object. Every 10
    // ms it looks for a visible modal dialog of type T.
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, action] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // The timer is stopped and queued for deletion before the action runs, so the action runs
        // at most once.
        poll->stop();
        poll->deleteLater();
        action(dialog);
        // Rejecting a dialog the action left open ends the modal loop that the caller is blocked
        // in.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

SaveDialog exportDialog()
{
    SaveDialog d;
    d.name = QStringLiteral("dlgSaveExport");
    // Types are given as description|pattern pairs. The chooser test expects them to appear as
    // "Microsoft Excel (*.xls)" and so on.
    d.filter = QStringLiteral("Microsoft Excel|*.xls|Open Office Calc|*.ods|Text file|*.txt");
    return d;
}

}

class TstExportDialogs : public QObject {
    Q_OBJECT

private slots:
    // The C locale keeps number and text formatting independent of the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void chooserOffersTypesAndReturnsTheSelectedOne()
    {
        QTemporaryDir dir;
        SaveDialog d = exportDialog();
        FileDialogChooser chooser(nullptr);
        QStringList filters;
        QString initialFilter;
        bool confirms = true;
        whenModal<QFileDialog>(this, [&](QFileDialog* dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("dlgSaveExport"));
            filters = dialog->nameFilters();
            initialFilter = dialog->selectedNameFilter();
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            // Picks the third type. filterIndex counts from 1, so the test expects 3 back.
            dialog->selectNameFilter(filters.value(2));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            // The name has no extension, so withDefaultExtension adds .txt from the selected type.
            edit->setText(dir.filePath(QStringLiteral("data")));
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(chooser.Execute(d));
        QCOMPARE(filters,
            (QStringList { QStringLiteral("Microsoft Excel (*.xls)"),
                QStringLiteral("Open Office Calc (*.ods)"), QStringLiteral("Text file (*.txt)") }));
        QCOMPARE(initialFilter, filters[0]);
        // The dialog must not ask before overwriting.
        QVERIFY(!confirms);
        QCOMPARE(d.filterIndex, 3);
        QCOMPARE(d.fileName, dir.filePath(QStringLiteral("data")));
        QCOMPARE(d.withDefaultExtension(d.fileName), dir.filePath(QStringLiteral("data.txt")));
    }

    void chooserOffersTheLastNameAgain()
    {
        QTemporaryDir dir;
        SaveDialog d = exportDialog();
        d.fileName = dir.filePath(QStringLiteral("old.ods"));
        // Index 2 means the second type, ODS, which the dialog should preselect together with the
        // old name.
        d.filterIndex = 2;
        FileDialogChooser chooser(nullptr);
        QStringList offered;
        QString filter;
        whenModal<QFileDialog>(this, [&](QFileDialog* dialog) {
            offered = dialog->selectedFiles();
            filter = dialog->selectedNameFilter();
            dialog->reject();
        });
        // Execute returns false when the dialog is rejected.
        QVERIFY(!chooser.Execute(d));
        QCOMPARE(offered.value(0), dir.filePath(QStringLiteral("old.ods")));
        QCOMPARE(filter, QStringLiteral("Open Office Calc (*.ods)"));
        // Cancel changes nothing.
        QCOMPARE(d.fileName, dir.filePath(QStringLiteral("old.ods")));
        QCOMPARE(d.filterIndex, 2);
    }

    void plainTextOptions()
    {
        // Built for a report of 5 pages, which becomes the spin boxes' maximum. With the range not
        // chosen, options() gives 0 for both pages and page breaks on.
        PlainTextOptionsDialog dialog(5);
        PlainText::Options o = dialog.options();
        QCOMPARE(o.fromPage, 0);
        QCOMPARE(o.toPage, 0);
        QVERIFY(o.pageBreaks);
        QVERIFY(!dialog.sbFromPage->isEnabled());
        dialog.rbPageRange->setChecked(true);
        QVERIFY(dialog.sbFromPage->isEnabled());
        dialog.sbToPage->setValue(3);
        // A start of 4 is past the end of 3, so the end moves up to 4.
        dialog.sbFromPage->setValue(4); // pulls the end along
        QCOMPARE(dialog.sbToPage->value(), 4);
        QCOMPARE(dialog.sbToPage->maximum(), 5);
        dialog.cbPageBreaks->setChecked(false);
        o = dialog.options();
        QCOMPARE(o.fromPage, 4);
        QCOMPARE(o.toPage, 4);
        QVERIFY(!o.pageBreaks);
    }

    void previewMenuAndPlainTextExport()
    {
        MeasurementStore store(QStringLiteral("dialogs"));
        MeasurementReport report(
            store, QStringLiteral("/nowhere/"), [] { return 0; }, [] { return 0; });
        // Registers the export actions. Their order gives the menu titles below and the indexes
        // that exportTo takes: 3 is the semicolon text and 4 the plain text.
        registerPreviewExports(report, nullptr);

        ReportBuilder b;
        // Two pages: T1 with one result on page 1, and T2 with one result on page 2, each page
        // with its own footer.
        b.newPage().title(10).heading(26, QStringLiteral("Probe: T1, Room"));
        b.result(43, QStringLiteral("05.07.2023    14:03"), QStringLiteral("21.5 °C"));
        b.footer(1, 2);
        b.newPage().heading(10, QStringLiteral("Probe: T2, Hall"));
        b.result(27, QStringLiteral("06.07.2023    09:00"), QStringLiteral("4.4 °C"));
        b.footer(2, 2);

        ReportPreview preview;
        preview.setExports(report.exports());
        preview.setReport(b.report);
        QStringList titles;
        for (QAction* a : preview.findChild<QMenu*>(QStringLiteral("ExportMenu"))->actions())
            titles << a->text();
        QCOMPARE(titles,
            (QStringList { QStringLiteral("PDF file"), QStringLiteral("Excel workbook"),
                QStringLiteral("OpenDocument spreadsheet"),
                QStringLiteral("Semicolon-separated text"), QStringLiteral("Plain text") }));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page2.txt"));
        // The options dialog opens inside exportTo, so its answer is arranged beforehand. Choosing
        // page 2 as the start should leave only page 2 in the file.
        whenModal<PlainTextOptionsDialog>(this, [](PlainTextOptionsDialog* options) {
            options->rbPageRange->setChecked(true);
            options->sbFromPage->setValue(2);
            options->accept();
        });
        preview.exportTo(4, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Page 2 has no title, so its heading is the first line.
        QVERIFY2(text.startsWith(QLatin1String("Probe: T2, Hall\r\n")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("T1")));
        QVERIFY(text.contains(QLatin1String("Page 2 / 2")));

        // Cancelling the options writes nothing.
        const QString cancelled = dir.filePath(QStringLiteral("cancelled.txt"));
        // A rejected options dialog must stop the export before any file is created.
        whenModal<PlainTextOptionsDialog>(
            this, [](PlainTextOptionsDialog* options) { options->reject(); });
        preview.exportTo(4, cancelled);
        QVERIFY(!QFile::exists(cancelled));

        // The data exports from the menu write the data rows only.
        const QString csv = dir.filePath(QStringLiteral("data.txt"));
        preview.exportTo(3, csv);
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        // The heading cell starts in column 1 and spans three of the four columns, which gives
        // ";text;;". A result puts the date across columns 0–1 and the temperature in column 2, so
        // its line ends after three fields. The degree sign appears as the UTF-8 bytes C2 B0.
        QCOMPARE(c.readAll(),
            QByteArray(";Probe: T1, Room;;\r\n05.07.2023    14:03;;21.5 \xc2\xb0"
                       "C\r\n;Probe: T2, Hall;;\r\n06.07.2023    09:00;;4.4 \xc2\xb0"
                       "C\r\n"));
    }

    void messagesThroughTheInformationDialog()
    {
        QWidget main;
        main.show();
        TInfoForm info(&main);
        // The view shows its messages through info, the form that the modal check below waits for.
        InfoFormExportView view(info);
        QString shown;
        whenModal<TInfoForm>(this, [&](TInfoForm* dialog) {
            shown = dialog->Label2->text();
            // Clicking the button closes the form, so DlgShow can return.
            dialog->BitBtn1->click();
        });
        view.DlgShow(QStringLiteral("No objects to report"));
        QCOMPARE(shown, QStringLiteral("No objects to report"));

        // Setting busy installs a wait cursor override, and clearing it removes the override
        // entirely, leaving none on the stack.
        view.setBusy(true);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        view.setBusy(false);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The export's progress in the import's progress window: the file's name instead of the
    // import's status line, which is back once the export is done.
    void progressInTheProgressWindow()
    {
        QWidget main;
        main.show();
        TInfoForm info(&main);
        TProgresForm progress(&main);
        // The import's label state is set first, so the test can see hideProgress restore exactly
        // this state.
        progress.LabSearch->show();
        progress.LabImport->hide();
        InfoFormExportView view(info, &progress);
        view.showProgress(QStringLiteral("report.pdf"));
        QVERIFY(progress.isVisible());
        QVERIFY(progress.LabExport->isVisible());
        QCOMPARE(progress.LabExport->text(), QStringLiteral("Saving report.pdf"));
        QVERIFY(!progress.LabSearch->isVisible());
        // The percentage goes straight to the bar as its value.
        view.setProgress(40);
        QCOMPARE(progress.ProgressBar1->value(), 40);
        view.hideProgress();
        QVERIFY(!progress.isVisible());
        QVERIFY(progress.LabExport->isHidden());
        QVERIFY(!progress.LabSearch->isHidden());
        QVERIFY(progress.LabImport->isHidden());
    }
};

QTEST_MAIN(TstExportDialogs)
#include "tst_exportdialogs.moc"
