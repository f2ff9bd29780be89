// Component checks for the code 44 read from bars joining two vertical
// strokes (ㅁ against ㅂ, 45) and the stem with a single bar of layout 33.
#include <algorithm>
#include <cstdlib>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

namespace {

// True when every pixel of `row` from column `from` to column `to` is ink
// (false for an empty range).
bool RowFilled(const PixelView& image, int row, int from, int to) {
    if (to < from) return false;
    for (int x = from; x <= to; ++x)
        if (PixelAtOffset(image, row, x) == 0) return false;
    return true;
}

}  // namespace

// Requires one nearly unbroken stem of almost full height, then counts the wide row groups from
// row 1 up to cnt. Exactly one group writes 41.
void CheckStemWithOneBar(const ComponentCheckArgs& a) {
    if (a.T() != 33 || a.position != 3) return;
    const int W = a.W, H = a.H, d = a.measures->lowerTop;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const int cnt = a.c1() == 53 && H < W ? 7 * H / 20 : std::max(9 * H / 20, d);
    if (a.maxColumnInk < 9 * H / 10) return;
    // The first vertical run from the top in the three columns round the
    // heaviest one.
    const int mc = a.maxColumnIndex;
    int k = 0;
    for (int r = H - 1; r >= 0; --r) {
        // Reading three columns together keeps the run whole when the stem leans or has a ragged
        // edge.
        const bool ink = P(r, mc - 1) == 1 || P(r, mc) == 1 || (mc + 1 < W && P(r, mc + 1) == 1);
        if (ink) {
            ++k;
        } else if (k > 0) {
            break;
        }
    }
    if (k <= 8 * a.maxColumnInk / 10) return;
    int m = a.maxRowInk;
    if (d < a.splitRow) m = cnt < 2 ? 0 : ProfileMaximum(a.rowInk, 1, cnt);
    // Both fractions are capped at 50. For W = 80, m = 50 is below 60 and gives 35, while m = 64
    // gives 48.
    const int thr = m < 3 * W / 4 ? (7 * m < 510 ? 7 * m / 10 : 50) : (3 * m < 204 ? 3 * m / 4 : 50);
    int groups = 0, t = 0;
    bool gap = false;
    for (int r = 1; r < cnt; ++r) {
        const int v = a.rowInk.At(r);
        if (v < thr) {
            // t counts the heavy rows after a group's first. Once it passes 2 * d / 5, 16 for d =
            // 40, light rows no longer part groups and later heavy rows join the same one.
            if (t <= 2 * d / 5) gap = true;
            continue;
        }
        if (groups != 0 && !gap) {
            ++t;
            continue;
        }
        ++groups;
        t = 0;
        gap = false;
        if (groups != 2) continue;
        // The row's run right of the middle: gaps of one or two pixels are
        // bridged, three end the run; a run ending left of the middle is
        // dropped.
        int m2 = 0, blank = 0;
        for (int x = 0; x < W - 3; ++x) {
            if (P(r, x) == 1) {
                ++m2;
                blank = 0;
            } else if (m2 > 0 && ++blank == 3) {
                if (x - 3 <= W / 2) {
                    m2 = 0;
                    blank = 0;
                } else {
                    break;
                }
            }
        }
        if (m2 < 3 * v / 5) {
            groups = 1;  // a short final run: not a bar
            // Setting the gap again lets the next heavy row be tried afresh as the second group.
            gap = true;
        }
    }
    if (groups == 1) a.Write(41);
}

// Takes the heaviest column of each of two stroke groups, finds their tops in the upper half, and
// walks down to the first row filled from one to the other. The code 45 needs strokes that stand
// out above this bar.
void BridgeBetweenStems(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const int n = a.c2() < 5 ? 63 * W / 100 : a.measures->stem2Left;
    int groups = 0, colA = 0, colB = 0;
    bool inGroup = false;
    for (int c = 0; c < n; ++c) {
        const int v = a.columnInk.At(c);
        if (v > 4 * H / 9) {
            if (!inGroup) ++groups;
            inGroup = true;
            if (groups == 1 && v > a.columnInk.At(colA)) colA = c;
            if (groups == 2 && v > a.columnInk.At(colB)) colB = c;
        } else {
            inGroup = false;
        }
    }
    if (groups != 2) return;
    int i = -1;
    for (int r = H - 1; r > H / 2; --r) {
        if (P(r, colA) == 1) {
            i = r;
            break;
        }
    }
    if (i < 0) return;
    int tb = i;
    for (int r = i - 1; r > H / 2; --r) {
        if (P(r, colB) == 1) {
            tb = r;
            break;
        }
    }
    for (int j = tb; j > H / 2; --j) {
        // colB is left of colA only when no column of the second group beat column 0. The test
        // then passes at once with tb - j = 0 and nothing is written. Otherwise tb = 70 needs a
        // bar at row 64 or lower.
        if (colB < colA || RowFilled(a.image, j, colA, colB)) {
            if (tb >= 1 && j >= 1 && tb - j >= 6) a.Write(45);
            return;
        }
    }
}

// Finds the upper edges of two wide rows in the lower half, then counts the strokes starting
// midway between the second edge and barBottom. Two strokes there rise above the upper bar, which
// reads as 45.
void StartsBetweenBars(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H, barBottom = a.measures->barBottom;
    if (H < 2) return;
    const int skip = H > 59 ? H / 10 : 5;
    int hits = 0, d = 0;
    for (int c = 0; c < H / 2; ++c) {
        const int v = a.rowInk.At(c), above = a.rowInk.At(c + 1);
        if ((v >= W / 2 && above < W / 2) || (W > 80 && v > W / 4 && 2 * above < v)) {
            if (++hits == 2) {
                d = c;
                break;
            }
            c += skip;
        }
    }
    if (hits < 2) return;
    const int y = (d + barBottom) / 2;
    const int step = W < 30 ? 5 : W / 5;
    int starts = 0, e = 0;
    for (int x = 0; x + 2 < W; ++x) {
        if (PixelAtOffset(a.image, y, x) == 0 && PixelAtOffset(a.image, y, x + 1) == 1 &&
            PixelAtOffset(a.image, y, x + 2) == 1) {
            if (++starts == 1) e = x;
            x += step;
        }
    }
    if (starts == 2 && e < W / 2 && barBottom - d > H / 20) a.Write(45);
}

// Works like BridgeBetweenStems on the upper part, but the depth of the bar must lie between two
// limits. If that fails, a row inked over more than half the width can still give 45.
void BridgeBelowTop(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H, lowerTop = a.measures->lowerTop;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const int n = a.c2() < 5 ? 63 * W / 100 : a.measures->stem2Left;
    const int D = H - lowerTop;
    const int t = a.c3() == 41 ? D / 2 : 7 * D / 10;
    const int skip = W > 29 ? W / 5 : 5;
    int hits = 0, e = 0, p = 0;
    for (int x = 0; x < n; ++x) {
        if (a.columnInk.At(x) >= t) {
            ++hits;
            if (hits == 1) e = x;
            if (hits == 2) p = x;
            x += skip;
        }
    }
    if (hits != 2) {
        if (a.c1() == 45 && a.c2() < 5 && (hits == 0 || (hits == 1 && e < 10))) a.Write(44);
        return;
    }
    int k = 0;
    for (int r = H - 1; r > lowerTop; --r) {
        if (P(r, e) == 1 || P(r, e + 1) == 1) {
            k = r;
            break;
        }
    }
    int j = k;
    // The right stroke may reach two rows higher than the left one. If no ink is found, j keeps
    // the left top.
    for (int r = std::min(H - 1, k + 2); r > H / 2; --r) {
        if (P(r, p) == 1) {
            j = r;
            break;
        }
    }
    int h = 0;
    // The least depth is 3 for H = 40, 5 for H = 60 and 8 for H = 96.
    const int least = std::max(H / 12, H > 40 ? 5 : 3);
    for (int l = j; l > lowerTop; --l) {
        if (h == 0 && a.rowInk.At(l) > W / 2) h = l;
        if (RowFilled(a.image, l, e, p)) {
            if (j <= 0) return;
            if (l >= 1 && least <= j - l && j - l < 0.4 * D) {
                a.Write(45);
                return;
            }
            break;
        }
    }
    // The heavy-row rule: the first wide row well below the tops.
    if (j > 0 && h >= 1 && j - h >= (H <= 99 ? 5 : H / 20)) a.Write(45);
}

// Finds the upper edges r1 and r2 of two bars and the right end o of the left stroke between them.
// It then counts in s the rows above the upper bar where a run still ends near o: enough of them
// mean strokes that go on upward, 45.
void LowerBarPair(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H, lowerTop = a.measures->lowerTop, c1 = a.c1();
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const InkArray& ink = a.rowInk;
    if (H < 4) return;
    const int skip = H > 39 ? H / 10 : 3;
    int thr = 3 * a.maxRowInk / 5;
    if (lowerTop < a.splitRow) thr = lowerTop < 2 ? 0 : 4 * ProfileMaximum(ink, 0, lowerTop / 2) / 5;
    int edges = 0, r1 = 0, r2 = 0;
    for (int u = 1; u < H / 2; ++u) {
        const int p = ink.At(u - 1), q = ink.At(u), n = ink.At(u + 1);
        // An edge is two heavy rows with a light one above, or in wide images a fall to less than
        // half.
        if (!((p > thr && q > thr && n <= thr) || (W > 100 && q > W / 4 && 2 * n < q))) continue;
        if (++edges == 1) {
            if (q < p) {
                r1 = u - 1;
                // The first bar resets the threshold to eight tenths of its own heavier row, so
                // the second is measured against it.
                thr = 8 * p / 10;
            } else {
                r1 = u;
                thr = 4 * q / 5;
            }
            u += skip;
        } else {
            r2 = p < 6 * q / 5 ? u : u - 1;
            break;
        }
    }
    if (edges < 2) return;
    int g = r1;
    for (int r = r1; r < r2; ++r)
        if (ink.At(r) < ink.At(g)) g = r;
    // The first run end on row g and the run's length leftward.
    int o = -1;
    for (int x = 0; x + 2 < W; ++x) {
        if (P(g, x) == 1 && P(g, x + 1) == 1 && P(g, x + 2) == 0) {
            o = x + 1;
            break;
        }
    }
    if (o < 0) return;
    auto runLeft = [&](int row, int from) {
        int m = 0;
        for (int x = from; x >= 1 && P(row, x) == 1; --x) ++m;
        return m;
    };
    const int m = runLeft(g, o);
    const int N = W <= 39 ? 4 : W <= 55 ? 5 : W <= 80 ? 6 : 8;
    const int e = std::max(lowerTop, r2 + N);
    const int t = std::max(ink.At(r1), ink.At(r2));
    const int t9 = 9 * t / 10;
    const int lim = W > 59 ? 5 : W / 10;
    int s = 0, L = r2 >= e ? r2 : e;
    for (int l = r2; l < e; ++l) {
        // Two rows in succession must have dropped to nine tenths of the bars or less, so the
        // bar's own upper rows are not counted as strokes.
        const bool part = ((ink.At(l) <= t9 && ink.At(l + 1) <= t9) || (c1 == 40 && P(l, 0) == 1 && P(l, 1) == 1)) &&
                          ink.At(l) >= t / 8;
        if (!part) continue;
        int D = W;
        for (int x = std::max(o - 5, 0); x + 3 < W; ++x) {
            if (P(l, x) == 1 && P(l, x + 1) == 1 && P(l, x + 2) == 0 && (P(l - 1, x) == 1 || P(l - 1, x + 1) == 1) &&
                (x < 2 || m < 4 || P(l - 1, x - 1) == 0 || W < 26 || H <= W || P(l, x - 1) == 1)) {
                D = x + 1;
                break;
            }
        }
        // Rows out of line are ignored until the first match; after it, one ends the count and L
        // keeps its row.
        if (std::abs(D - o) > lim) {
            if (s > 0) {
                L = l;
                break;
            }
            continue;
        }
        // For o = 20 and c1 other than 46, W = 35 accepts ends from 18 to 22 and W = 40 from 17 to
        // 22.
        if ((D + 1 >= o && (c1 == 46 || (o + 1 >= D && W <= 29))) ||
            (D + 2 >= o && o + 2 >= D && c1 != 46 && W >= 30) || (D + 3 >= o && o + 2 >= D && c1 != 46 && W >= 40)) {
            ++s;
        } else if (std::abs(D - o) <= 5 && c1 != 46 && W > 99) {
            ++s;
        }
    }
    if ((c1 == 40 || c1 == 43 || c1 == 50 || c1 == 51) && std::abs(lowerTop - r2) <= 2 && ink.At(e) > ink.At(g)) {
        a.Write(44);
    } else if (W < 30 && s >= 2) {
        const bool thinning = ink.At(L) < ink.At(L + 1) && ink.At(L + 1) < ink.At(L + 2) && ink.At(L + 2) >= t9;
        a.Write((c1 == 43 || (c1 == 51 && a.c2() == 2 && a.c3() == 44)) && thinning ? 44 : 45);
    } else if (W >= 30 && W <= 55) {
        if (s >= 3) a.Write(45);
    } else if ((static_cast<float>(W) / static_cast<float>(H) > 1.3f && H <= 59 && s >= 3) ||
               (W >= 56 && W <= 80 && s >= 4)) {
        a.Write(45);
    } else if (W < 81 || s < 3) {
        // nothing
    } else if (s <= 4) {
        // Three or four matching rows are weak evidence at this width, so the upper bar must also
        // lie more than a third of lowerTop below it.
        if (lowerTop - r2 > lowerTop / 3) a.Write(45);
    } else {
        a.Write(W > 120 && L >= 1 && runLeft(L - 1, o) > 3 * W / 10 ? 44 : 45);
    }
}

// T and position choose a single helper, and other layouts write nothing.
void Check44ByBridge(const ComponentCheckArgs& a) {
    const int T = a.T();
    if (T == 32) {
        StartsBetweenBars(a);
    } else if (T == 21) {
        BridgeBetweenStems(a);
    } else if (T == 33 && a.position == 1) {
        BridgeBelowTop(a);
    } else if (T == 33 && a.position == 3) {
        LowerBarPair(a);
    }
}

}  // namespace engine::korean::hangul
