/*
 * Runs the noise removal on small layout trees and checks which characters and lines survive. Each
 * test hangs lines of plain boxes under one group, calls the removal on the tree and reads back
 * the widths of the characters still there, so the expected lists name the survivors by width.
 * Nothing is drawn into the 400 x 40 image: the noise exists only as boxes in the tree.
 */
#include "base/image/noise_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/image/image_tools.h"

namespace {

using namespace engine;

// w x h box whose bottom-left corner is (x, y) in stored rows.
BoxRect At(int x, int y, int w, int h) {
    // The fields run left, top, right, bottom, and the edges are inclusive: At(10, 5, 10, 10)
    // covers columns 10 to 19 and rows 5 to 14.
    return BoxRect{int16_t(x), int16_t(y + h - 1), int16_t(x + w - 1), int16_t(y)};
}

class NoiseTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CCNodeTree::Init(&m_tree, 500, 500), 1);
        ASSERT_EQ(m_image.Create(400, 40, 1), 1);
        m_group = CCNodeTree::InsertGroup(&m_tree, nullptr, nullptr, BoxRect{}, 0);
    }
    void TearDown() override { CCNodeTree::Free(&m_tree); }

    // Appends the line after the group's last one and chains the characters in the order given, so
    // that Widths() can be compared with the list in the test. The default box covers the whole
    // image.
    LayoutNode* Line(const std::vector<BoxRect>& chars, BoxRect box = BoxRect{0, 39, 399, 0}) {
        LayoutNode* last = m_group->child;
        while (last != nullptr && last->next != nullptr) last = last->next;
        LayoutNode* line = CCNodeTree::InsertLine(&m_tree, m_group, last, nullptr, box, 0);
        LayoutNode* prev = nullptr;
        for (const BoxRect& b : chars) prev = CCNodeTree::InsertChar(&m_tree, line, prev, nullptr, b, 0);
        return line;
    }
    // Widths of the characters left in the tree, line by line.
    std::vector<int> Widths() const {
        std::vector<int> out;
        for (const LayoutNode* g = m_tree.firstGroup; g; g = g->next) {
            for (const LayoutNode* l = g->child; l; l = l->next) {
                for (const LayoutNode* c = l->child; c; c = c->next) out.push_back(c->box.right - c->box.left + 1);
            }
        }
        return out;
    }

    CCNodeTree m_tree{};
    CHDBitmap m_image;
    LayoutNode* m_group = nullptr;
};

// Nine 10 x 10 characters and a stroke in an image 40 rows high.
std::vector<BoxRect> LineWithStroke(int strokeHeight) {
    std::vector<BoxRect> chars;
    for (int i = 0; i < 9; ++i) chars.push_back(At(10 + 12 * i, 5, 10, 10));
    chars.push_back(At(150, 5, 100, strokeHeight));
    return chars;
}

TEST_F(NoiseTree, LongStrokesGoUnlessThickInStrokeMode) {
    struct Case {
        const char* reason;
        int strokeHeight;
        uint16_t mode;
        size_t left;
    } cases[] = {
        {"100 x 12, line mode", 12, 0, 9},
        {"100 x 12, Arabic mode keeps it", 12, kModeWordArabic, 10},
        {"100 x 4, Arabic mode", 4, kModeWordArabic, 9},
        {"100 x 12, Arabic word with option bits is the line mode", 12, 0x1D05, 9},
    };
    for (const Case& c : cases) {
        // Removal changes the tree, so each case starts from a new one. The old tree is freed
        // first because SetUp() initialises m_tree again and replaces m_group.
        TearDown();
        SetUp();
        Line(LineWithStroke(c.strokeHeight));
        CImageTools tools(&m_image);
        ASSERT_TRUE(tools.RemoveNoiseForMode(&m_tree, 0, 0, 0, c.mode));
        EXPECT_EQ(Widths().size(), c.left) << c.reason;
    }
}

TEST_F(NoiseTree, SpecksBordersAndSpeckOnlyLines) {
    // The 2 x 2 speck goes and the 2 x 3 stays. Of the two 4 x 40 bars only the one at column 2
    // goes, so position decides as well as shape.
    Line({At(5, 5, 2, 2), At(20, 5, 2, 3), At(30, 5, 10, 10), At(2, 0, 4, 40), At(200, 0, 4, 40)});
    Line({At(5, 5, 1, 1), At(9, 5, 2, 2)});
    LayoutNode* emptyLine = Line({});
    (void)emptyLine;
    CRemoveNoiseFilter filter(&m_image);
    filter.RemoveLineNoise(&m_tree);
    EXPECT_EQ(Widths(), (std::vector<int>{2, 10, 4})) << "speck and left border gone; the middle bar stays";
    EXPECT_EQ(CCNodeTree::LineCount(&m_tree), 2) << "the speck-only line goes, an empty line is passed over";
}

TEST_F(NoiseTree, SpeckModeGradesItsSpeckSize) {
    std::vector<BoxRect> chars;
    // These 4 x 4 boxes show the grading: with a limit of 2 x 2 they would all remain in the list
    // beside the 12.
    for (int i = 0; i < 30; ++i) chars.push_back(At(6 * i, 10, 4, 4));
    for (int i = 0; i < 5; ++i) chars.push_back(At(6 * i, 20, 1, 1));
    chars.push_back(At(300, 5, 12, 20));
    Line(chars);
    CImageTools tools(&m_image);
    tools.RemoveNoiseForMode(&m_tree, 0, 0, 0, kModeWordThai);
    EXPECT_EQ(Widths(), (std::vector<int>{12})) << "30 small over 5 tiny: speck size 5";
}

TEST_F(NoiseTree, OutsizedAndPageSizedCharacters) {
    Line({At(0, 0, 301, 20), At(5, 5, 20, 20), At(40, 5, 1, 20)});
    // The box of this line is only 9 rows high; its 20 x 9 character must go although the 20 x 20
    // one above stays.
    Line({At(5, 5, 20, 9)}, At(0, 0, 400, 9));
    CRemoveNoiseFilter filter(&m_image);
    filter.RemoveOutsizedChars(&m_tree);
    EXPECT_EQ(Widths(), (std::vector<int>{20}));
    EXPECT_EQ(CCNodeTree::LineCount(&m_tree), 1) << "the 9-pixel-high line went with its characters";

    Line({At(0, 0, 380, 39)});
    filter.RemovePageSizedChars(&m_tree);
    EXPECT_EQ(Widths(), (std::vector<int>{20}));
    EXPECT_EQ(CCNodeTree::LineCount(&m_tree), 2) << "a line emptied here stays";
}

TEST_F(NoiseTree, WindowFilterGrowsUntilTheTreeIsSmall) {
    std::vector<BoxRect> chars;
    // Squares with sides 1 to 7, all inside the image. Sides 1 and 2 occur 86 times each, so 428
    // of the 600 squares remain once both are gone.
    for (int i = 0; i < 600; ++i) chars.push_back(At(i % 390, i % 30, 1 + i % 7, 1 + i % 7));
    chars.push_back(At(0, 0, 200, 5));  // thinner than 1:20
    Line(chars);
    CRemoveNoiseFilter filter(&m_image);
    EXPECT_EQ(filter.Filter(&m_tree), 1);
    EXPECT_LE(m_tree.live, static_cast<int32_t>(m_tree.growth));
    for (int w : Widths()) EXPECT_GT(w, 2);

    TearDown();
    SetUp();
    Line({At(0, 0, 2, 2), At(5, 5, 3, 3), At(10, 0, 60, 3)});
    filter.Filter(&m_tree);
    EXPECT_EQ(Widths(), (std::vector<int>{3})) << "one 2 x 2 window pass only; 60 x 3 is thinner than 1:20";
}

}  // namespace
