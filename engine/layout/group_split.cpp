/*
 * Cuts groups in two where their characters leave a blank that is wide for their own spacing.
 * SplitGroups tries three ways in turn: a cut at the widest blank, the same cut with the lines
 * that bridge a column gap set aside, and a cut through a group of one or two lines spanning two
 * columns. Lines reach new groups through AttachLineToGroup, which creates a group when first
 * needed; an unsuitable cut is undone by moving the lines back.
 */
#include <algorithm>
#include <cstdlib>

#include "base/engine_status.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/grouping.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

namespace engine {

namespace {

struct ProfileRuns {
    int32_t meanRun = 0;
    int32_t meanGap = 0;
    int32_t gapPos = -1;
    int32_t gapLen = 0;
};

// Runs of the profile of a group's characters along an axis (0 rows, 1
// columns). 0, or -2 without memory.
int CharProfileRuns(const LayoutNode* group, int32_t axis, ProfileRuns* out) {
    int32_t* profile = nullptr;
    int32_t count = 0;
    if (AllocProfile(group, axis, &profile, &count) != 0) return kStatusFailed;
    AddGrandchildExtents(group, axis, profile, count);
    AnalyzeProfileRuns(profile, count, 0, &out->meanRun, nullptr, nullptr, &out->meanGap, &out->gapPos, &out->gapLen);
    std::free(profile);
    return 0;
}

// Moves every line of part back to the head of group's lines.
void MoveLinesBack(LayoutNode* part, LayoutNode* group) {
    while (part->child) RelinkNode(part->child, group, nullptr, group->child);
}

LayoutNode* StepBack(LayoutNode* from, int steps) {
    while (from && steps-- > 0) from = from->prev;
    return from;
}

}  // namespace

// Returns the length a blank must exceed, in tenths, so callers compare it with ten times a
// length. The factor falls from 1.7 to 1.2 as value grows against third. With third 10, value 15
// gives 255 and a blank of 26 passes; value 60 gives 720 and 73 is needed. A value below third
// counts as third.
int32_t GapLimit(int16_t value, int16_t third) {
    const int16_t v = std::max(value, third);
    const int16_t t = third;
    const auto half5 = static_cast<int16_t>((5 * t) >> 1);
    int16_t factor = 12;
    if (v <= 2 * t) {
        factor = 17;
    } else if (v <= half5) {
        factor = 16;
    } else if (v <= 2 * t + half5) {
        factor = 14;
    } else if (v <= 2 * half5) {
        factor = 13;
    }
    return int32_t{v} * factor;
}

// Returns 1 for a tree with groups, whether or not one was split, and 0 for an empty one.
int SplitGroups(LayoutTree* tree, int16_t size) {
    if (tree->firstGroup == nullptr) return 0;
    const auto third = static_cast<int16_t>(size / 3);
    LayoutNode* g = tree->firstGroup;
    while (g) {
        LayoutNode* next = g->next;
        LayoutNode* before = g->prev;
        int back = 0;
        if (CountChildren(g) >= 2) {
            int r = SplitGroupAtGap(tree, g, third);
            if (r == 1) {
                // New groups are inserted right behind g, so two steps back from next reach the
                // first piece. After a column split the group of crossing lines makes it three.
                back = 2;
            } else if (r != kStatusFailed) {
                r = SplitAtColumnGap(tree, g, third);
                if (r == 1) {
                    back = 3;
                } else if (SplitHeadingOverColumns(tree, g) == 1) {
                    back = 3;
                }
            }
        }
        if (back == 0) {
            g = next;
            continue;
        }
        // The pieces are tried again; a step back past the first group
        // resumes at the first group.
        LayoutNode* resume = next ? StepBack(next, back) : (before ? before->next : tree->firstGroup);
        g = resume ? resume : tree->firstGroup;
    }
    return 1;
}

// Puts line at the head of *slot, so lines attached one after another end up reversed. The box of
// the group they leave is not updated; callers have to do that.
int AttachLineToGroup(LayoutTree* tree, LayoutNode** slot, LayoutNode* line) {
    if (*slot != nullptr && *slot == line->parent) return 0;
    if (*slot == nullptr) {
        LayoutNode* own = line->parent;
        *slot = LayoutTree::InsertGroup(tree, own, own->next, line->box, line->boxValue);
        if (*slot == nullptr) return kStatusFailed;
        SetNodeStats(*slot, NodeFlowOrient(line), 0, 0, 0);
    }
    RelinkNode(line, *slot, nullptr, (*slot)->child);
    UpdateGroupBox(*slot);
    return 0;
}

// Returns 0 when the line or its parts were attached, 2 when no cut was made and the line stays in
// its group, and kStatusFailed if a node could not be inserted. With axis 1 a line goes whole to
// one side; with axis 0 its characters are divided.
int SplitLineAt(LayoutTree* tree, LayoutNode** slotA, LayoutNode** slotB, LayoutNode* line, int32_t cut, int32_t axis) {
    if (line == nullptr) return 2;
    if (axis == 0) {
        if (line->box.right <= cut) return AttachLineToGroup(tree, slotA, line);
        if (line->box.left > cut) return AttachLineToGroup(tree, slotB, line);
    } else {
        return AttachLineToGroup(tree, line->box.top >= cut ? slotA : slotB, line);
    }
    LayoutNode* part = LayoutTree::InsertLine(tree, line->parent, line, line->next, BoxRect{0, 0, 0, 0}, 0);
    if (part == nullptr) return kStatusFailed;
    for (LayoutNode* c = line->child; c;) {
        LayoutNode* next = c->next;
        // A character crossing the cut goes right: with cut 100, one from 96 to 110 moves and one
        // from 80 to 95 stays.
        if (c->box.right > cut) MoveNode(c, part, nullptr, part->child);
        c = next;
    }
    UpdateNodeBox(line, 1);
    // Every character lay beyond the cut, so the line is restored. Moving from head to head twice
    // brings back the original order.
    if (line->child == nullptr) {
        while (part->child) MoveNode(part->child, line, nullptr, line->child);
        UpdateNodeBox(line, 1);
        LayoutTree::ReleaseLine(tree, part);
        return 2;
    }
    SetNodeFlowOrient(part, NodeFlowOrient(line));
    UpdateNodeBox(part, 1);
    if (AttachLineToGroup(tree, slotA, line) != 0 || AttachLineToGroup(tree, slotB, part) != 0) return kStatusFailed;
    return 0;
}

int SplitGroupAtGap(LayoutTree* tree, LayoutNode* g, int16_t third) {
    if (CountChildren(g) < 3) return 0;
    int32_t gY = lineGap(g);
    const int32_t gX = charGap(g);
    const int32_t half = NodeCharSize(g) >> 1;
    // The line gap is raised to half the character size if that is at most 20 percent more: 10
    // becomes 12 for half 12, but stays 10 for half 13.
    if (half >= gY && 5 * half <= 6 * gY) gY = half;
    const int32_t limY = GapLimit(static_cast<int16_t>(gY), third);
    int32_t limX = GapLimit(static_cast<int16_t>(gX), third);
    ProfileRuns rows;
    if (CharProfileRuns(g, 0, &rows) != 0) return kStatusFailed;
    const int32_t height = NodeHeight(g);
    if (height <= 2 * rows.meanRun + rows.meanGap + 1) return 0;
    // With about three rows, blanks between words can line up by chance, so the column limit is
    // based on twice the character gap.
    if (NodeFlowOrient(g) == 0 && (5 * height <= 6 * (3 * rows.meanRun + 2 * rows.meanGap) || CountChildren(g) == 3))
        limX = GapLimit(static_cast<int16_t>(2 * gX), third);
    ProfileRuns cols;
    if (CharProfileRuns(g, 1, &cols) != 0) return kStatusFailed;
    const int32_t wx = cols.gapLen, wy = rows.gapLen;
    const bool bigX = 10 * wx > limX;
    const bool bigY = 10 * wy > limY;
    if (!((wx != 0 && bigX) || (wy != 0 && bigY))) return 0;
    int32_t axis = 1;
    // The cut lies half a blank before its position: bottom 100, position 60 and length 20 give
    // 150. Rows are preferred when both blanks are wide and equal.
    int32_t cut = g->box.bottom + rows.gapPos - (wy >> 1);
    if ((bigX && bigY && wx > wy) || !bigY) {
        axis = 0;
        cut = g->box.left + cols.gapPos - (wx >> 1);
    }

    LayoutNode* a = nullptr;
    LayoutNode* b = nullptr;
    for (LayoutNode* l = g->child; l;) {
        LayoutNode* next = l->next;
        const int r = SplitLineAt(tree, &a, &b, l, cut, axis);
        // Stopping early leaves lines in g, and the checks below answer that by putting the moved
        // lines back.
        if (r == kStatusFailed) break;
        // An uncut line that is not attached here stays in g and so causes the undo below.
        if (r == 2 && (a || (b && l->box.left < cut)) && AttachLineToGroup(tree, &b, l) != 0) break;
        l = next;
    }

    if (a == nullptr && b == nullptr) return 0;
    if (a == nullptr || b == nullptr) {
        LayoutNode* part = a ? a : b;
        MoveLinesBack(part, g);
        UpdateGroupBox(g);
        LayoutTree::ReleaseGroup(tree, part);
        return 0;
    }
    bool undo = g->child != nullptr;
    if (!undo) {
        UpdateGroupBox(a);
        UpdateGroupBox(b);
        if (axis == 0) {
            const int32_t nA = static_cast<int32_t>(CountChildren(a));
            const int32_t nB = static_cast<int32_t>(CountChildren(b));
            const int32_t gap = NodeBoxGap(a->box, b->box, 0);
            const int32_t larger = std::max(nA, nB);
            const int32_t smaller = std::min(nA, nB);
            // One side has at most half the lines of a larger side under six, or at most a third
            // otherwise: 5 and 2 or 9 and 3 are lopsided, 9 and 4 are not.
            const bool lopsided = (larger < 6 && 2 * smaller <= larger) || (larger >= 6 && 3 * smaller <= larger);
            if (smaller == 1 && 2 * gap <= wx) {
                undo = true;
            } else if (lopsided) {
                const bool pickA = larger < 6 ? 2 * nA <= nB : 3 * nA <= nB;
                LayoutNode* s = pickA ? a : b;
                ProfileRuns sr;
                if (CharProfileRuns(s, 0, &sr) != 0) return kStatusFailed;
                // A short side no wider than three row pitches is taken as a strip of the same
                // text, not a column: mean run 20 and gap 10 undo the cut up to width 90.
                undo = NodeWidth(s) <= 3 * (sr.meanRun + sr.meanGap) && sr.meanGap != 0;
            }
        }
    }
    if (undo) {
        MoveLinesBack(a, g);
        MoveLinesBack(b, g);
        UpdateGroupBox(g);
        LayoutTree::ReleaseGroup(tree, a);
        LayoutTree::ReleaseGroup(tree, b);
        return 0;
    }
    const uint16_t flow = NodeFlowOrient(g);
    const int32_t cs = NodeCharSize(g);
    for (LayoutNode* part : {a, b}) {
        SetNodeStats(part, flow, 0, 0, 1);
        // With 20 for g, a piece measured at 25 is set back to 20, while 24 is kept.
        if (5 * int32_t{NodeCharSize(part)} > 6 * cs) SetNodeCharSize(part, static_cast<uint16_t>(cs));
    }
    LayoutTree::ReleaseGroup(tree, g);
    return 1;
}

// Looks from first on for a line whose nearest neighbour in the same rows lies beyond a blank
// wider than minGap. The pair already in the slots is passed over, so repeated calls move on. A
// line ending at 100 and one starting at 140 give box left 100 and right 140.
int FindGapPair(LayoutNode* first, int32_t minGap, LayoutNode** slotA, LayoutNode** slotB, BoxRect* box) {
    for (LayoutNode* p = first; p; p = p->next) {
        if (p == *slotA || p == *slotB) continue;
        const int32_t hp = NodeHeight(p);
        LayoutNode* best = nullptr;
        int32_t bestGap = 999, bestOv = 0;
        for (LayoutNode* r = p->next; r; r = r->next) {
            if (r == *slotA || r == *slotB || !NodeBoxOverlapY(p->box, r->box)) continue;
            const int32_t ov = NodeBoxOverlapLength(p->box, r->box, 1);
            const int32_t gap = NodeBoxGap(p->box, r->box, 0);
            if (10 * NodeHeight(r) > 8 * hp && gap < bestGap && 10 * ov > (hp >> 1)) {
                best = r;
                bestGap = gap;
                bestOv = ov;
            }
        }
        if (best && bestGap > minGap && 10 * bestOv > 8 * hp) {
            *slotA = p;
            *slotB = best;
            box->left = std::min(p->box.right, best->box.right);
            box->right = std::max(p->box.left, best->box.left);
            box->top = std::max(p->box.bottom, best->box.bottom);
            box->bottom = std::min(p->box.top, best->box.top);
            return 1;
        }
    }
    return 0;
}

// Handles columns bridged by lines that run across them. Such lines fill the blank in the column
// profile, so SplitGroupAtGap cannot find it until they are set aside in x.
int SplitAtColumnGap(LayoutTree* tree, LayoutNode* g, int16_t third) {
    if (CountChildren(g) < 5) return 0;
    LayoutNode* a = nullptr;
    LayoutNode* b = nullptr;
    LayoutNode* x = nullptr;
    bool moved = false;
    int result = 0;
    for (LayoutNode* q = g->child; q;) {
        BoxRect box{};
        if (!FindGapPair(q, third, &a, &b, &box)) {
            q = q->next;
            continue;
        }
        const int32_t cut = (int32_t{box.left} + box.right) >> 1;
        bool failed = false;
        for (LayoutNode* r = g->child; r;) {
            LayoutNode* next = r->next;
            if (r->box.left <= cut && cut < r->box.right && AttachLineToGroup(tree, &x, r) != 0) {
                failed = true;
                break;
            }
            r = next;
        }
        if (failed) break;
        if (x == nullptr) {
            q = q->next;
            continue;
        }
        // Without this the box would still cover the lines just taken out, and the overlap test
        // would count them.
        UpdateGroupBox(g);
        if (!NodeBoxOverlap(g->box, x->box) && g->child && SplitGroupAtGap(tree, g, third) != 0) {
            SetNodeStats(x, NodeFlowOrient(x), 0, 0, 1);
            return 1;
        }
        // The crossing lines go back to the end of the group.
        LayoutNode* last = g->child;
        while (last && last->next) last = last->next;
        while (x->child) {
            LayoutNode* l = x->child;
            RelinkNode(l, g, last, nullptr);
            last = l;
        }
        NodeBoxUnion(g->box, x->box, &g->box);
        LayoutTree::ReleaseGroup(tree, x);
        x = nullptr;
        moved = true;
        q = q->next;
    }
    // Lines were put back at the tail, out of order, while merging by top needs rising tops.
    if (moved) SortChildrenByTop(g);
    return result;
}

// g keeps the left part of each cut line and *slot gets the right part. Returns 2 if a line cannot
// be cut while *slot is still empty.
int SplitLinesAtColumn(LayoutTree* tree, LayoutNode* g, LayoutNode** slot, int32_t cut, int32_t maxGap) {
    for (LayoutNode* l = g->child; l;) {
        LayoutNode* next = l->next;
        if (!(l->box.left <= cut && cut < l->box.right)) {
            l = next;
            continue;
        }
        LayoutNode* own = g;
        const int r = SplitLineAt(tree, &own, slot, l, cut, 0);
        if (r == kStatusFailed) return kStatusFailed;
        if (r == 2) {
            if (*slot == nullptr) return 2;
            l = next;
            continue;
        }
        // The right part was just put at the head of the slot. Parts closer than maxGap were cut
        // through running text and are joined again.
        LayoutNode* f = (*slot)->child;
        const int32_t gap = std::max(f->box.left, l->box.left) - std::min(f->box.right, l->box.right);
        if (gap < maxGap) {
            MergeChildrenByLeft(f, l);
            UpdateNodeBox(l, 1);
            LayoutTree::ReleaseLine(tree, f);
            if ((*slot)->child == nullptr) {
                LayoutTree::ReleaseGroup(tree, *slot);
                *slot = nullptr;
            } else {
                UpdateGroupBox(*slot);
            }
        }
        l = next;
    }
    return 0;
}

int SplitHeadingOverColumns(LayoutTree* tree, LayoutNode* g) {
    const uint32_t lines = CountChildren(g);
    if (lines < 1 || lines > 2) return 0;
    const uint16_t flow = NodeFlowOrient(g);
    const int32_t reach = 3 * int32_t{NodeCharSize(g)};
    const int32_t half = NodeCharSize(g) >> 1;
    LayoutNode* c1 = nullptr;
    LayoutNode* c2 = nullptr;
    for (LayoutNode* q = tree->firstGroup; q && !c2; q = q->next) {
        if (q == g || NodeFlowOrient(q) != flow || CountChildren(q) < 4) continue;
        if (NodeBoxOverlapClassX(g->box, q->box, 95) != 0 || NodeBoxGap(g->box, q->box, 1) > reach) continue;
        if (c1 == nullptr) {
            c1 = q;
        } else if (NodeBoxOverlapClassY(c1->box, q->box, 90) == 0 || NodeBoxOverlapClassY(q->box, c1->box, 90) == 0) {
            c2 = q;
        }
    }
    if (c1 == nullptr || c2 == nullptr) return 0;
    if (NodeBoxGap(c1->box, c2->box, 0) < half) return 0;
    const int32_t wSum = NodeWidth(c1) + NodeWidth(c2);
    if (NodeWidth(g) < wSum) return 0;
    const int32_t m = std::min(c1->box.left, c2->box.left);
    const int32_t mm = std::max(c1->box.right, c2->box.right);
    // Middle of the space between the columns: 100 to 400 and 440 to 740 give (440 + 400) / 2 =
    // 420.
    const int32_t cut = (std::max(c1->box.left, c2->box.left) + std::min(c1->box.right, c2->box.right)) >> 1;
    LayoutNode* piece = nullptr;
    int result = 0;
    if (SplitLinesAtColumn(tree, g, &piece, cut, half) == kStatusFailed) return kStatusFailed;
    LayoutNode* stop = nullptr;
    if (piece) {
        UpdateGroupBox(g);
        result = 1;
        stop = piece->next;
    }
    for (LayoutNode* x = g; x && x != stop;) {
        if (NodeWidth(x) >= wSum) {
            const int32_t mid = (int32_t{x->box.left} + x->box.right) >> 1;
            int32_t c = 0;
            // An x reaching past the columns is cut just outside their edge, or at its own middle
            // if that lies further out. Columns from 100 to 740 and x from 100 to 800 give mid 450
            // and c 741.
            if (x->box.left < m) c = mid < m - 1 ? mid : m - 1;
            if (x->box.right > mm) c = mid > mm + 1 ? mid : mm + 1;
            if (c != 0) {
                LayoutNode* outer = nullptr;
                if (SplitLinesAtColumn(tree, x, &outer, c, half) == kStatusFailed) return kStatusFailed;
                if (outer) UpdateGroupBox(x);
            }
        }
        x = x->next;
    }
    return result;
}

}  // namespace engine
