#pragma once

// Image operations of the application side: scaling and turning, cropping,
// cap-preserving stretching, brightness and contrast, file encodings, and
// images and cap insets from the application's resources.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <cstdint>

namespace skl::app {

class ImageAdditions {
public:
    // The pixel size of the image.
    static QSize actualSize(const QImage& image);

    // JPEG file data at a compression quality 0..1; PNG file data.
    static QByteArray jpegRepresentationWithCompressQuality(const QImage& image, double quality);
    static QByteArray pngRepresentation(const QImage& image);
    // An image decoded from file data, ignoring any orientation stored in it.
    // A picture the recognition engine refuses for its size (above its limit,
    // or more pixels than the data could hold) is not decoded: the result is
    // null and `refusal`, when given, says why (else it is cleared). The size
    // comes from the file's header, before anything is allocated for pixels.
    static QImage imageWithData(const QByteArray& data, QString* refusal = nullptr);
    // A 1 x 1 image of the colour, and that image stretched to a size.
    static QImage imageWithColor(const QColor& color);
    static QImage imageWithColor_size(const QColor& color, QSize size);
    // The resource of that name: "name" is name.png, "name.type" is
    // name.type; null with more dots or when there is no such resource. The
    // resources are looked up under `root` (the application's resources).
    static QImage imageWithName(const QString& name, const QString& root = QStringLiteral(":/images"));
    // The cap insets (top, left, bottom, right as QMarginsF's top, left,
    // bottom, right) of the property list "<name>.plist" under `root`; all
    // zero when the name is empty, the list is missing or lacks a value.
    static QMarginsF capInsetsForImageName(const QString& name, const QString& root = QStringLiteral(":/images"));

    // The pixels of a rectangle (pixel coordinates, origin top left).
    static QImage imageInRect(const QImage& image, const QRect& rect);
    static QImage imageCroppedByRect(const QImage& image, const QRect& rect);

    // Brightness and contrast through a 256-entry table applied to every
    // colour byte of the 24-bit engine record; 0 and 0 keep the image.
    static QImage imageAdjustWithBrightness_contrast(const QImage& image, int64_t brightness, int64_t contrast);

    // The size of the image (turned by the angle) fitted into the box (a
    // zero box is the square of the longer side), rounded down; small images
    // are enlarged.
    static QSize sizeRotatedByDegrees_scalingToFitSize(const QImage& image, double degrees, QSizeF box);
    static QSize sizeRotatedByDegrees_scalingToMaxLength(const QImage& image, double degrees, double length);
    // Turned clockwise by the angle and scaled to the maximum length (0: the
    // longer side); the image itself when nothing changes. Angles other than
    // multiples of 90 are drawn unturned in size and clipped.
    static QImage imageRotatedByDegrees_scalingMaxLength(const QImage& image, double degrees, double length);
    static QImage imageRotatedByDegrees(const QImage& image, double degrees);
    static QImage imageRotatedByRadians(const QImage& image, double radians);
    static QImage imageScalingMaxLength(const QImage& image, double length);
    // Redrawn into a new image, scaled down so that the longer side is at
    // most the length (never enlarged; 0 keeps the size).
    static QImage imageByAdjustOrientationWithMaxLength(const QImage& image, int64_t length);

    // The full height at a new width: `left` and `right` pixel columns kept
    // at both ends, the middle stretched.
    static QImage imageHorzExpandedWithLeftCap_rightCap_newWidth(const QImage& image, int left, int right, int width);
    // Nine-slice stretching: cap x cap corners kept, edges stretched along
    // their length, the centre both ways.
    static QImage imageExpandedWithFixedCornerCap_newSize(const QImage& image, int cap, QSize size);
};

}  // namespace skl::app
