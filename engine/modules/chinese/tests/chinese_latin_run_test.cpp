// The offered Latin-run pass of the Chinese module on hand-made lines: the
// letter case by capital height and by x-height, and the whole pass (dot
// pairs on a turned line, raised commas).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/layout_tree.h"
#include "modules/chinese/chinese_latin_run.h"
#include "modules/chinese/chinese_line_state.h"
#include "modules/cjk/cjk_code_maps.h"

using namespace engine;
using namespace engine::chinese;

namespace {

// Edges are inclusive with y upwards, so top 19 and bottom 0 make a letter 20 high. The default
// distance lets a case leave it out unless the quality of the reading matters, as for the 'X' at
// 7500.
struct LatinChar {
    uint16_t code;
    int left, top, right, bottom;
    uint16_t distance = 1000;
};

// One line of characters in a small tree.
struct LatinRunLine {
    // Owns the nodes that tree and line point into. It must not be resized after Init, and a copy
    // of this struct would still point into the first one's pool.
    std::vector<LayoutNode> pool = std::vector<LayoutNode>(64);
    LayoutTree tree{};
    LayoutNode* line = nullptr;
    explicit LatinRunLine(const std::vector<LatinChar>& chars) {
        LayoutTree::Init(pool.data(), &tree, static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(pool.size()), 0);
        // Grows to the right and top of the characters while left and bottom stay 0, so the boxes
        // have to start at or above 0. Its height matters where an estimate falls back to the
        // line's height.
        BoxRect all{0, 0, 0, 0};
        for (const LatinChar& c : chars) {
            all.right = std::max<int16_t>(all.right, static_cast<int16_t>(c.right));
            all.top = std::max<int16_t>(all.top, static_cast<int16_t>(c.top));
        }
        // Parents come first: the line needs its group, and the characters need the line.
        LayoutNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, all, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, all, 0);
        LayoutNode* prev = nullptr;
        for (const LatinChar& c : chars) {
            const BoxRect b{static_cast<int16_t>(c.left), static_cast<int16_t>(c.top), static_cast<int16_t>(c.right),
                            static_cast<int16_t>(c.bottom)};
            // Passing the previous node keeps the list in the order of chars, which Codes() then
            // reads back.
            prev = LayoutTree::InsertChar(&tree, line, prev, nullptr, b, 0);
            prev->cand = {};
            prev->cand.count = 1;
            prev->cand.codes[0] = c.code;
            prev->cand.dist[0] = c.distance;
        }
    }
    // Walks the live child list, so two characters joined into one show up as a shorter result.
    std::vector<uint16_t> Codes() const {
        std::vector<uint16_t> out;
        for (const LayoutNode* n = line->child; n != nullptr; n = n->next) out.push_back(n->cand.codes[0]);
        return out;
    }
};

TEST(ChineseLatinRun, LetterCaseByHeight) {
    struct Case {
        std::string name;
        std::vector<LatinChar> chars;
        bool byXHeight;  // FixCaseByXHeight, else FixLatinLetterCase
        std::vector<uint16_t> expected;
    };
    // 'H' 30 high sets the capital height; x-height letters 20 high.
    const std::vector<Case> cases = {
        {"a short 'W' beside a capital is lower case",
         {{'H', 0, 29, 19, 0}, {'W', 22, 19, 41, 0}, {'e', 44, 19, 59, 0}},
         false,
         {'H', 'w', 'e'}},
        {"a full-height 'w' is upper case",
         {{'H', 0, 29, 19, 0}, {'w', 22, 29, 41, 0}, {'e', 44, 19, 59, 0}},
         false,
         {'H', 'W', 'e'}},
        {"letters of their own capital shape keep their case",
         {{'H', 0, 29, 19, 0}, {'A', 22, 19, 41, 0}, {'p', 44, 22, 59, 0}},
         false,
         {'H', 'A', 'p'}},
        {"a capital below 1.1 times the x-height is lower case",
         {{'a', 0, 19, 15, 0}, {'S', 18, 20, 33, 0}, {'e', 36, 19, 51, 0}},
         true,
         {'a', 's', 'e'}},
        {"a lower-case letter above 1.2 times the x-height is upper case",
         {{'a', 0, 19, 15, 0}, {'o', 18, 29, 33, 0}, {'e', 36, 19, 51, 0}},
         true,
         {'a', 'O', 'e'}},
        {"ascenders, 'I', 'L' and poor readings keep their case",
         {{'a', 0, 19, 15, 0},
          {'d', 18, 29, 33, 0},
          {'I', 36, 19, 39, 0},
          {'L', 42, 19, 55, 0},
          {'X', 58, 19, 73, 0, 7500},
          {'e', 76, 19, 91, 0}},
         true,
         {'a', 'd', 'I', 'L', 'X', 'e'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LatinRunLine l(c.chars);
        if (c.byXHeight) {
            // The 20 high letters decide the estimate in these cases, even beside an 'S' of 21 or
            // an 'o' of 30.
            EXPECT_EQ(EstimateXHeight(l.line, 0), 20);
            // With x-height 20 the limits are 22 and 24: 'S' at 21 falls below the first and
            // becomes 's', 'o' at 30 passes the second and becomes 'O'. 'd' is 30 high too, but an
            // ascender is meant to be tall.
            FixCaseByXHeight(l.line, EstimateXHeight(l.line, 0), 0);
        } else {
            // Measured against the 30 high 'H', a 'W' of 20 becomes 'w' and a 'w' of 30 becomes
            // 'W'. 'A' is also 20 high but stays, since its small form has another shape.
            FixLatinLetterCase(l.line, 0);
        }
        EXPECT_EQ(l.Codes(), c.expected);
    }
}

TEST(ChineseLatinRun, CapitalHeightFallbacks) {
    // No capital or ascender: 9/10 of the large Chinese characters.
    const uint16_t zhong = cjk::CodeOfNational(0xA4A4);
    LatinRunLine chinese({{zhong, 0, 29, 29, 0}, {'o', 32, 19, 47, 0}, {zhong, 50, 29, 79, 0}});
    // The Chinese characters are 30 high, and 30 x 9/10 = 27; the 20 high 'o' does not pull the
    // result down.
    EXPECT_EQ(EstimateCapitalHeight(chinese.line, 0), 27);
    // Only x-height letters: 1.5 times their height.
    LatinRunLine letters({{'o', 0, 19, 15, 0}, {'e', 18, 19, 33, 0}});
    // Both letters are 20 high, and 20 x 1.5 = 30.
    EXPECT_EQ(EstimateCapitalHeight(letters.line, 0), 30);
    // Nothing to measure: the line's height.
    LatinRunLine marks({{'.', 0, 3, 3, 0}, {'-', 6, 12, 15, 9}});
    // Each mark is just 4 high, but together they reach from 0 to 12, so the line box is 13 high.
    EXPECT_EQ(EstimateCapitalHeight(marks.line, 0), 13);
}

TEST(ChineseLatinRun, WholePass) {
    // A turned line (flow 0, rotation 1): '.' '.' becomes ':'; a raised
    // comma becomes the apostrophe, GB A3AC -> A3A7.
    const uint16_t zhong = cjk::CodeOfNational(0xD6D0);
    // The dots share one height and lie side by side, as a colon's dots do once the text is
    // turned. The comma's top is level with its neighbours' top at 29, which makes it raised.
    LatinRunLine l({{zhong, 0, 29, 29, 0},
                    {'.', 32, 3, 35, 0},
                    {'.', 38, 3, 41, 0},
                    {zhong, 44, 29, 73, 0},
                    {cjk::CodeOfNational(0xA3AC), 76, 29, 81, 22},
                    {zhong, 84, 29, 113, 0}});
    // The state merely points into l, so l has to outlive it; the pass edits those nodes, and the
    // result is read from l.
    ChineseLineState state;
    state.tree = &l.tree;
    state.lineNode = l.line;
    state.flow = 0;
    state.rotation = 1;
    state.simplified = 1;
    PostProcessLatinRun(&state);
    // Six characters go in and five come out, because the two dots end as one node.
    EXPECT_EQ(l.Codes(), (std::vector<uint16_t>{zhong, ':', zhong, cjk::CodeOfNational(0xA3A7), zhong}));

    // Big5, upright: '.' ',' becomes ';' only on a turned line; the raised
    // full-width comma A141 becomes A1A6, a low one stays.
    const uint16_t big5Zhong = cjk::CodeOfNational(0xA4A4), comma = cjk::CodeOfNational(0xA141);
    for (const int rotation : {0, 1}) {
        SCOPED_TRACE(rotation);
        // Built anew for each rotation, since the pass changes the tree. The two full-width commas
        // are both 6 x 8, so just their position, 29 to 22 against 7 to 0, tells them apart.
        LatinRunLine b({{big5Zhong, 0, 29, 29, 0},
                        {'.', 32, 3, 35, 0},
                        {',', 38, 5, 41, 0},
                        {big5Zhong, 44, 29, 73, 0},
                        {comma, 76, 29, 81, 22},
                        {big5Zhong, 84, 29, 113, 0},
                        {comma, 116, 7, 121, 0}});
        ChineseLineState big5;
        big5.tree = &b.tree;
        big5.lineNode = b.line;
        big5.rotation = rotation;
        PostProcessLatinRun(&big5);
        std::vector<uint16_t> expected = {big5Zhong, ';', big5Zhong, cjk::CodeOfNational(0xA1A6), big5Zhong, comma};
        // Upright, '.' and ',' stay two characters, so seven codes are expected instead of six;
        // the commas come out the same under both rotations.
        if (rotation == 0) expected = {big5Zhong, '.', ',', big5Zhong, cjk::CodeOfNational(0xA1A6), big5Zhong, comma};
        EXPECT_EQ(b.Codes(), expected);
    }
}

}  // namespace
