/*
 * Cuts a prepared report into a table of cells for the data exports and the plain text. build
 * first collects the left and right edges of the selected text items on every page it covers and
 * merges them into one column set. Then, page by page, it merges the item tops into rows and
 * places each item as a cell spanning the columns and rows it reaches. A per-page owner table
 * records which columns of each row are taken, so a later item either joins an existing cell or is
 * clipped against it. Fill items only colour the cells whose centre they contain.
 */
#include "output/export/DataGrid.h"

#include <algorithm>

namespace {

bool onDataBand(BandKind kind)
{
    return kind == BandKind::MasterData || kind == BandKind::DetailData;
}

bool selected(const PreparedItem& it, DataGrid::Selection selection)
{
    return selection == DataGrid::Selection::AllBands || onDataBand(it.bandKind);
}

QVector<double> mergedEdges(QVector<double> edges)
{
    // Sorting first lets each edge be compared only with the last one kept: edges 10.00, 10.03 and
    // 25.0 become 10.00 and 25.0, since 10.03 lies within Tolerance of 10.00.
    std::sort(edges.begin(), edges.end());
    QVector<double> out;
    for (double x : edges) {
        if (out.isEmpty() || x - out.constLast() > DataGrid::Tolerance)
            out.append(x);
    }
    return out;
}

// The index of the edge at x (edges hold every position asked for).
int edgeIndex(const QVector<double>& edges, double x)
{
    // Searching from x - Tolerance finds the merged edge that absorbed x. With edges 10.00 and
    // 25.0, x = 10.03 searches from 9.98 and yields index 0.
    auto it = std::lower_bound(edges.begin(), edges.end(), x - DataGrid::Tolerance);
    return int(it - edges.begin());
}

QColor mix(QRgb a, QRgb b)
{
    // Averages each channel of the two gradient colours. An average with alpha 0 gives an invalid
    // QColor, which the grid reads as no background.
    QColor c((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2,
        (qAlpha(a) + qAlpha(b)) / 2);
    return c.alpha() == 0 ? QColor() : c;
}

Qt::Alignment horizontal(Qt::Alignment a)
{
    // Only the horizontal part is kept, and centre wins over right. Any other alignment, justify
    // included, becomes left.
    if (a & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (a & Qt::AlignRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

}

int GridRow::endColumn() const
{
    // A row with no cells and nothing covered ends at column 0.
    int end = 0;
    for (const GridCell& c : cells)
        end = std::max(end, c.column + c.columnSpan);
    for (const auto& range : covered)
        end = std::max(end, range.second);
    return end;
}

QString DataGrid::cleanText(const QString& text)
{
    // Only one trailing CR/LF pair is chopped, and every other control character, inner tabs and
    // line breaks included, is then removed, so "a\tb\r\n" becomes "ab".
    QString s = text;
    if (s.endsWith(QLatin1String("\r\n")))
        s.chop(2);
    s.removeIf([](QChar c) { return c.unicode() < 32; });
    return s;
}

DataGrid DataGrid::fromReport(const PreparedReport& report, Selection selection)
{
    return build(report, -1, selection);
}

DataGrid DataGrid::fromPage(const PreparedReport& report, int page, Selection selection)
{
    return build(report, page, selection);
}

DataGrid DataGrid::build(const PreparedReport& report, int onlyPage, Selection selection)
{
    DataGrid grid;
    // A negative onlyPage means the whole report. A page past the end leaves endPage at the
    // report's page count: for page 5 of 3 pages, firstPage is 5 and endPage is 3, so pageCount
    // becomes 0 and no rows are built.
    const int firstPage = onlyPage < 0 ? 0 : onlyPage;
    const int endPage
        = onlyPage < 0 ? report.pageCount() : std::min(onlyPage + 1, report.pageCount());
    grid.firstPage = firstPage;
    grid.pageCount = std::max(0, endPage - firstPage);
    auto texts = [&](int page, auto&& visit) {
        for (const PreparedItem& it : report.pages[page].items) {
            if (it.type == PreparedItem::Type::Text && selected(it, selection))
                visit(it);
        }
    };

    // Columns are settled over all covered pages before any row is placed, because every page's
    // cells share these edges and the owner tables below are sized by columnCount.
    QVector<double> xs;
    for (int p = firstPage; p < endPage; ++p) {
        texts(p, [&](const PreparedItem& it) {
            xs.append(it.rect.left());
            xs.append(it.rect.right());
        });
    }
    grid.columnEdges = mergedEdges(xs);

    for (int p = firstPage; p < endPage; ++p) {
        QVector<double> ys;
        QVector<const PreparedItem*> fills;
        for (const PreparedItem& it : report.pages[p].items) {
            if (it.type == PreparedItem::Type::Fill && selected(it, selection))
                fills.append(&it);
        }
        texts(p, [&](const PreparedItem& it) { ys.append(it.rect.top()); });
        const QVector<double> tops = mergedEdges(ys);
        // This page's rows start at this index in grid.rows, and the row halves of the owner ids
        // are relative to it.
        const int firstRow = int(grid.rows.size());
        // Which columns of each row of this page are taken, by a cell starting there or one
        // spanning down into it.
        QVector<QVector<int>> owner(tops.size(), QVector<int>(grid.columnCount(), -1));
        for (double top : tops)
            grid.rows.append(GridRow { p, top, {}, {} });

        texts(p, [&](const PreparedItem& it) {
            const int row = edgeIndex(tops, it.rect.top());
            const int col = edgeIndex(grid.columnEdges, it.rect.left());
            // colEnd is at least col + 1, so an item narrower than one merged column still gets a
            // cell of its own.
            int colEnd = std::max(col + 1, edgeIndex(grid.columnEdges, it.rect.right()));
            int rowEnd = row + 1;
            // Every following top that lies more than Tolerance above the item's bottom is inside
            // its height, so the cell spans that row too.
            while (rowEnd < tops.size() && tops[rowEnd] < it.rect.bottom() - Tolerance)
                ++rowEnd;
            QVector<int>& taken = owner[row];
            if (taken[col] >= 0) {
                // Objects drawn over each other share the cell that was there first.
                const int ownerRow = taken[col] >> 16;
                GridRow& r = grid.rows[firstRow + ownerRow];
                GridCell& c = r.cells[taken[col] & 0xffff];
                const QString more = cleanText(it.text);
                if (!more.isEmpty())
                    c.text = c.text.isEmpty() ? more : c.text + QLatin1Char(' ') + more;
                return;
            }
            // A new cell is first clipped to the left of the first taken column in its start row.
            // It is then clipped to the rows above the first row where any of its remaining
            // columns is taken, so cells never overlap.
            for (int c = col + 1; c < colEnd; ++c) {
                if (taken[c] >= 0) {
                    colEnd = c;
                    break;
                }
            }
            for (int r = row + 1; r < rowEnd; ++r) {
                if (std::any_of(owner[r].begin() + col, owner[r].begin() + colEnd,
                        [](int o) { return o >= 0; })) {
                    rowEnd = r;
                    break;
                }
            }
            GridRow& target = grid.rows[firstRow + row];
            GridCell cell;
            cell.column = col;
            cell.columnSpan = colEnd - col;
            cell.rowSpan = rowEnd - row;
            cell.text = cleanText(it.text);
            cell.alignment = horizontal(it.align());
            const QPointF centre = it.rect.center();
            // Each fill that contains the text's centre replaces the colour, so the last such fill
            // in page order wins.
            for (const PreparedItem* f : fills) {
                if (f->rect.contains(centre))
                    cell.background = mix(f->startColor, f->endColor);
            }
            const int id = (row << 16) | int(target.cells.size());
            target.cells.append(cell);
            // Rows below the start row get the span in covered, which the writers turn into
            // covered cells.
            for (int r = row; r < rowEnd; ++r) {
                std::fill(owner[r].begin() + col, owner[r].begin() + colEnd, id);
                if (r > row)
                    grid.rows[firstRow + r].covered.append({ col, colEnd });
            }
        });
    }
    // Sorting waits until every page is built, because the owner ids point at cells by their
    // append position within a row.
    for (GridRow& r : grid.rows) {
        std::sort(r.cells.begin(), r.cells.end(),
            [](const GridCell& a, const GridCell& b) { return a.column < b.column; });
    }
    return grid;
}
