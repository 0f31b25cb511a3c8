#include "output/chart/ChartMouseView.h"

#include <QChart>
#include <QMouseEvent>
#include <QRubberBand>

namespace {
// A drag shorter than this is a click and changes nothing.
constexpr int MinDrag = 4;
}

ChartMouseView::ChartMouseView(QWidget* parent)
    : QChartView(parent)
{
    setRubberBand(QChartView::NoRubberBand);
    setRenderHint(QPainter::Antialiasing);
    m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_band->hide();
}

QRect ChartMouseView::bandRect(const QPoint& to) const
{
    const QRect plot = chart()->plotArea().toAlignedRect();
    return QRect(m_origin, to).normalized().intersected(plot);
}

void ChartMouseView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && chart()->plotArea().contains(pos)) {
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
        // The curve follows the pointer.
        chart()->scroll(-delta.x(), delta.y());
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
        if (drag.x() >= MinDrag && drag.y() >= MinDrag) {
            const QRect r = bandRect(pos);
            if (r.width() >= MinDrag && r.height() >= MinDrag)
                chart()->zoomIn(r);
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
