/*
 * Turns groups whose flow does not suit their shape, judged by the proportions of their lines or
 * by the blanks between their characters. It also moves a one-line group into a larger group that
 * covers it. Turning boxes and moving lines are left to the shared group operations.
 */
#include <cstdlib>

#include "base/engine_status.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/group_ops.h"
#include "layout/grouping.h"
#include "layout/node_stats.h"

namespace engine {

namespace {

// Widest blank of the profile of a group's characters along an axis (0
// rows, 1 columns). 0 and the length in *gap, or -2 without memory.
int WidestCharGap(const LayoutNode* group, int32_t axis, int32_t* gap) {
    int32_t* profile = nullptr;
    int32_t count = 0;
    if (AllocProfile(group, axis, &profile, &count) != 0) return kStatusFailed;
    AddGrandchildExtents(group, axis, profile, count);
    int32_t pos = -1, len = 0;
    AnalyzeProfileRuns(profile, count, 0, nullptr, nullptr, nullptr, nullptr, &pos, &len);
    std::free(profile);
    *gap = len;
    return 0;
}

// Checks come before changes: each character of the line must be covered in x by some line of
// host. On true, single has been released; on false, both groups are as they were.
bool AbsorbSingleLine(LayoutTree* tree, LayoutNode* single, LayoutNode* host, const BITMAPPTR* image) {
    if (NodeBoxAreaOverlapClass(single->box, host->box, 99, 1) != 0) return false;
    LayoutNode* line = single->child;
    if (line == nullptr) return false;
    for (LayoutNode* c = line->child; c; c = c->next) {
        bool covers = false;
        for (LayoutNode* l = host->child; l && !covers; l = l->next)
            covers = NodeBoxOverlapClassX(c->box, l->box, 90) == 0;
        if (!covers) return false;
    }
    MergeTurnedGroupLines(single, host, image);
    LayoutTree::ReleaseGroup(tree, single);
    // Lines that now share rows are joined before the host's box is computed from them.
    MergeOverlappingLines(tree, host);
    UpdateGroupBox(host);
    return true;
}

}  // namespace

int TurnVerticalGroups(LayoutTree* tree, const BITMAPPTR* image) {
    int turned = 0;
    LayoutNode* g = tree->firstGroup;
    while (g) {
        LayoutNode* next = g->next;
        const uint32_t lines = CountChildren(g);
        bool turn = false;
        if (lines == 0) {
            LayoutTree::ReleaseGroup(tree, g);
            g = next;
            continue;
        }
        if (lines == 1) {
            // A lone line turns when it is more than twice as high as wide: 30 by 70 turns, 30 by
            // 60 does not.
            turn = NodeHeight(g) > 2 * NodeWidth(g);
        } else {
            bool longLine = false;
            for (LayoutNode* l = g->child; l; l = l->next) longLine = longLine || CountChildren(l) >= 3;
            // One line of three or more characters is enough to keep the present flow.
            if (!longLine) {
                for (LayoutNode* l = g->child; l && l->next && !turn; l = l->next)
                    turn = NodeWidth(l) > 2 * NodeHeight(l) || !NodeBoxOverlapX(l->box, l->next->box);
            }
        }
        if (turn) {
            TurnGroup(g, image);
            turned = 1;
        }
        g = next;
    }
    return turned;
}

int TurnByProfileGaps(LayoutTree* tree, int16_t size, const BITMAPPTR* image) {
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        const int32_t cs = NodeCharSize(g);
        if (CountChildren(g) < 2 || 10 * NodeHeight(g) <= 15 * cs || NodeWidth(g) > 10 * cs || cs > size ||
            lineGap(g) != kNotMeasured)
            continue;
        int32_t gx = 0, gy = 0;
        if (WidestCharGap(g, 1, &gx) != 0) return kStatusFailed;
        if (WidestCharGap(g, 0, &gy) != 0) return kStatusFailed;
        // A wider blank between columns than between rows suggests that the text runs down the
        // columns.
        if (gx > gy) TurnGroup(g, image);
    }
    return 0;
}

// Given both groups, it tries that pair and returns the outcome. Otherwise it sweeps the tree and
// returns 1 whether or not a line was absorbed.
int AbsorbCrossingLineGroup(LayoutTree* tree, LayoutNode* single, LayoutNode* host, const BITMAPPTR* image) {
    if (single && host) return AbsorbSingleLine(tree, single, host, image) ? 1 : 0;
    for (LayoutNode* h = tree->firstGroup; h; h = h->next) {
        const int64_t areaH = int64_t{NodeWidth(h)} * NodeHeight(h);
        for (LayoutNode* s = tree->firstGroup; s; s = s->next) {
            if (s == h || CountChildren(s) != 1 || NodeFlowOrient(s) != NodeFlowOrient(h)) continue;
            if (int64_t{NodeWidth(s)} * NodeHeight(s) > areaH || !NodeBoxOverlap(s->box, h->box)) continue;
            // s has one line here, so this drops an h without lines.
            if (CountChildren(s) > CountChildren(h)) continue;
            // s is gone after a join, so the loop must stop before reading s->next.
            if (AbsorbSingleLine(tree, s, h, image)) break;
        }
    }
    return 1;
}

}  // namespace engine
