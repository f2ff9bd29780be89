#pragma once

#include <QImage>

// The application's icon, drawn at the given size.
QImage AppIcon(int size);
