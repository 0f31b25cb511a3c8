// The report engine without a database: formats, expressions, templates, bands and pages,
// the before-print handler, prepared reports saved and opened again, and picture output.
#include "RecordingDevice.h"

#include "output/report/ReportEngine.h"
#include "output/report/ReportPainter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows held in memory, one data set of a test report.
class TableSource : public ReportDataSource {
public:
    // Keeps the data-set name and its column names; value() finds a column by its index in
    // m_fields, so row lists must hold values in that same order.
    TableSource(QString name, QStringList fields)
        : m_name(std::move(name))
        , m_fields(std::move(fields))
    {
    }
    // One QVariantList per row, indexed like m_fields; tests fill it directly or through
    // afterMove.
    QVector<QVariantList> rows;
    // Hook run whenever the cursor lands on a row. The test class uses it on the master source to
    // reload the detail rows for the current group.
    std::function<void()> afterMove;

    QString name() const override { return m_name; }
    // Rewinds to row 0 and fires afterMove even when there are no rows, so a listener must cope
    // with reading at eof.
    void first() override
    {
        m_row = 0;
        if (afterMove)
            afterMove();
    }
    // Advances one row and fires afterMove only while a row exists, so moving past the end does
    // not trigger a reload.
    void next() override
    {
        ++m_row;
        if (afterMove && !eof())
            afterMove();
    }
    bool eof() const override { return m_row >= rows.size(); }
    // An unknown field throws even at eof, but a known field past the end yields a null QVariant
    // instead of reading out of range.
    QVariant value(const QString& field) const override
    {
        qsizetype i = m_fields.indexOf(field);
        if (i < 0)
            throw ReportError(QStringLiteral("no field ") + field);
        return eof() ? QVariant() : rows[m_row][i];
    }

private:
    QString m_name;
    QStringList m_fields;
    int m_row = 0;
};

// Expression context backed by a flat map keyed "dataSet.field"; the only variable it knows is
// Page, fixed at 4.
class MapContext : public ExpressionContext {
public:
    QVariantMap fields;
    QVariant fieldValue(const QString& ds, const QString& field) const override
    {
        // A field is looked up as, for example, "w.DANE2", so test maps must use the same
        // dot-joined key.
        QString key = ds + u'.' + field;
        // A missing key throws, so the badExpression "unknown field" case relies on this message
        // text.
        if (!fields.contains(key))
            throw ReportError(QStringLiteral("unknown ") + key);
        return fields.value(key);
    }
    QVariant variable(const QString& name) const override
    {
        if (name == u"Page")
            return 4;
        throw ReportError(QStringLiteral("unknown ") + name);
    }
};

// Page 100 x 60 mm, margins 5: 50 mm for bands, 45 above a 5 mm page footer.
const char* const ListTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="list">
  <page width="100" height="60" margin="5"/>
  <style name="cell" font="DejaVu Sans" size="8" frame="all"/>
  <band name="Title" kind="reportTitle" height="10">
    <memo name="TitleText" left="0" top="0" width="90" height="10">List</memo>
    <picture name="PictureChart" left="60" top="0" width="30" height="10"/>
  </band>
  <band name="PageHead" kind="pageHeader" height="5">
    <memo name="PageHeadText" left="0" top="0" width="90" height="5">head [Page]</memo>
  </band>
  <band name="Group" kind="masterData" height="5" dataSet="groups" printIfDetailEmpty="GROUPS_EMPTY">
    <memo name="GroupText" left="0" top="0" width="90" height="5">[groups."NAME"] #[Line#]</memo>
  </band>
  <band name="Caption" kind="header" height="5" reprintOnNewPage="REPRINT">
    <memo name="CaptionText" left="0" top="0" width="40" height="5" style="cell">Value</memo>
  </band>
  <band name="Row" kind="detailData" height="5" dataSet="rows" header="Caption">
    <memo name="RowText" left="0" top="0" width="40" height="5" style="cell" format="number:0.00">[rows."V"]</memo>
  </band>
  <band name="Foot" kind="pageFooter" height="5">
    <memo name="FootText" left="0" top="0" width="90" height="5" halign="right" autoWidth="true">[Page] of [TotalPages#]</memo>
  </band>
</report>
)";

// Builds the list template with two band flags set by text replacement of their placeholders, then
// parses it with an empty base folder and the name "list".
ReportTemplate listTemplate(bool groupsPrintEmpty = false, bool reprint = false)
{
    QByteArray xml(ListTemplate);
    xml.replace("GROUPS_EMPTY", groupsPrintEmpty ? "true" : "false");
    xml.replace("REPRINT", reprint ? "true" : "false");
    return ReportTemplate::parse(xml, QString(), QStringLiteral("list"));
}

// Gathers the text of the Text items on one page in the order they were prepared; callers rely on
// that order, for example to find the footer as the last text.
QStringList texts(const PreparedReport& r, int page)
{
    QStringList out;
    for (const PreparedItem& it : r.pages[page].items) {
        if (it.type == PreparedItem::Type::Text)
            out << it.text;
    }
    return out;
}

}

// Shares the two in-memory sources across all tests; each test calls fill() first so that groups
// and rows start from known data.
class TstReportEngine : public QObject {
    Q_OBJECT

    TableSource m_groups { QStringLiteral("groups"),
        { QStringLiteral("ID"), QStringLiteral("NAME") } };
    TableSource m_rows { QStringLiteral("rows"), { QStringLiteral("V") } };
    QHash<int, QVector<double>> m_values;

    // Stores the detail values per group ID and makes groups 1..n named G1..Gn. Detail rows are
    // not built here; afterMove builds them as the engine moves through the groups.
    void fill(const QHash<int, QVector<double>>& values, int groups)
    {
        m_values = values;
        m_groups.rows.clear();
        for (int g = 1; g <= groups; ++g)
            m_groups.rows.append({ g, QStringLiteral("G%1").arg(g) });
    }

    // Gives the engine the template and both sources, then returns it so a call can be chained, as
    // in engine(e, t).prepare().
    ReportEngine& engine(ReportEngine& e, const ReportTemplate& t)
    {
        e.setDesign(t);
        e.addDataSource(&m_groups);
        e.addDataSource(&m_rows);
        return e;
    }

private slots:
    void initTestCase()
    {
        // The C locale fixes '.' as the decimal point and ',' as the thousands separator, which
        // the expected strings in formatFloat assume.
        QLocale::setDefault(QLocale::c());
        // Makes rows a detail of groups: each move to a group reloads rows from m_values by that
        // group's ID. At eof the ID reads as null, toInt gives 0, no group has ID 0, and rows ends
        // up empty.
        m_groups.afterMove = [this] {
            m_rows.rows.clear();
            for (double v : m_values.value(m_groups.value(QStringLiteral("ID")).toInt()))
                m_rows.rows.append(QVariantList { v });
        };
    }

    void formatFloat_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fraction") << "#.0 °C" << 0.4 << ".4 °C";
        QTest::newRow("single-precision fraction") << "#.0 °C" << double(0.4f) << ".4 °C";
        QTest::newRow("zero") << "#.0 °C" << 0.0 << ".0 °C";
        // The minus sign goes before the fraction when the integer part is optional, giving "-.5"
        // rather than "-0.5".
        QTest::newRow("negative fraction") << "#.0 °C" << -0.5 << "-.5 °C";
        // -0.04 rounds to 0.0 at one decimal, and the result carries no minus sign.
        QTest::newRow("rounds to zero") << "#.0 °C" << -0.04 << ".0 °C";
        QTest::newRow("two digits") << "#.0 °C" << 21.5 << "21.5 °C";
        // 2.25 is exact in binary, so this row checks that the rounding rule itself rounds the
        // half up instead of to even.
        QTest::newRow("rounds half up") << "#.0" << 2.25 << "2.3";
        QTest::newRow("rounds away from zero") << "#.0" << -2.25 << "-2.3";
        QTest::newRow("leading zero") << "0.00" << 0.5 << "0.50";
        QTest::newRow("optional decimals") << "0.##" << 1.5 << "1.5";
        QTest::newRow("no decimals") << "#" << 12.6 << "13";
        QTest::newRow("thousands") << "#,##0.0" << 1234567.89 << "1,234,567.9";
        QTest::newRow("quoted literal") << "#.0'°F'" << 70.3 << "70.3°F";
        // After ';' comes the section for negative values; it prints the absolute value, so -3.0
        // becomes "(3.0)".
        QTest::newRow("negative section") << "0.0;(0.0)" << -3.0 << "(3.0)";
        // The third section applies to zero and here holds only a quoted literal.
        QTest::newRow("zero section") << "0.0;-0.0;'none'" << 0.0 << "none";
        QTest::newRow("prefix") << "T=#.0" << 3.0 << "T=3.0";
    }

    void formatFloat()
    {
        QFETCH(QString, mask);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(ReportFormat::formatFloat(mask, value), expected);
    }

    void formatFloatUsesLocaleSeparator()
    {
        // The decimal point comes from the locale passed in; the German locale turns 21.5 into
        // "21,5".
        QCOMPARE(
            ReportFormat::formatFloat(QStringLiteral("#.0 °C"), 21.5, QLocale(QLocale::German)),
            QStringLiteral("21,5 °C"));
    }

    void formatDateTime_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expected");
        // Here mm after hh stands for minutes, while mm between dd and yyyy stands for the month,
        // so one mask yields both 07 and 03.
        QTest::newRow("report") << "dd.mm.yyyy    hh:mm"
                                << "05.07.2023    14:03";
        // nn always gives minutes, and single letters drop leading zeros: 5/7 instead of 05/07.
        QTest::newRow("nn minutes") << "d/m/yy h:nn:ss"
                                    << "5/7/23 14:03:09";
        QTest::newRow("quoted") << "yyyy'-'mm"
                                << "2023-07";
    }

    void formatDateTime()
    {
        QFETCH(QString, mask);
        QFETCH(QString, expected);
        // One fixed instant, 5 July 2023 14:03:09, so each mask row needs only its expected text.
        QDateTime at(QDate(2023, 7, 5), QTime(14, 3, 9));
        QCOMPARE(ReportFormat::formatDateTime(mask, at), expected);
    }

    void expression_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        // A field may be written inside angle brackets; with TempFF 0, "=0" is true and IIF picks
        // 'C'.
        QTest::newRow("angle field compared")
            << R"(IIF(<u."TempFF">=0, 'C', 'F'))" << QVariant("C");
        QTest::newRow("angle field, other scale")
            << R"(IIF(<u."TempFF">=1, 'C', 'F'))" << QVariant("F");
        // TempFF is 0, so the Celsius branch formats DANE2 = 0.4 as ".4 °C"; the Fahrenheit branch
        // is never shown.
        QTest::newRow("report cell")
            << R"(IIF(<u."TempFF">=0, FormatFloat('#.0 °C',<w."DANE2">),FormatFloat('#.0 °F',<w."TempF">)))"
            << QVariant(".4 °C");
        // 0.4 * 10 gives 4.0, which prints as "4" after toString, the same as the expected value.
        QTest::newRow("bare field") << R"(w."DANE2" * 10)" << QVariant(4.0);
        QTest::newRow("less than") << R"(w."DANE2" < 1)" << QVariant(true);
        // Page is 4 in MapContext, so the sum is 5.
        QTest::newRow("variable in angles") << "<Page> + 1" << QVariant(5.0);
        QTest::newRow("concatenation") << R"('a' + 'b' + IntToStr(2))" << QVariant("ab2");
        // not (1 = 2) is true; 1 < 2 or 0 is true, and the two joined by and give true.
        QTest::newRow("and or not") << "not (1 = 2) and (1 < 2 or 0)" << QVariant(true);
        QTest::newRow("quote in text") << "'it''s'" << QVariant("it's");
        // Up to the nesting limit of 100 levels.
        QTest::newRow("99 brackets")
            << QString(99, u'(') + QStringLiteral("7") + QString(99, u')') << QVariant(7.0);
        // Each unary minus counts as one nesting level; 99 of them flip the sign an odd number of
        // times, giving -7.
        QTest::newRow("99 signs") << QString(99, u'-') + QStringLiteral("7") << QVariant(-7.0);
        QStringList ones(99, QStringLiteral("1"));
        // 99 ones joined by '+' plus a final "+1" make 100 terms, which still fits the limit and
        // sums to 100.
        QTest::newRow("100 terms") << ones.join(u'+') + QStringLiteral("+1") << QVariant(100.0);
    }

    void expression()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        MapContext ctx;
        ctx.fields = { { QStringLiteral("u.TempFF"), 0 }, { QStringLiteral("w.DANE2"), 0.4 },
            { QStringLiteral("w.TempF"), 32.7 } };
        // Parsing and evaluation both go through this line, so a row may fail in either step and
        // badExpression catches both.
        QVariant v = Expression::parse(text).evaluate(ctx);
        // Compared as strings, so a number and a bool match the expected text whatever their exact
        // variant type.
        QCOMPARE(v.toString(), expected.toString());
    }

    void badExpression_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        // The missing closing bracket is reported with the quoted token the parser expected.
        QTest::newRow("unclosed") << "IIF(1, 2"
                                  << "\")\" expected";
        QTest::newRow("unknown function") << "Foo(1)"
                                          << "unknown function Foo";
        QTest::newRow("unknown field") << R"(w."NOPE")"
                                       << "unknown w.NOPE";
        QTest::newRow("wrong arguments") << "IIF(1, 2)"
                                         << "IIF takes 3 arguments";
        QTest::newRow("stray text") << "1 2"
                                    << "unexpected \"2\"";
        // Division by zero is an evaluation error rather than an infinite result.
        QTest::newRow("division by zero") << "1 / 0"
                                          << "division by zero";
        // Deeper nesting would exhaust the stack: refused with a clear message instead.
        const QString tooDeep = QStringLiteral("nested more than 100 levels deep");
        QTest::newRow("100 000 brackets")
            << QString(100000, u'(') + QStringLiteral("1") + QString(100000, u')') << tooDeep;
        QTest::newRow("101 brackets")
            << QString(101, u'(') + QStringLiteral("1") + QString(101, u')') << tooDeep;
        QTest::newRow("100 000 signs") << QString(100000, u'-') + QStringLiteral("1") << tooDeep;
        // Chained not prefixes are counted toward the nesting limit in the same way as signs and
        // brackets.
        QTest::newRow("100 000 nots") << QStringLiteral("not ").repeated(100000) + u'1' << tooDeep;
        // 200 nested calls to Trim are deeper than the 100-level limit, so call arguments count
        // toward it as well.
        QTest::newRow("nested calls")
            << QStringLiteral("Trim(").repeated(200) + u'1' + QString(200, u')') << tooDeep;
        // A long flat sum is refused too, so the limit covers a chain of binary operators and not
        // only brackets.
        QTest::newRow("100 000 terms")
            << QStringList(100000, QStringLiteral("1")).join(u'+') << tooDeep;
        QTest::newRow("101 factors") << QStringList(102, QStringLiteral("2")).join(u'*') << tooDeep;
    }

    void badExpression()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        MapContext ctx;
        // Each row must throw ReportError; reaching QFAIL means the text was accepted.
        try {
            Expression::parse(text).evaluate(ctx);
            QFAIL("no error");
        } catch (const ReportError& e) {
            // Matching only part of the message leaves room for added context such as the position
            // or the expression's start.
            QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
            // A long expression is named by its start only.
            QVERIFY(e.message().size() < 300);
        }
    }

    void memoText()
    {
        MapContext ctx;
        // o.B is a null QVariant, which a memo renders as empty text, so the line ends with ", ".
        ctx.fields = { { QStringLiteral("o.A"), QStringLiteral("T1") },
            { QStringLiteral("o.B"), QVariant() } };
        QCOMPARE(MemoText(QStringLiteral(R"(Probe: [o."A"], [o."B"])")).evaluate(ctx, QString()),
            QStringLiteral("Probe: T1, "));
        // The closing bracket inside the quoted '[x]' does not end the expression, so the memo
        // keeps its literal brackets.
        QCOMPARE(MemoText(QStringLiteral("[IIF(1=1, '[x]', 'y')] end")).evaluate(ctx, QString()),
            QStringLiteral("[x] end"));
        // An unclosed bracket throws at construction, before any context is used.
        QVERIFY_THROWS_EXCEPTION(ReportError, MemoText(QStringLiteral("open [ never closed")));
    }

    void badTemplate_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("fault");
        // Malformed XML is reported with the line where the reader stopped.
        QTest::newRow("not xml") << QByteArray("<report><band") << "line 1";
        QTest::newRow("wrong root") << QByteArray("<page/>") << "root element";
        QTest::newRow("unknown style") << QByteArray(
            R"(<report><band name="b" kind="reportTitle" height="5"><memo name="m" style="x"/></band></report>)")
                                       << "style \"x\" is not defined";
        QTest::newRow("unknown kind")
            << QByteArray(R"(<report><band name="b" kind="middle" height="5"/></report>)")
            << "band kind \"middle\"";
        QTest::newRow("data band without data")
            << QByteArray(R"(<report><band name="b" kind="masterData" height="5"/></report>)")
            << "needs a dataSet";
        QTest::newRow("bad size") << QByteArray(R"(<report><page width="wide"/></report>)")
                                  << "width=\"wide\"";
        // "nan" and "inf" read as numbers: a page of them would never fill.
        QTest::newRow("page of nan mm") << QByteArray(R"(<report><page width="nan"/></report>)")
                                        << "width=\"nan\" is not a size";
        QTest::newRow("object at infinity") << QByteArray(
            R"(<report><band name="b" kind="reportTitle" height="5"><memo name="m" left="inf"/></band></report>)")
                                            << "left=\"inf\" is not a size";
        // 1e7 mm is finite but out of range and is refused in the same way.
        QTest::newRow("page 10 km high") << QByteArray(R"(<report><page height="1e7"/></report>)")
                                         << "height=\"1e7\" is not a size";
        // 400 mm is higher than the default page, so a band that could never fit is refused at
        // parse time.
        QTest::newRow("band taller than page")
            << QByteArray(R"(<report><band name="b" kind="reportTitle" height="400"/></report>)")
            << "higher than the page";
        // A header attribute must name a band in the same template.
        QTest::newRow("missing header") << QByteArray(
            R"(<report><band name="b" kind="detailData" dataSet="d" height="5" header="h"/></report>)")
                                        << "names the band h";
    }

    void badTemplate()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, fault);
        try {
            // The third argument names the template in every error, which the prefix check below
            // relies on.
            ReportTemplate::parse(xml, QString(), QStringLiteral("t.fr3"));
            QFAIL("no error");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
            // Every template error starts with the template name and a line, whatever the cause.
            QVERIFY(e.message().startsWith(QStringLiteral("Report template t.fr3, line ")));
        }
    }

    void missingPictureFile()
    {
        // The temporary folder is empty, so logo.png, resolved against it, cannot exist.
        QTemporaryDir dir;
        QByteArray xml(
            R"(<report><band name="b" kind="reportTitle" height="5"><picture name="p" file="logo.png"/></band></report>)");
        try {
            ReportTemplate::parse(xml, dir.path());
            QFAIL("no error");
        } catch (const ReportError& e) {
            // The full message is compared, so the path must be the folder joined with the file
            // name, as the test builds it.
            QCOMPARE(e.message(),
                QStringLiteral("Cannot open file \"%1\". No such file or directory")
                    .arg(dir.filePath(QStringLiteral("logo.png"))));
        }
    }

    void masterWithoutDetailLeftOut_data()
    {
        QTest::addColumn<bool>("printIfDetailEmpty");
        QTest::addColumn<QStringList>("groups");
        // Group 2 has no rows and is left out; Line# counts only printed masters, so G3 gets #2.
        QTest::newRow("left out") << false << QStringList { "G1 #1", "G3 #2" };
        // With printIfDetailEmpty every group prints and Line# runs 1 to 3.
        QTest::newRow("printed") << true << QStringList { "G1 #1", "G2 #2", "G3 #3" };
    }

    void masterWithoutDetailLeftOut()
    {
        QFETCH(bool, printIfDetailEmpty);
        QFETCH(QStringList, groups);
        // Values exist for groups 1 and 3 only, so afterMove leaves rows empty for group 2.
        fill({ { 1, { 1 } }, { 3, { 3 } } }, 3);
        ReportEngine e;
        PreparedReport r = engine(e, listTemplate(printIfDetailEmpty)).prepare();
        QStringList seen;
        for (const PreparedItem& it : r.pages[0].items) {
            if (it.objectName() == u"GroupText")
                seen << it.text;
        }
        QCOMPARE(seen, groups);
    }

    // Page 1: title 10, header 5, then 30 mm: group, caption, 4 rows. Further pages: header,
    // then 40 mm: 8 rows (or a caption and 7 when captions are repeated).
    void pagesAndRepeatedCaptions_data()
    {
        QTest::addColumn<bool>("reprint");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("captions");
        // 20 rows fit 4 + 8 + 8, giving 3 pages with a single caption on the first.
        QTest::newRow("caption once") << false << 3 << 1;
        // With captions repeated, 4 + 7 + 7 rows is 18, and the last 2 need a fourth page, each
        // page with its own caption.
        QTest::newRow("caption on every page") << true << 4 << 4;
    }

    void pagesAndRepeatedCaptions()
    {
        QFETCH(bool, reprint);
        QFETCH(int, pages);
        QFETCH(int, captions);
        // A single group with 20 rows of 1.5, printed as "1.50" by the number:0.00 format.
        fill({ { 1, QVector<double>(20, 1.5) } }, 1);
        ReportEngine e;
        PreparedReport r = engine(e, listTemplate(false, reprint)).prepare();
        QCOMPARE(r.pageCount(), pages);
        int seenCaptions = 0, rows = 0;
        for (int p = 0; p < r.pageCount(); ++p) {
            QStringList t = texts(r, p);
            seenCaptions += int(t.count(QStringLiteral("Value")));
            rows += int(t.count(QStringLiteral("1.50")));
            QVERIFY(t.contains(QStringLiteral("head %1").arg(p + 1)));
            // The footer is the last text on each page, and TotalPages# is known already on the
            // first page, so the report was laid out before the text was filled in.
            QCOMPARE(t.constLast(), QStringLiteral("%1 of %2").arg(p + 1).arg(pages));
            for (const PreparedItem& it : r.pages[p].items) {
                // 60 mm page less the 5 mm margin leaves 55 as the lowest edge; the small
                // tolerance allows for floating-point sums of band heights.
                QVERIFY(it.rect.bottom() <= 55 + 1e-9);
                if (it.bandKind == BandKind::PageFooter)
                    QCOMPARE(it.rect.top(), 50.0);
            }
        }
        QCOMPARE(seenCaptions, captions);
        QCOMPARE(rows, 20);
        if (!reprint)
            QCOMPARE(texts(r, 0).count(QStringLiteral("1.50")), 4);
    }

    void itemsKnowTheirBand()
    {
        // One group with two rows, so the detail band is printed twice.
        fill({ { 1, { 1, 2 } } }, 1);
        ReportEngine e;
        PreparedReport r = engine(e, listTemplate()).prepare();
        QMap<QString, BandKind> kinds;
        QSet<quint32> rowBands;
        for (const PreparedItem& it : r.pages[0].items) {
            kinds.insert(it.objectName(), it.bandKind);
            if (it.objectName() == u"RowText")
                rowBands.insert(it.bandNumber);
        }
        QCOMPARE(kinds.value(QStringLiteral("GroupText")), BandKind::MasterData);
        QCOMPARE(kinds.value(QStringLiteral("CaptionText")), BandKind::Header);
        QCOMPARE(kinds.value(QStringLiteral("RowText")), BandKind::DetailData);
        QCOMPARE(kinds.value(QStringLiteral("FootText")), BandKind::PageFooter);
        // Each printed copy of the detail band gets its own band number, so the two rows give two
        // distinct numbers.
        QCOMPARE(rowBands.size(), 2);
    }

    // The chart fills its picture object from the before-print handler.
    void beforePrintFillsPicture()
    {
        // No groups and no rows; only the title, page header and footer bands are printed.
        fill({}, 0);
        ReportEngine e;
        engine(e, listTemplate());
        QSizeF seen;
        // The handler runs for each object before it is printed and may change it; it keeps only
        // the size of PictureChart and sets its picture.
        e.setBeforePrint([&](ReportObject& o) {
            if (o.name != u"PictureChart")
                return;
            seen = o.rect.size();
            QPicture picture;
            QPainter p(&picture);
            p.fillRect(QRect(0, 0, 113, 38), Qt::blue);
            p.end();
            o.picture = picture;
        });
        PreparedReport r = e.prepare();
        // The size passed to the handler is the 30 x 10 mm box from the template.
        QCOMPARE(seen, QSizeF(30, 10));
        auto it = std::find_if(r.pages[0].items.begin(), r.pages[0].items.end(),
            [](const PreparedItem& i) { return i.objectName() == u"PictureChart"; });
        QVERIFY(it != r.pages[0].items.end());
        // The item refers to its picture by index into the report's shared picture list, which
        // holds the QPicture that was set.
        QVERIFY(std::holds_alternative<QPicture>(r.pictures[it->picture]));
        // Drawn into its box: 5 + 60 .. 5 + 90 mm across at 10 dpi-mm.
        QImage page = ReportPainter::renderPage(r, 0, 254);
        // At 254 dpi one mm is 10 pixels; x 750 is 75 mm and y 100 is 10 mm, inside the picture
        // box of the title band.
        QCOMPARE(page.pixelColor(750, 100), QColor(Qt::blue));
        // 30 mm across, 50 mm down is outside every printed object, so the page background stays
        // white.
        QCOMPARE(page.pixelColor(300, 500), QColor(Qt::white));
    }

    void unknownDataSetIsAnError()
    {
        ReportEngine e;
        // The design names data sets, but none were added, so prepare() must fail and name the
        // first one it needs.
        e.setDesign(listTemplate());
        try {
            e.prepare();
            QFAIL("no error");
        } catch (const ReportError& err) {
            QVERIFY(err.message().contains(QStringLiteral("data set groups")));
        }
        ReportEngine empty;
        // An engine with no design also refuses to prepare.
        QVERIFY_THROWS_EXCEPTION(ReportError, empty.prepare());
    }

    void saveAndOpen()
    {
        fill({ { 1, QVector<double>(20, 1.5) } }, 1);
        ReportEngine e;
        engine(e, listTemplate());
        // Uses a QImage this time, so a raster picture goes through save and open as well as the
        // QPicture case.
        e.setBeforePrint([](ReportObject& o) {
            if (o.name == u"PictureChart") {
                QImage image(20, 10, QImage::Format_RGB32);
                image.fill(Qt::red);
                o.picture = image;
            }
        });
        PreparedReport r = e.prepare();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.thrp"));
        // Twenty rows give several pages, so the round trip covers more than one page.
        r.save(path);
        PreparedReport back = PreparedReport::open(path);
        QCOMPARE(back.pageCount(), r.pageCount());
        QCOMPARE(back.styles.size(), r.styles.size());
        QCOMPARE(back.pictures.size(), r.pictures.size());
        for (int p = 0; p < r.pageCount(); ++p) {
            QCOMPARE(back.pages[p].size, r.pages[p].size);
            QCOMPARE(back.pages[p].items.size(), r.pages[p].items.size());
            for (int i = 0; i < r.pages[p].items.size(); ++i) {
                const PreparedItem& a = r.pages[p].items[i];
                const PreparedItem& b = back.pages[p].items[i];
                QCOMPARE(b.text, a.text);
                QCOMPARE(b.rect, a.rect);
                QCOMPARE(b.bandKind, a.bandKind);
                // Items are compared in order, so open() must keep the item order of each page.
                QCOMPARE(b.objectName(), a.objectName());
            }
            // Rendering both reports at 96 dpi and comparing the images covers what the field
            // checks skip, such as styles and pictures.
            QCOMPARE(ReportPainter::renderPage(back, p, 96), ReportPainter::renderPage(r, p, 96));
        }
    }

    void openDamagedFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other file") << QByteArray("%PDF-1.4 something");
        // A tag for a real prepared file cut to half its size, built in the branch below.
        QTest::newRow("cut short") << QByteArray("cut");
        // Sizes no output can draw: a preview would try to make a picture of them.
        QTest::newRow("page of nan mm") << QByteArray("page nan");
        QTest::newRow("page 10 km wide") << QByteArray("page 10 km");
        QTest::newRow("text at infinity") << QByteArray("item inf");
        QTest::newRow("font of nan points") << QByteArray("style nan");
        // A picture whose length field claims 4 GB: nothing of the kind may be reserved.
        QTest::newRow("picture of 4 GB") << QByteArray("picture 4 GB");
    }

    void openDamagedFile()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.thrp"));
        // Only "cut" and the size cases build a real prepared report; the other rows are written
        // as raw bytes.
        if (content == "cut") {
            fill({ { 1, { 1, 2, 3 } } }, 1);
            ReportEngine e;
            engine(e, listTemplate()).prepare().save(path);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Halving the file cuts it in the middle of its data rather than at its start.
            QVERIFY(f.resize(f.size() / 2));
        } else if (QByteArrayList {
                       "page nan", "page 10 km", "item inf", "style nan", "picture 4 GB" }
                       .contains(content)) {
            fill({ { 1, { 1, 2, 3 } } }, 1);
            ReportEngine e;
            PreparedReport r = engine(e, listTemplate()).prepare();
            // Each case corrupts one value in memory and then saves, so the file is well formed
            // apart from that single value.
            if (content == "page nan")
                r.pages[0].size.setWidth(qQNaN());
            else if (content == "page 10 km")
                r.pages[0].size.setWidth(1e7);
            else if (content == "item inf")
                r.pages[0].items[0].rect.moveLeft(qInf());
            else if (content == "style nan")
                r.styles[0].pointSize = qQNaN();
            else {
                QPicture picture;
                QPainter painter(&picture);
                painter.drawLine(0, 0, 10, 10);
                painter.end();
                // An extra QPicture is added so the file holds data that starts with "QPIC" for
                // the length edit below.
                r.addPicture(picture);
            }
            r.save(path);
            if (content == "picture 4 GB") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QByteArray bytes = f.readAll();
                // The picture's length field stands before its data, which starts "QPIC".
                const qsizetype at = bytes.indexOf("QPIC");
                // There must be four bytes before the marker to hold the length field.
                QVERIFY(at >= 4);
                bytes.replace(at - 4, 4, QByteArray("\xff\xff\xff\x00", 4));
                QVERIFY(f.seek(0));
                // The edited bytes have the same length as the old ones, so writing them over the
                // file from offset 0 replaces it whole.
                QCOMPARE(f.write(bytes), bytes.size());
            }
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            PreparedReport::open(path);
            QFAIL("no error");
        } catch (const ReportError& e) {
            // Every kind of damage gives the same message naming the path, rather than a crash or
            // a huge allocation.
            QCOMPARE(e.message(),
                QStringLiteral("The file \"%1\" is not a prepared report or is damaged.")
                    .arg(path));
        }
        // A file that does not exist also throws ReportError; its message is not checked.
        QVERIFY_THROWS_EXCEPTION(
            ReportError, PreparedReport::open(dir.filePath(QStringLiteral("none"))));
    }

    void pdfIntoMissingFolderFails()
    {
        // An empty report is enough; only the file handling is tested.
        fill({}, 0);
        ReportEngine e;
        PreparedReport r = engine(e, listTemplate()).prepare();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/r.pdf"));
        // The folder does not exist, so writing fails with ReportError.
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportPainter::writePdf(r, path));
        // A failed write leaves no file behind.
        QVERIFY(!QFile::exists(path));
        const QString good = dir.filePath(QStringLiteral("r.pdf"));
        ReportPainter::writePdf(r, good);
        QFile f(good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The good path gets a real PDF, which starts with the "%PDF-" header.
        QVERIFY(f.read(5) == "%PDF-");
    }
};

QTEST_MAIN(TstReportEngine)
#include "tst_reportengine.moc"
