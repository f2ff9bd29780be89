#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/data_file.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

// The measurements of the cross-orientation line merge: one character size
// for horizontal and one for vertical lines, and the fragment classes of the
// lines (mark word 0 compact, 1 with a wide inner gap, 2 no fragment).
namespace engine::cjk {
namespace {

struct CountsFree {
    void operator()(void* p) const { std::free(p); }
};

int32_t BoxWidth(const LayoutNode* n) {
    return int32_t{n->box.right} - n->box.left + 1;
}
int32_t BoxHeight(const LayoutNode* n) {
    return int32_t{n->box.top} - n->box.bottom + 1;
}

}  // namespace

CrossMergeSizes DeriveCrossMergeSizes(LayoutNode* group, int16_t Sh, int16_t Sv, int32_t W, int32_t H) {
    int64_t sumH = 0, sumV = 0, nH = 0, nV = 0;
    for (LayoutNode* line = group ? group->child : nullptr; line; line = line->next) {
        if (NodeCharSize(line) == 0)
            SetNodeCharSize(line, static_cast<uint16_t>(std::clamp<int32_t>(CalcLineCharSize(line), 0, 65535)));
        if (NodeFlowOrient(line) == 0)
            sumH += NodeCharSize(line), ++nH;
        else
            sumV += NodeCharSize(line), ++nV;
    }
    // A size gives way to the lines' mean only when the mean is over one and
    // a half times it.
    int32_t h = Sh, v = Sv;
    if (nV > 0 && 2 * sumV > 3 * int64_t{v} * nV) v = static_cast<int32_t>(std::min<int64_t>(32767, sumV / nV));
    if (nH > 0 && 2 * sumH > 3 * int64_t{h} * nH) h = static_cast<int32_t>(std::min<int64_t>(32767, sumH / nH));
    if (10 * std::max(h, v) > 15 * std::min(h, v)) {
        if (nV > 0 && v > h) h = v;
        if (nH > 0 && h > v) v = h;
    }
    CrossMergeSizes s;
    s.Sh = static_cast<int16_t>(h);
    s.Sv = static_cast<int16_t>(v);
    s.M = std::max(s.Sh, s.Sv);
    s.A = 4 * int32_t{s.M};
    s.G = W >= 640 && H >= 200 ? std::min(W, H) / 3 : 5 * int32_t{s.M};
    return s;
}

int LongestProjectionGap(const LayoutNode* first, int32_t origin, int32_t length, int32_t* longest, int32_t* start,
                         int32_t axis) {
    if (length <= 0 || length > INT32_MAX / 4) return 0;
    std::unique_ptr<int32_t, CountsFree> counts(static_cast<int32_t*>(ZeroAlloc(0, 4 * length)));
    if (!counts) return 0;
    int32_t* cover = counts.get();
    for (const LayoutNode* n = first; n; n = n->next) {
        const int32_t lo = axis == 1 ? n->box.left : n->box.bottom, hi = axis == 1 ? n->box.right : n->box.top;
        for (int32_t p = std::max(lo, origin); p <= hi && p < origin + length; ++p) cover[p - origin] += 1;
    }
    int32_t best = 0, bestStart = -1, run = 0;
    for (int32_t p = 0; p < length; ++p) {
        if (cover[p] == 0) {
            ++run;
            continue;
        }
        // Only a run followed by a covered position counts.
        if (run > best) best = run, bestStart = p - run;
        run = 0;
    }
    *longest = best;
    *start = bestStart;
    return 1;
}

int ClassifyLineFragment(LayoutNode* line, int32_t A, int32_t G) {
    const int32_t w = BoxWidth(line), h = BoxHeight(line);
    const bool one = line->child != nullptr && line->child->next == nullptr;
    const bool several = line->child != nullptr && line->child->next != nullptr;
    if (w > 4 * h || (several && w > A && h < A) || (one && w > A && h > A) || w >= G) {
        line->mark = 2;
        return 0;
    }
    bool compact = false, split = false;
    int32_t g = 0, at = -1;
    if (10 * w >= 7 * h && w <= 2 * h) {
        if (one) {
            compact = true;
        } else {
            LongestProjectionGap(line->child, line->box.left, w, &g, &at, 1);
            if (3 * g <= w) {
                LongestProjectionGap(line->child, line->box.bottom, h, &g, &at, 0);
                compact = 3 * g < h;
            }
            split = 3 * g > w;
        }
    } else if (several) {
        LongestProjectionGap(line->child, line->box.left, w, &g, &at, 1);
        split = 4 * g >= w;
    }
    if (!compact && !split) {
        line->mark = 2;
        return 0;
    }
    if (split) line->mark = 1;
    return 1;
}

int MergeContainedFragments(LayoutTree* tree, LayoutNode* L, LayoutNode** next, int16_t Sv, const BITMAPPTR& image) {
    if (L == nullptr || L->parent == nullptr || image.header == nullptr) return 0;
    const int32_t W = static_cast<int16_t>(image.header->biWidth), H = static_cast<int16_t>(image.header->biHeight);
    const uint16_t o = NodeFlowOrient(L) == 0 ? 0 : 1;
    const BoxRect P = NodePageBox(L, W, H);
    // h is the line's thickness in either orientation (its page height for a
    // horizontal line, its page width for a vertical one): a column's length
    // would let it reach pieces far beyond its end.
    const int32_t h = BoxHeight(L), h3 = h / 3;
    const bool big = 10 * h > 28 * int32_t{Sv};
    // The search box: out beyond both ends of the line, and across it a
    // third of its height out (horizontal) or in (vertical) unless it is big.
    int32_t l = P.left, r = P.right, b = P.bottom, t = P.top;
    if (o == 0) {
        l = std::max(0, l - (h + 2 * h3)), r = std::min(W - 1, r + h + 2 * h3);
        if (!big) t = std::min(H - 1, t + h3), b = std::max(0, b - h3);
    } else {
        t = std::min(H - 1, t + h + 2 * h3), b = std::max(0, b - (h + 2 * h3));
        if (!big) l = std::min(W - 1, l + h3), r = std::max(0, r - h3);
    }
    const BoxRect E{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
    // Accepted: small lines of at most two characters inside the search box
    // and beyond the line's ends (apart from it along its flow).
    LayoutNode* accepted[20];
    int32_t count = 0;
    BoxRect united{0, 0, 0, 0};
    for (LayoutNode* C = L->parent->child; C && count < 20; C = C->next) {
        if (C == L || C->child == nullptr || (C->child->next && C->child->next->next)) continue;
        const BoxRect Q = NodePageBox(C, W, H);
        const int32_t side = std::min(int32_t{Q.right} - Q.left + 1, int32_t{Q.top} - Q.bottom + 1);
        if (side > h || !NodeBoxContains(E, Q)) continue;
        if (o == 0 ? NodeBoxOverlapX(Q, P) : NodeBoxOverlapY(Q, P)) continue;
        if (count < 19) NodeBoxUnion(united, Q, &united);
        accepted[count++] = C;
    }
    if (count == 0 || NodeBoxGap(united, P, static_cast<int16_t>(o)) > h3) return 0;
    for (int32_t i = 0; i < count; ++i) {
        LayoutNode* C = accepted[i];
        if (next && *next == C) *next = C->next;
        MergeNodeChildren(C, L, static_cast<int16_t>(W), static_cast<int16_t>(H));
        LayoutTree::ReleaseLine(tree, C);
    }
    MergeXOverlappingChildren(tree, L);
    UpdateNodeBox(L, 1);
    return 1;
}

int TransferCrossingChars(LayoutTree* tree, LayoutNode* L, LayoutNode** next, int16_t Sh, int16_t Sv,
                          LayoutNode** other, const BITMAPPTR& image) {
    if (L == nullptr || L->parent == nullptr || image.header == nullptr) return 0;
    const int32_t W = static_cast<int16_t>(image.header->biWidth), H = static_cast<int16_t>(image.header->biHeight);
    const uint16_t o = NodeFlowOrient(L);
    const int32_t S = o == 0 ? Sv : Sh;  // the size of the giving orientation
    const int32_t h0 = BoxHeight(L);
    const bool tall = 10 * h0 > 14 * S;
    int result = 0;
    for (LayoutNode* C = L->parent->child; C;) {
        LayoutNode* following = C->next;
        LayoutNode* X = nullptr;
        if (C != L && NodeFlowOrient(C) != o && C->child && NodesOverlap(L, C, W, H) && 10 * BoxHeight(C) <= 15 * h0 &&
            !(tall && (10 * BoxHeight(C) < h0 || 10 * NodeCharSize(C) < h0))) {
            LayoutNode* last = C->child;
            while (last->next) last = last->next;
            if (NodesOverlap(C->child, L, W, H))
                X = C->child;
            else if (last != C->child && NodesOverlap(last, L, W, H))
                X = last;
        }
        BoxRect U{};
        if (X) {
            NodesUnion(L, X, &U, W, H);
            // The joined line may grow to 1.2 times its thickness, no more.
            if (10 * (int32_t{U.top} - U.bottom + 1) > 12 * BoxHeight(L)) X = nullptr;
        }
        if (X) {
            LayoutTree::MoveNodeUnder(C, X, L);
            if (NodeFlowOrient(X) == 0)
                RotateNodeBox(X, 3, static_cast<int16_t>(W), static_cast<int16_t>(H));
            else
                RotateNodeBox(X, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
            SetNodeFlowOrient(X, o);
            SortChildrenByLeft(L);
            L->box = U;
            if (C->child) {
                UpdateNodeBox(C, 1);
                if (other) *other = C;
                result = 1;
            } else {
                if (following == C) following = C->next;
                LayoutTree::ReleaseLine(tree, C);
                MergeXOverlappingChildren(tree, L);
                UpdateNodeBox(L, 1);
            }
            if (next) *next = L->next;
            SetNodeCharSize(L, static_cast<uint16_t>(std::clamp<int32_t>(CalcLineCharSize(L), 0, 65535)));
        }
        C = following;
    }
    return result;
}

}  // namespace engine::cjk
