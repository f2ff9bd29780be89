#pragma once

// The vertical-stem analysis of right-vowel syllables (layouts 21, 33, 41):
// the row where the syllable's lower part (its final consonant) ends, the
// long vertical stems of its right part, and the short horizontal strokes
// beside them, which give the right vowel's component code (0..8,
// docs/hangul-layout.md). The steps are exposed for the tests.

#include "modules/korean/hangul/hangul_syllable.h"

namespace engine::korean::hangul {

// Short strokes found beside a stem: the count, the rows of the group being
// collected, and centre row, height and run length of up to three strokes.
struct StemStrokes {
    int count = 0;
    int open = 0;
    int y[3] = {}, h[3] = {}, run[3] = {};
    int thickCentre = 0;  // centre row of the first group that grew too thick
};

// The state the left-side scans leave for their judgements.
struct LeftScanState {
    bool recording = true;  // F1
    bool second = true;     // F2: cleared once recording restarted
    bool ended = false;     // F3: a group was still open after the last row
    bool extended = false;  // F4
    bool lightGap = false;  // F5
    int background = 0;     // background run left of the stem in the first stroke's row
    int lastRow = 0;        // the row after the last one scanned
};

struct StemAnalysis {
    PixelView image;
    InkArray columnInk, rowInk;
    int W = 0, H = 0;
    int K = 0;  // working copy of maxColumnIndex
    HangulLayoutRecord record;
    int T = 0, c1 = 0, c2 = 0, c3 = 0;
    int32_t lowerTop = 0, stemLeft = 0, stem2Left = 0, stemCount = 0;
    int stemRight = 0, stem2Right = 0;
    int edgeStep = 0;
    int upperHeight = 0;
    // Handed on to the stroke analyses.
    int stemWidth = 0, stem2Width = 0, stemGap = 0;
    int bottom = 0, rowBound = 0, leftBound = 0, scanStart = 0;
    int c4 = 0;          // fourth component code
    int32_t result = 0;  // the component code the analysis gives (starts as c2)
    // The stroke analyses.
    int rightRoom = 0;  // least room right of the stem for the right scan
    int leastRun = 0;   // q of the right scan, m of the left scans
    int mostRows = 0;   // M of the right scan, P of the left scan, Mx of the bridge scan
    double leftRatio = 0;
    StemStrokes strokes;
    LeftScanState left;

    int Pixel(int row, int column) const { return image.At(row, column); }
    int RowInk(int row) const { return rowInk.At(row); }
    int ColumnInk(int column) const { return columnInk.At(column); }
};

// The row where the lower part ends (types 33 and 41 only); recounts
// columnInk over rows lowerTop .. H - 1.
void FindLowerPartTop(StemAnalysis& s);
void TrimLowerPartTop(StemAnalysis& s, int p, int q, bool special);
// Up to two stems right of the left bound, with the rules that merge or split
// them.
void FindStems(StemAnalysis& s);
// Steps 1 to 5 of the vertical-stem analysis: lower part, edge step, stems
// and the values handed on to the stroke analyses.
void MeasureVerticalStems(StemAnalysis& s);

// The whole analysis: the measurements, then with one stem the one-stem
// analysis and with two the two-stem analysis; *result (started as c2 by the
// caller) gets the component code, the measures are in/out.
void AnalyseVerticalStem(const PixelView& image, InkArray columnInk, InkArray rowInk, int W, int H, int maxColumnIndex,
                         const HangulLayoutRecord& record, int32_t* result, int32_t* lowerTop, int32_t* stemLeft,
                         int32_t* stem2Left, int32_t* stemCount);
// Step 6 on measured values: the stroke analysis the stems call for.
void AnalyseStemStrokes(StemAnalysis& s);

// One stem: the strokes right of it (codes 0, 1, 2), then, when those do not
// settle the syllable, the strokes left of it (2, 3, 4).
void AnalyseOneStem(StemAnalysis& s);
// The rule (1..3) that sizes the room a right stroke needs, and that room.
int ChooseRightRoom(const StemAnalysis& s);
int RoomFromStemWidth(const StemAnalysis& s, int rule);
void ScanRightStrokes(StemAnalysis& s);
// Closes the open group as the next stroke, its centre `(open + 1) / 2` rows
// below `row`.
void RecordStrokeRows(StemStrokes& strokes, int row, int run = 0);
// Two more recorders of left strokes: one that keeps only the first two
// strokes (with their runs), and one that takes the open group as the second
// stroke when one is counted and, with none counted, sets the count to 2 with
// the second centre at row - 1 and the first at 0. Both close the group.
void RecordFirstTwoLeftStrokes(StemStrokes& strokes, int row, int run);
void RecordSecondLeftStroke(StemStrokes& strokes, int row, int run);
void JudgeRightStrokes(StemAnalysis& s);
bool RightStrokesDoubtful(const StemAnalysis& s);
double ChooseLeftRatio(const StemAnalysis& s);
void ScanLeftStrokes(StemAnalysis& s);
void JudgeLeftStrokes(StemAnalysis& s);

// Two stems: the strokes bridging them (codes 5, 6), then the strokes left of
// the left stem (7, 8).
void AnalyseTwoStems(StemAnalysis& s);
void ScanBridgeStrokes(StemAnalysis& s);
void JudgeBridgeStrokes(StemAnalysis& s);
void ScanOuterLeftStrokes(StemAnalysis& s);
void JudgeOuterLeftStrokes(StemAnalysis& s);

}  // namespace engine::korean::hangul
