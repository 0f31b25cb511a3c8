/*
 * Writes a prepared report as JPEG. When the pages, stacked, stay within MaxPixels both wide and
 * high, they are drawn one below the other into one white picture; otherwise each page becomes its
 * own file, named by fileNames. save checks the size and memory, then writes through QSaveFile.
 * fileNames and writeJpeg decide the split with the same pagePixels arithmetic, so the names
 * always match the pictures written.
 */
#include "output/chart/JpegExport.h"

#include "output/report/ReportPainter.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace JpegExport {

namespace {

    // A page's picture size, as ReportPainter::renderPage makes it.
    QSize pagePixels(const PreparedPage& page, double dpi)
    {
        // dpi / 25.4 is pixels per millimetre: at 96 dpi a page 210 wide gives ceil(210 * 3.7795)
        // = 794 pixels.
        const double k = dpi / 25.4;
        return QSize(int(std::ceil(page.size.width() * k)), int(std::ceil(page.size.height() * k)));
    }

    bool fitsOnePicture(const PreparedReport& report, double dpi)
    {
        // The height sums every page and can pass the range of int, while the width is only the
        // widest page.
        qint64 height = 0;
        int width = 0;
        for (const PreparedPage& page : report.pages) {
            const QSize s = pagePixels(page, dpi);
            width = std::max(width, s.width());
            height += s.height();
        }
        return width <= MaxPixels && height <= MaxPixels;
    }

    void save(const QImage& picture, const QString& path, int quality)
    {
        // Tested before isNull, so a page too large for JPEG is reported as such, not as a lack of
        // memory.
        if (picture.width() > MaxPixels || picture.height() > MaxPixels)
            throw ReportError(QStringLiteral("Cannot create file \"%1\". A page of %2 x %3 pixels "
                                             "is larger than a JPEG picture can be (%4 pixels).")
                                  .arg(path)
                                  .arg(picture.width())
                                  .arg(picture.height())
                                  .arg(MaxPixels));
        if (picture.isNull())
            throw ReportError(
                QStringLiteral("Cannot create file \"%1\". Not enough memory for the picture.")
                    .arg(path));
        // QSaveFile replaces path only on commit; cancelWriting after a failed write drops the
        // temporary file and leaves any existing file as it was.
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

}

QStringList fileNames(const PreparedReport& report, const QString& path, double dpi)
{
    // A single page, or pages that fit together, give only path itself.
    if (report.pageCount() <= 1 || fitsOnePicture(report, dpi))
        return { path };
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // "name.jpg" -> "name_2.jpg"; a name without an extension gets the number at its end.
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    QStringList names { path };
    for (int page = 2; page <= report.pageCount(); ++page) {
        names.append(suffix.isEmpty() ? QStringLiteral("%1_%2").arg(stem).arg(page)
                                      : QStringLiteral("%1_%2.%3").arg(stem).arg(page).arg(suffix));
    }
    return names;
}

void writeJpeg(const PreparedReport& report, const QString& path, int quality, double dpi)
{
    if (report.pageCount() == 0)
        throw ReportError(
            QStringLiteral("Cannot create file \"%1\". The report has no pages.").arg(path));

    const QStringList names = fileNames(report, path, dpi);
    // More than one name means the stacked picture would pass MaxPixels.
    if (names.size() > 1) {
        // One page at a time: a long report never lies in memory as pictures.
        for (int i = 0; i < report.pageCount(); ++i)
            save(ReportPainter::renderPage(report, i, dpi), names[i], quality);
        return;
    }
    if (report.pageCount() == 1) {
        save(ReportPainter::renderPage(report, 0, dpi), path, quality);
        return;
    }

    // Narrower pages leave white on their right, from the fill below.
    int width = 0;
    int height = 0;
    for (const PreparedPage& page : report.pages) {
        width = std::max(width, pagePixels(page, dpi).width());
        height += pagePixels(page, dpi).height();
    }
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        throw ReportError(
            QStringLiteral("Cannot create file \"%1\". Not enough memory for the picture.")
                .arg(path));
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        int top = 0;
        for (int i = 0; i < report.pageCount(); ++i) {
            const QImage page = ReportPainter::renderPage(report, i, dpi);
            p.drawImage(0, top, page);
            // top advances by the computed page height, the same sum that sized the picture, so
            // pages neither overlap nor run past its bottom.
            top += pagePixels(report.pages[i], dpi).height();
        }
    }
    save(picture, path, quality);
}

ReportExport jpegReportExport()
{
    // The menu's export always uses the default quality and resolution.
    return { QStringLiteral("JPEG picture"), QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("jpg"),
        [](const PreparedReport& report, const QString& path) { writeJpeg(report, path); } };
}

}
