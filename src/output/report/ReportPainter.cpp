/*
 * Turns prepared pages into painted output. Every entry point builds a PagePainter with a
 * pixels-per-millimetre scale and has it paint one page index. The device overload takes the scale
 * from the painter's device, renderPage takes it from a requested dpi and paints onto a white
 * bitmap, and writePdf takes it from the PDF resolution. writePdf switches the page size before
 * each new page and writes through a save file, so the target is replaced only when the whole
 * document was written.
 */
#include "output/report/ReportPainter.h"

#include "output/report/PagePainter.h"

#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QSaveFile>

namespace {

constexpr double MmPerInch = 25.4;
}

void ReportPainter::paintPage(QPainter& p, const PreparedReport& report, int page, double k)
{
    PagePainter(report, k).paint(p, page);
}

void ReportPainter::paintPage(QPainter& p, const PreparedReport& report, int page)
{
    // At a 96 dpi device the scale is 96 / 25.4, about 3.78 pixels per millimetre.
    paintPage(p, report, page, p.device()->logicalDpiX() / MmPerInch);
}

QImage ReportPainter::renderPage(const PreparedReport& report, int page, double dpi)
{
    // An out-of-range page gives a null image instead of indexing past the pages.
    if (page < 0 || page >= report.pageCount())
        return QImage();
    const QSizeF mm = report.pages[page].size;
    const double k = dpi / MmPerInch;
    // Rounding up covers the last partial pixel: an A4 width of 210 mm at 300 dpi is 210 × 11.81 =
    // 2480.3, so 2481 pixels.
    QImage image(qCeil(mm.width() * k), qCeil(mm.height() * k), QImage::Format_RGB32);
    // The image reports this dpi as its logical resolution, which fonts use to size text, so text
    // matches the geometry scale k (300 dpi gives 11811 dots per metre).
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // An RGB32 image starts with undefined contents, so it is filled white before painting.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(p, report, page, k);
    return image;
}

void ReportPainter::writePdf(
    const PreparedReport& report, const QString& path, const PdfOptions& options)
{
    // The save file writes elsewhere until commit, so a failed export leaves an existing file
    // untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(options.resolution);
        writer.setTitle(options.title.isEmpty() ? reportTitle(report) : options.title);
        writer.setCreator(options.creator);
        // With zero margins the painter's origin is the paper corner, which is where paintPage
        // expects the page's top left.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        auto pageSize = [&](int i) {
            // An empty report still gets an A4 page, so pageSize(0) never indexes an empty page
            // list.
            QSizeF mm = report.isEmpty() ? QSizeF(210, 297) : report.pages[i].size;
            return QPageSize(mm, QPageSize::Millimeter);
        };
        writer.setPageSize(pageSize(0));
        QPainter p;
        if (!p.begin(&writer))
            throw ReportError(QStringLiteral("Cannot write file \"%1\".").arg(path));
        PagePainter pages(report, options.resolution / MmPerInch);
        pages.setShaping(options.shaping);
        for (int i = 0; i < report.pageCount(); ++i) {
            if (i > 0) {
                // The size must be set before newPage, because the new page takes the writer's
                // current size.
                writer.setPageSize(pageSize(i));
                writer.newPage();
            }
            pages.paint(p, i);
            if (options.progress)
                options.progress(i + 1, report.pageCount());
        }
        p.end();
    }
    // Committing after the writer's scope has ended means the painter has finished the PDF before
    // the file replaces the target.
    if (!file.commit())
        throw ReportError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}
