#include "layout/line_records.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

TEST(LineRecordsTest, LineMeasures) {
    LineChain line{};
    line.box = BoxRect{10, 5, 39, 14};  // 30 wide, 10 high
    line.bodyHeight = 6;
    line.ascent = 3;
    line.descent = 2;
    EXPECT_EQ(LineCharSize(line), 11);
    struct Case {
        int16_t flow;
        int32_t length;
    } cases[] = {{0, 30}, {1, 10}, {4, 10}};
    for (const auto& c : cases) {
        line.flow = c.flow;
        EXPECT_EQ(LineLength(line), c.length) << c.flow;
        EXPECT_EQ(LineHeight(line), 10) << c.flow;
    }
}

TEST(LineRecordsTest, BandHeightOfAFreshComponentIsBoxHeightMinusOne) {
    LineComponent c{};
    c.box = BoxRect{0, 20, 5, 31};
    c.bandTop = c.box.top;
    c.bandBottom = c.box.bottom;
    EXPECT_EQ(BandHeight(c), 11);
}

TEST(LineRecordsTest, PoolAndStatsLayout) {
    EXPECT_LE(sizeof(LineComponent) * kLineComponentPoolCount, static_cast<size_t>(kLineComponentPoolBytes));
    CompSizeStats stats{};
    EXPECT_GE(stats.size(), 402u);
    EXPECT_EQ(kCompHeightSumBase + 99, 401);
}

}  // namespace
