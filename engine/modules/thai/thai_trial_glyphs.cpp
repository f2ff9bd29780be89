// The Thai module's trial glyphs: a bitmap with its box classified as a
// node would be, the distance of the first candidate that fits a position,
// and the columns of a glyph cut out with their rows trimmed to the ink.
// The splitting, merging and context passes judge their pieces and unions
// with these.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "modules/thai/thai_module.h"

namespace engine::thai {

bool ThaiModule::ClassifyBitmap(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out,
                                int tw, int th, const uint8_t* kinds, uint16_t mask) {
    const int w = box.right - box.left + 1, h = std::abs(box.top - box.bottom) + 1;
    if (bitmap == nullptr || out == nullptr || w < 1 || w > 0xFFFF || h > 0xFFFF) return false;
    const modules::GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h), ShapeCode(w, h, tw, th),
                                     bitmap};
    CandidateList list;
    if (ClassifyGlyph(context, glyph, &list, kinds, mask) <= 0) return false;
    *out = list;
    return true;
}

uint16_t ThaiModule::DistanceOfFirstMatching(const uint16_t* classes, const uint16_t* distances, int count,
                                             uint16_t position) {
    if (count <= 0) return 0xFFFF;
    for (int i = 0; i < count; ++i)
        if (ClassMatchesPosition(classes[i], position)) return distances[i];
    return static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, 2u * distances[0]));
}

modules::line_support::NodeBitmap ThaiModule::CropGlyphColumns(const uint8_t* bitmap, BoxRect* box, int rowWidth,
                                                               int rows, int first, int last) {
    if (bitmap == nullptr || box == nullptr || rowWidth < 1 || rows < 1 || first < 0 || last >= rowWidth ||
        first > last)
        return nullptr;
    int low = -1, high = -1;
    for (int y = 0; y < rows; ++y)
        for (int x = first; x <= last; ++x)
            if (bitmap[static_cast<size_t>(y) * rowWidth + x] == 0) {
                high = y;
                if (low < 0) low = y;
                break;
            }
    // Rows without ink leave the box's rows as they were.
    if (low >= 0) {
        const int bottom = box->bottom;
        box->bottom = static_cast<int16_t>(bottom + low);
        box->top = static_cast<int16_t>(bottom + high);
    } else {
        low = 0;
    }
    const int width = last - first + 1;
    const int height = std::min(std::abs(box->top - box->bottom) + 1, rows - low);
    auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height));
    if (copy == nullptr) return nullptr;
    for (int y = 0; y < height; ++y)
        std::memcpy(copy + static_cast<size_t>(y) * width, bitmap + static_cast<size_t>(low + y) * rowWidth + first,
                    static_cast<size_t>(width));
    return modules::line_support::NodeBitmap(copy);
}

}  // namespace engine::thai
