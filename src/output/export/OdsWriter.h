#pragma once

#include "output/export/DataGrid.h"

struct ExtraSheets;

// The data-only OpenDocument spreadsheet (frxODSExport1), written directly: one sheet per report
// page, text cells, cell backgrounds, column widths from the layout, no page breaks.
namespace OdsWriter {

// The document as a zip archive: "mimetype" first and stored, the manifest, content.xml,
// styles.xml and meta.xml with this program as generator. extra, when given, adds its typed
// sheets after the report's. Throws ExportError.
QByteArray document(
    const DataGrid& grid, const QString& title = QString(), const ExtraSheets* extra = nullptr);

// content.xml alone.
QByteArray content(const DataGrid& grid, const ExtraSheets* extra = nullptr);

// The report's data rows as a file; throws ExportError.
void write(const PreparedReport& report, const QString& path, const ExtraSheets* extra = nullptr);

}
