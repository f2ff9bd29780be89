// How many of the strokes the bar scan found above and below the horizontal
// bar are genuine: the upper and lower verdicts (0, 1 or 2) of the
// horizontal-bar analysis.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "modules/korean/hangul/hangul_bar_analysis.h"

namespace engine::korean::hangul {

namespace {

// Turns the strokes measured around the horizontal bar into two verdicts. Row numbers grow
// upwards, so JudgeUpperStrokes reads from barTop + 1 up and JudgeLowerStrokes from barBottom - 1
// down. Each starts from the scan's stroke count, branches on T and on that count, and hands the
// harder cases to helpers that return the corrected number. Both take stroke centres and widths
// from a.runs, so runs has to describe the side being judged. The upper judge has to run first:
// the lower one reads upperVerdict in one three-stroke case and overwrites it in one two-stroke
// case.
bool JudgeCodeIsOneOf(int v, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The short names the rules use.
struct BarJudgeNotation {
    // Case matters: g is the centring tolerance but G the group count, and w is maxRise while W is
    // a.W. tol and v are the smallest and largest stroke width. The product w * ratio serves in
    // the rules as a distance in rows from the bar.
    int W, H, C, K, R, T, c1, c2, c3, n, bt, bb, iL, iR, iM, s1, w1, s2, w2, s3, w3, g, G, tol, v, w;
    double ratio;
    // Copies plain values, so a notation built at the top of a method does not follow later writes
    // to the analysis. The verdicts are not copied; the rule that depends on upperVerdict reads it
    // from a itself.
    explicit BarJudgeNotation(const BarAnalysis& a)
        : W(a.W),
          H(a.H),
          C(a.C),
          K(a.K),
          R(a.R),
          T(a.T),
          c1(a.c1),
          c2(a.c2),
          c3(a.c3),
          n(a.barRows),
          bt(a.barTop),
          bb(a.barBottom),
          iL(a.inkLeft),
          iR(a.inkRight),
          iM(a.inkMid),
          s1(a.runs.stroke1Centre),
          w1(a.runs.stroke1Width),
          s2(a.runs.stroke2Centre),
          w2(a.runs.stroke2Width),
          s3(a.runs.stroke3Centre),
          w3(a.runs.stroke3Width),
          g(a.runs.centreTolerance),
          G(a.runs.groupCount),
          tol(a.minStrokeWidth),
          v(a.maxStrokeWidth),
          w(a.maxRise),
          ratio(a.riseRatio) {}
};

// Climbs from step rows over the bar and returns 1 once the ink within the stroke's own width
// falls to w1 / 4, or 0 if a row with more than two thirds of W in ink comes first or the top is
// reached. With w1 = 8 the stroke ends where 2 or fewer ink pixels remain. step sets the first row
// only; the climb then goes row by row.
int StrokeEndsAbove(const BarAnalysis& a, int s1, int w1, int bt, int step) {
    for (int i = bt + step; i < a.H; ++i) {
        if (a.RowInk(i) > 2 * a.W / 3) return 0;
        if (a.InkIn(i, s1 - w1 / 2, s1 + w1 / 2) <= w1 / 4) return 1;
    }
    return 0;
}

// Compares the stroke's foot in the two rows over the bar, in a window two columns wider on each
// side. The result is 1 for a stroke that stands clear of the bar, 0 for ink that looks like part
// of it, and otherwise the caller's verdict. A caller that found no stroke passes 0 and can still
// get 1 back.
int CheckStrokeJoin(const BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const int l = x.w1 / 2;
    const int o = a.InkIn(x.bt + 1, x.s1 - l - 2, x.s1 + l + 2);
    const int m = a.InkIn(x.bt + 2, x.s1 - l - 2, x.s1 + l + 2);
    const bool wide = m > 2 * x.R / 5;
    // Growth of the foot from the first to the second row. It is negative when the ink narrows
    // going up.
    const int d = m - o;
    // This counts the whole third row, not the window, so p - m below is mostly the ink lying
    // outside the stroke.
    const int p = a.RowInk(x.bt + 3);
    auto gapPattern = [&](int c) {
        return a.Pixel(x.bt, c) != 0 && a.Pixel(x.bt, c + 1) == 0 && a.Pixel(x.bt, c + 2) == 0 &&
               a.Pixel(x.bt, c + 3) != 0;
    };
    bool pattern = false;
    for (int k = 0; k <= 2 && !pattern; ++k) {
        // Looks for a two-pixel notch in the bar's top row beside either edge, in three positions
        // each. For s1 = 20 and w1 = 6 the left patterns start at columns 15, 14 and 13 and the
        // right ones at 22, 23 and 24.
        pattern = gapPattern(x.s1 - l - k - 2) || gapPattern(x.s1 + l + k - 1);
    }
    if (!wide && d > 0 && d <= 4 && x.w1 <= 11 && pattern) return 1;
    const bool touches = (a.Pixel(x.bt, x.s1 - l - 1) != 0 && a.Pixel(x.bt, x.s1 - l) != 0) ||
                         (a.Pixel(x.bt, x.s1 + l) != 0 && a.Pixel(x.bt, x.s1 + l + 1) != 0);
    // If the bar's top row does not run on past either stroke edge, and the foot is neither wide
    // nor growing by more than 4, the stroke counts at once.
    if (!(touches || wide || d > 4)) return 1;
    if ((x.n == 2 && d + 2 < p - m && d > 4) ||
        (x.n <= 3 && d >= 1 && d <= 2 && (x.c2 == 20 || (x.c2 == 22 && x.n == 3)) && 3 * m < p) ||
        (x.n >= 4 && d <= 3 && x.c2 == 20 && x.W / 4 <= m && m < 2 * x.W / 5 && p - m >= 6)) {
        return 1;
    }
    // The given verdict survives just when the foot stays nearly steady, or the third row has
    // almost no ink outside the window. In addition the first row must hold at least a quarter of
    // the third row's ink, unless W exceeds 119.
    const bool joined = ((d < 2 && (std::abs(x.s1 - x.iM) < x.g || d < 0)) || (p - m < 3 && !(d == 2 && p - m == 2))) &&
                        (4 * o >= p || x.W > 119);
    if (!joined) return 0;
    if (x.c1 == 47 && x.c3 != 40 && x.n >= 5) {
        if (x.w1 > 0.4 * (x.iR - x.iL) || (x.c2 == 22 && std::abs(x.s1 - x.iM) >= x.g)) return 0;
    }
    return verdict;
}

// Decides whether both strokes of a pair count. Both callers come here with a count of two and
// with strokes that do not overlap (gap12 >= 0).
int CheckStrokePair(const BarAnalysis& a) {
    const BarJudgeNotation x(a);
    // Equal spacing up to K keeps both strokes: s1 = 10, s2 = 20 and K = 30 give 10 on each side.
    // The match has to be exact, so one column of difference falls through to the rules below.
    if (x.K - x.s2 == x.s2 - x.s1) return 2;
    if (x.T == 22 && x.c1 == 40 && x.c2 == 22) return (x.W > 1.8 * x.H && std::abs(x.s1 - x.K) <= x.g) ? 0 : 1;
    return 1;
}

// Tests whether two strokes are really one stretch of ink, by comparing the ink between their
// outer edges with the sum of their widths. More ink than the strokes explain means the space
// between them is filled, which gives 0 apart from the c2 == 21 and near-equal cases that keep 2.
int CheckStrokeSpread(const BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const int ia = a.InkIn(x.bt + 1, x.s1 - x.w1 / 2, x.s2 + x.w2 / 2);
    const int ib = a.InkIn(x.bt + 2, x.s1 - x.w1 / 2, x.s2 + x.w2 / 2);
    const int h = x.w1 + x.w2;
    if (ia - ib >= -1 && ia - ib <= 6 && 0.847 * ia > h - 1 && ia > 0.75 * a.RowInk(x.bt + 1) && x.n <= 9) {
        const double excess = 0.847 * ia - h;
        // Lets through a span whose ink barely exceeds the widths. With ia = ib = 20 and h = 16,
        // 0.847 * 20 is 16.94, the excess is 0.94 and the pair stays 2; with h = 15 the excess is
        // 1.94 and the result is 0 unless tall holds.
        const bool exact = excess > 0 && excess < 1 && ia == ib;
        const bool tall = x.c2 == 21 && a.RowInk(x.bt + static_cast<int>(x.w * x.ratio * 1.5)) > 0.6 * x.W;
        return exact || tall ? 2 : 0;
    }
    // Same idea on the second row, without the upper limit on the loss of ink: ib = 20 against h =
    // 16 just reaches the bound, as 0.8 * 20 is 16.
    if (ia - ib >= -1 && 0.8 * ib >= h) return (x.c2 == 21 && std::min(x.W, x.H) > 100) ? 2 : 0;
    if (x.c2 == 22 && (x.c3 == 43 || x.c3 == 44) && x.w * x.ratio + x.bt > 3 * x.H / 5) return 0;
    return verdict;
}

// Applies to c1 48 and 49 alone and can only lower the verdict to 0 or leave it. Bars under three
// rows pass unchanged, and so do bars with fewer than three rows over them, because the test reads
// row bt + 3.
int WidthRule(const BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const bool thin = x.n < 3;
    const bool top = x.bt + 3 >= x.H;
    if (!JudgeCodeIsOneOf(x.c1, {48, 49}) || thin || top) return verdict;
    // The strokes must be of like width and the ink must not jump between the second and third
    // row. Widths 12 and 8 already fail, since 12 >= 1.5 * 8.
    if (x.c2 > 21 || x.w1 >= 1.5 * x.w2 || x.w2 >= 1.5 * x.w1 || a.RowInk(x.bt + 3) > 1.5 * a.RowInk(x.bt + 2))
        return 0;
    return verdict;
}

// Two upper strokes, the pair rules (type 32 and the close pairs of 40 / 50).
int UpperPairRules(const BarAnalysis& a) {
    const BarJudgeNotation x(a);
    const int d1 = x.s1 - x.iM;
    const bool off = std::abs(d1) > x.g;
    const int m12 = (x.s1 + x.s2) / 2;
    // Free columns between the facing edges of the strokes. s1 = 10, w1 = 6, s2 = 24 and w2 = 8
    // leave 14 - 4 - 3 = 7; a negative value means the widths overlap.
    const int gap12 = x.s2 - x.s1 - x.w2 / 2 - x.w1 / 2;
    // On large images g may grow, so the centring tests that use g10 never allow ten columns or
    // more.
    const int g10 = std::min(x.g, 10);
    if (x.c2 == 22 && x.c1 == 54) return StrokeEndsAbove(a, x.s1, x.w1, x.bt, 1);
    if (x.c2 == 22 && x.c1 == 52 && (2 * a.RowInk(x.bt + 2) < x.w1 + x.w2 || x.w1 >= 2 * x.w2 || x.w2 >= 2 * x.w1)) {
        return 0;
    }
    if (x.c2 == 20 && std::abs(x.s1 - (x.iR + x.iL) / 2) < g10) return 1;
    if ((x.c2 == 21 || x.c2 == 22) && x.c1 == 47 && x.c3 == 47 && std::abs((x.iR + x.iL) / 2 - m12) < g10) return 2;
    // One of the two strokes sits at the middle and is narrower than about a third of W, in an
    // image that is not much wider than tall. That stroke may stand alone, so CheckStrokePair
    // decides between one and two.
    if (x.W < 1.35 * x.H && ((!off && x.w1 < (x.W + 1) / 3) || (std::abs(x.s2 - x.iM) < x.g && x.w2 < x.W / 3)) &&
        gap12 >= 0) {
        return CheckStrokePair(a);
    }
    // The first stroke alone counts if it lies slightly left of the middle: with g = 5, from 1 to
    // 8 columns.
    if ((x.c1 == 40 || x.c1 == 50) && x.iM - x.s1 > 0 && x.iM - x.s1 <= 1.6 * x.g) return 1;
    return 0;
}

// Two upper strokes spread across the bar.
int UpperSpreadRules(const BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const int iW = x.iR - x.iL;
    const int d1 = x.s1 - x.iM;
    const bool off = std::abs(d1) > x.g;
    const int dm = std::abs((x.s1 + x.s2) / 2 - x.iM);
    const int gap12 = x.s2 - x.s1 - x.w2 / 2 - x.w1 / 2;
    // Strokes further apart than 0.7 of the inked width are treated as sitting at the ends of the
    // bar, and the !close branches turn them down except for a few code combinations.
    const bool close = x.s2 - x.s1 <= 0.7 * iW;
    if (x.T == 32) {
        if (x.c1 == 53) return CheckStrokeSpread(a, verdict);
        if (x.c1 == 47) {
            // A second stroke over 2.5 times as wide as the first and blank at its own centre two
            // rows up is not a solid stroke, so the pair is dropped before the spread test.
            if (x.w2 > 2.5 * x.w1 && a.Pixel(x.bt + 2, x.s2) == 0) return 0;
            return CheckStrokeSpread(a, verdict);
        }
        if (!close) {
            if (x.c1 == 40 && x.c2 == 20 && x.c3 == 47) return 1;
            if (x.c1 == 43 && x.c2 == 21 && x.c3 == 47) return 2;
            return 0;
        }
        // A gap of at most W / 15 (4 columns for W = 60) makes the two runs count as one stroke
        // when c2 is 20. The next rule gives 0 for other codes, save c2 == 21 with strokes that
        // leave a tenth of the inked width free.
        if (x.c2 == 20 && gap12 <= x.W / 15) return 1;
        if (gap12 <= x.W / 15 && !(x.c2 == 21 && x.w1 + x.w2 <= 0.9 * iW)) return 0;
        // The first stroke is just left of the middle and the second reaches past three quarters
        // of W, so one stroke is kept. For c1 54 with c2 22 and a less central first stroke, that
        // one must also be seen to end over the bar.
        if (JudgeCodeIsOneOf(x.c1, {40, 50, 54}) && (x.c3 == 41 || x.c3 == 47) && x.s1 < x.iM &&
            x.iM - x.s1 < 2 * x.g && 3 * x.W / 4 < x.s2 + x.w2 / 2) {
            if (x.c1 == 54 && x.c2 == 22 && !(x.iM - x.s1 <= x.g && x.iM - x.s1 < x.W / 7)) {
                return StrokeEndsAbove(a, x.s1, x.w1, x.bt, x.bt - x.bb < 3 ? 1 : (x.bt - x.bb) / 3);
            }
            return 1;
        }
        // The column profile read at a row index: past the columns it reads 0.
        if (x.w1 + x.w2 < a.ColumnInk(x.bt + 2) / 2 && std::abs(x.w1 - x.w2) > 0.6 * std::min(x.w1, x.w2)) {
            return (std::abs(d1) < 3 || std::abs(x.s2 - x.iM) < 3) ? 1 : 0;
        }
        return WidthRule(a, verdict);
    }
    if (x.T == 22) {
        if (!close) return (JudgeCodeIsOneOf(x.c1, {46, 47}) && x.c2 == 21 && dm < x.g && x.W > 30) ? 2 : 0;
        // The second stroke is nearly as tall as C, covers K and lies in the right part of the
        // image, so it is left out of the count. Images of at most 29 by 29 with c2 21 still keep
        // both.
        if (JudgeCodeIsOneOf(x.c1, {40, 50, 54}) && a.ColumnInk(x.s2) > 0.85 * x.C &&
            x.w2 / 2 >= std::abs(x.K - x.s2) && x.s2 > 0.6 * x.W) {
            return (x.W <= 29 && x.H <= 29 && x.c2 == 21) ? 2 : 1;
        }
        if (x.c2 == 20) {
            const bool spread = x.s2 < 17 * x.W / 20 && x.w2 < 2.5 * x.w1 &&
                                (std::abs(d1) >= dm || (x.W < 81 && x.n > 3) || gap12 >= x.W / 5);
            // For c2 20 two strokes are considered further only if the first is off the middle or
            // the pair is well spread; otherwise one remains.
            return (off || spread) ? WidthRule(a, verdict) : 1;
        }
        return WidthRule(a, verdict);
    }
    return verdict;
}

// Confirms, drops or doubles a single stroke. The second stroke's fields are read although the
// count is one, because a second run may have been measured without being counted; a pair balanced
// about the middle can then raise the verdict to 2.
int UpperOneStroke(const BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const int d1 = x.s1 - x.iM;
    const bool off = std::abs(d1) > x.g;
    const bool near = std::abs(d1) < 2 * x.g;
    const bool thin = x.n < 3;
    const bool top = x.bt + 3 >= x.H;
    const int dm = std::abs((x.s1 + x.s2) / 2 - x.iM);
    const int iW = x.iR - x.iL;
    // The bound works on one side only: the midpoint of K and s1 may lie any distance left of iM
    // but at most g right of it. K = 40, s1 = 20 and iM = 28 give 30 - 28 = 2, which passes for g
    // >= 2.
    if (x.T == 22 && JudgeCodeIsOneOf(x.c1, {40, 43, 50}) && 5 < x.n && x.n < x.w1 && x.g >= (x.K + x.s1) / 2 - x.iM)
        return 1;
    // Off the middle a stroke is doubtful, so for T 22 and 32 the result is 0 unless one of the
    // exceptions inside matches. Other types keep the count.
    if (off) {
        if (x.T == 22) {
            if (((x.c1 == 40 || x.c1 == 50) && x.c2 == 20 && x.s1 < x.iM) ||
                (x.c1 == 40 && x.s1 < x.iM && x.iM - x.s1 < 2 * x.g && a.ColumnInk(x.s1) > x.H / 2)) {
                return 1;
            }
            if ((x.c1 == 45 || x.c1 == 51) && x.c2 == 20 && near) return 1;
            if (x.c1 == 53 && (x.c2 == 20 || x.c2 == 22) && std::abs(d1) <= 2 * x.g) return 1;
            if (!JudgeCodeIsOneOf(x.c1, {40, 46, 48, 49, 50}) && x.s1 > x.iM && a.ColumnInk(x.s1) > x.H / 2 &&
                std::abs(x.s1 - 3 * x.W / 4) < x.g && x.n < x.w1 && !thin) {
                return 1;
            }
            if ((x.c2 == 20 && x.iR > 0.95 * x.W && std::abs(x.s1 - (x.iR + x.iL) / 2) <= x.g) ||
                (x.c1 == 48 && std::abs(x.s1 - x.K) < x.g && x.W / 3 < x.K && x.K < 2 * x.W / 3)) {
                return 1;
            }
            // Two strokes are accepted from a count of one: the second has a recorded centre, the
            // pair is balanced about the middle and the bar is under three rows thick.
            if (x.c2 == 21 && x.s2 >= 1 && dm <= x.g && thin) return 2;
            return 0;
        }
        if (x.T == 32) {
            if (x.c1 == 48 && std::abs(x.s1 - x.K) < x.g && x.W / 3 < x.K && x.K < 2 * x.W / 3) return 1;
            if (x.c2 == 20 && ((x.c1 == 40 && x.s1 < x.iM && x.iM - x.s1 < 2 * x.g) ||
                               (x.c1 == 49 && x.s1 < x.iM && x.s2 - x.iM < 2 * x.g && 2 * x.w1 < x.w2))) {
                return 1;
            }
            if (x.c2 == 21 && x.v < x.w2 && x.w * x.ratio <= 5 && dm <= x.g) return 2;
            // The last condition asks for lopsided margins, one more than twice the other. iL = 10
            // with W - iR = 4 qualifies, because 2 * 4 < 10.
            if (x.c2 == 21 && x.c1 == 47 && x.c3 == 47 && x.s1 - (x.iR + x.iL) / 2 > x.g &&
                a.RowInk(x.bt + 1) > x.W / 2 && !(2 * x.W - 2 * x.iR >= x.iL && 2 * x.iL >= x.W - x.iR)) {
                return 2;
            }
            return 0;
        }
        return verdict;
    }
    // From here the stroke is within g of the middle. It is dropped when c2 is over 21 and the bar
    // is at least 10 rows thick yet thinner than half the stroke's width, for example n = 10 with
    // w1 = 21.
    if (!(x.n < 10 || 2 * x.n >= x.w1 || x.c2 <= 21)) return 0;
    if (x.c2 == 21 && x.v < x.w2 && x.w * x.ratio <= 3 && dm <= x.g) return 2;
    if (x.T == 32) {
        // The stroke is too wide for the image: w1 = 21 needs W of at least 68, since 20 * 3.358
        // is 67.16.
        if ((x.c1 == 47 || x.c1 == 53) && x.W < (x.w1 - 1) * 3.358) return 0;
        if (x.c1 == 47 && ((x.w1 < x.bt - x.bb && x.H > 100 && !top && 4 * x.w1 < a.RowInk(x.bt + 3)) ||
                           (2 * (x.bt - x.bb) < x.w1 && x.n > 3 && x.bt + 2 < x.H &&
                            (a.Pixel(x.bt + 2, x.s1) == 0 || (x.c2 > 22 && x.w1 > 0.4 * iW))))) {
            return 0;
        }
        // CheckStrokeJoin reads three rows over the bar, which !top guarantees here.
        if (x.n > 1 && !top && JudgeCodeIsOneOf(x.c1, {44, 47, 53})) return CheckStrokeJoin(a, verdict);
        if (x.c1 == 40 && x.c3 == 41 && x.s1 < x.K && x.K - x.s1 < x.w1) return 0;
        // Read the other way round, the verdict falls to 0 for c2 over 21 in two cases: c1 is 40
        // and the stroke is at most 5 wide, or c2 is over 22, c3 is 41, W is at most 49 and the
        // stroke is under a third of the ink two rows up.
        if (x.c2 <= 21 || ((x.c1 != 40 || x.w1 > 5) && (x.c2 <= 22 || x.c3 != 41 || x.bt + 2 >= x.H ||
                                                        3 * x.w1 >= a.RowInk(x.bt + 2) || x.W > 49))) {
            return verdict;
        }
        return 0;
    }
    if (x.T == 22) {
        if (x.c2 == 22 && x.c1 == 40 && x.W < x.H && std::abs(x.s1 - x.K) <= x.g) return 0;
        if (x.c2 == 21 && x.c1 == 52 && x.n == 2 && x.s1 > x.iM) {
            // A tall column left of the middle is taken as the partner of the stroke on the right.
            for (int c = 0; c < x.iM; ++c) {
                if (a.ColumnInk(c) > 0.85 * x.C) return 2;
            }
        }
    }
    return verdict;
}

// Takes counts of two and more. Pairs are routed by how well they balance about the middle; for
// three or more, the search is for two strokes that balance. Only three strokes have positions
// here, so with a higher count the rest are not examined.
int UpperManyStrokes(const BarAnalysis& a, int count, int verdict) {
    const BarJudgeNotation x(a);
    const int d1 = x.s1 - x.iM;
    const bool off = std::abs(d1) > x.g;
    const int dm = std::abs((x.s1 + x.s2) / 2 - x.iM);
    const int gap12 = x.s2 - x.s1 - x.w2 / 2 - x.w1 / 2;
    const int g10 = std::min(x.g, 10);
    if (JudgeCodeIsOneOf(x.c1, {42, 43, 47}) && x.c3 == 43 && x.G >= 3) return 0;
    if (count == 2) {
        // The pair is not centred, or its first stroke lies in the leftmost eighth of W. The
        // balanced pairs skip this block and end in UpperSpreadRules, unless the c1 40 / 50 rule
        // sends them to UpperPairRules.
        if (dm >= g10 || x.s1 < x.W / 8) {
            if (x.T == 22) {
                if (x.c2 == 21 &&
                    ((x.K > 0.65 * x.W && 3 * x.w2 / 4 < x.K - x.s2) || (x.K < 0.65 * x.W && x.K - x.s2 < x.g))) {
                    return 2;
                }
                if (x.K > 0.75 * x.W && x.K - x.s2 < x.g && x.s1 < x.iM && x.iM - x.s1 < 2 * x.g) {
                    return (x.c1 == 40 && x.w2 > 1.75 * x.w1 && x.w2 >= 16 && a.ColumnInk(x.s1) < x.H / 2) ? 0 : 1;
                }
                if (((!off && x.w1 < (x.W + 1) / 3) || (std::abs(x.s2 - x.iM) < x.g && x.w2 < x.W / 3)) && gap12 >= 0) {
                    return CheckStrokePair(a);
                }
                return 0;
            }
            if (x.T == 32) return UpperPairRules(a);
            return verdict;
        }
        if (x.T == 32 && (x.c1 == 40 || x.c1 == 50) &&
            !(gap12 > x.W / 10 && (!JudgeCodeIsOneOf(x.c3, {43, 44, 47}) || std::abs(x.K - x.s2) >= x.g))) {
            return UpperPairRules(a);
        }
        return UpperSpreadRules(a, verdict);
    }
    if ((JudgeCodeIsOneOf(x.c1, {48, 49, 58}) || (x.c1 == 46 && x.T == 32) || (x.c1 == 52 && x.c2 == 20)) &&
        count == 3 && !(std::abs(x.s2 - x.iM) > x.g && off)) {
        return 1;
    }
    const int e13 = (x.s1 + x.s3) / 2 - x.iM;
    // Doubt arises when no pair among the three strokes balances about iM (the second and third
    // count as a pair only if there are exactly three), or when c2 is not 21 and K is at or right
    // of s3 or there are more than three. Without doubt, two strokes stand.
    const bool doubtful =
        (std::abs(e13) >= x.g && dm >= x.g && (std::abs((x.s2 + x.s3) / 2 - x.iM) >= x.g || count > 3)) ||
        (x.c2 != 21 && (x.K >= x.s3 || count > 3));
    if (!doubtful) return 2;
    // The first two balance and the third sits at the right end of the ink, so the third is
    // dropped.
    if (dm < x.g && std::abs(x.s3 - x.iR) < x.g && x.T != 22) return 2;
    if ((JudgeCodeIsOneOf(x.c1, {40, 43, 46, 53, 54}) || (JudgeCodeIsOneOf(x.c1, {42, 44}) && x.c2 == 20)) &&
        (count == 3 || (count == 4 && x.c2 == 20)) &&
        (std::abs(x.s2 - x.iM) <= x.g || !off || std::abs(x.s3 - x.iM) <= x.g)) {
        return 1;
    }
    return 0;
}

// The scan counted nothing, but a run may still have been measured, for instance one too wide to
// pass as a stroke. These rules can raise the 0 to 1 or 2 from w1, s1 and the rows just over the
// bar.
int UpperNoStroke(const BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const int d1 = x.s1 - x.iM;
    const bool off = std::abs(d1) > x.g;
    const bool near = std::abs(d1) < 2 * x.g;
    const bool top = x.bt + 3 >= x.H;
    const int iW = x.iR - x.iL;
    if (x.T == 22) {
        if (x.c2 == 20 && a.RowInk(x.bt + 1) > 0.6 * x.R && x.tol < x.w1) return 1;
        // A run wider than half the ink near the middle is read as two strokes that have merged.
        if ((x.c2 == 21 && iW / 2 < x.w1 && near) ||
            (x.c2 <= 22 && iW / 2 < x.w1 && x.H < x.W && 5 * x.n / 2 < x.w1 && std::abs(d1) <= 2 * x.g)) {
            return 2;
        }
        // Two rows up there is little besides the run itself (for w1 = 6, from 3 to 9 ink pixels)
        // and the ink goes on in the next row, so it is a real stroke.
        if ((x.c2 == 20 || !off) && x.w1 > 2 && !top && std::abs(a.RowInk(x.bt + 2) - x.w1) <= 3 &&
            a.RowInk(x.bt + 3) != 0) {
            return 1;
        }
        return verdict;
    }
    if (x.T == 32) {
        if (x.v < x.w1 && x.c2 != 21 && x.n > 1 && x.bt + 2 < x.H && JudgeCodeIsOneOf(x.c1, {44, 47, 53})) {
            return CheckStrokeJoin(a, verdict);
        }
        if (x.c1 != 53 && x.c2 == 20 && x.w1 >= 2 * x.tol && iW >= x.w1 && a.RowInk(0) <= 2 * x.R / 3 &&
            std::abs(x.s1 - x.W / 2) < x.W / 3 && ((x.n == 1 && x.W < 50) || (x.tol + 1 >= x.n && x.W <= 54))) {
            return (x.c1 == 43 && d1 > 3 * x.g) ? 0 : 1;
        }
        if (x.c1 == 47) {
            if (iW / 2 < x.w1 && x.c2 == 21 && iW >= x.w1) return 2;
            // Ink that covers more than half but not nearly all of the bar's extent: for iW = 60,
            // from 31 to 56 pixels. A fuller row would look like a bar of its own.
            auto between = [&](int ink) { return ink > iW / 2 && ink < 0.95 * iW; };
            if (x.c2 == 21 && (x.c3 == 47 || std::abs(d1) <= std::max(3 * x.g, 5)) && x.w1 > 2 && x.n > 4 &&
                x.n <= 11 && (between(a.RowInk(x.bt + 1)) || between(a.RowInk(x.bt + 2)))) {
                return 2;
            }
        }
    }
    return verdict;
}

// Counterpart of CheckStrokeJoin for one stroke under the bar: i and j are the ink around it in
// the first and second row below. It reads down to bb - 4, so the caller admits only bb > 3.
int CheckLowerJoin(const BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const int c = x.w1 / 2;
    const int i = a.InkIn(x.bb - 1, x.s1 - c - 2, x.s1 + c + 2);
    const int j = a.InkIn(x.bb - 2, x.s1 - c - 2, x.s1 + c + 2);
    if (j - i >= 3) {
        return (x.c2 == 23 && x.n <= 4 && 2 * x.n < i && 2 * j - 2 * i < a.RowInk(x.bb - 3) - j) ? 1 : 0;
    }
    // Equal ink in both rows is weighed against the bar's thickness. A bar at least about twice as
    // thick as the stroke is wide drops it (n = 8, i = 4), while a bar of five or more rows that
    // is still thinner than i confirms it.
    if (i == j) {
        if (i == 2 && x.n <= 4) return a.RowInk(x.bt + 1) == 0 ? 1 : 0;
        if (!(i == 3 && x.n <= 4 && a.RowInk(x.bt + 1) == 0) && (x.n >= i || x.n < 5)) {
            if (x.n / 2 >= i) return 0;
            if (x.n >= i && i <= 5 && (x.c2 == 20 || x.c2 == 22) && 2 * i < a.RowInk(x.bb - 1)) return 0;
            return verdict;
        }
        return 1;
    }
    if (i <= 2 && j < 3) return 0;
    const bool touches = (a.Pixel(x.bb, x.s1 - c - 1) != 0 && a.Pixel(x.bb, x.s1 - c) != 0) ||
                         (a.Pixel(x.bb, x.s1 + c) != 0 && a.Pixel(x.bb, x.s1 + c + 1) != 0);
    if (x.c2 != 23 && touches) {
        const int r2 = a.RowInk(x.bb - 2), r3 = a.RowInk(x.bb - 3), r4 = a.RowInk(x.bb - 4);
        const int rest = r2 - i - 1;
        if ((!(rest == 0 || rest == 1) || 3 * r2 >= r3 || x.n > 7) && r4 - r3 >= 3 && i != r2 &&
            (r3 > 3 || 4 * r2 < r3)) {
            return 0;
        }
    }
    return 1;
}

// Checks two strokes under the bar for being one filled stretch, as CheckStrokeSpread does above
// it. The analysis is not const because one case also sets the upper verdict.
int CheckLowerPair(BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const int ia = a.InkIn(x.bb - 1, x.s1 - x.w1 / 2, x.s2 + x.w2 / 2);
    const int ib = a.InkIn(x.bb - 2, x.s1 - x.w1 / 2, x.s2 + x.w2 / 2);
    const int d = ia - ib;
    if (d >= -1 && (d <= 5 || (d <= 8 && x.n <= 9))) {
        if (0.65 * x.R > a.RowInk(x.bb - 1) && 0.85 * ia > x.w1 + x.w2 - 2 &&
            (ia > 0.6 * a.RowInk(x.bb - 1) || x.c2 == 22)) {
            return 0;
        }
        if (d >= -2 && 0.8 * ib >= x.w1 + x.w2) {
            if (x.c2 == 24 && std::min(x.W, x.H) > 100) {
                // Replaces what JudgeUpperStrokes stored; calling the judges in the opposite order
                // would lose this value.
                a.upperVerdict = 2;
                return verdict;
            }
            return 0;
        }
    }
    if (((ia == ib || x.c2 <= 22) && x.s2 - x.s1 > 0.6 * x.W) || (ia == ib && x.c2 == 22 && x.n > 4)) return 0;
    // The strokes need a clear gap, more than 5 columns for W over 59 and more than W / 10 below
    // that (more than 4 for W = 40). c2 24 is exempt.
    if (x.s2 - x.s1 - x.w1 / 2 - x.w2 / 2 > (x.W > 59 ? 5 : x.W / 10) || x.c2 == 24) {
        return (x.c1 == 49 && x.c2 <= 22) ? 0 : verdict;
    }
    return 0;
}

// Searches under the bar for a detached mark near the middle, down to w * ratio rows below it. The
// mark is recognised by its lower end, a row with more than 3 ink pixels and a blank row one or
// two beneath.
int CheckLowerGap(const BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const double bound = x.bb - x.w * x.ratio;
    // Ink required around the middle grows with the bar but is capped: more than 3 pixels for n =
    // 5 and more than 6 for n = 10.
    const int need = std::min(x.n - 2, 6);
    for (int i = x.bb - 3; i > bound && i >= 0; --i) {
        if (a.RowInk(i) != 0) continue;
        int row = -1;
        if (a.RowInk(i + 1) > 3) {
            row = i + 1;
        } else if (i + 2 < x.bb - 3 && a.RowInk(i + 2) > 3) {
            row = i + 2;
        }
        if (row >= 0 && a.InkIn(row, x.iM - x.tol, x.iM + x.tol) > need) return 1;
    }
    if (verdict == 0 && x.c2 == 23 && x.c3 == 45) {
        for (int r = x.bb - 1; r > bound && r >= 0; --r) {
            if (a.RowInk(r) < x.W / 4 && a.InkIn(r, x.iM - x.tol, x.iM + x.tol) > 7) return 1;
        }
    }
    return verdict;
}

// Can raise a count of zero from what was measured: a run too wide to count (split at the middle
// for c2 24), no run at all with perhaps a detached mark, or a run the scan did not accept.
int LowerNoStroke(BarAnalysis& a, int verdict) {
    const BarJudgeNotation x(a);
    const int e1 = std::abs(x.s1 - x.iM);
    const bool off = e1 > x.g;
    const bool few = x.n < 4;
    const int iW = x.iR - x.iL;
    if (x.w1 > 0.4 * iW && x.w1 < 0.62 * iW && x.c2 == 23) return (e1 > 3 && x.s2 < 1) ? 0 : 1;
    if (iW / 2 < x.w1 && x.w1 < 0.95 * iW && x.c2 == 24 && x.bb >= 2) {
        const int reach = std::max(x.g, 2);
        for (int j = x.iM - reach; j <= x.iM + reach; ++j) {
            for (int r : {x.bb - 1, x.bb - 2}) {
                // Ink followed by two blank columns near the middle is the right edge of a left
                // stroke, so the wide run is really two strokes.
                if (a.Pixel(r, j) != 0 && a.Pixel(r, j + 1) == 0 && a.Pixel(r, j + 2) == 0) return 2;
            }
        }
        return 0;
    }
    // No run was measured. Four rows under the bar are required because the tests read down to bb
    // - 4.
    if (x.w1 == 0 && x.bb >= 4) {
        if ((x.c2 == 23 || (x.c2 == 22 && x.n >= 8)) && x.H <= 34) {
            const int r2 = a.RowInk(x.bb - 2);
            if (r2 >= 3 && r2 < x.W / 5 && (a.RowInk(x.bb - 3) == 0 || a.RowInk(x.bb - 4) == 0)) return 1;
            if (a.RowInk(x.bb - 1) == 0 || r2 == 0) {
                auto mark = [&](int r) {
                    return a.RowInk(r) >= 3 && a.RowInk(r) < x.W / 5 && a.InkIn(r, x.iM - 1, x.iM + 2) > 0;
                };
                if (mark(x.bb - 3) || mark(x.bb - 4)) return 1;
            }
        }
        if (x.T == 32 && x.n > 4) return CheckLowerGap(a, verdict);
        // For bars of up to three rows the mark may hang lower, from 3 to W / 10 rows down, which
        // needs W of at least 30. W = 50 searches rows bb - 3 to bb - 5.
        if (x.T == 32 && few && a.RowInk(x.bb - 1) == 0 && a.RowInk(x.bb - 2) == 0 && x.W / 10 >= 3) {
            for (int r = x.bb - 3; r >= x.bb - x.W / 10; --r) {
                if (a.RowInk(r) > 0 && a.RowInk(r) < x.W / 4 && a.ColumnInk(x.iM) > x.C / 2 && a.Pixel(r, x.iM) != 0) {
                    return 1;
                }
            }
        }
        return 0;
    }
    if (x.w1 >= 1 && (few || x.bb < 2)) {
        const int h = x.w1 / 2;
        const bool leftInk = a.Pixel(x.bb - 1, x.s1 - h - 1) != 0 && a.Pixel(x.bb - 1, x.s1 - h) != 0;
        const bool rightInk = a.Pixel(x.bb - 1, x.s1 + h) != 0 && a.Pixel(x.bb - 1, x.s1 + h + 1) != 0;
        // With a thin bar the run counts only if it is centred and the row under the bar does not
        // carry its ink on past either edge.
        return (x.c2 == 23 && few && !off && x.bb >= 1 && !leftInk && !rightInk) ? 1 : 0;
    }
    if (x.w1 >= 1 && x.n >= 4 && x.bb >= 2) {
        if (e1 <= 2 * x.g && x.c2 == 23 && a.RowInk(x.bb - 3) >= x.tol && a.RowInk(x.bb - 2) >= x.tol) return 1;
        if (!off && x.w1 == 4) {
            const int row = a.RowInk(x.bb - 2) >= a.RowInk(x.bb - 1) ? x.bb - 2 : x.bb - 1;
            if (a.InkIn(row, x.s1 - 3, x.s1 + 3) >= 3 && (x.c2 > 22 || a.RowInk(x.bb - 2) <= 16)) return 1;
        }
        return 0;
    }
    // Reached with w1 == 0 and fewer than four rows under the bar, where there is too little room
    // to look for a mark.
    return verdict;
}

}  // namespace

// Stores a result from 0 to 2 in a.upperVerdict. T 31 is settled here on its own; other types go
// to the helper for their count.
void JudgeUpperStrokes(BarAnalysis& a) {
    const BarJudgeNotation x(a);
    const int count = a.runs.strokeCount;
    int verdict = count;
    const int d1 = x.s1 - x.iM;
    const bool off = std::abs(d1) > x.g;
    const bool near = std::abs(d1) < 2 * x.g;
    const bool thin = x.n < 3;
    const bool top = x.bt + 3 >= x.H;
    if (x.T == 31) {
        if (count == 1) {
            if (off) {
                verdict = (x.c2 == 20 && near && std::max(x.W, x.H) < 100) ? 1 : 0;
            } else if (x.c2 == 22 && !((3 * x.n >= x.w1 || thin) && a.RowInk(x.bt) >= x.s1 + x.w1 / 2)) {
                verdict = 0;
            }
        } else if (count == 0) {
            const int up2 = a.RowInk(x.bt + 2);
            if (x.c2 == 20 && x.tol < x.w1) {
                verdict = 1;
            } else if (x.c2 == 20 && x.w1 == 0 && x.n == 2 && !top && up2 > 0 && up2 <= x.tol &&
                       a.ColumnInk(x.bt + 3) >= x.tol && a.RowInk(x.bt + 3) != 0) {
                verdict = 1;
            } else {
                verdict = (x.n == 2 && 2 * x.tol < x.w1 && std::abs(d1) <= 3) ? 1 : 0;
            }
        } else {
            verdict = (off && (x.c2 != 20 || !near)) ? 0 : 2;
        }
        a.upperVerdict = verdict;
        return;
    }
    if (count == 1) {
        verdict = UpperOneStroke(a, verdict);
    } else if (count >= 2) {
        verdict = UpperManyStrokes(a, count, verdict);
    } else {
        verdict = UpperNoStroke(a, verdict);
    }
    // Last chance for a stroke the helpers turned down: a column in the middle fifth with at least
    // half of C in ink restores one. W = 50 tries columns 20 to 29.
    if (x.T == 22 && x.c1 == 40 && x.c2 == 20 && verdict == 0 && x.W < 1.8 * x.H) {
        for (int c = 2 * x.W / 5; c < 3 * x.W / 5; ++c) {
            if (a.ColumnInk(c) >= x.C / 2) {
                verdict = 1;
                break;
            }
        }
    }
    a.upperVerdict = verdict;
}

// Needs upperVerdict to be set already and a.runs to hold the strokes under the bar. needLower
// widens the allowed offset from the middle to just under 2 * g for a single stroke with c2 23,
// and has no other effect.
void JudgeLowerStrokes(BarAnalysis& a, bool needLower) {
    const BarJudgeNotation x(a);
    const int count = a.lowerCount;
    int verdict = count;
    const int e1 = std::abs(x.s1 - x.iM), e2 = std::abs(x.s2 - x.iM);
    const bool off = e1 > x.g;
    const bool heavy = x.C > 0.7 * x.H;
    const bool few = x.n < 4;
    const int iW = x.iR - x.iL;
    const int D1 = std::abs(x.s1 - x.K), D2 = std::abs(x.s2 - x.K);
    const int m12 = (x.s1 + x.s2) / 2;
    const int dm = std::abs(m12 - x.iM);
    const int g10 = std::min(x.g, 10);
    if (x.T == 31) {
        if (count == 2) {
            verdict = (x.c2 == 23 &&
                       ((e1 < x.g && a.ColumnInk(x.s2) < a.ColumnInk(x.s1)) || (e2 < x.g && x.w1 < a.ColumnInk(x.s2))))
                          ? 1
                          : 0;
        } else if (count == 1) {
            verdict = off ? 0 : 1;
        } else {
            verdict = 0;
        }
    } else if (count == 1 && (off || (x.w1 == x.tol && e1 == x.g))) {
        if ((needLower && x.c2 == 23 && e1 < 2 * x.g) || (x.T == 22 && x.c2 == 23 && (D1 < x.g || D2 < x.g))) {
            verdict = 1;
        } else if (x.iM < x.K) {
            if ((x.bt - x.bb) / 2 >= x.w1 || D1 > x.g || !(x.c2 == 23 || (x.c2 == 22 && x.W > 30 && heavy))) {
                verdict = 0;
            } else {
                verdict =
                    (JudgeCodeIsOneOf(x.c3, {40, 41, 43, 47}) && std::abs(x.s1 + x.w1 / 2 - x.W) > x.W / 10) ? 1 : 0;
            }
        } else {
            verdict = 0;
        }
    } else if (count == 1) {
        const int r2 = a.RowInk(x.bb - 2), r3 = a.RowInk(x.bb - 3);
        // bb > 3 protects the reads down to bb - 4 in CheckLowerJoin.
        if (x.T == 32 && x.c3 == 47 && x.bb > 3 && a.RowInk(x.bb + 1) - a.RowInk(x.bb) < x.W / 5 &&
            (r3 - r2 > 2 || r2 < 3 || (r2 - r3 > 2 && r2 > x.W / 4))) {
            verdict = CheckLowerJoin(a, verdict);
        } else if (2 * x.n >= x.w1 || few || x.bb < 2 ||
                   ((x.n < 10 || x.c2 > 22) && a.Pixel(x.bb - 1, x.s1 + 1) != 0 && a.Pixel(x.bb - 2, x.s1 + 1) != 0)) {
            // For c2 up to 22 the stroke is lost if the bar is at least as thick as it is wide and
            // the ink falls away steeply. With w1 = 8 that means a drop of more than 16 into the
            // first row and more than 14 into the second.
            if (x.c2 > 22 || 2 * x.w1 >= a.RowInk(x.bb) - a.RowInk(x.bb - 1) ||
                7 * x.w1 / 4 >= a.RowInk(x.bb - 1) - r2 || x.n < x.w1) {
                if (x.T == 32 && x.c2 != 23 && x.w1 <= 4 && !few) {
                    const int lo = x.s1 - x.w1 / 2 - 2, hi = x.s1 + x.w1 / 2 + 2;
                    verdict = (a.InkIn(x.bb - 1, lo, hi) >= 3 || a.InkIn(x.bb - 2, lo, hi) >= 3) ? 1 : 0;
                } else {
                    verdict = 1;
                }
            } else {
                verdict = 0;
            }
        } else {
            verdict = 0;
        }
    } else if (count == 2) {
        if (dm < g10) {
            if (x.T == 32 && x.s2 - x.s1 > 0.75 * iW) {
                verdict = ((x.c1 == 47 && (x.c3 == 47 || (x.c2 == 24 && x.c3 == 40))) ||
                           (x.c1 != 47 && x.c3 == 47 && x.c2 == 24))
                              ? 2
                              : 0;
            } else if (!(x.w1 > 1.7 * x.w2 || x.w2 > 1.7 * x.w1)) {
                const int r2 = a.RowInk(x.bb - 2);
                // The first test amounts to bb <= 12: 0.67 * 12 is 8.04, over 8, but 0.67 * 13 is
                // 8.71, under 9.
                if (0.67 * x.bb > x.bb - 4 && 0.85 * r2 > x.w1 + x.w2) {
                    verdict = 0;
                } else if (x.H / 4 > x.bb - x.w * x.ratio && x.c3 == 44) {
                    verdict = 0;
                } else if (x.bb > 5 && std::min(x.W, x.H) <= 99 &&
                           x.w1 + x.w2 < 0.85 * std::min({a.RowInk(x.bb - 6), r2, a.RowInk(x.bb - 4)})) {
                    verdict = 0;
                } else if (x.c2 == 22 && x.c3 == 45) {
                    verdict = 0;
                } else if (x.T == 22 && x.c2 == 23 && x.R / 3 < std::abs(a.ColumnInk(x.s2) - a.ColumnInk(x.s1)) &&
                           (D1 < x.g || D2 < x.g)) {
                    // One stroke lies near K and the two differ greatly in column ink, so just one
                    // belongs to the bar.
                    verdict = 1;
                } else if (x.c3 == 47 && x.bb >= 2) {
                    verdict = CheckLowerPair(a, verdict);
                } else {
                    verdict = (JudgeCodeIsOneOf(x.c1, {42, 43, 47}) && x.c3 == 43 && x.G >= 3) ? 0 : 2;
                }
            } else {
                verdict = 0;
            }
        } else if (x.T == 32 && x.c2 == 24 && x.c3 == 41 && e1 < x.g) {
            verdict = 2;
        } else if (x.T == 22 && x.c2 == 24 && x.bb > (x.H + 3) / 4) {
            verdict = 2;
        } else if (e1 >= x.g && e2 >= x.g) {
            if (x.c2 != 23 && !(x.c2 == 22 && x.W > 30 && heavy)) {
                verdict = 0;
            } else if (x.c2 == 23 && (e1 < x.g + 2 || e2 < x.g + 2)) {
                verdict = 1;
            } else if ((D1 > x.g && D2 > x.g) || !JudgeCodeIsOneOf(x.c3, {40, 41, 43, 47}) || x.iM >= x.K) {
                verdict = 0;
            } else {
                verdict = 1;
            }
        } else {
            // At least one of the two is closer than g to the middle; that one counts and the
            // other does not.
            verdict = 1;
        }
    } else if (count == 0) {
        verdict = LowerNoStroke(a, verdict);
    } else if (count == 3) {
        if (x.c3 != 45 || e2 > x.g) {
            const int e3 = std::abs(x.s3 - x.iM);
            if (x.c2 == 23 && (!off || e2 <= x.g || e3 <= x.g)) {
                // A third reading depends on the other side: one lower stroke is accepted only if
                // none was accepted over the bar.
                verdict = a.upperVerdict == 0 ? 1 : 0;
            } else if ((dm > g10 || std::abs(x.w1 - x.w2) > 3) &&
                       (std::abs((x.s2 + x.s3) / 2 - x.iM) > g10 || std::abs(x.w3 - x.w2) > 3) &&
                       (std::abs((x.s1 + x.s3) / 2 - x.iM) > g10 || std::abs(x.w1 - x.w3) > 3)) {
                verdict = 0;
            } else if (x.w1 + x.w2 + x.w3 >= 0.8 * iW && iW >= 3 * x.W / 5) {
                verdict = 0;
            } else {
                verdict = 2;
            }
        } else {
            verdict = 1;
        }
    } else {
        // More than three runs under the bar are not taken for strokes.
        verdict = 0;
    }
    a.lowerVerdict = verdict;
}

}  // namespace engine::korean::hangul
