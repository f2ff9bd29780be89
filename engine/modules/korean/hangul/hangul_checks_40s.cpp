// Component checks for the codes 40 to 43: stacked ink runs in one column.
#include <algorithm>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

// Each check looks for one ink pattern in a component and, if it is found, passes a replacement
// code to a.Write; in every other case it returns without writing. The checks do not call each
// other, and each first tests the layout type T and some also the position. Rows count from the
// bottom up, so scans from H - 1 down start at the top. Most work by counting runs or bars along
// one row, one column or the row profile, skipping a few pixels after each hit so that a ragged
// edge is not counted twice.
void Check40ByStackedRuns(const ComponentCheckArgs& a) {
    if (a.T() != 21) return;
    const int W = a.W, H = a.H;
    // Picks the column to probe by shape: W / 4 from 91 columns on, W / 3 if wider than 19/20 of
    // the height, else W / 5. 60 by 60 gives column 20, and W = 40 with H = 60 gives column 8.
    const int x = W >= 91 ? W / 4 : (19 * H / 20 < W ? W / 3 : W / 5);
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    int hits = 0;
    int top[3] = {}, len[3] = {};
    // Starting at row 2 or higher keeps the look back to i - 2 inside the image.
    for (int i = std::max(H / 4, 2); i < H - 1;) {
        // The first background row above an ink run.
        const bool clear = P(i, x) == 0 && P(i + 1, x) == 0 && (H < 100 || (i + 2 < H && P(i + 2, x) == 0));
        if (clear && P(i - 1, x) == 1 && P(i - 2, x) == 1) {
            if (hits == 3) return;  // a fourth run: not this component
            int n = 0;
            for (int r = i - 1; r >= 1 && P(r, x) == 1; --r) ++n;
            top[hits] = i;
            len[hits] = n;
            ++hits;
            i = std::min(i + H / 10, H);  // below ten rows the same run repeats up to the fourth hit
        } else {
            ++i;
        }
    }
    if (hits != 3) return;
    // Index 0 is the lowest run. top[1] - top[0] - len[1] is the blank space between the lower
    // two: tops 20 and 35 with a middle run of 5 leave 10 rows, which must exceed half the longer
    // of these two runs.
    if (len[1] >= 4 * len[2] / 5 && std::max(len[0], len[1]) / 2 < top[1] - top[0] - len[1]) a.Write(50);
}

}  // namespace engine::korean::hangul

namespace engine::korean::hangul {

// Goes down the upper half and counts how often the row's run is wider than in every row before.
// Widths 3, 5, 5, 6, 8, 9, 11 reach the sixth record at 11, as the repeated 5 does not count.
void Check42ByWideningRun(const ComponentCheckArgs& a) {
    if (a.T() != 42) return;
    const int W = a.W, H = a.H;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    int previous = 0, count = 0;
    for (int r = H - 1; r > H / 2; --r) {
        // The first ink run of the row's left two thirds: its left edge a and
        // its right end b.
        int left = W, right = 0;
        for (int x = 0; x < 2 * W / 3; ++x) {
            if (x == 0 && P(r, 0) == 1 && P(r, 1) == 1) {
                // left is the blank column before the run, so a run touching the border gets -1.
                // Ink in columns 0 to 4 then measures 4 - (-1) = 5, like the same run further in.
                left = -1;
            } else if (x < left && P(r, x) == 0 && P(r, x + 1) == 1) {
                left = x;
            } else if (left == W && x > W / 3) {
                // No run has begun by a third of W. The width then comes out negative and cannot
                // set a record.
                break;
            }
            // An end at or before 2 * W / 5 does not stop the scan, so right can move on to the
            // end of a later run and the width then includes the gap.
            if (x > right && P(r, x) == 1 && P(r, x + 1) == 0) {
                right = x;
                if (x > 2 * W / 5) break;
            }
        }
        const int width = right - left;
        if (width > previous) {
            previous = width;
            if (++count == 6) {
                a.Write(47);
                return;
            }
        }
    }
}

void Check42ByLowerBarStart(const ComponentCheckArgs& a) {
    if (a.T() != 33 || a.position != 3) return;
    const int W = a.W, H = a.H, n = a.measures->lowerTop;
    if (n <= 0) return;
    const int skip = H > 59 ? H / 10 : 5;
    const int step = W > 29 ? W / 5 : 5;
    int groups = 0, first = 0;
    bool light = false;
    for (int r = 0; r < n; ++r) {
        const int v = a.rowInk.At(r);
        // Two thresholds keep a wavering bar from counting twice: with maxRowInk = 40 a bar needs
        // 30, and a new one can start only after a row below 15.
        if (v >= 3 * a.maxRowInk / 4) {
            if (groups == 0 || light) {
                if (groups == 0) first = r;
                ++groups;
                light = false;
                r += skip;
            }
        } else if (v < 3 * a.maxRowInk / 8) {
            light = true;
        }
    }
    if (groups != 1 || first >= n / 2 || W < 2) return;
    // Since first < n / 2, this row stays below n. n = 30 and first = 6 give row 16.
    const int row = first + n / 3;
    int starts = 0;
    for (int x = 0; x < 2 * W / 3; ++x) {
        if (PixelAtOffset(a.image, row, x) == 0 && PixelAtOffset(a.image, row, x + 1) == 1 &&
            PixelAtOffset(a.image, row, x + 2) == 1) {
            ++starts;
            x += step;
        }
    }
    if (starts == 1) a.Write(41);
}

void Check43ByBarPair(const ComponentCheckArgs& a) {
    if (a.T() != 33 || a.position != 3) return;
    const int H = a.H, d = a.measures->lowerTop;
    const int n = 2 * d / 5;
    const int cnt = std::max(d, 9 * H / 20);
    int m = a.maxRowInk;
    if (d < a.splitRow) {
        m = 0;
        for (int r = 1; r < cnt; ++r) m = std::max(m, a.rowInk.At(r));
    }
    // 7/10 of m, capped at 50; the cap takes effect from m = 73.
    const int thr = 7 * m > 509 ? 50 : 7 * m / 10;
    int groups = 0, first = 0, t = 0;
    bool gap = false;
    for (int r = 0; r < cnt; ++r) {
        if (a.rowInk.At(r) < thr) {
            // A bar that stays heavy for more than n counted rows no longer opens a gap, so t
            // cannot reset and the final t <= n test fails. One overly thick bar thus rules out
            // the match.
            if (t <= n) gap = true;
        } else if (groups == 0 || gap) {
            if (groups == 0) first = r;
            ++groups;
            r += H / 50;
            t = 0;
            gap = false;
        } else {
            ++t;
        }
    }
    if (t <= n && groups == 2 && first < d / 2) a.Write(44);
}

}  // namespace engine::korean::hangul

namespace engine::korean::hangul {

void Check40ByHangingStrokes(const ComponentCheckArgs& a) {
    if (a.T() != 32) return;
    const int W = a.W, H = a.H;
    const int step = W > 29 ? W / 5 : 5;
    if (H - 1 <= 2 * H / 3) return;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    // Below the top bar: the gap row g and the lowest row m of the smallest
    // count (the gap row excepted).
    int m = -1, g = -1;
    for (int r = H - 1; r > 2 * H / 3; --r) {
        const int v = a.rowInk.At(r);
        if (m < 0) {
            if (v > W / 2) m = r;
        } else if (g < 0 && v < W / 2) {
            g = r;
        } else if (v <= a.rowInk.At(m)) {
            m = r;
        }
    }
    // Beyond this point g is set, because the first row lighter than W / 2 under the bar becomes g
    // before m can move to such a row. m >= 1 allows the read of row m - 1.
    if (m < 1 || a.rowInk.At(m) >= W / 2) return;
    if (!((m + 1 < H && a.rowInk.At(m + 1) != a.rowInk.At(m)) || g - m >= 4)) return;
    int hits = 0, x1 = 0, x2 = 0;
    for (int x = W / 5; x < W - 6; ++x) {
        const bool start = P(m, x) == 0 && P(m, x + 1) == 1 && P(m, x + 2) == 1;
        const bool below = P(m - 1, x + 1) == 1 || P(m - 1, x + 2) == 1;
        if (start && below && (W < 50 || (P(m, x + 3) == 1 && P(m, x + 4) == 1))) {
            ++hits;
            if (hits == 1) x1 = x;
            if (hits == 2) x2 = x;
            x += step;
        }
    }
    if (hits != 2) return;
    const int v = a.rowInk.At(g + 1);  // the bar's lowest row
    // The two stroke starts must be between 2/5 and 3/5 of the bar's ink apart: 16 to 23 columns
    // for v = 40.
    if (2 * v / 5 <= x2 - x1 && x2 - x1 < 3 * v / 5) a.Write(54);
}

void Check42ByStemCrossings(const ComponentCheckArgs& a) {
    if (a.T() != 33) return;
    const int W = a.W, H = a.H, lowerTop = a.measures->lowerTop;
    // Adding 0.99 before the cut rounds up: W = 52 gives 31.2 and so 32 columns.
    const int cnt = static_cast<int>(0.6 * W + 0.99);
    int32_t off = -1, column = 0;
    // The projection gets the rows from lowerTop to H and has to come before the loop that reads
    // columnInk, whose threshold D / 2 is half of that height.
    ProjectSyllableColumns(a.image, a.columnInk, W, &off, &column, cnt, lowerTop, H);
    const int D = H - lowerTop;
    const int st = std::min(D / 5, H / 7);
    // W/9 right of the first heavy column run of the upper part.
    int last = -1;
    for (int c = 0; c < cnt; ++c) {
        if (a.columnInk.At(c) > D / 2) {
            last = c;
        } else if (last >= 0) {
            break;
        }
    }
    if (last < 0) return;
    const int c = W / 9 + last;
    int hits = 0;
    for (int j = std::max(lowerTop, H / 3); j < H - 2; ++j) {
        // A blank pixel with two ink pixels over it marks the lower edge of a stroke crossing
        // column c; exactly three are wanted.
        if (PixelAtOffset(a.image, j, c) == 0 && PixelAtOffset(a.image, j + 1, c) == 1 &&
            PixelAtOffset(a.image, j + 2, c) == 1) {
            ++hits;
            j += st;
        }
    }
    if (hits == 3) a.Write(51);
}

}  // namespace engine::korean::hangul

namespace engine::korean::hangul {

void Check40ByRisingEdge(const ComponentCheckArgs& a) {
    if (a.T() != 33) return;
    const int W = a.W, H = a.H;
    const SyllableMeasures& s = *a.measures;
    const int r0 = s.lowerTop;
    if (s.stemCount != 1 || a.rowInk.At(r0 + 1) >= W / 2) return;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    // Going left from the stem: the lower edge of the ink above lowerTop,
    // counted when it rises (j) and when it drops (drops).
    int j = 0, drops = 0, M = r0, e = H;
    // Moves left from a tenth of W beside the stem. d is the edge height in this column, or r0 if
    // none lies in the lower half of the region, M the highest edge so far and e the previous
    // column's.
    for (int x = s.stemLeft - W / 10; x > 0; --x) {
        int d = r0;
        for (int y = r0; y < (r0 + H) / 2; ++y) {
            const bool firstRowFree = y == r0 && a.c3() == 47 && j == 0 && drops == 0;
            if ((P(y, x) == 0 || firstRowFree) && P(y + 1, x) == 1 && P(y + 2, x) == 1) {
                d = y;
                break;
            }
        }
        if (d > M) {
            if (j == 0) {
                // The first rise must start low, within a third of the region: for r0 = 20 and H =
                // 80, below row 40. Until then M stays at r0, so no drop can be counted either.
                if (d - r0 < (H - r0) / 3) j = 1;
            } else {
                ++j;
            }
        } else if (d < e && d != r0) {
            ++drops;
        }
        if (drops > 7 && x < W / 2) break;
        if (j > 0 && d >= M) M = d;
        e = d;
    }
    // Rises needed grow with the width: 9 for W = 60 and 4 for W = 26. Up to W = 25 the fixed
    // limits 4 or 5 below apply instead.
    const int thr = W + 4 > 27 ? (W + 4) / 7 : 4;
    if ((j >= thr && W > 25) || (j >= (a.c2() == 3 ? 4 : 5) && W <= 25)) a.Write(48);
}

}  // namespace engine::korean::hangul
