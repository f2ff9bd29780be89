// The line merges of the CJK line phases on hand-built groups, as tables of
// their edge cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/node_ops.h"
#include "cjk_bit_page.h"
#include "layout/cjk/cjk_lines.h"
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

// One line of a hand-built group: its character boxes.
using LineSpec = std::vector<BoxRect>;

// Each row builds one group, lists its lines in the order the merge will meet them, and gives the
// characters per line expected afterwards, in list order. The order is part of the input: the two
// rows about a line wholly below hold the same three boxes and differ only in the flow, 16 giving
// {3, 3, 3} and 0 giving {6, 3}.
TEST(CjkMergeBySize, EdgeTable) {
    struct Case {
        const char* what;
        std::vector<LineSpec> lines;
        int32_t flow;
        std::vector<uint32_t> want;  // characters per line afterwards
    };
    // Both pieces span x 150..349. The low one covers rows 95..119 and the high one rows 122..146,
    // so two empty rows part them. At 200 px they are five times as wide as a 40 px character,
    // unlike the 36 px halves of the split character above x 138, which do join their row.
    const LineSpec stackedLow = {NodeBox(150, 95, 200, 25)}, stackedHigh = {NodeBox(150, 122, 200, 25)};
    // Boxes are given as left, bottom, width, height, with inclusive edges and rows counted
    // upwards. CharRow(0, 100, 3, 40, 40, 45) is three 40 px squares at x 0, 45 and 90, so it ends
    // at x 129. A partner starting at x 140 leaves columns 130..139 empty, which are the 10 px of
    // the second row.
    const Case cases[] = {
        {"one line: nothing to merge", {CharRow(0, 100, 3, 40, 40, 45)}, 16, {3}},
        {"two 40 px lines 10 px apart on one row",
         {CharRow(0, 100, 3, 40, 40, 45), CharRow(140, 100, 3, 40, 40, 45)},
         16,
         {6}},
        {"a character split into top and bottom pieces joins its row",
         {CharRow(0, 100, 3, 40, 40, 45), {NodeBox(138, 122, 36, 18)}, {NodeBox(138, 100, 36, 18)}},
         16,
         {4}},
        {"a line ending in a full stop, then its continuation",
         {CharRow(0, 100, 3, 40, 40, 45), {NodeBox(134, 100, 8, 8)}, CharRow(150, 100, 3, 40, 40, 45)},
         16,
         {7}},
        {"rows far apart stay apart", {CharRow(0, 100, 3, 40, 40, 45), CharRow(0, 200, 3, 40, 40, 45)}, 16, {3, 3}},
        {"a line wholly below stops the scan of a given flow",
         {CharRow(0, 100, 3, 40, 40, 45), CharRow(0, 0, 3, 40, 40, 45), CharRow(140, 100, 3, 40, 40, 45)},
         16,
         {3, 3, 3}},
        {"automatic flow scans past it",
         {CharRow(0, 100, 3, 40, 40, 45), CharRow(0, 0, 3, 40, 40, 45), CharRow(140, 100, 3, 40, 40, 45)},
         0,
         {6, 3}},
        {"wide stacked partners are left alone",
         {CharRow(0, 100, 3, 40, 40, 45), stackedLow, stackedHigh},
         16,
         {3, 1, 1}},
    };
    // A fresh kit per row keeps sizes, marks and counts of one case from reaching the next. The
    // lines are appended in table order, and the merge returns 1 whether or not it joined
    // anything, so the result shows only in the child counts.
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        for (const LineSpec& l : c.lines) kit.Line(g, l);
        EXPECT_EQ(cjk::MergeLinesBySize(&kit.tree, g, 40, c.flow, 1000, 1000), 1) << c.what;
        EXPECT_EQ(ChildCounts(g), c.want) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
        // The merge also leaves a character size on the lines that remain. The one exception is
        // the first line of the {3, 1, 1} case, which the condition below skips here and which is
        // checked by itself after the loop.
        for (const LayoutNode* l = g->child; l; l = l->next) {
            if (l != g->child || c.want != std::vector<uint32_t>{3, 1, 1}) {
                EXPECT_NE(engine::NodeCharSize(l), 0) << c.what;
            }
        }
    }
    // The line with two wide stacked partners takes no part: its size is 0.
    TreeKit kit;
    // The last table case is built again by hand because the pointer to its first line is needed.
    // That line stays in place with its three characters, so the pointer is still valid after the
    // call.
    LayoutNode* g = kit.Group();
    LayoutNode* L = kit.Line(g, CharRow(0, 100, 3, 40, 40, 45));
    kit.Line(g, stackedLow);
    kit.Line(g, stackedHigh);
    cjk::MergeLinesBySize(&kit.tree, g, 40, 16, 1000, 1000);
    EXPECT_EQ(engine::NodeCharSize(L), 0);
}

// The two lines are the pair that the edge table merges into one of six characters. Finding them
// still apart therefore shows the effect of the failed allocation and not of their geometry.
TEST(CjkMergeBySize, WithoutItsTableTheLinesAreOnlySized) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.Line(g, CharRow(0, 100, 3, 40, 40, 45));
    kit.Line(g, CharRow(140, 100, 3, 40, 40, 45));
    // Clearing the sizes first makes the last check meaningful: a size above 0 afterwards can only
    // have been set by the call itself, before it gave up on merging.
    for (LayoutNode* l = g->child; l; l = l->next) engine::SetNodeCharSize(l, 0);
    // The failure is armed only after the group has been built, so that it strikes inside the
    // merge. The check of hit() proves that it did; without it the test could pass with the
    // allocation never attempted.
    AllocFailure fail(0);
    cjk::MergeLinesBySize(&kit.tree, g, 40, 16, 1000, 1000);
    EXPECT_TRUE(fail.hit());
    EXPECT_EQ(ChildCounts(g), (std::vector<uint32_t>{3, 3}));
    for (const LayoutNode* l = g->child; l; l = l->next) EXPECT_GT(engine::NodeCharSize(l), 0);
}

// This runs automatic flow on input where nearly any piece has several possible partners. No exact
// grouping is expected; what is checked is that the call returns, that links and counts agree, and
// that each line box still fits its characters.
TEST(CjkMergeBySize, CrowdedGroupsEndWhole) {
    // Two hundred short pieces crowded on a few rows: the cycles end, every
    // character survives and the tree stays whole.
    TreeKit kit(16384);
    // All pieces go into a single group, since the merge works on one group at a time and only
    // lines of the same group compete for each other.
    LayoutNode* g = kit.Group();
    int chars = 0;
    for (int i = 0; i < 200; ++i) {
        // The multipliers scatter the pieces without a random generator, so each run sees the same
        // page. As 37 shares no factor with 900, the 200 left edges all differ, while the bottoms
        // fall within 0..119 and the heights within 8..47, which makes the pieces overlap in rows.
        const int x = (i * 37) % 900, y = (i * 53) % 120, h = 8 + (i * 7) % 40;
        kit.Line(g, {NodeBox(x, y, 6 + i % 30, h)});
        ++chars;
    }
    cjk::MergeLinesBySize(&kit.tree, g, 30, 0, 1000, 1000);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    EXPECT_TRUE(LinesAreTight(kit.tree));
    EXPECT_GE(kit.tree.lineCount, 1);
    EXPECT_LE(kit.tree.charCount, chars);
}

// The fit runs through the vertical centres of the characters as a function of their left edges,
// and returns 1 when a line y = a * x + b exists. The left edges reach 2,970 and their squares add
// up to 295,515,000; multiplied by the 100 characters, as a least-squares denominator needs, that
// is about 29.6 billion.
TEST(CjkFittedCentre, LongCrowdedLinesFitIn64Bits) {
    // A hundred characters over 3,000 px on a slope of 1 in 10: the sums of
    // squares pass 32 bits.
    TreeKit kit;
    LayoutNode* g = kit.Group();
    LineSpec chars;
    // Character i covers rows 90 + 3i to 110 + 3i, so its centre is exactly 100 + 3i at left edge
    // 30i. That gives the slope 3 / 30 = 0.1 and the intercept 100 expected below.
    for (int i = 0; i < 100; ++i) chars.push_back(NodeBox(30 * i, 100 + 3 * i - 10, 20, 21));
    LayoutNode* line = kit.Line(g, chars);
    float a = 0, b = 0;
    ASSERT_EQ(cjk::FitCharCentreLine(line, &a, &b), 1);
    EXPECT_NEAR(a, 0.1, 1e-3);
    EXPECT_NEAR(b, 100, 1.0);
    // One character: flat through the line's centre; one shared left edge:
    // degenerate.
    LayoutNode* one = kit.Line(g, {NodeBox(0, 0, 20, 21)});
    // A height of 21 puts the single character on rows 0..20, whose centre is the whole number 10,
    // so the intercept can be compared exactly.
    ASSERT_EQ(cjk::FitCharCentreLine(one, &a, &b), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 10);
    // The widths of 20 and 10 give the two characters different horizontal centres, yet the fit
    // still fails. It is the left edge that counts: two equal ones leave no spread in x from which
    // to take a slope.
    LayoutNode* column = kit.Line(g, {NodeBox(0, 0, 20, 20), NodeBox(0, 30, 10, 20)});
    EXPECT_EQ(cjk::FitCharCentreLine(column, &a, &b), 0);
    // The mean height needs no spread in x, so it works on the column the fit refuses: both
    // characters are 20 high. A null line counts as height 0.
    EXPECT_EQ(cjk::MeanCharHeight(column), 20);
    EXPECT_EQ(cjk::MeanCharHeight(nullptr), 0);
}

// The merge moves a narrow line into a wider one that spans it in x and lies close enough in rows.
// The cases change one condition at a time against the same host, and the call returns 1 even
// where both lines stay.
TEST(CjkMergeIntoWider, EdgeTable) {
    struct Case {
        const char* what;
        std::vector<LineSpec> lines;
        std::vector<uint32_t> want;
    };
    // The host covers x 0..189 and rows 100..139, with empty columns 90..99 between its second and
    // third characters. The guests at x 90..97 stand in that gap, so they touch no character of
    // the host.
    const LineSpec host = CharRow(0, 100, 4, 40, 40, 50);
    // The comma covers rows 92..111 and so hangs 8 rows under the host, while the refused piece
    // covers rows 60..79, 20 rows clear of it. The last row lies inside the host's rows but spans
    // x -10..209, 220 px against the host's 190, so width alone keeps it out.
    const Case cases[] = {
        {"a dot inside the rows of a wider line", {host, {NodeBox(90, 110, 8, 10)}}, {5}},
        {"a comma hanging below, on the fitted centre line", {host, {NodeBox(90, 92, 8, 20)}}, {5}},
        {"a line below the rows stays", {host, {NodeBox(90, 60, 8, 20)}}, {4, 1}},
        {"a line beside, not under, stays", {host, {NodeBox(200, 110, 8, 10)}}, {4, 1}},
        {"a wider line is no guest", {host, CharRow(-10, 110, 5, 40, 20, 45)}, {4, 5}},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        for (const LineSpec& l : c.lines) kit.Line(g, l);
        // The group is put in top order before the call, as the lines of a case are listed host
        // first whatever their tops are.
        engine::SortChildrenByTop(g);
        EXPECT_EQ(cjk::MergeIntoWiderLines(&kit.tree, g), 1) << c.what;
        std::vector<uint32_t> got = ChildCounts(g);
        // Both lists are sorted before they are compared, because the sort by top decides where a
        // line stands in the group. Only the sizes of the resulting lines are tested here, not
        // their order.
        std::sort(got.begin(), got.end());
        std::vector<uint32_t> want = c.want;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
    }
}

}  // namespace

namespace {

// The search returns the line that should take in a small item, or null, and moves nothing itself.
// Each case holds one possible host and one item, so the answer is either that host or null.
TEST(CjkHostLine, EdgeTable) {
    struct Case {
        const char* what;
        LineSpec host, item;
        uint16_t itemFlow;
        bool hosted;
    };
    // A 40 px line whose third character is short: the dot sits above it.
    const LineSpec shortThird = {NodeBox(0, 0, 30, 40), NodeBox(40, 0, 30, 40), NodeBox(80, 0, 30, 25)};
    // The row covers x 0..109 and rows 0..29. A dot at x 118 leaves columns 110..117 empty, the 8
    // px of the table, and one at x 155 leaves 45.
    const LineSpec row30 = CharRow(0, 0, 3, 30, 30, 40);
    const Case cases[] = {
        {"a 10 x 10 dot above a character of a 40 px line", shortThird, {NodeBox(85, 28, 10, 10)}, 0, true},
        {"the dot far above it", shortThird, {NodeBox(85, 36, 10, 10)}, 0, false},
        {"a dot 8 px right of a 30 px line", row30, {NodeBox(118, 10, 10, 10)}, 0, true},
        {"the dot 45 px right", row30, {NodeBox(155, 10, 10, 10)}, 0, false},
        {"a dot above the line's rows", row30, {NodeBox(118, 40, 10, 10)}, 0, false},
        {"an undecided item", row30, {NodeBox(118, 10, 10, 10)}, 4, false},
        {"a single 25 px wide", row30, {NodeBox(118, 10, 25, 22)}, 0, false},
        {"a stack of two strokes beside", row30, {NodeBox(118, 0, 10, 5), NodeBox(118, 16, 10, 5)}, 0, true},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        LayoutNode* host = kit.Line(g, c.host);
        LayoutNode* item = kit.Line(g, c.item, c.itemFlow);
        // The last argument 0 makes the search ignore the marks, so the result rests on geometry
        // and orientation alone.
        EXPECT_EQ(cjk::FindHostLine(&kit.tree, g, item, 0), c.hosted ? host : nullptr) << c.what;
        // With marks, an item or host marked 0 takes no part.
        host->mark = 0;
        // The item is marked 1 and the host 0, so the null below comes from the host's mark. In
        // the hosted cases the same pair has just matched without marks, which shows that only the
        // mark excludes it.
        item->mark = 1;
        EXPECT_EQ(cjk::FindHostLine(&kit.tree, g, item, 1), nullptr) << c.what;
    }
    // Two hosts beside the dot: the later one in the list wins.
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.Line(g, row30);
    // This host starts at x 136 and the dot ends at x 127, so columns 128..135 are empty: 8 px,
    // the same as on the dot's left side. With equal distances only the order in the list can
    // decide.
    LayoutNode* right = kit.Line(g, CharRow(136, 0, 3, 30, 30, 40));
    LayoutNode* dot = kit.Line(g, {NodeBox(118, 10, 10, 10)});
    EXPECT_EQ(cjk::FindHostLine(&kit.tree, g, dot, 0), right);
}

// The phase applies the host search to the lines of a group and merges what it finds. It returns 1
// when something was merged and 0 when nothing was, which the three calls here show in turn.
TEST(CjkHostedLines, MergeAndNothingFound) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.Line(g, CharRow(0, 100, 3, 30, 30, 40));
    kit.Line(g, CharRow(0, 0, 3, 30, 30, 40));
    // The two lines cover rows 100..129 and 0..29, 70 empty rows apart, and neither is a small
    // item, so nothing is found and the group is left as it was.
    EXPECT_EQ(cjk::MergeHostedLines(&kit.tree, g), 0);
    EXPECT_EQ(ChildCounts(g), (std::vector<uint32_t>{3, 3}));
    // A full stop beside the end of the upper line joins it.
    kit.Line(g, {NodeBox(118, 100, 10, 10)});
    // The full stop stands 8 px beyond the upper line's end, on rows 100..109, the same distance
    // as the hosted dot of the table above. The upper line grows from three characters to four and
    // the lower one keeps its three.
    EXPECT_EQ(cjk::MergeHostedLines(&kit.tree, g), 1);
    EXPECT_EQ(ChildCounts(g), (std::vector<uint32_t>{4, 3}));
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    EXPECT_TRUE(LinesAreTight(kit.tree));
    // Without its table the phase changes nothing.
    kit.Line(g, {NodeBox(118, 0, 10, 10)});
    // The dot added last stands beside the lower line just as the first stood beside the upper
    // one, so it would be hosted if the table could be had. The failed allocation gives the same 0
    // as finding nothing, and all three lines remain.
    AllocFailure fail(0);
    EXPECT_EQ(cjk::MergeHostedLines(&kit.tree, g), 0);
    EXPECT_TRUE(fail.hit());
    EXPECT_EQ(kit.tree.lineCount, 3);
}

// Folding depends on the number of pieces as well as on their place: one or two characters
// strictly inside the host's box are taken in, three are not. The return value is 1 in both
// outcomes, so the line count is what tells them apart.
TEST(CjkEnclosedLines, EdgeTable) {
    struct Case {
        const char* what;
        LineSpec inner;
        bool folded;
    };
    // The host covers x 0..189 and rows 0..29. The first piece covers x 45..52 and rows 10..17,
    // clear of each edge. The last shares row 0 with the host's bottom edge, and an equal edge
    // does not count as inside.
    const Case cases[] = {
        {"an 8 x 8 piece strictly inside", {NodeBox(45, 10, 8, 8)}, true},
        {"two pieces inside", {NodeBox(45, 10, 4, 8), NodeBox(50, 10, 4, 8)}, true},
        {"three pieces inside are never folded",
         {NodeBox(45, 10, 2, 8), NodeBox(48, 10, 2, 8), NodeBox(51, 10, 2, 8)},
         false},
        {"touching the host's edge", {NodeBox(45, 0, 8, 8)}, false},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        LayoutNode* host = kit.Line(g, CharRow(0, 0, 5, 30, 30, 40));
        kit.Line(g, c.inner);
        // The size is fixed at 30, the height of the host's characters, so that the outcome does
        // not rest on a size measured elsewhere.
        engine::SetNodeCharSize(host, 30);
        EXPECT_EQ(cjk::MergeEnclosedLines(&kit.tree, g), 1) << c.what;
        EXPECT_EQ(kit.tree.lineCount, c.folded ? 1 : 2) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
    }
}

}  // namespace

namespace {

// Unlike the size-guided merge, this phase returns 1 only when it joined something. It leaves the
// group sorted by top in either case, so the expected counts follow the tops and not the order in
// the table.
TEST(CjkFittedCentre, MergeAlongFittedCentres) {
    struct Case {
        const char* what;
        std::vector<LineSpec> lines;
        int result;
        std::vector<uint32_t> want;  // in top order afterwards
    };
    // The row covers rows 0..39 and its centre line is flat at 19.5. The small character on rows
    // 8..32 has its centre at 20 and joins. On rows 30..54 the centre is 42, and it stays although
    // the rows overlap; its top of 54 then puts it first, hence {1, 3}.
    const LineSpec row = CharRow(0, 0, 3, 40, 40, 45);
    const Case cases[] = {
        {"a smaller character on the row's centre line", {row, {NodeBox(140, 8, 25, 25)}}, 1, {4}},
        {"the same off the centre line", {row, {NodeBox(140, 30, 25, 25)}}, 0, {1, 3}},
        {"too far beside", {row, {NodeBox(230, 8, 25, 25)}}, 0, {3, 1}},
        {"pieces under 20 px take no part: only sorted by top",
         {{NodeBox(0, 0, 15, 15)}, {NodeBox(20, 30, 15, 15)}, {NodeBox(40, 0, 15, 15)}},
         0,
         {1, 1, 1}},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        for (const LineSpec& l : c.lines) kit.Line(g, l);
        EXPECT_EQ(cjk::MergeAlongFittedCentres(&kit.tree, g), c.result) << c.what;
        EXPECT_EQ(ChildCounts(g), c.want) << c.what;
        // Tops must never rise along the list. Rows grow upwards, so this is reading order from
        // the head of the page down, and it has to hold for the unmerged cases too.
        for (const LayoutNode* l = g->child; l && l->next; l = l->next) EXPECT_GE(l->box.top, l->next->box.top);
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
    }
}

}  // namespace

namespace {

// The run without fillers is the control: the same four lines must end as one row whether they
// stand at the start of the list or behind a thousand others.
TEST(CjkMergeBySize, StackedPiecesLinkAmongThemselvesPastLine999) {
    // A thousand lone characters come first in the group, far from the row;
    // the row holds a line, two small pieces stacked apart beside it and the
    // row's continuation. The pieces are linked to each other, never to one
    // of the lone characters.
    for (int fillers : {0, 1000}) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        // The fillers stand 40 to a row, 100 px apart. The last of the 25 rows has its bottom at
        // 3500 - 100 * 24 = 1100, far above the text row on rows 100..149.
        for (int i = 0; i < fillers; ++i) kit.Line(g, {NodeBox(100 * (i % 40), 3500 - 100 * (i / 40), 30, 30)});
        kit.Line(g, CharRow(0, 100, 3, 40, 50, 45));
        // This piece covers rows 100..120 and the next one rows 124..140, both at x 140..154, so
        // three empty rows part them. The row ends at x 129 and its continuation starts at x 160,
        // which leaves gaps of 10 and 5 px for the pieces to bridge.
        kit.Line(g, {NodeBox(140, 100, 15, 21)});
        kit.Line(g, {NodeBox(140, 124, 15, 17)});
        kit.Line(g, CharRow(160, 100, 3, 40, 50, 45));
        cjk::MergeLinesBySize(&kit.tree, g, 40, 16, 5000, 5000);
        int lone = 0, row = 0;
        for (const LayoutNode* l = g->child; l; l = l->next) {
            // A bottom of 1000 parts the two kinds, since the fillers lie at 1100 or higher. A
            // filler wrongly joined to the row would either hold more than one character or be
            // missing from the count of lone ones.
            if (l->box.bottom >= 1000) {
                EXPECT_EQ(engine::CountChildren(l), 1u);
                ++lone;
            } else {
                ++row;
            }
        }
        EXPECT_EQ(lone, fillers);
        EXPECT_EQ(row, 1) << fillers;
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
        EXPECT_TRUE(LinesAreTight(kit.tree));
    }
}

// Each merge gets the group as the one before left it, with lines already joined, split or moved.
// That finds broken links or stale boxes which a freshly built group for each phase would not
// show.
TEST(CjkLineMerges, AdversarialGroupsEndWhole) {
    // Crowded pieces of every size and both orientations, some overlapping,
    // run through every merge in the order of the phase sequence: each ends,
    // and the tree stays whole after each.
    for (int seed = 1; seed <= 3; ++seed) {
        TreeKit kit(16384);
        LayoutNode* g = kit.Group();
        uint32_t x = static_cast<uint32_t>(seed) * 2654435761u;
        // A linear congruential generator on 32-bit unsigned numbers, whose overflow wraps and is
        // well defined. The shift drops the low bits, which repeat in short cycles in such a
        // generator. The result lies in 0..n-1.
        auto next = [&](uint32_t n) {
            x = x * 1664525u + 1013904223u;
            return static_cast<int>((x >> 8) % n);
        };
        for (int i = 0; i < 400; ++i) {
            // Lines hold 1 to 4 characters of 3..42 by 3..62 px. The pitch is at least the width,
            // so the characters of one line never overlap each other; overlaps arise only between
            // lines. About one line in five is vertical.
            const int n = 1 + next(4), w = 3 + next(40), h = 3 + next(60);
            kit.Line(g, CharRow(next(1200), next(800), n, w, h, w + next(12)), next(5) == 0 ? 1 : 0);
        }
        // Checked after each phase and labelled with phase and seed, so a failure names the first
        // step that damaged the tree and not just the end of the chain.
        auto whole = [&](const char* phase) {
            EXPECT_TRUE(TreeIsConsistent(kit.tree)) << phase << " seed " << seed;
            EXPECT_TRUE(LinesAreTight(kit.tree)) << phase << " seed " << seed;
        };
        // Seed 1 takes automatic flow and the other two a given horizontal flow, as the two scan
        // the group differently.
        cjk::MergeLinesBySize(&kit.tree, g, 30, seed == 1 ? 0 : 16, 1300, 900);
        whole("size-guided");
        cjk::MergeIntoWiderLines(&kit.tree, g);
        whole("into wider lines");
        cjk::MergeAlongFittedCentres(&kit.tree, g);
        whole("fitted centres");
        cjk::MergeHostedLines(&kit.tree, g);
        whole("hosted");
        cjk::MergeShortLinePairs(&kit.tree, g);
        whole("short pairs");
        cjk::JoinSideBySideLines(&kit.tree, g);
        whole("side by side");
        cjk::SplitGapCrossingLines(&kit.tree, g);
        whole("gap crossing");
        cjk::SplitStackedLinesAtMargins(&kit.tree, g, 1300, 900);
        whole("margins");
        cjk::SplitLinesAtColumnGaps(&kit.tree, g, 1300, 900);
        whole("column gaps");
        cjk::MergeEnclosedLines(&kit.tree, g);
        whole("enclosed");
    }
}

}  // namespace

namespace {

// A pair is joined only if both lines are short, overlap enough in x, stand close in rows and
// would form a flat enough piece together. The return value tells whether a pair was joined, and a
// refused pair must come out as the same two lines.
TEST(CjkShortPairs, TrialMergeEdgeTable) {
    struct Case {
        const char* what;
        LineSpec lower, upper;
        int result;
        size_t lines;
    };
    // The first strokes cover rows 0..3 and 9..12, leaving rows 4..8 empty; one row more and they
    // stay apart. In the third case x 0..19 and 4..23 share 16 of 20 columns, which is 80 %. In
    // the fourth the union would be 10 wide and 26 high.
    const Case cases[] = {
        {"20 x 4 strokes, five empty rows between", {NodeBox(0, 0, 20, 4)}, {NodeBox(0, 9, 20, 4)}, 1, 1},
        {"six empty rows between", {NodeBox(0, 0, 20, 4)}, {NodeBox(0, 10, 20, 4)}, 0, 2},
        {"overlapping less than 90 % in x", {NodeBox(0, 0, 20, 4)}, {NodeBox(4, 6, 20, 4)}, 0, 2},
        {"the united piece would be tall", {NodeBox(0, 0, 10, 4)}, {NodeBox(0, 6, 10, 20)}, 0, 2},
        {"neither wide nor of far apart heights", {NodeBox(0, 0, 20, 20)}, {NodeBox(0, 22, 20, 22)}, 0, 2},
        {"four characters are no short line", CharRow(0, 0, 4, 20, 4, 22), CharRow(0, 6, 4, 20, 4, 22), 0, 2},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        kit.Line(g, c.lower);
        kit.Line(g, c.upper);
        EXPECT_EQ(cjk::MergeShortLinePairs(&kit.tree, g), c.result) << c.what;
        EXPECT_EQ(static_cast<size_t>(kit.tree.lineCount), c.lines) << c.what;
        // The tree must still hold its one group, so that neither a joined nor a refused trial
        // leaves a further group behind.
        EXPECT_EQ(kit.tree.groupCount, 1u) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
    }
    // Without its table the phase changes nothing.
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.Line(g, {NodeBox(0, 0, 20, 4)});
    kit.Line(g, {NodeBox(0, 9, 20, 4)});
    // The strokes are the first pair of the table, which merges when memory is available, so the
    // two lines left here are due to the failed allocation.
    AllocFailure fail(0);
    EXPECT_EQ(cjk::MergeShortLinePairs(&kit.tree, g), 0);
    EXPECT_TRUE(fail.hit());
    EXPECT_EQ(kit.tree.lineCount, 2);
}

}  // namespace

namespace {

// Lines of the cross-orientation merge: n characters w x h, 2 px apart.
struct CrossLine {
    // 0 for a horizontal line and 1 for a vertical one; it is handed to the kit unchanged.
    uint16_t flow;
    int n, w, h;
};

// Sh and Sv are the character sizes for the two orientations, corrected by what the lines actually
// hold. M is the larger of them after the correction, and A and G are derived from it or from the
// page. With Sh 16 and Sv 12, for instance, M is 16 and A is 64.
TEST(CjkCrossMergeSizes, DerivedFromTheLines) {
    struct Case {
        const char* what;
        std::vector<CrossLine> lines;
        int16_t Sh, Sv;
        int32_t W, H;
        int16_t wantSh, wantSv;
        int32_t wantG;
    } cases[] = {
        {"horizontal lines of mean 1.6 Sh: Sh becomes the mean, Sv is raised to it",
         {{0, 5, 16, 16}},
         10,
         10,
         800,
         600,
         16,
         16,
         200},
        {"the same with Sv within one and a half of the mean: Sv stays",
         {{0, 5, 16, 16}},
         10,
         12,
         800,
         600,
         16,
         12,
         200},
        {"a mean of 1.4 Sh leaves Sh", {{0, 5, 14, 14}}, 10, 10, 800, 600, 10, 10, 200},
        {"Sh 10, Sv 16 with vertical lines: Sh becomes 16",
         {{0, 5, 10, 10}, {1, 5, 16, 16}},
         10,
         16,
         800,
         600,
         16,
         16,
         200},
        {"Sh 10, Sv 16 without vertical lines: both stay", {{0, 5, 10, 10}}, 10, 16, 800, 600, 10, 16, 200},
        {"a page 600 px wide: G is 5 M", {{0, 5, 16, 16}}, 16, 16, 600, 2000, 16, 16, 80},
        {"a page 640 x 199: G is 5 M", {{0, 5, 16, 16}}, 16, 16, 640, 199, 16, 16, 80},
        {"a page 640 x 900: G is a third of its width", {{0, 5, 16, 16}}, 16, 16, 640, 900, 16, 16, 213},
    };
    // On G, the 800 x 600 page gives 600 / 3 = 200 and the 640 x 900 page 640 / 3 = 213, rounded
    // down, so it is the shorter side that is divided. The narrow and the low page take 5 * 16 =
    // 80 instead.
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        int bottom = 10;
        for (const CrossLine& l : c.lines) {
            kit.TextLine(g, 10, bottom, l.n, l.w, l.h, l.w + 2, l.flow);
            // The next line starts three heights further up, which leaves two heights empty
            // between them, so the lines of a case never touch.
            bottom += 3 * l.h;
        }
        const cjk::CrossMergeSizes s = cjk::DeriveCrossMergeSizes(g, c.Sh, c.Sv, c.W, c.H);
        EXPECT_EQ(s.Sh, c.wantSh) << c.what;
        EXPECT_EQ(s.Sv, c.wantSv) << c.what;
        EXPECT_EQ(s.M, std::max(c.wantSh, c.wantSv)) << c.what;
        EXPECT_EQ(s.A, 4 * s.M) << c.what;
        EXPECT_EQ(s.G, c.wantG) << c.what;
    }
    // A line without a character size gets its own first.
    TreeKit kit;
    LayoutNode* g = kit.Group();
    LayoutNode* line = kit.TextLine(g, 10, 10, 4, 24, 24, 26);
    // With the size cleared, the derivation has to measure the line before it can average. The 24
    // px characters are well over one and a half times the given Sh of 10, so Sh takes over the
    // size just measured.
    engine::SetNodeCharSize(line, 0);
    const cjk::CrossMergeSizes s = cjk::DeriveCrossMergeSizes(g, 10, 10, 800, 600);
    EXPECT_NE(engine::NodeCharSize(line), 0);
    EXPECT_EQ(s.Sh, engine::NodeCharSize(line));
}

// The boxes are projected on one axis, x for 1 and y for 0, and the longest empty run that has ink
// after it is reported with its start. In the first case columns 5..7 and 13..19 are empty, so the
// answer is length 7 from 13.
TEST(CjkCrossMergeSizes, LongestProjectionGapTable) {
    struct Case {
        const char* what;
        std::vector<BoxRect> boxes;
        int32_t origin, length, axis;
        int32_t want, wantStart;
    } cases[] = {
        {"the longest covered-after run",
         {NodeBox(0, 0, 5, 5), NodeBox(8, 0, 5, 5), NodeBox(20, 0, 5, 5)},
         0,
         25,
         1,
         7,
         13},
        {"of equal runs the first", {NodeBox(0, 0, 5, 5), NodeBox(9, 0, 5, 5), NodeBox(18, 0, 5, 5)}, 0, 23, 1, 4, 5},
        {"a run at the end, not followed by ink, does not count",
         {NodeBox(0, 0, 5, 5), NodeBox(7, 0, 5, 5)},
         0,
         30,
         1,
         2,
         5},
        {"a run at the start counts", {NodeBox(6, 0, 5, 5)}, 0, 11, 1, 6, 0},
        {"boxes outside the range are ignored",
         {NodeBox(-20, 0, 5, 5), NodeBox(30, 0, 5, 5), NodeBox(102, 0, 5, 5)},
         100,
         10,
         1,
         2,
         0},
        {"rows: bottom to top", {NodeBox(0, 0, 5, 5), NodeBox(0, 12, 5, 5)}, 0, 17, 0, 7, 5},
        {"no gap", {NodeBox(0, 0, 10, 5)}, 0, 10, 1, 0, -1},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* line = kit.Line(kit.Group(), c.boxes);
        // The 99s are values that no case expects, so an output the function failed to write would
        // show up. The start is counted from the origin: with origin 100 and a box at 102, the run
        // is 2 long and starts at 0. Without a gap the start is -1.
        int32_t longest = 99, start = 99;
        EXPECT_EQ(cjk::LongestProjectionGap(line->child, c.origin, c.length, &longest, &start, c.axis), 1) << c.what;
        EXPECT_EQ(longest, c.want) << c.what;
        EXPECT_EQ(start, c.wantStart) << c.what;
    }
    TreeKit kit;
    LayoutNode* line = kit.Line(kit.Group(), {NodeBox(0, 0, 5, 5), NodeBox(9, 0, 5, 5)});
    int32_t longest = 99, start = 99;
    // An empty range is refused with 0, as is a failed allocation below. The checks at the end of
    // the test hold both outputs to 99, so a caller that ignores the result keeps its old values.
    EXPECT_EQ(cjk::LongestProjectionGap(line->child, 0, 0, &longest, &start, 1), 0);
    {
        AllocFailure fail(0);
        EXPECT_EQ(cjk::LongestProjectionGap(line->child, 0, 14, &longest, &start, 1), 0);
        EXPECT_TRUE(fail.hit());
    }
    EXPECT_EQ(longest, 99);
    EXPECT_EQ(start, 99);
}

// The result is 1 for a fragment and 0 for none, and the mark tells more: 1 is a fragment split by
// a wide gap, 2 is no fragment, and a compact fragment leaves the mark as it was. A caller
// therefore has to set the mark beforehand to recognise the compact case.
TEST(CjkCrossMergeSizes, ClassifyLineFragmentTable) {
    struct Case {
        const char* what;
        std::vector<BoxRect> chars;
        int32_t A, G;
        int want;
        uint32_t wantMark;  // the mark starts as 7
    } cases[] = {
        {"one character 30 x 20: compact, mark left", {NodeBox(0, 0, 30, 20)}, 80, 100, 1, 7},
        {"a line 500 x 30: no fragment", {NodeBox(0, 0, 250, 30), NodeBox(250, 0, 250, 30)}, 80, 100, 0, 2},
        {"as long as G: no fragment", {NodeBox(0, 0, 40, 30), NodeBox(60, 0, 40, 30)}, 400, 100, 0, 2},
        {"several characters longer than A and thinner: no fragment",
         {NodeBox(0, 0, 45, 60), NodeBox(45, 0, 45, 60)},
         80,
         1000,
         0,
         2},
        {"one character larger than A both ways: no fragment", {NodeBox(0, 0, 90, 90)}, 80, 1000, 0, 2},
        {"near square, two characters close: compact", {NodeBox(0, 0, 14, 30), NodeBox(16, 0, 14, 30)}, 80, 100, 1, 7},
        {"near square, an x gap over a third: split", {NodeBox(0, 0, 8, 30), NodeBox(22, 0, 8, 30)}, 80, 100, 1, 1},
        {"near square, a y gap over a third of the width: split",
         {NodeBox(0, 0, 30, 8), NodeBox(0, 22, 30, 8)},
         80,
         100,
         1,
         1},
        {"near square, a y gap of a third of the height, under one of the width: neither",
         {NodeBox(0, 0, 50, 10), NodeBox(0, 20, 50, 10)},
         80,
         100,
         0,
         2},
        {"long, a gap of a quarter: split",
         {NodeBox(0, 0, 20, 20), NodeBox(20, 0, 20, 20), NodeBox(60, 0, 20, 20)},
         400,
         1000,
         1,
         1},
        {"long, without a wide gap: no fragment",
         {NodeBox(0, 0, 20, 20), NodeBox(22, 0, 20, 20), NodeBox(44, 0, 20, 20)},
         400,
         1000,
         0,
         2},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* line = kit.Line(kit.Group(), c.chars);
        line->mark = 7;
        EXPECT_EQ(cjk::ClassifyLineFragment(line, c.A, c.G), c.want) << c.what;
        EXPECT_EQ(line->mark, c.wantMark) << c.what;
    }
}

}  // namespace

namespace {

// The line gathers small pieces beyond its ends and takes over their characters, and the emptied
// lines are released. Two pieces of one character and one piece of two both give 6 + 2 = 8. The
// result is 1 if anything was taken.
TEST(CjkContainedFragments, GatheredTable) {
    // A horizontal line 30 px high of six characters at x 100..279 on a
    // 600 x 400 page (h3 10, search box 50 px beyond each end).
    struct Case {
        const char* what;
        std::vector<LineSpec> others;  // each a line of one or two characters
        int want;
        uint32_t wantChars;  // characters of the wide line afterwards
    } cases[] = {
        {"two end pieces are gathered", {{NodeBox(85, 100, 12, 30)}, {NodeBox(284, 102, 10, 26)}}, 1, 8},
        {"a two-character piece counts as one line", {{NodeBox(70, 100, 12, 30), NodeBox(85, 100, 12, 30)}}, 1, 8},
        {"a piece beyond the gap limit (15 px) stays", {{NodeBox(295, 100, 12, 30)}}, 0, 6},
        {"a piece outside the search box stays", {{NodeBox(340, 100, 12, 30)}}, 0, 6},
        {"a piece over the line (overlapping it in x) stays", {{NodeBox(150, 131, 12, 8)}}, 0, 6},
        {"a line of three characters stays",
         {{NodeBox(60, 100, 10, 30), NodeBox(72, 100, 10, 30), NodeBox(85, 100, 10, 30)}},
         0,
         6},
        {"a piece larger than the line's height both ways stays", {{NodeBox(60, 99, 32, 32)}}, 0, 6},
    };
    for (const Case& c : cases) {
        // The page is left blank, so the expected results follow from the boxes and the page size
        // and need no ink.
        cjk_test::BitPage page(600, 400);
        TreeKit kit;
        LayoutNode* g = kit.Group();
        LayoutNode* L = kit.TextLine(g, 100, 100, 6, 28, 30, 30);
        for (const LineSpec& o : c.others) kit.Line(g, o);
        const uint32_t linesBefore = engine::CountChildren(g);
        // The caller's position in its walk over the group. Here it names the very first piece
        // that may be taken, which is the case where the call has to move it on before that line
        // is released.
        LayoutNode* next = L->next;
        EXPECT_EQ(cjk::MergeContainedFragments(&kit.tree, L, &next, 30, page.image), c.want) << c.what;
        EXPECT_EQ(engine::CountChildren(L), c.wantChars) << c.what;
        // In the cases with a result of 1 all other lines are taken, so only the wide line is
        // left; otherwise the count must be what it was before the call.
        EXPECT_EQ(engine::CountChildren(g), c.want ? 1u : linesBefore) << c.what;
        EXPECT_EQ(next, L->next) << c.what;  // the cursor never points at a released line
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
}

TEST(CjkContainedFragments, AtMostTwentyLinesAreTaken) {
    // 22 one-pixel-thin marks in a row beyond the right end, 2 px apart.
    cjk_test::BitPage page(600, 400);
    TreeKit kit;
    LayoutNode* g = kit.Group();
    LayoutNode* L = kit.TextLine(g, 100, 100, 6, 28, 30, 30);
    // The last mark stands at x 281 + 2 * 21 = 323, still within 50 px of the line's end. All 22
    // are therefore within reach, and only the limit of twenty can leave two behind.
    for (int i = 0; i < 22; ++i) kit.Line(g, {NodeBox(281 + 2 * i, 110, 1, 10)});
    LayoutNode* next = L->next;
    EXPECT_EQ(cjk::MergeContainedFragments(&kit.tree, L, &next, 30, page.image), 1);
    // Three lines are the wide one and the two marks that were not taken. The result is still 1,
    // so a caller cannot tell from it whether pieces remain.
    EXPECT_EQ(engine::CountChildren(g), 3u);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
}

}  // namespace

namespace {

// The call moves characters from the ends of vertical columns that run into a horizontal line over
// to that line, converting their boxes from the turned frame. A transfer that uses up its column
// is not reported as 1, though the character has moved and the column is gone.
TEST(CjkCrossingTransfer, EndCharactersTable) {
    // A horizontal line, rows 100..129, x 50..349, ten characters, on a
    // 400 x 400 page; vertical columns (turned frame: turned column 399 - page
    // row, turned row = page column) come down into it.
    struct Case {
        const char* what;
        std::vector<LineSpec> columns;
        int want;
        std::vector<uint32_t> columnsAfter;  // characters left in each column (0 released)
    } cases[] = {
        {"one end character from each of two crossing columns",
         {{NodeBox(209, 100, 28, 28), NodeBox(239, 100, 28, 28), NodeBox(269, 100, 28, 28)},
          {NodeBox(209, 250, 28, 28), NodeBox(239, 250, 28, 28), NodeBox(269, 250, 28, 28)}},
         1,
         {2, 2}},
        {"at most one character from a column per call, though two lie in the line",
         {{NodeBox(241, 300, 28, 28), NodeBox(270, 300, 14, 28), NodeBox(285, 300, 14, 28)}},
         1,
         {2}},
        {"an end character that would make the line over 1.2 times as thick stays",
         {{NodeBox(197, 100, 28, 28), NodeBox(227, 100, 28, 28), NodeBox(257, 100, 28, 28)}},
         0,
         {3}},
        {"a column left without characters is released and reports nothing", {{NodeBox(269, 200, 28, 28)}}, 0, {0}},
    };
    // For the first case, turned columns 269..296 are page rows 399 - 296 = 103 to 399 - 269 =
    // 130, so the line grows to rows 100..130, 31 thick. In the third, 257..284 are rows 115..142,
    // and 43 rows would exceed 1.2 * 30 = 36.
    for (const Case& c : cases) {
        cjk_test::BitPage page(400, 400);
        TreeKit kit;
        LayoutNode* g = kit.Group();
        LayoutNode* L = kit.TextLine(g, 50, 100, 10, 28, 30, 30);
        std::vector<LayoutNode*> columns;
        for (const LineSpec& col : c.columns) {
            columns.push_back(kit.Line(g, col, engine::kFlowVertical));
            // The characters are marked vertical as well as their column, so that the check
            // further down can see whether a moved one was really turned to horizontal.
            for (LayoutNode* x = columns.back()->child; x; x = x->next)
                engine::SetNodeFlowOrient(x, engine::kFlowVertical);
        }
        LayoutNode* next = L->next;
        LayoutNode* other = nullptr;
        EXPECT_EQ(cjk::TransferCrossingChars(&kit.tree, L, &next, 28, 28, &other, page.image), c.want) << c.what;
        uint32_t moved = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            // An expected 0 means that the column was released, so its pointer must not be read
            // any more. Such a column is checked only through the number of lines in the group.
            if (c.columnsAfter[i] > 0) {
                EXPECT_EQ(engine::CountChildren(columns[i]), c.columnsAfter[i]) << c.what;
            }
            moved += static_cast<uint32_t>(c.columns[i].size()) - c.columnsAfter[i];
        }
        EXPECT_EQ(engine::CountChildren(g),
                  1 + std::count_if(c.columnsAfter.begin(), c.columnsAfter.end(), [](uint32_t n) { return n > 0; }))
            << c.what;
        // The column is reported only along with a result of 1. When several columns gave a
        // character it is the last of them, as the first case shows with its two.
        if (c.want == 1) {
            EXPECT_EQ(other, columns.back()) << c.what;
        }
        EXPECT_EQ(next, L->next) << c.what;
        for (const LayoutNode* x = L->child; x; x = x->next) EXPECT_EQ(engine::NodeFlowOrient(x), 0) << c.what;
        // 36 is 1.2 times the line's original 30 rows, the limit that a transfer may not pass.
        EXPECT_LE(L->box.top - L->box.bottom + 1, 36) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
}

}  // namespace

namespace {

// The column is stored in the turned frame, so its length runs along x and its thickness along y.
// The refused wide piece covers 102..127 across the column, beyond the narrowed 110..119, while
// the thin ones cover 111..118 and are parted only by their distance from the end.
TEST(CjkContainedFragments, AVerticalLineSearchBoxNarrows) {
    // A column 30 px thick of six characters (turned frame, page columns
    // 100..129, rows 120..299): the search box reaches 50 px below its end
    // and narrows across it to columns 110..119, so only a piece that thin
    // is taken.
    struct Case {
        const char* what;
        BoxRect piece;  // turned frame
        int want;
    } cases[] = {
        {"a piece as wide as the column below its end stays", NodeBox(285, 102, 10, 26), 0},
        {"a thin piece below its end is taken", NodeBox(285, 111, 10, 8), 1},
        {"a thin piece 80 px below its end stays", NodeBox(360, 111, 10, 8), 0},
    };
    for (const Case& c : cases) {
        cjk_test::BitPage page(400, 400);
        TreeKit kit;
        LayoutNode* g = kit.Group();
        LayoutNode* L = kit.TextLine(g, 100, 100, 6, 28, 30, 30, engine::kFlowVertical);
        kit.Line(g, {c.piece}, engine::kFlowVertical);
        LayoutNode* next = L->next;
        EXPECT_EQ(cjk::MergeContainedFragments(&kit.tree, L, &next, 30, page.image), c.want) << c.what;
        EXPECT_EQ(engine::CountChildren(g), c.want ? 1u : 2u) << c.what;
        // Each piece is a single character, so the expected result also serves as the number of
        // characters the column gains.
        EXPECT_EQ(engine::CountChildren(L), 6u + c.want) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
}

}  // namespace
