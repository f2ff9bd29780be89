#include "base/box_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "layout/line_records.h"

namespace {

using namespace engine;

// Line-finder convention: top <= bottom.
BoxRect B(int l, int t, int r, int b) {
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

TEST(BoxGeometryTest, SizesAndAdjacency) {
    const BoxRect a = B(0, 0, 9, 4);
    EXPECT_EQ(BoxWidth(a), 10);
    EXPECT_EQ(BoxHeight(a), 5);
    EXPECT_EQ(BoxArea(a), 50);

    const BoxRect shared = B(9, 0, 15, 4);  // a.right == b.left
    EXPECT_EQ(BoxOverlapX(a, shared), 1);
    EXPECT_EQ(BoxOverlapLength(a, shared, 0), 1);

    const BoxRect adjacent = B(10, 0, 15, 4);  // a.right + 1 == b.left
    EXPECT_EQ(BoxOverlapX(a, adjacent), 0);
    EXPECT_EQ(BoxOverlapLength(a, adjacent, 0), 0);
    EXPECT_EQ(BoxGap(a, adjacent, 0), 1);
    for (int16_t pct : {1, 50, 100}) EXPECT_EQ(BoxOverlapClassX(a, adjacent, pct), 2) << pct;
    EXPECT_EQ(BoxOverlapClassX(a, B(20, 0, 25, 4), 50), 1);
}

TEST(BoxGeometryTest, GapsAndRelations) {
    const BoxRect a = B(0, 0, 9, 9);
    struct Case {
        const char* reason;
        BoxRect b;
        int16_t axis;
        int32_t gap, relationGap, relation;
    } cases[] = {
        {"overlapping, axis 0", B(5, 5, 20, 20), 0, -1, -1, 0},
        {"overlapping, axis 1", B(5, 5, 20, 20), 1, -1, -1, 0},
        {"diagonal, axis 0", B(20, 30, 25, 35), 0, 999, 11, 1},
        {"diagonal, axis 1", B(20, 30, 25, 35), 1, 999, 21, 1},
        {"side by side, axis 0", B(15, 2, 20, 5), 0, 6, 6, 2},
        {"side by side, axis 1", B(15, 2, 20, 5), 1, 999, -3, 1},
        {"below, axis 1", B(2, 14, 5, 20), 1, 5, 5, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoxGap(a, c.b, c.axis), c.gap) << c.reason;
        int32_t relation = -5;
        EXPECT_EQ(BoxGapRelation(a, c.b, c.axis, &relation), c.relationGap) << c.reason;
        EXPECT_EQ(relation, c.relation) << c.reason;
        EXPECT_EQ(BoxGapRelation(a, c.b, c.axis, nullptr), c.relationGap) << c.reason;
    }
    EXPECT_EQ(BoxGapBelow(a, B(0, 15, 9, 20)), 6);
}

TEST(BoxGeometryTest, CenterGapRelation) {
    // Centred on one column, one above the other, different widths.
    const BoxRect a = B(10, 0, 20, 9);   // centre x 15, y 4
    const BoxRect b = B(5, 30, 25, 39);  // centre x 15, y 34
    int32_t relation = -1;
    EXPECT_EQ(BoxCenterGapRelation(a, b, 0, &relation), 0);
    EXPECT_EQ(relation, 1);
    EXPECT_EQ(BoxCenterGapRelation(a, b, 1, &relation), 30);
    EXPECT_EQ(relation, 2);
    EXPECT_EQ(BoxCenterGapRelation(a, B(12, 5, 14, 6), 1, &relation), -1);
    EXPECT_EQ(relation, 0);
}

TEST(BoxGeometryTest, OverlapClasses) {
    const BoxRect wide = B(0, 0, 99, 9);
    const BoxRect narrow = B(80, 0, 109, 9);  // 20 columns shared: 2/3 of narrow, 1/5 of wide
    EXPECT_EQ(BoxOverlapClassXBoth(wide, narrow, 50), 2);
    EXPECT_EQ(BoxOverlapClassXBoth(narrow, wide, 50), 2);
    EXPECT_EQ(BoxOverlapClassX(wide, narrow, 50), 0) << "b narrower: enough of b";
    EXPECT_EQ(BoxOverlapClassX(narrow, wide, 50), 2) << "b wider: too little of b";
    EXPECT_EQ(BoxOverlapClassYBoth(B(0, 0, 9, 99), B(0, 80, 9, 109), 50), 2);
    EXPECT_EQ(BoxOverlapClassY(B(0, 0, 9, 99), B(0, 80, 9, 109), 50), 0);

    struct Case {
        const char* reason;
        BoxRect a, b;
        int16_t pct;
        int32_t strict;
        int16_t expected;
    } cases[] = {
        {"contained is 0 even at 100", B(0, 0, 99, 99), B(10, 10, 20, 20), 100, 1, 0},
        {"disjoint", B(0, 0, 9, 9), B(0, 11, 9, 20), 50, 0, 1},
        {"touching is not disjoint", B(0, 0, 9, 9), B(0, 10, 9, 20), 50, 0, 2},
        {"pct 0 acts as 78: 80 % overlap", B(0, 0, 9, 9), B(0, 2, 9, 11), 0, 0, 0},
        {"pct 0 acts as 78: 70 % overlap", B(0, 0, 9, 9), B(0, 3, 9, 12), 0, 0, 2},
        {"strict: full width overlap is enough", B(0, 0, 9, 9), B(0, 3, 9, 12), 78, 1, 0},
        {"strict: below in width and height", B(0, 0, 9, 9), B(3, 3, 12, 12), 78, 1, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(BoxAreaOverlapClass(c.a, c.b, c.pct, c.strict), c.expected) << c.reason;
}

// Builds a work area's line list (or a chain) with the given keys.
struct LineList {
    explicit LineList(const std::vector<std::pair<int, int>>& topsAndLefts) : lines(topsAndLefts.size()) {
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i] = LineChain{};
            lines[i].box =
                B(topsAndLefts[i].second, topsAndLefts[i].first, topsAndLefts[i].second + 5, topsAndLefts[i].first + 5);
            lines[i].prev = i ? &lines[i - 1] : nullptr;
            lines[i].next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
        }
        work = LineWorkArea{};
        work.lines = lines.empty() ? nullptr : &lines[0];
    }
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
        EXPECT_EQ(v.size(), lines.size());
        return v;
    }
    std::vector<LineChain> lines;
    LineWorkArea work;
};

TEST(BoxGeometryTest, QuickSortListByTopSortsAndKeepsTheListLinked) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::pair<int, int>> keys;
        for (int i = 0, n = 1 + static_cast<int>(rng() % 30); i < n; ++i) {
            keys.push_back({static_cast<int>(rng() % 20) - 5, static_cast<int>(rng() % 50)});
        }
        LineList list(keys);
        list.Sort();
        const auto order = list.Order();
        for (size_t i = 1; i < order.size(); ++i) ASSERT_LE(order[i - 1]->box.top, order[i]->box.top) << round;
    }
}

TEST(BoxGeometryTest, QuickSortListByTopEqualTops) {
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

TEST(BoxGeometryTest, QuickSortListByAxisSortsAChain) {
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
    c[0].box = B(9, 0, 9, 0);
    c[1].box = B(1, 0, 1, 0);
    c[0].nextInLine = &c[1];
    c[1].prevInLine = &c[0];
    LineChain line{};
    line.first = &c[0];
    QuickSortListByAxis(&c[0], &c[1], 0, 1, 2, 2, &line);
    EXPECT_EQ(line.first, &c[0]);
}

TEST(BoxGeometryTest, QuickSortPtrsByAxisSortsPointers) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + static_cast<int>(rng() % 40);
        std::vector<LineComponent> comps(n);
        std::vector<LineComponent*> items(n);
        for (int i = 0; i < n; ++i) {
            comps[i] = LineComponent{};
            comps[i].box = B(static_cast<int>(rng() % 30) - 10, static_cast<int>(rng() % 30), 40, 40);
            items[i] = &comps[i];
        }
        const int axis = round % 2;
        QuickSortPtrsByAxis(items.data(), 0, n - 1, static_cast<int16_t>(axis));
        auto key = [axis](const LineComponent* c) { return axis == 0 ? c->box.left : c->box.top; };
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                                   [&](const LineComponent* a, const LineComponent* b) { return key(a) < key(b); }));
        std::vector<LineComponent*> sortedPtrs = items;
        std::sort(sortedPtrs.begin(), sortedPtrs.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(sortedPtrs[i], &comps[i]) << "a permutation of the input";
    }
    std::vector<BoxRect> boxes{B(5, 0, 6, 0), B(1, 0, 2, 0)};
    std::vector<BoxRect*> ptrs{&boxes[0], &boxes[1]};
    QuickSortPtrsByAxis(ptrs.data(), 0, 1, 3);  // unknown axis: unchanged
    EXPECT_EQ(ptrs[0], &boxes[0]);
    QuickSortPtrsByAxis(ptrs.data(), 0, 1, 0);
    EXPECT_EQ(ptrs[0], &boxes[1]);
}

TEST(BoxGeometryTest, BoxesBeyond16BitsAreRefused) {
    EXPECT_TRUE(FitsBoxCoordinates(32767, 1));
    EXPECT_FALSE(FitsBoxCoordinates(32768, 10));
    EXPECT_FALSE(FitsBoxCoordinates(10, 40000));
    EXPECT_FALSE(FitsBoxCoordinates(0, 10));
    BoxRect out = B(1, 2, 3, 4);
    EXPECT_FALSE(MakeBoxRect(0, 0, 32768, 0, &out));
    EXPECT_EQ(out.right, 3);
    EXPECT_TRUE(MakeBoxRect(-5, 0, 32767, 10, &out));
    EXPECT_EQ(out.right, 32767);
}

}  // namespace
