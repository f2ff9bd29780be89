#pragma once

#include <QImage>
#include <QString>
#include <cstdlib>

// The private folder the application tests run in (HOME and the XDG folders).
QString appTestRoot();

// Saves a screenshot under SKL_SCREENSHOT_DIR (the test's own folder unless
// set) and returns its path.
inline QString SaveScreenshot(const QImage& image, const QString& name) {
    const QString path = QString::fromLocal8Bit(std::getenv("SKL_SCREENSHOT_DIR")) + QLatin1Char('/') + name + ".png";
    image.save(path);
    return path;
}
