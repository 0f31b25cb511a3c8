#pragma once

#include <QChartView>
#include <QPoint>

class QRubberBand;

// The chart's own mouse handling: drag a rectangle with the left button towards the lower
// right to zoom into it (towards the upper left to go back to the opening view), drag with the
// right button to pan both axes, turn the wheel to zoom about the pointer. The view only asks;
// the chart changes its view once for every request.
class ChartMouseView : public QChartView {
    Q_OBJECT

public:
    explicit ChartMouseView(QWidget* parent = nullptr);

signals:
    // The left button was dragged backwards: the view should return to its opening state.
    void resetRequested();
    // A rectangle of the plot area (chart coordinates) to zoom into.
    void zoomRequested(const QRectF& area);
    // The right button moved the pointer by delta pixels.
    void panRequested(QPointF delta);
    // The wheel turned whole notches (positive away from the user) over position.
    void wheelZoomRequested(QPointF position, int notches);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRect bandRect(const QPoint& to) const;

    QRubberBand* m_band = nullptr;
    QPoint m_origin;
    QPoint m_last;
    bool m_zooming = false;
    bool m_panning = false;
    int m_wheel = 0; // eighths of a degree not yet a whole notch
};
