// The CJK line finder's entry, its connected components and noise filter,
// and whole pages drawn by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "base/node_ops.h"
#include "cjk_bit_page.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/tests/grouping_tree_kit.h"

namespace {

using cjk_test::BitPage;
using cjk_test::FindLines;
using engine::BoxRect;
using engine::LayoutNode;
using engine::LayoutTree;
using engine::LineBoxRecord;
namespace cjk = engine::cjk;

// Rows of `n` squares `size` pixels wide, `pitch` apart, from (left, top).
void DrawRow(BitPage& page, int left, int top, int n, int size, int pitch) {
    for (int i = 0; i < n; ++i) page.Fill(left + i * pitch, top, size, size);
}

// A grid of 30-pixel squares: 6 across with 4-pixel gaps, 4 down with
// 20-pixel gaps. Read across it holds 4 rows, read down 6 columns.
void DrawGrid(BitPage& page) {
    for (int r = 0; r < 4; ++r) DrawRow(page, 100, 100 + 50 * r, 6, 30, 34);
}

TEST(CjkEntry, SizeQueryAndMissingImage) {
    BitPage page(64, 64);
    for (int32_t flow : {0, 1, 16, 17, 32, 33, 7})
        EXPECT_EQ(cjk::FindTextLinesCJK(&page.image, nullptr, flow, nullptr, nullptr, 512), 2365504) << flow;
    std::vector<uint8_t> block(cjk::kCjkWorkAreaSize);
    int32_t count = 0;
    EXPECT_EQ(cjk::FindTextLinesCJK(nullptr, block.data(), 0, &count, nullptr, 512), -1);
    engine::BITMAPPTR noHeader{};
    EXPECT_EQ(cjk::FindTextLinesCJK(&noHeader, nullptr, 0, &count, nullptr, 512), -1);
}

// Pages the finder refuses leave the work area and the outputs untouched.
TEST(CjkEntry, UnreadablePagesAreRefusedBeforeTheWorkArea) {
    struct Case {
        const char* what;
        int width, height, bitCount;
    };
    for (const Case& c :
         {Case{"8 bits a pixel", 64, 64, 8}, Case{"32,768 wide", 32768, 1, 1}, Case{"32,768 high", 1, 32768, 1},
          Case{"no rows", 64, 0, 1}, Case{"top-down rows", 64, -64, 1}}) {
        BitPage page(8, 8);
        page.header.biWidth = c.width;
        page.header.biHeight = c.height;
        page.header.biBitCount = static_cast<uint16_t>(c.bitCount);
        std::vector<uint8_t> block(cjk::kCjkWorkAreaSize, 0xAB);
        LineBoxRecord box{-9, -9, -9, -9};
        int32_t count = -7;
        EXPECT_EQ(cjk::FindTextLinesCJK(&page.image, block.data(), 16, &count, &box, 1), -1) << c.what;
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0xAB; })) << c.what;
        EXPECT_EQ(count, -7) << c.what;
        EXPECT_EQ(box.left, -9) << c.what;
    }
}

TEST(CjkEntry, BlankAndSpeckPagesHaveNoLines) {
    BitPage blank(700, 300);
    auto r = FindLines(blank, 0);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.count, -7);
    EXPECT_EQ(r.tree()->nodes, nullptr);

    BitPage specks(700, 300);
    for (int i = 0; i < 40; ++i) specks.Fill(10 + 15 * i, 20 + (i % 7) * 30, 1 + i % 2, 1 + (i / 2) % 2);
    specks.Fill(5, 298, 2, 2);  // a speck on the last row survives the scan, not the filter
    r = FindLines(specks, 16);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.tree()->nodes, nullptr);
}

TEST(CjkEntry, TheCountCapsTheBoxes) {
    BitPage page(700, 400);
    DrawGrid(page);
    auto all = FindLines(page, 16);
    ASSERT_EQ(all.status, 0);
    EXPECT_EQ(all.count, 4);

    for (int32_t max : {1, 0, -3}) {
        auto r = FindLines(page, 16, max);
        ASSERT_EQ(r.status, 0) << max;
        EXPECT_EQ(r.count, std::max(max, 0)) << max;
        EXPECT_EQ(r.boxes[static_cast<size_t>(std::max(max, 0))].left, -9) << max;
        if (max == 1) {
            EXPECT_EQ(r.boxes[0].top, all.boxes[0].top);
        } else {
            EXPECT_EQ(r.boxes[0].left, -9) << "no box written for a count of " << max;
        }
    }
}

// The flow word: 16 reads rows, 32 columns (the page turned whole, the group
// marked 1001), 0 decides each character from its gaps, 1 (Korean) votes
// the whole page one way; the Korean bit changes nothing for a given flow.
TEST(CjkEntry, FlowsReadTheGridAsDocumented) {
    struct Case {
        int32_t flow;
        int lines;
        uint16_t lineFlow;
        int32_t mark;
    };
    const LineBoxRecord row0{100, 100, 100 + 5 * 34 + 29, 129};
    const LineBoxRecord column0{270, 100, 299, 100 + 3 * 50 + 29};
    for (const Case& c : {Case{16, 4, engine::kFlowHorizontal, 1002}, Case{17, 4, engine::kFlowHorizontal, 1002},
                          Case{32, 6, engine::kFlowVertical, 1001}, Case{33, 6, engine::kFlowVertical, 1001},
                          Case{0, 4, engine::kFlowHorizontal, 1002}, Case{1, 4, engine::kFlowHorizontal, 1002}}) {
        BitPage page(700, 400);
        DrawGrid(page);
        auto r = FindLines(page, c.flow);
        ASSERT_EQ(r.status, 0) << c.flow;
        ASSERT_EQ(r.count, c.lines) << c.flow;
        const LineBoxRecord& first = r.boxes[0];
        const LineBoxRecord want = c.lines == 4 ? row0 : column0;
        EXPECT_EQ(std::tie(first.left, first.top, first.right, first.bottom),
                  std::tie(want.left, want.top, want.right, want.bottom))
            << c.flow;
        LayoutTree* tree = r.tree();
        EXPECT_TRUE(grouping_kit::TreeIsConsistent(*tree));
        EXPECT_TRUE(grouping_kit::LinesAreTight(*tree));
        EXPECT_EQ(tree->firstGroup->mark, c.mark) << c.flow;
        for (LayoutNode* line = tree->firstGroup->child; line; line = line->next) {
            EXPECT_EQ(engine::NodeFlowOrient(line), c.lineFlow) << c.flow;
            EXPECT_EQ(engine::CountChildren(line), c.lines == 4 ? 6u : 4u) << c.flow;
            for (LayoutNode* ch = line->child; ch; ch = ch->next) EXPECT_EQ(engine::NodeFlowOrient(ch), c.lineFlow);
        }
        // Columns come right to left, rows top down.
        for (int i = 1; i < r.count; ++i) {
            if (c.lines == 4) {
                EXPECT_GT(r.boxes[i].top, r.boxes[i - 1].top);
            } else {
                EXPECT_LT(r.boxes[i].right, r.boxes[i - 1].right);
            }
        }
    }
}

// A grid of rows with a column of characters beside it: automatic flow
// reads the rows across and the column down; with the Korean bit the page
// takes the majority's orientation and the column's characters stand alone.
TEST(CjkEntry, AutomaticFlowDecidesEachCharacterKoreanVotesThePage) {
    for (int32_t flow : {0, 1}) {
        BitPage page(700, 400);
        DrawGrid(page);
        for (int i = 0; i < 6; ++i) page.Fill(560, 60 + 34 * i, 30, 30);
        auto r = FindLines(page, flow);
        ASSERT_EQ(r.status, 0) << flow;
        int vertical = 0;
        for (LayoutNode* line = r.tree()->firstGroup->child; line; line = line->next)
            vertical += engine::NodeFlowOrient(line) == engine::kFlowVertical;
        EXPECT_EQ(r.count, flow == 0 ? 5 : 10) << flow;
        EXPECT_EQ(vertical, flow == 0 ? 1 : 0) << flow;
    }
}

// With automatic flow a page of columns (characters close above and below,
// far apart across) is read down, with the characters turned.
TEST(CjkEntry, AutomaticFlowFindsColumns) {
    BitPage page(700, 500);
    for (int col = 0; col < 3; ++col)
        for (int i = 0; i < 8; ++i) page.Fill(500 - 80 * col, 40 + 34 * i, 30, 30);
    auto r = FindLines(page, 0);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 3);
    for (int col = 0; col < 3; ++col) {
        const LineBoxRecord& b = r.boxes[static_cast<size_t>(col)];
        EXPECT_EQ(b.left, 500 - 80 * col);
        EXPECT_EQ(b.right, 529 - 80 * col);
        EXPECT_EQ(b.top, 40);
        EXPECT_EQ(b.bottom, 40 + 7 * 34 + 29);
    }
    for (LayoutNode* line = r.tree()->firstGroup->child; line; line = line->next) {
        EXPECT_EQ(engine::NodeFlowOrient(line), engine::kFlowVertical);
        for (LayoutNode* c = line->child; c; c = c->next) EXPECT_EQ(engine::NodeFlowOrient(c), engine::kFlowVertical);
    }
}

// Large characters: the merge limits of a 300 x 400 character (100 x 400 =
// 40,000) do not fit 16 bits; a stroke split off beside each character is
// still joined to it.
TEST(CjkEntry, BrokenLargeCharactersMerge) {
    BitPage page(2400, 650);
    for (int i = 0; i < 5; ++i) {
        const int left = 40 + 420 * i;
        page.Fill(left, 100, 300, 400);
        page.Fill(left + 320, 100, 36, 400);
    }
    auto r = FindLines(page, 0);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 1);
    LayoutNode* line = r.tree()->firstGroup->child;
    ASSERT_EQ(engine::CountChildren(line), 5u);
    for (LayoutNode* c = line->child; c; c = c->next) EXPECT_EQ(engine::NodeWidth(c), 356);
    // With the Korean bit nothing is merged.
    auto korean = FindLines(page, 1);
    ASSERT_EQ(korean.status, 0);
    EXPECT_EQ(korean.tree()->charCount, 10);
}

// ---- Components ----

// A work area with its tree, as the entry sets it up.
struct Work {
    std::vector<uint8_t> block = std::vector<uint8_t>(cjk::kCjkWorkAreaSize);
    LayoutTree* tree = reinterpret_cast<LayoutTree*>(block.data());
    Work() { LayoutTree::Init(engine::PageTreeNodes(block.data()), tree, 16384, 16384, 100); }
};

struct Comp {
    int left, top, right, bottom;  // rows counted from the top
    int ink;
    bool operator<(const Comp& o) const {
        return std::tie(left, top, right, bottom, ink) < std::tie(o.left, o.top, o.right, o.bottom, o.ink);
    }
    bool operator==(const Comp& o) const {
        return std::tie(left, top, right, bottom, ink) == std::tie(o.left, o.top, o.right, o.bottom, o.ink);
    }
};

std::vector<Comp> TreeComponents(const LayoutTree& tree, int height) {
    std::vector<Comp> out;
    for (const LayoutNode* g = tree.firstGroup; g; g = g->next)
        for (const LayoutNode* l = g->child; l; l = l->next)
            for (const LayoutNode* c = l->child; c; c = c->next)
                out.push_back(
                    Comp{c->box.left, height - 1 - c->box.top, c->box.right, height - 1 - c->box.bottom, c->mark});
    std::sort(out.begin(), out.end());
    return out;
}

// 8-connected flood fill; components of at most 3 x 3 pixels that do not
// reach the top row (the last row in memory) are specks.
std::vector<Comp> FloodComponents(const BitPage& page) {
    std::vector<Comp> out;
    std::vector<uint8_t> seen(static_cast<size_t>(page.width) * page.height, 0);
    for (int y0 = 0; y0 < page.height; ++y0)
        for (int x0 = 0; x0 < page.width; ++x0) {
            if (!page.Ink(x0, y0) || seen[static_cast<size_t>(y0) * page.width + x0]) continue;
            Comp c{x0, y0, x0, y0, 0};
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            seen[static_cast<size_t>(y0) * page.width + x0] = 1;
            while (!stack.empty()) {
                auto [x, y] = stack.back();
                stack.pop_back();
                ++c.ink;
                c.left = std::min(c.left, x), c.right = std::max(c.right, x);
                c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= page.width || ny >= page.height) continue;
                        const size_t k = static_cast<size_t>(ny) * page.width + nx;
                        if (seen[k] || !page.Ink(nx, ny)) continue;
                        seen[k] = 1;
                        stack.emplace_back(nx, ny);
                    }
            }
            const bool speck = c.right - c.left < 3 && c.bottom - c.top < 3 && c.top > 0;
            if (!speck) out.push_back(c);
        }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CjkComponents, MatchAFloodFillOnRandomPages) {
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        const int w = 17 + round * 23, h = 9 + round * 11;
        BitPage page(w, h);
        const int density = 8 + round * 3;  // percent
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::uniform_int_distribution<int>(0, 99)(rng) < density) page.Set(x, y);
        // Byte-wide runs and bars, taken whole by the scan.
        page.Fill(0, h / 2, w, 1);
        page.Fill(w / 3, 0, 9, h / 3);
        Work work;
        ASSERT_EQ(cjk::FindConnectedComponentsCJK(work.tree, page.image), 1);
        EXPECT_TRUE(grouping_kit::TreeIsConsistent(*work.tree));
        EXPECT_EQ(TreeComponents(*work.tree, h), FloodComponents(page)) << "round " << round;
    }
}

TEST(CjkComponents, MergesSpecksAndOrder) {
    BitPage page(40, 20);  // rows counted from the top; memory holds them bottom-up
    page.Set(3, 3);        // touches (4, 4) at a corner only
    page.Set(4, 4);
    page.Fill(4, 5, 4, 1);
    page.Fill(30, 12, 4, 1);  // a 4 x 1 dash survives the scan
    page.Fill(30, 5, 3, 3);   // a 3 x 3 speck ends before the last row in memory
    page.Fill(35, 0, 2, 2);   // a 2 x 2 speck on the last row in memory survives the scan
    // Two strokes rising to meet at row 11; the right one starts two rows
    // lower, so it began first in memory and keeps its node.
    for (int i = 0; i < 6; ++i) page.Set(10 + i, 16 - i), page.Set(21 - i, 16 - i);
    page.Set(22, 17);
    page.Set(23, 18);
    Work work;
    ASSERT_EQ(cjk::FindConnectedComponentsCJK(work.tree, page.image), 1);
    const std::vector<Comp> want = {{3, 3, 7, 5, 6}, {10, 11, 23, 18, 14}, {30, 12, 33, 12, 4}, {35, 0, 36, 1, 4}};
    EXPECT_EQ(TreeComponents(*work.tree, 20), want);
    // The page line spans the page; characters stand in the order their
    // components began.
    LayoutNode* line = work.tree->firstGroup->child;
    EXPECT_EQ(line->box.left, 0);
    EXPECT_EQ(line->box.bottom, 0);
    EXPECT_EQ(line->box.right, 39);
    EXPECT_EQ(line->box.top, 19);
    std::vector<int> lefts;
    for (LayoutNode* c = line->child; c; c = c->next) lefts.push_back(c->box.left);
    EXPECT_EQ(lefts, (std::vector<int>{10, 30, 3, 35}));
    EXPECT_TRUE(grouping_kit::TreeIsConsistent(*work.tree));
}

// More pieces than the pool holds: a line of characters at the foot of the
// page (met first in memory) and 40,000 dashes above it. The runs that find
// no node are dropped, nothing is written out of place, and the tree stays
// whole through the phases, which drop the dashes and keep the line.
TEST(CjkComponents, AFieldBeyondThePool) {
    BitPage page(1200, 600);
    DrawRow(page, 40, 520, 10, 36, 40);
    for (int y = 0; y < 400; y += 2)
        for (int x = 0; x + 4 <= 1200; x += 6) page.Fill(x, y, 4, 1);
    Work work;
    ASSERT_EQ(cjk::FindConnectedComponentsCJK(work.tree, page.image), 1);
    EXPECT_TRUE(grouping_kit::TreeIsConsistent(*work.tree));
    EXPECT_EQ(work.tree->live, 16384);
    cjk::FilterNoiseComponentsCJK(1200, 600, work.tree);
    EXPECT_TRUE(grouping_kit::TreeIsConsistent(*work.tree));

    auto r = FindLines(page, 16);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.boxes[0].left, 40);
    EXPECT_EQ(r.boxes[0].top, 520);
    EXPECT_TRUE(grouping_kit::TreeIsConsistent(*r.tree()));
    EXPECT_TRUE(grouping_kit::LinesAreTight(*r.tree()));
}

// ---- Noise filter ----

TEST(CjkNoise, FilterTable) {
    struct Case {
        const char* what;
        int w, h;
        bool kept;
    };
    // Beside twenty 30 x 30 characters on a 1200 x 900 page (S is the larger
    // of the mean width and height, the tested character included).
    const Case cases[] = {
        {"2 x 2", 2, 2, false},
        {"3 x 2", 3, 2, true},
        {"151 x 10 rule", 151, 10, false},
        {"150 x 10", 150, 10, true},
        {"14 x 151 bar", 14, 151, false},
        {"15 x 151", 15, 151, true},
        {"24 x 251", 24, 251, false},
        {"25 x 251", 25, 251, true},
        {"81 x 4 (20:1)", 81, 4, false},
        {"80 x 3", 80, 3, true},
        {"804 x 134 (6:1, longer over 5S, shorter over 2S)", 804, 134, false},
        {"804 x 130 (shorter under 2S)", 804, 130, true},
        {"401 x 301 (a third of the page)", 401, 301, false},
        {"400 x 301", 400, 301, true},
    };
    for (const Case& c : cases) {
        grouping_kit::TreeKit kit;
        LayoutNode* g = kit.Group();
        std::vector<BoxRect> chars;
        for (int i = 0; i < 20; ++i) chars.push_back(grouping_kit::NodeBox(10 + 40 * i, 800, 30, 30));
        chars.push_back(grouping_kit::NodeBox(20, 100, c.w, c.h));
        kit.Line(g, chars);
        cjk::FilterNoiseComponentsCJK(1200, 900, &kit.tree);
        EXPECT_EQ(kit.tree.charCount, c.kept ? 21 : 20) << c.what;
        EXPECT_TRUE(grouping_kit::TreeIsConsistent(kit.tree));
    }
    // The page-sized rule needs a page 1000 wide.
    grouping_kit::TreeKit kit;
    kit.Line(kit.Group(), {grouping_kit::NodeBox(0, 0, 400, 400), grouping_kit::NodeBox(500, 0, 30, 30)});
    cjk::FilterNoiseComponentsCJK(999, 900, &kit.tree);
    EXPECT_EQ(kit.tree.charCount, 2);
    // A line of specks only goes with its group.
    grouping_kit::TreeKit specks;
    specks.Line(specks.Group(), {grouping_kit::NodeBox(0, 0, 2, 2), grouping_kit::NodeBox(9, 0, 1, 2)});
    cjk::FilterNoiseComponentsCJK(999, 900, &specks.tree);
    EXPECT_EQ(specks.tree.firstGroup, nullptr);
    EXPECT_TRUE(grouping_kit::TreeIsConsistent(specks.tree, false));
}

}  // namespace
