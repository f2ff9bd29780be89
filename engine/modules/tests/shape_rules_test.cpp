#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drawn_line.h"
#include "modules/common/line_letter_shapes.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/english/english_module.h"

namespace engine::modules {
namespace {

using english::EnglishModule;

uint16_t Cls(char code) {
    return ClassWithCode(EnglishModule::Description(), static_cast<uint8_t>(code));
}

struct Glyph {
    std::string candidates;           // codes, first is the reading
    std::vector<uint16_t> distances;  // one per candidate
    int width = 10, height = 20;
    uint16_t flags = 0;
    int fill = 50;  // per cent of the box inked (pixel count only)
    int lift = 0;   // foot's height above row 0
};

// One line of injected glyphs laid out left to right; ' ' is a space node.
struct RuleLine {
    LayoutTree tree;
    CharNode* line = nullptr;
    LineContext context;
    LangModule& module = EnglishModule::State();
    std::vector<CharNode*> nodes;
    int x = 0;

    RuleLine() {
        EXPECT_TRUE(module.InitClassTables());
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
        context.module = &module;
        context.tree = &tree;
        context.line = line;
        context.glyphHeight = 20;
        context.glyphWidth = 10;
    }
    ~RuleLine() { LayoutTree::Destroy(&tree); }

    CharNode* Add(const Glyph& g, int gap = 2) {
        const BoxRect box{static_cast<int16_t>(x + gap), static_cast<int16_t>(g.lift + g.height - 1),
                          static_cast<int16_t>(x + gap + g.width - 1), static_cast<int16_t>(g.lift)};
        x = box.right + 1;
        CharNode* n = LayoutTree::InsertChar(&tree, line, nodes.empty() ? nullptr : nodes.back(), nullptr, box, 0);
        if (g.candidates == " ") {
            n->space = 1;
        } else {
            n->candidateCount = static_cast<uint16_t>(g.candidates.size());
            for (size_t i = 0; i < g.candidates.size(); ++i) {
                n->classes[i] = Cls(g.candidates[i]);
                n->distances[i] = i < g.distances.size() ? g.distances[i] : static_cast<uint16_t>(3000 + 100 * i);
            }
            n->positionFlags = g.flags;
            n->positionSource = 128;
            n->pixelCount = g.width * g.height * g.fill / 100;
        }
        nodes.push_back(n);
        return n;
    }
    // Plain glyphs from a string, each certain of its reading; hyphens long
    // enough to stay hyphens.
    void AddText(const std::string& text) {
        for (char c : text) {
            if (c == ' ')
                Add(Glyph{" ", {}});
            else if (c == '-')
                Add(Glyph{"-", {800}, 10, 3});
            else
                Add(Glyph{std::string(1, c), {800}});
        }
    }
    char Reading(size_t i) const { return static_cast<char>(ClassCode(module.description, nodes[i]->classes[0])); }
    std::string Text() const {
        std::string s;
        for (const CharNode* n = line->firstChild; n; n = n->next)
            s += n->space ? ' ' : static_cast<char>(ClassCode(module.description, n->classes[0]));
        return s;
    }
    void Rules() { module.ApplyShapeRules(context, 0); }
    // The line's top row at 20 and its x-height and baseline rows.
    void SetRows(int16_t xHeight, int16_t baseline) {
        context.metrics.top = 20;
        context.metrics.xHeight = xHeight;
        context.metrics.baseline = baseline;
    }
};

// The rules' reading of glyph `g` set between the texts `before` and
// `after` on a line whose top, x-height and baseline rows are given.
char ReadingBetween(const std::string& before, const Glyph& g, const std::string& after, int16_t xHeight,
                    int16_t baseline) {
    RuleLine line;
    line.SetRows(xHeight, baseline);
    line.AddText(before);
    CharNode* n = line.Add(g);
    line.AddText(after);
    line.Rules();
    return static_cast<char>(ClassCode(line.module.description, n->classes[0]));
}

// A case of the tables below: glyph `glyph` between the texts `before` and
// `after`, and the letter the rules should make of it.
struct GlyphBetween {
    const char* name;
    const char* before;
    Glyph glyph;
    const char* after;
    char expected;
};

TEST(ShapeRules, CandidateMoves) {
    const LangModule& module = EnglishModule::State();
    CharNode n{};
    auto reset = [&](uint16_t d0, uint16_t d1) {
        n = CharNode{};
        n.candidateCount = 3;
        n.classes[0] = Cls('.');
        n.classes[1] = Cls(',');
        n.classes[2] = Cls('\'');
        n.distances[0] = d0;
        n.distances[1] = d1;
        n.distances[2] = 5000;
    };
    // Ratio 15: below 1.5 times the first, 1.6 when the first is under 1400.
    struct {
        uint16_t d0, d1;
        int promoted;
    } const cases[] = {{1400, 2099, 1}, {1400, 2100, 0}, {1000, 1599, 1}, {1000, 1600, 0}};
    for (const auto& c : cases) {
        reset(c.d0, c.d1);
        EXPECT_EQ(PromoteIfCloser(module, &n, ',', 15), c.promoted) << c.d0 << " " << c.d1;
        EXPECT_EQ(n.classes[0], c.promoted ? Cls(',') : Cls('.'));
        if (c.promoted) {
            EXPECT_EQ(n.classes[1], Cls('.'));
        }
    }
    // Forcing a missing class writes it into the last slot with distance 1.
    reset(1000, 1200);
    ForceCode(module, &n, '-', 1);
    EXPECT_EQ(n.classes[0], Cls('-'));
    EXPECT_EQ(n.distances[0], 1);
    EXPECT_EQ(n.classes[1], Cls('.'));
    EXPECT_EQ(n.classes[2], Cls(','));
    // A node without candidates is never forced.
    n = CharNode{};
    ForceCode(module, &n, '.', 1);
    EXPECT_EQ(n.candidateCount, 0);
    EXPECT_EQ(n.distances[0], 0);
}

// Look-alikes within the calibrated distance of a right reading are a tie:
// the ratio is taken of a first distance no less than 1,000. Other classes
// keep the plain ratio.
TEST(ShapeRules, LookAlikesNearAPrototypeAreATie) {
    ASSERT_TRUE(EnglishModule::Open(1));
    const LangModule& module = EnglishModule::State();
    struct {
        char first, other;
        uint16_t d0, d1;
        int promoted;
    } const cases[] = {{'I', 'l', 63, 139, 1},    {'I', 'l', 63, 1199, 1},   {'I', 'l', 63, 1200, 0},
                       {'I', 'l', 1300, 1559, 1}, {'I', 'l', 1300, 1560, 0}, {'I', 'l', 1500, 1649, 1},
                       {'I', 'l', 1500, 1650, 0}, {'O', 'o', 100, 300, 1},   {'.', ',', 63, 139, 0},
                       {'.', ',', 63, 75, 1}};
    for (const auto& c : cases) {
        CharNode n{};
        n.candidateCount = 2;
        n.classes[0] = Cls(c.first);
        n.classes[1] = Cls(c.other);
        n.distances[0] = c.d0;
        n.distances[1] = c.d1;
        EXPECT_EQ(PromoteIfCloser(module, &n, c.other, 11), c.promoted)
            << c.first << c.other << " " << c.d0 << " " << c.d1;
    }
    EnglishModule::Close();
}

TEST(ShapeRules, MarksByGeometry) {
    struct Case {
        const char* name;
        Glyph glyph;
        char expected;
        uint16_t firstDistance;
    } const cases[] = {
        {"tall full stop", {".,", {1000, 3000}, 4, 10}, ',', 3000},
        {"full stop 4x7, comma within 1.6", {".,", {1000, 1590}, 4, 7}, ',', 1590},
        {"full stop 4x7, comma too far", {".,", {1000, 1610}, 4, 7}, '.', 1000},
        {"full stop 4x7, comma within 1.5 over 1400", {".,", {1500, 2240}, 4, 7}, ',', 2240},
        {"full stop 4x6 stays", {".,", {1000, 1100}, 4, 6}, '.', 1000},
        {"wide full comma", {",.", {1000, 1500}, 8, 6, 0, 70}, '.', 1500},
        {"raised comma", {",.", {1000, 1500}, 8, 6, 128, 60}, '\'', 1},
        {"low comma stays", {",.", {1000, 1500}, 8, 6, 0, 60}, ',', 1000},
    };
    for (const Case& c : cases) {
        RuleLine line;
        line.AddText("ab");
        line.Add(c.glyph);
        line.AddText("cd");
        line.Rules();
        EXPECT_EQ(line.Reading(2), c.expected) << c.name;
        EXPECT_EQ(line.nodes[2]->distances[0], c.firstDistance) << c.name;
        EXPECT_EQ(line.nodes[2]->keepMark, 1) << c.name;
    }
}

// A full stop whose foot hangs below the baseline is a comma.
TEST(ShapeRules, DotHangingBelowTheBaselineIsAComma) {
    struct Case {
        int16_t baseline;
        uint16_t comma;
        char expected;
    } const cases[] = {{3, 1400, ','}, {3, 1700, '.'}, {1, 1400, '.'}, {0, 1400, '.'}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadingBetween("ab", {".,", {1000, c.comma}, 4, 5}, " cd", 13, c.baseline), c.expected)
            << c.baseline << " " << c.comma;
    // A blurred light comma keeps its head and the root of its tail: a mark
    // at least as tall as wide two rows below the baseline, reading nearly as
    // well as a comma, or within about twice its full stop reading when the
    // root reaches a twelfth of the small letters below the baseline; two
    // rows under large type, or one row, are a full stop's overshoot, and a
    // squat mark is a full stop.
    const struct {
        int width, height;
        int16_t xHeight, baseline;
        uint16_t comma;
        char expected;
    } tall[] = {{5, 7, 13, 2, 1200, ','}, {7, 7, 13, 2, 1200, ','}, {5, 7, 13, 2, 2000, ','}, {5, 7, 13, 2, 2300, '.'},
                {5, 7, 30, 2, 1200, ','}, {5, 7, 30, 2, 1600, '.'}, {5, 7, 13, 1, 1200, '.'}, {8, 7, 13, 2, 1200, '.'}};
    for (const auto& c : tall)
        EXPECT_EQ(ReadingBetween("ab", {".,", {1000, c.comma}, c.width, c.height}, " cd", c.xHeight, c.baseline),
                  c.expected)
            << c.width << "x" << c.height << " " << c.xHeight << " " << c.baseline << " " << c.comma;
}

// A small round mark read as a comma whose foot stands on the baseline and
// whose top stays low is a full stop, whatever share of its box is inked.
TEST(ShapeRules, CommaStandingOnTheBaselineIsAFullStop) {
    struct Case {
        int16_t baseline, xHeight;
        char expected;
    } const cases[] = {{0, 13, '.'}, {1, 13, '.'}, {3, 13, ','}, {0, 6, ','}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadingBetween("ab", {",.", {794, 1002}, 4, 5, 0, 85}, " cd", c.xHeight, c.baseline), c.expected)
            << c.baseline << " " << c.xHeight;
    // Such a dot without any full stop reading (a blurred round dot read ","
    // and "-") is a full stop where a sentence may end: at the line's end or
    // before a capital; before small letters it may be a comma's head.
    const struct {
        const char* after;
        int16_t baseline;
        char expected;
    } unlisted[] = {{"", 0, '.'}, {" Cd", 0, '.'}, {" cd", 0, ','}, {"", 3, ','}};
    for (const auto& c : unlisted)
        EXPECT_EQ(ReadingBetween("ab", {",-", {1245, 1300}, 6, 5, 0, 60}, c.after, 13, c.baseline), c.expected)
            << "'" << c.after << "' " << c.baseline;
}

// Small hinted commas come out as solid blocks, 3 by 5 once doubled, as
// square as a full stop: one whose foot hangs two rows below the baseline
// stays a comma; one standing on it, or a row below, is a full stop.
TEST(ShapeRules, SolidCommaHangingBelowTheBaselineStays) {
    const struct {
        int16_t baseline;
        char expected;
    } cases[] = {{2, ','}, {3, ','}, {1, '.'}, {0, '.'}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadingBetween("ab", {",.", {1000, 1100}, 3, 5, 0, 93}, " cd", 13, c.baseline), c.expected)
            << c.baseline;
}

// In small screen text a squat dot whose foot reaches a row below the
// baseline and below the letter or figure before it is a comma that lost its
// faint tail, read as a full stop or as a comma; level with that glyph, after
// a mark, or in large type it is a full stop. Ending the line, where a blur
// sets a full stop a row deeper, it must reach two rows below the baseline.
TEST(ShapeRules, SmallDotDippingBelowTheGlyphBeforeIsAComma) {
    const struct {
        const char* name;
        std::string dot;
        char before;
        int16_t beforeBottom;
        int glyphHeight;
        char expected;
        const char* after = " cd";
        int16_t baseline = 1;
    } cases[] = {
        {"read as a stop, below a figure", ".*", '0', 1, 16, ','},
        {"read as a comma, below a letter", ",.", 'V', 1, 16, ','},
        {"level with the figure", ".*", '0', 0, 16, '.'},
        {"after a mark", ".*", '-', 1, 16, '.'},
        {"20 px type", ".*", '0', 1, 20, '.'},
        {"large type", ".*", '0', 1, 30, '.'},
        {"ending the line a row deep, read as a stop", ".*", 'n', 1, 16, '.', ""},
        {"ending the line a row deep, read as a comma", ",.", 'n', 1, 16, '.', ""},
        {"ending the line two rows deep", ".*", 'n', 2, 16, ',', "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.SetRows(13, c.baseline);
        line.context.glyphHeight = c.glyphHeight;
        line.AddText(std::string("a") + c.before);
        for (CharNode* n : line.nodes) n->bottom = c.beforeBottom;
        CharNode* dot = line.Add({c.dot, {2100, 2300}, 4, 4, 0, 90});
        line.AddText(c.after);
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, dot->classes[0])), c.expected);
    }
}

// A backquote stands as high as the capitals: a mark read as one whose top
// stays in the small letters' lower half is a comma when its foot reaches
// below the baseline, a full stop when it stands on it.
TEST(ShapeRules, LowBackquoteIsACommaOrAFullStop) {
    struct Case {
        const char* name;
        int height, lift;
        char expected;
    } const cases[] = {
        {"foot a row below the baseline", 6, 2, ','},
        {"foot on the baseline", 5, 3, '.'},
        {"top in the small letters' upper half", 10, 2, '`'},
        {"floating above the baseline", 3, 5, '`'},
    };
    for (const Case& c : cases) {
        const Glyph mark{"`,.", {1646, 3117, 3200}, 5, c.height, 0, 70, c.lift};
        EXPECT_EQ(ReadingBetween("ab", mark, " Cd", 13, 3), c.expected) << c.name;
    }
}

// A dot whose foot reaches a row below the baseline and below the glyph
// before it is a comma that lost its tail where a comma goes on: before a
// word in small letters or a number; not before a capital, after an
// abbreviation, level with the glyph before or when the comma reads far worse.
TEST(ShapeRules, DotDippingBeforeASmallWordIsAComma) {
    const struct {
        const char* name;
        std::string before;
        Glyph dot;
        std::string after;
        int16_t beforeBottom;
        char expected;
    } cases[] = {
        {"before a small letter", "cool", {".,", {1000, 1900}, 4, 4, 0, 90}, " dry", 1, ','},
        {"figure before a figure", "3", {".,", {1000, 1900}, 4, 4, 0, 90}, " 20", 1, ','},
        {"read as a comma, full", "cool", {",.", {1000, 1100}, 4, 4, 0, 90}, " dry", 1, ','},
        {"before a capital", "cool", {".,", {1000, 1900}, 4, 4, 0, 90}, " Dry", 1, '.'},
        {"after a short capitalised word", "Mr", {".,", {1000, 1900}, 4, 4, 0, 90}, " and", 1, '.'},
        {"after a word holding a stop", "a.m", {".,", {1000, 1900}, 4, 4, 0, 90}, " and", 1, '.'},
        {"level with the letter before", "cool", {".,", {1000, 1900}, 4, 4, 0, 90}, " dry", 0, '.'},
        {"comma reads too far", "cool", {".,", {1000, 2200}, 4, 4, 0, 90}, " dry", 1, '.'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.SetRows(13, 1);
        line.AddText(c.before);
        for (CharNode* n : line.nodes) n->bottom = c.beforeBottom;
        CharNode* dot = line.Add(c.dot);
        line.AddText(c.after);
        for (CharNode* n = dot->next; n != nullptr; n = n->next) n->bottom = 1;
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, dot->classes[0])), c.expected);
    }
}

// An opening bracket reaches below the baseline and to the line's top: a
// glyph read as one standing on the baseline in a word, its top between the
// small letters and the line's top, is a "t".
TEST(ShapeRules, BracketStandingInAWordIsAT) {
    struct Case {
        const char *before, *after;
        int16_t baseline;
        int height;
        char expected;
    } const cases[] = {
        {"ca", "s", 0, 17, 't'},   // in a word, on the baseline
        {"ca", " ", 1, 17, 't'},   // ending a word, the foot a row below the baseline
        {" ", "ea", 0, 17, 't'},   // starting a word
        {"ca", "s", 3, 17, '('},   // reaching below the baseline
        {"ca", "s", 0, 21, '('},   // as tall as the line
        {"ca", "s", 0, 12, '('},   // no taller than the small letters
        {"a ", " b", 0, 17, '('},  // no letter beside it
        {"ca", "s)", 0, 17, '('},  // closed further on
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingBetween(c.before, {"(t", {900, 1100}, 6, c.height}, c.after, 12, c.baseline), c.expected)
            << c.before << "(" << c.after << " " << c.baseline << " " << c.height;
}

// A closing bracket reaches at least the small letters' top: a glyph read
// as one whose top stays in their lower half and whose foot hangs below the
// baseline is a comma with a curled tail.
TEST(ShapeRules, LowBracketHangingBelowTheBaselineIsAComma) {
    struct Case {
        int16_t baseline;
        int height;
        char expected;
    } const cases[] = {
        {3, 6, ','},   // a comma's size and place
        {3, 20, ')'},  // as tall as the line
        {3, 11, ')'},  // its top in the small letters' upper half
        {0, 6, ')'},   // standing on the baseline
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingBetween("ab", {"),", {1000, 1400}, 4, c.height}, " cd", 13, c.baseline), c.expected)
            << c.baseline << " " << c.height;
}

// A stroke read as a letter, an apostrophe or a solidus right after a glyph
// of its word, its top in the small letters' lower half and its foot below
// the baseline, is a straight comma ("Madam," read "Madami", "sincerely,"
// read "sincerely/").
TEST(ShapeRules, LowStrokeHangingBelowTheBaselineIsAComma) {
    struct Case {
        const char* name;
        const char* before;
        Glyph glyph;
        int16_t baseline;
        char expected;
    } const cases[] = {
        {"comma read i", "ab", {"i", {1000}, 3, 6}, 3, ','},
        {"comma read 1", "ab", {"1", {1000}, 3, 6}, 3, ','},
        {"as tall as the line", "ab", {"l", {1000}, 3, 20}, 3, 'l'},
        {"top in the small letters' upper half", "ab", {"i", {1000}, 3, 11}, 3, 'i'},
        {"standing on the baseline", "ab", {"i", {1000}, 3, 6}, 0, 'i'},
        {"after a space", "ab ", {"i", {1000}, 3, 6}, 3, 'i'},
        {"as wide as tall", "ab", {"t", {1000}, 6, 6}, 3, 't'},
        {"comma read as an apostrophe", "ab", {"'", {1000}, 3, 6}, 3, ','},
        {"apostrophe at the capitals' top", "ab", {"'", {1000}, 3, 6, 0, 50, 14}, 3, '\''},
        {"comma whose hinted head reads r", "ab", {"r,", {1300, 2300}, 4, 6}, 3, ','},
        {"r standing on the baseline", "ab", {"r,", {1300, 2300}, 4, 13, 0, 50, 3}, 3, 'r'},
        {"r reaching the small letters' top", "ab", {"r,", {1300, 2300}, 4, 11}, 3, 'r'},
        {"long wedge of a comma read as a solidus", "ab", {"/", {1000}, 4, 7}, 3, ','},
        {"solidus from the baseline to the capitals' top", "ab", {"/", {1000}, 5, 14, 0, 50, 3}, 3, '/'},
        {"solidus reaching below the baseline", "ab", {"/", {1000}, 5, 16}, 3, '/'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingBetween(c.before, c.glyph, " cd", 13, c.baseline), c.expected) << c.name;

    // At the line's end the comma stays however poorly the classifier read
    // it ("Madam," read "Madamr", then "Madam" with the comma dropped).
    RuleLine line;
    line.SetRows(13, 3);
    line.AddText("ab");
    line.Add({"r,", {1300, 2600}, 4, 6});
    line.Rules();
    RemoveNoiseNodes(line.context);
    EXPECT_EQ(line.Text(), "ab,");
}

// Small screen type joins the two ticks of a double quote into one blob as
// wide as tall that reads as an apostrophe; a single tick is taller than
// wide, and between two letters a mark at the top is an apostrophe or a
// letter's arm. The pair takes the double quote when the classifier offers
// it within half again the distance, and the noise check keeps it before a
// full stop as it keeps an apostrophe.
TEST(ShapeRules, WideTickAtTheTopIsADoubleQuote) {
    struct Case {
        const char* name;
        Glyph glyph;
        const char* after;
        char expected;
    } const cases[] = {
        {"ticks joined", {"'\"", {2500, 2700}, 6, 5, 128, 50, 14}, " cd", '"'},
        {"read as a backquote", {"`\"", {2500, 2700}, 6, 5, 128, 50, 14}, " cd", '"'},
        {"one tick, taller than wide", {"'\"", {2500, 2700}, 3, 5, 128, 50, 14}, " cd", '\''},
        {"double quote far behind", {"'\"", {2000, 3100}, 6, 5, 128, 50, 14}, " cd", '\''},
        {"not at the top", {"'\"", {2500, 2700}, 6, 5, 0, 50, 14}, " cd", '\''},
        {"between two letters", {"'\"", {2500, 2700}, 6, 5, 128, 50, 14}, "cd", '\''},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadingBetween("ab", c.glyph, c.after, 13, 3), c.expected) << c.name;

    RuleLine line;
    line.SetRows(13, 3);
    line.AddText("ab");
    line.Add({"'\"", {2600, 2800}, 6, 5, 128, 50, 14});
    line.Add({".", {800}, 3, 3, 16});
    line.Rules();
    RemoveNoiseNodes(line.context);
    EXPECT_EQ(line.Text(), "ab\".");
}

// A stem read "l", "L" or "f" standing on the baseline whose top stays in
// the lower half between the small letters and the line's top (row 20) is a
// "t" when the "t" is among its candidates and not much farther. In small
// text (a band under eight rows) the top must stay within a third of the
// band, and the "t" may be farther.
TEST(ShapeRules, StemShortOfTheTallLettersIsAT) {
    struct Case {
        const char* name;
        Glyph glyph;
        int16_t xHeight;
        char expected;
    } const cases[] = {
        {"l stopping halfway", {"lt", {1000, 1200}, 4, 15}, 12, 't'},
        {"f stopping halfway", {"ft", {1000, 1200}, 6, 15}, 12, 't'},
        {"L stopping halfway", {"Lt", {1000, 1200}, 6, 15}, 12, 't'},
        {"l reaching the top", {"lt", {1000, 1200}, 4, 20}, 12, 'l'},
        {"t far behind", {"lt", {1000, 1300}, 4, 15}, 12, 'l'},
        {"no taller than the small letters", {"lt", {1000, 1200}, 4, 12}, 12, 'l'},
        {"small text: l two rows above the small letters", {"lt", {1000, 1450}, 4, 17}, 14, 't'},
        {"small text: L one row above them", {"Lt", {1000, 1450}, 6, 16}, 14, 't'},
        {"small text: l past a third of the band", {"lt", {1000, 1200}, 4, 18}, 14, 'l'},
        {"small text: t far behind", {"lt", {1000, 1600}, 4, 17}, 14, 'l'},
        {"band too narrow to tell", {"lt", {1000, 1200}, 4, 18}, 17, 'l'},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadingBetween("ca", c.glyph, "s", c.xHeight, 0), c.expected) << c.name;
}

// A letter or digit floating above the baseline is a mark read as a letter.
TEST(ShapeRules, RaisedLetterIsAMark) {
    struct Case {
        const char* name;
        Glyph glyph;
        char expected;
    } const cases[] = {
        {"raised f, comma close: an apostrophe", {"f,rt", {1525, 1765, 1792, 1885}, 4, 10, 128 | 64}, '\''},
        {"raised f, comma too far", {"f,rt", {1525, 2300, 2400, 2500}, 4, 10, 128 | 64}, 'f'},
        {"f on the line, comma close", {"f,rt", {1525, 1765, 1792, 1885}, 4, 10, 64}, 'f'},
        {"raised digit, a double quote close", {"7\"1", {1000, 1200, 1300}, 6, 10, 128}, '"'},
        {"raised letter without a mark", {"rtf", {1000, 1100, 1200}, 6, 10, 128}, 'r'},
    };
    for (const Case& c : cases) {
        RuleLine line;
        line.AddText("It");
        CharNode* n = line.Add(c.glyph);
        line.AddText("s");
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), c.expected) << c.name;
    }
}

TEST(ShapeRules, ShortHyphenIsAFullStopOutsideAddresses) {
    const Glyph hyphen{"-", {900}, 11, 10};
    struct Case {
        const char* before;
        const char* after;
        char expected;
    } const cases[] = {
        {"ab", "cd", '.'},  {"wWw", "cd", '-'}, {"ab", "wwW", '-'},
        {"a@b", "cd", '-'}, {"ab", "x@y", '-'}, {"ww", "cd", '.'},
    };
    for (const Case& c : cases) {
        RuleLine line;
        line.AddText(c.before);
        CharNode* h = line.Add(hyphen);
        line.AddText(c.after);
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, h->classes[0])), c.expected)
            << c.before << "-" << c.after;
    }
    // A long hyphen stays; a hyphen without candidates is never forced.
    RuleLine line;
    line.AddText("ab");
    CharNode* longer = line.Add({"-", {900}, 13, 10});
    CharNode* empty = line.Add({"-", {900}, 11, 10});
    empty->candidateCount = 0;
    line.Rules();
    EXPECT_EQ(line.Text(), "ab--");
    EXPECT_EQ(longer->distances[0], 900);
    EXPECT_EQ(empty->distances[0], 900);
    // A squat hyphen placed at the small letters' middle between figures or
    // surely read letters (old-style faces draw it short and thick, and
    // their "1" reads "I") stays a hyphen; low, or between poorly read letters (a poor scan's
    // speck), it is the dot. On a line without grain whose glyphs read well,
    // letters read only fairly keep it a hyphen (a face never seen). So is
    // one judged raised whose foot sits near the line's baseline (a decimal
    // point between old-style figures, whose rows the figures moved), or on a
    // line whose rows are unknown.
    struct Raised {
        const char* before;
        const char* after;
        uint16_t flags;
        uint16_t distance;
        int lift;  // the mark's foot above the baseline (row 0); x-height 12
        int16_t xHeight;
        const char* expected;
        bool noisy = false;  // the line has grain
    };
    for (const Raised& c : std::vector<Raised>{{"14", "18", 16 | 512, 800, 5, 12, "14-18"},
                                               {"14", "18", 16, 800, 5, 12, "14.18"},
                                               {"3", "50", 16 | 512, 800, 0, 12, "3.50"},
                                               {"1", "3", 16 | 512, 800, 2, 12, "1.3"},
                                               {"14", "18", 16 | 512, 800, 3, 12, "14-18"},
                                               {"14", "18", 16 | 512, 800, 5, 0, "14.18"},
                                               {"ab", "cd", 16 | 512, 800, 5, 12, "ab-cd"},
                                               {"48", "I", 16 | 512, 800, 5, 12, "48-I"},
                                               {"Mon", "Fri", 16 | 512, 800, 5, 12, "Mon-Fri"},
                                               {"Mon", "Fri", 16 | 512, 1500, 5, 12, "Mon.Fri"},
                                               {"Mon", "Fri", 16 | 512, 1300, 5, 12, "Mon-Fri"},
                                               {"Mon", "Fri", 16 | 512, 1300, 5, 12, "Mon.Fri", true},
                                               {"ab", "cd", 16 | 512, 800, 0, 12, "ab.cd"},
                                               {"ab", "cd", 16 | 512, 1500, 5, 12, "ab.cd"}}) {
        RuleLine raised;
        raised.SetRows(c.xHeight, 0);
        raised.context.conditions.noisy = c.noisy;
        for (const char* k = c.before; *k; ++k) raised.Add(Glyph{std::string(1, *k), {c.distance}});
        Glyph mark{"-", {900}, 5, 5, c.flags};
        mark.lift = c.lift;
        raised.Add(mark);
        for (const char* k = c.after; *k; ++k) raised.Add(Glyph{std::string(1, *k), {c.distance}});
        raised.Rules();
        EXPECT_EQ(raised.Text(), c.expected)
            << c.before << " " << c.flags << " " << c.distance << " " << c.lift << " " << c.noisy;
    }
}

TEST(ShapeRules, MarksTakenForTheirPlaceOnTheLine) {
    // Old-style faces draw the hyphen short, thick or slanted and the
    // apostrophe as a straight wedge; the classifier reads them as the
    // comma, apostrophe or backquote and the solidus their shapes recall.
    // Inside a word or number, at the middle of the small letters (x-height
    // 12 here), a small mark is a hyphen; a stroke whose foot stands at the
    // small letters' top or above is an apostrophe.
    struct Case {
        const char* name;
        const char* before;
        Glyph mark;
        const char* after;
        const char* expected;
    } const cases[] = {
        {"slanted hyphen read as a comma", "3", {",'", {2500, 2700}, 5, 4, 16 | 512, 50, 4}, "1", "3-1"},
        {"thick hyphen read as an apostrophe", "ab", {"'`", {2500, 2700}, 5, 4, 16 | 512, 50, 4}, "cd", "ab-cd"},
        {"hyphen read as a backquote", "ab", {"`'", {2500, 2700}, 5, 4, 16 | 512, 50, 5}, "cd", "ab-cd"},
        {"mark low in the band", "ab", {"'`", {2500, 2700}, 5, 4, 16 | 512, 50, 2}, "cd", "ab'cd"},
        {"mark up to the small letters' top", "ab", {"'`", {2500, 2700}, 5, 4, 16 | 512, 50, 8}, "cd", "ab'cd"},
        {"mark after a space", "ab ", {"'`", {2500, 2700}, 5, 4, 16 | 512, 50, 4}, "cd", "ab 'cd"},
        {"wedge read as a solidus", "don", {"/I", {1300, 1400}, 3, 7, 2048 | 128, 50, 13}, "t", "don't"},
        {"solidus from the baseline", "HR", {"/I", {1300, 1400}, 5, 20, 4, 50, 0}, "2", "HR/2"},
        {"stroke reaching into the small letters", "don", {"/I", {1300, 1400}, 3, 7, 2048 | 128, 50, 9}, "t", "don/t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.SetRows(12, 0);
        line.AddText(c.before);
        line.Add(c.mark);
        line.AddText(c.after);
        line.Rules();
        EXPECT_EQ(line.Text(), c.expected);
    }
    // The arm of an "r" broken off its stem stands level with the stem's
    // top, a hyphen below the top of the glyph before it.
    for (const int stemHeight : {8, 12}) {
        SCOPED_TRACE(stemHeight);
        RuleLine line;
        line.SetRows(12, 0);
        line.AddText("He");
        line.Add({"t", {1500}, 3, stemHeight});
        line.Add({"`'", {2500, 2700}, 5, 4, 16 | 512, 50, 4}, 0);
        line.AddText("ow");
        line.Rules();
        EXPECT_EQ(line.Text(), stemHeight == 8 ? "Het`ow" : "Het-ow");
    }
}

TEST(ShapeRules, ParenthesisAfterTe) {
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {{"Te(", "Tel"}, {"te(", "tel"}, {"Te( a)", "Te( a)"}, {"Ta(", "Ta("}};
    for (const Case& c : cases) {
        RuleLine line;
        line.AddText(c.text);
        line.Rules();
        EXPECT_EQ(line.Text(), c.expected);
    }
}

TEST(ShapeRules, CapitalBetweenLowerCase) {
    struct Case {
        uint16_t second;
        char expected;
        uint8_t keep;
    } const cases[] = {{1190, 'b', 1}, {1210, 'B', 0}};
    for (const Case& c : cases) {
        RuleLine line;
        line.AddText("a");
        CharNode* b = line.Add({"Bb", {1000, c.second}});
        line.AddText("c");
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, b->classes[0])), c.expected) << c.second;
        EXPECT_EQ(b->keepMark, c.keep);
    }
    // A lower-case letter between capitals becomes the capital.
    RuleLine line;
    line.AddText("A");
    line.Add({"cC", {1000, 1150}});
    line.AddText("D");
    line.Rules();
    EXPECT_EQ(line.Text(), "ACD");
}

TEST(ShapeRules, DigitInLettersAndLetterInDigits) {
    RuleLine line;
    line.AddText("ab");
    line.Add({"5S", {1000, 1100}});
    line.AddText("c 12");
    line.Add({"Zz2", {1000, 2000, 1250}});
    line.AddText("3");
    line.Rules();
    EXPECT_EQ(line.Text(), "abSc 1223");
}

// A "B" before figures ("Gate B12") keeps its letter where its left side
// is a stem with square corners; a glyph that curves away from its left
// edge at its top and foot is the "8" the figures ask for.
TEST(ShapeRules, LetterOnALeftStemStaysBesideFigures) {
    const struct {
        const char* name;
        bool squareCorners;
        char expected;
    } cases[] = {
        {"stem with square corners", true, 'B'},
        {"round corners", false, '8'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.AddText("Gate ");
        CharNode* n = line.Add({"B8", {900, 1000}});
        const int w = 10, h = 20;
        n->bitmap = static_cast<uint8_t*>(std::malloc(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool corner = !c.squareCorners && x < 3 && (y < 2 || y >= h - 2);
                const bool ink = x <= 2 || x >= 7 || y <= 2 || y >= h - 3 || (y >= 9 && y <= 10);
                n->bitmap[y * w + x] = ink && !corner ? 0 : 255;
            }
        line.AddText("12");
        line.Rules();
        EXPECT_EQ(ClassCode(line.module.description, n->classes[0]), static_cast<uint8_t>(c.expected));
    }
}

TEST(ShapeRules, NeighboursPastUncertainGlyphs) {
    const LangModule& module = EnglishModule::State();
    {
        RuleLine line;
        line.AddText("BlXoC");
        const NeighbourInfo info = NeighbourCategories(module, line.nodes[2], line.nodes[1], line.nodes[3]);
        EXPECT_EQ(info.left, 5);
        EXPECT_EQ(info.right, 5);
        EXPECT_TRUE(info.walkedLeft);
        EXPECT_TRUE(info.walkedRight);
        EXPECT_FALSE(info.fallbackUsed);
    }
    {
        RuleLine line;
        line.AddText(" lX1 ");
        const NeighbourInfo info = NeighbourCategories(module, line.nodes[2], line.nodes[1], line.nodes[3]);
        EXPECT_TRUE(info.fallbackUsed);
        EXPECT_EQ(info.left, 3);
        EXPECT_EQ(info.right, 8);
    }
    {
        // A stop mark beside the glyph ends the search.
        RuleLine line;
        line.AddText("a.X!b");
        const NeighbourInfo info = NeighbourCategories(module, line.nodes[2], line.nodes[1], line.nodes[3]);
        EXPECT_EQ(info.left, 0);
        EXPECT_EQ(info.right, 0);
        EXPECT_TRUE(info.fallbackUsed);
    }
}

// A glyph whose first two readings are a letter and a figure a hair apart
// tells a neighbour sure of its own reading nothing: the "5" of PT Serif's
// "15" reads "S" at 1,395 and "5" at 1,424, and a certain letter beside the
// "1" would make it "l" ("7:lS"). Past such a glyph the figure beside it
// decides, and the glyph then follows that figure. Two such glyphs side by
// side read each other by their first readings (a light face's "10", the
// "1" read "l" a hair before "1" beside a "0" read "0" a hair before "O");
// one whose readings lie further apart still counts as the letter it reads
// first.
TEST(ShapeRules, LetterAndFigureReadAlikeTellNeighboursNothing) {
    const struct {
        const char* name;
        const char* before;
        Glyph one, tie;
        const char* after;
        const char* expected;
    } cases[] = {
        {"a time's minutes", "7:", {"1l", {1289, 1445}}, {"S5", {1395, 1424}}, ".", "7:15."},
        {"a number alone", "time: ", {"1l", {1099, 1400}}, {"S5", {1327, 1346}}, " min", "time: 15 min"},
        {"among letters the tie is read as letters", "ab", {"c", {800}}, {"S5", {1395, 1424}}, "d", "abcSd"},
        {"two ties side by side", "until ", {"l1", {1233, 1253}}, {"0O", {673, 676}}, ".", "until 10."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.AddText(c.before);
        line.Add(c.one);
        line.Add(c.tie);
        line.AddText(c.after);
        line.Rules();
        EXPECT_EQ(line.Text(), c.expected);
    }
    const LangModule& module = EnglishModule::State();
    RuleLine line;
    line.AddText(" ");
    line.Add({"1l", {1099, 1400}});
    line.Add({"S5", {1000, 1100}});
    line.AddText(" ");
    const NeighbourInfo info = NeighbourCategories(module, line.nodes[1], line.nodes[0], line.nodes[2]);
    EXPECT_EQ(info.right, 5) << "readings a tenth apart: the letter counts";
}

TEST(ShapeRules, AddressLines) {
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        {"llwww.a,b", "//www.a.b"},
        {"1/www", "//www"},
        {"a1www", "a1www"},
        {"x,y", "x,y"},
        {"a@b,c", "a@b.c"},
        // An "@" after a space or before a figure is a dollar sign misread,
        // and the line's commas stay ("bicycle, good condition, $80").
        {"a, @80", "a, @80"},
        {"a,b@1,5", "a,b@1,5"},
    };
    for (const Case& c : cases) {
        RuleLine line;
        line.AddText(c.text);
        line.module.ApplyAddressRules(line.context);
        EXPECT_EQ(line.Text(), c.expected);
    }
    // An "@" after a letter a narrow space before its host still makes an
    // address (the space goes); one a word space before the next word, or
    // after a figure, does not ("1@ Maple," for "142 Maple,").
    const struct {
        const char* name;
        const char* before;
        bool narrow;
        const char* expected;
    } spaced[] = {
        {"narrow space after a name", "ab@", true, "ab@c.d"},
        {"word space after a name", "ab@", false, "ab@ c,d"},
        {"narrow space after a figure", "a1@", true, "a1@ c,d"},
    };
    for (const auto& c : spaced) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.AddText(c.before);
        CharNode* space = line.Add({" ", {}});
        if (c.narrow) space->right = static_cast<int16_t>(space->left + 6);
        line.AddText("c,d");
        line.module.ApplyAddressRules(line.context);
        EXPECT_EQ(line.Text(), c.expected);
    }
    // Narrow spaces beside a full stop go in an e-mail line, stay in a web line.
    for (const char* mark : {"@", "www"}) {
        RuleLine line;
        line.AddText(std::string("ab") + mark + "c");
        line.Add({" ", {}}, 0);
        line.AddText(".d");
        line.nodes[line.nodes.size() - 3]->right = static_cast<int16_t>(line.nodes[line.nodes.size() - 3]->left + 6);
        line.module.ApplyAddressRules(line.context);
        EXPECT_EQ(line.Text(), std::string("ab") + mark + (mark[0] == '@' ? "c.d" : "c .d"));
    }
}

TEST(ShapeRules, SlashOfAnItalicLine) {
    // A stem, two empty rows and a dot reaching the top.
    const int w = 3, h = 20;
    for (bool italic : {true, false}) {
        RuleLine line;
        line.context.slant = italic;
        line.AddText("ab");
        CharNode* n = line.Add({"/il", {1000, 1300, 1400}, w, h});
        auto* bitmap = static_cast<uint8_t*>(std::malloc(w * h));
        std::memset(bitmap, 255, w * h);
        for (int r = 0; r < h; ++r)
            if (r < 14 || r >= 16) bitmap[r * w + 1] = 0;
        n->bitmap = bitmap;
        line.Rules();
        EXPECT_EQ(line.Reading(2), italic ? 'i' : '/');
    }
}

TEST(ShapeRules, MeasureSlantOfADiagonal) {
    const int w = 8, h = 8;
    std::vector<uint8_t> bitmap(w * h, 255);
    for (int i = 0; i < 8; ++i) bitmap[i * w + i] = 0;  // rising to the right
    int32_t slant = 0, up = 0;
    MeasureSlant(bitmap.data(), w, h, &slant, &up);
    EXPECT_EQ(slant, 1000);
    EXPECT_EQ(up, 6);
    for (int i = 0; i < 8; ++i) bitmap[i * w + i] = 255, bitmap[i * w + (7 - i)] = 0;  // falling
    MeasureSlant(bitmap.data(), w, h, &slant, &up);
    EXPECT_EQ(slant, -1000);
    std::vector<uint8_t> blank(w * h, 255);
    slant = 5;
    MeasureSlant(blank.data(), w, h, &slant, &up);
    EXPECT_EQ(slant, 5);
}

TEST(EnglishClassRules, StrokesAndRoundsInContext) {
    struct Case {
        const char* name;
        const char* before;
        Glyph glyph;
        const char* after;
        char expected;
        uint16_t firstDistance;
    } const cases[] = {
        {"1 between lower case, l within 2.6", "a", {"1l", {1000, 2590}}, "c", 'l', 2590},
        {"1 between lower case, l too far", "a", {"1l", {1000, 2610}}, "c", '1', 1000},
        {"1 after a lone f", " f", {"1l", {1000, 5000}}, " ", 'l', 5000},
        {"1 ending a word of letters", " wi", {"1l", {1000, 2400}}, " ", 'l', 2400},
        {"1 ending a word before a mark", " wi", {"1l", {1000, 2400}}, ".", 'l', 2400},
        {"1 after a lone capital", " A", {"1l", {1000, 2400}}, " ", '1', 1000},
        // Ascenders stand above the capitals: a stroke taller than the
        // capital beside it is an l, one of its height may be an I.
        {"I taller than the capital before it", " A", {"Il", {1000, 1400}, 4, 23}, " ", 'l', 1400},
        {"I taller than the capital past a stroke", " Al", {"Il", {1000, 1400}, 4, 23}, " ", 'l', 1400},
        {"I as tall as the capital before it", " A", {"Il", {1000, 1400}, 4, 21}, " ", 'I', 1000},
        {"l taller than the capital before it", " A", {"lI", {1500, 2200}, 4, 23}, " ", 'l', 1500},
        {"l as tall as the capital before it", " A", {"lI", {1500, 2200}, 4, 20}, " ", 'I', 2200},
        {"| among digits without 1", "2", {"|x", {1000, 3000}}, "3", '1', 2000},
        {"| among digits with 1", "2", {"|1", {1000, 3000}}, "3", '1', 3000},
        {"| among letters", "a", {"|I", {1000, 3000}}, "b", 'I', 3000},
        {"I before a vowel", " ", {"Il", {1000, 1190}}, "a", 'l', 1190},
        {"I before a vowel, l too far", " ", {"Il", {1000, 1210}}, "a", 'I', 1000},
        {"I before a consonant", " ", {"Il", {1000, 1050}}, "n", 'I', 1000},
        {"l between capitals", "A", {"lI", {1500, 2200}}, "B", 'I', 2200},
        // Past an uncertain l to a capital, before a space: ratio 9 under
        // 1400, 15 above (a numeral capital: "VII").
        {"l after l after a capital, I within 1.0", " Vl", {"lI", {1300, 1290}}, " ", 'I', 1290},
        {"l after l after a capital, I beyond 1.0", " Vl", {"lI", {1300, 1310}}, " ", 'l', 1300},
        {"l after l after a capital, first over 1399", " Vl", {"lI", {1500, 2200}}, " ", 'I', 2200},
        {"] among digits", "2", {"]1", {1000, 1850}}, "3", '1', 1850},
        {"] closing a bracket", "[2", {"]1", {1000, 1850}}, "3", ']', 1000},
        {"] with a descender", "2", {"]1", {1000, 1850}, 10, 20, 8}, "3", ']', 1000},
        {"] between lower case", "a", {"]l", {1000, 5000}}, "b", 'l', 5000},
        {"l after a dash and before a digit", "4-", {"l1", {1000, 9000}}, "", '1', 9000},
        {"O between hyphens", "1-", {"O0", {1000, 9000}}, "-2", '0', 9000},
        {"o between space and hyphen", " ", {"o0", {1000, 9000}}, "-", '0', 9000},
        {"O after SBN and a digit", "SBN2", {"O0", {1000, 9000}}, "", '0', 9000},
        {"O in a word", "SAN2", {"O0", {1000, 9000}}, "", 'O', 1000},
        {"[ closed later in the word", "", {"[E", {1000, 1500}, 6, 20, 0}, "ab]", '[', 1000},
        {"[ without a partner", "", {"[E", {1000, 1500}, 6, 20, 0}, "ab", 'E', 1500},
        {"= as wide as high", "a", {"=:", {1000, 1500}, 10, 10}, "b", '=', 1000},
        {"= taller than wide", "a", {"=:", {1000, 1500}, 8, 10}, "b", ':', 1500},
        {"i with a descender", "a", {"ij", {1000, 1500}, 4, 20, 8}, "b", 'j', 1500},
        {"j without a descender", "a", {"ji", {1000, 1150}, 4, 20, 0}, "b", 'i', 1150},
        {"^ that is not small", "", {"^A", {1000, 2000}}, "", 'A', 2000},
    };
    for (const Case& c : cases) {
        RuleLine line;
        line.AddText(c.before);
        CharNode* n = line.Add(c.glyph);
        line.AddText(c.after);
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), c.expected) << c.name;
        EXPECT_EQ(n->distances[0], c.firstDistance) << c.name;
    }
}

// Strokes that only small letters may be: after a word's opening capital
// and before a small letter or, twins, at the word's end; after an
// apostrophe that follows a letter. Capitals after them, a numeral capital
// or a figure at the word's end leave them to the other rules.
TEST(EnglishClassRules, StrokesAmongSmallLetters) {
    const GlyphBetween cases[] = {
        {"All, first stroke", " A", {"Il", {1000, 1400}}, "l ", 'l'},
        {"All, second stroke", " Al", {"Il", {1000, 1400}}, " ", 'l'},
        {"All, l kept", " A", {"lI", {1500, 1400}}, "l.", 'l'},
        {"Alice", " A", {"Il", {1000, 1400}}, "ice", 'l'},
        {"BILL", " B", {"Il", {1000, 1400}}, "LL", 'I'},
        {"XII", " X", {"Il", {1000, 1400}}, "I ", 'I'},
        {"A11", " A", {"1l", {1000, 1400}}, "1 ", '1'},
        {"lone stroke after a capital", " A", {"Il", {1000, 1400}}, " ", 'I'},
        {"twin of another height", " A", {"Il", {1000, 1400}, 4, 14}, "l ", 'I'},
        {"I'll, first stroke", " I'", {"Il", {1000, 1400}}, "l ", 'l'},
        {"I'll, second stroke read 1", " I'", {"1l", {1000, 1400}}, " ", 'l'},
        {"stroke after a lone apostrophe", " '", {"Il", {1000, 1400}}, "l ", 'I'},
    };
    for (const GlyphBetween& c : cases) {
        RuleLine line;
        line.AddText(c.before);
        CharNode* n = line.Add(c.glyph);
        line.AddText(c.after);
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), c.expected)
            << c.name << ": " << line.Text();
    }
}

// A node bitmap with the given rows inked ('#' ink), the first string the top row.
uint8_t* Bitmap(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    auto* b = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) b[r * w + c] = rows[h - 1 - r][c] == '#' ? 0 : 255;
    return b;
}

// Ending the line in small type, a dot a row below the baseline and below
// the letter before it is a comma only when its lowest row keeps more than
// half its widest, the root of a tail; a blur draws a full stop's foot to a
// point.
TEST(ShapeRules, DotEndingTheLineARowDeep) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        char expected;
    } cases[] = {
        {"the root of a tail", {".###", "####", "####", "####"}, ','},
        {"a foot drawn to a point", {".##.", "####", "####", ".#.."}, '.'},
        {"half its widest", {".##.", "####", "####", ".##."}, '.'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.SetRows(13, 1);
        line.context.glyphHeight = 16;
        line.AddText("an");
        for (CharNode* n : line.nodes) n->bottom = 1;
        CharNode* dot = line.Add({".*", {2100, 2300}, 4, 4, 0, 90});
        dot->bitmap = Bitmap(c.rows);
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, dot->classes[0])), c.expected);
    }
}

// A dot that reaches a row below the baseline, lower and taller than the
// line's full stops standing on it, with the root of a tail in its lowest
// row, is a comma that lost its tail ("Friday, June 14."); a blur's single
// pixel under a round dot, or a line whose stops dip as well, leave it a stop.
// As tall as those stops, it is a comma when its foot narrows to the tail's
// root, after a closing bracket as well ("(chair), L. Wong"); a foot as
// round as its top is a stop's.
// A line without a clear full stop measures the dot by the dots over its
// "i" ("daily, June 14"): taller than every one of them it is a comma.
TEST(ShapeRules, DotBelowTheLinesFullStopsIsAComma) {
    const std::vector<std::string> tailRoot = {".####.", "######", "######", ".####.", "..###."};
    const std::vector<std::string> roundFoot = {".####.", "######", "######", ".####.", "...#.."};
    const std::vector<std::string> level = {".####.", "######", "######", ".####."};
    const std::vector<std::string> tailFoot = {".####.", "######", ".####.", "...#.."};
    // An "i" of the small letters' height (12 rows over the baseline) whose
    // dot is 4 rows tall, or 5 rows, or joined to its stem.
    std::vector<std::string> iDot4(17, "..##.."), iDot5(17, "..##..");
    iDot4[4] = iDot5[5] = std::string(6, '.');
    const std::vector<std::string> iJoined(17, "..##..");
    const struct {
        const char* name;
        const std::vector<std::string>* dot;
        int16_t dotBottom, stopBottom;
        bool stop;
        const std::vector<std::string>* iGlyph;
        char expected;
        bool lineEnd = false;
        const char* closing = "";
    } cases[] = {
        {"tail root below the line's stop", &tailRoot, 0, 1, true, nullptr, ','},
        {"single pixel under a round dot", &roundFoot, 0, 1, true, nullptr, '.'},
        {"as tall as the line's stop", &level, 0, 1, true, nullptr, '.'},
        {"as tall as the line's stop, its foot a tail's root", &tailFoot, 0, 1, true, nullptr, ','},
        {"as tall, a tail's root, the line's stop dips as well", &tailFoot, 0, 0, true, nullptr, '.'},
        {"as tall, a tail's root, no full stop on the line", &tailFoot, 0, 1, false, &iDot4, '.'},
        {"as tall, a tail's root, after a closing bracket", &tailFoot, 0, 1, true, nullptr, ',', false, ")"},
        {"taller, after a closing bracket", &tailRoot, 0, 1, true, nullptr, '.', false, ")"},
        {"no full stop on the line", &tailRoot, 0, 1, false, nullptr, '.'},
        {"the line's stop dips as well", &tailRoot, 0, 0, true, nullptr, '.'},
        {"no stop, taller than the i's dot", &tailRoot, 0, 1, false, &iDot4, ','},
        {"no stop, as tall as the i's dot", &tailRoot, 0, 1, false, &iDot5, '.'},
        {"no stop, the i's dot joined to its stem", &tailRoot, 0, 1, false, &iJoined, '.'},
        {"no stop, round foot taller than the i's dot", &roundFoot, 0, 1, false, &iDot4, '.'},
        {"no stop, taller than the i's dot, the line's last", &tailRoot, 0, 1, false, &iDot4, '.', true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.SetRows(13, 1);
        line.AddText("da");
        if (c.iGlyph != nullptr) {
            CharNode* i = line.Add({"i", {800}, 6, static_cast<int>(c.iGlyph->size()), 0, 50, 1});
            i->bitmap = Bitmap(*c.iGlyph);
        }
        line.AddText(std::string("ly") + c.closing);
        const int h = static_cast<int>(c.dot->size());
        CharNode* dot = line.Add({".,", {1000, 1300}, 6, h, 0, 50, c.dotBottom});
        dot->bitmap = Bitmap(*c.dot);
        CharNode* stop = nullptr;
        if (!c.lineEnd) {
            line.AddText(" June 14");
            stop = line.Add({c.stop ? "." : "!", {900}, 6, 4, 0, 50, c.stopBottom});
        }
        for (CharNode* n : line.nodes)
            if (n != dot && n != stop && !n->space) n->bottom = 1;
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, dot->classes[0])), c.expected);
    }
}

// Small type: the threshold keeps only the head of a comma whose tail is a
// light hairline, a square like the line's full stops, while the grey under
// it still shows the tail. A dot over such grey is a comma; one over the
// faint rounded edge of a full stop, over grey that belongs to the glyph
// beside it, standing high, on a noisy line (grain puts grey under
// everything), or on a line whose letters leave grey under their feet too
// (its baseline falls inside a row of pixels, and a full stop leaves part
// of its ink under it) stays as read. A dot the classifier read as a comma
// keeps that reading over a tail, where it would otherwise be made a full
// stop. The tail may lie under the line image (a line without descenders
// ends at the baseline).
TEST(ShapeRules, DotOverTheGreyOfADroppedTailIsAComma) {
    const std::vector<std::string> dot = {"####", "####", "####", "####"};
    const std::vector<std::string> letter(10, "######");
    const struct {
        const char* name;
        const char* reading;
        uint8_t tail;       // grey of the two pixels under the dot
        uint8_t underFeet;  // grey of the row under the letters' feet
        bool underNext;     // the grey lies under the glyph after the dot
        int lift;
        bool noisy;
        const char* after;
        char expected;
        int16_t baseline = 3;  // 0: the tail lies under the line image's lowest row
        int16_t xHeight = 10;  // the small letters' height in the doubled line image's rows
    } cases[] = {
        {"a comma's tail", ".,", 150, 255, false, 3, false, " cd", ','},
        {"a comma's tail under the line image", ".,", 150, 255, false, 3, false, " cd", ',', 0},
        {"a comma's tail before a capital", ".,", 150, 255, false, 3, false, " Cd", ','},
        {"a full stop's rounded edge", ".,", 235, 255, false, 3, false, " Cd", '.'},
        {"grey under the next glyph", ".,", 150, 255, true, 3, false, "", '.'},
        {"a dot at the small letters' top", ".,", 150, 255, false, 9, false, " cd", '.'},
        {"a noisy line", ".,", 150, 255, false, 3, true, " Cd", '.'},
        {"grey under the letters' feet too", ".,", 150, 180, false, 3, false, " Cd", '.'},
        {"read as a comma, over a tail", ",", 150, 255, false, 3, false, "", ','},
        {"read as a comma, no tail", ",", 255, 255, false, 3, false, "", '.'},
        // Larger type keeps a comma's tail in its cut; the grey under a stop
        // there is its anti-aliased edge.
        {"larger type", ".,", 150, 255, false, 3, false, " cd", '.', 3, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.SetRows(static_cast<int16_t>(c.baseline + c.xHeight), c.baseline);
        line.context.conditions = {.known = true, .noisy = c.noisy, .doubled = true};
        for (const char* text : {"a", "b"}) {
            CharNode* n = line.Add({text, {800}, 6, 10, 0, 100, c.baseline});
            n->bitmap = Bitmap(letter);
        }
        CharNode* mark = line.Add({c.reading, {1000, 1400}, 4, 4, 0, 90, c.lift - 3 + c.baseline});
        mark->bitmap = Bitmap(dot);
        if (c.underNext) line.Add({"j", {800}, 4, 16, 0, 50, 0}, 0);
        line.AddText(c.after);
        // The plane reaches three rows under the baseline.
        const int width = line.x + 4, below = 3 - c.baseline;
        std::vector<uint8_t> grey(static_cast<size_t>(width) * (30 + below), 255);
        const auto pixel = [&](int x, int y) -> uint8_t& { return grey[static_cast<size_t>(y + below) * width + x]; };
        const auto paint = [&](const CharNode* n, uint8_t under) {
            for (int y = n->bottom; y <= n->top; ++y)
                for (int x = n->left; x <= n->right; ++x) pixel(x, y) = 0;
            for (int x = n->left; x <= n->right; ++x) pixel(x, n->bottom - 1) = under;
        };
        paint(line.nodes[0], c.underFeet);
        paint(line.nodes[1], c.underFeet);
        paint(mark, 255);
        const int tailX = c.underNext ? mark->right + 1 : mark->left + 1;
        for (int y = mark->bottom - 2; y < mark->bottom; ++y) pixel(tailX, y) = c.tail;
        line.context.grey = {grey.data(), width, 30, below};
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, mark->classes[0])), c.expected) << line.Text();
    }
}

// A noisy picture's grain, smoothed, leaves dots past the cut whose own
// pixels are nearly as light as the paper: small glyphs so faint in the
// grey are dropped before they are read ("for\"", "in'the"). A printed mark
// stays, however small, as dark as the letters' strokes or, blurred, half as
// dark; so does a faint glyph as large as the letters, and every glyph of a
// line not measured noisy (a blur leaves small type's stops faint) or
// without grey.
TEST(PaperGrain, SmallGlyphsAsLightAsThePaperAreDropped) {
    const std::vector<std::string> dot = {"####", "####", "####", "####"};
    const std::vector<std::string> letter(20, "######");
    constexpr uint8_t kPaper = 200, kInk = 60;
    const struct {
        const char* name;
        uint8_t under;  // grey under the glyph after the letters
        bool small;     // a dot, or a glyph as large as the letters
        bool noisy;     // the line was measured noisy
        bool withGrey;  // the line has grey
        bool dropped;
    } cases[] = {
        {"a dot as light as the paper", 198, true, true, true, true},
        {"a dot a little darker than the paper", 175, true, true, true, true},
        {"a full stop as dark as the letters", kInk, true, true, true, false},
        {"a blurred full stop half as dark", 130, true, true, true, false},
        {"a faint glyph as large as the letters", 198, false, true, true, false},
        {"a line not measured noisy", 198, true, false, true, false},
        {"a line without grey", 198, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleLine line;
        line.context.conditions = {.known = true, .noisy = c.noisy, .doubled = true};
        for (const char* text : {"a", "b", "c"}) line.Add({text, {800}, 6, 20})->bitmap = Bitmap(letter);
        CharNode* glyph = c.small ? line.Add({".", {1000}, 4, 4}) : line.Add({"l", {1000}, 6, 20});
        glyph->bitmap = Bitmap(c.small ? dot : letter);
        const int width = line.x + 20, height = 24;
        std::vector<uint8_t> grey(static_cast<size_t>(width) * height, kPaper);
        for (const CharNode* n : line.nodes)
            for (int y = n->bottom; y <= n->top; ++y)
                for (int x = n->left; x <= n->right; ++x)
                    grey[static_cast<size_t>(y) * width + x] = n == glyph ? c.under : kInk;
        const LineGrey none{};
        DropPaperGrain(line.context, c.withGrey ? LineGrey{grey.data(), width, height, 0} : none);
        EXPECT_EQ(line.Text(), c.dropped ? "abc" : (c.small ? "abc." : "abcl"));
    }
}

TEST(EnglishClassRules, StrokeBeforeAngleBracketIsUnited) {
    // At typical height 40 a gap of 3 forces the union; a gap of 10 (Q) keeps them apart.
    for (int gap : {3, 10}) {
        RuleLine line;
        ASSERT_TRUE(line.module.CreateClassifiers(&line.context));
        line.context.glyphHeight = 40;
        line.context.glyphWidth = 20;
        std::vector<std::string> stroke(40, "####"), angle(20, std::string(12, '.'));
        for (int r = 0; r < 20; ++r) angle[r][r < 10 ? 11 - r : r - 8] = '#';
        CharNode* l = line.Add({"l", {900}, 4, 40});
        l->bitmap = Bitmap(stroke);
        CharNode* a = line.Add({"<", {900}, 12, 20}, gap - 1);  // left - right = gap
        a->bitmap = Bitmap(angle);
        a->bottom = 10;
        a->top = 29;
        const int16_t right = a->right;
        line.Rules();
        line.module.DestroyClassifiers(&line.context);
        if (gap == 3) {
            ASSERT_EQ(line.line->firstChild, l);
            EXPECT_EQ(l->next, nullptr);
            EXPECT_EQ(l->merged, 1);
            EXPECT_EQ(l->right, right);
            EXPECT_EQ(l->top, 39);
            EXPECT_EQ(l->bottom, 0);
            EXPECT_EQ(l->pixelCount, 4 * 40 + 20);
        } else {
            EXPECT_EQ(l->next, a);
            EXPECT_EQ(l->merged, 0);
        }
    }
}

TEST(ShapeRules, ParenthesesCloseTogetherAreUnited) {
    // A gap of 1 forces the union whatever it scores; at a gap of Q (10)
    // the two stay apart.
    for (int gap : {1, 10}) {
        RuleLine line;
        ASSERT_TRUE(line.module.CreateClassifiers(&line.context));
        line.context.glyphHeight = 40;
        line.context.glyphWidth = 20;
        std::vector<std::string> open(30, std::string(8, '.')), close(30, std::string(8, '.'));
        for (int r = 0; r < 30; ++r) {
            const int c = std::abs(r - 15) / 3;  // 5 at the ends, 0 in the middle
            open[r][c] = open[r][c + 1] = '#';
            close[r][7 - c] = close[r][6 - c] = '#';
        }
        CharNode* o = line.Add({"(", {900}, 8, 30});
        o->bitmap = Bitmap(open);
        CharNode* c = line.Add({")", {900}, 8, 30}, gap - 1);  // left - right = gap
        c->bitmap = Bitmap(close);
        const int16_t right = c->right;
        line.Rules();
        line.module.DestroyClassifiers(&line.context);
        if (gap == 1) {
            EXPECT_EQ(o->next, nullptr);
            EXPECT_EQ(o->merged, 1);
            EXPECT_EQ(o->right, right);
        } else {
            EXPECT_EQ(o->next, c);
            EXPECT_EQ(o->merged, 0);
        }
    }
}

// c, o, s, v, w, x and z are drawn alike in both cases: the glyph's
// height against the line's small letters (14 high here) tells the case.
TEST(ShapeRules, CaseOfLettersDrawnAlikeFollowsTheirSize) {
    struct Case {
        const char* name;
        const char* before;
        Glyph glyph;
        const char* after;
        int afterHeight;
        char expected;
    } const cases[] = {
        {"small o as tall as a capital", "", {"oO", {900, 950}, 12, 20}, "rder", 14, 'O'},
        {"capital S as tall as the small letters", "", {"Ss", {900, 950}, 10, 14}, "ure", 14, 's'},
        {"small x a little taller than the small letters", "", {"xX", {900, 950}, 10, 15}, "ene", 14, 'x'},
        {"capital O without the small letter among the candidates", "", {"O0", {900, 950}, 12, 14}, "rder", 14, 'o'},
        {"too few small letters to measure", "", {"oO", {900, 950}, 12, 20}, "nb", 14, 'o'},
        {"word in a larger face than its line", "seen ", {"Oo", {900, 950}, 12, 17}, "r", 17, 'o'},
        {"capital opening a word of small letters", "seen ", {"oO", {900, 950}, 12, 20}, "r", 14, 'O'},
    };
    for (const Case& c : cases) {
        RuleLine line;
        for (const char* b = c.before; *b; ++b) line.Add(Glyph{std::string(1, *b), {800}, 10, 14});
        CharNode* n = line.Add(c.glyph);
        for (const char* a = c.after; *a; ++a) line.Add(Glyph{std::string(1, *a), {800}, 10, c.afterHeight});
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), c.expected) << c.name;
    }
}

// A "j" without its dot reads "J": a hooked stroke that stops at the
// x-height and hangs below the baseline is the small letter; a capital
// rises to the capitals whether its hook descends or not.
TEST(ShapeRules, HookedStrokeFromTheXHeightDownIsASmallJ) {
    struct Case {
        const char* name;
        Glyph glyph;
        char expected;
    } const cases[] = {
        // The line's top at row 20, x-height 12, baseline 4.
        {"at the x-height, hanging", {"Jj", {1100, 1750}, 6, 13}, 'j'},
        {"a row above the x-height, small one further", {"Jj", {1100, 2700}, 6, 14}, 'j'},
        {"rising to the capitals", {"Jj", {1100, 1750}, 6, 20}, 'J'},
        {"halfway up the band", {"Jj", {1100, 1750}, 6, 17}, 'J'},
        {"standing on the baseline", {"Jj", {1100, 1750}, 6, 9, 0, 50, 4}, 'J'},
        {"dipping a row", {"Jj", {1100, 1750}, 6, 10, 0, 50, 3}, 'J'},
        {"small one too far", {"Jj", {1100, 2800}, 6, 13}, 'J'},
        {"small one not offered", {"J]", {1100, 1750}, 6, 13}, 'J'},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadingBetween("your ", c.glyph, "ourney", 12, 4), c.expected) << c.name;
}

// A figure from 3 to 9 never stands within the small letters' band (here
// from the baseline at row 4 to the x-height at row 12): beside a small
// letter it is the tight "a" or "z" of small old-style type. Old-style 0,
// 1 and 2 do stand there, so they need a small letter on both sides.
TEST(ShapeRules, FigureWithinTheSmallLettersIsALetter) {
    const GlyphBetween cases[] = {
        {"3 inside a word", "Ple", {"3Ja", {2100, 2350, 2870}, 8, 9, 0, 50, 4}, "se", 'a'},
        {"3 opening a word", "the ", {"3a", {2100, 2870}, 8, 9, 0, 50, 4}, "nd", 'a'},
        {"3 rising to the capitals", "the ", {"3a", {2100, 2870}, 8, 16, 0, 50, 4}, "nd", '3'},
        {"3 hanging below the baseline", "the ", {"3a", {2100, 2870}, 8, 11, 0, 50, 2}, "nd", '3'},
        {"small letter too far", "Ple", {"3a", {2100, 3200}, 8, 9, 0, 50, 4}, "se", '3'},
        {"beside a figure", "1", {"3a", {2100, 2870}, 8, 9, 0, 50, 4}, "th", '3'},
        {"a figure elsewhere in the word", "4b", {"3a", {2100, 2870}, 8, 9, 0, 50, 4}, "c", '3'},
        {"beside a look-alike of a figure", "the ", {"3a", {2100, 2870}, 8, 9, 0, 50, 4}, "o", '3'},
        {"old-style 2 between small letters", "t", {"2za", {2130, 2480, 2780}, 8, 9, 0, 50, 4}, "ble", 'z'},
        {"old-style 2 opening a word", "the ", {"2za", {2130, 2480, 2780}, 8, 9, 0, 50, 4}, "nd", '2'},
    };
    for (const GlyphBetween& c : cases)
        EXPECT_EQ(ReadingBetween(c.before, c.glyph, c.after, 12, 4), c.expected) << c.name;
}

// A plus sign floats at the middle of the small letters. A glyph read "+"
// that stands on the baseline and rises nearly to the line's top is an
// open "4" ("20+" for "204"); a plus sign clear of the baseline, or one
// standing on it but no taller than the small letters, stays.
TEST(ShapeRules, TallPlusOnTheBaselineIsAFour) {
    const GlyphBetween cases[] = {
        {"open four closing a number", "20", {"+4", {2200, 2600}, 10, 17, 0, 50, 4}, " ab", '4'},
        {"open four alone", "ab ", {"+4", {2200, 2600}, 10, 16, 0, 50, 3}, " cd", '4'},
        {"plus sign clear of the baseline", "ab ", {"+4", {2200, 2600}, 10, 10, 0, 50, 6}, "1", '+'},
        {"plus sign as tall as the small letters", "ab ", {"+4", {2200, 2600}, 10, 9, 0, 50, 4}, "1", '+'},
        {"four's reading not among the candidates", "20", {"+", {2200}, 10, 17, 0, 50, 4}, " ab", '4'},
    };
    for (const GlyphBetween& c : cases)
        EXPECT_EQ(ReadingBetween(c.before, c.glyph, c.after, 12, 4), c.expected) << c.name;
}

// Old-style faces raise their ascenders above their capitals: an "F"
// whose top rises above the line's flat capitals is their small "f" (here
// a "T" from the baseline at row 4 to row 17, the x-height at row 12).
TEST(ShapeRules, FRisingAboveTheCapitalsIsSmall) {
    struct Case {
        const char* name;
        const char* capital;  // opening the line, "" for none
        Glyph glyph;
        char expected;
    } const cases[] = {
        {"a row above the capitals", "T", {"Ff", {1000, 1500}, 8, 15, 0, 50, 4}, 'f'},
        {"as tall as the capitals", "T", {"Ff", {1000, 1500}, 8, 14, 0, 50, 4}, 'F'},
        {"small f too far", "T", {"Ff", {1000, 2100}, 8, 15, 0, 50, 4}, 'F'},
        {"small f not offered", "T", {"FE", {1000, 1500}, 8, 15, 0, 50, 4}, 'F'},
        {"only a round capital to measure", "O", {"Ff", {1000, 1500}, 8, 15, 0, 50, 4}, 'F'},
        {"hanging below the baseline", "T", {"Ff", {1000, 1500}, 8, 17, 0, 50, 2}, 'F'},
    };
    for (const Case& c : cases) {
        RuleLine line;
        line.SetRows(12, 4);
        if (*c.capital != 0) line.Add(Glyph{c.capital, {800}, 10, 14, 0, 50, 4});
        for (const char* a = "he"; *a; ++a) line.Add(Glyph{std::string(1, *a), {800}, 8, *a == 'h' ? 15 : 9, 0, 50, 4});
        line.Add(Glyph{" ", {}});
        CharNode* n = line.Add(c.glyph);
        for (const char* a = "or"; *a; ++a) line.Add(Glyph{std::string(1, *a), {800}, 8, 9, 0, 50, 4});
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), c.expected) << c.name;
    }
}

// A capital drawn otherwise than its small letter ("M", "m") that stands no
// taller than the line's small letters is the small letter where the
// classifier offers it, on a line whose capitals rise above them.
TEST(ShapeRules, CapitalNoTallerThanTheSmallLettersIsSmall) {
    struct Case {
        const char* name;
        Glyph glyph;
        int capitalHeight;  // of the "T" opening the line
        char expected;
    } const cases[] = {
        {"M of the small letters' height", {"Mm", {900, 1100}, 14, 14}, 20, 'm'},
        {"M as tall as the capitals", {"Mm", {900, 1100}, 14, 20}, 20, 'M'},
        {"small m not offered", {"MN", {900, 1100}, 14, 14}, 20, 'M'},
        {"no capital above the small letters", {"Mm", {900, 1100}, 14, 14}, 14, 'M'},
    };
    for (const Case& c : cases) {
        RuleLine line;
        line.Add(Glyph{"T", {800}, 10, c.capitalHeight});
        line.Add(Glyph{"o", {800}, 10, 14});
        line.Add(Glyph{" ", {}});
        CharNode* n = line.Add(c.glyph);
        for (const char* a = "ane"; *a; ++a) line.Add(Glyph{std::string(1, *a), {800}, 10, 14});
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), c.expected) << c.name;
    }
}

// A capital "A" drawn as an arch over a bar, as geometric faces round it,
// reads "R", "O" or "0": two legs set well apart, a bar across the glyph, a
// closed counter over it and a top set in from both sides make it an "A".
// An "R" (a stem up to a square corner), an "H" (stems to the top), an arch
// without a bar and a glyph on a slanted line keep their readings.
TEST(ShapeRules, ArchOverABarIsAnA) {
    // 14 columns by 18 rows, top row first.
    const std::vector<std::string> roundA = {
        ".....####.....", "...########...", "..##########..", ".####....####.", ".###......###.", ".###......###.",
        "###........###", "###........###", "###........###", "###........###", "###........###", ".############.",
        ".############.", "###........###", "###........###", "###........###", "###........###", "###........###"};
    std::vector<std::string> noisyA = roundA;
    noisyA[13] = "###...#....###";  // a speck under the bar
    const std::vector<std::string> squareR = {
        "##########....", "###########...", "###.....####..", "###......###..", "###......###..", "###......###..",
        "###.....####..", "###########...", "##########....", "###....###....", "###.....###...", "###.....###...",
        "###......###..", "###......###..", "###.......###.", "###.......###.", "###........###", "###........###"};
    const std::vector<std::string> stemsH = {
        "###........###", "###........###", "###........###", "###........###", "###........###", "###........###",
        "###........###", "###........###", "##############", "##############", "###........###", "###........###",
        "###........###", "###........###", "###........###", "###........###", "###........###", "###........###"};
    std::vector<std::string> arch = roundA;
    arch[11] = arch[12] = "###........###";
    struct Case {
        const char* name;
        const std::vector<std::string>* rows;
        std::string candidates;
        uint8_t slant;
        char expected;
    } const cases[] = {
        {"round A read R", &roundA, "ROn", 0, 'A'},
        {"round A read 0, A not offered", &roundA, "0OQ", 0, 'A'},
        {"round A with a speck under its bar", &noisyA, "ROn", 0, 'A'},
        {"R", &squareR, "RAP", 0, 'R'},
        {"H", &stemsH, "HAN", 0, 'H'},
        {"arch without a bar", &arch, "RnA", 0, 'R'},
        {"round A on a slanted line", &roundA, "ROn", 1, 'R'},
    };
    for (const Case& c : cases) {
        RuleLine line;
        line.context.slant = c.slant;
        const int w = static_cast<int>((*c.rows)[0].size()), h = static_cast<int>(c.rows->size());
        CharNode* n = line.Add(Glyph{c.candidates, {2500, 2900, 3000}, w, h, 4});
        n->bitmap = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * h)));
        for (int y = 0; y < h; ++y)  // row 0 is the foot
            for (int x = 0; x < w; ++x) n->bitmap[y * w + x] = (*c.rows)[h - 1 - y][x] == '#' ? 0 : 255;
        line.AddText("ll");
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), c.expected) << c.name;
    }
}

// A word-initial stroke is told I or l by its own shape where it shows one:
// serifs on both sides at top and foot make an I, a flag on the left of its
// top an l; without serifs, its height against the line's flat capitals
// and ascenders. Only a stroke that shows neither is left to the distances.
TEST(EnglishClassRules, WordInitialStrokeByItsShape) {
    const std::vector<std::string> serifI = {"#######", "#######", "..###..", "..###..", "..###..", "..###..",
                                             "..###..", "..###..", "..###..", "..###..", "..###..", "..###..",
                                             "..###..", "..###..", "#######", "#######"};
    const std::vector<std::string> flagL = {"#####..", "#####..", "..###..", "..###..", "..###..", "..###..",
                                            "..###..", "..###..", "..###..", "..###..", "..###..", "..###..",
                                            "..###..", "..###..", "#######", "#######"};
    struct Case {
        const char* name;
        const char* before;
        Glyph glyph;
        const std::vector<std::string>* bitmap;
        const char* after;
        char expected;
    } const cases[] = {
        {"l with serifs on both sides before a consonant", " ", {"lI", {1000, 1400}, 7, 16}, &serifI, "t", 'I'},
        {"I with a flag at its top before a vowel", " ", {"Il", {1000, 1400}, 7, 16}, &flagL, "a", 'l'},
        {"I with serifs on both sides before a vowel", " ", {"Il", {1000, 1190}, 7, 16}, &serifI, "a", 'I'},
        {"l with a flag after a capital", " A", {"lI", {1500, 1600}, 7, 16}, &flagL, " ", 'l'},
        {"plain l after a capital", " A", {"lI", {1500, 1600}, 3, 16}, nullptr, " ", 'I'},
        // The line: B 20 high, h 23 high.
        {"plain stroke of the capitals' height", " B h ", {"lI", {1000, 1400}, 3, 20}, nullptr, "t", 'I'},
        {"plain stroke of the ascenders' height", " B h ", {"Il", {1000, 1190}, 3, 23}, nullptr, "a", 'l'},
        {"plain stroke of the ascenders' height, l far", " B h ", {"lI", {1000, 1050}, 3, 23}, nullptr, "t", 'l'},
        {"plain stroke, no measure: the distances", " ", {"lI", {1000, 1050}, 3, 20}, nullptr, "t", 'I'},
    };
    for (const Case& c : cases) {
        RuleLine line;
        for (const char* b = c.before; *b; ++b) {
            if (*b == ' ')
                line.AddText(" ");
            else
                line.Add(Glyph{std::string(1, *b), {800}, 10, *b == 'B' ? 20 : 23});
        }
        CharNode* n = line.Add(c.glyph);
        if (c.bitmap != nullptr) n->bitmap = Bitmap(*c.bitmap);
        line.Add(Glyph{c.after, {800}, 10, 14});
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), c.expected) << c.name;
    }
}

// A glyph whose first reading its shape and place rule out: a footless "1"
// with a long flag read "<" or "4", a "9" with a straight tail read "q"
// though it stands on the baseline at the figures' height (beside a figure
// with the "9" farther behind), an "l" with a
// short tail read "L". Glyphs of the readings' own shapes keep them.
TEST(EnglishClassRules, ReadingsTheShapeRulesOut) {
    const std::vector<std::string> flaggedOne = {"....##.", "...###.", "..####.", ".##.##.", "##..##.", "....##.",
                                                 "....##.", "....##.", "....##.", "....##.", "....##.", "....##.",
                                                 "....##.", "....##.", "....##.", "....##."};
    std::vector<std::string> four = flaggedOne, seven = flaggedOne;
    four[11] = "#######";
    seven[0] = seven[1] = "######.";
    std::vector<std::string> tailedL(13, "##...."), capitalL(14, "##........");
    tailedL.insert(tailedL.end(), {"###...", ".####.", "..###."});
    capitalL.insert(capitalL.end(), {"##########", "##########"});
    struct Case {
        const char* name;
        const char* before;
        Glyph glyph;
        const std::vector<std::string>* bitmap;
        const char* after;
        char expected;
    } const cases[] = {
        {"flagged stem read <", " 2", {"<4q", {3000, 3100, 3300}, 7, 16, 4}, &flaggedOne, "2 ", '1'},
        {"flagged stem, no 1 among the candidates", " ", {"<(", {3000, 3300}, 7, 16, 4}, &flaggedOne, " ", '1'},
        {"flagged stem read 4, a 1 far behind", " 2", {"4<1", {3000, 3100, 3600}, 7, 16, 4}, &flaggedOne, "2 ", '1'},
        {"4 with its bar", " 2", {"41", {1900, 2500}, 7, 16, 4}, &four, "2 ", '4'},
        {"upright 7 with its bar at the top", " 2", {"41", {2500, 2600}, 7, 16, 4}, &seven, "2 ", '4'},
        {"flagged stem at the small letters' height", " ", {"<1", {3000, 3300}, 7, 16, 2}, &flaggedOne, " ", '<'},
        {"q standing on the baseline at the figures' height",
         " ",
         {"q9g", {1950, 2700, 2800}, 10, 16, 4},
         nullptr,
         " ",
         '9'},
        {"the same read g", " ", {"g9q", {1950, 2700, 2800}, 10, 16, 4}, nullptr, " ", '9'},
        {"q hanging below the baseline", " ", {"q9g", {1950, 2700, 2800}, 10, 16, 8}, nullptr, " ", 'q'},
        {"q at the figures' height, 9 far behind", " ", {"q9g", {1950, 3000, 3100}, 10, 16, 4}, nullptr, " ", 'q'},
        // A monospaced face's "9" read "q" through a number ("1qq8").
        {"the same beside a figure", " 1", {"q9g", {1950, 3400, 3500}, 10, 16, 4}, nullptr, "8 ", '9'},
        {"the same after a figure", " 201", {"q9g", {1950, 3400, 3500}, 10, 16, 4}, nullptr, " ", '9'},
        {"beside a figure, 9 beyond twice", " 1", {"q9g", {1950, 4000, 4100}, 10, 16, 4}, nullptr, "8 ", 'q'},
        {"beside a figure, hanging below", " 1", {"q9g", {1950, 2700, 2800}, 10, 16, 8}, nullptr, "8 ", 'q'},
        {"L whose foot is a short tail", " o", {"Lt", {1500, 2800}, 6, 16, 4}, &tailedL, "d ", 'l'},
        {"L with a capital's foot", " ", {"Ll", {1500, 2200}, 10, 16, 4}, &capitalL, "ee ", 'L'},
    };
    for (const Case& c : cases) {
        RuleLine line;
        line.AddText(c.before);
        CharNode* n = line.Add(c.glyph);
        if (c.bitmap != nullptr) n->bitmap = Bitmap(*c.bitmap);
        line.AddText(c.after);
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), c.expected) << c.name;
        // A reading taken by shape keeps the distance of the reading it
        // replaced, not its own poorer one.
        if (c.expected != c.glyph.candidates[0]) {
            EXPECT_LE(n->distances[0], 3100) << c.name;
        }
    }
}

TEST(EnglishClassRules, LeaningStrokeIsASlash) {
    // A stroke climbing to the right, its upper left quarter empty.
    const int w = 8, h = 16;
    for (bool italic : {false, true}) {
        RuleLine line;
        line.context.slant = italic;
        line.AddText(" ");
        CharNode* n = line.Add({"l/", {1000, 1290}, w, h});
        line.AddText(" ");
        auto* bitmap = static_cast<uint8_t*>(std::malloc(w * h));
        std::memset(bitmap, 255, w * h);
        for (int r = 0; r < h; ++r) bitmap[r * w + r / 2] = 0;
        n->bitmap = bitmap;
        line.Rules();
        EXPECT_EQ(static_cast<char>(ClassCode(line.module.description, n->classes[0])), italic ? 'l' : '/');
    }
}

// A glyph a third wider than the line's other glyphs of its reading (or of
// the same breadth: n, h, u) is tried as a touching pair however well it
// reads; a glyph with nothing on its line to measure it is not.
TEST(EnglishClassRules, GlyphTooWideForItsReadingIsTriedAsPair) {
    struct Case {
        const char* name;
        const char* others;  // the line's other glyphs, 10 wide
        Glyph glyph;
        bool expected;
        const char* after = "";  // glyphs after it, 10 wide
    } const cases[] = {
        {"n as wide as an r and a t", "nan", {"n", {900}, 14, 14}, true},
        {"n a little wider", "nan", {"n", {900}, 12, 14}, false},
        {"u measured by n and h", "nha", {"u", {900}, 14, 14}, true},
        {"d as wide as a c and an l", "ada", {"d", {900}, 14, 20}, true},
        {"no other glyph of its reading", "aea", {"d", {900}, 16, 20}, false},
        {"not a letter", "111", {"1", {900}, 16, 20}, false},
        // Too tall for its reading: "fl" read as "n", "ll" as "H".
        {"n as tall as an ascender", "aeo", {"n", {900}, 10, 20}, true},
        {"n two rows taller", "aeo", {"n", {900}, 10, 16}, false},
        {"n with two small letters to measure it", "ab", {"n", {900}, 10, 20}, false},
        {"H between small letters", "a", {"H", {900}, 10, 20}, true, "o"},
        {"H after a capital", "A", {"H", {900}, 10, 20}, false, "o"},
        // A quote as tall as the small letters: "ry" read as '"'.
        {"quote as tall as the small letters", "aeo", {"\"", {2700}, 20, 14}, true},
        {"quote of a quote's height", "aeo", {"\"", {900}, 8, 6}, false},
    };
    for (const Case& c : cases) {
        RuleLine line;
        for (const char* o = c.others; *o; ++o) line.Add(Glyph{std::string(1, *o), {800}, 10, 14});
        const CharNode* n = line.Add(c.glyph);
        for (const char* o = c.after; *o; ++o) line.Add(Glyph{std::string(1, *o), {800}, 10, 14});
        EXPECT_EQ(EnglishModule::TriesAsPair(line.module, line.line, n), c.expected) << c.name;
    }
}

// ---- Glyphs read "c" drawn as the line's "e" ----------------------------

using module_tests::DrawnLine;

TEST(ShapeRules, ShapeDifferenceOfTwoGlyphs) {
    struct Case {
        const char* name;
        std::string shapes;  // the two glyphs, as DrawnLine draws them
        int expected;
    };
    const Case cases[] = {
        {"one drawing twice", "EE", 0},
        {"a bar one pixel short: 1 of 39 ink pixels", "Ee", 2},
        // The bar's six pixels and the right side of the bowl, of 33.
        {"an e and a c", "EC", 21},
        {"boxes three columns apart in width", "E-", -1},
    };
    for (const Case& c : cases) {
        DrawnLine line(std::string(2, 'x'), c.shapes);
        EXPECT_EQ(ShapeDifference(line.At(0), line.At(1)), c.expected) << c.name;
        EXPECT_EQ(ShapeDifference(line.At(1), line.At(0)), c.expected) << c.name;
    }
    DrawnLine line("xx", "EE");
    line_support::SetNodeBitmap(line.At(1), nullptr);
    EXPECT_EQ(ShapeDifference(line.At(0), line.At(1)), -1) << "a glyph without a bitmap";
}

TEST(ShapeRules, GlyphReadCDrawnAsTheLinesEIsAnE) {
    const auto asciiLetter = [](uint16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto latin1Letter = [&](uint16_t c) { return asciiLetter(c) || (c >= 0xC0 && c <= 0xFF); };
    struct Case {
        const char* name;
        std::string text, shapes;
        std::vector<std::string> words;  // the words the check lists
        std::string expected;
        bool latin1 = false;      // accented letters are letters of a word
        bool eCandidate = false;  // the classifier's second thought for each "c" is "e"
    };
    const Case cases[] = {
        {"drawn as the e", "thc bee", "--E -EE", {"the", "bee"}, "the bee"},
        {"drawn as a c", "thc bee", "--C -EE", {"the", "bee"}, "thc bee"},
        {"the line's e all alike, the c a pixel off them", "thc bee", "--e -EE", {"the", "bee"}, "thc bee"},
        {"a word listed with its c and not with an e", "arc bee", "--E -EE", {"arc", "bee"}, "arc bee"},
        {"a word listed either way, two e", "arc bee", "--E -EE", {"arc", "are", "bee"}, "are bee"},
        {"a lone e drawn alike", "he thc", "-E --E", {"he", "the"}, "he the"},
        {"a lone e drawn with a short bar", "he thc", "-e --E", {"he", "the"}, "he the"},
        {"a lone e in a word listed either way", "he arc", "-E --E", {"he", "arc", "are"}, "he arc"},
        {"a confirmed c as near as the e", "thc arc bee", "--E --E -EE", {"the", "arc", "bee"}, "thc arc bee"},
        {"a confirmed c farther than the e", "thc arc bee", "--E --C -EE", {"the", "arc", "bee"}, "the arc bee"},
        {"no e on the line", "thc", "--E", {"the"}, "thc"},
        // The module's letters make the word: "caf\xE9" is listed, "caf" not.
        {"an accented letter in the word", "caf\xE9 bee", "E--- -EE", {"caf\xE9", "bee"}, "caf\xE9 bee", true},
        {"an accented letter parts the word", "caf\xE9 bee", "E--- -EE", {"caf\xE9", "bee"}, "eaf\xE9 bee"},
        // The line's "e" all alike and a copy a pixel off them, which the
        // classifier also reads "e": the word check decides.
        {"a pixel off, also read e, listed with the e", "thc bee", "--e -EE", {"the", "bee"}, "the bee", false, true},
        {"a pixel off, also read e, listed either way",
         "arc bee",
         "--e -EE",
         {"arc", "are", "bee"},
         "are bee",
         false,
         true},
        {"a pixel off, also read e, listed with neither", "thc bee", "--e -EE", {"bee"}, "thc bee", false, true},
        {"a pixel off, also read e, listed with the c only",
         "thc bee",
         "--e -EE",
         {"thc", "bee"},
         "thc bee",
         false,
         true},
        {"drawn as a c, also read e", "thc bee", "--C -EE", {"the", "bee"}, "thc bee", false, true},
        // "hc" after a "1" may be the tail of a misread word, not the word.
        {"a pixel off, also read e, after a digit", "1hc bee", "--e -EE", {"he", "bee"}, "1hc bee", false, true},
    };
    for (const Case& c : cases) {
        DrawnLine line(c.text, c.shapes);
        for (CharNode* n = line.line->firstChild; c.eCandidate && n != nullptr; n = n->next) {
            if (n->space || n->classes[0] != 'c') continue;
            n->candidateCount = 2;
            n->classes[1] = 'e';
            n->distances[1] = 1500;
        }
        const auto listed = [&](const std::string& w) {
            return std::find(c.words.begin(), c.words.end(), w) != c.words.end();
        };
        if (c.latin1)
            SameShapeAsTheLinesE(line.line, latin1Letter, listed);
        else
            SameShapeAsTheLinesE(line.line, asciiLetter, listed);
        EXPECT_EQ(line.Text(), c.expected) << c.name;
    }
}

// ---- Letters read as the line's words draw them --------------------------

// The line's text after the letter pass, small letters as letters and
// `words` as the word list.
std::string ReadWithWords(DrawnLine& line, const std::vector<std::string>& words) {
    const auto letter = [](uint16_t c) { return c >= 'a' && c <= 'z'; };
    const auto listed = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    ReadAsTheLinesOwnLetters(line.line, letter, listed);
    return line.Text();
}

// A face the classifier never learnt draws its "a" so near an "o" that it
// reads "o" in some words ("toke", "o pinch") and "a" in others. Glyphs
// read "a" in words listed only with an "a" and glyphs read "o" whose word
// is listed only with an "a" speak for the "a" shape; the real "o" speak
// for theirs ("of": "af" is not listed).
TEST(ShapeRules, LettersReadAsTheShapesTheLinesWordsSettle) {
    struct Case {
        const char* name;
        std::string text, shapes;
        std::string expected;
        uint16_t second = 1100;  // the distance of the second reading of each "o" and "e" ("c"); 0 none
        char oSecond = 'a';      // the second reading of each "o"
    };
    const std::vector<std::string> words = {"at",  "and", "a",   "of",  "take", "toke",
                                            "the", "cat", "eat", "arc", "he",   "tho"};
    const Case cases[] = {
        {"a word listed only with the a, one a drawn alike", "and o", "-a-- a", "and a"},
        {"listed both ways, an a drawn alike and an o drawn otherwise", "at toke of", "a- -a-- o-", "at take of"},
        {"listed both ways, an a a pixel off", "at toke of", "a- -b-- o-", "at take of"},
        {"drawn as the line's o", "at toke of", "a- -o-- o-", "at toke of"},
        // Without a glyph of the line that is surely an "o", the likeness
        // to an "a" tells nothing.
        {"listed both ways, no o of the line", "at toke", "a- -a--", "at toke"},
        {"not among the classifier's readings", "at toke of", "a- -a-- o-", "at toke of", 0},
        {"far behind the classifier's first", "at toke of", "a- -a-- o-", "at toke of", 1400},
        {"no a that a word settles", "toke of", "-a-- o-", "toke of"},
        {"the word not listed with the a", "at tokes of", "a- -a--- o-", "at tokes of"},
        {"an o whose word is listed only with it", "at of", "a- a-", "at of"},
        // The same for each pair of letters a face draws alike.
        {"an e drawn as the c of a settled word", "the eat arc", "--E C-- --C", "the cat arc"},
        {"an e drawn as the line's e", "the eat arc", "--E E-- --C", "the eat arc"},
        {"an o drawn as the e of a settled word", "he tho of", "-E --E o-", "he the of", 1100, 'e'},
        {"an o drawn as the line's o", "he tho of", "-E --o o-", "he tho of", 1100, 'e'},
    };
    for (const Case& c : cases) {
        DrawnLine line(c.text, c.shapes);
        if (c.second != 0) {
            line.OfferSecond('o', c.oSecond, c.second);
            line.OfferSecond('e', 'c', c.second);
        }
        EXPECT_EQ(ReadWithWords(line, words), c.expected) << c.name;
    }
}

// Where no glyph of the line settles the meant letter's shape, a glyph may
// still show it by its own marks: the stem of an "a" down its right side,
// the bar across an "e", a "c" open at the right. The line's settled
// glyphs of the read letter must lack the mark, and a word listed both ways
// needs them.
TEST(ShapeRules, LettersReadByTheMarksTheirShapesShow) {
    struct Case {
        const char* name;
        std::string text, shapes;
        std::string expected;
        char oSecond = 'a';      // the second reading of each "o" ("e" reads "c" second)
        uint16_t second = 2000;  // its distance, of the first's 1000
    };
    const std::vector<std::string> words = {"has", "of", "on", "an", "he", "the", "cat", "eat", "to", "a"};
    const Case cases[] = {
        {"an o with the stem of an a, listed only with the a", "hos of", "-A- o-", "has of"},
        {"the a far behind the classifier's first", "hos of", "-A- o-", "hos of", 'a', 3000},
        {"a round o", "hos of", "-o- o-", "hos of"},
        {"the line's o drawn with a stem too", "hos of", "-A- A-", "hos of"},
        // A blurred "o" may lean: the stem alone never picks between two
        // listed words.
        {"an o with a stem, listed both ways", "to on", "-o A-", "to on"},
        {"a lone o with a stem", "o of", "A o-", "a of"},
        // "17:3o": a figure misread, not a word.
        {"an o with a stem against a figure", "3o of", "-A o-", "3o of"},
        {"an o with the bar of an e", "ho of", "-E o-", "he of", 'e'},
        {"the line's o drawn with a bar too", "ho of", "-E E-", "ho of", 'e'},
        {"an e open at the right, listed both ways, the line's e barred", "the eat", "--E C--", "the cat"},
        {"an e open at the right, listed both ways, no e settled", "to eat", "-- C--", "to eat"},
        {"an e open at the right, the line's e open too", "the eat", "--C C--", "the eat"},
        {"a barred e", "the eat", "--E E--", "the eat"},
    };
    for (const Case& c : cases) {
        DrawnLine line(c.text, c.shapes);
        line.OfferSecond('o', c.oSecond, c.second);
        line.OfferSecond('e', 'c', c.second);
        EXPECT_EQ(ReadWithWords(line, words), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace engine::modules
