#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "chinese_line_fixture.h"
#include "modules/chinese/chinese_segment.h"

using namespace engine;
using namespace engine::chinese;
using chinesetest::Nat;
using chinesetest::RowOfBoxes;
using chinesetest::ScriptedLine;
using chinesetest::SetReadPath;

namespace {

// Big5 characters of the cases.
const uint16_t kZhong = Nat(0xA4A4);  // 中
const uint16_t kGuo = Nat(0xB0EA);    // 國
const uint16_t kBa = Nat(0xA44B);     // 八 (two-part)
const uint16_t kYi = Nat(0xA440);     // 一
const uint16_t kDian = Nat(0xB971);   // 電
const uint16_t kHao = Nat(0xB8B9);    // 號 (address word)

BoxRect Box(int l, int t, int r, int b) {
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

// ---------------------------------------------------------------------------
// Box shapes and size statistics.

TEST(ChineseBoxShapes, ShapeClassesAndNeighbourRelations) {
    const struct {
        int w, h;
        uint16_t cls;
    } shapes[] = {{10, 40, 1}, {10, 25, 2}, {10, 15, 4}, {40, 10, 16}, {25, 10, 32}, {15, 10, 64}, {10, 14, 0}};
    for (const auto& s : shapes) EXPECT_EQ(BoxShapeClass(s.w, s.h), s.cls) << s.w << "x" << s.h;

    // A full-size box, a dot raised to its top third, a dot on its bottom,
    // a dot in its middle band.
    ScriptedLine line({Box(0, 29, 29, 0), Box(32, 29, 35, 26), Box(38, 3, 41, 0), Box(44, 17, 47, 12)});
    ASSERT_EQ(line.state.boxCount, 4);
    EXPECT_EQ(line.state.boxShapes[1] & 0x0F00, kRaisedBefore);
    EXPECT_EQ(line.state.boxShapes[0] & kLoweredAfter, 0);
    // The third dot: against the raised dot it lies low.
    EXPECT_NE(line.state.boxShapes[2] & kLoweredBefore, 0);
    EXPECT_EQ(line.state.boxShapes[1] & 0xF000, kRaisedAfter);  // raised against the low dot after it
    EXPECT_EQ(line.state.boxGaps[0], 2);
    EXPECT_EQ(line.state.boxGaps[2], 2);
    // Vertical flow: the box before is the next box.
    ScriptedLine vertical({Box(0, 29, 29, 0), Box(32, 29, 35, 26)}, 1);
    EXPECT_EQ(vertical.state.boxShapes[1] & kRaisedAfter, kRaisedAfter);
    EXPECT_EQ(vertical.state.boxShapes[1] & kRaisedBefore, 0);
}

TEST(ChineseBoxShapes, SizeStatisticsTable) {
    struct Case {
        const char* name;
        std::vector<int16_t> values;
        std::vector<uint16_t> shapes;  // empty: all 0
        int kind;
        float typical, second;
    };
    const Case cases[] = {
        {"identical widths", {24, 24, 24, 24}, {}, kSizeWidths, 24, 0},
        {"half-width digits then full-width characters", {12, 12, 12, 12, 24, 24, 24, 24}, {}, kSizeWidths, 12, 24},
        {"no values", {}, {}, kSizeGaps, 0, 0},
        {"a 1-pixel box is small", {24, 24, 24, 1}, {}, kSizeWidths, 24, 0},
        {"a tall box says nothing about width", {24, 24, 24, 6}, {0, 0, 0, kShapeVeryTall}, kSizeWidths, 24, 0},
        {"a flat box says nothing about height", {30, 30, 30, 8}, {0, 0, 0, kShapeVeryFlat}, kSizeHeights, 30, 0},
        {"more large than small", {12, 24, 24, 24}, {}, kSizeWidths, 24, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> shapes = c.shapes;
        shapes.resize(c.values.size(), 0);
        float typical = -1, second = -1;
        SizeStatistics(c.values.data(), shapes.data(), static_cast<int>(c.values.size()), &typical, &second, c.kind);
        EXPECT_FLOAT_EQ(typical, c.typical) << c.name;
        EXPECT_FLOAT_EQ(second, c.second) << c.name;
    }
}

TEST(ChineseBoxShapes, LineStatistics) {
    // Identical boxes: typical sizes, no second; the typical gap.
    ScriptedLine even(RowOfBoxes(6, 24, 24, 6));
    EXPECT_EQ(even.state.boxCount, 6);
    EXPECT_FLOAT_EQ(even.state.widthStat.typical, 24);
    EXPECT_FLOAT_EQ(even.state.widthStat.second, 0);
    EXPECT_FLOAT_EQ(even.state.heightStat.typical, 24);
    EXPECT_FLOAT_EQ(even.state.gapStat.typical, 6);
    EXPECT_FLOAT_EQ(even.state.gapStat.second, 0);
    // One box: the gaps are none.
    ScriptedLine one(RowOfBoxes(1, 24, 24, 0));
    EXPECT_EQ(one.state.boxCount, 1);
    EXPECT_FLOAT_EQ(one.state.gapStat.typical, 0);
    EXPECT_FLOAT_EQ(one.state.gapStat.second, 0);
    // Half-width digits then full-width characters.
    std::vector<BoxRect> mixed = RowOfBoxes(4, 12, 24, 2);
    for (const BoxRect& b : RowOfBoxes(4, 24, 24, 4, 60)) mixed.push_back(b);
    ScriptedLine digits(mixed);
    EXPECT_FLOAT_EQ(digits.state.widthStat.typical, 12);
    EXPECT_FLOAT_EQ(digits.state.widthStat.second, 24);
    // 300 boxes: counting stops there.
    ScriptedLine many(RowOfBoxes(305, 3, 3, 1));
    EXPECT_EQ(many.state.boxCount, 300);
}

// ---------------------------------------------------------------------------
// Segment recognition and scoring.

// The score of a line's hypothesis {first, length} read as `code` at `dist`.
int32_t ScoreOf(ScriptedLine& line, int first, int length, uint16_t code, uint16_t dist, int32_t size) {
    const int h = line.state.hyp.Index(first, length);
    line.state.hyp.SetUnionBox(h);
    line.reader.Script(first, first + length - 1, {{code, dist}});
    RecognizeSegment(&line.state, h, size, 0, true);
    return line.state.hyp.at(h).score;
}

TEST(ChineseSegmentScore, ShapeAndCodePenalties) {
    // A tall box (10 x 30) as a digit.
    {
        ScriptedLine line({Box(0, 29, 9, 0)});
        EXPECT_EQ(ScoreOf(line, 0, 1, '7', 800, 30), 5800);
        EXPECT_EQ(ScoreOf(line, 0, 1, '1', 800, 30), 800);
        EXPECT_EQ(ScoreOf(line, 0, 1, '+', 800, 30), 950);
    }
    // A period raised against its full-size left neighbour, and one on the
    // baseline; sideways lines do not judge marks.
    {
        ScriptedLine raised({Box(0, 29, 29, 0), Box(32, 29, 35, 26)});
        EXPECT_EQ(ScoreOf(raised, 1, 1, '.', 600, 30), 5600);
        EXPECT_EQ(ScoreOf(raised, 1, 1, '-', 600, 30), 5600);
        raised.state.rotation = 1;
        EXPECT_EQ(ScoreOf(raised, 1, 1, '.', 600, 30), 600);
        ScriptedLine low({Box(0, 29, 29, 0), Box(32, 3, 35, 0)});
        EXPECT_EQ(ScoreOf(low, 1, 1, '.', 600, 30), 600);
        EXPECT_EQ(ScoreOf(low, 1, 1, '-', 600, 30), -100);
    }
    // Two boxes merged into a 60 x 30 hypothesis read as a Chinese
    // character: + w x 150 / h; one box of that shape: the distance.
    {
        ScriptedLine merged({Box(0, 29, 28, 0), Box(31, 29, 59, 0)});
        EXPECT_EQ(ScoreOf(merged, 0, 2, kZhong, 900, 30), 900 + 60 * 150 / 30);
        ScriptedLine single({Box(0, 29, 59, 0)});
        EXPECT_EQ(ScoreOf(single, 0, 1, kZhong, 900, 30), 900);
        // A tall character: + h x 150 / w.
        ScriptedLine tall({Box(0, 39, 19, 0)});
        EXPECT_EQ(ScoreOf(tall, 0, 1, kZhong, 900, 30), 900 + 40 * 150 / 20);
    }
    // The address bonus needs a good distance.
    {
        ScriptedLine line({Box(0, 29, 29, 0)});
        EXPECT_EQ(ScoreOf(line, 0, 1, kHao, 1999, 30), 1299);
        EXPECT_EQ(ScoreOf(line, 0, 1, kHao, 2000, 30), 2000);
        EXPECT_EQ(ScoreOf(line, 0, 1, kGuo, 1000, 30), 1000);
    }
    // Nothing read: the largest distance.
    {
        ScriptedLine line({Box(0, 29, 29, 0)});
        RecognizeSegment(&line.state, 0, 30, 0, true);
        EXPECT_EQ(line.state.hyp.at(0).cand.count, 0);
        EXPECT_GE(line.state.hyp.at(0).score, 30000);
    }
}

TEST(ChineseSegmentScore, ShapeWordMarksSmallPieces) {
    ScriptedLine line({Box(0, 39, 39, 0), Box(42, 3, 45, 0), Box(48, 39, 59, 30), Box(62, 39, 101, 0)});
    auto word = [&](int box) {
        const BoxRect& b = line.state.hyp.at(box).box;
        const BoxRect cut{0, static_cast<int16_t>(b.top - b.bottom), static_cast<int16_t>(b.right - b.left), 0};
        return SegmentShapeWord(line.state, box, cut, 40);
    };
    EXPECT_EQ(word(0), 0);
    EXPECT_EQ(word(1), cjk::kShapeSmall);  // a 4 x 4 speck
    // 12 x 10 high up: small against the 40 x 40 reference before it.
    EXPECT_EQ(word(2), cjk::kShapeSmall);
    EXPECT_EQ(word(3), 0);
}

TEST(ChineseSegmentScore, InsertCandidateCode) {
    CandidateList list{};
    list.count = 3;
    const uint16_t codes[] = {10, 20, 30};
    const uint16_t dists[] = {100, 200, 300};
    for (int k = 0; k < 3; ++k) {
        list.codes[k] = codes[k];
        list.dist[k] = dists[k];
    }
    CandidateList swapped = list;
    InsertCandidateCode(&swapped, 30, 0);  // present: codes swap, distances stay
    EXPECT_EQ(std::vector<uint16_t>(swapped.codes, swapped.codes + 3), (std::vector<uint16_t>{30, 20, 10}));
    EXPECT_EQ(std::vector<uint16_t>(swapped.dist, swapped.dist + 3), (std::vector<uint16_t>{100, 200, 300}));
    CandidateList same = list;
    InsertCandidateCode(&same, 10, 1);  // already before the place
    EXPECT_EQ(same.codes[0], 10);
    CandidateList inserted = list;
    InsertCandidateCode(&inserted, 99, 0);
    EXPECT_EQ(inserted.count, 4);
    EXPECT_EQ(std::vector<uint16_t>(inserted.codes, inserted.codes + 4), (std::vector<uint16_t>{99, 10, 20, 30}));
    EXPECT_EQ(std::vector<uint16_t>(inserted.dist, inserted.dist + 4), (std::vector<uint16_t>{100, 100, 200, 300}));
    CandidateList full{};
    full.count = 10;
    for (int k = 0; k < 10; ++k) full.codes[k] = static_cast<uint16_t>(k + 1);
    InsertCandidateCode(&full, 99, 2);
    EXPECT_EQ(full.count, 10);
    EXPECT_EQ(full.codes[2], 99);
    EXPECT_EQ(full.codes[9], 9);  // the tenth fell off
}

TEST(ChineseSegmentScore, MergeEntries) {
    ScriptedLine line(RowOfBoxes(8, 4, 30, 1));
    line.SetPath({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}});
    line.state.charSize = 30;
    // Seven boxes: refused, nothing changes.
    EXPECT_EQ(MergePathEntries(&line.state, 0, 6, 0), -1);
    EXPECT_EQ(line.state.charCount, 8);
    // Three boxes read as one character.
    line.reader.Script(1, 3, {{kZhong, 700}});
    const int16_t h = MergePathEntries(&line.state, 1, 3, 0);
    EXPECT_EQ(h, line.state.hyp.Index(1, 3));
    EXPECT_EQ(line.state.hyp.state(h), cjk::kHypChosen);
    EXPECT_EQ(line.state.hyp.at(h).cand.codes[0], kZhong);
    EXPECT_EQ(line.PathRuns(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 3}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}));
    // A forced code over a fresh run: one candidate at 1500.
    const int16_t forced = MergeCharacterEntries(&line.state, 3, 4, kGuo);
    EXPECT_EQ(line.state.hyp.at(forced).cand.count, 1);
    EXPECT_EQ(line.state.hyp.at(forced).cand.codes[0], kGuo);
    EXPECT_EQ(line.state.hyp.at(forced).score, 1500);
    // A forced code over a recognised run goes to the front.
    MergeCharacterEntries(&line.state, 1, 1, kGuo);
    EXPECT_EQ(line.state.hyp.at(h).cand.codes[0], kGuo);
    EXPECT_EQ(line.state.hyp.at(h).cand.count, 2);
}

// ---------------------------------------------------------------------------
// Segmentation search and pitch choice.

std::vector<std::pair<int, int>> SearchRuns(ScriptedLine& line, float w, float h, float gap) {
    std::vector<uint16_t> path(static_cast<size_t>(line.state.boxCount));
    const int n = SearchSegmentationPath(&line.state, line.state.hyp.states().data(), path.data(), w, h, gap);
    std::vector<std::pair<int, int>> runs;
    for (int k = 0; k < n; ++k) runs.emplace_back(line.state.hyp.StartOf(path[k]), line.state.hyp.LengthOf(path[k]));
    return runs;
}

TEST(ChineseSegmentSearch, GroupsBoxesByGapsWidthsAndShapes) {
    using Runs = std::vector<std::pair<int, int>>;
    // Evenly spaced characters: one entry each, box set.
    {
        ScriptedLine line(RowOfBoxes(5, 30, 30, 8));
        EXPECT_EQ(SearchRuns(line, 30, 30, 8), (Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
        EXPECT_EQ(line.state.hyp.state(2), cjk::kHypBoxSet);
    }
    // Two halves with a gap below near, together within the limit: one
    // hypothesis of two boxes, with its union box.
    {
        ScriptedLine line({Box(0, 29, 13, 0), Box(16, 29, 29, 0), Box(40, 29, 69, 0)});
        EXPECT_EQ(SearchRuns(line, 30, 30, 10), (Runs{{0, 2}, {2, 1}}));
        const cjk::SegmentHypothesis& h = line.state.hyp.at(line.state.hyp.Index(0, 2));
        EXPECT_EQ(h.box.left, 0);
        EXPECT_EQ(h.box.right, 29);
        EXPECT_EQ(h.value, 0);
    }
    // Eight narrow boxes close together: a run never takes a seventh box.
    {
        ScriptedLine line(RowOfBoxes(8, 3, 30, 1));
        EXPECT_EQ(SearchRuns(line, 30, 30, 10), (Runs{{0, 6}, {6, 2}}));
    }
    // A dot raised against its left neighbour with a gap of 2 joins it
    // although the gap statistics call 2 wide.
    {
        ScriptedLine line({Box(0, 29, 19, 0), Box(22, 29, 25, 26), Box(40, 29, 69, 0)});
        EXPECT_EQ(SearchRuns(line, 30, 30, 1), (Runs{{0, 2}, {2, 1}}));
    }
    // A vertical line's last box raised against the box before it: the gap
    // after it does not exist and counts as wide, whatever lies in the slot.
    {
        ScriptedLine line({Box(0, 29, 13, 0), Box(15, 29, 28, 20)}, 1);
        ASSERT_NE(line.state.boxShapes[1] & kRaisedAfter, 0);
        line.state.boxGaps[1] = 0;
        EXPECT_EQ(SearchRuns(line, 30, 30, 10), (Runs{{0, 2}}));
    }
}

TEST(ChineseSegmentSearch, OnePitchReadsOnlyOnThePathWithContext) {
    ScriptedLine line(RowOfBoxes(4, 30, 30, 8));
    line.reader.Script(0, 0, {{kZhong, 800}});
    line.reader.Script(1, 1, {{kGuo, 2100}});  // not confident: no context for the next
    line.reader.Script(2, 2, {{'A', 500}});    // single-byte: no context for the next
    line.reader.Script(3, 3, {{kZhong, 900}});
    ASSERT_EQ(ChooseSegmentation(&line.state), 1);
    EXPECT_TRUE(line.reader.calls.empty());
    EXPECT_EQ(line.state.searchPathLength, 4);
    EXPECT_FLOAT_EQ(line.state.charSize, 30);
    RecognizeSegmentationPath(&line.state);
    ASSERT_EQ(line.reader.calls.size(), 4u);
    const uint16_t contexts[] = {0, kZhong, 0, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(line.reader.calls[k].context, contexts[k]) << k;
    EXPECT_EQ(line.state.charCount, 4);
    EXPECT_EQ(line.state.hyp.state(3), cjk::kHypChosen);
    EXPECT_EQ(line.state.colonBox, -1);

    // Context flows from a confident character to the next one.
    ScriptedLine two(RowOfBoxes(2, 30, 30, 8));
    two.reader.Script(0, 0, {{kZhong, 800}});
    ChooseSegmentation(&two.state);
    RecognizeSegmentationPath(&two.state);
    ASSERT_EQ(two.reader.calls.size(), 2u);
    EXPECT_EQ(two.reader.calls[1].context, kZhong);
}

TEST(ChineseSegmentSearch, FirstColonSetsTheLabel) {
    // A colon first: colonBox set, nothing Chinese before it.
    {
        ScriptedLine line({Box(0, 20, 5, 0), Box(14, 29, 43, 0)});
        line.reader.Script(0, 0, {{':', 500}});
        line.reader.Script(1, 1, {{kZhong, 500}});
        line.state.charSize = 30;
        line.state.searchPathLength = 2;
        line.state.searchPath[0] = 0;
        line.state.searchPath[1] = 1;
        RecognizeSegmentationPath(&line.state);
        EXPECT_EQ(line.state.colonBox, 0);
        EXPECT_EQ(line.state.labelCharSize, 0);
    }
    // Chinese characters before the colon: the largest side among them.
    {
        ScriptedLine line({Box(0, 27, 27, 0), Box(30, 29, 59, 0), Box(62, 20, 67, 0), Box(76, 29, 105, 0)});
        line.reader.Script(0, 0, {{kZhong, 500}});
        line.reader.Script(1, 1, {{kGuo, 500}});
        line.reader.Script(2, 2, {{':', 500}});
        line.state.charSize = 30;
        line.state.searchPathLength = 4;
        for (int k = 0; k < 4; ++k) line.state.searchPath[k] = static_cast<uint16_t>(k);
        RecognizeSegmentationPath(&line.state);
        EXPECT_EQ(line.state.colonBox, 2);
        EXPECT_EQ(line.state.labelCharSize, 30);
    }
}

std::vector<BoxRect> HalvesThenCharacters() {
    // Six narrow halves close together, then four full-width characters.
    std::vector<BoxRect> boxes;
    for (int k = 0; k < 6; ++k) boxes.push_back(Box(k * 16, 29, k * 16 + 13, 0));
    for (int k = 0; k < 4; ++k) boxes.push_back(Box(102 + k * 40, 29, 131 + k * 40, 0));
    return boxes;
}

TEST(ChineseSegmentSearch, TwoPitchesComparedByRecognition) {
    using Runs = std::vector<std::pair<int, int>>;
    // The two pitches divide the halves differently.
    ScriptedLine probe(HalvesThenCharacters());
    const ChineseLineState& ps = probe.state;
    ASSERT_GT(ps.widthStat.second, 0.0f);
    ASSERT_GT(ps.gapStat.second, 0.0f);
    const Runs typical = SearchRuns(probe, ps.widthStat.typical, ps.heightStat.typical, ps.gapStat.typical);
    ScriptedLine probe2(HalvesThenCharacters());
    const float heightB = ps.heightStat.second != 0.0f ? ps.heightStat.second : ps.heightStat.typical;
    const Runs second = SearchRuns(probe2, ps.widthStat.second, heightB, ps.gapStat.second);
    ASSERT_NE(typical, second);
    // Whichever division reads better wins.
    for (const bool pairsRead : {false, true}) {
        ScriptedLine line(HalvesThenCharacters());
        for (int k = 0; k < 6; ++k) line.reader.Script(k, k, {{'1', static_cast<uint16_t>(pairsRead ? 3000 : 300)}});
        for (int k = 6; k < 10; ++k) line.reader.Script(k, k, {{kZhong, 400}});
        for (int k = 0; k < 6; k += 2)
            line.reader.Script(k, k + 1, {{kZhong, static_cast<uint16_t>(pairsRead ? 300 : 3000)}});
        ASSERT_EQ(ChooseSegmentation(&line.state), 1);
        Runs chosen;
        for (int k = 0; k < line.state.searchPathLength; ++k)
            chosen.emplace_back(line.state.hyp.StartOf(line.state.searchPath[k]),
                                line.state.hyp.LengthOf(line.state.searchPath[k]));
        const Runs& singles = typical.size() > second.size() ? typical : second;
        const Runs& pairs = typical.size() > second.size() ? second : typical;
        EXPECT_EQ(chosen, pairsRead ? pairs : singles) << pairsRead;
        // Only the differing stretch was read.
        for (const auto& call : line.reader.calls) EXPECT_LT(call.first, 6);
    }
}

// ---------------------------------------------------------------------------
// The lattice and resegmentation of doubtful characters.

// The lattice's runs {first, length} in box order.
std::vector<std::pair<int, int>> LatticeRuns(ScriptedLine& line, int first, int last, int32_t size, uint16_t mask,
                                             int32_t* total = nullptr) {
    std::vector<uint16_t> path(static_cast<size_t>(last - first + 1));
    int16_t count = 0;
    const int32_t best = ResegmentBoxRange(&line.state, size, path.data(), &count, first, last, mask);
    if (total != nullptr) *total = best;
    std::vector<std::pair<int, int>> runs;
    for (int k = count - 1; k >= 0; --k)
        runs.emplace_back(line.state.hyp.StartOf(path[k]), line.state.hyp.LengthOf(path[k]));
    return runs;
}

TEST(ChineseLattice, RangeTable) {
    using Runs = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        int s1, s2, s12;  // distances of box 0, box 1 and the two together
        uint16_t code12;
        uint16_t mask;
        Runs runs;
    };
    const Case cases[] = {
        {"merge cheaper", 1000, 1200, 1000, kZhong, 0, {{0, 2}}},
        {"tie keeps the singles", 1000, 1000, 1000, kZhong, 0, {{0, 1}, {1, 1}}},
        {"singles cheaper", 800, 900, 900, kZhong, 0, {{0, 1}, {1, 1}}},
        {"alphanumeric merge penalised", 1000, 1300, 1000, 'A', 0x600, {{0, 1}, {1, 1}}},
        {"spared alphanumeric not penalised", 1000, 1300, 1000, 'O', 0x600, {{0, 2}}},
    };
    for (const Case& c : cases) {
        // Scores already known: the lattice reads nothing again.
        ScriptedLine line({Box(0, 29, 13, 0), Box(16, 29, 29, 0)});
        const int hyps[3] = {0, 1, line.state.hyp.Index(0, 2)};
        const int scores[3] = {c.s1, c.s2, c.s12};
        for (int k = 0; k < 3; ++k) {
            cjk::SegmentHypothesis& h = line.state.hyp.at(hyps[k]);
            h.cand.count = 1;
            h.cand.codes[0] = k == 2 ? c.code12 : kZhong;
            h.cand.dist[0] = static_cast<uint16_t>(scores[k]);
            h.score = scores[k];
            line.state.hyp.state(hyps[k]) = cjk::kHypRecognised;
        }
        int32_t total = 0;
        EXPECT_EQ(LatticeRuns(line, 0, 1, 30, c.mask, &total), c.runs) << c.name;
        const int32_t merged =
            2 * c.s12 +
            ((c.mask & CodeSegmentClass(c.code12, false)) != 0 && (CodeSegmentClass(c.code12, false) & 1) == 0 ? 1000
                                                                                                               : 0);
        EXPECT_EQ(total, std::min(c.s1 + c.s2, merged)) << c.name;
        EXPECT_TRUE(line.reader.calls.empty()) << c.name;
    }
    // One box: its own hypothesis at its own cost.
    {
        ScriptedLine line({Box(0, 29, 29, 0)});
        line.reader.Script(0, 0, {{kZhong, 750}});
        int32_t total = 0;
        EXPECT_EQ(LatticeRuns(line, 0, 0, 30, 0, &total), (Runs{{0, 1}}));
        EXPECT_EQ(total, 750);
    }
    // Every merge too wide: the single boxes, the merges marked too wide.
    {
        ScriptedLine line(RowOfBoxes(3, 30, 30, 8));
        for (int k = 0; k < 3; ++k) line.reader.Script(k, k, {{kZhong, 2500}});
        line.reader.Script(0, 1, {{kZhong, 10}});
        EXPECT_EQ(LatticeRuns(line, 0, 2, 30, 0), (Runs{{0, 1}, {1, 1}, {2, 1}}));
        EXPECT_EQ(line.state.hyp.at(line.state.hyp.Index(0, 2)).score, cjk::kTooWideScore);
        for (const auto& call : line.reader.calls) EXPECT_EQ(call.first, call.last);
    }
    // Eight narrow boxes that read best all together: no run over six.
    {
        ScriptedLine line(RowOfBoxes(8, 2, 30, 1));
        for (int s = 0; s < 8; ++s)
            for (int e = s; e < 8 && e - s < 6; ++e)
                line.reader.Script(s, e, {{kZhong, static_cast<uint16_t>(e == s ? 5000 : 100)}});
        for (const auto& run : LatticeRuns(line, 0, 7, 40, 0)) EXPECT_LE(run.second, 6);
    }
    // A bad range changes nothing.
    {
        ScriptedLine line(RowOfBoxes(2, 30, 30, 8));
        uint16_t path[2] = {7, 7};
        int16_t count = 9;
        EXPECT_EQ(ResegmentBoxRange(&line.state, 30, path, &count, 1, 2, 0), -1);
        EXPECT_EQ(count, 9);
    }
}

TEST(ChineseLattice, CodeClassesAndLists) {
    EXPECT_EQ(CodeSegmentClass(0, false), 0);
    EXPECT_EQ(CodeSegmentClass(kHao, false), 0x101);
    EXPECT_EQ(CodeSegmentClass(Nat(0xC2E0), false), 0x102);
    EXPECT_EQ(CodeSegmentClass(Nat(0xBAC5), true), 0x101);  // GB 号
    EXPECT_EQ(CodeSegmentClass(kZhong, false), 0x100);
    EXPECT_EQ(CodeSegmentClass('0', false), 0x401);
    EXPECT_EQ(CodeSegmentClass('7', false), 0x400);
    EXPECT_EQ(CodeSegmentClass('l', false), 0x201);
    EXPECT_EQ(CodeSegmentClass('x', false), 0x200);
    EXPECT_TRUE(IsTwoPartCharacter(0xA44B, false));   // 八
    EXPECT_TRUE(IsTwoPartCharacter(0xBDDA, false));   // 誹, the last
    EXPECT_TRUE(IsTwoPartCharacter(0xB0CB, true));    // GB 八
    EXPECT_FALSE(IsTwoPartCharacter(0xA4A4, false));  // 中
    EXPECT_TRUE(IsKnownWideCharacter(kYi, 400, 10, false));
    EXPECT_TRUE(IsKnownWideCharacter(Nat(0xA475), 30, 10, false));   // 工 at three heights
    EXPECT_FALSE(IsKnownWideCharacter(Nat(0xA475), 31, 10, false));  // wider
    EXPECT_TRUE(IsKnownWideCharacter(Nat(0xD2BB), 400, 10, true));   // GB 一
}

TEST(ChineseResegment, DoubtfulCharactersTable) {
    using Runs = std::vector<std::pair<int, int>>;
    // A merged 八 whose halves stand apart: judged by class and shape, kept.
    // Read as another character it is divided again.
    for (const bool readAsBa : {true, false}) {
        SCOPED_TRACE(readAsBa ? "read as ba" : "read as guo");
        ScriptedLine line({Box(0, 29, 11, 0), Box(18, 29, 29, 0), Box(40, 29, 69, 0)});
        line.state.charSize = 30;
        const uint16_t mergedDist = readAsBa ? 600 : 1000, halfDist = readAsBa ? 900 : 400;
        SetReadPath(line, {{0, 2, readAsBa ? kBa : kGuo, mergedDist}, {2, 1, kZhong, 600}});
        line.reader.Script(0, 0, {{kZhong, halfDist}});
        line.reader.Script(1, 1, {{kZhong, halfDist}});
        ResegmentDoubtfulCharacters(&line.state);
        EXPECT_EQ(line.PathRuns(), readAsBa ? (Runs{{0, 2}, {2, 1}}) : (Runs{{0, 1}, {1, 1}, {2, 1}}));
    }
    // A narrow box read as a digit after 電 is joined with its neighbours
    // and divided again; after 中, with a letter beside it, it stays.
    for (const uint16_t before : {kDian, kZhong}) {
        ScriptedLine line({Box(0, 29, 29, 0), Box(34, 29, 45, 0), Box(47, 29, 63, 0), Box(70, 29, 99, 0)});
        line.state.charSize = 30;
        SetReadPath(line, {{0, 1, before, 500}, {1, 1, '1', 900}, {2, 1, 'A', 900}, {3, 1, kGuo, 500}});
        line.reader.Script(1, 2, {{kGuo, 300}});
        ResegmentDoubtfulCharacters(&line.state);
        EXPECT_EQ(line.PathRuns(),
                  before == kDian ? (Runs{{0, 1}, {1, 2}, {3, 1}}) : (Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    }
    // A wide merge read as 一 is kept however wide; read as another
    // character it is divided.
    {
        ScriptedLine line({Box(0, 5, 40, 0), Box(42, 5, 89, 0)});
        line.state.charSize = 30;
        SetReadPath(line, {{0, 2, kYi, 500}});
        line.reader.Script(0, 0, {{kYi, 400}});
        line.reader.Script(1, 1, {{kYi, 400}});
        ResegmentDoubtfulCharacters(&line.state);
        EXPECT_EQ(line.PathRuns(), (Runs{{0, 2}}));
    }
    // A badly read single box is joined with its neighbours; a badly read
    // merge is split.
    {
        ScriptedLine line({Box(0, 29, 29, 0), Box(38, 29, 51, 0), Box(54, 29, 67, 0)});
        line.state.charSize = 30;
        SetReadPath(line, {{0, 1, kZhong, 500}, {1, 1, kZhong, 2500}, {2, 1, kZhong, 2500}});
        line.reader.Script(1, 2, {{kGuo, 400}});
        ResegmentDoubtfulCharacters(&line.state);
        EXPECT_EQ(line.PathRuns(), (Runs{{0, 1}, {1, 2}}));
    }
    // A split that leaves a digit first re-divides the merged Chinese
    // character before it.
    {
        ScriptedLine line({Box(0, 29, 13, 0), Box(15, 29, 29, 0), Box(40, 29, 44, 0), Box(47, 29, 51, 0)});
        line.state.charSize = 30;
        SetReadPath(line, {{0, 2, kZhong, 1500}, {2, 2, kGuo, 2500}});
        line.reader.Script(2, 2, {{'1', 400}});
        line.reader.Script(3, 3, {{'l', 400}});
        line.reader.Script(0, 0, {{'A', 500}});
        line.reader.Script(1, 1, {{'B', 500}});
        ResegmentDoubtfulCharacters(&line.state);
        EXPECT_EQ(line.PathRuns(), (Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    }
    // A badly read speck far from both neighbours: joined by the walk the
    // recogniser runs, left alone by the offered one.
    for (const bool passSpecks : {false, true}) {
        ScriptedLine line({Box(0, 29, 29, 0), Box(36, 3, 38, 0), Box(45, 29, 74, 0)});
        line.state.charSize = 30;
        SetReadPath(line, {{0, 1, kZhong, 500}, {1, 1, '.', 2500}, {2, 1, kGuo, 500}});
        line.reader.Script(0, 1, {{kZhong, 300}});
        if (passSpecks) {
            ResegmentDoubtfulCharactersPassingSpecks(&line.state);
        } else {
            ResegmentDoubtfulCharacters(&line.state);
        }
        EXPECT_EQ(line.PathRuns(), passSpecks ? (Runs{{0, 1}, {1, 1}, {2, 1}}) : (Runs{{0, 2}, {2, 1}}));
    }
}

}  // namespace
