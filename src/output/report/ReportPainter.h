#pragma once

#include "output/report/PagePainter.h"
#include "output/report/PreparedReport.h"

#include <functional>

#include <QImage>

class QPainter;

// Draws prepared pages in true millimetre geometry on any painter: the preview's page
// pictures, the printer, PDF files and picture files all come from here.
namespace ReportPainter {

// Paints one page with the painter's origin at the page's top left corner; pixelsPerMm is the
// painter's scale (the device's logical resolution / 25.4 when it draws at 1:1). Fonts take the
// device's logical resolution, so a device must report the resolution it draws at.
void paintPage(QPainter& painter, const PreparedReport& report, int page, double pixelsPerMm);
// The same at the device's own resolution.
void paintPage(QPainter& painter, const PreparedReport& report, int page);

// The page as a picture at the given resolution, on white.
QImage renderPage(const PreparedReport& report, int page, double dpi);

struct PdfOptions {
    // Qt 6.4's PDF writer sets no author or subject. An empty title takes the first text of
    // the report title band.
    QString title;
    QString creator = QStringLiteral("THUL");
    int resolution = 600;
    PagePainter::Shaping shaping = PagePainter::Shaping::ByDevice;
    // Called after each page is written (page from 1); long reports show it in a progress window.
    std::function<void(int page, int pageCount)> progress;
};

// Writes every page to a PDF file, replacing an existing one. Throws ReportError when the
// file cannot be written; an existing file is then left as it was.
void writePdf(const PreparedReport& report, const QString& path, const PdfOptions& options = {});

// Printing lives with the windows (output/print/ReportPrint.h): this library stays free of Qt
// Print Support, which brings Qt Widgets with it.

}
