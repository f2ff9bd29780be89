// Component checks between 44 and 45 (ㅁ against ㅂ): a bar joining two tall
// columns, and the ink starts on a row under two heavy row groups.
#include <algorithm>
#include <cstdlib>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

namespace {

// The first row of [first, end) with the smallest rowInk; `first` for a range
// of at most one row.
int LightestRow(InkArray rowInk, int first, int end) {
    int g = first;
    for (int r = first; r < end; ++r)
        if (rowInk.At(r) < rowInk.At(g)) g = r;
    return g;
}

}  // namespace

// Finds two tall columns in the left 63 percent, then the highest row that joins them with ink. A
// join close under the top of the second column gives 44; in all other cases nothing is written
// and the earlier code stays.
void BarJoinBetweenColumns(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    if (63 * W < 100) return;
    const int b = 63 * W / 100;
    const int c = ProfileMaximum(a.columnInk, 0, b - 2);
    // Both columns must exceed four fifths of c: for c = 50 the ink has to be over 40. A column of
    // exactly 40 neither starts a stroke nor ends one.
    const int thr = 4 * c / 5;
    const int skip = W > 29 ? W / 5 : 5;
    int starts = 0, e = 0, g = 0;
    bool below = false;
    for (int x = 0; x < b; ++x) {
        const int v = a.columnInk.At(x);
        if (v > thr && (starts == 0 || below)) {
            ++starts;
            if (starts == 1) e = x;
            if (starts == 2) g = x;
            below = false;
            // The skip keeps one thick stroke from counting twice. For W = 30, a start at column 4
            // continues at column 11.
            x += skip;
        } else if (v < thr) {
            below = true;
        }
    }
    if (starts != 2) return;
    const bool tall = H >= 1.4 * W;
    int j = -1;
    for (int r = H - 1; r > H / 2; --r) {
        // A tall shape needs three inked pixels side by side here, so a stray pixel above the
        // stroke does not pass for its top.
        const bool top = tall ? P(r, g) == 1 && P(r, g + 1) == 1 && (P(r, g - 1) == 1 || P(r, g + 2) == 1)
                              : P(r, g) == 1 || P(r, g + 1) == 1;
        if (top) {
            j = r;
            break;
        }
    }
    if (j < 0) return;
    for (int k = j; k > H / 2; --k) {
        bool bar = true;
        // Each column from e to g must be inked in row k and also in the row above or below it, so
        // a line one pixel thin does not count as a bar.
        for (int x = e; x <= g && bar; ++x) bar = P(k, x) == 1 && (P(k + 1, x) == 1 || P(k - 1, x) == 1);
        if (!bar) continue;
        // Only the first full row counts. For c = 50 it must lie within the top 9 rows of the
        // second column, or 11 in a tall shape; a lower bar returns without a write.
        if (j >= 1 && k >= 1 && j - k + 1 < (tall ? (c + 1) / 4 : c / 5)) a.Write(44);
        return;
    }
}

// Works in four steps that build on each other: find two heavy rows r1 and r2, take the lightest
// row g between them, move to a row tr above r2, and compare the ink starts of tr with those of g.
// Two strokes that carry on above r2 mostly leave the code alone, while fewer than two give 44.
void BarsAndStartsType32(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H, i = a.position, c2 = a.c2();
    const SyllableMeasures& s = *a.measures;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const InkArray& ink = a.rowInk;
    // Taking the ink of row 1 into account raises the bar for a heavy row when the bottom of the
    // shape is itself heavy.
    const int thrL = std::max(2 * W / 5, ink.At(1));
    int start = 1, end = H / 2;
    if (i == 1) {
        start = s.barTop - s.barBottom > 2 ? s.barTop + H / 20 : s.barTop + H / 10;
        end = H - 2;
    }
    if (end <= start) return;
    int groups = 0, r1 = 0, r2 = 0;
    bool light = false;
    for (int r = start; r < end; ++r) {
        if (ink.At(r) >= 0.95 * thrL) {
            if (groups == 0) {
                r1 = PickNextOrSecondNext(ink, r);
                groups = 1;
                light = false;
                // The rows of the first bar are jumped over, and a light row must then be seen
                // before a second group may start. Otherwise one thick bar could supply both r1
                // and r2.
                r += H / 10;
            } else if (light) {
                r2 = PickNextOrSecondNext(ink, r);
                groups = 2;
                break;
            }
        } else {
            light = true;
        }
    }
    if (groups < 2 || (i == 3 && r2 >= s.barBottom)) return;
    const int g = r2 <= r1 + 1 ? r1 : LightestRow(ink, r1, r2);
    const int vg = ink.At(g);
    // The skip after a start grows with the ink of row g: 12 gives 6 columns, and 11 or less gives
    // 5.
    const int sk = vg > 11 ? vg / 2 : 5;
    // Row g: its ink starts, the run after the first one, and the last run end
    // of the right half.
    auto start3 = [&](int r, int x) { return P(r, x) == 0 && P(r, x + 1) == 1 && P(r, x + 2) == 1; };
    int starts = 0, s1 = 0;
    for (int x = 0; x < W - 2; ++x) {
        if (start3(g, x)) {
            // s1 is the blank column before the first run, so the run itself begins at s1 + 1.
            if (++starts == 1) s1 = x;
            x += sk;
        }
    }
    int m = 0;
    for (int x = s1 + 1; x < W - 2 && P(g, x) == 1; ++x) ++m;
    int rightEnd = 0;
    // For a run that ends before the edge, rightEnd is the blank column after it; for one that
    // reaches the edge it is W - 1.
    for (int x = W / 2; x <= W - 1; ++x)
        if (P(g, x - 2) == 1 && P(g, x - 1) == 1 && (P(g, x) == 0 || x == W - 1)) rightEnd = x;
    // Row g has to show exactly two strokes; with any other number the rows above r2 are not
    // examined.
    if (starts != 2) return;
    const int d = r2 - r1;
    // tr lies above r2 by a part of the bar distance: for d = 21 that is 6 or 9 rows, capped at
    // the top row.
    int tr = std::min(H < 90 && W < H + 3 ? r2 + 2 * d / 7 : r2 + 3 * d / 7, H - 1);
    const bool type23 = c2 == 23 && i == 3;
    const int mx = std::max(ink.At(r1), ink.At(r2));
    int ref = 0;
    if (type23) {
        ref = 19 * mx / 20;
    } else {
        ref = ink.At(r1) < 3 * W / 5 && ink.At(r2) < 3 * W / 5 ? 5 * mx / 6 : 3 * mx / 4;
    }
    const int vt = ink.At(tr);
    bool found = false;
    if (ref < vt && tr < H - 2) {
        const int t0 = tr;
        // Row tr is still as heavy as a bar, so up to five higher rows are tried for the place
        // where the ink drops and levels off. With vt = 80, ref = 60, pa = 45 and pb = 40, the
        // drop of 5 is below 20 and tr moves up one row. The limit H - 2 keeps the read of pb
        // inside the rows. If nothing fits, tr stays where it was.
        for (int k = 0; k <= 4 && t0 + 1 + k <= H - 2; ++k) {
            const int pa = ink.At(t0 + 1 + k), pb = ink.At(t0 + 2 + k);
            if (!type23) {
                if ((pa < ref || vt - pa > W / 4) && (pa - pb < pb / 2 || 2 * pa < vt)) {
                    tr = t0 + 1 + k;
                    break;
                }
            } else if (vt - pa > W / 10 && vt - pb > W / 10) {
                // The second row is taken when the ink falls no faster between the two rows than
                // it did just before them, provided the ink also fits the stroke width m.
                const bool second = std::abs(pa - pb) <= std::abs(ink.At(t0 + k) - pa) && (m <= pb || pa < 2 * m);
                tr = second ? t0 + 2 + k : t0 + 1 + k;
                break;
            }
        }
        found = true;
    } else {
        // This is false only when tr is one of the top two rows and still holds at least two
        // thirds of ref.
        found = vt < 2 * ref / 3 || tr < H - 2;
    }
    // Row tr from just left of the first start to the right end.
    int cA = 0, cB = 0, first = 0;
    bool near = false, haveFirst = false, haveSecond = false;
    for (int x = s1 - (W < 77 ? W / 7 : 10); x <= rightEnd; ++x) {
        if (!(x + 2 < W && start3(tr, x))) continue;
        if (c2 == 23) {
            int run = 0;
            for (int y = x + 1; y < W && P(tr, y) == 1; ++y) ++run;
            // Runs clearly narrower than the stroke m are ignored here: for m = 8 a run needs 6
            // columns. They are not added to cB either.
            if (run >= 3 * m / 4) ++cA;
        } else if (m < 4 || P(tr, x + 3) == 1) {
            ++cA;
        } else {
            ++cB;
        }
        if (cA == 1 && !haveFirst) {
            haveFirst = true;
            first = x + 1;
            x += sk;
        } else if (cA == 2 && !haveSecond) {
            haveSecond = true;
            // A surplus start is folded back into the second one when it lies where the right
            // stroke should begin, about m columns before rightEnd. Without this, a stray run
            // between the strokes would leave cA at 3.
            x += sk;
        } else if (cA > 2 && std::abs(rightEnd - m - x) <= W / 8) {
            cA = 2;
            near = true;
            x += sk;
        }
    }
    if (i == 3 && cA == 2 && c2 == 23 && near) {
        a.Write(vg <= ink.At(tr) ? 45 : 44);
    } else if (cA > 1) {
        if (cA == 2 && i == 3 && near && s.barBottom - tr <= 2) {
            // first is an inked column and s1 the blank one before a run, so a stroke that goes
            // straight up gives a difference of 1, not 0.
            a.Write(44);
        } else if (cA == 2 && std::abs(first - s1) > W / 10) {
            a.Write(i == 1 && a.c1() == 45 && W > 80 ? 45 : 44);
        } else if (cA == 2 && cB > 2 && ink.At(tr + 1) == 0) {
            a.Write(44);
        } else if (!found && i == 1) {
            a.Write(44);
        }
    } else {
        a.Write(44);
    }
}

// Finds two bars below lowerTop, measures the left and right strokes on the lightest row between
// them, and looks for the ends of the same strokes on a row e above the upper bar. It can only
// write 44; a shape that passes all tests keeps the code it had.
void BarsAndStartsType33(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H, c1 = a.c1();
    const int lowerTop = a.measures->lowerTop;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const InkArray& ink = a.rowInk;
    const int mc = a.maxColumnIndex;
    // The test column keeps away from the heaviest one, which may be a stem. For W = 100, an mc of
    // 95 gives 70, 60 gives 40 and 30 gives 50.
    const int xc = mc > 9 * W / 10 ? mc - W / 4 : (mc > W / 2 ? mc - W / 5 : mc + W / 5);
    const int skipR = H > 47 ? H / 8 : 5;
    const int skipX = W > 59 ? W / 10 : 5;
    const int t25 = 2 * a.maxRowInk / 5;
    if (lowerTop < 1) return;
    // Two rows where the column beside the heaviest one enters ink under a
    // heavy row.
    int hits = 0, s1 = 0, s2 = 0;
    for (int r = 0; r < lowerTop && r + 5 < H; ++r) {
        bool heavy = false;
        for (int k = 1; k <= 5 && !heavy; ++k) heavy = ink.At(r + k) > t25;
        if (!heavy || !(r + 2 < lowerTop || W > 30)) continue;
        const int u = r + 1;
        // Going up, a blank pixel followed by ink marks the lower edge of a bar. The side
        // neighbours or two more rows above must be inked as well, which drops single specks.
        if ((P(r, xc) == 0 || r == 0) && P(u, xc) == 1 &&
            ((P(u, xc + 1) == 1 && P(u, xc - 1) == 1) || (P(u + 1, xc) == 1 && P(u + 2, xc) == 1))) {
            ++hits;
            const int row = ink.At(r + 1) <= ink.At(r + 2) ? r + 2 : r + 1;
            if (hits == 1) s1 = row;
            if (hits == 2) s2 = row;
            r += skipR;
        }
    }
    if (hits != 2) return;
    const int g = LightestRow(ink, s1, s2);
    if (ink.At(g) < 2) return;
    // Row g: the first start of a thick run (0 when none), the run's length
    // and end, and the end of the rightmost run.
    int startX = 0;
    for (int x = 0; x < W - 2; ++x) {
        if ((x == 0 || P(g, x) == 0) && P(g, x + 1) == 1 && (P(g, x + 2) == 1 || H < 32) &&
            (a.columnInk.At(x + 1) > 3 || (x >= W / 4 && W < 50))) {
            startX = x;
            break;
        }
    }
    int len = 0, endX = 0;
    for (int x = startX; x < W; ++x) {
        if (P(g, x - 2) == 1 && P(g, x - 1) == 1 && P(g, x) == 0 && P(g, x + 1) == 0) {
            endX = x - 1;
            break;
        }
        // A blank pixel with ink both above and below it counts as part of the stroke, so a small
        // hole does not shorten len.
        if (P(g, x) == 1 || (P(g + 1, x) == 1 && P(g - 1, x) == 1)) ++len;
    }
    int rightX = 0;
    for (int x = 1; x < W; ++x)
        if (P(g, x - 1) == 1 && P(g, x) == 1 && (x == W - 1 || P(g, x + 1) == 0)) rightX = x;
    const int span = lowerTop - s2 > 6 ? lowerTop - s2 : 7;
    const int va = ink.At(s1 + 1), vb = ink.At(s2 + 1);
    const int ref = va < 3 * W / 5 && vb < 3 * W / 5 ? 3 * std::max(va, vb) / 4 : 5 * std::max(va, vb) / 6;
    // Row e stays at s2 when the bar is too light or no drop is found above it.
    int e = s2;
    const int v2 = ink.At(s2);
    if (ref <= vb || ref <= v2) {
        for (int k = 0; k < span; ++k) {
            const int p = ink.At(s2 + 1 + k), q = ink.At(s2 + 2 + k);
            if (((p <= ref && q <= ref + 2) || v2 - p > W / 4) && (p - q <= p / 2 || 2 * p < v2)) {
                // One row further up is used while the ink is still falling. With ref = 45, len =
                // 10, v2 = 62 and rows of 60, 40 and 24 above s2, the second row passes the drop
                // test; 5 + 24 is below 40 and 25 is below 40, so e becomes s2 + 3.
                const bool later = ((len / 2 + q < p) || (len < lowerTop - 2 - s2 - k && c1 != 43)) &&
                                   5 * len / 2 < p && (q == 0 || q >= 5);
                e = later ? s2 + 2 + k : s2 + 1 + k;
                break;
            }
        }
    }
    if (c1 != 47 && len < e - s2 && (s2 - s1) / 2 < e - s2 && W < 45 && H < 1.05 * W) --e;
    const int xr = W < 66 ? W / 6 : 10;
    const int from = std::max(startX - xr, 0), to = std::min(rightX + xr, W);
    if (from >= to) {
        a.Write(44);
        return;
    }
    int count = 0, h1 = 0, h2 = 0;
    bool near = false;
    for (int x = from; x < to; ++x) {
        if (len < 4) {
            const bool end = P(e, x) == 1 && P(e, x + 1) == 1 && (P(e, x + 2) == 0 || x + 1 == W - 1);
            if (!end || !(P(e - 1, x) == 1 || P(e - 1, x + 1) == 1)) continue;
            if (count == 0) {
                // The first end must stay near the left stroke: for endX = 20 and rightX = 60,
                // column 30 is the last one allowed. Ends further right are passed over until one
                // fits.
                if (!(x + 1 - endX < (rightX - endX + 4) / 4)) continue;
                h1 = x + 1;
            } else if (count == 1) {
                h2 = x + 1;
            }
            ++count;
            x += skipX;
        } else {
            const bool hit =
                (P(e, x) == 1 || (P(e - 1, x) == 1 && ink.At(e - 1) - ink.At(e) < len)) && P(e, x + 1) == 1 &&
                (P(e, x + 2) == 1 || (P(e - 1, x + 2) == 1 && ink.At(e - 1) < 3 * len)) &&
                ((x + 3 < W && P(e, x + 3) == 0 && (P(e + 1, x + 3) == 0 || (x + 4 < W && P(e + 1, x + 4) == 0))) ||
                 x + 3 == W - 1 || x + 2 == W - 1) &&
                (endX <= x + 4 || P(e, x + 4) == 0);
            if (!hit) continue;
            if (count == 0) {
                h1 = x + 2;
                ++count;
            } else if (count == 1) {
                h2 = x + 2;
                // A later end close to rightX replaces the second one and brings count back to 2,
                // so a run in the middle does not hide the right stroke.
                ++count;
            } else if (std::abs(rightX - (x + 2)) < W / 8) {
                h2 = x + 2;
                near = true;
                count = 2;
            } else {
                ++count;
            }
            x += skipX;
        }
    }
    if (count < 2) {
        a.Write(44);
        return;
    }
    // With exactly two ends, each must line up with its stroke on row g. For len = 8 and endX =
    // 30, an h1 of 25 or less has moved too far left and gives 44. Three or more ends skip this
    // test.
    if (count == 2 && (len / 2 < endX - h1 || (h1 - endX > W / 10 && W < 80) || std::abs(h2 - rightX) > W / 8 ||
                       ((h1 <= endX + 1 || near) && c1 == 46 && std::abs(e - lowerTop) < 2) ||
                       (ink.At(lowerTop) == 0 && std::abs(lowerTop - e) < H / 15 && 2 < len && len < 15) ||
                       (ink.At(e) < 3 * len / 2 && 3 < len && len < 10 && W > 50))) {
        a.Write(44);
        return;
    }
    // At least one of the strokes has to go on in the row above e; thin strokes and high shapes
    // are exempt.
    const bool above =
        len < 6 || P(e + 1, h1) == 1 || P(e + 1, h1 - 1) == 1 || P(e + 1, h2) == 1 || P(e + 1, h2 - 1) == 1 || H > 119;
    const bool open =
        len > 4 || P(e + 1, h1 + 1) == 0 || P(e + 1, h1 + 2) == 0 || c1 != 53 || ink.At(e - 1) < 2 * W / 3;
    if (!(above && open)) {
        a.Write(44);
        return;
    }
    if (len >= 3 && len <= 10 && h1 > 2 && P(e + 1, h1 - 3) == 0 && P(e + 1, h1 - 2) == 0 && P(e + 1, h1 - 1) == 0 &&
        P(e + 1, h1) == 0 && P(e + 1, h2) == 1 && P(e + 1, h2 - 1) == 1 && ink.At(e - 1) >= 3 * len &&
        std::abs(ink.At(e - 2) - ink.At(e - 1)) < 3) {
        a.Write(44);
        return;
    }
    if (len < 8 || len > 19 || !near || std::max(W, H) < 101) return;
    // Only large shapes with strokes 8 to 19 wide get here. The code is kept if the ink halfway to
    // lowerTop is close to that of row e: for 30 the range is 22 to 38.
    if (std::abs(ink.At((e + lowerTop) / 2) - ink.At(e)) <= 4 * ink.At(e) / 15 && ink.At(lowerTop) <= rightX - endX)
        return;
    a.Write(44);
}

// Layouts other than 21, 32 and 33 are left untouched.
void Check45ByBars(const ComponentCheckArgs& a) {
    const int T = a.T();
    if (T == 21) {
        BarJoinBetweenColumns(a);
    } else if (T == 32) {
        BarsAndStartsType32(a);
    } else if (T == 33) {
        BarsAndStartsType33(a);
    }
}

}  // namespace engine::korean::hangul
