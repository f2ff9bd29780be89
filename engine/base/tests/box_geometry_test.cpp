/*
 * Pins down the box helpers with small hand-computed boxes: sizes, gaps, overlap classes, pointer
 * sorting and the 16-bit coordinate limits. Edges are inclusive throughout, which is why
 * neighbouring boxes are tested so closely. Gap and class tests list one case per row with the
 * reason printed on failure, while sorting is checked on generated records against properties of
 * the result. The tests share only the helper that builds a box and can run in any order.
 */
#include "base/box_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace engine;

// Line-finder convention: top <= bottom.
BoxRect B(int l, int t, int r, int b) {
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

TEST(BoxGeometryTest, SizesAndAdjacency) {
    // Both edges belong to the box, so columns 0 to 9 make 10 and rows 0 to 4 make 5.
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
    // The gap is the difference of the facing edges, 10 - 9 = 1, so a gap of 1 means no free
    // column in between.
    EXPECT_EQ(BoxGap(a, adjacent, 0), 1);
    // Directly adjacent boxes share no column yet are class 2 at each of these percentages; class
    // 1 needs free space between them, as in the next check.
    for (int16_t pct : {1, 50, 100}) EXPECT_EQ(BoxOverlapClassX(a, adjacent, pct), 2) << pct;
    EXPECT_EQ(BoxOverlapClassX(a, B(20, 0, 25, 4), 50), 1);
}

TEST(BoxGeometryTest, GapsAndRelations) {
    const BoxRect a = B(0, 0, 9, 9);
    // On a separated axis the gap is the later start minus the earlier end: 20 - 9 = 11 and 30 - 9
    // = 21 for the diagonal box. BoxGap answers 999 where BoxGapRelation reports relation 1, and
    // the two agree where it reports 0 or 2. The -3 of the side-by-side case is 2 - 5, because the
    // rows overlap.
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
        // Starts at a value that no case expects, so a call that fails to write the relation is
        // noticed.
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
    // The distance is measured between centres, 15 - 15 = 0 across and 34 - 4 = 30 down. Only the
    // axis along which the boxes are apart gives relation 2.
    EXPECT_EQ(BoxCenterGapRelation(a, b, 0, &relation), 0);
    EXPECT_EQ(relation, 1);
    EXPECT_EQ(BoxCenterGapRelation(a, b, 1, &relation), 30);
    EXPECT_EQ(relation, 2);
    // This box lies inside the first one, and overlapping boxes give -1 and relation 0 whatever
    // their centres.
    EXPECT_EQ(BoxCenterGapRelation(a, B(12, 5, 14, 6), 1, &relation), -1);
    EXPECT_EQ(relation, 0);
}

TEST(BoxGeometryTest, OverlapClasses) {
    const BoxRect wide = B(0, 0, 99, 9);
    const BoxRect narrow = B(80, 0, 109, 9);  // 20 columns shared: 2/3 of narrow, 1/5 of wide
    // The two-sided form needs enough overlap in both boxes, so the order of the arguments does
    // not matter. The one-sided form below looks only at the second box.
    EXPECT_EQ(BoxOverlapClassXBoth(wide, narrow, 50), 2);
    EXPECT_EQ(BoxOverlapClassXBoth(narrow, wide, 50), 2);
    EXPECT_EQ(BoxOverlapClassX(wide, narrow, 50), 0) << "b narrower: enough of b";
    EXPECT_EQ(BoxOverlapClassX(narrow, wide, 50), 2) << "b wider: too little of b";
    EXPECT_EQ(BoxOverlapClassYBoth(B(0, 0, 9, 99), B(0, 80, 9, 109), 50), 2);
    EXPECT_EQ(BoxOverlapClassY(B(0, 0, 9, 99), B(0, 80, 9, 109), 50), 0);

    // The boxes of the percentage cases are 10 x 10. Shifted down by 2 they share 8 of 10 rows, 80
    // %, which passes the default of 78; shifted by 3 they share 70 %, which does not. With strict
    // set, full overlap in one direction is enough, but 7 of 10 in both is not. Disjoint needs an
    // empty row between the boxes.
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

// A record that begins with its box, as the sorted records do.
struct BoxedRecord {
    // The box has to stay the first member, since the sort is also used on pointers to plain
    // boxes.
    BoxRect box;
    int id;
};

TEST(BoxGeometryTest, QuickSortPtrsByAxisSortsPointers) {
    // The fixed seed repeats the same 200 inputs on each run, so a failure can be reproduced.
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + static_cast<int>(rng() % 40);
        std::vector<BoxedRecord> comps(n);
        std::vector<BoxedRecord*> items(n);
        for (int i = 0; i < n; ++i) {
            comps[i] = BoxedRecord{};
            // Keys come from only 30 values, so longer lists contain duplicates, and left edges
            // can be negative.
            comps[i].box = B(static_cast<int>(rng() % 30) - 10, static_cast<int>(rng() % 30), 40, 40);
            items[i] = &comps[i];
        }
        const int axis = round % 2;
        QuickSortPtrsByAxis(items.data(), 0, n - 1, static_cast<int16_t>(axis));
        auto key = [axis](const BoxedRecord* c) { return axis == 0 ? c->box.left : c->box.top; };
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                                   [&](const BoxedRecord* a, const BoxedRecord* b) { return key(a) < key(b); }));
        // Sorted by address, the pointers must match the records in array order, which shows that
        // none was lost or doubled. The order among equal keys is left open.
        std::vector<BoxedRecord*> sortedPtrs = items;
        std::sort(sortedPtrs.begin(), sortedPtrs.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(sortedPtrs[i], &comps[i]) << "a permutation of the input";
    }
    std::vector<BoxRect> boxes{B(5, 0, 6, 0), B(1, 0, 2, 0)};
    std::vector<BoxRect*> ptrs{&boxes[0], &boxes[1]};
    // The last index is inclusive, so 0 and 1 cover both boxes.
    QuickSortPtrsByAxis(ptrs.data(), 0, 1, 3);  // unknown axis: unchanged
    EXPECT_EQ(ptrs[0], &boxes[0]);
    QuickSortPtrsByAxis(ptrs.data(), 0, 1, 0);
    EXPECT_EQ(ptrs[0], &boxes[1]);
}

TEST(BoxGeometryTest, BoxesBeyond16BitsAreRefused) {
    EXPECT_TRUE(FitsBoxCoordinates(32767, 1));
    EXPECT_FALSE(FitsBoxCoordinates(32768, 10));
    EXPECT_FALSE(FitsBoxCoordinates(10, 40000));
    // Sizes start at 1; an empty width is refused just like one above 32767.
    EXPECT_FALSE(FitsBoxCoordinates(0, 10));
    BoxRect out = B(1, 2, 3, 4);
    EXPECT_FALSE(MakeBoxRect(0, 0, 32768, 0, &out));
    // A refused box must not touch the output, so the right edge from the set-up is still there.
    EXPECT_EQ(out.right, 3);
    // Negative coordinates are accepted, and 32767 is the largest edge that fits.
    EXPECT_TRUE(MakeBoxRect(-5, 0, 32767, 10, &out));
    EXPECT_EQ(out.right, 32767);
}

}  // namespace
