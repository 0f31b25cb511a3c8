/*
 * Lays out report pages as aligned plain text and writes them to a file. pageText takes a grid of
 * all bands on one page and sizes each column to its widest single-column text. It then widens the
 * last column under any spanning text that still does not fit, and places each cell left, centred
 * or right within its columns. text picks the page range, puts form feeds between pages and turns
 * LF into CRLF. write encodes the result in the system encoding and hands it to SafeFile.
 */
#include "output/export/PlainText.h"

#include "output/export/SafeFile.h"

#include <QStringEncoder>

QString PlainText::pageText(const PreparedReport& report, int page)
{
    const DataGrid grid = DataGrid::fromPage(report, page, DataGrid::Selection::AllBands);
    const int columns = grid.columnCount();
    // Each column as wide as its widest text; a text spanning columns widens the last of them.
    QVector<int> width(columns, 0);
    for (const GridRow& row : grid.rows) {
        for (const GridCell& c : row.cells) {
            if (c.columnSpan == 1)
                width[c.column] = std::max(width[c.column], int(c.text.size()));
        }
    }
    for (const GridRow& row : grid.rows) {
        for (const GridCell& c : row.cells) {
            if (c.columnSpan == 1)
                continue;
            // have adds up the spanned widths, plus one blank between non-empty columns. For
            // example, widths 3 and 4 give 8, so a 10-character text adds 2 to the second column.
            int have = 0;
            for (int k = c.column; k < c.column + c.columnSpan; ++k)
                have += width[k] + (width[k] > 0 && have > 0 ? 1 : 0);
            if (have < c.text.size())
                width[c.column + c.columnSpan - 1] += int(c.text.size()) - have;
        }
    }
    // Columns left at width 0 hold no text and take no room; one blank parts the others.
    QVector<int> start(columns + 1, 0);
    // start[k+1] is where the column after k begins, so start[c.column + c.columnSpan] - from - 1
    // is the room across a span without its trailing blank. For example, widths 3, 0, 5 give
    // starts 0, 4, 4, 10.
    for (int k = 0, x = 0; k < columns; ++k) {
        start[k] = x;
        if (width[k] > 0)
            x += width[k] + 1;
        start[k + 1] = x;
    }

    QStringList lines;
    for (const GridRow& row : grid.rows) {
        QString line;
        for (const GridCell& c : row.cells) {
            if (c.text.isEmpty())
                continue;
            const int from = start[c.column];
            // Room is never less than the text, so centring or right alignment cannot move a cell
            // left of its column start.
            const int room
                = std::max(int(c.text.size()), start[c.column + c.columnSpan] - from - 1);
            int at = from;
            if (c.alignment & Qt::AlignHCenter)
                at += (room - int(c.text.size())) / 2;
            else if (c.alignment & Qt::AlignRight)
                at += room - int(c.text.size());
            // A cell that would start inside text already placed is appended after one blank, so
            // neighbours never overlap and the rest of the line drifts right.
            if (line.size() < at)
                line += QString(at - line.size(), QLatin1Char(' '));
            else if (!line.isEmpty() && line.size() > at)
                line += QLatin1Char(' ');
            line += c.text;
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString PlainText::text(const PreparedReport& report, const Options& options)
{
    // A fromPage of 0 or less starts at page 1, and a toPage of 0 or less, or past the end, stops
    // at the last page. If first comes after last, the result is empty.
    const int first = std::max(options.fromPage, 1);
    const int last
        = options.toPage <= 0 ? report.pageCount() : std::min(options.toPage, report.pageCount());
    QString out;
    for (int p = first; p <= last; ++p) {
        // The form feed is added before every page but the first, even when that page yields no
        // text.
        if (p > first && options.pageBreaks)
            out += QLatin1Char('\f');
        // pageText counts pages from 0.
        const QString page = pageText(report, p - 1);
        if (!page.isEmpty()) {
            out += QString(page).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
            out += QLatin1String("\r\n");
        }
    }
    return out;
}

void PlainText::write(const PreparedReport& report, const QString& path, const Options& options)
{
    QStringEncoder encoder(QStringConverter::System);
    SafeFile::write(path, encoder.encode(text(report, options)));
}
