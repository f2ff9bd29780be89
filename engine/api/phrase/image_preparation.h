#pragma once

// The recognition entry points turn the caller's pixel buffer into an image
// record of their own: a 1-bit caller image is cropped with
// CropPixelsToBitmap, deeper ones are binarised into a record made by
// BitmapCreate (base/bitmap_record.h).

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/image/binarize.h"

namespace engine {

// Copies `rect` (y counted from the top line, edges inclusive) of a caller's
// bottom-up buffer of 1, 8, 16 or 24 bits per pixel into a new record of the
// same depth at 300 x 300 dpi, bottom row first. Pixel values are copied
// unchanged, so a 1-bit crop keeps the caller's bit sense. The caller frees
// the record's block (free(record->header)).
//
// False, with nothing allocated, for a null buffer or record, an empty image,
// a rectangle that is reversed or reaches outside the image, or another
// depth; false as well when memory is short.
bool CropPixelsToBitmap(int width, int height, int bitCount, const uint8_t* pixels, BITMAPPTR* record,
                        BinClipRect rect);

}  // namespace engine
