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

QPoint topLeftFromStoredOrigin(QPointF origin, int screenHeight) {
    return QPoint(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(screenHeight - origin.y())));
}

QPointF storedOriginFromTopLeft(QPoint topLeft, int screenHeight) {
    return QPointF(topLeft.x(), screenHeight - topLeft.y());
}

}  // namespace WindowGeometry

}  // namespace skl::app
