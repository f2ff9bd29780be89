/*
 * Renders whole pages with a real font, runs GetLayout on them and compares the resulting groups,
 * in list order, with the boxes recorded while rendering. Each page plan is one test case, and its
 * order list names the rendered blocks that make up each expected group.
 */
#include <gtest/gtest.h>

#include "base/node_box_geometry.h"
#include "base/tests/tree_fixture.h"
#include "layout/layout_stage.h"
#include "layout/tests/rendered_layout.h"

namespace {

using namespace engine;
using renderedlayout::LayoutPages;
using renderedlayout::PagePlan;
using renderedlayout::RenderPage;

class RenderedLayoutTest : public ::testing::TestWithParam<PagePlan> {};

TEST_P(RenderedLayoutTest, GroupsComeOutInReadingOrder) {
    const PagePlan& pagePlan = GetParam();
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    // Without the font there is nothing to compare, so the case is skipped and not failed.
    if (font.empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    testtree::PageTree page(16384);
    const renderedlayout::RenderedPage rendered = RenderPage(pagePlan, &page.tree, font);
    tagBITMAPINFOHEADER header{};
    header.biWidth = pagePlan.width;
    header.biHeight = pagePlan.height;
    BITMAPPTR image;
    image.header = &header;
    ASSERT_EQ(GetLayout(&page.tree, 5, image), 0);
    testtree::CheckTree(page.tree);
    EXPECT_EQ(page.tree.charCount, rendered.chars) << pagePlan.name << ": no text released";
    std::vector<BoxRect> got;
    for (LayoutNode* g = page.tree.firstGroup; g; g = g->next) {
        // Tree rows count upwards and image rows downwards: at height 1000, row 899 becomes 100.
        // Afterwards top is the smaller value.
        BoxRect b = g->box;  // back to image rows
        const int16_t top = static_cast<int16_t>(pagePlan.height - 1 - b.top);
        b.bottom = static_cast<int16_t>(pagePlan.height - 1 - b.bottom);
        b.top = top;
        got.push_back(b);
    }
    ASSERT_EQ(got.size(), pagePlan.order.size()) << pagePlan.name;
    for (size_t i = 0; i < got.size(); ++i) {
        // The expected box is the union of the named blocks, so each order entry needs at least
        // one id.
        BoxRect want = rendered.truth[pagePlan.order[i].front()];
        for (int id : pagePlan.order[i]) {
            const BoxRect& t = rendered.truth[id];
            want.left = std::min(want.left, t.left);
            want.right = std::max(want.right, t.right);
            want.top = std::min(want.top, t.top);
            want.bottom = std::max(want.bottom, t.bottom);
        }
        EXPECT_GE(renderedlayout::BoxIoU(got[i], want), 0.8)
            << pagePlan.name << " group " << i << ": " << testtree::BoxText(got[i]) << " want "
            << testtree::BoxText(want);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderedLayoutTest, ::testing::ValuesIn(LayoutPages()));

}  // namespace
