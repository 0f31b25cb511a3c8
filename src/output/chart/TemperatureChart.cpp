#include "output/chart/TemperatureChart.h"

#include "dialogs/DialogLook.h"
#include "output/chart/ChartLimits.h"

#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

const QColor PanelColour(237, 237, 237);
const QColor LineColour(0, 0, 255);

const QColor MarkerEdge(0, 0, 96);

// A marker: a triangle in the line's colour with a dark edge, in a square of size pixels
// whose top left corner is at origin.
void drawTriangle(QPainter& p, QPointF origin, double size)
{
    const double edge = size / 10.0;
    const QPointF corners[3] = { origin + QPointF(size / 2.0, edge),
        origin + QPointF(size - edge, size - edge), origin + QPointF(edge, size - edge) };
    p.drawPolygon(corners, 3);
}

QPen markerPen(double size)
{
    return QPen(MarkerEdge, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The marker the series draws at every point on the screen, drawn large so that it stays
// sharp on a high-resolution screen.
QImage triangleMarker()
{
    const int size = TemperatureChart::MarkerSize * 8;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(markerPen(size));
    p.setBrush(LineColour);
    drawTriangle(p, QPointF(0, 0), size);
    return image;
}

// The legend's entry for the series: a piece of the line LineLength pixels wide with a marker
// in its middle, then the series' name, centred on the legend (whose child it is).
class LegendSymbol : public QGraphicsItem {
public:
    static constexpr double LineLength = 50;

    LegendSymbol(QLegend* legend, QLineSeries* series)
        : QGraphicsItem(legend)
        , m_legend(legend)
        , m_series(series)
    {
        QObject::connect(legend, &QGraphicsWidget::geometryChanged, legend, [this] {
            prepareGeometryChange();
            update();
        });
        QObject::connect(series, &QAbstractSeries::nameChanged, legend, [this] { update(); });
    }

    QRectF boundingRect() const override { return m_legend->rect(); }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF area = m_legend->rect();
        const QFont font = m_legend->font();
        const QString text = m_series->name();
        const double gap = 6;
        const double width = LineLength + gap + QFontMetricsF(font).horizontalAdvance(text);
        const double left = area.center().x() - width / 2;
        const double y = area.center().y();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(m_series->pen());
        p->drawLine(QPointF(left, y), QPointF(left + LineLength, y));
        const double size = TemperatureChart::MarkerSize;
        p->setPen(markerPen(size));
        p->setBrush(LineColour);
        drawTriangle(*p, QPointF(left + LineLength / 2 - size / 2, y - size / 2), size);
        p->setFont(font);
        p->setPen(m_legend->labelColor());
        p->drawText(QRectF(left + LineLength + gap, area.top(), width, area.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
        p->restore();
    }

private:
    QLegend* m_legend;
    QLineSeries* m_series;
};

// Times are the logger's wall clock counted as UTC: no zone shifts them, and the hour the clocks
// skip in spring or repeat in autumn keeps every reading in its place.
QDateTime fromMs(double ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC);
}

// The time axis' marks reach this far below the plot area; its labels start a little lower.
constexpr double TickLength = 5;
constexpr double TimeLabelGap = 7;

}

TemperatureChart::TemperatureChart(QGraphicsItem* parent)
    : QChart(parent)
{
    setAnimationOptions(QChart::NoAnimation);
    setBackgroundBrush(PanelColour);
    setBackgroundRoundness(0);
    setBackgroundPen(Qt::NoPen);
    setPlotAreaBackgroundBrush(Qt::white);
    setPlotAreaBackgroundVisible(true);
    setDropShadowEnabled(false);
    // The bottom margin holds the time axis' two lines of labels, drawn by placeTimeAxis.
    const int labelLines = 2 * QFontMetrics(DialogLook::font(16)).height();
    setMargins(QMargins(8, 0, 16, 4 + int(TimeLabelGap) + labelLines));
    // The panel colour reaches the view's edges.
    layout()->setContentsMargins(0, 0, 0, 0);
    // Labels in the user's number format; this also keeps the degree sign of the label
    // format intact.
    setLocalizeNumbers(true);

    setTitleBrush(Qt::black);
    setTitleFont(DialogLook::font(21));

    QLegend* l = legend();
    l->setAlignment(Qt::AlignTop);
    l->setFont(DialogLook::font(19));
    // The legend's own entry only keeps the room (one line of its font); LegendSymbol draws
    // the entry: a piece of the line 50 pixels wide with a marker on it, then the text.
    l->setMarkerShape(QLegend::MarkerShapeRectangle);
    l->setLabelColor(Qt::black);
    l->hide();

    SeriesT = new QLineSeries(this);
    SeriesT->setObjectName(QStringLiteral("SeriesT"));
    QPen pen(LineColour, 3);
    pen.setJoinStyle(Qt::RoundJoin);
    SeriesT->setPen(pen);
    SeriesT->setPointsVisible(true);
    SeriesT->setMarkerSize(MarkerSize);
    SeriesT->setLightMarker(triangleMarker());
    addSeries(SeriesT);
    for (QLegendMarker* marker : l->markers(SeriesT)) {
        marker->setLabel(QStringLiteral(" "));
        marker->setBrush(QColor(Qt::transparent));
        marker->setPen(QPen(Qt::transparent));
    }
    new LegendSymbol(l, SeriesT);

    m_valueAxis = new QValueAxis(this);
    m_valueAxis->setObjectName(QStringLiteral("LeftAxis"));
    m_valueAxis->setLabelsFont(DialogLook::font(16));
    m_valueAxis->setLabelsColor(Qt::black);
    m_valueAxis->setTitleVisible(false);
    m_valueAxis->setTickType(QValueAxis::TicksDynamic);
    m_valueAxis->setTickAnchor(0);
    m_valueAxis->setTickInterval(ChartRanges::MinValueStep);
    m_valueAxis->setMinorTickCount(0);

    m_timeAxis = new QDateTimeAxis(this);
    m_timeAxis->setObjectName(QStringLiteral("BottomAxis"));
    m_timeAxis->setLabelsFont(DialogLook::font(16));
    m_timeAxis->setLabelsColor(Qt::black);
    m_timeAxis->setTitleVisible(false);
    // The axis only maps times: its marks, grid and labels stand at even shares of the axis,
    // where round times read better (placeTimeAxis).
    m_timeAxis->setLabelsVisible(false);
    m_timeAxis->setGridLineVisible(false);
    m_timeAxis->setTickCount(2);

    addAxis(m_timeAxis, Qt::AlignBottom);
    addAxis(m_valueAxis, Qt::AlignLeft);
    SeriesT->attachAxis(m_timeAxis);
    SeriesT->attachAxis(m_valueAxis);

    setTemperatureScale(0);

    m_limitsItem = new ChartLimitsItem(this);

    // A new size changes how much the marker room amounts to on each axis.
    connect(this, &QChart::plotAreaChanged, this, &TemperatureChart::plotAreaMoved);
    connect(this, &QChart::plotAreaChanged, this, [this] { m_limitsItem->refresh(); });

    RescaleAxis();
}

void TemperatureChart::clearPoints()
{
    m_points.clear();
    SeriesT->clear();
    m_seriesWidth = -1;
    legend()->hide();
}

void TemperatureChart::setPoints(QVector<QPointF> points)
{
    auto byTime = [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); };
    if (!std::is_sorted(points.cbegin(), points.cend(), byTime))
        std::stable_sort(points.begin(), points.end(), byTime);
    m_points = std::move(points);
    m_seriesWidth = -1;
    updateSeries();
}

void TemperatureChart::setTemperatureScale(int scale)
{
    m_scale = scale == 1 ? 1 : 0;
    // Labels stand on whole units (MinValueStep apart from an anchor at 0), so "0.#" prints
    // them without decimals.
    m_valueAxis->setLabelFormat(m_scale == 1 ? QStringLiteral("%.0f°F") : QStringLiteral("%.0f°C"));
}

QString TemperatureChart::valueLabelFormat() const
{
    return m_scale == 1 ? QStringLiteral("0.#°F") : QStringLiteral("0.#°C");
}

void TemperatureChart::setLegendText(const QString& text) { SeriesT->setName(text); }

void TemperatureChart::setLimits(const TemperatureLimits& limits)
{
    m_limits = limits;
    m_limitsItem->refresh();
}

void TemperatureChart::RescaleAxis()
{
    AxisRange value;
    AxisRange time;
    if (m_points.isEmpty()) {
        value = ChartRanges::emptyValueRange(m_scale);
        const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
        // The wall clock, on the readings' scale.
        time = ChartRanges::timeRange(
            double(QDateTime(now.date(), now.time(), Qt::UTC).toMSecsSinceEpoch()));
    } else {
        const auto [lo, hi] = std::minmax_element(m_points.cbegin(), m_points.cend(),
            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        value = ChartRanges::valueRange(lo->y(), hi->y());
        // Points are in time order: the last one is the newest.
        time = ChartRanges::timeRange(m_points.constLast().x());
    }
    setView(time, value);
}

void TemperatureChart::zoomPercent(double percent)
{
    QPointF centre((m_time.min + m_time.max) / 2, (m_value.min + m_value.max) / 2);
    shownDataCentre(centre);
    setView(ChartRanges::zoomedAbout(m_time, percent, centre.x()),
        ChartRanges::zoomedAbout(m_value, percent, centre.y()));
}

bool TemperatureChart::shownDataCentre(QPointF& centre) const
{
    auto first = std::lower_bound(m_points.cbegin(), m_points.cend(), m_time.min,
        [](const QPointF& p, double x) { return p.x() < x; });
    auto last = std::upper_bound(
        first, m_points.cend(), m_time.max, [](double x, const QPointF& p) { return x < p.x(); });
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
    bool any = false;
    for (auto it = first; it != last; ++it) {
        const double y = it->y();
        if (y < m_value.min || y > m_value.max)
            continue;
        if (!any) {
            x0 = it->x();
            y0 = y1 = y;
            any = true;
        }
        x1 = it->x();
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    if (any)
        centre = QPointF((x0 + x1) / 2, (y0 + y1) / 2);
    return any;
}

QPointF TemperatureChart::valueAt(QPointF position) const
{
    const QRectF area = plotArea();
    if (area.width() <= 0 || area.height() <= 0)
        return QPointF(m_time.min, m_value.min);
    const double t0 = double(m_timeAxis->min().toMSecsSinceEpoch());
    const double t1 = double(m_timeAxis->max().toMSecsSinceEpoch());
    const double v0 = m_valueAxis->min();
    const double v1 = m_valueAxis->max();
    return QPointF(t0 + (position.x() - area.left()) / area.width() * (t1 - t0),
        v1 - (position.y() - area.top()) / area.height() * (v1 - v0));
}

void TemperatureChart::zoomToArea(const QRectF& area)
{
    const QPointF a = valueAt(area.topLeft());
    const QPointF b = valueAt(area.bottomRight());
    if (!(b.x() > a.x()) || !(a.y() > b.y()))
        return;
    setView({ a.x(), b.x() }, { b.y(), a.y() });
}

void TemperatureChart::panByPixels(QPointF delta)
{
    const QPointF origin = valueAt(plotArea().topLeft());
    const QPointF moved = valueAt(plotArea().topLeft() + delta);
    // Dragging right brings earlier times into view, dragging down higher values.
    const double dt = moved.x() - origin.x();
    const double dv = moved.y() - origin.y();
    if (dt == 0 && dv == 0)
        return;
    setView({ m_time.min - dt, m_time.max - dt }, { m_value.min - dv, m_value.max - dv });
}

void TemperatureChart::zoomAt(QPointF position, double percent, int steps)
{
    if (steps == 0)
        return;
    const QPointF fixed = valueAt(position);
    setView(ChartRanges::zoomedAt(m_time, percent, steps, fixed.x()),
        ChartRanges::zoomedAt(m_value, percent, steps, fixed.y()));
}

void TemperatureChart::scrollView(ChartScroll direction)
{
    if (ChartRanges::scrollsTime(direction))
        setView(ChartRanges::scrolled(m_time, direction), m_value);
    else
        setView(m_time, ChartRanges::scrolled(m_value, direction));
}

void TemperatureChart::setView(const AxisRange& time, const AxisRange& value)
{
    // A view too small for the axes to tell apart (or not a number) keeps the one before.
    const double timeFloor = 1000;
    const double valueFloor = 1e-3;
    if (!(time.span() >= timeFloor) || !std::isfinite(time.span()) || !(value.span() >= valueFloor)
        || !std::isfinite(value.span()) || std::abs(time.min) > 1e15 || std::abs(value.min) > 1e9)
        return;
    m_time = time;
    m_value = value;
    applyView();
    m_limitsItem->refresh();
    emit viewChanged();
}

void TemperatureChart::applyView()
{
    // New ranges and labels may move the plot area while they are set; that is handled once
    // the chart's size changes, never from inside.
    if (m_applying)
        return;
    m_applying = true;
    const QRectF area = plotArea();
    m_appliedSize = size();
    const AxisRange t = ChartRanges::padded(m_time, markerPad(), area.width());
    const AxisRange v = ChartRanges::padded(m_value, markerPad(), area.height());
    m_axisTime = t;
    m_timeAxis->setRange(fromMs(t.min), fromMs(t.max));
    m_valueAxis->setRange(v.min, v.max);
    updateSeries();
    updateLabels();
    m_applying = false;
}

void TemperatureChart::plotAreaMoved()
{
    // Only a new size of the chart refits the marker room: a plot area that moved because
    // the labels grew or shrank stays as it is, or the two would chase each other. The time
    // axis' own items never move the plot area, so they follow it every time.
    if (m_applying)
        return;
    if (size() != m_appliedSize)
        applyView();
    else
        placeTimeAxis();
}

void TemperatureChart::updateLabels()
{
    const QRectF area = plotArea();
    const double step = ChartRanges::valueStep(m_value.span(), area.height(), 32);
    if (m_valueAxis->tickInterval() != step)
        m_valueAxis->setTickInterval(step);
    placeTimeAxis();
}

void TemperatureChart::placeTimeAxis()
{
    const QRectF area = plotArea();
    const QFont font = m_timeAxis->labelsFont();
    const QFontMetricsF metrics(font);
    // Room for a date with a little space on either side.
    const double labelWidth = metrics.horizontalAdvance(QStringLiteral("00.00.0000")) + 24;
    m_ticks = area.width() > 0 && area.height() > 0
        ? ChartRanges::timeTicks(m_axisTime, area.width(), labelWidth)
        : QVector<ChartRanges::TimeTick>();

    while (m_tickItems.size() < m_ticks.size()) {
        TickItems items;
        items.line = new QGraphicsLineItem(this);
        // Among the plot area's grid lines: behind the series, in front of the background.
        items.line->setZValue(2);
        items.time = new QGraphicsSimpleTextItem(this);
        items.date = new QGraphicsSimpleTextItem(this);
        for (QGraphicsSimpleTextItem* text : { items.time, items.date }) {
            text->setBrush(m_timeAxis->labelsColor());
            text->setZValue(10);
        }
        m_tickItems.append(items);
    }
    const QPen grid = m_valueAxis->gridLinePen();
    const double span = m_axisTime.span();
    for (int i = 0; i < m_tickItems.size(); ++i) {
        const TickItems& items = m_tickItems.at(i);
        const bool shown = i < m_ticks.size();
        items.line->setVisible(shown);
        items.time->setVisible(shown);
        items.date->setVisible(shown);
        if (!shown)
            continue;
        const ChartRanges::TimeTick& tick = m_ticks.at(i);
        const double x = area.left() + (tick.ms - m_axisTime.min) / span * area.width();
        items.line->setPen(grid);
        items.line->setLine(x, area.top(), x, area.bottom() + TickLength);
        double y = area.bottom() + TimeLabelGap;
        for (auto [item, text] :
            { std::pair { items.time, &tick.time }, std::pair { items.date, &tick.date } }) {
            item->setFont(font);
            item->setText(*text);
            if (text->isEmpty())
                continue;
            // Centred under the mark, but whole inside the chart.
            const double w = item->boundingRect().width();
            const double left = std::clamp(x - w / 2, 0.0, std::max(0.0, size().width() - w));
            item->setPos(left, y);
            y += metrics.height();
        }
    }
}

void TemperatureChart::updateSeries()
{
    const AxisRange shown { double(m_timeAxis->min().toMSecsSinceEpoch()),
        double(m_timeAxis->max().toMSecsSinceEpoch()) };
    const double width = plotArea().width();
    // Nothing to do while the view's points stay the same ones: all of them in view.
    if (shown == m_seriesFor && width == m_seriesWidth)
        return;
    const bool allShown = !m_points.isEmpty() && m_seriesWidth >= 0
        && SeriesT->count() == m_points.size() && m_points.constFirst().x() >= shown.min
        && m_points.constLast().x() <= shown.max
        && m_points.size() <= ChartRanges::MaxPointsPerPixel * width;
    m_seriesFor = shown;
    m_seriesWidth = width;
    if (m_painted) {
        m_paintedPoints = ChartRanges::visiblePoints(m_points, shown, width);
        if (SeriesT->count() > 0)
            SeriesT->clear();
        return;
    }
    if (allShown)
        return;
    SeriesT->replace(ChartRanges::visiblePoints(m_points, shown, width));
}

void TemperatureChart::copyFrom(const TemperatureChart& other)
{
    setTitle(other.title());
    setLegendText(other.SeriesT->name());
    legend()->setVisible(other.legend()->isVisible());
    setTemperatureScale(other.temperatureScale());
    setLimits(other.limits());
    m_clock = other.m_clock;
    // The view first, so that the series takes only the points in view.
    setView(other.timeView(), other.valueView());
    setPoints(other.points());
}

void TemperatureChart::setPaintedSeries(bool on)
{
    m_painted = on;
    SeriesT->setPointsVisible(!on);
    m_seriesWidth = -1;
    updateSeries();
}

void TemperatureChart::paintSeries(QPainter& painter)
{
    if (!m_painted)
        return;
    const QRectF area = plotArea();
    const double size = MarkerSize;
    const QRectF near = area.adjusted(-size, -size, size, size);
    QPolygonF line;
    line.reserve(m_paintedPoints.size());
    for (const QPointF& point : std::as_const(m_paintedPoints))
        line.append(mapToPosition(point, SeriesT));

    painter.save();
    // As on the screen, nothing of the series outside the plot area.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setPen(SeriesT->pen());
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    painter.setPen(markerPen(size));
    painter.setBrush(LineColour);
    for (const QPointF& at : std::as_const(line)) {
        if (near.contains(at))
            drawTriangle(painter, at - QPointF(size / 2, size / 2), size);
    }
    painter.restore();
}
