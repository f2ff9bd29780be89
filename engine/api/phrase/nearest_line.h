#pragma once

// The text line a point designates. Lines are numbered 0, 1, 2, ... over all
// groups of the tree in list order (as FindLineByIndex counts them). The
// point comes in work-image pixels with y counted from the top line; boxes
// are node boxes (rows counted from the bottom, top >= bottom).

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"

namespace engine {

// The base stroke under the text of a fixed-frame picture, a node box
// (memory rows counted from the bottom). left = -1: no stroke.
struct BaseStrokeBox {
    int16_t left = -1;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

// left <= x <= right and bottom <= y <= top.
bool BoxContainsPoint(const BoxRect& box, int32_t x, int32_t y);

// The line whose box holds the point and whose character there is nearest
// to it; -3 when no line box holds it, -1 without a tree.
int32_t NearestLineToPoint(LayoutTree* tree, int32_t x, int32_t y, const BITMAPPTR& image);
// As NearestLineToPoint, with lines that lie within one line height of the
// point taken too.
int32_t NearestLineToPointLoose(LayoutTree* tree, int32_t x, int32_t y, const BITMAPPTR& image);
// For fixed-frame pictures: the lowest plausible line over the point's
// column (y for vertical text, flow 32), with the base stroke as the
// reference below the text; the loose choice when no line passes. Boxes of a
// vertical tree are turned for the choice and turned back before it returns.
int32_t NearestLineOverStroke(LayoutTree* tree, int32_t flow, int32_t x, int32_t y, uint32_t modeMask,
                              const BITMAPPTR& image, const BaseStrokeBox& stroke);

// A node box mapped for a quarter turn of an a x b picture (angle 90 or
// 270; 0 and 180 keep it), edges ordered afterwards.
void TurnNodeBox(int32_t a, int32_t b, BoxRect* box, int32_t angle);

}  // namespace engine
