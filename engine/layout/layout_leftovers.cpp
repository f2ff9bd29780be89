// Groups that no column holds: large groups and leftovers attached to
// columns, stray groups joined or released; the order of the lists and
// chains; regions of tiny text and lone characters dropped.
#include <cstdint>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/group_ops.h"
#include "layout/layout_stage.h"
#include "layout/node_stats.h"

namespace engine {

namespace {

// Takes the box by value, so the caller's box keeps its orientation. The page dimensions are
// handed to the rotation as H, then W.
BoxRect Turned(BoxRect b, int16_t W, int16_t H) {
    RotateBoxRightAngle(&b, 1, H, W);
    return b;
}

// Closes the gap between the neighbours and clears both links, so the removed region no longer
// leads into the chain.
void UnlinkRegionFromChain(LayoutEntry* r) {
    if (r->prev) r->prev->next = r->next;
    if (r->next) r->next->prev = r->prev;
    r->prev = nullptr;
    r->next = nullptr;
}

// The heading case: g takes in the single column of r. False when a
// multi-line region beside a vertical heading keeps it out.
bool HeadingAbsorbsColumn(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, LayoutEntry* r, LayoutNode* g) {
    // This check comes before any change, so a false result leaves g and r as they were. It
    // applies to vertical headings only: another region of the same flow with more than one line
    // or group keeps g out if it overlaps r vertically while its horizontal overlap class with g
    // at 50 is 0.
    if (NodeFlowOrient(g) == kFlowVertical) {
        for (int32_t k = 1; k <= regionCount; ++k) {
            const LayoutEntry* o = &regions[k];
            if (o == r || !RegionHoldsGroups(o) || EntryFlow(o) != NodeFlowOrient(g)) continue;
            const LayoutNode* fg = o->firstColumn->firstGroup;
            if (!(fg->next || CountChildren(fg) > 1)) continue;
            if (NodeBoxOverlapY(r->box, o->box) && NodeBoxOverlapClassX(g->box, o->box, 50) == 0) return false;
        }
    }
    LayoutEntry* c = r->firstColumn;
    while (LayoutNode* x = c->firstGroup) {
        // The column's head moves on before x is released, so c never points at a released group.
        // The lines and box of x are taken over first, because both are read from x.
        c->firstGroup = x->next;
        MergeGroupLinesByTop(x, g);
        UniteNodeBox(g->box, x->box);
        ReleaseLayoutGroup(tree, x);
    }
    // Column and region are emptied in place and keep their array slots. Later loops recognise the
    // region as unused by its null firstColumn.
    c->region = nullptr;
    c->prev = nullptr;
    c->next = nullptr;
    c->box = BoxRect{0, 0, 0, 0};
    r->firstColumn = nullptr;
    r->box = BoxRect{0, 0, 0, 0};
    UnlinkRegionFromChain(r);
    return true;
}

// Tries to put g into a column of r; true when it was attached.
bool AttachToRegion(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, LayoutEntry* columns, LayoutEntry* r,
                    LayoutNode* g, int16_t W, int16_t H) {
    const uint16_t gf = NodeFlowOrient(g);
    const int32_t gs = NodeCharSize(g);
    const bool wide = NodeWidth(g) >= 4 * gs;
    const BoxRect own = g->box;
    // Only a vertical group narrower than four character sizes gets a turned box to compare with
    // regions of the other flow. Wide groups are refused there by the next test but one.
    const BoxRect second = (gf == kFlowVertical && !wide) ? Turned(g->box, W, H) : g->box;
    const uint16_t rf = EntryFlow(r);
    const bool same = rf == gf;
    if (wide && !same) return false;
    const BoxRect view = same ? own : second;
    // A vertical region is compared with a group of another flow through turned copies of its
    // boxes, so the stored boxes stay unchanged.
    const bool turnRegion = !same && rf == kFlowVertical;
    const int32_t rs = EntrySize(r);
    const BoxRect rbox = turnRegion ? Turned(r->box, W, H) : r->box;
    if (NodeBoxGap(rbox, view, 1) > 4 * rs) return false;
    // Counts the columns that lie side by side across the extent of g. A further column counts
    // only if it overlaps the collected box vertically but not horizontally; one stacked above or
    // below does not. A count above 1 means that g spans several columns and belongs to none of
    // them.
    int32_t count = 0;
    BoxRect acc{};
    for (const LayoutEntry* c = r->firstColumn; c; c = c->next) {
        const BoxRect cb = turnRegion ? Turned(c->box, W, H) : c->box;
        if (!NodeBoxOverlapX(cb, view)) continue;
        if (count == 0) {
            acc = cb;
            count = 1;
        } else if (NodeBoxOverlapY(cb, acc) && !NodeBoxOverlapX(cb, acc)) {
            ++count;
            acc = LayoutUnionBox(acc, cb);
        }
    }
    if (count > 1) return false;
    LayoutEntry* only = r->firstColumn;
    if (only->next == nullptr && same && only->firstGroup) {
        const int32_t cs = EntrySize(only);
        // The heading case needs g on the very side that the column's growth rule closes to
        // ordinary partners.
        const bool growthFits =
            (only->growth == 1 && g->box.top < only->box.top) || (only->growth == 2 && g->box.top > only->box.top);
        // The heading must be near and clearly larger: for a column of size 10 the gap may be up
        // to 20 and the size of g from 21 to 99.
        if (growthFits && NodeBoxGap(only->box, g->box, 1) <= 2 * cs && 2 * cs < gs && gs < 10 * cs) {
            HeadingAbsorbsColumn(tree, regions, regionCount, r, g);
            // False even after absorption, because g was not placed in a column: it took over the
            // region's text and stays in the tree's own list. The caller then goes on to the
            // remaining regions with the enlarged group.
            return false;
        }
    }
    for (LayoutEntry* c = r->firstColumn; c; c = c->next) {
        if (c->firstGroup == nullptr) continue;
        if (c->growth == 1 && !(c->box.top <= view.top)) continue;
        if (c->growth == 2 && !(c->box.top >= view.top)) continue;
        const BoxRect cb = turnRegion ? Turned(c->box, W, H) : c->box;
        const int32_t cs = EntrySize(c);
        if (!same) {
            if (NodeBoxAreaOverlapClass(cb, second, 70, 0) != 0) continue;
            // The group itself is turned only here, once a column has accepted it, so a refusal
            // leaves it untouched. The union with the region's box below then uses its new box.
            TurnGroup(g, W, H);
        } else {
            const bool covered = NodeBoxAreaOverlapClass(c->box, g->box, 70, 0) == 0;
            // Accepts a group above or below the column if it is no wider, at least 70 percent as
            // wide, within four character sizes and less than ten times as large. For a column 100
            // wide that means widths from 70 to 100.
            const bool under = NodeBoxOverlapClassX(cb, g->box, 70) == 0 && NodeWidth(g) <= EntryWidth(c) &&
                               NodeBoxGap(cb, g->box, 1) <= 4 * cs && 10 * NodeWidth(g) >= 7 * EntryWidth(c) &&
                               gs < 10 * cs;
            if (!covered && !under) continue;
        }
        MoveGroupToColumn(tree, columns, c->index, g);
        UniteNodeBox(r->box, g->box);
        return true;
    }
    return false;
}

}  // namespace

// Passes over the tree's unplaced groups until one pass attaches nothing, since a region that grew
// may now reach a group it missed before. Returns 1 if any group was attached, otherwise 2.
int32_t AttachLargeGroups(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                          int32_t* columnCount, int16_t W, int16_t H) {
    (void)columnCount;
    int32_t result = 2;
    for (bool attached = true; attached && tree->firstGroup;) {
        attached = false;
        for (LayoutNode* g = tree->firstGroup; g;) {
            // Read first, because attaching g moves it out of the list being walked.
            LayoutNode* next = g->next;
            // Groups whose line gap exceeds their character size are too loosely set and stay
            // unplaced here.
            if (lineGap(g) == 0 || lineGap(g) <= NodeCharSize(g)) {
                for (int32_t r = 1; r <= *regionCount; ++r) {
                    LayoutEntry* region = &regions[r];
                    if (region->firstColumn == nullptr || EntryFirstGroup(region) == nullptr) continue;
                    if (AttachToRegion(tree, regions, *regionCount, columns, region, g, W, H)) {
                        attached = true;
                        result = 1;
                        break;
                    }
                }
            }
            g = next;
        }
    }
    return result;
}

namespace {

// In a chain of regions, vertical ones are measured by their turned box, so that regions of that
// flow sort along their own reading direction. Columns within a region use their box as it stands.
int32_t ChainTop(const LayoutEntry* e, bool regionsChain, int16_t W, int16_t H) {
    if (regionsChain && EntryFlow(e) == kFlowVertical) return Turned(e->box, W, H).top;
    return e->box.top;
}

int32_t ChainLeft(const LayoutEntry* e, bool regionsChain, int16_t W, int16_t H) {
    if (regionsChain && EntryFlow(e) == kFlowVertical) return Turned(e->box, W, H).left;
    return e->box.left;
}

// Tested both ways round, so a short entry beside a tall one still counts as being in the same
// row.
bool SameRowBand(const LayoutEntry* p, const LayoutEntry* q) {
    return NodeBoxOverlapClassY(q->box, p->box, 80) == 0 || NodeBoxOverlapClassY(p->box, q->box, 80) == 0;
}

// One selection sweep over the chain; returns the chain's head afterwards.
template <class Eligible, class Better>
LayoutEntry* SelectionSweep(LayoutEntry* parent, LayoutEntry* head, Eligible eligible, Better better) {
    // Selection sort on the linked chain: the best eligible entry after p is relinked just before
    // p, and the walk goes on from there, so the old p is looked at again next. Eligibility is
    // measured against p, but the comparison is made against the best entry so far. With strict
    // comparisons, equal entries are not swapped.
    for (LayoutEntry* p = head; p; p = p->next) {
        LayoutEntry* best = p;
        for (LayoutEntry* q = p->next; q; q = q->next) {
            if (eligible(p, q) && better(q, best)) best = q;
        }
        if (best == p) continue;
        RelinkLayoutEntry(best, parent, p->prev, p);
        // Moving an entry in front of the head makes it the new head, which the next sweep needs
        // as its start.
        if (p == head) head = best;
        p = best;
    }
    return head;
}

}  // namespace

// Two sweeps: the first puts larger tops first, so 10, 40, 25 becomes 40, 25, 10. The second
// brings entries of one row into order from left to right. A null parent means a chain of regions,
// and there only regions of equal flow are compared.
void SortEntryChain(LayoutEntry* parent, LayoutEntry* first, int16_t W, int16_t H) {
    if (first == nullptr) return;
    const bool regionsChain = parent == nullptr;
    auto sameFlow = [&](const LayoutEntry* p, const LayoutEntry* q) {
        return !regionsChain || EntryFlow(p) == EntryFlow(q);
    };
    LayoutEntry* head = SelectionSweep(parent, first, sameFlow, [&](const LayoutEntry* q, const LayoutEntry* b) {
        return ChainTop(q, regionsChain, W, H) > ChainTop(b, regionsChain, W, H);
    });
    // The first sweep may have changed which column leads, so the start is taken from the parent
    // again.
    if (parent) head = parent->firstColumn;
    SelectionSweep(
        parent, head, [&](const LayoutEntry* p, const LayoutEntry* q) { return sameFlow(p, q) && SameRowBand(p, q); },
        [&](const LayoutEntry* q, const LayoutEntry* b) {
            return ChainLeft(q, regionsChain, W, H) < ChainLeft(b, regionsChain, W, H);
        });
}

void OrderLayout(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                 int32_t* columnCount, int16_t W, int16_t H) {
    (void)columns;
    (void)columnCount;
    SortGroupsByPageTop(tree, W, H);
    for (int32_t r = 1; r <= *regionCount; ++r) {
        if (regions[r].firstColumn) SortEntryChain(&regions[r], regions[r].firstColumn, W, H);
    }
    // One call sorts the whole chain of regions, so the loop only looks for a starting point and
    // then stops. The sweeps follow next links alone, so entries ahead of that region in the chain
    // would not be sorted.
    for (int32_t r = 1; r <= *regionCount; ++r) {
        if (regions[r].firstColumn) {
            SortEntryChain(nullptr, &regions[r], W, H);
            break;
        }
    }
}

// Averages the character size of the first group in each filled column, rounding down: 10, 12 and
// 15 give 12. With no filled column the mean is 999, a marker that DropStrayGroups tests for. Both
// drop steps use this one mean, taken before anything is removed.
void PruneLayout(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount) {
    int32_t sum = 0, n = 0;
    for (int32_t r = 1; r <= regionCount; ++r) {
        for (const LayoutEntry* c = regions[r].firstColumn; c; c = c->next) {
            if (c->firstGroup == nullptr) continue;
            sum += NodeCharSize(c->firstGroup);
            ++n;
        }
    }
    const int32_t mean = n ? sum / n : 999;
    DropSmallTextRegions(tree, regions, regionCount, mean);
    DropStrayGroups(tree, mean);
}

namespace {

// True when every character of g is taller than b and their mean height is
// at most a + 3 pixels; a group without characters is never small text.
bool IsSmallTextGroup(const LayoutNode* g, int32_t a, int32_t b) {
    int64_t sum = 0, n = 0;
    for (const LayoutNode* line = g->child; line; line = line->next) {
        for (const LayoutNode* ch = line->child; ch; ch = ch->next) {
            const int32_t h = NodeHeight(ch);
            // One character no taller than b rules out the whole group, however small the others
            // are.
            if (h <= b) return false;
            sum += h;
            ++n;
        }
    }
    if (n == 0) return false;
    // The mean is held in hundred-thousandths to keep its fraction in integer arithmetic. Heights
    // adding up to 41 over 3 characters give 1366666, which exceeds the limit of 1300000 for a =
    // 10.
    const int64_t meanHeight = (sum / n) * 100000 + (sum % n) * 100000 / n;
    return meanHeight <= int64_t{a + 3} * 100000;
}

}  // namespace

void DropSmallTextRegions(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, int32_t meanSize) {
    // Half the mean, capped at 10. A mean of 12 gives a = 6 and b = 3, so small text has
    // characters taller than 3 with a mean height of at most 9.
    const int32_t a = meanSize >= 20 ? 10 : meanSize >> 1;
    const int32_t b = a >> 1;
    for (int32_t r = 1; r <= regionCount; ++r) {
        LayoutEntry* region = &regions[r];
        if (region->firstColumn == nullptr || region->firstColumn->firstGroup == nullptr) continue;
        LayoutNode* q = region->firstColumn->firstGroup;
        if (region->firstColumn->next || q->next) {
            // A region with several groups or columns goes only as a whole: a single group that is
            // not small text keeps all of it.
            bool small = true;
            for (const LayoutEntry* c = region->firstColumn; c && small; c = c->next) {
                for (const LayoutNode* g = c->firstGroup; g && small; g = g->next) small = IsSmallTextGroup(g, a, b);
            }
            if (!small) continue;
            for (LayoutEntry* c = region->firstColumn; c; c = c->next) {
                while (LayoutNode* g = c->firstGroup) {
                    c->firstGroup = g->next;
                    ReleaseLayoutGroup(tree, g);
                }
            }
            // Cutting the chain here marks the region as empty. The groups have been released by
            // now, but the column entries remain in their array.
            region->firstColumn = nullptr;
        } else if (q->child && q->child->next == nullptr && CountChildren(q->child) == 1) {
            region->firstColumn->firstGroup = nullptr;
            ReleaseLayoutGroup(tree, q);
            region->firstColumn = nullptr;
        }
    }
}

int32_t IsIrregularGroup(const LayoutNode* g) {
    const int32_t n = static_cast<int32_t>(CountChildren(g));
    const int32_t gap = lineGap(g);
    const int32_t pitch = NodeCharSize(g) + gap;
    // Difference between the real height and that of n evenly spaced lines. Four lines of size 10
    // with a gap of 5 should take 4 * 15 - 5 = 55, and heights from 25 to 85 count as regular.
    const int32_t d = NodeHeight(g) - (n * pitch - gap);
    if (-2 * pitch <= d && d <= 2 * pitch) return 0;
    int32_t M = 0;
    for (const LayoutNode* a = g->child; a; a = a->next) {
        for (const LayoutNode* b = a->next; b; b = b->next) {
            if (!NodeBoxOverlapX(a->box, b->box)) continue;
            const int32_t o = NodeBoxOverlapLength(a->box, b->box, 0);
            if (o > M) M = o;
        }
    }
    // With an odd height, the lines must still share half the group's width somewhere: at a width
    // of 100, a best overlap of 49 is irregular and 50 is not. A single line has no pair, so M
    // stays 0 and any positive width makes it irregular.
    return 2 * M < NodeWidth(g) ? 1 : 0;
}

void DropStrayGroups(LayoutTree* tree, int32_t meanSize) {
    // The marker 999 is used as it is rather than multiplied by ten.
    const int32_t L = meanSize == 999 ? 999 : 10 * meanSize;
    for (LayoutNode* g = tree->firstGroup; g;) {
        LayoutNode* next = g->next;
        bool drop = IsIrregularGroup(g) == 1;
        if (!drop && g->child && g->child->next == nullptr) {
            const int32_t c = static_cast<int32_t>(CountChildren(g->child));
            // Drops single lines that hold one character, are taller than ten mean sizes, or are
            // packed too tightly. Five characters at a height of 30 in a width of 14 give 150 >
            // 140 and are dropped.
            drop = c == 1 || (c > 1 && NodeHeight(g) > L) || c * NodeHeight(g) > 10 * NodeWidth(g);
        }
        if (drop) LayoutTree::ReleaseGroup(tree, g);
        g = next;
    }
}

void JoinStrayGroups(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount) {
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        // Each merge enlarges g, so the search starts over with its new box and size until no
        // group is near enough.
        for (;;) {
            int32_t limit = NodeCharSize(g);
            LayoutNode* taken = nullptr;
            // Looking only behind g is enough to try a pair once, since earlier groups have
            // already had their turn at taking this one in.
            for (LayoutNode* h = g->next; h; h = h->next) {
                if (NodeFlowOrient(h) != NodeFlowOrient(g)) continue;
                if (!NodeBoxOverlapX(g->box, h->box) && !NodeBoxOverlapY(g->box, h->box)) continue;
                const int32_t d = NodeBoxGap(g->box, h->box, 1);
                // The limit starts at the character size of g and shrinks to each accepted gap, so
                // the last group accepted is the nearest. A gap of 999 is refused even when the
                // character size is larger.
                if (d == 999 || d >= limit) continue;
                // The space between the two groups must be free of regions of the same flow, or
                // the joined group would run across a region's text.
                const BoxRect gap = LayoutGapBox(g->box, h->box);
                bool blocked = false;
                for (int32_t r = 1; r <= regionCount && !blocked; ++r) {
                    const LayoutEntry* region = &regions[r];
                    if (!RegionHoldsGroups(region) || EntryFlow(region) != NodeFlowOrient(g)) continue;
                    blocked = NodeBoxOverlap(region->box, gap) != 0;
                }
                if (blocked) continue;
                taken = h;
                limit = d;
            }
            if (taken == nullptr) break;
            // The lines move over before the emptied group is released, and the box of g is
            // brought up to date last, ready for the next round.
            MergeGroupLinesByTop(taken, g);
            LayoutTree::ReleaseGroup(tree, taken);
            UpdateGroupBox(g);
        }
    }
}

namespace {

bool IsSingleColumnRegionOf(const LayoutEntry* r, uint16_t flow) {
    return RegionHoldsGroups(r) && r->firstColumn->next == nullptr && EntryFlow(r) == flow;
}

// Expects a region with a column, because it reads firstColumn directly. The callers pass only
// regions with exactly one, so the target column is never in doubt.
void TakeGroup(LayoutTree* tree, LayoutEntry* columns, LayoutEntry* r, LayoutNode* g) {
    r->box = LayoutUnionBox(r->box, g->box);
    MoveGroupToColumn(tree, columns, r->firstColumn->index, g);
}

bool AttachCovered(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, LayoutEntry* columns) {
    bool attached = false;
    for (LayoutNode* g = tree->firstGroup; g;) {
        LayoutNode* next = g->next;
        for (int32_t r = 1; r <= regionCount; ++r) {
            LayoutEntry* region = &regions[r];
            if (!IsSingleColumnRegionOf(region, NodeFlowOrient(g))) continue;
            // The first matching region by index takes the group, even if a later one would cover
            // it better.
            if (NodeBoxAreaOverlapClass(region->box, g->box, 80, 0) != 0) continue;
            TakeGroup(tree, columns, region, g);
            attached = true;
            break;
        }
        g = next;
    }
    return attached;
}

bool AttachToNearestStack(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, LayoutEntry* columns) {
    bool attached = false;
    for (LayoutNode* g = tree->firstGroup; g;) {
        LayoutNode* next = g->next;
        const uint16_t f = NodeFlowOrient(g);
        if (f == kFlowVertical) {
            g = next;
            continue;
        }
        // Starting at 0 leaves out regions without a positive gap to g, so only those clearly
        // apart from it are considered.
        int32_t floor = 0;
        LayoutEntry* found = nullptr;
        for (;;) {
            LayoutEntry* best = nullptr;
            int32_t bestGap = 0;
            for (int32_t r = 1; r <= regionCount; ++r) {
                LayoutEntry* region = &regions[r];
                if (!RegionHoldsGroups(region) || EntryFlow(region) != f) continue;
                const int32_t o = NodeBoxOverlapLength(region->box, g->box, static_cast<int16_t>(f));
                // The region must span at least 80 percent of the group's width: 80 for a group
                // 100 wide.
                if (o * 100 < 80 * NodeWidth(g)) continue;
                const int32_t gap = NodeBoxGap(g->box, region->box, f == kFlowHorizontal ? 1 : 0);
                if (gap <= floor) continue;
                if (best == nullptr || gap < bestGap) {
                    best = region;
                    bestGap = gap;
                }
            }
            if (best == nullptr) break;
            if (best->firstColumn->next == nullptr) {
                found = best;
                break;
            }
            // The nearest region has several columns and offers no clear target, so the search
            // moves on to the next larger gap.
            floor = bestGap;
        }
        if (found) {
            // The joined box must not touch another region of the same flow. This also stops g
            // from jumping over a region with several columns that was passed by above and lies in
            // between.
            const BoxRect U = LayoutUnionBox(found->box, g->box);
            bool clear = true;
            for (int32_t r = 1; r <= regionCount && clear; ++r) {
                const LayoutEntry* o = &regions[r];
                if (o == found || !RegionHoldsGroups(o) || EntryFlow(o) != f) continue;
                clear = NodeBoxOverlap(U, o->box) == 0;
            }
            if (clear) {
                TakeGroup(tree, columns, found, g);
                attached = true;
            }
        }
        g = next;
    }
    return attached;
}

bool AttachToLoneFlow(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, LayoutEntry* columns) {
    int32_t counts[2] = {0, 0};
    for (int32_t r = 1; r <= regionCount; ++r) {
        if (!RegionHoldsGroups(&regions[r])) continue;
        const uint16_t f = EntryFlow(&regions[r]);
        if (f <= kFlowVertical) counts[f] += 1;
    }
    // This fallback is for flows with fewer than two regions, where there is little doubt about
    // the target. If both flows have two or more, no group could qualify.
    if (counts[0] >= 2 && counts[1] >= 2) return false;
    bool attached = false;
    for (LayoutNode* g = tree->firstGroup; g;) {
        LayoutNode* next = g->next;
        const uint16_t f = NodeFlowOrient(g);
        if (f <= kFlowVertical && counts[f] < 2) {
            for (int32_t r = 1; r <= regionCount; ++r) {
                LayoutEntry* region = &regions[r];
                if (!IsSingleColumnRegionOf(region, f) || !NodeBoxOverlapX(region->box, g->box)) continue;
                const bool block = CountChildren(region->firstColumn->firstGroup) > 1;
                const bool near = NodeBoxGap(g->box, region->box, f == kFlowHorizontal ? 1 : 0) <= NodeCharSize(g);
                // A multi-line region may take the group from any distance, a single line only
                // within the group's character size. Either must be at least half as wide as the
                // group: 100 for a width of 200.
                if (!(block || near) || EntryWidth(region) * 2 < NodeWidth(g)) continue;
                TakeGroup(tree, columns, region, g);
                attached = true;
                break;
            }
        }
        g = next;
    }
    return attached;
}

}  // namespace

// Goes from the strictest match to the loosest: coverage, then the nearest stacked region,
// repeated while either attaches something, because grown regions can cover more. The lone-flow
// fallback runs once at the end on what is left. Returns 1 if a group was placed, otherwise 2.
int32_t AttachStrayGroups(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                          int32_t* columnCount) {
    (void)columnCount;
    int32_t result = 2;
    if (tree->firstGroup == nullptr) return result;
    for (bool attached = true; attached;) {
        attached = AttachCovered(tree, regions, *regionCount, columns);
        if (attached) result = 1;
        if (tree->firstGroup == nullptr) return result;
        if (AttachToNearestStack(tree, regions, *regionCount, columns)) {
            attached = true;
            result = 1;
        }
    }
    if (AttachToLoneFlow(tree, regions, *regionCount, columns)) result = 1;
    return result;
}

}  // namespace engine
