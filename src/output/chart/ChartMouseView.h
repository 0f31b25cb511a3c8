#pragma once

#include <QChartView>
#include <QPoint>

class QRubberBand;

// The chart's own mouse handling: drag a rectangle with the left button towards the lower
// right to zoom into it (towards the upper left to go back to the opening view), drag with the
// right button to pan both axes.
class ChartMouseView : public QChartView {
    Q_OBJECT

public:
    explicit ChartMouseView(QWidget* parent = nullptr);

signals:
    // The left button was dragged backwards: the view should return to its opening state.
    void resetRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect bandRect(const QPoint& to) const;

    QRubberBand* m_band = nullptr;
    QPoint m_origin;
    QPoint m_last;
    bool m_zooming = false;
    bool m_panning = false;
};
