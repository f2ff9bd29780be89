/*
 * Checks the measures taken from line and component records and the two quicksorts that reorder
 * them. The sorts relink nodes in place: lines hang on a work area's lines pointer and components
 * on a line's first pointer, and both are linked in two directions. Random lists with fixed seeds
 * are sorted, then walked from the head to see that keys never fall, back links agree and no node
 * is lost.
 */
#include "layout/line_records.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using namespace engine;

// Line-finder convention: top <= bottom.
BoxRect B(int l, int t, int r, int b) {
    // The casts are needed because brace initialisation refuses to narrow an int to int16_t.
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

TEST(LineRecordsTest, LineMeasures) {
    LineChain line{};
    line.box = BoxRect{10, 5, 39, 14};  // 30 wide, 10 high
    line.bodyHeight = 6;
    line.ascent = 3;
    line.descent = 2;
    EXPECT_EQ(LineCharSize(line), 11);
    struct Case {
        int16_t flow;
        int32_t length;
    } cases[] = {{0, 30}, {1, 10}, {4, 10}};
    // Both edges belong to the box: 39 - 10 + 1 = 30 across and 14 - 5 + 1 = 10 down. The length
    // follows the flow, while the height stays vertical.
    for (const auto& c : cases) {
        line.flow = c.flow;
        EXPECT_EQ(LineLength(line), c.length) << c.flow;
        EXPECT_EQ(LineHeight(line), 10) << c.flow;
    }
}

TEST(LineRecordsTest, BandHeightOfAFreshComponentIsBoxHeightMinusOne) {
    LineComponent c{};
    c.box = BoxRect{0, 20, 5, 31};
    c.bandTop = c.box.top;
    c.bandBottom = c.box.bottom;
    // 31 - 20 = 11, although the box covers 12 rows with both edges counted.
    EXPECT_EQ(BandHeight(c), 11);
}

TEST(LineRecordsTest, PoolAndStatsLayout) {
    EXPECT_LE(sizeof(LineComponent) * kLineComponentPoolCount, static_cast<size_t>(kLineComponentPoolBytes));
    CompSizeStats stats{};
    EXPECT_GE(stats.size(), 402u);
    // An offset of 99 reaches index 401, so the table above needs at least 402 entries.
    EXPECT_EQ(kCompHeightSumBase + 99, 401);
}

// Builds a work area's line list (or a chain) with the given keys.
struct LineList {
    // The vector gets its full size at once, since the links point into it and would dangle if it
    // grew later.
    explicit LineList(const std::vector<std::pair<int, int>>& topsAndLefts) : lines(topsAndLefts.size()) {
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i] = LineChain{};
            // Keys hold top before left while B takes left first, hence the swapped members.
            lines[i].box =
                B(topsAndLefts[i].second, topsAndLefts[i].first, topsAndLefts[i].second + 5, topsAndLefts[i].first + 5);
            lines[i].prev = i ? &lines[i - 1] : nullptr;
            lines[i].next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
        }
        work = LineWorkArea{};
        work.lines = lines.empty() ? nullptr : &lines[0];
    }
    // Needs at least one line; the range ends at n - 1, inclusive.
    void Sort() {
        const int n = static_cast<int>(lines.size());
        QuickSortListByTop(&work, &lines[0], &lines[n - 1], 0, n - 1, n);
    }
    std::vector<const LineChain*> Order() const {
        std::vector<const LineChain*> v;
        const LineChain* prev = nullptr;
        for (const LineChain* l = work.lines; l; l = l->next) {
            EXPECT_EQ(l->prev, prev);
            prev = l;
            v.push_back(l);
        }
        // Catches lines dropped from the chain, which the link checks alone would not notice.
        EXPECT_EQ(v.size(), lines.size());
        return v;
    }
    std::vector<LineChain> lines;
    LineWorkArea work;
};

TEST(LineRecordsTest, QuickSortListByTopSortsAndKeepsTheListLinked) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::pair<int, int>> keys;
        for (int i = 0, n = 1 + static_cast<int>(rng() % 30); i < n; ++i) {
            // Tops run from -5 to 14, so lists of up to 30 lines hold negative and often equal
            // keys.
            keys.push_back({static_cast<int>(rng() % 20) - 5, static_cast<int>(rng() % 50)});
        }
        LineList list(keys);
        list.Sort();
        const auto order = list.Order();
        for (size_t i = 1; i < order.size(); ++i) ASSERT_LE(order[i - 1]->box.top, order[i]->box.top) << round;
    }
}

// With equal tops, the line further left must end up first in these pairs, whichever way they
// start.
TEST(LineRecordsTest, QuickSortListByTopEqualTops) {
    {
        LineList list({{5, 10}, {5, 30}});  // left-scan line already further left: stays
        list.Sort();
        EXPECT_EQ(list.Order(), (std::vector<const LineChain*>{&list.lines[0], &list.lines[1]}));
    }
    {
        LineList list({{5, 30}, {5, 10}});  // otherwise exchanged
        list.Sort();
        EXPECT_EQ(list.Order(), (std::vector<const LineChain*>{&list.lines[1], &list.lines[0]}));
    }
    {
        LineList list({{7, 1}});
        list.Sort();
        EXPECT_EQ(list.work.lines, &list.lines[0]);
        QuickSortListByTop(&list.work, &list.lines[0], &list.lines[0], 3, 1, 1);  // lo >= hi
        EXPECT_EQ(list.work.lines, &list.lines[0]);
    }
}

TEST(LineRecordsTest, QuickSortListByAxisSortsAChain) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        const int axis = round % 2;
        const int n = 1 + static_cast<int>(rng() % 25);
        std::vector<LineComponent> comps(n);
        LineChain line{};
        for (int i = 0; i < n; ++i) {
            comps[i] = LineComponent{};
            comps[i].box = B(static_cast<int>(rng() % 40), static_cast<int>(rng() % 40), 50, 50);
            comps[i].prevInLine = i ? &comps[i - 1] : nullptr;
            comps[i].nextInLine = i + 1 < n ? &comps[i + 1] : nullptr;
        }
        // The sort must move this head whenever another component turns out smallest.
        line.first = &comps[0];
        QuickSortListByAxis(&comps[0], &comps[n - 1], 0, n - 1, static_cast<int16_t>(axis), n, &line);
        int count = 0;
        const LineComponent* prev = nullptr;
        for (const LineComponent* c = line.first; c; c = c->nextInLine, ++count) {
            ASSERT_EQ(c->prevInLine, prev);
            if (prev) {
                const int a = axis == 0 ? prev->box.left : prev->box.top;
                const int b = axis == 0 ? c->box.left : c->box.top;
                ASSERT_LE(a, b) << round;
            }
            prev = c;
        }
        EXPECT_EQ(count, n);
    }
    // An axis other than 0 or 1 changes nothing.
    LineComponent c[2]{};
    // The lefts 9 and 1 are out of order, so a sort by axis 0 would exchange them and move the
    // head.
    c[0].box = B(9, 0, 9, 0);
    c[1].box = B(1, 0, 1, 0);
    c[0].nextInLine = &c[1];
    c[1].prevInLine = &c[0];
    LineChain line{};
    line.first = &c[0];
    QuickSortListByAxis(&c[0], &c[1], 0, 1, 2, 2, &line);
    EXPECT_EQ(line.first, &c[0]);
}

}  // namespace
