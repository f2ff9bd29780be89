/*
 * Checks the line corrections end to end and the candidate, pair-merging and option helpers on
 * their own. Most tests turn a string into a line of character nodes with MakeLine, run one engine
 * call on it and read the first codes back with LineText, so an expectation is simply the
 * corrected string. Blank widths between nodes are part of the input, because word splitting
 * depends on them as well as on the letters. The loaded word lists are state outside the tree: a
 * test that depends on them has to free or load them before it calls PostProcessLine.
 */
#include "postproc/linepost/line_postprocess.h"

#include <gtest/gtest.h>

#include <string>

#include "line_builder.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/linepost/candidate_ops.h"
#include "postproc/tests/list_fixture.h"
#include "postproc/wordlists/word_lists.h"

namespace {

using namespace engine;
using linepost_test::Gaps;
using linepost_test::LineLayout;
using linepost_test::LineText;
using linepost_test::MakeLine;
using linepost_test::Spaced;
using testtree::Box;
using testtree::PageTree;

// Sets only the language and the rotation; the other options, portrait among them, keep their
// defaults. In the tables below 6 is French, 7 German, 9 Italian and 10 Spanish.
RecogModeOptions Options(int16_t language, uint8_t rotation = 0) {
    RecogModeOptions o;
    o.language = language;
    o.rotation = rotation;
    return o;
}

// Word lists of the four languages with the corrections, in one folder.
class LinePostTest : public ::testing::Test {
protected:
    // Writes the given words and the fillers to the language's word list, and to its root list
    // where it has one, then loads both from the fixture's folder. The fillers are runs of 'q'
    // from 1 to 20 letters, so a test word should not be such a run, and one longer than 20
    // letters would need a longer filler.
    void LoadList(int16_t code, const std::vector<const char*>& words) {
        // Fillers of every length, so that a look-up never meets a length
        // the list has no words of (which reads as "no list").
        std::vector<std::pair<std::string, uint16_t>> masked;
        for (const char* w : words) masked.emplace_back(w, wordlists::kOtherWord);
        for (size_t n = 1; n <= 20; ++n) masked.emplace_back(std::string(n, 'q'), wordlists::kOtherWord);
        m_dir.WriteMasked(FindLanguageWordLists(code)->wordList, code, masked, false);
        if (const char* root = FindLanguageWordLists(code)->rootList) m_dir.WriteMasked(root, code, masked, false);
        // A failed ASSERT leaves only this helper, not the calling test: the test is marked as
        // failed but goes on without the list.
        ASSERT_EQ(DictLoadLanguage(code, m_dir.folder().c_str()), 1);
    }
    ListFolder m_dir;
};

// A layout index names the node that the blank stands before. In "vado dicasa" node 7 is the 'c',
// so {7, 8} puts 8 columns between "di" and "casa" while the other neighbours are 1 apart, and the
// split follows. With 5 columns between the later letters the same 8 no longer stands out. The
// digit cases go left to right in one pass: in "sH0p" the H is judged while a 0 follows it and
// stays, then the 0 between H and p becomes a small o.
TEST_F(LinePostTest, LanguageCorrections) {
    struct Case {
        const char* reason;
        int16_t code;
        // Empty and non-empty lists lead to different rules: with no list the Italian split goes
        // by the gap alone, while with a list the look-up can veto it.
        std::vector<const char*> words;  // the language's list; empty: no list loaded
        std::string text;
        LineLayout layout;
        std::string expected;
        uint16_t flag = 64;
    } cases[] = {
        {"Italian: glued 'di' before an unlisted word gets a space",
         9,
         {"vado", "casa"},
         "vado dicasa",
         Gaps({{7, 8}}),
         "vado di casa"},
        {"Italian: letters as far apart as the blank keep the word whole",
         9,
         {"vado", "casa"},
         "vado dicasa",
         Gaps({{7, 8}, {8, 5}, {9, 5}, {10, 5}}),
         "vado dicasa"},
        {"a function word at the start of the text has nothing before it",
         9,
         {"casa"},
         "dicasa vado",
         Gaps({{2, 8}}),
         "dicasa vado"},
        {"only one letter after the glued word: no gap to compare",
         9,
         {"vado"},
         "vado dix",
         Gaps({{7, 8}}),
         "vado dix"},
        {"rule A after a word that is listed whole does not split",
         9,
         {"vado", "dicasa"},
         "vado dicasa",
         Gaps({{7, 8}}),
         "vado dicasa"},
        {"rule A splits a listed word whose remainder is listed too",
         9,
         {"vado", "dicasa", "casa"},
         "vado dicasa",
         Gaps({{7, 8}}),
         "vado di casa"},
        {"missing list: rule A splits on the gap alone", 9, {}, "vado dicasa", Gaps({{7, 8}}), "vado di casa"},
        {"German rule B splits on the gap alone, the list not asked",
         7,
         {"hausund"},
         "hausund welt",
         Gaps({{4, 8}}),
         "haus und welt"},
        {"Spanish rule B needs an unlisted word before it", 10, {"casa"}, "casaque tu", Gaps({{4, 8}}), "casa que tu"},
        {"Spanish rule B keeps a listed word", 10, {"casaque"}, "casaque tu", Gaps({{4, 8}}), "casaque tu"},
        {"French: 'à' glued to the next word is split off",
         6,
         {"maison"},
         "va \xE0maison",
         Gaps({{4, 4}}),
         "va \xE0 maison"},
        {"French: 'à' close to its letters stays", 6, {"maison"}, "va \xE0maison", {}, "va \xE0maison"},
        {"case and digits: C0DE", 10, {}, "C0DE", {}, "CODE"},
        {"case and digits: Ab1e", 7, {}, "Ab1e", {}, "Able"},
        {"case and digits: sH0p keeps H, whose right neighbour was still 0", 6, {}, "sH0p", {}, "sHop"},
        {"case and digits: first and last nodes never change", 9, {}, "0ab1", {}, "0ab1"},
        {"case: a capital between letters before a small letter", 9, {}, "aBc", {}, "abc"},
    };
    for (const Case& c : cases) {
        // Lists stay loaded from one case to the next, so they are dropped first; otherwise the
        // "missing list" case would run against the words of the case before it.
        DictFreeAll();
        if (!c.words.empty()) LoadList(c.code, c.words);
        PageTree t;
        LayoutNode* line = MakeLine(t, c.text, c.layout);
        line->state = c.flag;
        // The bitmap record is empty, so the results here come from codes, boxes and word lists,
        // not from pixels.
        PostProcessLine(BITMAPPTR{}, Options(c.code), &t.tree, line);
        EXPECT_EQ(LineText(line), c.expected) << c.reason;
        testtree::CheckTree(t.tree);
    }
}

// A capital between letters before a small letter is made small unless it
// stands as tall as the capital before it and clearly above the small letter
// after it (the e rows tall of 20).
TEST_F(LinePostTest, CapitalAsTallAsTheCapitalBeforeItStays) {
    // Heights are given in rows. With 20 and 14 rows the V is as tall as the X and 6 rows above
    // the e, so it stays; with 20 and 18 the lead is only 2 rows and it becomes small. The last
    // two rows of the table keep the 20/14 heights and change one neighbour each, which shows that
    // both neighbours have to qualify.
    struct Case {
        const char* text;
        int capitalRows, smallRows;
        const char* expected;
    } cases[] = {
        {"XVe", 20, 14, "XVe"},  // a Roman numeral's capitals before a small ending
        {"XVe", 14, 14, "Xve"},  // as short as the small letter: a small v
        {"XVe", 20, 18, "Xve"},  // the small letter nearly as tall
        {"XVl", 20, 14, "Xvl"},  // not a small letter without ascender after it
        {"aVe", 20, 14, "ave"},  // no capital before it
    };
    DictFreeAll();
    for (const Case& c : cases) {
        PageTree t;
        LayoutNode* line = MakeLine(t, c.text, LineLayout{});
        LayoutNode* capital = line->child->next;
        // Box edges are inclusive and rows count upwards, so a height of n rows puts the top at
        // bottom + n - 1: 20 rows from bottom 0 end at row 19.
        capital->box.top = static_cast<int16_t>(capital->box.bottom + c.capitalRows - 1);
        line->child->box.top = static_cast<int16_t>(line->child->box.bottom + 19);
        capital->next->box.top = static_cast<int16_t>(capital->next->box.bottom + c.smallRows - 1);
        line->state = 64;
        PostProcessLine(BITMAPPTR{}, Options(6), &t.tree, line);
        EXPECT_EQ(LineText(line), c.expected) << c.text << " " << c.capitalRows << "/" << c.smallRows;
    }
}

// Node 6, the 'i', covers columns 42 to 47, and the 8 blank columns push the 'c' to 56. The new
// space must therefore cover 48 to 55, touching both neighbours without overlapping them.
TEST_F(LinePostTest, InsertedSpaceFillsTheBlank) {
    LoadList(9, {"vado", "casa"});
    PageTree t;
    LayoutNode* line = MakeLine(t, "vado dicasa", Gaps({{7, 8}}));
    line->child->next->box.top = 25;  // a taller neighbour does not matter here
    PostProcessLine(BITMAPPTR{}, Options(9), &t.tree, line);
    ASSERT_EQ(LineText(line), "vado di casa");
    const LayoutNode* space = line->child;
    // Seven steps from the first node pass "vado di" and land on the inserted node, which takes
    // index 7 in front of the old 'c'.
    for (int i = 0; i < 7; ++i) space = space->next;
    const LayoutNode* before = space->prev;
    const LayoutNode* after = space->next;
    EXPECT_EQ(space->box.left, before->box.right + 1);
    EXPECT_EQ(space->box.right, after->box.left - 1);
    EXPECT_EQ(space->cand.count, 1);
    EXPECT_EQ(space->resultFlag, 1);
}

// The split would need a fourteenth node. The same line is split in the tests above, both with the
// list and without one, so unchanged text here comes from the full pool. The line has to survive
// whole, with no half-linked node.
TEST_F(LinePostTest, ExhaustedPoolInsertsNothing) {
    PageTree t(13, 13, 0);  // the group, the line and the 11 characters
    LayoutNode* line = MakeLine(t, "vado dicasa", Gaps({{7, 8}}));
    // Confirms that all 11 characters fitted into the pool, so that the check after the call
    // compares against a complete line.
    ASSERT_EQ(LineText(line), "vado dicasa");
    PostProcessLine(BITMAPPTR{}, Options(9), &t.tree, line);
    EXPECT_EQ(LineText(line), "vado dicasa");
    testtree::CheckTree(t.tree);
}

TEST_F(LinePostTest, OtherLanguagesPassUnchanged) {
    LoadList(9, {"casa"});
    // Holds a trigger for each kind of correction: a glued "di" before a wide blank, a 0 between
    // capitals and a 1 between small letters. A language that wrongly entered the correcting path
    // would show up in at least one of them.
    const std::string text = "vado dicasa C0DE Ab1e";
    const LineLayout layout = Gaps({{7, 8}});
    struct Case {
        const char* reason;
        int16_t code;
        uint16_t flag;
    } cases[] = {
        {"Dutch", 8, 64},
        {"Swedish", 11, 64},
        {"Portuguese", 12, 64},
        {"Norwegian", 13, 64},
        {"Danish", 14, 64},
        {"Finnish", 15, 64},
        {"English", 5, 64},
        {"Turkish", 16, 64},
        {"Russian", 17, 64},
        {"Thai", 32, 64},
        {"a CJK line a language module read", 1, 64},
        {"a Korean line a language module read", 4, 64},
    };
    for (const Case& c : cases) {
        PageTree t;
        LayoutNode* line = MakeLine(t, text, layout);
        line->state = c.flag;
        // The whole tree is compared as a dump, not just the text, so a moved box or a changed
        // candidate would fail too.
        const std::string before = testtree::Dump(t.tree);
        PostProcessLine(BITMAPPTR{}, Options(c.code), &t.tree, line);
        EXPECT_EQ(testtree::Dump(t.tree), before) << c.reason;
    }
    // A line without characters goes through the four correcting languages, which must cope with a
    // null first child and add nothing.
    PageTree empty;
    LayoutNode* line = empty.Line(empty.Group(Box(0, 9, 9, 0)), Box(0, 9, 9, 0));
    for (int16_t code : {6, 7, 9, 10}) PostProcessLine(BITMAPPTR{}, Options(code), &empty.tree, line);
    EXPECT_EQ(line->child, nullptr);
}

// The first part is 208 bytes long; adding "ab " until at least 540 gives 541, so the late "di"
// starts at index 541, beyond the 511 bytes the line text holds. Both glued words have the same
// 8-column blank, so position is what separates them: the first is split and the second is left
// whole.
TEST_F(LinePostTest, LongLinesAndRunsStayWithinTheBuffers) {
    // 600 nodes: "vado " then a glued "di" + 200 letters, and further on a
    // second glued "di" past the line text's 511 bytes.
    std::string text = "vado di" + std::string(200, 'x') + " ";
    while (text.size() < 540) text += "ab ";
    const int lateDi = static_cast<int>(text.size());
    text += "dicasa ";
    while (text.size() < 600) text += "y";
    LineLayout layout;
    layout.gapBefore = {{7, 8}, {lateDi + 2, 8}};
    PageTree t(1024);
    LayoutNode* line = MakeLine(t, text, layout);
    line->state = 64;
    PostProcessLine(BITMAPPTR{}, Options(9), &t.tree, line);  // no Italian list: gap test alone
    const std::string out = LineText(line);
    EXPECT_EQ(out.substr(0, 8), "vado di ");
    EXPECT_NE(out.find(" dicasa "), std::string::npos) << "past the line text nothing is split";
    testtree::CheckTree(t.tree);

    // One element more than the capacity, because the run is closed with a 0 after its last
    // letter. The 200 x's overfill the buffer in both directions, so the count must stop at the
    // capacity and the 0 must land in the extra element.
    uint16_t run[kWordBufferCapacity + 1];
    const LayoutNode* x = line->child;
    // After the split "vado di " takes nodes 0 to 7, so node 8 is the first x and 199 further
    // steps reach the last one.
    for (int i = 0; i < 8; ++i) x = x->next;
    EXPECT_EQ(CollectLetterRun(x, run, RunDirection::Forward), kWordBufferCapacity);
    EXPECT_EQ(run[kWordBufferCapacity], 0);
    const LayoutNode* lastX = x;
    for (int i = 0; i < 199; ++i) lastX = lastX->next;
    EXPECT_EQ(CollectLetterRun(lastX, run, RunDirection::Backward), kWordBufferCapacity);
    EXPECT_EQ(run[0], 'x');
}

// With nodes 6 columns wide, a gap of -1 puts the first at 0 to 5 and the second at 5 to 10,
// sharing column 5. Only that exact contact merges: -2 shares columns 4 and 5, and 0 starts the
// second at 6, sharing none.
TEST(MergeTouchingLetterPairsTest, PairsSharingOneBorderColumn) {
    struct Case {
        const char* reason;
        const char* text;
        int gap;  // blank columns between the two nodes; -1 shares one column
        int rotation, flow;
        const char* expected;
    } cases[] = {
        {"v v sharing a column", "vv", -1, 0, 0, "w"},
        {"r n sharing a column", "rn", -1, 0, 0, "m"},
        {"n r is not m", "nr", -1, 0, 0, "nr"},
        {"overlapping by two columns", "vv", -2, 0, 0, "vv"},
        {"touching without a shared column", "vv", 0, 0, 0, "vv"},
        {"a gap", "vv", 2, 0, 0, "vv"},
        {"turned characters", "vv", -1, 1, 0, "vv"},
        {"a vertical line", "vv", -1, 0, 1, "vv"},
        {"three in a row merge the first pair only", "vvv", -1, 0, 0, "wv"},
    };
    for (const Case& c : cases) {
        PageTree t;
        LayoutNode* line = MakeLine(t, c.text, Spaced(c.gap));
        MergeTouchingLetterPairs(&t.tree, line, c.rotation, c.flow);
        EXPECT_EQ(LineText(line), c.expected) << c.reason;
        testtree::CheckTree(t.tree);
        if (std::string(c.expected) == "w") {
            // The merged node spans both boxes, columns 0 to 10, and keeps a single candidate.
            EXPECT_EQ(testtree::BoxText(line->child->box), testtree::BoxText(Box(0, 19, 10, 0)));
            EXPECT_EQ(line->child->cand.count, 1);
        }
    }
    // A letter lower in the list still counts when among the first five.
    PageTree t;
    LayoutNode* line = MakeLine(t, "yv", Spaced(-1));
    LayoutNode* first = line->child;
    first->cand.count = 6;
    // Index 4 is the fifth place, the last one that counts; the first code stays 'y', so the merge
    // cannot come from the top candidate.
    for (int i = 1; i < 6; ++i) first->cand.codes[i] = static_cast<uint16_t>(i == 4 ? 'v' : 'k');
    MergeTouchingLetterPairs(&t.tree, line, 0, 0);
    EXPECT_EQ(LineText(line), "w");
}

// Follows one list through its states. Ten codes fill it as a to j; placing z in front shifts the
// rest and drops j. Placing c, already at index 3, swaps it with z instead of shifting, giving c a
// b z d e. That leaves b third, inside the first five, and e sixth, outside them.
TEST(CandidateOpsTest, PlaceSwapAndTop) {
    LayoutNode n{};
    PlaceCandidateAt(&n, 'a', 0);
    EXPECT_EQ(n.cand.count, 1);
    EXPECT_EQ(n.cand.codes[0], 'a');
    EXPECT_EQ(n.resultFlag, 1);
    for (uint16_t c = 'b'; c <= 'j'; ++c) PlaceCandidateAt(&n, c, n.cand.count);
    ASSERT_EQ(n.cand.count, 10);
    n.cand.dist[9] = 77;
    PlaceCandidateAt(&n, 'z', 0);  // full list: the tenth code drops out
    EXPECT_EQ(n.cand.count, 10);
    EXPECT_EQ(n.cand.codes[0], 'z');
    EXPECT_EQ(n.cand.codes[1], 'a');
    EXPECT_EQ(n.cand.codes[9], 'i');
    EXPECT_EQ(n.cand.dist[9], 77);  // only codes move
    PlaceCandidateAt(&n, 'c', 0);   // listed: exchanged with the front
    EXPECT_EQ(n.cand.codes[0], 'c');
    EXPECT_EQ(n.cand.codes[3], 'z');
    EXPECT_TRUE(IsAmongTopCandidates(&n, 'b'));
    EXPECT_FALSE(IsAmongTopCandidates(&n, 'e'));  // sixth place
    SwapCandidates(&n, 0, 5);
    EXPECT_EQ(n.cand.codes[0], 'e');
}

// A turned line is refused unless portrait is set, and language 3 is refused even when upright.
// The text is read only after all four calls, so it shows that the yen byte became a backslash but
// not in which call.
TEST(LatinLineOptionsTest, OrientationAndYen) {
    PageTree t;
    LayoutNode* line = MakeLine(t, "a\xA5");
    RecogModeOptions o = Options(6);
    EXPECT_EQ(CheckLatinLineOptions(o, line), 1);
    o.rotation = 1;
    EXPECT_EQ(CheckLatinLineOptions(o, line), 0);
    o.portrait = 1;
    EXPECT_EQ(CheckLatinLineOptions(o, line), 1);
    o = Options(3);
    EXPECT_EQ(CheckLatinLineOptions(o, line), 0);
    EXPECT_EQ(LineText(line), "a\\");
    EXPECT_EQ(ToLatin1Lower(0xC9), 0xE9);
    // 0xDF is the sharp s, which has no capital in Latin-1, so it must not be shifted by 0x20 as
    // 0xC9 is.
    EXPECT_EQ(ToLatin1Lower(0xDF), 0xDF);
    EXPECT_TRUE(IsLatin1Letter(0xFF));
    EXPECT_FALSE(IsLatin1Letter('\''));
}

}  // namespace
