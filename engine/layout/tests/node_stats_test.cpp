/*
 * Checks the measurements taken from layout nodes: runs and gaps in a projection profile, the
 * profiles themselves, character size and spacing, and slope angles. A profile is allocated for a
 * node, filled by adding the extents of its children or grandchildren, and freed by the caller.
 * The size and gap measurements are stored in the node, and the tests read them back from there.
 */
#include "layout/node_stats.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/node_ops.h"
#include "base/tests/tree_fixture.h"
#include "layout/line_records.h"

namespace {

using namespace engine;
using testtree::Box;
using testtree::PageTree;

// Builds a profile from (value, count) pairs: {{1, 2}, {0, 3}} gives 1, 1, 0, 0, 0. Note that
// insert takes the count first.
std::vector<int32_t> Profile(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int32_t> p;
    for (auto [value, count] : runs) p.insert(p.end(), count, value);
    return p;
}

// Positions are the last index of a run or gap. In the first case the ten entries 0 to 9 give
// position 9 and length 10, and the blanked entry at 15 joins its neighbours into one gap, 10 to
// 17, of length 8. In the second, the mean of 8, 8 and 40 is about 18, so 40 is left out of the
// mean but still reported as the longest run.
TEST(NodeStatsTest, AnalyzeProfileRuns) {
    struct Case {
        const char* reason;
        std::vector<int32_t> profile;
        int32_t meanRun, meanGap, runPos, runLen, gapPos, gapLen;
    } cases[] = {
        {"a thin entry between gaps is blank", Profile({{1, 10}, {0, 5}, {1, 1}, {0, 2}, {2, 8}, {0, 1}}), 9, 6, 9, 10,
         17, 8},
        {"a run more than twice the mean is left out", Profile({{2, 8}, {0, 2}, {2, 8}, {0, 3}, {2, 40}, {0, 1}}), 8, 2,
         60, 40, 20, 3},
        {"a leading thin run turns blank", Profile({{1, 2}, {0, 3}, {2, 8}, {0, 2}}), 8, 4, 12, 8, 4, 4},
        {"all blank", Profile({{0, 6}}), 0, 0, -7, -7, -1, -7},
        {"a run open at the end is not counted", Profile({{0, 2}, {3, 4}}), 0, 0, -7, -7, -1, -7},
    };
    for (auto c : cases) {
        // The value -7 marks outputs that the call leaves untouched: with no counted run, the
        // means become 0 and the gap position -1, while the rest keep -7.
        int32_t mr = -7, mg = -7, rp = -7, rl = -7, gp = -7, gl = -7;
        EXPECT_EQ(AnalyzeProfileRuns(c.profile.data(), static_cast<int32_t>(c.profile.size()), 0, &mr, &rp, &rl, &mg,
                                     &gp, &gl),
                  1);
        EXPECT_EQ(mr, c.meanRun) << c.reason;
        EXPECT_EQ(mg, c.meanGap) << c.reason;
        EXPECT_EQ(rp, c.runPos) << c.reason;
        EXPECT_EQ(rl, c.runLen) << c.reason;
        EXPECT_EQ(gp, c.gapPos) << c.reason;
        EXPECT_EQ(gl, c.gapLen) << c.reason;
    }
    EXPECT_EQ(AnalyzeProfileRuns(nullptr, 5, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    auto p = Profile({{2, 5}, {0, 2}, {2, 9}, {0, 1}});
    int32_t mr = 0;
    // Outputs that are not wanted may be null. The run of 5 is skipped; counting it would give a
    // mean of 7.
    AnalyzeProfileRuns(p.data(), static_cast<int32_t>(p.size()), 6, &mr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(mr, 9) << "runs of minRun or less are not counted";
}

TEST(NodeStatsTest, ProfilesCountCoveredRowsAndColumns) {
    PageTree t;
    LayoutNode* g = t.Group(Box(10, 19, 29, 10));  // 20 wide, 10 high
    LayoutNode* a = t.Line(g, Box(10, 12, 15, 10));
    t.Line(g, Box(12, 25, 14, 11));  // reaches above the box: counted up to the profile's end
    t.Line(g, Box(5, 15, 8, 5));     // starts below and left of the origin: adds nothing
    int32_t* p = nullptr;
    int32_t n = 0;
    ASSERT_EQ(AllocProfile(g, 0, &p, &n), 0);
    // One entry more than the 10 rows of the box; the 20 columns below likewise give 21.
    EXPECT_EQ(n, 11);
    AddChildExtents(g, g->box, g->boxValue, 0, p, n);
    // Index 0 is row 10, the bottom of the box. The first line adds to 0 to 2 and the second to 1
    // to 10, where it is cut off, so they overlap at 1 and 2.
    EXPECT_EQ(std::vector<int32_t>(p, p + n), (std::vector<int32_t>{1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}));
    std::free(p);
    ASSERT_EQ(AllocProfile(g, 1, &p, &n), 0);
    EXPECT_EQ(n, 21);
    t.Char(a, Box(11, 12, 12, 10));
    // Only characters count here: the line a also covers column 13, yet p[3] stays 0.
    AddGrandchildExtents(g, 1, p, n);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 1);
    EXPECT_EQ(p[3], 0);
    std::free(p);
    EXPECT_EQ(AllocProfile(g, 0, nullptr, &n), -2);
}

TEST(NodeStatsTest, MeasureNodeRowsAndCharGaps) {
    PageTree t;
    // Three lines of 10 rows with 5-row gaps; characters 8 wide with 4-column gaps.
    LayoutNode* g = t.Group(Box(0, 39, 99, 0));
    for (int l = 0; l < 3; ++l) {
        // The bottoms are 30, 15 and 0, so the lines are added from the top down.
        const int bottom = 30 - 15 * l;
        LayoutNode* line = t.Line(g, Box(0, bottom + 9, 99, bottom));
        for (int x = 0; x + 8 <= 100; x += 12) t.Char(line, Box(x, bottom + 9, x + 7, bottom));
        UpdateNodeBox(line, 1);
    }
    UpdateGroupBox(g);
    // The boxes are refreshed first because the measurement reads them. The last argument asks for
    // measuring; with 0, as below, the gaps become 999 and the size 0, replacing earlier results.
    SetNodeStats(g, 0, 1234, 7, 1);
    EXPECT_EQ(NodeCharSize(g), 10);
    EXPECT_EQ(lineGap(g), 5);
    EXPECT_EQ(charGap(g), 4);
    EXPECT_EQ(g->cand.reject, 1234);
    EXPECT_EQ(g->cand.count, 7);
    EXPECT_EQ(NodeFlowOrient(g), 0);

    SetNodeStats(g, 1, 0, 0, 0);
    EXPECT_EQ(lineGap(g), 999);
    EXPECT_EQ(charGap(g), 999);
    EXPECT_EQ(NodeCharSize(g), 0);
    EXPECT_EQ(NodeFlowOrient(g), 1);
    SetNodeStats(nullptr, 0, 0, 0, 1);  // ignored
}

TEST(NodeStatsTest, MeasureNodeRowsSpecialCases) {
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 20, 50, 0));
    EXPECT_EQ(MeasureNodeRows(g), 0) << "no children";
    LayoutNode* one = t.Line(g, Box(0, 20, 50, 0));
    EXPECT_EQ(MeasureNodeRows(g), 1);
    EXPECT_EQ(lineGap(g), 0);
    EXPECT_EQ(NodeCharSize(g), 21) << "one child: the node's height";

    // A line whose characters cover every row: the line height.
    t.Char(one, Box(0, 20, 9, 0));
    t.Char(one, Box(12, 18, 20, 2));
    EXPECT_EQ(MeasureNodeRows(one), 1);
    // The full line height, not the mean of the two character heights, 21 and 17.
    EXPECT_EQ(NodeCharSize(one), 21);
}

// A value that falls from the first point to the second gives a positive angle: 10 to 0 over 10
// columns is 45. In the second case both points share x = 5, so the angles are 90 and -90 with no
// division by the zero distance.
TEST(NodeStatsTest, SlopeAngles) {
    struct Case {
        int x1, t1, b1, x2, t2, b2;
        int16_t top, bottom;
    } cases[] = {
        {0, 10, 20, 10, 0, 20, 45, 0},
        {5, 7, 3, 5, 2, 9, 90, -90},
        {0, 0, 0, 100, 3, 0, -1, 0},  // -1.7 degrees truncates toward zero
    };
    for (const auto& c : cases) {
        int16_t top = 0, bottom = 0;
        SlopeAngles(c.x1, c.t1, c.b1, c.x2, c.t2, c.b2, &top, &bottom);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
    LineComponent a{}, b{};
    a.centreX = 0, a.bandTop = 10, a.bandBottom = 20;
    b.centreX = 10, b.bandTop = 0, b.bandBottom = 20;
    int16_t top = 0, bottom = 0;
    // Same numbers as the first case above, passed as components, so the angles must match.
    CentreSlopeAngles(a, b, &top, &bottom);
    EXPECT_EQ(top, 45);
    EXPECT_EQ(bottom, 0);
}

}  // namespace
