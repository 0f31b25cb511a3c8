/*
 * Turns mouse input on a chart view into requests: a left-button rectangle to zoom, a right-button
 * drag to pan, and the wheel in whole notches. It uses its own rubber band instead of QChartView's
 * and changes no axes itself. It only emits signals carrying plot-area rectangles, pixel deltas or
 * notch counts. A press sets the mode flags that move and release events then read. Any event it
 * does not handle goes on to QChartView.
 */
#include "output/chart/ChartMouseView.h"

#include <QChart>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>

namespace {
// A drag shorter than this is a click and changes nothing.
constexpr int MinDrag = 4;
}

ChartMouseView::ChartMouseView(QWidget* parent)
    : QChartView(parent)
{
    // The built-in band is turned off so the view never zooms on its own.
    setRubberBand(QChartView::NoRubberBand);
    setRenderHint(QPainter::Antialiasing);
    m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_band->hide();
}

QRect ChartMouseView::bandRect(const QPoint& to) const
{
    const QRect plot = chart()->plotArea().toAlignedRect();
    // Clipped to the plot area so a zoom rectangle never includes the axis margins.
    return QRect(m_origin, to).normalized().intersected(plot);
}

void ChartMouseView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A press just beside the plot area (on its edge line) still starts a rectangle.
    const QRectF near = chart()->plotArea().adjusted(-MinDrag, -MinDrag, MinDrag, MinDrag);
    // A left press outside that area falls through to QChartView.
    if (event->button() == Qt::LeftButton && near.contains(pos)) {
        m_zooming = true;
        m_origin = pos;
        m_band->setGeometry(QRect(m_origin, QSize()));
        m_band->show();
        event->accept();
    } else if (event->button() == Qt::RightButton) {
        m_panning = true;
        m_last = pos;
        event->accept();
    } else {
        QChartView::mousePressEvent(event);
    }
}

void ChartMouseView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_zooming) {
        m_band->setGeometry(bandRect(pos));
        event->accept();
    } else if (m_panning) {
        const QPoint delta = pos - m_last;
        m_last = pos;
        // Each move sends only the change since the previous move, so the chart can apply the
        // deltas one after another.
        if (!delta.isNull())
            emit panRequested(QPointF(delta));
        event->accept();
    } else {
        QChartView::mouseMoveEvent(event);
    }
}

void ChartMouseView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_zooming && event->button() == Qt::LeftButton) {
        m_zooming = false;
        m_band->hide();
        const QPoint drag = pos - m_origin;
        // Only a drag right and down by at least MinDrag on both axes zooms, and the clipped
        // rectangle is checked again. A drag back by MinDrag on either axis resets: (10, -10)
        // resets, while (10, 2) does nothing.
        if (drag.x() >= MinDrag && drag.y() >= MinDrag) {
            const QRect r = bandRect(pos);
            if (r.width() >= MinDrag && r.height() >= MinDrag)
                emit zoomRequested(QRectF(r));
        } else if (drag.x() <= -MinDrag || drag.y() <= -MinDrag) {
            emit resetRequested();
        }
        event->accept();
    } else if (m_panning && event->button() == Qt::RightButton) {
        m_panning = false;
        event->accept();
    } else {
        QChartView::mouseReleaseEvent(event);
    }
}

void ChartMouseView::wheelEvent(QWheelEvent* event)
{
    // A fine-grained wheel sends parts of a notch; a zoom step waits for a whole one.
    m_wheel += event->angleDelta().y();
    // Integer division truncates toward zero, so the remainder keeps its sign: 200 gives one notch
    // and keeps 80, and -200 gives -1 and keeps -80.
    const int notches = m_wheel / 120;
    m_wheel -= notches * 120;
    if (notches != 0)
        emit wheelZoomRequested(event->position(), notches);
    event->accept();
}
