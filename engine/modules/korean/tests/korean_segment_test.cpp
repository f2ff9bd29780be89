#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "korean_segment_fixture.h"
#include "modules/korean/korean_recog.h"
#include "modules/korean/korean_segment.h"

namespace engine::korean {
namespace korsegtest {

using koreantest::KoBox;
using koreantest::KoreanLine;

using Runs = std::vector<std::pair<int, int>>;

constexpr uint16_t kGa = 0xA1B0;  // 가 (B0A1)
constexpr uint16_t kNa = 0xAAB3;  // 나 (B3AA)

// n boxes of w x h, `gap` columns apart, bottom row 0.
std::vector<BoxRect> KoRow(int n, int w, int h, int gap) {
    std::vector<BoxRect> boxes;
    for (int k = 0; k < n; ++k) boxes.push_back(KoBox(k * (w + gap), h - 1, k * (w + gap) + w - 1, 0));
    return boxes;
}

// The groups of a search under explicit estimates.
Runs Search(KoreanLine& line, float w, float h, float g) {
    std::vector<uint16_t> states(static_cast<size_t>(line.ctx.boxCount) * 6, 0);
    std::vector<uint16_t> path(static_cast<size_t>(line.ctx.boxCount), 0);
    const int16_t n = SearchSegmentationPath(&line.ctx, states.data(), path.data(), w, h, g);
    for (int k = 0; k < n; ++k) EXPECT_EQ(states[path[k]], cjk::kHypBoxSet);
    return line.Runs(path.data(), n);
}

}  // namespace korsegtest

using namespace korsegtest;
using koreantest::KoBox;
using koreantest::KoreanLine;

TEST(KoreanBoxShapes, ClassesStatisticsAndBoxCount) {
    const struct {
        int w, h;
        uint16_t cls;
    } shapes[] = {{10, 25, 1}, {10, 24, 2}, {10, 15, 2}, {25, 10, 16}, {15, 10, 32}, {10, 14, 0}};
    for (const auto& s : shapes) EXPECT_EQ(BoxShapeClass(s.w, s.h), s.cls) << s.w << "x" << s.h;

    const struct {
        const char* name;
        std::vector<int16_t> values;
        bool gaps;
        float typical, second;
    } stats[] = {
        {"one cluster", {24, 24, 24}, false, 24, 0},
        {"two clusters, more small ones", {10, 10, 10, 24, 24}, false, 10, 24},
        {"two clusters, more large ones", {10, 24, 24, 24}, false, 24, 0},
        {"a speck leaves the first group", {3, 24, 24, 24}, false, 24, 0},
        {"gaps in two clusters", {2, 2, 6, 6}, true, 2, 6},
        {"a zero gap is small", {0, 4, 4}, true, 4, 0},
        {"nothing", {}, true, 0, 0},
    };
    for (const auto& s : stats) {
        float typical = -1, second = -1;
        BoxSizeStatistic(s.values.data(), static_cast<int>(s.values.size()), &typical, &second, s.gaps);
        EXPECT_FLOAT_EQ(typical, s.typical) << s.name;
        EXPECT_FLOAT_EQ(second, s.second) << s.name;
    }

    // A mark inside the band of the box before it; vertical flow looks at
    // the next box; the first box has no neighbour.
    KoreanLine line({KoBox(0, 23, 23, 0), KoBox(26, 15, 29, 8), KoBox(32, 23, 55, 0)});
    EXPECT_EQ(line.ctx.boxShapes[1] & kShapeInsideNeighbour, kShapeInsideNeighbour);
    EXPECT_EQ(line.ctx.boxShapes[0] & kShapeInsideNeighbour, 0);
    EXPECT_EQ(line.ctx.boxGaps[0], 2);
    KoreanLine vertical({KoBox(26, 15, 29, 8), KoBox(0, 23, 23, 0)}, 1);
    EXPECT_EQ(vertical.ctx.boxShapes[0] & kShapeInsideNeighbour, kShapeInsideNeighbour);

    KoreanLine full(KoRow(299, 2, 2, 1));
    EXPECT_EQ(full.ctx.boxCount, 299);
    KoreanLine over(KoRow(300, 2, 2, 1));
    EXPECT_EQ(over.ctx.boxCount, 300);
}

TEST(KoreanSegmentation, LinkFlagsOfNarrowPieces) {
    // Estimates 24 x 24 with gap 4: G13 = 5, G07 = 3, W08 = 19, P = 36.
    // Syllables 20 x 20, a narrow piece 10 x 12 on the baseline.
    auto syllable = [](int left) { return KoBox(left, 19, left + 19, 0); };
    auto piece = [](int left) { return KoBox(left, 11, left + 9, 0); };
    const struct {
        const char* name;
        std::vector<BoxRect> boxes;
        Runs groups;
    } cases[] = {
        {"a small gap before joins it to the syllable before",
         {syllable(0), piece(21), syllable(34)},
         {{0, 2}, {2, 1}}},
        {"a middle gap before starts a character the next joins",
         {syllable(0), piece(23), syllable(34)},
         {{0, 1}, {1, 2}}},
        {"a gap of G13 before and after stands alone",
         {syllable(0), piece(25), syllable(40)},
         {{0, 1}, {1, 1}, {2, 1}}},
        {"a second narrow piece at the line's end joins the first",
         {syllable(0), piece(23), piece(36)},
         {{0, 1}, {1, 2}}},
    };
    for (const auto& c : cases) {
        KoreanLine line(c.boxes);
        EXPECT_EQ(Search(line, 24, 24, 4), c.groups) << c.name;
    }
}

TEST(KoreanSegmentation, GroupsHoldSixBoxesWithinThePitchLimit) {
    const struct {
        const char* name;
        std::vector<BoxRect> boxes;
        Runs groups;
    } cases[] = {
        {"eight touching strokes", KoRow(8, 3, 20, 0), {{0, 6}, {6, 2}}},
        {"four touching pieces pass 3/2 of the pitch", KoRow(4, 10, 20, 0), {{0, 3}, {3, 1}}},
    };
    for (const auto& c : cases) {
        KoreanLine line(c.boxes);
        const Runs groups = Search(line, 24, 24, 4);
        EXPECT_EQ(groups, c.groups) << c.name;
        for (const auto& [first, length] : groups) {
            const BoxRect& box = line.ctx.hypotheses.at(line.Index(first, length)).box;
            EXPECT_LE(length, 6);
            if (length > 1) {
                EXPECT_LT(box.right - box.left, 36) << c.name;
            }
        }
    }
}

TEST(KoreanSegmentation, OneBoxLine) {
    KoreanLine line({KoBox(0, 23, 23, 0)});
    line.Read(0, 0, kGa, 900);
    ASSERT_EQ(ChooseSegmentationPath(&line.ctx), 1);
    EXPECT_EQ(line.ctx.pathLength, 1);
    EXPECT_EQ(line.ctx.pathIndexes[0], 0);
    EXPECT_TRUE(line.reader.calls.empty());
    CommitSegmentationPath(&line.ctx);
    EXPECT_EQ(line.SegmentRuns(), (Runs{{0, 1}}));
    EXPECT_EQ(line.ctx.hypotheses.state(0), cjk::kHypChosen);
    EXPECT_EQ(line.ctx.colonBox, -1);
    EXPECT_EQ(line.ctx.colonLeadSize, 0);
}

TEST(KoreanSegmentation, TwoPitchesComparedStretchByStretch) {
    // Two 10 x 24 boxes one column apart: apart under the first estimates
    // (width 10, gap 2), one character under the second (width 24, gap 6).
    const struct {
        const char* name;
        bool twoClusters;
        uint16_t mergedDist;
        int length;
    } cases[] = {
        {"one width cluster: one search, nothing read", false, 1000, 2},
        {"equal stretch sums go to the second path", true, 1000, 1},
        {"a smaller first sum keeps the first path", true, 1001, 2},
    };
    for (const auto& c : cases) {
        KoreanLine line({KoBox(0, 23, 9, 0), KoBox(11, 23, 20, 0)});
        line.Read(0, 0, 'A', 1000);
        line.Read(1, 1, 'B', 1000);
        line.Read(0, 1, kGa, c.mergedDist);
        line.ctx.widthStats = {10, c.twoClusters ? 24.0f : 0.0f};
        line.ctx.heightStats = {24, 0};
        line.ctx.gapStats = {2, 6};
        ASSERT_EQ(ChooseSegmentationPath(&line.ctx), 1) << c.name;
        EXPECT_EQ(line.ctx.pathLength, c.length) << c.name;
        EXPECT_FLOAT_EQ(line.ctx.pitch, 24) << c.name;
        EXPECT_EQ(line.reader.calls.size(), c.twoClusters ? 3u : 0u) << c.name;
        if (c.twoClusters) {
            EXPECT_EQ(line.ctx.hypotheses.state(line.Index(0, 2)), cjk::kHypRecognised) << c.name;
        }
    }
}

TEST(KoreanSegmentation, CommitNotesTheFirstColonAndPassesContext) {
    // 가, a mark, 나: with ':' as the mark its box and the size before it are
    // noted; without one the colon statistics stay empty.
    for (const uint16_t mark : {uint16_t{':'}, uint16_t{'.'}}) {
        KoreanLine line({KoBox(0, 23, 23, 0), KoBox(27, 14, 30, 5), KoBox(34, 23, 57, 0)});
        line.Read(0, 0, kGa, 900);
        line.Read(1, 1, mark, 800);
        line.Read(2, 2, kNa, 900);
        ASSERT_EQ(ChooseSegmentationPath(&line.ctx), 1);
        ASSERT_EQ(line.ctx.pathLength, 3);
        CommitSegmentationPath(&line.ctx);
        EXPECT_EQ(line.SegmentRuns(), (Runs{{0, 1}, {1, 1}, {2, 1}}));
        EXPECT_EQ(line.ctx.colonBox, mark == ':' ? 1 : -1);
        EXPECT_EQ(line.ctx.colonLeadSize, mark == ':' ? 24 : 0);
        // The small mark is read without the context; the syllable after a
        // mark has none.
        ASSERT_EQ(line.reader.calls.size(), 3u);
        EXPECT_EQ(line.reader.calls[1].context, 0);
        EXPECT_EQ(line.reader.calls[2].context, 0);
    }
    // A tall hypothesis after 가 uses it as context when it is merged, not
    // when it is one box.
    for (const bool merged : {true, false}) {
        std::vector<BoxRect> boxes{KoBox(0, 23, 23, 0)};
        if (merged) {
            boxes.push_back(KoBox(26, 23, 30, 0));
            boxes.push_back(KoBox(31, 23, 35, 0));
        } else {
            boxes.push_back(KoBox(26, 23, 35, 0));
        }
        KoreanLine line(boxes);
        line.Read(0, 0, kGa, 900);
        line.ctx.pitch = 24;
        line.ctx.pathIndexes[0] = 0;
        line.ctx.pathIndexes[1] = static_cast<uint16_t>(line.Index(1, merged ? 2 : 1));
        line.ctx.hypotheses.SetUnionBox(line.ctx.pathIndexes[1]);
        line.ctx.pathLength = 2;
        CommitSegmentationPath(&line.ctx);
        ASSERT_EQ(line.reader.calls.size(), 2u);
        EXPECT_EQ(line.reader.calls[1].context, merged ? kGa : 0) << merged;
    }
}

TEST(KoreanSegmentation, EnsureAndMergeSegments) {
    KoreanLine line(KoRow(8, 6, 20, 1));
    line.ctx.pitch = 24;
    line.Commit({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}});
    // Seven boxes make no hypothesis; nothing changes.
    EXPECT_EQ(EnsureSegmentHypothesis(&line.ctx, 0, 6, false), -1);
    EXPECT_EQ(MergeSegments(&line.ctx, 0, 6, 'x'), -1);
    EXPECT_EQ(line.ctx.segmentCount, 8);
    // A forced code on a hypothesis never read: its only reading, its state
    // kept.
    const int h = MergeSegments(&line.ctx, 1, 2, kNa);
    ASSERT_EQ(h, line.Index(1, 2));
    EXPECT_EQ(line.SegmentRuns(), (Runs{{0, 1}, {1, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}));
    EXPECT_EQ(line.ctx.hypotheses.at(h).cand.count, 1);
    EXPECT_EQ(line.ctx.hypotheses.at(h).cand.codes[0], kNa);
    EXPECT_EQ(line.ctx.hypotheses.at(h).score, 1500);
    EXPECT_LE(line.ctx.hypotheses.state(h), cjk::kHypBoxSet);
    // On a hypothesis already read the forced code goes first.
    line.Read(3, 4, kGa, 900);
    const int r = EnsureSegmentHypothesis(&line.ctx, 3, 4, false);
    EXPECT_EQ(line.ctx.hypotheses.state(r), cjk::kHypChosen);
    EXPECT_EQ(MergeSegments(&line.ctx, 2, 3, kNa), r);
    EXPECT_EQ(line.ctx.segmentCount, 6);
    const CandidateList& list = line.ctx.hypotheses.at(r).cand;
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.codes[0], kNa);
    EXPECT_EQ(list.codes[1], kGa);
}

TEST(KoreanLattice, TiesCostsAndTooWideRuns) {
    // Three 8-wide boxes; singles 1500, AB and BC 1000, ABC 1800: the two
    // one-merge divisions tie and the shorter last run wins.
    {
        KoreanLine line(KoRow(3, 8, 20, 1));
        line.Read(0, 0, 'x', 1500);
        line.Read(1, 1, 'x', 1500);
        line.Read(2, 2, 'x', 1500);
        line.Read(0, 1, 'x', 1000);
        line.Read(1, 2, 'x', 1000);
        line.Read(0, 2, 'x', 1800);
        uint16_t out[3];
        int16_t count = 0;
        EXPECT_EQ(SegmentRangeByLattice(&line.ctx, 100, out, &count, 0, 2, 0), 3500);
        EXPECT_EQ(line.Runs(out, count), (Runs{{2, 1}, {0, 2}}));
    }
    // Singles and the pair tie: fewer merges win. With a kind mask hitting
    // the letters, each box of a letter run pays 500 and the pair (a mark)
    // wins.
    for (const uint16_t mask : {uint16_t{0}, kKindLetter}) {
        KoreanLine line(KoRow(2, 8, 20, 1));
        line.Read(0, 0, 'x', 1000);
        line.Read(1, 1, 'x', 1000);
        line.Read(0, 1, '%', 1000);
        uint16_t out[2];
        int16_t count = 0;
        EXPECT_EQ(SegmentRangeByLattice(&line.ctx, 100, out, &count, 0, 1, mask), 2000);
        EXPECT_EQ(line.Runs(out, count), mask == 0 ? (Runs{{1, 1}, {0, 1}}) : (Runs{{0, 2}}));
    }
    // Pitch 10: runs 15 or more wide are never read and cost 30000 a box; a
    // too-wide single box on the path is read afterwards.
    {
        KoreanLine line({KoBox(0, 19, 19, 0), KoBox(21, 19, 28, 0)});
        line.Read(0, 0, 'x', 1000);
        line.Read(1, 1, 'x', 1000);
        uint16_t out[2];
        int16_t count = 0;
        EXPECT_EQ(SegmentRangeByLattice(&line.ctx, 10, out, &count, 0, 1, 0), 31000);
        EXPECT_EQ(line.Runs(out, count), (Runs{{1, 1}, {0, 1}}));
        EXPECT_EQ(line.ctx.hypotheses.at(line.Index(0, 2)).score, cjk::kTooWideScore);
        EXPECT_LE(line.ctx.hypotheses.state(line.Index(0, 2)), cjk::kHypBoxSet);
        EXPECT_FALSE(line.WasRead(0, 1));
        EXPECT_TRUE(line.WasRead(0, 0));
        EXPECT_EQ(line.ctx.hypotheses.state(0), cjk::kHypRecognised);
    }
    // A range of one box: the box itself.
    {
        KoreanLine line(KoRow(2, 8, 20, 1));
        line.Read(1, 1, kGa, 900);
        uint16_t out[1];
        int16_t count = 0;
        EXPECT_GE(SegmentRangeByLattice(&line.ctx, 24, out, &count, 1, 1, 0), 0);
        EXPECT_EQ(line.Runs(out, count), (Runs{{1, 1}}));
        EXPECT_EQ(SegmentRangeByLattice(&line.ctx, 24, out, &count, 1, 2, 0), -1);
    }
}

TEST(KoreanRefinement, WideHanjaStayWhole) {
    // Two 20 x 10 boxes read together: wide against the pitch 20. Other
    // readings are divided alone; 一 二 工 心 are kept.
    const uint16_t kept[] = {0xE9EC, 0xA3EC, 0xEFCD, 0xFDE3};
    for (const uint16_t code : {kept[0], kept[1], kept[2], kept[3], kGa}) {
        KoreanLine line({KoBox(0, 9, 19, 0), KoBox(21, 9, 40, 0)});
        line.ctx.pitch = 20;
        line.Read(0, 1, code, 900);
        line.Read(0, 0, kGa, 900);
        line.Read(1, 1, kGa, 900);
        line.Commit({{0, 2}});
        RefineSegmentationPath(&line.ctx);
        const bool hanja = code != kGa;
        EXPECT_EQ(line.SegmentRuns(), hanja ? (Runs{{0, 2}}) : (Runs{{0, 1}, {1, 1}})) << std::hex << code;
        EXPECT_EQ(line.WasRead(0, 0), !hanja) << std::hex << code;
    }
}

TEST(KoreanRefinement, ColonPitchOnlyBeforeTheColon) {
    // 가 x : 가 y with pitch 12 (runs from 18 wide unread) and 30 as the
    // size before the colon. The narrow 가 are doubts; their pairs (21 wide)
    // are read only under the raised pitch.
    const struct {
        int colonBox;
        bool firstPairRead, secondPairRead;
    } cases[] = {{2, true, false}, {5, true, true}, {-1, false, false}};
    for (const auto& c : cases) {
        KoreanLine line({KoBox(0, 19, 9, 0), KoBox(11, 19, 20, 0), KoBox(23, 9, 25, 0), KoBox(28, 19, 37, 0),
                         KoBox(39, 19, 48, 0)});
        line.ctx.pitch = 12;
        line.Read(0, 0, kGa, 1000);
        line.Read(1, 1, 'x', 1000);
        line.Read(2, 2, ':', 1000);
        line.Read(3, 3, kGa, 1000);
        line.Read(4, 4, 'y', 1000);
        line.Commit({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
        line.ctx.colonBox = static_cast<int16_t>(c.colonBox);
        line.ctx.colonLeadSize = c.colonBox >= 0 ? 30 : 0;
        RefineSegmentationPath(&line.ctx);
        EXPECT_EQ(line.WasRead(0, 1), c.firstPairRead) << c.colonBox;
        EXPECT_EQ(line.WasRead(3, 4), c.secondPairRead) << c.colonBox;
        EXPECT_EQ(line.SegmentRuns(), (Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}})) << c.colonBox;
    }
}

}  // namespace engine::korean
