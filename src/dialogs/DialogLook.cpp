/*
 * Supplies the look the small windows share: a font with fallbacks, icon resources registered
 * once, SVG pictures rendered at the screen's pixel ratio, frameless windows with an optional
 * border, and centring on the main window. TShape paints a frame beneath a parent's controls, and
 * TClickLabel turns a left press and release inside it into clicked(). prepareWindow and svgPixmap
 * register the resources themselves, so callers need no set-up order.
 */
#include "DialogLook.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerIconResources() { Q_INIT_RESOURCE(icons); }

namespace DialogLook {

QFont font(int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({ QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("DejaVu Sans") });
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void initResources()
{
    static std::once_flag once;
    // call_once registers the resources once, even when called repeatedly or from several threads
    // at once.
    std::call_once(once, registerIconResources);
}

QPixmap svgPixmap(const QString& path, QSize size)
{
    initResources();
    // Without a QGuiApplication the ratio is 1. The pixmap holds device pixels: 22 x 22 at ratio 2
    // is 44 x 44 pixels that paint as 22 x 22.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    // An unreadable SVG still gives a transparent pixmap of the requested size, so the layout does
    // not change.
    if (!renderer.isValid())
        return pixmap;
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon svgIcon(const QString& path, QSize size) { return QIcon(svgPixmap(path, size)); }

QPushButton* glyphButton(
    QWidget* parent, const QString& name, const QString& iconPath, const QRect& geometry)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    const QSize glyph(22, 22);
    button->setIcon(svgIcon(iconPath, glyph));
    button->setIconSize(glyph);
    return button;
}

QWidget* prepareWindow(QWidget* window, QSize clientSize, int border, QColor borderColour)
{
    initResources();
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->setFont(font());
    // The border is added on every side: a 410 x 134 client with border 1 makes a 412 x 136
    // window.
    window->setFixedSize(clientSize + QSize(2 * border, 2 * border));
    window->setAutoFillBackground(true);

    QPalette palette = window->palette();
    // With a border, the window's own background is the border colour, and the client child covers
    // all of it but the border.
    palette.setColor(QPalette::Window, border > 0 ? borderColour : background);
    window->setPalette(palette);
    if (border == 0)
        return window;

    auto* client = new QWidget(window);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setGeometry(QRect(QPoint(border, border), clientSize));
    client->setAutoFillBackground(true);
    palette.setColor(QPalette::Window, background);
    client->setPalette(palette);
    return client;
}

void centreOn(QWidget* window, const QWidget* mainWindow)
{
    QRect area;
    if (mainWindow)
        area = mainWindow->frameGeometry();
    else if (const QScreen* screen = window->screen())
        area = screen->availableGeometry();
    else
        return;
    const QSize size = window->frameGeometry().size();
    // Uses the frame size, so an area 1000 wide and a window 412 wide put the left edge 294 pixels
    // in.
    window->move(area.left() + (area.width() - size.width()) / 2,
        area.top() + (area.height() - size.height()) / 2);
}

} // namespace DialogLook

TShape::TShape(QWidget* parent, QColor pen, int penWidth, QColor fill)
    : QWidget(parent)
    , m_pen(pen)
    , m_penWidth(penWidth)
    , m_fill(fill)
{
    setObjectName(QStringLiteral("Shape1"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    // Goes below every sibling, so controls added before or after it stay on top.
    lower();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_fill.alpha() > 0)
        painter.fillRect(rect(), m_fill);
    // The pen lies wholly inside the widget, flush with its edges.
    const qreal half = m_penWidth / 2.0;
    QPen pen(m_pen, m_penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Pen width 2 gives half 1: the stroke is centred on a rectangle inset by 1 and so covers
    // pixels 0 and 1 of each edge.
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

TClickLabel::TClickLabel(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TClickLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left press followed by a left release inside the label counts; dragging out before
    // releasing cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted after the base handler and the reset, so a slot that opens a window sees the label
    // in its released state.
    if (click)
        emit clicked();
}
