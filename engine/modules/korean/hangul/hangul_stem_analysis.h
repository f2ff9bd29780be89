#pragma once

// The vertical-stem measurements of right-vowel syllables (layouts 21, 33,
// 41): the row where the syllable's lower part (its final consonant) ends,
// and the long vertical stems of its right part. The one-stem and two-stem
// stroke analyses read the values gathered here.

#include "modules/korean/hangul/hangul_syllable.h"

namespace engine::korean::hangul {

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

}  // namespace engine::korean::hangul
