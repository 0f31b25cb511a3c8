#pragma once

#include "output/report/ReportPainter.h"

class QPrinter;

// Printing belongs to the UI library: Qt Print Support brings Qt Widgets with it, which the
// report library and the headless program do without.
namespace ReportPainter {

// Prints pages fromPage..toPage (1-based, 0 = all) on a printer set up by the caller
// (a print dialog or the default printer). Throws ReportError when printing cannot start.
void print(const PreparedReport& report, QPrinter& printer, int fromPage = 0, int toPage = 0);

}
