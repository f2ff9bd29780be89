#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "modules/korean/hangul/hangul_bar_analysis.h"

using namespace engine::korean::hangul;

namespace {

HangulLayoutRecord BarRecord(int type, int c1, int c2, int c3 = 0) {
    HangulLayoutRecord r;
    r.bytes[0] = static_cast<uint8_t>(type);
    r.bytes[1] = static_cast<uint8_t>(c1);
    r.bytes[2] = static_cast<uint8_t>(c2);
    r.bytes[3] = static_cast<uint8_t>(c3);
    return r;
}

// A byte image with its profiles, made the way the verification makes them.
struct BarFixture {
    int W = 0, H = 0;
    std::vector<uint8_t> pixels;
    SyllableProfiles profiles;

    BarFixture(int width, int height) : W(width), H(height), pixels(static_cast<size_t>(width) * height, 0) {
        profiles.Allocate(width, height);
    }
    void Fill(int row0, int row1, int col0, int col1) {
        for (int r = row0; r < row1; ++r) {
            for (int c = col0; c < col1; ++c) pixels[static_cast<size_t>(r) * W + c] = 1;
        }
    }
    PixelView View() const { return {pixels.data(), W, H}; }
    void Project(const HangulLayoutRecord& record) {
        profiles.maxColumnInk = profiles.maxColumnIndex = profiles.maxRowInk = profiles.splitRow = 0;
        ProjectSyllableColumns(View(), profiles.columnInk, W, &profiles.maxColumnInk, &profiles.maxColumnIndex, W, 0,
                               H);
        ProjectSyllableRows(View(), profiles.rowInk, W, H, &profiles.maxRowInk, &profiles.splitRow, W,
                            SplitRowModeOf(record));
    }
    int Analyse(const HangulLayoutRecord& record, SyllableMeasures* m) {
        Project(record);
        m->barRows = 0;
        m->barTop = m->barBottom = profiles.splitRow;
        int32_t result = 0;
        AnalyseHorizontalBar(View(), profiles.columnInk, profiles.rowInk, profiles.columnSpan, W, H,
                             profiles.maxColumnInk, profiles.maxColumnIndex, profiles.maxRowInk, profiles.splitRow,
                             record, &result, &m->barRows, &m->barTop, &m->barBottom, H, W);
        return result;
    }
    // The analysis state after the band, for the step tests.
    BarAnalysis State(const HangulLayoutRecord& record) {
        Project(record);
        BarAnalysis a;
        a.image = View();
        a.columnInk = profiles.columnInk;
        a.rowInk = profiles.rowInk;
        a.columnSpan = profiles.columnSpan;
        a.W = W;
        a.H = H;
        a.C = profiles.maxColumnInk;
        a.K = profiles.maxColumnIndex;
        a.R = profiles.maxRowInk;
        a.splitRow = a.barTop = a.barBottom = profiles.splitRow;
        a.record = record;
        a.T = record.Type();
        a.c1 = record.Code(1);
        a.c2 = record.Code(2);
        a.c3 = record.Code(3);
        a.rowLimit = H;
        a.columnLimit = W;
        a.result = a.c2;
        return a;
    }
};

}  // namespace

TEST(HangulBarAnalysis, ThickLowBandWithHeavyRowAboveIsNoStroke) {
    // 20 x 30: rows 0..13 full (a band thicker than 0.4 H that starts in the
    // lowest 30 %), row 15 two above it heavier than W / 3.
    for (const int c2 : {23, 24}) {
        BarFixture f(20, 30);
        f.Fill(0, 14, 0, 20);
        f.Fill(15, 16, 0, 10);
        SyllableMeasures m;
        EXPECT_EQ(f.Analyse(BarRecord(32, 40, c2, 41), &m), 22) << c2;
        EXPECT_EQ(m.barRows, 14);
        EXPECT_EQ(m.barBottom, 0);
        EXPECT_EQ(m.barTop, 13);
    }
    // The same band with a light row two above, or a second code below 23:
    // not this rule.
    BarFixture light(20, 30);
    light.Fill(0, 14, 0, 20);
    light.Fill(15, 16, 0, 6);
    BarAnalysis a = light.State(BarRecord(22, 40, 23));
    FindBarBand(a);
    EXPECT_FALSE(BarEndsEarly(a) && a.result == 22);
}

TEST(HangulBarAnalysis, EarlyEnds) {
    struct Case {
        const char* what;
        int T, c1, c2;
        int n, bt, bb;
        bool ends;
        int result;
    };
    // H = 40, W = 30, rowInk all 12 except row 1 (heavy, 29): R = 29.
    const Case cases[] = {
        {"31: band below H / 3 goes on", 31, 47, 20, 3, 14, 12, false, 20},
        {"22: upper half, c2 <= 22 stops", 22, 40, 22, 3, 22, 20, true, 22},
        {"22: lower half goes on", 22, 40, 22, 3, 18, 16, false, 22},
        {"32: band too low stops", 32, 40, 20, 3, 9, 8, true, 20},
        {"32: band too high stops", 32, 40, 20, 3, 35, 33, true, 20},
        {"32: middle goes on", 32, 40, 20, 3, 20, 18, false, 20},
        {"43: middle goes on", 43, 40, 20, 3, 20, 18, false, 20},
        {"32: thick band c2 >= 23, high bottom keeps c2", 32, 40, 23, 9, 24, 16, true, 23},
        {"32: thick band c2 >= 23, ten rows, 52 low top gives 22", 32, 52, 23, 9, 23, 15, true, 22},
    };
    for (const Case& c : cases) {
        BarFixture f(30, 40);
        f.Fill(0, 40, 0, 12);
        f.Fill(1, 2, 0, 29);
        BarAnalysis a = f.State(BarRecord(c.T, c.c1, c.c2));
        a.barRows = c.n;
        a.barTop = c.bt;
        a.barBottom = c.bb;
        EXPECT_EQ(BarEndsEarly(a), c.ends) << c.what;
        EXPECT_EQ(a.result, c.result) << c.what;
    }
    // Type 31 with a heavy row under a band above H / 3 stops with c2.
    BarFixture f(30, 40);
    f.Fill(0, 40, 0, 10);
    f.Fill(1, 2, 0, 29);
    BarAnalysis a = f.State(BarRecord(31, 47, 20));
    a.barRows = 3;
    a.barTop = 22;
    a.barBottom = 20;
    EXPECT_TRUE(HeavyRowBelowType31Band(a));
    EXPECT_TRUE(BarEndsEarly(a));
    EXPECT_EQ(a.result, 20);
    // The test on its own: only type 31, only a band above H / 3.
    a.barBottom = 13;  // H / 3
    EXPECT_FALSE(HeavyRowBelowType31Band(a));
    BarAnalysis b = f.State(BarRecord(32, 47, 20));
    b.barRows = 3;
    b.barTop = 22;
    b.barBottom = 20;
    EXPECT_FALSE(HeavyRowBelowType31Band(b));
}

TEST(HangulBarAnalysis, ResolveBarCode) {
    struct Case {
        int T, upper, lower;
        bool needLower;
        int current, want;
    };
    const Case cases[] = {
        // Both verdicts 0: no stroke, for every type.
        {22, 0, 0, false, 20, 22},
        {31, 0, 0, false, 20, 22},
        {32, 0, 0, true, 23, 22},
        {43, 0, 0, false, 24, 22},
        // Type 31: upper 1 -> 20; else lower 1 -> 23; 2 / 0 keeps the code.
        {31, 1, 2, false, 21, 20},
        {31, 2, 1, false, 21, 23},
        {31, 0, 1, false, 21, 23},
        {31, 2, 0, false, 21, 21},
        {31, 0, 2, false, 21, 21},
        // The lower verdict wins over the upper one when the lower scan was asked for.
        {32, 2, 1, true, 20, 23},
        {32, 1, 2, true, 20, 24},
        {32, 2, 0, true, 23, 21},
        {32, 1, 0, true, 23, 20},
        {32, 3, 0, true, 23, 23},
        // Without it the upper verdict decides when it is not 0.
        {32, 2, 1, false, 23, 21},
        {32, 1, 2, false, 23, 20},
        {22, 0, 2, false, 20, 24},
        {22, 0, 1, false, 20, 23},
        {22, 0, 3, false, 20, 20},
        {22, 3, 1, false, 24, 24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveBarCode(c.T, c.upper, c.lower, c.needLower, c.current), c.want)
            << c.T << " " << c.upper << "/" << c.lower << " " << c.needLower;
    }
}

TEST(HangulBarAnalysis, NeedLowerScan) {
    BarFixture f(30, 40);
    f.Fill(0, 40, 0, 10);
    struct Case {
        int T, c1, c2, c3, bb, w1;
        bool want;
    };
    const Case cases[] = {
        {22, 44, 23, 43, 20, 3, false},  // only type 32
        {32, 44, 23, 43, 20, 6, true},  {32, 44, 23, 43, 20, 7, false},
        {32, 40, 23, 0, 22, 3, false},  // W = 30 lies in neither width range
        {32, 40, 23, 0, 20, 3, false},  {32, 47, 20, 41, 20, 3, true},
        {32, 53, 24, 47, 20, 3, true},  {32, 47, 20, 40, 20, 3, false},
    };
    for (const Case& c : cases) {
        BarAnalysis a = f.State(BarRecord(c.T, c.c1, c.c2, c.c3));
        a.barBottom = c.bb;
        a.runs.stroke1Width = c.w1;
        EXPECT_EQ(NeedLowerScan(a), c.want) << c.T << " " << c.c1 << "/" << c.c2 << "/" << c.c3;
    }
}

TEST(HangulBarAnalysis, ColumnSpansKeepTheColumnBefore) {
    // Columns 0-1 empty (span H), 2 inked rows 3..7, 3 empty (keeps 5),
    // 4 inked row 9 only.
    BarFixture f(6, 12);
    f.Fill(3, 8, 2, 3);
    f.Fill(9, 10, 4, 5);
    BarAnalysis a = f.State(BarRecord(22, 40, 20));
    PrepareBarScan(a);
    MeasureColumnSpans(a);
    const std::vector<int> want = {12, 12, 5, 5, 1, 1};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(a.Span(c), want[c]) << c;
    EXPECT_EQ(a.maxSpan, 12);
}

TEST(HangulBarAnalysis, GroupAtTheLastColumnIsClosedAndAccepted) {
    // 30 x 30, a bar on rows 10..12, one stroke rising from it over columns
    // 22..29 (the scan's last column is 28).
    BarFixture f(30, 30);
    f.Fill(10, 13, 0, 30);
    f.Fill(13, 25, 22, 30);
    BarAnalysis a = f.State(BarRecord(22, 41, 20));
    a.barRows = 3;
    a.barTop = 12;
    a.barBottom = 10;
    PrepareBarScan(a);
    a.riseRatio = 0.5;
    a.minStrokeWidth = 4;
    a.inkLeft = 0;
    a.inkRight = 29;
    ScanBarStrokes(a, true);
    EXPECT_EQ(a.runs.strokeCount, 1);
    EXPECT_EQ(a.runs.groupCount, 1);
    EXPECT_EQ(a.runs.stroke1Width, 8);  // columns 21..28 see ink at j - 1..j + 1
    EXPECT_EQ(a.runs.stroke1Centre, 28 - 9 / 2);
}

TEST(HangulBarAnalysis, UpperVerdictCases) {
    BarFixture f(40, 40);
    f.Fill(18, 21, 0, 40);
    struct Case {
        const char* what;
        int T, c1, c2;
        int count, s1, s2, g;
        int want;
    };
    const Case cases[] = {
        // Two or more strokes in type 31: 2 unless the first is off the
        // middle; for c2 = 20 within twice the tolerance 2 stays.
        {"31 centred", 31, 47, 21, 2, 20, 26, 3, 2},
        {"31 off", 31, 47, 21, 2, 26, 30, 3, 0},
        {"31 off c2 20 near", 31, 47, 20, 2, 25, 30, 3, 2},
        {"31 off c2 20 far", 31, 47, 20, 3, 27, 30, 3, 0},
        // Types other than 22, 31 and 32: one stroke off the middle keeps 1.
        {"43 off", 43, 40, 20, 1, 30, 0, 3, 1},
        {"33 off", 33, 40, 20, 1, 5, 0, 3, 1},
    };
    for (const Case& c : cases) {
        BarAnalysis a = f.State(BarRecord(c.T, c.c1, c.c2));
        a.barRows = 3;
        a.barTop = 20;
        a.barBottom = 18;
        a.inkLeft = 0;
        a.inkRight = 40;
        a.inkMid = 20;
        a.minStrokeWidth = 4;
        a.maxStrokeWidth = 13;
        a.runs.strokeCount = c.count;
        a.runs.stroke1Centre = c.s1;
        a.runs.stroke1Width = 4;
        a.runs.stroke2Centre = c.s2;
        a.runs.stroke2Width = 4;
        a.runs.centreTolerance = c.g;
        JudgeUpperStrokes(a);
        EXPECT_EQ(a.upperVerdict, c.want) << c.what;
    }
}

TEST(HangulBarAnalysis, Type22HeavyMiddleColumnGivesOneStroke) {
    // c1 40, c2 20, no upper stroke judged, W < 1.8 H: a column of at least
    // half the heaviest column's ink in the middle fifth gives verdict 1.
    for (const bool middle : {true, false}) {
        BarFixture f(30, 30);
        f.Fill(5, 8, 0, 30);
        f.Fill(0, 30, 2, 3);  // the heaviest column, at the left
        if (middle) f.Fill(8, 24, 14, 15);
        BarAnalysis a = f.State(BarRecord(22, 40, 20));
        a.barRows = 3;
        a.barTop = 7;
        a.barBottom = 5;
        a.inkLeft = 0;
        a.inkRight = 29;
        a.inkMid = 14;
        a.minStrokeWidth = 4;
        a.maxStrokeWidth = 10;
        JudgeUpperStrokes(a);
        EXPECT_EQ(a.upperVerdict, middle ? 1 : 0) << middle;
    }
}

TEST(HangulBarAnalysis, RandomImagesStayInBounds) {
    // Every layout type and code on random crops of 1..150 pixels a side: the
    // analysis reads nothing outside the image or its profiles (under the
    // sanitizers) and always gives a code.
    std::mt19937 rng(58);
    const int types[] = {21, 22, 31, 32, 33, 41, 42, 43};
    for (int round = 0; round < 3000; ++round) {
        const int W = 1 + static_cast<int>(rng() % 150);
        const int H = 1 + static_cast<int>(rng() % 150);
        BarFixture f(W, H);
        const unsigned density = 1 + rng() % 9;
        for (uint8_t& p : f.pixels) p = rng() % 10 < density ? 1 : 0;
        const HangulLayoutRecord record = BarRecord(types[rng() % 8], 40 + static_cast<int>(rng() % 19),
                                                    20 + static_cast<int>(rng() % 5), static_cast<int>(rng() % 59));
        SyllableMeasures m;
        const int code = f.Analyse(record, &m);
        EXPECT_GE(code, 0);
        EXPECT_LE(code, 255);
    }
}
