#pragma once

#include "output/export/DataGrid.h"

// The data-only semicolon-separated text (frxCSVExport1): one CRLF line per grid row, page after
// page, in the user's locale encoding.
namespace SemicolonText {

// A cell as written: a text that a spreadsheet would run as a formula ("=", "+", "@" first)
// gets a leading apostrophe; one holding ";" or '"' is quoted with its quotes doubled.
QString cellText(const QString& text);

// Each cell's text followed by ";", one more ";" for each further column it spans and one for
// each empty column before the next cell; the last ";" of a line is removed.
QString line(const GridRow& row);

// All lines; empty when the grid has no row.
QString text(const DataGrid& grid);

// The report's data rows as a file; throws ExportError.
void write(const PreparedReport& report, const QString& path);

}
