// The statuses of the line-finding call and the tree it builds.
#include <gtest/gtest.h>

#include <cstring>

#include "base/bitmap_record.h"
#include "base/ocr_cancel.h"
#include "layout/da_analysis.h"
#include "layout/node_stats.h"
#include "layout/text_lines.h"
#include "linefind_fixture.h"
#include "testkit/page_render.h"
#include "testkit/text_render.h"

namespace {

using engine::BITMAPPTR;
using linefind_test::EngineImage;

testkit::GreyImage Blank(int w, int h) {
    testkit::GreyImage g;
    g.width = w;
    g.height = h;
    g.pixels.assign(static_cast<size_t>(w) * h, 255);
    return g;
}

// A page of `lines` printed lines of one sans font.
testkit::GreyImage LinesPage(int lines) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    testkit::PageComposer page(900, 60 + 60 * lines);
    for (int i = 0; i < lines; ++i) page.AddLine(font, "minimum height of lines", 40, 30, 70 + 60 * i);
    return page.Finish().grey;
}

struct BitmapOwner {
    BITMAPPTR record;
    ~BitmapOwner() { std::free(record.header); }
};

struct StatusCase {
    const char* name;
    int32_t expected;
};

TEST(LineFinderStatus, CallerProtocolTable) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVu Sans not installed";
    std::vector<uint8_t> tree(engine::kPageTreeBlockSize);
    std::vector<engine::LineBoxRecord> boxes(engine::kLineBoxCapacity);
    int32_t count = -1;
    EngineImage empty(Blank(300, 200));
    EngineImage twelve(LinesPage(12));

    // Size query for every non-CJK language: a block sized to the picture
    // (300 x 200: 1,024 + 3,750 nodes), the largest when there is no picture
    // or one of a quarter megapixel and more.
    BitmapOwner large;
    ASSERT_EQ(engine::BitmapCreate(&large.record, 700, 400, 1, 300, 300), 1);
    const int32_t fitted = engine::PageTreeBlockBytes(300, 200);
    EXPECT_EQ(engine::PageTreeNodeCapacity(300, 200), 4774u);
    EXPECT_EQ(engine::PageTreeNodeCapacity(700, 400), engine::kPageTreeNodeCount);
    EXPECT_EQ(engine::PageTreeNodeCapacity(1, 1), engine::kPageTreeFewestNodes);
    for (uint16_t language : {0, 7, 28}) {
        EXPECT_EQ(engine::GetLine_Skew(&empty.record, nullptr, 0, &count, nullptr, 512, language), fitted);
        EXPECT_EQ(engine::GetLine_Skew(&large.record, nullptr, 0, &count, nullptr, 512, language), 2365504);
        EXPECT_EQ(engine::GetLine_Skew(nullptr, nullptr, 0, &count, nullptr, 512, language), 2365504);
    }
    // A pending cancel wins over everything, the size query included, and is cleared.
    engine::OcrRequestCancel();
    EXPECT_EQ(engine::GetLine_Skew(&empty.record, nullptr, 0, &count, nullptr, 512, 0), -6);
    EXPECT_EQ(engine::GetLine_Skew(&empty.record, nullptr, 0, &count, nullptr, 512, 0), fitted);
    engine::OcrRequestCancel();
    EXPECT_EQ(engine::GetLine_Skew(&empty.record, tree.data(), 0, &count, boxes.data(), 512, 0), -6);

    // Not one bit per pixel.
    BitmapOwner grey8;
    ASSERT_EQ(engine::BitmapCreate(&grey8.record, 40, 30, 8, 300, 300), 1);
    EXPECT_EQ(engine::GetLine_Skew(&grey8.record, tree.data(), 0, &count, boxes.data(), 512, 0), -12);

    // Wider than 16-bit box coordinates: refused, not wrapped.
    BitmapOwner wide;
    ASSERT_EQ(engine::BitmapCreate(&wide.record, 40000, 2, 1, 300, 300), 1);
    EXPECT_EQ(engine::GetLine_Skew(&wide.record, tree.data(), 0, &count, boxes.data(), 512, 0), -1);

    // An empty page: success, no record, a tree without a group.
    count = -1;
    EXPECT_EQ(engine::GetLine_Skew(&empty.record, tree.data(), 0, &count, boxes.data(), 512, 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(reinterpret_cast<engine::LayoutTree*>(tree.data())->firstGroup, nullptr);

    // Twelve lines into room for twelve, then into room for five.
    EXPECT_EQ(engine::GetLine_Skew(&twelve.record, tree.data(), 0, &count, boxes.data(), 512, 0), 0);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(engine::GetLine_Skew(&twelve.record, tree.data(), 0, &count, boxes.data(), 5, 0), 0);
    EXPECT_EQ(count, 5);
    auto* t = reinterpret_cast<engine::LayoutTree*>(tree.data());
    ASSERT_NE(t->firstGroup, nullptr);
    int lineNodes = 0;
    engine::LayoutNode* last = nullptr;
    for (engine::LayoutNode* l = t->firstGroup->child; l; l = l->next) {
        ++lineNodes;
        last = l;
    }
    EXPECT_EQ(lineNodes, 5);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->child, nullptr) << "the line node of the last record has no characters";
    EXPECT_NE(t->firstGroup->child->child, nullptr);

    // CJK codes go to the CJK page layout seam, which asks for the largest block.
    EXPECT_EQ(engine::GetLine_Skew(&empty.record, nullptr, 0, &count, nullptr, 512, 2), 2365504);
    EXPECT_EQ(engine::GetLine_Skew(&empty.record, tree.data(), 0, &count, boxes.data(), 512, 2), -1);
}

TEST(LineFinderStatus, TreeMatchesTheBoxRecords) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVu Sans not installed";
    EngineImage page(LinesPage(4));
    const auto run = linefind_test::RunLineFinder(&page.record, 0);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.count, 4);
    const auto* t = reinterpret_cast<const engine::LayoutTree*>(run.tree.data());
    const int H = page.record.header->biHeight;
    int i = 0;
    for (engine::LayoutNode* l = t->firstGroup->child; l; l = l->next, ++i) {
        const auto& r = run.boxes[static_cast<size_t>(i)];
        EXPECT_EQ(l->box.left, r.left);
        EXPECT_EQ(l->box.right, r.right);
        EXPECT_EQ(H - 1 - l->box.top, r.top) << "line nodes count rows upward";
        EXPECT_EQ(H - 1 - l->box.bottom, r.bottom);
        EXPECT_GT(engine::NodeCharSize(l), 0);
        for (engine::LayoutNode* c = l->child; c; c = c->next) {
            EXPECT_GE(c->box.left, l->box.left);
            EXPECT_LE(c->box.right, l->box.right);
            if (c->next) {
                EXPECT_LE(c->box.left, c->next->box.left) << "characters in chain order";
            }
        }
    }
    EXPECT_EQ(i, 4);
    // Rows run top to bottom.
    for (size_t k = 1; k < run.boxes.size(); ++k) EXPECT_LT(run.boxes[k - 1].top, run.boxes[k].top);
}

}  // namespace

namespace {

// A row of letter-sized blocks standing on one baseline and, `gap` pixels
// after the last, a square dot of `dot` pixels a side on the baseline: the
// full stop that ends a paragraph.
constexpr int kDotRowBlocks = 16;
constexpr int kDotRowLastRight = 20 + (kDotRowBlocks - 1) * 18 + 12;

testkit::GreyImage RowEndingInDot(int dot, int gap) {
    testkit::GreyImage g = Blank(420, 60);
    auto fill = [&g](int left, int top, int right, int bottom) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) g.pixels[static_cast<size_t>(y) * g.width + x] = 0;
    };
    constexpr int kBaseline = 40;
    for (int i = 0, x = 20; i < kDotRowBlocks; ++i, x += 18)
        fill(x, kBaseline - (i % 3 == 0 ? 21 : 14), x + 12, kBaseline);
    fill(kDotRowLastRight + gap, kBaseline - dot + 1, kDotRowLastRight + gap + dot - 1, kBaseline);
    return g;
}

TEST(LineFinderStatus, LineReachesOverItsFinalDot) {
    // The recogniser reads only inside the line's box: the full stop after
    // the last letter, a speck to the component finder when it is a few
    // pixels a side, must be inside it. A lone pixel, or a dot further than
    // a letter gap, stays out. The page analysis rebuilds its boxes from the
    // lines' characters, so its group must reach over the dot as well.
    struct DotCase {
        int side, gap;
        bool reached;
    };
    for (const DotCase& c :
         {DotCase{3, 6, true}, DotCase{2, 4, true}, DotCase{4, 6, true}, DotCase{1, 6, false}, DotCase{3, 24, false}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " gap " << c.gap);
        EngineImage page(RowEndingInDot(c.side, c.gap));
        const auto run = linefind_test::RunLineFinder(&page.record, 0);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.count, 1);
        const int expectedRight = c.reached ? kDotRowLastRight + c.gap + c.side - 1 : kDotRowLastRight;
        EXPECT_EQ(run.boxes[0].right, expectedRight);
        EngineImage analysed(RowEndingInDot(c.side, c.gap));
        engine::DaResult result{};
        ASSERT_EQ(engine::DaAnalysis_Conn(&analysed.record, &result, 1, 5), 0);
        ASSERT_EQ(result.groupCount, 1);
        EXPECT_EQ(result.groups[0].right, expectedRight);
        engine::DaFreeData(&result);
    }
}

}  // namespace
