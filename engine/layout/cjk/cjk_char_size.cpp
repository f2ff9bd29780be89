/*
 * Estimates the typical character width and height of a page from size histograms, and joins
 * broken or overlapping character boxes. EstimateCharSizeCJK also yields cm, the largest height
 * seen, which the merge passes take as their search window and raise as boxes grow.
 * MergeBrokenCharsCJK works across gaps on the first line of the first group, while
 * MergeOverlappingCharsCJK treats each line of that group. Both rely on characters in rising
 * bottom-edge order, with rows counted upwards, and try a character again after each merge until
 * nothing more joins.
 */
#include <algorithm>
#include <array>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"

namespace engine::cjk {
namespace {

// Each bin spans 3 pixels, so the histograms cover sizes below 450.
constexpr int kBins = 150;

int64_t Longer(const LayoutNode* n) {
    return std::max(NodeWidth(n), NodeHeight(n));
}
int64_t Shorter(const LayoutNode* n) {
    return std::min(NodeWidth(n), NodeHeight(n));
}

// The fullest bin above `from` (ties to the higher bin); `from` when every
// bin above is empty.
int FullestBinAbove(const std::array<int32_t, kBins>& count, int from) {
    int best = from;
    int32_t bestCount = 0;
    for (int b = kBins - 1; b > from; --b)
        if (count[b] > bestCount) bestCount = count[b], best = b;
    return best;
}

// Offers c as a neighbour of d; 0 when it is not considered.
int UpdateCharNeighbours(const LayoutNode* d, LayoutNode* c, int32_t size, int32_t sizeCheck, CharNeighbours* nb) {
    const bool cols = NodeBoxOverlapX(d->box, c->box) != 0, rows = NodeBoxOverlapY(d->box, c->box) != 0;
    // Overlap in both directions is a case for the overlap merge, and overlap in neither is
    // diagonal; a neighbour shares either columns or rows.
    if (cols == rows) return 0;
    // Keeps small pieces from becoming neighbours of a very large character. With size 20, a d of
    // 60 by 80 passes the first test (300 over 280), so c is ignored if its longer side is under
    // 40.
    if (sizeCheck && 5 * Shorter(d) > 14 * int64_t{size} && Longer(c) < Longer(d) / 2) return 0;
    auto offer = [&](int32_t gap, LayoutNode** who, int32_t* best, int16_t axis) {
        if (gap < 0) return;
        if (gap < *best || (gap == *best && *who == nullptr)) {
            *who = c;
            *best = gap;
        } else if (gap == *best &&
                   NodeBoxOverlapLength(c->box, d->box, axis) > NodeBoxOverlapLength((*who)->box, d->box, axis)) {
            *who = c;
        }
    };
    if (cols) {
        offer(int32_t{d->box.bottom} - c->box.top, &nb->below, &nb->gapBelow, 0);
        offer(int32_t{c->box.bottom} - d->box.top, &nb->above, &nb->gapAbove, 0);
    } else {
        offer(int32_t{d->box.left} - c->box.right, &nb->left, &nb->gapLeft, 1);
        offer(int32_t{c->box.left} - d->box.right, &nb->right, &nb->gapRight, 1);
    }
    return 1;
}

// Whether x's box overlaps, in both directions, a character of its line
// other than a and b; window is the page's largest character height (the
// line is in bottom-edge order, so nothing further down can reach x).
bool OverlapsThirdChar(const LayoutNode* x, const LayoutNode* a, const LayoutNode* b, int32_t window) {
    for (const LayoutNode* s = x->prev; s; s = s->prev) {
        // No box is taller than the window, so one starting further down than this ends below x.
        if (int32_t{x->box.bottom} - s->box.bottom > window) break;
        if (s != a && s != b && NodeBoxOverlap(x->box, s->box)) return true;
    }
    for (const LayoutNode* s = x->next; s; s = s->next) {
        if (s->box.bottom > x->box.top) break;
        if (s != a && s != b && NodeBoxOverlap(x->box, s->box)) return true;
    }
    return false;
}

// Tries to join d with its neighbour in direction dir (0 below, 1 above, 2 left, 3 right). Each
// test can only refuse; d and the tree change after the last one has passed. On success d takes
// the union, q is released and nb is out of date, so the caller must search again.
int MergeBrokenCharPair(LayoutTree* tree, LayoutNode* d, int dir, LayoutNode** next, const CharNeighbours& nb, bool big,
                        int16_t cw, int16_t ch, int64_t lw, int64_t lh, int64_t lw15, int32_t window) {
    LayoutNode* const around[4] = {nb.below, nb.above, nb.left, nb.right};
    const int32_t gaps[4] = {nb.gapBelow, nb.gapAbove, nb.gapLeft, nb.gapRight};
    LayoutNode* q = around[dir];
    if (q == nullptr) return 0;
    const int64_t g = gaps[dir];
    const int64_t dw = NodeWidth(d), dh = NodeHeight(d), qw = NodeWidth(q), qh = NodeHeight(q);
    auto nearSquare = [](int64_t w, int64_t h) { return 10 * std::max(w, h) <= 11 * std::min(w, h); };
    if (nearSquare(dw, dh) && nearSquare(qw, qh)) return 0;
    BoxRect U = d->box;
    UniteNodeBox(U, q->box);
    const int64_t UW = int64_t{U.right} - U.left + 1, UH = int64_t{U.top} - U.bottom + 1;
    // The union keeps d's orientation, except that a near-square union has
    // none to lose: a tall piece and the dot beside it make a character a
    // pixel wider than tall.
    const bool squareUnion = nearSquare(UW, UH);
    if (dw > dh) {
        if ((UH > UW && !squareUnion) || UW > 3 * int64_t{cw}) return 0;
    } else {
        if ((UW > UH && !squareUnion) || UH > 3 * int64_t{ch}) return 0;
    }
    // The gap limit is a fifth of the character width in all four directions: 4 for a width of 20.
    if (10 * g > 2 * int64_t{cw}) return 0;
    if (!big && 10 * UH > lw15) return 0;
    if (std::max(dh, qh) > 5 * std::min(dh, qh)) return 0;
    // Tests the union's width over height against lw / lh. With lw and lh 2000 and ch 20 the range
    // is 0.85 to 1.15: a union of 22 by 20 passes (44000 within 34000 to 46000), while 24 by 20
    // gives 48000 and needs a reference character.
    if (UW * lh < UH * (lw - 15 * int64_t{ch}) || UW * lh > UH * (lw + 15 * int64_t{ch})) {
        // The reference must adjoin d: a character further off than a
        // typical size belongs to other text (a column beside a block of
        // rows) and says nothing of the shape d's character has.
        const int64_t near = std::max(cw, ch);
        const LayoutNode* ref = nullptr;
        for (int k = 0; k < 4; ++k) {
            const LayoutNode* r = around[k];
            // For a union 20 wide, the reference must be 17 to 25 wide. The last direction that
            // fits is used.
            if (r != nullptr && r != q && gaps[k] <= near && 10 * UW >= 8 * NodeWidth(r) &&
                10 * UW <= 12 * NodeWidth(r))
                ref = r;
        }
        if (ref == nullptr) return 0;
        const int64_t rw = NodeWidth(ref), rh = NodeHeight(ref);
        // The union's width over height may differ from the reference's by 0.15 at most.
        if (UW * 100 * rh < UH * (100 * rw - 15 * rh) || UW * 100 * rh > UH * (100 * rw + 15 * rh)) return 0;
    }
    // A piece lying inside another character's box belongs to that one (the
    // overlap merge joins them); joined with q first, it would take q across
    // the gap between two characters.
    if (OverlapsThirdChar(d, d, q, window) || OverlapsThirdChar(q, d, q, window)) return 0;
    // The caller's next node must not be the released one, so it is moved on while q's link can
    // still be read.
    if (q == *next) *next = q->next;
    LayoutTree::ReleaseChar(tree, q);
    d->box = U;
    d->boxValue = 0;
    return 1;
}

// Merges entries of partners[1..n] into d, emptying each slot used. Returns 1 if anything was
// merged, and raises cm to d's height in either case.
int MergeOverlapPartners(LayoutTree* tree, LayoutNode* d, LayoutNode** partners, int n, LayoutNode** next,
                         int16_t* cm) {
    int64_t dMax = Longer(d), dMin = Shorter(d);
    bool merged = false;
    for (int k = 1; k <= n;) {
        LayoutNode* s = partners[k];
        if (s == nullptr) {
            ++k;
            continue;
        }
        const int64_t sMax = Longer(s), sMin = Shorter(s);
        // Shorter sides of 3 and 13 are too unlike (13 over 12), so such a pair needs one of the
        // other two conditions. n is the count listed at the start, so the single-partner
        // exception does not come into force as slots are emptied.
        if (std::max(sMin, dMin) > 4 * std::min(sMin, dMin) && NodeBoxAreaOverlapClass(d->box, s->box, 50, 0) != 0 &&
            !(n == 1 && dMax > sMax)) {
            ++k;
            continue;
        }
        BoxRect U{};
        NodeBoxUnion(d->box, s->box, &U);
        const int64_t UW = int64_t{U.right} - U.left + 1, UH = int64_t{U.top} - U.bottom + 1;
        // Refuses a union twice as wide or as high as the larger box, as when two neighbouring
        // characters merely touch at their edges.
        if (UW / 2 >= std::max<int64_t>(NodeWidth(d), NodeWidth(s)) ||
            UH / 2 >= std::max<int64_t>(NodeHeight(d), NodeHeight(s))) {
            ++k;
            continue;
        }
        if (s == *next) *next = s->next;
        d->box = U;
        d->boxValue = 0;
        LayoutTree::ReleaseChar(tree, s);
        partners[k] = nullptr;
        dMax = Longer(d);
        dMin = Shorter(d);
        merged = true;
        // d is larger now, so partners passed over before are tested again.
        k = 1;
    }
    *cm = static_cast<int16_t>(std::max<int32_t>(*cm, NodeHeight(d)));
    return merged ? 1 : 0;
}

}  // namespace

// Fills `out` with the nearest character on each side of d. Earlier nodes have lower bottom edges,
// so the first walk stops by distance only once something below is known, and the second only once
// something above is. With neither found, the walks run to the ends of the line.
int FindCharNeighbours(LayoutNode*, LayoutNode* d, CharNeighbours* out, int32_t sizeCheck, int32_t largestHeight,
                       int32_t size) {
    *out = CharNeighbours{};
    const int32_t window = largestHeight + 100;
    for (LayoutNode* s = d->prev; s; s = s->prev) {
        if (out->below != nullptr && int32_t{d->box.bottom} - s->box.bottom > window) break;
        UpdateCharNeighbours(d, s, size, sizeCheck, out);
    }
    for (LayoutNode* s = d->next; s; s = s->next) {
        if (out->above != nullptr && int32_t{s->box.bottom} - d->box.top > 100) break;
        UpdateCharNeighbours(d, s, size, sizeCheck, out);
    }
    return 1;
}

// Returns 0 when there are no characters or no usable peak. cm is set before the peaks are judged,
// so it can hold a value even then. Only the first line is sorted, but the histograms take in the
// characters of all groups.
int EstimateCharSizeCJK(LayoutTree* tree, int16_t* cw, int16_t* ch, int16_t* cm, const BITMAPPTR& image) {
    *cw = *ch = *cm = 0;
    LayoutNode* g = tree->firstGroup;
    if (g == nullptr || g->child == nullptr || g->child->child == nullptr) return 0;
    const int32_t W = image.header->biWidth, H = image.header->biHeight;
    SortChildrenByPageTop(g->child, static_cast<int16_t>(W), static_cast<int16_t>(H));
    std::array<int32_t, kBins> countW{}, sumW{}, countH{}, sumH{};
    int32_t largest = 0;
    for (LayoutNode* group = g; group; group = group->next)
        for (LayoutNode* line = group->child; line; line = line->next)
            for (LayoutNode* c = line->child; c; c = c->next) {
                const int32_t w = NodeWidth(c), h = NodeHeight(c);
                // On wide pages specks are left out: at 2700 by 3600 a box must be at least 6 wide
                // and 8 high to count.
                if (W >= 1000 && !(450 * int64_t{w} >= W && 450 * int64_t{h} >= H)) continue;
                largest = std::max(largest, h);
                // The sums give the mean size within a bin: widths 30, 31 and 32 share bin 10.
                // Sizes of 450 and more are left out here but still count towards `largest`.
                if (w < 450) countW[w / 3] += 1, sumW[w / 3] += w;
                if (h < 450) countH[h / 3] += 1, sumH[h / 3] += h;
            }
    *cm = static_cast<int16_t>(std::min(largest, 32767));
    int pW = kBins - 1, pH = kBins - 1;
    // Bins below 5, sizes under 15, cannot become the peak. Only a strictly fuller bin replaces
    // the current one, so ties go to the larger size.
    for (int b = kBins - 1; b >= 5; --b) {
        if (countW[b] > countW[pW]) pW = b;
        if (countH[b] > countH[pH]) pH = b;
    }
    if (countW[pW] == 0 || countH[pH] == 0) return 0;
    int32_t w = sumW[pW] / countW[pW], h = sumH[pH] / countH[pH];
    // A peak in the last bin is not taken as the typical size. The estimate drops to bin 5, or to
    // 15 if that is empty, and the rounds below can raise it again.
    if (pH == kBins - 1) {
        pH = 5;
        h = countH[5] ? sumH[5] / countH[5] : 15;
    }
    if (pW == kBins - 1) {
        pW = 5;
        w = countW[5] ? sumW[5] / countW[5] : 15;
    }
    // Height over width must lie between 0.5 and 1.5, and the side that is too small is raised.
    // With w 40 and h 16 (160 under 200), h moves to the fullest higher bin; at 38 the loop ends.
    // If no higher bin is filled the size stays as it was, and the round limit ends the loop.
    for (int round = 0; round < 6 && (10 * h < 5 * w || 10 * h > 15 * w); ++round) {
        if (10 * h < 5 * w) {
            pH = FullestBinAbove(countH, pH);
            if (countH[pH] == 0) {
                *cw = static_cast<int16_t>(w), *ch = static_cast<int16_t>(h);
                return 0;
            }
            h = sumH[pH] / countH[pH];
        } else {
            pW = FullestBinAbove(countW, pW);
            if (countW[pW] == 0) {
                *cw = static_cast<int16_t>(w), *ch = static_cast<int16_t>(h);
                return 0;
            }
            w = sumW[pW] / countW[pW];
        }
    }
    *cw = static_cast<int16_t>(w);
    *ch = static_cast<int16_t>(h);
    return 1;
}

// The limits lmax and lw15 are in tenths of a pixel, as they are compared with ten times a size.
// Returns 1 if any pair was joined.
int MergeBrokenCharsCJK(LayoutTree* tree, int32_t lw, int32_t lh, int32_t lmax, int32_t lw15, int16_t cw, int16_t ch,
                        int16_t* cm) {
    LayoutNode* group = tree->firstGroup;
    if (group == nullptr || group->child == nullptr || group->child->child == nullptr) return 0;
    const int32_t size = std::max(cw, ch);
    int result = 0;
    for (LayoutNode* d = group->child->child; d;) {
        LayoutNode* next = d->next;
        const bool big = 10 * Longer(d) > lmax;
        CharNeighbours nb;
        FindCharNeighbours(group, d, &nb, 0, *cm, size);
        bool merged = false;
        for (int dir = 0; dir < 4 && !merged; ++dir)
            merged = MergeBrokenCharPair(tree, d, dir, &next, nb, big, cw, ch, lw, lh, lw15, *cm) != 0;
        if (merged) {
            result = 1;
            *cm = static_cast<int16_t>(std::max<int32_t>(*cm, NodeHeight(d)));
            // d is kept for another turn: its larger box may have new neighbours, and `next` is
            // read again from its current link.
            continue;
        }
        d = next;
    }
    return result;
}

int MergeOverlappingCharsCJK(LayoutTree* tree, int16_t* cm) {
    LayoutNode* group = tree->firstGroup;
    if (group == nullptr) return 0;
    int result = 0;
    for (LayoutNode* line = group->child; line; line = line->next) {
        for (LayoutNode* d = line->child; d;) {
            LayoutNode* next = d->next;
            LayoutNode* partners[12] = {};
            int n = 0;
            bool tooMany = false;
            auto take = [&](LayoutNode* s) {
                if (!NodeBoxOverlap(d->box, s->box)) return;
                // An eleventh overlap marks d as too crowded, and it is then left unmerged.
                if (n == 10) {
                    tooMany = true;
                    return;
                }
                partners[++n] = s;
            };
            const int32_t window = *cm;
            LayoutNode* forward = line->child;
            // When the line's lowest character is within the window, one pass from the front sees
            // all that can overlap d. Otherwise the search runs back as far as the window and then
            // forward from d.
            if (int32_t{d->box.bottom} - line->child->box.bottom > window) {
                for (LayoutNode* s = d->prev; s && !tooMany; s = s->prev) {
                    if (int32_t{d->box.bottom} - s->box.bottom > window) break;
                    take(s);
                }
                forward = d->next;
            }
            for (LayoutNode* s = forward; s && !tooMany; s = s->next) {
                if (s == d) continue;
                if (s->box.bottom > d->box.top) break;
                take(s);
            }
            if (!tooMany && n > 0 && MergeOverlapPartners(tree, d, partners, n, &next, cm)) {
                result = 1;
                // The partners are collected again for the grown box. Each repeat has released at
                // least one character, so this ends.
                continue;
            }
            d = next;
        }
    }
    return result;
}

}  // namespace engine::cjk
