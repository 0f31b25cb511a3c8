/*
 * Finds and draws the time an object's readings spend beyond its alarm limits. excursionSpans
 * walks the time-ordered points from the one just before the view and builds spans of the time
 * axis. ChartLimitsItem sits on the chart and, on each paint, asks the chart for its limits,
 * points and time view. It shades those spans and draws a dashed line for each limit that is set,
 * clipped to the plot area. refresh keeps the item's bounds equal to the plot area after the view
 * or size changes.
 */
#include "output/chart/ChartLimits.h"

#include "output/chart/TemperatureChart.h"

#include <QLineSeries>
#include <QPainter>
#include <algorithm>

namespace ChartLimits {

QVector<AxisRange> excursionSpans(
    const QVector<QPointF>& points, const TemperatureLimits& limits, const AxisRange& shown)
{
    QVector<AxisRange> spans;
    if (limits.isEmpty() || points.size() < 2)
        return spans;
    // The reading before the view may reach into it.
    auto first = std::lower_bound(points.cbegin(), points.cend(), shown.min,
        [](const QPointF& p, double x) { return p.x() < x; });
    if (first != points.cbegin())
        --first;
    int side = 0; // -1 below, 1 above, 0 inside
    for (auto it = first; it + 1 != points.cend(); ++it) {
        // The loop stops at the first reading past the view; a reading at shown.max still adds its
        // interval to the next reading.
        if (it->x() > shown.max)
            break;
        // Each reading decides the side for the interval up to the next one. Readings at 0, 10,
        // 20, 30 with values 9, 12, 12, 8 and an upper limit of 10 give one span from 10 to 30.
        const int s = limits.isBelow(it->y()) ? -1 : (limits.isAbove(it->y()) ? 1 : 0);
        const double from = it->x();
        const double to = (it + 1)->x();
        // A run continues only on the same side. A reading inside the limits resets side, and a
        // jump straight from below to above starts a new span.
        if (s != 0 && s == side && !spans.isEmpty())
            spans.last().max = to;
        else if (s != 0)
            spans.append({ from, to });
        side = s;
    }
    // Spans that end before the view come only from the reading before it and are dropped.
    spans.erase(std::remove_if(spans.begin(), spans.end(),
                    [&shown](const AxisRange& r) { return r.max < shown.min; }),
        spans.end());
    return spans;
}

}

ChartLimitsItem::ChartLimitsItem(TemperatureChart* chart)
    : QGraphicsItem(chart)
    , m_chart(chart)
{
    setZValue(ZValue);
    // Makes sure paint is called.
    setFlag(QGraphicsItem::ItemHasNoContents, false);
    // Clicks pass through to the chart view underneath.
    setAcceptedMouseButtons(Qt::NoButton);
}

QRectF ChartLimitsItem::boundingRect() const { return m_bounds; }

void ChartLimitsItem::refresh()
{
    const QRectF area = m_chart->plotArea();
    if (area != m_bounds) {
        // Tells the scene before the bounds change so the old area is repainted.
        prepareGeometryChange();
        m_bounds = area;
    }
    update();
}

void ChartLimitsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const TemperatureLimits& limits = m_chart->limits();
    if (limits.isEmpty())
        return;
    const QRectF area = m_chart->plotArea();
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    QLineSeries* series = m_chart->SeriesT;
    const AxisRange shown = m_chart->timeView();
    for (const AxisRange& span : ChartLimits::excursionSpans(m_chart->points(), limits, shown)) {
        // Time is mapped to pixels through the series' axes; the Y value does not matter here.
        const double x0 = m_chart->mapToPosition(QPointF(span.min, 0), series).x();
        const double x1 = m_chart->mapToPosition(QPointF(span.max, 0), series).x();
        // At least one pixel wide, so a very short excursion stays visible.
        painter->fillRect(
            QRectF(x0, area.top(), std::max(1.0, x1 - x0), area.height()), ShadeColour);
    }
    QPen pen(LineColour, 2, Qt::DashLine);
    painter->setPen(pen);
    for (const std::optional<double>& limit : { limits.lower, limits.upper }) {
        if (!limit)
            continue;
        // Only the Y of the mapped point is used, so the X given does not matter.
        const double y = m_chart->mapToPosition(QPointF(shown.min, *limit), series).y();
        painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    painter->restore();
}
