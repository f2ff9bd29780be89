/*
 * Measures the right part of a syllable image: the row where the lower part ends, then up to two
 * tall stems above it. MeasureVerticalStems drives the steps. For types 33 and 41 FindLowerPartTop
 * settles lowerTop and recounts columnInk from that row on; the edge step follows from the height
 * that remains, and FindStems walks the column counts from right to left. The order matters,
 * because FindStems reads lowerTop, upperHeight, edgeStep and the recounted columns. All steps
 * share one StemAnalysis, whose codes T, c1, c2 and c3 select the thresholds.
 */
#include "modules/korean/hangul/hangul_stem_analysis.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace engine::korean::hangul {

namespace {

bool StemCodeIsOneOf(int v, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The walk of the two-stem rule for c1 44 / 47 with c2 = 2: true when the
// columns left of the second stem show one heavy run and no break.
bool SingleHeavyRunLeft(const StemAnalysis& s) {
    const int half = s.H / 2;
    int runs = 0;
    int firstRun = 0;
    bool lightSince = false;
    bool broken = false;
    for (int c = 0; c <= s.stem2Left - 3; ++c) {
        const int ink = s.ColumnInk(c);
        if (ink > half && (runs == 0 || lightSince)) {
            if (runs == 0) firstRun = c;
            ++runs;
            lightSince = false;
            // Together with the loop's own step this moves W / 10 + 1 columns on, so one thick run
            // is not counted twice: with W = 40 a run at column 6 resumes the walk at 11.
            c += s.W / 10;
            continue;
        }
        // A drop to three fifths or less between neighbours counts as a break once a light column
        // was passed: ink 10 followed by 6 breaks, 10 followed by 7 does not. Two empty columns in
        // a row also break, since 0 <= 0.
        if (lightSince && s.ColumnInk(c + 1) <= 3 * ink / 5) broken = true;
        if (ink < half) lightSince = true;
    }
    return runs == 1 && !broken && (s.H <= 90 || s.ColumnInk(s.stem2Left) <= 1.2833 * s.ColumnInk(firstRun));
}

// The rules that keep one of two stems (types 21 and 33).
void MergeStems(StemAnalysis& s) {
    const int W = s.W, H = s.H, T = s.T, c1 = s.c1, c2 = s.c2;
    const int w1 = s.stemRight - s.stemLeft + 1;
    const int w2 = s.stem2Right - s.stem2Left + 1;
    const int gap = s.stemLeft - s.stem2Right;
    // Keeping one stem means keeping the right one. The stem2 fields retain their values, so
    // callers must go by stemCount.
    auto one = [&s]() { s.stemCount = 1; };
    if (T != 21 && T != 33) return;
    if (T == 33 && c2 <= 4 && w1 + 1 + (H > 50 ? 1 : 0) >= 2 * w2) return one();
    // The wider stem's width sets the ink limit here. Once this test holds, the rule decides
    // alone: when the walk fails, both stems stay and no later rule is tried.
    if ((c1 == 44 || c1 == 47) && c2 == 2 && s.ColumnInk(s.stem2Left - 2) >= (w2 - 1 < w1 - 1 ? w1 : w2) - 1) {
        if (SingleHeavyRunLeft(s)) one();
        return;
    }
    if ((c1 == 42 || c1 == 51) && 11 * W / 20 >= s.stem2Left && (c2 == 7 || c2 == 8) &&
        s.ColumnInk(s.stem2Left + 1) - s.ColumnInk(w2 - 2) < H / 10) {
        return one();
    }
    if (T == 33) {
        if (c2 <= 4 && StemCodeIsOneOf(c1, {44, 45, 56}) && W <= 42 && (2 * w1 < gap || s.stem2Left < W / 2))
            return one();
        if (c1 == 45 && ((c2 == 2 && (gap - 1 > 0.75 * w1 || gap - 1 > 0.75 * w2 ||
                                      ((W + 1) / 2 >= s.stem2Left && w2 < s.ColumnInk(s.stem2Left / 2)))) ||
                         (c2 < 2 && w1 < gap - 1 && s.stem2Left < 9 * W / 20))) {
            return one();
        }
        if (c1 == 52 && c2 > 4 && gap - 1 > 2.5 * w1) return one();
        const int light = w1 < 7 ? 3 : (w1 - 1) / 2;
        if (c1 == 42 && (c2 == 5 || c2 == 6) && s.stem2Left <= W / 2 &&
            (s.ColumnInk(s.stem2Right + 1) < light || s.ColumnInk(s.stem2Right + 2) < light)) {
            return one();
        }
        // The column midway between the stems. If it holds nearly as much ink as both inner edges,
        // the dip is too shallow to part two stems, and the kept stem is widened to cover both.
        const int mid = s.ColumnInk((s.stemLeft + s.stem2Right) / 2);
        if ((w1 <= 3 || w2 <= 3) && s.stemRight - s.stem2Left < W / 5 && H >= 61 &&
            s.ColumnInk(s.stemLeft) - mid < H / 6 && s.ColumnInk(s.stem2Right) - mid < H / 6) {
            s.stemLeft = s.stem2Left;
            return one();
        }
        if ((c1 == 48 && (c2 == 3 || c2 == 4) && W > 69) || (c1 != 45 && c2 <= 4 && w1 / 2 >= gap && w2 / 2 >= gap)) {
            return one();
        }
        if (c2 == 2 && s.stemRight - s.stem2Left < W / 6) {
            s.stemLeft = s.stem2Left;
            return one();
        }
        if (c2 == 4 && W < 30 && s.Pixel(H - 1, s.stem2Right) == 0 && s.Pixel(H - 2, s.stem2Right) == 0 &&
            s.Pixel(H - 3, s.stem2Right) == 0) {
            return one();
        }
        if (c1 == 43 && c2 == 2) {
            const int x = (s.stem2Left + s.stem2Right) / 2;
            // Follows the middle column of the left stem upwards. Two ink rows followed by two
            // background rows mean that the stem stops short of the far edge, so it is dropped.
            for (int i = s.lowerTop; i <= H - 5; ++i) {
                if (s.Pixel(i, x) != 0 && s.Pixel(i + 1, x) != 0 && s.Pixel(i + 2, x) == 0 && s.Pixel(i + 3, x) == 0) {
                    return one();
                }
            }
        } else if (gap >= w1 + w2 && W > 100 && w1 > 10 && w2 > 10) {
            return one();
        } else if ((w1 >= 3 * w2 && w2 <= 2 && W < 40) ||
                   (c2 == 5 && StemCodeIsOneOf(c1, {44, 45, 56}) && W <= 39 && 3 * w1 < gap)) {
            return one();
        }
        return;
    }
    // T = 21.
    if (c1 == 45 && c2 == 2) {
        const int widest = std::max(w1, w2);
        const bool apart = (gap - 1 > std::max(4.0, 0.75 * w1) && w1 <= 7 && s.stem2Left <= 3 * W / 5) ||
                           gap - 1 >= 1.3 * widest || (gap > widest && W <= 24) || (s.stem2Left <= W / 2 && W >= 26);
        if (s.ColumnInk(s.stem2Left / 2) >= w1 && apart) {
            if (s.stem2Left < 4) return one();
            bool dropped = false;
            // Starts at 2 because each column is compared with the one two to its left. A fall
            // below half followed by a rise of more than 1.5 times over two columns shows separate
            // strokes, and both stems are kept.
            for (int c = 2; c < 3 * s.stem2Left / 4; ++c) {
                if (dropped && s.ColumnInk(c + 2) > 1.5 * s.ColumnInk(c)) return;
                if (s.ColumnInk(c) < s.ColumnInk(c - 2) / 2) dropped = true;
            }
            return one();
        }
    }
    if (c1 == 40 && gap < w1 - 1) {
        // Starts one stem span left of the left stem: for columns 30 to 34 that is 26. One column
        // with more than a third of the height in ink is enough to keep both stems.
        for (int c = 2 * s.stem2Left - s.stem2Right; c >= 1; --c) {
            if (s.ColumnInk(c) > H / 3) return;
        }
        one();
    }
}

}  // namespace

// Walks down from the middle row to just above the current lowerTop and cuts at the first sharp
// change in row ink. With p = 2 and q = 5 a row needs 2.5 times the ink of the row one or two
// above it: 25 against 10 cuts, 24 does not. An empty upper row meets the test whatever the lower
// one holds. With no match lowerTop is left as it was.
void TrimLowerPartTop(StemAnalysis& s, int p, int q, bool special) {
    for (int j = s.H / 2; j > s.lowerTop; --j) {
        if (p * s.RowInk(j) >= q * s.RowInk(j + 1)) {
            s.lowerTop = j + 1;
            return;
        }
        if (p * s.RowInk(j) >= q * s.RowInk(j + 2)) {
            s.lowerTop = j + 2;
            return;
        }
        if (special && s.T == 33 && s.c1 == 45 && s.c3 == 45 && 4 * s.RowInk(j) < s.RowInk(j + 1)) {
            s.lowerTop = j;
            return;
        }
    }
}

void FindLowerPartTop(StemAnalysis& s) {
    if (s.T != 33 && s.T != 41) return;
    const int W = s.W, H = s.H, c1 = s.c1, c3 = s.c3;
    // K should be a column of the right stem. When the heaviest column lies further left, the
    // heaviest one in the right third replaces it, provided its ink exceeds half the height;
    // otherwise K is unchanged.
    if (s.K < 2 * W / 3) {
        int most = 0;
        for (int x = W - 1; x >= 2 * W / 3 + 1; --x) {
            if (s.ColumnInk(x) > most) {
                most = s.ColumnInk(x);
                if (most > H / 2) s.K = x;
            }
        }
    }
    const int K = s.K;
    const int h = static_cast<int>(0.55 * H + 0.5);
    bool marked = false;
    if (K > W / 2) {
        // Looks down column K for the gap between stem and lower part. Background at K and K + 1
        // is not enough: a neighbouring column must be open too, and the gap must go on in the row
        // below unless row m is wholly empty.
        for (int m = h; m >= 1 && K + 1 < W; --m) {
            const bool open =
                s.Pixel(m, K) == 0 && s.Pixel(m, K + 1) == 0 && (s.Pixel(m, K - 1) == 0 || s.Pixel(m, K + 2) == 0);
            const bool below = s.Pixel(m - 1, K) == 0 && (s.Pixel(m - 1, K + 1) == 0 || s.Pixel(m - 1, K - 1) == 0);
            if (open && (below || s.RowInk(m) == 0)) {
                s.lowerTop = m;
                marked = c3 == 47;
                break;
            }
        }
        // A second try for c3 = 47, when the cut is still in the lowest tenth. It looks for a gap
        // running diagonally through the columns right of K, in three shapes that need two, three
        // or four columns of room.
        if (s.lowerTop < H / 10 && s.T == 33 && c3 == 47 && h > H / 4) {
            auto bg = [&s](int r, int c) { return s.Pixel(r, c) == 0; };
            for (int i = h; i >= H / 4 + 1; --i) {
                const bool a = K + 2 < W && bg(i, K + 1) && (bg(i, K + 2) || bg(i, K - 1)) &&
                               (bg(i - 1, K + 1) || bg(i - 2, K + 2)) && bg(i - 1, K + 2);
                const bool b = K + 3 < W && bg(i, K + 1) && (bg(i, K + 2) || bg(i, K - 1)) &&
                               (bg(i, K) || bg(i, K + 3)) && bg(i - 1, K + 1) && bg(i - 1, K + 2) && bg(i - 1, K + 3);
                const bool c = K + 4 < W && i < 0.4 * H && !bg(i + 1, K + 1) && (bg(i, K + 1) || bg(i, K + 4)) &&
                               bg(i, K + 2) && bg(i, K + 3) && bg(i - 1, K + 3) && bg(i - 1, K + 4);
                if (a || b || c) {
                    s.lowerTop = i;
                    marked = true;
                    break;
                }
            }
        }
    }
    const int tenth = W / 10;
    // A low cut with a tenth of the width in ink just above it probably runs through a stroke, so
    // it is moved up to a sharper change in row ink.
    if ((s.lowerTop < 13 * H / 41 && c3 != 41 &&
         (s.RowInk(s.lowerTop + 1) >= tenth || s.RowInk(s.lowerTop + 2) >= tenth)) ||
        s.lowerTop < H / 10) {
        if (c1 == 40 && c3 == 43) {
            TrimLowerPartTop(s, 5, 9, false);
        } else {
            TrimLowerPartTop(s, 2, 5, true);
        }
    }
    const int r = s.lowerTop;
    const int u = static_cast<int>(0.45 * H);
    bool search;
    if ((r < 13 * H / 41 && c3 != 41) || (r >= h && c3 != 43) || (r > H / 2 && c1 == 43)) {
        search = u >= 1 && (s.RowInk(r + 1) >= tenth || r < H / 10 || s.RowInk(r + 2) >= tenth);
    } else {
        search = r < H / 10 && u >= 1;
    }
    if (search) {
        // Compares the horizontal extent of successive rows, measured between the outermost runs
        // of three ink pixels. A row without such a run inherits the previous ends, so a thin or
        // empty row does not register as a narrowing by itself.
        int left = 0, right = W - 1;
        int previous = W;
        const bool shallow = (c1 == 46 || c1 == 48) && c3 == 43;
        for (int i = u; i >= 1; --i) {
            for (int j = 0; j < W - 3; ++j) {
                if (s.Pixel(i, j) != 0 && s.Pixel(i, j + 1) != 0 && s.Pixel(i, j + 2) != 0 &&
                    (j == 0 || s.Pixel(i, j - 1) == 0)) {
                    left = j;
                    break;
                }
            }
            for (int c = W - 1; c >= 2; --c) {
                if (s.Pixel(i, c) != 0 && s.Pixel(i, c - 1) != 0 && s.Pixel(i, c - 2) != 0 &&
                    (c == W - 1 || s.Pixel(i, c + 1) == 0)) {
                    right = c;
                    break;
                }
            }
            const int extent = right - left + 1;
            // The usual limit is half: after an extent of 40, 19 is a narrowing and 20 is not. The
            // shallow case accepts less: after 39, anything below 30 counts.
            const bool narrower = shallow ? extent < 10.0 * previous / 13.0 : 2 * extent < previous;
            if (i > 0.3 * H && narrower) {
                s.lowerTop = i;
                break;
            }
            previous = extent;
        }
    }
    const bool found = marked || s.lowerTop >= 8 * H / 25;
    if (c3 != 41 || s.lowerTop != 0) {
        // Falls back to a fixed share of the height when the cut is implausible: too low, above
        // the middle of a small image, or marked yet under a quarter. H = 70 gives row 30.
        if ((!found && c3 != 41 && s.RowInk(s.lowerTop + 1) >= tenth) || s.lowerTop < H / 10 ||
            (!marked && s.lowerTop > H / 2 && H <= 39) || (marked && s.lowerTop < H / 4)) {
            s.lowerTop = 3 * H / 7;
        }
    } else if (H >= 3) {
        // With c3 = 41 and no cut so far, a row covering over half the width with at least twice
        // the ink of the row two above it is taken as the top of the lower part. Without one
        // lowerTop stays 0 and the whole height is used.
        for (int i = 0; i + 1 < H / 3; ++i) {
            if (s.RowInk(i) >= 2 * s.RowInk(i + 2) && s.RowInk(i) > W / 2) {
                s.lowerTop = i + 2;
                break;
            }
        }
    }
    // The negative maximum turns off the peak search, so this call just recounts the columns
    // without the lower part.
    int32_t none = -1, column = 0;
    ProjectSyllableColumns(s.image, s.columnInk, W, &none, &column, W, s.lowerTop, H);
}

void FindStems(StemAnalysis& s) {
    const int W = s.W, H = s.H, T = s.T, c1 = s.c1, c2 = s.c2, c3 = s.c3, U = s.upperHeight;
    int b;
    // Stems are sought right of column b. For W = 60 the three bounds are 24, 33 and 27.
    if ((T == 33 && (c1 == 45 || c1 == 56) && c2 <= 2) || (T == 21 && (c1 == 44 || c1 == 45) && c2 == 2)) {
        b = 2 * W / 5;
    } else if (c2 < 5 || StemCodeIsOneOf(c1, {45, 49, 52, 53, 55})) {
        b = 11 * W / 20;
    } else {
        b = 9 * W / 20;
    }
    const int f = 3 * U / 5;
    int heavy = f;
    int full = f;
    if (T == 21 && c2 > 4) {
        heavy = H >= 100 ? 9 * U / 20 : H >= 70 ? U / 2 : H >= 46 ? 11 * U / 20 : f;
    } else if (T == 33 && c1 == 56 && 1.5 * W > H && H < 100) {
        heavy = 4 * U / 5;
    } else if (T == 33 && c3 == 47 && W > 1.15 * H && s.lowerTop >= H / 2 && H > 55) {
        heavy = full = 2 * U / 5;
        s.edgeStep = U / 7;
    }
    const int step = s.edgeStep;
    bool inStem = false;
    // A stem opens where ink rises by more than the step against one of the two columns to the
    // right, and its left edge is where ink falls likewise to the left. Comparing two columns away
    // catches edges that slope over two pixels. A right edge of 0 means not found yet, which works
    // because the scan stays right of column b.
    for (int x = W - 2; x >= b + 1; --x) {
        if (s.ColumnInk(x) <= heavy) {
            inStem = false;
            continue;
        }
        // In small images a column well left of the first stem may just cross a short stroke. Ink
        // followed by two background rows in the upper third reveals this, and the column then
        // neither opens a second stem nor widens the first.
        bool probe = false;
        if (T == 33 && s.stemCount == 1 && s.stem2Right == 0 &&
            ((H <= 50 && s.stemRight - x > 10) || (W <= 30 && s.stemRight - x > 7))) {
            for (int i = 2 * H / 3; i <= H - 6 && !probe; ++i) {
                probe = s.Pixel(i, x) != 0 && s.Pixel(i + 1, x) == 0 && s.Pixel(i + 2, x) == 0;
            }
        }
        if (x == W - 2 && s.ColumnInk(W - 1) > full) {
            s.stemRight = W - 1;
            inStem = true;
        } else {
            // No new right edge is taken while the first stem still lacks its left edge, within
            // four columns of the first right edge, or once the second stem has been opened.
            const bool skip = (s.stemCount == 0 && s.stemRight != 0) ||
                              (s.stemCount == 1 && (s.stem2Right != 0 || x > s.stemRight - 5)) || s.stemCount >= 2;
            if (!skip && (s.ColumnInk(x) - s.ColumnInk(x + 1) > step ||
                          (x < W - 2 && s.ColumnInk(x) - s.ColumnInk(x + 2) > step))) {
                if (s.stemCount == 0) {
                    s.stemRight = x;
                } else {
                    const int narrow = W >= 90 ? 5 : W / 15;
                    if (!probe && s.stemRight - s.stemLeft + 1 >= narrow) {
                        const bool far =
                            c3 >= 6 && s.ColumnInk(W / 5) != 0 && x - 1 - (s.stemRight - s.stemLeft) > 7 * W / 10;
                        s.stem2Right = far ? 0 : x;
                    }
                }
                inStem = true;
            }
        }
        if (inStem && x > 1 &&
            (s.ColumnInk(x) - s.ColumnInk(x - 1) > step || s.ColumnInk(x) - s.ColumnInk(x - 2) > step)) {
            if (s.stemCount == 2) {
                s.stem2Left = x;
            } else if (s.stemCount == 1 && s.stem2Right > 0) {
                s.stem2Left = x;
                s.stemCount = 2;
            } else if (s.stemCount == 1) {
                // The first stem may still grow leftwards, by up to two columns, by up to four if
                // the column is nearly full, or freely when c2 > 4.
                if (!probe && (s.stemLeft - x <= 2 || c2 > 4 || (s.stemLeft - x <= 4 && s.ColumnInk(x) > 7 * U / 8))) {
                    s.stemLeft = x;
                }
            } else if (s.stemRight > 0) {
                s.stemLeft = x;
                s.stemCount = 1;
            }
        }
    }
    // Taken before merging, so that a stem widened by MergeStems is not split again on account of
    // its new width.
    const int scanned = s.stemRight - s.stemLeft;
    if (s.stemCount == 2) MergeStems(s);
    // One very wide stem is treated as two that touch, and its outer thirds become the stems. With
    // W = 80, columns 45 to 75 become 45 to 55 and 65 to 75.
    if (s.stemCount == 1 && scanned > W / 4 && (std::max(W, H) < 90 || scanned > W / 3)) {
        s.stemCount = 2;
        const int left = s.stemLeft;
        s.stem2Left = left;
        s.stem2Right = left + scanned / 3;
        s.stemLeft = left + 2 * (scanned / 3);
    }
    if (s.stemCount == 2 && c2 <= 4 && 0.7 * s.ColumnInk(s.stemRight) > s.ColumnInk(s.stem2Right) &&
        0.7 * s.ColumnInk(s.stemRight) > s.ColumnInk(s.stem2Right - 1)) {
        s.stemCount = 1;
    }
    if (T == 41 && s.stemCount == 2 && s.lowerTop < H) {
        // The left stem must be unbroken above the lower part. Empty rows before its first ink are
        // allowed, but one after it drops the stem.
        bool seenInk = false;
        for (int r = s.lowerTop; r < H; ++r) {
            bool ink = false;
            for (int c = s.stem2Left; c <= s.stem2Right && !ink; ++c) ink = s.Pixel(r, c) != 0;
            if (!ink && seenInk) {
                s.stemCount = 1;
                break;
            }
            seenInk = seenInk || ink;
        }
    }
}

void MeasureVerticalStems(StemAnalysis& s) {
    FindLowerPartTop(s);
    if (s.T != 21 && s.T != 33 && s.T != 41) return;
    s.upperHeight = s.H - s.lowerTop;
    const int U = s.upperHeight;
    // The step scales with the height above the lower part: H = 80 with lowerTop = 20 gives 420 /
    // 40 = 10. FindStems may replace it for wide images.
    if (s.H <= 89) {
        s.edgeStep = 7 * U > 799 ? 20 : 7 * U / 40;
    } else {
        s.edgeStep = U > 139 ? 20 : U / 7;
    }
    FindStems(s);
    // These are computed whatever stemCount says. Edges left at 0 give a width of 1, and a stem
    // widened over its neighbour gives a gap of zero or less, so check stemCount before using
    // them.
    s.stemWidth = s.stemRight - s.stemLeft + 1;
    s.stem2Width = s.stem2Right - s.stem2Left + 1;
    s.stemGap = s.stemLeft - s.stem2Right;
    s.bottom = std::max<int>(s.lowerTop, 1);
    // Nine tenths of the height, rounded up: H = 75 gives 68.
    s.rowBound = (9 * s.H + 9) / 10;
    s.leftBound = std::max(s.stemLeft - 3 * s.stemWidth, 2);
    s.scanStart = (s.c2 == 4 && s.W < 25) ? s.bottom : std::max(U / 15 + s.lowerTop, 1);
}

}  // namespace engine::korean::hangul
