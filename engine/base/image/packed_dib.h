#pragma once

// Packed device-independent bitmaps: one block holding the 40-byte header,
// 2^bitCount palette entries for 8 bits and fewer, and the bottom-up rows,
// handed around as one pointer. The palette and the rows are always found at
// +40 and +40 + 4 x colours, whatever the header's colour count says; block
// sizes are derived from width, height and bit count, never from the
// header's image-size field. Whoever receives a block owns it and frees it
// with free().

#include <cstdint>

#include "base/bitmap_record.h"

namespace engine {

using PackedDib = tagBITMAPINFOHEADER*;

// The three-pointer view of a packed block (all null for a null block).
BITMAPPTR PackedDibView(PackedDib dib);
// Size of a packed block whose header is plausible (1, 4, 8, 16, 24 or 32
// bits, sides within the engine's limits), else 0.
uint64_t PackedDibSize(const tagBITMAPINFOHEADER* header);

// Zero-filled block with the header written (biSizeImage = stride x height,
// biClrUsed = colours), palette black and white at 1 bit, the grey ramp at 8
// bits, zero otherwise, and every pixel byte 255. 1, or 0 (header pointer
// null) when the sizes are out of range or memory runs out.
int DibCreate(BITMAPPTR* out, int32_t width, int32_t height, int32_t bitCount, int32_t xRes, int32_t yRes);

// A packed block at 300 x 300 holding height x stride bytes of the caller's
// rows. *out is set to null first; 0 for null pixels, a flag other than 0 or
// no memory, else 1.
int PackedDibFromPixels(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, PackedDib* out,
                        int32_t flag);
// As PackedDibFromPixels, returning the block (null on failure); status = 0.
PackedDib DibFromPixels(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t unused,
                        int32_t* status);
// BitmapCreate at 300 x 300 and the caller's rows copied in; 0 for null
// pixels, a flag other than 0 or a failed creation, else 1.
int BitmapFromPixels(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, BITMAPPTR* out,
                     int32_t flag);
int BitmapFromPixelsStatus(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t unused,
                           BITMAPPTR* out, int32_t* status);

// Copy of a packed block into a new zero-filled block. *out is set to null
// first; 0 for a null or implausible source, a flag other than 0 or no
// memory, else 1.
int DibCopy(PackedDib* out, PackedDib source, int32_t flag);
// Rewrites the source header's image size as stride x height, then DibCopy;
// the copy or null. status = 0.
PackedDib DibCopyFixSize(PackedDib source, int32_t unused, int32_t* status);

// A copy of a 1-, 8-, 24- or 32-bit record turned by 90, 180 or 270 (other
// angles copy) in a new block. 90 turns the picture clockwise. The fourth
// byte of a turned 32-bit pixel is 0. A source whose colour count is 0 is
// given 2^bitCount. 1, or 0 for another depth or no memory.
int RotateDib(const BITMAPPTR* source, BITMAPPTR* out, int16_t angle);
// RotateDib into a new block that replaces the old one (freed); on failure
// the image is unchanged.
int RotateBitmapInPlace(BITMAPPTR* image, int16_t angle);
int RotatePackedDibInPlace(PackedDib* dib, int16_t angle);

// Orientation types of recognition results: 1 as is, 2 turned by 90, 3 by
// 180, 4 by 270. A copy turned by the type; 0 (out untouched) for a null
// source or another type, else the copy's result.
int DibCopyRotated(PackedDib* out, uint32_t type, PackedDib source);
// As DibCopyRotated on records; the copy has BitmapCreate's palette.
int BitmapCopyRotated(BITMAPPTR* out, int32_t type, const BITMAPPTR* source);

}  // namespace engine
