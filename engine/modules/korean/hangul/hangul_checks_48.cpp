// Component checks between 40, 46, 48 and 49: a lower ink edge that rises
// column by column, a left ink edge that jumps right, and a heavy row clearly
// heavier than the rows above it followed by long ink runs.
#include <algorithm>
#include <cstdlib>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

namespace {

// Layout 33: the lower ink edge above lowerTop, column by column going left
// from the stem; rises and drops against the previous column.
void RiseCountType33(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H;
    const SyllableMeasures& s = *a.measures;
    const int r0 = s.lowerTop;
    if (a.rowInk.At(r0 + 1) >= W / 2) return;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    int rises = 0, drops = 0, previous = H;
    // previous starts as H, so an edge found in the first column counts as a drop. A column
    // without an edge sets previous to r0, and the next edge found then counts as a rise.
    for (int x = s.stemLeft - W / 10; x > 0; --x) {
        int d = r0;
        for (int y = r0; y < (r0 + H) / 2; ++y) {
            // While nothing has been counted and c3() is 47, ink on row r0 itself does not rule
            // out an edge there. The search then stops at r0 and ignores edges higher up.
            const bool firstRowFree = y == r0 && a.c3() == 47 && rises == 0 && drops == 0;
            if ((P(y, x) == 0 || firstRowFree) && P(y + 1, x) == 1 && P(y + 2, x) == 1) {
                d = y;
                break;
            }
        }
        if (d != r0 && d < previous) ++drops;
        if (d > previous) ++rises;
        previous = d;
        if (x < W / 2 && drops > 7) break;
    }
    // Few rises mean 40: up to 2 when W is above 20, otherwise at most 1. More rises write
    // nothing.
    if ((rises <= 2 && W > 20) || (rises < 2 && W <= 20)) a.Write(40);
}

// Layout 21 with two stems: the lower edge of the ink left of the second stem.
void RiseCountType21(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H, c0 = a.measures->stem2Left;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    int n = H, rises = 0, drops = 0, same = 0, changes = 0, total = 0;
    int lastDiff = 0, firstRise = 0, lastRise = 0;
    for (int c = c0 - 1; c >= 1; --c) {
        int l = -1;
        // The column next to the stem is not searched; it takes the carried value H, so the first
        // edge found to its left is a drop.
        if (c != c0 - 1) {
            for (int r = 0; r < H - 2; ++r) {
                if (P(r, c) == 0 && P(r + 1, c) == 1 && P(r + 2, c) == 1) {
                    l = r;
                    break;
                }
            }
        }
        if (l >= 0 && l > n) {
            // A step of more than 6 rows is taken as a different stroke, and the count of rises
            // starts again.
            if (l - n > 6) {
                rises = 0;
            } else {
                if (rises >= 1) changes += std::abs((l - n) - lastDiff);
                lastDiff = l - n;
                if (rises == 0) firstRise = c;
                lastRise = c;
                total += l - n;
                ++rises;
            }
        } else if (l >= 0 && l < n) {
            ++drops;
        } else {
            // A column without an edge carries the previous one on, so a gap is neither a rise nor
            // a drop.
            l = n;
            if (a.columnInk.At(c) >= 2 * a.columnInk.At(c0) / 3) ++same;
        }
        if (drops > 7) break;
        n = l;
    }
    // With W = 25 fewer than 2 rises are few, and from W = 40 on fewer than 3.
    const int few = W > 39 ? 3 : W / 10;
    if (rises < few && (same < 2 || a.c1() == 40)) {
        a.Write(40);
    } else if (firstRise - lastRise + 1 == rises && 1.5 * rises > total && rises - 1 < changes) {
        a.Write(40);
    } else if (rises == 0 && same > 3) {
        a.Write(40);
    } else {
        a.Write(48);
    }
}

// A jump row: a heavy row clearly heavier than one of the three rows above
// it and heavier than the best so far. The search keeps the state between
// rows.
struct JumpRowSearch {
    // The caller supplies the row to beat, which must be a valid row because Test reads its ink at
    // once.
    int best;
    int r = -1;
    bool Test(const ComponentCheckArgs& a, int y) {
        const InkArray& ink = a.rowInk;
        const int v = ink.At(y);
        // best moves only on a jump, so a heavier row without one does not raise the mark for the
        // rows tested after it.
        if (v < 2 * a.maxRowInk / 3 || v <= ink.At(best)) return false;
        for (int k = 1; k <= 3 && y + k < a.H; ++k) {
            // The nearest light row above is tried first. With v = 70, an ink of 49 is a jump and
            // 60 is not.
            if (v > 1.4 * ink.At(y + k)) {
                best = y;
                r = y + k;
                return true;
            }
        }
        return false;
    }
};

// The leading ink run of row t (runs left of the middle are dropped): its
// length and first column; weak when short for the jump row or starting
// right of the middle.
struct RowRun {
    int length = 0;
    int first = 0;
};
RowRun MeasureRowRun(const ComponentCheckArgs& a, int t) {
    const int W = a.W;
    auto P = [&](int c) { return PixelAtOffset(a.image, t, c); };
    RowRun run;
    for (int x = 0; x < W; ++x) {
        // A run needs two inked pixels to begin, and a single blank inside it does not end it but
        // adds nothing to length.
        if (P(x) == 1 && (run.length > 0 || P(x + 1) == 1)) {
            if (run.length == 0) run.first = x;
            ++run.length;
        } else if (run.length > 0 && P(x) == 0 && P(x + 1) == 0) {
            // For W = 40, a run followed by blanks from column 11 is dropped and the search goes
            // on, while one followed by blanks from column 25 is kept.
            if (x >= W / 2) break;
            run.length = 0;
        }
    }
    return run;
}
bool WeakRow(const ComponentCheckArgs& a, const RowRun& run, int bestInk) {
    const int W = a.W;
    // For W = 50, a run starting after column 25 is weak; when c1() is 49 already, columns 26 to
    // 29 are still accepted.
    return run.length < 3 || run.length < bestInk / 9 ||
           (run.first > W / 2 && (a.c1() != 49 || run.first >= 3 * W / 5));
}

}  // namespace

// The stem count is part of the choice, since each counter begins its walk at the stem it expects.
// Other combinations write nothing.
void Check48ByRiseCount(const ComponentCheckArgs& a) {
    const int T = a.T();
    const SyllableMeasures& s = *a.measures;
    if (T == 33 && s.stemCount == 1) {
        RiseCountType33(a);
    } else if (T == 21 && s.stemCount == 2 && a.c2() != 7) {
        RiseCountType21(a);
    }
}

// Walks down every second row and follows the leftmost ink column. When that edge jumps right
// under a wide band of ink, the jump counts; without a jump the result is 46, and with one a c1()
// of 46 becomes 48. Any other c1() is kept.
void Check48ByLeftEdgeJump(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H, c1 = a.c1();
    const SyllableMeasures& s = *a.measures;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    int xlim = 0, d = 0, wMin = 0, b = 0;
    if (T == 21 || T == 33) {
        xlim = a.c2() > 4 ? s.stem2Left : s.stemLeft;
        if (xlim < 1) xlim = W;
        d = 9 * (H + s.lowerTop) / 20;
        wMin = (W + 2) / 3;
        b = W / 4;
    } else if (T == 32) {
        xlim = W;
        d = (s.barTop + H) / 2;
        wMin = W / 2;
        b = W / 3;
    } else {
        return;
    }
    const int jump = W < 40 ? 2 : W / 20;
    const int gapsMax = W < 40 ? W / 10 : 3;
    if (d >= H) return;
    int f = -1, lefts = 0, pos = -1;
    bool jumped = false;
    for (int i = H - 1; i >= d; i -= 2) {
        pos = -1;
        for (int x = 0; x <= 3 * W / 5; ++x) {
            if ((x == 0 || P(i, x) == 1) && P(i, x + 1) == 1) {
                pos = x;
                break;
            }
        }
        // f is the leftmost edge so far and -1 until one is accepted. For W = 100 the edge must
        // move more than 5 columns right of it.
        if (f >= 0 && pos - f > jump) {
            // The width of the ink band above the row.
            int l = 0, gaps = 0;
            for (int m = 0; m < xlim; ++m) {
                bool ink = false;
                for (int k = 2; k <= 6 && !ink; ++k) {
                    // Higher rows are consulted with care: the fifth only while there are fewer
                    // than three gaps, and the sixth only when H is over 100.
                    if ((k == 5 && gaps >= 3) || (k == 6 && H <= 100) || i + k >= H) continue;
                    ink = P(i + k, m) == 1;
                }
                if (ink) {
                    ++l;
                } else if (l == 0) {
                    // The band has to begin left of the present edge; otherwise nothing overhangs
                    // this row.
                    if (m >= pos) break;
                } else {
                    if (gaps >= gapsMax) break;
                    ++gaps;
                    if (gaps > 1 && xlim - m < 4) break;
                }
            }
            if (wMin < l && l < xlim) {
                bool holds = true;
                if (c1 == 46 && l - wMin <= 2) {
                    int m2 = 0, gaps2 = 0;
                    for (int x = 0; x < W; ++x) {
                        if (P(i, x) == 1) {
                            ++m2;
                        } else if (m2 > 0) {
                            if (gaps2 >= gapsMax) break;
                            ++gaps2;
                        }
                    }
                    // A band only just wide enough must also be clearly wider than the ink of row
                    // i: for l = 30, m2 may be at most 17.
                    holds = l - m2 > 0.4 * l;
                }
                if (holds) {
                    jumped = true;
                    break;
                }
            }
        }
        if (f >= 0 && pos - f < -1) {
            // Five moves to the left are tolerated. The sixth ends the walk without a jump, which
            // leads to 46.
            if (lefts > 4) break;
            ++lefts;
        }
        // A first edge right of b is not accepted and the walk goes on. Later, only an edge
        // further left replaces f. A blank row ends the check without a write once f is above 0.
        if ((pos >= f || pos < 0) && (pos > b || f != -1 || pos < 0)) {
            if (f > 0 && pos < 0) return;
        } else {
            f = pos;
        }
        if (i - 2 < d) break;
    }
    if (pos < 0) return;
    if (!jumped) {
        a.Write(46);
    } else if (c1 == 46) {
        a.Write(48);
    }
}

// Looks for a jump row from lowerTop down, then measures the leading run in the rows between the
// light row above it and lowerTop. Two rows that are not weak give 49, otherwise 48. Without a
// jump nothing is written.
void Check48ByLowerJumpRow(const ComponentCheckArgs& a) {
    const int lowerTop = a.measures->lowerTop;
    if (lowerTop < 1) return;
    JumpRowSearch search{a.H - 1};
    for (int y = lowerTop; y >= 1; --y) search.Test(a, y);
    if (search.r < 1) return;
    const int bestInk = a.rowInk.At(search.best);
    // The light row can lie at or above lowerTop, because Test looks three rows up. No row is left
    // to measure then, and the result is 48.
    if (search.r < lowerTop) {
        int strong = 0;
        for (int t = search.r; t < lowerTop; ++t) {
            if (WeakRow(a, MeasureRowRun(a, t), bestInk)) {
                a.Write(48);
            } else if (++strong == 2) {
                a.Write(49);
                return;
            }
        }
    }
    a.Write(48);
}

// Does the same near the top edge, searching only the upper three tenths: for H = 100, rows 98
// down to 70. The two strong rows need not be adjacent.
void JumpRowUpper(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H;
    const SyllableMeasures& s = *a.measures;
    JumpRowSearch search{H - 1};
    for (int y = H - 2; y > 7 * H / 10 - 1; --y) search.Test(a, y);
    if (search.r < 0) {
        // Without a jump, a top row that is itself heavy still gives 48; a light one leaves the
        // code alone.
        if (a.rowInk.At(H - 1) > 3 * W / 5) a.Write(48);
        return;
    }
    const int bestInk = a.rowInk.At(search.best);
    int strong = 0;
    RowRun last;
    for (int t = search.r; t <= H - 1; ++t) {
        last = MeasureRowRun(a, t);
        // With a thick bar and a large shape, a run of 10 or more is accepted wherever it starts.
        const bool never = T == 32 && H >= 101 && s.barTop - s.barBottom >= 11 && last.length >= 10;
        if (!never && WeakRow(a, last, bestInk)) {
            a.Write(48);
        } else if (++strong == 2) {
            a.Write(49);
            return;
        }
    }
    // When only the top row lies above the jump, two strong rows are impossible, so one is enough
    // if c1() is 49 already. With 20 ink in the row, a run of 8 and bestInk = 40, 20 / 8 is 2 and
    // 8 is below 20, which gives 49.
    if (search.r == H - 1 && strong == 1 && a.c1() == 49 && last.length > 0 && a.rowInk.At(H - 1) / last.length <= 2 &&
        last.length < bestInk / 2) {
        a.Write(49);
    } else {
        a.Write(48);
    }
}

// Searches the upper part for its own jump row, with a stricter ratio, then reads the rows above
// it only up to the stem column jc. Two marked rows give 49 and an unmarked one writes 48. A
// single marked row with no unmarked one writes nothing.
void JumpRowType21(const ComponentCheckArgs& a) {
    const int W = a.W, H = a.H, c2 = a.c2();
    const SyllableMeasures& s = *a.measures;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const InkArray& ink = a.rowInk;
    const int f = c2 > 4 ? s.stem2Left : s.stemLeft;
    const double ratio = c2 > 4 || W < 27 ? 1.5 : 1.85;
    int h = 5 * W / 7;
    if ((W < 40 || (W <= 44 && c2 <= 4)) && (W - s.stemLeft < W / 5 || c2 < 2 || c2 > 4)) h = 3 * W / 5;
    int best = 0, B = 0, E = 0, prevE = f;
    for (int r = H - 2; r >= 3 * H / 5; --r) {
        const int v = ink.At(r);
        if (v < h || v <= ink.At(best) + (W > 29 ? 1 : 0)) continue;
        for (int x = 0; x < f; ++x) {
            if (P(r, x) == 0 && P(r, x + 1) == 1 && P(r, x + 2) == 1) {
                E = x;
                break;
            }
        }
        for (int j = 1; j <= 2 && r + j < H; ++j) {
            // The ink of a new candidate may not start further right than that of the candidate
            // before it, so a shorter bar does not take over.
            if (v >= ratio * ink.At(r + j) && prevE >= E) {
                B = r + j;
                best = r;
                break;
            }
        }
        prevE = E;
    }
    if (!(0 < B && B < H && a.maxColumnIndex >= W / 2)) return;
    int jc = -1;
    for (int c = W / 2; c <= a.maxColumnIndex; ++c) {
        if (a.columnInk.At(c) > H / 2) {
            jc = c;
            break;
        }
    }
    if (jc < 0) return;
    const int end = std::min(B + H / 6, H - 1);
    // The reference row lies a little below the light row, on the bar side: for H = 100 it is B -
    // 4.
    const int a2 = H < 50 ? B - 2 : B - H / 25;
    const bool oneStem = s.stemCount < 2 && a2 > 0;
    int l = 0;
    for (int k = B; k <= end; ++k) {
        int F = 0, start = 0;
        for (int x = 0; x < jc; ++x) {
            if (P(k, x) == 1) {
                if (F == 0) start = x;
                // Blanks end the run only when they reach about as far as the run is long. With
                // start 10 and 4 inked pixels, ink that resumes by column 18 still belongs to it.
                // A single pixel is dropped.
                ++F;
            } else if (P(k, x + 1) == 0 && x > start + 2 * F) {
                if (F > 1) break;
                F = 0;
            }
        }
        const int base = ink.At(a2);
        // The demand rises with the distance from the bar: for a base of 64, the first five rows
        // need 8 pixels and later ones 12.
        const bool big = k < B + 5 ? F >= base / 8 : F >= base / 5;
        // A run that begins in the left fifth must be longer than W / 6.
        const bool placed = start <= 2 * W / 5 && (start > W / 5 || F > W / 6);
        const bool marked = (oneStem && big && placed) ||
                            (oneStem && !big && l == 1 && a.c1() == 49 && W <= 29 && F >= 2 && placed) ||
                            (s.stemCount == 2 && a2 > 0 && big && start < s.stem2Left / 2 &&
                             (start >= W / 5 || F >= (W < 42 ? 5 : W / 7)));
        if (!marked) {
            a.Write(48);
        } else if (l == 0) {
            l = 1;
        } else {
            a.Write(49);
            return;
        }
    }
}

// Handles layouts with a stem at the side: finds the heavy row u and the light row vr above it,
// measures the extent of u, then requires enough rows above with a run of fitting length and place
// for 49. Failing rows write 48 but do not reset the count j.
void JumpRowBesideStem(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H, c2 = a.c2();
    const SyllableMeasures& s = *a.measures;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const InkArray& ink = a.rowInk;
    const int d = a.maxColumnIndex - W / 10;
    int low = 2 * H / 3, xcol = 0;
    if (T == 33) {
        if (1.3 * W > H) low = (H + s.lowerTop) / 2;
        if (c2 > 4) {
            // A stem position below 1 is treated as not found, and the limit is taken from the
            // heaviest column instead.
            xcol = s.stem2Left < 1 ? d : s.stem2Left - 1;
        } else {
            xcol = s.stemLeft < 1 ? d : s.stemLeft - 1;
        }
    } else {
        xcol = a.maxColumnIndex <= W / 2 ? 4 * W / 5 : d;
    }
    const int thr = 2 * a.maxRowInk / 3;
    int best = H - 1, minB = W, u = H - 1, vr = H - 1, B = 0;
    bool found = false;
    if (H - 2 >= low) {
        for (int i = H - 2; i >= low; --i) {
            const int v = ink.At(i);
            // Before a jump is found, a row no heavier than best is still tested if best has at
            // least 6 more ink than the row below it.
            if (v >= thr && !(ink.At(best) >= v && (found || ink.At(best) - ink.At(best - 1) < 6))) {
                for (int x = 0; x < W - 2; ++x) {
                    if ((x == 0 || P(i, x) == 0) && P(i, x + 1) == 1 && P(i, x + 2) == 1) {
                        B = x;
                        break;
                    }
                }
                for (int k = 1; k <= 3 && i + k < H; ++k) {
                    if (v > 1.4 * ink.At(i + k) && minB >= B) {
                        // A later jump row replaces the first only when it is close: for H = 98,
                        // at most 20 rows further down.
                        if (!found || (H + 2) / 5 >= u - i) {
                            minB = B;
                            u = i;
                            vr = i + k;
                            found = true;
                        }
                        break;
                    }
                }
            }
            // Unlike in JumpRowSearch, any heavier row moves best, whether or not it has a jump.
            if (ink.At(best) < v) best = i;
        }
    }
    if (!found) {
        if (H > 99) return;
        int j = 0;
        for (int x = 0; x < W - 3; ++x) {
            if (P(H - 1, x) == 1) {
                ++j;
            } else if (j > 0 && P(H - 1, x + 1) == 0 && P(H - 1, x + 2) == 0) {
                break;
            }
        }
        // Without a jump, a first top run of moderate length keeps the code: for W = 60 that is 6
        // to 15 pixels.
        if (!((W < 36 ? 2 : W / 12) < j && j <= W / 4)) a.Write(48);
        return;
    }
    // The heavy row's ink: its first thick start S and the end I of its last
    // run left of the stem.
    int S = 0, Cx = 0;
    bool haveS = false;
    for (int x = 0; x < xcol; ++x) {
        if (!haveS && P(u, x) == 1 && P(u, x + 1) == 1 && P(u, x + 2) == 1) {
            S = x;
            haveS = true;
        }
        if (P(u, x) == 1 && P(u, x + 1) == 0 && P(u, x + 2) == 0 && P(u, x + 3) == 0) Cx = x;
    }
    const int I = Cx == 0 ? xcol : Cx;
    int xr = -1;
    if (xcol >= W / 2) {
        for (int c = W / 2; c <= xcol; ++c) {
            if (a.columnInk.At(c) > H / 2) {
                xr = c;
                break;
            }
        }
    }
    if (xr < 0) xr = std::max(d, 5 * W / 8);
    const int m = ink.At(u);
    // The shortest run accepted depends on the heavy row: 31 ink or less asks for 3, 40 for 5, and
    // 56 or more for 6.
    const int mn = m <= 31 ? 3 : (m < 56 ? m / 8 : 6);
    const int enough = H / 50 + 1;
    int j = 0;
    for (int y = vr; y <= H - 1; ++y) {
        int k = 0, F = 0;
        for (int x = 0; x < xr; ++x) {
            if (P(y, x) == 1) {
                if (k == 0) F = x;
                ++k;
            } else if (P(y, x + 1) == 0) {
                if (k > 2 && x > W / 5) break;
                k = 0;
            }
        }
        // A run over four fifths of the heavy row's extent is another bar and not a short stroke.
        // With S = 10 and I = 60 the limit is 40.
        const bool wide = 4 * (I - S) / 5 < k;
        if (k < mn) {
            const bool tested = a.c1() == 49 && k >= 2 && !wide && ((j == 2 && W > 50) || (j == 1 && W < 30));
            if (!tested) {
                a.Write(48);
                continue;
            }
        } else if (wide) {
            a.Write(48);
            continue;
        }
        // The run must start between S and the middle of the heavy row, and a longer one must
        // reach past the middle unless the layout is 31.
        if ((S + I) / 2 < F || ((B + I + 2) / 2 >= F + k - 1 && k >= 5 && T != 31) || F < S) {
            a.Write(48);
        } else if (F >= W / 5 || k > W / 6) {
            // For H = 100, enough is 3, so the fourth fitting row gives 49. The third is
            // sufficient when it is the top row, since no further row can follow.
            if (j >= enough) {
                a.Write(49);
                return;
            }
            ++j;
            if (y == H - 1 && j >= enough) {
                a.Write(49);
                return;
            }
        } else {
            a.Write(48);
        }
    }
}

// Each layout has its own search, because the stem or bar limits different rows and columns; other
// layouts are not changed.
void Check49ByJumpRow(const ComponentCheckArgs& a) {
    const int T = a.T();
    if (T == 21) {
        JumpRowType21(a);
    } else if (T == 22 || T == 32) {
        JumpRowUpper(a);
    } else if (T == 31 || T == 33) {
        JumpRowBesideStem(a);
    }
}

}  // namespace engine::korean::hangul
