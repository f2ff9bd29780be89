#pragma once

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_lookalikes.h"

// The tools the CJK line recognisers cut characters with, on the engine's
// bottom-up one-bit line images (ink is a 0 bit, bit 7 the leftmost pixel)
// with boxes in the node convention (y counted from the bottom row, top >=
// bottom): a box as a byte image, box turns between the frame of a vertical
// line and the image, and the ink components inside a box. The crops and
// turns of the character images themselves are CropMirrorRotateBitmap and
// TurnMonoImage (base/image/mono_crop.h).
namespace engine::cjk {

// One box of a line image as a byte image (1 ink, 0 paper), rows from the
// box's top row downwards. The source is not owned.
class BitmapRegion {
public:
    explicit BitmapRegion(BITMAPPTR source) : m_source(source) {}

    // Copies the box: width right - left + 1, height top - bottom + 1. Pixels
    // of the box outside the image read as paper. False (nothing kept) for a
    // source that is not one bit, a box with left > right or bottom > top, a
    // box over 32,766 rows or columns, or no memory.
    bool ExtractBox(BoxRect box);

    const uint8_t* pixels() const { return m_pixels.data(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    BITMAPPTR m_source;
    std::vector<uint8_t> m_pixels;
    int m_width = 0, m_height = 0;
};

// Maps a box in place between turned and image coordinates against the
// extents A and B: 0 unchanged; 1 (y, A-1-x); 2 (A-1-x, B-1-y); 3 (B-1-y, x);
// in the Chinese modules also 4, 5 and 7 as 3 and 6 as (y, B-1-x) (the
// splitting of over-wide boxes maps with 6 and back with 7); any other type
// leaves the corners. The box is then normalised (left <= right, top >=
// bottom).
void TransformBoxOrientation(int a, int b, BoxRect* box, int type, CjkScript script);
// TransformBoxOrientation on a layout node's box.
void TransformCharNodeBox(int a, int b, LayoutNode* node, int type, CjkScript script);

// The 8-connected ink components of the pixels inside the box (clipped to
// the image), built from the bottom row upwards: boxes in the node
// convention, in creation order (a merged piece keeps the place of the piece
// that absorbed it); the ink counts are left 0. An empty list for a box
// outside the image or a source that is not one bit. Throws std::bad_alloc
// when memory runs out.
std::vector<InkComponent> BuildComponentList(BITMAPPTR source, BoxRect box);

}  // namespace engine::cjk
