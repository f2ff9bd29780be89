#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "modules/korean/hangul/hangul_stem_analysis.h"

using namespace engine::korean::hangul;

namespace {

// A byte image and its profiles, with the stems placed by the test instead of
// found, so that each stroke analysis sees exactly the columns it is given.
struct StrokeFixture {
    int W = 0, H = 0;
    std::vector<uint8_t> pixels;
    SyllableProfiles profiles;

    StrokeFixture(int width, int height) : W(width), H(height), pixels(static_cast<size_t>(width) * height, 0) {
        profiles.Allocate(width, height);
    }
    // Ink in rows [row0, row1) and columns [col0, col1).
    void Fill(int row0, int row1, int col0, int col1) {
        for (int r = std::max(row0, 0); r < std::min(row1, H); ++r) {
            for (int c = std::max(col0, 0); c < std::min(col1, W); ++c) pixels[static_cast<size_t>(r) * W + c] = 1;
        }
    }
    void Clear(int row, int column) { pixels[static_cast<size_t>(row) * W + column] = 0; }
    PixelView View() const { return {pixels.data(), W, H}; }
    // The state the measurements would leave for one stem (stem2Left = 0) or
    // two, with the lower part ending at row `lowerTop`.
    StemAnalysis State(int type, int c1, int c2, int c3, int stemLeft, int stemRight, int lowerTop = 0,
                       int stem2Left = 0, int stem2Right = 0) {
        int32_t maxInk = 0, maxColumn = 0, maxRow = 0, split = 0;
        ProjectSyllableColumns(View(), profiles.columnInk, W, &maxInk, &maxColumn, W, lowerTop, H);
        ProjectSyllableRows(View(), profiles.rowInk, W, H, &maxRow, &split, W, 0);
        StemAnalysis s;
        s.image = View();
        s.columnInk = profiles.columnInk;
        s.rowInk = profiles.rowInk;
        s.W = W;
        s.H = H;
        s.K = stemRight;
        s.T = type;
        s.c1 = c1;
        s.c2 = c2;
        s.c3 = c3;
        s.record.bytes[0] = static_cast<uint8_t>(type);
        s.record.bytes[1] = static_cast<uint8_t>(c1);
        s.record.bytes[2] = static_cast<uint8_t>(c2);
        s.record.bytes[3] = static_cast<uint8_t>(c3);
        s.result = c2;
        s.lowerTop = lowerTop;
        s.upperHeight = H - lowerTop;
        s.stemLeft = stemLeft;
        s.stemRight = stemRight;
        s.stem2Left = stem2Left;
        s.stem2Right = stem2Right;
        s.stemCount = stem2Right > 0 ? 2 : 1;
        s.stemWidth = stemRight - stemLeft + 1;
        s.stem2Width = stem2Right - stem2Left + 1;
        s.stemGap = stemLeft - stem2Right;
        s.bottom = std::max(lowerTop, 1);
        s.rowBound = (9 * H + 9) / 10;
        s.leftBound = std::max(stemLeft - 3 * s.stemWidth, 2);
        s.scanStart = std::max(s.upperHeight / 15 + lowerTop, 1);
        return s;
    }
};

}  // namespace

TEST(HangulStrokeAnalysis, RightSideNeedsRoomRightOfTheStem) {
    // ㅑ record (c2 = 0): with room, two right strokes give 0; with the stem
    // at the right edge the right side is skipped and the left side, finding
    // no stroke, gives 2.
    struct Case {
        const char* what;
        int stemLeft;
        int result, rightCount;
    };
    const Case cases[] = {{"room for the strokes", 20, 0, 2}, {"stem at the right edge", 26, 2, 0}};
    for (const Case& c : cases) {
        StrokeFixture f(30, 40);
        f.Fill(0, 40, c.stemLeft, c.stemLeft + 4);
        f.Fill(12, 17, c.stemLeft + 3, 30);
        f.Fill(24, 29, c.stemLeft + 3, 30);
        StemAnalysis s = f.State(21, 40, 0, 0, c.stemLeft, c.stemLeft + 3);
        AnalyseStemStrokes(s);
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_EQ(s.strokes.count, c.rightCount) << c.what;
    }
    // The room rule itself: three columns for a four-pixel stem.
    StrokeFixture f(30, 40);
    const StemAnalysis s = f.State(21, 40, 0, 0, 26, 29);
    EXPECT_EQ(RoomFromStemWidth(s, ChooseRightRoom(s)), 3);
}

TEST(HangulStrokeAnalysis, RightStrokeJudgements) {
    struct Case {
        const char* what;
        int H, lowerTop, c2;
        int count, y1, h1, y2, h2;
        bool loneRow;  // the first stroke is one row of ink at the last column
        int result, countAfter;
    };
    const Case cases[] = {
        // Type 33, two strokes closer than (U + 9) / 10 rows: 1 at heights
        // 81 to 99, and 0 (two strokes) at 80.
        {"close pair, H 90", 90, 30, 2, 2, 50, 3, 55, 3, false, 1, 2},
        {"close pair, H 80", 80, 30, 2, 2, 50, 3, 55, 3, false, 0, 2},
        // ㅣ record, three columns of room: a low stroke of height 3 that is a
        // single row of ink two columns right of the stem hands over to the
        // left side; a solid stroke there is ㅏ's.
        {"single-row stroke hands over", 40, 0, 2, 1, 20, 3, 0, 0, true, 2, 0},
        {"solid stroke", 40, 0, 2, 1, 20, 3, 0, 0, false, 1, 1},
    };
    for (const Case& c : cases) {
        const int W = 30;
        StrokeFixture f(W, c.H);
        f.Fill(c.lowerTop, c.H, 24, 28);
        if (c.loneRow) {
            f.Fill(c.y1, c.y1 + 1, 29, 30);
        } else {
            f.Fill(c.y1 - 1, c.y1 + 2, 27, 30);
        }
        StemAnalysis s = f.State(c.H == 40 ? 21 : 33, 40, c.c2, 0, 24, 27, c.lowerTop);
        s.strokes.count = c.count;
        s.strokes.y[0] = c.y1;
        s.strokes.h[0] = c.h1;
        s.strokes.y[1] = c.y2;
        s.strokes.h[1] = c.h2;
        JudgeRightStrokes(s);
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_EQ(s.strokes.count, c.countAfter) << c.what;
    }
}

TEST(HangulStrokeAnalysis, LeftStrokeJudgements) {
    struct Case {
        const char* what;
        int W, H, c1, c2, sw;
        int count, open, P, m;
        bool heavyFarLeft;  // a full column four left of the stem, the one next to it empty
        int result;
    };
    const Case cases[] = {
        // Two left strokes in ㅕ's places give 4; for ㅇ over ㅣ with a wide
        // stem and a column far heavier four columns left of it, 2 whatever
        // the strokes.
        {"two strokes", 40, 40, 40, 2, 7, 2, 0, 10, 3, false, 4},
        {"heavy column left of a wide stem", 40, 40, 47, 2, 7, 2, 0, 10, 3, true, 2},
        // No left stroke: 2, unless the B rule (ㅅ, ㅓ, wide image and stem,
        // ink at sL - m) or the n rule (ㅓ, tall image, thin stem, a long open
        // group) gives 3.
        {"no stroke", 40, 40, 40, 3, 4, 0, 0, 10, 3, false, 2},
        {"no stroke, B rule", 80, 40, 46, 3, 8, 0, 0, 10, 4, true, 3},
        {"no stroke, n rule", 40, 120, 40, 3, 3, 0, 30, 10, 3, false, 3},
    };
    for (const Case& c : cases) {
        StrokeFixture f(c.W, c.H);
        const int sL = c.W - c.sw - 2;
        f.Fill(0, c.H, sL, sL + c.sw);
        if (c.heavyFarLeft) f.Fill(0, c.H, sL - 4, sL - 3);
        StemAnalysis s = f.State(21, c.c1, c.c2, 0, sL, sL + c.sw - 1);
        s.strokes.count = c.count;
        s.strokes.open = c.open;
        s.strokes.y[0] = 15;
        s.strokes.h[0] = 4;
        s.strokes.run[0] = 5;
        s.strokes.y[1] = 28;
        s.strokes.h[1] = 4;
        s.strokes.run[1] = 5;
        s.mostRows = c.P;
        s.leastRun = c.m;
        JudgeLeftStrokes(s);
        EXPECT_EQ(s.result, c.result) << c.what;
    }
}

TEST(HangulStrokeAnalysis, LeftScanThreeRowGroups) {
    // A one-row stroke left of the stem makes a group of 3 rows (the walk
    // passes background under and over ink). It is recorded where it ends in
    // images under 100 wide or wider than six stem widths; otherwise it stays
    // open and is only recorded after the last row (centre H - 2).
    struct Case {
        int W, sw;
        bool inPlace;
    };
    const Case cases[] = {{40, 4, true}, {120, 19, true}, {120, 21, false}};
    for (const Case& c : cases) {
        StrokeFixture f(c.W, 40);
        const int sL = c.W - c.sw - 6;
        f.Fill(0, 40, sL, sL + c.sw);
        f.Fill(20, 21, sL - 2 * c.sw, sL);
        StemAnalysis s = f.State(21, 40, 3, 0, sL, sL + c.sw - 1);
        s.leastRun = 3;
        s.mostRows = 10;
        ScanLeftStrokes(s);
        EXPECT_EQ(s.strokes.count, 1) << c.W << " " << c.sw;
        EXPECT_EQ(s.strokes.h[0], 3) << c.W << " " << c.sw;
        EXPECT_EQ(s.strokes.y[0], c.inPlace ? 20 : 38) << c.W << " " << c.sw;
        EXPECT_EQ(s.left.ended, !c.inPlace) << c.W << " " << c.sw;
    }
}

TEST(HangulStrokeAnalysis, LeftScanStopsRecordingWhenTheStrokeGrows) {
    // A two-pixel stem at the right edge (no re-entry pattern fits there). In
    // the upper 30% of the part a stroke length that grows by 2 from one row
    // to the next stops the recording: the groups that close afterwards keep
    // their rows, nothing is recorded.
    for (const bool growing : {false, true}) {
        StrokeFixture f(40, 40);
        f.Fill(0, 40, 38, 40);
        if (growing) f.Fill(29, 30, 36, 38);
        f.Fill(34, 35, 33, 38);
        StemAnalysis s = f.State(21, 40, 3, 0, 38, 39);
        s.leastRun = 2;
        s.mostRows = 10;
        ScanLeftStrokes(s);
        EXPECT_EQ(s.left.recording, !growing);
        EXPECT_TRUE(s.left.second);
        EXPECT_EQ(s.strokes.count, growing ? 0 : 1);
        // The bump's 3 rows and the stroke's 3 stay open together.
        EXPECT_EQ(s.strokes.open, growing ? 6 : 0);
    }
}

TEST(HangulStrokeAnalysis, LeftScanRecordsAgainAfterAReentryPattern) {
    // A four-pixel stem with room right of it: the stop at the first bump is
    // undone when its group closes (the stem goes on above, pattern (a)), the
    // group is recorded, and the second bump no longer stops the recording.
    StrokeFixture f(40, 40);
    f.Fill(0, 40, 30, 34);
    f.Fill(29, 30, 28, 30);
    f.Fill(35, 36, 28, 30);
    StemAnalysis s = f.State(21, 40, 3, 0, 30, 33);
    s.leastRun = 2;
    s.mostRows = 10;
    ScanLeftStrokes(s);
    EXPECT_TRUE(s.left.recording);
    EXPECT_FALSE(s.left.second);
    ASSERT_EQ(s.strokes.count, 2);
    EXPECT_EQ(s.strokes.y[0], 29);
    EXPECT_EQ(s.strokes.y[1], 35);
}

TEST(HangulStrokeAnalysis, TwoStems) {
    // Stems at columns 32-35 and 24-27 (gap 5) in a 40 x 40 type-21 image.
    struct Case {
        const char* what;
        int c2;
        std::vector<int> bridgeRows, outerRows;
        int result, count;
    };
    const Case cases[] = {
        // One or two bridging strokes end the analysis (their count stays).
        {"one bridge", 6, {20}, {}, 5, 1},
        {"two bridges", 5, {14, 26}, {}, 6, 2},
        // Three bridges, or none: the strokes left of the left stem decide.
        {"three bridges", 6, {8, 20, 32}, {}, 6, 0},
        {"one stroke left", 5, {}, {20}, 8, 1},
        {"two strokes left", 5, {}, {14, 28}, 7, 2},
        {"nothing", 5, {}, {}, 5, 0},
    };
    for (const Case& c : cases) {
        StrokeFixture f(40, 40);
        f.Fill(0, 40, 32, 36);
        f.Fill(0, 40, 24, 28);
        for (int r : c.bridgeRows) f.Fill(r, r + 1, 27, 33);
        for (int r : c.outerRows) f.Fill(r, r + 1, 14, 25);
        StemAnalysis s = f.State(21, 40, c.c2, 0, 32, 35, 0, 24, 27);
        AnalyseStemStrokes(s);
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_EQ(s.strokes.count, c.count) << c.what;
    }
}

TEST(HangulStrokeAnalysis, OuterLeftScanKeepsShortGroupsOpen) {
    // The scan starts at row lowerTop + 1 = 17: a stroke there gives a group
    // of 2 rows only; the short row after it keeps them open, so they count
    // with the next stroke's 3 rows in one group of 5.
    StrokeFixture f(40, 40);
    f.Fill(0, 40, 32, 36);
    f.Fill(0, 40, 24, 28);
    f.Fill(17, 18, 14, 25);
    f.Fill(21, 22, 14, 25);
    StemAnalysis s = f.State(21, 40, 7, 0, 32, 35, 16, 24, 27);
    ScanOuterLeftStrokes(s);
    EXPECT_EQ(s.strokes.count, 1);
    EXPECT_EQ(s.strokes.h[0], 5);
    EXPECT_EQ(s.strokes.y[0], 23 - 3);
}

TEST(HangulStrokeAnalysis, NoStemKeepsTheRecordsCode) {
    StrokeFixture f(30, 30);
    f.Fill(10, 12, 2, 28);  // a bar, no stem
    int32_t maxInk = 0, maxColumn = 0;
    ProjectSyllableColumns(f.View(), f.profiles.columnInk, 30, &maxInk, &maxColumn, 30, 0, 30);
    int32_t maxRow = 0, split = 0;
    ProjectSyllableRows(f.View(), f.profiles.rowInk, 30, 30, &maxRow, &split, 30, 0);
    for (const int type : {21, 33, 41}) {
        HangulLayoutRecord record;
        record.bytes[0] = static_cast<uint8_t>(type);
        record.bytes[1] = 40;
        record.bytes[2] = 3;
        record.bytes[3] = 40;
        int32_t result = 3, lowerTop = 0, stemLeft = 0, stem2Left = 0, stemCount = 0;
        AnalyseVerticalStem(f.View(), f.profiles.columnInk, f.profiles.rowInk, 30, 30, maxColumn, record, &result,
                            &lowerTop, &stemLeft, &stem2Left, &stemCount);
        EXPECT_EQ(stemCount, 0) << type;
        EXPECT_EQ(result, 3) << type;
    }
}

TEST(HangulStrokeAnalyses, SpareLeftStrokeRecorders) {
    // The first-two recorder keeps two strokes and then only closes groups.
    StemStrokes two;
    for (int i = 0; i < 3; ++i) {
        two.open = 4;
        RecordFirstTwoLeftStrokes(two, 10 + 10 * i, 5 + i);
    }
    EXPECT_EQ(two.count, 2);
    EXPECT_EQ(two.y[1], 20 - 2);
    EXPECT_EQ(two.run[1], 6);
    EXPECT_EQ(two.y[2], 0);
    EXPECT_EQ(two.open, 0);

    // The second-stroke recorder: one counted → the open group is stroke 2.
    StemStrokes one;
    one.count = 1;
    one.y[0] = 5;
    one.open = 6;
    RecordSecondLeftStroke(one, 30, 4);
    EXPECT_EQ(one.count, 2);
    EXPECT_EQ(one.y[0], 5);
    EXPECT_EQ(one.y[1], 30 - 3);
    EXPECT_EQ(one.h[1], 6);
    EXPECT_EQ(one.run[1], 4);
    EXPECT_EQ(one.open, 0);
    // None counted → count 2, centres 0 and row - 1.
    StemStrokes none;
    none.open = 3;
    RecordSecondLeftStroke(none, 30, 4);
    EXPECT_EQ(none.count, 2);
    EXPECT_EQ(none.y[0], 0);
    EXPECT_EQ(none.y[1], 29);
    // Two counted → strokes kept.
    StemStrokes full;
    full.count = 2;
    full.y[1] = 12;
    full.open = 3;
    RecordSecondLeftStroke(full, 30, 4);
    EXPECT_EQ(full.count, 2);
    EXPECT_EQ(full.y[1], 12);
}
