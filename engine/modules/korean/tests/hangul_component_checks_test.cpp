#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "modules/korean/hangul/hangul_component_checks.h"

using namespace engine::korean::hangul;

namespace {

// A byte image with its profiles and the cells the checks read and write.
struct HccSyllable {
    int W = 0, H = 0;
    std::vector<uint8_t> pixels;
    SyllableProfiles profiles;
    SyllableMeasures measures;
    int32_t result = 0;

    HccSyllable(int width, int height) : W(width), H(height), pixels(static_cast<size_t>(width) * height, 0) {
        profiles.Allocate(width, height);
    }
    void Fill(int row0, int row1, int col0, int col1) {
        for (int r = std::max(row0, 0); r < std::min(row1, H); ++r)
            for (int c = std::max(col0, 0); c < std::min(col1, W); ++c) pixels[static_cast<size_t>(r) * W + c] = 1;
    }
    PixelView View() const { return {pixels.data(), W, H}; }
    // Profiles over the whole image, as the verification computes them.
    ComponentCheckArgs Args(int type, std::vector<int> codes, int position) {
        int32_t maxInk = 0, maxColumn = 0, maxRow = 0, split = 0;
        ProjectSyllableColumns(View(), profiles.columnInk, W, &maxInk, &maxColumn, W, 0, H);
        ProjectSyllableRows(View(), profiles.rowInk, W, H, &maxRow, &split, W, 0);
        ComponentCheckArgs a;
        a.image = View();
        a.columnInk = profiles.columnInk;
        a.rowInk = profiles.rowInk;
        a.W = W;
        a.H = H;
        a.maxColumnInk = maxInk;
        a.maxColumnIndex = maxColumn;
        a.maxRowInk = maxRow;
        a.splitRow = split;
        a.record.bytes[0] = static_cast<uint8_t>(type);
        for (size_t k = 0; k < codes.size() && k + 1 < kHangulLayoutRecordBytes; ++k)
            a.record.bytes[k + 1] = static_cast<uint8_t>(codes[k]);
        a.result = &result;
        a.measures = &measures;
        a.position = position;
        return a;
    }
};

// Scripted checks for the dispatcher: check I writes gHccScript[I] when that
// is not negative, and otherwise leaves the result alone.
int gHccScript[kHangulCheckCount];
template <int I>
void HccScripted(const ComponentCheckArgs& a) {
    if (gHccScript[I] >= 0) a.Write(gHccScript[I]);
}
template <int... I>
constexpr std::array<ComponentCheckFn, sizeof...(I)> HccScriptTable(std::integer_sequence<int, I...>) {
    return {HccScripted<I>...};
}
constexpr auto kHccScriptTable = HccScriptTable(std::make_integer_sequence<int, kHangulCheckCount>{});

std::string HccNames(const std::vector<HangulCheck>& trace) {
    std::string s;
    for (HangulCheck c : trace) s += std::string(s.empty() ? "" : " ") + HangulCheckName(c);
    return s;
}

}  // namespace

TEST(HangulComponentScans, CountStrokeGroupsTable) {
    struct Case {
        std::vector<int> rows;
        int first, end, threshold, mode;
        int groups, extra;
    } cases[] = {
        {{0, 10, 10, 0, 10, 10}, 0, 6, 5, 1, 2, 2},  // two groups; the second rows of each add to extra in mode 1
        {{0, 10, 10, 0, 10, 10}, 0, 6, 5, 0, 2, 0},  // mode 0 leaves extra alone
        {{10, 6, 6}, 0, 3, 5, 1, 2, 0},              // a drop of a third opens a gap: the next heavy row counts
        {{10, 9, 9}, 0, 3, 5, 1, 1, 2},              // a smaller drop does not
        {{10, 10}, 2, 2, 5, 1, 0, 0},                // empty range
        {{10, 10}, -3, 5, 5, 0, 1, 0},               // rows outside the profile read as light
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> v(c.rows.begin(), c.rows.end());
        InkArray rows{v.data(), static_cast<int>(v.size())};
        int groups = 0, extra = 0;
        CountStrokeGroups(rows, c.first, c.end, c.threshold, &groups, c.mode, &extra);
        EXPECT_EQ(groups, c.groups) << c.first << ".." << c.end;
        EXPECT_EQ(extra, c.extra) << c.first << ".." << c.end;
    }
}

TEST(HangulComponentScans, CountRisingEdgesAndFindRunStart) {
    std::vector<uint16_t> v{5, 0, 5, 0, 5, 0, 5};
    InkArray p{v.data(), static_cast<int>(v.size())};
    struct Case {
        int first, end, skip, count;
    } cases[] = {
        {0, 7, 0, 3},   // index 0 never counts
        {0, 7, 2, 2},   // after the rise at 2 the scan resumes at 5
        {3, 3, 0, 0},   // empty range
        {0, 20, 0, 3},  // past the profile everything reads 0
    };
    for (const auto& c : cases) {
        int n = 0;
        CountRisingEdges(p, c.first, c.end, 5, c.skip, &n);
        EXPECT_EQ(n, c.count) << c.first << " " << c.skip;
    }

    HccSyllable s(6, 3);
    s.Fill(0, 1, 4, 6);  // row 0: ink at 4, 5
    s.Fill(1, 2, 0, 1);  // row 1 starts with ink: the byte after row 0's last
    s.Fill(2, 3, 1, 3);  // row 2: ink at 1, 2 only
    struct RunCase {
        int row, first, end, mode, column;
    } runs[] = {
        {0, 0, 6, 0, 4},   // the third pixel is the next row's first byte
        {2, 0, 6, 1, 1},   // two pixels are enough in mode 1
        {2, 0, 6, 0, -7},  // three are needed otherwise: the column keeps its value
        {2, 4, 6, 1, -7},  // nothing at the end of the last row: no read past the buffer
        {0, 5, 4, 1, -7},  // empty range
    };
    for (const auto& c : runs) {
        int column = -7;
        FindRunStart(s.View(), s.W, c.first, c.end, c.row, &column, c.mode);
        EXPECT_EQ(column, c.column) << "row " << c.row << " mode " << c.mode;
    }
}

// The dispatcher runs each position's checks in their order, each when its
// condition holds at that moment; checks scripted to write a code change the
// conditions of the later ones.
TEST(HangulComponentDispatch, TraceFollowsTheLayoutOrder) {
    using C = HangulCheck;
    struct Case {
        int type;
        std::vector<int> codes;  // c1, c2, c3, c4
        int position, W, H;
        std::vector<std::pair<C, int>> script;  // check -> code it writes
        std::string trace;
        int result;
    } cases[] = {
        {21, {44, 1}, 1, 60, 60, {}, "Check44ByBridge Check44BySlant Check44ByColumnRuns Check44ByNotch", 44},
        {21, {44, 1}, 1, 120, 60, {}, "Check44ByBridge Check44ByColumnRuns Check44ByNotch", 44},
        {21, {44, 1}, 1, 60, 60, {{C::Check44ByBridge, 45}}, "Check44ByBridge", 45},  // the sequence ends
        {21, {40, 1}, 1, 40, 40, {}, "Check40ByStackedRuns Check48ByRiseCount", 40},
        {21, {40, 1}, 1, 40, 40, {{C::Check40ByStackedRuns, 50}}, "Check40ByStackedRuns", 50},
        {21, {48, 1}, 1, 40, 40, {}, "Check48ByLeftEdgeJump Check49ByJumpRow Check48ByRiseCount", 48},
        {21, {49, 1}, 1, 40, 40, {}, "Check49ByJumpRow", 49},
        {21, {45, 1}, 1, 40, 40, {}, "Check45ByBars", 45},
        {21, {42, 1}, 1, 40, 40, {}, "Check51ByStackedEnds", 42},
        {21, {53, 1}, 1, 49, 40, {}, "Check53ByTopRow", 53},
        {21, {53, 1}, 1, 50, 40, {}, "", 53},
        {21, {54, 1}, 1, 49, 40, {}, "Check54ByBarStarts", 54},
        {21, {55, 1}, 1, 40, 40, {}, "Check55ByValley", 55},
        {21, {55, 1}, 1, 40, 40, {{C::Check55ByValley, 44}}, "Check55ByValley Check44ByNotch", 44},
        {21, {56, 5}, 1, 40, 101, {}, "Check56ByColumnPair", 56},
        {21, {56, 5}, 1, 40, 100, {}, "", 56},
        {21, {50, 1}, 1, 40, 40, {}, "Check50ByRunTops", 50},
        {21, {44, 1}, 2, 40, 40, {}, "", 1},  // layout 21 has checks at position 1 only
        {22, {44, 22}, 1, 30, 19, {}, "Check44ByColumnRuns Check44BySlant", 44},
        {22, {44, 22}, 1, 30, 30, {}, "Check44BySlant Check44ByNotch", 44},
        {22, {52, 22}, 1, 30, 21, {}, "Check44ByNotch", 52},
        {22, {54, 22}, 1, 40, 40, {}, "Check54ByHeavyRows Check54ByBarStarts", 54},
        {22, {51, 22}, 1, 40, 40, {}, "Check51ByStackedEnds", 51},
        {22, {49, 22}, 1, 40, 40, {}, "Check49ByJumpRow", 49},
        {22, {55, 22}, 1, 40, 40, {}, "Check55ByColumnGroups", 55},
        {22, {50, 22}, 1, 40, 40, {}, "Check50ByRunTops", 50},
        {31, {50, 20, 1}, 1, 40, 40, {}, "Check50ByRunTops", 50},
        {31, {50, 20, 2}, 1, 40, 40, {}, "", 50},
        {31, {44, 20}, 1, 39, 40, {}, "Check44BySlant", 44},
        {31, {54, 20}, 1, 40, 40, {}, "Check54ByLowBar", 54},
        {31, {55, 20}, 1, 80, 40, {}, "Check55ByColumnGroups", 55},
        {31, {49, 20}, 1, 80, 40, {}, "Check49ByJumpRow", 49},
        {32, {40, 21}, 1, 40, 40, {}, "Check40ByHangingStrokes", 40},
        {32, {42, 21}, 1, 40, 99, {}, "Check51ByStackedEnds", 42},
        {32, {44, 21}, 1, 60, 40, {}, "Check44ByBarCount Check44BySlant Check44ByNotch", 44},
        {32, {44, 21}, 1, 60, 40, {{C::Check44ByBarCount, 43}}, "Check44ByBarCount", 43},
        {32, {45, 21}, 1, 40, 40, {}, "Check45ByBars", 45},
        {32, {47, 21}, 1, 40, 40, {}, "Check44BySlant", 47},
        {32, {48, 21}, 1, 40, 40, {}, "Check48ByLeftEdgeJump", 48},
        {32, {49, 21}, 1, 40, 40, {}, "Check49ByJumpRow", 49},
        {32, {50, 21}, 1, 40, 40, {}, "Check50ByRunTops", 50},
        {32, {51, 21}, 1, 40, 100, {}, "", 51},
        {32, {52, 21}, 1, 16, 40, {}, "Check44ByNotch", 52},
        {32, {54, 21}, 1, 40, 40, {}, "Check54ByBarStarts", 54},
        {32, {55, 21}, 1, 40, 40, {}, "Check55ByColumnGroups", 55},
        {32, {40, 21, 44}, 2, 90, 40, {}, "", 21},
        {32, {40, 21, 44}, 3, 90, 40, {}, "Check44ByBridge Check44ByBarCount Check44BySlant", 44},
        {32, {40, 21, 45}, 3, 90, 40, {}, "Check45ByBars", 45},
        {32, {40, 21, 51}, 3, 90, 40, {}, "Check51ByBarStarts Check51ByBarCount", 51},
        {32, {40, 21, 53}, 3, 90, 50, {}, "Check53ByTopRow", 53},
        {33, {40, 1}, 1, 40, 40, {}, "Check40ByRisingEdge", 40},
        {33, {42, 1}, 1, 40, 40, {}, "Check44ByColumnRuns Check42ByStemCrossings", 42},
        {33,
         {42, 1},
         1,
         40,
         40,
         {{C::Check44ByColumnRuns, 44}},
         "Check44ByColumnRuns Check44BySlant Check42ByStemCrossings",
         44},
        {33, {42, 1, 41}, 1, 40, 40, {}, "Check44ByColumnRuns", 42},
        {33, {44, 1}, 1, 39, 40, {}, "Check44BySlant Check44ByBridge Check44ByColumnRuns Check44ByNotch", 44},
        {33, {45, 1, 47}, 1, 40, 44, {}, "Check44ByBridge", 45},
        {33, {45, 1, 47}, 1, 40, 45, {}, "", 45},
        {33, {46, 1}, 1, 40, 40, {}, "Check48ByLeftEdgeJump", 46},
        {33, {46, 1}, 1, 40, 40, {{C::Check48ByLeftEdgeJump, 48}}, "Check48ByLeftEdgeJump Check49ByJumpRow", 48},
        {33, {48, 2}, 1, 84, 40, {}, "Check48ByLeftEdgeJump Check49ByJumpRow Check48ByRiseCount", 48},
        {33, {49, 2}, 1, 84, 139, {}, "Check48ByLeftEdgeJump Check49ByJumpRow", 49},
        {33, {50, 2}, 1, 84, 139, {}, "Check50ByRunTops", 50},
        {33, {51, 1}, 1, 50, 40, {}, "Check51ByStackedEnds", 51},
        {33, {51, 1}, 1, 60, 40, {}, "Check51ByBarDistance Check51ByStackedEnds", 51},
        {33, {51, 1}, 1, 120, 60, {}, "Check51ByBarDistance", 51},
        {33, {55, 1}, 1, 60, 60, {{C::Check55ByValley, 44}}, "Check55ByValley Check44ByNotch", 44},
        {33, {55, 1}, 1, 130, 60, {}, "", 55},
        {33, {40, 1, 42}, 3, 40, 40, {}, "Check42ByBarCount Check42ByLowerBarStart", 42},
        {33, {40, 1, 43}, 3, 40, 40, {}, "Check43ByBarPair", 43},
        {33, {40, 1, 44}, 3, 40, 40, {}, "CheckStemWithOneBar Check44ByBarCount Check44ByBridge Check44BySlant", 44},
        {33, {40, 1, 44}, 3, 40, 40, {{C::CheckStemWithOneBar, 41}}, "CheckStemWithOneBar Check44ByBarCount", 41},
        {33, {40, 1, 45}, 3, 40, 40, {}, "CheckStemWithOneBar Check45ByBars", 45},
        {33, {40, 1, 45}, 3, 40, 40, {{C::CheckStemWithOneBar, 41}}, "CheckStemWithOneBar", 41},
        {33, {40, 1, 48}, 3, 40, 139, {}, "Check48ByLowerJumpRow", 48},
        {33, {40, 1, 50}, 3, 49, 40, {}, "Check50ByLowerColumns", 50},
        {33, {40, 1, 51}, 3, 49, 40, {}, "Check51ByStackedEnds Check51ByBarCount", 51},
        {33, {40, 1, 52}, 3, 49, 40, {}, "CheckStemWithOneBar", 52},
        {33, {40, 1, 53}, 3, 49, 50, {}, "Check53ByTopRow", 53},
        {42, {50, 20, 1}, 1, 40, 40, {}, "Check50ByRunTops", 50},
        {42, {40, 44, 1}, 2, 40, 40, {}, "Check44BySlant", 44},
        {42, {40, 44, 1, 42}, 4, 40, 40, {}, "Check42ByWideningRun", 42},
        {41, {44, 1, 44}, 1, 40, 40, {}, "", 44},
        {43, {44, 1, 44}, 3, 40, 40, {}, "", 44},
    };
    for (const auto& c : cases) {
        std::fill(std::begin(gHccScript), std::end(gHccScript), -1);
        for (const auto& [check, code] : c.script) gHccScript[static_cast<int>(check)] = code;
        HccSyllable s(c.W, c.H);
        std::vector<HangulCheck> trace;
        s.result = 99;
        CheckHangulComponents(s.Args(c.type, c.codes, c.position), &trace, kHccScriptTable.data());
        EXPECT_EQ(HccNames(trace), c.trace) << "layout " << c.type << " position " << c.position << " code "
                                            << c.codes[std::min<size_t>(c.position, c.codes.size()) - 1];
        EXPECT_EQ(s.result, c.result) << "layout " << c.type << " position " << c.position;
    }
}

TEST(HangulComponentDispatch, CheckForAnUnhandledLayoutChangesNothingButSlantWrites44) {
    HccSyllable s(40, 40);
    s.Fill(0, 40, 10, 14);
    for (int check = 0; check < kHangulCheckCount; ++check) {
        s.result = 47;
        RunHangulCheck(static_cast<HangulCheck>(check), s.Args(41, {47, 1, 47}, 1));
        EXPECT_EQ(s.result, static_cast<HangulCheck>(check) == HangulCheck::Check44BySlant ? 44 : 47)
            << HangulCheckName(static_cast<HangulCheck>(check));
    }
}

// Ink runs, bars and columns in rows [r0, r1) and columns [c0, c1).
struct HccBox {
    int r0, r1, c0, c1;
};

TEST(HangulComponentChecks, StackedRunsAndBarCountsTable) {
    struct Case {
        const char* what;
        int type, position, c1, c3, W, H, lowerTop;
        std::vector<HccBox> ink;
        int result;  // the result before the check is the expected code
        void (*check)(const ComponentCheckArgs&);
    } cases[] = {
        // Three runs up column W/5, the first gap wider than half a run: 50.
        {"three runs",
         21,
         1,
         40,
         0,
         40,
         60,
         0,
         {{16, 20, 0, 40}, {30, 34, 0, 40}, {44, 48, 0, 40}},
         50,
         Check40ByStackedRuns},
        {"four runs",
         21,
         1,
         40,
         0,
         40,
         60,
         0,
         {{16, 20, 0, 40}, {30, 34, 0, 40}, {44, 48, 0, 40}, {52, 56, 0, 40}},
         40,
         Check40ByStackedRuns},
        {"narrow first gap",
         21,
         1,
         40,
         0,
         40,
         60,
         0,
         {{16, 28, 0, 40}, {30, 34, 0, 40}, {44, 48, 0, 40}},
         40,
         Check40ByStackedRuns},
        {"other layout",
         33,
         1,
         40,
         0,
         40,
         60,
         0,
         {{16, 20, 0, 40}, {30, 34, 0, 40}, {44, 48, 0, 40}},
         40,
         Check40ByStackedRuns},
        // Three heavy row groups below lowerTop read as 43.
        {"three bars",
         33,
         3,
         40,
         42,
         40,
         40,
         20,
         {{2, 4, 0, 40}, {8, 10, 0, 40}, {14, 16, 0, 40}},
         43,
         Check42ByBarCount},
        {"two bars", 33, 3, 40, 42, 40, 40, 20, {{2, 4, 0, 40}, {8, 10, 0, 40}}, 42, Check42ByBarCount},
        // A run widening row after row down the upper half reads as 47.
        {"widening run",
         42,
         1,
         42,
         0,
         40,
         40,
         0,
         {{39, 40, 2, 4}, {38, 39, 2, 5}, {37, 38, 2, 6}, {36, 37, 2, 7}, {35, 36, 2, 8}, {34, 35, 2, 9}},
         47,
         Check42ByWideningRun},
        {"straight stroke", 42, 1, 42, 0, 40, 40, 0, {{20, 40, 2, 6}}, 42, Check42ByWideningRun},
        // One heavy group low in the lower part with one stroke above it: 41.
        {"bar with one stroke", 33, 3, 40, 42, 40, 40, 20, {{2, 5, 0, 40}, {0, 20, 5, 9}}, 41, Check42ByLowerBarStart},
        {"bar with two strokes",
         33,
         3,
         40,
         42,
         40,
         40,
         20,
         {{2, 5, 0, 40}, {0, 20, 5, 9}, {0, 20, 20, 24}},
         42,
         Check42ByLowerBarStart},
        // Two thin heavy groups, the first low: 44.
        {"bar pair", 33, 3, 40, 43, 40, 40, 20, {{2, 4, 0, 40}, {12, 14, 0, 40}}, 44, Check43ByBarPair},
        {"single bar", 33, 3, 40, 43, 40, 40, 20, {{2, 4, 0, 40}}, 43, Check43ByBarPair},
        // Two tall columns below lowerTop read as 45.
        {"two columns", 33, 3, 40, 50, 40, 40, 20, {{0, 20, 5, 7}, {0, 20, 25, 27}}, 45, Check50ByLowerColumns},
        {"one column", 33, 3, 40, 50, 40, 40, 20, {{0, 20, 5, 7}}, 50, Check50ByLowerColumns},
        // Two heavy rows above the bar read as 44.
        {"two heavy rows", 22, 1, 54, 0, 40, 40, 0, {{20, 22, 0, 40}, {32, 34, 0, 40}}, 44, Check54ByHeavyRows},
        {"one heavy row", 22, 1, 54, 0, 40, 40, 0, {{20, 22, 0, 40}, {32, 34, 0, 10}}, 54, Check54ByHeavyRows},
        // Two strokes between the two wide rows below the bar read as 44.
        {"two strokes between bars",
         32,
         3,
         40,
         51,
         40,
         40,
         20,
         {{2, 4, 0, 40}, {12, 14, 0, 40}, {2, 14, 5, 9}, {2, 14, 25, 29}},
         44,
         Check51ByBarStarts},
        {"one stroke between bars",
         32,
         3,
         40,
         51,
         40,
         40,
         20,
         {{2, 4, 0, 40}, {12, 14, 0, 40}, {2, 14, 5, 9}},
         51,
         Check51ByBarStarts},
        // Heavy row groups below lowerTop: one reads as 43, two change nothing;
        // three read as 43 unless the gap below the third shows a thick
        // stroke on the left and none on the right.
        {"one group", 33, 3, 40, 51, 40, 40, 20, {{5, 8, 0, 40}}, 43, Check51ByBarCount},
        {"two groups", 33, 3, 40, 51, 40, 40, 20, {{5, 8, 0, 40}, {12, 14, 0, 40}}, 51, Check51ByBarCount},
        {"three groups, empty gap",
         33,
         3,
         40,
         51,
         40,
         40,
         20,
         {{2, 4, 0, 40}, {8, 10, 0, 40}, {14, 16, 0, 40}},
         43,
         Check51ByBarCount},
        {"three groups, left stroke",
         33,
         3,
         40,
         51,
         40,
         40,
         20,
         {{2, 4, 0, 40}, {8, 10, 0, 40}, {14, 16, 0, 40}, {0, 20, 5, 10}},
         51,
         Check51ByBarCount},
        {"three groups, strokes on both sides",
         33,
         3,
         40,
         51,
         40,
         40,
         20,
         {{2, 4, 0, 40}, {8, 10, 0, 40}, {14, 16, 0, 40}, {0, 20, 5, 10}, {0, 20, 25, 30}},
         43,
         Check51ByBarCount},
        // A bar in the upper half with one stroke hanging on the left below it.
        {"low bar, left stroke",
         31,
         1,
         54,
         0,
         40,
         40,
         0,
         {{30, 32, 0, 40}, {0, 40, 34, 36}, {20, 30, 5, 10}},
         42,
         Check54ByLowBar},
        {"low bar, middle stroke",
         31,
         1,
         54,
         0,
         40,
         40,
         0,
         {{30, 32, 0, 40}, {0, 40, 34, 36}, {20, 30, 15, 20}},
         54,
         Check54ByLowBar},
    };
    for (const auto& c : cases) {
        HccSyllable s(c.W, c.H);
        for (const HccBox& b : c.ink) s.Fill(b.r0, b.r1, b.c0, b.c1);
        ComponentCheckArgs a = s.Args(c.type, {c.c1, 1, c.c3}, c.position);
        s.measures.lowerTop = c.lowerTop;
        s.measures.barTop = 10;
        s.measures.barBottom = c.lowerTop;
        a.splitRow = 0;
        const int expected = c.position == 1 ? c.c1 : c.c3;
        s.result = expected;
        c.check(a);
        EXPECT_EQ(s.result, c.result) << c.what;
    }
}

TEST(HangulComponentChecks, TopRowTable) {
    struct Case {
        const char* what;
        int type, position;
        std::vector<HccBox> ink;
        int result;
    } cases[] = {
        {"layout 21, wide row at the second row", 21, 1, {{38, 39, 0, 40}}, 53},
        {"layout 21, wide row at the top", 21, 1, {{39, 40, 0, 40}}, 53},
        {"layout 21, no wide row", 21, 1, {{0, 40, 0, 20}}, 47},
        {"layout 21, wide row below 0.65H", 21, 1, {{20, 21, 0, 40}}, 47},
        {"layout 33, two heavy groups below lowerTop", 33, 3, {{3, 5, 0, 40}, {10, 12, 0, 40}}, 47},
        {"layout 33, one heavy group", 33, 3, {{3, 5, 0, 40}}, 53},
        {"layout 32 at position 3, two groups below the bar", 32, 3, {{3, 5, 0, 40}, {10, 12, 0, 40}}, 47},
        {"layout 32 at position 2", 32, 2, {{3, 5, 0, 40}, {10, 12, 0, 40}}, 53},
    };
    for (const auto& c : cases) {
        HccSyllable s(40, 40);
        for (const HccBox& b : c.ink) s.Fill(b.r0, b.r1, b.c0, b.c1);
        ComponentCheckArgs a = s.Args(c.type, {53, 1, 53}, c.position);
        a.splitRow = 0;
        s.measures.lowerTop = 20;
        s.measures.barBottom = 20;
        s.result = 53;
        Check53ByTopRow(a);
        EXPECT_EQ(s.result, c.result) << c.what;
    }
}

// Two tall stems of the upper part (rows lowerTop and above); wide rows
// joining them are compared with the heaviest column.
TEST(HangulComponentChecks, BarDistanceTableAndRecount) {
    struct Case {
        const char* what;
        std::vector<int> wideRows;
        int result;
    } cases[] = {
        {"no wide row", {}, 45},
        {"one wide row", {25}, 45},
        {"two wide rows close together", {25, 35}, 45},
        {"two wide rows far apart", {12, 38}, 51},
        {"three wide rows", {12, 25, 38}, 51},
    };
    for (const auto& c : cases) {
        HccSyllable s(40, 41);  // 40 x 40 and smaller skip the check
        s.Fill(10, 41, 2, 4);
        s.Fill(10, 41, 20, 22);
        s.Fill(0, 10, 2, 4);    // ink below lowerTop: not counted by the recount
        s.Fill(0, 41, 30, 31);  // a column right of the recounted ones
        for (int r : c.wideRows) s.Fill(r, r + 1, 2, 22);
        std::vector<HangulCheck> trace;
        s.measures.lowerTop = 10;
        CheckHangulComponents(s.Args(33, {51, 1, 0}, 1), &trace);
        EXPECT_EQ(s.result, c.result) << c.what;
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.front(), HangulCheck::Check51ByBarDistance);
        // The recount over rows 10..40 of the first 24 columns stays for the
        // later positions; the columns right of them keep the full counts.
        EXPECT_EQ(s.profiles.columnInk.At(2), 31) << c.what;
        EXPECT_EQ(s.profiles.columnInk.At(30), 41) << c.what;
    }
}

// For layout 21 the valley check sets stem2Left to min(H/2, H - 2), which the
// column-pair check then reads as its column limit.
TEST(HangulComponentChecks, ValleyThenColumnPair) {
    struct Case {
        const char* what;
        bool runTopInValley;
        int valleyResult;
    } cases[] = {
        {"valley column empty", false, 44},
        {"valley column with a run top", true, 55},
    };
    for (const auto& c : cases) {
        HccSyllable s(60, 60);
        s.Fill(0, 60, 2, 4);                         // first tall column
        s.Fill(0, 60, 20, 23);                       // the heavy group whose right edge is d = 22
        if (c.runTopInValley) s.Fill(2, 5, 23, 45);  // a low stroke: the valley's first column tops out at row 4
        ComponentCheckArgs a = s.Args(21, {55, 1, 0}, 1);
        s.measures.stem2Left = 0;
        s.result = 55;
        Check55ByValley(a);
        EXPECT_EQ(s.result, c.valleyResult) << c.what;
        EXPECT_EQ(s.measures.stem2Left, 30) << c.what;

        a.record.bytes[1] = 56;
        a.record.bytes[2] = 5;
        s.result = 56;
        Check56ByColumnPair(a);
        EXPECT_EQ(s.result, 55) << c.what;  // two tall columns 18 apart left of column 25
    }
    // Without the valley check's limit the pair check does nothing.
    HccSyllable s(60, 60);
    s.Fill(0, 60, 2, 4);
    s.Fill(0, 60, 20, 23);
    ComponentCheckArgs a = s.Args(21, {56, 5, 0}, 1);
    s.result = 56;
    Check56ByColumnPair(a);
    EXPECT_EQ(s.result, 56);
}

TEST(HangulComponentChecks, Code44Table) {
    // A box left of the stem (ㅁ) against the same box open on the right (ㄷ).
    const std::vector<HccBox> open = {{0, 20, 2, 6}, {0, 3, 2, 28}, {17, 20, 2, 28}, {0, 40, 30, 33}};
    std::vector<HccBox> box = open;
    box.push_back({0, 20, 23, 28});
    struct Case {
        const char* what;
        int type, position, c1, c2, c3, lowerTop;
        std::vector<HccBox> ink;
        int result;
        void (*check)(const ComponentCheckArgs&);
    } cases[] = {
        {"layout 21, box", 21, 1, 44, 1, 0, 0, box, 44, Check44ByColumnRuns},
        {"layout 21, no matching column", 21, 1, 44, 1, 0, 0, open, 42, Check44ByColumnRuns},
        {"layout 41", 41, 1, 44, 1, 0, 0, open, 44, Check44ByColumnRuns},
        {"layout 33, three bars below lowerTop",
         33,
         3,
         40,
         1,
         44,
         20,
         {{2, 4, 0, 40}, {8, 10, 0, 40}, {14, 16, 0, 40}, {0, 40, 36, 38}},
         43,
         Check44ByBarCount},
        {"layout 33, two bars below lowerTop",
         33,
         3,
         40,
         1,
         44,
         20,
         {{2, 4, 0, 40}, {12, 14, 0, 40}, {0, 40, 36, 38}},
         44,
         Check44ByBarCount},
        // Two bars with a notch row between them: the notch's ink starts
        // right of the bars' (ㅂ-like, 52) or with them (44).
        {"layout 22, notch starts with the bars",
         22,
         1,
         44,
         1,
         0,
         0,
         {{35, 37, 0, 40}, {18, 20, 0, 40}, {20, 35, 2, 5}, {20, 35, 30, 33}},
         44,
         Check44ByNotch},
        {"layout 22, notch starts right of the bars",
         22,
         1,
         44,
         1,
         0,
         0,
         {{35, 37, 0, 40}, {18, 20, 0, 40}, {20, 35, 6, 9}, {20, 35, 30, 33}},
         52,
         Check44ByNotch},
        {"layout 22, one bar",
         22,
         1,
         44,
         1,
         0,
         0,
         {{35, 37, 0, 40}, {20, 35, 6, 9}, {20, 35, 30, 33}},
         44,
         Check44ByNotch},
        {"layout 21, straight strokes read 44", 21, 1, 44, 1, 0, 0, open, 44, Check44BySlant},
        {"layout 43: no slant measure reads 44", 43, 1, 47, 1, 0, 0, open, 44, Check44BySlant},
    };
    for (const auto& c : cases) {
        HccSyllable s(40, 40);
        for (const HccBox& b : c.ink) s.Fill(b.r0, b.r1, b.c0, b.c1);
        ComponentCheckArgs a = s.Args(c.type, {c.c1, c.c2, c.c3}, c.position);
        s.measures.lowerTop = c.lowerTop;
        s.measures.stemLeft = 30;
        s.result = c.position == 1 ? c.c1 : c.c3;
        c.check(a);
        EXPECT_EQ(s.result, c.result) << c.what;
    }
}

TEST(HangulComponentChecks, RunTopsTable) {
    struct Case {
        const char* what;
        int type, W, H, lowerTop;
        std::vector<HccBox> ink;
        int result;
    } cases[] = {
        {"layout 21, one run top", 21, 40, 40, 0, {{0, 20, 6, 7}}, 40},
        {"layout 21, three run tops", 21, 40, 40, 0, {{5, 8, 6, 7}, {15, 18, 6, 7}, {25, 28, 6, 7}}, 50},
        // Under ten rows the jump after a hit is zero rows: the scan still
        // moves on (it would otherwise find the same top forever).
        {"layout 21, under ten rows", 21, 8, 8, 0, {{0, 8, 0, 8}}, 40},
        {"layout 33, one run top above lowerTop", 33, 40, 40, 20, {{20, 30, 8, 9}}, 40},
        {"layout 33, under ten rows above lowerTop", 33, 40, 25, 20, {{20, 25, 8, 9}}, 40},
        {"layout 41", 41, 40, 40, 0, {{0, 20, 6, 7}}, 50},
    };
    for (const auto& c : cases) {
        HccSyllable s(c.W, c.H);
        for (const HccBox& b : c.ink) s.Fill(b.r0, b.r1, b.c0, b.c1);
        ComponentCheckArgs a = s.Args(c.type, {50, 1, 0}, 1);
        s.measures.lowerTop = c.lowerTop;
        s.result = 50;
        Check50ByRunTops(a);
        EXPECT_EQ(s.result, c.result) << c.what;
    }
}

TEST(HangulComponentChecks, BarStartsAndColumnGroupsTable) {
    struct Case {
        const char* what;
        int type, c1;
        std::vector<HccBox> ink;
        int result;
        void (*check)(const ComponentCheckArgs&);
    } cases[] = {
        // Layout 21 reads run ends only left of maxColumnIndex - 5 (the stem).
        {"layout 21, stroke left of the stem", 21, 54, {{0, 40, 34, 36}, {20, 30, 10, 14}}, 40, Check54ByBarStarts},
        {"layout 21, stroke next to the stem", 21, 54, {{0, 40, 34, 36}, {20, 30, 30, 33}}, 54, Check54ByBarStarts},
        // Layout 31: one thick stroke between the two upper bars reads as 42.
        {"layout 31, one stroke between bars",
         31,
         55,
         {{36, 38, 0, 40}, {24, 26, 0, 40}, {25, 37, 5, 9}},
         42,
         Check55ByColumnGroups},
        {"layout 31, two strokes between bars",
         31,
         55,
         {{36, 38, 0, 40}, {24, 26, 0, 40}, {25, 37, 5, 9}, {25, 37, 15, 19}},
         55,
         Check55ByColumnGroups},
        {"layout 31, one bar", 31, 55, {{36, 38, 0, 40}, {25, 37, 5, 9}}, 55, Check55ByColumnGroups},
    };
    for (const auto& c : cases) {
        HccSyllable s(40, 40);
        for (const HccBox& b : c.ink) s.Fill(b.r0, b.r1, b.c0, b.c1);
        ComponentCheckArgs a = s.Args(c.type, {c.c1, 1, 0}, 1);
        s.result = c.c1;
        c.check(a);
        EXPECT_EQ(s.result, c.result) << c.what;
    }
}

// Every layout, position and code through the dispatcher on small, odd and
// random images with measures in and out of range: no read outside the
// buffers (the sanitizer build checks), and the result is the expected code
// or a component code.
TEST(HangulComponentDispatch, EveryLayoutPositionAndCodeOnOddImages) {
    std::mt19937 random(59);
    const int sizes[][2] = {{1, 1}, {2, 3}, {3, 2}, {5, 9}, {9, 5}, {12, 12}, {17, 31}, {41, 23}, {64, 64}, {101, 141}};
    const int layouts[] = {21, 22, 31, 32, 33, 41, 42, 43};
    for (const auto& size : sizes) {
        for (int variant = 0; variant < 3; ++variant) {
            HccSyllable s(size[0], size[1]);
            if (variant < 2) {
                for (auto& p : s.pixels) p = static_cast<uint8_t>(random() % 3 == 0);
            } else {
                // Strokes: a stem and a few bars and columns, as glyphs have,
                // to reach the checks' later stages.
                const int W = s.W, H = s.H;
                s.Fill(0, H, W * 3 / 4, W * 3 / 4 + 1 + W / 12);
                for (int k = 0; k < 6; ++k) {
                    const int r = static_cast<int>(random() % H), c = static_cast<int>(random() % W);
                    if (k % 2 == 0) {
                        s.Fill(r, r + 1 + H / 15, c / 2, c / 2 + 1 + static_cast<int>(random() % W));
                    } else {
                        s.Fill(r / 2, r / 2 + 1 + static_cast<int>(random() % H), c, c + 1 + W / 15);
                    }
                }
            }
            // The profiles once per image; the column counts, which checks
            // recount in place, are restored before every call.
            ComponentCheckArgs a = s.Args(layouts[0], {}, 1);
            const std::vector<uint16_t> projected = s.profiles.block;
            for (int type : layouts) {
                for (int position = 1; position <= 4; ++position) {
                    for (int code = 40; code <= 56; ++code) {
                        const int other = static_cast<int>(random() % 30);
                        std::vector<int> codes = {other, other % 6, other % 3 == 0 ? 1 : 47, other};
                        codes[position - 1] = code;
                        s.profiles.block = projected;
                        a.record = {};
                        a.record.bytes[0] = static_cast<uint8_t>(type);
                        for (int k = 0; k < 4; ++k) a.record.bytes[k + 1] = static_cast<uint8_t>(codes[k]);
                        a.position = position;
                        s.result = code;
                        auto measure = [&](int limit) { return static_cast<int>(random() % (limit + 7)) - 3; };
                        s.measures.lowerTop = measure(s.H);
                        s.measures.barTop = measure(s.H);
                        s.measures.barBottom = measure(s.H);
                        s.measures.stemLeft = measure(s.W);
                        s.measures.stem2Left = measure(s.W);
                        s.measures.stemCount = static_cast<int>(random() % 3);
                        a.splitRow = measure(s.H);
                        CheckHangulComponents(a);
                        EXPECT_TRUE(s.result == code || (s.result >= 40 && s.result <= 56))
                            << type << " " << position << " " << code << " -> " << s.result;
                    }
                }
            }
        }
    }
}

// Position 1 of layout 33 recounts columnInk over the upper part; position 3
// of the same syllable is handed the same array and reads the recount.
TEST(HangulComponentChecks, StemCrossingsRecountCarriesOver) {
    struct Case {
        const char* what;
        std::vector<HccBox> crossings;
        int result;
    } cases[] = {
        {"three crossings", {{25, 28, 2, 20}, {40, 43, 2, 20}, {52, 55, 2, 20}}, 51},
        {"two crossings", {{25, 28, 2, 20}, {40, 43, 2, 20}}, 42},
    };
    for (const auto& c : cases) {
        HccSyllable s(40, 60);
        s.Fill(0, 60, 2, 5);    // the stem, also below lowerTop
        s.Fill(0, 60, 30, 31);  // a column right of the recounted ones
        for (const HccBox& b : c.crossings) s.Fill(b.r0, b.r1, b.c0, b.c1);
        ComponentCheckArgs a = s.Args(33, {42, 1, 0}, 1);
        s.measures.lowerTop = 20;
        std::vector<HangulCheck> trace;
        CheckHangulComponents(a, &trace);
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_EQ(HccNames(trace), "Check44ByColumnRuns Check42ByStemCrossings") << c.what;
        EXPECT_EQ(s.profiles.columnInk.At(2), 40) << c.what;  // rows 20..59 only
        EXPECT_EQ(s.profiles.columnInk.At(30), 60) << c.what;
        a.position = 3;
        EXPECT_EQ(a.columnInk.values, s.profiles.columnInk.values);
    }
}

TEST(HangulComponentChecks, HangingStrokesTable) {
    struct Case {
        const char* what;
        std::vector<HccBox> ink;
        int result;
    } cases[] = {
        {"two strokes under the bar, 0.45 of it apart", {{55, 58, 0, 40}, {30, 56, 12, 15}, {30, 56, 30, 33}}, 54},
        {"two strokes too close", {{55, 58, 0, 40}, {30, 56, 12, 15}, {30, 56, 24, 27}}, 40},
        {"one stroke", {{55, 58, 0, 40}, {30, 56, 12, 15}}, 40},
        {"no bar", {{30, 56, 12, 15}, {30, 56, 30, 33}}, 40},
    };
    for (const auto& c : cases) {
        HccSyllable s(40, 60);
        for (const HccBox& b : c.ink) s.Fill(b.r0, b.r1, b.c0, b.c1);
        ComponentCheckArgs a = s.Args(32, {40, 21, 0}, 1);
        s.result = 40;
        Check40ByHangingStrokes(a);
        EXPECT_EQ(s.result, c.result) << c.what;
    }
}

// Left of the stem, the lower edge of the ink above lowerTop rising column
// after column reads as 48; a flat edge leaves 40.
TEST(HangulComponentChecks, RisingEdgeTable) {
    struct Case {
        const char* what;
        int rise;  // rows the edge rises every two columns going left
        int stemCount;
        int result;
    } cases[] = {
        {"rising edge", 1, 1, 48},
        {"flat edge", 0, 1, 40},
        {"two stems", 1, 2, 40},
    };
    for (const auto& c : cases) {
        HccSyllable s(40, 40);
        s.Fill(0, 40, 30, 33);
        for (int x = 1; x <= 26; ++x) s.Fill(13 + c.rise * ((26 - x) / 2), 30, x, x + 1);
        ComponentCheckArgs a = s.Args(33, {40, 1, 0}, 1);
        s.measures.lowerTop = 10;
        s.measures.stemLeft = 30;
        s.measures.stemCount = c.stemCount;
        s.result = 40;
        Check40ByRisingEdge(a);
        EXPECT_EQ(s.result, c.result) << c.what;
    }
}

// The measures behind the routers and the remaining checks, each on a small
// drawn fixture: the case's "before" is the result the dispatcher would hand
// over, "after" the code the check leaves.
TEST(HangulComponentChecks, RouterMeasuresTable) {
    struct Measures {
        int lowerTop, barTop, barBottom, stemLeft, stem2Left, stemCount;
    };
    struct Case {
        const char* what;
        int type, position, c1, c2, c3, W, H;
        Measures m;
        int splitRow;  // -1: as projected
        std::vector<HccBox> ink;
        int before, after;
        void (*check)(const ComponentCheckArgs&);
    };
    // A stem from the top and one bar under lowerTop (ㄴ); a second full bar
    // (ㄷ) counts, a second heavy row made of a left run and a short final
    // run does not.
    const std::vector<HccBox> stemOneBar = {{0, 40, 30, 34}, {2, 5, 0, 40}};
    std::vector<HccBox> stemTwoBars = stemOneBar, stemShortRun = stemOneBar;
    stemTwoBars.push_back({10, 12, 0, 40});
    stemShortRun.push_back({10, 12, 0, 15});
    stemShortRun.push_back({10, 12, 19, 30});
    // Two tall strokes over the lower part joined by a bridge 2 or 8 rows
    // below their tops (ㅁ against ㅂ).
    const std::vector<HccBox> strokes = {{12, 40, 5, 7}, {12, 40, 18, 20}, {0, 40, 30, 34}};
    std::vector<HccBox> bridgeHigh = strokes, bridgeLow = strokes;
    bridgeHigh.push_back({37, 38, 5, 20});
    bridgeLow.push_back({31, 32, 5, 20});
    // Two bars of the lower part and a left stroke going on above the second
    // for two or three rows: the run ends line up on 2 or 3 rows.
    const std::vector<HccBox> barPair = {
        {0, 40, 36, 39}, {2, 4, 0, 40}, {12, 14, 0, 40}, {4, 12, 2, 5}, {4, 12, 25, 28}};
    std::vector<HccBox> barPairS2 = barPair, barPairS3 = barPair;
    barPairS2.push_back({14, 16, 2, 5});
    barPairS3.push_back({14, 17, 2, 5});
    // A triangle below the bar growing four steps, then nothing.
    std::vector<HccBox> triangle;
    for (int x = 0; x <= 4; ++x) triangle.push_back({2, 5 + 3 * x, x, x + 1});
    // ㅈ-like: a bar on top and a stroke starting under its middle; ㅅ-like:
    // one stroke down from the top.
    const std::vector<HccBox> barThenStroke = {{34, 40, 5, 26}, {18, 34, 15, 18}, {0, 40, 30, 34}};
    const std::vector<HccBox> oneStroke = {{18, 40, 5, 8}, {0, 40, 30, 34}};
    // Even rows over the upper part: no jump row.
    const std::vector<HccBox> wideTop = {{20, 40, 5, 35}};
    const std::vector<HccBox> narrowTop = {{20, 40, 10, 30}};
    // A bar left of the stem with a tick above it on one or on four rows
    // (ㅈ against ㅊ).
    const std::vector<HccBox> tickOne = {{0, 40, 30, 34}, {30, 32, 2, 25}, {32, 33, 12, 16}};
    const std::vector<HccBox> tickFour = {{0, 40, 30, 34}, {30, 32, 2, 25}, {32, 36, 12, 16}};
    // Two tall strokes joined 3 or 14 rows below their tops (ㅁ against ㅂ).
    const std::vector<HccBox> joinHigh = {{10, 40, 3, 6}, {10, 40, 18, 21}, {0, 40, 30, 34}, {36, 38, 3, 21}};
    const std::vector<HccBox> joinLow = {{10, 40, 3, 6}, {10, 40, 18, 21}, {0, 40, 30, 34}, {25, 27, 3, 21}};
    // Column extents in the lower half growing five times, or staying flat.
    std::vector<HccBox> growing, flatColumns;
    for (int x = 1; x <= 6; ++x) growing.push_back({10 - x, 11 + x, x, x + 1});
    for (int x = 1; x <= 10; ++x) flatColumns.push_back({5, 16, x, x + 1});
    // ㄷ (two bars) and ㅌ (three) left of the stem: run ends stacked up the
    // column right of the left stroke.
    const std::vector<HccBox> dBars = {{5, 36, 3, 6}, {5, 8, 3, 26}, {33, 36, 3, 26}, {0, 40, 30, 34}};
    std::vector<HccBox> tBars = dBars;
    tBars.push_back({19, 22, 3, 26});
    // The lower edge of the ink above lowerTop rising going left, or flat.
    std::vector<HccBox> risingEdge = {{0, 40, 30, 33}}, flatEdge = {{0, 40, 30, 33}};
    for (int x = 1; x <= 26; ++x) {
        risingEdge.push_back({13 + (26 - x) / 2, 30, x, x + 1});
        flatEdge.push_back({13, 30, x, x + 1});
    }
    // From the top down: ink widening row after row (ㅇ's top) or a box of
    // constant width (ㅁ), left of a stem.
    std::vector<HccBox> wideningTop = {{0, 40, 34, 38}}, boxTop = {{0, 40, 34, 38}, {30, 40, 5, 13}};
    for (int k = 0; k <= 8; ++k) wideningTop.push_back({39 - k, 40 - k, 8 - k, 11 + k});
    // A final ㅂ (strokes going on above the middle bar) and ㅁ under a bar
    // at rows 20-22.
    const std::vector<HccBox> finalB = {{20, 23, 0, 40}, {2, 4, 5, 36}, {9, 11, 5, 36}, {2, 17, 5, 8}, {2, 17, 32, 35}};
    const std::vector<HccBox> finalM = {{20, 23, 0, 40}, {2, 4, 5, 36}, {9, 11, 5, 36}, {2, 11, 5, 8}, {2, 11, 32, 35}};
    // An initial ㅈ beside the stem of layout 33, and ㅊ with its tick.
    const std::vector<HccBox> initialJ = {{0, 40, 30, 34}, {33, 35, 4, 25}, {27, 33, 8, 11}, {27, 33, 16, 19}};
    std::vector<HccBox> initialCh = initialJ;
    initialCh.push_back({37, 39, 12, 16});
    // Under the vowel's bar (rows 20-22) two bars joined by two strokes that
    // go on above the upper one (ㅂ) or stop at it (ㅁ).
    const std::vector<HccBox> barsB = {{20, 23, 0, 40}, {4, 6, 0, 40}, {14, 16, 0, 40}, {6, 20, 5, 8}, {6, 20, 30, 33}};
    const std::vector<HccBox> barsM = {{20, 23, 0, 40}, {4, 6, 0, 40}, {14, 16, 0, 40}, {6, 14, 5, 8}, {6, 14, 30, 33}};
    // Left of the stem of layout 21: a round shape whose columns grow and
    // shrink (ㅇ), and a box of even columns.
    std::vector<HccBox> roundLeft = {{0, 40, 30, 34}}, boxLeft = {{0, 40, 30, 34}, {12, 28, 4, 15}};
    for (int x = 2; x <= 18; ++x) {
        const int half = x <= 10 ? x - 2 : 18 - x;
        roundLeft.push_back({18 - half, 22 + half, x, x + 1});
    }
    // Below lowerTop 16: a round final (rows widening then narrowing, ㅇ)
    // and a box (ㅁ), under a stem above lowerTop.
    std::vector<HccBox> roundFinal = {{16, 40, 34, 38}}, boxFinal = {{16, 40, 34, 38}, {2, 14, 8, 31}};
    for (int y = 0; y < 16; ++y) {
        const int half = y < 8 ? y : 15 - y;
        roundFinal.push_back({y, y + 1, 13 - half, 18 + half});
    }
    // Below lowerTop 16: a final ㅈ (a bar over two legs) and ㅊ (a tick over
    // the bar, across the middle: runs ending left of it are dropped).
    const std::vector<HccBox> finalJ = {{17, 40, 34, 38}, {10, 12, 5, 31}, {2, 10, 9, 12}, {2, 10, 24, 27}};
    std::vector<HccBox> finalCh = finalJ;
    finalCh.push_back({12, 15, 16, 23});
    // Over the bar of ㅡ (rows 10-12): an initial ㅈ, ㅊ with its tick across
    // the middle, and ㄷ and ㅌ.
    const std::vector<HccBox> overBarJ = {{10, 13, 0, 40}, {32, 34, 5, 35}, {24, 32, 9, 12}, {24, 32, 26, 29}};
    std::vector<HccBox> overBarCh = overBarJ;
    overBarCh.push_back({34, 38, 16, 24});
    const std::vector<HccBox> overBarD = {{10, 13, 0, 40}, {15, 36, 3, 6}, {15, 18, 3, 26}, {33, 36, 3, 26}};
    std::vector<HccBox> overBarT = overBarD;
    overBarT.push_back({24, 27, 3, 26});
    // Left of two stems: a lower ink edge rising steadily going left (ㅈ's
    // leg), or flat.
    std::vector<HccBox> risingLeft = {{0, 40, 25, 28}, {0, 40, 32, 35}}, flatLeft = risingLeft;
    for (int x = 1; x <= 23; ++x) {
        risingLeft.push_back({10 + (23 - x) / 2, 31, x, x + 1});
        flatLeft.push_back({10, 31, x, x + 1});
    }
    const Case cases[] = {
        {"stem with one bar",
         33,
         3,
         40,
         1,
         44,
         40,
         40,
         {15, 0, 0, 30, 0, 1},
         -1,
         stemOneBar,
         44,
         41,
         CheckStemWithOneBar},
        {"stem with two bars",
         33,
         3,
         40,
         1,
         44,
         40,
         40,
         {15, 0, 0, 30, 0, 1},
         -1,
         stemTwoBars,
         44,
         44,
         CheckStemWithOneBar},
        {"second heavy row with a short final run",
         33,
         3,
         40,
         1,
         44,
         40,
         40,
         {15, 0, 0, 30, 0, 1},
         -1,
         stemShortRun,
         44,
         41,
         CheckStemWithOneBar},
        {"bridge 8 rows below the tops",
         33,
         1,
         44,
         1,
         0,
         40,
         40,
         {10, 0, 0, 30, 0, 1},
         -1,
         bridgeLow,
         44,
         45,
         Check44ByBridge},
        {"bridge 2 rows below the tops: heavy-row rule, no wide row",
         33,
         1,
         44,
         1,
         0,
         40,
         40,
         {10, 0, 0, 30, 0, 1},
         -1,
         bridgeHigh,
         44,
         44,
         Check44ByBridge},
        {"ㅂ expected, no tall stroke",
         33,
         1,
         45,
         1,
         0,
         40,
         40,
         {10, 0, 0, 30, 0, 1},
         -1,
         {{0, 40, 30, 34}},
         45,
         44,
         Check44ByBridge},
        {"lower bar pair, 40 wide, score 2",
         33,
         3,
         44,
         1,
         44,
         40,
         40,
         {20, 0, 0, 36, 0, 1},
         0,
         barPairS2,
         44,
         44,
         LowerBarPair},
        {"lower bar pair, 40 wide, score 3",
         33,
         3,
         44,
         1,
         44,
         40,
         40,
         {20, 0, 0, 36, 0, 1},
         0,
         barPairS3,
         44,
         45,
         LowerBarPair},
        {"slant below the bar, ㅇ expected: the post rule reads 47",
         32,
         3,
         40,
         22,
         44,
         40,
         40,
         {0, 30, 20, 0, 0, 0},
         -1,
         triangle,
         44,
         47,
         Check44BySlant},
        {"slant below the bar, other code: the scan's flag stands",
         32,
         3,
         40,
         22,
         47,
         40,
         40,
         {0, 30, 20, 0, 0, 0},
         -1,
         triangle,
         44,
         44,
         Check44BySlant},
        {"one ink start between the bars",
         32,
         3,
         40,
         22,
         45,
         40,
         40,
         {0, 30, 20, 0, 0, 0},
         -1,
         {{4, 6, 0, 40}, {14, 16, 0, 40}, {6, 14, 10, 13}},
         45,
         45,
         Check45ByBars},
        {"one run end on the row under the bars",
         33,
         3,
         45,
         1,
         45,
         40,
         40,
         {20, 0, 0, 30, 0, 1},
         -1,
         {{0, 40, 30, 34}, {3, 5, 0, 40}, {11, 13, 0, 40}},
         45,
         44,
         Check45ByBars},
        {"ㅊ expected, no jump: 46",
         21,
         1,
         49,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         oneStroke,
         49,
         46,
         Check48ByLeftEdgeJump},
        {"ㅊ expected, a jump: left alone",
         21,
         1,
         49,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         barThenStroke,
         49,
         49,
         Check48ByLeftEdgeJump},
        {"ㅅ expected, a jump: 48",
         21,
         1,
         46,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         barThenStroke,
         46,
         48,
         Check48ByLeftEdgeJump},
        {"no jump row, top row wider than 3W/5",
         22,
         1,
         49,
         22,
         0,
         40,
         40,
         {0, 10, 8, 0, 0, 0},
         -1,
         wideTop,
         49,
         48,
         Check49ByJumpRow},
        {"no jump row, narrower top row",
         22,
         1,
         49,
         22,
         0,
         40,
         40,
         {0, 10, 8, 0, 0, 0},
         -1,
         narrowTop,
         49,
         49,
         Check49ByJumpRow},
        {"tick above the bar on four rows: ㅊ",
         21,
         1,
         49,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         tickFour,
         48,
         49,
         Check49ByJumpRow},
        {"one marked row: 48", 21, 1, 49, 1, 0, 40, 40, {0, 0, 0, 30, 0, 1}, -1, tickOne, 49, 48, Check49ByJumpRow},
        {"bar joining the strokes close under the top: ㅁ",
         21,
         1,
         45,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         joinHigh,
         45,
         44,
         Check45ByBars},
        {"bar joining the strokes lower down",
         21,
         1,
         45,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         joinLow,
         45,
         45,
         Check45ByBars},
        {"final of layout 42 growing: 47",
         42,
         4,
         40,
         20,
         1,
         40,
         40,
         {0, 0, 0, 0, 0, 0},
         -1,
         growing,
         44,
         47,
         Check44BySlant},
        {"final of layout 42 flat: 44",
         42,
         4,
         40,
         20,
         1,
         40,
         40,
         {0, 0, 0, 0, 0, 0},
         -1,
         flatColumns,
         44,
         44,
         Check44BySlant},
        {"bar count without a lower part",
         33,
         3,
         40,
         1,
         44,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         stemOneBar,
         44,
         44,
         Check44ByBarCount},
        {"ㄷ expected, a middle bar: ㅌ",
         21,
         1,
         42,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         tBars,
         42,
         51,
         Check51ByStackedEnds},
        {"ㅌ expected, two bars: ㄷ",
         21,
         1,
         51,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         dBars,
         51,
         42,
         Check51ByStackedEnds},
        {"ㅈ expected, lower edge rising: left alone",
         33,
         1,
         48,
         1,
         0,
         40,
         40,
         {10, 0, 0, 30, 0, 1},
         -1,
         risingEdge,
         48,
         48,
         Check48ByRiseCount},
        {"ㅈ expected, flat lower edge: ㄱ",
         33,
         1,
         48,
         1,
         0,
         40,
         40,
         {10, 0, 0, 30, 0, 1},
         -1,
         flatEdge,
         48,
         40,
         Check48ByRiseCount},
        {"layout 42 from the top, widening: 47",
         42,
         1,
         44,
         20,
         1,
         40,
         40,
         {0, 0, 0, 0, 0, 0},
         -1,
         wideningTop,
         44,
         47,
         Check44BySlant},
        {"layout 42 from the top, straight: 44",
         42,
         1,
         44,
         20,
         1,
         40,
         40,
         {0, 0, 0, 0, 0, 0},
         -1,
         boxTop,
         47,
         44,
         Check44BySlant},
        {"layout 32, strokes between the bars: ㅂ",
         32,
         3,
         40,
         22,
         44,
         40,
         40,
         {0, 22, 20, 0, 0, 0},
         -1,
         finalB,
         44,
         45,
         Check44ByBridge},
        {"layout 32, none: ㅁ", 32, 3, 40, 22, 44, 40, 40, {0, 22, 20, 0, 0, 0}, -1, finalM, 44, 44, Check44ByBridge},
        {"layout 21, strokes joined well below their tops: ㅂ",
         21,
         1,
         44,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         joinLow,
         44,
         45,
         Check44ByBridge},
        {"layout 21, joined at the tops: ㅁ",
         21,
         1,
         44,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         joinHigh,
         44,
         44,
         Check44ByBridge},
        {"layout 33, a tick over the bar: ㅊ",
         33,
         1,
         49,
         1,
         41,
         40,
         40,
         {10, 0, 0, 30, 0, 1},
         -1,
         initialCh,
         48,
         49,
         Check49ByJumpRow},
        {"layout 33, nothing over the bar: ㅈ",
         33,
         1,
         49,
         1,
         41,
         40,
         40,
         {10, 0, 0, 30, 0, 1},
         -1,
         initialJ,
         49,
         48,
         Check49ByJumpRow},
        {"layout 32, strokes above the upper bar: ㅂ",
         32,
         3,
         40,
         22,
         45,
         40,
         40,
         {0, 22, 20, 0, 0, 0},
         -1,
         barsB,
         45,
         45,
         Check45ByBars},
        {"layout 32, nothing above the upper bar: ㅁ",
         32,
         3,
         40,
         22,
         45,
         40,
         40,
         {0, 22, 20, 0, 0, 0},
         -1,
         barsM,
         45,
         44,
         Check45ByBars},
        {"layout 21, columns growing beside the stem: 47",
         21,
         1,
         44,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         roundLeft,
         44,
         47,
         Check44BySlant},
        {"layout 21, even columns: 44",
         21,
         1,
         44,
         1,
         0,
         40,
         40,
         {0, 0, 0, 30, 0, 1},
         -1,
         boxLeft,
         47,
         44,
         Check44BySlant},
        {"layout 33, a round final: 47",
         33,
         3,
         40,
         1,
         44,
         40,
         40,
         {16, 0, 0, 34, 0, 1},
         -1,
         roundFinal,
         44,
         47,
         Check44BySlant},
        {"layout 33, a box final: 44",
         33,
         3,
         40,
         1,
         44,
         40,
         40,
         {16, 0, 0, 34, 0, 1},
         -1,
         boxFinal,
         47,
         44,
         Check44BySlant},
        {"final with a tick over the bar: ㅊ",
         33,
         3,
         40,
         1,
         48,
         40,
         40,
         {16, 0, 0, 34, 0, 1},
         -1,
         finalCh,
         48,
         49,
         Check48ByLowerJumpRow},
        {"final without: ㅈ",
         33,
         3,
         40,
         1,
         48,
         40,
         40,
         {16, 0, 0, 34, 0, 1},
         -1,
         finalJ,
         49,
         48,
         Check48ByLowerJumpRow},
        {"layout 22, a tick over the top bar: ㅊ",
         22,
         1,
         49,
         22,
         0,
         40,
         40,
         {0, 12, 10, 0, 0, 0},
         -1,
         overBarCh,
         48,
         49,
         Check49ByJumpRow},
        {"layout 22, nothing over the top bar: ㅈ",
         22,
         1,
         49,
         22,
         0,
         40,
         40,
         {0, 12, 10, 0, 0, 0},
         -1,
         overBarJ,
         49,
         48,
         Check49ByJumpRow},
        {"layout 22, three bars: ㅌ",
         22,
         1,
         42,
         22,
         0,
         40,
         40,
         {0, 12, 10, 0, 0, 0},
         -1,
         overBarT,
         42,
         51,
         Check51ByStackedEnds},
        {"layout 22, two bars: ㄷ",
         22,
         1,
         51,
         22,
         0,
         40,
         40,
         {0, 12, 10, 0, 0, 0},
         -1,
         overBarD,
         51,
         42,
         Check51ByStackedEnds},
        {"two stems, edge rising going left: ㅈ",
         21,
         1,
         40,
         5,
         0,
         40,
         40,
         {0, 0, 0, 25, 25, 2},
         -1,
         risingLeft,
         40,
         48,
         Check48ByRiseCount},
        {"two stems, flat edge: ㄱ",
         21,
         1,
         48,
         5,
         0,
         40,
         40,
         {0, 0, 0, 25, 25, 2},
         -1,
         flatLeft,
         48,
         40,
         Check48ByRiseCount},
        {"layout 41 reaches no router measure",
         41,
         1,
         45,
         1,
         0,
         40,
         40,
         {10, 0, 0, 30, 0, 1},
         -1,
         strokes,
         45,
         45,
         Check45ByBars},
    };
    for (const Case& c : cases) {
        HccSyllable s(c.W, c.H);
        for (const HccBox& b : c.ink) s.Fill(b.r0, b.r1, b.c0, b.c1);
        ComponentCheckArgs a = s.Args(c.type, {c.c1, c.c2, c.c3}, c.position);
        if (c.splitRow >= 0) a.splitRow = c.splitRow;
        s.measures.lowerTop = c.m.lowerTop;
        s.measures.barTop = c.m.barTop;
        s.measures.barBottom = c.m.barBottom;
        s.measures.stemLeft = c.m.stemLeft;
        s.measures.stem2Left = c.m.stem2Left;
        s.measures.stemCount = c.m.stemCount;
        s.result = c.before;
        c.check(a);
        EXPECT_EQ(s.result, c.after) << c.what;
    }
}

TEST(HangulComponentChecks, ProfileAndCounterOperations) {
    std::vector<uint16_t> v = {3, 9, 2, 9, 1, 7};
    InkArray p{v.data(), static_cast<int>(v.size())};
    EXPECT_EQ(ProfileMaximum(p, 0, 6), 9);
    EXPECT_EQ(ProfileMaximum(p, 4, 4), 0);  // empty range
    int extreme = 0, index = -1;
    ProfileArgMaximum(p, 0, 6, &extreme, &index);
    EXPECT_EQ(index, 1);  // the first maximum wins
    extreme = 100;
    ProfileArgMinimum(p, 0, 6, &extreme, &index);
    EXPECT_EQ(index, 4);
    int counter = 0, first = -1, second = -1, third = -1, value = 10;
    for (int k = 0; k < 4; ++k) RecordNthValue(&counter, &first, &second, &third, &value, 5);
    EXPECT_EQ(std::vector<int>({counter, first, second, third, value}), std::vector<int>({4, 10, 15, 20, 30}));
    counter = 0, first = -1, value = 3;
    RecordFirstValue(&counter, &first, &value, 2);
    RecordFirstValue(&counter, &first, &value, 2);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(value, 7);
    int sum = 1, carried = 4;
    AdvanceCounter(&counter, &sum, 3);
    AddAndClear(&sum, 2, &carried);
    EXPECT_EQ(sum, 10);
    EXPECT_EQ(carried, 0);
    EXPECT_EQ(PickNextOrSecondNext(p, 0), 1);  // 9 then 2
    EXPECT_EQ(PickNextOrSecondNext(p, 1), 3);  // 2 then 9
    int32_t result = 47;
    counter = 0;
    MarkSecondCall(&counter, &result);
    EXPECT_EQ(result, 47);
    MarkSecondCall(&counter, &result);
    EXPECT_EQ(result, 49);
    int cell = -1;
    FindFirstAbove(p, 2, 5, 8, &cell);
    EXPECT_EQ(cell, 3);
    cell = -1;
    FindFirstAbove(p, 4, 5, 8, &cell);  // the last index is included; none above 8
    EXPECT_EQ(cell, -1);
}

// Layout 33, position 1: two bars crossing the column right of the upper
// part's tall stroke read as ㄷ, three leave the result; the column counts
// stay recounted over the upper part for the later positions.
TEST(HangulComponentChecks, StackedEndsOfLayout33RecountTheUpperColumns) {
    struct Case {
        const char* what;
        bool middleBar;
        int result;
    } cases[] = {
        {"two bars: ㄷ", false, 42},
        {"three bars: left alone", true, 51},
    };
    for (const auto& c : cases) {
        HccSyllable s(40, 40);
        s.Fill(0, 40, 30, 34);  // the vowel's stem
        s.Fill(12, 40, 3, 6);   // the tall stroke of the upper part
        s.Fill(15, 18, 3, 21);  // its bars
        s.Fill(30, 33, 3, 21);
        s.Fill(2, 5, 3, 21);  // the final's bar
        if (c.middleBar) s.Fill(23, 25, 3, 21);
        ComponentCheckArgs a = s.Args(33, {51, 1, 41}, 1);
        EXPECT_EQ(a.columnInk.At(9), c.middleBar ? 11 : 9);
        s.measures.lowerTop = 10;
        s.measures.stemLeft = 30;
        s.measures.stemCount = 1;
        s.result = 51;
        Check51ByStackedEnds(a);
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_EQ(a.columnInk.At(9), c.middleBar ? 8 : 6) << c.what;  // rows 10..39 only
    }
}
