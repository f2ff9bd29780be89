#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "glyph_line_builder.h"
#include "glyph_samples.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"
#include "testkit/text_render.h"

namespace engine::english2 {
namespace {

using module_tests::Reading;

constexpr int kHeight = 20, kWidth = 10;

// One test line of hand-made glyphs.
struct ShapeLine {
    LayoutTree tree;
    CharNode* line = nullptr;
    LineContext context;

    ShapeLine() {
        EXPECT_TRUE(LayoutTree::Create(&tree, 64, 32));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
        context.module = &SecondEnglishModule::State();
        context.tree = &tree;
        context.line = line;
    }
    ~ShapeLine() { LayoutTree::Destroy(&tree); }
    ShapeLine(const ShapeLine&) = delete;
    ShapeLine& operator=(const ShapeLine&) = delete;

    CharNode* Add(const Reading& reading, uint16_t flags = 0, int width = kWidth, int height = kHeight,
                  const std::vector<std::string>& rows = {}) {
        return module_tests::AddGlyph(&tree, line, reading, ClassOf, 2, width, height, flags, rows);
    }

    // A line from a pattern: each letter a glyph read plainly as that letter,
    // " " a space, "-" a short flat glyph at mid height (read as "r"), "*"
    // the glyph under test. Returns the glyph under test.
    CharNode* Build(const std::string& pattern, const Reading& target, uint16_t flags = 0) {
        CharNode* tested = nullptr;
        for (const char c : pattern) {
            if (c == ' ') {
                Add({}, 0, 6);
            } else if (c == '*') {
                tested = Add(target, flags);
            } else if (c == '-') {
                CharNode* dash = Add({{'r', 900}}, 0, 8, 3);
                dash->bottom = 9;
                dash->top = 11;
            } else {
                Add({{c, 800}});
            }
        }
        return tested;
    }

    void Run(int typicalHeight = kHeight, bool slanted = false) {
        SecondEnglishModule::ApplyShapeRules(context, &tree, line, ClassCategories(), typicalHeight, kWidth, slanted);
    }
};

char Reads(const CharNode* n) {
    return static_cast<char>(kClassAlphabet[n->classes[0]]);
}

struct RuleCase {
    const char* name;
    const char* pattern;
    Reading target;
    uint16_t flags;
    char expected;
};

void RunTable(const std::vector<RuleCase>& cases) {
    for (const RuleCase& c : cases) {
        ShapeLine line;
        CharNode* g = line.Build(c.pattern, c.target, c.flags);
        ASSERT_NE(g, nullptr) << c.name;
        line.Run();
        EXPECT_EQ(Reads(g), c.expected) << c.name << " in \"" << c.pattern << "\"";
    }
}

// The three strokes by their neighbours. Distances straddle each rule's
// ratio: under it the rival is taken, over it the reading stays; the ratio
// grows by a tenth when the best distance is under 1400.
TEST(SecondEnglishShapeRules, StrokesOneCapitalIAndSmallL) {
    RunTable({
        {"1 between small letters, l under 2.5 times", "a*e", {{'1', 1500}, {'l', 3740}}, 0, 'l'},
        {"1 between small letters, l over 2.5 times", "a*e", {{'1', 1500}, {'l', 3760}}, 0, '1'},
        {"1 between small letters, l under 2.6 times", "a*e", {{'1', 1000}, {'l', 2590}}, 0, 'l'},
        {"1 between small letters, l over 2.6 times", "a*e", {{'1', 1000}, {'l', 2610}}, 0, '1'},
        {"1 between digits stays", "2*3", {{'1', 1000}, {'l', 1010}}, 0, '1'},

        {"l before capitals, I under 1.5 times", "*AB", {{'l', 1500}, {'I', 2240}}, 0, 'I'},
        {"l before capitals, I over 1.5 times", "*AB", {{'l', 1500}, {'I', 2260}}, 0, 'l'},
        {"l before capitals, I under 1.6 times", "*AB", {{'l', 1000}, {'I', 1590}}, 0, 'I'},
        {"l before capitals, I over 1.6 times", "*AB", {{'l', 1000}, {'I', 1610}}, 0, 'l'},
        {"l after a capital, before a digit", "A*2", {{'l', 1500}, {'I', 2240}}, 0, 'I'},
        {"l between small letters stays", "a*e", {{'l', 1500}, {'I', 1510}}, 0, 'l'},

        {"l starting a word before a consonant, I under 1.1 times", " *nd", {{'l', 1500}, {'I', 1640}}, 0, 'I'},
        {"l starting a word before a consonant, I over 1.1 times", " *nd", {{'l', 1500}, {'I', 1660}}, 0, 'l'},
        {"l starting a word before a consonant, I under 1.2 times", "*nd", {{'l', 1000}, {'I', 1190}}, 0, 'I'},
        {"l starting a word before a consonant, I over 1.2 times", "*nd", {{'l', 1000}, {'I', 1210}}, 0, 'l'},
        {"l starting a word before a vowel stays", "*ad", {{'l', 1500}, {'I', 1510}}, 0, 'l'},

        {"I between small letters, l under 3 times", "a*e", {{'I', 1500}, {'l', 4490}}, 0, 'l'},
        {"I between small letters, l over 3 times", "a*e", {{'I', 1500}, {'l', 4510}}, 0, 'I'},
        {"I starting a word before a vowel, l under 1.1 times", "*an", {{'I', 1500}, {'l', 1640}}, 0, 'l'},
        {"I starting a word before a vowel, l over 1.1 times", "*an", {{'I', 1500}, {'l', 1660}}, 0, 'I'},
        {"I starting a word before a consonant stays", "*nd", {{'I', 1500}, {'l', 1510}}, 0, 'I'},

        {"f1 ending a word is fl", " f* ", {{'1', 1000}, {'l', 5000}}, 0, 'l'},
        {"FI ending a word is Fl", "F*", {{'I', 1000}, {'l', 5000}}, 0, 'l'},
        {"f1 after a letter stays", "af*", {{'1', 1000}, {'l', 5000}}, 0, '1'},

        {"l among digits, 1 under 3 times", "2*3", {{'l', 1500}, {'1', 4490}}, 0, '1'},
        {"l among digits, 1 over 3 times", "2*3", {{'l', 1500}, {'1', 4510}}, 0, 'l'},
        {"I between a capital and a digit, 1 under 1.1 times", "A*2", {{'I', 1000}, {'1', 1090}}, 0, '1'},
        {"I between a capital and a digit, 1 over 1.1 times", "A*2", {{'I', 1000}, {'1', 1110}}, 0, 'I'},
        {"l of x-height between capitals, i under 1.5 times", "A*B", {{'l', 1500}, {'i', 2240}}, 0x2, 'i'},
        {"lone l after a digit, 1 under 1.4 times", "2 *", {{'l', 1500}, {'1', 2090}}, 0, '1'},
        {"lone l after a digit, 1 over 1.4 times", "2 *", {{'l', 1500}, {'1', 2110}}, 0, 'l'},
        {"lone l after a word, I under 1.4 times", "a *", {{'l', 1500}, {'I', 2090}}, 0, 'I'},

        {"l after SBN before a digit is 1", "SBN*2", {{'l', 1000}, {'1', 3000}}, 0, '1'},
        {"l after SBM before a digit stays", "SBM*2", {{'l', 1000}, {'1', 3000}}, 0, 'l'},
        {"l after a hyphen before a number is 1", "3-*", {{'l', 1000}, {'1', 3200}}, 0, '1'},
        {"l after a digit after a hyphen is 1", "-2*", {{'l', 1000}, {'1', 3200}}, 0, '1'},
    });
}

TEST(SecondEnglishShapeRules, IAndJByTheDescender) {
    RunTable({
        {"i descending, j under 1.5 times", "a*e", {{'i', 1500}, {'j', 2240}}, 0x8, 'j'},
        {"i descending, j over 1.5 times", "a*e", {{'i', 1500}, {'j', 2260}}, 0x8, 'i'},
        {"i not descending stays", "a*e", {{'i', 1500}, {'j', 1510}}, 0x2, 'i'},
        {"narrow j not descending, i under 1.4 times", "a*e", {{'j', 1500}, {'i', 2090}}, 0x40, 'i'},
        {"narrow j not descending, i over 1.4 times", "a*e", {{'j', 1500}, {'i', 2110}}, 0x40, 'j'},
        {"j of x-height, i under 1.1 times", "a*e", {{'j', 1500}, {'i', 1640}}, 0x2, 'i'},
        {"j of x-height, i over 1.1 times", "a*e", {{'j', 1500}, {'i', 1660}}, 0x2, 'j'},
        {"j descending stays", "a*e", {{'j', 1500}, {'i', 1510}}, 0x8, 'j'},
    });
}

// A tall O in a number is a zero: beside a hyphen with a glyph beyond it,
// after a digit that follows a hyphen, or after "SBN" and a digit.
TEST(SecondEnglishShapeRules, RoundOInNumbers) {
    RunTable({
        {"after a digit, before a hyphen", "3*-2", {{'O', 1000}, {'0', 5000}}, 0, '0'},
        {"before a hyphen that ends the line", "3*-", {{'O', 1000}, {'0', 5000}}, 0, 'O'},
        {"after a hyphen and a digit", "-3*", {{'O', 1000}, {'0', 5000}}, 0, '0'},
        {"after SBN and a digit", "SBN1*", {{'O', 1000}, {'0', 5000}}, 0, '0'},
        {"after SBM and a digit", "SBM1*", {{'O', 1000}, {'0', 5000}}, 0, 'O'},
        {"between letters", "a*-e", {{'O', 1000}, {'0', 5000}}, 0, 'O'},
    });
    // A small O (under half the typical height) is left alone.
    ShapeLine line;
    line.Build("3", {});
    CharNode* o = line.Add({{'O', 1000}, {'0', 5000}}, 0, kWidth, 9);
    line.Build("-2", {});
    line.Run();
    EXPECT_EQ(Reads(o), 'O');
}

TEST(SecondEnglishShapeRules, KindAndCaseOfTheContext) {
    RunTable({
        {"digit between letters takes a letter", "a*e", {{'5', 1000}, {'S', 1390}}, 0, 'S'},
        {"digit between letters keeps a far letter", "a*e", {{'5', 1000}, {'S', 1410}}, 0, '5'},
        {"letter between digits takes a digit", "2*3", {{'B', 1000}, {'8', 1590}}, 0, '8'},
        {"small letter among capitals takes a capital", "A*B", {{'c', 1000}, {'C', 1290}}, 0, 'C'},
        {"capital among small letters takes a small letter", "a*e", {{'K', 1000}, {'k', 1190}}, 0x4, 'k'},
    });

    // A capital between small letters without a fitting small candidate
    // keeps its reading and is marked.
    struct Verdict {
        const char* name;
        Reading target;
        uint16_t flags;
        char expected;
        uint8_t verdict;
    };
    const Verdict verdicts[] = {
        {"no small candidate", {{'K', 1000}, {'8', 1010}}, 0x4, 'K', 0},
        {"small candidate not fitting", {{'K', 1000}, {'o', 1010}}, 0x4, 'K', 0},
        {"small candidate too far", {{'K', 1000}, {'k', 1400}}, 0x4, 'K', 0},
        {"small candidate taken", {{'K', 1000}, {'k', 1100}}, 0x4, 'k', 1},
    };
    for (const Verdict& v : verdicts) {
        ShapeLine line;
        CharNode* g = line.Build("a*e", v.target, v.flags);
        g->keepMark = 7;
        line.Run();
        EXPECT_EQ(Reads(g), v.expected) << v.name;
        EXPECT_EQ(g->keepMark, v.verdict) << v.name;
    }
}

TEST(SecondEnglishShapeRules, SpacesAndLoneGlyphs) {
    // Spaces keep what they had.
    ShapeLine spaced;
    spaced.Build("a e", {});
    CharNode* space = spaced.line->firstChild->next;
    ASSERT_TRUE(space->space);
    space->keepMark = 7;
    spaced.Run();
    EXPECT_EQ(space->keepMark, 7);
    EXPECT_EQ(space->candidateCount, 0);

    // Without neighbours a glyph has no context: the digit stays, though
    // between letters it would be read as one.
    ShapeLine lone;
    CharNode* g = lone.Build("*", {{'5', 1000}, {'S', 1010}});
    lone.Run();
    EXPECT_EQ(Reads(g), '5');
    EXPECT_EQ(g->keepMark, 1);

    // A line without glyphs.
    ShapeLine empty;
    empty.Run();
    EXPECT_EQ(empty.line->firstChild, nullptr);
}

TEST(SecondEnglishShapeRules, ContextSkipsAmbiguousAndDoubtfulNeighbours) {
    // Ambiguous shapes and a weak reading of a tall glyph are passed over.
    ShapeLine line;
    line.Add({{'a', 800}});
    line.Add({{'l', 800}});
    line.Add({{'x', 1800}, {'X', 1900}}, 0x4);
    CharNode* g = line.Add({{'e', 800}});
    line.Add({{'0', 800}});
    line.Add({});
    const SecondEnglishModule::Context c = SecondEnglishModule::ContextCategories(g, g->prev, g->next, nullptr);
    EXPECT_EQ(c.left, 3);
    EXPECT_TRUE(c.walkedLeft);
    EXPECT_EQ(c.right, 0);
    EXPECT_FALSE(c.weak);

    // So is a glyph no candidate of which fitted its position.
    ShapeLine unfit;
    unfit.Add({{'A', 800}});
    unfit.Add({{'b', 800}})->positionSource = 1;
    CharNode* h = unfit.Add({{'e', 800}});
    const SecondEnglishModule::Context u = SecondEnglishModule::ContextCategories(h, h->prev, h->next, nullptr);
    EXPECT_EQ(u.left, 5);
    EXPECT_TRUE(u.walkedLeft);

    // Nothing but ambiguous glyphs: the second look takes the nearest ones.
    ShapeLine ambiguous;
    ambiguous.Add({{'O', 800}});
    CharNode* m = ambiguous.Add({{'1', 800}});
    ambiguous.Add({{'l', 800}});
    const SecondEnglishModule::Context w = SecondEnglishModule::ContextCategories(m, m->prev, m->next, nullptr);
    EXPECT_TRUE(w.weak);
    EXPECT_EQ(w.left, 5);
    EXPECT_EQ(w.right, 3);
}

// A digit rendered in `font` at `size` px as the rows of a glyph (top row
// first).
std::vector<std::string> DigitRows(const std::filesystem::path& font, char digit, int size) {
    const testkit::RenderedText r = testkit::RenderText(font, std::string(1, digit), {size, 4, 128, 0});
    const testkit::InkBox& box = r.boxes.at(0);
    std::vector<std::string> rows;
    for (int y = box.top; y <= box.bottom; ++y) {
        std::string row;
        for (int x = box.left; x <= box.right; ++x) row += r.bits.ink(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The reading of a rendered digit between the digits 2 and 3 after the
// shape rules, its first two candidates `reading`.
char ReadBetweenDigits(const std::vector<std::string>& rows, const Reading& reading) {
    const int width = static_cast<int>(rows[0].size()), height = static_cast<int>(rows.size());
    ShapeLine line;
    line.Add({{'2', 800}}, 0x4, width, height);
    CharNode* g = line.Add(reading, 0x4, width, height, rows);
    line.Add({{'3', 800}}, 0x4, width, height);
    line.Run(height);
    return Reads(g);
}

constexpr int kRenderSizes[] = {16, 18, 20, 24, 28, 32, 40, 48, 56, 72};

// The bar of a 7: rendered 1 and 7 in the faces kept out of training, at
// several sizes, between digits. A 7 read as 1 becomes 7 and a 1 read as 7
// becomes 1; a right reading stays.
TEST(SecondEnglishShapeRules, BarTellsOneFromSevenInEvaluationFaces) {
    for (const std::string& face : glyphsamples::EvaluationFaces()) {
        const auto font = testkit::FindFont(face);
        EXPECT_FALSE(font.empty()) << face << " is not installed";
        if (font.empty()) continue;
        for (const int size : kRenderSizes) {
            for (const char drawn : {'1', '7'}) {
                const std::vector<std::string> rows = DigitRows(font, drawn, size);
                const char other = drawn == '1' ? '7' : '1';
                EXPECT_EQ(ReadBetweenDigits(rows, {{other, 1000}, {drawn, 1100}}), drawn)
                    << face << " " << size << " px, " << drawn << " read as " << other;
                EXPECT_EQ(ReadBetweenDigits(rows, {{drawn, 1000}, {other, 1100}}), drawn)
                    << face << " " << size << " px, " << drawn << " read as " << drawn;
            }
        }
    }
}

}  // namespace
}  // namespace engine::english2
