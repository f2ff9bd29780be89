// The side-by-side joins, the gap, margin and column splits of the CJK line
// phases and the ink split of wide characters on hand-built groups, as
// tables of their edge cases.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/cjk/tests/cjk_bit_page.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"
#include "layout/tests/grouping_tree_kit.h"

namespace {

using engine::BoxRect;
using engine::LayoutNode;
using grouping_kit::AllocFailure;
using grouping_kit::CharRow;
using grouping_kit::ChildCounts;
using grouping_kit::LinesAreTight;
using grouping_kit::NodeBox;
using grouping_kit::TreeIsConsistent;
using grouping_kit::TreeKit;
namespace cjk = engine::cjk;

using SplitLine = std::vector<BoxRect>;

SplitLine Joined(SplitLine a, const SplitLine& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// No line holds characters on both sides of the columns [from, to].
bool NoLineCrosses(const LayoutNode* group, int from, int to) {
    for (const LayoutNode* l = group->child; l; l = l->next) {
        bool left = false, right = false;
        for (const LayoutNode* c = l->child; c; c = c->next) {
            left = left || c->box.right < from;
            right = right || c->box.left > to;
        }
        if (left && right) return false;
    }
    return true;
}

struct SplitCase {
    const char* what;
    std::vector<SplitLine> lines;  // in top order, highest first
    std::vector<uint32_t> want;    // characters per line afterwards
};

TreeKit* BuildSplitCase(TreeKit& kit, const SplitCase& c) {
    LayoutNode* g = kit.Group();
    for (const SplitLine& l : c.lines) kit.Line(g, l);
    return &kit;
}

void CheckSplitTree(const TreeKit& kit, const SplitCase& c) {
    EXPECT_EQ(ChildCounts(kit.tree.firstGroup), c.want) << c.what;
    EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
}

TEST(CjkSideBySide, JoinEdgeTable) {
    // Sizes 20 and 22, widths 60 and 70; the right piece starts 10 or 30 px
    // after the left one ends.
    const SplitLine left = CharRow(0, 100, 3, 18, 20, 21);
    const SplitLine near = CharRow(69, 100, 3, 22, 22, 24), far = CharRow(89, 100, 3, 22, 22, 24);
    const SplitLine above = CharRow(0, 126, 9, 20, 21, 22);  // runs across the gap, 2 px apart
    const SplitLine aboveBroken = Joined(CharRow(0, 126, 3, 20, 21, 22), CharRow(110, 126, 3, 20, 21, 22));
    const SplitCase cases[] = {
        {"pieces of sizes 20 and 22 joined 10 px apart", {left, near}, {6}},
        {"30 px apart without a neighbour: apart", {left, far}, {3, 3}},
        {"30 px apart with a bridging neighbour above: joined", {above, left, far}, {9, 6}},
        {"the neighbour broken at the gap bridges nothing", {aboveBroken, left, far}, {6, 3, 3}},
        {"a class too tall together stays apart", {left, CharRow(69, 116, 3, 22, 20, 24)}, {3, 3}},
        {"a line 3.2 times higher than its size is never joined",
         {{NodeBox(0, 150, 20, 20), NodeBox(21, 100, 20, 20)}, CharRow(51, 100, 3, 20, 20, 22)},
         {2, 3}},
        {"lines touching at one column compare their far ends and join", {left, CharRow(59, 100, 3, 22, 22, 24)}, {6}},
        {"a lone small mark joins the line it ends", {left, {NodeBox(64, 100, 6, 6)}}, {4}},
    };
    for (const SplitCase& c : cases) {
        TreeKit kit;
        BuildSplitCase(kit, c);
        EXPECT_EQ(cjk::JoinSideBySideLines(&kit.tree, kit.tree.firstGroup), 1) << c.what;
        CheckSplitTree(kit, c);
    }
}

TEST(CjkSideBySide, TooTallTogetherLeavesTheLaterOneUnsized) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.Line(g, CharRow(0, 100, 3, 18, 20, 21));
    kit.Line(g, CharRow(69, 116, 3, 22, 20, 24));
    cjk::JoinSideBySideLines(&kit.tree, g);
    ASSERT_EQ(ChildCounts(g), (std::vector<uint32_t>{3, 3}));
    EXPECT_GT(engine::NodeCharSize(g->child), 0);
    EXPECT_EQ(engine::NodeCharSize(g->child->next), 0);
}

TEST(CjkSideBySide, WithoutItsTableNothingChanges) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.Line(g, CharRow(0, 100, 3, 18, 20, 21));
    kit.Line(g, CharRow(69, 100, 3, 22, 22, 24));
    AllocFailure fail(0);
    EXPECT_EQ(cjk::JoinSideBySideLines(&kit.tree, g), 0);
    EXPECT_TRUE(fail.hit());
    EXPECT_EQ(ChildCounts(g), (std::vector<uint32_t>{3, 3}));
}

TEST(CjkSideBySide, PairAndBridgeTests) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    LayoutNode* p = kit.Line(g, CharRow(0, 100, 3, 18, 20, 21));
    LayoutNode* q = kit.Line(g, CharRow(89, 100, 3, 22, 22, 24));
    LayoutNode* over = kit.Line(g, CharRow(30, 100, 2, 20, 20, 22));
    LayoutNode* tall = kit.Line(g, {NodeBox(200, 60, 20, 70)});
    engine::SetNodeCharSize(tall, 20);
    EXPECT_EQ(cjk::IsSideBySidePair(p, q, 20, 60, 30), 1);
    EXPECT_EQ(cjk::IsSideBySidePair(p, over, 20, 60, 0), 0) << "overlapping in x";
    EXPECT_EQ(cjk::IsSideBySidePair(p, q, 20, 20, 130), 0) << "gap wider than both and 5 heights";
    EXPECT_EQ(cjk::IsSideBySidePair(p, tall, 20, 60, 140), 0);
    EXPECT_EQ(engine::NodeCharSize(tall), 0) << "too tall for its size";
    // A neighbour of size 21 over the gap 59..89.
    LayoutNode* s = kit.Line(g, CharRow(0, 126, 9, 20, 21, 22));
    engine::SetNodeCharSize(s, 21);
    EXPECT_EQ(cjk::SpansGapWithLikeSize(s, 59, 89, 30, 63, 42), 1);
    EXPECT_EQ(cjk::SpansGapWithLikeSize(s, 59, 300, 241, 63, 42), 0) << "covers too little";
    EXPECT_EQ(cjk::SpansGapWithLikeSize(s, 59, 89, 30, 30, 20), 0) << "too large for the pair";
    EXPECT_EQ(cjk::FindBridgingLine(s, 59, 89, 30), s);
    LayoutNode* broken = kit.Line(g, Joined(CharRow(0, 150, 3, 20, 21, 22), CharRow(110, 150, 3, 20, 21, 22)));
    engine::SetNodeCharSize(broken, 21);
    EXPECT_EQ(cjk::FindBridgingLine(broken, 59, 89, 30), nullptr);
}

TEST(CjkGapCrossing, SplitEdgeTable) {
    // Two columns 0..195 and 236..431 (a 41 px gutter), characters 20 px.
    const SplitLine p = CharRow(0, 100, 9, 20, 20, 22), q = CharRow(236, 100, 9, 20, 20, 22);
    const SplitLine crossing = Joined(CharRow(0, 0, 9, 20, 20, 22), CharRow(226, 0, 9, 20, 20, 22));
    auto at = [](SplitLine l, int bottom) {
        for (BoxRect& b : l) b.top = static_cast<int16_t>(b.top - b.bottom + bottom), b.bottom = bottom;
        return l;
    };
    const SplitLine solid = CharRow(0, 125, 20, 20, 20, 22);
    const SplitCase cases[] = {
        {"a line across the gutter is cut at its 31 px inner gap", {at(crossing, 125), p, q}, {9, 9, 9, 9}},
        {"below the pair as well", {p, q, at(crossing, 75)}, {9, 9, 9, 9}},
        {"characters running through the gutter: left whole", {solid, p, q}, {20, 9, 9}},
        {"the first line below farther than lim ends the search",
         {p, q, at(crossing, 75), at(crossing, 10)},
         {9, 9, 9, 9, 18}},
        {"a gutter over 300 px (and five heights) splits nothing",
         {at(Joined(CharRow(0, 0, 9, 20, 20, 22), CharRow(540, 0, 9, 20, 20, 22)), 125), p,
          CharRow(550, 100, 9, 20, 20, 22)},
         {18, 9, 9}},
        {"sizes a factor 1.5 apart split nothing",
         {at(crossing, 125), p, CharRow(236, 100, 6, 30, 30, 33)},
         {18, 9, 6}},
    };
    for (const SplitCase& c : cases) {
        TreeKit kit;
        BuildSplitCase(kit, c);
        EXPECT_EQ(cjk::SplitGapCrossingLines(&kit.tree, kit.tree.firstGroup), 1) << c.what;
        CheckSplitTree(kit, c);
        if (c.want.size() == 4) {
            EXPECT_TRUE(NoLineCrosses(kit.tree.firstGroup, 200, 220)) << c.what;
        }
    }
}

TEST(CjkColumnGaps, FindGapRunTable) {
    struct Case {
        const char* what;
        std::vector<int32_t> h;
        int32_t lines, sizes;
        int32_t length, start, level, result;
    };
    const Case cases[] = {
        {"no lines: nothing", {0, 3, 3, 3, 0}, 0, 10, 0, 0, 0, 0},
        {"the peak holds most bins: the peak", {0, 3, 3, 3, 0}, 1, 1, 3, 1, 3, 1},
        {"otherwise the mean of the run", {0, 2, 3, 2, 0}, 1, 1, 3, 1, 2, 1},
        {"a run at column 0 is reported at 0", {4, 4, 4, 0}, 1, 1, 3, 0, 4, 1},
        {"a run still open at the last bin is not", {0, 5, 5}, 1, 1, 0, 0, 0, 0},
        {"no wider than 0.8 sizes: never", {0, 3, 3, 3, 0}, 1, 4, 0, 0, 0, 0},
        {"a lower bin closes the run", {0, 3, 3, 1, 1, 1, 1, 0}, 1, 1, 2, 1, 3, 1},
    };
    for (const Case& c : cases) {
        int32_t length = -1, start = -1, level = -1;
        EXPECT_EQ(
            cjk::FindGapRun(c.h.data(), static_cast<int32_t>(c.h.size()), c.lines, c.sizes, &length, &start, &level),
            c.result)
            << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        EXPECT_EQ(start, c.start) << c.what;
        EXPECT_EQ(level, c.level) << c.what;
    }
}

TEST(CjkColumnGaps, SplitEdgeTable) {
    // A 1000 px wide page; six lines of 20 px characters.
    auto page = [](int from, int to, int gapFrom, int gapTo) {
        std::vector<SplitLine> out;
        for (int i = 0; i < 6; ++i) {
            const int bottom = 500 - 30 * i;
            SplitLine l = CharRow(from, bottom, (gapFrom - from) / 22, 20, 20, 22);
            const SplitLine r = CharRow(gapTo, bottom, (to - gapTo) / 22, 20, 20, 22);
            l.insert(l.end(), r.begin(), r.end());
            out.push_back(l);
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<SplitLine> lines;
        int result;
        size_t linesAfter;
    };
    const Case cases[] = {
        {"no line reaches an edge strip", page(100, 900, 600, 650), 0, 6},
        {"a side column at the right edge is split off", page(5, 1000, 800, 846), 1, 12},
        {"a gutter in the middle of wide lines is not cut", page(5, 1000, 480, 526), 1, 6},
        {"lines narrower than five gutters are cut anywhere", page(770, 1000, 880, 926), 1, 12},
        {"a gap no wider than 0.8 sizes is no gutter", page(5, 1000, 800, 809), 0, 6},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        for (const SplitLine& l : c.lines) kit.Line(g, l);
        EXPECT_EQ(cjk::SplitLinesAtColumnGaps(&kit.tree, g, 1000, 700), c.result) << c.what;
        EXPECT_EQ(ChildCounts(g).size(), c.linesAfter) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
    }
    TreeKit kit;
    LayoutNode* g = kit.Group();
    for (const SplitLine& l : page(5, 1000, 800, 846)) kit.Line(g, l);
    AllocFailure fail(1);
    EXPECT_EQ(cjk::SplitLinesAtColumnGaps(&kit.tree, g, 1000, 700), 0);
    EXPECT_TRUE(fail.hit());
    EXPECT_EQ(ChildCounts(g).size(), 6u);
}

// A stack of justified lines of 20 px characters from x = 100 (the left
// edges within 2 px), 30 px apart from y = 600; the line `out` starts with
// two characters of `note` px further left, 29 px before the column.
std::vector<SplitLine> MarginStack(int n, int out, int note) {
    std::vector<SplitLine> lines;
    for (int i = 0; i < n; ++i) {
        const int bottom = 600 - 30 * i;
        SplitLine l = CharRow(100 + i % 3, bottom, 30, 20, 20, 22);
        if (i == out) l = Joined(CharRow(100 - 29 - note - 22, bottom, 2, note, note, note + 2), l);
        lines.push_back(l);
    }
    return lines;
}

TEST(CjkMarginSplits, StackEdgeTable) {
    struct Case {
        const char* what;
        std::vector<SplitLine> lines;
        int result;
        std::vector<uint32_t> want;
    };
    const Case cases[] = {
        {"a stack of three lines is never examined", MarginStack(3, 1, 20), 0, {30, 32, 30}},
        {"one line of ten sticking out left is cut at the margin",
         MarginStack(10, 5, 20),
         1,
         {30, 30, 30, 30, 30, 2, 30, 30, 30, 30, 30}},
        {"narrow lines start no stack",
         {CharRow(100, 600, 4, 20, 20, 22), CharRow(60, 570, 6, 20, 20, 22), CharRow(100, 540, 4, 20, 20, 22),
          CharRow(100, 510, 4, 20, 20, 22), CharRow(100, 480, 4, 20, 20, 22)},
         0,
         {4, 6, 4, 4, 4}},
        {"a stack with aligned edges is left alone", MarginStack(10, -1, 20), 0, std::vector<uint32_t>(10, 30)},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        for (const SplitLine& l : c.lines) kit.Line(g, l);
        kit.Measure();
        EXPECT_EQ(cjk::SplitStackedLinesAtMargins(&kit.tree, g, 1000, 1000), c.result) << c.what;
        EXPECT_EQ(ChildCounts(g), c.want) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
    }
    // The part outside the margin leaves the stack, the part inside keeps
    // the line's number.
    TreeKit kit;
    LayoutNode* g = kit.Group();
    for (const SplitLine& l : MarginStack(10, 5, 20)) kit.Line(g, l);
    kit.Measure();
    ASSERT_EQ(cjk::SplitStackedLinesAtMargins(&kit.tree, g, 1000, 1000), 1);
    const LayoutNode* outer = g->child;
    for (int i = 0; i < 5; ++i) outer = outer->next;
    EXPECT_EQ(outer->mark, 0);
    EXPECT_EQ(outer->next->mark, 6);
    EXPECT_EQ(outer->next->box.left, 100 + 5 % 3);
}

TEST(CjkMarginSplits, WithoutItsBlocksNothingIsSplit) {
    for (int n : {0, 1}) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        for (const SplitLine& l : MarginStack(10, 5, 20)) kit.Line(g, l);
        kit.Measure();
        AllocFailure fail(n);
        EXPECT_EQ(cjk::SplitStackedLinesAtMargins(&kit.tree, g, 1000, 1000), 0) << n;
        EXPECT_TRUE(fail.hit()) << n;
        EXPECT_EQ(ChildCounts(g).size(), 10u) << n;
    }
}

TEST(CjkMarginSplits, RunsGapsAndOverhangs) {
    // Densest runs: ties go to the run nearer the bound given second.
    const int32_t h[12] = {0, 2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    int32_t start = 0, count = 0, end = 0;
    cjk::FindDensestRun(h, 0, 11, &start, &count, &end, 1);
    EXPECT_EQ(std::vector<int32_t>({start, count, end}), std::vector<int32_t>({6, 2, 7}));
    cjk::FindDensestRun(h, 11, 0, &start, &count, &end, 1);
    EXPECT_EQ(std::vector<int32_t>({start, count, end}), std::vector<int32_t>({1, 2, 1}));
    cjk::FindDensestRun(h, 2, 5, &start, &count, &end, 1);
    EXPECT_EQ(std::vector<int32_t>({start, count, end}), std::vector<int32_t>({-1, 0, -1}));
    cjk::FindDensestRun(h, 0, 11, &start, &count, &end, 5);
    EXPECT_EQ(std::vector<int32_t>({start, count, end}), std::vector<int32_t>({1, 4, 7}));

    TreeKit kit;
    LayoutNode* g = kit.Group();
    LayoutNode* even = kit.Line(g, CharRow(0, 0, 5, 20, 20, 30));
    LayoutNode* once = kit.Line(g, Joined(CharRow(0, 40, 4, 20, 20, 22), {NodeBox(150, 40, 20, 20)}));
    EXPECT_EQ(cjk::WidestRepeatedGap(&kit.tree, g, even), 9);
    EXPECT_EQ(cjk::WidestRepeatedGap(&kit.tree, g, once), 999);
    EXPECT_EQ(cjk::WidestRepeatedGap(&kit.tree, g, nullptr), 999);

    // MarginOverhangTest against a stack line a over the columns 100..757.
    LayoutNode* a = kit.Line(g, CharRow(100, 600, 30, 20, 20, 22));
    struct Case {
        const char* what;
        SplitLine b;
        int want;
    };
    const Case cases[] = {
        {"inside the columns", CharRow(100, 570, 30, 20, 20, 22), -1},
        {"not a stack neighbour (three times the size)", CharRow(100, 500, 10, 60, 60, 64), -2},
        {"a note in small type left of the column",
         Joined(CharRow(40, 570, 2, 12, 12, 14), CharRow(102, 570, 29, 20, 20, 22)), 1},
        {"text of the column's own size sticking out",
         Joined(CharRow(30, 570, 2, 20, 20, 22), CharRow(102, 570, 29, 20, 20, 22)), 0},
        {"a note in small type right of the column",
         Joined(CharRow(100, 570, 29, 20, 20, 22), CharRow(790, 570, 2, 12, 12, 14)), 1},
    };
    for (const Case& c : cases) {
        LayoutNode* b = kit.Line(g, c.b);
        engine::SetNodeCharSize(a, static_cast<uint16_t>(engine::CalcLineCharSize(a)));
        engine::SetNodeCharSize(b, static_cast<uint16_t>(engine::CalcLineCharSize(b)));
        int32_t row = -1;
        EXPECT_EQ(
            cjk::MarginOverhangTest(&kit.tree, g, a, b, &row, 100, 757, engine::NodeHeight(a), engine::NodeWidth(a)),
            c.want)
            << c.what;
        if (c.want >= 0) {
            EXPECT_EQ(row, 570) << c.what;
        }
    }
}

TEST(CjkMarginSplits, RaggedStacksEndWhole) {
    // Stacks of long lines with ragged edges, gaps of every width and stray
    // pieces at the margins, through the joins and splits: each ends and the
    // tree stays whole.
    for (int seed = 1; seed <= 3; ++seed) {
        TreeKit kit(16384);
        LayoutNode* g = kit.Group();
        uint32_t x = static_cast<uint32_t>(seed) * 2246822519u;
        auto next = [&](uint32_t n) {
            x = x * 1664525u + 1013904223u;
            return static_cast<int>((x >> 8) % n);
        };
        for (int i = 0; i < 240; ++i) {
            const int h = 14 + next(12), bottom = 880 - 3 * i - next(4);
            SplitLine l;
            for (int left = next(60); left < 1280 && static_cast<int>(l.size()) < 60;) {
                l.push_back(NodeBox(left, bottom + next(3), 4 + next(h + 6), h - next(4)));
                left = l.back().right + 1 + (next(9) == 0 ? 10 + next(80) : next(4));
            }
            kit.Line(g, l, i % 17 == 0 ? 1 : 0);
        }
        auto whole = [&](const char* phase) {
            EXPECT_TRUE(TreeIsConsistent(kit.tree)) << phase << " seed " << seed;
            EXPECT_TRUE(LinesAreTight(kit.tree)) << phase << " seed " << seed;
        };
        cjk::JoinSideBySideLines(&kit.tree, g);
        whole("side by side");
        cjk::SplitGapCrossingLines(&kit.tree, g);
        whole("gap crossing");
        cjk::SplitStackedLinesAtMargins(&kit.tree, g, 1300, 900);
        whole("margins");
        cjk::SplitLinesAtColumnGaps(&kit.tree, g, 1300, 900);
        whole("column gaps");
    }
}

// A row of 20 px characters on a 200 x 100 page (rows 40..59 counted
// upward): solid squares at 0 and 24, the wide character from 48 (two
// blocks of `block` columns joined by a 2 px bar of 4 columns at mid-height,
// or one solid block when `solid`), a square after it 5 px on.
struct InkRow {
    int wideRight = 0;
    SplitLine boxes;
};
InkRow DrawInkRow(cjk_test::BitPage& page, int block, bool solid) {
    auto fill = [&](int left, int width, int bottom, int height) {
        page.Fill(left, page.height - bottom - height, width, height);
    };
    InkRow row;
    fill(0, 20, 40, 20);
    fill(24, 20, 40, 20);
    const int wide = 2 * block + 4;
    if (solid) {
        fill(48, wide, 40, 20);
    } else {
        fill(48, block, 40, 20);
        fill(48 + block, 4, 49, 2);
        fill(48 + block + 4, block, 40, 20);
    }
    fill(48 + wide + 5, 20, 40, 20);
    row.wideRight = 48 + wide - 1;
    row.boxes = {NodeBox(0, 40, 20, 20), NodeBox(24, 40, 20, 20), NodeBox(48, 40, wide, 20),
                 NodeBox(48 + wide + 5, 40, 20, 20)};
    return row;
}

TEST(CjkInkSplit, EdgeTable) {
    struct Case {
        const char* what;
        int block;
        bool solid;
        uint32_t want;  // characters afterwards
    };
    const Case cases[] = {
        {"two characters joined by a thin bar are cut at the bar", 20, false, 5},
        {"1.4 typical widths: not examined", 12, false, 4},
        {"1.5 typical widths: cut", 13, false, 5},
        {"a solid wide block has no valley", 20, true, 4},
    };
    for (const Case& c : cases) {
        cjk_test::BitPage page(200, 100);
        const InkRow row = DrawInkRow(page, c.block, c.solid);
        TreeKit kit;
        LayoutNode* g = kit.Group();
        LayoutNode* line = kit.Line(g, row.boxes);
        EXPECT_EQ(cjk::SplitWideCharsByInk(&kit.tree, page.image), 1) << c.what;
        EXPECT_EQ(engine::CountChildren(line), c.want) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
        if (c.want == 5) {
            // The piece ends at the bar's first column, the rest starts there.
            const LayoutNode* piece = line->child->next->next;
            EXPECT_EQ(piece->box.right, 48 + c.block) << c.what;
            EXPECT_EQ(piece->next->box.left, 48 + c.block) << c.what;
            EXPECT_EQ(piece->next->box.right, row.wideRight) << c.what;
        }
    }
    // A line of one character is never split.
    cjk_test::BitPage page(200, 100);
    page.Fill(10, 40, 44, 20);
    TreeKit kit;
    LayoutNode* g = kit.Group();
    LayoutNode* line = kit.Line(g, {NodeBox(10, 40, 44, 20)});
    cjk::SplitWideCharsByInk(&kit.tree, page.image);
    EXPECT_EQ(engine::CountChildren(line), 1u);
}

// The wide character of the row drawn from column runs: {columns, ink
// thickness centred on the line}; 44 columns make two typical widths (pitch
// 22, no cut within 14 columns of either end).
InkRow DrawInkRuns(cjk_test::BitPage& page, const std::vector<std::pair<int, int>>& runs) {
    InkRow row;
    auto fill = [&](int left, int width, int bottom, int height) {
        page.Fill(left, page.height - bottom - height, width, height);
    };
    fill(0, 20, 40, 20);
    fill(24, 20, 40, 20);
    int x = 48;
    for (const auto& [columns, thickness] : runs) {
        fill(x, columns, 40 + (20 - thickness) / 2, thickness);
        x += columns;
    }
    fill(x + 5, 20, 40, 20);
    row.wideRight = x - 1;
    row.boxes = {NodeBox(0, 40, 20, 20), NodeBox(24, 40, 20, 20), NodeBox(48, 40, x - 48, 20),
                 NodeBox(x + 5, 40, 20, 20)};
    return row;
}

// Two touching characters, each of two parts with a thin stroke between,
// in a line that also holds two narrow pieces of a character made of
// parts: the pieces do not count towards the typical width, so the pair is
// cut once, at the bar between them, and not at the inner strokes too.
TEST(CjkInkSplit, NarrowPiecesDoNotShortenThePitch) {
    cjk_test::BitPage page(260, 100);
    InkRow row = DrawInkRuns(page, {{8, 20}, {2, 2}, {10, 20}, {4, 2}, {8, 20}, {2, 2}, {10, 20}});
    for (int left : {130, 140}) {
        page.Fill(left, page.height - 40 - 20, 6, 20);
        row.boxes.push_back(NodeBox(left, 40, 6, 20));
    }
    TreeKit kit;
    LayoutNode* line = kit.Line(kit.Group(), row.boxes);
    cjk::SplitWideCharsByInk(&kit.tree, page.image);
    EXPECT_EQ(engine::CountChildren(line), 7u);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
}

TEST(CjkInkSplit, CutPlacementTable) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> runs;
        int cut;  // column of the one cut inside the wide character, -1 none
    } cases[] = {
        {"a valley several columns wide gives one cut, at its least ink",
         {{20, 20}, {2, 3}, {1, 2}, {1, 1}, {1, 2}, {1, 3}, {18, 20}},
         23},
        {"two valleys closer than two thirds of a pitch: the later, thinner one stays",
         {{14, 20}, {4, 2}, {4, 20}, {4, 1}, {18, 20}},
         22},
        {"two valleys closer than two thirds of a pitch: the earlier, thinner one stays",
         {{14, 20}, {4, 1}, {4, 20}, {4, 2}, {18, 20}},
         14},
        {"a thin stroke within two thirds of a pitch of the left end is no cut", {{3, 2}, {41, 20}}, -1},
        {"a thin stroke within two thirds of a pitch of the right end is no cut", {{41, 20}, {3, 2}}, -1},
    };
    for (const Case& c : cases) {
        cjk_test::BitPage page(200, 100);
        const InkRow row = DrawInkRuns(page, c.runs);
        TreeKit kit;
        LayoutNode* line = kit.Line(kit.Group(), row.boxes);
        cjk::SplitWideCharsByInk(&kit.tree, page.image);
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        if (c.cut < 0) {
            EXPECT_EQ(engine::CountChildren(line), 4u) << c.what;
            continue;
        }
        ASSERT_EQ(engine::CountChildren(line), 5u) << c.what;
        const LayoutNode* piece = line->child->next->next;
        EXPECT_EQ(piece->box.left, 48) << c.what;
        EXPECT_EQ(piece->box.right, 48 + c.cut) << c.what;
        EXPECT_EQ(piece->next->box.left, 48 + c.cut) << c.what;
        EXPECT_EQ(piece->next->box.right, row.wideRight) << c.what;
    }
}

TEST(CjkInkSplit, GapsBesideTheCharacterDecide) {
    struct Case {
        const char* what;
        int prevRight, nextLeft;  // the neighbours' box edges
        uint32_t want;
    } cases[] = {
        {"both neighbours touching it (gaps 0): examined", 48, 91, 5},
        {"both overlapping it: gaps count as 0", 52, 88, 5},
        {"gaps of 13 beside a character 44 wide: not examined", 35, 104, 4},
    };
    for (const Case& c : cases) {
        cjk_test::BitPage page(200, 100);
        InkRow row = DrawInkRow(page, 20, false);
        row.boxes[1] = NodeBox(24, 40, c.prevRight - 24 + 1, 20);
        row.boxes[3] = NodeBox(c.nextLeft, 40, 117 - c.nextLeft, 20);
        TreeKit kit;
        LayoutNode* line = kit.Line(kit.Group(), row.boxes);
        cjk::SplitWideCharsByInk(&kit.tree, page.image);
        EXPECT_EQ(engine::CountChildren(line), c.want) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
}

TEST(CjkInkSplit, WithoutItsWorkArraysTheCharacterStays) {
    cjk_test::BitPage page(200, 100);
    const InkRow row = DrawInkRow(page, 20, false);
    TreeKit kit;
    LayoutNode* g = kit.Group();
    LayoutNode* line = kit.Line(g, row.boxes);
    AllocFailure fail(0);
    cjk::SplitWideCharsByInk(&kit.tree, page.image);
    EXPECT_TRUE(fail.hit());
    EXPECT_EQ(engine::CountChildren(line), 4u);
}

TEST(CjkInkSplit, VerticalLinesAreCutAlongTheirTurnedColumns) {
    // The row of the table turned: a column of characters at page columns
    // 40..59, turned column x being page row x counted from the top.
    cjk_test::BitPage page(100, 200);
    page.Fill(40, 0, 20, 20);
    page.Fill(40, 24, 20, 20);
    page.Fill(40, 48, 20, 20);
    page.Fill(49, 68, 2, 4);
    page.Fill(40, 72, 20, 20);
    page.Fill(40, 97, 20, 20);
    TreeKit kit;
    LayoutNode* g = kit.Group();
    LayoutNode* line =
        kit.Line(g, {NodeBox(0, 40, 20, 20), NodeBox(24, 40, 20, 20), NodeBox(48, 40, 44, 20), NodeBox(97, 40, 20, 20)},
                 engine::kFlowVertical);
    cjk::SplitWideCharsByInk(&kit.tree, page.image);
    ASSERT_EQ(engine::CountChildren(line), 5u);
    const LayoutNode* piece = line->child->next->next;
    // Cut at the bar's first turned column; the pieces keep the full height.
    EXPECT_EQ(piece->box.left, 48);
    EXPECT_EQ(piece->box.right, 68);
    EXPECT_EQ(piece->next->box.left, 68);
    EXPECT_EQ(piece->next->box.right, 91);
    EXPECT_EQ(piece->box.bottom, 40);
    EXPECT_EQ(piece->box.top, 59);
    EXPECT_EQ(engine::NodeFlowOrient(piece), engine::kFlowVertical);
}

// Pieces the ink split made rejoin a neighbour when both together are no
// wider than 1.25 typical widths: a character whose inner gap let the
// touching share it out between two clusters comes back whole.
TEST(CjkInkSplit, SplitPiecesRejoinTheirCharacter) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> pieces;  // {left, width}, 4 px apart or touching, 20 tall
        int lowLeft;                              // the piece 6 px tall (a comma), -1 none
        std::vector<int> made;                    // indices made by the split
        std::vector<int> wantLefts;               // lefts of the characters afterwards
    } cases[] = {
        {"a cut piece and the rest of its character beside it: joined",
         {{0, 20}, {24, 10}, {36, 12}, {52, 20}},
         -1,
         {1},
         {0, 24, 52}},
        {"the rest before the cut piece: joined into the left one",
         {{0, 20}, {24, 12}, {38, 10}, {52, 20}},
         -1,
         {2},
         {0, 24, 52}},
        {"the union 1.3 typical widths wide: both stay",
         {{0, 20}, {24, 12}, {38, 12}, {54, 20}},
         -1,
         {1},
         {0, 24, 38, 54}},
        {"two narrow pieces the split did not make: both stay",
         {{0, 20}, {24, 10}, {36, 12}, {52, 20}},
         -1,
         {},
         {0, 24, 36, 52}},
        {"three narrow pieces, the middle one cut: one character",
         {{0, 20}, {24, 8}, {32, 8}, {42, 7}, {53, 20}},
         -1,
         {2},
         {0, 24, 53}},
        {"whole characters the split made do not join", {{0, 20}, {20, 20}, {40, 20}}, -1, {0, 1, 2}, {0, 20, 40}},
        {"a comma beside a cut piece stays", {{0, 20}, {24, 16}, {42, 6}, {52, 20}}, 42, {1}, {0, 24, 42, 52}},
    };
    for (const Case& c : cases) {
        std::vector<BoxRect> boxes;
        for (const auto& [left, width] : c.pieces)
            boxes.push_back(NodeBox(left, 40, width, left == c.lowLeft ? 6 : 20));
        TreeKit kit;
        LayoutNode* line = kit.Line(kit.Group(), boxes);
        std::vector<const LayoutNode*> nodes, made;
        for (const LayoutNode* n = line->child; n; n = n->next) nodes.push_back(n);
        for (int i : c.made) made.push_back(nodes[static_cast<size_t>(i)]);
        cjk::RejoinSplitPieces(&kit.tree, line, made, 20, 20);
        std::vector<int> lefts;
        for (const LayoutNode* n = line->child; n; n = n->next) lefts.push_back(n->box.left);
        EXPECT_EQ(lefts, c.wantLefts) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
    }
}

// A line of whole 20 px characters centred at 10 + 24 i with cell 4 left to
// pieces no split made: they join where together they read as one
// character centred in the cell.
TEST(CjkGlyphGrid, ComponentsFillingOneCellJoin) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> pieces;  // {left, width, height} in cell 4
        std::vector<int> wantLefts;              // lefts from cell 3 on
    } cases[] = {
        {"three strokes side by side: one character", {{96, 4, 20}, {104, 4, 20}, {112, 4, 20}}, {72, 96, 120}},
        {"a radical and its other side: one character", {{96, 7, 20}, {106, 10, 19}}, {72, 96, 120}},
        {"two half-width letters filling the cell, wider than high: both stay",
         {{96, 9, 12}, {107, 9, 12}},
         {72, 96, 107, 120}},
        {"a low mark beside a piece stays", {{96, 12, 20}, {110, 5, 6}}, {72, 96, 110, 120}},
        {"a union off the cell's centre stays apart", {{100, 8, 20}, {112, 8, 20}}, {72, 100, 112, 120}},
    };
    for (const Case& c : cases) {
        SplitLine boxes;
        for (int i = 0; i < 4; ++i) boxes.push_back(NodeBox(24 * i, 40, 20, 20));
        for (const auto& [left, width, height] : c.pieces) boxes.push_back(NodeBox(left, 40, width, height));
        for (int i = 5; i < 9; ++i) boxes.push_back(NodeBox(24 * i, 40, 20, 20));
        TreeKit kit;
        LayoutNode* line = kit.Line(kit.Group(), boxes);
        cjk::JoinComponentsInCells(&kit.tree, line, {});
        std::vector<int> lefts;
        for (const LayoutNode* n = line->child; n; n = n->next)
            if (n->box.left >= 72 && n->box.left < 144) lefts.push_back(n->box.left);
        EXPECT_EQ(lefts, c.wantLefts) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
}

// The cell boundaries a character crosses on a grid of pitch 24 whose whole
// characters are centred at 10 + 24 i (boundaries at 22 + 24 i).
TEST(CjkGlyphGrid, CutsAtTheCellBoundariesACharacterCrosses) {
    cjk::LineGlyphGrid grid;
    grid.pitch = 24;
    for (int i = 0; i < 12; ++i) grid.anchors.push_back(10 + 24 * i);
    struct Case {
        const char* what;
        int left, right;
        std::vector<double> want;  // empty: no cut; {-1}: no phase agreed
    } cases[] = {
        {"a whole character in its cell", 100, 119, {}},
        {"two touching characters: one cut, at the boundary", 100, 141, {118}},
        {"a cluster beginning inside a cell: cut at the boundary", 108, 141, {118}},
        {"a boundary 5 px inside the end (under a quarter pitch) is no cut", 100, 123, {}},
        {"three cells: two cuts", 96, 165, {118, 142}},
    };
    for (const Case& c : cases) {
        double cuts[cjk::kMaxGridCuts];
        const int n = cjk::GridCutsInChar(grid, c.left, c.right, cuts, cjk::kMaxGridCuts);
        EXPECT_EQ(std::vector<double>(cuts, cuts + std::max(n, 0)), c.want) << c.what;
    }
    // Fewer than three whole characters within 4.5 pitches: no phase.
    grid.anchors = {10, 34, 250, 274};
    double cuts[cjk::kMaxGridCuts];
    EXPECT_EQ(cjk::GridCutsInChar(grid, 100, 141, cuts, cjk::kMaxGridCuts), -1);
}

// The phase at a character in cell 4 (100..119, cell centre 6 px in) as the
// line's own whole characters before it stand: the nearest of them off the
// phase refuses it, or with kEitherOfTwo only where the one before that is
// off it too (a shift, not a stray component).
TEST(CjkGlyphGrid, PhaseAsTheNearestOwnCharactersStand) {
    struct Case {
        const char* what;
        std::vector<double> ownBefore;
        double nearest, eitherOfTwo;
    } cases[] = {
        {"all on the phase", {34, 58, 82}, 6, 6},
        {"the nearest a component off the phase", {34, 58, 88}, -1, 6},
        {"cells shifted by half a pitch before it", {46, 70, 94}, -1, -1},
    };
    for (const Case& c : cases) {
        cjk::LineGlyphGrid grid;
        grid.pitch = 24;
        for (int i = 0; i < 12; ++i) grid.anchors.push_back(10 + 24 * i);
        grid.own = c.ownBefore;
        for (int i = 5; i < 12; ++i) grid.own.push_back(10 + 24 * i);
        EXPECT_NEAR(cjk::GridPhaseAt(grid, 100, 119, cjk::NearestCheck::kNearest), c.nearest, 1e-9) << c.what;
        EXPECT_NEAR(cjk::GridPhaseAt(grid, 100, 119, cjk::NearestCheck::kEitherOfTwo), c.eitherOfTwo, 1e-9) << c.what;
    }
}

// Lines of 20 px characters on a 24 px pitch: a glyph whose left part is a
// component of its own and whose right part touches the next glyph through
// a 2 px bar, the next glyph having a thinner bar inside it. Without the grid
// the cut goes to that inner bar; on the grid it goes to the boundary and
// the glyph's two parts join. A line whose characters mostly touch takes
// the grid from the line above it.
TEST(CjkGlyphGrid, ClustersAreCutOnTheLinesGrid) {
    struct Case {
        const char* what;
        int wholeBefore;             // whole glyphs before the cluster in the line
        bool lineAbove;              // a line of 8 whole glyphs 30 px above
        std::vector<int> wantLefts;  // the line's characters afterwards
    } cases[] = {
        {"four whole glyphs give the grid", 4, false, {0, 24, 48, 72, 96, 117, 144}},
        {"one whole glyph: the line above gives the grid", 1, true, {72, 96, 117, 144}},
        {"one whole glyph and no line above: the valley cut inside the next glyph", 1, false, {72, 96, 104, 127, 144}},
    };
    for (const Case& c : cases) {
        cjk_test::BitPage page(220, 120);
        auto fill = [&](int left, int width, int bottom, int height) {
            page.Fill(left, page.height - bottom - height, width, height);
        };
        TreeKit kit(256);
        LayoutNode* g = kit.Group();
        if (c.lineAbove) {
            SplitLine above;
            for (int i = 0; i < 8; ++i) {
                fill(24 * i, 20, 70, 20);
                above.push_back(NodeBox(24 * i, 70, 20, 20));
            }
            kit.Line(g, above);
        }
        const int first = 4 - c.wholeBefore, x = 24 * 4;
        SplitLine boxes;
        for (int i = first; i < 4; ++i) {
            fill(24 * i, 20, 40, 20);
            boxes.push_back(NodeBox(24 * i, 40, 20, 20));
        }
        // Glyph 4: a left part of its own, a right part touching glyph 5.
        fill(x, 6, 40, 20);
        boxes.push_back(NodeBox(x, 40, 6, 20));
        fill(x + 8, 12, 40, 20);
        fill(x + 20, 4, 49, 2);
        // Glyph 5: two blocks joined by a 1 px bar.
        fill(x + 24, 7, 40, 20);
        fill(x + 31, 4, 50, 1);
        fill(x + 35, 9, 40, 20);
        boxes.push_back(NodeBox(x + 8, 40, 36, 20));
        // Glyph 6, whole.
        fill(x + 48, 20, 40, 20);
        boxes.push_back(NodeBox(x + 48, 40, 20, 20));
        LayoutNode* line = kit.Line(g, boxes);
        cjk::SplitWideCharsByInk(&kit.tree, page.image);
        std::vector<int> lefts;
        for (const LayoutNode* n = line->child; n; n = n->next) lefts.push_back(n->box.left);
        EXPECT_EQ(lefts, c.wantLefts) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
    }
}

}  // namespace
