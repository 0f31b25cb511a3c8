#include "output/report/ReportPainter.h"

#include "output/report/ReportEngine.h"

#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QSaveFile>

namespace {

constexpr double MmPerInch = 25.4;

// Fonts and pens are built once per style, not once per text.
struct StyleCache {
    QVector<QFont> fonts;
    QVector<QPen> framePens;
    QVector<QPen> textPens;

    StyleCache(const PreparedReport& r, double pxPerMm)
    {
        for (const TextStyle& s : r.styles) {
            QFont f(s.fontFamily);
            f.setPointSizeF(s.pointSize);
            f.setBold(s.bold);
            f.setItalic(s.italic);
            fonts.append(f);
            QPen pen(s.frameColor, std::max(s.frameWidth * pxPerMm, 1.0));
            pen.setCapStyle(Qt::SquareCap);
            framePens.append(pen);
            textPens.append(QPen(s.color));
        }
    }
};

QRectF toPixels(const QRectF& mm, double k)
{
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

void drawFrame(QPainter& p, const QRectF& r, quint8 sides, const QPen& pen)
{
    if (sides == FrameNone)
        return;
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (sides == FrameAll) {
        p.drawRect(r);
        return;
    }
    if (sides & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (sides & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (sides & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (sides & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void drawPicture(QPainter& p, const PictureContent& content, const PreparedItem& it, double k)
{
    const QRectF box = toPixels(it.rect, k);
    const bool stretch = it.wordWrap;
    auto target = [&](QSizeF ownPixels96) {
        if (stretch)
            return box;
        QSizeF size(
            ownPixels96.width() / 96 * MmPerInch * k, ownPixels96.height() / 96 * MmPerInch * k);
        QRectF r(box.topLeft(), size);
        if (it.align() & Qt::AlignHCenter)
            r.moveCenter(box.center());
        return r;
    };
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    if (const QImage* image = std::get_if<QImage>(&content)) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target(image->size()), *image);
    } else if (const QPicture* picture = std::get_if<QPicture>(&content)) {
        QRectF source = picture->boundingRect();
        if (!source.isEmpty()) {
            QRectF t = target(source.size());
            p.translate(t.topLeft());
            p.scale(t.width() / source.width(), t.height() / source.height());
            p.translate(-source.topLeft());
            p.drawPicture(0, 0, *picture);
        }
    }
    p.restore();
}

// The first text of the report title band names the document when the caller gives no title.
QString titleOf(const PreparedReport& report)
{
    for (const PreparedPage& page : report.pages) {
        for (const PreparedItem& it : page.items) {
            if (it.bandKind == BandKind::ReportTitle && it.type == PreparedItem::Type::Text
                && !it.text.trimmed().isEmpty())
                return it.text.simplified();
        }
    }
    return QString();
}

}

void ReportPainter::paintPage(QPainter& p, const PreparedReport& report, int page, double k)
{
    if (page < 0 || page >= report.pageCount())
        return;
    StyleCache cache(report, k);
    const double gapX = ReportEngine::TextGapX * k;
    const double gapY = ReportEngine::TextGapY * k;
    for (const PreparedItem& it : report.pages[page].items) {
        switch (it.type) {
        case PreparedItem::Type::Fill: {
            QRectF r = toPixels(it.rect, k);
            QLinearGradient g(
                r.topLeft(), it.direction == Qt::Vertical ? r.bottomLeft() : r.topRight());
            g.setColorAt(0, QColor::fromRgba(it.startColor));
            g.setColorAt(1, QColor::fromRgba(it.endColor));
            p.fillRect(r, g);
            break;
        }
        case PreparedItem::Type::Picture:
            drawPicture(p, report.pictures[it.picture], it, k);
            break;
        case PreparedItem::Type::Text: {
            const QRectF r = toPixels(it.rect, k);
            if (!it.text.isEmpty()) {
                p.setFont(cache.fonts[it.style]);
                p.setPen(cache.textPens[it.style]);
                int flags = int(it.align()) | (it.wordWrap ? Qt::TextWordWrap : 0);
                p.drawText(r.adjusted(gapX, gapY, -gapX, -gapY), flags, it.text);
            }
            drawFrame(p, r, report.styles[it.style].frame, cache.framePens[it.style]);
            break;
        }
        }
    }
}

void ReportPainter::paintPage(QPainter& p, const PreparedReport& report, int page)
{
    paintPage(p, report, page, p.device()->logicalDpiX() / MmPerInch);
}

QImage ReportPainter::renderPage(const PreparedReport& report, int page, double dpi)
{
    if (page < 0 || page >= report.pageCount())
        return QImage();
    const QSizeF mm = report.pages[page].size;
    const double k = dpi / MmPerInch;
    QImage image(qCeil(mm.width() * k), qCeil(mm.height() * k), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(options.resolution);
        writer.setTitle(options.title.isEmpty() ? titleOf(report) : options.title);
        writer.setCreator(options.creator);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        auto pageSize = [&](int i) {
            QSizeF mm = report.isEmpty() ? QSizeF(210, 297) : report.pages[i].size;
            return QPageSize(mm, QPageSize::Millimeter);
        };
        writer.setPageSize(pageSize(0));
        QPainter p;
        if (!p.begin(&writer))
            throw ReportError(QStringLiteral("Cannot write file \"%1\".").arg(path));
        const double k = options.resolution / MmPerInch;
        for (int i = 0; i < report.pageCount(); ++i) {
            if (i > 0) {
                writer.setPageSize(pageSize(i));
                writer.newPage();
            }
            paintPage(p, report, i, k);
        }
        p.end();
    }
    if (!file.commit())
        throw ReportError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}
