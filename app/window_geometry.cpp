/*
 * Converts the stored window origin to screen coordinates and back, and fits windows into a
 * screen's usable area. besideFrame() picks the side and leaves the final fit to placedInside();
 * availableAreaFor() finds an area to pass to both.
 */
#include "app/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace skl::app {

namespace WindowGeometry {

int mainScreenHeight() {
    if (QGuiApplication::instance())
        if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry().height();
    return 800;
}

// On a screen 800 high, a stored y of 600 becomes 200 from the top.
QPoint topLeftFromStoredOrigin(QPointF origin, int screenHeight) {
    return QPoint(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(screenHeight - origin.y())));
}

QPointF storedOriginFromTopLeft(QPoint topLeft, int screenHeight) {
    return QPointF(topLeft.x(), screenHeight - topLeft.y());
}

QRect placedInside(const QRect& frame, const QRect& available) {
    if (!available.isValid()) return frame;
    QRect placed = frame;
    if (placed.right() > available.right()) placed.moveRight(available.right());
    if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
    // Left and top come last so that they win for an oversized frame: 150 wide in an area from x 0
    // to 99, moveRight(99) puts left at -50, then this moves it to 0.
    if (placed.left() < available.left()) placed.moveLeft(available.left());
    if (placed.top() < available.top()) placed.moveTop(available.top());
    return placed;
}

QPoint besideFrame(const QRect& frame, QSize size, const QRect& available) {
    // QRect::bottom() is the last row inside: top 100 and height 50 give 149, so the window starts
    // at 150.
    QRect placed(QPoint(frame.left(), frame.bottom() + 1), size);
    if (available.isValid() && placed.bottom() > available.bottom())
        placed.moveBottom(frame.top() - 1);  // above the frame
    return placedInside(placed, available).topLeft();
}

QRect availableAreaFor(const QRect& frame) {
    if (!QGuiApplication::instance()) return QRect(0, 0, 1280, 800);
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        // Strictly greater, so a screen without overlap is not chosen and the first of two equal
        // ones stays.
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (!best) best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect(0, 0, 1280, 800);
}

}  // namespace WindowGeometry

}  // namespace skl::app
