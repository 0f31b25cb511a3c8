// The summary report over a real database: one block per marked object with its names, the
// logger's serial number as the import noted it, the statistics, limits and verdict, the chart
// and the signature line; the template per language with the English fallback; Fahrenheit; a
// missing template. The PDF is written and read back with pdftotext.
#include "output/report/ReportPainter.h"
#include "output/summary/SummaryChart.h"
#include "output/summary/SummaryReport.h"
#include "store/MeasurementStore.h"
#include "store/ObjectLimits.h"
#include "store/ProcedureImportStore.h"
#include "support/ReportData.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Folder the build installs the templates into, taken from a compile-time define.
const QString InstalledFolder = QStringLiteral(THUL_BIN_DIR);

// Gathers the text of every prepared item with the given object name, in page order and then item
// order within each page, so each report block adds one entry; the list is empty when nothing
// matches.
QStringList textsOf(const PreparedReport& r, const QString& objectName)
{
    QStringList out;
    for (const PreparedPage& page : r.pages) {
        for (const PreparedItem& it : page.items) {
            if (it.objectName() == objectName)
                out.append(it.text);
        }
    }
    return out;
}

} // namespace

// Qt Test fixture for the summary report: init gives each test a fresh database, store, a
// temporary program folder holding copies of the installed templates, and a SummaryReport that
// reads the language and scale through lambdas over m_language and m_scale, so a test can change
// them after construction and before it prepares the report.
class TstSummaryReport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<MeasurementStore> m_store;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<SummaryReport> m_report;
    // Read by the report's lambda each time it asks, and reset to 0 by init.
    int m_language = 0;
    int m_scale = 0;

    // Shorthand for the store's connection, which all helpers and direct SQL below write through.
    Database& db() { return m_store->FDConnection1; }

    // Inserts the given Celsius values for one object with the given marked flag, starting at a
    // fixed time; the PDF test expects the first value at 14:00 and the third at 14:20, so the
    // readings lie ten minutes apart.
    void addResults(int object, const QVector<double>& celsius, int marked = 1)
    {
        QString error;
        QVERIFY2(ReportData::insertResults(db(), object, celsius, marked,
                     QDateTime(QDate(2023, 7, 5), QTime(14, 0)), &error),
            qPrintable(error));
    }

    // T1 "Cold room" from logger PP2301: 2, 3, 9, 4 °C against 2..8: one excursion of ten
    // minutes. T2 "Freezer", serial unknown: -20, -19 against an upper -15: passes. T3 is not
    // marked and stays out.
    void twoObjects()
    {
        ReportData::insertObject(db(), 1, QStringLiteral("T1"), QStringLiteral("Cold room"), 1, 0);
        ReportData::insertObject(db(), 2, QStringLiteral("T2"), QStringLiteral("Freezer"), 1, 1);
        ReportData::insertObject(db(), 3, QStringLiteral("T3"), QStringLiteral("Hall"), 0, 2);
        addResults(1, { 2, 3, 9, 4 });
        addResults(2, { -20, -19 });
        addResults(3, { 50 });
        ObjectLimits::write(db(), 1, { 2.0, 8.0 });
        // With no lower limit, the lower-limit and time-below cells of T2 show a dash.
        ObjectLimits::write(db(), 2, { std::nullopt, -15.0 });
        // Records the logger serial for object 1 only, so T2 prints a dash for its serial.
        db().exec(QStringLiteral("execute procedure P_REJESTRATOR_OBIEKTU(1, 'PP2301')"));
    }

private slots:
    void initTestCase()
    {
        // Fixes the locale so the numbers in the report texts do not depend on the machine.
        QLocale::setDefault(QLocale::c());
        QVERIFY2(QFile::exists(InstalledFolder + QStringLiteral("/MervTHULsum_enT.fr3")),
            "the build installs the templates beside the executable");
    }

    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("summary"));
        m_store->openDatabase(m_file->path());
        m_store->openTables();
        m_program = std::make_unique<QTemporaryDir>();
        // Templates are copied into a temporary folder so a test can delete one without touching
        // the installed files.
        QVERIFY(ReportData::copyInstalledTemplates(InstalledFolder, m_program->path()));
        m_language = 0;
        m_scale = 0;
        m_report = std::make_unique<SummaryReport>(
            db(), m_program->path() + QLatin1Char('/'), [this] { return m_language; },
            [this] { return m_scale; }, [] { return 14; }, [] { return DefaultActivationKelvin; });
        // Fixed clock, so any time the report prints is the same on every run.
        m_report->engine.setClock([] { return QDateTime(QDate(2024, 3, 9), QTime(8, 30)); });
    }

    void cleanup()
    {
        m_report.reset();
        m_store.reset();
        m_file.reset();
    }

    void twoObjectsReadBackFromPdf()
    {
        // The PDF check needs the external pdftotext tool and is skipped without it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        twoObjects();
        const PreparedReport pages = m_report->setupAndPrepare();
        // Both blocks fit on one page.
        QCOMPARE(pages.pageCount(), 1);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("summary.pdf"));
        ReportPainter::writePdf(pages, pdf);
        QProcess p;
        // -layout keeps the table columns on the same line, and "-" sends the text to standard
        // output.
        p.start(
            QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Blocks in the report's object order, each with what a reviewer signs for.
        for (const QString& expected : {
                 QStringLiteral("Summary report"),
                 QStringLiteral("Probe: T1, Cold room"),
                 QStringLiteral("Logger serial number: PP2301"),
                 QStringLiteral("Minimum"),
                 QStringLiteral("2.0 °C (05.07.2023 14:00)"),
                 QStringLiteral("9.0 °C (05.07.2023 14:20)"),
                 QStringLiteral("4.50 °C"),
                 QStringLiteral("Upper limit"),
                 QStringLiteral("8.0 °C"),
                 QStringLiteral("0:10:00"),
                 QStringLiteral("Verdict: FAIL"),
                 QStringLiteral("Probe: T2, Freezer"),
                 QStringLiteral("Logger serial number: –"),
                 QStringLiteral("-15.0 °C"),
                 QStringLiteral("Verdict: PASS"),
                 QStringLiteral("Checked by:"),
                 QStringLiteral("Page 1 / 1"),
             })
            QVERIFY2(text.simplified().contains(expected.simplified()),
                qPrintable(expected + QStringLiteral(" not in:\n") + text));
        // Cold room must come before Freezer, following the object order of the report.
        QVERIFY(
            text.indexOf(QStringLiteral("Cold room")) < text.indexOf(QStringLiteral("Freezer")));
        // The unmarked object T3 must not appear anywhere in the text.
        QVERIFY(!text.contains(QStringLiteral("Hall")));
        // One signature line per block, so two blocks give two.
        QCOMPARE(text.count(QStringLiteral("Checked by:")), 2);
    }

    // Each row lists one cell's expected texts, one per block. The deviation is the sample one:
    // for 2, 3, 9 and 4 the squared deviations sum to 29, 29 / 3 = 9.67 and its root is 3.11; for
    // -20 and -19 it is √0.5 = 0.71. In Fahrenheit the deviation is only scaled: 3.11 × 1.8 = 5.60
    // and 0.71 × 1.8 = 1.27.
    void statisticsCells_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected"); // one per object
        const QString dash = QStringLiteral("–");
        QTest::newRow("count") << 0 << "ValueCount" << QStringList { "4", "2" };
        QTest::newRow("mean") << 0 << "ValueMean" << QStringList { "4.50 °C", "-19.50 °C" };
        QTest::newRow("deviation") << 0 << "ValueStddev" << QStringList { "3.11 °C", "0.71 °C" };
        QTest::newRow("lower") << 0 << "ValueLower" << QStringList { "2.0 °C", dash };
        // T1's minimum of 2.0 equals its lower limit and counts as inside, so its time below is
        // zero; T2 has no lower limit and shows a dash.
        QTest::newRow("time below") << 0 << "ValueTimeBelow" << QStringList { "0:00:00", dash };
        QTest::newRow("time above")
            << 0 << "ValueTimeAbove" << QStringList { "0:10:00", "0:00:00" };
        QTest::newRow("excursions") << 0 << "ValueExcursions" << QStringList { "1", "0" };
        // The raw cell has two spaces before the time, which the PDF test hides by simplifying the
        // text. Worked: 2 °C × 1.8 + 32 = 35.6 °F and -20 °C gives -4.0 °F.
        QTest::newRow("min F") << 1 << "ValueMin"
                               << QStringList { "35.6 °F  (05.07.2023 14:00)",
                                      "-4.0 °F  (05.07.2023 14:00)" };
        QTest::newRow("upper F") << 1 << "ValueUpper" << QStringList { "46.4 °F", "5.0 °F" };
        QTest::newRow("deviation F") << 1 << "ValueStddev" << QStringList { "5.60 °F", "1.27 °F" };
    }

    void statisticsCells()
    {
        QFETCH(int, scale);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        twoObjects();
        // Set after init, before preparing; the report reads it through its lambda.
        m_scale = scale;
        QCOMPARE(textsOf(m_report->setupAndPrepare(), field), expected);
    }

    void verdicts()
    {
        // No limits, no readings at all, and a reading exactly on a limit, which is inside.
        ReportData::insertObject(db(), 1, QStringLiteral("A"), QStringLiteral("no limits"), 1, 0);
        ReportData::insertObject(db(), 2, QStringLiteral("B"), QStringLiteral("empty"), 1, 1);
        ReportData::insertObject(db(), 3, QStringLiteral("C"), QStringLiteral("edge"), 1, 2);
        addResults(1, { 5 });
        // B's only reading is stored with marked 0, which leaves B with the verdict "no readings"
        // and a dash as its minimum.
        addResults(2, { 5 }, 0);
        // Both of C's readings equal its upper limit of 8, and that counts as inside, so C passes.
        addResults(3, { 8, 8 });
        ObjectLimits::write(db(), 2, { 0.0, 1.0 });
        ObjectLimits::write(db(), 3, { 2.0, 8.0 });
        const PreparedReport r = m_report->setupAndPrepare();
        QCOMPARE(textsOf(r, QStringLiteral("MemoVerdict")),
            QStringList({ QStringLiteral("Verdict: no limits set"),
                QStringLiteral("Verdict: no readings"), QStringLiteral("Verdict: PASS") }));
        QCOMPARE(textsOf(r, QStringLiteral("ValueMin")).at(1), QStringLiteral("–"));
        // Two blocks a page. The verdict's colour: black without a verdict, green for a pass.
        QCOMPARE(r.pageCount(), 2);
        QVector<QColor> colours;
        for (const PreparedPage& page : r.pages) {
            for (const PreparedItem& it : page.items) {
                if (it.objectName() == u"MemoVerdict")
                    colours.append(r.styles.at(it.style).color);
            }
        }
        // Only the first and third colours are checked; the "no readings" colour in between is
        // not.
        QCOMPARE(colours.size(), 3);
        QCOMPARE(colours[0], QColor(Qt::black));
        QCOMPARE(colours[2], QColor(0, 128, 0));
        // A failure in red.
        db().exec(QStringLiteral("update LIMITY set GORNY = 7.5 where IDOB = 3"));
        const PreparedReport failed = m_report->setupAndPrepare();
        for (const PreparedItem& it : failed.pages[1].items) {
            if (it.objectName() == u"MemoVerdict")
                QCOMPARE(failed.styles.at(it.style).color, QColor(200, 0, 0));
        }
    }

    // Languages 0 to 6 each have their own template; number 9 has none and falls back to English.
    // The French verdict has a non-breaking space before its colon.
    void templatePerLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("English") << 0 << "Summary report"
                                 << "Verdict: FAIL";
        QTest::newRow("Polish") << 1 << "Raport podsumowujący"
                                << "Ocena: NIEZGODNY";
        QTest::newRow("German") << 2 << "Zusammenfassung"
                                << "Ergebnis: NICHT BESTANDEN";
        QTest::newRow("French") << 3 << "Rapport de synthèse"
                                << "Verdict\u00a0: NON CONFORME";
        QTest::newRow("Spanish") << 4 << "Informe resumen"
                                 << "Veredicto: NO CONFORME";
        QTest::newRow("Russian") << 5 << "Сводный отчёт"
                                 << "Заключение: НЕ СООТВЕТСТВУЕТ";
        QTest::newRow("Italian") << 6 << "Rapporto di sintesi"
                                 << "Esito: NON CONFORME";
        QTest::newRow("unknown number falls back to English") << 9 << "Summary report"
                                                              << "Verdict: FAIL";
    }

    void templatePerLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, verdict);
        twoObjects();
        m_language = language;
        const PreparedReport r = m_report->setupAndPrepare();
        // The title item appears exactly once per report.
        QCOMPARE(textsOf(r, QStringLiteral("Memo1")), QStringList { title });
        QCOMPARE(textsOf(r, QStringLiteral("MemoVerdict")).first(), verdict);
    }

    void missingTemplateNamesTheFile()
    {
        twoObjects();
        m_language = 2;
        // Removes the template that language 2 selects; the copy lives in the temporary folder
        // only.
        QVERIFY(QFile::remove(m_program->filePath(QStringLiteral("MervTHULsum_deT.fr3"))));
        try {
            m_report->setup();
            QFAIL("a missing template must be an error");
        } catch (const ReportError& e) {
            // The error message must begin with the full path of the missing file.
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot open file \"")
                         + m_program->filePath(QStringLiteral("MervTHULsum_deT.fr3"))),
                qPrintable(e.message()));
        }
        // After the failed setup the engine holds no template at all.
        QVERIFY(m_report->engine.isEmpty());
    }

    // One chart per marked block, and both blocks are on the first page.
    void chartOfEachObject()
    {
        twoObjects();
        const PreparedReport r = m_report->setupAndPrepare();
        int charts = 0;
        for (const PreparedItem& it : r.pages[0].items) {
            if (it.objectName() != u"PictureObjectChart")
                continue;
            ++charts;
            const QPicture* picture = std::get_if<QPicture>(&r.pictures.at(it.picture));
            QVERIFY(picture);
            // The whole box, so that the page scales it into the box and nothing else.
            QCOMPARE(picture->boundingRect().size(),
                QSize(qRound(78 / 25.4 * 96), qRound(76 / 25.4 * 96)));
        }
        QCOMPARE(charts, 2);
    }

    void thinnedKeepsEveryPeak()
    {
        // A day of readings every ten seconds with two one-reading spikes.
        QVector<Reading> readings;
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        // 8640 readings every ten seconds cover 24 hours; the base value cycles from 5.0 to 5.6.
        for (int i = 0; i < 8640; ++i)
            readings.append({ start.addSecs(10 * i), 5.0 + (i % 7) * 0.1 });
        // Each spike replaces a single reading, so thinning by plain sampling could drop it.
        readings[1234].celsius = 30.0;
        readings[7000].celsius = -12.0;
        const QVector<Reading> t = SummaryChart::thinned(readings);
        QVERIFY(t.size() <= SummaryChart::MaxPoints);
        // The thinned series must stay within MaxPoints yet keep more than half of that number.
        QVERIFY(t.size() > SummaryChart::MaxPoints / 2);
        auto has = [&t](double v) {
            return std::any_of(
                t.begin(), t.end(), [v](const Reading& r) { return r.celsius == v; });
        };
        QVERIFY(has(30.0));
        QVERIFY(has(-12.0));
        // The first reading's time survives, and the result stays in time order.
        QCOMPARE(t.first().time, readings.first().time);
        QVERIFY(std::is_sorted(t.begin(), t.end(),
            [](const Reading& a, const Reading& b) { return a.time < b.time; }));
        // Short series pass unchanged.
        QCOMPARE(SummaryChart::thinned(readings.mid(0, 10)).size(), 10);
    }

    void importNotesTheLoggerSerialNumber()
    {
        // Two loggers deliver the same object number in turn: the object names the last one; a
        // re-import keeps one row; deleting the object deletes it.
        ProcedureImportStore import(*m_store);
        import.setLogger(QStringLiteral("PP0001"));
        const int key = import.addObject(14, 3, QStringLiteral("T3"));
        import.setLogger(QStringLiteral("PP0002"));
        // Adding the same device and object number again under a second logger returns the
        // existing key instead of creating a new object.
        QCOMPARE(import.addObject(14, 3, QStringLiteral("T3")), key);
        // The object is updated before markedObjectSummaries is queried, since the test then
        // expects it to list this object.
        db().exec(QStringLiteral("update OBIEKTY set REZI2 = 1 where IDOB = ?"), { key });
        const QVector<ObjectSummary> objects = markedObjectSummaries(db(), 14);
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0].loggerSerial, QStringLiteral("PP0002"));
        int rows = -1;
        // The callback stores the count, or -1 when the query returns no row.
        db().exec(QStringLiteral("select count(*) from REJESTRATOR_OBIEKTU"), {},
            [&rows](QSqlQuery& q) { rows = q.next() ? q.value(0).toInt() : -1; });
        QCOMPARE(rows, 1);
        // Deleting the object must also remove its REJESTRATOR_OBIEKTU row, which the count of 0
        // below confirms.
        db().exec(QStringLiteral("delete from OBIEKTY where IDOB = ?"), { key });
        db().exec(QStringLiteral("select count(*) from REJESTRATOR_OBIEKTU"), {},
            [&rows](QSqlQuery& q) { rows = q.next() ? q.value(0).toInt() : -1; });
        QCOMPARE(rows, 0);
    }
};

QTEST_MAIN(TstSummaryReport)
#include "tst_summaryreport.moc"
