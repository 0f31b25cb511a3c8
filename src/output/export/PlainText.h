#pragma once

#include "output/export/DataGrid.h"

// Whole pages as plain text (frxSimpleTextExport1): every text of the page in its column, no
// frames, no empty lines, columns without text removed, in the user's locale encoding.
namespace PlainText {

struct Options {
    int fromPage = 0; // 1-based; 0 = from the first
    int toPage = 0; // 1-based; 0 = to the last
    bool pageBreaks = true; // a form feed between pages
};

// One page as lines (LF separated, no trailing blanks).
QString pageText(const PreparedReport& report, int page);
// The chosen pages, lines ending in CRLF.
QString text(const PreparedReport& report, const Options& options = {});

// Throws ExportError.
void write(const PreparedReport& report, const QString& path, const Options& options = {});

}
