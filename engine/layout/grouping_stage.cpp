/*
 * Loose lines of the tree's first group are collected into groups by nearness and like height, and
 * these groups then pass through a fixed chain of refinements. GetGroup drives this: it derives
 * one character size from the lines, scales the distance limits of FormLineGroups with it and
 * hands it on to GroupTextLines. The first group is used up on the way, as its lines are relinked
 * into the new groups, so PageCharSize has to run before the grouping. Distances are compared in
 * tenths, which keeps the arithmetic in integers.
 */
#include <algorithm>

#include "base/engine_status.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/group_ops.h"
#include "layout/grouping.h"
#include "layout/node_stats.h"

namespace engine {

namespace {

// Mean of the line sizes of the group that are at most `bound`; 0 without any.
int32_t MeanLineSize(const LayoutNode* group, int32_t bound) {
    int64_t sum = 0;
    int32_t n = 0;
    for (const LayoutNode* l = group->child; l; l = l->next) {
        const int32_t s = NodeCharSize(l);
        if (s > bound) continue;
        sum += s;
        ++n;
    }
    return n ? static_cast<int32_t>(sum / n) : 0;
}

}  // namespace

// The second mean keeps a few large lines from raising the size: 10, 12 and 40 give 62 / 3 = 20,
// the bound becomes 30, and 22 / 2 = 11 is returned.
int32_t PageCharSize(const LayoutTree* tree) {
    if (tree == nullptr || tree->firstGroup == nullptr) return 0;
    const int32_t first = MeanLineSize(tree->firstGroup, 200);
    return MeanLineSize(tree->firstGroup, (3 * first) >> 1);
}

int16_t GetGroup(LayoutTree* tree, int16_t flow, int16_t language, BITMAPPTR image) {
    if (tree == nullptr) return kStatusFailed;
    if (tree->firstGroup == nullptr) return 0;
    const int32_t size = PageCharSize(tree);
    if (size == 0) return kStatusNotFound;
    const auto s = static_cast<int16_t>(size);
    if (FormLineGroups(tree, s, s) == kStatusFailed) return kStatusFailed;
    GroupTextLines(tree, flow, language, s, s, image);
    return 0;
}

int FormLineGroups(LayoutTree* tree, int16_t sizeV, int16_t sizeH) {
    if (tree == nullptr || tree->firstGroup == nullptr) return 0;
    // 14 means 1.4 character sizes, because the limit is compared with ten times a line height.
    const int32_t limitV = 14 * int32_t{sizeV};
    const int32_t limitH = 14 * int32_t{sizeH};
    LayoutNode* const source = tree->firstGroup;
    for (;;) {
        // Every line is grouped: the pool holds a node for each line's group.
        if (source->child == nullptr) {
            LayoutTree::ReleaseGroup(tree, source);
            return 0;
        }
        // The first line still in the source starts a group and gives it its box; the new group is
        // linked directly behind the source, ahead of those made earlier.
        LayoutNode* seed = source->child;
        LayoutNode* group = LayoutTree::InsertGroup(tree, source, source->next, seed->box, seed->boxValue);
        if (group == nullptr) {
            while (source->next) LayoutTree::ReleaseGroup(tree, source->next);
            return kStatusFailed;
        }
        RelinkNode(seed, group, nullptr, nullptr);
        LayoutNode* last = seed;
        SetNodeStats(group, NodeFlowOrient(seed), 0, 0, 0);
        JoinNearLines(tree, source, group, &last, seed, limitV, limitH);
        // Joined lines are appended after `last`, so this walk reaches them too and uses them as
        // references; the group grows until no line left in the source is near a member.
        for (LayoutNode* r = group->child; r; r = r->next) JoinNearLines(tree, source, group, &last, r, limitV, limitH);
        SetNodeStats(group, NodeFlowOrient(group), 0, 0, 1);
    }
}

int JoinNearLines(LayoutTree*, LayoutNode* source, LayoutNode* group, LayoutNode** last, LayoutNode* reference,
                  int32_t limitV, int32_t limitH) {
    if (source == nullptr || group == nullptr || group->child == nullptr || reference == nullptr) return 0;
    const uint16_t flow = NodeFlowOrient(reference);
    const int32_t limit = flow == 0 ? limitH : limitV;
    const int32_t h0 = NodeHeight(group->child);
    // Gap limits in tenths of a pixel, tighter for large first lines. With size 20 the limit is
    // 280: a height of 20 allows gaps of 30 stacked and 10 beside, 30 allows 27 and 21, and 60
    // allows 30 and 18.
    int32_t stackedLimit = 15 * h0;
    int32_t besideLimit = 5 * h0;
    if (10 * h0 > 2 * limit) {
        stackedLimit = 5 * h0;
        besideLimit = 3 * h0;
    } else if (10 * h0 > limit) {
        stackedLimit = 9 * h0;
        besideLimit = 7 * h0;
    }
    int moved = 0;
    LayoutNode* c = source->child;
    while (c) {
        LayoutNode* next = c->next;
        if (NodeFlowOrient(c) != flow || c == reference) {
            c = next;
            continue;
        }
        const int32_t hr = NodeHeight(reference);
        const int32_t hc = NodeHeight(c);
        const int32_t hmax = std::max(hr, hc);
        const int32_t hmin = std::min(hr, hc);
        // Heights may differ by a factor of 1.5 at most: 20 and 30 can join, 20 and 31 can't.
        if (10 * hmax > 15 * hmin || 10 * hmin < 5 * hmax) {
            c = next;
            continue;
        }
        bool join = false;
        if (NodeBoxOverlapX(c->box, reference->box) && NodeBoxOverlapClassY(c->box, reference->box, 5) != 0) {
            join = 10 * NodeBoxGap(c->box, reference->box, 1) <= stackedLimit;
        } else if (NodeBoxOverlapY(c->box, reference->box) && NodeBoxOverlapClassX(c->box, reference->box, 5) != 0 &&
                   10 * NodeBoxOverlapLength(c->box, reference->box, 1) >= 7 * hmax &&
                   10 * NodeBoxGap(c->box, reference->box, 0) <= besideLimit) {
            join = true;
        }
        if (join) {
            RelinkNode(c, group, *last, nullptr);
            NodeBoxUnion(group->box, c->box, &group->box);
            *last = c;
            moved = 1;
        }
        c = next;
    }
    return moved;
}

int16_t GroupTextLines(LayoutTree* tree, int16_t flow, int16_t language, int16_t sizeA, int16_t sizeB,
                       BITMAPPTR image) {
    const int16_t size = std::max(sizeA, sizeB);
    if (tree == nullptr || tree->firstGroup == nullptr) return 0;
    if (flow == 0) {
        TurnVerticalGroups(tree, &image);
        TurnByProfileGaps(tree, size, &image);
        AbsorbCrossingLineGroup(tree, nullptr, nullptr, &image);
    }
    SortGroupsByArea(tree, 1);
    JoinOneRowGroupLines(tree, size);
    AbsorbOverlappedGroups(tree, size, &image);
    // A merge enlarges boxes, which can bring new overlaps, so absorption runs again after one.
    if (MergeNeighbourGroups(tree, size, &image)) AbsorbOverlappedGroups(tree, size, &image);
    SplitGroups(tree, size);
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) MergeOverlappingLines(tree, g);
    DropNonTextGroups(tree, language, sizeA, sizeB, &image);
    return 0;
}

}  // namespace engine
