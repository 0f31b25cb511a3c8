#pragma once

#include "output/chart/ChartRanges.h"
#include "store/Statistics.h"

#include <QGraphicsItem>
#include <QPointF>
#include <QVector>

class TemperatureChart;

namespace ChartLimits {

// The time beyond a limit as spans of the time axis (X in milliseconds), counted as the
// statistics count it: from a reading outside a limit to the next reading, the last reading
// counting nothing. Consecutive readings beyond the same limit make one span. points in time
// order, temperatures and limits in the same scale; only spans that reach into shown.
QVector<AxisRange> excursionSpans(
    const QVector<QPointF>& points, const TemperatureLimits& limits, const AxisRange& shown);

}

// Draws an object's limits on the chart's plot area: each limit a dashed red line, the time
// beyond them shaded. Above the grid, below the series.
class ChartLimitsItem : public QGraphicsItem {
public:
    explicit ChartLimitsItem(TemperatureChart* chart);

    static constexpr double ZValue = 3.5;
    static inline const QColor LineColour { 200, 0, 0 };
    static inline const QColor ShadeColour { 230, 40, 40, 60 };

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The chart's view or size changed.
    void refresh();

private:
    TemperatureChart* m_chart;
    QRectF m_bounds;
};
