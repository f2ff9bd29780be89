#pragma once

// The engine's image record: a device-independent bitmap in the Windows
// bitmap-information layout (40-byte header, optional palette, pixel rows)
// held in one memory block, plus three pointers into that block.
//
// Rows are stored bottom-up (the first row in memory is the bottom of the
// picture) unless the header's height is negative. Every row is padded to a
// multiple of four bytes (BitmapStride). One-bit images are black ink (bit 0,
// palette entry 0 black) on white (bit 1, entry 1 white).

#include <cstddef>
#include <cstdint>

#include "base/box_rect.h"

namespace engine {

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

// header points at the start of the block (which the record's maker owns),
// palette at block + 40, bits after the palette. A record without a block has
// all three pointers null.
struct tagBITMAPPTR {
    tagBITMAPINFOHEADER* header = nullptr;
    tagRGBQUAD* palette = nullptr;
    uint8_t* bits = nullptr;
};
using BITMAPPTR = tagBITMAPPTR;

constexpr uint32_t kBitmapHeaderSize = 40;
// The largest image the engine makes or reads: sizes computed from outside
// dimensions stay far from overflowing 32-bit header fields.
constexpr uint64_t kMaxBitmapPixels = 1ull << 28;
constexpr int32_t kMaxBitmapSide = 1 << 16;

// Bytes per stored row: ((width x bitCount + 31) >> 5) << 2.
inline uint64_t BitmapStride(int64_t width, int bitCount) {
    if (width <= 0 || bitCount <= 0) return 0;
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) >> 5) << 2;
}

// Palette entries the engine lays out: 2^bitCount up to 8 bits, none above.
inline uint32_t BitmapColours(int bitCount) {
    return bitCount >= 1 && bitCount <= 8 ? 1u << bitCount : 0u;
}

// Block size for an image, or 0 when the dimensions are out of range.
uint64_t BitmapBlockSize(int64_t width, int64_t height, int bitCount);

// The three-pointer record over one block laid out as the 40-byte header,
// `colours` palette entries and the rows; all null for a null block. The
// header need not be written yet. Nothing is read or checked: the caller
// owns the block's size.
inline tagBITMAPPTR BitmapRecordInBlock(uint8_t* block, uint32_t colours) {
    if (block == nullptr) return {};
    return {reinterpret_cast<tagBITMAPINFOHEADER*>(block), reinterpret_cast<tagRGBQUAD*>(block + kBitmapHeaderSize),
            block + kBitmapHeaderSize + 4ull * colours};
}
// The header at the start of a block (null for a null block).
inline tagBITMAPINFOHEADER* BitmapHeaderInBlock(uint8_t* block) {
    return reinterpret_cast<tagBITMAPINFOHEADER*>(block);
}
inline const tagBITMAPINFOHEADER* BitmapHeaderInBlock(const uint8_t* block) {
    return reinterpret_cast<const tagBITMAPINFOHEADER*>(block);
}

// Writes the header of a bottom-up width x height image whose rows follow
// `colours` palette entries: planes 1, no compression, biSizeImage = stride x
// height.
void BitmapWriteHeader(tagBITMAPINFOHEADER* header, int width, int height, int bitCount, int xResolution,
                       int yResolution, uint32_t colours);

// Lays out a block: header, palette (two entries black then white at 1 bit,
// the grey ramp at 8 bits), every pixel byte 255. allocate = 1 makes a new
// block with malloc; allocate = 0 fills the block the record already holds.
// 1 success, 0 failure (out of memory, sizes out of range, no block given).
int BitmapCreateEx(BITMAPPTR* record, int width, int height, int bitCount, int xResolution, int yResolution,
                   int allocate);
int BitmapCreate(BITMAPPTR* record, int width, int height, int bitCount, int xResolution, int yResolution);

// Copies outBytes bytes of a 1-bit row from pixel `left` on, shifted so
// that pixel `left` becomes the top bit of out[0]. Bytes at or past rowBytes
// read as 0.
void CopyBitRowAligned(const uint8_t* row, uint64_t rowBytes, int64_t left, uint8_t* out, uint64_t outBytes);

// Copies a box (node convention) of the source into a new image; source row
// `bottom` becomes row 0. One-bit images are realigned and normalised to
// black ink on white. 1 success, 0 failure (bad box, unsupported depth).
int BitmapCropBox(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box, int16_t value, int allocate);

// The grey level of a pixel of a 24-bit (blue, green, red) source, as
// BitmapRegionToGray8 takes it; for a 32-bit source the bytes are red,
// green, blue.
constexpr uint8_t GreyOfBgr(uint8_t blue, uint8_t green, uint8_t red) {
    return static_cast<uint8_t>((2 * blue + 9 * green + 5 * red) >> 4);
}

// 8-bit grey image of a box of a 24-, 32- (red first) or 16-bit (5-5-5)
// source. 0 for any other depth or a box outside the image.
int BitmapRegionToGray8(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box, int16_t value, int allocate);
// As above for 16-bit 5-6-5 sources.
int BitmapRegion565ToGray8(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box, int16_t value, int allocate);
int BitmapToGray8(const BITMAPPTR* source, BITMAPPTR* destination, int allocate);

int BitmapCopy(const BITMAPPTR* source, BITMAPPTR* destination, int allocate);

// Frees the block and the record itself (both made by malloc). A record
// without a block is left untouched.
void BitmapFree(BITMAPPTR* record);

// New malloc'ed copy of the rows in reverse order; null when out of memory.
uint8_t* CopyRowsReversed(const uint8_t* pixels, int width, int height, int bitCount);

// Reverses the row order in place through a caller's one-row buffer; -1
// without a buffer, else 1.
int BitmapFlipRows(BITMAPPTR* record, uint8_t* rowBuffer);

// Header-derived helpers shared by the image code.
inline int BitmapWidth(const BITMAPPTR* r) {
    return r->header->biWidth;
}
inline int BitmapHeight(const BITMAPPTR* r) {
    return r->header->biHeight;
}
inline int BitmapBitCount(const BITMAPPTR* r) {
    return r->header->biBitCount;
}

}  // namespace engine
