#pragma once

#include <QPoint>
#include <QPointF>

namespace skl::app {

constexpr int kEditingKeyWidth = 28;

// The stored main-window origin is the window's top-left corner with the y
// axis pointing up from the bottom of the main screen; windows are placed
// with y pointing down from its top.
namespace WindowGeometry {
// The main screen's height (800 without a screen).
int mainScreenHeight();
QPoint topLeftFromStoredOrigin(QPointF origin, int screenHeight = mainScreenHeight());
QPointF storedOriginFromTopLeft(QPoint topLeft, int screenHeight = mainScreenHeight());
}  // namespace WindowGeometry

}  // namespace skl::app
