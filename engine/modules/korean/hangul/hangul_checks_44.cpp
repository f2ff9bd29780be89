// Component checks for the code 44 read from columns and heavy rows: ㅁ-like
// column runs against ㄷ (42), and stacked bars read as 43.
#include <algorithm>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

namespace {

// Judges a shape from its row and column ink and writes 42, 43, 44 or 52 through a.Write, or
// leaves without writing when the measures do not fit. Layout T decides which rows and columns are
// read, so that the stems, bars or lower part found earlier limit the search. Row H - 1 is the top
// row. Column runs are compared with the heaviest column at the left, while the other checks count
// heavy row groups, and the notch check also compares where the ink starts.
int LargestColumnInk(InkArray columnInk, int first, int end) {
    int m = 0;
    for (int c = first; c < end; ++c) m = std::max(m, columnInk.At(c));
    return m;
}

}  // namespace

void Check44ByColumnRuns(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H;
    const SyllableMeasures& s = *a.measures;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    if (T == 21) {
        const int c = a.c2() < 5 ? s.stemLeft - 1 : (W > 100 ? s.stem2Left - 6 : s.stem2Left - 1);
        const int h = c / 2;
        const double d = LargestColumnInk(a.columnInk, 0, h);
        // This holds only when c is 0 or less. No column is left to test then, and nothing is
        // written.
        if (h >= c) return;
        // The band is relative to d: with d = 10 and low 0.7 the ink must be 7 to 14. With d = 0
        // no value fits and the scan ends in 42.
        auto inBand = [&](int v, double low) { return low * d <= v && v < d / 0.7; };
        for (int x = c; x > h; --x) {
            const int v = a.columnInk.At(x);
            const int left = a.columnInk.At(x - 1), left2 = a.columnInk.At(x - 2);
            // The left side may also fall off steeply: for v = 20, an ink of 5 to 10 one or two
            // columns to the left is accepted too.
            const bool side = inBand(left, 0.7) || (4 < left && left <= v / 2) || (4 < left2 && left2 <= v / 2);
            if (inBand(v, 0.7) && side && inBand(a.columnInk.At(x + 1), 0.675)) {
                a.Write(44);
                return;
            }
        }
        a.Write(42);
    } else if (T == 22) {
        bool passed = false;
        // k is kept from row to row. A light row without a run end, such as one whose only run
        // reaches column W - 1, is judged by the last end found higher up, or by 0.
        int k = 0;
        for (int r = H - 1; r > s.barTop; --r) {
            if (!passed) {
                passed = a.rowInk.At(r) > W / 2;
                continue;
            }
            if (a.rowInk.At(r) > W / 2) continue;
            for (int x = 0; x < W - 2; ++x)
                if (P(r, x) == 1 && P(r, x + 1) == 1 && P(r, x + 2) == 0) k = x + 1;
            if (k < W / 2) {
                a.Write(42);
                return;
            }
        }
    } else if (T == 33) {
        const int c2 = a.c2();
        const int j0 = c2 < 3 ? s.stemLeft - 1 : (c2 <= 4 ? 63 * W / 100 : s.stem2Left - 1);
        const double e = W < 4 ? 0 : LargestColumnInk(a.columnInk, 0, W / 4);
        if (j0 <= j0 / 2) return;
        auto inBand = [&](int v) { return 0.69 * e <= v && v < e / 0.7; };
        int previous = 0;
        for (int x = j0; x > j0 / 2; --x) {
            // 42 is written before the test, so a matching pair must write its code after it.
            a.Write(42);
            // Ink of the column from the top down to a gap of three rows.
            int k = 0;
            for (int r = H - 1; r > s.lowerTop; --r) {
                if (P(r, x) == 1) {
                    ++k;
                } else if (k >= 1 && r >= 3 && P(r - 1, x) == 0 && P(r - 2, x) == 0) {
                    break;
                }
            }
            // Two neighbouring columns must both fit: with e = 20 each needs 14 to 28. previous
            // starts as 0, so the rightmost column cannot match by itself.
            if (inBand(k) && inBand(previous)) {
                a.Write(c2 == 8 && H > 100 && H > 1.5 * W ? 42 : 44);
                return;
            }
            previous = k;
        }
    }
}

void Check44ByBarCount(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H;
    const SyllableMeasures& s = *a.measures;
    if (T == 33) {
        // With H = 100, a lowerTop of 60 is replaced by 40, while 45 is kept.
        const int d = s.lowerTop > H / 2 ? 2 * H / 5 : s.lowerTop;
        // No lower part: an empty row range would meet "extra >= 4d/5" and
        // read every ㅁ as ㄹ.
        if (d < 1) return;
        int groups = 0, extra = 0;
        CountStrokeGroups(a.rowInk, 0, d, 3 * a.maxRowInk / 4, &groups, 1, &extra);
        if (groups >= 3 || extra >= 4 * d / 5) a.Write(43);
    } else if (T == 32) {
        const int skip = H > 59 ? H / 10 : 5;
        int edges = 0;
        if (a.position == 3) CountRisingEdges(a.rowInk, 1, s.barBottom - H / 20, W / 2, skip, &edges);
        if (a.position == 1) CountRisingEdges(a.rowInk, s.barTop + H / 10, H, W / 2, skip, &edges);
        if (edges >= 3) a.Write(43);
    }
}

}  // namespace engine::korean::hangul

namespace engine::korean::hangul {

void Check44ByNotch(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H, c2 = a.c2();
    const SyllableMeasures& s = *a.measures;
    int e = 0, f = 0, g = 0;
    if (T == 21 || T == 33) {
        e = c2 > 4 ? s.stem2Left : s.stemLeft;
        f = c2 > 4 ? 3 * W / 4 : 3 * W / 5;
        g = T == 33 ? H / 10 + s.lowerTop : 1;
    } else if (T == 22 || T == 32) {
        f = W / 2;
        g = H / 10 + s.barTop;
    } else {
        return;
    }
    if (g >= H - 1) return;
    // Two heavy row groups from the top down, the heaviest row of each (a, b),
    // and the lightest notch row n below the first.
    const InkArray& ink = a.rowInk;
    int groups = 0, rowA = 0, rowB = 0, rowN = 0;
    bool gap = false;
    for (int k = H - 1; k >= g + 1; --k) {
        const int v = ink.At(k);
        if (v >= f) {
            if (groups == 0 || gap) ++groups;
            if (groups == 1) {
                if (rowA == 0 || v > ink.At(rowA)) rowA = k;
            } else if (groups == 2) {
                if (T == 21 && k >= H / 2 && gap) {
                    groups = 1;  // a second group in the upper half joins the first
                } else if (rowB == 0 || v > ink.At(rowB)) {
                    rowB = k;
                }
            }
            gap = false;
        } else {
            gap = true;
            // A notch row lies clearly below row a and is clearly lighter: with H = 60, rowA = 55
            // and 80 ink there, k is at most 48 and v below 70. In layout 21 a nearly empty row of
            // the lower half clears the notch instead.
            if (groups == 1 && v < 7 * ink.At(rowA) / 8 && k + 1 <= rowA - H / 10 && (rowN == 0 || v < ink.At(rowN)))
                rowN = T == 21 && k + 1 <= H / 2 && v < e / 5 ? 0 : k;
        }
    }
    // A third heavy group also ends here, without a write.
    if (groups != 2 || rowN < 1) return;
    // On a heavy row a run of three is expected; none found reads as column 0.
    int x1 = 0, x2 = 0, x3 = W;
    FindRunStart(a.image, W, 0, W - 2, rowA, &x1, 0);
    FindRunStart(a.image, W, 0, W - 2, rowB, &x2, 0);
    FindRunStart(a.image, W, 0, W, rowN, &x3, 1);
    if (T == 22 || T == 32) {
        const int t = W / 30 + 2;
        // The notch has to start t columns right of both heavy rows to give 52: for W = 90 that is
        // 5. A c1() of 52 already waives the comparison with row a.
        a.Write((x3 - x1 >= t || a.c1() == 52) && x3 - x2 >= t ? 52 : 44);
    } else {
        const int t = e / 20 + 2;
        a.Write(x3 - x1 >= t && x3 - x2 >= t ? 52 : 44);
    }
}

}  // namespace engine::korean::hangul
