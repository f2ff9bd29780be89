/*
 * Checks box functions that take top as the larger edge, first against their line-finder
 * counterparts and then against worked values. The random test flips each pair of boxes vertically
 * and expects the same answers from both families, so an error common to both can show only in the
 * fixed cases. The last test works on layout nodes, whose flow value decides whether a box is
 * turned between the page frame and the frame of a vertical node before it is compared.
 */
#include "base/node_box_geometry.h"

#include <gtest/gtest.h>

#include <random>

#include "base/box_geometry.h"
#include "base/node_ops.h"
#include "base/tests/tree_fixture.h"

namespace {

using namespace engine;
using testtree::Box;  // node convention: top >= bottom
using testtree::BoxText;

// The same box in the line-finder convention for an image of height h.
BoxRect Flip(BoxRect b, int h) {
    // Mirroring swaps which edge is larger: with h 600, top 9 and bottom 0 become 590 and 599, and
    // both edge rows still belong to the box.
    return BoxRect{b.left, static_cast<int16_t>(h - 1 - b.top), b.right, static_cast<int16_t>(h - 1 - b.bottom)};
}

TEST(NodeBoxGeometryTest, AgreesWithBoxGeometryUnderVerticalFlip) {
    constexpr int kHeight = 600;
    std::mt19937 rng(2024);
    auto randomBox = [&] {
        const int l = static_cast<int>(rng() % 200), b = static_cast<int>(rng() % 200);
        return Box(l, b + static_cast<int>(rng() % 60), l + static_cast<int>(rng() % 60), b);
    };
    for (int i = 0; i < 10000; ++i) {
        const BoxRect a = randomBox(), b = randomBox();
        const BoxRect fa = Flip(a, kHeight), fb = Flip(b, kHeight);
        const int16_t pct = static_cast<int16_t>(rng() % 101);
        SCOPED_TRACE(BoxText(a) + " " + BoxText(b) + " pct " + std::to_string(pct));
        ASSERT_EQ(NodeBoxOverlapX(a, b), BoxOverlapX(fa, fb));
        ASSERT_EQ(NodeBoxOverlapY(a, b), BoxOverlapY(fa, fb));
        ASSERT_EQ(NodeBoxOverlap(a, b), BoxOverlap(fa, fb));
        ASSERT_EQ(NodeBoxContains(a, b), BoxContains(fa, fb));
        for (int16_t axis : {0, 1}) {
            ASSERT_EQ(NodeBoxOverlapLength(a, b, axis), BoxOverlapLength(fa, fb, axis));
            ASSERT_EQ(NodeBoxGap(a, b, axis), BoxGap(fa, fb, axis));
        }
        ASSERT_EQ(NodeBoxOverlapClassX(a, b, pct), BoxOverlapClassX(fa, fb, pct));
        ASSERT_EQ(NodeBoxOverlapClassY(a, b, pct), BoxOverlapClassY(fa, fb, pct));
        ASSERT_EQ(NodeBoxAreaOverlapClass(a, b, pct, 0), BoxAreaOverlapClass(fa, fb, pct, 0));
        ASSERT_EQ(NodeBoxAreaOverlapClass(a, b, pct, 1), BoxAreaOverlapClass(fa, fb, pct, 1));
        // Shared columns without a shared area mean that the rows are apart, and only then is
        // NodeBoxGapY compared.
        if (NodeBoxOverlapX(a, b) && !NodeBoxOverlap(a, b)) {
            ASSERT_EQ(NodeBoxGapY(a, b), BoxGap(fa, fb, 1));
        }
    }
}

TEST(NodeBoxGeometryTest, EdgeCases) {
    const BoxRect a = Box(0, 9, 9, 0);
    EXPECT_EQ(NodeBoxOverlapX(a, Box(9, 9, 15, 0)), 1);
    EXPECT_EQ(NodeBoxOverlapLength(a, Box(9, 9, 15, 0), 0), 1);
    const BoxRect adjacent = Box(10, 9, 15, 0);
    EXPECT_EQ(NodeBoxOverlapX(a, adjacent), 0);
    EXPECT_EQ(NodeBoxOverlapLength(a, adjacent, 0), 0);
    // The gap is the difference of the facing edges, 10 - 9 = 1, so boxes that touch with no empty
    // column between them have gap 1, not 0.
    EXPECT_EQ(NodeBoxGapX(a, adjacent), 1);
    EXPECT_EQ(NodeBoxOverlapClassX(a, adjacent, 1), 2);

    struct GapCase {
        const char* reason;
        BoxRect b;
        int16_t axis;
        // Intersecting boxes give -1 and diagonal ones 999. Otherwise the facing edges are
        // subtracted: 15 - 9 = 6 in x, 14 - 9 = 5 in y.
        int32_t gap;
    } gaps[] = {
        {"overlap, x", Box(5, 20, 20, 5), 0, -1},     {"overlap, y", Box(5, 20, 20, 5), 1, -1},
        {"diagonal, x", Box(20, 40, 25, 30), 0, 999}, {"diagonal, y", Box(20, 40, 25, 30), 1, 999},
        {"side by side, x", Box(15, 5, 20, 2), 0, 6}, {"side by side, other axis", Box(15, 5, 20, 2), 7, 999},
        {"above, y", Box(2, 25, 5, 14), 1, 5},
    };
    for (const auto& c : gaps) EXPECT_EQ(NodeBoxGap(a, c.b, c.axis), c.gap) << c.reason;

    struct AreaCase {
        const char* reason;
        BoxRect a, b;
        int16_t pct;
        // Class 0 means that enough of b is covered, 2 that too little is. The share is taken of
        // b, not of the smaller box: 121 of 121 cells in the third case, but 121 of 10000 in the
        // fourth.
        int16_t expected;
    } areas[] = {
        {"pct 0 acts as 78: 80 %", Box(0, 9, 9, 0), Box(0, 11, 9, 2), 0, 0},
        {"pct 0 acts as 78: 70 %", Box(0, 9, 9, 0), Box(0, 12, 9, 3), 0, 2},
        {"b inside a at 100", Box(0, 99, 99, 0), Box(10, 20, 20, 10), 100, 0},
        {"a inside b covering little", Box(10, 20, 20, 10), Box(0, 99, 99, 0), 50, 2},
    };
    for (const auto& c : areas) EXPECT_EQ(NodeBoxAreaOverlapClass(c.a, c.b, c.pct, 0), c.expected) << c.reason;

    BoxRect out = Box(1, 1, 1, 1);
    // An all-zero first box counts as empty, so the result is the second box; taken as a real
    // point it would stretch the union to (0,9,7,0).
    NodeBoxUnion(Box(0, 0, 0, 0), Box(5, 9, 7, 3), &out);
    EXPECT_EQ(BoxText(out), BoxText(Box(5, 9, 7, 3)));
    NodeBoxUnion(Box(1, 4, 2, 0), Box(5, 9, 7, 3), &out);
    EXPECT_EQ(BoxText(out), BoxText(Box(1, 9, 7, 0)));
    EXPECT_EQ(NodeBoxEqual(out, Box(1, 9, 7, 0)), 1);

    out = Box(-7, -7, -7, -7);
    EXPECT_EQ(NodeBoxIntersection(Box(0, 9, 9, 5), Box(0, 5, 9, 0), &out), 1);  // share exactly row 5
    EXPECT_EQ(BoxText(out), BoxText(Box(0, 5, 9, 5)));
    // Without a shared row the output must stay untouched, which these odd start values make
    // visible.
    out = Box(-7, -7, -7, -7);
    EXPECT_EQ(NodeBoxIntersection(Box(0, 9, 9, 6), Box(0, 4, 9, 0), &out), 0);
    EXPECT_EQ(BoxText(out), BoxText(Box(-7, -7, -7, -7)));
}

LayoutNode NodeWith(BoxRect box, uint16_t flow) {
    LayoutNode n{};
    n.box = box;
    n.attr = static_cast<uint32_t>(flow) << 16;
    return n;
}

TEST(NodeBoxGeometryTest, WrappersTurnVerticalNodes) {
    const int W = 100, H = 200;
    // A vertical node keeps its box in the turned frame; type 3 against
    // (W, H) turns a page box into it.
    const BoxRect pageBox = Box(10, 150, 20, 100);
    BoxRect turned = pageBox;
    RotateBoxRightAngle(&turned, 3, W, H);
    const LayoutNode v = NodeWith(turned, 1);
    // In its own frame v is (49,20,99,10) and shares no row with h. They meet only on the page, in
    // columns 15 to 20 and rows 110 to 120.
    const LayoutNode h = NodeWith(Box(15, 120, 60, 110), 0);
    EXPECT_EQ(BoxText(NodePageBox(&v, W, H)), BoxText(pageBox));
    EXPECT_EQ(NodesOverlap(&v, &h, W, H), 1);
    EXPECT_EQ(NodesOverlap(&h, &v, W, H), 1);
    EXPECT_EQ(NodesOverlapX(&v, &h, W, H), 1);
    EXPECT_EQ(NodesGap(&v, &h, 0, W, H), -1);
    EXPECT_EQ(NodeGapX(&v, &h, W, H), NodeBoxGapX(pageBox, h.box));
    // The node's page bottom minus the box's bottom, 100 - 90 = 10; the unturned bottom of 10
    // would give -80.
    EXPECT_EQ(BoxToNodeBottomDelta(Box(0, 0, 0, 90), &v, W, H), 10);
    EXPECT_EQ(NodeToBoxBottomDelta(&v, Box(0, 0, 0, 90), W, H), -10);

    // Two vertical nodes: NodesOverlap compares the turned-frame boxes as
    // they are, NodesOverlapX turns both into page columns.
    const LayoutNode v1 = NodeWith(Box(0, 9, 9, 0), 1);
    const LayoutNode v2 = NodeWith(Box(0, 30, 9, 20), 1);
    // On the page these nodes cover columns 0 to 9 and 20 to 30, but the same rows, 190 to 199.
    EXPECT_EQ(NodesOverlap(&v1, &v2, W, H), 0);
    EXPECT_EQ(NodesOverlapX(&v1, &v2, W, H), 0);
    EXPECT_EQ(NodesOverlapY(&v1, &v2, W, H), 1) << "turned-frame columns are page rows";

    // Flow 4 counts as horizontal, except that {4, 0} differs for the union.
    const LayoutNode u = NodeWith(Box(10, 50, 20, 40), 4);
    const LayoutNode z = NodeWith(Box(30, 60, 40, 55), 0);
    BoxRect out{};
    NodesUnion(&u, &z, &out, W, H);
    // Turned into the frame of u, z becomes (139,40,144,30), which makes the union (10,50,144,30).
    BoxRect zTurned = z.box;
    RotateBoxRightAngle(&zTurned, 3, W, H);
    BoxRect expected{};
    NodeBoxUnion(u.box, zTurned, &expected);
    EXPECT_EQ(BoxText(out), BoxText(expected));
    // Turning u to the page would move it to columns 40 to 50, where it would meet z in column 40.
    EXPECT_EQ(NodesOverlapX(&u, &z, W, H), 0);

    // NodesUnion has no all-zero start rule.
    const LayoutNode zero = NodeWith(Box(0, 0, 0, 0), 0);
    NodesUnion(&zero, &z, &out, W, H);
    EXPECT_EQ(BoxText(out), BoxText(Box(0, 60, 40, 0)));
    EXPECT_EQ(NodesIntersection(&z, &z, &out), 1);
    EXPECT_EQ(NodeBoxIntersectionWith(&z, Box(0, 5, 5, 0), &out), 0);
}

}  // namespace
