#pragma once

// Bit-level operations on one-bit group images: the image of a layout group
// cut out of the page, its overlap masks applied, boxes painted white (a set
// bit is paper in the engine's black-on-white images) whole, run by run, or
// except where components lie.
//
// Row boxes: `top` and `bottom` are stored-row indices with top <= bottom;
// columns are pixel columns. Every box is clipped at entry to the image
// (columns to stride x 8, rows to rowCount); an operation whose box misses
// the image does nothing and returns -1.

#include <cstdint>

#include "base/bitmap_record.h"
#include "layout/da_result.h"

namespace engine {

// A singly linked list of component boxes (line-finder convention).
struct BoxListEntry {
    BoxRect box;
    BoxListEntry* next;
};

// Palette size in bytes: 1,024 for 8 bits, 64 for 4, 8 for 1, else 0.
int32_t PaletteBytes(int32_t bitCount);

// Sets every bit of the box. 1, or -1 when the box misses the image.
int16_t FillBoxBits(uint8_t* rows, int16_t stride, int32_t rowCount, BoxRect box);
// Copies, row by row, the whole bytes the box touches from `saved` (same
// layout). 1, or -1.
int16_t RestoreBoxBytes(uint8_t* rows, const uint8_t* saved, int16_t stride, int32_t rowCount, BoxRect box);
// Sets, in row j of the box (j = 0 for its top row), the whole bytes from the
// box's left edge up to column left + runs[j] (at least the first byte of
// the box row, at most its right edge). 1, or -1.
int16_t FillBoxBitsRuns(uint8_t* rows, int16_t stride, int32_t rowCount, BoxRect box, const uint16_t* runs);
// Sets the box's bits except the 8-pixel cells that components lying wholly
// inside the box occupy; a box within one byte column is filled completely.
// 1, or -1 (box missed or no memory).
int16_t FillBoxBitsExcept(uint8_t* rows, int16_t stride, int32_t rowCount, BoxRect box, const BoxListEntry* components);
// As FillBoxBitsExcept on the fill box, with components given in page
// coordinates (doubled first when `doubled`), taken only when inside the
// clip box, and moved into the image relative to the origin box (both in
// page coordinates, rows downward) and flipped into stored rows.
int16_t FillBoxBitsExceptScaled(uint8_t* rows, int16_t stride, int32_t rowCount, BoxRect clip,
                                const BoxListEntry* components, BoxRect fill, BoxRect origin, int32_t doubled);
// Copies the source's bits of a row box into the zero-filled destination,
// source row top and column left to destination row 0 and column 0. 1, or -1.
int16_t CopyBoxBits(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box);

// Applies a group's masks to its cut-out (at double size when `doubled`):
// erase rectangles are painted white, then keep rectangles bring back the
// bytes they touch from before. 0; -12 not one bit; -2 no memory.
int16_t MaskGroupImage(BITMAPPTR* image, int32_t doubled, const DaGroupRecord* group, const GroupMaskRect* masks);
// With a flag: halves (toward zero) the group's box and character size and
// the edges of its masks. 0.
int16_t HalveGroupRecord(int32_t flag, DaGroupRecord* group, GroupMaskRect* masks);
// A new record (*out, malloc'ed) with the group's box cut out of the page
// (clipped to it) and masked. 0; -12 page not one bit; -2 no memory; -1 the
// box misses the page.
int16_t MakeGroupImage(BITMAPPTR page, BITMAPPTR** out, const DaGroupRecord* group, const GroupMaskRect* masks);
// Frees the block of a record made by MakeGroupImage and clears its
// pointers; the record itself stays.
void ReleaseGroupImage(BITMAPPTR* image);
// Makes, masks and releases the image of every group of a result.
void MaskAllGroupImages(BITMAPPTR page, const DaResult* result);

}  // namespace engine
