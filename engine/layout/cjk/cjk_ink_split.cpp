#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/data_file.h"
#include "base/ink_profile.h"
#include "base/node_box_geometry.h"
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

// True when one of the positions first..last of the profile holds ink.
bool HasInk(const uint16_t* ink, int32_t first, int32_t last) {
    for (int32_t j = first; j <= last; ++j)
        if (ink[j] != 0) return true;
    return false;
}

}  // namespace

int RejoinSplitPieces(LayoutTree* tree, LayoutNode* line, std::vector<const LayoutNode*>& made, int64_t meanW,
                      int64_t meanH) {
    if (meanW <= 0) return 0;
    // Parts of a character reach across most of the line; a punctuation
    // mark beside a piece is low and stays a character of its own.
    auto tall = [&](const LayoutNode* n) { return 2 * int64_t{NodeHeight(n)} >= meanH; };
    auto isMade = [&](const LayoutNode* n) { return std::find(made.begin(), made.end(), n) != made.end(); };
    int joined = 0;
    for (LayoutNode* a = line->child; a != nullptr && a->next != nullptr;) {
        LayoutNode* b = a->next;
        BoxRect u = a->box;
        UniteNodeBox(u, b->box);
        if ((!isMade(a) && !isMade(b)) || !tall(a) || !tall(b) || 4 * (int64_t{u.right} - u.left + 1) > 5 * meanW) {
            a = b;
            continue;
        }
        // a keeps the union and counts as a piece of the split, so that it
        // may join the next one as well while the union stays narrow enough.
        if (!isMade(a)) made.push_back(a);
        a->box = u;
        LayoutTree::ReleaseChar(tree, b);
        ++joined;
    }
    return joined;
}

void InkExtentProfile(int32_t W, int32_t H, const uint8_t* bits, const BoxRect& box, uint16_t* out, int32_t mode) {
    const size_t stride = static_cast<size_t>((W + 31) / 32) * 4;
    auto ink = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= W || y >= H) return false;
        return ((bits[stride * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1) == 0;
    };
    const int32_t along0 = mode == 0 ? box.left : box.bottom, along1 = mode == 0 ? box.right : box.top;
    const int32_t across0 = mode == 0 ? box.bottom : box.left, across1 = mode == 0 ? box.top : box.right;
    for (int32_t a = along0; a <= along1; ++a) {
        int32_t first = -1, last = -1;
        for (int32_t b = across0; b <= across1; ++b) {
            if (!(mode == 0 ? ink(a, b) : ink(b, a))) continue;
            if (first < 0) first = b;
            last = b;
        }
        out[a - along0] = static_cast<uint16_t>(first < 0 ? across1 - across0 + 1 : last - first + 1);
    }
}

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
    const bool vertical = orient == kFlowVertical;
    // The character's box on the page: a vertical line's is turned back, its
    // turned column L0 + j being page row H - 1 - (L0 + j).
    BoxRect onPage = c->box;
    if (vertical) RotateBoxRightAngle(&onPage, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
    // The profiles read inside the image only; components never leave it.
    if (onPage.left < 0 || onPage.bottom < 0 || onPage.right >= W || onPage.top >= H) return 0;
    ProjectInkProfile(static_cast<uint16_t>(W), static_cast<uint16_t>(H), image.bits, onPage.left, onPage.bottom,
                      onPage.right, onPage.top, ink, vertical ? 1 : 0);
    InkExtentProfile(W, H, image.bits, onPage, ext, vertical ? 1 : 0);
    if (vertical) {
        // Page rows run upward, turned columns downward.
        std::reverse(ink, ink + n);
        std::reverse(ext, ext + n);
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
        if (!vertical && HasInk(ink, start - L0, j)) TrimBoxToInk(image, &piece);
        LayoutNode* fresh = LayoutTree::InsertChar(tree, c->parent, c->prev, c, piece, 0);
        if (fresh == nullptr) return 0;
        fresh->mark = 0;
        // The piece reads the way its line does.
        fresh->attr = static_cast<uint32_t>(orient) << 16;
        start = L0 + j;
    }
    c->box.left = static_cast<int16_t>(start);
    if (!vertical && HasInk(ink, start - L0, n - 1)) TrimBoxToInk(image, &c->box);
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
                // Whole characters only: pieces narrower than half their
                // height (a radical, a stroke of a character made of parts)
                // would make the typical width small and the pitch short,
                // and two touching characters would be cut into three.
                if (2 * w < 3 * h && 2 * w >= h) sumW += w, ++countW;
            }
            const int64_t meanH = sumH / countH, meanW = countW > 0 ? sumW / countW : meanH;
            if (meanW <= 0) continue;
            std::vector<const LayoutNode*> made;
            for (LayoutNode* c = line->child; c;) {
                LayoutNode* next = c->next;
                LayoutNode* before = c->prev;
                const int32_t w = NodeWidth(c);
                const auto k = static_cast<uint8_t>(std::min<int64_t>(255, (10 * w / meanW + 5) / 10));
                if (c->prev == nullptr && next == nullptr) break;
                int32_t gl = c->prev ? std::max(0, int32_t{c->box.left} - c->prev->box.right) : -1;
                int32_t gr = next ? std::max(0, int32_t{next->box.left} - c->box.right) : -1;
                if (gl < 0) gl = gr;
                if (gr < 0) gr = gl;
                if (k > 1 && w > 4 * std::min(gl, gr)) {
                    SplitCharAtInkValleys(tree, c, image, W, H, w / k, orient);
                    if (c->prev != before)
                        for (const LayoutNode* piece = before ? before->next : line->child; piece != next;
                             piece = piece->next)
                            made.push_back(piece);
                }
                c = next;
            }
            if (!made.empty()) RejoinSplitPieces(tree, line, made, meanW, meanH);
        }
    return 1;
}

}  // namespace engine::cjk
