/*
 * Prints a prepared report page by page. It clamps the 1-based range, sizes the paper from the
 * first printed page, and paints every page through one PagePainter scaled to the printer's dots
 * per millimetre.
 */
#include "output/print/ReportPrint.h"

#include "output/report/PagePainter.h"
#include "output/report/ReportEngine.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>

void ReportPainter::print(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage)
{
    if (report.isEmpty())
        return;
    int first = std::max(fromPage, 1);
    // A range of (2, 99) on a 5-page report prints pages 2 to 5, and (0, 0) prints them all.
    int last = toPage <= 0 ? report.pageCount() : std::min(toPage, report.pageCount());
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(report.pages[first - 1].size, QPageSize::Millimeter));
    QPainter p;
    if (!p.begin(&printer))
        throw ReportError(QStringLiteral("Cannot print on \"%1\".").arg(printer.printerName()));
    // One page painter for all pages, so texts that repeat are shaped once.
    PagePainter pages(report, printer.resolution() / 25.4);
    for (int i = first; i <= last; ++i) {
        if (i > first)
            printer.newPage();
        pages.paint(p, i - 1);
    }
    p.end();
}
