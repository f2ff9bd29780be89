// The second English module's merge stages, node by node: which neighbours
// the broken-glyph pass and the word-guided pass unite, with the trial
// unions read by an injected recogniser and the words checked in a small
// plain list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/tests/english2_repair_fixture.h"

namespace engine::english2::repair_tests {
namespace {

class SecondEnglishMerge : public RepairLine {
protected:
    bool MergeBroken() {
        LineContext context = Context();
        return SecondEnglishModule::MergeBrokenGlyphsPass(context, line, &tree, 10, 20, false, {}, kLetterFlag);
    }
    bool MergeByWord() {
        LineContext context = Context();
        return SecondEnglishModule::MergeGlyphsByWordCheck(context, line, &tree, 10, 20, false, {}, kLetterFlag);
    }
};

// A pair of touching pieces read poorly, whose union reads a good "m": the
// word decides whether they are looked at at all.
TEST_F(SecondEnglishMerge, KnownWordsAreLeftAlone) {
    struct Case {
        const char* name;
        const char* listed;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"word not listed", "make", "bum"},
        {"word listed as read", "burn", "burn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        UseWords({c.listed});
        AddWord("bu");
        CharNode* r = Add({{'r', 1700}}, 3, 6);
        CharNode* s = Add({{'n', 1700}}, 0, 10);
        g_read = UnionOf(r, s, {{'m', 900}});
        EXPECT_TRUE(MergeBroken());
        EXPECT_EQ(Text(), c.after);
    }
}

// Lines with nothing to pair: no trial is made.
TEST_F(SecondEnglishMerge, LonelyGlyphsStayAsTheyAre) {
    for (const std::string text : {"r", "r_n", "_r_"}) {
        SCOPED_TRACE(text);
        Clear();
        AddWord(text, 1800);
        g_read = [](const BoxRect&) { return Reading{{'m', 500}}; };
        EXPECT_TRUE(MergeBroken());
        EXPECT_TRUE(MergeByWord());
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(g_trials, 0);
    }
    Clear();
    EXPECT_TRUE(MergeBroken());
}

// Pairs the geometry offers and the scores accept, or refuse.
TEST_F(SecondEnglishMerge, PairRulesOfTheBrokenGlyphPass) {
    struct Case {
        const char* name;
        Reading left, right;
        int leftWidth, rightWidth, gap;
        Reading united;
        std::string after;
    };
    const std::vector<Case> cases = {
        // "r" and "n" read as "m": refused with an ink gap when the union
        // reads worse than the mean of the pieces, even though a score rule
        // takes it.
        {"r n touching", {{'r', 1700}}, {{'n', 1700}}, 6, 10, 0, {{'m', 1750}}, "m"},
        {"r n a column apart", {{'r', 1700}}, {{'n', 1700}}, 6, 10, 1, {{'m', 1750}}, "rn"},
        {"r n apart read well", {{'r', 1700}}, {{'n', 1700}}, 6, 10, 1, {{'m', 1650}}, "m"},
        // An "r" and a "t" read as "n" are not refused so.
        {"r t apart", {{'r', 1700}}, {{'t', 1700}}, 6, 10, 1, {{'n', 1750}}, "n"},
        // Two "t" side by side are never pieces of one glyph.
        {"t t", {{'t', 1700}}, {{'t', 1700}}, 10, 10, 0, {{'u', 900}}, "tt"},
        {"t l", {{'t', 1700}}, {{'l', 1700}}, 10, 10, 0, {{'u', 900}}, "u"},
        // Pieces that read well alone are no broken glyph.
        {"good pieces", {{'c', 900}}, {{'n', 900}}, 10, 10, 0, {{'a', 800}}, "cn"},
        {"a left piece of its set", {{'c', 1100}}, {{'n', 900}}, 10, 10, 0, {{'a', 800}}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // Position flags 0: every class fits, the scores are the distances.
        CharNode* r = Add(c.left, 0, c.leftWidth, 20, 0);
        CharNode* s = Add(c.right, c.gap, c.rightWidth, 20, 0);
        g_read = UnionOf(r, s, c.united);
        EXPECT_TRUE(MergeBroken());
        EXPECT_EQ(Text(), c.after);
        if (c.after.size() == 1) {
            EXPECT_TRUE(r->merged);  // later recognition and splits leave it
            EXPECT_EQ(r->left, 0);
            EXPECT_EQ(r->right, c.leftWidth + c.gap + c.rightWidth - 1);
        }
    }
}

// After a merge the united glyph meets its new right neighbour: three
// pieces become one glyph in two steps.
TEST_F(SecondEnglishMerge, MergedGlyphMeetsItsNewNeighbour) {
    CharNode* a = Add({{'l', 1800}}, 0, 12);
    CharNode* b = Add({{'l', 1800}}, 0, 12);
    CharNode* c = Add({{'l', 1800}}, 0, 11);
    const int ab = b->right, abc = c->right;
    g_read = [=](const BoxRect& box) {
        if (box.left == a->left && box.right == ab) return Reading{{'n', 1500}};
        if (box.left == a->left && box.right == abc) return Reading{{'m', 900}};
        return Reading{{'x', 3000}};
    };
    EXPECT_TRUE(MergeBroken());
    EXPECT_EQ(Text(), "m");
    EXPECT_EQ(line->firstChild->right, abc);
}

// A failed trial ends the pass with false; merges made before stay.
TEST_F(SecondEnglishMerge, FailedTrialEndsThePass) {
    CharNode* r = Add({{'r', 1700}}, 0, 6);
    CharNode* s = Add({{'n', 1700}}, 0, 10);
    Add({}, 3);
    Add({{'c', 1700}}, 0, 6);
    Add({{'l', 1700}}, 0, 6);
    g_read = [=](const BoxRect& box) {
        return box.left == r->left && box.right == s->right ? Reading{{'m', 900}} : Reading{};
    };
    EXPECT_FALSE(MergeBroken());
    EXPECT_EQ(Text(), "m_cl");
}

// A "T" and an "M" printed small and raised are tried as one glyph beside a
// glyph of full size whose position is plain; on the base line they stay
// apart.
TEST_F(SecondEnglishMerge, RaisedTrademarkLetters) {
    struct Case {
        const char* name;
        bool raised;
        uint16_t besideFlags;  // position of the full-size glyph before them
        const char* after;
    };
    const std::vector<Case> cases = {
        {"raised beside a capital", true, 4, "AM"},
        {"on the base line", false, 4, "ATM"},
        {"beside a narrow capital", true, 4 | 64, "ATM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Add({{'A', 900}}, 0, 14, 28, c.besideFlags);
        CharNode* t = Add({{'T', 1500}}, 2, 8, 12, 4);
        CharNode* m = Add({{'M', 1500}}, 1, 10, 12, 4);
        if (c.raised)
            for (CharNode* n : {t, m}) n->bottom = 16, n->top = 27;
        g_read = UnionOf(t, m, {{'M', 700}});
        EXPECT_TRUE(MergeBroken());
        EXPECT_EQ(Text(), c.after);
    }
}

// The word-guided pass unites a pair when the word with the union is
// listed; the union is trusted no more than 2300.
TEST_F(SecondEnglishMerge, WordGuidedUnion) {
    struct Case {
        const char* name;
        uint16_t united;
        bool listed;
        const char* after;
        uint16_t stored;
    };
    const std::vector<Case> cases = {
        {"good union", 1900, true, "make", 1900},
        {"poor union", 2500, true, "make", 2300},
        {"too poor a union", 2700, true, "rnake", 0},
        {"word not listed", 1900, false, "rnake", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.listed) {
            UseWords({"make"});
        } else {
            UseWords({"bake"});
        }
        CharNode* r = Add({{'r', 1200}}, 0, 5);
        CharNode* s = Add({{'n', 1200}}, 2, 8);
        AddWord("ake");
        g_read = UnionOf(r, s, {{'m', c.united}, {'n', 2800}});
        EXPECT_TRUE(MergeByWord());
        EXPECT_EQ(Text(), c.after);
        if (c.stored != 0) {
            EXPECT_EQ(r->distances[0], c.stored);
            EXPECT_TRUE(r->merged);
        }
    }
}

// The merged-word test: the union's letter in place of the pair, a limit
// raised for long words, and no union that merely reads one piece again.
TEST_F(SecondEnglishMerge, MergedWordTest) {
    struct Case {
        const char* name;
        const char* word;  // the pair is the first two glyphs
        Reading left, right;
        Reading united;
        int limit;
        bool found;
    };
    const std::vector<Case> cases = {
        {"short word below the limit", "rnake", {{'r', 1000}}, {{'n', 1000}}, {{'m', 2000}}, 2100, true},
        {"short word at the limit", "rnake", {{'r', 1000}}, {{'n', 1000}}, {{'m', 2100}}, 2100, false},
        {"eleven letters", "rnaintenance", {{'r', 1000}}, {{'n', 1000}}, {{'m', 2300}}, 2100, true},
        {"union repeats a piece", "clean", {{'c', 1300}}, {{'l', 1000}}, {{'l', 1300}}, 2100, false},
        {"union reads the piece's letter better", "clean", {{'c', 1300}}, {{'l', 1000}}, {{'l', 1200}}, 2100, true},
        {"two letters are no word", "rne", {{'r', 1000}}, {{'n', 1000}}, {{'m', 1000}}, 2100, false},
        // "dear" and "clear" are both words: the ink chooses.
        {"pieces make a word too", "clear", {{'c', 900}}, {{'l', 900}}, {{'d', 1200}}, 2100, false},
        {"pieces make a word with a stem read I", "cIear", {{'c', 900}}, {{'I', 900}}, {{'d', 1200}}, 2100, false},
        {"the union reads better", "clear", {{'c', 1500}}, {{'l', 1000}}, {{'d', 1200}}, 2100, true},
        {"only the union makes a word", "clean", {{'c', 900}}, {{'l', 900}}, {{'d', 1200}}, 2100, true},
    };
    UseWords({"make", "maintenance", "lean", "me", "dear", "clear", "dean"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CharNode* r = Add(c.left, 0);
        CharNode* s = Add(c.right, 0);
        AddWord(std::string(c.word).substr(2));
        CandidateList united;
        united.count = 1;
        united.classes[0] = CodeToClass(static_cast<uint8_t>(c.united[0].first));
        united.distances[0] = c.united[0].second;
        LineContext context = Context();
        EXPECT_EQ(SecondEnglishModule::MergedWordFound(context, r, s, 0, c.limit, united), c.found);
    }
}

// A rendered "m" broken over its first arch is read whole again. (Broken
// right at its middle stem it leaves an "r" and an "n" that both read well:
// no broken glyph by the geometry, and wider than the glyph height, too
// wide for the word-guided union; the word stages see to those.)
TEST_F(SecondEnglishMerge, RenderedBrokenM) {
    UseWords({"make", "them", "game"});
    for (const char* face : kRenderedFaces) {
        for (const int at : {0, 5}) {
            SCOPED_TRACE(std::string(face) + " broken at " + std::to_string(at));
            EXPECT_EQ(ReadRendered(face, "make", [at](testkit::RenderedText& r) { BreakM(r, 0, at); }), "make");
            EXPECT_EQ(ReadRendered(face, "game", [at](testkit::RenderedText& r) { BreakM(r, 2, at); }), "game");
        }
    }
}

}  // namespace
}  // namespace engine::english2::repair_tests
