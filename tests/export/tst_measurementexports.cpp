// "Export to PDF" and "Export data" over a real database and the installed templates: the order
// of the steps and messages, the selected file type deciding the format, the default extension,
// the last name offered again, and every written file read back.
#include "SpreadsheetReaders.h"

#include "localization/DesignedLexicon.h"
#include "output/MeasurementReport.h"
#include "output/export/MeasurementExports.h"
#include "store/MeasurementStore.h"
#include "support/ReportData.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString InstalledFolder = QStringLiteral(THUL_BIN_DIR);

// The user's answers to the save dialogs, given in advance; records what each dialog offered.
class ScriptedChooser : public SaveFileChooser {
public:
    struct Answer {
        bool ok = true;
        QString fileName;
        int filterIndex = 1;
    };
    QVector<Answer> answers;
    QVector<SaveDialog> offered;

    // Records a copy of the dialog before answering, so a test can see which name and file type
    // the export prefilled. Answers are used in the order they were queued. An extra, unplanned
    // dialog throws instead of returning a guess. On a cancel the dialog is left untouched and
    // false is returned, so any earlier name stays in it.
    bool Execute(SaveDialog& dialog) override
    {
        offered.append(dialog);
        if (answers.isEmpty())
            throw std::logic_error("no answer left for the save dialog");
        const Answer a = answers.takeFirst();
        if (!a.ok)
            return false;
        dialog.fileName = a.fileName;
        dialog.filterIndex = a.filterIndex;
        return true;
    }
};

// Takes the place of the window and records every call. busy goes up on setBusy(true) and down on
// setBusy(false), so 0 after an export means the calls were balanced. busyCalls counts both kinds,
// so 0 proves busy state was never touched.
class RecordingView : public ExportView {
public:
    QStringList messages;
    int busy = 0;
    int busyCalls = 0;
    QStringList progressShownFor;
    QVector<int> percents;
    int progressHidden = 0;
    void DlgShow(const QString& message) override { messages.append(message); }
    void setBusy(bool on) override
    {
        busy += on ? 1 : -1;
        ++busyCalls;
    }
    void showProgress(const QString& fileName) override { progressShownFor.append(fileName); }
    void setProgress(int percent) override { percents.append(percent); }
    void hideProgress() override { ++progressHidden; }
};

// Returns an empty array when the file is missing or cannot be opened, so callers check content
// rather than existence.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Drops the final two characters, the trailing CRLF, before splitting, so "a\r\nb\r\n" gives ["a",
// "b"] with no empty last entry. An empty or unreadable file gives an empty list.
QStringList textLines(const QString& path)
{
    const QString text = QString::fromUtf8(readAll(path));
    if (text.isEmpty())
        return {};
    return text.chopped(2).split(QStringLiteral("\r\n"));
}

// Waits up to 60 seconds and returns only standard output decoded as UTF-8. The exit code and
// standard error are ignored, and a program that cannot start yields an empty string.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}

// init() builds a fresh database, store, temporary folders, report and exports for each test
// function, so no test sees another's rows, files or dialog history.
class TstMeasurementExports : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<MeasurementStore> m_store;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_out;
    std::unique_ptr<MeasurementReport> m_report;
    std::unique_ptr<MeasurementExports> m_exports;
    ScriptedChooser m_chooser;
    RecordingView m_view;
    DesignedLexicon m_lexicon;
    // m_language, m_scale, m_excel and m_calc are read through lambdas at export time, so a test
    // may change them after init and the next click sees the new value. A scale of 1 gives
    // Fahrenheit in these tests.
    int m_language = 0;
    int m_scale = 0;
    bool m_excel = true;
    bool m_calc = true;
    // Reset to 1 in init, so the first object each test adds has id 1. typedSheets relies on this
    // when it gives object 1 its serial number.
    int m_nextObject = 1;

    QString out(const QString& name) const { return m_out->filePath(name); }

    // Returns the new id so it can be passed straight to addResults. longName is a QVariant so a
    // test could store a null name.
    int addObject(const QString& dev, const QVariant& longName, int marked, int order = 0)
    {
        int id = m_nextObject++;
        ReportData::insertObject(m_store->FDConnection1, id, dev, longName, marked, order);
        return id;
    }

    // Every reading of one call is stored against the same base time, 2023-07-05 14:03. The
    // expected exports show the second reading at 14:13, so readings are taken as ten minutes
    // apart. A failed insert fails the test with the database error text.
    void addResults(int object, const QVector<double>& celsius, int marked = 1)
    {
        QString error;
        QVERIFY2(ReportData::insertResults(m_store->FDConnection1, object, celsius, marked,
                     QDateTime(QDate(2023, 7, 5), QTime(14, 3)), &error),
            qPrintable(error));
    }

    // Two marked objects with marked results, one marked object without, one unmarked.
    void addSampleData()
    {
        // The semicolon in T1's name and the quotes in T2's name test quoting in the text export.
        // T3's readings are unmarked and T4 itself is unmarked, so neither should appear in the
        // report rows.
        addResults(addObject(QStringLiteral("T1"), QStringLiteral("Cold room; north"), 1, 0),
            { 21.5, -0.5 });
        addResults(addObject(QStringLiteral("T2"), QStringLiteral("Store \"B\""), 1, 1), { 20.0 });
        addResults(addObject(QStringLiteral("T3"), QStringLiteral("Hall"), 1, 2), { 5.0 }, 0);
        addResults(addObject(QStringLiteral("T4"), QStringLiteral("Not marked"), 0, 3), { 7.0 });
    }

    // Queues one answer for the next save dialog. filterIndex is 1-based in the dialog's type
    // order, and ok false means the user cancelled.
    void answer(const QString& name, int filterIndex = 1, bool ok = true)
    {
        m_chooser.answers.append({ ok, name, filterIndex });
    }

    // Hidden files are listed too, so a stray temporary file left by a failed write would still
    // show up.
    QStringList filesWritten() const
    {
        return QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        // Fixes the default locale to C so numbers are written with a dot, whatever the machine's
        // settings.
        QLocale::setDefault(QLocale::c());
        // The installed English template must exist before any test runs. Each init copies the
        // installed templates into a fresh program folder.
        QVERIFY(QFile::exists(InstalledFolder + QStringLiteral("/MervTHULrep_enT.fr3")));
    }

    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("exports"));
        m_store->openDatabase(m_file->path());
        m_store->openTables();
        m_program = std::make_unique<QTemporaryDir>();
        m_out = std::make_unique<QTemporaryDir>();
        QVERIFY(ReportData::copyInstalledTemplates(InstalledFolder, m_program->path()));
        m_language = 0;
        m_scale = 0;
        m_excel = m_calc = true;
        m_nextObject = 1;
        // Reassigned in place rather than recreated, since m_exports receives these members by
        // reference and they must stay at the same address.
        m_chooser = ScriptedChooser();
        m_view = RecordingView();
        // The program folder is passed with a trailing slash. missingTemplateComesFirst expects
        // the template path to be built from it.
        m_report = std::make_unique<MeasurementReport>(
            *m_store, m_program->path() + QLatin1Char('/'), [this] { return m_language; },
            [this] { return m_scale; });
        // A fixed clock keeps any date the report prints the same on every run.
        m_report->frxReport1.setClock([] { return QDateTime(QDate(2024, 3, 9), QTime(8, 30)); });
        m_exports = std::make_unique<MeasurementExports>(
            *m_report, *m_store, m_chooser, m_view,
            [this](int item) { return m_lexicon.GetItem(item); }, [this] { return m_excel; },
            [this] { return m_calc; });
    }

    // Torn down in dependency order: the exports refer to the report and store, the report to the
    // store, and the store has the database file open. The temporary folders are replaced by the
    // next init.
    void cleanup()
    {
        m_exports.reset();
        m_report.reset();
        m_store.reset();
        m_file.reset();
    }

    // The PDF dialog offers a single file type. The export dialog's indexes are 1-based, 1 Excel,
    // 2 Calc and 3 text, and an index past the end (4) gives no extension.
    void dialogs()
    {
        QCOMPARE(m_exports->dlgSavePDF.name, QStringLiteral("dlgSavePDF"));
        QCOMPARE(m_exports->dlgSavePDF.fileTypes().size(), 1);
        QCOMPARE(m_exports->dlgSavePDF.defaultExtension(1), QStringLiteral("pdf"));
        const SaveDialog& d = m_exports->dlgSaveExport;
        QCOMPARE(d.name, QStringLiteral("dlgSaveExport"));
        const auto types = d.fileTypes();
        QCOMPARE(types.size(), 3);
        QCOMPARE(types[0].first, QStringLiteral("Microsoft Excel"));
        QCOMPARE(types[1].first, QStringLiteral("Open Office Calc"));
        QCOMPARE(types[2].first, QStringLiteral("Text file"));
        QCOMPARE(d.defaultExtension(1), QStringLiteral("xls"));
        QCOMPARE(d.defaultExtension(2), QStringLiteral("ods"));
        QCOMPARE(d.defaultExtension(3), QStringLiteral("txt"));
        QCOMPARE(d.defaultExtension(4), QString());
    }

    // The filter's extension is added only when the file name's last part has none; a trailing dot
    // counts as none. A dot in a folder name is ignored, and any extension the user typed is kept
    // even if it differs from the filter's.
    void defaultExtension_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension, Excel") << 1 << "data"
                                             << "data.xls";
        QTest::newRow("no extension, Calc") << 2 << "data"
                                            << "data.ods";
        QTest::newRow("no extension, text") << 3 << "data"
                                            << "data.txt";
        QTest::newRow("trailing dot") << 3 << "data."
                                      << "data.txt";
        QTest::newRow("own extension kept") << 3 << "data.xls"
                                            << "data.xls";
        QTest::newRow("dotted folder") << 3 << "v1.2/data"
                                       << "v1.2/data.txt";
    }
    void defaultExtension()
    {
        QFETCH(int, filterIndex);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        SaveDialog d = m_exports->dlgSaveExport;
        d.filterIndex = filterIndex;
        QCOMPARE(d.withDefaultExtension(typed), written);
    }

    // The name is answered without an extension, so the file is written as report.pdf. busy back
    // at 0 with busyCalls above 0 means the view was set busy and released again.
    void pdfOfTheReport()
    {
        addSampleData();
        answer(out(QStringLiteral("report")));
        m_exports->btnExportPDFClick();
        const QString path = out(QStringLiteral("report.pdf"));
        QCOMPARE(filesWritten(), QStringList { QStringLiteral("report.pdf") });
        QVERIFY(m_view.messages.isEmpty());
        QCOMPARE(m_view.busy, 0);
        QVERIFY(m_view.busyCalls > 0);
        // Both pdfinfo and pdftotext are used; the check looks for pdftotext only.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        const QString info = run(QStringLiteral("pdfinfo"), { path });
        QVERIFY2(
            info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        QVERIFY(
            info.contains(QRegularExpression(QStringLiteral("Title:\\s+Measurement results\\n"))));
        // The author field may be missing or present but empty; any author text fails.
        QVERIFY(!info.contains(QLatin1String("Author:"))
            || info.contains(QRegularExpression(QStringLiteral("Author:\\s*\\n"))));
        const QString text = run(
            QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
        QVERIFY2(text.contains(QLatin1String("Probe: T1, Cold room; north")), qPrintable(text));
        // Minus half a degree is printed without a leading zero, as "-.5".
        QVERIFY(text.contains(QStringLiteral("-.5 °C")));
        QVERIFY(text.contains(QLatin1String("Page 1 / 1")));
        // T3 has no marked readings and T4 is not marked, so neither may appear in the PDF.
        QVERIFY(!text.contains(QLatin1String("T3")));
        QVERIFY(!text.contains(QLatin1String("T4")));
    }

    // No object marked: the PDF still holds the title-only page.
    void pdfWithoutMarkedObjects()
    {
        answer(out(QStringLiteral("empty.pdf")));
        m_exports->btnExportPDFClick();
        QVERIFY(m_view.messages.isEmpty());
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        const QString text = run(
            QStringLiteral("pdftotext"), { out(QStringLiteral("empty.pdf")), QStringLiteral("-") });
        QVERIFY(text.contains(QLatin1String("Measurement results")));
        QVERIFY(!text.contains(QLatin1String("Probe:")));
    }

    // A cancel in either dialog must stop the export before anything is prepared: no template
    // loaded, the objects query not opened, no message, no file and no busy call.
    void cancelLoadsNothing()
    {
        addSampleData();
        answer(QString(), 1, false);
        m_exports->btnExportPDFClick();
        answer(QString(), 3, false);
        m_exports->btnExportXLSClick();
        QVERIFY(m_report->frxReport1.isEmpty());
        QVERIFY(!m_store->FDQfrxObiekty.isOpen());
        QVERIFY(m_view.messages.isEmpty());
        QVERIFY(filesWritten().isEmpty());
        QCOMPARE(m_view.busyCalls, 0);
    }

    // Each object gives a header line: an empty first field, the quoted title with inner quotes
    // doubled, then two empty fields. Each of its marked readings gives a line with date and time,
    // an empty field and the temperature. Only T1's two readings and T2's one appear, so there are
    // 5 lines.
    void semicolonText()
    {
        addSampleData();
        answer(out(QStringLiteral("data")), 3);
        m_exports->btnExportXLSClick();
        QVERIFY(m_view.messages.isEmpty());
        const QStringList lines = textLines(out(QStringLiteral("data.txt")));
        const QStringList expected {
            QStringLiteral(";\"Probe: T1, Cold room; north\";;"),
            QStringLiteral("05.07.2023    14:03;;21.5 °C"),
            QStringLiteral("05.07.2023    14:13;;-.5 °C"),
            QStringLiteral(";\"Probe: T2, Store \"\"B\"\"\";;"),
            QStringLiteral("05.07.2023    14:03;;20.0 °C"),
        };
        QCOMPARE(lines, expected);
        QVERIFY(readAll(out(QStringLiteral("data.txt"))).endsWith("\r\n"));
    }

    void fahrenheitTexts()
    {
        addSampleData();
        m_scale = 1;
        answer(out(QStringLiteral("f.txt")), 3);
        m_exports->btnExportXLSClick();
        const QStringList lines = textLines(out(QStringLiteral("f.txt")));
        QCOMPARE(lines.value(1), QStringLiteral("05.07.2023    14:03;;70.7 °F"));
        QCOMPARE(lines.value(2), QStringLiteral("05.07.2023    14:13;;31.1 °F"));
        QCOMPARE(lines.value(4), QStringLiteral("05.07.2023    14:03;;68.0 °F"));
    }

    // The chosen type decides the format: with the text type selected, a name ending in .xls still
    // gets semicolon text, and the name is kept as typed.
    void textSelectedWinsOverTypedExtension()
    {
        addSampleData();
        answer(out(QStringLiteral("data.xls")), 3);
        m_exports->btnExportXLSClick();
        const QByteArray bytes = readAll(out(QStringLiteral("data.xls")));
        QVERIFY(bytes.startsWith(";\"Probe: T1"));
        QCOMPARE(filesWritten(), QStringList { QStringLiteral("data.xls") });
    }

    // A marked object exists, so there is no refusal message, but without marked readings the text
    // file is created with zero bytes.
    void markedObjectsWithoutMarkedResultsGiveEmptyFile()
    {
        addResults(addObject(QStringLiteral("T3"), QStringLiteral("Hall"), 1), { 5.0 }, 0);
        answer(out(QStringLiteral("none.txt")), 3);
        m_exports->btnExportXLSClick();
        QVERIFY(m_view.messages.isEmpty());
        QVERIFY(QFile::exists(out(QStringLiteral("none.txt"))));
        QCOMPARE(QFileInfo(out(QStringLiteral("none.txt"))).size(), 0);
    }

    // The missing-object message wins over a missing Excel, as the second row shows. Text export
    // needs neither Excel nor Calc.
    void refusals_data()
    {
        QTest::addColumn<bool>("objects");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<bool>("excel");
        QTest::addColumn<bool>("calc");
        QTest::addColumn<QString>("message");
        QTest::newRow("no object, text") << false << 3 << true << true << "No objects to report";
        QTest::newRow("no object before no Excel")
            << false << 1 << false << false << "No objects to report";
        QTest::newRow("no Excel") << true << 1 << false << true
                                  << "Microsoft Office Excel not installed";
        QTest::newRow("no Calc") << true << 2 << true << false << "Open Office Calc  not installed";
    }
    void refusals()
    {
        QFETCH(bool, objects);
        QFETCH(int, filterIndex);
        QFETCH(bool, excel);
        QFETCH(bool, calc);
        QFETCH(QString, message);
        if (objects)
            addSampleData();
        else
            addObject(QStringLiteral("T9"), QStringLiteral("unmarked"), 0);
        m_excel = excel;
        m_calc = calc;
        answer(out(QStringLiteral("data")), filterIndex);
        m_exports->btnExportXLSClick();
        // Exactly one message is shown, and nothing is written.
        QCOMPARE(m_view.messages, QStringList { message });
        QVERIFY(filesWritten().isEmpty());
        // The template was loaded before the test.
        QVERIFY(!m_report->frxReport1.isEmpty());
        QCOMPARE(m_view.busy, 0);
    }

    void missingTemplateComesFirst()
    {
        // With the template gone, the template error must come before the Excel check: Excel is
        // switched off, yet no "not installed" message appears.
        QVERIFY(QFile::remove(m_program->filePath(QStringLiteral("MervTHULrep_enT.fr3"))));
        m_excel = false;
        answer(out(QStringLiteral("data")), 1);
        try {
            m_exports->btnExportXLSClick();
            QFAIL("no error");
        } catch (const ThulError& e) {
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("Cannot open file \"%1")
                             .arg(m_program->filePath(QStringLiteral("MervTHULrep_enT.fr3")))),
                qPrintable(e.message()));
        }
        QVERIFY(m_view.messages.isEmpty());
        answer(out(QStringLiteral("report.pdf")));
        // The PDF export fails on the same missing template, and neither failure leaves a file or
        // the view stuck busy.
        QVERIFY_THROWS_EXCEPTION(ThulError, m_exports->btnExportPDFClick());
        QVERIFY(filesWritten().isEmpty());
        QCOMPARE(m_view.busy, 0);
    }

    // After saving as Calc, the next dialog is offered the same name and filter 2, even though
    // that dialog is then cancelled. The PDF dialog keeps its own, still empty, name.
    void lastNameOfferedAgain()
    {
        addSampleData();
        answer(out(QStringLiteral("first")), 2);
        m_exports->btnExportXLSClick();
        answer(QString(), 1, false);
        m_exports->btnExportXLSClick();
        QCOMPARE(m_chooser.offered.size(), 2);
        QCOMPARE(m_chooser.offered[1].fileName, out(QStringLiteral("first")));
        QCOMPARE(m_chooser.offered[1].filterIndex, 2);
        // A cancelled dialog keeps the last name.
        QCOMPARE(m_exports->dlgSaveExport.fileName, out(QStringLiteral("first")));
        QVERIFY(m_exports->dlgSavePDF.fileName.isEmpty());
    }

    // An OpenDocument archive must have "mimetype" as its first entry. The report sheet holds 5
    // rows: two object headers and three readings.
    void odsOfTheReport()
    {
        addSampleData();
        answer(out(QStringLiteral("data")), 2);
        m_exports->btnExportXLSClick();
        const readers::OdsArchive zip(readAll(out(QStringLiteral("data.ods"))));
        QCOMPARE(zip.names.value(0), QStringLiteral("mimetype"));
        const readers::OdsContent c(zip.files.value(QStringLiteral("content.xml")));
        // The report's page, then "Summary" and "Readings".
        QCOMPARE(c.sheets.size(), 3);
        const auto& rows = c.sheets[0].rows;
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0].value(1), QStringLiteral("Probe: T1, Cold room; north"));
        QCOMPARE(rows[2].value(0), QStringLiteral("05.07.2023    14:13"));
        QCOMPARE(rows[2].value(2), QStringLiteral("-.5 °C"));
        QCOMPARE(rows[3].value(1), QStringLiteral("Probe: T2, Store \"B\""));
        // The title cell's style, looked up in the style table, must have a background.
        QVERIFY(!c.backgrounds.value(c.sheets[0].styles[0].value(1)).isEmpty());
    }

    // Cells are keyed as (row, column). 8 filled cells are 2 headers plus 3 readings of 2 cells
    // each, the time in column 0 and the temperature in column 2.
    void xlsOfTheReport()
    {
        addSampleData();
        answer(out(QStringLiteral("data.xls")), 1);
        m_exports->btnExportXLSClick();
        const readers::Workbook wb
            = readers::Workbook::fromFile(readAll(out(QStringLiteral("data.xls"))));
        QCOMPARE(wb.sheets.size(), 3);
        const auto& s = wb.sheets[0];
        QCOMPARE(s.cells.value({ 0, 1 }), QStringLiteral("Probe: T1, Cold room; north"));
        QCOMPARE(s.cells.value({ 1, 0 }), QStringLiteral("05.07.2023    14:03"));
        QCOMPARE(s.cells.value({ 1, 2 }), QStringLiteral("21.5 °C"));
        QCOMPARE(s.cells.value({ 4, 2 }), QStringLiteral("20.0 °C"));
        QCOMPARE(s.cells.size(), 8);
        // Column widths from the layout: the date column is the widest of the result columns.
        QVERIFY(s.columnWidths.value(1) > s.columnWidths.value(2));
    }

    void typedSheets_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<int>("scale");
        QTest::newRow("xls Celsius") << 1 << 0;
        QTest::newRow("xls Fahrenheit") << 1 << 1;
        QTest::newRow("ods Celsius") << 2 << 0;
        QTest::newRow("ods Fahrenheit") << 2 << 1;
    }

    // "Summary" and "Readings" after the report's rows: numbers as numbers, times as dates, in
    // the scale the report shows, read back from the file.
    void typedSheets()
    {
        QFETCH(int, filterIndex);
        QFETCH(int, scale);
        addSampleData();
        // Gives object 1 (T1) the serial number expected in the summary's column 3; T2 gets none
        // and stays empty.
        m_store->FDConnection1.exec(
            QStringLiteral("execute procedure P_REJESTRATOR_OBIEKTU(1, 'PP7788')"));
        m_scale = scale;
        const bool f = scale == 1;
        // Turns a Celsius value into the scale in use, e.g. 21.5 becomes 70.7 for Fahrenheit and
        // stays 21.5 otherwise.
        auto t = [f](double c) { return f ? c * 1.8 + 32 : c; };
        answer(out(QStringLiteral("typed")), filterIndex);
        m_exports->btnExportXLSClick();

        // A cell as (kind, value): "n" numbers, "d" dates (ISO), "s" texts, "" empty.
        using Cell = std::pair<QString, QVariant>;
        // The readers capture wb and ods by reference. Both optionals live until the end of the
        // test, so the lambdas stay valid through the checks.
        std::function<Cell(int sheet, int row, int column)> cell;
        QStringList names;
        std::optional<readers::Workbook> wb;
        std::optional<readers::OdsContent> ods;
        if (filterIndex == 1) {
            wb.emplace(readers::Workbook::fromFile(readAll(out(QStringLiteral("typed.xls")))));
            for (const auto& sheet : wb->sheets)
                names.append(sheet.name);
            cell = [&wb](int sheet, int row, int column) -> Cell {
                const auto& s = wb->sheets[sheet];
                if (s.numbers.contains({ row, column })) {
                    const double v = s.numbers.value({ row, column });
                    // An XLS date is a number; a number whose format contains "yyyy" is read as a
                    // date, any other number as a plain number.
                    if (wb->formatOf(s, row, column).contains(QStringLiteral("yyyy"))) {
                        // The value counts days from 1899-12-30 and is rounded to whole
                        // milliseconds, so a float error cannot turn 14:03:00 into 14:02:59.999.
                        // Example: 45112.5 gives 2023-07-05T12:00:00. chopped(1) removes the "Z"
                        // that the UTC ISO string ends with.
                        const qint64 ms = qRound64(v * 86400000.0);
                        return { QStringLiteral("d"),
                            QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                                .addMSecs(ms)
                                .toString(Qt::ISODate)
                                .chopped(1) };
                    }
                    return { QStringLiteral("n"), v };
                }
                if (s.cells.contains({ row, column }))
                    return { QStringLiteral("s"), s.cells.value({ row, column }) };
                return { QString(), QVariant() };
            };
        } else {
            const readers::OdsArchive zip(readAll(out(QStringLiteral("typed.ods"))));
            ods.emplace(zip.files.value(QStringLiteral("content.xml")));
            for (const auto& sheet : ods->sheets)
                names.append(sheet.name);
            cell = [&ods](int sheet, int row, int column) -> Cell {
                const auto& s = ods->sheets[sheet];
                // A cell with no recorded type comes back as an empty string, so an empty cell
                // reads as kind "".
                const QString type = s.types.value(row).value(column);
                if (type == u"float")
                    return { QStringLiteral("n"), s.values[row][column].toDouble() };
                if (type == u"date") {
                    // Shown as a date: the cell's style has a date style.
                    const QString style = s.styles[row][column];
                    // A date-typed cell counts as a date only if its style's data style is a date
                    // style. Otherwise it gets a kind that can never match, so the check fails
                    // with that text.
                    if (!ods->dateStyles.contains(ods->dataStyles.value(style)))
                        return { QStringLiteral("date without a date style"), QVariant() };
                    return { QStringLiteral("d"), s.values[row][column] };
                }
                if (type == u"string")
                    return { QStringLiteral("s"), s.rows[row][column] };
                return { QString(), QVariant() };
            };
        }
        // Sheet 0 is the report's own page, whose name is not checked.
        QCOMPARE(
            names.mid(1), QStringList({ QStringLiteral("Summary"), QStringLiteral("Readings") }));

        auto number = [](double v) { return Cell { QStringLiteral("n"), v }; };
        auto text = [](const char* v) {
            return Cell { QStringLiteral("s"), QString::fromUtf8(v) };
        };
        auto date = [](const char* v) {
            return Cell { QStringLiteral("d"), QString::fromUtf8(v) };
        };
        // Kinds must match first. Numbers are compared fuzzily after adding 1 to both, because
        // qFuzzyCompare never accepts a value against 0.
        auto same = [](const Cell& a, const Cell& b) {
            if (a.first != b.first)
                return false;
            if (a.first == u"n")
                return qFuzzyCompare(1.0 + a.second.toDouble(), 1.0 + b.second.toDouble());
            return a.second == b.second;
        };
        struct Expect {
            int sheet, row, column;
            Cell value;
        };
        // Summary row 1 is T1: 2 readings, -0.5 at 14:13, 21.5 at 14:03 and 10.5 in column 12, the
        // mean of the two. In Fahrenheit that mean is t(10.5) = 50.9, the mean of 70.7 and 31.1.
        // Row 4 is empty because T4 is not marked. In Readings, T1's two readings come first, then
        // T2's; T3 has none, so row 4 is empty.
        const QVector<Expect> expected = {
            { 1, 0, 0, text("index") },
            { 1, 0, 8, text("min") },
            { 1, 1, 0, number(1) },
            { 1, 1, 1, text("T1") },
            { 1, 1, 2, text("Cold room; north") },
            { 1, 1, 3, text("PP7788") },
            { 1, 1, 4, number(2) },
            { 1, 1, 6, date("2023-07-05T14:03:00") },
            { 1, 1, 8, number(t(-0.5)) },
            { 1, 1, 9, date("2023-07-05T14:13:00") },
            { 1, 1, 10, number(t(21.5)) },
            { 1, 1, 12, number(t(10.5)) },
            { 1, 1, 15, { QString(), QVariant() } }, // no lower limit
            { 1, 1, 20, text("no limits") },
            { 1, 2, 1, text("T2") },
            { 1, 2, 3, { QString(), QVariant() } }, // no serial number noted
            { 1, 2, 10, number(t(20.0)) },
            // The marked object without marked readings is listed, with nothing to measure.
            { 1, 3, 1, text("T3") },
            { 1, 3, 4, number(0) },
            { 1, 3, 8, { QString(), QVariant() } },
            { 1, 3, 20, text("no readings") },
            { 1, 4, 1, { QString(), QVariant() } },
            { 2, 0, 3, text("time") },
            { 2, 0, 4,
                Cell { QStringLiteral("s"),
                    f ? QStringLiteral("temperature (°F)") : QStringLiteral("temperature (°C)") } },
            { 2, 1, 0, number(1) },
            { 2, 1, 1, text("T1") },
            { 2, 1, 3, date("2023-07-05T14:03:00") },
            { 2, 1, 4, number(t(21.5)) },
            { 2, 2, 3, date("2023-07-05T14:13:00") },
            { 2, 2, 4, number(t(-0.5)) },
            { 2, 3, 2, text("Store \"B\"") },
            { 2, 3, 4, number(t(20.0)) },
            { 2, 4, 0, { QString(), QVariant() } },
        };
        // Stops at the first mismatch and names its sheet, row, column, and the kind and value
        // found and expected.
        for (const Expect& e : expected) {
            const Cell got = cell(e.sheet, e.row, e.column);
            QVERIFY2(same(got, e.value),
                qPrintable(QStringLiteral("sheet %1 row %2 column %3: %4 %5, expected %6 %7")
                               .arg(e.sheet)
                               .arg(e.row)
                               .arg(e.column)
                               .arg(got.first, got.second.toString(), e.value.first,
                                   e.value.second.toString())));
        }
    }

    // The "missing" folder does not exist, so the write must fail with an error naming the full
    // path. No message, file or folder may be left behind.
    void unwritableTargetLeavesNothing()
    {
        addSampleData();
        const QString path = out(QStringLiteral("missing/data.txt"));
        answer(path, 3);
        try {
            m_exports->btnExportXLSClick();
            QFAIL("no error");
        } catch (const ThulError& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        QVERIFY(m_view.messages.isEmpty());
        QVERIFY(filesWritten().isEmpty());
        QVERIFY(QDir(m_out->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(m_view.busy, 0);
    }

    // With the delay at zero the window shows at once: one window naming the file, a bar that
    // only moves forward and ends full, hidden at the end, also when the file cannot be written.
    void progressWindow_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("writable");
        QTest::newRow("pdf") << 0 << QStringLiteral("report.pdf") << true;
        QTest::newRow("xls") << 1 << QStringLiteral("data.xls") << true;
        QTest::newRow("text") << 3 << QStringLiteral("data.txt") << true;
        QTest::newRow("pdf not writable") << 0 << QStringLiteral("missing/r.pdf") << false;
        QTest::newRow("text not writable") << 3 << QStringLiteral("missing/d.txt") << false;
    }

    void progressWindow()
    {
        QFETCH(int, filterIndex);
        QFETCH(QString, name);
        QFETCH(bool, writable);
        // Three pages and a few objects, so preparing reports more than once.
        for (int o = 0; o < 4; ++o)
            addResults(addObject(QStringLiteral("T%1").arg(o), QStringLiteral("Room"), 1, o),
                QVector<double>(40, 1.5));
        // A delay of zero makes the progress window appear at once.
        m_exports->setProgressDelay(0);
        // Row "pdf" uses index 0 to choose the PDF button; the PDF dialog's only type is 1, hence
        // the max.
        answer(out(name), std::max(filterIndex, 1));
        try {
            if (filterIndex == 0)
                m_exports->btnExportPDFClick();
            else
                m_exports->btnExportXLSClick();
            QVERIFY(writable);
        } catch (const ThulError&) {
            QVERIFY(!writable);
        }
        // The window is shown once, with the file name only and no folder, and hidden once even
        // when the write throws.
        QCOMPARE(m_view.progressShownFor, QStringList { QFileInfo(name).fileName() });
        QCOMPARE(m_view.progressHidden, 1);
        // At least three updates that never go backward. Only a finished file reaches 100, and a
        // finished file passes 50 on the way.
        QVERIFY(m_view.percents.size() >= 3);
        QVERIFY(std::is_sorted(m_view.percents.begin(), m_view.percents.end()));
        QCOMPARE(m_view.percents.last() == 100, writable);
        QVERIFY(m_view.percents.contains(50) || !writable);
    }

    void existingFileReplaced()
    {
        addSampleData();
        {
            QFile f(out(QStringLiteral("data.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The old content is 50000 bytes of 'x'. The check below needs the new text at the
            // start and no second file beside it.
            f.write(QByteArray(50000, 'x'));
        }
        answer(out(QStringLiteral("data.txt")), 3);
        m_exports->btnExportXLSClick();
        QVERIFY(readAll(out(QStringLiteral("data.txt"))).startsWith(";\"Probe"));
        QCOMPARE(filesWritten(), QStringList { QStringLiteral("data.txt") });
    }

    void headlessExport_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << int(ExportFormat::Pdf) << "r.pdf";
        QTest::newRow("xls") << int(ExportFormat::Xls) << "r.xls";
        QTest::newRow("ods") << int(ExportFormat::Ods) << "r.ods";
        QTest::newRow("txt") << int(ExportFormat::Text) << "r.txt";
    }
    // Exports without dialogs or a view. With no objects, a PDF is still written, while the other
    // formats throw the lexicon's no-objects phrase and write nothing. After the sample data is
    // added, every format writes a non-empty file to the same name.
    void headlessExport()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        const QString noObjects = m_lexicon.GetItem(MeasurementExports::PhraseNoObjects);
        const auto f = ExportFormat(format);
        if (f == ExportFormat::Pdf) {
            exportMeasurementReport(*m_report, *m_store, f, out(name), noObjects);
            QVERIFY(readAll(out(name)).startsWith("%PDF"));
        } else {
            try {
                exportMeasurementReport(*m_report, *m_store, f, out(name), noObjects);
                QFAIL("no error");
            } catch (const ThulError& e) {
                QCOMPARE(e.message(), QStringLiteral("No objects to report"));
            }
            QVERIFY(filesWritten().isEmpty());
        }
        addSampleData();
        exportMeasurementReport(*m_report, *m_store, f, out(name), noObjects);
        QVERIFY(QFileInfo(out(name)).size() > 0);
    }
};

// Generates main(), which creates the application object and runs every private slot, with init
// and cleanup around each test function.
QTEST_MAIN(TstMeasurementExports)
#include "tst_measurementexports.moc"
