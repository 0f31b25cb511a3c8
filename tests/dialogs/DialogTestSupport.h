#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace DialogTest {

// Runs action once dialog is showing inside its own modal loop (call before exec()). A dialog
// that the action failed to close is closed with -1, so the test fails instead of hanging.
inline void whenShown(QDialog* dialog, std::function<void()> action)
{
    auto* poll = new QTimer(dialog);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, action] {
        if (!dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action();
        if (dialog->isVisible())
            dialog->done(-1);
    });
    poll->start();
}

// A stand-in for the main window: a plain top-level window of the main window's size.
inline void placeMainWindow(QWidget& mainWindow)
{
    mainWindow.setObjectName(QStringLiteral("MainUniTHULForm"));
    mainWindow.setGeometry(100, 80, 1411, 662);
    mainWindow.show();
}

inline QPoint centreOf(const QRect& r)
{
    return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2);
}

// Grabs the window; with THUL_SHOTS set, also keeps the picture there for a look by eye.
inline QImage shot(QWidget& window, const QString& name)
{
    const QImage image = window.grab().toImage();
    const QString folder = qEnvironmentVariable("THUL_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return image;
}

// The colour at a point in logical coordinates, whatever the grab's pixel ratio.
inline QColor pixel(const QImage& image, int x, int y)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(x * ratio), int(y * ratio));
}

} // namespace DialogTest
