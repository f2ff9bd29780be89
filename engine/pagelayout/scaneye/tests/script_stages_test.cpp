// The Thai and Arabic stages of the scan-eye grouping and its proximity
// line split, on tiny hand-built lines (boxes in the node convention: rows
// counted upward, top >= bottom).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/cc_node_tree.h"
#include "base/data_file.h"
#include "base/scoped_injection.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"
#include "pagelayout/scaneye/tests/hand_trees.h"

namespace {

using engine::BoxRect;
using engine::CCNodeTree;
using engine::LastChild;
using engine::LayoutNode;
using scaneye_test::Box;
using scaneye_test::Count;
using scaneye_test::Grouping;
using scaneye_test::Square;
using scaneye_test::Tree;

constexpr uint16_t kThai = engine::kScanEyeThai;
constexpr uint16_t kArabic = engine::kScanEyeArabic;

// Characters far above everything else: they give a line its count without
// taking part in any match.
void AddFar(std::vector<BoxRect>* chars, int count) {
    for (int i = 0; i < count; ++i) chars->push_back(Square(1000 + 40 * i, 300, 20));
}

// ---- Thai pair test.

TEST(ScanEyeThaiMerge, MatchesAndVerdict) {
    struct Case {
        const char* what;
        std::vector<BoxRect> p, q;  // p the line with fewer characters
        int h;                      // the pair's character height
        uint32_t f;                 // the page's character size (group attribute)
        int expected;
    };
    std::vector<Case> cases;
    {
        // Characters wider than 3 h are skipped and reduce n: all wide never
        // merge, however well they sit; 50 wide they match.
        for (int w : {70, 50}) {
            Case c{w == 70 ? "all wide" : "not wide", {}, {}, 20, 20, w == 70 ? 0 : 1};
            c.p = {Box(0, 0, w - 1, 19), Box(200, 0, 199 + w, 19)};
            c.q = {Box(2, 22, 8, 30), Box(202, 22, 208, 30)};
            AddFar(&c.q, 1);
            cases.push_back(c);
        }
    }
    for (int n : {4, 5}) {
        // One mark of q just above the first of n characters: enough for
        // four (4 * 1 >= 4), not for five.
        Case c{n == 4 ? "four need one" : "five need two", {}, {Box(2, 22, 8, 30)}, 20, 20, n == 4 ? 1 : 0};
        for (int i = 0; i < n; ++i) c.p.push_back(Square(100 * i, 0, 20));
        AddFar(&c.q, n);
        cases.push_back(c);
    }
    for (bool large : {true, false}) {
        // Eight characters, six small (8 x 8, spaced far apart): one matching
        // large character is enough (4 >= 8 - 6), one matching small one is
        // not (4 < 8).
        Case c{
            large ? "8 with 6 small, large matches" : "8 with 6 small, small matches", {}, {}, 20, 20, large ? 1 : 0};
        c.p = {Square(0, 0, 20), Square(40, 0, 20)};
        for (int i = 0; i < 6; ++i) c.p.push_back(Square(80 + 60 * i, 30, 8));
        c.q = {large ? Box(2, 22, 8, 30) : Box(81, 40, 86, 46)};
        AddFar(&c.q, 8);
        cases.push_back(c);
    }
    {
        // The gap band of 30-33 % of h (h = 30: a gap of 9 rows): a 10 x 10
        // mark above matches, the same mark below does not; 10 rows (33.3 %)
        // never match by the gap and 8 rows (26.7 %) always do.
        const BoxRect top = Box(0, 0, 29, 29), raised = Box(0, 20, 29, 49);
        struct Band {
            const char* what;
            BoxRect m, c;
            int expected;
        };
        const Band bands[] = {
            {"band, above", top, Box(5, 38, 14, 47), 1},
            {"band, below", raised, Box(5, 2, 14, 11), 0},
            {"33.3 %, above", top, Box(5, 39, 14, 48), 0},
            {"26.7 %, below", raised, Box(5, 3, 14, 12), 1},
        };
        for (const Band& b : bands) {
            Case c{b.what, {b.c}, {b.m}, 30, 30, b.expected};
            AddFar(&c.q, 1);
            cases.push_back(c);
        }
        // The band with a mark no larger than the dot limit k (f = 40: k = 4)
        // fails; one pixel larger it matches. The character is 15 high, so
        // the mark rule (marks over characters taller than 15) stays out.
        for (int side : {4, 5}) {
            Case c{side == 4 ? "band, 4 x 4 dot" : "band, 5 x 5 dot",
                   {Box(5, 23, 4 + side, 22 + side)},
                   {Box(0, 0, 29, 14)},
                   30,
                   40,
                   side == 4 ? 0 : 1};
            AddFar(&c.q, 1);
            cases.push_back(c);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g(kThai, 400, 100);
        Tree t;
        t.group->attr = c.f;
        LayoutNode* p = t.Line(c.p);
        LayoutNode* q = t.Line(c.q);
        const int np = Count(p), nq = Count(q);
        ASSERT_LT(np, nq);
        EXPECT_EQ(g.ThaiLinesMergeable(p, q, c.h, c.h, np, nq), c.expected);
        EXPECT_EQ(g.ThaiLinesMergeable(q, p, c.h, c.h, nq, np), c.expected) << "either order";
    }
}

TEST(ScanEyeThaiMerge, CharsReachingPastTheirNeighbours) {
    // f = 20: full-size neighbours 20 high on rows 20-39; c between them.
    struct Case {
        const char* what;
        BoxRect c;
        int hangs, rises;
    };
    const Case cases[] = {
        // 24 high (1.2 f), 10 rows below the neighbours' bottom: hangs.
        {"hangs", Box(130, 10, 139, 33), 1, 0},
        // 23 high: below 1.2 f, 0 whatever the neighbours.
        {"hangs but lower than 1.2 f", Box(130, 10, 139, 32), 0, 0},
        // 5 rows below (less than 0.3 f): no.
        {"hangs 5 rows", Box(130, 15, 139, 38), 0, 0},
        {"rises", Box(130, 26, 139, 49), 0, 1},
        // As tall as 1.5 f and level at the bottom with a neighbour of the
        // line's size: that neighbour decides, 0.
        {"level", Box(130, 20, 139, 49), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g(kThai, 400, 100);
        Tree t;
        LayoutNode* line = t.Line({Square(100, 20, 20), c.c, Square(150, 20, 20)});
        const LayoutNode* ch = line->child->next;
        EXPECT_EQ(g.CharHangsBelowNeighbours(ch, 20), c.hangs);
        EXPECT_EQ(g.CharRisesAboveNeighbours(ch, 20), c.rises);
    }
}

// ---- Arabic pair tests.

std::vector<BoxRect> Row(int left, int bottom, int height, int count, int width = 16, int step = 20) {
    std::vector<BoxRect> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Box(left + step * i, bottom, left + step * i + width - 1, bottom + height - 1));
    return out;
}

TEST(ScanEyeArabicMerge, WholeLineRules) {
    struct Case {
        const char* what;
        std::vector<BoxRect> a, b;
        int hA, hB;
        int expected;
    };
    const Case cases[] = {
        // A line of 24 high characters wholly inside one of 30 (ratio 1.25),
        // around its middle: at once.
        {"nested, ratio 1.25", Row(0, 0, 30, 10), Row(50, 3, 24, 3), 30, 24, 1},
        // Character heights above 100 and more than twice the other: never,
        // although the small line lies inside the large one; at 100 it joins.
        {"heights 110 and 50", Row(0, 0, 110, 6, 60, 70), Row(100, 30, 50, 2, 30, 40), 110, 50, 0},
        {"heights 100 and 50", Row(0, 0, 100, 6, 60, 70), Row(100, 30, 50, 2, 30, 40), 100, 50, 1},
        // Together more than 1.5 times the taller box: never, although the
        // characters overlap in rows; 44 rows together (1.47) they join.
        {"union 50 of 30", Row(0, 0, 30, 6), Row(10, 20, 30, 6), 30, 30, 0},
        {"union 44 of 30", Row(0, 0, 30, 6), Row(10, 14, 30, 6), 30, 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g(kArabic, 1000, 300);
        Tree t;
        LayoutNode* a = t.Line(c.a);
        LayoutNode* b = t.Line(c.b);
        EXPECT_EQ(g.ArabicLinesMergeable(a, b, c.hA, c.hB, Count(a), Count(b)), c.expected);
    }
}

TEST(ScanEyeArabicMerge, CharacterTestNeedsHalf) {
    // S: five characters 20 high and a tall one (box 40 high); T: marks
    // above S's characters that no whole-line rule decides (T's characters
    // 5 high: more than three times apart). One mark rests on a character
    // (2 rows above it), the others are too far above to pair. Of two, one
    // match is enough (2 x 1 >= 2); of three it is not.
    std::vector<BoxRect> s = Row(0, 0, 20, 5);
    s.push_back(Box(200, 0, 215, 39));
    for (int marks : {2, 3}) {
        SCOPED_TRACE(marks);
        std::vector<BoxRect> t = {Box(2, 21, 8, 24), Box(40, 30, 52, 35), Box(60, 30, 72, 35)};
        t.resize(static_cast<size_t>(marks));
        Grouping g(kArabic, 400, 100);
        Tree tree;
        LayoutNode* a = tree.Line(s);
        LayoutNode* b = tree.Line(t);
        EXPECT_EQ(g.ArabicLinesMergeable(a, b, 20, 5, Count(a), Count(b)), marks == 2 ? 1 : 0);
    }
}

TEST(ScanEyeArabicMerge, SideBySidePieces) {
    // Two pieces of similar height side by side, their facing characters
    // sharing rows: taller than 20 they merge directly (no pair test); 20
    // high they are left to the other rules.
    for (int h : {24, 20}) {
        SCOPED_TRACE(h);
        Grouping g(kArabic, 400, 100);
        Tree t;
        LayoutNode* a = t.Line(Row(10, 30, h, 3));
        LayoutNode* b = t.Line(Row(90, 31, h, 3));
        int32_t merge = 0, candidate = 0;
        EXPECT_EQ(g.ArabicSideBySideCheck(a, b, h, h, 3, 3, &merge, &candidate), 1);
        EXPECT_EQ(merge, h > 20 ? 1 : 0);
        EXPECT_EQ(candidate, 0);
        g.MergeLinePass(&t.tree);
        EXPECT_EQ(t.Lines(), h > 20 ? 1 : 2);
    }
    {
        // Far apart with the right piece in the last fifth: the position
        // check fails.
        Grouping g(kArabic, 400, 100);
        Tree t;
        LayoutNode* a = t.Line(Row(10, 30, 24, 3));
        LayoutNode* b = t.Line(Row(340, 30, 24, 2));
        int32_t merge = 0, candidate = 0;
        EXPECT_EQ(g.ArabicSideBySideCheck(a, b, 24, 24, 3, 2, &merge, &candidate), 0);
        EXPECT_EQ(merge, 0);
    }
}

// ---- Arabic noise pass and line ends.

TEST(ScanEyeArabicNoise, LinesAndComponents) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::vector<BoxRect>> lines;
        std::vector<int> charsAfter;  // per line kept, in order
    };
    const Case cases[] = {
        {"a line 9 high goes with its components",
         400,
         100,
         {{Box(0, 0, 40, 8), Box(50, 0, 90, 8)}, {Box(0, 40, 40, 49)}},
         {1}},
        {"2 x 5 is a sliver, 3 x 5 is not",
         400,
         100,
         {{Square(0, 0, 20), Square(30, 0, 20), Box(60, 0, 61, 4), Box(70, 0, 72, 4)}},
         {3}},
        // A single blob larger than 133 both ways (a third of 400): released
        // when other lines are there, kept when it is the only line.
        {"lone blob beside a line", 400, 400, {{Box(0, 0, 239, 149)}, Row(0, 300, 20, 5)}, {5}},
        {"lone blob alone", 400, 400, {{Box(0, 0, 239, 149)}}, {1}},
        // Large components 100 high: t = 5, so components lower than 10 and
        // narrower than 5 go.
        {"t = 5 at mean height 100",
         1000,
         300,
         {{Square(0, 0, 100), Square(120, 0, 100), Box(240, 0, 243, 8), Box(250, 0, 254, 8), Box(260, 0, 263, 9)}},
         {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g(kArabic, c.width, c.height);
        Tree t;
        for (const auto& l : c.lines) t.Line(l);
        EXPECT_EQ(g.RemoveNoiseArabic(&t.tree), 1);
        std::vector<int> got;
        for (const LayoutNode* l = t.tree.firstGroup != nullptr ? t.tree.firstGroup->child : nullptr; l != nullptr;
             l = l->next) {
            got.push_back(Count(l));
        }
        EXPECT_EQ(got, c.charsAfter);
    }
    {
        // Nothing left: the group goes too.
        Grouping g(kArabic);
        Tree t;
        t.Line({Box(0, 0, 40, 5)});
        g.RemoveNoiseArabic(&t.tree);
        EXPECT_EQ(CCNodeTree::IsEmpty(&t.tree), 1);
    }
}

TEST(ScanEyeArabicNoise, LineEnds) {
    // a = 20, Himg = 90: every line is looked at. A stroke 8 x 70 (as tall
    // as the line, within 2 a of its left end) goes; the same stroke in the
    // middle of the line is no thin stroke (70 < 10 x 8) and stays, as does
    // a bar six times as long as high.
    for (int at : {10, 150}) {
        SCOPED_TRACE(at);
        Grouping g(kArabic, 400, 90);
        Tree t;
        std::vector<BoxRect> chars;
        for (int i = 0; i < 10; ++i) chars.push_back(Square(30 + 25 * i, 30, 20));
        chars.push_back(Box(at, 5, at + 7, 74));
        chars.push_back(Box(100, 52, 219, 71));
        std::sort(chars.begin(), chars.end(), [](const BoxRect& x, const BoxRect& y) { return x.left < y.left; });
        LayoutNode* line = t.Line(chars);
        line->attr = 20;
        engine::CleanLineEndsArabic(g, &t.tree);
        ASSERT_EQ(t.Lines(), 1);
        bool stroke = false, bar = false;
        for (const LayoutNode* c = t.group->child->child; c != nullptr; c = c->next) {
            stroke = stroke || c->box.left == at;
            bar = bar || c->box.left == 100;
        }
        EXPECT_EQ(stroke, at != 10);
        EXPECT_TRUE(bar);
    }
    {
        // A thin stroke (h >= 10 w) taller than 1.8 a goes anywhere.
        Grouping g(kArabic, 400, 90);
        Tree t;
        LayoutNode* line = t.Line(
            {Square(30, 30, 20), Square(60, 30, 20), Box(90, 20, 93, 59), Square(120, 30, 20), Square(150, 30, 20)});
        line->attr = 20;
        engine::CleanLineEndsArabic(g, &t.tree);
        EXPECT_EQ(Count(t.group->child), 4);
    }
}

// ---- Arabic marks and line assembly.

TEST(ScanEyeArabicMarks, Attachment) {
    // A line of three 30-high characters on rows 0-29 (or 20-49 when the
    // mark is below it) and a one-character mark line over the second one.
    struct Case {
        const char* what;
        int lineBottom;
        BoxRect mark;
        bool attached;
    };
    const Case cases[] = {
        {"10 x 10, 3 rows above", 0, Box(45, 32, 54, 41), true},
        {"20 high: never", 0, Box(45, 32, 54, 51), false},
        {"wide mark above the line", 0, Box(42, 32, 65, 37), false},
        {"wide mark below the line", 20, Box(42, 10, 65, 15), true},
        {"too far above", 0, Box(45, 52, 54, 61), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g(kArabic, 400, 100);
        Tree t;
        LayoutNode* line = t.Line(Row(0, c.lineBottom, 30, 3, 30, 40));
        t.Line({c.mark});
        EXPECT_EQ(g.AttachArabicMarks(&t.tree), c.attached);
        EXPECT_EQ(t.Lines(), c.attached ? 1 : 2);
        if (c.attached) {
            EXPECT_EQ(t.group->child, line);
            EXPECT_TRUE(line->box.top >= c.mark.top && line->box.bottom <= c.mark.bottom);
        }
    }
    {
        // A line of one character never receives a mark.
        Grouping g(kArabic, 400, 100);
        Tree t;
        t.Line({Square(40, 0, 30)});
        t.Line({Box(45, 32, 54, 41)});
        EXPECT_FALSE(g.AttachArabicMarks(&t.tree));
    }
}

TEST(ScanEyeArabicAssembly, HostsAndGaps) {
    struct Case {
        const char* what;
        std::vector<BoxRect> host, piece;
        int linesAfter;
    };
    const Case cases[] = {
        // Image height 100: a host must be 25 high.
        {"host 25 high", Row(100, 40, 25, 4, 30, 40), Row(270, 40, 25, 2, 15, 20), 1},
        {"host 24 high", Row(100, 40, 24, 4, 30, 40), Row(270, 40, 24, 2, 15, 20), 2},
        // Host 30 high ending at 249; a piece left of it joins within a gap
        // of 2.1 x 30 = 63, one right of it at any gap.
        {"63 left", Row(100, 30, 30, 4, 30, 40), Row(3, 30, 30, 2, 15, 20), 1},
        {"64 left", Row(100, 30, 30, 4, 30, 40), Row(2, 30, 30, 2, 15, 20), 2},
        {"200 right", Row(100, 30, 30, 4, 30, 40), Row(430, 30, 30, 2, 15, 20), 1},
        // A piece more than twice as high as the host stays out.
        {"piece 61 high", Row(100, 30, 30, 4, 30, 40), Row(270, 20, 61, 2, 15, 20), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g(kArabic, 800, 100);
        Tree t;
        LayoutNode* host = t.Line(c.host);
        t.Line(c.piece);
        EXPECT_EQ(g.AssembleArabicLines(&t.tree), 1);
        EXPECT_EQ(t.Lines(), c.linesAfter);
        if (c.linesAfter == 1) {
            EXPECT_EQ(Count(host), 6);
        }
    }
}

// ---- Arabic main line.

TEST(ScanEyeArabicMainLine, CentreBandScalesWithPageHeight) {
    // The kept line K and a later line as wide, d rows higher: inside the
    // band of k rows (k = 3 for characters 20 high, 5 for 40) it replaces K,
    // from k rows on it does not.
    struct Case {
        int h, w, d;
        bool replaced;
    };
    const Case cases[] = {{20, 16, 2, true}, {20, 16, 3, false}, {40, 30, 4, true}, {40, 30, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.d);
        Grouping g(kArabic, 400, 200);
        Tree t;
        const int bottom = 110 - c.h / 2;
        LayoutNode* K = t.Line(Row(10, bottom, c.h, 5, c.w, c.w + 6));
        LayoutNode* L = t.Line(Row(12, bottom + c.d, c.h, 5, c.w, c.w + 6));
        EXPECT_TRUE(g.SelectArabicMainLine(&t.tree));
        ASSERT_EQ(t.Lines(), 1);
        EXPECT_EQ(t.group->child, c.replaced ? L : K);
        engine::LineSideStats s{};
        engine::CollectLineSideStats(g, t.group->child, &s);
        EXPECT_EQ(t.group->child->mark, 5);
        EXPECT_EQ(t.group->child->attr, s.maxHeight);
    }
}

TEST(ScanEyeArabicMainLine, MarginCutLines) {
    // K touches the bottom margin with all six characters on its bottom
    // edge; a later line as central and as wide with two of six there
    // replaces it, one with six does not.
    for (int touching : {2, 6}) {
        SCOPED_TRACE(touching);
        Grouping g(kArabic, 400, 100);
        Tree t;
        LayoutNode* K = t.Line(Row(10, 0, 20, 6, 14, 20));
        std::vector<BoxRect> chars = Row(12, 0, 20, 6, 14, 20);
        if (touching == 2) {
            for (size_t i = 1; i < 5; ++i) chars[i] = Box(chars[i].left, 3, chars[i].right, 22);
        }
        LayoutNode* L = t.Line(chars);
        g.SelectArabicMainLine(&t.tree);
        ASSERT_EQ(t.Lines(), 1);
        EXPECT_EQ(t.group->child, touching == 2 ? L : K);
    }
}

// ---- Proximity line split.

TEST(ScanEyeProximity, RelatedCharsAndLabels) {
    struct Case {
        const char* what;
        BoxRect a, b;
        bool related;
    };
    const Case cases[] = {
        {"side by side", Square(0, 0, 20), Square(30, 0, 20), true},
        {"centres 59 apart", Square(0, 0, 20), Square(59, 0, 20), true},
        {"centres 60 apart", Square(0, 0, 20), Square(60, 0, 20), false},
        {"stacked", Square(0, 0, 20), Square(0, 25, 20), false},
        {"a small one at the other's middle", Square(0, 0, 20), Box(25, 8, 28, 11), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        LayoutNode* line = t.Line({c.a, c.b});
        EXPECT_EQ(engine::CharsVerticallyRelated(line->child, line->child->next), c.related);
        EXPECT_EQ(engine::CharsVerticallyRelated(line->child->next, line->child), c.related);
    }
    {
        // Two rows of characters in one line, in left-edge order: split
        // into two lines whose characters carry their row's label.
        Grouping g;
        Tree t;
        std::vector<BoxRect> chars;
        for (int i = 0; i < 4; ++i) {
            chars.push_back(Square(25 * i, 0, 20));
            chars.push_back(Square(25 * i + 5, 50, 20));
        }
        LayoutNode* line = t.Line(chars);
        std::vector<uint32_t> labels(2 * (8 + 1));
        int label = 0;
        for (LayoutNode* c = line->child; c != nullptr; c = c->next) c->mark = ++label;
        // The first character relates to the next two of its row (centres
        // less than 3 x 20 apart): labels 1, 3 and 5.
        EXPECT_EQ(engine::CollectRelatedLabels(line->child, line->child, labels.data()), 3);
        EXPECT_EQ(labels[0], 1u);
        EXPECT_TRUE(g.LabelRelatedChars(&t.tree, line));
        ASSERT_EQ(t.Lines(), 2);
        for (const LayoutNode* l = t.group->child; l != nullptr; l = l->next) {
            EXPECT_EQ(Count(l), 4);
            for (const LayoutNode* c = l->child; c != nullptr; c = c->next) {
                EXPECT_EQ(c->mark, l->box.bottom == 0 ? 1 : 2);
            }
        }
    }
}

TEST(ScanEyeProximity, InterleavedLinesMerge) {
    // A text line (a tall first character makes its box 30 high) and a
    // one-dot line in a gap between two 20-high characters: within their
    // rows widened by 5 the dot joins; above them it stays apart.
    struct Case {
        const char* what;
        BoxRect dot;
        bool merged;
    };
    const Case cases[] = {
        {"dot at the characters' height", Box(55, 10, 58, 13), true},
        {"dot above them", Box(55, 25, 58, 28), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g;
        Tree t;
        LayoutNode* text = t.Line({Box(0, 0, 15, 29), Square(20, 0, 20), Square(65, 0, 20), Square(90, 0, 20)});
        t.Line({c.dot});
        EXPECT_EQ(g.MergeInterleavedLines(&t.tree, t.group), c.merged);
        EXPECT_EQ(t.Lines(), c.merged ? 1 : 2);
        if (c.merged) {
            EXPECT_EQ(Count(text), 5);
            EXPECT_FALSE(g.MergeInterleavedLines(&t.tree, t.group));
        }
    }
    {
        // Marked lines take no part.
        Grouping g;
        Tree t;
        t.Line({Box(0, 0, 15, 29), Square(20, 0, 20), Square(65, 0, 20)});
        LayoutNode* dot = t.Line({Box(55, 10, 58, 13)});
        dot->mark = engine::kLineMarkNoPair;
        EXPECT_FALSE(g.MergeInterleavedLines(&t.tree, t.group));
    }
}

TEST(ScanEyeProximity, SplitEndToEnd) {
    // One line holding two rows of text and a dot beside the lower row's
    // second character: two lines, the dot with the lower row.
    Grouping g;
    Tree t;
    std::vector<BoxRect> chars;
    for (int i = 0; i < 4; ++i) {
        chars.push_back(Square(30 * i, 0, 20));
        chars.push_back(Square(30 * i + 5, 50, 20));
    }
    chars.push_back(Box(52, 8, 54, 10));
    std::sort(chars.begin(), chars.end(), [](const BoxRect& x, const BoxRect& y) { return x.left < y.left; });
    t.Line(chars);
    EXPECT_TRUE(g.SplitLinesByProximity(&t.tree));
    ASSERT_EQ(t.Lines(), 2);
    std::vector<int> counts;
    for (const LayoutNode* l = t.group->child; l != nullptr; l = l->next) {
        counts.push_back(l->box.bottom == 0 ? 100 + Count(l) : Count(l));
    }
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{4, 105}));
}

TEST(ScanEyeProximity, FailuresLeaveTheLine) {
    // Two rows of characters in one line. Without a label buffer the split
    // stops with false before touching the line; without a node for a new
    // line the labelling reports false and every component stays in the
    // tree.
    std::vector<BoxRect> chars;
    for (int i = 0; i < 4; ++i) {
        chars.push_back(Square(30 * i, 0, 20));
        chars.push_back(Square(30 * i + 5, 50, 20));
    }
    {
        Grouping g;
        Tree t;
        LayoutNode* line = t.Line(chars);
        engine::ScopedInjection noMemory(
            engine::SetZeroAllocFailureHook, +[] { return true; });
        EXPECT_FALSE(g.SplitLinesByProximity(&t.tree));
        EXPECT_EQ(t.Lines(), 1);
        EXPECT_EQ(Count(line), 8);
    }
    {
        Grouping g;
        Tree t;
        LayoutNode* line = t.Line(chars);
        // Use up the pool in another line.
        LayoutNode* filler = t.Line({Square(300, 0, 20)});
        while (CCNodeTree::InsertChar(&t.tree, filler, nullptr, filler->child, Square(300, 0, 20), 0) != nullptr) {
        }
        const int before = t.tree.charCount;
        EXPECT_FALSE(g.LabelRelatedChars(&t.tree, line));
        EXPECT_EQ(t.tree.charCount, before);
        int placed = 0;
        for (const LayoutNode* l = t.group->child; l != nullptr; l = l->next) placed += Count(l);
        EXPECT_EQ(placed, before);
    }
}

}  // namespace
