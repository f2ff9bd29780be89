#pragma once

// Small routines on 1-bit images (set bit = white paper, clear bit = black
// ink, rows bottom-up, leftmost pixel in the top bit of a byte):
//  - painting the frames of a group's layout white into the group's own
//    binarised image, so that a dump shows them or a recogniser skips them;
//  - shrinking an image by 1, 2, 4 or 8 by counting the black pixels of each
//    block.
//
// Boxes are in the line-finder convention (rows downward, top <= bottom), in
// page pixels. With a region (the group's box on the page, at page scale;
// `doubled` when the group image was made at twice the page's scale) each
// box is scaled like the image, painted only where it overlaps the region
// strictly, clipped to it and turned upside down into the stored rows.
// Without a region the boxes are painted as they stand, top and bottom
// taken as stored row indexes.

#include <cstdint>

#include "base/bitmap_record.h"
#include "layout/da_analysis.h"

namespace engine {

// Paints the layout's regions of type 0 and 1, each with the boxes of its
// item range, then of its ranges in lists A and B, read as they stand (the
// ranges index the arrays as the analysis made them; negative starts count
// from 0). Regions of other types paint nothing.
void PaintLayoutBoxes(tagBITMAPINFOHEADER* header, uint8_t* bits, const DaResultEx* layout, const BoxRect* region,
                      int32_t doubled);

// Paints every box of the erase list except the 8-pixel cells of the keep
// list's components (FillBoxBitsExcept). Returns the number of boxes in the
// erase list, painted or not.
int32_t PaintBoxesExceptComponents(tagBITMAPINFOHEADER* header, uint8_t* bits, const BoxListHeads* list,
                                   const BoxRect* region, int32_t doubled);

// Shrinks a 1-bit source by *factor (1, 2, 4 or 8; 0 chooses it from the
// pixel count: up to 512 x 512 pixels 1, up to 1,048,576 2, up to 8,388,608
// 4, else 8, written back) into a new block whose three pointers go to
// `target` (the caller frees target->header). An output pixel is black when
// its block holds at least (factor^2 x tenths + 5) / 10 black pixels (at
// least 1; tenths 0 counts as 1); pixels outside the source count as white.
// The padding bits of the source rows' last bytes are set to 1 (white).
// 1 done; -1 no source, a source that is not 1 bit or has no rows, a factor
// other than these; -2 no memory for the target.
int16_t DownscaleMonoBitmap(BITMAPPTR* source, BITMAPPTR* target, int16_t* factor, int16_t tenths);

// The members, each on a target already made at the reduced size and filled
// black: the pixel block copied (factor 1), or each output pixel judged on
// its 2 x 2, 4 x 4 or 8 x 8 block against `threshold` black pixels. The
// source's row padding is made white first.
void CopyMonoBits(BITMAPPTR* source, BITMAPPTR* target);
void DownscaleMono2(BITMAPPTR* source, BITMAPPTR* target, int32_t threshold);
void DownscaleMono4(BITMAPPTR* source, BITMAPPTR* target, int32_t threshold);
void DownscaleMono8(BITMAPPTR* source, BITMAPPTR* target, int32_t threshold);

}  // namespace engine
