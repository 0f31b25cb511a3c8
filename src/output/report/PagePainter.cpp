#include "output/report/PagePainter.h"

#include "output/report/ReportEngine.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QTextLayout>

namespace {

constexpr double MmPerInch = 25.4;
// Shaped texts kept; a long report's unique texts (dates) pass through without piling up.
constexpr qsizetype MaxShapedTexts = 4096;

QRectF toPixels(const QRectF& mm, double k)
{
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

void drawPicture(QPainter& p, const PictureContent& content, const PreparedItem& it, double k)
{
    const QRectF box = toPixels(it.rect, k);
    auto target = [&](QSizeF ownPixels96) {
        if (it.stretch)
            return box;
        QSizeF size(
            ownPixels96.width() / 96 * MmPerInch * k, ownPixels96.height() / 96 * MmPerInch * k);
        QRectF r(box.topLeft(), size);
        if (it.center)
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
            // Playing a picture back scales it by the device's resolution over the picture's
            // own; the scale above already fits it to the box, at any resolution.
            const QPaintDevice* device = p.device();
            if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
                p.scale(double(picture->logicalDpiX()) / device->logicalDpiX(),
                    double(picture->logicalDpiY()) / device->logicalDpiY());
            p.drawPicture(0, 0, *picture);
        }
    }
    p.restore();
}

// A one-line text laid out once: its glyphs relative to the top left corner of its box.
struct ShapedText {
    QList<QGlyphRun> runs;
    qreal naturalWidth = 0;
    qreal advance = 0;
    qreal height = 0;
};

// Texts that the shortcut places exactly as QPainter::drawText would; others go to drawText.
bool plainLine(const QString& text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

}

struct PagePainter::Private {
    const PreparedReport& report;
    double k;
    QVector<QFont> fonts;
    QVector<QPen> framePens;
    QVector<QPen> textPens;
    QHash<std::pair<quint16, QString>, ShapedText> shaped;
    const QPaintDevice* shapedFor = nullptr;
    PagePainter::Shaping shaping = PagePainter::Shaping::ByDevice;

    Private(const PreparedReport& r, double pxPerMm)
        : report(r)
        , k(pxPerMm)
    {
        for (const TextStyle& s : r.styles) {
            fonts.append(s.font());
            QPen pen(s.frameColor, std::max(s.frameWidth * pxPerMm, 1.0));
            pen.setCapStyle(Qt::SquareCap);
            framePens.append(pen);
            textPens.append(QPen(s.color));
        }
    }

    // The line as QPainter::drawText lays it out: the font's leading above it, rounded up to
    // a whole pixel, then the line's ascent and descent.
    ShapedText shape(QPainter& p, const QString& text) const
    {
        ShapedText s;
        QTextLayout layout(text, p.font(), p.device());
        const qreal leading = QFontMetricsF(p.font(), p.device()).leading();
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(0x01000000);
        const qreal top = qCeil(leading);
        line.setPosition(QPointF(0, top));
        const bool oneLine = !layout.createLine().isValid();
        layout.endLayout();
        if (!oneLine)
            return s;
        s.naturalWidth = line.naturalTextWidth();
        s.advance = line.horizontalAdvance();
        s.height = top + line.ascent() + line.descent();
        s.runs = layout.glyphRuns();
        return s;
    }

    // Screens and picture files draw with unhinted fonts: hinting rounds each advance to a
    // whole device pixel, so at most zooms a line grows wider than the box measured for it
    // (a footer that follows its text) and loses its last letters. Unhinted, a line keeps the
    // proportions of the printed page at every resolution. PDF keeps its fonts as they were.
    void useDeviceFonts(QPainter& p)
    {
        const bool pdf = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf;
        const QFont::HintingPreference hinting
            = pdf ? QFont::PreferDefaultHinting : QFont::PreferNoHinting;
        if (!fonts.isEmpty() && fonts.front().hintingPreference() == hinting)
            return;
        for (QFont& f : fonts)
            f.setHintingPreference(hinting);
    }

    bool reuse(QPainter& p) const
    {
        if (shaping == PagePainter::Shaping::ByDevice)
            return p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf;
        return shaping == PagePainter::Shaping::Reuse;
    }

    void drawText(QPainter& p, const QRectF& r, int flags, const QString& text, quint16 style)
    {
        if (!plainLine(text)) {
            p.drawText(r, flags, text);
            return;
        }
        if (shapedFor != p.device()) {
            shaped.clear();
            shapedFor = p.device();
        }
        auto found = shaped.find({ style, text });
        if (found == shaped.end()) {
            if (shaped.size() >= MaxShapedTexts)
                shaped.clear();
            found = shaped.insert({ style, text }, shape(p, text));
        }
        const ShapedText& s = *found;
        // Lines that wrap and texts that did not shape as one line keep the general path.
        if (s.runs.isEmpty() || ((flags & Qt::TextWordWrap) && s.naturalWidth > r.width())) {
            p.drawText(r, flags, text);
            return;
        }
        qreal yoff = 0;
        if (flags & Qt::AlignBottom)
            yoff = r.height() - s.height;
        else if (flags & Qt::AlignVCenter)
            yoff = (r.height() - s.height) / 2;
        qreal boundsX = 0;
        qreal lineX = 0;
        if (flags & Qt::AlignRight) {
            boundsX = r.width() - s.naturalWidth;
            lineX = r.width() - s.advance;
        } else if (flags & Qt::AlignHCenter) {
            boundsX = (r.width() - s.naturalWidth) / 2;
            lineX = (r.width() - s.advance) / 2;
        }
        const QRectF bounds(r.x() + boundsX, r.y() + yoff, s.naturalWidth, s.height);
        const bool clip = !(flags & Qt::TextDontClip) && !r.contains(bounds);
        if (clip) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
        }
        const QPointF origin(r.x() + lineX, r.y() + yoff);
        for (const QGlyphRun& run : s.runs)
            p.drawGlyphRun(origin, run);
        if (clip)
            p.restore();
    }

    // Each frame is stroked on its own: where two cells share an edge the line is drawn twice,
    // as it always was, which a single path of all the boxes would not do.
    void drawFrames(QPainter& p, const QVector<const PreparedItem*>& items)
    {
        int current = -1;
        for (const PreparedItem* it : items) {
            const quint8 sides = report.styles[it->style].frame;
            if (sides == FrameNone)
                continue;
            if (current != it->style) {
                current = it->style;
                p.setPen(framePens[current]);
            }
            const QRectF r = toPixels(it->rect, k);
            if (sides == FrameAll) {
                p.drawRect(r);
                continue;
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
    }

    // A run of texts side by side: the texts first, then their frames, so the pen and the font
    // change only where the style does.
    void drawTexts(QPainter& p, const QVector<const PreparedItem*>& items)
    {
        const double gapX = ReportEngine::TextGapX * k;
        const double gapY = ReportEngine::TextGapY * k;
        const bool reuseShaping = reuse(p);
        useDeviceFonts(p);
        int current = -1;
        for (const PreparedItem* it : items) {
            if (it->text.isEmpty())
                continue;
            if (current != it->style) {
                current = it->style;
                p.setFont(fonts[current]);
                p.setPen(textPens[current]);
            }
            const int flags = int(it->align()) | (it->wordWrap ? Qt::TextWordWrap : 0);
            const QRectF box = toPixels(it->rect, k).adjusted(gapX, gapY, -gapX, -gapY);
            if (reuseShaping)
                drawText(p, box, flags, it->text, it->style);
            else
                p.drawText(box, flags, it->text);
        }
        p.setBrush(Qt::NoBrush);
        drawFrames(p, items);
    }
};

PagePainter::PagePainter(const PreparedReport& report, double pixelsPerMm)
    : d(std::make_unique<Private>(report, pixelsPerMm))
{
}

PagePainter::~PagePainter() = default;

void PagePainter::setShaping(Shaping shaping) { d->shaping = shaping; }

void PagePainter::paint(QPainter& p, int page)
{
    if (page < 0 || page >= d->report.pageCount())
        return;
    const double k = d->k;
    QVector<const PreparedItem*> texts;
    auto flushTexts = [&] {
        if (!texts.isEmpty())
            d->drawTexts(p, texts);
        texts.clear();
    };
    for (const PreparedItem& it : d->report.pages[page].items) {
        switch (it.type) {
        case PreparedItem::Type::Text:
            texts.append(&it);
            break;
        case PreparedItem::Type::Fill: {
            flushTexts();
            QRectF r = toPixels(it.rect, k);
            QLinearGradient g(
                r.topLeft(), it.direction == Qt::Vertical ? r.bottomLeft() : r.topRight());
            g.setColorAt(0, QColor::fromRgba(it.startColor));
            g.setColorAt(1, QColor::fromRgba(it.endColor));
            p.fillRect(r, g);
            break;
        }
        case PreparedItem::Type::Picture:
            flushTexts();
            drawPicture(p, d->report.pictures[it.picture], it, k);
            break;
        }
    }
    flushTexts();
}
