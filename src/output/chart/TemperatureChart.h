#pragma once

#include "output/chart/ChartRanges.h"
#include "store/Statistics.h"

#include <QChart>
#include <QDateTime>
#include <QPointF>
#include <QVector>
#include <functional>

class ChartLimitsItem;
class QDateTimeAxis;
class QGraphicsLineItem;
class QGraphicsSimpleTextItem;
class QPainter;
class QLineSeries;
class QValueAxis;

// The chart of the chart window: one object's temperatures over time as a blue line with a
// triangle at every measurement, a value axis in the displayed scale and a date-time axis.
//
// The view (what the buttons and the mouse zoom and scroll) is kept as two ranges, and only
// setView changes it. The axes show a little more, so that the markers of points at the very
// edges are drawn whole; they follow the view and never the other way round, so a layout
// that moves the plot area cannot feed back into the view.
class TemperatureChart : public QChart {
    Q_OBJECT

public:
    explicit TemperatureChart(QGraphicsItem* parent = nullptr);

    // Markers are triangles of this many pixels.
    static constexpr int MarkerSize = 10;

    QLineSeries* SeriesT = nullptr;
    QValueAxis* valueAxis() const { return m_valueAxis; }
    QDateTimeAxis* timeAxis() const { return m_timeAxis; }

    // Removes every point and hides the legend.
    void clearPoints();
    // The points to plot, X the readings' wall-clock time in milliseconds since 1970 counted as
    // UTC (ChartData::readMarkedPoints); kept in ascending time order.
    // The series holds the part of them that the view shows (ChartRanges::visiblePoints).
    void setPoints(QVector<QPointF> points);
    const QVector<QPointF>& points() const { return m_points; }

    // 0 Celsius, 1 Fahrenheit: the value labels' unit and the range of an empty chart.
    void setTemperatureScale(int scale);
    int temperatureScale() const { return m_scale; }
    // "0.#°C" or "0.#°F": whole numbers or one decimal, then the unit.
    QString valueLabelFormat() const;
    void setLegendText(const QString& text);
    // The object's alarm limits in the displayed scale: dashed lines, and the time beyond them
    // shaded; none by default.
    void setLimits(const TemperatureLimits& limits);
    const TemperatureLimits& limits() const { return m_limits; }

    // Fits the view to the data: values from the lowest - 2 to the highest + 2, time the 30
    // days up to the newest point. Drops any zoom or scroll.
    void RescaleAxis();
    // Zoom by percent on both axes (110 in, 90 out), centred on the middle of the data the
    // view shows (the view's middle when it shows none), so a short recording stays in view.
    void zoomPercent(double percent);
    // The mouse: the view becomes what the rectangle (chart coordinates) covers of the plot;
    // pans by a pointer movement in pixels, the curve following the pointer; zooms by steps
    // of percent (negative steps the other way) keeping the values under position in place.
    void zoomToArea(const QRectF& area);
    void panByPixels(QPointF delta);
    void zoomAt(QPointF position, double percent, int steps);
    // One step of a scroll button.
    void scrollView(ChartScroll direction);

    AxisRange valueView() const { return m_value; }
    AxisRange timeView() const { return m_time; }
    void setView(const AxisRange& time, const AxisRange& value);

    // Where an empty chart's time axis ends; the system clock unless set.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The marks and labels of the time axis as they are drawn now.
    const QVector<ChartRanges::TimeTick>& timeTicks() const { return m_ticks; }

    // The value under a point of the chart (chart coordinates), as the axes map it.
    QPointF valueAt(QPointF position) const;

    // Makes this chart show what other shows: title, legend, scale, limits, points and view.
    void copyFrom(const TemperatureChart& other);

    // For a vector picture: the series keeps its place in the legend but draws nothing, and
    // paintSeries draws its line and triangles with the painter. (Recording the series' own
    // drawing into a picture is slow, and its markers are bitmaps.) Call paintSeries after
    // the chart itself has been drawn.
    void setPaintedSeries(bool on);
    void paintSeries(QPainter& painter);

signals:
    // The view changed: once for every setView.
    void viewChanged();

private:
    void applyView();
    void plotAreaMoved();
    // The middle of the points inside the view, if any.
    bool shownDataCentre(QPointF& centre) const;
    void updateLabels();
    void placeTimeAxis();
    void updateSeries();
    double markerPad() const { return MarkerSize / 2.0 + 1; }

    QValueAxis* m_valueAxis = nullptr;
    QDateTimeAxis* m_timeAxis = nullptr;
    QVector<QPointF> m_points;
    AxisRange m_value;
    AxisRange m_time;
    AxisRange m_axisTime; // the time the axis shows: the view and the marker room
    AxisRange m_seriesFor; // the shown time range the series was cut for
    double m_seriesWidth = -1;
    bool m_painted = false;
    QVector<QPointF> m_paintedPoints;
    int m_scale = 0;
    bool m_applying = false;
    QSizeF m_appliedSize; // the chart's size when the axes were last fitted to the view
    std::function<QDateTime()> m_clock;
    QVector<ChartRanges::TimeTick> m_ticks;
    struct TickItems {
        QGraphicsLineItem* line = nullptr;
        QGraphicsSimpleTextItem* time = nullptr;
        QGraphicsSimpleTextItem* date = nullptr;
    };
    QVector<TickItems> m_tickItems;
    TemperatureLimits m_limits;
    ChartLimitsItem* m_limitsItem = nullptr;
};
