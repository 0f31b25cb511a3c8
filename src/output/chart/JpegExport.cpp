#include "output/chart/JpegExport.h"

#include "output/report/ReportPainter.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>

namespace JpegExport {

void writeJpeg(const PreparedReport& report, const QString& path, int quality, double dpi)
{
    QVector<QImage> pages;
    int width = 0;
    int height = 0;
    for (int i = 0; i < report.pageCount(); ++i) {
        pages.append(ReportPainter::renderPage(report, i, dpi));
        width = std::max(width, pages.constLast().width());
        height += pages.constLast().height();
    }
    if (pages.isEmpty())
        throw ReportError(
            QStringLiteral("Cannot create file \"%1\". The report has no pages.").arg(path));

    QImage picture;
    if (pages.size() == 1) {
        picture = pages.constFirst();
    } else {
        picture = QImage(width, height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter p(&picture);
        int top = 0;
        for (const QImage& page : pages) {
            p.drawImage(0, top, page);
            top += page.height();
        }
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(picture)) {
        file.cancelWriting();
        throw ReportError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, writer.errorString()));
    }
    if (!file.commit())
        throw ReportError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
}

ReportExport jpegReportExport()
{
    return { QStringLiteral("JPEG picture"), QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("jpg"),
        [](const PreparedReport& report, const QString& path) { writeJpeg(report, path); } };
}

}
