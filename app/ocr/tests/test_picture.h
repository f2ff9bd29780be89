#pragma once

#include <QImage>

#include "testkit/text_render.h"

using namespace skl::app;

// An opaque picture with a different colour in every pixel.
inline QImage TestPicture(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y) & 255, (y * 53 + 7) & 255, (x * y) & 255));
    }
    return image;
}

// A grey test image as an opaque RGB picture.
inline QImage FromGrey(const testkit::GreyImage& grey) {
    QImage image(grey.width, grey.height, QImage::Format_RGB32);
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) image.setPixel(x, y, qRgb(grey.at(x, y), grey.at(x, y), grey.at(x, y)));
    }
    return image;
}
