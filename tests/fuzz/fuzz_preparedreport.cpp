// Arbitrary bytes as a saved prepared report (the preview's "open"): reading gives a report or
// ReportError, never a crash or an allocation the file's size does not justify; what is read is
// shown as the preview shows it and exported as the data exports do.
#include "fuzz/FuzzSupport.h"
#include "output/export/DataGrid.h"
#include "output/report/PreparedReport.h"
#include "output/report/ReportPainter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::needGuiApplication();
    QByteArray content = fuzz::bytes(data, size);
    QBuffer file(&content);
    file.open(QIODevice::ReadOnly);
    PreparedReport report;
    try {
        report = PreparedReport::read(file, QStringLiteral("fuzz.fp3"));
    } catch (const ReportError&) {
        return 0;
    }
    // Whatever was read refers only to styles and pictures it has.
    for (const PreparedPage& page : report.pages) {
        for (const PreparedItem& it : page.items) {
            if (it.type == PreparedItem::Type::Text)
                fuzz::check(it.style < report.styles.size());
            if (it.type == PreparedItem::Type::Picture)
                fuzz::check(it.picture < report.pictures.size());
        }
    }
    reportTitle(report);
    DataGrid::fromReport(report, DataGrid::Selection::DataBands);
    DataGrid::fromReport(report, DataGrid::Selection::AllBands);
    QImage page(120, 170, QImage::Format_RGB32);
    for (int i = 0; i < std::min(report.pageCount(), 3); ++i) {
        page.fill(Qt::white);
        QPainter p(&page);
        ReportPainter::paintPage(p, report, i, 0.5);
    }
    return 0;
}
