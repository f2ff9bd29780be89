/*
 * Reads boxes of one-bit line images and turns box coordinates. ExtractBox and BuildComponentList
 * share the same steps, which are IsMonoSource, clipping to the image and InkAt, so both see ink
 * alike. The extraction flips the rows to run from the top, while the component list is built on
 * bottom-up rows and its boxes are mapped back afterwards. The box turns work on coordinates alone
 * and keep no state.
 */
#include "modules/cjk/cjk_char_image.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/memory_shortage.h"
#include "base/node_ops.h"

namespace engine::cjk {

namespace {

constexpr int kMaxRegionSide = 32766;

bool IsMonoSource(const BITMAPPTR& source) {
    return source.header != nullptr && source.bits != nullptr && source.header->biBitCount == 1 &&
           source.header->biWidth > 0 && source.header->biHeight != 0;
}

// Ink of pixel (x, y) of a one-bit image, y counted from the bottom row.
bool InkAt(const BITMAPPTR& source, uint64_t stride, int x, int y) {
    // Pixel x = 10 is in byte 1 under the mask 0x80 >> 2 = 0x20; a clear bit is ink.
    return (source.bits[stride * static_cast<uint64_t>(y) + (x >> 3)] & (0x80 >> (x & 7))) == 0;
}

}  // namespace

bool BitmapRegion::ExtractBox(BoxRect box) {
    // Emptied first, so that every refusal below leaves a region of size 0 by 0; the sides are set
    // only after the copy.
    m_pixels.clear();
    m_width = m_height = 0;
    if (!IsMonoSource(m_source) || box.left > box.right || box.bottom > box.top) return false;
    const int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
    if (w > kMaxRegionSide || h > kMaxRegionSide) return false;
    const int imageW = m_source.header->biWidth, imageH = std::abs(m_source.header->biHeight);
    const uint64_t stride = BitmapStride(imageW, 1);
    const bool done = EndsOnMemoryShortage([&] { m_pixels.assign(static_cast<size_t>(w) * h, 0); });
    if (!done) return false;
    // Only the part of the box inside the image is read; the rest stays paper.
    const int x0 = std::max<int>(box.left, 0), x1 = std::min<int>(box.right, imageW - 1);
    const int y0 = std::max<int>(box.bottom, 0), y1 = std::min<int>(box.top, imageH - 1);
    for (int y = y0; y <= y1; ++y) {
        // Row 0 is the box's top: with top 9 and bottom 5, y = 9 goes to row 0 and y = 5 to row 4.
        uint8_t* out = m_pixels.data() + static_cast<size_t>(box.top - y) * w;
        for (int x = x0; x <= x1; ++x) out[x - box.left] = InkAt(m_source, stride, x, y) ? 1 : 0;
    }
    m_width = w;
    m_height = h;
    return true;
}

void TransformCharNodeBox(int a, int b, LayoutNode* node, int type, CjkScript script) {
    if (node != nullptr) TransformBoxOrientation(a, b, &node->box, type, script);
}

void TransformBoxOrientation(int a, int b, BoxRect* box, int type, CjkScript script) {
    const bool chinese = script == CjkScript::kTraditional || script == CjkScript::kSimplified;
    if (chinese && (type == 4 || type == 5 || type == 7)) type = 3;
    if (chinese && type == 6) {
        // (y, B - 1 - x): type 1 against B.
        RotateBoxRightAngle(box, 1, static_cast<int16_t>(b), static_cast<int16_t>(a));
        return;
    }
    if (type >= 1 && type <= 3) {
        RotateBoxRightAngle(box, static_cast<int16_t>(type), static_cast<int16_t>(a), static_cast<int16_t>(b));
        return;
    }
    if (box->left > box->right) std::swap(box->left, box->right);
    if (box->bottom > box->top) std::swap(box->bottom, box->top);
}

std::vector<InkComponent> BuildComponentList(BITMAPPTR source, BoxRect box) {
    if (!IsMonoSource(source)) return {};
    const int imageW = source.header->biWidth, imageH = std::abs(source.header->biHeight);
    const int x0 = std::max<int>(box.left, 0), x1 = std::min<int>(box.right, imageW - 1);
    const int y0 = std::max<int>(box.bottom, 0), y1 = std::min<int>(box.top, imageH - 1);
    if (x0 > x1 || y0 > y1) return {};
    const uint64_t stride = BitmapStride(imageW, 1);
    std::vector<InkComponent> parts = BuildComponentsByRows(x1 - x0 + 1, y1 - y0 + 1, [&](int i, uint8_t* row) {
        for (int x = x0; x <= x1; ++x) row[x - x0] = InkAt(source, stride, x, y0 + i) ? 1 : 0;
    });
    for (InkComponent& c : parts) {
        // The builder counted rows upwards from y0, so its first row is the lower edge: rows 2 to
        // 5 with y0 = 10 become bottom 12 and top 15. Both are read before either is overwritten.
        const int first = c.top, last = c.bottom;
        c.left += x0;
        c.right += x0;
        c.bottom = y0 + first;
        c.top = y0 + last;
        c.ink = 0;
    }
    return parts;
}

}  // namespace engine::cjk
