#pragma once

// The image pieces the barcode reader needs from the engine's image layer:
// the image record, a small bitmap object and the text-line binarisation.
//
// This file is the one place that connects the reader to them. The record is
// taken from base/ when it is there; the bitmap object and the binarisation
// below are stand-ins with the same operations, to be replaced by the
// engine's own bitmap class and image-pass facade once they are built.

#include <cstddef>
#include <cstdint>

#if __has_include("base/bitmap_record.h")
#include "base/bitmap_record.h"
namespace engine::barcode {
using engine::BITMAPPTR;
using engine::tagBITMAPINFOHEADER;
using engine::tagRGBQUAD;
}  // namespace engine::barcode
#else
namespace engine::barcode {

#pragma pack(push, 1)
struct tagBITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct tagRGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};
#pragma pack(pop)
static_assert(sizeof(tagBITMAPINFOHEADER) == 40);
static_assert(sizeof(tagRGBQUAD) == 4);

// Header, palette and rows of one block, which the record's maker owns.
struct tagBITMAPPTR {
    tagBITMAPINFOHEADER* header = nullptr;
    tagRGBQUAD* palette = nullptr;
    uint8_t* bits = nullptr;
};
using BITMAPPTR = tagBITMAPPTR;

}  // namespace engine::barcode
#endif

namespace engine::barcode {

// Bytes per stored row, ((width x bitCount + 31) >> 5) << 2, in 64 bits.
inline uint64_t RowStride(int64_t width, int bitCount) {
    if (width <= 0 || bitCount <= 0) return 0;
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) >> 5) << 2;
}

// Palette entries of a packed image: 2^bitCount up to 8 bits, none above.
inline uint32_t PaletteEntries(int bitCount) {
    return bitCount >= 1 && bitCount <= 8 ? 1u << bitCount : 0u;
}

// A packed image in one owned block (header, palette, bottom-up rows).
class BarcodeBitmap {
public:
    BarcodeBitmap() = default;
    // Copies header, palette and biSizeImage bytes of rows of a packed image
    // whose header the caller has validated. Without memory the object holds
    // no block.
    explicit BarcodeBitmap(const tagBITMAPINFOHEADER* packed);
    ~BarcodeBitmap();
    BarcodeBitmap(const BarcodeBitmap&) = delete;
    BarcodeBitmap& operator=(const BarcodeBitmap&) = delete;

    bool HasBlock() const { return m_block != nullptr; }
    int GetWidth() const { return m_header->biWidth; }
    int GetHeight() const { return m_header->biHeight; }
    int GetBitCount() const { return m_header->biBitCount; }
    uint64_t GetStride() const { return RowStride(GetWidth(), GetBitCount()); }
    uint8_t* GetBits() const { return m_bits; }
    const tagRGBQUAD* GetPalette() const { return m_palette; }
    bool IsColor() const { return GetBitCount() == 24 || GetBitCount() == 32; }
    bool IsMono() const { return GetBitCount() == 1; }

    // A blank image (rows zero) with the default palette: black then white
    // at 1 bit, the grey ramp at 8 bits.
    bool Create(int width, int height, int bitCount);
    // One grey byte per pixel into an 8-bit target of the same size:
    // trunc(0.299 R + 0.587 G + 0.114 B + 0.5), 24-bit pixels stored blue,
    // green, red and 32-bit pixels red, green, blue, alpha.
    bool ToGray8(BarcodeBitmap& target) const;
    // Header, palette and rows copied into one new malloc'ed block; the caller
    // owns it and frees it with free().
    bool ExportBitmap(BITMAPPTR* out) const;
    // A 1-bit image copied as it stands: header, two palette entries, rows.
    bool ExportMonoBitmap(BITMAPPTR* out, int convert) const;
    // Turns an 8-bit image into 1 bit in place from one flag per pixel (set:
    // light), with palette entry 0 black and entry 1 white.
    bool SetMonoFromLight(const uint8_t* light);

private:
    void Attach();

    uint8_t* m_block = nullptr;
    tagBITMAPINFOHEADER* m_header = nullptr;
    tagRGBQUAD* m_palette = nullptr;
    uint8_t* m_bits = nullptr;
};

// Text-line binarisation of an 8-bit image, in place: afterwards the image is
// 1-bit with light pixels set and palette entry 1 white. False, with the
// image unchanged, when working memory is lacking or the image is not 8-bit.
bool BinarizeTextLine(BarcodeBitmap& bitmap);

}  // namespace engine::barcode
