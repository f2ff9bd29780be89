/*
 * Runs the layout passes over random pages and checks that the tables and the tree stay
 * consistent, without expecting an exact layout. One test goes through the whole stage by Layout;
 * the other two build the tables with Prepare, run the passes listed by Passes with a table check
 * after each, and call WriteBackColumns before they check the tree. Each test draws from one
 * generator with a fixed seed that runs on through its rounds, so a failing round can be repeated
 * only by replaying the rounds before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "layout/group_ops.h"
#include "layout/layout_stage.h"
#include "layout/tests/layout_fixture.h"

namespace {

using namespace engine;
using layouttest::CheckTables;
using layouttest::LayoutPage;

// A random page: blocks of random size, place, line count and flow, some of
// them large type, overlapping or not.
void RandomPage(LayoutPage& p, std::mt19937& rng) {
    // Plain remainders of mt19937 output give the same pages with every standard library, which
    // the standard distributions do not promise.
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
        const int size = 8 + static_cast<int>(rng() % 40);
        const int lines = 1 + static_cast<int>(rng() % 8);
        const int width = size + static_cast<int>(rng() % 700);
        const int left = static_cast<int>(rng() % 1100);
        // Line height plus half a size between lines. The largest case is 8 lines of size 47: 376
        // + 7 * 23 = 537.
        const int height = lines * size + (lines - 1) * (size / 2);
        // Rows grow upwards, so a top of at least height keeps the bottom edge on the page. With
        // height at most 537 the divisor stays positive, and top ends in height..1589.
        const int top = height + static_cast<int>(rng() % (1590 - height));
        const uint16_t flow = rng() % 5 == 0 ? kFlowVertical : kFlowHorizontal;
        LayoutNode* g = p.Block({left, top, width, lines, size, flow});
        // One block in four gets a line gap that need not fit its real spacing.
        if (rng() % 4 == 0) lineGap(g) = static_cast<uint16_t>(rng() % 60);
    }
}

using Pass = std::function<void(LayoutPage&)>;

// The order of the list matters, because the tests run it front to back. Each name becomes the
// label of the table check that follows its pass.
std::vector<std::pair<const char*, Pass>> Passes() {
    return {
        {"JoinColumnsAlongLines",
         [](LayoutPage& p) {
             JoinColumnsAlongLines(&p.page.tree, 20, p.regions, &p.regionCount, p.columns, &p.columnCount, nullptr);
         }},
        {"SplitColumnsByOverlap",
         [](LayoutPage& p) {
             // Region entries count from 1, so the loop includes regionCount itself.
             for (int32_t i = 1; i <= p.regionCount; ++i) {
                 SplitColumnsByOverlap(&p.page.tree, &p.regions[i], nullptr, p.columns, &p.columnCount);
             }
         }},
        {"MergeStackedRegions",
         [](LayoutPage& p) {
             MergeStackedRegions(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount);
         }},
        {"SplitLayoutRegions",
         [](LayoutPage& p) { SplitLayoutRegions(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount); }},
        {"AttachLargeGroups",
         [](LayoutPage& p) {
             AttachLargeGroups(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount, p.W, p.H);
         }},
        {"MergeSideRegions",
         [](LayoutPage& p) { MergeSideRegions(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount); }},
        {"OrderLayout",
         [](LayoutPage& p) {
             OrderLayout(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount, p.W, p.H);
         }},
        {"PruneLayout", [](LayoutPage& p) { PruneLayout(&p.page.tree, p.regions, p.regionCount); }},
        {"JoinStrayGroups", [](LayoutPage& p) { JoinStrayGroups(&p.page.tree, p.regions, p.regionCount); }},
        {"AbsorbContainedRegions",
         [](LayoutPage& p) {
             AbsorbContainedRegions(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount);
         }},
        {"MergeAlignedRegions",
         [](LayoutPage& p) {
             MergeAlignedRegions(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount, p.W, p.H);
         }},
        {"AttachStrayGroups",
         [](LayoutPage& p) { AttachStrayGroups(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount); }},
    };
}

// The three calls must keep this order. They share only the page, so sizes and sorting reach
// BuildLayoutTables through the tree, and whatever is left in a and b is dropped.
void Prepare(LayoutPage& p) {
    int16_t a = 20, b = 20;
    ClassifyGroupSizes(&p.page.tree, &a, &b, 5);
    SortGroupsByPageTop(&p.page.tree, p.W, p.H);
    BuildLayoutTables(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount, 5);
}

TEST(LayoutFuzzTest, RandomPagesThroughTheWholeStage) {
    std::mt19937 rng(20);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LayoutPage p;
        RandomPage(p, rng);
        const int chars = p.page.tree.charCount;
        ASSERT_EQ(p.Layout(static_cast<int16_t>(rng() % 30)), 0);
        testtree::CheckTree(p.page.tree);
        // Passes may release text but must not add any, hence an upper bound and not equality.
        EXPECT_LE(p.page.tree.charCount, chars);
        // A fatal failure inside a helper returns from the helper alone, so the test has to stop
        // itself before it goes on with a broken page.
        if (HasFatalFailure()) return;
    }
}

TEST(LayoutFuzzTest, EveryPassKeepsTheTableInvariants) {
    std::mt19937 rng(21);
    const auto passes = Passes();
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LayoutPage p;
        RandomPage(p, rng);
        Prepare(p);
        CheckTables(p, "built");
        // The dispatcher's order on even rounds, a random order on odd ones.
        for (size_t step = 0; step < passes.size(); ++step) {
            // Odd rounds draw each step independently, so a pass can run twice or not at all, and
            // must cope with tables left by any other pass.
            const size_t k = round % 2 == 0 ? step : rng() % passes.size();
            passes[k].second(p);
            CheckTables(p, passes[k].first);
            if (HasFatalFailure()) return;
        }
        // While the tables are in use, placed groups hang from their columns; the tree is checked
        // only once they are written back.
        WriteBackColumns(&p.page.tree, p.regions, p.regionCount, p.columns, p.columnCount);
        testtree::CheckTree(p.page.tree);
        if (HasFatalFailure()) return;
    }
}

TEST(LayoutFuzzTest, FullTablesAnywhereKeepTheInvariants) {
    // Many small blocks: the tables fill up inside the passes.
    std::mt19937 rng(22);
    const auto passes = Passes();
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LayoutPage p(4000, 4000, 16384);
        for (int i = 0; i < 90; ++i) {
            const int size = 16 + static_cast<int>(rng() % 8);
            // Values in a braced list are evaluated from left to right, so the order of the random
            // draws is fixed. The tallest block has 5 * 23 + 4 * 11 = 159 rows, which tops from
            // 200 upwards leave room for.
            p.Block({static_cast<int>(rng() % 3700), 200 + static_cast<int>(rng() % 3700),
                     60 + static_cast<int>(rng() % 300), 1 + static_cast<int>(rng() % 5), size,
                     rng() % 6 == 0 ? kFlowVertical : kFlowHorizontal});
        }
        const int chars = p.page.tree.charCount;
        Prepare(p);
        CheckTables(p, "built");
        for (size_t k = 0; k < passes.size(); ++k) {
            passes[k].second(p);
            CheckTables(p, passes[k].first);
            if (HasFatalFailure()) return;
        }
        WriteBackColumns(&p.page.tree, p.regions, p.regionCount, p.columns, p.columnCount);
        testtree::CheckTree(p.page.tree);
        EXPECT_LE(p.page.tree.charCount, chars);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
