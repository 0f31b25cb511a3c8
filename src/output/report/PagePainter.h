#pragma once

#include "output/report/PreparedReport.h"

#include <memory>

class QPainter;

// Paints prepared pages one after another in true millimetre geometry. Fonts and pens are made
// once per style, and a text that comes again (a column of temperatures, a page footer) is
// shaped once and then only placed, which is most of the work of writing a long report.
class PagePainter {
public:
    // pixelsPerMm: the painter's scale (the device's logical resolution / 25.4 at 1:1).
    PagePainter(const PreparedReport& report, double pixelsPerMm);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    // Paints one page with the painter's origin at the page's top left corner.
    void paint(QPainter& painter, int page);

    // Whether repeated texts are placed from their first shaping: by default on PDF (files and
    // printers), where it draws the same as shaping each text; other devices shape each text.
    enum class Shaping { ByDevice, EachText, Reuse };
    void setShaping(Shaping shaping);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
