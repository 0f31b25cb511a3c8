/*
 * A scroll area that stacks a prepared report's pages vertically at a zoom factor, with Gap pixels
 * around each page. It renders each page to an image on demand and caches the image. layoutPages
 * turns the page sizes into the tops list and the scroll ranges, and painting, navigation and
 * current-page tracking all read those tops. For that reason any change of report, zoom or
 * viewport size lays the pages out again. The current page is the one under the middle of the view
 * and drives currentPageChanged, and the fit modes size the zoom by that page.
 */
#include "output/preview/PreviewPageView.h"

#include "output/report/ReportPainter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr double ScreenDpi = 96.0;
}

PreviewPageView::PreviewPageView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("PreviewPages"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void PreviewPageView::setReport(const PreparedReport* report)
{
    m_report = report;
    m_cache.clear();
    m_current = 0;
    layoutPages();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit currentPageChanged(0);
}

// Converts the page size from millimetres to screen pixels: a 210 mm width at zoom 1 gives 210 *
// 96 / 25.4 = 793.7, rounded to 794.
QSize PreviewPageView::pageSizePx(int page) const
{
    const QSizeF mm = m_report->pages[page].size;
    const double k = ScreenDpi / 25.4 * m_zoom;
    return QSize(qRound(mm.width() * k), qRound(mm.height() * k));
}

// Returns 0 for a page outside the laid-out list.
int PreviewPageView::pageTop(int page) const { return m_tops.value(page, 0); }

void PreviewPageView::layoutPages()
{
    m_tops.clear();
    int y = Gap;
    int widest = 0;
    const int pages = m_report ? m_report->pageCount() : 0;
    for (int i = 0; i < pages; ++i) {
        m_tops.append(y);
        QSize s = pageSizePx(i);
        y += s.height() + Gap;
        widest = std::max(widest, s.width());
    }
    m_contentHeight = y;
    m_contentWidth = widest + 2 * Gap;
    // The ranges let the last page's bottom gap reach the viewport's bottom; content smaller than
    // the viewport gives a range of 0.
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(40);
}

void PreviewPageView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    // A zoom that equals the current one after clamping changes nothing and emits nothing.
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    const int keep = m_current;
    m_zoom = zoom;
    // Cached images were rendered for the old zoom, so they are dropped, and the current page is
    // scrolled back into view.
    m_cache.clear();
    layoutPages();
    goToPage(keep);
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void PreviewPageView::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    applyZoomMode();
}

void PreviewPageView::applyZoomMode()
{
    if (m_mode == ZoomMode::Fixed || !m_report || m_report->isEmpty())
        return;
    const QSizeF mm = m_report->pages[m_current].size;
    const double k = ScreenDpi / 25.4;
    // Fits the current page's width, or in the other mode the whole page, inside the viewport less
    // the gaps; setZoom then clamps the result.
    double byWidth = (viewport()->width() - 2 * Gap) / (mm.width() * k);
    double byHeight = (viewport()->height() - 2 * Gap) / (mm.height() * k);
    setZoom(m_mode == ZoomMode::PageWidth ? byWidth : std::min(byWidth, byHeight));
}

void PreviewPageView::goToPage(int page)
{
    if (!m_report || m_report->isEmpty())
        return;
    page = std::clamp(page, 0, m_report->pageCount() - 1);
    // Scrolls so that the page top sits one Gap below the top of the view; near the end, the
    // scroll bar clamps this value.
    verticalScrollBar()->setValue(pageTop(page) - Gap);
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

void PreviewPageView::updateCurrentFromScroll()
{
    if (!m_report || m_report->isEmpty())
        return;
    // The page that holds the middle of the view is the current one.
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    int page = 0;
    // Finds the last page whose top is at or above the middle; the tops ascend, so later matches
    // overwrite earlier ones.
    for (int i = 0; i < m_tops.size(); ++i) {
        if (m_tops[i] <= middle)
            page = i;
    }
    // At the very top, the first page counts as current even when a short first page lets the next
    // one reach the middle.
    if (verticalScrollBar()->value() == 0)
        page = 0;
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

const QImage& PreviewPageView::pageImage(int page)
{
    auto it = m_cache.find(page);
    if (it == m_cache.end()) {
        const qreal dpr = devicePixelRatioF();
        // Renders at the device pixel ratio so pages stay sharp on high-density screens, and
        // setDevicePixelRatio makes the image draw at its logical size.
        QImage image = ReportPainter::renderPage(*m_report, page, ScreenDpi * m_zoom * dpr);
        image.setDevicePixelRatio(dpr);
        it = m_cache.insert(page, image);
    }
    return *it;
}

void PreviewPageView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    if (!m_report)
        return;
    const int dy = verticalScrollBar()->value();
    const int dx = horizontalScrollBar()->value();
    const int viewH = viewport()->height();
    QList<int> visible;
    for (int i = 0; i < m_report->pageCount(); ++i) {
        const QSize s = pageSizePx(i);
        const int top = m_tops[i] - dy;
        // Pages entirely above or below the viewport are skipped.
        if (top > viewH || top + s.height() < 0)
            continue;
        visible << i;
        // Pages narrower than the view are centred and wider ones start at Gap; both move with the
        // horizontal scroll.
        const int left = std::max(Gap, (viewport()->width() - s.width()) / 2) - dx;
        const QRect r(QPoint(left, top), s);
        p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 70));
        p.drawImage(r.topLeft(), pageImage(i));
        p.setPen(QColor(120, 120, 120));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // Pages far out of view give their pictures back.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        // Keeps the visible pages and those within two of the current one, so moving to a nearby
        // page needs no new rendering.
        if (!visible.contains(it.key()) && std::abs(it.key() - m_current) > 2)
            it = m_cache.erase(it);
        else
            ++it;
    }
}

void PreviewPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutPages();
    applyZoomMode();
}

// The deltas are ignored because painting places pages from the scroll bar values, so the whole
// viewport is repainted.
void PreviewPageView::scrollContentsBy(int, int)
{
    updateCurrentFromScroll();
    viewport()->update();
}

void PreviewPageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Zooming by hand leaves any fit mode. Each 120-unit wheel notch multiplies the zoom by
        // 1.1, and smaller deltas give 0 steps and no change.
        m_mode = ZoomMode::Fixed;
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            setZoom(m_zoom * std::pow(1.1, steps));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PreviewPageView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        goToPage(m_current + 1);
        break;
    case Qt::Key_PageUp:
        goToPage(m_current - 1);
        break;
    case Qt::Key_Home:
        // Home and End without Ctrl go to the base class, which decides whether the event is
        // accepted; only the cases that break out of the switch reach the accept below.
        if (event->modifiers() & Qt::ControlModifier)
            goToPage(0);
        else
            QAbstractScrollArea::keyPressEvent(event);
        return;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier && m_report)
            goToPage(m_report->pageCount() - 1);
        else
            QAbstractScrollArea::keyPressEvent(event);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}
