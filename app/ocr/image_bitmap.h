#pragma once

// The bridge between application images (QImage) and the recognition
// engine's image record, BITMAPPTR: laying out records, building a 24-bit
// record of an image, BMP files of records, raw RGBA pixel data.

#include <QByteArray>
#include <QImage>
#include <cstdint>

#include "base/bitmap_record.h"

namespace skl::app {

class ImageBitmap {
public:
    // Bytes per stored row: ((width x bitCount + 31) >> 5) x 4.
    static uint64_t bytesPerRowWithWidth_bitCount(uint64_t width, uint64_t bitCount);

    // Lays out a record of 1, 2, 4, 8, 16, 24 or 32 bits in one allocation:
    // header, 2^bitCount palette entries below 24 bits, rows. A negative
    // height makes a top-down record. For 1 bit the palette is black then
    // white; other palettes and the pixels are zero.
    static bool createBitmapPTR_width_height_bitCount(engine::BITMAPPTR* record, double width, double height,
                                                      int bitCount);
    // A bottom-up 24-bit record of the image (alpha dropped from the
    // premultiplied colours: transparent pixels become black).
    static bool createBitmapPTR_image(engine::BITMAPPTR* record, const QImage& image);
    // 32 bits: the RGBX data as it stands; 24 bits: as createBitmapPTR_image,
    // at the image's size in points. Other bit counts fail (after laying out
    // the record for 1, 2, 4, 8 and 16 bits; release it as after every call).
    static bool createBitmapPTR_withBitCount_image(engine::BITMAPPTR* record, int bitCount, const QImage& image);
    // Frees the allocation and clears the pointers; false only for a null
    // record.
    static bool releaseBitmapPTR(engine::BITMAPPTR* record);

    // The BMP file of a record (sets the record's biSizeImage); empty for a
    // record without header or rows, or without a palette where it needs one.
    static QByteArray bmpDataWithBitmapPTR(engine::BITMAPPTR* record);
    // The record decoded back into an image; null when there is no file.
    static QImage imageWithBitmapPTR(engine::BITMAPPTR* record);
    // The 24-bit BMP file of an image.
    static QByteArray bmpData(const QImage& image);

    // Premultiplied red, green, blue, alpha, bottom row first, at the pixel
    // size; empty for a null image.
    static QByteArray dataOfRGBA(const QImage& image);
    // Red, green, blue and one unused byte, bottom row first, at the size in
    // points.
    static QByteArray rgbaData(const QImage& image);
    // The image's size in points (pixel size over the device pixel ratio).
    static QSize pointSize(const QImage& image);

    // Why the recognition engine refuses a picture of this size (above its
    // limit of 64 megapixels, or one side over 100 times the other), or an
    // empty string when it does not. Every call that hands an image to the
    // engine asks this first, before any pixels are converted.
    static QString refusalOfSize(QSize size);
    // The text of one of the engine's statuses.
    static QString refusalText(int status);
};

}  // namespace skl::app
