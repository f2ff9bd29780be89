#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/data_file.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"

// Characters about two or more typical widths wide (touching characters the
// components kept as one) are cut where the page's ink thins out or its
// extent across the line jumps.
namespace engine::cjk {
namespace {

struct InkFree {
    void operator()(void* p) const { std::free(p); }
};

// Reads the 1-bit page: ink is a clear bit, rows bottom-up (node rows).
struct InkPage {
    const uint8_t* bits;
    int32_t W, H;
    size_t stride;
    bool Ink(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= W || y >= H) return false;
        return ((bits[stride * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1) == 0;
    }
};

// The box shrunk to the ink inside it (left alone when it holds none).
void TrimToInk(const InkPage& page, BoxRect* box) {
    int32_t l = INT32_MAX, r = -1, b = INT32_MAX, t = -1;
    for (int32_t y = box->bottom; y <= box->top; ++y)
        for (int32_t x = box->left; x <= box->right; ++x)
            if (page.Ink(x, y)) {
                l = std::min(l, x), r = std::max(r, x), b = std::min(b, y), t = std::max(t, y);
            }
    if (r < 0) return;
    *box = BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

}  // namespace

int SplitCharAtInkValleys(LayoutTree* tree, LayoutNode* c, const BITMAPPTR& image, int32_t W, int32_t H, int32_t p,
                          uint16_t orient) {
    const int32_t L0 = c->box.left, R0 = c->box.right, T0 = c->box.top, B0 = c->box.bottom;
    if (L0 > R0 || B0 > T0 || image.bits == nullptr) return 0;
    const int32_t n = R0 - L0 + 1, hc = T0 - B0 + 1;
    std::unique_ptr<uint8_t, InkFree> work(static_cast<uint8_t*>(ZeroAlloc(0, 5 * n)));
    if (!work) return 0;
    auto* ink = reinterpret_cast<uint16_t*>(work.get());
    uint16_t* ext = ink + n;
    uint8_t* mark = work.get() + 4 * static_cast<size_t>(n);
    const InkPage page{image.bits, W, H, static_cast<size_t>((W + 31) / 32) * 4};
    const bool vertical = orient == kFlowVertical;
    for (int32_t j = 0; j < n; ++j) {
        int32_t count = 0, first = -1, last = -1;
        for (int32_t a = B0; a <= T0; ++a) {
            const bool on = vertical ? page.Ink(a, H - 1 - (L0 + j)) : page.Ink(L0 + j, a);
            if (!on) continue;
            ++count;
            if (first < 0) first = a;
            last = a;
        }
        ink[j] = static_cast<uint16_t>(count);
        ext[j] = static_cast<uint16_t>(first < 0 ? hc : last - first + 1);
    }
    const int32_t m = std::max(1, 2 * p / 3);
    for (int32_t j = m; j < n - m; ++j) {
        if (4 * std::abs(int32_t{ext[j]} - ext[j + 1]) > 2 * hc)
            mark[j] = 2;
        else if (4 * ink[j] <= hc && 3 * ext[j] < hc && 2 * std::abs(int32_t{ext[j]} - ink[j]) < ink[j])
            mark[j] = 1;
    }
    for (int32_t j = 0; j < n;) {
        if (mark[j] == 0 || mark[j] == 2) {
            ++j;
            continue;
        }
        int32_t least = j;
        int32_t k = j;
        for (; k < n && mark[k] != 0; ++k)
            if (ink[k] < ink[least]) least = k;
        mark[least] = 2;
        j = k;
    }
    for (int32_t j = 0, last = 0; j < n; ++j) {
        if (mark[j] != 2) continue;
        if (3 * (j - last) < 2 * p) {
            if (ink[j] < ink[last]) {
                mark[last] = 0;
                last = j;
            } else {
                mark[j] = 0;
            }
        } else {
            last = j;
        }
    }
    int32_t start = L0;
    for (int32_t j = 0; j < n; ++j) {
        if (mark[j] != 2) continue;
        BoxRect piece{static_cast<int16_t>(start), static_cast<int16_t>(T0), static_cast<int16_t>(L0 + j),
                      static_cast<int16_t>(B0)};
        if (!vertical) TrimToInk(page, &piece);
        LayoutNode* fresh = LayoutTree::InsertChar(tree, c->parent, c->prev, c, piece, 0);
        if (fresh == nullptr) return 0;
        fresh->mark = 0;
        // The piece reads the way its line does.
        fresh->attr = static_cast<uint32_t>(orient) << 16;
        start = L0 + j;
    }
    c->box.left = static_cast<int16_t>(start);
    if (!vertical) TrimToInk(page, &c->box);
    return 0;
}

int SplitWideCharsByInk(LayoutTree* tree, const BITMAPPTR& image) {
    if (image.header == nullptr || image.bits == nullptr) return 1;
    const int32_t W = static_cast<int16_t>(image.header->biWidth), H = static_cast<int16_t>(image.header->biHeight);
    for (LayoutNode* group = tree->firstGroup; group; group = group->next)
        for (LayoutNode* line = group->child; line; line = line->next) {
            if (line->child == nullptr) continue;
            const uint16_t orient = NodeFlowOrient(line);
            SortChildrenByLeft(line);
            int64_t sumH = 0, sumW = 0, countH = 0, countW = 0;
            for (const LayoutNode* c = line->child; c; c = c->next) {
                const int32_t w = NodeWidth(c), h = NodeHeight(c);
                sumH += h, ++countH;
                if (2 * w < 3 * h) sumW += w, ++countW;
            }
            const int64_t meanH = sumH / countH, meanW = countW > 0 ? sumW / countW : meanH;
            if (meanW <= 0) continue;
            for (LayoutNode* c = line->child; c;) {
                LayoutNode* next = c->next;
                const int32_t w = NodeWidth(c);
                const auto k = static_cast<uint8_t>(std::min<int64_t>(255, (10 * w / meanW + 5) / 10));
                if (c->prev == nullptr && next == nullptr) break;
                int32_t gl = c->prev ? std::max(0, int32_t{c->box.left} - c->prev->box.right) : -1;
                int32_t gr = next ? std::max(0, int32_t{next->box.left} - c->box.right) : -1;
                if (gl < 0) gl = gr;
                if (gr < 0) gr = gl;
                if (k > 1 && w > 4 * std::min(gl, gr)) SplitCharAtInkValleys(tree, c, image, W, H, w / k, orient);
                c = next;
            }
        }
    return 1;
}

}  // namespace engine::cjk
