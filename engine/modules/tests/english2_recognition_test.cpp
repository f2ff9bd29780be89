// The second English module's glyph classification and position stages: the
// class lists a glyph is classified against, the position word of a box on
// the line's levels, which classes fit a position word and how far a fitting
// candidate may trail the best one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "glyph_samples.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"
#include "modules/tests/glyph_line_builder.h"
#include "testkit/text_render.h"

namespace engine::english2 {
namespace {

using modules::kHintFlat;
using modules::kHintNarrow;
using modules::kHintSmall;

std::string Letters(const uint16_t* classes, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(kClassAlphabet[classes[i]]);
    return s;
}

std::string AllOf(bool (*keep)(char)) {
    std::string s;
    for (int c = 0; c < kClassCount; ++c)
        if (keep(static_cast<char>(kClassAlphabet[c]))) s += static_cast<char>(kClassAlphabet[c]);
    return s;
}

TEST(SecondEnglishClassLists, FollowTheShapeWordAndTheClassFlags) {
    const std::string letters = AllOf([](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    const std::string everything = AllOf([](char) { return true; });
    struct Case {
        uint16_t hint;
        uint8_t flags;
        std::string expected;
    } cases[] = {
        // A thin glyph: the narrow classes the flags allow, then "J" for
        // letters.
        {kHintNarrow, kLetterFlag, "fijlrtIJ"},
        {kHintNarrow, kDigitFlag, "1"},
        {kHintNarrow, kLetterFlag | kDigitFlag, "fijlrtI1J"},
        {0, kDigitFlag, "0123456789"},
        {0, kHexFlag, "abcdefABCDEF0123456789"},
        {0, kLetterFlag, letters},
        {0, kLetterFlag | kDigitFlag, everything},
        // Small and flat glyphs have no class lists of their own here.
        {kHintSmall, kLetterFlag, letters},
        {kHintFlat, kDigitFlag, "0123456789"},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        const GlyphRecord glyph{4, 20, c.hint, nullptr};
        uint16_t classes[kClassCount + 1];
        const int n = SecondEnglishModule::SelectCandidateClasses(glyph, classes, c.flags);
        EXPECT_EQ(Letters(classes, n), c.expected) << "hint " << c.hint << " flags " << int{c.flags};
    }
}

TEST(SecondEnglishClassLists, NumericModeOffersTheFourteenNumericClasses) {
    for (uint16_t hint : {uint16_t{0}, kHintNarrow, kHintSmall}) {
        const GlyphRecord glyph{4, 20, hint, nullptr};
        uint16_t classes[kClassCount + 1];
        const int n = SecondEnglishModule::SelectCandidateClasses(glyph, classes, kNumericModeFlags);
        ASSERT_EQ(n, kNumericClassCount);
        for (int i = 0; i < n; ++i) EXPECT_EQ(classes[i], i);
    }
}

// A glyph that cannot be classified (no classifier record here) becomes a
// space node with one candidate at distance 1.
TEST(SecondEnglishRecognition, AnUnclassifiableGlyphBecomesASpace) {
    LayoutTree tree;
    ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
    CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
    CharNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 20, 0, 0}, 0);
    CharNode* glyph =
        module_tests::AddGlyph(&tree, line, {{'a', 900}}, [](char c) { return ClassOf(c); }, 0, 8, 12, 2, {});
    LineContext context;
    EXPECT_LT(SecondEnglishModule::RecognizeNode(context, glyph, 10, 20, kLetterFlag), 0);
    EXPECT_EQ(glyph->space, 1);
    EXPECT_EQ(glyph->candidateCount, 1);
    EXPECT_EQ(glyph->classes[0], modules::kSpaceCode);
    EXPECT_EQ(glyph->distances[0], 1);
    EXPECT_EQ(glyph->status, 1);
    CandidateList list;
    list.count = 7;
    EXPECT_FALSE(SecondEnglishModule::RecognizeBitmap(context, glyph->bitmap, 0, 11, 7, 0, &list, 10, 20, 1));
    EXPECT_EQ(list.count, 7);
    LayoutTree::Destroy(&tree);
}

// Levels of a line with ascenders and descenders: ascender 30, mean line
// 20, baseline 10, descender 3; typical glyph 10 x 20.
modules::LineMetrics Levels(int A = 30, int M = 20, int B = 10, int D = 3) {
    modules::LineMetrics m;
    m.top = static_cast<int16_t>(A);
    m.xHeight = static_cast<int16_t>(M);
    m.baseline = static_cast<int16_t>(B);
    m.descender = static_cast<int16_t>(D);
    return m;
}

TEST(SecondEnglishPositions, PositionWordOfABox) {
    struct Case {
        const char* what;
        int width, top, bottom;
        bool slanted;
        uint16_t expected;
        modules::LineMetrics levels = Levels();
    } cases[] = {
        {"x-height glyph", 8, 20, 10, false, 0x02},
        {"ascender", 8, 30, 10, false, 0x04},
        {"descender", 8, 20, 3, false, 0x08},
        {"thin ascender and descender", 3, 30, 3, false, 0x4C},
        {"from below the mean line to the descender line", 8, 24, 8, false, 0x400},
        {"raised short glyph", 8, 26, 17, false, 0x800},
        {"small mark above the mean line", 3, 28, 25, false, 0x90},
        {"small mark on the baseline", 3, 12, 10, false, 0x110},
        {"dash in the middle", 6, 16, 15, false, 0x220},
        {"small glyph between baseline and mean line", 3, 19, 12, false, 0x10},
        {"upright ascender of six columns", 6, 30, 10, false, 0x04},
        {"slanted ascender of six columns", 6, 30, 10, true, 0x44},
        // One top level (a line of capitals): tall by the top level alone.
        {"capital on a line of one top level", 8, 30, 10, false, 0x04, Levels(30, 30, 10, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecondEnglishModule::PositionWordOfBox(0, c.top, c.width - 1, c.bottom, c.levels, 10, 20, c.slanted),
                  c.expected)
            << c.what;
}

TEST(SecondEnglishPositions, WhichClassesFitAPositionWord) {
    struct Case {
        uint16_t word;
        const char* fit;
        const char* misfit;
    } cases[] = {
        {0x00, "adpJ1", ""},
        {0x10, "", "ailI1"},
        {0x90, "", "o"},
        {0x02, "aecrtp", "dJI"},
        {0x04, "dbiltAJ7", "aceg"},
        {0x08, "gpqyJj", "adbt"},
        {0x0C, "fjJ", "pdg"},
        {0x44, "iltI1", "dAbJ"},
        {0x42, "rt", "ac"},
        // Full height: any class but the pure x-height ones.
        {0x400, "CSdgtp", "acor"},
        // Short: x-height classes and classes that neither rise nor descend.
        {0x800, "acptr", "dCgJ"},
    };
    for (const Case& c : cases) {
        for (const char* p = c.fit; *p; ++p)
            EXPECT_TRUE(SecondEnglishModule::ClassFitsPosition(ClassOf(*p), c.word)) << *p << " word " << c.word;
        for (const char* p = c.misfit; *p; ++p)
            EXPECT_FALSE(SecondEnglishModule::ClassFitsPosition(ClassOf(*p), c.word)) << *p << " word " << c.word;
    }
}

TEST(SecondEnglishPositions, FirstFittingCandidateAndItsDistance) {
    const uint16_t classes[] = {ClassOf('a'), ClassOf('o'), ClassOf('d'), ClassOf('b')};
    const uint16_t distances[] = {1000, 1100, 1300, 1400};
    EXPECT_EQ(SecondEnglishModule::FirstFittingCandidate(classes, 4, 0x02), 0);
    EXPECT_EQ(SecondEnglishModule::FirstFittingCandidate(classes, 4, 0x04), 2);
    EXPECT_EQ(SecondEnglishModule::FirstFittingCandidate(classes, 4, 0x08), 4);
    EXPECT_EQ(SecondEnglishModule::FirstFittingDistance(classes, distances, 4, 0x04), 1300);
    EXPECT_EQ(SecondEnglishModule::FirstFittingDistance(classes, distances, 4, 0x08), 2000);
    // Twice a large distance stays the largest distance.
    const uint16_t far[] = {40000};
    EXPECT_EQ(SecondEnglishModule::FirstFittingDistance(classes, far, 1, 0x08), 0xFFFF);
    EXPECT_EQ(SecondEnglishModule::FirstFittingDistance(classes, distances, 0, 0x04), 0xFFFF);
}

class SecondEnglishPositionFit : public ::testing::Test {
protected:
    LayoutTree tree{};
    CharNode* line = nullptr;

    void SetUp() override {
        ASSERT_TRUE(SecondEnglishModule::InitClassTables());
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 40, 0, 0}, 0);
    }
    void TearDown() override { LayoutTree::Destroy(&tree); }

    CharNode* Glyph(const module_tests::Reading& reading, uint16_t word, uint8_t positionScore) {
        CharNode* n =
            module_tests::AddGlyph(&tree, line, reading, [](char c) { return ClassOf(c); }, 2, 8, 20, word, {});
        n->positionSource = positionScore;
        return n;
    }
};

TEST_F(SecondEnglishPositionFit, TheFittingCandidateMovesUpWithinTheAllowedRatio) {
    struct Case {
        const char* what;
        uint16_t word;
        uint8_t positionScore;
        char best;
        uint16_t bestDistance;
        uint16_t limit;  // the fitting candidate moves up below this distance
    } cases[] = {
        {"position from nowhere: 1.1", 0x04, 0, 'a', 900, 990},
        {"good best distance: 1.5", 0x04, 128, 'a', 900, 1350},
        {"middling best distance: 1.2", 0x04, 128, 'a', 1200, 1440},
        {"middling best distance, round class: 1.4", 0x04, 128, 'o', 1200, 1680},
        {"poor best distance: 1.1", 0x04, 128, 'a', 1500, 1650},
        {"poor best distance, round class: 1.3", 0x04, 128, 'c', 1500, 1950},
        {"x-height word, best class often misplaced: 1.1", 0x02, 128, 'g', 900, 990},
        {"x-height word, best class a look-alike: 2.0", 0x02, 128, 'C', 1000, 2000},
    };
    for (const Case& c : cases) {
        // The fitting class of each word: "d" for a tall glyph, and for an
        // x-height glyph the small letter of the same shape as "C", else "a".
        const char fitting = c.word == 0x04 ? 'd' : c.best == 'C' ? 'c' : 'a';
        for (uint16_t distance : {static_cast<uint16_t>(c.limit - 10), c.limit}) {
            CharNode* n = Glyph({{c.best, c.bestDistance}, {'q', 800}, {fitting, distance}}, c.word, c.positionScore);
            // "q" fits neither word (it only descends); it stands between
            // the two.
            n->distances[1] = static_cast<uint16_t>(c.bestDistance + 1);
            LineContext context;
            SecondEnglishModule::EnforcePositionFit(context, n);
            const bool moved = distance < c.limit;
            EXPECT_EQ(n->classes[0], ClassOf(moved ? fitting : c.best)) << c.what << " at " << distance;
            if (moved) {
                EXPECT_EQ(n->classes[1], ClassOf(c.best)) << c.what;
                EXPECT_EQ(n->classes[2], ClassOf('q')) << c.what;
                EXPECT_EQ(n->distances[0], distance) << c.what;
                EXPECT_EQ(n->positionSource, c.positionScore) << c.what;
            } else {
                EXPECT_EQ(n->positionSource, 1) << c.what << " at " << distance;
            }
        }
    }
}

TEST_F(SecondEnglishPositionFit, NothingChangesWhenTheBestFitsAndTheGlyphIsDoubtfulWhenNoneDoes) {
    CharNode* fits = Glyph({{'d', 1000}, {'a', 1010}}, 0x04, 128);
    CharNode* none = Glyph({{'a', 1000}, {'c', 1010}}, 0x08, 128);
    CharNode* space = Glyph({}, 0x08, 128);
    LineContext context;
    for (CharNode* n : {fits, none, space}) SecondEnglishModule::EnforcePositionFit(context, n);
    EXPECT_EQ(fits->classes[0], ClassOf('d'));
    EXPECT_EQ(fits->positionSource, 128);
    EXPECT_EQ(none->classes[0], ClassOf('a'));
    EXPECT_EQ(none->classes[1], ClassOf('c'));
    EXPECT_EQ(none->positionSource, 1);
    EXPECT_EQ(space->positionSource, 128);
}

// A line with ascenders, x-height letters, a descender and a raised thin
// glyph: the levels come from the glyphs' tops and bottoms, confident
// anchor classes take their own shape and the rest this module's position
// word of their box.
TEST_F(SecondEnglishPositionFit, LineMetricsFixAnchorsAndPlaceTheOtherGlyphs) {
    struct Placed {
        char letter;
        int width, bottom, top;
        uint16_t second;  // the second candidate's distance (best 1000)
    };
    const Placed glyphs[] = {{'H', 12, 10, 39, 1500}, {'a', 12, 10, 29, 1500}, {'n', 12, 10, 29, 1500},
                             {'l', 4, 10, 39, 1500},  {'o', 12, 10, 29, 1500}, {'p', 12, 0, 29, 1500},
                             {'d', 12, 10, 39, 1500}, {'e', 12, 10, 29, 1500}, {'I', 4, 26, 39, 1100}};
    std::vector<CharNode*> nodes;
    for (const Placed& g : glyphs) {
        CharNode* n = Glyph({{g.letter, 1000}, {'x', g.second}}, 0, 0);
        n->right = static_cast<int16_t>(n->left + g.width - 1);
        n->bottom = static_cast<int16_t>(g.bottom);
        n->top = static_cast<int16_t>(g.top);
        nodes.push_back(n);
    }
    LineContext context;
    ASSERT_TRUE(SecondEnglishModule::EstimateLineMetrics(context, line, false, true, false));
    EXPECT_EQ(context.metrics.top, 39);
    EXPECT_EQ(context.metrics.xHeight, 29);
    EXPECT_EQ(context.metrics.baseline, 10);
    EXPECT_EQ(context.metrics.descender, 0);
    EXPECT_EQ(context.metrics.typicalWidth, 12);
    EXPECT_EQ(context.metrics.typicalHeight, 23);
    // Anchors: their classes' shape flags, position score 255.
    for (int i : {0, 1, 2, 6, 7}) {
        EXPECT_EQ(nodes[i]->positionFlags, kClassShapeFlags[nodes[i]->classes[0]]) << glyphs[i].letter;
        EXPECT_EQ(nodes[i]->positionSource, 255) << glyphs[i].letter;
    }
    // The others: the word of their box, position score 128. The raised
    // thin glyph is short and narrow here, not a mark.
    const std::pair<int, uint16_t> placed[] = {{3, 0x44}, {4, 0x02}, {5, 0x08}, {8, 0x840}};
    for (const auto& [i, word] : placed) {
        EXPECT_EQ(nodes[i]->positionFlags, word) << glyphs[i].letter;
        EXPECT_EQ(nodes[i]->positionSource, 128) << glyphs[i].letter;
    }
}

// An "n" on a line of more than 80 per cent capitals is no anchor: it may
// be a small capital N.
TEST_F(SecondEnglishPositionFit, AnNAmongCapitalsIsNoAnchor) {
    for (const std::string text : {"ABDEn", "ABDEFGHKn"}) {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* n = nullptr;
        for (char c : text) {
            n = Glyph({{c, 1000}, {'x', 1500}}, 0, 0);
            n->bottom = 10;
            n->top = static_cast<int16_t>(c == 'n' ? 29 : 39);
        }
        LineContext context;
        ASSERT_TRUE(SecondEnglishModule::EstimateLineMetrics(context, line, false, true, false));
        EXPECT_EQ(n->positionSource, text.size() == 5 ? 255 : 128) << text;
        EXPECT_EQ(n->positionFlags, 0x02) << text;
    }
}

// Rows (top first) of a stroke 3 pixels wide, 12 rows high, upright or
// leaning right.
std::vector<std::string> Stroke(bool leaning) {
    std::vector<std::string> rows;
    for (int y = 11; y >= 0; --y) {
        std::string row(10, '.');
        const int x = leaning ? y / 2 : 3;
        for (int k = x; k < x + 3; ++k) row[k] = '#';
        rows.push_back(row);
    }
    return rows;
}

// The slant is judged on the module's stem letters alone while any is well
// read: a leaning "o" beside an upright "i" does not make the line italic, a
// leaning "i" does. Without a stem letter ("l" is none) every glyph counts.
TEST_F(SecondEnglishPositionFit, SlantIsMeasuredOnWellReadStemLetters) {
    struct Case {
        char upright, leaning;
        bool slanted;
    } cases[] = {{'i', 'o', false}, {'o', 'i', true}, {'d', 'h', true}, {'h', 'c', false}, {'l', 'o', true}};
    for (const Case& c : cases) {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (int k = 0; k < 3; ++k) {
            module_tests::AddGlyph(
                &tree, line, {{c.upright, 1000}}, [](char ch) { return ClassOf(ch); }, 2, 10, 12, 0, Stroke(false));
            module_tests::AddGlyph(
                &tree, line, {{c.leaning, 1000}}, [](char ch) { return ClassOf(ch); }, 2, 10, 12, 0, Stroke(true));
        }
        EXPECT_EQ(SecondEnglishModule::MeasureSlant(line), c.slanted) << c.upright << " upright, " << c.leaning;
    }
}

// One character rendered alone, cropped to its ink as the line pipeline
// keeps a glyph (0 ink, 255 paper, bottom row first).
struct RenderedGlyph {
    int width = 0, height = 0;
    std::vector<uint8_t> bitmap;
};

RenderedGlyph RenderGlyph(const std::filesystem::path& font, char c, int size) {
    testkit::RenderOptions options;
    options.pixelSize = size;
    const testkit::RenderedText text = testkit::RenderText(font, std::string(1, c), options);
    RenderedGlyph g;
    if (text.boxes.empty() || text.boxes[0].empty()) return g;
    const testkit::InkBox& box = text.boxes[0];
    g.width = box.width();
    g.height = box.height();
    g.bitmap.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (text.bits.ink(box.left + x, box.bottom - y)) g.bitmap[static_cast<size_t>(y) * g.width + x] = 0;
    return g;
}

// The class a character should read as: its own, or for the numeric
// recogniser's symbols the letter reported for them.
uint16_t ExpectedClass(char c) {
    for (int k = 0; k < 4; ++k)
        if (kNumericSymbols[k] == std::string(1, c)) return ClassOf(static_cast<char>('A' + k));
    return ClassOf(c);
}

struct Tally {
    int glyphs = 0, right = 0;
    bool onlyAllowed = true;
    std::string misses, strays;
};

// Reads `characters` rendered alone in the faces kept out of training and
// calibration, at 28 and 40 pixels, through the module's classification
// with `flags` and the shape word `hint`. A reading is right when its first
// class is the character's (its look-alike too when `lookAlike`); every
// candidate must be one of `allowed`.
Tally ReadHeldOutFaces(const std::string& characters, uint8_t flags, uint16_t hint, const std::string& allowed,
                       bool lookAlike) {
    LineContext context;
    EXPECT_TRUE(SecondEnglishModule::CreateClassifiers(&context));
    const glyphsamples::Alphabet& alphabet = glyphsamples::SecondEnglishAlphabet();
    Tally t;
    for (const std::string& face : glyphsamples::EvaluationFaces()) {
        const std::filesystem::path font = testkit::FindFont(face);
        EXPECT_FALSE(font.empty()) << face << " missing: run scripts/install-deps";
        if (font.empty()) continue;
        for (int size : {28, 40}) {
            for (char c : characters) {
                const RenderedGlyph g = RenderGlyph(font, c, size);
                if (g.bitmap.empty()) continue;
                const GlyphRecord glyph{static_cast<uint16_t>(g.width), static_cast<uint16_t>(g.height), hint,
                                        g.bitmap.data()};
                CandidateList list;
                const int n = SecondEnglishModule::ClassifyGlyph(context, glyph, &list, flags);
                ++t.glyphs;
                const uint16_t expected = ExpectedClass(c);
                const bool right = n > 0 && (list.classes[0] == expected ||
                                             (lookAlike && alphabet.sameOrLookAlike(list.classes[0], expected)));
                if (right)
                    ++t.right;
                else
                    t.misses += std::string(1, c) + "->" +
                                (n > 0 ? std::string(1, static_cast<char>(kClassAlphabet[list.classes[0]])) : "none") +
                                " ";
                for (int i = 0; i < n; ++i) {
                    const char read = static_cast<char>(kClassAlphabet[list.classes[i]]);
                    if (allowed.find(read) == std::string::npos) t.onlyAllowed = false, t.strays += read;
                }
            }
        }
    }
    SecondEnglishModule::DestroyClassifiers(&context);
    return t;
}

TEST(SecondEnglishClassification, ReadsHeldOutFacesWithinTheClassesAllowed) {
    const std::string digits = "0123456789";
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Case {
        const char* what;
        std::string characters;
        uint8_t flags;
        uint16_t hint;
        std::string allowed;
        bool lookAlike;
        double least;  // percent read right
    } cases[] = {
        {"letters and digits", letters + digits, kLetterFlag | kDigitFlag, 0, letters + digits, true, 95.0},
        {"digits only", digits, kDigitFlag, 0, digits, false, 95.0},
        {"thin letters", "fijlrtI", kLetterFlag, kHintNarrow, "fijlrtIJ", true, 95.0},
        // Numeric mode: the digits and the four symbols, reported as A-D.
        {"numeric mode", digits + "+-()", kNumericModeFlags, 0, digits + "ABCD", false, 97.0},
    };
    for (const Case& c : cases) {
        const Tally t = ReadHeldOutFaces(c.characters, c.flags, c.hint, c.allowed, c.lookAlike);
        ASSERT_GT(t.glyphs, 0) << c.what;
        const double percent = 100.0 * t.right / t.glyphs;
        std::printf("%s: %d glyphs, %.1f %% right; misses: %s\n", c.what, t.glyphs, percent, t.misses.c_str());
        EXPECT_GE(percent, c.least) << c.what << ": " << t.misses;
        EXPECT_TRUE(t.onlyAllowed) << c.what << ": " << t.strays;
    }
}

// The numeric recogniser's symbols come out as the letters A-D.
TEST(SecondEnglishClassification, NumericSymbolsComeOutAsTheLettersAToD) {
    const std::filesystem::path font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    LineContext context;
    ASSERT_TRUE(SecondEnglishModule::CreateClassifiers(&context));
    for (int k = 0; k < 4; ++k) {
        const char symbol = kNumericSymbols[k][0];
        const RenderedGlyph g = RenderGlyph(font, symbol, 40);
        ASSERT_FALSE(g.bitmap.empty()) << symbol;
        const GlyphRecord glyph{static_cast<uint16_t>(g.width), static_cast<uint16_t>(g.height), 0, g.bitmap.data()};
        CandidateList list;
        ASSERT_GT(SecondEnglishModule::ClassifyGlyph(context, glyph, &list, kNumericModeFlags), 0) << symbol;
        EXPECT_EQ(kClassAlphabet[list.classes[0]], 'A' + k) << symbol;
    }
    SecondEnglishModule::DestroyClassifiers(&context);
}

// A joined glyph that reads badly: a rendered letter with a small part
// above it (two blank rows between), box from row 10 up.
class SecondEnglishRescore : public ::testing::Test {
protected:
    LayoutTree tree{};
    CharNode* line = nullptr;
    LineContext context;
    std::filesystem::path font;
    int W = 0, H = 0;

    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        ASSERT_TRUE(SecondEnglishModule::InitClassTables());
        ASSERT_TRUE(SecondEnglishModule::CreateClassifiers(&context));
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 60, 0, 0}, 0);
        // Levels from the x-height of an "n" at 36 pixels.
        const RenderedGlyph n = RenderGlyph(font, 'n', 36);
        context.metrics.baseline = 10;
        context.metrics.xHeight = static_cast<int16_t>(10 + n.height - 1);
        context.metrics.top = static_cast<int16_t>(context.metrics.xHeight + n.height / 2);
        context.metrics.descender = static_cast<int16_t>(10 - n.height / 3);
        W = n.width;
        H = n.height * 4 / 3;
    }
    void TearDown() override {
        LayoutTree::Destroy(&tree);
        SecondEnglishModule::DestroyClassifiers(&context);
    }

    // The letter with an upper part of `partWidth` x `partRows` ink over
    // its left columns, read as `reading`, after the line's last glyph.
    CharNode* Joined(char letter, int partWidth, int partRows, const module_tests::Reading& reading) {
        const RenderedGlyph g = RenderGlyph(font, letter, 36);
        const int h = g.height + 2 + partRows;
        CharNode* last = line->firstChild;
        while (last && last->next) last = last->next;
        const int16_t left = static_cast<int16_t>(last ? last->right + 6 : 0);
        const BoxRect box{left, static_cast<int16_t>(10 + h - 1), static_cast<int16_t>(left + g.width - 1), 10};
        CharNode* c = LayoutTree::InsertChar(&tree, line, last, nullptr, box, 0);
        auto bits = modules::line_support::NewNodeBitmap(static_cast<size_t>(g.width) * h, 255);
        std::copy(g.bitmap.begin(), g.bitmap.end(), bits.get());
        for (int y = g.height + 2; y < h; ++y)
            for (int x = 0; x < std::min(partWidth, g.width); ++x) bits[static_cast<size_t>(y) * g.width + x] = 0;
        modules::line_support::SetNodeBitmap(c, std::move(bits));
        c->pixelCount = modules::CountInk(c->bitmap, g.width, h);
        c->candidateCount = static_cast<uint16_t>(reading.size());
        for (size_t i = 0; i < reading.size(); ++i) {
            c->classes[i] = ClassOf(reading[i].first);
            c->distances[i] = reading[i].second;
        }
        c->joined = 1;
        return c;
    }
    void Rescore() { SecondEnglishModule::RescoreMergedGlyphs(context, line, W, H, kLetterFlag, false); }
};

TEST_F(SecondEnglishRescore, APoorlyReadJoinedGlyphKeepsItsLargerPartWhenThatReadsBetter) {
    CharNode* glyph = Joined('n', 3, 3, {{'m', 2500}, {'h', 2600}});
    const int16_t bottom = glyph->bottom, top = glyph->top;
    Rescore();
    EXPECT_EQ(glyph->classes[0], ClassOf('n'));
    EXPECT_LT(glyph->distances[0], 2500);
    EXPECT_EQ(glyph->bottom, bottom);
    EXPECT_EQ(glyph->top, top - 5);
    EXPECT_EQ(glyph->pixelCount, modules::CountInk(glyph->bitmap, glyph->right - glyph->left + 1, top - 4 - bottom));
    EXPECT_EQ(glyph->positionFlags & 0x02, 0x02);
}

TEST_F(SecondEnglishRescore, WellReadAndNarrowDottedGlyphsStayWhole) {
    CharNode* good = Joined('n', 3, 3, {{'m', 1900}});
    CharNode* dotted = Joined('i', 3, 3, {{'i', 2500}});
    Rescore();
    EXPECT_EQ(good->classes[0], ClassOf('m'));
    EXPECT_EQ(good->top, 10 + RenderGlyph(font, 'n', 36).height + 4);
    EXPECT_EQ(dotted->classes[0], ClassOf('i'));
    EXPECT_EQ(dotted->distances[0], 2500);
}

// An upper part with a fifth of the ink or more: the stage ends there, and
// the glyphs after it stay as they are.
TEST_F(SecondEnglishRescore, APartWithTooLittleOfTheInkEndsTheStage) {
    CharNode* heavy = Joined('n', 40, 12, {{'m', 2500}});
    CharNode* after = Joined('n', 3, 3, {{'m', 2500}});
    const int16_t heavyTop = heavy->top, afterTop = after->top;
    Rescore();
    EXPECT_EQ(heavy->top, heavyTop);
    EXPECT_EQ(after->top, afterTop);
    EXPECT_EQ(after->classes[0], ClassOf('m'));
}
}  // namespace
}  // namespace engine::english2
