/*
 * Turns grid rows into semicolon-separated lines for a spreadsheet. cellText guards formula-like
 * text and quotes, line places each cell at its column, and text joins the lines with CRLF. write
 * takes the data bands of all pages and writes them through SafeFile in the system encoding.
 */
#include "output/export/SemicolonText.h"

#include "output/export/SafeFile.h"

#include <QRegularExpression>
#include <QStringEncoder>

namespace {

// A spreadsheet runs a cell that starts with one of these as a formula. A plain number, with or
// without the temperature unit the report prints ("-.5 °C"), is data and stays as it is.
bool looksLikeFormula(const QString& s)
{
    static const QString starters = QStringLiteral("=+-@\t\r");
    if (s.isEmpty() || !starters.contains(s.front()))
        return false;
    // For example, "-5", "+.5" and "3,2 °C" match and stay as they are, while "-x" and "=1+1" get
    // the apostrophe.
    static const QRegularExpression plainNumber(
        QStringLiteral("^[-+]?(\\d+([.,]\\d*)?|[.,]\\d+)( ?\u00b0[CF])?$"));
    return !plainNumber.match(s).hasMatch();
}

} // namespace

QString SemicolonText::cellText(const QString& text)
{
    QString s = text;
    // The apostrophe is added before quoting, so it ends up inside the quotes.
    if (looksLikeFormula(s))
        s.prepend(QLatin1Char('\''));
    if (s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('"'))) {
        s.replace(QLatin1String("\""), QLatin1String("\"\""));
        s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}

QString SemicolonText::line(const GridRow& row)
{
    QString out;
    int column = 0;
    for (const GridCell& cell : row.cells) {
        for (; column < cell.column; ++column)
            out += QLatin1Char(';');
        out += cellText(cell.text);
        // Worked example with row.endColumn() at 5: "a" at column 1 and "b" at column 3 spanning 2
        // build ";a;;b;;", which the chop turns into ";a;;b;". That is five fields for columns 0
        // to 4.
        out += QString(cell.columnSpan, QLatin1Char(';'));
        column = cell.column + cell.columnSpan;
    }
    for (; column < row.endColumn(); ++column)
        out += QLatin1Char(';');
    // Each cell's ";" ends its field, so one trailing ";" would add an extra empty field after the
    // last column.
    if (out.endsWith(QLatin1Char(';')))
        out.chop(1);
    return out;
}

QString SemicolonText::text(const DataGrid& grid)
{
    QString out;
    for (const GridRow& row : grid.rows) {
        out += line(row);
        out += QLatin1String("\r\n");
    }
    return out;
}

void SemicolonText::write(const PreparedReport& report, const QString& path)
{
    const QString s = text(DataGrid::fromReport(report, DataGrid::Selection::DataBands));
    QStringEncoder encoder(QStringConverter::System);
    SafeFile::write(path, encoder.encode(s));
}
