#pragma once

// Doubling of a grey region for binarisation of small text: the region is
// cut out as 8-bit grey and doubled in both directions with a four-tap cubic
// kernel. Nothing is allocated: the doubled image, the grey crop and a table
// of row pointers lie one after the other in the caller's buffer.

#include <cstdint>

#include "base/bitmap_record.h"

namespace engine {

// Bytes of the scratch area CropUpsampleGray2x needs for a region of
// width x height pixels: the grey crop (header, 256-entry palette, rows) and
// one row pointer per row.
uint64_t UpsampleScratchSize(int width, int height);

// The value halfway between b and c, weights (-1, 9, 9, -1) / 16, rounded
// half up; not clamped.
inline int32_t Cubic4(int32_t a, int32_t b, int32_t c, int32_t d) {
    return (9 * (b + c) - a - d + 8) >> 4;
}

// Cuts the box (node convention, clipped to the image) out of the source as
// 8-bit grey into `scratch` and writes the doubled image into the block the
// destination's header designates (40 + 1,024 + 2s x 2h bytes, s the grey
// row length). 1 success; 0 for a one-bit source, which is only cropped
// into the destination; -1 for a missing header, another depth, a box that
// misses the image or a failing step.
int16_t CropUpsampleGray2x(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box, int16_t value,
                           int32_t reserved, uint8_t* scratch);
// Doubles an 8-bit image into a destination of twice its size; `rowTable`
// holds one pointer per source row. 1, or 0 when a record or its pixels are
// missing or the sizes do not fit.
int UpsampleGray2x(const BITMAPPTR* source, BITMAPPTR* destination, int16_t scale, uint8_t* rowTable);
// The rows of the strongest horizontal edges in the upper band (rows 5 to
// h / 8 - 1; 0 when no row has marks at more than 45 % of the width) and the
// lower band (rows 3h / 4 to 9h / 10 - 1; h - 1 when none has more than
// 75 %). `scratch` holds 2 x height bytes of counts.
void FindRuleRows(const BITMAPPTR* grey, uint8_t* scratch, int32_t* topRow, int32_t* bottomRow);

}  // namespace engine
