// Column joining: pieces of text that continue each other along the lines,
// and regions stacked across the lines, joined column by column.
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/layout_stage.h"
#include "layout/node_stats.h"

namespace engine {

namespace {

// The growth rule of `e`: may it take a partner whose top is `otherTop`?
bool GrowthAdmits(const LayoutEntry* e, int32_t otherTop) {
    // Growth 1 takes partners whose top is equal or greater, growth 2 those whose top is equal or
    // smaller. Other values pass, 3 included, so callers that must keep a growth of 3 out test for
    // it themselves.
    if (e->growth == 1) return otherTop >= e->box.top;
    if (e->growth == 2) return otherTop <= e->box.top;
    return true;
}

// Integer form of a two-way ratio test: neither size may exceed the other by more than a factor of
// tenths / 10. With 16, sizes 10 and 16 match (160 >= 160), while 10 and 17 do not (160 < 170).
bool SizesMatch(int32_t s, int32_t u, int32_t tenths) {
    return s * tenths >= u * 10 && u * tenths >= s * 10;
}

bool ShouldJoinAlongLines(const LayoutEntry* i, const LayoutEntry* j, int32_t s, int32_t A) {
    const int32_t u = EntrySize(j);
    const int32_t areaJ = EntryArea(j);
    const LayoutEntry* smaller = A < areaJ ? i : j;
    const LayoutEntry* larger = A > areaJ ? i : j;
    if (SizesMatch(s, u, 16)) {
        return !(IsSingleLineColumn(smaller) && EntryWidth(smaller) < 3 * EntryHeight(smaller));
    }
    if (!NodeBoxContains(larger->box, smaller->box) || !IsSingleLineColumn(smaller)) return false;
    if (CountChildren(larger->firstGroup) <= 1) return false;
    if (EntrySize(smaller) <= EntrySize(larger)) return true;
    // A line with bigger text than its host needs a group of the host that lies clear of it
    // vertically, shares horizontal extent with it and is at least as wide, as a paragraph below a
    // heading would be.
    for (const LayoutNode* G = larger->firstGroup; G; G = G->next) {
        if (NodeBoxOverlapY(G->box, smaller->box) == 0 && NodeBoxOverlapX(G->box, smaller->box) &&
            NodeWidth(G) >= EntryWidth(smaller)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Each column i repeatedly looks for its nearest partner and takes it in, so i survives and its
// grown box drives the next search. Entries count from 1, and a null flowFilter lets columns of
// any flow through.
void JoinColumnsAlongLines(LayoutTree* tree, int16_t referenceSize, LayoutEntry* regions, int32_t* regionCount,
                           LayoutEntry* columns, int32_t* columnCount, const uint16_t* flowFilter) {
    (void)regions;
    (void)regionCount;
    for (int32_t ii = 1; ii <= *columnCount; ++ii) {
        LayoutEntry* i = &columns[ii];
        if (i->firstGroup == nullptr) continue;
        const uint16_t f = NodeFlowOrient(i->firstGroup);
        if (flowFilter && f != *flowFilter) continue;
        // Both values are read once, so later partners are still judged by the size and area that
        // i had before it took anything in.
        const int32_t s = NodeCharSize(i->firstGroup);
        const int32_t A = EntryArea(i);
        // One floor per side: index 0 for partners whose top is level with or greater than that of
        // i, index 1 for the rest. Starting at -2 lets a gap of -1 through. The chosen gap becomes
        // the floor of its side, which must then be exceeded, so no round repeats a choice. Of two
        // partners on one side with equal gaps, only the one with the lower index is tried.
        int32_t floors[2] = {-2, -2};
        bool considered = false;
        for (;;) {
            LayoutEntry* best = nullptr;
            int32_t bestGap = 0;
            for (int32_t jj = 1; jj <= *columnCount; ++jj) {
                LayoutEntry* j = &columns[jj];
                if (jj == ii || j->firstGroup == nullptr || NodeFlowOrient(j->firstGroup) != f) continue;
                if (!GrowthAdmits(i, j->box.top) || !GrowthAdmits(j, i->box.top)) continue;
                const int32_t E = NodeBoxGap(i->box, j->box, static_cast<int16_t>(f));
                const int side = j->box.top >= i->box.top ? 0 : 1;
                if (E <= floors[side]) continue;
                if (best == nullptr || E < bestGap) {
                    best = j;
                    bestGap = E;
                }
            }
            if (best == nullptr) break;
            floors[best->box.top >= i->box.top ? 0 : 1] = bestGap;
            // The floor was raised before this test, so a refused partner is passed over and the
            // next round looks farther out.
            if (!ShouldJoinAlongLines(i, best, s, A)) continue;
            considered = true;
            if (IsSeparatedByLargeGroup(tree, i, best, nullptr) == 1) continue;
            const int32_t u = EntrySize(best);
            // When both sizes lie below the reference, the larger one is kept: with s 10, u 14 and
            // a reference of 20, the first group of i is set to 14 before the merge.
            if (s < referenceSize && u < referenceSize && u > s) {
                SetNodeCharSize(i->firstGroup, static_cast<uint16_t>(u));
            }
            MergeColumnInto(best, i);
        }
        // This also runs when a partner passed the join test but a large group then kept the two
        // apart.
        if (considered) UpdateRegionBox(i->region);
    }
}

namespace {

// Handles non-vertical regions of exactly two columns, where a single line sits beside a block of
// text. It only ever raises *result to 1, so the caller's starting value stands when nothing
// merges.
void MergeTwoColumnRegions(LayoutEntry* regions, int32_t regionCount, int32_t* result) {
    for (int32_t r = 1; r <= regionCount; ++r) {
        LayoutEntry* R = &regions[r];
        const LayoutNode* g = EntryFirstGroup(R);
        if (g == nullptr || NodeFlowOrient(g) == kFlowVertical || CountEntryColumns(R) != 2) continue;
        LayoutEntry* c1 = R->firstColumn;
        LayoutEntry* c2 = c1->next;
        if (c1->growth == 3 || c2->growth == 3) continue;
        if (!GrowthAdmits(c1, c2->box.top) || !GrowthAdmits(c2, c1->box.top)) continue;
        if (c1->firstGroup == nullptr || c2->firstGroup == nullptr) continue;
        if (CountEntryGroups(c1) != 1 && CountEntryGroups(c2) != 1) continue;
        if (NodeBoxGap(c1->box, c2->box, 0) > 4 * EntrySize(c1)) continue;
        auto isBlock = [](const LayoutEntry* c) {
            return c->firstGroup->next != nullptr || CountChildren(c->firstGroup) > 1;
        };
        const int32_t s1 = EntrySize(c1), s2 = EntrySize(c2);
        // The single line may be at most 1.2 times the size of the block: 12 against 10 passes (60
        // <= 60), 13 against 10 does not. Whichever column is the line, c2 goes into c1.
        if ((IsSingleLineColumn(c1) && s1 * 5 <= s2 * 6 && isBlock(c2)) ||
            (IsSingleLineColumn(c2) && s2 * 5 <= s1 * 6 && isBlock(c1))) {
            MergeColumnInto(c2, c1);
            *result = 1;
        }
    }
}

void MarkShortLines(LayoutEntry* regions, int32_t regionCount) {
    for (int32_t r = 1; r <= regionCount; ++r) {
        const LayoutNode* g = EntryFirstGroup(&regions[r]);
        if (g == nullptr || NodeFlowOrient(g) == kFlowVertical) continue;
        for (LayoutEntry* c = regions[r].firstColumn; c; c = c->next) {
            LayoutNode* first = c->firstGroup;
            if (first == nullptr) continue;
            // A mark of 1 means the column is one lone line narrower than five character sizes: at
            // size 10, a width of 49 is marked and 50 is not. MergeStackedColumns reads the marks,
            // which are set once, before the sweeps begin.
            first->mark =
                (first->next == nullptr && CountChildren(first) == 1 && NodeWidth(first) < 5 * NodeCharSize(first)) ? 1
                                                                                                                    : 0;
        }
    }
}

// Remembers where stacking became ambiguous around one region R. The initial values put left
// beyond right, which reads as empty, and leave top and bottom so far out that a side without an
// ambiguous neighbour does not stop the search.
struct Barrier {
    int32_t left = 9999, top = 9999, right = 0, bottom = 0;
    bool Empty() const { return left > right; }
    void Grow(const LayoutEntry* R, const LayoutEntry* Q) {
        if (R->box.top < Q->box.top) {
            top = Q->box.top;
        } else {
            bottom = Q->box.bottom;
        }
        if (Q->box.left < left) left = Q->box.left;
        if (Q->box.right > right) right = Q->box.right;
    }
};

bool NonVerticalRegion(const LayoutEntry* r) {
    const LayoutNode* g = EntryFirstGroup(r);
    return g && NodeFlowOrient(g) != kFlowVertical;
}

// Joins the columns of Q into their partners of R; true when any was merged.
bool MergeStackedColumns(LayoutTree* tree, LayoutEntry* R, LayoutEntry* Q, int32_t bestGap, Barrier* barrier) {
    bool merged = false;
    for (LayoutEntry* w = Q->firstColumn; w;) {
        // Read before the merge, which may take w out of the chain of Q.
        LayoutEntry* wNext = w->next;
        if (w->growth == 3 || w->firstGroup == nullptr) {
            w = wNext;
            continue;
        }
        int32_t k = 0;
        LayoutEntry* D = nullptr;
        for (LayoutEntry* E = R->firstColumn; E; E = E->next) {
            if (!NodeBoxOverlapX(E->box, w->box) || E->firstGroup == nullptr) continue;
            if (!GrowthAdmits(w, E->box.top)) continue;
            // A marked short line pairs only with a column of similar width, within a factor of
            // 1.2 either way: 50 and 60 still match (300 >= 300). Two unmarked columns pair
            // whatever their widths.
            const bool unmarked = E->firstGroup->mark == 0 && w->firstGroup->mark == 0;
            const bool likeWidth = EntryWidth(E) * 6 >= EntryWidth(w) * 5 && EntryWidth(w) * 6 >= EntryWidth(E) * 5;
            if (!unmarked && !likeWidth) continue;
            ++k;
            D = E;
        }
        // With several possible partners in R there is no clear target, so w stays put and the
        // barrier records Q to stop the search from going beyond it.
        if (k > 1) {
            barrier->Grow(R, Q);
        } else if (k == 1 && D->growth != 3 && !(D->growth == 1 && D->box.top > w->box.top) &&
                   !(D->growth == 2 && D->box.top < w->box.top)) {
            const int32_t G = NodeBoxOverlapLength(D->box, w->box, 0);
            const int32_t Hgap = NodeBoxGap(D->box, w->box, 1);
            const int32_t I = EntryWidth(D) < EntryWidth(w) ? EntryWidth(D) : EntryWidth(w);
            // Normally ten character sizes of R, but fifteen when the regions' gap is -1: at size
            // 12 that is 180 instead of 120. The overlap must also reach 70 percent of the
            // narrower column, so 42 for widths of 100 and 60.
            const int32_t reach = (bestGap == -1 ? 15 : 10) * EntrySize(R);
            if (G * 10 >= I * 7 && Hgap <= reach && IsSeparatedByLargeGroup(tree, w, D, nullptr) == 0) {
                // If another column of Q also overlaps D, merging w would run side-by-side columns
                // into one, so this case sets the barrier as well.
                bool shared = false;
                for (const LayoutEntry* o = Q->firstColumn; o; o = o->next) {
                    if (o != w && NodeBoxOverlapX(o->box, D->box)) shared = true;
                }
                if (shared) {
                    barrier->Grow(R, Q);
                } else {
                    MergeColumnInto(w, D);
                    merged = true;
                }
            }
        }
        w = wNext;
    }
    return merged;
}

}  // namespace

// Returns 1 if anything was merged and 2 if not. Two-column regions are settled first, then short
// lines are marked, because the sweeps depend on those marks.
int32_t MergeStackedRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                            int32_t* columnCount) {
    (void)columns;
    (void)columnCount;
    int32_t result = 2;
    MergeTwoColumnRegions(regions, *regionCount, &result);
    MarkShortLines(regions, *regionCount);
    // A merge enlarges boxes and may bring further regions within reach, so the sweeps repeat
    // until one passes without a merge.
    for (bool sweepMerged = true; sweepMerged;) {
        sweepMerged = false;
        for (int32_t r = 1; r <= *regionCount; ++r) {
            LayoutEntry* R = &regions[r];
            if (!NonVerticalRegion(R)) continue;
            Barrier barrier;
            int32_t floor = -2;
            for (;;) {
                if (!NonVerticalRegion(R)) break;
                LayoutEntry* Q = nullptr;
                int32_t bestGap = 0, bestArea = 0;
                for (int32_t q = 1; q <= *regionCount; ++q) {
                    LayoutEntry* c = &regions[q];
                    if (q == r || !NonVerticalRegion(c)) continue;
                    // Only a region of equal or smaller area is taken in, so smaller regions flow
                    // into larger ones.
                    if (!NodeBoxOverlapX(R->box, c->box) || EntryArea(c) > EntryArea(R)) continue;
                    const int32_t v = NodeBoxGap(R->box, c->box, 1);
                    if (v > 10 * EntrySize(c) && !NodeBoxContains(R->box, c->box)) continue;
                    if (v <= floor) continue;
                    // The nearest region wins, and at equal gaps the one with the larger area.
                    if (Q && !(v < bestGap || (v == bestGap && EntryArea(c) > bestArea))) continue;
                    if (IsSeparatedByLargeGroup(tree, R, c, nullptr) == 1) continue;
                    Q = c;
                    bestGap = v;
                    bestArea = EntryArea(c);
                }
                if (Q == nullptr || bestGap > 10 * EntrySize(R)) break;
                // Stops the search for R once a candidate that shares the barrier's horizontal
                // span lies past it: with a barrier top of 300, one whose top is 350 ends the
                // loop.
                if (!barrier.Empty() && Q->box.left <= barrier.right && Q->box.right >= barrier.left &&
                    (Q->box.top > barrier.top || Q->box.bottom < barrier.bottom)) {
                    break;
                }
                if (MergeStackedColumns(tree, R, Q, bestGap, &barrier)) {
                    result = 1;
                    sweepMerged = true;
                    UpdateRegionBox(R);
                    UpdateRegionBox(Q);
                    // When Q has columns left and its box falls into overlap class 0 against R at
                    // 90, they move to R unmerged. A move that returns 0 ends the loop, which
                    // could otherwise spin on the same first column.
                    if (Q->firstColumn && NodeBoxAreaOverlapClass(R->box, Q->box, 90, 0) == 0) {
                        while (Q->firstColumn) {
                            if (MoveColumnToRegion(regions, R->index, Q->firstColumn, regionCount) == 0) break;
                        }
                        UpdateRegionBox(R);
                        Q->box = BoxRect{0, 0, 0, 0};
                    }
                } else {
                    // Only a fruitless attempt raises the floor. After a merge the search runs
                    // again from the same floor with the enlarged box of R.
                    floor = bestGap;
                }
            }
        }
    }
    return result;
}

}  // namespace engine
