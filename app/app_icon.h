#pragma once

#include <QImage>

namespace skl::app {

// The application's icon, drawn at the given size.
QImage AppIcon(int size);

}  // namespace skl::app
