// Regions cut at a group of the tree's list that lies across their columns,
// and the first columns of vertical regions cut into bands that overlap in x.
#include "base/engine_status.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/layout_stage.h"

namespace engine {

namespace {

// A chain holds at most every entry of its table once; walks stop there even
// if the links were ever to loop.
constexpr int32_t kChainWalkLimit = kLayoutTableSize;

// Looks in each column for a group q with two tall blocks side by side above or below it, as a
// heading over two texts would have. Every group is tried as q, and the second block found settles
// the answer.
bool IsStackedRegion(const LayoutEntry* R) {
    for (const LayoutEntry* s = R->firstColumn; s; s = s->next) {
        for (const LayoutNode* q = s->firstGroup; q; q = q->next) {
            int32_t count = 0;
            BoxRect A{};
            for (const LayoutNode* p = s->firstGroup; p; p = p->next) {
                if (p == q) continue;
                if (NodeBoxOverlapY(q->box, p->box) != 0 || NodeBoxOverlapX(q->box, p->box) != 1) continue;
                // A block must be at least three of q's characters high, 60 at size 20, so single
                // lines do not count.
                if (NodeHeight(p) < static_cast<int16_t>(3 * NodeCharSize(q))) continue;
                if (count > 0 && NodeBoxOverlapClassX(A, p->box, 10) == 0) continue;
                if (count == 0) {
                    // The first block is copied, not united, because the zeroed A would otherwise
                    // pull the box towards the origin.
                    A = p->box;
                } else {
                    UniteNodeBox(A, p->box);
                }
                if (++count >= 2) return true;
            }
        }
    }
    return false;
}

// Decides whether p cuts the region: it needs columns on opposite sides of it, or two columns that
// each have groups on both sides. Columns that share no x with p have no say. Since y grows
// upwards, a top under p's bottom means below.
bool SpansColumns(const LayoutEntry* R, const LayoutNode* p, bool stacked) {
    const int32_t w = NodeWidth(p);
    int32_t count = 0;
    for (const LayoutEntry* s = R->firstColumn; s; s = s->next) {
        if (NodeBoxOverlapX(s->box, p->box) == 0) continue;
        bool below = false, above = false;
        if (NodeBoxOverlap(s->box, p->box)) {
            for (const LayoutNode* n = s->firstGroup; n; n = n->next) {
                // A column group nearly as wide as p shows that p is ordinary column text, which
                // rules it out for the whole region. For a p of width 120 a group of width 100 is
                // enough (600 against 600).
                if (!stacked && NodeBoxOverlapClassX(n->box, p->box, 80) == 0 && 5 * w <= 6 * NodeWidth(n)) {
                    return false;
                }
                if (n->box.top < p->box.bottom) {
                    below = true;
                } else if (n->box.bottom > p->box.top) {
                    above = true;
                }
            }
            // When the boxes overlap, groups on one side alone prove nothing, so the column counts
            // only if p has groups both above and below it.
            if (!(below && above)) below = above = false;
        } else if (s->box.top < p->box.bottom) {
            below = true;
        } else if (s->box.bottom > p->box.top) {
            above = true;
        }
        bool laterBelow = false, laterAbove = false;
        // Only later columns are compared, which is enough: each pair is met once, from its
        // earlier member.
        for (const LayoutEntry* t = s->next; t; t = t->next) {
            if (NodeBoxOverlapX(t->box, p->box) != 1) continue;
            if (t->box.top < p->box.bottom) {
                laterBelow = true;
            } else if (t->box.bottom > p->box.top) {
                laterAbove = true;
            }
        }
        if (above && below) ++count;
        if ((laterAbove && below) || (laterBelow && above) || (laterAbove && laterBelow) || count >= 2) return true;
    }
    return false;
}

}  // namespace

// Searches the tree's own list and returns the first group that qualifies, or null. In a stacked
// region the ColumnSpansGroup test is skipped and SpansColumns is less strict, because a group as
// wide as a column may be a real divider there.
LayoutNode* FindSpanningGroup(const LayoutTree* tree, const LayoutEntry* R) {
    if (tree == nullptr || R == nullptr || R->firstColumn == nullptr || R->firstColumn->firstGroup == nullptr) {
        return nullptr;
    }
    const uint16_t F = EntryFlow(R);
    const bool stacked = IsStackedRegion(R);
    for (LayoutNode* p = tree->firstGroup; p; p = p->next) {
        if (NodeFlowOrient(p) != F) continue;
        if (!NodeBoxContains(R->box, p->box) && NodeBoxOverlapClassX(R->box, p->box, 95) == 0) continue;
        // Groups narrower than four of their own characters are too short to divide columns.
        if (NodeWidth(p) < 4 * NodeCharSize(p)) continue;
        if (!stacked && ColumnSpansGroup(R, p) != 0) continue;
        if (SpansColumns(R, p, stacked)) return p;
    }
    return nullptr;
}

namespace {

// Moves column c into the region of *target, making it (right after R) when
// *target is still 0.
void MoveToTarget(LayoutEntry* regions, int32_t* regionCount, LayoutEntry* c, int32_t* target) {
    // The first successful move sets *target, so later columns join the same region. A return of 0
    // leaves it at 0, and the next column asks for a new region again.
    const int32_t taken = MoveColumnToRegion(regions, *target, c, regionCount);
    if (*target == 0) *target = taken;
}

// Cuts column c at H: its upper groups go to a new column of R. -2 when the
// column table is full.
int32_t CutColumnAtGroup(LayoutTree* tree, LayoutEntry* R, LayoutEntry* c, const LayoutNode* H, LayoutEntry* regions,
                         int32_t* regionCount, LayoutEntry* columns, int32_t* columnCount) {
    if (AllocLayoutEntry(columns, columnCount, nullptr, nullptr, nullptr) != 0) return kStatusFailed;
    // The tables count from 1, so after an allocation the count is also the index of the new
    // entry.
    LayoutEntry* N = &columns[*columnCount];
    N->growth = 1;
    for (LayoutNode* g = c->firstGroup; g;) {
        // The link is read first because moving g changes its chain.
        LayoutNode* next = g->next;
        // The margin of 5 lets a group dip slightly under H: with H's bottom at 300, a bottom of
        // 296 goes up and 295 stays in c.
        if (g->box.bottom > H->box.bottom - 5) MoveGroupToColumn(tree, columns, N->index, g);
        g = next;
    }
    MoveColumnToRegion(regions, R->index, N, regionCount);
    // N may continue a column that R already has, so it is merged into the first one whose top is
    // no lower and whose x range matches. N is in the chain by now and has to be skipped, as does
    // c, which the caller moves away next.
    for (LayoutEntry* o = R->firstColumn; o; o = o->next) {
        if (o == c || o == N || o->box.top < N->box.top) continue;
        if (NodeBoxOverlapClassX(N->box, o->box, 80) != 0) continue;
        MergeColumnInto(N, o);
        break;
    }
    UpdateColumnBox(c);
    return 0;
}

// Gives every column of R's chain whose region link was cleared its region back.
void RestoreUnplaced(LayoutEntry* R) {
    int32_t steps = 0;
    for (LayoutEntry* c = R->firstColumn; c && steps < kChainWalkLimit; c = c->next, ++steps) {
        if (c->region == nullptr) c->region = R;
    }
}

}  // namespace

// Sorts R's columns around H: those above stay in R, the others go to regions below, left or
// right. Returns 1 after a cut, 2 when R is not cut, and kStatusFailed when a table is full.
// Columns that meet H in neither direction are decided last.
int16_t SplitRegionAtSpanningGroup(LayoutTree* tree, int32_t index, LayoutEntry* regions, int32_t* regionCount,
                                   LayoutEntry* columns, int32_t* columnCount) {
    if (index < 1 || index > *regionCount) return 2;
    LayoutEntry* R = &regions[index];
    const LayoutNode* H = FindSpanningGroup(tree, R);
    if (H == nullptr) return 2;
    const uint16_t F = NodeFlowOrient(H);
    int32_t below = 0, left = 0, right = 0;
    int32_t steps = 0;
    for (LayoutEntry* c = R->firstColumn; c && steps < kChainWalkLimit; ++steps) {
        LayoutEntry* next = c->next;
        const bool ox = NodeBoxOverlapX(c->box, H->box) != 0;
        const bool oy = NodeBoxOverlapY(c->box, H->box) != 0;
        int32_t* target = nullptr;
        if (ox && !oy) {
            if (c->box.top < H->box.top) target = &below;
        } else if (ox && oy) {
            bool upper = false, lower = false;
            // Sorts the groups by the same margin as CutColumnAtGroup. A column with only lower
            // groups moves whole, one with both kinds is cut first, and one with only upper groups
            // stays in R.
            for (const LayoutNode* g = c->firstGroup; g; g = g->next) {
                if (g->box.bottom > H->box.bottom - 5) {
                    upper = true;
                } else if (g->box.top <= H->box.top + 5) {
                    lower = true;
                }
            }
            if (lower && !upper) {
                target = &below;
            } else if (lower && upper) {
                if (CutColumnAtGroup(tree, R, c, H, regions, regionCount, columns, columnCount) == kStatusFailed) {
                    RestoreUnplaced(R);
                    return kStatusFailed;
                }
                target = &below;
            }
        } else if (oy) {
            // The column shares rows with H but no x, so comparing one edge is enough to tell the
            // side.
            target = c->box.right > H->box.left ? &right : &left;
        } else {
            // The cleared link only marks the column as undecided; it stays in R's chain. Each way
            // out from here has to give the link back, which RestoreUnplaced or the second walk
            // does.
            c->region = nullptr;
        }
        if (target) MoveToTarget(regions, regionCount, c, target);
        c = next;
    }
    if (R->firstColumn) UpdateRegionBox(R);
    // With nothing at the sides and the two parts still overlapping, H does not separate them, so
    // the cut is taken back and reported as 2. Columns from below that share x with R's first
    // column are merged into it; the others move back as they are.
    if (below && !left && !right && NodeBoxOverlap(R->box, regions[below].box)) {
        RestoreUnplaced(R);
        LayoutEntry* B = &regions[below];
        if (R->firstColumn == nullptr) {
            while (B->firstColumn) {
                if (MoveColumnToRegion(regions, R->index, B->firstColumn, regionCount) == 0) break;
            }
        } else {
            LayoutEntry* v = R->firstColumn;
            while (LayoutEntry* f = B->firstColumn) {
                if (NodeBoxOverlapX(v->box, f->box)) {
                    MergeColumnInto(f, v);
                } else if (MoveColumnToRegion(regions, R->index, f, regionCount) == 0) {
                    break;
                }
            }
        }
        return 2;
    }
    if (below) {
        // Growth now keeps the halves apart: GrowthRefuses stops R from taking a region with a
        // lower top, and the lower half from taking one with a higher top.
        R->growth = 1;
        regions[below].growth = 2;
    }
    steps = 0;
    for (LayoutEntry* c = R->firstColumn; c && steps < kChainWalkLimit; ++steps) {
        LayoutEntry* next = c->next;
        if (c->region == nullptr) {
            // An undecided column falls back to R unless it lies wholly to one side of H and a
            // region was made on that side.
            c->region = R;
            if (left && c->box.right <= H->box.left) {
                MoveColumnToRegion(regions, left, c, regionCount);
            } else if (right && c->box.left >= H->box.right) {
                MoveColumnToRegion(regions, right, c, regionCount);
            }
        }
        c = next;
    }
    if (R->firstColumn) UpdateRegionBox(R);
    // Another group of the tree's list that covers both R and the right region shows that they
    // belong together, so the right part returns to R. Clearing right also takes it out of the
    // walk below.
    if (right && below && NodeBoxOverlapY(R->box, regions[right].box)) {
        for (const LayoutNode* g = tree->firstGroup; g; g = g->next) {
            if (g == H || NodeBoxOverlapClassX(g->box, R->box, 80) != 0 ||
                NodeBoxOverlapClassX(g->box, regions[right].box, 80) != 0) {
                continue;
            }
            MoveRegionColumnsTo(&regions[right], R, regions, *regionCount);
            right = 0;
            break;
        }
    }
    if (F != kFlowHorizontal) {
        SplitVerticalFirstColumns(tree, R->index, regions, regionCount, columns, columnCount);
    } else {
        steps = 0;
        for (LayoutEntry* v = R; v && steps < kChainWalkLimit; v = v->next, ++steps) {
            if (SplitColumnsByOverlap(tree, v, nullptr, columns, columnCount) == kStatusFailed) return kStatusFailed;
            const int32_t vi = v->index;
            // The walk goes on while it meets regions of this cut. The first other region has
            // already been split when the test ends the walk.
            if (vi != R->index && vi != below && vi != left && vi != right) break;
        }
    }
    return 1;
}

// Keeps in each first column the groups that connect in x with its first group and moves the rest
// to a new region. Returns 1 if it made a region, 0 if not, and kStatusFailed when a table is
// full.
int32_t SplitVerticalFirstColumns(LayoutTree* tree, int32_t index, LayoutEntry* regions, int32_t* regionCount,
                                  LayoutEntry* columns, int32_t* columnCount) {
    if (index < 1 || index > *regionCount) return 0;
    // Taken before any region is added, so the walk ends at the region that was last on entry.
    const LayoutEntry* last = &regions[*regionCount];
    int32_t result = 0;
    int32_t steps = 0;
    for (LayoutEntry* v = &regions[index]; v && steps < 2 * kChainWalkLimit; ++steps) {
        LayoutEntry* K = v->firstColumn;
        if (K == nullptr || K->firstGroup == nullptr || K->firstGroup->next == nullptr) {
            v = v->next;
            continue;
        }
        // The box restarts from the first group alone, since the full column box would overlap all
        // its groups and nothing would be moved.
        K->box = K->firstGroup->box;
        K->boxValue = K->firstGroup->boxValue;
        LayoutEntry* N = nullptr;
        LayoutEntry* C = nullptr;
        for (bool moved = true; moved;) {
            moved = false;
            for (LayoutNode* g = K->firstGroup->next; g;) {
                LayoutNode* next = g->next;
                if (NodeBoxOverlapX(g->box, K->box)) {
                    UniteNodeBox(K->box, g->box);
                } else {
                    if (N == nullptr) {
                        // The new region is linked directly after v, so the walk comes to it next,
                        // unless v is the last one, and can cut the remaining groups again.
                        if (AllocLayoutEntry(regions, regionCount, nullptr, v, v->next) != 0) return kStatusFailed;
                        N = &regions[*regionCount];
                        if (AllocLayoutEntry(columns, columnCount, N, nullptr, nullptr) != 0) return kStatusFailed;
                        C = &columns[*columnCount];
                        result = 1;
                    }
                    MoveGroupToColumn(tree, columns, C->index, g);
                    moved = true;
                }
                g = next;
            }
        }
        if (N) {
            // K may have grown after a group was sent away. With K at 0 to 10, a group at 20 to 30
            // leaves; one at 8 to 25 then widens K to 25, so the first one overlaps after all and
            // comes back.
            for (LayoutNode* g = C->firstGroup; g;) {
                LayoutNode* next = g->next;
                if (NodeBoxOverlapX(g->box, K->box)) MoveGroupToColumn(tree, columns, K->index, g);
                g = next;
            }
            // Everything came back, so both new entries are returned to their tables. Clearing N
            // keeps the code below from copying a box out of the empty column.
            if (C->firstGroup == nullptr) {
                GiveBackLayoutEntry(columnCount, C);
                GiveBackLayoutEntry(regionCount, N);
                N = nullptr;
            }
        }
        v->box = K->box;
        v->boxValue = K->boxValue;
        if (N) {
            N->box = C->box;
            N->boxValue = C->boxValue;
        }
        if (v == last) break;
        v = v->next;
    }
    return result;
}

}  // namespace engine
