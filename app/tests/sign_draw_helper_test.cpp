// Stroke smoothing: which points are taken, where segments start and end,
// and the outline's width and pointed ends.
#include <gtest/gtest.h>

#include "app/sign_draw_helper.h"

using namespace skl::app;

namespace {

// Closeness is judged on the two axis distances, each cut to a whole number and then added. A step
// of (1, 0) gives 1 and is dropped, while (2, 0) gives 2 and is taken. The diagonal case uses a
// fresh helper so that it is measured from (0, 0) and not from a point taken earlier.
TEST(SignDrawHelper, PointsCloserThanTwoAreDroppedPerAxisTruncated) {
    SignDrawHelper h;
    h.beginStroke({0, 0});
    EXPECT_FALSE(h.addPoint({1, 0}));
    EXPECT_TRUE(h.addPoint({2, 0}));
    SignDrawHelper g;
    g.beginStroke({0, 0});
    EXPECT_TRUE(g.addPoint({1.9f, 1.9f})) << "1 + 1 after truncation is 2";
}

// The begin point and three more are only held back; the fourth added point completes the first
// curve. Its end is not the point taken at 12 but the midpoint of the neighbours, (8 + 20) / 2 =
// 14.
TEST(SignDrawHelper, FourthPointEmitsFirstSegmentEndingAtMidpoint) {
    SignDrawHelper h;
    h.beginStroke({0, 0});
    for (float x : {4.f, 8.f, 12.f}) ASSERT_TRUE(h.addPoint({x, 0}));
    EXPECT_TRUE(h.segments().empty());
    ASSERT_TRUE(h.addPoint({20, 0}));
    ASSERT_EQ(h.segments().size(), 1u);
    const auto& s = h.segments()[0];
    EXPECT_EQ(s.kind, SignDrawHelper::kFirst);
    EXPECT_EQ(s.q0, (SDHPoint{0, 0}));
    EXPECT_EQ(s.q1, (SDHPoint{4, 0}));
    EXPECT_EQ(s.q2, (SDHPoint{8, 0}));
    EXPECT_EQ(s.q3, (SDHPoint{14, 0}));
}

TEST(SignDrawHelper, TwoPointStrokeIsOneSegmentWithPointedEnd) {
    SignDrawHelper h;
    h.beginStroke({0, 0});
    ASSERT_TRUE(h.endStroke({10, 0}));
    ASSERT_EQ(h.segments().size(), 1u);
    // The kind has to be read before buildOutline, which takes the segments out of the helper.
    EXPECT_EQ(h.segments()[0].kind, SignDrawHelper::kOnly);
    const std::vector<SDHOutline> outlines = h.buildOutline();
    ASSERT_EQ(outlines.size(), 1u);
    const SDHOutline& o = outlines[0];
    EXPECT_EQ(o.isShort, 0);
    EXPECT_EQ(o.a, (SDHPoint{0, 0}));
    EXPECT_EQ(o.b, (SDHPoint{0, 0}));
    // The stroke runs along x, so its width shows in y alone: 0.6 to each side, 1.2 across. Both
    // start corners share one point and so do both end corners, which makes the ends pointed.
    EXPECT_FLOAT_EQ(o.p1Plus.y, -0.6f);
    EXPECT_FLOAT_EQ(o.p1Minus.y, 0.6f);
    EXPECT_EQ(o.p3Plus, (SDHPoint{10, 0}));
    EXPECT_EQ(o.p3Minus, (SDHPoint{10, 0}));
    EXPECT_TRUE(h.segments().empty()) << "building empties the buffer";
}

TEST(SignDrawHelper, ShortSegmentCollapsesToItsEnd) {
    SignDrawHelper h;
    h.beginStroke({0, 0});
    // An offset of 3 across and 1 down counts as short, unlike the 10 across in the case above.
    h.endStroke({3, 1});
    const auto outlines = h.buildOutline();
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].isShort, 1);
    EXPECT_EQ(outlines[0].p2Minus, (SDHPoint{3, 1}));
}

// The cases fit 0.10 plus 0.02 for each unit of width, held between 0.12 and 0.30. A width of 3
// gives 0.16 and 10 gives 0.30; zero and negative widths get the lower bound, 25 the upper one.
TEST(SignDrawHelper, PenWidthSteps) {
    const struct {
        int64_t width;
        float factor;
    } cases[] = {{0, 0.12f}, {-3, 0.12f}, {1, 0.12f}, {3, 0.16f}, {10, 0.30f}, {25, 0.30f}};
    for (const auto& c : cases) {
        SignDrawHelper h;
        h.setPenWidth(c.width);
        EXPECT_FLOAT_EQ(h.widthFactor(), c.factor) << c.width;
    }
}

TEST(SignDrawHelper, LongSignatureKeepsEverySegment) {
    // Far more than fifty segments: none is refused or lost.
    SignDrawHelper h;
    int accepted = 0;
    for (int stroke = 0; stroke < 30; ++stroke) {
        h.beginStroke({0, float(stroke * 10)});
        // The result is added as 0 or 1. Points lie 5 apart, well over the limit of two, so all 19
        // of a stroke must be taken.
        for (int i = 1; i < 20; ++i) accepted += h.addPoint({float(i * 5), float(stroke * 10)});
        EXPECT_TRUE(h.endStroke({100, float(stroke * 10)}));
    }
    EXPECT_EQ(accepted, 30 * 19);
    // Counted before buildOutline, which empties the buffer.
    const size_t segments = h.segments().size();
    EXPECT_GT(segments, 50u);
    EXPECT_EQ(h.buildOutline().size(), segments);
}

TEST(SignDrawHelper, SharedModuleBuildsAndFrees) {
    // These functions take no helper, so the calls share one stroke state. With no stroke pending,
    // the build returns 0 and leaves the pointer null.
    SDHOutline* outlines = nullptr;
    EXPECT_EQ(SDHBuildOutline(&outlines), 0);
    EXPECT_EQ(outlines, nullptr);
    // Freeing a null pointer must be accepted, as a caller may free after a build that returned 0.
    SDHFreeOutline(&outlines);
    SDHBeginStroke({0, 0});
    SDHEndStroke({10, 0});
    EXPECT_EQ(SDHBuildOutline(&outlines), 1);
    ASSERT_NE(outlines, nullptr);
    // The address of the pointer is passed so that the call can also reset it to null.
    SDHFreeOutline(&outlines);
    EXPECT_EQ(outlines, nullptr);
}

}  // namespace
