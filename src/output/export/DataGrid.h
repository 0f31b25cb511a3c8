#pragma once

#include "output/report/PreparedReport.h"

#include <QColor>

// The table that the data exports (semicolon text, ODS, XLS) and the plain text are cut from.
// Column edges are the left and right edges of the objects, rows their top positions; an object
// spans every column between its edges and every row whose top lies within its height.
struct GridCell {
    int column = 0;
    int columnSpan = 1;
    int rowSpan = 1;
    QString text; // cleaned: no trailing line break, no characters below 32
    QColor background; // invalid: none
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct GridRow {
    int page = 0;
    double top = 0; // millimetres on its page
    QVector<GridCell> cells; // by column
    // Columns [first, last) covered by a cell of a row above that spans rows.
    QVector<std::pair<int, int>> covered;

    // The column after the last one a cell of this row starts in or covers.
    int endColumn() const;
};

class DataGrid {
public:
    enum class Selection {
        DataBands, // the objects of master and detail bands: the data-only exports
        AllBands, // every text of the page: the plain text
    };

    // One grid over the whole report, rows page after page, one column set for every page.
    static DataGrid fromReport(const PreparedReport& report, Selection selection);
    // One page on its own.
    static DataGrid fromPage(const PreparedReport& report, int page, Selection selection);

    QVector<double> columnEdges; // millimetres; column i runs from edge i to edge i + 1
    QVector<GridRow> rows;
    int firstPage = 0; // the report page of the first page of the grid
    int pageCount = 0;

    int columnCount() const { return std::max(0, int(columnEdges.size()) - 1); }
    double columnWidth(int column) const { return columnEdges[column + 1] - columnEdges[column]; }
    bool isEmpty() const { return rows.isEmpty(); }

    // A report's own text made fit for a cell: a trailing CR/LF dropped, characters below 32
    // removed.
    static QString cleanText(const QString& text);

    // Edges closer than this are one edge: positions come from sums of millimetres.
    static constexpr double Tolerance = 0.05;

private:
    static DataGrid build(const PreparedReport& report, int onlyPage, Selection selection);
};
