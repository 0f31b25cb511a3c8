#pragma once

#include "output/export/DataGrid.h"

struct ExtraSheets;

// The data-only Excel 97-2003 workbook (frxXLSExport1), written directly as BIFF8 in a compound
// file: text cells from the shared string table, column widths from the layout, spanned cells
// merged. Rows follow each other on one sheet; past the format's 65,536 rows a new sheet goes on.
namespace XlsWriter {

inline constexpr int MaxRows = 65536;
inline constexpr int MaxColumns = 256;
inline constexpr int MaxCellText = 32767;

// The "Workbook" stream alone. extra, when given, adds its typed sheets after the report's:
// numbers as NUMBER cells, date-times as numbers in a date format.
QByteArray workbookStream(const DataGrid& grid, const ExtraSheets* extra = nullptr);
// The complete file.
QByteArray document(const DataGrid& grid, const ExtraSheets* extra = nullptr);

// The custom number format of the date-time cells and the cell format (XF) that uses it.
inline constexpr int DateFormatIndex = 164;
inline constexpr int DateXf = 18;

// Column width in 1/256 of the width of the default font's "0" (Arial 10 pt: 7 pixels at 96
// dpi, plus the cell's padding).
int columnWidthUnits(double mm);

// The report's data rows as a file; throws ExportError.
void write(const PreparedReport& report, const QString& path, const ExtraSheets* extra = nullptr);

}
