/*
 * Counts, over the lines of a group that touch an edge strip, how many have a gap at each position
 * along the line, and takes the longest steady stretch of that count as the gutter. Horizontal and
 * vertical lines are counted apart, each orientation in its own GapSide. The first stretch gives a
 * cut; lines that do not reach across it leave the counts, and the search is repeated with the new
 * mean size. Splitting comes last, and one orientation with enough support lets both go on.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/data_file.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

// Long lines reaching the left or right edge strip of the page that swallowed
// a narrow column along that edge (a side column, marginal notes) are split
// at the gutter their gaps share.
namespace engine::cjk {
namespace {

struct GapFree {
    void operator()(void* p) const { std::free(p); }
};

constexpr int32_t kEdgeStrip = 20;

// The counters of one orientation.
struct GapSide {
    int32_t taken = 0, sizeSum = 0;
    int16_t leftCount = 0, otherCount = 0;
    int32_t length = 0, start = 0, level = 0;
    int32_t rightStrip = 0, middle = 0, cut = 0;
    int32_t* histogram = nullptr;
    // A start of 0 stands for no run, which is what FindGapRun leaves when nothing qualifies.
    bool Rerun(int32_t bins) {
        FindGapRun(histogram, bins, taken, sizeSum, &length, &start, &level);
        return start != 0;
    }
    int32_t Cut() const { return start != 0 ? start + (length >> 1) : 0; }
};

}  // namespace

// A run opens at a nonzero bin and lasts while the bins stay at or above its first value. The bin
// that ends it opens no new one, and a run still open at the last bin is not recorded. For one
// line of size 4 the bins 0 3 3 5 3 1 give start 1 and length 4, as 40 > 32, and level 14 / 4 = 3,
// because the peak 5 fills only one of the four bins.
int FindGapRun(const int32_t* h, int32_t binCount, int32_t lineCount, int32_t sizeSum, int32_t* length, int32_t* start,
               int32_t* level) {
    *length = *start = *level = 0;
    // With a size sum of 0 the length test below would accept a run of any length.
    if (lineCount == 0 || sizeSum == 0) return 0;
    int result = 0;
    bool open = false;
    int32_t f = 0, len = 0, st = 0, peak = 0, peakCount = 0;
    int64_t sum = 0;
    for (int32_t x = 0; x < binCount; ++x) {
        const int32_t v = h[x];
        if (!open) {
            if (v != 0 && v >= *level) {
                open = true;
                f = peak = v;
                sum = v;
                len = 1;
                st = x;
                peakCount = 1;
            }
            continue;
        }
        if (v != 0 && v >= f) {
            ++len;
            sum += v;
            if (v > peak) {
                peak = v;
                peakCount = 1;
            } else if (v == peak) {
                ++peakCount;
            }
            continue;
        }
        open = false;
        if (len > *length && int64_t{10} * len * lineCount > int64_t{8} * sizeSum) {
            *length = len;
            *start = st;
            *level = 2 * peakCount > len ? peak : static_cast<int32_t>(sum / len);
            result = 1;
        }
    }
    return result;
}

int SplitLinesAtColumnGaps(LayoutTree* tree, LayoutNode* group, int32_t W, int32_t H) {
    if (group == nullptr || W <= 0 || H <= 0) return 0;
    const int32_t bins = std::max(W, H);
    const auto bytes = static_cast<int32_t>(std::min<int64_t>(int64_t{bins} * 4, INT32_MAX));
    std::unique_ptr<int32_t, GapFree> first(static_cast<int32_t*>(ZeroAlloc(0, bytes)));
    if (!first) return 0;
    std::unique_ptr<int32_t, GapFree> second(static_cast<int32_t*>(ZeroAlloc(0, bytes)));
    if (!second) return 0;
    GapSide side[2];
    side[0].histogram = first.get();
    side[1].histogram = second.get();
    // Edges are inclusive: for W = 1000 the strips are columns 0 to 20 and 979 to 999.
    side[0].rightStrip = W - 21;
    side[1].rightStrip = H - 21;
    side[0].middle = W >> 1;
    side[1].middle = H >> 1;
    auto orientOf = [](const LayoutNode* l) { return NodeFlowOrient(l) == kFlowVertical ? 1 : 0; };
    auto taken = [&](const LayoutNode* l) {
        const uint16_t o = NodeFlowOrient(l);
        if (o != kFlowHorizontal && o != kFlowVertical) return false;
        return (l->box.left <= kEdgeStrip || l->box.right >= side[orientOf(l)].rightStrip) && CountChildren(l) >= 2 &&
               NodeWidth(l) > 15;
    };
    for (LayoutNode* l = group->child; l; l = l->next) {
        if (!taken(l)) continue;
        GapSide& g = side[orientOf(l)];
        SetNodeCharSize(l, static_cast<uint16_t>(CalcLineCharSize(l)));
        ++g.taken;
        g.sizeSum += NodeCharSize(l);
        if (l->box.left < kEdgeStrip)
            ++g.leftCount;
        else
            ++g.otherCount;
        int32_t reach = l->child->box.right;
        // reach is the rightmost edge so far, so a character lying under a wider earlier one opens
        // no false gap; reach 10 and a next left edge of 15 raise bins 11 to 14.
        for (const LayoutNode* n = l->child->next; n; n = n->next) {
            if (reach <= n->box.left)
                for (int32_t x = std::max(0, reach + 1); x < std::min<int32_t>(n->box.left, bins); ++x)
                    ++g.histogram[x];
            reach = std::max<int32_t>(reach, n->box.right);
        }
    }
    if (side[0].taken == 0 && side[1].taken == 0) return 0;
    const bool any0 = side[0].Rerun(bins), any1 = side[1].Rerun(bins);
    if (!any0 && !any1) return 0;
    for (GapSide& g : side) g.cut = g.Cut();
    bool dropped = false;
    for (LayoutNode* l = group->child; l; l = l->next) {
        if (!taken(l)) continue;
        GapSide& g = side[orientOf(l)];
        if (g.start == 0 || (l->box.right >= g.cut && l->box.left <= g.cut)) continue;
        --g.taken;
        g.sizeSum -= NodeCharSize(l);
        if (l->box.right < g.cut)
            --g.leftCount;
        else
            --g.otherCount;
        dropped = true;
    }
    if (dropped) {
        // The histogram keeps the gaps of the dropped lines; what changes is the mean size that a
        // run's length is tested against.
        const bool again0 = side[0].Rerun(bins), again1 = side[1].Rerun(bins);
        if (!again0 && !again1) return 0;
    }
    bool leftSide[2];
    bool proceed = false;
    for (int o = 0; o < 2; ++o) {
        leftSide[o] = side[o].cut < side[o].middle;
        const int32_t c = leftSide[o] ? side[o].leftCount : side[o].otherCount;
        // The gutter must be shared: with 10 lines counted on its side the level has to reach 7,
        // and with none at least 1.
        if (side[o].taken > 0 && 10 * side[o].level >= std::max(10, 7 * c)) proceed = true;
    }
    if (!proceed) return 0;
    int32_t threshold[2];
    for (int o = 0; o < 2; ++o) {
        side[o].cut = side[o].Cut();
        threshold[o] = side[o].taken > 0 ? 8 * (side[o].sizeSum / side[o].taken) : (o == 0 ? W : H);
    }
    for (LayoutNode* l = group->child; l; l = l->next) {
        if (!taken(l)) continue;
        const int o = orientOf(l);
        const GapSide& g = side[o];
        if (g.start == 0) continue;
        const int32_t width = NodeWidth(l), quarter = width >> 2;
        if (leftSide[o]) {
            if (l->box.right < g.cut || l->box.left > kEdgeStrip) continue;
            if (width > 5 * g.length && g.cut > l->box.left + quarter) continue;
        } else {
            if (l->box.left > g.cut || l->box.right < g.rightStrip) continue;
            if (width > 5 * g.length && g.cut < l->box.right - quarter) continue;
        }
        SplitLineAtGap(tree, group, l, g.start, g.cut, threshold[o]);
    }
    // 1 says that a gutter passed the tests, even if no line was split.
    return 1;
}

}  // namespace engine::cjk
