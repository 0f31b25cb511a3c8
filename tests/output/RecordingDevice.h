/*
 * Stands in for a printer page so tests can check what a painter draws. RecordingDevice reports a
 * page of the given millimetre size at 254 dpi and hands every painter to its one RecordingEngine.
 * The engine tracks the painter's current transform and turns each text run and image it receives
 * into millimetre positions. Tests paint a page, then read texts, imageRectsMm, pictures and paths
 * through engine().
 */
#pragma once

// A paint device that records what a painter draws instead of making pixels: every text run
// with its baseline position in millimetres on the page, and every picture. It draws at 254 dpi,
// ten device pixels to the millimetre, so positions read back without rounding trouble.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

class RecordingEngine : public QPaintEngine {
public:
    // 254 dpi divided by 25.4 mm per inch gives 10, so device coordinates divided by this give
    // millimetres.
    static constexpr double PixelsPerMm = 10.0;

    struct Text {
        QString text;
        QPointF baselineMm; // start of the run on its baseline
        // Advance width of the run, in millimetres.
        double widthMm = 0;
        QFont font;
    };

    // Claims every feature so QPainter hands paths, text and images to this engine instead of
    // emulating them.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only the transform is tracked; pen, brush, clip and font changes are ignored, and the font
    // is taken from each text item instead.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    // Pixmaps are counted, but unlike images their places are not recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++pictures; }
    void drawPath(const QPainterPath&) override { ++paths; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++paths; }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        ++pictures;
        // The target goes through the current transform, then into millimetres; e.g. a rectangle
        // at device (130, 121) is recorded at (13, 12.1) mm.
        imageRectsMm.append(QRectF(m_transform.mapRect(r).topLeft() / PixelsPerMm,
            m_transform.mapRect(r).size() / PixelsPerMm));
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        QPointF at = m_transform.map(p) / PixelsPerMm;
        texts.append({ item.text(), at, item.width() / PixelsPerMm, item.font() });
    }
    // User type, as no built-in engine type applies.
    Type type() const override { return QPaintEngine::User; }

    QVector<Text> texts;
    QVector<QRectF> imageRectsMm;
    int pictures = 0;
    int paths = 0; // frames, fills

private:
    QTransform m_transform;
};

class RecordingDevice : public QPaintDevice {
public:
    // Page size in millimetres, A4 portrait by default.
    explicit RecordingDevice(QSizeF pageMm = QSizeF(210, 297))
        : m_size(pageMm)
    {
    }
    // QPaintDevice declares paintEngine const, hence the mutable engine member.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    RecordingEngine& engine() { return m_engine; }

protected:
    // Answers derive from the page size; e.g. the default 210 mm width times 10 gives 2100 device
    // pixels.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return qRound(m_size.width() * RecordingEngine::PixelsPerMm);
        case PdmHeight:
            return qRound(m_size.height() * RecordingEngine::PixelsPerMm);
        case PdmWidthMM:
            return qRound(m_size.width());
        case PdmHeightMM:
            return qRound(m_size.height());
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // 254 dpi on every axis, matching PixelsPerMm.
            return 254;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        // Any metric not listed reads as 0.
        return 0;
    }

private:
    QSizeF m_size;
    mutable RecordingEngine m_engine;
};
