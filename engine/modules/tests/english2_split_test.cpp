// The second English module's split stages, node by node: which glyphs the
// touching pass and the word-checked pass cut, with the trial pieces read
// by an injected recogniser and the words checked in a small plain list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/tests/english2_repair_fixture.h"

namespace engine::english2::repair_tests {
namespace {

// Rows of a glyph 20 high: two blocks of ink joined by their bottom row
// over columns [from, from + 2].
std::vector<std::string> TwoBlocks(int width, int from) {
    std::vector<std::string> rows(20, std::string(static_cast<size_t>(width), '#'));
    for (int y = 0; y < 19; ++y)
        for (int x = from; x < from + 3 && x < width; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '.';
    return rows;
}

class SecondEnglishSplit : public RepairLine {
protected:
    // The glyph to split between two short neighbours `gap` columns away;
    // every trial piece of it reads `piece`.
    CharNode* Between(const Reading& reading, int width, uint16_t flags = 0, const Reading& piece = {{'o', 1000}},
                      int gap = 1) {
        Add({{'a', 900}}, 0, 10);
        CharNode* g = Add(reading, gap, width, 20, flags, TwoBlocks(width, width / 2 - 1));
        Add({{'a', 900}}, gap, 10);
        const int left = g->left, right = g->right;
        g_read = [=](const BoxRect& box) { return box.right - box.left < right - left ? piece : Reading{{'x', 3000}}; };
        return g;
    }
    void SplitTouching() {
        LineContext context = Context();
        SecondEnglishModule::SplitTouchingGlyphs(context, &tree, false, kLetterFlag, false);
    }
    bool SplitByWord() {
        LineContext context = Context();
        return SecondEnglishModule::SplitGlyphsByWordCheck(context, line, &tree, 10, 20, false, kLetterFlag,
                                                           ClassCategories());
    }
};

// Which glyphs the touching pass cuts: wide ones, and glyphs neither narrow
// nor well read; a wide "M" or "W" that reads well is left whole, and so is
// a union the merge stage made.
TEST_F(SecondEnglishSplit, TouchingPassSelection) {
    struct Case {
        const char* name;
        Reading reading;
        int width;
        bool merged;
        bool cut;
        int gap = 1;  // columns to each neighbour
    };
    const std::vector<Case> cases = {
        {"M reading well", {{'M', 1650}}, 35, false, false},
        {"W at 1699", {{'W', 1699}}, 35, false, false},
        {"M reading worse", {{'M', 1750}}, 35, false, true},
        {"M twice the height wide", {{'M', 1650}}, 45, false, true},
        {"another wide glyph", {{'n', 1650}}, 35, false, true},
        {"a merge's union", {{'x', 3000}}, 35, true, false},
        {"not wide, read fairly", {{'x', 1850}}, 24, false, false},
        {"not wide, read poorly", {{'x', 1950}}, 24, false, true},
        {"m with a close second", {{'m', 1950}, {'n', 2100}}, 24, false, true},
        {"m with a far second", {{'m', 1950}, {'n', 2400}}, 24, false, false},
        {"narrow glyph", {{'x', 3000}}, 16, false, false},
        {"room beside it", {{'x', 1950}}, 24, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CharNode* g = Between(c.reading, c.width, 0, {{'o', 1000}}, c.gap);
        g->merged = c.merged;
        SplitTouching();
        EXPECT_EQ(Count() > 3, c.cut) << Text();
    }
}

// Which glyphs the word-checked pass cuts at an ink valley: a union of the
// merge stage only when it reads worse than 2300; a glyph of a listed word
// with its score lowered by a sixth; an "m" never into "r" and "n".
TEST_F(SecondEnglishSplit, WordCheckedPassSelection) {
    struct Case {
        const char* name;
        Reading reading;
        int width;
        bool merged;
        const char* listed;
        char left, right;  // what the left and the right piece of a cut read
        bool cut;
    };
    const std::vector<Case> cases = {
        {"union read at 2200", {{'x', 2200}}, 35, true, "zz", 'o', 'o', false},
        {"union read at 2400", {{'x', 2400}}, 35, true, "zz", 'o', 'o', true},
        {"glyph read well", {{'x', 1000}}, 35, false, "zz", 'o', 'o', false},
        {"word not listed", {{'n', 2000}, {'h', 2600}}, 16, false, "zz", 'o', 'o', true},
        {"word listed", {{'n', 2000}, {'h', 2600}}, 16, false, "ana", 'o', 'o', false},
        {"one candidate only", {{'n', 2000}}, 16, false, "zz", 'o', 'o', false},
        {"m into r and n", {{'m', 2600}}, 35, false, "zz", 'r', 'n', false},
        {"W into two V", {{'W', 2600}}, 35, false, "zz", 'V', 'V', false},
        {"W into V and X", {{'W', 2600}}, 35, false, "zz", 'V', 'X', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseWords({c.listed});
        Clear();
        CharNode* g = Between(c.reading, c.width, 2);
        g->merged = c.merged;
        const int left = g->left, right = g->right;
        g_read = [=](const BoxRect& box) {
            if (box.right - box.left >= right - left) return Reading{{'x', 3000}};
            return Reading{{box.left == left ? c.left : c.right, 1000}};
        };
        EXPECT_EQ(SplitByWord(), c.cut);
        EXPECT_EQ(Count() > 3, c.cut) << Text();
    }
}

// A rendered "r" run into the "n" after it is cut apart again, beside a true
// "m" of the same line.
TEST_F(SecondEnglishSplit, RenderedTouchingRN) {
    UseWords({"modern", "turn"});
    for (const char* face : kRenderedFaces) {
        SCOPED_TRACE(face);
        EXPECT_EQ(ReadRendered(face, "modern", [](testkit::RenderedText& r) { Touch(r, 4); }), "modern");
    }
}

// The word test of a split's pieces: their letters go into the word, and a
// listed word lowers their scores by a sixth.
TEST(SecondEnglishSplitWord, PiecesInTheWord) {
    struct Case {
        const char* name;
        const char* pieces;
        bool found;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"listed", "rn", true, "burn"},
        {"capitals lowered", "RN", true, "burn"},
        {"not listed", "nn", false, "bunn"},
        {"a digit", "r1", false, "bur1"},
    };
    testkit::TempDir dir{"english2-split-word"};
    wordlists::WordList8 list(wordlists::kMaxWordLength);
    list.Add("burn");
    dir.write("dict_eng.dat", list.PlainBytes());
    OcrSetResourcePath(dir.path().string().c_str());
    ASSERT_TRUE(SecondEnglishModule::Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[8] = "buxx";
        uint16_t scores[2] = {1200, 1800};
        const uint16_t classes[2] = {CodeToClass(static_cast<uint8_t>(c.pieces[0])),
                                     CodeToClass(static_cast<uint8_t>(c.pieces[1]))};
        EXPECT_EQ(SecondEnglishModule::SplitWordBonus(scores, classes, 2, text, 2), c.found);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(scores[0], c.found ? 1000 : 1200);
        EXPECT_EQ(scores[1], c.found ? 1500 : 1800);
    }
    SecondEnglishModule::Close();
    OcrSetResourcePath("");
}

}  // namespace
}  // namespace engine::english2::repair_tests
