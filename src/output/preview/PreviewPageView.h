#pragma once

#include "output/report/PreparedReport.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>

// The pages of a prepared report one below the other, drawn at the zoom from the display list
// (so they stay sharp at every zoom and on high-density screens). Only the pages in view are
// drawn, and kept until the zoom changes.
class PreviewPageView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class ZoomMode { Fixed, PageWidth, WholePage };

    explicit PreviewPageView(QWidget* parent = nullptr);

    void setReport(const PreparedReport* report);
    // 1.0 = 100 %: a millimetre on paper is a millimetre on a 96 dpi screen.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return m_mode; }

    int currentPage() const { return m_current; } // 0-based
    void goToPage(int page);

    static constexpr double MinZoom = 0.1;
    static constexpr double MaxZoom = 8.0;

signals:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize pageSizePx(int page) const;
    int pageTop(int page) const;
    void layoutPages();
    void applyZoomMode();
    void updateCurrentFromScroll();
    const QImage& pageImage(int page);

    const PreparedReport* m_report = nullptr;
    double m_zoom = 1.0;
    ZoomMode m_mode = ZoomMode::Fixed;
    int m_current = 0;
    QVector<int> m_tops; // page tops in content pixels
    int m_contentHeight = 0;
    int m_contentWidth = 0;
    QHash<int, QImage> m_cache;
    static constexpr int Gap = 12;
};
