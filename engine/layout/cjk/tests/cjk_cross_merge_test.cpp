// The cross-orientation line merge on hand-built pages: fragments taking the
// orientation of a long line near them, short lines tried turned, the pair
// guard and the round caps of the whole phase.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "base/node_ops.h"
#include "cjk_bit_page.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_stats.h"
#include "layout/tests/grouping_tree_kit.h"

namespace {

using engine::BoxRect;
using engine::LayoutNode;
using grouping_kit::NodeBox;
using grouping_kit::TreeIsConsistent;
using grouping_kit::TreeKit;
namespace cjk = engine::cjk;

// A page box (node convention, rows from the bottom) turned into the frame
// of vertical text on a W x H page.
BoxRect CrossTurned(int left, int bottom, int w, int h, int W, int H) {
    BoxRect b = NodeBox(left, bottom, w, h);
    engine::RotateBoxRightAngle(&b, 3, static_cast<int16_t>(W), static_cast<int16_t>(H));
    return b;
}

// A vertical line of n characters w x h (page pixels) going down the page
// from the top row `top`, `pitch` apart.
LayoutNode* CrossColumn(TreeKit& kit, LayoutNode* g, int left, int top, int n, int w, int h, int pitch, int W, int H) {
    std::vector<BoxRect> chars;
    for (int i = 0; i < n; ++i) chars.push_back(CrossTurned(left, top - i * pitch - h + 1, w, h, W, H));
    LayoutNode* line = kit.Line(g, chars, engine::kFlowVertical);
    for (LayoutNode* c = line->child; c; c = c->next) engine::SetNodeFlowOrient(c, engine::kFlowVertical);
    engine::SetNodeCharSize(line, static_cast<uint16_t>(engine::CalcLineCharSize(line)));
    return line;
}

uint32_t CrossCharCount(const LayoutNode* g) {
    uint32_t n = 0;
    for (const LayoutNode* l = g->child; l; l = l->next) n += engine::CountChildren(l);
    return n;
}

TEST(CjkCrossReference, IsReferenceLineTable) {
    // L: one character 30 x 30 at page x 400, rows 400..429 on 800 x 800.
    struct Case {
        const char* what;
        BoxRect q;  // horizontal
        uint32_t mark;
        int want;
    } cases[] = {
        {"a long line below, half L's height away", NodeBox(300, 350, 300, 30), 2, 1},
        {"closer than half L's height across", NodeBox(300, 357, 300, 30), 2, 0},
        {"a long line beside, half L's width away", NodeBox(445, 395, 300, 30), 2, 1},
        {"beside but closer than half L's width", NodeBox(440, 395, 300, 30), 2, 0},
        {"99 px long", NodeBox(350, 350, 99, 30), 2, 0},
        {"100 px long", NodeBox(350, 350, 100, 30), 2, 1},
        {"under three times as long as thick", NodeBox(300, 300, 120, 41), 2, 0},
        {"at most half as thick as L", NodeBox(300, 350, 300, 15), 2, 0},
        {"a compact fragment never leads", NodeBox(300, 350, 300, 30), 0, 0},
        {"a fragment with a gap may lead", NodeBox(300, 350, 300, 30), 1, 1},
        {"sharing neither rows nor columns", NodeBox(500, 200, 300, 30), 2, 0},
    };
    for (const Case& c : cases) {
        cjk_test::BitPage page(800, 800);
        TreeKit kit(256);
        LayoutNode* g = kit.Group();
        LayoutNode* L = kit.Line(g, {NodeBox(400, 400, 30, 30)});
        LayoutNode* Q = kit.Line(g, {c.q});
        Q->mark = c.mark;
        EXPECT_EQ(cjk::IsReferenceLine(L, Q, 30, 30, page.image), c.want) << c.what;
        EXPECT_EQ(cjk::IsReferenceLine(L, L, 30, 30, page.image), 0) << c.what;
    }
}

TEST(CjkCrossReference, FragmentsTurnToTheirReference) {
    // A vertical column broken into one-character horizontal lines (page x
    // 400..439, rows stepping by 31 from the fragment L at 400..429) beside a
    // long vertical column at x 480; 800 x 800 page. The search limit is
    // 200 px, so up to eleven fragments lie within it.
    const int W = 800, H = 800;
    struct Case {
        const char* what;
        int below, above;  // fragments besides L
        bool reference;
        uint16_t referenceFlow;
        int want;
        uint32_t wantLChars;
    } cases[] = {
        {"three fragments join L in the column's orientation", 2, 1, true, 1, 1, 4},
        {"a fragment with one neighbour is left alone", 1, 0, true, 1, 0, 1},
        {"of eleven candidates the first ten are taken", 6, 5, true, 1, 1, 11},
        {"no long line near: nothing", 2, 1, false, 1, 0, 1},
        {"a long line of the fragments' own orientation: nothing", 2, 1, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        cjk_test::BitPage page(W, H);
        TreeKit kit(256);
        LayoutNode* g = kit.Group();
        for (int i = c.below; i >= 1; --i) kit.Line(g, {NodeBox(400, 400 - 31 * i, 40, 30)});
        LayoutNode* L = kit.Line(g, {NodeBox(400, 400, 40, 30)});
        for (int i = 1; i <= c.above; ++i) kit.Line(g, {NodeBox(400, 400 + 31 * i, 40, 30)});
        if (c.reference) {
            LayoutNode* P = c.referenceFlow == 1 ? CrossColumn(kit, g, 480, 700, 12, 40, 40, 42, W, H)
                                                 : kit.Line(g, {NodeBox(480, 395, 300, 40)});
            P->mark = 2;
        }
        const uint32_t lines = engine::CountChildren(g), chars = CrossCharCount(g);
        for (LayoutNode* l = g->child; l; l = l->next)
            if (l->mark != 2) l->mark = 0;
        EXPECT_EQ(cjk::ReorientFragmentCluster(&kit.tree, L, 30, page.image), c.want) << c.what;
        EXPECT_EQ(engine::CountChildren(L), c.wantLChars) << c.what;
        EXPECT_EQ(engine::CountChildren(g), lines - (c.wantLChars - 1)) << c.what;
        EXPECT_EQ(CrossCharCount(g), chars) << c.what;
        if (c.want) {
            EXPECT_EQ(engine::NodeFlowOrient(L), engine::kFlowVertical) << c.what;
            for (const LayoutNode* x = L->child; x; x = x->next)
                EXPECT_EQ(engine::NodeFlowOrient(x), engine::kFlowVertical) << c.what;
            const BoxRect page = engine::NodePageBox(L, W, H);
            EXPECT_EQ(page.left, 400) << c.what;
            EXPECT_EQ(page.right, 439) << c.what;
        }
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
    // A line marked as no fragment is never turned.
    cjk_test::BitPage page(W, H);
    TreeKit kit(256);
    LayoutNode* g = kit.Group();
    LayoutNode* L = kit.Line(g, {NodeBox(400, 400, 40, 30)});
    kit.Line(g, {NodeBox(400, 369, 40, 30)});
    kit.Line(g, {NodeBox(400, 431, 40, 30)});
    CrossColumn(kit, g, 480, 700, 12, 40, 40, 42, W, H)->mark = 2;
    L->mark = 2;
    EXPECT_EQ(cjk::ReorientFragmentCluster(&kit.tree, L, 30, page.image), 0);
    EXPECT_EQ(engine::NodeFlowOrient(L), engine::kFlowHorizontal);
}

// Fragments turned in the first cycle make a second one run: it classifies
// and turns fragments again but runs none of the merge passes.
TEST(CjkCrossMerge, LaterCyclesOnlyClassifyAndTurn) {
    const int W = 800, H = 800;
    cjk_test::BitPage page(W, H);
    TreeKit kit(256);
    LayoutNode* g = kit.Group();
    for (int i = -2; i <= 1; ++i) kit.Line(g, {NodeBox(400, 400 + 31 * i, 40, 30)});
    CrossColumn(kit, g, 480, 700, 12, 40, 40, 42, W, H);
    for (LayoutNode* l = g->child; l; l = l->next)
        engine::SetNodeCharSize(l, static_cast<uint16_t>(engine::CalcLineCharSize(l)));
    const uint32_t chars = CrossCharCount(g);
    cjk::CrossMergeRounds rounds;
    EXPECT_EQ(cjk::MergeTextLinesCJK(&kit.tree, 40, 30, page.image, &rounds), 1);
    EXPECT_EQ(engine::CountChildren(g), 2u);
    EXPECT_EQ(CrossCharCount(g), chars);
    EXPECT_GE(rounds.cycles, 2);
    EXPECT_GE(rounds.firstCyclePasses, 1);
    EXPECT_EQ(rounds.laterPasses, 0);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
}

TEST(CjkCrossReference, AGappedNeighbourIsSplitAndOnlyAPartBesideTheFragmentJoins) {
    // As above, with a horizontal neighbour of two characters far apart
    // (mark 1) over L: it is split at its gap; a part sharing L's rows joins
    // L (and is fused with L's character, which it overlaps along the
    // column), parts that do not stay. The two fragments below join L.
    const int W = 800, H = 800;
    for (bool beside : {false, true}) {
        cjk_test::BitPage page(W, H);
        TreeKit kit(256);
        LayoutNode* g = kit.Group();
        LayoutNode* C = beside ? kit.Line(g, {NodeBox(360, 440, 30, 30), NodeBox(442, 400, 30, 30)})
                               : kit.Line(g, {NodeBox(380, 440, 30, 30), NodeBox(460, 440, 30, 30)});
        kit.Line(g, {NodeBox(400, 338, 40, 30)});
        kit.Line(g, {NodeBox(400, 369, 40, 30)});
        LayoutNode* L = kit.Line(g, {NodeBox(400, 400, 40, 30)});
        CrossColumn(kit, g, 520, 700, 12, 40, 40, 42, W, H)->mark = 2;
        for (LayoutNode* l = g->child; l; l = l->next)
            if (l->mark != 2) l->mark = 0;
        C->mark = 1;
        const uint32_t lines = engine::CountChildren(g);
        EXPECT_EQ(cjk::ReorientFragmentCluster(&kit.tree, L, 30, page.image), 1) << beside;
        EXPECT_EQ(engine::NodeFlowOrient(L), engine::kFlowVertical) << beside;
        EXPECT_EQ(engine::CountChildren(L), 3u) << beside;
        EXPECT_EQ(engine::NodePageBox(L, W, H).right, beside ? 471 : 439) << beside;
        // Split in two, then the fragments merged, and with them the part
        // beside L.
        EXPECT_EQ(engine::CountChildren(g), lines + 1 - 2 - (beside ? 1 : 0)) << beside;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << beside;
        EXPECT_TRUE(grouping_kit::LinesAreTight(kit.tree)) << beside;
    }
}

// The pairs of the merge at Sh = Sv = 30: {vertical, horizontal}.
const int32_t kCrossHalves[2] = {15, 15}, kCrossX30[2] = {900, 900}, kCrossX3[2] = {90, 90};

TEST(CjkTurnedLine, TurnedIntoTheColumnOrRestored) {
    // A one-character horizontal line above a column of six (page x
    // 100..129, the column's top row 495) on a 600 x 600 page.
    const int W = 600, H = 600;
    struct Case {
        const char* what;
        std::vector<BoxRect> line;  // horizontal characters
        int columnTop;              // 0: no column
        int want;
    } cases[] = {
        {"a few pixels above a column of like size: turned and merged", {NodeBox(100, 500, 30, 30)}, 495, 1},
        {"the column far below: stays as it was", {NodeBox(100, 500, 30, 30)}, 300, 0},
        {"no column and no host: stays as it was", {NodeBox(100, 500, 30, 30)}, 0, 0},
        {"four characters 60 px thick, 10 w > 23 h: not tried",
         {NodeBox(100, 500, 36, 60), NodeBox(138, 500, 36, 60), NodeBox(176, 500, 36, 60), NodeBox(214, 500, 36, 60)},
         495,
         0},
    };
    for (const Case& c : cases) {
        cjk_test::BitPage page(W, H);
        TreeKit kit(256);
        LayoutNode* g = kit.Group();
        LayoutNode* L = kit.Line(g, c.line);
        engine::SetNodeCharSize(L, static_cast<uint16_t>(engine::CalcLineCharSize(L)));
        LayoutNode* column = c.columnTop ? CrossColumn(kit, g, 100, c.columnTop, 6, 30, 30, 33, W, H) : nullptr;
        std::vector<BoxRect> before{L->box};
        for (const LayoutNode* x = L->child; x; x = x->next) before.push_back(x->box);
        LayoutNode* next = L->next;
        EXPECT_EQ(cjk::MergeTurnedLine(&kit.tree, L, &next, 14 * 30, 30, page.image, kCrossHalves, kCrossX30, kCrossX3),
                  c.want)
            << c.what;
        if (c.want) {
            EXPECT_EQ(engine::NodeFlowOrient(L), engine::kFlowVertical) << c.what;
            EXPECT_EQ(engine::CountChildren(L), 7u) << c.what;
            EXPECT_EQ(engine::CountChildren(g), 1u) << c.what;
            EXPECT_EQ(next, nullptr) << c.what;  // the column was the cursor
            EXPECT_EQ(engine::NodePageBox(L, W, H).top, 529) << c.what;
        } else {
            EXPECT_EQ(engine::NodeFlowOrient(L), engine::kFlowHorizontal) << c.what;
            std::vector<BoxRect> after{L->box};
            for (const LayoutNode* x = L->child; x; x = x->next) {
                after.push_back(x->box);
                EXPECT_EQ(engine::NodeFlowOrient(x), engine::kFlowHorizontal) << c.what;
            }
            ASSERT_EQ(after.size(), before.size()) << c.what;
            for (size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(engine::NodeBoxEqual(after[i], before[i])) << c.what;
            EXPECT_EQ(next, column) << c.what;
        }
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.what;
    }
}

TEST(CjkTurnedLine, AMarkBesideAColumnJoinsItsHost) {
    // An 8 x 8 mark read as a horizontal line two pixels right of a column
    // of six (page x 100..129): turned, nothing lies beside it along the
    // column, but the column hosts it, and the character beside it takes it
    // in.
    const int W = 600, H = 600;
    cjk_test::BitPage page(W, H);
    TreeKit kit(256);
    LayoutNode* g = kit.Group();
    CrossColumn(kit, g, 100, 495, 6, 30, 30, 33, W, H);
    LayoutNode* L = kit.Line(g, {NodeBox(131, 400, 8, 8)});
    LayoutNode* next = nullptr;
    EXPECT_EQ(cjk::MergeTurnedLine(&kit.tree, L, &next, 14 * 30, 30, page.image, kCrossHalves, kCrossX30, kCrossX3), 1);
    EXPECT_EQ(engine::NodeFlowOrient(L), engine::kFlowVertical);
    EXPECT_EQ(engine::CountChildren(L), 6u);
    EXPECT_EQ(engine::CountChildren(g), 1u);
    EXPECT_EQ(g->child, L);
    EXPECT_EQ(engine::NodePageBox(L, W, H).right, 138);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
}

TEST(CjkAlignedLine, TheEarlierOfTwoEqualGapsWins) {
    // A one-character line between two lines of four at equal gaps.
    for (bool rightFirst : {false, true}) {
        cjk_test::BitPage page(600, 600);
        TreeKit kit(256);
        LayoutNode* g = kit.Group();
        LayoutNode* left = nullptr;
        LayoutNode* right = nullptr;
        if (rightFirst) right = kit.TextLine(g, 234, 300, 4, 30, 30, 32);
        left = kit.TextLine(g, 70, 300, 4, 30, 30, 32);
        if (!rightFirst) right = kit.TextLine(g, 234, 300, 4, 30, 30, 32);
        LayoutNode* L = kit.Line(g, {NodeBox(200, 300, 30, 30)});
        const LayoutNode* second = rightFirst ? left : right;
        LayoutNode* next = nullptr;
        EXPECT_EQ(cjk::MergeAlignedLine(&kit.tree, L, &next, 600, 600, 14 * 30, 30, kCrossHalves, kCrossX30, kCrossX3),
                  1);
        EXPECT_EQ(engine::CountChildren(L), 5u) << rightFirst;
        EXPECT_EQ(engine::CountChildren(g), 2u) << rightFirst;
        const LayoutNode* kept = g->child == L ? g->child->next : g->child;
        EXPECT_EQ(kept, second) << rightFirst;
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
    }
}

TEST(CjkCrossGuard, PairsTradingBackAndForth) {
    LayoutNode nodes[3]{};
    const LayoutNode *a = &nodes[0], *b = &nodes[1], *c = &nodes[2];
    struct Case {
        const char* what;
        std::vector<std::pair<const LayoutNode*, const LayoutNode*>> successes;
        bool closed;
    } cases[] = {
        {"five alternating successes: still open", {{a, b}, {b, a}, {a, b}, {b, a}, {a, b}}, false},
        {"the sixth alternating success closes it", {{a, b}, {b, a}, {a, b}, {b, a}, {a, b}, {b, a}}, true},
        {"the same direction twice starts again",
         {{a, b}, {b, a}, {a, b}, {a, b}, {b, a}, {a, b}, {b, a}, {a, b}},
         false},
        {"two pairs alternating never close it",
         {{a, b}, {b, a}, {c, b}, {b, c}, {a, b}, {b, a}, {c, b}, {b, c}, {a, b}, {b, a}},
         false},
    };
    for (const Case& k : cases) {
        cjk::TransferRepeatGuard guard;
        for (const auto& [taker, giver] : k.successes) {
            EXPECT_FALSE(guard.Excludes(taker)) << k.what;
            guard.Note(taker, giver);
        }
        EXPECT_EQ(guard.closed, k.closed) << k.what;
        EXPECT_EQ(guard.Excludes(a), k.closed) << k.what;
        EXPECT_EQ(guard.Excludes(b), k.closed) << k.what;
        EXPECT_FALSE(guard.Excludes(c)) << k.what;
    }
}

TEST(CjkCrossMerge, LinesTradingEndCharactersEndWithinTheCap) {
    // Horizontal lines whose last two characters overlap a crossing column
    // at its end, where its end characters overlap each other too: each
    // takes the column's end character and the column takes one back, round
    // after round. With one such line the pair guard ends the trade; with
    // one at each end of the column two pairs alternate, which the guard
    // never sees, and only the round cap ends it (without it the phase
    // would not return).
    const int W = 400, H = 400;
    for (int ends : {1, 2}) {
        cjk_test::BitPage page(W, H);
        TreeKit kit(256);
        LayoutNode* g = kit.Group();
        auto trader = [&](int bottom) {
            kit.Line(g, {NodeBox(50, bottom, 28, 30), NodeBox(104, bottom, 28, 30), NodeBox(110, bottom, 28, 30)});
        };
        trader(200);
        std::vector<BoxRect> column{CrossTurned(110, 200, 28, 30, W, H), CrossTurned(110, 192, 28, 30, W, H),
                                    CrossTurned(110, 150, 28, 30, W, H)};
        if (ends == 2) {
            column.push_back(CrossTurned(110, 108, 28, 30, W, H));
            column.push_back(CrossTurned(110, 100, 28, 30, W, H));
            trader(100);
        }
        LayoutNode* C = kit.Line(g, column, engine::kFlowVertical);
        for (LayoutNode* x = C->child; x; x = x->next) engine::SetNodeFlowOrient(x, engine::kFlowVertical);
        for (LayoutNode* l = g->child; l; l = l->next)
            engine::SetNodeCharSize(l, static_cast<uint16_t>(engine::CalcLineCharSize(l)));
        const uint32_t chars = CrossCharCount(g);
        EXPECT_EQ(cjk::MergeTextLinesCJK(&kit.tree, 28, 28, page.image), 1) << ends;
        EXPECT_EQ(CrossCharCount(g), chars) << ends;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << ends;
        EXPECT_TRUE(grouping_kit::LinesAreTight(kit.tree)) << ends;
    }
}

TEST(CjkCrossMerge, NothingToDo) {
    cjk_test::BitPage page(400, 400);
    TreeKit kit(256);
    EXPECT_EQ(cjk::MergeTextLinesCJK(&kit.tree, 28, 28, page.image), 0);
    kit.Group();
    EXPECT_EQ(cjk::MergeTextLinesCJK(&kit.tree, 28, 28, page.image), 0);
    // Rows of text of one orientation, far apart: nothing changes.
    TreeKit rows(256);
    LayoutNode* g = rows.Group();
    for (int r = 0; r < 4; ++r) rows.TextLine(g, 20, 40 + 80 * r, 10, 30, 30, 33);
    EXPECT_EQ(cjk::MergeTextLinesCJK(&rows.tree, 30, 30, page.image), 0);
    EXPECT_EQ(engine::CountChildren(g), 4u);
}

// A hand-drawn mixed page through the automatic-flow sequence, line phase
// by line phase: a heading row over four columns of boxes read downwards,
// with a caption row under them and a box split in two halves in each
// column. The checker accepts the tree after every phase.
TEST(CjkCrossMerge, EveryLinePhaseKeepsTheMixedPageWhole) {
    const int W = 640, H = 560;
    cjk_test::BitPage page(W, H);
    for (int i = 0; i < 8; ++i) page.Fill(150 + 40 * i, 20, 34, 34);  // heading
    for (int col = 0; col < 4; ++col)
        for (int r = 0; r < 9; ++r) {
            const int x = 500 - 80 * col, y = 100 + 40 * r;
            if (r == 4) {
                page.Fill(x, y, 15, 34);  // a character of two halves
                page.Fill(x + 19, y, 15, 34);
            } else {
                page.Fill(x, y, 34, 34);
            }
        }
    for (int i = 0; i < 6; ++i) page.Fill(150 + 36 * i, 500, 30, 30);  // caption
    std::vector<uint8_t> block(cjk::kCjkWorkAreaSize);
    auto* tree = reinterpret_cast<engine::LayoutTree*>(block.data());
    engine::LayoutTree::Init(engine::PageTreeNodes(block.data()), tree, 16384, 16384, 100);
    const engine::BITMAPPTR& image = page.image;
    ASSERT_EQ(cjk::FindConnectedComponentsCJK(tree, image), 1);
    cjk::FilterNoiseComponentsCJK(W, H, tree);
    int16_t cw = 0, ch = 0, cm = 0;
    cjk::EstimateCharSizeCJK(tree, &cw, &ch, &cm, image);
    cjk::MergeBrokenCharsCJK(tree, cw * 100, ch * 100, std::max(cw, ch) * 14, cw * 15, cw, ch, &cm);
    cjk::MergeOverlappingCharsCJK(tree, &cm);
    cjk::DropSmallLinesAndChars(tree);
    cjk::DropPageSizedChars(tree, W, H);
    cjk::AbsorbOverlappingChars(tree);
    ASSERT_NE(tree->firstGroup, nullptr);
    cjk::SetTreeFlowOrient(tree, cjk::kFlowCodeUndecided);
    cjk::DecideCharFlowOrient(tree->firstGroup, W, H, cw, ch, cm);
    cjk::ResolveUndecidedCharFlow(tree->firstGroup, W, H, cw, ch, cm);
    cjk::TurnVerticalChars(image, tree, 3);
    ASSERT_TRUE(TreeIsConsistent(*tree));
    LayoutNode* G = tree->firstGroup;
    const int32_t s = std::max(cw, ch);
    // Each phase in the recogniser's order, the tree whole and its lines
    // tight after every one.
    const std::pair<const char*, std::function<void()>> phases[] = {
        {"chaining", [&] { cjk::ChainCharsIntoLines(tree); }},
        {"page-spanning blobs", [&] { cjk::ReleasePageSpanningBlobs(tree, W, H); }},
        {"single-line groups", [&] { cjk::ReorientSingleLineGroups(tree, W, H, cw, ch); }},
        {"merge by size", [&] { cjk::MergeLinesBySize(tree, G, s, 0, W, H); }},
        {"merge into wider lines", [&] { cjk::MergeIntoWiderLines(tree, G); }},
        {"fitted centres", [&] { cjk::MergeAlongFittedCentres(tree, G); }},
        {"hosted lines", [&] { cjk::MergeHostedLines(tree, G); }},
        {"short pairs", [&] { cjk::MergeShortLinePairs(tree, G); }},
        {"side by side", [&] { cjk::JoinSideBySideLines(tree, G); }},
        {"cross-orientation merge", [&] { cjk::MergeTextLinesCJK(tree, cw, ch, image); }},
        {"hosted lines again", [&] { cjk::MergeHostedLines(tree, G); }},
        {"gap-crossing split", [&] { cjk::SplitGapCrossingLines(tree, G); }},
        {"margin split", [&] { cjk::SplitStackedLinesAtMargins(tree, G, W, H); }},
        {"column-gap split", [&] { cjk::SplitLinesAtColumnGaps(tree, G, W, H); }},
        {"enclosed lines", [&] { cjk::MergeEnclosedLines(tree, G); }},
        {"line filter", [&] { cjk::FilterPageLines(tree, image); }},
        {"column profile", [&] { cjk::MergeCharsByColumnProfile(tree); }},
        {"ink split", [&] { cjk::SplitWideCharsByInk(tree, image); }},
    };
    for (const auto& [phase, run] : phases) {
        run();
        EXPECT_TRUE(TreeIsConsistent(*tree)) << phase;
        EXPECT_TRUE(grouping_kit::LinesAreTight(*tree)) << phase;
    }
    // Every row and column is one line in its own orientation.
    uint32_t rows = 0, columns = 0;
    for (const LayoutNode* l = tree->firstGroup ? tree->firstGroup->child : nullptr; l; l = l->next)
        ++(engine::NodeFlowOrient(l) == engine::kFlowVertical ? columns : rows);
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(columns, 4u);
}

}  // namespace
