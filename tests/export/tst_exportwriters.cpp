// The writers on prepared pages made by hand: the grid the data exports share, the semicolon
// text, ODS, XLS (read back with our own BIFF8 reader), plain text, PDF (through poppler's
// tools) and the safe replacement of files.
#include "ReportBuilder.h"
#include "SpreadsheetReaders.h"

#include "common/Version.h"
#include "output/export/CompoundFile.h"
#include "output/export/DataExports.h"
#include "output/export/DataGrid.h"
#include "output/export/OdsWriter.h"
#include "output/export/PlainText.h"
#include "output/export/SafeFile.h"
#include "output/export/SemicolonText.h"
#include "output/export/XlsWriter.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The degree sign, appended to each temperature in the sample.
const QString Degree = QStringLiteral("\u00b0");

// Two pages: the title, object T1 with three results, then object T2 on page 2.
PreparedReport sampleReport()
{
    ReportBuilder b;
    // The first heading holds a semicolon and the second a formula-like text, so the quoting and
    // guarding rules of the exports have something to act on. The temperatures include the short
    // forms -.5 and .0.
    b.newPage().title(10).heading(26, QStringLiteral("Probe: T1, Room; north"));
    b.result(43, QStringLiteral("05.07.2023    14:03"), QStringLiteral("21.5 ") + Degree + 'C');
    b.result(49, QStringLiteral("05.07.2023    14:13"), QStringLiteral("-.5 ") + Degree + 'C');
    b.result(55, QStringLiteral("05.07.2023    14:23"), QStringLiteral(".0 ") + Degree + 'C');
    b.footer(1, 2);
    b.newPage().heading(10, QStringLiteral("Probe: T2, =SUM(A1)"));
    b.result(27, QStringLiteral("06.07.2023    09:00"), QStringLiteral("4.4 ") + Degree + 'C');
    b.footer(2, 2);
    return b.report;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be read gives empty bytes, which fail the later comparison instead of
    // throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A program that runs past 60 s or exits non-zero yields a marker with its error output. That
    // text then shows in the failing comparison instead of stopping the test.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfInfoField(const QString& info, const QString& field)
{
    // Returns the rest of the first line that starts with the field and a colon, trimmed. A
    // missing field gives an empty string, so the Author and Subject checks pass whether the line
    // is absent or empty.
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    }
    return QString();
}

}

class TstExportWriters : public QObject {
    Q_OBJECT

private slots:
    void gridOfTheMeasurementLayout()
    {
        const DataGrid g = DataGrid::fromReport(sampleReport(), DataGrid::Selection::DataBands);
        // Edges: the results' 11, 73, 107 and the heading's 15 and 198.
        QCOMPARE(g.columnEdges, (QVector<double> { 11, 15, 73, 107, 198 }));
        QCOMPARE(g.rows.size(), 6); // heading + 3 results, heading + 1 result
        QCOMPARE(g.pageCount, 2);
        // Columns lie between edges: 11–15 is column 0, 15–73 column 1, 73–107 column 2 and
        // 107–198 column 3. So the heading from 15 to 198 is column 1 spanning 3, and the date
        // from 11 to 73 is column 0 spanning 2. The fill's 10 and 200 add no edges.
        const GridRow& heading = g.rows[0];
        QCOMPARE(heading.page, 0);
        QCOMPARE(heading.cells.size(), 1);
        QCOMPARE(heading.cells[0].column, 1);
        QCOMPARE(heading.cells[0].columnSpan, 3);
        // 235 lies midway between the heading fill's 255 and 215 in ReportBuilder.
        QCOMPARE(heading.cells[0].background, QColor(235, 235, 235));
        const GridRow& result = g.rows[1];
        QCOMPARE(result.cells.size(), 2);
        QCOMPARE(result.cells[0].column, 0);
        QCOMPARE(result.cells[0].columnSpan, 2);
        QCOMPARE(result.cells[0].alignment, Qt::AlignHCenter);
        QVERIFY(!result.cells[0].background.isValid());
        QCOMPARE(result.cells[1].column, 2);
        // Row 4 is T2's heading, the first row of page index 1.
        QCOMPARE(g.rows[4].page, 1);
        // Titles, captions and footers are not data.
        for (const GridRow& r : g.rows) {
            for (const GridCell& c : r.cells)
                QVERIFY2(!c.text.startsWith(QLatin1String("Page")) && c.text != u"Temperature",
                    qPrintable(c.text));
        }
    }

    void tallObjectCoversRowsBelow()
    {
        ReportBuilder b;
        b.newPage();
        // A is 12 mm tall and reaches past the row that starts at 6, so it spans both rows.
        b.text(BandKind::DetailData, QStringLiteral("A"), QRectF(0, 0, 10, 12),
            QStringLiteral("tall"));
        b.text(
            BandKind::DetailData, QStringLiteral("B"), QRectF(10, 0, 10, 6), QStringLiteral("b1"));
        b.text(
            BandKind::DetailData, QStringLiteral("C"), QRectF(10, 6, 10, 6), QStringLiteral("b2"));
        // Drawn over B: shares its cell.
        b.text(BandKind::DetailData, QStringLiteral("D"), QRectF(10, 0, 10, 6),
            QStringLiteral("over"));
        const DataGrid g = DataGrid::fromReport(b.report, DataGrid::Selection::DataBands);
        QCOMPARE(g.rows.size(), 2);
        // B and D have the same rectangle, so they share one cell, their texts joined by a space
        // in the order they were added.
        QCOMPARE(g.rows[0].cells[0].rowSpan, 2);
        QCOMPARE(g.rows[0].cells[1].text, QStringLiteral("b1 over"));
        // Row 1's column 0 lies under A, so it is recorded as covered and written as an empty
        // field.
        QCOMPARE(g.rows[1].covered.size(), 1);
        QCOMPARE(SemicolonText::line(g.rows[0]), QStringLiteral("tall;b1 over"));
        QCOMPARE(SemicolonText::line(g.rows[1]), QStringLiteral(";b2"));

        const readers::OdsContent ods(OdsWriter::content(g));
        QCOMPARE(ods.sheets[0].rows[0],
            (QStringList { QStringLiteral("tall"), QStringLiteral("b1 over") }));
        QCOMPARE(ods.sheets[0].rows[1], (QStringList { QString(), QStringLiteral("b2") }));

        const readers::Workbook wb(XlsWriter::workbookStream(g));
        QCOMPARE(wb.sheets[0].merges.size(), 1);
        // The one merge is A's: rows 0 to 1 in column 0.
        QCOMPARE(wb.sheets[0].merges[0], (std::array<int, 4> { 0, 1, 0, 0 }));
    }

    void cellText_data()
    {
        // Text that needs quoting goes in double quotes, with inner quotes doubled. Text starting
        // with =, +, @, a tab, a carriage return, or some minus cases gets an apostrophe first.
        // The =A1;B1 row shows that guarding comes before quoting: the apostrophe ends up inside
        // the quotes.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("bare") << "Probe: T1, Room"
                              << "Probe: T1, Room";
        QTest::newRow("semicolon") << "Room; north"
                                   << "\"Room; north\"";
        QTest::newRow("quote") << "the \"big\" one"
                               << "\"the \"\"big\"\" one\"";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("equals") << "=SUM(A1)"
                                << "'=SUM(A1)";
        QTest::newRow("plus") << "+49 123"
                              << "'+49 123";
        QTest::newRow("at") << "@cmd"
                            << "'@cmd";
        QTest::newRow("formula with semicolon") << "=A1;B1"
                                                << "\"'=A1;B1\"";
        // A leading minus is kept on -.5 °C and -12,5 but guarded on -north and on the
        // formula-like text, so the outcome depends on what follows the minus.
        QTest::newRow("negative temperature") << QString("-.5 \u00b0C") << QString("-.5 \u00b0C");
        QTest::newRow("fahrenheit") << QString("68.0 \u00b0F") << QString("68.0 \u00b0F");
        QTest::newRow("negative number") << "-12,5"
                                         << "-12,5";
        QTest::newRow("minus formula") << "-2+3*cmd|' /C calc'!A0"
                                       << "'-2+3*cmd|' /C calc'!A0";
        QTest::newRow("minus text") << "-north"
                                    << "'-north";
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        QTest::newRow("carriage return") << "\r=1"
                                         << "'\r=1";
    }
    void cellText()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(SemicolonText::cellText(text), written);
    }

    // What a cell holds comes back from the sheet as it was: markup characters, letters beyond
    // ASCII (one outside the basic plane too) and blanks that ODF text would otherwise collapse.
    void odsCellText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << QStringLiteral("<a> & \"b\" 'c'");
        QTest::newRow("polish") << QStringLiteral("Żółta chłodnia");
        QTest::newRow("cyrillic and beyond the basic plane")
            << QStringLiteral("Холодильник \U0001F9CA");
        QTest::newRow("blanks") << QStringLiteral("  a   b c  ");
        QTest::newRow("one letter") << QStringLiteral("x");
    }
    void odsCellText()
    {
        QFETCH(QString, text);
        // A one-row grid of two 20 mm columns: the tested text in column 0 and a fixed
        // right-aligned cell in column 1.
        DataGrid g;
        g.columnEdges = { 0, 20, 40 };
        g.pageCount = 1;
        GridRow row;
        GridCell first;
        first.text = text;
        GridCell second;
        second.column = 1;
        second.text = QStringLiteral("after");
        second.alignment = Qt::AlignRight;
        row.cells = { first, second };
        g.rows = { row };
        const readers::OdsContent ods(OdsWriter::content(g));
        QCOMPARE(ods.sheets[0].rows[0], (QStringList { text, QStringLiteral("after") }));
    }

    void cleanText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("trailing CRLF") << "abc\r\n"
                                       << "abc";
        // The trailing CRLF goes first, then the remaining \r\n is dropped like other control
        // characters, which leaves a.
        QTest::newRow("only the last CRLF") << "a\r\n\r\n"
                                            << "a";
        // The literal is split after \x01 because a hex escape would otherwise swallow the
        // following c.
        QTest::newRow("controls") << QString("a\tb\x01"
                                             "c\nd")
                                  << "abcd";
        QTest::newRow("unchanged") << QString("Zürich 5 \u00b0C") << QString("Zürich 5 \u00b0C");
    }
    void cleanText()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(DataGrid::cleanText(text), clean);
    }

    void semicolonFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.txt"));
        SemicolonText::write(sampleReport(), path);
        const QByteArray bytes = readAll(path);
        // The user's locale encoding, which is UTF-8 here.
        const QString text = QString::fromUtf8(bytes);
        QVERIFY(bytes.endsWith("\r\n"));
        // chopped(2) removes the final CRLF, so split gives no empty last line.
        const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
        // Only the first heading is quoted, for its semicolon. =SUM(A1) is not at the start of its
        // field, so it stays unguarded.
        const QStringList expected {
            QStringLiteral(";\"Probe: T1, Room; north\";;"),
            QStringLiteral("05.07.2023    14:03;;21.5 \u00b0C"),
            QStringLiteral("05.07.2023    14:13;;-.5 \u00b0C"),
            QStringLiteral("05.07.2023    14:23;;.0 \u00b0C"),
            QStringLiteral(";Probe: T2, =SUM(A1);;"),
            QStringLiteral("06.07.2023    09:00;;4.4 \u00b0C"),
        };
        QCOMPARE(lines, expected);
        // Each line break must be CRLF; a stray LF before a CR would show up as \n\r.
        QVERIFY(!text.contains(QLatin1String("\n\r")));
    }

    void emptyReportGivesEmptyText()
    {
        ReportBuilder b;
        // Only a title and a footer, so there are no data rows. The file is still created, with
        // zero bytes.
        b.newPage().title(10).footer(1, 1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.txt"));
        SemicolonText::write(b.report, path);
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void odsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.ods"));
        OdsWriter::write(sampleReport(), path);
        const readers::OdsArchive zip(readAll(path));
        // The mimetype entry must come first and uncompressed, with the media type as its whole
        // content.
        QCOMPARE(zip.names.value(0), QStringLiteral("mimetype"));
        QVERIFY(zip.stored.value(0));
        QCOMPARE(zip.files.value(QStringLiteral("mimetype")),
            QByteArray("application/vnd.oasis.opendocument.spreadsheet"));
        for (const char* name :
            { "META-INF/manifest.xml", "content.xml", "styles.xml", "meta.xml" })
            QVERIFY2(zip.files.contains(QString::fromLatin1(name)), name);
        const QByteArray manifest = zip.files.value(QStringLiteral("META-INF/manifest.xml"));
        QVERIFY(manifest.contains("manifest:full-path=\"content.xml\""));
        const QByteArray meta = zip.files.value(QStringLiteral("meta.xml"));
        // The project's version, as CMake has it.
        QVERIFY(meta.contains("<meta:generator>THUL " + QByteArray(ThulVersion) + "</"));
        QVERIFY(meta.contains("<dc:title>Measurement results</dc:title>"));

        const readers::OdsContent c(zip.files.value(QStringLiteral("content.xml")));
        QCOMPARE(c.sheets.size(), 2); // one per page
        QCOMPARE(c.sheets[0].name, QStringLiteral("Page 1"));
        // Page 1 holds the heading and three results; page 2 holds the heading and one result.
        QCOMPARE(c.sheets[0].rows.size(), 4);
        QCOMPARE(c.sheets[1].rows.size(), 2);
        QCOMPARE(c.sheets[0].rows[0].value(1), QStringLiteral("Probe: T1, Room; north"));
        QCOMPARE(c.sheets[0].spans[0].value(1), 3);
        QCOMPARE(c.sheets[0].rows[0].size(), 4); // the cell and two covered ones after the gap
        // Runs of blanks survive.
        QCOMPARE(c.sheets[0].rows[1].value(0), QStringLiteral("05.07.2023    14:03"));
        QCOMPARE(c.sheets[0].rows[2].value(2), QStringLiteral("-.5 \u00b0C"));
        QCOMPARE(c.sheets[1].rows[0].value(1), QStringLiteral("Probe: T2, =SUM(A1)"));
        // The heading's band background; the result cells have none.
        QCOMPARE(c.backgrounds.value(c.sheets[0].styles[0].value(1)), QStringLiteral("#ebebeb"));
        QVERIFY(!c.backgrounds.contains(c.sheets[0].styles[1].value(0)));
        // co2 is the second column, from 15 to 73, so 73 - 15 = 58 mm.
        QCOMPARE(c.columnWidths.value(QStringLiteral("co2")), QStringLiteral("58.00mm"));
    }

    void odsOfEmptyReportHasOneEmptySheet()
    {
        ReportBuilder b;
        b.newPage().title(10).footer(1, 1);
        const readers::OdsArchive zip(
            OdsWriter::document(DataGrid::fromReport(b.report, DataGrid::Selection::DataBands)));
        const readers::OdsContent c(zip.files.value(QStringLiteral("content.xml")));
        // A grid without rows still gives one sheet, holding a single row with one empty cell.
        QCOMPARE(c.sheets.size(), 1);
        QCOMPARE(c.sheets[0].rows.size(), 1);
        QCOMPARE(c.sheets[0].rows[0], QStringList { QString() });
    }

    void xlsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.xls"));
        XlsWriter::write(sampleReport(), path);
        const QByteArray file = readAll(path);
        // A compound file is made of whole 512-byte sectors.
        QCOMPARE(file.size() % 512, 0);
        const readers::Workbook wb = readers::Workbook::fromFile(file);
        // Code page 1200 marks the strings as UTF-16.
        QCOMPARE(wb.codePage, 1200);
        QCOMPARE(wb.sheets.size(), 1);
        const auto& s = wb.sheets[0];
        // Six rows and four columns: the grid of gridOfTheMeasurementLayout, with both pages in
        // one sheet.
        QCOMPARE(s.rows, 6);
        QCOMPARE(s.columns, 4);
        QCOMPARE(s.cells.value({ 0, 1 }), QStringLiteral("Probe: T1, Room; north"));
        QCOMPARE(s.cells.value({ 1, 0 }), QStringLiteral("05.07.2023    14:03"));
        QCOMPARE(s.cells.value({ 2, 2 }), QStringLiteral("-.5 \u00b0C"));
        QCOMPARE(s.cells.value({ 4, 1 }), QStringLiteral("Probe: T2, =SUM(A1)"));
        QCOMPARE(s.cells.value({ 5, 2 }), QStringLiteral("4.4 \u00b0C"));
        // Two headings plus four results of two cells each make 10 text cells, all distinct, hence
        // 10 shared strings.
        QCOMPARE(s.cells.size(), 10);
        // Shared strings: each text once, every cell a reference.
        QCOMPARE(wb.stringReferences, 10u);
        QCOMPARE(wb.strings.size(), 10);
        QCOMPARE(wb.extSstBuckets, 2);
        // Widths follow the layout: 4 mm, 58 mm, 34 mm, 91 mm.
        QCOMPARE(s.columnWidths.size(), 4);
        // From the edges: 15 - 11 = 4, 73 - 15 = 58, 107 - 73 = 34 and 198 - 107 = 91.
        QCOMPARE(s.columnWidths.value(1), XlsWriter::columnWidthUnits(58));
        QVERIFY(s.columnWidths.value(1) > s.columnWidths.value(2));
        QVERIFY(s.columnWidths.value(0) < s.columnWidths.value(2));
        // The heading spans three columns, the date two; results are centred (XF 16).
        QVERIFY(s.merges.contains(std::array<int, 4> { 0, 0, 1, 3 }));
        QVERIFY(s.merges.contains(std::array<int, 4> { 1, 1, 0, 1 }));
        QCOMPARE(s.xf.value({ 1, 0 }), 16);
        QCOMPARE(s.xf.value({ 0, 1 }), 15);
    }

    void xlsStringsAcrossContinueRecords()
    {
        // Enough text to need several CONTINUE records, and one string longer than a record.
        ReportBuilder b;
        b.newPage();
        QStringList texts;
        // Each text repeats a Polish word and a number four times, so the strings need 16-bit
        // characters, and 3000 distinct ones fill many CONTINUE records.
        for (int i = 0; i < 3000; ++i)
            texts << QStringLiteral("Żółw %1 ").arg(i).repeated(4);
        // 10000 characters of 16 bits take 20000 bytes, more than two 8224-byte records. So this
        // string is cut at record boundaries and resumed after an option byte.
        texts << QString(10000, QChar(0x0416));
        for (int i = 0; i < texts.size(); ++i)
            b.text(
                BandKind::DetailData, QStringLiteral("M"), QRectF(0, i * 0.1, 10, 0.1), texts[i]);
        const readers::Workbook wb(XlsWriter::workbookStream(
            DataGrid::fromReport(b.report, DataGrid::Selection::DataBands)));
        QCOMPARE(wb.strings, texts);
        QCOMPARE(wb.sheets[0].cells.size(), texts.size());
        QCOMPARE(wb.sheets[0].cells.value({ 2999, 0 }), texts[2999]);
        QCOMPARE(wb.sheets[0].cells.value({ 3000, 0 }), texts[3000]);
        // The string count rounded up to groups of 24: 126 for the 3001 strings.
        QCOMPARE(wb.extSstBuckets, (texts.size() + 23) / 24);
    }

    void xlsGoesOnToAnotherSheetPastTheRowLimit()
    {
        DataGrid g;
        g.columnEdges = { 0, 10 };
        g.pageCount = 1;
        // Ten rows past the limit; r % 100 keeps the values short.
        for (int r = 0; r < XlsWriter::MaxRows + 10; ++r)
            g.rows.append(GridRow { 0, double(r),
                { GridCell { 0, 1, 1, QString::number(r % 100), {}, Qt::AlignLeft } }, {} });
        const readers::Workbook wb = readers::Workbook::fromFile(XlsWriter::document(g));
        QCOMPARE(wb.sheets.size(), 2);
        QCOMPARE(wb.sheets[0].name, QStringLiteral("Sheet1"));
        QCOMPARE(wb.sheets[1].name, QStringLiteral("Sheet2"));
        QCOMPARE(wb.sheets[0].rows, XlsWriter::MaxRows);
        // The second sheet gets the 10 rows beyond MaxRows, numbered again from 0, so its row 9
        // holds the value of overall row MaxRows + 9.
        QCOMPARE(wb.sheets[1].cells.size(), 10);
        QCOMPARE(
            wb.sheets[1].cells.value({ 9, 0 }), QString::number((XlsWriter::MaxRows + 9) % 100));
    }

    void compoundFile_data()
    {
        QTest::addColumn<int>("size");
        // A stream below the cutoff is padded up to it, since the reader refuses streams kept in
        // the mini stream.
        QTest::newRow("tiny, padded to the cutoff") << 100;
        QTest::newRow("one sector past the cutoff") << 4097;
        // 9 MiB needs more FAT sectors than the header's 109 slots can list. Each FAT sector maps
        // 128 sectors of 512 bytes, so 109 of them cover only 7,143,424 bytes.
        QTest::newRow("needs DIFAT sectors") << 9 * 1024 * 1024;
    }
    void compoundFile()
    {
        QFETCH(int, size);
        QByteArray stream(size, '\0');
        for (int i = 0; i < size; ++i)
            stream[i] = char(i * 7 + i / 511);
        const QByteArray file = CompoundFile::build(QStringLiteral("Workbook"), stream);
        const readers::CompoundFileReader r(file);
        // The first directory entry is the root, with type 5.
        QCOMPARE(r.entries[0].name, QStringLiteral("Root Entry"));
        QCOMPARE(r.entries[0].type, 5);
        const QByteArray back = r.stream(QStringLiteral("Workbook"));
        QCOMPARE(back.left(size), stream);
        // The stream comes back at its own size or at the cutoff, whichever is larger.
        QCOMPARE(back.size(), std::max(size, CompoundFile::MiniStreamCutoff));
        if (size > 8 * 1024 * 1024)
            QVERIFY(readers::u32(file, 72) > 0);
    }

    void plainTextPage()
    {
        const PreparedReport r = sampleReport();
        const QStringList lines = PlainText::pageText(r, 0).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 7); // title, heading, captions, three results, footer
        QVERIFY(lines[0].trimmed() == u"Measurement results");
        QVERIFY(lines[0].startsWith(QLatin1Char(' '))); // centred over its columns
        QVERIFY(lines[1].trimmed().startsWith(QLatin1String("Probe: T1, Room; north")));
        QVERIFY(lines[2].contains(QLatin1String("Date of measurement")));
        QVERIFY(lines[2].contains(QLatin1String("Temperature")));
        QVERIFY(lines[3].contains(QLatin1String("05.07.2023    14:03")));
        QVERIFY(lines[3].endsWith(QStringLiteral("21.5 \u00b0C")));
        QVERIFY(lines[6].startsWith(QLatin1String("Print date:")));
        QVERIFY(lines[6].endsWith(QLatin1String("Page 1 / 2")));
        // The temperature starts where the caption's column starts.
        QCOMPARE(lines[3].indexOf(QLatin1String("21.5"))
                - lines[2].indexOf(QLatin1String("Temperature")),
            (int(QStringLiteral("Temperature").size()) - 7) / 2);
        // Each line carries text, has no trailing blanks and contains no | border characters.
        for (const QString& l : lines) {
            QVERIFY(!l.trimmed().isEmpty());
            QVERIFY(!l.endsWith(QLatin1Char(' ')));
            QVERIFY(!l.contains(QLatin1Char('|')));
        }
    }

    void plainTextPages()
    {
        const PreparedReport r = sampleReport();
        const QString all = PlainText::text(r);
        // Two pages give exactly one form feed.
        QCOMPARE(all.count(QLatin1Char('\f')), 1);
        QVERIFY(all.contains(QLatin1String("Probe: T2")));
        QVERIFY(all.contains(QLatin1String("\r\n")));
        PlainText::Options second;
        second.fromPage = 2;
        second.toPage = 2;
        const QString page2 = PlainText::text(r, second);
        QVERIFY(!page2.contains(QLatin1String("Probe: T1")));
        // Page 2 has no title, so its heading comes first, possibly after blanks from its
        // indentation.
        QVERIFY(page2.startsWith(QLatin1String("Probe: T2"))
            || page2.trimmed().startsWith(QLatin1String("Probe: T2")));
        PlainText::Options noBreaks;
        noBreaks.pageBreaks = false;
        QVERIFY(!PlainText::text(r, noBreaks).contains(QLatin1Char('\f')));
    }

    void pdfDocument()
    {
        // Skipped when poppler's pdfinfo is missing; pdftotext is expected alongside it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("poppler-utils is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writePdfDocument(sampleReport(), path);
        const QString info = run(QStringLiteral("pdfinfo"), { path });
        QCOMPARE(pdfInfoField(info, QStringLiteral("Pages")), QStringLiteral("2"));
        QCOMPARE(
            pdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Measurement results"));
        QCOMPARE(pdfInfoField(info, QStringLiteral("Creator")),
            QStringLiteral("THUL ") + QLatin1String(ThulVersion));
        // No author or subject is set.
        QCOMPARE(pdfInfoField(info, QStringLiteral("Author")), QString());
        QCOMPARE(pdfInfoField(info, QStringLiteral("Subject")), QString());
        // -layout keeps the columns apart, and - sends the text to standard output.
        const QString text = run(
            QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
        QVERIFY2(text.contains(QLatin1String("Probe: T1, Room; north")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("-.5 \u00b0C")));
        QVERIFY(text.contains(QLatin1String("Page 2 / 2")));
    }

    void unwritableTarget_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << "no/such/folder/data.xls";
        // A folder with the target's name makes writing the file fail.
        QTest::newRow("a folder in the way") << "taken";
    }
    void unwritableTarget()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        // taken is created for both rows, so the final check expects it in each.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
        const QString path = dir.filePath(relative);
        // Each format must fail with a ThulError whose message starts with Cannot and names the
        // path.
        for (ExportFormat format :
            { ExportFormat::Xls, ExportFormat::Ods, ExportFormat::Text, ExportFormat::Pdf }) {
            try {
                writeReport(format, sampleReport(), path);
                QFAIL("no error");
            } catch (const ThulError& e) {
                QVERIFY2(e.message().contains(path), qPrintable(e.message()));
                QVERIFY2(e.message().startsWith(QLatin1String("Cannot")), qPrintable(e.message()));
            }
        }
        // Nothing left behind: only the folder that was there.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("taken") });
    }

    void existingFileIsReplacedWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A long old file, so the new content must leave no tail of it behind.
            f.write(QByteArray(100000, 'x'));
        }
        SafeFile::write(path, "new");
        QCOMPARE(readAll(path), QByteArray("new"));
        // Only data.txt remains, hidden files included, so no temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("data.txt") });
    }
};

QTEST_MAIN(TstExportWriters)
#include "tst_exportwriters.moc"
