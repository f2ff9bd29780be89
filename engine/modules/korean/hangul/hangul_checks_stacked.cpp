// Component checks for 51 against 42 from run ends stacked up one column.
#include <algorithm>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

// Picks one column just right of the first tall rise in the left two fifths and counts the rows
// where ink runs in it end going up. The number and spacing of those ends choose between 42 and
// 51; with no such column, or a count other than two or three, the result keeps its value.
void StackedEndsType2x(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H;
    const SyllableMeasures& s = *a.measures;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    if (T == 22 || T == 32) RecountColumnInk(a, W, s.barTop + 1, H);
    int f = 2 * W / 5;
    if (2 * W < 5) return;
    // A drop of the column profile after its rise: the column right of it.
    int g = 0, pos = -1;
    for (int c = 0; c < f; ++c) {
        const int v = a.columnInk.At(c);
        if (v > g) {
            g = v;
        } else if (g >= 1.33 * v && g >= H / 3) {
            // The smaller of the two steps wins: H 40 gives sh 2 and W 60 gives q 3, so pos is c +
            // 2.
            const int q = W >= 76 ? (W - 85) / 10 + 3 : 3;
            const int sh = H < 20 ? 1 : H / 20;
            pos = c + std::min(q, sh);
            break;
        }
    }
    if (pos < 0) return;
    int h0 = 0;
    if (T == 21) {
        // From here on f is a limit on row ink, not on columns: W / 4 for 21, still 2 * W / 5 for
        // 22 and 32.
        f = W / 4;
    } else {
        h0 = a.c2() > 21 ? s.barTop + H / 10 : s.barTop + H / 6;
    }
    if (h0 >= H) return;
    const int l = H - 1;
    const bool u = T == 21 ? (W > 20 && W < 40) : (W > 20 && W < 45);
    int hits = 0, y1 = 0, y2 = 0, y3 = 0;
    for (int h = h0; h < H; ++h) {
        bool hit = false;
        const bool openSide = P(h, pos - 1) == 0 || P(h, pos + 1) == 0 || (h < l && P(h + 1, pos) == 0);
        if (H < 61) {
            // Small images accept blank pixels on both sides in place of a blank at pos, but want
            // a row just below with more than f ink. In narrow ones u waives the second ink row at
            // pos.
            hit = h > 1 && (P(h, pos) == 0 || (P(h, pos - 1) == 0 && P(h, pos + 1) == 0)) && P(h - 1, pos) == 1 &&
                  (P(h - 1, pos - 2) == 1 || P(h - 1, pos - 1) == 1 || P(h - 1, pos + 1) == 1) && openSide &&
                  (u || P(h - 2, pos) == 1) && (a.rowInk.At(h - 1) > f || a.rowInk.At(h - 2) > f) &&
                  (P(h - 2, pos - 1) == 1 || P(h - 2, pos + 1) == 1 || (u && P(h - 1, pos + 1) == 1));
        } else {
            hit = h > 2 && P(h, pos) == 0 && openSide && P(h - 1, pos) == 1 && P(h - 2, pos) == 1 && P(h - 3, pos) == 1;
        }
        bool topRun = false;
        // A run touching the top row has no blank row above it, so the last row is judged by the
        // ink below it.
        if (!hit && h == l) {
            topRun = H < 61
                         ? (P(l - 1, pos) == 1 || P(l - 1, pos - 1) == 1) &&
                               (P(l - 2, pos) == 1 || P(l, pos - 1) == 1) && P(l - 1, pos - 2) == 1
                         : (P(l - 1, pos) == 1 || P(l - 1, pos + 1) == 1) && P(l - 2, pos) == 1 && P(l - 3, pos) == 1;
        }
        if (!hit && !topRun) continue;
        ++hits;
        if (hits == 1) y1 = h;
        if (hits == 2) y2 = h;
        if (hits == 3) y3 = h;
        // Keeps one ragged end from counting twice: with g 24, a hit at row 10 resumes the scan at
        // row 15.
        if (hit) h += g / 6;
    }
    if (hits == 3) {
        const int bar = s.barTop - s.barBottom + 1;
        // With a bar 4 rows thick, gaps of 4 and 9 give 42, while gaps of 5 and 9 go on to the
        // span test against g.
        if (T == 22 && !(bar < y3 - y2 && bar < y2 - y1)) {
            a.Write(42);
        } else if (T == 21 && a.c1() == 42 && y2 - y1 <= H / 8) {
            a.Write(42);
        } else if (y3 - y1 < g) {
            a.Write(51);
        }
    } else if (hits == 2) {
        int j = 0;
        for (int r = y1; r >= 1; --r) {
            if (P(r, pos) == 1) {
                ++j;
            } else if (j > 0) {
                break;
            }
        }
        // The sum is the height from the foot of the first run to the second end: y1 10, j 6 and
        // y2 18 give 14, which is below 20 for g 25, so 51.
        a.Write(y2 + j - y1 < 4 * g / 5 ? 51 : 42);
    }
}

void StackedEndsType33(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H, lowerTop = a.measures->lowerTop;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const int n = static_cast<int>(0.6 * W + 0.99);
    int lim = H, g0 = 0;
    if (a.position == 3) {
        RecountColumnInk(a, n, 0, lowerTop);
        lim = lowerTop - 2;
    } else {
        RecountColumnInk(a, n, lowerTop, H);
        g0 = a.rowInk.At(lowerTop - 3) < 4 * W / 5 ? std::max(lowerTop - 3, H / 3) : std::max(lowerTop, H / 3);
    }
    const int m = W / 10;
    int o = -1, x = -1;
    for (int c = 0; c < n; ++c) {
        // Only the first group of heavy columns counts; x ends up W / 10 right of its last column,
        // so columns 10 to 13 with W 40 give x 17.
        if (a.columnInk.At(c) >= 3 * (H - lowerTop) / 5) {
            if (o < 0) o = c;
            x = c + m;
        } else if (o >= 0) {
            break;
        }
    }
    if (o < 0) return;
    // Stopping at H - 2 keeps the reads at g + 2 inside the image.
    const int end = std::min(H - 2, lim);
    if (!(x - m - o + 1 < W / 3 && g0 < end)) return;
    auto near = [&](int r) { return P(r, x - 1) == 1 || P(r, x) == 1 || P(r, x + 1) == 1; };
    int bottoms = 0, tops = 0, b1 = 0, b2 = 0, t1 = 0, t2 = 0;
    for (int g = g0; g < end; ++g) {
        if (P(g, x) == 0 && near(g + 1) && near(g + 2)) {
            ++bottoms;
            if (bottoms == 1) b1 = g + 1;
            if (bottoms == 2) b2 = g + 1;
        } else if (near(g + 1) && (P(g + 2, x) == 0 || g + 2 == H - 1) &&
                   (P(g, x) == 1 || (!near(g + 2) && (P(g, x - 1) == 1 || P(g, x + 1) == 1)))) {
            ++tops;
            if (tops == 1) t1 = g;
            if (tops == 2) t2 = g;
            // Skips a row so that the same end is not met again.
            ++g;
        }
    }
    if (bottoms != 2 || tops != 2) return;
    const int cx = a.columnInk.At(x);
    // A run that is long against the ink of column x means 51: a height of 5 scales to 8.75, which
    // passes for cx 8 but not for cx 12.
    const bool stacked =
        (t1 - b1) * 1.75 > cx || cx < (t2 - b2) * 1.75 || (a.c1() == 51 && lowerTop > H / 2 && b1 > 3 * H / 5);
    a.Write(stacked ? 51 : 42);
}

void Check51ByStackedEnds(const ComponentCheckArgs& a) {
    const int T = a.T();
    if (T == 21 || T == 22 || T == 32) {
        StackedEndsType2x(a);
    } else if (T == 33) {
        StackedEndsType33(a);
    }
}

}  // namespace engine::korean::hangul
