// Region merging: halves of a text band, regions inside another, and single
// columns stacked across the lines.
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/layout_stage.h"

namespace engine {

namespace {

// Extents of a box along and across the lines of a flow.
int32_t AlongExtent(const BoxRect& b, uint16_t flow) {
    // Both edges belong to the box and top is the larger y, so left 10 and right 19 make an extent
    // of 10.
    return flow == kFlowHorizontal ? int32_t{b.right} - b.left + 1 : int32_t{b.top} - b.bottom + 1;
}
int32_t AcrossExtent(const BoxRect& b, uint16_t flow) {
    return flow == kFlowHorizontal ? int32_t{b.top} - b.bottom + 1 : int32_t{b.right} - b.left + 1;
}

}  // namespace

// Joins regions that follow each other along their lines and agree in character size and in extent
// across the lines. In vertical flow j's first column is merged into i's; in horizontal flow the
// columns stay separate and only change region.
void MergeSideRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                      int32_t* columnCount) {
    (void)tree;
    (void)columns;
    (void)columnCount;
    for (int32_t ii = 1; ii <= *regionCount; ++ii) {
        LayoutEntry* i = &regions[ii];
        if (i->growth == 3 || !RegionHoldsGroups(i)) continue;
        const int32_t s = EntrySize(i);
        const uint16_t f = EntryFlow(i);
        const int32_t Ei = AcrossExtent(i->box, f);
        for (int32_t jj = 1; jj <= *regionCount; ++jj) {
            LayoutEntry* j = &regions[jj];
            if (jj == ii || j->growth == 3 || !RegionHoldsGroups(j) || EntryFlow(j) != f) continue;
            if (!RegionHoldsGroups(i)) break;
            const int32_t m = NodeBoxGap(i->box, j->box, static_cast<int16_t>(f));
            // 999 means there is no gap along the lines to measure. Otherwise up to four
            // characters of i counts as near, 80 at size 20.
            if (m == 999 || m > 4 * s) continue;
            const int32_t sj = EntrySize(j);
            // The sizes may differ by 1.5 times at most: 20 and 30 pass (300 against 300), 20 and
            // 31 do not (300 against 310).
            if (s * 15 < sj * 10 || sj * 15 < s * 10) continue;
            const int32_t B = NodeBoxOverlapLength(i->box, j->box, f == kFlowHorizontal ? 1 : 0);
            const int32_t Ej = AcrossExtent(j->box, f);
            const int32_t hi = Ei > Ej ? Ei : Ej;
            const int32_t lo = Ei > Ej ? Ej : Ei;
            // The overlap must reach 70% of the longer extent, and the extents may differ by four
            // characters at most. With s 20, hi 200 and lo 150, an overlap of 140 is enough and
            // the difference of 50 stays within 80.
            if (B * 10 < hi * 7 || 4 * s + lo < hi) continue;
            if (f == kFlowVertical) {
                MergeColumnInto(j->firstColumn, i->firstColumn);
            } else {
                // The loop advances only because a move takes the column off j's chain. A return
                // of 0 must end it, or the same column would be tried again and again.
                while (j->firstColumn) {
                    if (MoveColumnToRegion(regions, i->index, j->firstColumn, regionCount) == 0) break;
                }
            }
            // The loop's increment makes this 1. The scan starts over because i has grown, and a
            // region passed over before may now fit.
            jj = 0;
        }
    }
}

// Both sides must have exactly one column, so merging the first columns carries over the whole
// region. The search restarts after each merge, and j drops out of it once it holds no groups.
void AbsorbContainedRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                            int32_t* columnCount) {
    (void)columns;
    (void)columnCount;
    for (int32_t ii = 1; ii <= *regionCount; ++ii) {
        LayoutEntry* i = &regions[ii];
        if (i->growth == 3 || CountEntryColumns(i) != 1 || !RegionHoldsGroups(i) || EntryFlow(i) == kFlowVertical) {
            continue;
        }
        for (;;) {
            LayoutEntry* found = nullptr;
            for (int32_t jj = 1; jj <= *regionCount && !found; ++jj) {
                LayoutEntry* j = &regions[jj];
                if (jj == ii || j->growth == 3 || CountEntryColumns(j) != 1 || !RegionHoldsGroups(j)) continue;
                if (EntryFlow(j) != EntryFlow(i) || !NodeBoxContains(i->box, j->box)) continue;
                found = j;
            }
            // A large group between the two ends the work on i altogether; later regions inside
            // i's box are not tried.
            if (found == nullptr || IsSeparatedByLargeGroup(tree, i, found, nullptr) == 1) break;
            i->box = LayoutUnionBox(i->box, found->box);
            MergeColumnInto(found->firstColumn, i->firstColumn);
        }
    }
}

namespace {

struct AlignedCandidate {
    LayoutEntry* region = nullptr;
    BoxRect K{};
};

// Picks the region nearest to i across the lines among those that line up with it. K starts as i's
// box and widens during the scan, so the order of the table affects which regions are measured
// against the wider box.
AlignedCandidate FindAlignedCandidate(LayoutEntry* regions, int32_t regionCount, LayoutEntry* i, uint16_t flow) {
    AlignedCandidate out;
    out.K = i->box;
    const int32_t Li = AlongExtent(i->box, flow);
    int32_t best = 999;
    for (int32_t jj = 1; jj <= regionCount; ++jj) {
        LayoutEntry* j = &regions[jj];
        if (j == i || j->growth == 3 || !RegionHoldsGroups(j) || EntryFlow(j) != flow) continue;
        // Such a region stands beside K, so it widens K and is not a candidate itself.
        if (NodeBoxOverlapX(j->box, out.K) == 0 && NodeBoxOverlapClassY(j->box, out.K, 95) == 0) {
            out.K = LayoutUnionBox(out.K, j->box);
            continue;
        }
        const int32_t Lj = AlongExtent(j->box, flow);
        const int32_t o = NodeBoxOverlapLength(i->box, j->box, static_cast<int16_t>(flow));
        // The shared length must be at least 70% of the shorter region: with 400 and 200, at least
        // 140.
        if (o <= 0 || o * 10 < 7 * (Li < Lj ? Li : Lj)) continue;
        const int32_t gap = NodeBoxGap(i->box, j->box, flow == kFlowHorizontal ? 1 : 0);
        // Starting from 999 keeps out regions without a measurable gap, and the strict comparison
        // lets the earlier region win a tie.
        if (gap < best) {
            best = gap;
            out.region = j;
        }
    }
    return out;
}

// Growth 1 admits only partners whose top is at or above its own, growth 2 only those at or below.
// Both regions' rules are checked, each from its own side, and equal tops pass.
bool GrowthRefuses(const LayoutEntry* i, const LayoutEntry* c) {
    if (c->growth == 3) return true;
    if (i->growth == 1 && c->box.top < i->box.top) return true;
    if (i->growth == 2 && c->box.top > i->box.top) return true;
    if (c->growth == 1 && c->box.top > i->box.top) return true;
    if (c->growth == 2 && c->box.top < i->box.top) return true;
    return false;
}

// Tells whether a merge would take in ground beside the narrower region that another region
// already uses. Both i and c must hold groups, since the narrower one's first column is read
// without a test.
bool ThirdRegionBetween(LayoutEntry* regions, int32_t regionCount, const LayoutEntry* i, const LayoutEntry* c,
                        int32_t Li) {
    const int32_t J = EntryWidth(c);
    // Widths closer than 1.5 times raise no question: 300 against 200 is examined (600 against
    // 600), 290 against 200 is not.
    if (!(2 * Li >= 3 * J || 2 * J >= 3 * Li)) return false;
    const LayoutEntry* wider = Li < J ? c : i;
    const LayoutEntry* narrower = wider == c ? i : c;
    bool multiLine = false;
    for (const LayoutNode* g = narrower->firstColumn->firstGroup; g; g = g->next) {
        if (CountChildren(g) > 1) multiLine = true;
    }
    if (!multiLine) return false;
    for (int32_t u = 1; u <= regionCount; ++u) {
        const LayoutEntry* r = &regions[u];
        if (r == i || r == c || !RegionHoldsGroups(r) || EntryFlow(r) != kFlowHorizontal) continue;
        if (NodeBoxOverlapX(r->box, wider->box) && NodeBoxOverlapY(r->box, narrower->box)) return true;
    }
    return false;
}

bool VerticalRegionInGap(LayoutEntry* regions, int32_t regionCount, const BoxRect& gap, int16_t W, int16_t H) {
    for (int32_t v = 1; v <= regionCount; ++v) {
        if (!RegionHoldsGroups(&regions[v]) || EntryFlow(&regions[v]) != kFlowVertical) continue;
        // Works on a copy, because the box has to be turned before it can be compared with the gap
        // between two horizontal regions, while the table keeps it unturned.
        BoxRect turned = regions[v].box;
        RotateBoxRightAngle(&turned, 1, H, W);
        if (NodeBoxOverlapClassY(gap, turned, 100) == 0) return true;
    }
    return false;
}

}  // namespace

// Grows each horizontal region of one or two columns by its nearest aligned neighbour until a test
// refuses. A refusal ends the growth of i; the next nearest candidate is not tried in its place.
void MergeAlignedRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                         int32_t* columnCount, int16_t W, int16_t H) {
    (void)columns;
    (void)columnCount;
    for (int32_t ii = 1; ii <= *regionCount; ++ii) {
        LayoutEntry* i = &regions[ii];
        if (i->growth == 3 || !RegionHoldsGroups(i)) continue;
        const int32_t nColumns = CountEntryColumns(i);
        const uint16_t flow = EntryFlow(i);
        if (nColumns >= 3 || flow == kFlowVertical) continue;
        bool labelMode = false;
        int32_t Wb = 0, Ab = 0;
        if (nColumns == 2) {
            LayoutEntry* c1 = i->firstColumn;
            LayoutEntry* c2 = c1->next;
            LayoutEntry* label = EntryArea(c2) <= EntryArea(c1) ? c2 : c1;
            LayoutEntry* body = label == c2 ? c1 : c2;
            const LayoutNode* lg = label->firstGroup;
            // Two columns are accepted only if the smaller one is a single group with a single
            // line, a label beside the body. The next test limits its shape: 100 by 20 passes, 101
            // by 20 does not.
            if (lg == nullptr || lg->next || lg->child == nullptr || lg->child->next) continue;
            if (EntryWidth(label) > 5 * EntryHeight(label)) continue;
            labelMode = true;
            Wb = EntryWidth(body);
            Ab = EntryArea(body);
        }
        for (;;) {
            if (!RegionHoldsGroups(i)) break;
            const int32_t Li = AlongExtent(i->box, flow);
            const AlignedCandidate found = FindAlignedCandidate(regions, *regionCount, i, flow);
            LayoutEntry* c = found.region;
            if (c == nullptr || CountEntryColumns(c) >= 2) break;
            const BoxRect K = found.K;
            if (NodeBoxOverlapY(c->box, K) == 0) {
                // K reaches past i on the side where c lies, so a neighbour beside i comes before
                // c, and joining i to c would jump over it. If K is still i's own box, neither
                // test can hold.
                if (c->box.top < i->box.top && K.bottom < i->box.bottom) break;
                if (c->box.top > i->box.top && K.top > i->box.top) break;
            }
            if (GrowthRefuses(i, c)) break;
            if (ThirdRegionBetween(regions, *regionCount, i, c, Li)) break;
            // A wide but small region does not continue the body: with a body 100 wide and 40000
            // in area, a candidate 210 wide and 15000 in area stops the growth.
            if (labelMode && 2 * Wb < EntryWidth(c) && 2 * EntryArea(c) < Ab) break;
            if (IsSeparatedByLargeGroup(tree, i, c, nullptr) == 1) break;
            if (VerticalRegionInGap(regions, *regionCount, LayoutGapBox(i->box, c->box), W, H)) break;
            i->box = LayoutUnionBox(i->box, c->box);
            MergeColumnInto(c->firstColumn, i->firstColumn);
            // The grown first column may now reach over the second. The two are then no longer
            // label and body, so they become one column and the label test is dropped.
            if (labelMode && i->firstColumn->next && NodeBoxOverlapX(i->firstColumn->box, i->firstColumn->next->box)) {
                MergeColumnInto(i->firstColumn->next, i->firstColumn);
                labelMode = false;
            }
        }
    }
}

}  // namespace engine
