// The two-stem analysis: the short strokes bridging the two stems (ㅐ, ㅒ),
// then the strokes left of the left stem (ㅔ, ㅖ).

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "modules/korean/hangul/hangul_stem_analysis.h"

namespace engine::korean::hangul {

namespace {

bool TwoStemCodeIn(int v, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Accepts ink in column c on row y or on either row beside it, so a one-row break does not end a
// run. The cost is that two strokes with only two background rows between them also merge, which
// is why ScanOuterLeftStrokes looks for thin gaps separately.
bool TwoStemInkNear(const StemAnalysis& s, int y, int c) {
    return s.Pixel(y - 1, c) != 0 || s.Pixel(y, c) != 0 || s.Pixel(y + 1, c) != 0;
}

}  // namespace

// Walks the rows from bottom to rowBound and measures in each the run that starts at the second
// stem's right edge and heads for the left edge of the main stem. Consecutive rows with a long
// enough run form one stroke. The limits mostRows, rowBound and leastRun are stored in the shared
// state; JudgeBridgeStrokes reads the first two, so it must run after this scan.
void ScanBridgeStrokes(StemAnalysis& s) {
    const int W = s.W, H = s.H, T = s.T, c2 = s.c2;
    const int sL = s.stemLeft, s2R = s.stem2Right, s2L = s.stem2Left, sw = s.stemWidth;
    const int gap = s.stemGap, U = s.upperHeight;
    const int h = 7 * sw / 4;
    // The tallest group that still counts as a bridge. With H 60 and a stem width of 10 this is
    // max(15, 17) = 17 rows. Small crops with T 33 get a limit tied to upperHeight instead.
    const int Mx = (T != 33 || W > 29) ? std::max(H < 75 ? 15 : H / 5, h) : std::max({2 * U / 3, H / 5, h});
    const int G = std::max((7 * gap + 7) / 4, H / 3);
    s.mostRows = Mx;
    // A row must exceed this run, not just reach it: a gap of 10 gives 44 / 5 = 8, so 9 columns
    // are needed. Wider gaps also extend rowBound to H below; otherwise the bound set before the
    // call stays in force.
    int m = (4 * gap + 4) / 5;
    if (gap >= 8) {
        s.rowBound = H;
        if (T == 21 && c2 == 5) m = 7 * gap / 10;
    } else if ((c2 == 5 || c2 == 6) && (gap == 6 || gap == 7)) {
        s.rowBound = H;
    }
    s.leastRun = m;
    StemStrokes& st = s.strokes;
    int holeyRows = 0;
    int y = s.bottom;
    for (; y < s.rowBound; ++y) {
        int n = 0, holes = 0;
        for (int c = s2R; c <= sL; ++c) {
            if (s.Pixel(y, c) != 0) {
                ++n;
                continue;
            }
            // A background pixel with ink directly above or below continues the run but is counted
            // as a hole, so ragged strokes survive while their quality is still known.
            if (s.Pixel(y - 1, c) != 0 || s.Pixel(y + 1, c) != 0) {
                ++n;
                ++holes;
                continue;
            }
            // In small crops a run that has already begun may also step diagonally over a
            // background pixel, provided the next column has ink one row up or down. The minimum n
            // keeps this from starting a stroke out of noise beside the stem.
            const bool smallImage = T == 21 && ((c2 == 5 && W <= 29 && std::abs(y - H / 2) <= 3 && n >= 2) ||
                                                (c2 >= 5 && W <= 34 && y > H / 2 && n >= 4));
            if (smallImage && (s.Pixel(y - 1, c + 1) != 0 || s.Pixel(y + 1, c + 1) != 0)) {
                ++n;
                ++holes;
                continue;
            }
            break;
        }
        if (n > m) {
            ++st.open;
            // More than a third of the run was filled in: 4 holes in a run of 9 qualify, 3 do not.
            if (3 * holes > n) ++holeyRows;
            continue;
        }
        const int rows = st.open;
        // With a gap over 3 this branch does not reset the open count itself when a group is
        // rejected. Rows of a group that is too short or too tall are therefore carried on, and
        // JudgeBridgeStrokes can later see an open count above mostRows.
        if (gap > 3) {
            if (rows >= 3 && rows <= Mx) {
                // Three rows are the weakest accepted group. Beside a stem wider than 6, or when
                // at least two holey rows have been seen and the column next to the second stem
                // holds enough ink, the group is left unrecorded.
                const bool staysOpen =
                    rows == 3 && (sw > 6 || (holeyRows >= 2 && s.ColumnInk(s2R + 1) >= (s.ColumnInk(s2R) + 3) / 4));
                if (!staysOpen) RecordStrokeRows(st, y);
            }
        } else {
            // In a narrow gap touching stems easily look like a bridge, so doubtful heights count
            // only near mid-height. Here y is the first row after the group, hence y - rows / 2 is
            // its centre. Groups of 5 to G - 1 rows need no such check; unlike in the wide case,
            // the count restarts after each failed row.
            const bool middle = std::abs(y - rows / 2 - (H + 1) / 2) <= 3 && (c2 == 5 || s.ColumnInk(s2L - 1) == 0);
            if (rows >= 5 && rows < G) {
                RecordStrokeRows(st, y);
            } else if ((rows == 4 || (rows >= G && rows > 0) || (rows == 3 && W < 25)) && middle) {
                RecordStrokeRows(st, y);
            }
            st.open = 0;
        }
    }
    s.left.lastRow = y;
    // A group that still runs at rowBound has no closing row inside the loop and must be recorded
    // here. It needs 4 rows, since its end was not seen.
    if (st.open >= 4 && st.open <= Mx) RecordStrokeRows(st, y);
}

// Turns the recorded bridges into a result, in broad terms 5 for one bridge and 6 for two. The
// stroke count is an output as well: AnalyseTwoStems stops on a count of 1 or 2, so clear()
// rejects the bridges and sends the syllable on to the outer-left scan, while code() alone leaves
// the count as it is.
void JudgeBridgeStrokes(StemAnalysis& s) {
    StemStrokes& st = s.strokes;
    const int W = s.W, H = s.H, T = s.T, c1 = s.c1, c2 = s.c2, c3 = s.c3;
    const int sR = s.stemRight, sL = s.stemLeft, s2R = s.stem2Right, s2L = s.stem2Left;
    const int sw = s.stemWidth, sw2 = s.stem2Width, gap = s.stemGap;
    const int A = s.lowerTop, U = s.upperHeight, Mx = s.mostRows, rb = s.rowBound, bottom = s.bottom;
    const int k = st.count, open = st.open;
    const int y1 = st.y[0], h1 = st.h[0], y2 = st.y[1], h2 = st.h[1], y3 = st.y[2];
    const int mid = (s2R + s2L) / 2;
    const bool right = s2L > W / 2;
    const bool near = s2L - W / 2 <= W / 10;
    auto code = [&s](int v) { s.result = v; };
    auto clear = [&st]() { st.count = 0; };
    auto bgAt = [&s](int row, int c) { return s.Pixel(row, c) == 0; };

    if (gap > 3) {
        if (k == 0) {
            // Nothing was recorded because the group was too tall. It still passes as one bridge
            // if it fills less than 85 percent of the scanned rows: over 60 rows, 0.85 x 59 =
            // 50.15 allows at most 50. The count must be set to 1, or the outer scan would run
            // after all.
            if (open > Mx && (rb - bottom - 1) * 0.85 > open && (c2 == 5 || s2L < 11 * W / 20) && (near || c1 == 52) &&
                right && (std::max(sw, sw2) < 9 || 5 * sw2 / 2 < sw)) {
                st.count = 1;
                code(5);
            }
            return;
        }
        if (k == 3) {
            // Three groups are accepted only when the outer two sit at the ends of the range and
            // the middle one looks like the real bridge; the count then drops to 1. Any other
            // triple keeps count 3 and so goes on to the outer scan.
            if ((c3 == 47 && std::abs(y1 - (h1 + 1) / 2 - A) <= 1 && y3 > 9 * H / 10 &&
                 std::abs(y2 - (H + A) / 2) < 5) ||
                (T == 21 && c2 == 5 && y1 < H / 10 && y2 > H / 2 && y3 > 9 * H / 10)) {
                st.count = 1;
                code(5);
            }
            return;
        }
        if (k == 2) {
            if (T == 33) {
                if (y1 < A + U / 4 && std::abs(y2 - A - U / 2) < 4) return code(5);
                if (c2 > 6 && W <= 29 && y1 - A - h1 / 2 <= 1) return clear();
                if (c2 >= 5 && y2 > 9 * H / 10 && bgAt(y2, mid) && bgAt(y2 - 1, mid)) return code(5);
                return code(6);
            }
            if (T == 21) {
                if (y2 < 0.4 * H) return clear();
                // One of the two groups is discounted as a fragment at the bottom or top edge,
                // leaving one bridge. With H 80, y1 = 6, h1 = 3 and h2 = 8 the first test holds: 6
                // < 10 and 6 < 8.
                if ((y1 < H / 8 && 2 * h1 < h2) ||
                    (c2 <= 5 && y2 > 9 * H / 10 && (sw >= std::abs(y1 - H / 2) || 2 * h2 < h1))) {
                    return code(5);
                }
                if (c2 > 5 && y2 - y1 > H / 2 && y1 < H / 8) return clear();
                return code(6);
            }
            return code(6);
        }
        if (k == 1) {
            if (T == 33) {
                // A single group must keep clear of the lower end of the range. These T-dependent
                // checks only reject; a group that passes still has to get through the common test
                // below.
                const bool keep = y1 >= A + (H + 9) / 10 &&
                                  (((c2 <= 5 || s.ColumnInk(s2L - 1) == 0) && sw2 >= s.ColumnInk(s2L - 2)) ||
                                   y1 + h1 / 2 <= A + 0.9 * U);
                if (!keep) return clear();
            } else if (T == 21) {
                const int v = s.ColumnInk((sL + s2R) / 2);
                const bool go =
                    y1 >= (H + 3) / 4 &&
                    (c2 <= 5 || (y1 >= 0.375 * H && (y1 <= 0.78 * H || W >= 1.6 * H || s.ColumnInk(s2L - 1) == 0 ||
                                                     s.ColumnInk(s2L - 2) >= H / 2))) &&
                    (y1 <= 0.8 * H || c2 != 5 ||
                     (s.RowInk(y1) >= 9 * (sR - s2L) / 10 && (h1 >= (sw - 1) / 2 || sw < 10))) &&
                    (gap != 4 || c2 <= 6 || (v < 3 * h1 && (h1 / 2 < v || y1 <= 3 * H / 4)));
                if (!go) return clear();
            }
            // The common test.
            if (T == 33 && c2 > 6 && s.ColumnInk(s2L - 1) != 0 && W <= 99 && s.RowInk(9 * H / 10) > W / 10 &&
                (y1 < A + 0.325 * U || y1 + h1 / 2 > A + 0.8 * U || h1 == 3)) {
                return clear();
            }
            const int left2 = s.ColumnInk(s2L - 2);
            if (T == 21 && (c1 == 44 || c1 == 47) && c2 == 5 &&
                ((gap == 4 && s.ColumnInk(s2R + 2) == 1) || (sL - s2R > 5 && 3 * sw / 5 >= h1)) && sw2 < left2 &&
                left2 < 2 * sw2) {
                return clear();
            }
            if (T == 33 && y1 > 9 * H / 10 && bgAt(y1, mid) && bgAt(y1 - 1, mid)) return clear();
            // For T 21 with c2 above 6 in a small crop, one stem at least twice as wide as the
            // other makes the bridge doubtful, unless both stems together are narrower than the
            // gap.
            if (T != 21 || c2 <= 6 || W > 39 || (sw < 2 * sw2 && sw2 < 2 * sw) || sw + sw2 < gap) return code(5);
            return clear();
        }
        return;
    }

    // Narrow gaps.
    if (k == 0 && Mx < open && (open < rb - bottom || (T == 21 && open == rb - bottom)) &&
        (c2 == 5 || (sw >= 3 * sw2 / 2 && sw > 19)) && (near || c1 == 52) && right) {
        st.count = 1;
        code(5);
    }
    if (T == 21 && c1 == 40 && sw >= 6 && sw2 >= 6 && right && s.ColumnInk(s2L - 1) >= 4) return clear();
    // In a gap of 2 a three-row stroke is kept only if the column just right of the second stem
    // has ink at y1 or the row above it.
    auto lastTest = [&]() {
        if (h1 != 3 || gap != 2 || s.Pixel(y1, s2R + 1) != 0 || s.Pixel(y1 + 1, s2R + 1) != 0) return code(5);
        clear();
    };
    if (st.count == 2) {
        if (T == 21) {
            if (c2 == 5 && c1 == 51 && s.RowInk(y1) > 3 * W / 4 && y1 > 0.4 * H) return code(5);
            if ((y1 < (H + 4) / 5 && std::abs(y2 - H / 2) < 2) ||
                (c2 == 5 &&
                 ((std::abs(y1 - H / 2) <= 1 && y2 > 0.775 * H) || bgAt(y1, s2R + 1) || bgAt(y1, s2R + 2)))) {
                return code(5);
            }
            // Two bridges must lie on both sides of the middle: with H 80, y2 has to be at least
            // 40 and y1 at most 32.
            if (y2 < (H + 1) / 2 || y1 > 0.4 * H) return clear();
        }
        // For T 21, c2 above 6 and a gap of 2 the heights must nearly agree: 9 and 7 pass, as 7 /
        // 3 = 2 covers the difference of 2, but 9 and 6 fail because 2 is less than 3.
        if ((T != 33 || c2 == 6 || sw - 1 < y2 - h2 / 2 - y1 - h1 / 2 ||
             ((c3 != 41 || A + U / 2 >= y1 + h1 / 2) && 2 * h2 >= h1)) &&
            (T != 21 || c2 <= 6 || gap != 2 ||
             (std::min(h1, h2) / 3 >= std::abs(h1 - h2) && (y1 >= H / 5 || y2 <= 4 * H / 5)))) {
            return code(6);
        }
        return clear();
    }
    // The test on k excludes the tall group accepted above, where count was set to 1 without a
    // recorded stroke; y1 and h1 do not describe that group.
    if (st.count == 1 && k == 1) {
        if (T == 21 && (y1 - h1 / 2 <= 0.32 * H || y1 > 0.7 * H)) {
            if (c2 == 5) {
                bool wideLow = false;
                for (int i = 0; i < H / 2 && !wideLow; ++i) wideLow = s.RowInk(i) >= W / 2;
                if (!wideLow) return code(5);
                const int u = s.ColumnInk(s2R + 2), v = s.ColumnInk(s2R + 1);
                // With a wide row in the lower half, an off-centre bridge must account for most of
                // the ink in the gap. For h1 = 8, column counts u = 9 and v = 10 pass: they differ
                // by 1 and v is only 2 above h1.
                if ((h1 / 2 >= std::abs(u - v) && std::abs(v - h1) < h1 / 2) ||
                    (W < 30 && y1 > 0.7 * H && v < 2 * h1)) {
                    return code(5);
                }
            }
            // Must precede the c2 8 exception below, which would otherwise accept crops of width
            // 29 or less.
            if (c2 > 6 && W <= 29 && y1 > 0.7 * H) return clear();
            if (c2 == 8 && W <= 64 && y1 > 0.7 * H && c1 == 42 && h1 + 1 >= std::max(sw, sw2) && h1 > 8 && gap == 3) {
                return code(5);
            }
            return clear();
        }
        if (T == 33 && (c2 > 6 || (gap == 2 && s.ColumnInk(s2L - 2) < 2 * U / 3)) &&
            (y1 < A + (U + 4) / 5 || y1 + (h1 + 1) / 2 > A + 0.775 * U ||
             std::abs(s.ColumnInk(s2R + 2) - s.ColumnInk(s2R + 1)) > 0.4 * U || (y1 < A + 0.35 * U && h1 >= U / 3))) {
            return clear();
        }
        if (T != 21) return code(5);
        if (c2 > 6) {
            const int a = s.ColumnInk(s2R + 1), b = s.ColumnInk(sL - 1);
            if ((3 * H / 5 >= a || 3 * H / 5 >= b) && 3 * h1 >= a && 3 * h1 >= b) {
                if (gap != 2) return code(5);
                // In a gap of 2 each stem's edge column must hold more than about three quarters
                // of the ink of the column inside it. A weaker edge suggests a ragged stem, not a
                // bridge.
                if (3 * s.ColumnInk(s2R - 1) / 4 < s.ColumnInk(s2R) && 3 * s.ColumnInk(sL + 1) / 4 < s.ColumnInk(sL)) {
                    return lastTest();
                }
            }
            return clear();
        }
        return lastTest();
    }
}

// Goes up from lowerTop + 1 and groups rows whose run, starting at the second stem's left edge and
// going left, reaches leastRun. Near the top it also watches how the stroke length changes, so
// that a stem widening at its end is not recorded as a stroke. Overwrites the leastRun left by the
// bridge scan.
void ScanOuterLeftStrokes(StemAnalysis& s) {
    const int W = s.W, H = s.H, T = s.T, c1 = s.c1, c2 = s.c2;
    const int sL = s.stemLeft, s2R = s.stem2Right, s2L = s.stem2Left, sw = s.stemWidth, sw2 = s.stem2Width;
    const int A = s.lowerTop, U = s.upperHeight;
    const int cb = std::max(s2L - 3 * sw2, 0);
    StemStrokes& st = s.strokes;
    LeftScanState& f = s.left;
    const int ap = (sw > 5 ? 3 * sw : 5 * sw) / 2;
    double least;
    const double w2 = sw2;
    auto sevenEight = [&]() { return (c2 > 5 && H <= 79) ? 0.7 * w2 : 0.8 * w2; };
    if (sw2 >= 11) {
        least = W < 101 ? sw2 / 2 : 0.65 * w2;
    } else if (sw2 >= 9) {
        least = H > 100 ? 0.7 * w2 : 0.6 * w2;
    } else if (sw2 >= 7) {
        least = sevenEight();
    } else if (sw2 == 6) {
        least = c1 == 40 ? sevenEight() : 0.9 * w2 + 0.5;
    } else if (sw2 == 5) {
        least = sw > 5 ? 0.9 * w2 + 0.5 : 1.2 * w2;
    } else if ((sw2 == 3 || sw2 == 4) && W <= 34) {
        least = 4;
    } else {
        least = s2R == s2L ? 3 * sw2 : 3 * sw2 / 2;
    }
    // The fraction is dropped: a second stem 8 wide with c2 above 5 and H up to 79 gives 5.6, so 5
    // columns are enough. The run includes the stem's own left edge column.
    const int X = static_cast<int>(least);
    s.leastRun = X;
    int previousK = 0, previousN = 0;
    int growingRows = 0, growingSum = 0, reentries = 0;
    int clearing = 0;
    int background = 0;
    int y = A + 1;
    for (; y < H; ++y) {
        // 1. The run.
        int n = 0;
        for (int c = s2L; c > cb; --c) {
            if (TwoStemInkNear(s, y, c)) {
                ++n;
                continue;
            }
            // Small crops may bridge one empty column, but only if the two columns beyond it carry
            // little ink. Otherwise the run would cross into a neighbouring vertical stroke and
            // take it for a horizontal one.
            if (W <= 30 && T == 21 && c2 >= 7 && y < 3 * H / 4 && TwoStemInkNear(s, y, c - 1)) {
                const int a1 = c2 == 7 ? 2 * sw : sw, a2 = c2 == 7 ? 3 * sw : 2 * sw;
                auto light = [&](int col) {
                    return s.ColumnInk(col) <= a1 || (s.ColumnInk(col) <= a2 && s.Pixel(H - 1, col) != 0);
                };
                if (light(c - 2) && light(c - 1)) {
                    ++n;
                    continue;
                }
            }
            break;
        }
        // 2. Thin gaps.
        int t = 0;
        if (y + 2 < H) {
            for (int c = s2L; c > cb; --c) {
                auto inkAt = [&](int row) {
                    return s.Pixel(row, c) != 0 || (s.Pixel(row, c - 1) != 0 && s.Pixel(row, c + 1) != 0);
                };
                // Finds two-row gaps that TwoStemInkNear hides. If one stroke ends on row 10 and
                // the next begins on row 13, rows 11 and 12 both see ink nearby; at y = 11 this
                // test counts the column. Enough such columns force n to 0 and split the group
                // there.
                if (s.Pixel(y, c) == 0 && s.Pixel(y + 1, c) == 0 && inkAt(y - 1) && inkAt(y + 2)) {
                    ++t;
                } else if (t > 0 || c < sL - X) {
                    break;
                }
            }
        }
        if (t > (sw2 >= 4 ? sw2 - 1 : 3)) {
            n = 0;
        } else if (t >= 2 && st.open > 2 && (c1 == 48 || c1 == 49) && (c2 == 3 || c2 == 4)) {
            n = 0;
        }
        // 3. The stroke length.
        int k = 0;
        for (int c = s2L; c > cb; --c) {
            // Unlike n, this length uses row y alone. A column filled to 80 percent of upperHeight
            // is taken as part of a vertical stroke and ends the count.
            if (s.Pixel(y, c) == 0 || (c != s2L && s.ColumnInk(c) >= 0.8 * U)) break;
            ++k;
        }
        // 4. Flag tracking.
        if (y >= A + 0.7 * U && k < std::min(ap, 10)) {
            const int d = k - previousK;
            if (d >= 1 && d <= 4) {
                ++growingRows;
                growingSum += d;
            } else if (k > (sw2 < 6 ? 2 : sw2 / 3) && growingSum > 0) {
                ++growingRows;
            }
            // A gradual widening, or a sudden step of 4 or 5 columns, suspends recording, and
            // clearing remembers which it was. Resuming sets second to false, so recording cannot
            // be suspended again in this scan.
            if (f.recording && f.second) {
                if ((growingRows > (sw2 < 4 ? 1 : sw2 / 4) && growingSum >= 0.65 * growingRows) || d == 2 || d == 3) {
                    f.recording = false;
                    clearing = 1;
                    ++reentries;
                } else if ((d == 4 || d == 5) && previousK < ap) {
                    f.recording = false;
                    clearing = 2;
                    ++reentries;
                }
            } else if (!f.recording) {
                // Counts ink in the 3 x 3 block around the stroke's left end. Between 2 and 6
                // pixels mean a real edge there, neither empty ground nor solid ink; only then may
                // recording resume.
                int i = 0;
                for (int r = y - 1; r <= y + 1; ++r) {
                    for (int c = s2L - k - 1; c <= s2L - k + 1; ++c) i += s.Pixel(r, c);
                }
                if (n > (sw2 < 6 ? 2 : sw2 / 3) && st.open > 0) ++reentries;
                if (i >= 2 && i <= 6 && (reentries > 2 || st.open >= 3)) {
                    const bool last = y == H - 1;
                    const bool pa = k <= (sw2 > 9 ? (sw2 - 1) / 3 : 2) &&
                                    (s.Pixel(y, s2L) != 0 || s.Pixel(y, s2L + 1) != 0) &&
                                    ((last && clearing == 2) || (!last && s.Pixel(y + 1, s2L) != 0));
                    const bool pb = k >= std::max(sw2, 5) && last && clearing == 1 && s.Pixel(y, s2L) != 0 &&
                                    s.Pixel(y, s2L + 1) != 0;
                    const bool pc = clearing == 2 && k == 0 && s.Pixel(y - 1, s2L) != 0 && s.Pixel(y, s2L - 1) == 0 &&
                                    s.Pixel(y, s2L) == 0 && s.Pixel(y, s2L + 1) == 0 &&
                                    (last || (s.Pixel(y + 1, s2L - 1) == 0 && s.Pixel(y + 1, s2L) == 0 &&
                                              s.Pixel(y + 1, s2L + 1) == 0));
                    const bool pd = clearing == 2 && last && k > std::max({0.6 * st.run[0], double(ap), 4.0});
                    if (pa || pb || pc || pd) {
                        f.recording = true;
                        f.second = false;
                    }
                }
            }
        }
        previousK = k;
        // 5. Grouping.
        if (n >= X) {
            ++st.open;
        } else {
            // y is the first row after the group, so the run passed on is that of the previous
            // row. While recording is suspended the group is not recorded and its open count is
            // not reset here.
            if (st.open > 2 && f.recording) RecordStrokeRows(st, y, previousN);
            // After the first stroke, H / 20 further rows are skipped so that its ragged upper
            // edge does not open a second one. The skip is not repeated once some background has
            // been found. It can carry y past H, so lastRow may exceed the image height.
            if (st.count == 1 && background == 0) {
                int c = sL;
                while (c > s.leftBound && s.Pixel(y, c) != 0) --c;
                while (c > s.leftBound && s.Pixel(y, c) == 0) {
                    ++background;
                    --c;
                }
                y += H / 20;
            }
        }
        previousN = n;
    }
    f.lastRow = y;
    if (st.open > 2 && f.recording) RecordStrokeRows(st, y, previousN);
}

// Chooses mainly between 8, the usual answer for one outer stroke, and 7, the usual answer for
// two. Most tests for two strokes look for signs that one belongs to a neighbouring component or
// an image edge, and fall back to 8. With no recorded stroke, and for some triples, result keeps
// its earlier value.
void JudgeOuterLeftStrokes(StemAnalysis& s) {
    StemStrokes& st = s.strokes;
    const LeftScanState& f = s.left;
    const int W = s.W, H = s.H, T = s.T, c1 = s.c1, c2 = s.c2, c3 = s.c3;
    const int sR = s.stemRight, s2R = s.stem2Right, s2L = s.stem2Left, sw = s.stemWidth, sw2 = s.stem2Width;
    const int A = s.lowerTop, U = s.upperHeight;
    const bool F1 = f.recording, F2 = f.second;
    auto code = [&s](int v) { s.result = v; };
    if (st.open > 3 && st.open <= std::max(1.35 * sw2, H / 10.0) && sw2 > 2 && W <= 99 && F1) {
        RecordStrokeRows(st, f.lastRow, 0);
    }
    const int k = st.count;
    const int y1 = st.y[0], h1 = st.h[0], y2 = st.y[1], h2 = st.h[1], y3 = st.y[2];
    const int r1 = st.run[0], r2 = st.run[1];
    if (k == 3) {
        if (T == 33) {
            if (y1 - h1 / 2 < A + (U + 3) / 4 && std::abs(y2 - A - U / 2) < h2 / 2 && H < 100) code(8);
        } else if (T == 21) {
            if (TwoStemCodeIn(c1, {42, 48, 49, 51, 52}) && y1 < 2 * H / 5 && 2 * h2 / 3 >= std::abs(y2 - H / 2)) {
                return code(8);
            }
            if (y3 != 0 || 3 * h1 >= h2 || y2 <= H / 4 || y2 >= 3 * H / 4 || y1 >= H / 4 || H < 101) {
                if ((y1 < H / 5 && y2 > 2 * H / 5) || (c1 != 48 && F1 && !F2 && y1 < H / 2 && y2 > H / 2)) code(7);
                return;
            }
            code(8);
        }
        return;
    }
    if (k == 1) {
        if (T != 21) return code(8);
        // A single group this tall is read as two strokes that ran together, hence 7. The next
        // test does the same for small crops when there is an opening beside the stem at the
        // group's middle.
        if (c2 == 7 && h1 > 2.5 * sw && (W < 40 || W > 100) && h1 > H / 3 && y1 > H / 2) return code(7);
        if (2 * sw < h1 && W <= 34 && y1 > H / 2 && h1 / 2 < s.ColumnInk(s2L - 1) &&
            ((s.Pixel(y1, s2L - 1) == 0 && s.Pixel(y1, s2L - 2) == 0) ||
             (s.Pixel(y1 + 1, s2L - 1) == 0 && s.Pixel(y1 + 1, s2L - 2) == 0))) {
            return code(7);
        }
        if (c2 == 5 && y1 > 7 * H / 10 && s.RowInk(y1) == W) return code(5);
        return code(8);
    }
    if (k != 2) return;
    // Also checks the row below, so a long bar that slants or sits one row lower is still noticed.
    auto over = [&s](int row, double limit) { return s.RowInk(row) > limit || s.RowInk(row - 1) > limit; };
    if (c1 == 41 && 0.4 * W > s2L - std::max(r1, r2) && s.RowInk(y1 - h1 / 2 - 1) > 4 * sw) return code(8);
    if (T == 33) {
        if (H <= 119 && TwoStemCodeIn(c1, {46, 52, 57}) && y1 < A + 0.43 * U) return code(8);
        if (W <= 109 && (c3 == 41 || c3 == 43 || (c3 == 46 && c1 != 47)) && y1 < A + (U + 4) / 5) return code(8);
        if (c2 != 7 && y1 < A + (U + 9) / 10) return code(8);
        if (y1 != 0 && (TwoStemCodeIn(c1, {41, 42, 43, 51}) || (c1 == 45 && c2 == 2)) &&
            (y1 - h1 / 2 <= A + (U + 3) / 4 || (c3 == 41 && y1 - h1 / 2 <= A + 0.35 * U)) && over(y1, s2R)) {
            return code(8);
        }
        if (c2 <= 2 && (c1 == 45 || c1 == 56) && 2 * r2 < r1 && s.RowInk(y1) > 17 * W / 20) return code(8);
        // From here on only c2 8 remains, so the two tests below can turn just that case into 8.
        if (c2 != 8) return code(7);
        if (c1 == 53 && W <= 29 && s.RowInk(y2) > s2R) return code(8);
        if (c1 == 46 && H > 1.5 * W && y2 - y1 < h1 + h2) return code(8);
        return code(7);
    }
    if (T == 21) {
        // Strokes too close together count as one. With stem widths 4 and 6 the limit is min(6, 8)
        // = 6, so y1 = 20 and y2 = 24 give 5 and the result is 8.
        if (y2 - y1 + 1 < std::min(1.5 * std::min(sw, sw2), 8.0)) return code(8);
        if (y1 - h1 / 2 < (H + 4) / 5 && (h1 < 11 || c2 == 8)) return code(8);
        if ((c1 == 50 || c1 == 53) && 2 * h2 < h1 && y2 > 0.8 * H && s.RowInk(y2) > 0.8 * W) return code(8);
        if (H <= 119 && y1 < 0.45 * H &&
            (TwoStemCodeIn(c1, {41, 42, 46, 48, 49, 51, 52}) || (c1 == 43 && y2 < 0.6 * H))) {
            return code(c1 == 52 && c2 == 7 && h2 == h1 && W < 35 ? 7 : 8);
        }
        if (y1 != 0 && (c1 == 41 || c1 == 43 || c1 == 51) && y1 < 0.55 * H && over(y1, 0.8 * W)) return code(8);
        if (c1 == 46 && c2 == 8 && s.RowInk(y1 - h1 - 2) < sR - s2L) return code(8);
        if ((c1 == 48 || c1 == 50 || (c1 == 54 && c2 == 8)) && over(y2, s2R)) return code(8);
        if (y2 > 9 * H / 10 && r2 + 1 < sw2 && r2 < 3 * r1 / 4) return code(8);
        // The second half rejects a second stroke over twice as tall as the first and close to
        // mid-height. With H 80, h1 = 4, h2 = 12 and y2 = 46, 8 < 12 and 9 is not below 6, so the
        // result is 8.
        if (!((c2 != 8 || 3 * h2 >= h1 || y2 <= 0.9 * H) && (2 * h1 >= h2 || 3 * h2 / 4 < std::abs(y2 - H / 2)))) {
            return code(8);
        }
        if (c2 == 8 && c1 != 40 && F1 && !F2 && y2 < 0.9 * H &&
            (h1 + h2 < y2 - y1 || std::abs(h1 - h2) > std::min(h1, h2) / 2)) {
            return code(8);
        }
        if (H > 100 && std::abs(y1 - H / 2) < (h1 + h2) / 2 && h1 + h2 < (sw + sw2) / 2) return code(8);
        if (c2 == 8 && sw2 / 2 >= sw && y2 + h2 / 2 > 0.9 * H) return code(8);
        if (c2 == 8 && sw <= 3 && sw2 <= 3 && H <= 49 && std::abs(y1 - (H + 1) / 2) <= H / 9 && y2 + h2 / 2 > 0.9 * H) {
            return code(8);
        }
        return code(7);
    }
    code(7);
}

// Bridges take precedence: the outer strokes are examined only if the bridge step ends with a
// count other than 1 or 2. Each judge depends on the scan just before it, through strokes and the
// limits or flags in the shared state. Result is not reset here, so it keeps the caller's value if
// neither judge writes one.
void AnalyseTwoStems(StemAnalysis& s) {
    s.strokes = StemStrokes{};
    s.left = LeftScanState{};
    ScanBridgeStrokes(s);
    JudgeBridgeStrokes(s);
    if (s.strokes.count == 1 || s.strokes.count == 2) return;
    s.left = LeftScanState{};
    // Only count and open are cleared. Entries from the bridge scan may remain in the stroke
    // arrays, so the outer judge must base its decisions on entries below count.
    s.strokes.count = 0;
    s.strokes.open = 0;
    ScanOuterLeftStrokes(s);
    JudgeOuterLeftStrokes(s);
}

}  // namespace engine::korean::hangul
