#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPushButton;

// The look the small windows share: no title bar, light-blue client, maroon frame, Tahoma.
namespace DialogLook {

inline constexpr QColor background { 204, 231, 248 };
inline constexpr QColor frameColour { 128, 0, 0 };
inline constexpr int framePenWidth = 2;
inline constexpr int fontPixelSize = 19;

// Tahoma is the font the windows were laid out for. Debian has none; DejaVu Sans Condensed comes
// nearest to its widths, DejaVu Sans is always there.
QFont font(int pixelSize = fontPixelSize, bool bold = false);

// Registers the compiled-in pictures (:/icons/...). The UI library is static, so the resource
// initialiser is only linked in when something calls this; safe to call more than once.
void initResources();

// An SVG picture drawn into size, keeping its proportions, centred, at the screen's pixel ratio.
QPixmap svgPixmap(const QString& path, QSize size);
QIcon svgIcon(const QString& path, QSize size);

// A push button with a glyph (":/icons/ok.svg", ":/icons/cancel.svg").
QPushButton* glyphButton(
    QWidget* parent, const QString& name, const QString& iconPath, const QRect& geometry);

// Turns window into a frameless one whose client area has clientSize. With a border, the
// client area becomes a child widget inset by border pixels on a borderColour background and is
// returned; without one the window itself is the client area.
QWidget* prepareWindow(
    QWidget* window, QSize clientSize, int border = 0, QColor borderColour = Qt::transparent);

// Centres window on mainWindow's outer frame (on the screen when there is no main window).
void centreOn(QWidget* window, const QWidget* mainWindow);

} // namespace DialogLook

// A drawn rectangle covering its parent's client area. It sits beneath the controls and never
// takes a click, like a frame painted on the window.
class TShape : public QWidget {
    Q_OBJECT
public:
    TShape(QWidget* parent, QColor pen, int penWidth, QColor fill = Qt::transparent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_pen;
    int m_penWidth;
    QColor m_fill;
};

// A label (text or picture) that opens something when clicked; shows the hand pointer.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit TClickLabel(QWidget* parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};
