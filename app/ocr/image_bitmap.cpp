/*
 * Moves pictures between QImage and the engine's BITMAPPTR record. Inbound, BottomUpRows produces
 * 4-byte pixels with the bottom row first, and RecordFromRows packs them into padded 24-bit rows;
 * a 32-bit record takes them unchanged. Outbound, the record is written as a BMP file in memory,
 * which Qt decodes. A record owns a single heap block, so each one that was laid out must go
 * through releaseBitmapPTR. Size limits are tested before the memory for pixels is allocated.
 */
#include "app/ocr/image_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/engine_status.h"
#include "base/picture_limits.h"

namespace skl::app {

using engine::BITMAPPTR;
using engine::tagBITMAPINFOHEADER;
using engine::tagRGBQUAD;

namespace {

constexpr uint64_t kMaxPixels = engine::kMaxBitmapPixels;

bool ValidBitCount(int bitCount) {
    return bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// Gives 2 entries for 1 bit, 256 for 8 and 65536 for 16. Callers check the bit count first, since
// a negative shift would be undefined.
uint64_t PaletteEntries(int bitCount) {
    return bitCount < 24 ? (1ull << bitCount) : 0;
}

// BMP fields are little-endian and may sit at unaligned offsets, so they are stored byte by byte:
// PutU32 writes 0x01020304 as 04 03 02 01.
void PutU16(char* p, uint32_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(char* p, uint32_t v) {
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

// Pixel data bottom row first, 4 bytes a pixel, of an image drawn at `size`;
// empty above the engine's picture limit (nothing is converted).
QByteArray BottomUpRows(const QImage& image, QImage::Format format, QSize size) {
    if (image.isNull() || size.isEmpty()) return {};
    // The product is taken in 64 bits, and before convertToFormat, which would allocate a full
    // copy of the picture.
    if (static_cast<int64_t>(size.width()) * size.height() > engine::kMaxPicturePixels) return {};
    QImage converted = image.convertToFormat(format);
    // The sizes differ when the caller asks for the size in points and the device pixel ratio is
    // not 1.
    if (converted.size() != size) converted = converted.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int rowBytes = size.width() * 4;
    QByteArray data(static_cast<qsizetype>(rowBytes) * size.height(), Qt::Uninitialized);
    for (int y = 0; y < size.height(); ++y) {
        // Row 0 of the output is the last scan line: for a height of 3 the order is 2, 1, 0.
        std::memcpy(data.data() + static_cast<qsizetype>(y) * rowBytes, converted.constScanLine(size.height() - 1 - y),
                    static_cast<size_t>(rowBytes));
    }
    return data;
}

// A 24-bit record of bottom-up RGBA rows.
bool RecordFromRows(BITMAPPTR* record, const QByteArray& rows, QSize size) {
    if (!ImageBitmap::createBitmapPTR_width_height_bitCount(record, size.width(), size.height(), 24)) return false;
    const uint64_t stride = ImageBitmap::bytesPerRowWithWidth_bitCount(size.width(), 24);
    const auto* src = reinterpret_cast<const uint8_t*>(rows.constData());
    for (int y = 0; y < size.height(); ++y) {
        const uint8_t* s = src + static_cast<uint64_t>(y) * size.width() * 4;
        uint8_t* d = record->bits + stride * y;
        for (int x = 0; x < size.width(); ++x) {
            // Swaps red, green, blue into the blue, green, red order of the record and drops the
            // fourth byte. Premultiplied half-transparent red (128, 0, 0, 128) is stored as 0, 0,
            // 128, as if laid over black.
            d[3 * x] = s[4 * x + 2];
            d[3 * x + 1] = s[4 * x + 1];
            d[3 * x + 2] = s[4 * x];
        }
    }
    return true;
}

}  // namespace

uint64_t ImageBitmap::bytesPerRowWithWidth_bitCount(uint64_t width, uint64_t bitCount) {
    // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
    // bytes.
    return ((width * bitCount + 31) >> 5) * 4;
}

bool ImageBitmap::createBitmapPTR_width_height_bitCount(BITMAPPTR* record, double width, double height, int bitCount) {
    if (record == nullptr || !ValidBitCount(bitCount)) return false;
    // Written as negated ranges so that NaN fails too. A height of 0 passes and gives a record
    // without rows; fractions are cut off below.
    if (!(width >= 1 && width <= engine::kMaxBitmapSide) || !(std::abs(height) <= engine::kMaxBitmapSide)) {
        return false;
    }
    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    const uint64_t rows = static_cast<uint64_t>(h < 0 ? -static_cast<int64_t>(h) : h);
    if (static_cast<uint64_t>(w) * rows > kMaxPixels) return false;
    const uint64_t stride = bytesPerRowWithWidth_bitCount(static_cast<uint64_t>(w), static_cast<uint64_t>(bitCount));
    if (stride == 0) return false;
    const uint64_t colours = PaletteEntries(bitCount);
    // An 8-bit record of 10 x 10 takes 40 + 1024 + 12 * 10 = 1184 bytes.
    const uint64_t size = 40 + 4 * colours + stride * rows;
    // Zeroed memory also supplies the header fields not set below, the row padding and the
    // palettes.
    auto* block = static_cast<uint8_t*>(std::calloc(1, size));
    if (block == nullptr) {
        // Lets the caller release the record after this failure. The earlier refusals leave the
        // record untouched.
        record->header = nullptr;
        return false;
    }
    auto* header = reinterpret_cast<tagBITMAPINFOHEADER*>(block);
    header->biSize = 40;
    header->biWidth = w;
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = static_cast<uint16_t>(bitCount);
    header->biSizeImage = static_cast<uint32_t>(stride * rows);
    header->biClrUsed = static_cast<uint32_t>(colours);
    // The old pointers are overwritten without being freed, so a record in use has to be released
    // before it is laid out again.
    record->header = header;
    record->palette = reinterpret_cast<tagRGBQUAD*>(block + 40);
    record->bits = block + 40 + 4 * colours;
    if (bitCount == 1) {
        record->palette[0] = {0, 0, 0, 0};
        record->palette[1] = {255, 255, 255, 0};
    }
    return true;
}

bool ImageBitmap::createBitmapPTR_image(BITMAPPTR* record, const QImage& image) {
    if (record == nullptr || image.isNull()) return false;
    const QByteArray rows = dataOfRGBA(image);
    // Empty when the picture is over the engine's limit; the record has not been touched then.
    if (rows.isEmpty()) return false;
    return RecordFromRows(record, rows, image.size());
}

bool ImageBitmap::createBitmapPTR_withBitCount_image(BITMAPPTR* record, int bitCount, const QImage& image) {
    if (record == nullptr || image.isNull()) return false;
    if (bitCount != 32 && bitCount != 24) {
        if (ValidBitCount(bitCount) && bitCount < 24) {
            const QSize size = pointSize(image);
            // The result can be ignored because the method answers false either way; the caller
            // still has to release the record.
            createBitmapPTR_width_height_bitCount(record, size.width(), size.height(), bitCount);
        }
        return false;
    }
    const QSize size = pointSize(image);
    const QByteArray rows = rgbaData(image);
    if (rows.isEmpty()) return false;
    if (bitCount == 24) return RecordFromRows(record, rows, size);
    if (!createBitmapPTR_width_height_bitCount(record, size.width(), size.height(), 32)) return false;
    // One copy is enough because a 32-bit row needs no padding: both sides use 4 bytes a pixel and
    // the same row order. The bytes stay in red, green, blue order.
    std::memcpy(record->bits, rows.constData(), static_cast<size_t>(rows.size()));
    return true;
}

bool ImageBitmap::releaseBitmapPTR(BITMAPPTR* record) {
    if (record == nullptr) return false;
    // Palette and rows lie inside the header's block, so this one call frees them all. Clearing
    // the pointers afterwards makes a second release do nothing.
    std::free(record->header);
    *record = {};
    return true;
}

QByteArray ImageBitmap::bmpDataWithBitmapPTR(BITMAPPTR* record) {
    if (record == nullptr || record->header == nullptr || record->bits == nullptr) return {};
    tagBITMAPINFOHEADER& h = *record->header;
    const int bitCount = h.biBitCount;
    if (!ValidBitCount(bitCount) || h.biWidth <= 0) return {};
    if (bitCount <= 23 && record->palette == nullptr) return {};
    // The magnitude is only for sizes; the header is copied with its sign, so a top-down record
    // gives a top-down file.
    const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
    const uint64_t stride = bytesPerRowWithWidth_bitCount(static_cast<uint64_t>(h.biWidth), bitCount);
    if (static_cast<uint64_t>(h.biWidth) * rows > kMaxPixels) return {};
    h.biSizeImage = static_cast<uint32_t>(stride * rows);
    const uint64_t colours = bitCount <= 23 ? PaletteEntries(bitCount) : 0;
    // 14 bytes of file header, 40 of info header, then the palette: 54 for 24 bits, 62 for 1 bit.
    // A 24-bit 10 x 10 record has a stride of 32 and makes a file of 54 + 320 = 374 bytes.
    const uint64_t offset = 54 + 4 * colours;
    // The zero fill covers the reserved bytes 6 to 9, which are not written below.
    QByteArray file(static_cast<qsizetype>(offset + h.biSizeImage), '\0');
    char* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    PutU32(p + 2, static_cast<uint32_t>(offset + h.biSizeImage));
    PutU32(p + 10, static_cast<uint32_t>(offset));
    std::memcpy(p + 14, &h, 40);
    if (colours != 0) std::memcpy(p + 54, record->palette, 4 * colours);
    std::memcpy(p + offset, record->bits, h.biSizeImage);
    return file;
}

QImage ImageBitmap::imageWithBitmapPTR(BITMAPPTR* record) {
    const QByteArray file = bmpDataWithBitmapPTR(record);
    if (file.isEmpty()) return {};
    // The image is decoded from the file bytes and does not point into the record, which may be
    // released afterwards.
    return QImage::fromData(file, "BMP");
}

QByteArray ImageBitmap::bmpData(const QImage& image) {
    BITMAPPTR record;
    if (!createBitmapPTR_image(&record, image)) {
        releaseBitmapPTR(&record);
        return {};
    }
    const QByteArray file = bmpDataWithBitmapPTR(&record);
    releaseBitmapPTR(&record);
    return file;
}

QByteArray ImageBitmap::dataOfRGBA(const QImage& image) {
    return BottomUpRows(image, QImage::Format_RGBA8888_Premultiplied, image.size());
}

QByteArray ImageBitmap::rgbaData(const QImage& image) {
    // At a pixel ratio of 2 a 200 x 100 image gives rows for 100 x 50, whereas dataOfRGBA keeps
    // all the pixels.
    return BottomUpRows(image, QImage::Format_RGBX8888, pointSize(image));
}

QString ImageBitmap::refusalOfSize(QSize size) {
    const int status = engine::CheckPictureSize(size.width(), size.height());
    return status == engine::kStatusOk ? QString() : refusalText(status);
}

QString ImageBitmap::refusalText(int status) {
    return QString::fromUtf8(engine::StatusText(status));
}

QSize ImageBitmap::pointSize(const QImage& image) {
    // The fallback avoids dividing by 0. Fractions are cut off: 101 pixels at ratio 2 make 50
    // points, and an image narrower than its ratio gets width 0, for which BottomUpRows returns
    // nothing.
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    return QSize(static_cast<int>(image.width() / ratio), static_cast<int>(image.height() / ratio));
}

}  // namespace skl::app
