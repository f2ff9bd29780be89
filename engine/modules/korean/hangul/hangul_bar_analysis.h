#pragma once

// The horizontal-bar analysis of bottom-vowel syllables (layouts 22, 32, 43,
// and the lower half of type-31 syllables whose first consonant is 47 or
// 53): the band of heavy rows and the short vertical strokes that leave it
// upward (code 20 or 21) or downward (23 or 24), none giving 22. The steps are
// exposed for the tests.

#include "modules/korean/hangul/hangul_syllable.h"

namespace engine::korean::hangul {

struct StrokeRuns {
    int strokeCount = 0;
    int stroke1Centre = 0, stroke1Width = 0;
    int stroke2Centre = 0, stroke2Width = 0;
    int stroke3Centre = 0, stroke3Width = 0;
    int groupCount = 0;
    int centreTolerance = 1;
    int groupWidth = 0;
};

// Everything one call of the analysis reads and writes.
struct BarAnalysis {
    PixelView image;
    InkArray columnInk, rowInk, columnSpan;
    int W = 0, H = 0;
    int C = 0, K = 0, R = 0;  // maxColumnInk, maxColumnIndex, maxRowInk
    int splitRow = 0;
    HangulLayoutRecord record;
    int T = 0, c1 = 0, c2 = 0, c3 = 0;
    int rowLimit = 0, columnLimit = 0;
    int32_t barRows = 0, barTop = 0, barBottom = 0;
    int maxSpan = 0, leftDrop = 0, rightDrop = 0;
    int inkLeft = 0, inkRight = 0, inkMid = 0;
    double riseRatio = 0.8;
    int minStrokeWidth = 0, maxStrokeWidth = 0, maxRise = 0;
    double spanRatio = 0.2;
    int edgeWidth = 0;
    StrokeRuns runs;
    int lowerCount = 0;
    int upperVerdict = 0, lowerVerdict = 0;
    int result = 0;

    // Checked reads.
    int Pixel(int row, int column) const { return image.At(row, column); }
    int RowInk(int row) const { return rowInk.At(row); }
    int ColumnInk(int column) const { return columnInk.At(column); }
    int Span(int column) const { return columnSpan.At(column); }
    // Ink of row r in columns a .. b - 1.
    int InkIn(int row, int a, int b) const;
};

// The whole analysis: *result gets a component code; barRows / barTop /
// barBottom are in/out (the caller starts them as 0, splitRow, splitRow).
void AnalyseHorizontalBar(const PixelView& image, InkArray columnInk, InkArray rowInk, InkArray columnSpan, int W,
                          int H, int maxColumnInk, int maxColumnIndex, int maxRowInk, int splitRow,
                          const HangulLayoutRecord& record, int32_t* result, int32_t* barRows, int32_t* barTop,
                          int32_t* barBottom, int rowLimit, int columnLimit);

// The steps, in order.
void FindBarBand(BarAnalysis& a);
// True when the analysis ends after the band (a.result then holds the code).
bool BarEndsEarly(BarAnalysis& a);
// The first early end on its own: a type-31 band whose bottom lies above a
// third of the height with a row below it heavier than 0.9 of the heaviest
// row (a second bar under the first).
bool HeavyRowBelowType31Band(const BarAnalysis& a);
void PrepareBarScan(BarAnalysis& a);
void MeasureColumnSpans(BarAnalysis& a);
void FindSpanDrops(BarAnalysis& a);
void LocateInkColumns(BarAnalysis& a);
void ChooseUpperStrokeLimits(BarAnalysis& a);
void ChooseLowerStrokeLimits(BarAnalysis& a);
// Upward from barTop (counting into runs.strokeCount) or downward from
// barBottom (counting into lowerCount).
void ScanBarStrokes(BarAnalysis& a, bool upward);
void RecordStrokeRun(BarAnalysis& a, int width, int column, int* counter);
bool NeedLowerScan(const BarAnalysis& a);
// The code from the two verdicts (T = layout type, current = the result so far).
int ResolveBarCode(int T, int upperVerdict, int lowerVerdict, bool needLower, int current);

// The stroke judgements (hangul_bar_judgements.cpp).
void JudgeUpperStrokes(BarAnalysis& a);
void JudgeLowerStrokes(BarAnalysis& a, bool needLower);

}  // namespace engine::korean::hangul
