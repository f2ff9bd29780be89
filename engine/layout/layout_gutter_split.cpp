// Gutter splits: two groups side by side in a column with a third group
// bridging their gutter above or below. Horizontal text cuts the column
// around the gutter's rows; vertical text cuts the bridging group at the
// gutter or moves the bridged side to a region of its own.
#include <initializer_list>

#include "base/engine_status.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/grouping.h"
#include "layout/layout_stage.h"
#include "layout/node_stats.h"

namespace engine {

namespace {

// Bounds the walk over a region's columns, whose chain is changed by splits and merges while it is
// walked.
constexpr int32_t kColumnVisitLimit = 4 * kLayoutTableSize;

// Both edges belong to the box: left 10 and right 19 make a width of 10.
int32_t BoxWidth(const BoxRect& b) {
    return int32_t{b.right} - b.left + 1;
}

// Rows count upward, so top is the larger value: top 50 and bottom 41 make a height of 10. The row
// comparisons below rely on this direction.
int32_t BoxHeight(const BoxRect& b) {
    return int32_t{b.top} - b.bottom + 1;
}

bool IsLinkedIn(const LayoutEntry* region, const LayoutEntry* column) {
    int32_t steps = 0;
    for (const LayoutEntry* c = region->firstColumn; c && steps < kLayoutTableSize; c = c->next, ++steps) {
        if (c == column) return true;
    }
    return false;
}

}  // namespace

// Moves the groups that don't reach the row test into one new column linked right after `column`.
// With byBottom a group stays when its bottom is at or above the row, otherwise its top is enough:
// for row 100, a group with rows 90 to 130 moves in the first case and stays in the second. Gives
// 1 after a split and 0 when nothing moved. `column` may end up without groups, which the caller
// has to check.
int32_t SplitColumnAtRow(LayoutTree* tree, LayoutEntry* column, LayoutEntry* columns, int32_t* columnCount, int16_t row,
                         int32_t byBottom) {
    LayoutEntry* made = nullptr;
    for (LayoutNode* g = column->firstGroup; g;) {
        LayoutNode* next = g->next;
        const bool stays = byBottom ? g->box.bottom >= row : g->box.top >= row;
        if (!stays) {
            // The entry is taken at the first group that moves, so a cut without effect uses up no
            // table place, and a failure here comes before any group has moved.
            if (made == nullptr) {
                if (AllocLayoutEntry(columns, columnCount, column->region, column, column->next) != 0)
                    return kStatusFailed;
                made = &columns[*columnCount];
                made->growth = 2;
            }
            MoveGroupToColumn(tree, columns, made->index, g);
        }
        g = next;
    }
    if (made == nullptr) return 0;
    UpdateColumnBox(column);
    return 1;
}

// Takes back splits of `column`: since these link new columns between it and the column that
// followed, merging up to `stop` restores the former extent. `stop` itself is left alone, and null
// means up to the chain's end. A merge that is refused ends the loop, with the result still 1.
int32_t MergeFollowingColumns(LayoutTree* tree, LayoutEntry* column, LayoutEntry* stop, int32_t* columnCount) {
    (void)tree;
    if (column == nullptr || column->region == nullptr || column->next == nullptr) return 0;
    while (column->next && column->next != stop) {
        LayoutEntry* n = column->next;
        if (MergeColumnInto(n, column) != 1) break;
        GiveBackLayoutEntry(columnCount, n);
    }
    return 1;
}

namespace {

// Packs two facts into the mark for FindHorizontalGutter, which must run after this: the line
// count in the low 16 bits and a narrow flag above them. One line of width 40 at character size 10
// is narrow (40 < 50) and gets 0x10001; three lines give 3.
void MarkColumnGroups(LayoutEntry* c) {
    for (LayoutNode* g = c->firstGroup; g; g = g->next) {
        const uint32_t lines = CountChildren(g);
        const int32_t narrow = (lines == 1 && NodeWidth(g) < 5 * NodeCharSize(g)) ? 1 : 0;
        g->mark = static_cast<int32_t>((static_cast<uint32_t>(narrow) << 16) | (lines & 0xFFFF));
    }
}

bool MarkNarrow(const LayoutNode* g) {
    return ((static_cast<uint32_t>(g->mark) >> 16) & 0xFFFF) != 0;
}

uint32_t MarkLines(const LayoutNode* g) {
    return static_cast<uint32_t>(g->mark) & 0xFFFF;
}

// `found` says that a bridged pair exists, not that its gutter is usable: `best` stays 0 until a
// width passes the limits, so the caller tests both.
struct HorizontalGutter {
    bool found = false;
    int32_t best = 0;
    int32_t lim8 = 0;
    BoxRect box{};
};

// Looks for two groups that share rows but no columns, and for the nearest group k that lies
// wholly above or below both and shares columns with each. The widest gutter within the limits
// wins. One group of the pair needs at least 3 lines and k must not be narrow, while the other
// group of the pair may be.
HorizontalGutter FindHorizontalGutter(const LayoutEntry* c) {
    HorizontalGutter out;
    const int32_t columnHeight = BoxHeight(c->box);
    for (const LayoutNode* g = c->firstGroup; g; g = g->next) {
        if (MarkNarrow(g) || MarkLines(g) < 3) continue;
        for (const LayoutNode* h = c->firstGroup; h; h = h->next) {
            if (h == g || NodeBoxOverlapY(g->box, h->box) != 1 || NodeBoxOverlapX(g->box, h->box) != 0) continue;
            const BoxRect U = LayoutUnionBox(h->box, g->box);
            const LayoutNode* k = nullptr;
            int32_t kd = 0;
            for (const LayoutNode* x = c->firstGroup; x; x = x->next) {
                if (x == g || x == h || MarkNarrow(x)) continue;
                if (NodeBoxOverlapY(x->box, g->box) || NodeBoxOverlapY(x->box, h->box)) continue;
                if (NodeBoxOverlapX(x->box, g->box) != 1 || NodeBoxOverlapX(x->box, h->box) != 1) continue;
                // Rows between the pair and x, whichever is higher: for a pair at rows 100 to 300
                // and x at 320 to 360 this is 320 - 300 = 20.
                const int16_t d = static_cast<int16_t>((U.bottom > x->box.bottom ? U.bottom : x->box.bottom) -
                                                       (U.top < x->box.top ? U.top : x->box.top));
                if (d >= columnHeight) continue;
                if (k == nullptr || d < kd) {
                    k = x;
                    kd = d;
                }
            }
            if (k == nullptr) continue;
            out.found = true;
            const int16_t pairTop = g->box.top > h->box.top ? g->box.top : h->box.top;
            const bool kAbove = k->box.top > pairTop;
            out.lim8 = 8 * NodeCharSize(k);
            // Width limits come from k's character size: at least 0.8 of it and less than 5 times
            // it, capped at 150. Size 20 accepts 16 to 99, size 40 accepts 32 to 149.
            const int32_t maxw = 5 * NodeCharSize(k) < 150 ? 5 * NodeCharSize(k) : 150;
            BoxRect box;
            // The sides are the edge columns of the two groups themselves, so the width counts
            // both: a right edge at 100 and a left edge at 121 give 22.
            box.left = g->box.right < h->box.right ? g->box.right : h->box.right;
            box.right = g->box.left > h->box.left ? g->box.left : h->box.left;
            // The box also covers the rows between the pair and k and stops one row short of k.
            // With the pair at 100 to 300 and k starting at 320, it runs from 100 to 319.
            if (kAbove) {
                box.top = static_cast<int16_t>(k->box.bottom - 1);
                box.bottom = g->box.bottom < h->box.bottom ? g->box.bottom : h->box.bottom;
            } else {
                box.top = pairTop;
                box.bottom = static_cast<int16_t>(k->box.top + 1);
            }
            const int32_t gw = static_cast<int16_t>(box.right - box.left + 1);
            if (!(10 * gw >= out.lim8 && gw < maxw && (gw > out.best || out.best == 0))) continue;
            // A wider gutter that passes this overlap test also takes over the rows of the earlier
            // one: 100 to 319 and 80 to 250 become 80 to 319. The columns are those of the wider
            // gutter.
            if (out.best != 0 && NodeBoxOverlapClassY(out.box, box, 95) == 0) {
                if (out.box.top > box.top) box.top = out.box.top;
                if (out.box.bottom < box.bottom) box.bottom = out.box.bottom;
            }
            out.best = gw;
            out.box = box;
        }
    }
    return out;
}

}  // namespace

// Cuts each column of the region above and below the rows of its gutter, then has
// SplitColumnsByOverlap separate the pieces; when that brings nothing, the cuts are merged back.
// Gives 1 when a split stands, 2 when none does, or the failure status. Table indices start at 1,
// and orientation is read from the first group of the first column.
int16_t SplitHorizontalGutter(LayoutTree* tree, int32_t index, LayoutEntry* regions, int32_t* regionCount,
                              LayoutEntry* columns, int32_t* columnCount) {
    if (index < 1 || index > kLayoutMaxEntries || index > *regionCount) return 2;
    LayoutEntry* R = &regions[index];
    if (R->firstColumn == nullptr || R->firstColumn->firstGroup == nullptr ||
        NodeFlowOrient(R->firstColumn->firstGroup) == kFlowVertical) {
        return 2;
    }
    int16_t result = 2;
    int32_t visits = 0;
    for (LayoutEntry* c = R->firstColumn; c && visits < kColumnVisitLimit; ++visits) {
        // Kept because `c` may leave the chain below; the walk then resumes behind this column, or
        // at the region's first column when there was none.
        LayoutEntry* before = c->prev;
        MarkColumnGroups(c);
        const HorizontalGutter gutter = FindHorizontalGutter(c);
        // The old follower marks where the columns cut from `c` end, so that undoing never merges
        // a column that was there before.
        LayoutEntry* stop = c->next;
        // While `c` is still linked its next column is taken, which may be one just made, so new
        // pieces are searched for gutters as well.
        auto advance = [&]() -> LayoutEntry* {
            if (IsLinkedIn(R, c)) return c->next;
            return before ? before->next : R->firstColumn;
        };
        if (!gutter.found || 10 * gutter.best < gutter.lim8) {
            c = advance();
            continue;
        }
        const int16_t Gt = gutter.box.top;
        const int16_t Gb = gutter.box.bottom;
        int32_t upper = 0, lower = 0;
        LayoutEntry* low = c;
        // Groups with their bottom at or above the gutter's top stay in `c`, the rest go to `low`.
        // With k above and starting at row 320, Gt is 319: k stays, and a pair reaching up to 300
        // moves.
        if (Gt < c->box.top) {
            upper = SplitColumnAtRow(tree, c, columns, columnCount, Gt, 1);
            if (upper <= 0) {
                c = advance();
                continue;
            }
            low = c->next;
            // A tall group in `low` can still share rows with `c`. The second cut then moves out
            // what reaches below the top of `low`: if that is 340, a group at 320 to 338 leaves
            // `c` and one at 345 to 380 stays. If rows are still shared, or nothing moved, the
            // cuts are merged back and the lower cut works on `c` itself.
            if (low && NodeBoxOverlapY(c->box, low->box)) {
                int32_t second = 0;
                if (NodeBoxOverlapClassX(c->box, low->box, 95) != 0) {
                    second = SplitColumnAtRow(tree, c, columns, columnCount, low->box.top, 1);
                }
                if (second == 0 || (c->next && NodeBoxOverlapY(c->box, c->next->box))) {
                    MergeFollowingColumns(tree, c, stop, columnCount);
                    upper = 0;
                    low = c;
                }
            }
        }
        // Here the top decides, so groups lying wholly below the gutter leave `low`. With k below
        // and its top at 80, Gb is 81 and k moves, while the pair above stays.
        if (low && low->firstGroup && Gb > low->box.bottom) {
            lower = SplitColumnAtRow(tree, low, columns, columnCount, Gb, 0);
        }
        if (upper <= 0 && lower <= 0) {
            c = advance();
            continue;
        }
        // If the cuts emptied `c`, its groups are merged back into it before the walk goes on.
        if (c->firstGroup == nullptr) {
            MergeFollowingColumns(tree, c, stop, columnCount);
            c = advance();
            continue;
        }
        const int32_t split = SplitColumnsByOverlap(tree, R, stop, columns, columnCount);
        if (split == kStatusFailed) return kStatusFailed;
        // 2 means that the pieces could not be separated further, so the row cuts alone are not
        // kept.
        if (split == 2) {
            MergeFollowingColumns(tree, c, stop, columnCount);
        } else {
            result = 1;
        }
        c = advance();
    }
    return result;
}

namespace {

// Lines go in front of X's first line one by one, so they arrive in reverse order.
void MoveLinesBack(LayoutNode* part, LayoutNode* X) {
    while (LayoutNode* line = part->child) RelinkNode(line, X, nullptr, X->child);
}

// B is the gutter, X the group bridging it, splitX the column at which X may be cut, and gapX the
// distance that the gaps in X's lines are measured against.
struct VerticalGutter {
    BoxRect B{};
    LayoutNode* X = nullptr;
    int32_t gapX = 0;
    int16_t splitX = 0;
};

// Columns run between the facing edges, rows over the full extent of both groups: columns 10 to 50
// with rows 200 to 400 and columns 70 to 120 with rows 150 to 380 give columns 50 to 70 and rows
// 150 to 400.
BoxRect GutterBox(const LayoutNode* g, const LayoutNode* h) {
    BoxRect C;
    C.left = g->box.right < h->box.right ? g->box.right : h->box.right;
    C.right = g->box.left > h->box.left ? g->box.left : h->box.left;
    C.top = g->box.top > h->box.top ? g->box.top : h->box.top;
    C.bottom = g->box.bottom < h->box.bottom ? g->box.bottom : h->box.bottom;
    return C;
}

// All zeros stand for "no gutter yet". BoxWidth gives 1 for such a box, so a first gutter has to
// be wider than one column.
bool BoxEmpty(const BoxRect& b) {
    return b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0;
}

// One search attempt; false when it failed (*retry then says whether a
// second gutter may be sought).
bool SearchVerticalGutter(const LayoutEntry* R, const LayoutEntry* K0, const BoxRect* saved, int32_t nSaved,
                          VerticalGutter* out, bool* retry) {
    BoxRect B{0, 0, 0, 0};
    *retry = false;
    bool anySide = false;
    for (const LayoutNode* g = K0->firstGroup; g; g = g->next) {
        if (CountChildren(g) < 2) continue;
        // The limit shrinks to the smallest gap met, so for one g a later h counts only when it is
        // closer than those before.
        int32_t limit = 4 * NodeCharSize(g);
        for (const LayoutNode* h = g->next; h; h = h->next) {
            const bool side = NodeBoxOverlapX(g->box, h->box) == 0 && (NodeBoxOverlapClassY(g->box, h->box, 80) == 0 ||
                                                                       NodeBoxOverlapClassY(h->box, g->box, 80) == 0);
            if (side) anySide = true;
            const int32_t gap = NodeBoxGap(g->box, h->box, 0);
            if (!side || gap >= limit || CountChildren(h) < 2) continue;
            limit = gap;
            const BoxRect C = GutterBox(g, h);
            const bool wider = BoxWidth(C) > BoxWidth(B) && (NodeBoxOverlapX(C, B) || BoxEmpty(B));
            // The first search asks for a retry when a close pair did not widen B. A later search
            // takes just gutters that share no columns with the saved ones, and never asks again,
            // so at most two searches run.
            if (nSaved == 0) {
                if (wider) {
                    B = C;
                } else {
                    *retry = true;
                }
            } else if (wider) {
                bool apart = true;
                for (int32_t s = 0; s < nSaved; ++s) apart = apart && NodeBoxOverlapX(C, saved[s]) == 0;
                if (apart) B = C;
            }
        }
    }
    // Stored before the failure exits, because the caller saves this box to exclude it from the
    // next search.
    out->B = B;
    if (!anySide || BoxEmpty(B)) return false;
    // X is the group with the smallest vertical distance to the gutter among those passing the
    // column overlap test; the distance must be below the region's height.
    int32_t limit = BoxHeight(R->box);
    out->X = nullptr;
    for (LayoutNode* g = K0->firstGroup; g; g = g->next) {
        if (NodeBoxOverlapClassX(g->box, B, 80) != 0) continue;
        const int32_t d = NodeBoxGap(g->box, B, 1);
        if (d < limit) {
            limit = d;
            out->X = g;
        }
    }
    if (out->X == nullptr) return false;
    const LayoutNode* X = out->X;
    // Takes the first two groups in list order that share columns with X and rows with each other.
    // They need not be the pair that gave B.
    for (const LayoutNode* g = K0->firstGroup; g; g = g->next) {
        if (g == X || !NodeBoxOverlapX(g->box, X->box)) continue;
        for (const LayoutNode* h = K0->firstGroup; h; h = h->next) {
            if (h == X || h == g || !NodeBoxOverlapX(h->box, X->box) || !NodeBoxOverlapY(h->box, g->box)) continue;
            out->gapX = NodeBoxGap(g->box, h->box, 0);
            out->splitX = g->box.right < h->box.right ? g->box.right : h->box.right;
            return true;
        }
    }
    return false;
}

// Tells whether the gutter runs on through X: in the lines examined, the neighbours on either side
// of splitX must stand at least 0.9 of gapX apart. For gapX 20 a distance of 18 passes, and a
// single 17 makes the answer false. Lines without such neighbours don't count, but if no line has
// them the answer is false too.
bool GutterIsWide(const LayoutNode* X, int32_t splitX, int32_t gapX) {
    // Leading lines whose bottom is at or below 0 are passed over; later ones are not tested for
    // this.
    const LayoutNode* line = X->child;
    while (line && line->box.bottom <= 0) line = line->next;
    bool any = false;
    for (; line; line = line->next) {
        for (const LayoutNode* c = line->child; c && c->next; c = c->next) {
            const LayoutNode* d = c->next;
            if (c->box.right <= splitX && splitX < d->box.left) {
                any = true;
                if (10 * (int32_t{d->box.left} - c->box.right) < 9 * gapX) return false;
                break;
            }
        }
    }
    return any;
}

// Cuts X in two at splitX: 1 when both parts stand, 2 when X was restored.
int16_t CutBridgingGroup(LayoutTree* tree, int32_t index, LayoutEntry* regions, int32_t* regionCount,
                         LayoutEntry* columns, int32_t* columnCount, LayoutEntry* K, LayoutNode* X, int32_t splitX) {
    LayoutNode* first = nullptr;
    LayoutNode* second = nullptr;
    // A line the cut leaves in X is not handed over again: the walk goes on
    // with the line that followed it.
    for (LayoutNode* line = X->child; line;) {
        LayoutNode* next = line->next;
        // A failure ends the walk early; lines then still in X lead to the restore below.
        if (SplitLineAt(tree, &first, &second, line, splitX, 0) == kStatusFailed) break;
        line = next;
    }
    if (first == nullptr && second == nullptr) return 2;
    // The cut is all or nothing: both parts must exist and X must be empty. Otherwise the lines
    // return to X first, its box is recomputed, and then the parts are released.
    if (first == nullptr || second == nullptr || X->child) {
        if (first) MoveLinesBack(first, X);
        if (second) MoveLinesBack(second, X);
        UpdateGroupBox(X);
        if (first) ReleaseLayoutGroup(tree, first);
        if (second) ReleaseLayoutGroup(tree, second);
        return 2;
    }
    for (LayoutNode* part : {first, second}) {
        SetNodeStats(part, NodeFlowOrient(X), sizeClass(X), columnIndex(X), 1);
        UpdateGroupBox(part);
    }
    // The column must stop pointing to X before X is released.
    if (K->firstGroup == X) {
        K->firstGroup = X->next;
        if (X->next) X->next->prev = nullptr;
    }
    ReleaseLayoutGroup(tree, X);
    SplitVerticalFirstColumns(tree, index, regions, regionCount, columns, columnCount);
    return 1;
}

// Detaches whatever follows `entry` in the region chain, so that a region
// linked after it starts a chain end.
void DetachFollower(LayoutEntry* entry) {
    if (entry->next) {
        entry->next->prev = nullptr;
        entry->next = nullptr;
    }
}

// Moves what lies beyond the gutter on X's side into a region of its own, then gives groups that
// stand beside a region's first group further regions. The result is 2 after a cut as well as
// without one, or the failure status when a table is full.
int16_t CutGutterColumn(LayoutTree* tree, LayoutEntry* R, LayoutEntry* regions, int32_t* regionCount,
                        LayoutEntry* columns, int32_t* columnCount, LayoutEntry* K, const LayoutNode* X,
                        const BoxRect& B) {
    const bool above = X->box.bottom > B.bottom;
    const int16_t near = above ? 1 : 2;
    const int16_t far = above ? 2 : 1;
    K->growth = far;
    // One region and one column are needed, so both tables are checked before anything is linked.
    if (*regionCount >= kLayoutMaxEntries || *columnCount >= kLayoutMaxEntries) return kStatusFailed;
    DetachFollower(R);
    AllocLayoutEntry(regions, regionCount, nullptr, R, nullptr);
    LayoutEntry* N = &regions[*regionCount];
    AllocLayoutEntry(columns, columnCount, N, nullptr, nullptr);
    LayoutEntry* C = &columns[*columnCount];
    C->growth = near;
    N->growth = near;
    for (LayoutNode* g = K->firstGroup; g;) {
        LayoutNode* next = g->next;
        // Only groups wholly past the gutter's rows move. For rows 150 to 400 and X above, a group
        // starting at 410 moves and one starting at 390 stays.
        if ((above && g->box.bottom > B.top) || (!above && g->box.top < B.bottom)) {
            MoveGroupToColumn(tree, columns, C->index, g);
        }
        g = next;
    }
    // If X's own rows reach into the gutter's, nothing may have moved; the groups extending right
    // of the gutter are taken instead.
    if (C->firstGroup == nullptr) {
        for (LayoutNode* g = K->firstGroup; g;) {
            LayoutNode* next = g->next;
            if (g->box.right > B.right) MoveGroupToColumn(tree, columns, C->index, g);
            g = next;
        }
    }
    // Still nothing to move: the two new entries are unlinked and given back, so no empty region
    // stays in the chain.
    if (C->firstGroup == nullptr) {
        C->region = nullptr;
        C->prev = C->next = nullptr;
        N->firstColumn = nullptr;
        if (N->prev) N->prev->next = N->next;
        N->prev = N->next = nullptr;
        GiveBackLayoutEntry(columnCount, C);
        GiveBackLayoutEntry(regionCount, N);
        return 2;
    }
    N->box = C->box;
    N->boxValue = C->boxValue;
    int32_t steps = 0;
    // Regions made here are linked behind the one with the highest index, so the walk reaches them
    // too. Groups are compared with the first group alone: of three side by side, two go to a new
    // region, which is divided again on its own turn. The step count bounds the walk.
    for (LayoutEntry* v = R; v && steps < 2 * kLayoutTableSize; ++steps) {
        LayoutEntry* K1 = v->firstColumn;
        if (K1 && K1->firstGroup) {
            LayoutNode* g1 = K1->firstGroup;
            LayoutEntry* made = nullptr;
            for (LayoutNode* g = g1->next; g;) {
                LayoutNode* next = g->next;
                if (NodeBoxOverlapX(g->box, g1->box) == 0) {
                    if (made == nullptr) {
                        LayoutEntry* highest = &regions[*regionCount];
                        if (*regionCount >= kLayoutMaxEntries || *columnCount >= kLayoutMaxEntries)
                            return kStatusFailed;
                        DetachFollower(highest);
                        AllocLayoutEntry(regions, regionCount, nullptr, highest, nullptr);
                        LayoutEntry* region = &regions[*regionCount];
                        AllocLayoutEntry(columns, columnCount, region, nullptr, nullptr);
                        made = &columns[*columnCount];
                        made->growth = far;
                        region->growth = far;
                    }
                    MoveGroupToColumn(tree, columns, made->index, g);
                }
                g = next;
            }
        }
        if (v->index == *regionCount) break;
        v = v->next;
    }
    steps = 0;
    // Boxes are recomputed once all moves are done, and the growth values set above are replaced
    // in the regions this walk reaches.
    for (LayoutEntry* v = R; v && steps < 2 * kLayoutTableSize; ++steps) {
        UpdateRegionBox(v);
        if (v->firstColumn) v->firstColumn->growth = near;
        v->growth = near;
        if (v->index == *regionCount) break;
        v = v->next;
    }
    return 2;
}

}  // namespace

// Works on the region's first column, which must not start with a horizontal group. If the gutter
// continues through the lines of the bridging group, that group is cut in two; if not, it stays
// whole and regions are separated instead. 1 comes from the first way only.
int16_t SplitVerticalGutter(LayoutTree* tree, int32_t index, LayoutEntry* regions, int32_t* regionCount,
                            LayoutEntry* columns, int32_t* columnCount) {
    if (index < 1 || index > kLayoutMaxEntries || index > *regionCount) return 2;
    LayoutEntry* R = &regions[index];
    LayoutEntry* K0 = R->firstColumn;
    if (K0 == nullptr || K0->firstGroup == nullptr || NodeFlowOrient(K0->firstGroup) == kFlowHorizontal) return 2;
    BoxRect saved[5];
    int32_t nSaved = 0;
    VerticalGutter gutter;
    for (;;) {
        bool retry = false;
        if (SearchVerticalGutter(R, K0, saved, nSaved, &gutter, &retry)) break;
        if (!retry || nSaved >= 5) return 2;
        saved[nSaved++] = gutter.B;
    }
    LayoutNode* X = gutter.X;
    // The column is looked up through the index stored in the group, so the index is checked
    // against the table's range first.
    const uint16_t k = columnIndex(X);
    if (k < 1 || k > kLayoutMaxEntries) return 2;
    LayoutEntry* K = &columns[k];
    if (GutterIsWide(X, gutter.splitX, gutter.gapX)) {
        return CutBridgingGroup(tree, index, regions, regionCount, columns, columnCount, K, X, gutter.splitX);
    }
    return CutGutterColumn(tree, R, regions, regionCount, columns, columnCount, K, X, gutter.B);
}

}  // namespace engine
