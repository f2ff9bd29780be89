// The phases of the CJK page layout on hand-built trees, as tables of their
// edge cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "cjk_bit_page.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_stats.h"
#include "layout/tests/grouping_tree_kit.h"

namespace {

using engine::BoxRect;
using engine::LayoutNode;
using engine::LayoutTree;
using grouping_kit::LinesAreTight;
using grouping_kit::NodeBox;
using grouping_kit::PageHeader;
using grouping_kit::TreeIsConsistent;
using grouping_kit::TreeKit;
namespace cjk = engine::cjk;

// Copies the child boxes in list order, so a test can check the order a phase leaves as well as
// the geometry.
std::vector<BoxRect> Boxes(const LayoutNode* line) {
    std::vector<BoxRect> out;
    for (const LayoutNode* c = line->child; c; c = c->next) out.push_back(c->box);
    return out;
}

bool Same(const BoxRect& a, const BoxRect& b) {
    return engine::NodeBoxEqual(a, b) != 0;
}

// ---- Page passes of the sequence ----

TEST(CjkPagePasses, DropSmallLinesAndChars) {
    // The line test and the character test are separate steps with separate limits: a line needs
    // at least 10 in both directions, a character at least 2. The expected counts are those left
    // after both.
    struct Case {
        const char* what;
        std::vector<BoxRect> chars;
        int lines, chars_;
    };
    // The sliver line is 10 wide (columns 0 to 9) and 12 high, so it passes the line limit. It
    // goes because its three characters are each 1 wide, and a line emptied that way must not
    // remain.
    const Case cases[] = {
        {"a line 9 high goes", {NodeBox(0, 0, 30, 9)}, 0, 0},
        {"a line 9 wide goes", {NodeBox(0, 0, 9, 30)}, 0, 0},
        {"10 x 10 stays", {NodeBox(0, 0, 10, 10)}, 1, 1},
        {"a character 1 wide goes", {NodeBox(0, 0, 30, 10), NodeBox(40, 0, 1, 10)}, 1, 1},
        {"one 2 wide stays", {NodeBox(0, 0, 30, 10), NodeBox(40, 0, 2, 10)}, 1, 2},
        {"a character 1 high goes", {NodeBox(0, 0, 30, 10), NodeBox(40, 0, 5, 1)}, 1, 1},
        {"a line of slivers goes", {NodeBox(0, 0, 1, 12), NodeBox(5, 0, 1, 12), NodeBox(9, 0, 1, 12)}, 0, 0},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        kit.Line(kit.Group(), c.chars);
        cjk::DropSmallLinesAndChars(&kit.tree);
        EXPECT_EQ(kit.tree.lineCount, c.lines) << c.what;
        EXPECT_EQ(kit.tree.charCount, c.chars_) << c.what;
        // Removal runs upwards: a group whose last line went has to go too, so no empty group is
        // left behind.
        EXPECT_EQ(kit.tree.groupCount, c.lines > 0 ? 1u : 0u) << c.what;
        // The false goes with tests that may end with an empty tree, as the cases with no lines
        // left do here.
        EXPECT_TRUE(TreeIsConsistent(kit.tree, false)) << c.what;
        EXPECT_TRUE(LinesAreTight(kit.tree)) << c.what;
    }
}

// A character goes when one side is more than two thirds of the page and the other at least a
// quarter of it. The first comparison is strict and the second is not.
TEST(CjkPagePasses, DropPageSizedChars) {
    struct Case {
        const char* what;
        int W, H, w, h;
        bool kept;
    };
    // For a 600 x 900 page the limits are 600 high and 150 wide: 150 x 601 goes, 150 x 600 and 149
    // x 700 stay. A page side of 500 is enough for the test to apply, 499 is not.
    const Case cases[] = {
        {"two thirds high, a quarter wide", 600, 900, 150, 601, false},
        {"just two thirds high", 600, 900, 150, 600, true},
        {"tall but narrower than a quarter", 600, 900, 149, 700, true},
        {"two thirds wide, a quarter high", 900, 600, 601, 150, false},
        {"a page below 500 keeps all", 499, 900, 400, 800, true},
        {"a page 500 high is measured", 900, 500, 700, 300, false},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        // The 20 x 20 companion is far below the limits and keeps the line alive, so the character
        // count alone tells whether the large one went.
        kit.Line(kit.Group(), {NodeBox(0, 0, c.w, c.h), NodeBox(0, 0, 20, 20)});
        cjk::DropPageSizedChars(&kit.tree, c.W, c.H);
        EXPECT_EQ(kit.tree.charCount, c.kept ? 2 : 1) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
    // With no companion, dropping the page-sized character empties the line and then the group,
    // and the tree must end with no first group.
    TreeKit lone;
    lone.Line(lone.Group(), {NodeBox(0, 0, 600, 900)});
    cjk::DropPageSizedChars(&lone.tree, 600, 900);
    EXPECT_EQ(lone.tree.firstGroup, nullptr);
    EXPECT_TRUE(TreeIsConsistent(lone.tree, false));
}

// Two characters join when their boxes share at least two columns and one row and neither is more
// than ten times the other in width or height.
TEST(CjkPagePasses, AbsorbOverlappingChars) {
    struct Case {
        const char* what;
        BoxRect a, b;
        bool absorbed;
    };
    // The first box covers columns 0 to 19, so a neighbour starting at 19 shares one column and
    // one starting at 18 shares two. On size, 100 against 10 is exactly ten times and still joins,
    // while 110 against 10 does not.
    const Case cases[] = {
        {"one shared column", NodeBox(0, 0, 20, 20), NodeBox(19, 0, 20, 20), false},
        {"two shared columns, one row", NodeBox(0, 0, 20, 20), NodeBox(18, 19, 20, 20), true},
        {"two columns, no row", NodeBox(0, 0, 20, 20), NodeBox(18, 20, 20, 20), false},
        {"ten times as wide", NodeBox(0, 0, 100, 20), NodeBox(50, 0, 10, 20), true},
        {"eleven times as wide", NodeBox(0, 0, 110, 20), NodeBox(50, 0, 10, 20), false},
        {"eleven times as high", NodeBox(0, 0, 20, 220), NodeBox(0, 0, 20, 20), false},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* line = kit.Line(kit.Group(), {c.a, c.b});
        // Distinct marks show that absorbing adds them: 5 + 7 = 12. A survivor that kept just its
        // own mark would fail the check below.
        line->child->mark = 5;
        line->child->next->mark = 7;
        cjk::AbsorbOverlappingChars(&kit.tree);
        ASSERT_EQ(kit.tree.charCount, c.absorbed ? 1 : 2) << c.what;
        if (c.absorbed) {
            EXPECT_EQ(line->child->mark, 12) << c.what;
            // With both characters joined, the survivor must cover the whole line, which makes the
            // line box the expected union.
            EXPECT_TRUE(Same(line->child->box, line->box)) << c.what;
        }
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
    // An absorbed character's reach grows: a chain collapses into one.
    TreeKit kit;
    // The first two characters are 40 columns apart. The third covers columns 15 to 64, so its
    // union with the first covers 0 to 64 and now shares columns 60 to 64 with the second, which
    // was out of reach before.
    kit.Line(kit.Group(), {NodeBox(0, 0, 20, 20), NodeBox(60, 0, 20, 20), NodeBox(15, 0, 50, 20)});
    cjk::AbsorbOverlappingChars(&kit.tree);
    EXPECT_EQ(kit.tree.charCount, 1);
}

// Characters are rebuilt from the columns they occupy: those over common columns become one box,
// while empty columns keep neighbours apart.
TEST(CjkPagePasses, MergeCharsByColumnProfile) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    // Three apart, then two stacked over the same columns, then a stroke
    // touching the columns of the next character only at its margins.
    LayoutNode* apart = kit.Line(g, {NodeBox(0, 0, 20, 20), NodeBox(30, 0, 20, 20), NodeBox(60, 0, 20, 20)});
    LayoutNode* stacked = kit.Line(g, {NodeBox(0, 100, 20, 8), NodeBox(2, 112, 16, 8)});
    cjk::MergeCharsByColumnProfile(&kit.tree);
    // The rebuilt characters are listed right to left, the reverse of the order they went in. Code
    // that runs after this phase can't count on the first child being the leftmost.
    const std::vector<BoxRect> reversed = {NodeBox(60, 0, 20, 20), NodeBox(30, 0, 20, 20), NodeBox(0, 0, 20, 20)};
    const std::vector<BoxRect> got = Boxes(apart);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Same(got[i], reversed[i])) << i;
    ASSERT_EQ(engine::CountChildren(stacked), 1u);
    // The pieces cover rows 100 to 107 and 112 to 119. The merged box spans both and the gap
    // between them, which gives a height of 20.
    EXPECT_TRUE(Same(stacked->child->box, NodeBox(0, 100, 20, 20)));
    EXPECT_EQ(stacked->child->mark, 0);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    EXPECT_TRUE(LinesAreTight(kit.tree));

    // A line box that lags behind its characters: the counters cover both.
    TreeKit stale;
    LayoutNode* line = stale.Line(stale.Group(), {NodeBox(0, 0, 20, 20), NodeBox(500, 0, 30, 20)});
    // The box is cut to 21 columns while the second character covers columns 500 to 529. Counters
    // sized by the line box alone would not reach it, and the character would be lost or counted
    // out of range.
    line->box = NodeBox(0, 0, 21, 20);
    engine::SetNodeFlowOrient(line, engine::kFlowVertical);
    cjk::MergeCharsByColumnProfile(&stale.tree);
    EXPECT_EQ(engine::CountChildren(line), 2u);
    for (LayoutNode* c = line->child; c; c = c->next)
        EXPECT_EQ(engine::NodeFlowOrient(c), engine::kFlowVertical) << "merged characters read as their line";
}

// The limit weighs area and perimeter together, so a long thin character can stay where a compact
// one of larger area goes.
TEST(CjkPagePasses, DropOversizedChars) {
    struct Case {
        int w, h;
        bool kept;
    };
    // w h + 8 (w + h) + 256 against 31,744.
    for (const Case& c : {Case{160, 160, true}, Case{170, 170, false}, Case{1, 3000, true}, Case{2000, 13, false},
                          Case{169, 170, true}, Case{170, 169, true}}) {
        TreeKit kit;
        kit.Line(kit.Group(), {NodeBox(0, 0, c.w, c.h), NodeBox(0, 0, 10, 10)});
        cjk::DropOversizedChars(&kit.tree);
        EXPECT_EQ(kit.tree.charCount, c.kept ? 2 : 1) << c.w << " x " << c.h;
    }
}

TEST(CjkPagePasses, RegroupByLinksAndMergeOverlappingLines) {
    struct Link {
        BoxRect a, b;
        int linked;
    };
    // Linking needs shared rows and a limited gap. Rows 0 to 19 and 5 to 24 overlap, rows 0 to 19
    // and 25 to 44 do not. For 20 x 20 characters, 59 empty columns between them still link and 60
    // do not.
    for (const Link& l : {Link{NodeBox(0, 0, 20, 20), NodeBox(30, 5, 20, 20), 1},
                          Link{NodeBox(0, 0, 20, 20), NodeBox(30, 25, 20, 20), 0},
                          Link{NodeBox(0, 0, 20, 20), NodeBox(79, 0, 20, 20), 1},
                          Link{NodeBox(0, 0, 20, 20), NodeBox(80, 0, 20, 20), 0}}) {
        TreeKit kit;
        LayoutNode* line = kit.Line(kit.Group(), {l.a, l.b});
        EXPECT_EQ(cjk::CharsLinked(line->child, line->child->next), l.linked);
    }
    {
        TreeKit kit;
        // Height is tested apart from position: a 20 x 2 character is not linked even to itself,
        // although the boxes coincide.
        LayoutNode* line = kit.Line(kit.Group(), {NodeBox(0, 0, 20, 2)});
        EXPECT_EQ(cjk::CharsLinked(line->child, line->child), 0);
    }

    // A line holding two rows comes apart into two lines, each by left edge.
    TreeKit kit;
    LayoutNode* g = kit.Group();
    // The two rows are interleaved and out of order on purpose, so neither the split nor the order
    // by left edge can come from the input order.
    kit.Line(g, {NodeBox(60, 0, 20, 20), NodeBox(0, 50, 20, 20), NodeBox(0, 0, 20, 20), NodeBox(30, 50, 20, 20),
                 NodeBox(30, 0, 20, 20)});
    ASSERT_EQ(cjk::RegroupLineCharsCJK(&kit.tree), 1);
    ASSERT_EQ(kit.tree.lineCount, 2);
    for (LayoutNode* line = g->child; line; line = line->next) {
        EXPECT_EQ(line->child->box.left, 0);
        // The bottom edge identifies the row, since the order of the two lines is left open: three
        // characters belong to the row at 0, two to the row at 50.
        EXPECT_TRUE(line->box.bottom == 0 ? engine::CountChildren(line) == 3 : engine::CountChildren(line) == 2);
    }
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    EXPECT_TRUE(LinesAreTight(kit.tree));

    // Lines sharing more than 80 % of the smaller one merge unless marked 9999.
    for (int32_t mark : {0, 9999}) {
        TreeKit m;
        LayoutNode* group = m.Group();
        m.Line(group, {NodeBox(0, 0, 100, 20)});
        // The inner line lies wholly within the outer one, so the shared part is 100 % of the
        // smaller. The mark is then the one thing that decides between merging and keeping both.
        LayoutNode* inner = m.Line(group, {NodeBox(5, 2, 90, 16)});
        inner->mark = mark;
        EXPECT_EQ(cjk::MergeOverlappingLines(&m.tree, group), mark == 0 ? 1 : 0);
        EXPECT_EQ(m.tree.lineCount, mark == 0 ? 1 : 2);
        EXPECT_TRUE(TreeIsConsistent(m.tree));
    }
}

// ---- Character size and merges ----

// One line of the given character boxes under a page of W x H.
struct SizePage {
    TreeKit kit;
    PageHeader header;
    LayoutNode* line;
    SizePage(int W, int H, const std::vector<BoxRect>& chars) : header(W, H) { line = kit.Line(kit.Group(), chars); }
    int Estimate(int16_t* cw, int16_t* ch, int16_t* cm) {
        return cjk::EstimateCharSizeCJK(&kit.tree, cw, ch, cm, header.image);
    }
};

TEST(CjkCharSize, EstimatorEdges) {
    int16_t cw = -1, ch = -1, cm = -1;
    {
        // The return value 0 means that no size was found, and cw and ch are then set to 0 and not
        // left at their old values. cm is still filled in, here with 14, the greatest height
        // present.
        SizePage p(800, 600, {NodeBox(0, 0, 14, 12), NodeBox(20, 0, 10, 14), NodeBox(40, 0, 3, 14)});
        EXPECT_EQ(p.Estimate(&cw, &ch, &cm), 0) << "sizes under 15 never peak";
        EXPECT_EQ(cw, 0);
        EXPECT_EQ(ch, 0);
        EXPECT_EQ(cm, 14);
    }
    // Two 30 x 30 characters fix the size on either page, so the difference shows in cm alone: 30
    // when the stroke is ignored, 300 when it counts.
    for (int W : {1000, 999}) {
        // A 2-wide, 300-high stroke counts on a page narrower than 1000.
        SizePage p(W, 600, {NodeBox(0, 0, 30, 30), NodeBox(40, 0, 30, 30), NodeBox(80, 0, 2, 300)});
        p.Estimate(&cw, &ch, &cm);
        EXPECT_EQ(cm, W == 1000 ? 30 : 300) << W;
    }
    {
        // A height peak in the top bin (447-449) falls back to bin 5 (15-17), or to 15.
        SizePage p(800, 900, {NodeBox(0, 0, 16, 448), NodeBox(30, 0, 16, 448), NodeBox(0, 500, 16, 16)});
        EXPECT_EQ(p.Estimate(&cw, &ch, &cm), 1);
        EXPECT_EQ(ch, 16);
        EXPECT_EQ(cw, 16);
        // Without the 16-high character bin 5 is empty and the height becomes the fixed 15. cm
        // does not follow the fallback and keeps the greatest height, 448.
        SizePage q(800, 900, {NodeBox(0, 0, 16, 448), NodeBox(30, 0, 16, 448)});
        q.Estimate(&cw, &ch, &cm);
        EXPECT_EQ(ch, 15);
        EXPECT_EQ(cm, 448);
    }
    {
        // Heights under half the width: the next fuller height bin above is taken.
        SizePage p(800, 900,
                   {NodeBox(0, 0, 40, 16), NodeBox(50, 0, 40, 16), NodeBox(100, 0, 40, 16), NodeBox(150, 0, 40, 40)});
        EXPECT_EQ(p.Estimate(&cw, &ch, &cm), 1);
        EXPECT_EQ(cw, 40);
        EXPECT_EQ(ch, 40);
    }
}

TEST(CjkCharSize, BrokenCharacterMerges) {
    struct Case {
        const char* what;
        std::vector<BoxRect> chars;
        int left;  // characters after the merge
    };
    // cw = ch = 30; limits 3000, 3000, 420, 450.
    const Case cases[] = {
        {"two near-square characters", {NodeBox(0, 0, 30, 30), NodeBox(32, 0, 28, 29)}, 2},
        {"a stroke beside a character", {NodeBox(0, 0, 20, 30), NodeBox(24, 0, 6, 30)}, 1},
        {"a gap of exactly cw / 5", {NodeBox(0, 0, 19, 30), NodeBox(24, 0, 6, 30)}, 1},
        {"one pixel more", {NodeBox(0, 0, 18, 30), NodeBox(24, 0, 6, 30)}, 2},
        {"three pieces of one character", {NodeBox(0, 0, 13, 30), NodeBox(14, 0, 13, 30), NodeBox(28, 0, 2, 30)}, 1},
        {"a union wider than tall", {NodeBox(0, 0, 20, 30), NodeBox(24, 0, 12, 30)}, 2},
        {"a near-square union a pixel wider than tall", {NodeBox(0, 0, 23, 30), NodeBox(24, 10, 7, 12)}, 1},
        // The union 24 x 30 is off the typical shape; a neighbour of that
        // shape vouches for it only when it adjoins d.
        {"a reference within a typical size",
         {NodeBox(0, 0, 24, 30), NodeBox(40, 0, 16, 30), NodeBox(58, 0, 6, 30)},
         2},
        {"a reference far off, across a gutter",
         {NodeBox(0, 0, 24, 30), NodeBox(300, 0, 16, 30), NodeBox(318, 0, 6, 30)},
         3},
        // The piece at the top of a character (inside its box) and the
        // piece above the gap would make a character-shaped union.
        {"a piece inside another character's box",
         {NodeBox(0, 0, 30, 30), NodeBox(4, 22, 26, 8), NodeBox(4, 32, 21, 13)},
         3},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        kit.Line(kit.Group(), c.chars);
        int16_t cm = 30;
        // The four limits follow from the character size just as in EachPhaseKeepsTheTreeWhole: 30
        // * 100, 30 * 100, 30 * 14 and 30 * 15. They must change together with cw and ch.
        cjk::MergeBrokenCharsCJK(&kit.tree, 3000, 3000, 420, 450, 30, 30, &cm);
        EXPECT_EQ(kit.tree.charCount, c.left) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
}

// A wide character overlapped by narrow partners side by side: with ten it
// takes them all on its own visit; with eleven its visit merges nothing and
// the first partner takes it over instead.
TEST(CjkCharSize, OverlapMergesStopAtElevenPartners) {
    for (int partners : {10, 11}) {
        TreeKit kit;
        std::vector<BoxRect> chars = {NodeBox(0, 0, 100, 30)};
        // Partners are 8 wide at a pitch of 9, so one empty column separates them and each
        // overlaps the wide character but not its neighbours. Even the eleventh, starting at
        // column 95, still lies over the 100-wide one.
        for (int i = 0; i < partners; ++i) chars.push_back(NodeBox(5 + 9 * i, 10, 8, 30));
        LayoutNode* line = kit.Line(kit.Group(), chars);
        LayoutNode* wide = line->child;
        LayoutNode* firstPartner = wide->next;
        int16_t cm = 40;
        EXPECT_EQ(cjk::MergeOverlappingCharsCJK(&kit.tree, &cm), 1) << partners;
        ASSERT_EQ(kit.tree.charCount, 1) << partners;
        // Both runs end with one character, so the count can't tell them apart. Which node
        // survived shows who did the merging, and the pointers were taken before the call for that
        // comparison.
        EXPECT_EQ(line->child, partners == 10 ? wide : firstPartner) << partners;
        EXPECT_EQ(cm, 40);
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
    }
}

// ---- Flow orientation ----

TEST(CjkFlow, SetAndVote) {
    TreeKit kit;
    LayoutNode* line = kit.Line(kit.Group(), {NodeBox(0, 0, 20, 20), NodeBox(30, 0, 20, 20)});
    EXPECT_EQ(cjk::SetTreeFlowOrient(&kit.tree, 0), 0);
    EXPECT_EQ(engine::NodeFlowOrient(line->child), engine::kFlowHorizontal);
    EXPECT_EQ(cjk::SetTreeFlowOrient(&kit.tree, 32), 1);
    EXPECT_EQ(engine::NodeFlowOrient(line), engine::kFlowVertical);
    EXPECT_EQ(engine::NodeFlowOrient(line->child->next), engine::kFlowVertical);
    EXPECT_EQ(engine::NodeFlowOrient(kit.tree.firstGroup), engine::kFlowHorizontal) << "groups are not touched";
    // One horizontal, one undecided: a tie votes vertical.
    engine::SetNodeFlowOrient(line->child, engine::kFlowHorizontal);
    engine::SetNodeFlowOrient(line->child->next, engine::kFlowUndecided);
    // In both votes the argument is the opposite of the expected answer, so a vote that merely
    // handed its argument back would fail.
    EXPECT_EQ(cjk::VoteTreeFlowOrient(&kit.tree, 16), 32);
    engine::SetNodeFlowOrient(line->child->next, engine::kFlowHorizontal);
    EXPECT_EQ(cjk::VoteTreeFlowOrient(&kit.tree, 32), 16);
    TreeKit empty;
    empty.Line(empty.Group(), {});
    // With no characters to count the answer is horizontal, unlike the tie above, which goes to
    // vertical.
    EXPECT_EQ(cjk::VoteTreeFlowOrient(&empty.tree, 0), 16);
}

// The orientation decided for the first character of the line, with
// cw = ch = 30 (s65 19, q 7).
uint16_t Decide(const std::vector<BoxRect>& chars, bool resolve) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    LayoutNode* line = kit.Line(g, chars);
    // The flow is reset with 4 before deciding, the same order as in the full sequence. A
    // character for which no decision is reached then reads as undecided and not as some earlier
    // orientation.
    cjk::SetTreeFlowOrient(&kit.tree, 4);
    cjk::DecideCharFlowOrient(g, 1000, 1000, 30, 30, 30);
    // This second step must follow the first, because it settles what the first left open: a lone
    // character turns from undecided to vertical here.
    if (resolve) cjk::ResolveUndecidedCharFlow(g, 1000, 1000, 30, 30, 30);
    return engine::NodeFlowOrient(line->child);
}

TEST(CjkFlow, DecisionsFromGaps) {
    const BoxRect d = NodeBox(100, 100, 30, 30);
    struct Case {
        const char* what;
        std::vector<BoxRect> chars;
        bool resolve;
        uint16_t want;
    };
    // In the first case the neighbours above and below are 4 away and those at the sides 10, so
    // the flow is vertical; the second case swaps the two distances. In the last, the huge box is
    // just 3 away but is passed over, and the neighbour 10 to the right decides.
    const Case cases[] = {
        {"closer above and below",
         {d, NodeBox(100, 134, 30, 30), NodeBox(100, 66, 30, 30), NodeBox(140, 100, 30, 30), NodeBox(60, 100, 30, 30)},
         false,
         engine::kFlowVertical},
        {"closer left and right",
         {d, NodeBox(100, 140, 30, 30), NodeBox(100, 60, 30, 30), NodeBox(134, 100, 30, 30), NodeBox(66, 100, 30, 30)},
         false,
         engine::kFlowHorizontal},
        {"no neighbour stays undecided", {d}, false, engine::kFlowUndecided},
        {"and is then vertical", {d}, true, engine::kFlowVertical},
        // The neighbour below is 12 away but thin (height 10): it counts 7
        // nearer, 5, against 8 to the right.
        {"a thin neighbour counts nearer",
         {d, NodeBox(100, 78, 30, 10), NodeBox(138, 100, 30, 30)},
         false,
         engine::kFlowVertical},
        {"the same neighbour full height",
         {d, NodeBox(100, 58, 30, 30), NodeBox(138, 100, 30, 30)},
         false,
         engine::kFlowHorizontal},
        // A neighbour more than ten times larger is no neighbour here.
        {"a huge neighbour above",
         {d, NodeBox(100, 133, 400, 400), NodeBox(140, 100, 30, 30)},
         false,
         engine::kFlowHorizontal},
    };
    for (const Case& c : cases) EXPECT_EQ(Decide(c.chars, c.resolve), c.want) << c.what;
}

// ---- Line building ----

struct ChainPage {
    TreeKit kit;
    LayoutNode* group;
    explicit ChainPage(const std::vector<BoxRect>& chars) {
        group = kit.Group();
        kit.Line(group, chars);
    }
    // Chaining rebuilds the lines of the tree, so flow changes have to be made between
    // construction and this call. The result is the number of characters per line, in list order.
    std::vector<size_t> Lines() {
        EXPECT_EQ(cjk::ChainCharsIntoLines(&kit.tree), 1);
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
        EXPECT_TRUE(LinesAreTight(kit.tree));
        std::vector<size_t> out;
        for (LayoutNode* l = group->child; l; l = l->next) out.push_back(engine::CountChildren(l));
        return out;
    }
};

TEST(CjkLineBuild, Chaining) {
    struct Case {
        const char* what;
        std::vector<BoxRect> chars;
        std::vector<size_t> lines;
    };
    // The gap is counted from the last column of the left character: 109 - 39 = 70 chains at
    // height 40, and 129 - 39 = 90 does not. The dot is close enough, with 5 empty columns, but
    // too small beside a 60 px character.
    const Case cases[] = {
        {"one character", {NodeBox(10, 10, 30, 30)}, {1}},
        {"a gap of 70 at height 40", {NodeBox(0, 0, 40, 40), NodeBox(109, 0, 40, 40)}, {2}},
        {"a gap of 90 at height 40", {NodeBox(0, 0, 40, 40), NodeBox(129, 0, 40, 40)}, {1, 1}},
        {"a 10 x 10 dot beside a 60 px character", {NodeBox(0, 0, 60, 60), NodeBox(65, 0, 10, 10)}, {1, 1}},
        {"two rows",
         {NodeBox(0, 0, 30, 30), NodeBox(34, 0, 30, 30), NodeBox(0, 50, 30, 30), NodeBox(34, 50, 30, 30)},
         {2, 2}},
    };
    for (const Case& c : cases) {
        ChainPage p(c.chars);
        std::vector<size_t> got = p.Lines();
        EXPECT_EQ(got, c.lines) << c.what;
    }
    // A character of the other orientation between two chained ones is
    // stepped over and left for a line of its own.
    ChainPage p({NodeBox(0, 0, 30, 30), NodeBox(34, 0, 30, 30), NodeBox(68, 0, 30, 30)});
    // The middle character is turned, so the first and third have to chain across it, over 38
    // empty columns at height 30.
    engine::SetNodeFlowOrient(p.group->child->child->next, engine::kFlowVertical);
    std::vector<size_t> got = p.Lines();
    // The order of the two lines is not part of the rule, so the counts are sorted before
    // comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<size_t>{1, 2}));
    for (LayoutNode* l = p.group->child; l; l = l->next)
        EXPECT_EQ(engine::NodeFlowOrient(l),
                  engine::CountChildren(l) == 1 ? engine::kFlowVertical : engine::kFlowHorizontal);
}

TEST(CjkLineBuild, PageSpanningBlobs) {
    for (int W : {1000, 600}) {
        // The blob is as wide as the page in both runs. It is released at a width of 1000 and
        // stays at 600, so spanning the page is not enough by itself.
        ChainPage p({NodeBox(0, 300, W, 30), NodeBox(100, 100, 30, 30), NodeBox(134, 100, 30, 30)});
        // The release works on finished lines, so chaining has to run first. The returned counts
        // are not needed here, but the checks inside the call still apply.
        p.Lines();
        cjk::ReleasePageSpanningBlobs(&p.kit.tree, W, 800);
        EXPECT_EQ(p.kit.tree.lineCount, W == 1000 ? 1 : 2) << W;
        EXPECT_TRUE(TreeIsConsistent(p.kit.tree));
    }
}

TEST(CjkLineBuild, DominantLineHeight) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> lines;  // width, height
        int32_t want;
    };
    std::vector<std::pair<int, int>> tenAndOne(10, {300, 30});
    tenAndOne.push_back({300, 90});
    // The three 90-wide lines do not count beside the 400-wide one, so the answer is 40 and not a
    // value near 63. 24 is the answer when no line qualifies and also the floor for low lines. In
    // the tie between 31 and 76 the heights are too far apart to be averaged, and 31 wins.
    const Case cases[] = {
        {"the reference line alone", {{400, 40}, {90, 60}, {90, 63}, {90, 66}}, 40},
        {"an empty group", {}, 24},
        {"every line 300 high or more", {{400, 300}, {400, 320}}, 24},
        {"ten lines of 30, one of 90", tenAndOne, 30},
        {"two heights equally frequent, far apart", {{300, 31}, {300, 31}, {300, 76}, {300, 76}}, 31},
        {"low lines give 24", {{300, 16}, {300, 16}}, 24},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        int bottom = 0;
        for (auto [w, h] : c.lines) {
            // A width is turned into characters 30 wide at a pitch of 30: 300 gives 10 of them,
            // 400 rounds down to 13 and so to 390 pixels.
            kit.TextLine(g, 0, bottom, std::max(1, w / 30), std::min(w, 30), h, std::min(w, 30));
            // Ten empty rows keep the lines apart, so no line overlaps the next.
            bottom += h + 10;
        }
        EXPECT_EQ(cjk::DominantLineHeight(&kit.tree, g), c.want) << c.what;
    }
}

TEST(CjkLineBuild, ReorientSingleCharacterLines) {
    // One character of 40 x 250 is taken for a vertical line and turned; 40 x 60 is left as it is.
    for (int h : {250, 60}) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        LayoutNode* line = kit.Line(g, {NodeBox(100, 100, 40, h)});
        cjk::ReorientSingleLineGroups(&kit.tree, 1000, 800, 30, 30);
        const bool turned = h == 250;
        EXPECT_EQ(engine::NodeFlowOrient(line), turned ? engine::kFlowVertical : engine::kFlowHorizontal) << h;
        EXPECT_EQ(engine::NodeFlowOrient(line->child), engine::NodeFlowOrient(line)) << h;
        // Turning swaps the sides, so the old height of 250 becomes the width. The character size
        // equals the original height in both runs, and line and character must be turned together
        // to keep equal boxes.
        EXPECT_EQ(engine::NodeWidth(line), turned ? h : 40) << h;
        EXPECT_TRUE(Same(line->box, line->child->box));
        EXPECT_EQ(engine::NodeCharSize(line), h);
    }
}

// ---- Final filtering ----

TEST(CjkFilter, FilterPageLines) {
    struct Case {
        const char* what;
        int W, H;
        BoxRect line;
        uint16_t flow;
        bool kept;
    };
    // Sizes are tested from 640 x 200 up, where a line needs a height of 14 and a width of half
    // its height. Position goes by the middle: bottom 590 plus 15 is 605, above a page of 600. The
    // turned column has its middle at 715, which fits because the turned page is 800 high.
    const Case cases[] = {
        {"13 high", 800, 600, NodeBox(10, 10, 100, 13), 0, false},
        {"14 high", 800, 600, NodeBox(10, 10, 100, 14), 0, true},
        {"14 high, 7 wide", 800, 600, NodeBox(10, 10, 7, 14), 0, true},
        {"14 high, 6 wide", 800, 600, NodeBox(10, 10, 6, 14), 0, false},
        {"a small page keeps a 13-high line", 639, 600, NodeBox(10, 10, 100, 13), 0, true},
        {"a low page keeps it", 800, 199, NodeBox(10, 10, 100, 13), 0, true},
        {"right of the page", 800, 600, NodeBox(800, 10, 100, 20), 0, false},
        {"middle above the page", 800, 600, NodeBox(10, 590, 100, 30), 0, false},
        {"middle below row 0", 800, 600, NodeBox(10, -20, 100, 30), 0, false},
        {"a turned column is measured on the turned page", 800, 600, NodeBox(10, 700, 100, 30), 1, true},
        {"one character over nine tenths of the page", 800, 600, NodeBox(0, 0, 720, 61), 0, false},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        kit.Line(g, {c.line}, c.flow);
        // This second line stays in every case and keeps the group in place. On the 199-high page
        // it lies above the top edge and still stays, so a low page is spared the position test
        // too.
        kit.Line(g, {NodeBox(300, 300, 40, 40)});
        PageHeader page(c.W, c.H);
        cjk::FilterPageLines(&kit.tree, page.image);
        EXPECT_EQ(kit.tree.lineCount, c.kept ? 2 : 1) << c.what;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
}

TEST(CjkFilter, AtMost512LinesTheWidestInTopOrder) {
    for (int n : {600, 512}) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        // Width and position both grow with i, so the widest lines are also the topmost. A height
        // of 14 just passes the height limit of FilterPageLines.
        for (int i = 0; i < n; ++i) kit.Line(g, {NodeBox(10, 13 * i, 20 + i, 14)});
        PageHeader page(2000, 13 * n + 40);
        cjk::FilterPageLines(&kit.tree, page.image);
        ASSERT_EQ(kit.tree.lineCount, 512) << n;
        // Capped, the widest in top order; else as they were.
        int expected = n == 600 ? n - 1 : 0;
        for (LayoutNode* l = g->child; l; l = l->next, expected += n == 600 ? -1 : 1)
            ASSERT_EQ(engine::NodeWidth(l), 20 + expected) << n;
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
    }
}

TEST(CjkFilter, SortByWidthAndEdgeClusters) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    // The left edge repeats the width, so the list of left edges read back below shows the order
    // by width directly.
    for (int w : {30, 90, 60, 90, 10}) kit.Line(g, {NodeBox(w, 0, w, 20)});
    cjk::SortChildrenByWidth(g);
    std::vector<int> lefts;
    for (LayoutNode* l = g->child; l; l = l->next) {
        lefts.push_back(l->box.left);
        // The marks must read 0 after sorting, so that no later phase takes a leftover value for a
        // mark of its own.
        EXPECT_EQ(l->mark, 0);
    }
    EXPECT_EQ(lefts, (std::vector<int>{90, 90, 60, 30, 10}));

    struct Edge {
        BoxRect a, b;
        uint16_t size;
        int want;
    };
    // Equal left edges with 20 empty rows between give 1, but a character size of 0 or overlapping
    // rows give 0. A line shifted by 40 shares 20 columns and gives -1; shifted by 59 it shares
    // one column and gives 0.
    for (const Edge& e : {Edge{NodeBox(0, 0, 60, 20), NodeBox(0, 40, 60, 20), 20, 1},
                          Edge{NodeBox(0, 0, 60, 20), NodeBox(0, 40, 60, 20), 0, 0},
                          Edge{NodeBox(0, 0, 60, 20), NodeBox(0, 10, 60, 20), 20, 0},
                          Edge{NodeBox(0, 0, 60, 20), NodeBox(40, 40, 60, 20), 20, -1},
                          Edge{NodeBox(0, 0, 60, 20), NodeBox(59, 40, 60, 20), 20, 0}}) {
        TreeKit t;
        LayoutNode* a = t.Line(t.Group(), {e.a});
        LayoutNode* b = t.Line(t.tree.firstGroup, {e.b});
        engine::SetNodeCharSize(b, e.size);
        EXPECT_EQ(cjk::EdgeLineTest(a, b, engine::NodeWidth(a)), e.want);
    }

    // Five short lines stacked at the left edge go; four would stay.
    for (int n : {5, 4}) {
        TreeKit t;
        LayoutNode* group = t.Group();
        for (int i = 0; i < n; ++i) t.Line(group, {NodeBox(20, 300 + 30 * i, 60, 20)});
        // This wide line far from the edge is no part of the stack and must survive, so five
        // stacked lines leave 1 and four leave 4 + 1 = 5.
        t.Line(group, {NodeBox(600, 500, 300, 20)});
        // The return value is 0 whether or not lines were removed, so the line count has to show
        // the effect.
        EXPECT_EQ(cjk::RemoveEdgeLineClusters(&t.tree, group, 1500, 1000), 0);
        EXPECT_EQ(t.tree.lineCount, n == 5 ? 1 : n + 1) << n;
        EXPECT_TRUE(TreeIsConsistent(t.tree));
    }
}

// ---- The sequence ----

// Every phase leaves a tree the checker accepts; once lines are built every
// line holds characters and is their union.
TEST(CjkSequence, EachPhaseKeepsTheTreeWhole) {
    cjk_test::BitPage page(720, 400);
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 12; ++i) {
            page.Fill(40 + 50 * i, 40 + 80 * r, 36, 36);
            page.Fill(40 + 50 * i + 40, 60 + 80 * r, 3, 14);  // a thin stroke beside
        }
    page.Fill(0, 399, 720, 1);  // a rule along the page edge
    // 0 lets the phases find the orientation for each character, 16 takes the page as horizontal
    // and 32 as vertical. Each run starts from a fresh component search on the same page.
    for (int32_t flow : {0, 16, 32}) {
        // The tree header and its nodes live inside this one block, so it must outlive every use
        // of the tree, and Init has to run before the first phase.
        std::vector<uint8_t> block(cjk::kCjkWorkAreaSize);
        auto* tree = reinterpret_cast<LayoutTree*>(block.data());
        LayoutTree::Init(engine::PageTreeNodes(block.data()), tree, 16384, 16384, 100);
        const engine::BITMAPPTR& image = page.image;
        ASSERT_EQ(cjk::FindConnectedComponentsCJK(tree, image), 1);
        ASSERT_TRUE(TreeIsConsistent(*tree));
        cjk::FilterNoiseComponentsCJK(720, 400, tree);
        ASSERT_TRUE(TreeIsConsistent(*tree));
        // The marks tell TurnMarkedGroups which groups to turn. They are 1001 in the vertical run,
        // where that phase is called, and 1002 otherwise.
        for (LayoutNode* g = tree->firstGroup; g; g = g->next) g->mark = flow == 32 ? 1001 : 1002;
        int16_t cw = 0, ch = 0, cm = 0;
        // The size is estimated in this run alone; in the others it stays 0, and the phases that
        // need it are not called. The 3 x 14 strokes can't disturb it, because sizes under 15
        // never form a peak.
        if (flow == 0) {
            cjk::EstimateCharSizeCJK(tree, &cw, &ch, &cm, image);
            EXPECT_EQ(cw, 36);
            EXPECT_EQ(ch, 36);
            // With a size of 36 the limits are 3600, 3600, 504 and 540. A stroke is within 36 / 5
            // = 7 of its character, but the union would be 43 x 36, wider than tall, so the
            // strokes stay separate.
            cjk::MergeBrokenCharsCJK(tree, cw * 100, ch * 100, std::max(cw, ch) * 14, cw * 15, cw, ch, &cm);
            ASSERT_TRUE(TreeIsConsistent(*tree));
            cjk::MergeOverlappingCharsCJK(tree, &cm);
            ASSERT_TRUE(TreeIsConsistent(*tree));
        } else if (flow == 32) {
            cjk::TurnMarkedGroups(image, tree, 3);
        }
        cjk::DropSmallLinesAndChars(tree);
        // In the vertical run the groups are already turned, so width and height of the page are
        // passed in swapped order.
        cjk::DropPageSizedChars(tree, flow == 32 ? 400 : 720, flow == 32 ? 720 : 400);
        cjk::AbsorbOverlappingChars(tree);
        ASSERT_TRUE(TreeIsConsistent(*tree));
        if (flow == 0) {
            cjk::SetTreeFlowOrient(tree, 4);
            cjk::DecideCharFlowOrient(tree->firstGroup, 720, 400, cw, ch, cm);
            cjk::ResolveUndecidedCharFlow(tree->firstGroup, 720, 400, cw, ch, cm);
            // Turning comes after both decision steps, because it acts on the orientation they
            // stored, and before chaining, which works on the turned boxes.
            cjk::TurnVerticalChars(image, tree, 3);
        } else {
            cjk::SetTreeFlowOrient(tree, flow);
        }
        ASSERT_TRUE(TreeIsConsistent(*tree));
        ASSERT_EQ(cjk::ChainCharsIntoLines(tree), 1);
        // From here on lines exist as finished units, so each phase must also leave the line boxes
        // tight. Before chaining just the consistency of the tree is checked.
        auto whole = [&](const char* phase) {
            EXPECT_TRUE(TreeIsConsistent(*tree)) << phase << " flow " << flow;
            EXPECT_TRUE(LinesAreTight(*tree)) << phase << " flow " << flow;
        };
        whole("chaining");
        cjk::ReleasePageSpanningBlobs(tree, 720, 400);
        whole("page-spanning blobs");
        cjk::FilterPageLines(tree, image);
        whole("line filter");
        cjk::MergeCharsByColumnProfile(tree);
        whole("column profile");
        cjk::DropSmallLinesAndChars(tree);
        whole("small pieces");
        // Read across, the page holds four lines of twelve characters, each
        // with its stroke but the last (no sweep reaches it, and alone it is
        // no line); read down, twelve columns of four (the strokes' columns
        // are too thin to stay).
        EXPECT_EQ(tree->lineCount, flow == 32 ? 12 : 4) << flow;
        // 23 is twelve characters plus the eleven strokes standing between them.
        for (LayoutNode* l = tree->firstGroup->child; l; l = l->next)
            EXPECT_EQ(engine::CountChildren(l), flow == 32 ? 4u : 23u) << flow;
    }
}

}  // namespace
