/*
 * Works out from the ink of a glyph which vowel code its horizontal bar carries. FindBarBand grows
 * the band of heavy rows from the split row, and BarEndsEarly may settle the code there. Otherwise
 * spans and ink edges are measured, limits are chosen, and ScanBarStrokes groups long columns into
 * strokes above the band. It scans below the band too when the upper verdict is 0 or the codes
 * call for it, and ResolveBarCode merges both verdicts. The steps share one BarAnalysis and must
 * run in order, since later ones read fields set earlier. Row 0 is the bottom, so barTop is at or
 * above barBottom.
 */
#include "modules/korean/hangul/hangul_bar_analysis.h"

#include <algorithm>
#include <cstdlib>

namespace engine::korean::hangul {

namespace {

bool BarCodeIsOneOf(int v, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

// Sums the pixel values in the half-open range a to b - 1, clipped to the image width, so an empty
// or fully outside range gives 0.
int BarAnalysis::InkIn(int row, int a, int b) const {
    int n = 0;
    for (int c = std::max(a, 0); c < std::min(b, W); ++c) n += Pixel(row, c);
    return n;
}

void FindBarBand(BarAnalysis& a) {
    // A row belongs to the band at about 0.8 of the heaviest row: R = 50 gives t = 39.
    const int t = (8 * a.R) / 10 - 1;
    for (int i = a.splitRow; i < a.rowLimit; ++i) {
        if (a.RowInk(i) < t) {
            // In glyphs of 31 rows or more, one lighter row may sit inside the band if it has over
            // half the heaviest ink and the row above is heavy again. It is counted in barRows
            // like the others.
            const bool bridged = i + 1 < a.H && a.RowInk(i + 1) >= t && a.RowInk(i) > a.R / 2 && a.H >= 31;
            if (!bridged) break;
        }
        ++a.barRows;
        if (i > a.barTop) a.barTop = i;
    }
    // The downward half starts just under splitRow, so no row is counted twice, and unlike the
    // upward half it stops at the first light row.
    for (int k = a.splitRow - 1; k >= 0 && a.RowInk(k) >= t; --k) {
        ++a.barRows;
        a.barBottom = k;
    }
}

bool HeavyRowBelowType31Band(const BarAnalysis& a) {
    if (a.T != 31 || a.barBottom <= a.H / 3) return false;
    for (int r = 0; r < a.barBottom; ++r) {
        if (a.RowInk(r) > 0.9 * a.R) return true;
    }
    return false;
}

// Where this returns true without setting a.result, the code stays at c2, which the caller stored
// beforehand.
bool BarEndsEarly(BarAnalysis& a) {
    const int n = a.barRows, bt = a.barTop, bb = a.barBottom, H = a.H, W = a.W;
    if (HeavyRowBelowType31Band(a)) return true;
    // A thick band close to the bottom leaves little room for downward strokes, so a recorded 23
    // or higher becomes 22.
    if (n > 0.4 * H && bb < 0.3 * H && (bt + 2 >= H || a.RowInk(bt + 2) > W / 3) && a.c2 >= 23) {
        a.result = 22;
        return true;
    }
    if (a.T == 32 && n >= H / 5 && bb > (H + 4) / 5 && a.RowInk(bb - 2) > W / 3 && a.c2 >= 23) {
        // With H = 50, a band bottom at row 18 exceeds 17.5 and keeps c2 unless c1 is 52; a bottom
        // at row 12 with its top at row 30 gives 22.
        a.result = ((bb > 0.35 * H && a.c1 != 52) || bt < 0.55 * H) ? a.c2 : 22;
        return true;
    }
    if (a.T == 22) return 2 * bt >= H && a.c2 <= 22;
    // Outside type 31 the scan goes on only with the band top strictly between 0.25 and 0.85 of
    // the height: rows 11 to 33 for H = 40.
    if (a.T != 31) return !(4 * bt > H && 20 * bt < 17 * H);
    return false;
}

void PrepareBarScan(BarAnalysis& a) {
    a.maxSpan = 0;
    a.leftDrop = 0;
    a.rightDrop = a.columnLimit - 1;
    a.inkLeft = 0;
    a.inkRight = a.W - 1;
    a.maxStrokeWidth = a.W > 20 ? a.W / 3 : 6;
    const int cap = (a.T == 32 && a.c1 != 45 && a.c2 == 20) ? 5 : 6;
    // The scan looks at most twice the band thickness away, with the thickness clamped to 3 and
    // cap: 4 rows give 8, while 1 row gives 6.
    a.maxRise = 2 * std::min(std::max(a.barRows, 3), cap);
    a.edgeWidth = a.W < 10 ? 2 : a.W / 5;
    a.spanRatio = a.c1 == 40 ? 0.15 : 0.2;
    a.runs = StrokeRuns{};
}

void MeasureColumnSpans(BarAnalysis& a) {
    // These two outlive each column on purpose of the loop below: a blank column repeats the span
    // of the last inked one, and blank columns before the first ink get the full height H, which
    // then also enters maxSpan.
    int lowest = 0;
    int highest = a.H - 1;
    for (int c = 0; c < a.columnLimit; ++c) {
        int low = -1;
        for (int r = 0; r < a.H; ++r) {
            if (a.Pixel(r, c) != 0) {
                low = r;
                break;
            }
        }
        if (low >= 0) {
            lowest = low;
            for (int r = a.H - 1; r >= 0; --r) {
                if (a.Pixel(r, c) != 0) {
                    highest = r;
                    break;
                }
            }
        }
        const int span = highest - lowest + 1;
        a.columnSpan.Set(c, span);
        a.maxSpan = std::max(a.maxSpan, span);
    }
}

// Finds, near each side, the first column whose outer neighbour is over 1.5 times as tall, such as
// spans 30 then 18 (30 > 27). LocateInkColumns starts there, which skips a tall edge. With no such
// step the defaults from PrepareBarScan stay.
void FindSpanDrops(BarAnalysis& a) {
    for (int i = 1; i <= a.edgeWidth - 1; ++i) {
        if (a.Span(i) != 0 && a.Span(i - 1) > 1.5 * a.Span(i)) {
            a.leftDrop = i;
            break;
        }
    }
    for (int i = a.columnLimit - 2; i >= a.columnLimit - a.edgeWidth && i >= 0; --i) {
        if (a.Span(i) != 0 && a.Span(i + 1) > 1.5 * a.Span(i)) {
            a.rightDrop = i;
            break;
        }
    }
}

void LocateInkColumns(BarAnalysis& a) {
    const int W = a.W, C = a.C;
    const bool spanGated = BarCodeIsOneOf(a.c1, {40, 46, 48, 49, 50, 53, 54});
    // For the listed c1 codes a low ink threshold is enough, because the column must also span
    // more than 11/20 of maxSpan; other codes need half of the heaviest column.
    const int leftThreshold = spanGated ? std::min(static_cast<int>(C * a.spanRatio), 10) : C / 2;
    for (int c = a.leftDrop; c < a.columnLimit; ++c) {
        if (spanGated && a.Span(c) <= a.maxSpan * 11 / 20) continue;
        if (a.ColumnInk(c) >= leftThreshold) {
            a.inkLeft = c;
            break;
        }
    }
    a.inkRight = W - 1;
    const int light = C > 54 ? 10 : C / 5;
    for (int c = a.rightDrop; c >= 0; --c) {
        bool spanOk = a.Span(c) >= (a.maxSpan + 1) / 2;
        if (a.T == 22 && a.c1 == 41 && a.c2 > 21) spanOk = spanOk && a.Span(c) >= a.maxSpan * 7 / 20;
        // Heavy columns count on ink alone, lighter ones only if they are also tall. For C = 40
        // that means 20 pixels, or 8 with at least half of maxSpan.
        if (a.ColumnInk(c) >= (C + 1) / 2 || (a.ColumnInk(c) >= light && spanOk)) {
            a.inkRight = c;
            break;
        }
    }
    const int iL = a.inkLeft, iR = a.inkRight, c1 = a.c1, c3 = a.c3;
    a.inkMid = (iL + iR) / 2;
    if (!(a.R > 0.9 * W)) return;
    // The left margin is balanced if it lies between half and twice the right one. With W = 60 and
    // inkRight = 50 that is 5 up to 20, so in layout 22 an inkLeft of 3 with a listed c1 moves the
    // middle from 26 to 30.
    const int lo = (W - iR) / 2, hi = 2 * (W - iR);
    bool middle = false;
    if (a.T == 22) {
        middle = !(iL >= lo && iL < hi) && BarCodeIsOneOf(c1, {40, 41, 46, 50, 52});
    } else if (a.T == 32) {
        const bool has47 = c1 == 47 || c3 == 47;
        const bool inside = iL >= lo && iL <= hi;
        if (has47 && !inside) {
            middle = ((c1 == 41 || c3 == 41) && iL < W / 5) || ((c1 == 40 || c3 == 40 || c1 == 48) && iR > 4 * W / 5) ||
                     ((c1 == 46 || c1 == 47) && c3 == 47);
        } else {
            middle = (c1 == 40 || c1 == 48) && c3 == 47 &&
                     (a.Span(iL) > 1.5 * std::max(a.Span(iR), a.Span(iR - 1)) ||
                      a.Span(iR) > 1.5 * std::max(a.Span(iL), a.Span(iL + 1)));
        }
    }
    if (middle) a.inkMid = W / 2;
}

void ChooseUpperStrokeLimits(BarAnalysis& a) {
    const int n = a.barRows, W = a.W, H = a.H, T = a.T, c1 = a.c1, c2 = a.c2;
    double ratio = 0.8;
    // This case comes first, so the later branches for 5 to 9 rows only see glyphs taller than 40.
    if (n >= 5 && n <= 9 && H <= 40) {
        ratio = 0.4;
    } else if (n >= 2 && n <= 4) {
        if (W > 40 && H > 40) {
            ratio = (W > 50 && H > 50) ? 0.7 : 0.6;
        } else {
            ratio = (n == 2 && a.RowInk(a.barTop + 1) > W / 2 && a.RowInk(a.barBottom - 1) > W / 2 && T == 32 &&
                     (c2 == 21 || c2 == 24))
                        ? 0.6
                        : 0.5;
        }
    } else if (n == 5 || n == 6) {
        if (T == 31 && H < 45) {
            ratio = 0.6;
        } else if (T == 32 && c1 == 47 && c2 <= 22) {
            ratio = (W > 51 && H > 50) ? 0.5 : 0.4;
        } else {
            ratio = (W < 61 || H < 61) ? 0.5 : 0.7;
        }
    } else if (n >= 7 && n <= 9) {
        if (T == 32 && (W < 91 || H <= 90)) {
            ratio = (W > 80 && H > 80) ? 0.6 : 0.4;
        } else if (T == 22 && (W < 81 || H <= 80)) {
            ratio = 0.4;
        } else if (T == 31 && H < 80) {
            ratio = 0.5;
        }
    } else if (n > 9) {
        ratio = (n > std::min(0.4 * H, 12.0) || (T == 31 && H < 80)) ? 0.5 : 0.6;
    }
    // The ratio scales maxRise into the rise a column must reach: a band of 4 rows in a small
    // glyph has maxRise 8 and ratio 0.5, hence 4 rows.
    a.riseRatio = ratio;
    if ((H > 50 && W > 50) || (a.barTop - a.barBottom > 3 && n <= 0.4 * H) || c1 == 58) {
        a.minStrokeWidth = 5;
    } else if (W > 20 || H > 20) {
        a.minStrokeWidth = (T != 31 || c2 == 20 || (n <= 2 && (W < 41 || H <= 40))) ? 4 : 5;
    } else {
        a.minStrokeWidth = 3;
    }
}

void ChooseLowerStrokeLimits(BarAnalysis& a) {
    const int n = a.barRows, W = a.W, H = a.H, T = a.T, c2 = a.c2, bb = a.barBottom;
    if (T == 22 && c2 > 22 && a.maxRise * a.riseRatio > bb && W <= 19 && H > 1.7 * W && a.maxRise > 0) {
        // Makes the required rise equal to barBottom, since a small narrow glyph may have fewer
        // rows below the band than the upper ratio asks for: barBottom 3 and maxRise 12 give 0.25.
        a.riseRatio = static_cast<float>(bb) / static_cast<float>(a.maxRise);
    }
    const int below2 = a.RowInk(bb - 2);
    int tol = 4;
    if (((H > 54 && W > 54) || T != 32 || c2 < 22 || n > 3) && (H > 49 || W > 49 || c2 < 23 || n > 2)) {
        if (T == 32 && (H < 36 || W <= 35) && c2 > 22 && n <= 4 && below2 > 0 && below2 <= 3) {
            tol = 3;
        } else if (T == 32 && (H < 36 || W <= 35) && c2 > 22 && n <= 5 && below2 < (W + 1) / 2) {
            tol = 4;
        } else if ((H > 39 && W > 39) || T != 32 || n > 4 || below2 == 0 || below2 > 4) {
            tol = 5;
        }
    }
    // Replaces the minimum width of the upward pass, so this must run after that scan and before
    // the downward one.
    a.minStrokeWidth = tol;
}

// Files one finished run of long columns. Runs of acceptable width near the ink are counted, and
// the first three are stored. A width of 0, passed for each short column with no open run, changes
// nothing.
void RecordStrokeRun(BarAnalysis& a, int width, int column, int* counter) {
    StrokeRuns& s = a.runs;
    const int L = width;
    if (L > 0) ++s.groupCount;
    const int iL = a.inkLeft, iR = a.inkRight;
    if (a.maxStrokeWidth >= L && L >= a.minStrokeWidth && iL - L < column && column < iR + L) {
        ++*counter;
        // The column is normally the one just after the run: columns 10 to 14 close at 15 with
        // width 5, so the centre is 15 - 3 = 12.
        const int centre = column - (L + 1) / 2;
        if (*counter == 1) {
            s.stroke1Centre = centre;
            s.stroke1Width = L;
            const int iW = iR - iL;
            // The first counted stroke fixes the centre tolerance from the ink width, at most W /
            // 8: W = 64 and an ink width of 42 give min(8, 7) = 7.
            s.centreTolerance = iW < 1 ? std::min(a.W / 8, L) : std::min(a.W / 8, iW < 18 ? 3 : iW / 6);
        } else if (*counter == 2) {
            s.stroke2Centre = centre;
            s.stroke2Width = L;
        } else if (*counter == 3) {
            s.stroke3Centre = centre;
            s.stroke3Width = L;
        }
    } else if (L > s.stroke1Width) {
        if (*counter == 0) {
            s.stroke1Centre = column - (L + 1) / 2;
            s.stroke1Width = L;
        } else if (*counter == 1) {
            s.stroke2Centre = column - (L + 1) / 2;
            s.stroke2Width = L;
        }
    }
}

void ScanBarStrokes(BarAnalysis& a, bool upward) {
    if (a.columnLimit < 3) return;
    int* counter = upward ? &a.runs.strokeCount : &a.lowerCount;
    const double longRise = a.maxRise * a.riseRatio;
    for (int j = 1; j <= a.columnLimit - 2; ++j) {
        int rise = 0;
        for (int r = upward ? a.barTop : a.barBottom; rise < a.maxRise && r >= 0 && r < a.H; r += upward ? 1 : -1) {
            // A row ends the rise only if all three neighbouring columns are blank, so slanted or
            // slightly broken strokes still count. This window is why the outermost columns are
            // not scanned.
            if (a.Pixel(r, j - 1) == 0 && a.Pixel(r, j) == 0 && a.Pixel(r, j + 1) == 0) break;
            ++rise;
        }
        if (rise >= longRise) {
            ++a.runs.groupWidth;
            // No short column follows the last one, so a run reaching it has to be filed here.
            if (j == a.columnLimit - 2) {
                RecordStrokeRun(a, a.runs.groupWidth, j, counter);
                a.runs.groupWidth = 0;
            }
        } else {
            RecordStrokeRun(a, a.runs.groupWidth, j, counter);
            a.runs.groupWidth = 0;
        }
    }
}

// True makes the downward scan run even if strokes were found above, and lets its verdict win in
// ResolveBarCode. It reads stroke 1 and the tolerance from the upward pass, so it must be called
// before those fields are reused.
bool NeedLowerScan(const BarAnalysis& a) {
    if (a.T != 32) return false;
    const int c1 = a.c1, c2 = a.c2, c3 = a.c3, H = a.H, W = a.W, bb = a.barBottom;
    const int below2 = a.RowInk(bb - 2);
    if (c1 == 44 && c2 >= 23) return (c3 == 43 || c3 == 41) && a.runs.stroke1Width < 7;
    if ((c1 == 40 || c1 == 54) && c2 >= 23) return (W <= 29 && bb > 0.55 * H) || (W >= 31 && bb > 0.525 * H);
    if ((c1 == 52 && std::abs(a.runs.stroke1Centre - a.inkMid) == a.runs.centreTolerance) ||
        BarCodeIsOneOf(c1, {43, 47, 53})) {
        if (c3 == 41 || c3 == 43) return true;
        if (c2 == 23) return (c3 == 40 || c3 == 44) && below2 < a.R / 3;
        if (c2 == 24) return c3 == 40 || c3 == 47;
        return false;
    }
    return (c2 > 22 && c3 == 40 && below2 > 0 && below2 < a.R / 2) ||
           (c1 == 46 && c2 == 23 && c3 == 41 && a.barRows > 10);
}

// Verdicts of 1 and 2 select the single and double stroke codes, and two zeros give 22. Type 31
// has no double codes, and unmatched verdicts keep the current code. For type 32 with upper 1 and
// lower 2, the result is 24 if needLower is set and 20 if not.
int ResolveBarCode(int T, int upperVerdict, int lowerVerdict, bool needLower, int current) {
    if (T == 31) {
        if (upperVerdict == 0 && lowerVerdict == 0) return 22;
        if (upperVerdict == 1) return 20;
        if (lowerVerdict == 1) return 23;
        return current;
    }
    if (upperVerdict == 0 && lowerVerdict == 0) return 22;
    if (needLower) {
        if (lowerVerdict == 2) return 24;
        if (lowerVerdict == 1) return 23;
        if (upperVerdict == 2) return 21;
        if (upperVerdict == 1) return 20;
        return current;
    }
    if (upperVerdict == 0) {
        if (lowerVerdict == 2) return 24;
        if (lowerVerdict == 1) return 23;
        return current;
    }
    if (upperVerdict == 2) return 21;
    if (upperVerdict == 1) return 20;
    return current;
}

void AnalyseHorizontalBar(const PixelView& image, InkArray columnInk, InkArray rowInk, InkArray columnSpan, int W,
                          int H, int maxColumnInk, int maxColumnIndex, int maxRowInk, int splitRow,
                          const HangulLayoutRecord& record, int32_t* result, int32_t* barRows, int32_t* barTop,
                          int32_t* barBottom, int rowLimit, int columnLimit) {
    BarAnalysis a;
    a.image = image;
    a.columnInk = columnInk;
    a.rowInk = rowInk;
    a.columnSpan = columnSpan;
    a.W = W;
    a.H = H;
    a.C = maxColumnInk;
    a.K = maxColumnIndex;
    a.R = maxRowInk;
    a.splitRow = splitRow;
    a.record = record;
    a.T = record.Type();
    a.c1 = record.Code(1);
    a.c2 = record.Code(2);
    a.c3 = record.Code(3);
    // The limits stay inside the image whatever the caller passes.
    a.rowLimit = std::min(rowLimit, H);
    a.columnLimit = std::min(columnLimit, W);
    a.barRows = *barRows;
    a.barTop = *barTop;
    a.barBottom = *barBottom;
    a.result = a.c2;

    FindBarBand(a);
    const bool early = BarEndsEarly(a);
    if (!early) {
        PrepareBarScan(a);
        MeasureColumnSpans(a);
        FindSpanDrops(a);
        LocateInkColumns(a);
        ChooseUpperStrokeLimits(a);
        ScanBarStrokes(a, true);
        JudgeUpperStrokes(a);
        const bool needLower = NeedLowerScan(a);
        if (a.upperVerdict == 0 || needLower) {
            a.runs.groupWidth = 0;
            a.runs.groupCount = 0;
            // The fallback in RecordStrokeRun compares against this width, so a value left from
            // the upward pass would hide narrower runs below the band.
            a.runs.stroke1Width = 0;
            a.lowerCount = 0;
            ChooseLowerStrokeLimits(a);
            ScanBarStrokes(a, false);
            JudgeLowerStrokes(a, needLower);
        } else {
            a.lowerVerdict = 0;
        }
        a.result = ResolveBarCode(a.T, a.upperVerdict, a.lowerVerdict, needLower, a.result);
    }
    *result = a.result;
    *barRows = a.barRows;
    *barTop = a.barTop;
    *barBottom = a.barBottom;
}

}  // namespace engine::korean::hangul
