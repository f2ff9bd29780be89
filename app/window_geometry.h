#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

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
// The frame moved as little as needed to lie inside the available area (a
// frame larger than the area keeps its top-left corner in it): a page that
// would reach below the area grows upward instead.
QRect placedInside(const QRect& frame, const QRect& available);
// Where a window of the size goes beside the frame: below it, or above it
// when there is no room below, inside the available area.
QPoint besideFrame(const QRect& frame, QSize size, const QRect& available);
// The available area (without panels) of the screen that holds most of the
// frame, else of the main screen; 1280 x 800 without a screen.
QRect availableAreaFor(const QRect& frame);
}  // namespace WindowGeometry

}  // namespace skl::app
