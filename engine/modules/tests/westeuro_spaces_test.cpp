#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"
#include "testkit/text_render.h"

namespace engine::westeuro {
namespace {

int Width(const CharNode* c) {
    return c->right - c->left + 1;
}

std::vector<const CharNode*> Children(const CharNode* line) {
    std::vector<const CharNode*> out;
    for (const CharNode* c = line->firstChild; c; c = c->next) out.push_back(c);
    return out;
}

// A one-bit line image drawn from rectangles (rows counted from the bottom),
// its connected components as glyph nodes sorted by left edge, and their
// label image.
struct Scene {
    int width, height;
    std::vector<uint8_t> ink;  // 1 ink, row 0 the bottom
    explicit Scene(int w, int h) : width(w), height(h), ink(static_cast<size_t>(w) * h, 0) {}

    Scene& Fill(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) ink[static_cast<size_t>(y) * width + x] = 1;
        return *this;
    }
    Scene& Pixel(int x, int y) { return Fill(x, y, x, y); }
};

struct Components {
    tagBITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    std::vector<uint16_t> labels;
    LayoutTree tree{};
    CharNode* line = nullptr;
    int count = 0;

    explicit Components(const Scene& scene) {
        const int stride = ((scene.width + 31) / 32) * 4;
        bits.assign(static_cast<size_t>(stride) * scene.height, 0xFF);
        for (int y = 0; y < scene.height; ++y)
            for (int x = 0; x < scene.width; ++x)
                if (scene.ink[static_cast<size_t>(y) * scene.width + x])
                    bits[static_cast<size_t>(y) * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        header.biSize = 40;
        header.biWidth = scene.width;
        header.biHeight = scene.height;
        header.biPlanes = 1;
        header.biBitCount = 1;
        BITMAPPTR image;
        image.header = &header;
        image.bits = bits.data();
        labels.assign(static_cast<size_t>(scene.width) * scene.height, 0);
        modules::LabelImage labelImage{labels.data(), scene.width, scene.height, 0};
        LayoutTree::Create(&tree, 100, 50);
        if (!modules::ExtractComponents(&tree, &labelImage, image)) return;
        line = tree.firstGroup->firstChild;
        modules::LangModule::SortLineChars(&tree, line);
        line->left = line->bottom = 0x7fff;
        line->right = line->top = -1;
        for (const CharNode* c : Children(line)) {
            line->left = std::min(line->left, c->left), line->right = std::max(line->right, c->right);
            line->bottom = std::min(line->bottom, c->bottom), line->top = std::max(line->top, c->top);
            ++count;
        }
    }
    ~Components() { LayoutTree::Destroy(&tree); }

    int Label(int x, int y) const { return labels[static_cast<size_t>(y) * header.biWidth + x]; }
};

TEST(WestEuroGrouping, RuleLinesGoWhenTheLineHasMoreThanTwoComponents) {
    // Letters 6 x 10 (W 6, H 10) and a rule 60 long below them; a flat bar
    // 20 x 1 and a block 20 x 3 beside.
    Scene scene(200, 14);
    scene.Fill(0, 3, 5, 12).Fill(10, 3, 15, 12).Fill(20, 3, 25, 12).Fill(0, 0, 59, 1);
    scene.Fill(100, 5, 119, 5).Fill(150, 5, 169, 7);
    {
        Components parts(scene);
        ASSERT_EQ(parts.count, 6);
        WestEuropeanModule::GroupComponentParts(parts.line, &parts.tree, false, parts.labels.data(), 200, 6, 10,
                                                parts.count);
        std::vector<int> widths;
        for (const CharNode* c : Children(parts.line)) widths.push_back(Width(c));
        EXPECT_EQ(widths, (std::vector<int>{6, 6, 6, 20}));
    }
    // Two components only: the rule stays.
    Scene two(100, 14);
    two.Fill(0, 3, 5, 12).Fill(30, 0, 89, 1);
    Components parts(two);
    WestEuropeanModule::GroupComponentParts(parts.line, &parts.tree, false, parts.labels.data(), 100, 6, 10, 2);
    EXPECT_EQ(Children(parts.line).size(), 2u);
}

TEST(WestEuroGrouping, DotsAndAccentsJoinTheirLetters) {
    struct Case {
        const char* name;
        Scene scene;
        int W, H;
        int glyphs;        // after grouping
        bool joined;       // the first glyph
        int top;           // of the first glyph
        int pixels;        // of the first glyph
        int partX, partY;  // a pixel of the upper part
    };
    const Case cases[] = {
        // i: stem 2 x 8, dot 2 x 2 two rows above; two letters beside.
        {"i with its dot", Scene(30, 16).Fill(2, 0, 3, 7).Fill(2, 10, 3, 11).Fill(8, 0, 13, 7).Fill(18, 0, 23, 7), 6,
         10, 3, true, 11, 20, 2, 10},
        // The same dot five rows up: too far for a dot, and then a speck at
        // the line's top.
        {"i with a dot far above",
         Scene(30, 16).Fill(2, 0, 3, 7).Fill(2, 13, 3, 14).Fill(8, 0, 13, 7).Fill(18, 0, 23, 7), 6, 10, 3, false, 7, 16,
         -1, -1},
        // E 8 x 12 with an accent 3 x 2 one row above.
        {"accent over a capital", Scene(30, 16).Fill(0, 0, 7, 11).Fill(3, 13, 5, 14).Fill(11, 0, 18, 11), 8, 12, 2,
         true, 14, 96 + 6, 4, 13},
        // Two dots 3 x 3 two rows over a letter 14 x 16 (an umlaut).
        {"two dots over a letter",
         Scene(40, 24).Fill(0, 0, 13, 15).Fill(2, 18, 4, 20).Fill(9, 18, 11, 20).Fill(18, 0, 31, 15), 14, 20, 2, true,
         20, 224 + 18, 10, 19},
        // A ring 5 x 4 two rows over a letter 11 x 13 (a screen-size a-ring):
        // over the middle of the letter and near it, so joined however the
        // gap compares with the letter's size.
        {"ring over a small letter", Scene(30, 20).Fill(0, 0, 10, 12).Fill(3, 15, 7, 18).Fill(14, 0, 24, 12), 11, 14, 2,
         true, 18, 143 + 20, 5, 16},
        // The same mark four rows up: further than a quarter of the glyph
        // height, it stays apart (noise over a letter on a poor print).
        {"mark far over a small letter", Scene(30, 22).Fill(0, 0, 10, 12).Fill(3, 17, 7, 20).Fill(14, 0, 24, 12), 11,
         14, 3, false, 12, 143, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Components parts(c.scene);
        WestEuropeanModule::GroupComponentParts(parts.line, &parts.tree, false, parts.labels.data(), c.scene.width, c.W,
                                                c.H, parts.count);
        const std::vector<const CharNode*> glyphs = Children(parts.line);
        ASSERT_EQ(static_cast<int>(glyphs.size()), c.glyphs);
        const CharNode* first = glyphs[0];
        EXPECT_EQ(first->joined != 0, c.joined);
        EXPECT_EQ(first->top, c.top);
        EXPECT_EQ(first->bottom, 0);
        EXPECT_EQ(first->pixelCount, c.pixels);
        if (c.partX >= 0) {
            EXPECT_EQ(parts.Label(c.partX, c.partY), first->label);
        }
        for (size_t i = 1; i < glyphs.size(); ++i) EXPECT_FALSE(glyphs[i]->joined);
    }
}

TEST(WestEuroGrouping, DiaeresisJoinsTheBodyUnderItsMiddle) {
    // W 14, H 20; letters 14 x 16, strokes 3 x 16, dots 3 x 3.
    struct Case {
        const char* name;
        Scene scene;
        int dotX[2], dotY;  // a pixel of each dot
        int bodyX, bodyY;   // a pixel of the body both dots belong to (-1: each its own stroke)
        int strokeX[2];     // a pixel of the stroke under each dot when bodyX is -1
    };
    const Case cases[] = {
        // A tight face: the left dot of an i-diaeresis stands over the
        // preceding letter's right side.
        {"i-diaeresis beside a wide letter",
         Scene(40, 24)
             .Fill(0, 0, 13, 15)
             .Fill(16, 0, 18, 15)
             .Fill(11, 18, 13, 20)
             .Fill(21, 18, 23, 20)
             .Fill(28, 0, 39, 15),
         {12, 22},
         19,
         17,
         5,
         {0, 0}},
        // Dots seven rows over a letter: further than an accent, still a
        // diaeresis.
        {"high diaeresis",
         Scene(40, 28).Fill(0, 0, 13, 15).Fill(3, 22, 5, 24).Fill(9, 22, 11, 24).Fill(18, 0, 31, 15),
         {4, 10},
         23,
         6,
         5,
         {0, 0}},
        // "ij": each dot over its own stroke, though the j's hook reaches
        // under the middle of the two.
        {"i and j",
         Scene(40, 24).Fill(0, 3, 2, 15).Fill(7, 0, 9, 15).Fill(2, 0, 6, 1).Fill(0, 18, 2, 20).Fill(7, 18, 9, 20),
         {1, 8},
         19,
         -1,
         -1,
         {1, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Components parts(c.scene);
        WestEuropeanModule::GroupComponentParts(parts.line, &parts.tree, false, parts.labels.data(), c.scene.width, 14,
                                                20, parts.count);
        for (int i = 0; i < 2; ++i) {
            const int dot = parts.Label(c.dotX[i], c.dotY);
            if (c.bodyX >= 0) {
                EXPECT_EQ(dot, parts.Label(c.bodyX, c.bodyY)) << "dot " << i;
            } else {
                EXPECT_EQ(dot, parts.Label(c.strokeX[i], 10)) << "dot " << i;
                EXPECT_NE(parts.Label(c.strokeX[0], 10), parts.Label(c.strokeX[1], 10));
            }
        }
    }
}

TEST(WestEuroGrouping, SpecksGoUnlessBesideAGlyph) {
    // W 8, H 12: specks of at most 3 pixels always go; of 4-9 pixels at the
    // line's top or beside nothing at the same height.
    Scene scene(80, 16);
    scene.Fill(0, 0, 7, 11);     // letter
    scene.Fill(30, 4, 30, 6);    // 3 pixels
    scene.Fill(40, 3, 40, 7);    // 5 pixels at the letters' height: stays
    scene.Fill(50, 11, 50, 15);  // 5 pixels at the line's top
    scene.Fill(60, 0, 67, 11);   // letter
    Components parts(scene);
    ASSERT_EQ(parts.count, 5);
    WestEuropeanModule::GroupComponentParts(parts.line, &parts.tree, false, parts.labels.data(), 80, 8, 12,
                                            parts.count);
    std::vector<int> lefts;
    for (const CharNode* c : Children(parts.line)) lefts.push_back(c->left);
    EXPECT_EQ(lefts, (std::vector<int>{0, 40, 60}));
}

TEST(WestEuroGrouping, TouchingFullHeightLettersJoinUnlessBothLean) {
    // W 12, H 20. Two strokes leaning right side by side (boxes sharing
    // columns) stay apart; two upright brackets facing each other join.
    Scene leaning(40, 20);
    for (int y = 0; y < 20; ++y) leaning.Fill(y / 2, y, y / 2 + 1, y).Fill(y / 2 + 4, y, y / 2 + 5, y);
    Scene upright(40, 20);
    upright.Fill(0, 0, 1, 19).Fill(0, 18, 6, 19).Fill(9, 0, 10, 19).Fill(4, 0, 10, 1);
    struct Case {
        const char* name;
        const Scene& scene;
        size_t glyphs;
    };
    const Case cases[] = {{"both lean", leaning, 2}, {"upright", upright, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Components parts(c.scene);
        ASSERT_EQ(parts.count, 2);
        WestEuropeanModule::GroupComponentParts(parts.line, &parts.tree, false, parts.labels.data(), 40, 12, 20, 2);
        const std::vector<const CharNode*> glyphs = Children(parts.line);
        EXPECT_EQ(glyphs.size(), c.glyphs);
        EXPECT_FALSE(glyphs[0]->joined);  // side by side, not stacked
    }
}

TEST(WestEuroGrouping, AStopKernedUnderALettersArmStaysApart) {
    // W 14, H 20: an "r" (stem 3 x 16, arm 9 x 3 at its top) and a stop
    // 5 x 5 set under its arm, sharing its last columns but five columns
    // clear of the stem: the next glyph, not a broken-off piece.
    Scene scene(20, 20);
    scene.Fill(0, 0, 2, 15).Fill(3, 13, 11, 15).Fill(8, 0, 12, 4);
    Components parts(scene);
    ASSERT_EQ(parts.count, 2);
    WestEuropeanModule::GroupComponentParts(parts.line, &parts.tree, false, parts.labels.data(), 20, 14, 20, 2);
    const std::vector<const CharNode*> glyphs = Children(parts.line);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0]->right, 11);
    EXPECT_EQ(glyphs[1]->left, 8);
}

// ---- Word spaces ------------------------------------------------------------

// A recognised line of glyphs 12 high: each glyph its class, width and the
// blank columns before the next glyph (negative: overlapping boxes). A
// glyph with an arm is 4 rows taller, its ink in the rows above the others
// reaching `arm` columns farther right than in theirs (an "f" or a "T").
struct Glyph {
    uint8_t code;
    int width;
    int blankAfter;
    int arm = 0;
};

struct SpacedLine {
    LayoutTree tree{};
    CharNode* line = nullptr;

    explicit SpacedLine(const std::vector<Glyph>& glyphs) {
        LayoutTree::Create(&tree, 100, 50);
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        CharNode* last = nullptr;
        int left = 0, lineTop = 11;
        for (const Glyph& g : glyphs) {
            const int top = g.arm > 0 ? 15 : 11;
            lineTop = std::max(lineTop, top);
            const BoxRect box{static_cast<int16_t>(left), static_cast<int16_t>(top),
                              static_cast<int16_t>(left + g.width - 1), 0};
            CharNode* c = LayoutTree::InsertChar(&tree, line, last, nullptr, box, 0);
            c->candidateCount = 1;
            c->classes[0] = CodeToClass(g.code);
            c->distances[0] = 1000;
            c->bitmap = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(g.width) * (top + 1), 1));
            // Rows from the bottom, 0 ink: below the arm's rows the ink ends
            // `arm` columns before the box.
            for (int r = 0; r < 12 && g.arm > 0; ++r)
                for (int x = g.width - g.arm; x < g.width; ++x) c->bitmap[static_cast<size_t>(r) * g.width + x] = 1;
            last = c;
            left += g.width + g.blankAfter;
        }
        line->left = 0;
        line->right = static_cast<int16_t>(last->right);
        line->bottom = 0;
        line->top = static_cast<int16_t>(lineTop);
    }
    ~SpacedLine() { LayoutTree::Destroy(&tree); }

    // The line as text, spaces as ' '.
    std::string Text() const {
        std::string out;
        for (const CharNode* c = line->firstChild; c; c = c->next)
            out += c->space ? ' ' : static_cast<char>(kClassAlphabet[c->classes[0]]);
        return out;
    }
};

std::vector<Glyph> Word(const std::string& letters, int lastBlank, int width = 8) {
    std::vector<Glyph> out;
    for (size_t i = 0; i < letters.size(); ++i)
        out.push_back(
            {static_cast<uint8_t>(letters[i]), letters[i] == 'l' ? 3 : width, i + 1 < letters.size() ? 2 : lastBlank});
    return out;
}

// Letters "n" 8 wide with the given blank columns after each.
std::vector<Glyph> Spaced(std::initializer_list<int> blanks) {
    std::vector<Glyph> out;
    for (int blank : blanks) out.push_back({'n', 8, blank});
    return out;
}

std::vector<Glyph> Words(std::initializer_list<std::vector<Glyph>> words) {
    std::vector<Glyph> out;
    for (const auto& w : words) out.insert(out.end(), w.begin(), w.end());
    return out;
}

TEST(WestEuroWordSpaces, SpacesGoIntoWordGapsOnly) {
    // Letters 8 wide, 2 blank columns apart (W 8 unless given); the letter-gap and
    // word-gap thresholds follow from the gaps of the line.
    auto touching = [](const std::string& letters, int lastBlank) {
        std::vector<Glyph> out = Word(letters, lastBlank);
        for (size_t i = 0; i + 1 < out.size(); ++i) out[i].blankAfter = -1;
        return out;
    };
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        bool slanted;
        std::string text;
        uint16_t threshold;
        int W = 8;
    };
    const Case cases[] = {
        {"one word gap", Words({Word("nnn", 10), Word("nnn", 0)}), false, "nnn nnn", 7},
        {"no gap at all", touching("nnnn", 0), false, "nnnn", 2},
        // Small text read doubled: a word gap only a few columns wider than
        // the letter gaps is still a word gap.
        {"a word gap three columns wider", Words({Word("nnn", 6), Word("nnn", 0)}), false, "nnn nnn", 6},
        {"a wider gap beside a round glyph", Words({Word("nnnn", 8), Word("onnn", 0)}), false, "nnnn onnn", 6},
        {"the same gap after an l", Words({Word("nnnl", 8), Word("onnn", 0)}), false, "nnnlonnn", 6},
        {"a wider gap before the last glyph", Words({Word("nnnn", 8), Word("o", 0)}), false, "nnnno", 6},
        // Small text (a 14 px line): letter gaps of 2-3 columns, word gaps
        // of 5 and 7; the threshold from the means (6) would take the gaps
        // of 5 into words; the empty column between 3 and 5 parts them.
        {"small text: word gaps just above an empty valley", Spaced({1, 2, 2, 4, 2, 1, 2, 6, 1, 2, 2, 4, 2, 1, 2, 0}),
         false, "nnnn nnnn nnnn nnnn", 3},
        {"few gaps, upright", Words({touching("nnn", 9), touching("nnn", 0)}), false, "nnnnnn", 17},
        {"few gaps, slanted", Words({touching("nnn", 9), touching("nnn", 0)}), true, "nnn nnn", 8},
        // A poor print whose letters touch: the gaps are the word gaps and
        // the few a scratch cut inside a word, their mean among the word
        // gaps; the step in the sorted gaps parts them. Not without a step,
        // nor when the wide gaps are narrow beside the glyphs.
        {"touching letters, mostly word gaps",
         Words({touching("nnn", 8), touching("nnn", 9), touching("nn", 1), touching("nn", 8), touching("nnn", 2),
                touching("nn", 9), touching("nnn", 0)}),
         false, "nnn nnn nnnn nnnnn nnn", 6},
        // The same with one wide gap among them: it stands above the guess
        // alone, while four gaps stand above the step.
        {"touching letters, one wide word gap",
         Words({touching("nnn", 8), touching("nnn", 9), touching("nn", 1), touching("nn", 8), touching("nnn", 2),
                touching("nn", 9), touching("nnn", 20), touching("nnn", 0)}),
         false, "nnn nnn nnnn nnnnn nnn nnn", 6},
        // Word gaps of 4 columns beside glyphs 26 wide, under a fifth of a
        // glyph, over the one-column gaps that touching letters leave: a
        // word gap when at least half of the gaps are as wide, not with
        // fewer.
        {"narrow word gaps over touching letters' gaps",
         Words({touching("nnn", 4), touching("nn", 1), touching("nnn", 4), touching("nnn", 4), touching("nn", 1),
                touching("nnn", 0)}),
         false, "nnn nnnnn nnn nnnnn", 3, 26},
        {"narrow wide gaps fewer than half",
         Words({touching("nnn", 4), touching("nn", 1), touching("nnn", 1), touching("nn", 4), touching("nnn", 1),
                touching("nnn", 0)}),
         false, "nnnnnnnnnnnnnnnn", 6, 26},
        // A poor print at 20 px: letters touch or stand 2-3 columns apart,
        // and the word gaps, set as much closer, are 5-9 columns, so many
        // that the threshold from the means (6) takes the narrow ones into
        // words. The empty valley from 3 to 5 parts them.
        {"touching letters, word gaps just above an empty valley",
         Spaced({5, 1, -1, 1, 7, 8, 2, -1, 1, 5, 2, -1, 2, 6, 1, -1, 2, 4, 5, -1, 2, 0}), false,
         "n nnnn n nnnn nnnn nnnn n nnn", 4, 22},
        // The same valley, but a step as wide among the gaps above it (5 to
        // 7): the gap of 5 is the side bearing of a narrow letter ("I m"),
        // and the threshold from the means stays.
        {"touching letters, a step as wide above the valley",
         Spaced({4, 1, -1, 2, 2, 6, 1, -1, 2, 2, 0, 6, 2, -1, 1, 2, 7, 2, -1, 1, 9, 2, 7, 2, 10, 0}), false,
         "nnnnnn nnnnnn nnnnn nnnn nn nnn", 6, 27},
        {"even gaps without a step", Spaced({3, 4, 3, 4, 3, 0}), false, "nnnnnn", 7},
        {"a step of gaps narrow beside the glyphs",
         Words({touching("nnn", 8), touching("nnn", 9), touching("nn", 1), touching("nn", 8), touching("nnn", 2),
                touching("nn", 9), touching("nnn", 0)}),
         false, "nnnnnnnnnnnnnnnnnn", 12, 48},
        // A lone glyph between two gaps as wide as the line's word gaps is a
        // word of one letter ("a", "y", "i") and keeps both spaces; the space
        // before it goes when that gap is barely wider than the letter gaps
        // and the one after it is wider.
        {"lone glyph, narrow word gaps on both sides", Words({Word("nnn", 8), Word("n", 9), Word("nnn", 0)}), false,
         "nnn n nnn", 6},
        {"lone glyph, barely a gap before",
         Words({Word("nnnn", 14), Word("nnn", 8), Word("n", 12), Word("nnnn", 14), Word("nnn", 0)}), false,
         "nnnn nnnn nnnn nnn", 8},
        {"lone glyph, wide space before", Words({Word("nnn", 12), Word("n", 9), Word("nnn", 0)}), false, "nnn n nnn",
         7},
        // Glyphs 24 wide (W): the arm of a final "f" reaches 6 columns out
        // above the next glyph, 7 blank columns between the boxes, no more
        // than the gaps inside words may reach (threshold 8), but 13 between
        // the ink the two have in their shared rows, beyond the word-gap
        // threshold (12). Not when the boxes come closer (kerning), nor
        // when the part reaching out is a bar more than 0.4 W wide ("Tr").
        {"a word gap under the arm of an f",
         Words({Word("nnn", 12), Word("nnn", 2), {{'f', 8, 7, 6}}, Word("nnn", 12), Word("nnn", 0)}), false,
         "nnn nnnf nnn nnn", 8, 24},
        {"an f kerned inside a word",
         Words({Word("nnn", 12), Word("nnn", 2), {{'f', 8, 1, 6}}, Word("nnn", 12), Word("nnn", 0)}), false,
         "nnn nnnfnnn nnn", 8, 24},
        {"a bar reaching half a glyph",
         Words({Word("nnn", 12), Word("nnn", 2), {{'T', 14, 7, 10}}, Word("nnn", 12), Word("nnn", 0)}), false,
         "nnn nnnTnnn nnn", 8, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpacedLine line(c.glyphs);
        ASSERT_TRUE(WestEuropeanModule::InsertWordSpaces(line.line, &line.tree, c.W, c.slanted));
        EXPECT_EQ(line.Text(), c.text);
        EXPECT_EQ(WestEuropeanModule::WordGapThreshold(), c.threshold);
        for (const CharNode* s = line.line->firstChild; s; s = s->next) {
            if (!s->space) continue;
            EXPECT_EQ(s->left, s->prev->right + 1);
            EXPECT_EQ(s->right, s->next->left - 1);
            EXPECT_EQ(s->top, s->next->top);
            EXPECT_EQ(s->bottom, s->next->bottom);
            EXPECT_NE(s->bitmap, nullptr);
        }
    }
}

// Small text: a word gap after a letter whose ink reaches its box's right
// edge only in its top rows (an "r") is no wider between the boxes than
// the widest letter gaps, but its ink lies as far apart on most rows as the
// line's word gaps; the same box gap with ink up to the box's edge stays
// inside the word.
TEST(WestEuroWordSpaces, SmallTextInkApartOnMostRows) {
    // Six words of five letters 8 wide: 1 blank column inside words, 6
    // between them, 3 after the third word, whose last letter is an "r".
    std::vector<Glyph> glyphs;
    for (int word = 0; word < 6; ++word) {
        std::vector<Glyph> letters = Word(word == 2 ? "nnnnr" : "nnnnn", word == 2 ? 3 : 6);
        for (Glyph& g : letters) g.blankAfter = g.blankAfter == 2 ? 1 : g.blankAfter;
        glyphs.insert(glyphs.end(), letters.begin(), letters.end());
    }
    glyphs.back().blankAfter = 0;
    for (const bool arm : {true, false}) {
        SCOPED_TRACE(arm ? "ink at the edge in the top rows only" : "ink at the box edge");
        SpacedLine line(glyphs);
        CharNode* r = line.line->firstChild;
        for (int i = 0; i < 14; ++i) r = r->next;
        // The stem in the first three columns, the arm across the top two
        // rows (0 is ink, rows from the bottom).
        for (int row = 0; arm && row < 10; ++row) std::memset(r->bitmap + row * 8 + 3, 255, 5);
        ASSERT_TRUE(WestEuropeanModule::InsertWordSpaces(line.line, &line.tree, 8, false));
        EXPECT_EQ(line.Text(), arm ? "nnnnn nnnnn nnnnr nnnnn nnnnn nnnnn" : "nnnnn nnnnn nnnnrnnnnn nnnnn nnnnn");
    }
}

// Glyph `c` cut into two at column `at`, as the cutting of touching glyphs
// leaves them: the two boxes share the column of the cut.
void CutAt(LayoutTree* tree, CharNode* line, CharNode* c, int at) {
    const BoxRect box{static_cast<int16_t>(c->left + at), c->top, c->right, c->bottom};
    CharNode* right = LayoutTree::InsertChar(tree, line, c, c->next, box, 0);
    right->candidateCount = 1;
    right->classes[0] = c->classes[0];
    right->distances[0] = 1000;
    right->bitmap = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(Width(right)) * (c->top + 1), 1));
    c->right = static_cast<int16_t>(c->left + at);
}

// A poor print whose letters touch: the word gaps are measured when the
// glyphs first stand apart, many of them pairs of touching letters read as
// one; once those are cut, the gaps are measured again over the glyphs the
// line now holds.
TEST(WestEuroWordSpaces, MeasuredAgainOnceTouchingGlyphsAreCut) {
    // Glyphs of a word touch (a '2' is a touching pair 16 wide, cut in two
    // later), but for the blank column an "o" leaves after it and the two
    // a "c" leaves; `lastBlank` after the word.
    auto run = [](const std::string& letters, int lastBlank) {
        std::vector<Glyph> out;
        for (size_t i = 0; i < letters.size(); ++i) {
            const bool pair = letters[i] == '2';
            const int blank = i + 1 == letters.size() ? lastBlank : letters[i] == 'o' ? 0 : letters[i] == 'c' ? 1 : -1;
            out.push_back({static_cast<uint8_t>(pair ? 'n' : letters[i]), pair ? 16 : 8, blank});
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        std::string before, after;  // the text before and after the cuts
    };
    const Case cases[] = {
        // Word gaps of 2-3 blank columns over letters that touch or stand
        // 0-1 apart: measured over the glyphs before the cuts, the gaps
        // are too many for so few glyphs to part words; over the glyphs
        // the cuts leave, they step clearly from the letters' gaps up.
        {"word gaps among touching letters",
         Words({run("2o2", 2), run("22", 3), run("2c2", 2), run("2o", 2), run("o2c2", 3), run("22", 2), run("2o2", 0)}),
         "nonnnncnnooncnnnnon", "nnonn nnnn nncnn nno onncnn nnnn nnonn"},
        // A capital's side bearing at a word's start leaves a gap as wide:
        // the capital stays with its word, as a closing mark does.
        {"a capital and a closing mark keep to their words",
         Words({run("2o2", 2), run("S", 2), run("2o", 2), run("o22", 2), run("222", 2), run(")", 0)}), "nonSnoonnnnn)",
         "nnonn Snno onnnn nnnnnn)"},
        // Letters set apart, word gaps as wide: nothing is cut, nothing
        // changes.
        {"no glyph cut", Words({Word("nnnn", 4), Word("nnn", 4), Word("nnnn", 4), Word("nnn", 0)}), "nnnn nnn nnnn nnn",
         "nnnn nnn nnnn nnn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpacedLine line(c.glyphs);
        ASSERT_TRUE(WestEuropeanModule::InsertWordSpaces(line.line, &line.tree, 19, false));
        EXPECT_EQ(line.Text(), c.before);
        for (CharNode* g = line.line->firstChild; g; g = g->next)
            if (!g->space && Width(g) == 16) CutAt(&line.tree, line.line, g, 8);
        ASSERT_TRUE(WestEuropeanModule::RemeasureWordSpaces(line.line, &line.tree, 19, false));
        EXPECT_EQ(line.Text(), c.after);
    }
}

}  // namespace
}  // namespace engine::westeuro

namespace engine::westeuro {
namespace {

// A rendered German line through the module's own stages before the glyph
// repairs: parts grouped (i-dots, umlauts), glyphs recognised, word spaces
// set and the positions fitted.
TEST(WestEuroStages, RenderedLineKeepsItsDotsUmlautsAndSpaces) {
    ASSERT_TRUE(WestEuropeanModule::InitClassTables());
    const std::string fonts[] = {"NotoSans-Regular.ttf", "DejaVuSans.ttf"};
    // Below about 34 px the umlaut's dots lie farther above a wide letter on
    // the line's bottom than the grouping joins (a quarter of H) and stay
    // glyphs of their own.
    for (const std::string& fontName : fonts)
        for (int px : {36, 40}) {
            SCOPED_TRACE(fontName + " " + std::to_string(px));
            const auto font = testkit::FindFont(fontName);
            ASSERT_FALSE(font.empty()) << "fonts missing: run scripts/install-deps";
            const testkit::RenderedText r = testkit::RenderText(font, "Bier f\xC3\xBCr mich", {px, 8, 128, 0});
            Scene scene(r.bits.width, r.bits.height);
            for (int y = 0; y < r.bits.height; ++y)
                for (int x = 0; x < r.bits.width; ++x)
                    if (r.bits.ink(x, y)) scene.Pixel(x, r.bits.height - 1 - y);
            Components parts(scene);
            ASSERT_NE(parts.line, nullptr);
            uint16_t W = 0, H = 0;
            WestEuropeanModule::MeasureGlyphSize(parts.line, &W, &H);
            WestEuropeanModule::GroupComponentParts(parts.line, &parts.tree, false, parts.labels.data(), scene.width, W,
                                                    H, parts.count);
            ASSERT_TRUE(
                modules::LangModule::BuildNodeBitmaps(parts.line, parts.labels.data(), scene.width, scene.height));
            WestEuropeanModule::MeasureGlyphSize(parts.line, &W, &H);

            LineContext context;
            context.languageIndex = 3;
            WestEuropeanModule::CreateClassifiers(&context);
            std::vector<uint16_t> mask(kClassCount);
            ClassLanguageMask(mask.data(), 3);
            const uint16_t flags = 7 | (2 << 3);
            ASSERT_TRUE(
                WestEuropeanModule::RecognizeAllComponents(context, parts.line, &parts.tree, W, H, mask.data(), flags));
            ASSERT_TRUE(WestEuropeanModule::InsertWordSpaces(parts.line, &parts.tree, W, false));
            ASSERT_TRUE(WestEuropeanModule::EstimateLineMetrics(context, parts.line, true, true, false));

            std::string text;
            int joined = 0;
            for (const CharNode* c = parts.line->firstChild; c; c = c->next) {
                text += c->space ? ' ' : static_cast<char>(kClassAlphabet[c->classes[0]]);
                joined += c->joined;
            }
            EXPECT_EQ(text, "Bier f\xFCr mich");
            EXPECT_EQ(joined, 3);  // two i's and the u-umlaut
        }
}

}  // namespace
}  // namespace engine::westeuro
