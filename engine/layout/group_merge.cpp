/*
 * Joins groups of a page tree in two separate passes, one for overlapping groups and one for close
 * neighbours. Both cache line counts and areas in a table indexed by `mark`, then try pairs in
 * which g survives and h is given up. An accepted h is turned first if its flow differs; its lines
 * then go into g, g's box and table entry are refreshed, and h is released. The table is not
 * compacted on release, so `mark` stays a valid index throughout a pass.
 */
#include <algorithm>
#include <cstdlib>

#include "base/data_file.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/group_ops.h"
#include "layout/grouping.h"
#include "layout/node_stats.h"

namespace engine {

namespace {

struct GroupEntry {
    int32_t lines;
    int32_t area;
};

int32_t AreaOf(const LayoutNode* n) {
    return NodeWidth(n) * NodeHeight(n);
}

// Numbers the groups through `mark` and fills the table; null without memory
// (the pass then joins nothing).
GroupEntry* NumberGroups(LayoutTree* tree) {
    int32_t n = 0;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) ++n;
    auto* table = static_cast<GroupEntry*>(ZeroAlloc(0, n * static_cast<int32_t>(sizeof(GroupEntry))));
    if (table == nullptr) return nullptr;
    int32_t i = 0;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next, ++i) {
        g->mark = i;
        table[i] = GroupEntry{static_cast<int32_t>(CountChildren(g)), AreaOf(g)};
    }
    return table;
}

// Big means over 1.4 times the reference size: with size 20, 28 is not big (280 > 280 fails) and
// 29 is.
bool IsBig(const LayoutNode* n, int32_t size) {
    return 10 * int32_t{NodeCharSize(n)} > 14 * size;
}

// Accepts h when its lines run into lines of g or continue them sideways. k counts the lines of h
// that overlap g's box, j those that overlap a line of g, and i those that sit beside one.
bool SameOrientationFits(const LayoutNode* g, const LayoutNode* h, bool bigG, bool bigH) {
    const uint16_t fG = NodeFlowOrient(g);
    const int32_t hG = NodeHeight(g);
    const int32_t csG = NodeCharSize(g);
    int32_t i = 0, j = 0, k = 0;
    for (const LayoutNode* lh = h->child; lh; lh = lh->next)
        if (NodeBoxOverlap(lh->box, g->box)) ++k;
    for (const LayoutNode* lh = h->child; lh; lh = lh->next) {
        const int32_t hh = NodeHeight(lh);
        // Overlaps are scaled by ten, so a 20 high line must share 6 or 10 units.
        const int32_t tol = (bigG && !bigH ? 3 : 5) * hh;
        for (const LayoutNode* lg = g->child; lg; lg = lg->next) {
            const int32_t hl = NodeHeight(lg);
            if (hl == hG && hG > 250) continue;
            if (NodeBoxOverlap(lg->box, lh->box)) {
                ++j;
                break;
            }
            if (!NodeBoxOverlapY(lg->box, lh->box)) continue;
            const int32_t ov = 10 * NodeBoxOverlapLength(lg->box, lh->box, fG == 0 ? 1 : 0);
            const int32_t gap = NodeBoxGap(lg->box, lh->box, static_cast<int16_t>(fG));
            if (NodeBoxOverlapX(lg->box, lh->box) || ov < tol) continue;
            const bool beside =
                ov >= 3 * hl || (bigG && !bigH && ov >= 2 * hl && hh < hl) || (bigG && !bigH && gap <= 5 && hh < hl);
            if (beside && gap <= 2 * csG && (10 * hh <= 12 * csG || 10 * hh <= 12 * hl)) {
                ++i;
                break;
            }
        }
    }
    // From ten overlapping lines on, half of them beside g's lines are enough: k = 12 passes with
    // i = 6, while k = 8 needs i = 8.
    return (j == k && j > 0) || (i > 0 && (i == k || (k >= 10 && 2 * i >= k)));
}

// Class 0 is the answer that counts as a fit, first for the two groups as a whole, then for each
// character of h against the lines of g. One character that fits no line rejects h.
bool OtherOrientationInside(const LayoutNode* g, const LayoutNode* h, int32_t W, int32_t H) {
    if (NodesAreaOverlapClass(g, h, 95, 1, W, H) != 0) return false;
    const int32_t strict = NodeFlowOrient(g) == 0 ? 1 : 0;
    for (const LayoutNode* lh = h->child; lh; lh = lh->next) {
        for (const LayoutNode* c = lh->child; c; c = c->next) {
            bool inside = false;
            for (const LayoutNode* lg = g->child; lg && !inside; lg = lg->next)
                inside = NodesAreaOverlapClass(lg, c, 90, strict, W, H) == 0;
            if (!inside) return false;
        }
    }
    return true;
}

}  // namespace

int AbsorbOverlappedGroups(LayoutTree* tree, int16_t size, const BITMAPPTR* image) {
    GroupEntry* table = NumberGroups(tree);
    if (table == nullptr) return 0;
    const int32_t W = PageImageWidth(image), H = PageImageHeight(image);
    int result = 0;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        const bool bigG = IsBig(g, size);
        for (LayoutNode* h = tree->firstGroup; h;) {
            // Taken before a merge can release h. g itself is never released here, so the outer
            // loop can still read g->next.
            LayoutNode* next = h->next;
            if (h == g || !NodesOverlap(g, h, W, H)) {
                h = next;
                continue;
            }
            const GroupEntry& eg = table[g->mark];
            const GroupEntry& eh = table[h->mark];
            // h may not exceed g in area or lines, nor 1.5 times its character size: 30 against 20
            // stays in (60 > 60 fails), 31 drops out.
            if (eh.area > eg.area || eh.lines > eg.lines || 2 * NodeCharSize(h) > 3 * NodeCharSize(g)) {
                h = next;
                continue;
            }
            const bool sameFlow = NodeFlowOrient(h) == NodeFlowOrient(g);
            bool merge =
                sameFlow && NodeCharSize(h) <= NodeCharSize(g) && SameOrientationFits(g, h, bigG, IsBig(h, size));
            if (!merge && !sameFlow && OtherOrientationInside(g, h, W, H)) {
                merge = true;
                // The turn comes before the merge because MergeGroupLinesByTop compares tops,
                // which must be in one frame.
                TurnGroup(h, image);
            }
            if (merge) {
                result = 1;
                MergeGroupLinesByTop(h, g);
                UpdateGroupBox(g);
                table[g->mark].area = AreaOf(g);
                table[g->mark].lines += table[h->mark].lines;
                LayoutTree::ReleaseGroup(tree, h);
            }
            h = next;
        }
    }
    std::free(table);
    return result;
}

namespace {

// Test A: rows of the two groups continue each other.
bool RowsContinue(const LayoutNode* g, const LayoutNode* h, int32_t hLines) {
    const int16_t axis = NodeFlowOrient(g) == 0 ? 1 : 0;
    int32_t count = 0;
    const LayoutNode* lh = h->child;
    // Lines are paired by their place in the two lists. The caller asks for equal line counts
    // first, so one failing pair keeps count below hLines.
    for (const LayoutNode* lg = g->child; lg && lh; lg = lg->next, lh = lh->next) {
        const int32_t ov = 10 * NodeBoxOverlapLength(lg->box, lh->box, axis);
        if (ov >= 8 * NodeWidth(lg) || ov >= 8 * NodeWidth(h)) ++count;
    }
    return count == hLines;
}

// Test D and E: H of the other orientation lying across G.
bool CrossingFits(const LayoutNode* g, LayoutNode* h, int32_t hLines, bool similar, int32_t gap, int32_t ref,
                  int32_t areaG, int32_t areaH, int16_t W, int16_t H) {
    const int32_t csG = NodeCharSize(g);
    const int32_t csH = NodeCharSize(h);
    BoxRect t = h->box;
    RotateBoxOutOfFrame(&t, NodeFlowOrient(h), W, H);
    // A single crossing line is judged by its characters: tot counts those whose full height lies
    // within g's extent, cnt those whose full height lies within one line of g. If 5 of 6 are
    // inside g and those 5 are each within a line, 5 == 5 accepts.
    if (hLines == 1 && gap < 2 * ref && areaH <= areaG && RectHeight(t) <= 2 * csG) {
        int32_t tot = 0, cnt = 0;
        for (const LayoutNode* c = h->child->child; c; c = c->next) {
            BoxRect cb = c->box;
            RotateBoxOutOfFrame(&cb, NodeFlowOrient(h), W, H);
            if (NodeBoxOverlapLength(g->box, cb, 1) == RectHeight(cb)) ++tot;
            for (const LayoutNode* lg = g->child; lg; lg = lg->next) {
                if (NodeBoxOverlapLength(lg->box, cb, 1) == RectHeight(cb)) {
                    ++cnt;
                    break;
                }
            }
        }
        if (cnt == tot && cnt > 0) return true;
    }
    if (NodeHeight(h) >= 2 * csH) return false;
    // With ref 20 and similar character sizes, a single line may be up to 39 away and several
    // lines up to 9. Unlike sizes need a gap from 1 to 19.
    const int32_t limit = hLines == 1 ? 2 * ref : ref / 2;
    if (!((similar && gap < limit) || (!similar && gap > 0 && gap < ref))) return false;
    int32_t cnt = 0;
    bool stacked = true;
    for (const LayoutNode* lg = g->child; lg; lg = lg->next) {
        if (10 * NodeBoxOverlapLength(lg->box, t, 1) >= 8 * RectHeight(t)) ++cnt;
        // A negative overlap length means two successive lines of g are apart; from then on h is
        // accepted only if exactly one line covers it.
        if (lg->next && NodeBoxOverlapLength(lg->box, lg->next->box, 1) < 0) stacked = false;
        if (cnt > 1 && !stacked) break;
    }
    return cnt == 1 || (cnt > 1 && stacked);
}

}  // namespace

int MergeNeighbourGroups(LayoutTree* tree, int16_t size, const BITMAPPTR* image) {
    GroupEntry* table = NumberGroups(tree);
    if (table == nullptr) return 0;
    const int16_t W = PageImageWidth(image), H = PageImageHeight(image);
    const int32_t q = std::max<int32_t>(W, H) >> 2;
    int result = 0;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        // At a longer page side of 4000, q is 1000 and a one-line group 1200 long gathers nothing.
        // It can still be taken as h.
        if (q > 500 && CountChildren(g) == 1 && std::max(NodeWidth(g), NodeHeight(g)) > q) continue;
        const uint16_t fG = NodeFlowOrient(g);
        const bool bigG = IsBig(g, size);
        for (LayoutNode* h = tree->firstGroup; h;) {
            LayoutNode* next = h->next;
            if (h == g) {
                h = next;
                continue;
            }
            const GroupEntry& eg = table[g->mark];
            const GroupEntry& eh = table[h->mark];
            const bool bigH = IsBig(h, size);
            const int32_t csG = NodeCharSize(g), csH = NodeCharSize(h);
            if (eg.area < eh.area / 2 || NodesOverlap(g, h, W, H) || (bigH && !bigG && csH / 2 > csG)) {
                h = next;
                continue;
            }
            // Within 20 percent either way: 20 and 24 are similar (240 <= 240), 20 and 25 are not.
            const bool similar = 10 * csG <= 12 * csH && 10 * csH <= 12 * csG;
            const int32_t gap = NodesGap(g, h, static_cast<int16_t>(fG), W, H);
            int32_t ref = std::max<int32_t>(size, std::min(csG, csH));
            const bool sameFlow = NodeFlowOrient(h) == fG;
            const int32_t gLines = eg.lines, hLines = eh.lines;
            bool merge = false;
            if (gap < ref / 2 && sameFlow && similar && gLines == hLines) merge = RowsContinue(g, h, hLines);
            if (!merge && sameFlow) {
                const int32_t lg = std::max<int32_t>(lineGap(g), lineGap(h));
                // A nonzero line gap replaces the character-based distance. Without one, big text
                // gets ref 0, so the distance tests below pass only for a negative gap.
                if (lg != 0) {
                    ref = lg;
                } else if (bigG || bigH) {
                    ref = 0;
                }
                const int32_t gapB = NodeBoxGap(g->box, h->box, fG == 0 ? 1 : 0);
                const int32_t ovX = NodeBoxOverlapLength(g->box, h->box, 0);
                const int32_t wmin = std::min(NodeWidth(g), NodeWidth(h));
                // The groups must share 80 percent of the narrower width and differ in character
                // size by a factor of 2.5 at most. Two big groups are refused if both have one
                // line, or if a lone line's characters are 1.5 times the other's or larger.
                merge = gapB < 2 * ref && 10 * ovX >= 8 * wmin && 2 * csG <= 5 * csH && 2 * csH <= 5 * csG &&
                        (!(bigG && bigH) || (bigG && bigH && gLines != 1 && hLines != 1) ||
                         (gLines == 1 && hLines > 1 && 2 * csG < 3 * csH) ||
                         (hLines == 1 && gLines > 1 && 2 * csH < 3 * csG));
                // A lone line beside g needs one line of g that covers 80 percent of its height,
                // and a gap of at most three heights: for height 20, 16 shared and 60 apart.
                if (!merge && hLines == 1 && NodeBoxOverlapY(g->box, h->box) && gap < 2 * ref) {
                    const int32_t gx = NodeBoxGap(g->box, h->box, 0);
                    int32_t m = 0;
                    for (const LayoutNode* l = g->child; l; l = l->next)
                        m = std::max<int32_t>(m, NodeBoxOverlapLength(h->box, l->box, 1));
                    merge = 10 * m >= 8 * NodeHeight(h) && gx <= 3 * NodeHeight(h);
                }
            }
            if (!merge && !sameFlow && CrossingFits(g, h, hLines, similar, gap, ref, eg.area, eh.area, W, H)) {
                merge = true;
                TurnGroup(h, image);
            }
            if (!merge) {
                h = next;
                continue;
            }
            result = 1;
            MergeGroupLinesByTop(h, g);
            UpdateGroupBox(g);
            MeasureNodeRows(g);
            table[g->mark].area = AreaOf(g);
            table[g->mark].lines += table[h->mark].lines;
            LayoutTree::ReleaseGroup(tree, h);
            // g has grown, so groups refused before may fit now and the search starts again. Each
            // restart follows the release of a group, which bounds their number.
            h = tree->firstGroup;
        }
    }
    std::free(table);
    return result;
}

}  // namespace engine
