#pragma once

// Cutting boxes out of a one-bit page image into small one-bit images, and
// turning such images by right angles. A result block holds the source's
// header (width, height and image size replaced), the source's first two
// palette entries and the rows, bottom-up: pointers block, +40, +48. The
// caller owns the block and frees it with free().

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"

namespace engine {

// The box (node convention) cut out of the one-bit source and turned by type
// 0, 1, 2, 3 (0, 90, 180, 270 degrees; 90 clockwise). The box is clipped to
// the image first. 1, or -1 (out not to be used, nothing allocated) for an
// empty intersection, a source that is not one bit, another type or no
// memory.
int16_t CropRotateBitmap(BoxRect box, int16_t type, BITMAPPTR* out, BITMAPPTR source);
// As CropRotateBitmap on the node's box, keeping the source's ink only inside
// the boxes of the node's children: every other bit of the cut-out is set
// (paper), the bits after each row's last pixel included.
int16_t CropRotateNodeImage(const LayoutNode* node, int16_t type, BITMAPPTR* out, BITMAPPTR source);
// What CropMirrorRotateBitmap does with types 4 and 5.
enum class MirrorTypes { kMirrorThenTurn, kCropOnly };
// The character crop of the line recognisers: types 0 to 3 as
// CropRotateBitmap; 4 reverses the rows of the cut-out, 5 mirrors each row,
// both then turn it by 270 degrees (crop only under MirrorTypes::kCropOnly);
// any other type keeps the plain cut-out. 1, or -1 (out not to be used,
// nothing left allocated) as CropRotateBitmap.
int16_t CropMirrorRotateBitmap(BoxRect box, int16_t type, BITMAPPTR* out, BITMAPPTR source,
                               MirrorTypes mirror = MirrorTypes::kMirrorThenTurn);
// Mirrors a one-bit result block in place: type 4 swaps the rows top for
// bottom, type 5 the pixels of each row left for right. False (image
// unchanged) for another type.
bool MirrorMonoImage(BITMAPPTR* image, int type);
// Replaces a result block by its copy turned by 0, 90, 180 or 270 degrees.
// 1, or -1 (image unchanged) for another angle or no memory.
int16_t TurnMonoImage(BITMAPPTR* image, int32_t angle);

// The box clipped to a width x height image (node convention); false when
// nothing of it lies inside.
bool ClipNodeBox(BoxRect* box, int32_t width, int32_t height);

}  // namespace engine
