// The measurement report over a real database: which objects and results it holds, how the
// temperature cells, headings, captions and page footers come out, the template per language,
// and the missing template. What is printed and where is read back from a recording painter.
#include "RecordingDevice.h"

#include "output/MeasurementReport.h"
#include "output/report/ReportPainter.h"
#include "store/MeasurementStore.h"
#include "support/ReportData.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Folder given at build time by THUL_BIN_DIR, holding the installed templates.
const QString InstalledFolder = QStringLiteral(THUL_BIN_DIR);

// One prepared item's text and its rectangle in millimetres.
struct Cell {
    QString text;
    QRectF rectMm;
};

// Collects, in page then item order, every prepared item with the given object name; page -1 takes
// all pages, any other value only that page.
QVector<Cell> itemsOf(const PreparedReport& r, const QString& objectName, int page = -1)
{
    QVector<Cell> out;
    for (int p = 0; p < r.pageCount(); ++p) {
        if (page >= 0 && p != page)
            continue;
        for (const PreparedItem& it : r.pages[p].items) {
            if (it.objectName() == objectName)
                out.append({ it.text, it.rect });
        }
    }
    return out;
}

// Paints one prepared page onto a fresh recording device and returns the text runs it drew.
QVector<RecordingEngine::Text> record(const PreparedReport& r, int page)
{
    RecordingDevice device;
    {
        // The inner scope ends the painter before the texts are read, so all drawing has finished.
        QPainter p(&device);
        ReportPainter::paintPage(p, r, page);
    }
    return device.engine().texts;
}

}

class TstMeasurementReport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<MeasurementStore> m_store;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<MeasurementReport> m_report;
    // Language number and temperature scale, read by the report through callbacks; 2 gives the
    // German template and 0 Celsius.
    int m_language = 2;
    int m_scale = 0;
    // IDs handed out by addObject, starting at 1 in each test.
    int m_nextObject = 1;

    // Ends with a slash, so template file names can be appended directly.
    QString programPath() const { return m_program->path() + QLatin1Char('/'); }

    // An object of the logger family; returns its IDOB.
    int addObject(const QString& dev, const QVariant& longName, int marked, int order = 0)
    {
        int id = m_nextObject++;
        ReportData::insertObject(m_store->FDConnection1, id, dev, longName, marked, order);
        return id;
    }

    // Only marked 1 results reach the report; start is the first measurement's time, shown as
    // 05.07.2023 14:03 by default.
    void addResults(int object, const QVector<double>& celsius, int marked = 1,
        QDateTime start = QDateTime(QDate(2023, 7, 5), QTime(14, 3)))
    {
        QString error;
        // QVERIFY2 inside a helper only returns from the helper; the calling test carries on after
        // a failure.
        QVERIFY2(ReportData::insertResults(
                     m_store->FDConnection1, object, celsius, marked, start, &error),
            qPrintable(error));
    }

    PreparedReport run()
    {
        // Loads the template for the current language first; prepareReport fills that design from
        // the store, and it throws when no design is loaded.
        m_report->SetupReport();
        return m_report->prepareReport();
    }

private slots:
    void initTestCase()
    {
        // The C locale keeps numbers and dates independent of the machine's settings.
        QLocale::setDefault(QLocale::c());
        QVERIFY2(QFile::exists(InstalledFolder + QStringLiteral("/MervTHULrep_deT.fr3")),
            "the build installs the templates beside the executable");
    }

    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("report"));
        m_store->openDatabase(m_file->path());
        m_store->openTables();
        // The program folder: the installed templates and logo, copied so a test may remove one.
        m_program = std::make_unique<QTemporaryDir>();
        QVERIFY(ReportData::copyInstalledTemplates(InstalledFolder, m_program->path()));
        // Reset here because the test object lives through all tests, and any test may change
        // these.
        m_language = 2;
        m_scale = 0;
        m_nextObject = 1;
        // The callbacks read the fields whenever the report asks, so a test sets m_language or
        // m_scale before run().
        m_report = std::make_unique<MeasurementReport>(
            *m_store, programPath(), [this] { return m_language; }, [this] { return m_scale; });
        // A fixed clock makes the print date predictable: 9 Mar 2024, 08:30:15 in the footers.
        m_report->frxReport1.setClock(
            [] { return QDateTime(QDate(2024, 3, 9), QTime(8, 30, 15)); });
    }

    void cleanup()
    {
        // Report first, then store, then database file: each goes before what it uses.
        m_report.reset();
        m_store.reset();
        m_file.reset();
    }

    void temperatureCell_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("expected");
        // Values below 1 in magnitude lose their leading zero, e.g. 0.4 shows as .4.
        QTest::newRow("0.4 C") << 0.4 << 0 << QStringLiteral(".4 °C");
        QTest::newRow("0.0 C") << 0.0 << 0 << QStringLiteral(".0 °C");
        QTest::newRow("-0.5 C") << -0.5 << 0 << QStringLiteral("-.5 °C");
        QTest::newRow("21.5 C") << 21.5 << 0 << QStringLiteral("21.5 °C");
        // Scale 1 converts: 20 × 9/5 + 32 = 68.0.
        QTest::newRow("20.0 as F") << 20.0 << 1 << QStringLiteral("68.0 °F");
        // -17.8 × 1.8 + 32 = -0.04, which rounds to zero and shows with no minus sign.
        QTest::newRow("-17.8 as F") << -17.8 << 1 << QStringLiteral(".0 °F");
        // -20.1 × 1.8 + 32 = -4.18, rounded to -4.2.
        QTest::newRow("-20.1 as F") << -20.1 << 1 << QStringLiteral("-4.2 °F");
    }

    void temperatureCell()
    {
        QFETCH(double, celsius);
        QFETCH(int, scale);
        QFETCH(QString, expected);
        // One marked result in one marked object, so exactly one temperature cell.
        addResults(addObject(QStringLiteral("T1"), QStringLiteral("Kühlraum"), 1), { celsius });
        m_scale = scale;
        PreparedReport r = run();

        QVector<Cell> cells = itemsOf(r, QStringLiteral("Memo7"));
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells[0].text, expected);
        // The temperature column: 63 mm into the band, 34 mm wide, below title, heading, caption.
        QCOMPARE(cells[0].rectMm, QRectF(10 + 63, 10 + 16 + 11 + 6, 34, 6));

        // The painter puts the text centred in its cell, on a baseline inside the cell.
        const auto texts = record(r, 0);
        auto it = std::find_if(texts.begin(), texts.end(),
            [&](const RecordingEngine::Text& t) { return t.text == expected; });
        QVERIFY2(it != texts.end(), qPrintable(expected));
        // The run's centre, its start plus half its width, must lie within 0.3 mm of the cell's
        // centre, 73 + 34 / 2 = 90 mm.
        QVERIFY(std::abs(it->baselineMm.x() + it->widthMm / 2 - (73 + 17)) < 0.3);
        // The cell spans 43 to 49 mm from the top.
        QVERIFY(it->baselineMm.y() > 43 && it->baselineMm.y() < 49);
        // The German caption of the temperature column, and the date cell of the same row.
        QCOMPARE(
            itemsOf(r, QStringLiteral("Memo6")).constFirst().text, QStringLiteral("Temperatur"));
        QCOMPARE(itemsOf(r, QStringLiteral("Memo8")).constFirst().text,
            QStringLiteral("05.07.2023    14:03"));
    }

    // The scale is read while the report prepares: a prepared report keeps its scale.
    void scaleReadAtPreparation()
    {
        addResults(addObject(QStringLiteral("T1"), QString(), 1), { 20.0 });
        PreparedReport celsius = run();
        m_scale = 1;
        // The same data, prepared again after the scale changed.
        PreparedReport fahrenheit = run();
        QCOMPARE(
            itemsOf(celsius, QStringLiteral("Memo7")).constFirst().text, QStringLiteral("20.0 °C"));
        QCOMPARE(itemsOf(fahrenheit, QStringLiteral("Memo7")).constFirst().text,
            QStringLiteral("68.0 °F"));
    }

    void headingWithEmptyLongName()
    {
        // A null long name leaves the heading ending in its separator.
        addResults(addObject(QStringLiteral("T7"), QVariant(), 1), { 1.0 });
        // Order 1 places it after T7.
        addResults(addObject(QStringLiteral("T8"), QStringLiteral("Lager Süd"), 1, 1), { 1.0 });
        PreparedReport r = run();
        QVector<Cell> headings = itemsOf(r, QStringLiteral("Memo9"));
        QCOMPARE(headings.size(), 2);
        QCOMPARE(headings[0].text, QStringLiteral("Sonde: T7, "));
        QCOMPARE(headings[1].text, QStringLiteral("Sonde: T8, Lager Süd"));
        const auto texts = record(r, 0);
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const RecordingEngine::Text& t) {
            // Left-aligned 5 mm into the band, plus the memo's gap.
            return t.text.startsWith(QStringLiteral("Sonde: T7,"))
                && std::abs(t.baselineMm.x() - 15.5) < 0.3;
        }));
    }

    void onlyObjectsWithMarkedResults()
    {
        int shown = addObject(QStringLiteral("A"), QStringLiteral("shown"), 1);
        addResults(shown, { 1.0, 2.0 });
        // An unmarked batch for the shown object, which must add no row.
        addResults(shown, { 9.0 }, 0, QDateTime(QDate(2023, 8, 1), QTime(0, 0)));
        addResults(
            addObject(QStringLiteral("B"), QStringLiteral("unmarked results"), 1), { 3.0 }, 0);
        addResults(addObject(QStringLiteral("C"), QStringLiteral("object not marked"), 0), { 4.0 });
        // Marked but without results: it gets no heading either.
        addObject(QStringLiteral("D"), QStringLiteral("no results"), 1);
        PreparedReport r = run();
        QVector<Cell> headings = itemsOf(r, QStringLiteral("Memo9"));
        QCOMPARE(headings.size(), 1);
        QCOMPARE(headings[0].text, QStringLiteral("Sonde: A, shown"));
        QVector<Cell> temps = itemsOf(r, QStringLiteral("Memo7"));
        QCOMPARE(temps.size(), 2);
        QCOMPARE(temps[0].text, QStringLiteral("1.0 °C"));
        QCOMPARE(temps[1].text, QStringLiteral("2.0 °C"));
        // A single column caption row for the one object shown.
        QCOMPARE(itemsOf(r, QStringLiteral("Memo5")).size(), 1);
    }

    void nothingMarkedGivesTitlePage()
    {
        addResults(addObject(QStringLiteral("A"), QString(), 0), { 1.0 });
        PreparedReport r = run();
        // With nothing to show, the report still has one page with its title and footer.
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(itemsOf(r, QStringLiteral("Memo1")).constFirst().text,
            QStringLiteral("Messergebnisse"));
        QCOMPARE(itemsOf(r, QStringLiteral("Memo9")).size(), 0);
        QCOMPARE(
            itemsOf(r, QStringLiteral("Memo11")).constFirst().text, QStringLiteral("Seite 1 / 1"));
        RecordingDevice device;
        {
            QPainter p(&device);
            ReportPainter::paintPage(p, r, 0);
        }
        QCOMPARE(device.engine().pictures, 1); // the logo
        // Drawn at its own size, 210 x 42 pixels at 96 dpi, from the picture's corner.
        QRectF logo = device.engine().imageRectsMm.constFirst();
        // 13 mm from the left edge and 12.1 mm from the top of the page.
        QVERIFY(std::abs(logo.left() - 13) < 0.05 && std::abs(logo.top() - 12.1) < 0.05);
        // 210 px at 96 dpi is 210 / 96 × 25.4 ≈ 55.6 mm wide; 42 px gives ≈ 11.1 mm high.
        QVERIFY(std::abs(logo.width() - 210 / 96.0 * 25.4) < 0.1);
        QVERIFY(std::abs(logo.height() - 42 / 96.0 * 25.4) < 0.1);
    }

    // 39 rows fit under the title on page 1, 45 on every further page.
    void pageFooters_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("fills one page") << 39 << 1;
        // 40 rows: 39 on page 1 and one on page 2.
        QTest::newRow("one row over") << 40 << 2;
        // 85 rows: 39 + 45 = 84 fill two pages, and the 85th opens a third.
        QTest::newRow("three pages") << 85 << 3;
    }

    void pageFooters()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        QVector<double> values(rows, 5.0);
        addResults(addObject(QStringLiteral("T1"), QStringLiteral("long"), 1), values);
        PreparedReport r = run();
        QCOMPARE(r.pageCount(), pages);
        QCOMPARE(itemsOf(r, QStringLiteral("Memo7")).size(), rows);
        for (int p = 0; p < pages; ++p) {
            QVector<Cell> footer = itemsOf(r, QStringLiteral("Memo11"), p);
            QCOMPARE(footer.size(), 1);
            QCOMPARE(footer[0].text, QStringLiteral("Seite %1 / %2").arg(p + 1).arg(pages));
            // At the foot of the page, its right edge where the template puts it.
            QCOMPARE(footer[0].rectMm.top(), 297 - 10 - 6 + 1.0);
            // 10 mm margin + 129 mm offset + 57 mm width = 196 mm.
            QVERIFY(std::abs(footer[0].rectMm.right() - (10 + 129 + 57)) < 1e-9);
            // The footer is narrower than its 57 mm slot yet keeps the template's right edge.
            QVERIFY(footer[0].rectMm.width() < 57);
            QVector<Cell> date = itemsOf(r, QStringLiteral("Memo10"), p);
            QCOMPARE(
                date.constFirst().text, QStringLiteral("Datum des Drucks: 9 Mar 2024, 08:30:15"));
            // The text is drawn and ends at the right edge (less the memo's gap).
            const auto texts = record(r, p);
            auto it = std::find_if(texts.begin(), texts.end(),
                [&](const RecordingEngine::Text& t) { return t.text == footer[0].text; });
            QVERIFY(it != texts.end());
            // The run's end, its start plus its width, lies 0.5 mm inside the 196 mm edge.
            QVERIFY(std::abs(it->baselineMm.x() + it->widthMm - (196 - 0.5)) < 0.3);
        }
    }

    // The print time in a 12-hour locale keeps its AM/PM marker.
    void printTimeTwelveHours()
    {
        m_language = 0;
        // en_US uses a 12-hour clock, so 19:24 shows as 7:24 PM; language 0 gives the English
        // template's wording.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        m_report->frxReport1.setClock(
            [] { return QDateTime(QDate(2024, 3, 9), QTime(19, 24, 28)); });
        addResults(addObject(QStringLiteral("T1"), QStringLiteral("a"), 1), { 5.0 });
        PreparedReport r = run();
        // Restored before the comparisons, so a failure cannot leave en_US in force for later
        // tests.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(itemsOf(r, QStringLiteral("Memo10")).constFirst().text,
            QStringLiteral("Print date: 3/9/24, 7:24:28 PM"));
    }

    // Column captions once, above the first row, even when the rows run over pages.
    void captionsOnce()
    {
        addResults(
            addObject(QStringLiteral("T1"), QStringLiteral("a"), 1), QVector<double>(100, 1.0));
        addResults(
            addObject(QStringLiteral("T2"), QStringLiteral("b"), 1, 1), QVector<double>(3, 2.0));
        PreparedReport r = run();
        QCOMPARE(r.pageCount(), 3);
        QVector<Cell> captions = itemsOf(r, QStringLiteral("Memo5"));
        QCOMPARE(captions.size(), 2); // once per object
        QCOMPARE(itemsOf(r, QStringLiteral("Memo5"), 1).size(), 0);
        // Page 2 starts with a result row at the top margin.
        QCOMPARE(itemsOf(r, QStringLiteral("Memo8"), 1).constFirst().rectMm.top(), 10.0);
        // Each caption directly above its object's first row.
        QCOMPARE(captions[0].text, QStringLiteral("Datum der Messung"));
        int rowsOnPages = 0;
        for (int p = 0; p < r.pageCount(); ++p) {
            const auto texts = record(r, p);
            rowsOnPages += int(std::count_if(texts.begin(), texts.end(),
                [](const RecordingEngine::Text& t) { return t.text == QStringLiteral("1.0 °C"); }));
            QCOMPARE(int(std::count_if(texts.begin(), texts.end(),
                         [](const RecordingEngine::Text& t) {
                             return t.text == QStringLiteral("Datum der Messung");
                         })),
                p == 0 ? 1 : (p == 2 ? 1 : 0));
        }
        QCOMPARE(rowsOnPages, 100);
    }

    void objectsInOrder()
    {
        addResults(addObject(QStringLiteral("X"), QStringLiteral("Zeta"), 1, 0), { 1.0 });
        addResults(addObject(QStringLiteral("Y"), QStringLiteral("Alpha"), 1, 0), { 1.0 });
        // Order -1 puts Z first; X and Y tie at 0, and insertion order does not settle the tie,
        // since Y, added second, comes before X.
        addResults(addObject(QStringLiteral("Z"), QStringLiteral("Beta"), 1, -1), { 1.0 });
        PreparedReport r = run();
        QVector<Cell> h = itemsOf(r, QStringLiteral("Memo9"));
        QCOMPARE(h.size(), 3);
        QCOMPARE(h[0].text, QStringLiteral("Sonde: Z, Beta"));
        QCOMPARE(h[1].text, QStringLiteral("Sonde: Y, Alpha"));
        QCOMPARE(h[2].text, QStringLiteral("Sonde: X, Zeta"));
    }

    void templatePerLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("heading");
        QTest::newRow("English") << 0 << "MervTHULrep_enT.fr3"
                                 << "Probe: T1, x";
        QTest::newRow("Polish") << 1 << "MervTHULrep_plT.fr3"
                                << "Sonda: T1, x";
        QTest::newRow("German") << 2 << "MervTHULrep_deT.fr3"
                                << "Sonde: T1, x";
        // French puts a no-break space before the colon.
        QTest::newRow("French") << 3 << "MervTHULrep_frT.fr3"
                                << "Sonde\u00a0: T1, x";
        QTest::newRow("Spanish") << 4 << "MervTHULrep_esT.fr3"
                                 << "Sonda: T1, x";
        QTest::newRow("Russian") << 5 << "MervTHULrep_ruT.fr3"
                                 << "Датчик: T1, x";
        QTest::newRow("Italian") << 6 << "MervTHULrep_itT.fr3"
                                 << "Sonda: T1, x";
        // Numbers with no template of their own fall back to the English one.
        QTest::newRow("unknown 7") << 7 << "MervTHULrep_enT.fr3"
                                   << "Probe: T1, x";
        QTest::newRow("unknown -1") << -1 << "MervTHULrep_enT.fr3"
                                    << "Probe: T1, x";
    }

    void templatePerLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, file);
        QFETCH(QString, heading);
        QCOMPARE(MeasurementReport::templateFileName(language), file);
        m_language = language;
        // The template is looked up in the program folder given to the report.
        QCOMPARE(m_report->templatePath(), programPath() + file);
        addResults(addObject(QStringLiteral("T1"), QStringLiteral("x"), 1), { 1.0 });
        PreparedReport r = run();
        QCOMPARE(itemsOf(r, QStringLiteral("Memo9")).constFirst().text, heading);
        QCOMPARE(r.pageCount(), 1);
        // Only the end is compared, because the word for page differs per language.
        QCOMPARE(itemsOf(r, QStringLiteral("Memo11")).constFirst().text.right(5),
            QStringLiteral("1 / 1"));
    }

    void missingTemplate()
    {
        addResults(addObject(QStringLiteral("T1"), QString(), 1), { 1.0 });
        PreparedReport before = run();
        // The German design, loaded by the first run.
        QVERIFY(!m_report->frxReport1.isEmpty());
        const QString path = programPath() + QStringLiteral("MervTHULrep_deT.fr3");
        // Removes the German copy from the program folder; the installed original stays.
        QVERIFY(QFile::remove(path));
        try {
            m_report->SetupReport();
            QFAIL("a missing template must fail");
        } catch (const ReportError& e) {
            QFile probe(path);
            // A probe fails the same way, giving the system's error text for the expected message.
            QVERIFY(!probe.open(QIODevice::ReadOnly));
            QCOMPARE(e.message(),
                QStringLiteral("Cannot open file \"%1\". %2").arg(path, probe.errorString()));
            // The same message spelt out, tying the error text to a missing file.
            QCOMPARE(e.message(),
                QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
        }
        // The previous design is gone: nothing can be prepared from it.
        QVERIFY(m_report->frxReport1.isEmpty());
        QVERIFY_THROWS_EXCEPTION(ReportError, m_report->prepareReport());
        // Another language still works.
        m_language = 0;
        // Language 0 loads the English template, still present, and the report runs again.
        QCOMPARE(run().pageCount(), 1);
    }

    // The report's own queries stay apart from the lists' queries.
    void leavesListQueriesAlone()
    {
        int id = addObject(QStringLiteral("T1"), QString(), 1);
        addResults(id, { 1.0, 2.0 });
        DataSet& list = m_store->FDQWyniki;
        list.setStatement(MeasurementStore::ResultsStatement);
        // Limits the list to this one object's results.
        list.setParam(0, id);
        list.open();
        // Moves the list to row 1; the report's run must leave that position unchanged.
        list.next();
        run();
        QCOMPARE(list.currentRow(), 1);
        // The report uses its own queries, FDQfrxObiekty and FDQfrxWyniki, which stay open after
        // the run.
        QVERIFY(m_store->FDQfrxObiekty.isOpen());
        QVERIFY(m_store->FDQfrxWyniki.isOpen());
    }

    // Written as PDF and read back: the pages and their texts are in the file.
    void pdfReadBack()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // Skipped rather than failed where the tool is not installed.
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        addResults(addObject(QStringLiteral("T1"), QStringLiteral("Kühlraum"), 1),
            QVector<double>(85, -0.5));
        PreparedReport r = run();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        ReportPainter::writePdf(r, pdf);
        QProcess p;
        // -layout keeps the page layout in the text, and "-" sends the output to stdout.
        p.start(pdftotext, { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // pdftotext ends each page with a form feed, so 3 pages give 3 of them.
        QCOMPARE(text.count(u'\f'), 3);
        QVERIFY(text.contains(QStringLiteral("Sonde: T1, Kühlraum")));
        QVERIFY(text.contains(QStringLiteral("Seite 3 / 3")));
        // Every row's cell: -0.5, shown with no leading zero.
        QCOMPARE(text.count(QStringLiteral("-.5 °C")), 85);
    }

    // Placing repeated texts from their first shaping draws the same pages as shaping each
    // text: both PDFs rasterised give the same pixels, page for page.
    void reusedShapingDrawsTheSamePages()
    {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed");
        QVector<double> values;
        for (int i = 0; i < 90; ++i)
            values.append(-3 + (i % 7) * 1.5);
        addResults(addObject(QStringLiteral("T1"), QStringLiteral("Kühlraum; Süd"), 1), values);
        // Order 2 puts T2 after T1.
        addResults(addObject(QStringLiteral("T2"), QString(), 1, 2), QVector<double>(5, 21.5));
        const PreparedReport r = run();
        QTemporaryDir dir;
        QStringList pages;
        // The same prepared report is written once with each shaping mode.
        for (auto shaping : { PagePainter::Shaping::EachText, PagePainter::Shaping::Reuse }) {
            ReportPainter::PdfOptions options;
            options.shaping = shaping;
            const QString name = shaping == PagePainter::Shaping::Reuse ? u"reuse"_qs : u"each"_qs;
            ReportPainter::writePdf(r, dir.filePath(name + QStringLiteral(".pdf")), options);
            // Rasterises each PDF at 110 dpi into one PNG per page, named from the prefix; exit
            // code 0 means success.
            QCOMPARE(QProcess::execute(pdftoppm,
                         { QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"),
                             dir.filePath(name + QStringLiteral(".pdf")), dir.filePath(name) }),
                0);
        }
        // The per-page files of the EachText run, whose count must match the pages.
        const QStringList each = QDir(dir.path()).entryList({ QStringLiteral("each*.png") });
        QCOMPARE(each.size(), r.pageCount());
        for (const QString& file : each) {
            const QImage a(dir.filePath(file));
            // The Reuse page with the same number, found by swapping the prefix.
            const QImage b(dir.filePath(QString(file).replace(u"each"_qs, u"reuse"_qs)));
            QVERIFY(!a.isNull());
            // Requires pixel-for-pixel equality and shows the file name on failure.
            QVERIFY2(a == b, qPrintable(file));
        }
    }
};

QTEST_MAIN(TstMeasurementReport)
#include "tst_measurementreport.moc"
