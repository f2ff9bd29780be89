// The second English module's component size test, word spaces and the
// late clean-up of a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"
#include "modules/tests/glyph_line_builder.h"
#include "modules/tests/packed_line_image.h"
#include "testkit/text_render.h"

namespace engine::english2 {
namespace {

int Width(const CharNode* c) {
    return c->right - c->left + 1;
}

class SecondEnglishSpaces : public ::testing::Test {
protected:
    LayoutTree tree{};
    CharNode* line = nullptr;

    void SetUp() override {
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 19, 0, 0}, 0);
    }
    void TearDown() override { LayoutTree::Destroy(&tree); }

    // A glyph after the last one (see module_tests::AddGlyph); the line's
    // box grows to take it in.
    CharNode* Add(const module_tests::Reading& reading, int gap, int width = 10, int height = 20) {
        CharNode* n =
            module_tests::AddGlyph(&tree, line, reading, [](char c) { return ClassOf(c); }, gap, width, height, 2, {});
        line->right = std::max(line->right, n->right);
        line->top = std::max(line->top, n->top);
        return n;
    }
    // One glyph per character of `text`, each read as that character at
    // `distance`, `gaps[i]` columns before glyph i + 1 ("_" a space node);
    // l, I and 1 are thin bars.
    void AddLine(const std::string& text, const std::vector<int>& gaps, uint16_t distance = 1000) {
        for (size_t i = 0; i < text.size(); ++i) {
            const int gap = i == 0 ? 0 : gaps[i - 1];
            if (text[i] == '_')
                Add({}, gap);
            else
                Add({{text[i], distance}}, gap, ClassIn(ClassOf(text[i]), sets::kBarLike) ? 4 : 10);
        }
    }
    std::string Text() const { return module_tests::LineText(line, kClassAlphabet); }
    CharNode* At(int index) const {
        CharNode* n = line->firstChild;
        while (index-- > 0 && n) n = n->next;
        return n;
    }
};

// Gaps between glyphs, in blank columns: letters 2 apart, words 11 apart.
TEST_F(SecondEnglishSpaces, SpacesGoIntoTheWordGaps) {
    AddLine("abcdefgh", {2, 2, 11, 2, 2, 11, 2});
    ASSERT_TRUE(SecondEnglishModule::InsertWordSpaces(line, &tree, 10, false));
    EXPECT_EQ(Text(), "abc_def_gh");
    const CharNode* space = At(3);
    ASSERT_TRUE(space->space);
    EXPECT_EQ(space->left, At(2)->right + 1);
    EXPECT_EQ(space->right, At(4)->left - 1);
    EXPECT_EQ(space->top, At(4)->top);
    EXPECT_EQ(space->bottom, At(4)->bottom);
    EXPECT_EQ(space->candidateCount, 0);
    EXPECT_EQ(space->positionFlags, 0);
    for (uint16_t d : space->distances) EXPECT_EQ(d, 4112);
    ASSERT_NE(space->bitmap, nullptr);
    const size_t bytes = static_cast<size_t>(Width(space)) * (space->top - space->bottom + 1);
    EXPECT_TRUE(std::all_of(space->bitmap, space->bitmap + bytes, [](uint8_t b) { return b == 0; }));
}

TEST_F(SecondEnglishSpaces, ALineWithoutWordGapsTakesNoSpace) {
    AddLine("abcdef", {2, 2, 2, 2, 2});
    ASSERT_TRUE(SecondEnglishModule::InsertWordSpaces(line, &tree, 10, false));
    EXPECT_EQ(Text(), "abcdef");
}

// On these lines a gap of 8 blank columns is above the letter-gap threshold
// but not above the word-gap threshold: whether it takes a space depends on
// the glyphs around it.
TEST_F(SecondEnglishSpaces, AnUncertainGapTakesASpaceUnlessItsNeighboursSayOtherwise) {
    struct Case {
        const char* text;
        std::vector<int> gaps;
        const char* expected;
    } cases[] = {
        {"abcdefghij", {2, 2, 11, 2, 2, 11, 2, 8, 2}, "abc_def_gh_ij"},
        // Not before the line's last glyph.
        {"abcdefghi", {2, 2, 11, 2, 2, 11, 2, 8}, "abc_def_ghi"},
        // Not after a bar next to digits, but after an l before a letter.
        {"abcdef9123", {2, 2, 11, 2, 2, 11, 2, 8, 2}, "abc_def_9123"},
        {"abcdefglhi", {2, 2, 11, 2, 2, 11, 2, 8, 2}, "abc_def_gl_hi"},
        // Not before a bar after a digit.
        {"abcdef2314", {2, 2, 11, 2, 2, 11, 2, 8, 2}, "abc_def_2314"},
        // A lone glyph between an uncertain gap and a word gap: the first
        // space goes again.
        {"abcdefghijk", {2, 2, 11, 2, 2, 11, 2, 8, 11, 2}, "abc_def_ghi_jk"},
    };
    for (const Case& c : cases) {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        line->right = 0;
        AddLine(c.text, c.gaps);
        ASSERT_TRUE(SecondEnglishModule::InsertWordSpaces(line, &tree, 10, false)) << c.text;
        EXPECT_EQ(Text(), c.expected) << c.text;
    }
}

TEST_F(SecondEnglishSpaces, TidySpacesDropsNarrowSpacesInsideNumbersWithAOne) {
    struct Case {
        const char* text;
        int spaceWidth;
        const char* expected;
    } cases[] = {
        {"1_2", 8, "12"},   {"2_1", 8, "21"},  {"3_2", 8, "3_2"},
        {"1_2", 10, "1_2"}, {"a_1", 8, "a_1"}, {"11_11", 9, "1111"},
    };
    for (const Case& c : cases) {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (const char* p = c.text; *p; ++p) {
            if (*p == '_')
                Add({}, 0, c.spaceWidth);
            else
                Add({{*p, 1000}}, 0);
        }
        SecondEnglishModule::TidySpaces(&tree, line, 20);
        EXPECT_EQ(Text(), c.expected) << c.text << " with a space of " << c.spaceWidth;
    }
}

TEST_F(SecondEnglishSpaces, TidySpacesTrimsPoorGlyphsAtTheEndsAndLowNodes) {
    struct Glyph {
        char letter;
        uint16_t distance;
        bool verdict;
        uint8_t positionScore;
    };
    struct Case {
        const char* what;
        std::vector<Glyph> glyphs;
        const char* expected;
    } cases[] = {
        {"poor first and last glyphs",
         {{'a', 2600, false, 128}, {'b', 1000, false, 128}, {'c', 2400, false, 128}},
         "b"},
        {"a shape verdict keeps them",
         {{'a', 2600, true, 128}, {'b', 1000, false, 128}, {'c', 2400, true, 128}},
         "abc"},
        {"unless the position is doubtful", {{'a', 2600, true, 1}, {'b', 1000, false, 128}, {'c', 2400, true, 1}}, "b"},
        {"or the distance above 2700", {{'a', 2701, true, 128}, {'b', 1000, false, 128}, {'c', 2701, true, 128}}, "b"},
        {"the last glyph's own limit",
         {{'a', 2500, false, 128}, {'b', 1000, false, 128}, {'c', 2300, false, 128}},
         "abc"},
        {"leading space", {{'_', 0, false, 0}, {'b', 1000, false, 128}}, "b"},
        {"nothing good", {{'a', 2800, true, 128}, {'c', 2800, true, 128}}, ""},
    };
    for (const Case& c : cases) {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (const Glyph& g : c.glyphs) {
            CharNode* n = g.letter == '_' ? Add({}, 2) : Add({{g.letter, g.distance}}, 2);
            n->keepMark = g.verdict ? 1 : 0;
            n->positionSource = g.positionScore;
        }
        SecondEnglishModule::TidySpaces(&tree, line, 20);
        EXPECT_EQ(Text(), c.expected) << c.what;
    }
    // Nodes lower than half the typical height go, spaces too.
    while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
    Add({{'a', 1000}}, 0);
    Add({{'b', 1000}}, 2, 10, 9);
    Add({}, 2, 10, 9);
    Add({{'c', 1000}}, 2, 10, 10);
    Add({{'d', 1000}}, 2);
    SecondEnglishModule::TidySpaces(&tree, line, 20);
    EXPECT_EQ(Text(), "acd");
}

CharNode Box(int left, int top, int right, int bottom) {
    CharNode n{};
    n.left = static_cast<int16_t>(left);
    n.top = static_cast<int16_t>(top);
    n.right = static_cast<int16_t>(right);
    n.bottom = static_cast<int16_t>(bottom);
    return n;
}

TEST(SecondEnglishPartsJoin, TheUpperPartMayNotOutweighTheLowerUnlessBothEndLow) {
    struct Case {
        const char* what;
        CharNode upper, lower;
        bool joins;
    } cases[] = {
        {"dot over a stem", Box(0, 24, 2, 22), Box(0, 15, 2, 0), true},
        {"upper part just under six times the lower", Box(0, 20, 4, 14), Box(0, 1, 2, 0), true},
        {"upper part six times the lower", Box(0, 19, 5, 14), Box(0, 1, 2, 0), false},
        {"large part over a small low one", Box(0, 30, 9, 12), Box(2, 4, 3, 3), false},
        {"bottoms less than a third of H apart", Box(0, 30, 9, 9), Box(2, 4, 3, 3), true},
        {"bottoms a third of H apart", Box(0, 30, 9, 10), Box(2, 4, 3, 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(SecondEnglishModule::PartsJoin(&c.upper, &c.lower, 20), c.joins) << c.what;
}

// A line image of ink rectangles (x0, y0, x1, y1 with rows counted from the
// bottom) on a white page.
module_tests::LineImage Rectangles(int width, int height, const std::vector<std::vector<int>>& boxes) {
    testkit::GreyImage grey;
    grey.width = width;
    grey.height = height;
    grey.pixels.assign(static_cast<size_t>(width) * height, 255);
    for (const auto& b : boxes)
        for (int y = b[1]; y <= b[3]; ++y)
            for (int x = b[0]; x <= b[2]; ++x) grey.pixels[static_cast<size_t>(height - 1 - y) * width + x] = 0;
    return module_tests::LineImage(grey);
}

// The template's joining of stacked parts with this module's size test: the
// dot of an i joins its stem, a large part does not take in a small one
// that ends far below it (the shared tests alone would join them).
TEST(SecondEnglishGrouping, StackedPartsJoinOnlyWhenTheSizesAgree) {
    const module_tests::LineImage image = Rectangles(60, 30,
                                                     {
                                                         {2, 1, 4, 13},     // stem of an i
                                                         {2, 16, 4, 18},    // its dot
                                                         {20, 1, 29, 21},   // a letter
                                                         {31, 1, 39, 21},   // a letter
                                                         {43, 10, 50, 18},  // a large upper part
                                                         {47, 2, 49, 5},    // a small part below it
                                                     });
    LayoutTree tree{};
    modules::LabelImage labels;
    std::vector<uint16_t> store(60 * 30, 0);
    labels.labels = store.data();
    labels.width = 60;
    labels.height = 30;
    ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
    ASSERT_TRUE(modules::ExtractComponents(&tree, &labels, image.record));
    CharNode* line = tree.firstGroup->firstChild;
    line->left = line->bottom = 0x7fff;
    modules::LangModule::SortLineChars(&tree, line);
    LineContext context;
    context.tree = &tree;
    context.line = line;
    context.image = image.record;
    context.glyphWidth = 10;
    context.glyphHeight = 20;
    SecondEnglishModule::GroupComponentParts(context, false, store.data(), 6);
    std::vector<std::vector<int>> boxes;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        boxes.push_back({c->left, c->top, c->right, c->bottom, c->joined});
    const std::vector<std::vector<int>> expected = {
        {2, 18, 4, 1, 1}, {20, 21, 29, 1, 0}, {31, 21, 39, 1, 0}, {43, 18, 50, 10, 0}, {47, 5, 49, 2, 0}};
    EXPECT_EQ(boxes, expected);
    LayoutTree::Destroy(&tree);
}

}  // namespace
}  // namespace engine::english2
