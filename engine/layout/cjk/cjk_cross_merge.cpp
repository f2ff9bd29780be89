/*
 * Joins lines and characters that were found in one orientation but belong with lines of the
 * other. MergeTextLinesCJK drives it: each cycle classes the lines and gathers clusters of
 * fragments into the orientation of a long line nearby. The first cycle also repeats passes that
 * move crossing end characters, try short lines turned by a right angle, and draw in small pieces
 * beyond a line's ends. Boxes are held in their line's own frame, so they are turned, or compared
 * with the page size at hand, when orientations differ. Steps that release lines move the caller's
 * saved successor on first.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/data_file.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/group_ops.h"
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

// In the line's own frame width runs along the text and height is the thickness, for vertical
// lines too.
int32_t BoxWidth(const LayoutNode* n) {
    return int32_t{n->box.right} - n->box.left + 1;
}
int32_t BoxHeight(const LayoutNode* n) {
    return int32_t{n->box.top} - n->box.bottom + 1;
}

}  // namespace

// An Sh of 20 with three horizontal lines whose sizes sum to 100 becomes 33, as 200 > 180. If the
// two sizes then differ by more than 1.5 times, the smaller is raised to the larger, provided the
// larger one's orientation has lines. With no group both stay as given.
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
    // On a 900 by 600 page the length limit for fragments is 200, a third of the shorter side;
    // small pages use five times the larger size.
    s.G = W >= 640 && H >= 200 ? std::min(W, H) / 3 : 5 * int32_t{s.M};
    return s;
}

// Counts how many boxes cover each position of the window and finds the longest uncovered stretch.
// Blank at the window's start counts, blank at its end does not: cover 1 1 0 0 0 1 0 0 gives
// length 3 at start 2, relative to origin. With no gap the start is -1. On a return of 0 the
// outputs are untouched, so callers preset them.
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

// Returns 1 for a fragment. Just 1 and 2 are written to mark; a compact line keeps the mark it
// came with, so it has to come in as 0 to be read as compact.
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
    // Roughly square: for h = 100 a width from 70 to 200. With w = 90 a gap of 31 columns makes
    // several characters a split line, while at 30 or less the rows are searched for a gap as
    // well.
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
        // Outside that ratio a line needs several characters and a gap of at least a quarter of
        // its width.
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
    // For a thickness of 30 the search goes 50 pixels beyond each end and 10 to each side, cut off
    // at the page edge.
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
    // All or none: the pieces are measured together before the first is merged, and nothing has
    // changed yet when the test fails.
    if (count == 0 || NodeBoxGap(united, P, static_cast<int16_t>(o)) > h3) return 0;
    for (int32_t i = 0; i < count; ++i) {
        LayoutNode* C = accepted[i];
        // accepted follows the list order, so when several pieces in a row come next, the caller's
        // successor moves past each one before its release.
        if (next && *next == C) *next = C->next;
        MergeNodeChildren(C, L, static_cast<int16_t>(W), static_cast<int16_t>(H));
        LayoutTree::ReleaseLine(tree, C);
    }
    MergeXOverlappingChildren(tree, L);
    UpdateNodeBox(L, 1);
    return 1;
}

// Takes the first or last character of a line of the other orientation that overlaps L, at most
// one from each such line in a call. Returns 1 when a giver keeps some characters, and other then
// names the last such giver. A giver left empty is released and does not by itself set the result.
int TransferCrossingChars(LayoutTree* tree, LayoutNode* L, LayoutNode** next, int16_t Sh, int16_t Sv,
                          LayoutNode** other, const BITMAPPTR& image) {
    if (L == nullptr || L->parent == nullptr || image.header == nullptr) return 0;
    const int32_t W = static_cast<int16_t>(image.header->biWidth), H = static_cast<int16_t>(image.header->biHeight);
    const uint16_t o = NodeFlowOrient(L);
    const int32_t S = o == 0 ? Sv : Sh;  // the size of the giving orientation
    // Givers are measured against the thickness at entry, while the limit of 1.2 below uses L as
    // it has grown.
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
            // X's box is still in the giver's frame and its orientation tells which way to turn
            // it, so the orientation is changed only after the turn.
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
            // The released giver may have been the caller's successor.
            if (next) *next = L->next;
            SetNodeCharSize(L, static_cast<uint16_t>(std::clamp<int32_t>(CalcLineCharSize(L), 0, 65535)));
        }
        C = following;
    }
    return result;
}

namespace {

int16_t PageW(const BITMAPPTR& image) {
    return static_cast<int16_t>(image.header->biWidth);
}
int16_t PageH(const BITMAPPTR& image) {
    return static_cast<int16_t>(image.header->biHeight);
}

// The node's box in the frame of orientation o.
BoxRect BoxInFrame(const LayoutNode* n, uint16_t o, int16_t W, int16_t H) {
    BoxRect b = n->box;
    const uint16_t f = NodeFlowOrient(n) == 0 ? 0 : 1;
    if (f != o) RotateBoxOutOfFrame(&b, f, W, H);
    return b;
}

// A line's extent across the page rows: its thickness when horizontal, its
// length when vertical.
int32_t PageHeight(const LayoutNode* n) {
    return NodeFlowOrient(n) == 0 ? BoxHeight(n) : BoxWidth(n);
}

void SetLineSize(LayoutNode* line) {
    SetNodeCharSize(line, static_cast<uint16_t>(std::clamp<int32_t>(CalcLineCharSize(line), 0, 65535)));
}

// Moves B's characters into L (same frame), releases B and tidies L.
void AbsorbAlignedLine(LayoutTree* tree, LayoutNode* B, LayoutNode* L, LayoutNode** next) {
    if (next && *next == B) *next = B->next;
    MergeChildrenByLeft(B, L);
    LayoutTree::ReleaseLine(tree, B);
    MergeXOverlappingChildren(tree, L);
    UpdateNodeBox(L, 1);
}

}  // namespace

// Accepts a line long enough to take the orientation from: at least 100 long, three times as long
// as thick and over half as thick as L. It must overlap L on one axis and stand off by at least
// half of L's extent on the other, which is 20 rows for an L 40 high.
int IsReferenceLine(const LayoutNode* L, const LayoutNode* Q, int32_t wL, int32_t hL, const BITMAPPTR& image) {
    if (Q->mark == 0 || Q == L) return 0;
    const int32_t wQ = BoxWidth(Q), hQ = BoxHeight(Q);
    if (wQ < 100 || wQ < 3 * hQ || 2 * hQ <= hL) return 0;
    const int32_t W = PageW(image), H = PageH(image);
    if (NodesOverlapX(Q, L, W, H) && 2 * NodeGapY(L, Q, W, H) >= hL) return 1;
    if (NodesOverlapY(Q, L, W, H) && 2 * NodeGapX(L, Q, W, H) >= wL) return 1;
    return 0;
}

// Turns a fragment and its neighbours into the orientation of a long line nearby and joins them.
// It needs at least two other fragments within reach, and L or one of them must not have that
// orientation yet. Returns 1 when something was merged. The line passed in is not released, so the
// caller can step on from it, but its neighbours may be.
int ReorientFragmentCluster(LayoutTree* tree, LayoutNode* L, int16_t Sv, const BITMAPPTR& image) {
    if (L == nullptr || L->parent == nullptr || L->mark == 2 || image.header == nullptr) return 0;
    LayoutNode* group = L->parent;
    const int16_t W = PageW(image), H = PageH(image);
    const int32_t wL = BoxWidth(L), hL = BoxHeight(L);
    // The reference: the nearest long line, looking back first.
    const LayoutNode* P = nullptr;
    for (const LayoutNode* Q = L->prev; Q && !P; Q = Q->prev)
        if (IsReferenceLine(L, Q, wL, hL, image)) P = Q;
    for (const LayoutNode* Q = L->next; Q && !P; Q = Q->next)
        if (IsReferenceLine(L, Q, wL, hL, image)) P = Q;
    if (P == nullptr) return 0;
    const uint16_t o = NodeFlowOrient(P) == 0 ? 0 : 1;
    // An L of 30 by 25 reaches 150 pixels; one of 50 by 40 is held to 200.
    const int32_t limit = std::min(5 * std::max(wL, hL), 200);
    // The band: the rows (in o's frame) the cluster spans. Its bottom rises
    // to the highest bottom edge of the collected lines.
    bool started = false;
    int32_t bandTop = 0, bandBottom = 0;
    // An L with a wide gap may be split below, so its band starts from the first collected line
    // instead.
    if (L->mark != 1) {
        const BoxRect b = BoxInFrame(L, o, W, H);
        bandTop = b.top, bandBottom = b.bottom, started = true;
    }
    LayoutNode* collected[10];
    int32_t count = 0;
    for (LayoutNode* C = group->child; C && count < 10; C = C->next) {
        if (C == L || C->mark == 2) continue;
        const int32_t hC = BoxHeight(C);
        if (hC > 3 * hL || hL > 3 * hC) continue;
        if (NodesGap(L, C, static_cast<int16_t>(o), W, H) > limit) continue;
        collected[count++] = C;
        const BoxRect b = BoxInFrame(C, o, W, H);
        if (!started) {
            bandTop = b.top, bandBottom = b.bottom, started = true;
        } else {
            bandTop = std::max<int32_t>(bandTop, b.top), bandBottom = std::max<int32_t>(bandBottom, b.bottom);
        }
    }
    if (count < 2) return 0;
    bool allInO = NodeFlowOrient(L) == o, allThin = true;
    for (int32_t i = 0; i < count; ++i) {
        allInO = allInO && NodeFlowOrient(collected[i]) == o;
        allThin = allThin && BoxHeight(collected[i]) <= (hL >> 1);
    }
    // The cluster is left alone when it already has the target orientation, or when L is over 1.5
    // times Sv thick and the others are at most half as thick as L.
    if (allInO || (2 * hL > 3 * int32_t{Sv} && allThin)) return 0;
    const int32_t c = 3 * (bandTop - bandBottom + 1);
    if (PageHeight(L) > c) return 0;
    const BoxRect bandRows{0, static_cast<int16_t>(bandTop), 0, static_cast<int16_t>(bandBottom)};
    const int32_t minGap = std::min(wL, hL) / 4;
    if (L->mark == 1 && NodeFlowOrient(L) != o) {
        const int32_t at = std::min<int32_t>(L->child->box.right, (int32_t{L->box.left} + L->box.right) >> 1);
        // When the first part misses the band's rows, it is turned and left as a line, and the
        // second part becomes the one the others are merged into.
        if (SplitLineAtGap(tree, group, L, at, L->box.right, minGap) &&
            !NodeBoxOverlapY(BoxInFrame(L, o, W, H), bandRows) && L->next) {
            RotateGroupBoxes(L, W, H);
            L = L->next;
        }
    }
    if (NodeFlowOrient(L) != o) RotateGroupBoxes(L, W, H);
    bool merged = false;
    for (int32_t i = 0; i < count; ++i) {
        LayoutNode* C = collected[i];
        if (!NodeBoxOverlapY(BoxInFrame(C, o, W, H), bandRows) || PageHeight(C) > c) continue;
        if (C->mark == 1 && NodeFlowOrient(C) != o) {
            // Split C at its wide gaps, trying each part in o's frame, and
            // keep the part that lies beside L.
            // The parts follow C one after the other (each split puts the
            // new line right after the one split); they are counted rather
            // than walked up to C's old neighbour, which may have been merged
            // and released above and its node taken again by a split.
            LayoutNode* D = C;
            int32_t parts = 1;
            while (SplitLineAtGap(tree, group, D, D->box.left, D->box.right, minGap)) {
                ++parts;
                RotateGroupBoxes(D, W, H);
                if (D->next && BoxWidth(D) < BoxWidth(D->next)) D = D->next;
            }
            if (parts > 1) {
                RotateGroupBoxes(D, W, H);
                LayoutNode* part = C;
                // If no part shares rows with L, the parts stay as lines of their own.
                int32_t k = 0;
                while (part && k < parts && !NodesOverlapY(part, L, W, H)) part = part->next, ++k;
                if (part == nullptr || k == parts) continue;
                C = part;
            }
        }
        if (C == L) continue;
        if (NodeFlowOrient(C) != o) RotateGroupBoxes(C, W, H);
        MergeNodeChildren(C, L, W, H);
        LayoutTree::ReleaseLine(tree, C);
        merged = true;
    }
    MergeXOverlappingChildren(tree, L);
    UpdateNodeBox(L, 1);
    return merged ? 1 : 0;
}

// Looks for the nearest line of L's orientation that shares its rows, lies apart in columns and is
// at least 1.2 times as long, and moves its characters into L. L survives although it is the
// shorter, so the caller's pointer stays good. Limits carry a factor of 10 to stay in integers: 10
// * t > T14 means t is over 1.4 times M.
int MergeAlignedLine(LayoutTree* tree, LayoutNode* L, LayoutNode** next, int32_t W, int32_t H, int32_t T14, int16_t M,
                     const int32_t halves[2], const int32_t x30[2], const int32_t x3[2]) {
    (void)W, (void)H;
    if (L == nullptr || L->parent == nullptr || L->child == nullptr) return 0;
    const uint16_t o = NodeFlowOrient(L) == 0 ? 0 : 1;
    const int32_t wL = BoxWidth(L), hL = BoxHeight(L);
    const bool single = L->child->next == nullptr, few = single || L->child->next->next == nullptr;
    // One or two characters can be flat strokes, so their longer side stands for the size: 20 by 4
    // gives t = 20, not 4.
    const int32_t t = few && 10 * hL <= T14 ? std::max(wL, hL) : hL;
    // For t = 20 this allows a joined thickness of 24 and a gap of 34.
    int32_t Ul = 12 * t, Gl = 17 * t, floor = 0;
    const int32_t k = few ? 3 : 2, lo = 10 - k, hi = 10 + k;
    bool wide = false;
    if (10 * t > T14 && (10 * wL > T14 || wL > t)) {
        // A large L takes only lines at least 0.9 t thick and at most 0.6 t away.
        wide = true, floor = 9 * t, Gl = 6 * t;
    } else if (few && std::max(wL, t) < halves[o]) {
        Ul = t * x30[o], Gl = M;
    }
    const bool longSingle = single && wL > 4 * t;
    const int32_t fitBase = longSingle ? wL : t;
    LayoutNode* best = nullptr;
    int32_t bestGap = 999;
    bool bestFit = false;
    for (LayoutNode* C = L->parent->child; C; C = C->next) {
        if (C == L || NodeFlowOrient(C) != o || C->child == nullptr) continue;
        const int32_t wC = BoxWidth(C), hC = BoxHeight(C), sC = NodeCharSize(C);
        if (wide && 10 * hC < floor) continue;
        if (5 * wC < 6 * wL || 5 * hC < 4 * t || hC > 5 * t || wC < 2 * hC) continue;
        // The size of C may differ by 20 percent, or by 30 when L has one or two characters: for t
        // = 20 that is 14 to 26.
        const bool fit = lo * fitBase <= 10 * sC && 10 * sC <= hi * fitBase;
        BoxRect U{};
        NodeBoxUnion(C->box, L->box, &U);
        if (!(longSingle || fit || few || 10 * (int32_t{U.top} - U.bottom + 1) <= Ul)) continue;
        if (few && 10 * sC < 7 * t) continue;
        if (!NodeBoxOverlapY(C->box, L->box) || NodeBoxOverlapX(C->box, L->box)) continue;
        const int32_t g = static_cast<int16_t>(NodeBoxGap(C->box, L->box, 0));
        // Of equal gaps the first in the list wins, and a gap of 999 or more is not taken.
        if (g < bestGap && 10 * g <= Gl) best = C, bestGap = g, bestFit = fit;
    }
    // A nearest line of unlike size is joined only when it almost touches: for a size of 20,
    // within 6 pixels.
    if (best == nullptr || !(bestFit || 10 * bestGap <= x3[o])) return 0;
    AbsorbAlignedLine(tree, best, L, next);
    SetLineSize(L);
    return 1;
}

// Turns a short or stubby line by a right angle on trial and looks for a line it continues in the
// new frame. On success it stays turned; otherwise it is turned back, so the caller finds L in its
// old frame after a 0.
int MergeTurnedLine(LayoutTree* tree, LayoutNode* L, LayoutNode** next, int32_t T14, int16_t M, const BITMAPPTR& image,
                    const int32_t halves[2], const int32_t x30[2], const int32_t x3[2]) {
    if (L == nullptr || L->parent == nullptr || L->child == nullptr || image.header == nullptr) return 0;
    const int16_t W = PageW(image), H = PageH(image);
    const int32_t w = BoxWidth(L), h = BoxHeight(L);
    const uint32_t n = CountChildren(L);
    if (!((n <= 3 && w < 3 * int32_t{NodeCharSize(L)}) || 10 * w <= 23 * h || (n <= 3 && h < 50))) return 0;
    RotateGroupBoxes(L, W, H);
    int r = MergeAlignedLine(tree, L, next, W, H, T14, M, halves, x30, x3);
    if (r == 0) {
        LayoutNode* P = FindHostLine(tree, L->parent, L, 0);
        if (P) {
            // The joined rows may exceed neither the longest side of the two lines nor five times
            // the longest side of the smaller: an L of 20 by 20 with a P of 200 by 24 may span
            // 100.
            const int32_t span = std::max(L->box.top, P->box.top) - std::min(L->box.bottom, P->box.bottom);
            const int32_t mL = std::max(BoxWidth(L), BoxHeight(L)), mP = std::max(BoxWidth(P), BoxHeight(P));
            if (span <= std::max(mL, mP) && span <= 5 * std::min(mL, mP)) {
                AbsorbAlignedLine(tree, P, L, next);
                r = 1;
            }
        }
    }
    if (r == 0) RotateGroupBoxes(L, W, H);
    return r;
}

// Counts transfers that undo each other: the count rises when the last taker is now the giver and
// the last giver the taker, and another pair sets it back to 0. Two lines trading back and forth
// close the guard at their sixth transfer in a row, as the first one counts 0. Once closed it
// ignores further notes.
void TransferRepeatGuard::Note(const LayoutNode* L, const LayoutNode* other) {
    if (closed) return;
    if (!started)
        started = true, count = 0;
    else
        count = taker == other && giver == L ? count + 1 : 0;
    taker = L, giver = other;
    if (count >= 5) closed = true;
}

// Works on the first group and returns 1 when one of the steps reported a change. rounds may be
// null; otherwise it is reset even if the call ends early.
int MergeTextLinesCJK(LayoutTree* tree, int16_t cw, int16_t ch, const BITMAPPTR& image, CrossMergeRounds* rounds) {
    CrossMergeRounds unused;
    if (rounds == nullptr) rounds = &unused;
    *rounds = CrossMergeRounds{};
    if (tree == nullptr || image.header == nullptr) return 0;
    LayoutNode* group = tree->firstGroup;
    if (group == nullptr || group->child == nullptr) return 0;
    const int32_t W = static_cast<int16_t>(image.header->biWidth), H = static_cast<int16_t>(image.header->biHeight);
    const CrossMergeSizes s = DeriveCrossMergeSizes(group, cw, ch, W, H);
    const int32_t T14 = 14 * int32_t{s.M};
    // Index 0, for horizontal lines, takes its limits from Sv and index 1 from Sh, so a line is
    // measured by the size of the other orientation.
    const int32_t halves[2] = {s.Sv >> 1, s.Sh >> 1};
    const int32_t x30[2] = {30 * int32_t{s.Sv}, 30 * int32_t{s.Sh}};
    const int32_t x3[2] = {3 * int32_t{s.Sv}, 3 * int32_t{s.Sh}};
    // Both loops end after at most twice the page's line count rounds: lines
    // can trade characters in cycles the pair guard does not see.
    const int32_t cap = 2 * static_cast<int32_t>(CountChildren(group));
    TransferRepeatGuard guard;
    bool changed = false;
    for (int32_t cycle = 0; cycle < cap; ++cycle) {
        ++rounds->cycles;
        // The classes are renewed in each cycle, because lines joined or split in the last one
        // have new shapes.
        for (LayoutNode* line = group->child; line; line = line->next) ClassifyLineFragment(line, s.A, s.G);
        bool turned = false;
        for (LayoutNode* line = group->child; line;) {
            if (ReorientFragmentCluster(tree, line, s.Sv, image)) turned = true;
            // Read after the call, which may have released the old neighbour or inserted a new
            // one.
            line = line->next;
        }
        changed = changed || turned;
        // These passes belong to the first cycle; later cycles repeat the classing and clustering
        // for as long as a cluster was merged.
        if (cycle == 0) {
            for (int32_t round = 0; round < cap; ++round) {
                ++(cycle == 0 ? rounds->firstCyclePasses : rounds->laterPasses);
                bool passChanged = false;
                // Transfers and merges change boxes, so the page order is restored before each
                // sweep.
                SortChildrenByPageTop(group, static_cast<int16_t>(W), static_cast<int16_t>(H));
                for (LayoutNode* L = group->child; L;) {
                    LayoutNode* next = L->next;
                    LayoutNode* other = nullptr;
                    if (!guard.Excludes(L) && TransferCrossingChars(tree, L, &next, s.Sh, s.Sv, &other, image)) {
                        passChanged = true;
                        guard.Note(L, other);
                    }
                    L = next;
                }
                SortChildrenByPageTop(group, static_cast<int16_t>(W), static_cast<int16_t>(H));
                for (LayoutNode* L = group->child; L;) {
                    LayoutNode* next = L->next;
                    // A failed trial turn puts L back in its frame, so the length test that
                    // follows compares the same width and height as before.
                    if (MergeTurnedLine(tree, L, &next, T14, s.M, image, halves, x30, x3)) {
                        passChanged = true;
                    } else if (BoxWidth(L) >= 2 * BoxHeight(L) &&
                               MergeContainedFragments(tree, L, &next, s.Sv, image)) {
                        passChanged = true;
                    }
                    L = next;
                }
                changed = changed || passChanged;
                if (!passChanged) break;
            }
        }
        if (!turned) break;
    }
    return changed ? 1 : 0;
}

}  // namespace engine::cjk
