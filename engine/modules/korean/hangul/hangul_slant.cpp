// The slant measures between 44 (ㅁ) and 47 (ㅇ): a round or slanted stroke
// makes the ink's extent grow step by step from one column (or row) to the
// next, a straight one keeps it flat.
#include <algorithm>
#include <cstdlib>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

namespace {

// Asks for two inked pixels after a blank one, so a speck one pixel wide does not start a run. The
// run begins at x + 1; in RunEnd below, its last pixel is likewise at x + 1.
bool InkStart(const PixelView& image, int r, int x) {
    return PixelAtOffset(image, r, x) == 0 && PixelAtOffset(image, r, x + 1) == 1 &&
           PixelAtOffset(image, r, x + 2) == 1;
}

bool RunEnd(const PixelView& image, int r, int x) {
    return PixelAtOffset(image, r, x) == 1 && PixelAtOffset(image, r, x + 1) == 1 &&
           PixelAtOffset(image, r, x + 2) == 0;
}

}  // namespace

// Walks the columns from the left towards the stem and compares each vertical extent with the last
// accepted one. Enough growing columns set the flag and enough level ones clear it; if neither
// happens, the caller's value stands.
void SlantBesideStems(const ComponentCheckArgs& a, bool* slant) {
    const int W = a.W, H = a.H;
    const SyllableMeasures& s = *a.measures;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    // The number of columns needed for a verdict rises with the width: 3 below 30 columns, 5 at
    // 60.
    const int K = W / 30 + 3;
    int end = 0;
    if (a.c2() < 5 || s.stem2Left < 1) {
        // Stops well before the stem, at two thirds of the way to it, so the stem's own ink does
        // not pass for growth. Without a stem a third of the width is used.
        end = s.stemLeft <= 0 ? W / 3 : 2 * s.stemLeft / 3;
    } else {
        end = s.stem2Left / 2;
    }
    int start = -1, cmax = 0;
    if (W > 3) {
        for (int c = 0; c < W / 4; ++c) {
            // Skips thin ink at the left edge. If no column in the first quarter holds more than a
            // fifth of the height, start stays negative and becomes 0 below.
            if (start < 0 && a.columnInk.At(c) > H / 5) start = c;
            cmax = std::max(cmax, a.columnInk.At(c));
        }
    }
    start = std::max(start, 0);
    int ref = 0, prevTop = 0, prevL = H, grow = 0, flat = 0, moves = 0;
    for (int x = start; x < end; ++x) {
        // The column's extent: bottom l of its lowest run, top m of its highest.
        int l = H, m = 0;
        bool haveBottom = false;
        for (int k = 0; k <= H - 3; ++k) {
            if (!haveBottom && (k == 0 || P(k, x) == 0) && P(k + 1, x) == 1 && P(k + 2, x) == 1) {
                haveBottom = true;
                // An end pixel counts if a neighbouring column has ink in the same row. Otherwise
                // it is taken for a stray tip and the run starts one row further in.
                l = P(k + 1, x + 1) == 1 || P(k + 1, x - 1) == 1 ? k + 1 : k + 2;
            }
            if (k > m && P(k, x) == 1 && P(k + 1, x) == 1 && (P(k + 2, x) == 0 || k == H - 3)) {
                if (k == H - 3 && P(H - 1, x) == 1) {
                    m = H - 1;
                } else {
                    m = P(k + 1, x + 1) == 1 || P(k + 1, x - 1) == 1 ? k + 1 : k;
                }
            }
        }
        const int ext = m - l, dlt = ext - ref;
        // Growth needs a larger extent and a higher top, and also a lower bottom unless the gain
        // is at least 3 rows. Everything else is level, shrinking or one-sided.
        if (dlt < 1 || m <= prevTop || (prevL <= l && dlt < 3)) {
            if (grow >= 1 && dlt >= -2 && dlt <= 0) {
                // The first level column counts as two because the column it equals belongs to the
                // level stretch as well.
                flat = flat == 0 ? 2 : flat + 1;
                if (flat >= K && grow < K) *slant = false;
            } else if (dlt < 1) {
                if (grow > 0 && dlt < -2) break;
            } else {
                // The extent grew at one end alone. This is not evidence of a curve by itself, but
                // the tests after the loop use the count for narrow parts.
                ++moves;
                ref = ext;
            }
        } else {
            // If the first growing column already reaches near the top or bottom and the ink is
            // heavy, it is the upright side of a box, and the walk ends before any growth is
            // counted.
            if (grow == 0 && cmax > H / 2 && (m > 3 * H / 4 || l < 2 * H / 9 || (l >= 9 * H / 20 && ext > 7)) &&
                (x == 0 || a.columnInk.At(x) < 5 * a.columnInk.At(x - 1) / 2))
                break;
            // A sudden jump, by half the reference on the second step or by over a sixth of the
            // height at the top alone, means another stroke has joined.
            if ((dlt >= ref / 2 && grow == 1 && H > 90 && ref > H / 3) || (prevL - l < 2 && m - prevTop > (H + 1) / 6))
                break;
            ++grow;
            if (grow >= K && flat < K) *slant = true;
            // The padding makes tall images grow by more than a single row per step: at H = 150
            // the next column must exceed this one by at least 3. Below 75 rows it is zero.
            ref = ext + H / 75;
        }
        prevTop = m;
        prevL = l;
    }
    // In small images a few growing columns can come from a rounded corner, so a level stretch at
    // least twice as long overrules them.
    if (a.c1() == 44 && W <= 29 && *slant && 2 * grow <= flat) {
        *slant = false;
    } else if (W <= 29) {
        if (flat < K && grow < K && moves >= end / 2) *slant = true;
    } else if (moves >= end / 2 && W <= 39 && grow < K && flat < K) {
        *slant = true;
    }
}

// The same column walk for the part below the bar, over the left 60 percent of the width. Here
// steps that pause briefly are still credited as growth, since a slanted stroke climbs in stairs.
void SlantBelowBar(const ComponentCheckArgs& a, bool* slant) {
    const int W = a.W, H = a.H, n = a.measures->barBottom;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const int minExt = n < 24 ? n / 12 + 1 : 2;
    const int K2 = W / 35 + 4;
    int ref = 0, prevT = 0, grow = 0, flat = 0, same = 0, drops = 0;
    // One past the last column stands for a walk that was not cut short, and it exceeds W / 2, so
    // the closing test cannot mistake it for an early stop.
    int stopped = 6 * W / 10 + 1;
    for (int x = 0; x <= 6 * W / 10; ++x) {
        int b = H, t = 0;
        for (int r = 0; r < n; ++r) {
            if (r == 0 && (P(0, x) == 1 || (x > 1 && P(0, x - 1) == 1 && P(0, x - 2) == 1)) && P(1, x) == 1) {
                b = P(0, x + 1) == 1 || P(0, x - 1) == 1 ? 0 : 1;
            } else if (r < b && r < H - 1 && P(r, x) == 0 && P(r + 1, x) == 1 && P(r + 2, x) == 1) {
                b = P(r + 1, x + 1) == 1 || P(r + 1, x - 1) == 1 ? r + 1 : r + 2;
            }
            if (t < r && r < H - 1 && P(r, x) == 1 && P(r + 1, x) == 0) {
                t = P(r, x + 1) == 1 || P(r, x - 1) == 1 ? r : r - 1;
            } else if (r == H - 1 && t < r && P(r - 1, x) == 1 && P(r, x) == 1) {
                t = H - 1;
            }
        }
        const int ext = t - b, dlt = ext - ref;
        bool stop = false;
        if (ext > minExt && dlt > 0 && t > prevT) {
            // Ink that first appears in the upper half of the part belongs to something near the
            // bar, so it is no basis for a slant.
            if (grow == 0 && b >= n / 2) {
                stop = true;
            } else {
                // A level stretch of one to three columns is turned into growth when the extent
                // climbs again. With grow = 2, flat = 2 and a gain of 2, grow becomes 4 and then 5
                // with this column.
                if (flat >= 1 && flat <= 3 && (dlt > 1 || (dlt == 1 && same > 0 && b != 0))) {
                    grow += flat;
                    flat = 0;
                }
                grow += same + 1;
                same = 0;
                ref = ext;
                if (grow >= K2 && flat < K2) *slant = true;
            }
        } else if (grow >= 1 && dlt >= -1 && dlt <= 0) {
            ++flat;
            if (flat >= K2 && grow < K2) *slant = false;
        } else if (dlt >= 1 && t == prevT) {
            // The extent grew at the bottom while the top stayed level. Such columns wait in same
            // and are added to grow once the top rises again.
            ++same;
            ref = ext;
        } else if (dlt >= 1 && t < prevT) {
            stop = drops >= 1 && same > 2;
            ++drops;
        } else {
            stop = grow > 0 && dlt < -2;
        }
        if (stop) {
            stopped = x;
            break;
        }
        prevT = t;
    }
    // The two corrections below weigh the whole walk, but just for parts currently read as 44. The
    // first wants level columns to outnumber growth by 2.5 to 1, the second an early stop after
    // strong growth.
    if (a.c3() != 44) return;
    if (*slant && flat >= 5 * grow / 2 && same == 0) {
        *slant = false;
    } else if (stopped < W / 2 && grow >= W / 30 + 3 && flat + 1 < grow) {
        *slant = true;
    }
}

// Walks the rows from the top down and follows the width of the upper part. steps counts widening
// rows and holds counts level ones; the ratio of the two then decides, with thresholds set by type
// and size.
void SlantFromTop(const ComponentCheckArgs& a, bool* slant) {
    const int T = a.T(), W = a.W, H = a.H, c1 = a.c1(), c2 = a.c2();
    const SyllableMeasures& s = *a.measures;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const InkArray& col = a.columnInk;
    const bool barLayout = T == 22 || T == 32;
    const bool read44 = c1 == 44 || a.Result() == 44;
    int D0 = W < 45 ? W / 15 : 2;
    const int lim = barLayout ? W : W / 3;
    const int rowLimit = std::min(H / 2, barLayout ? s.barTop : s.lowerTop);
    const int base = barLayout ? H / 30 : H / 50;
    int xmax = 0;
    if (barLayout) {
        xmax = W;
    } else if (T == 31) {
        if (a.c3() < 5) {
            xmax = a.maxColumnIndex - 3;
        } else {
            // Searches leftward for the column where the ink rises past half the height and takes
            // it as the right border. If there is none, xmax stays 0 and no row is measured.
            for (int u = a.maxColumnIndex - 3; u >= 1; --u) {
                if (col.At(u) < H / 2 && H / 2 < col.At(u + 1)) {
                    xmax = u;
                    break;
                }
            }
        }
    } else if (T == 33) {
        xmax = c2 >= 5 && s.stem2Left >= 1 ? s.stem2Left - 2 : (c2 > 2 ? s.stemLeft - 3 : s.stemLeft);
    } else {
        xmax = a.maxColumnIndex - 3;
    }
    // e holds a widening of one pixel that is not yet credited. E and last mark the row where the
    // walk stopped and the row above it.
    int steps = 0, holds = 0, e = 0, prev = H, E = rowLimit, last = -1;
    for (int r = H - 1; r > rowLimit; --r) {
        int x0 = W, x1 = 0;
        for (int x = 0; x < xmax; ++x) {
            const int rem = xmax - x;
            // Columns inked over nearly the full height are passed over when looking for a row's
            // start, since they belong to an upright stroke.
            if (x == 0 && col.At(0) < H - 2 && col.At(1) < H - 2 && P(r, 0) == 1 && P(r, 1) == 1) {
                x0 = P(r - 1, 0) == 1 || (prev < H && P(r + 1, 0) == 1) ? 0 : 1;
            } else if (x < x0 && x + 2 < W && col.At(x + 1) < H - 2 && col.At(x + 2) < H - 2 &&
                       InkStart(a.image, r, x)) {
                x0 = P(r - 1, x + 1) == 1 || (prev < H && P(r + 1, x + 1) == 1) ? x + 1 : x + 2;
            } else if (x0 == W && x > lim) {
                break;
            }
            if (x1 + 3 < x && x + 2 < W && RunEnd(a.image, r, x))
                x1 = T == 33 && read44 && (c2 == 3 || c2 == 4) && rem < 5 ? xmax : x + 1;
        }
        bool stop = false;
        if (x1 > 2 * D0 / 3) {
            const int wd = x1 - x0, dd = wd - D0;
            const bool counts = ((T == 31 || T == 33 || T == 42) && x1 < xmax) || (barLayout && x1 > 2 * W / 5);
            if (counts) {
                // The row is narrower by two or more, or not wider while the reference is still
                // tiny. Before growth starts, or for a loss of 2 or less, it is tolerated; a
                // larger loss after growth ends the walk, with one exception for a loss of exactly
                // 3.
                if (dd < 1 && (D0 < 3 || dd < -1)) {
                    if (steps < 1 || dd > -3) {
                        if (T == 33 && read44 && c2 == 4) ++holds;
                    } else {
                        stop = !(c1 == 44 && c2 == 4 && wd >= D0 - 3);
                    }
                } else if (dd < 1) {
                    if (holds != 0) {
                        ++holds;
                    } else {
                        steps += e;
                        e = 0;
                        // The first level row counts as two, together with the row it equals. A
                        // pending one-pixel widening is credited first, as the level row confirms
                        // it.
                        holds = 2;
                    }
                } else {
                    D0 = wd;
                    if (T == 33) {
                        if (x0 < 2 * xmax / 5 && steps == 0) {
                            steps = 1;
                        } else if (dd < 2 || holds < 1 || holds > 3 || (c1 == 44 && (c2 == 3 || c2 == 4))) {
                            ++steps;
                        } else {
                            // A jump of two or more after a short pause suggests that the paused
                            // rows were part of the slope, so they move from holds to steps: 2
                            // steps and 3 holds become 5 and 0.
                            steps += holds;
                            holds = 0;
                        }
                    } else if (T == 32 && c1 == 44) {
                        // One-pixel widenings are credited in pairs here. The first waits in e,
                        // and the second adds 2 for both.
                        if (dd == 1) {
                            if (e == 0) {
                                e = 1;
                            } else {
                                e = 0;
                                steps += 2;
                            }
                        } else {
                            steps += 1 + e;
                            e = 0;
                        }
                    } else if (T == 32) {
                        if (dd < 2 || holds < 1) {
                            ++steps;
                        } else {
                            steps += holds;
                            holds = 0;
                        }
                    } else {
                        ++steps;
                    }
                }
            }
        } else if (T == 33 && read44 && (c2 == 4 || c2 == 8) && a.rowInk.At(r) > W / 2) {
            ++holds;
        } else {
            // A blank row ends the walk once growth has been seen and the walk has come down to
            // two thirds of the height.
            stop = steps > 0 && prev <= 2 * H / 3 && a.rowInk.At(r) == 0;
        }
        if (stop) {
            E = r;
            last = prev;
            break;
        }
        prev = r;
    }
    if (last < 0) last = prev;
    const int mn = std::min(W, H);
    const bool t3x = T == 31 || T == 32 || T == 33;
    // Growth that ends this close to the top is just a short rounded cap. With barTop = 40 and H =
    // 100, the first limit is row 77 and the second row 80.
    if (T == 22 && (((s.barTop + H) * 11 / 20 < E && c2 > 21) || (4 * H / 5 < E && c2 < 22))) {
        *slant = false;
        return;
    }
    // From here the tests go from strict to lenient and the first match returns, so their order
    // matters. Later ones accept more level rows than widening ones, but just for small images.
    if ((holds <= steps && steps >= base + 4) || (t3x && mn < 21 && holds - 2 <= steps && steps > 2)) {
        *slant = true;
        return;
    }
    if ((t3x || T == 42) && mn < 41 && holds - 2 <= steps && steps >= H / 40 + 4) {
        *slant = true;
        return;
    }
    if (T == 33 && c2 == 4 && mn <= 30 && holds - 3 <= steps && steps > 3) {
        *slant = true;
        return;
    }
    if (barLayout && mn > 24 && c2 > 21) {
        const int Db = H - s.barTop;
        // Asks for growth over about a quarter of the height above the bar: 30 rows need 7 steps,
        // 18 or fewer need 4.
        const int q = Db > 18 ? (Db + 1) / 4 : 4;
        if (steps >= q) {
            const bool open = last >= 3 && (a.rowInk.At(last - 2) == 0 || a.rowInk.At(last - 3) == 0) &&
                              3 * steps / 2 <= holds && c1 == 44;
            *slant = !open;
            return;
        }
    }
    if (W < 25 && steps > 4) {
        if (!(T == 33 && c2 == 4 && 6 * steps / 5 < holds)) *slant = true;
        return;
    }
    // With almost no evidence either way, a part already read as 47 keeps that reading.
    if (steps <= 2 && holds <= 3 && c1 == 47) *slant = true;
}

// Walks the rows upward from the bottom edge to the lower part's top and compares their widths. A
// growing width stands for a round stroke; when growth is weak, a straight horizontal bar is
// looked for before the counts are weighed.
void SlantBelowLowerTop(const ComponentCheckArgs& a, bool* slant) {
    const int W = a.W, H = a.H, n = a.measures->lowerTop;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    const InkArray& ink = a.rowInk;
    const int lim = W > 54 ? W / 5 : 10;
    // The starting value of prevExt lies outside what the first row should equal, so that row is
    // not taken for a level one.
    int ref = 0, prevExt = -100, grow = 0, flat = 0, prevL = 0, prevR = 0;
    int rows = n, Lx = W, Rx = 0;
    for (int y = 0; y < n; ++y) {
        int L = W, R = 0;
        for (int x = 0; x < W; ++x) {
            if (x == 0 && P(y, 0) == 1 && P(y, 1) == 1) {
                // Marks ink that touches the left edge. A later run start in the left half may
                // replace it if the row below did not touch the edge, so a stray edge mark does
                // not widen the row.
                L = -1;
            } else if ((x < L || (L == -1 && x < W / 2 && prevL != -1)) && x + 2 < W && InkStart(a.image, y, x)) {
                L = x + 1;
            } else if (L == W && x > H) {
                break;  // the column index is compared with the height
            }
            if (R < x && x + 2 < W && P(y, x) == 1 && P(y, x + 1) == 1 && (P(y, x + 2) == 0 || x == W - 3)) {
                if (x == W - 3 && P(y, x + 2) == 1) {
                    R = x + 2;
                } else if (y > 0) {
                    R = P(y + 1, x + 1) == 1 || P(y - 1, x + 1) == 1 ? x + 1 : x;
                } else {
                    R = x;
                }
            }
        }
        const int ext = R - L, dlt = ext - ref;
        bool stop = false;
        if (dlt < 1 || ext <= W / 6) {
            if ((ref >= 1 && (dlt == -1 || dlt == 0)) || ext == prevExt || ext == prevExt - 1) {
                flat = flat == 0 ? 2 : flat + 1;
            } else {
                stop = grow > 0 && dlt < -2;
            }
        } else if (prevL - L < 3 && R - prevR > lim && prevR - prevL > W / 6) {
            stop = true;
        } else {
            // A short level stretch is folded back into growth when the row widens on both sides:
            // 3 growing and 2 level rows become 4, then 5 with this row.
            if (flat > 0 && flat < std::min(grow, 5) && dlt > 1 && R > prevR && L < prevL) {
                grow += flat - 1;
                flat = 0;
            }
            ++grow;
            ref = ext;
        }
        // Stored before the stop test, so after an early end they hold the edges of the row that
        // caused it.
        Lx = L;
        Rx = R;
        if (stop) {
            rows = y;
            break;
        }
        prevExt = ext;
        prevL = L;
        prevR = R;
    }
    if (grow - flat < 3 && (grow < n / 3 || (a.c3() == 44 && grow < (n + 1) / 2))) {
        // Looks down from the top of the part for the first heavily inked row. If the two rows
        // under it carry nearly the same ink and the row keeps clear of both sides, it is a
        // straight bar and the slant is denied. Just that one row is judged.
        for (int k = n - 1; k >= 2; --k) {
            const int v = ink.At(k);
            if (v >= W / 2 || (v >= W / 3 && 2 * ink.At(k + 1) < v)) {
                if (std::abs(v - ink.At(k - 1)) < 3 && std::abs(v - ink.At(k - 2)) < 4 &&
                    !(P(k, 0) == 1 && P(k, 1) == 1) && P(k, W - 1) == 0 && P(k, W - 2) == 0) {
                    *slant = false;
                    return;
                }
                break;
            }
        }
    }
    // Growth outweighs level rows and either stopped before the top fifth of the part or covers
    // half of it, as a round outline does.
    if (flat < grow && grow > (n + 1) / 5 && (rows <= 0.8 * n || grow >= n / 2)) {
        *slant = true;
        return;
    }
    if (grow == flat && flat > (n > 14 ? n / 5 : 3) && rows <= 0.8 * n) {
        *slant = true;
        return;
    }
    // Too little growth leaves the flag as the caller set it. The limit is 3 rows up to n = 11 and
    // a quarter of the rows above that.
    if (grow <= (n <= 11 ? 3 : n / 4)) return;
    const int v = ink.At(rows), u = ink.At(rows + 1);
    // The remaining cases had fair growth but no clear balance. These two lines withhold a verdict
    // when the width collapsed near the top, the growth ran to the very top, or level rows far
    // outnumber the growing ones.
    if (rows >= 4 * n / 5 && !(v - u < 5 && Rx - Lx > ref / 2) && Rx - Lx <= ref - 6) return;
    if (rows >= n - 1 || v >= 3 * u / 2 || flat > 1.5 * grow || ref <= W / 2 || W > 119) return;
    if (rows == n - 2 && (v - u < 3 || (a.c3() == 44 && (grow < flat - 1 || (flat >= n / 2 && grow < 5))))) {
        *slant = false;
    } else {
        *slant = true;
    }
}

// A simpler measure: it counts columns that set a new record extent within the lower half. Level
// or shrinking columns neither reset nor lower the count, so the flag can be set here but not
// cleared.
void SlantLowerHalf(const ComponentCheckArgs& a, bool* slant) {
    const int W = a.W, H = a.H;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    if (W < 2) return;
    int ref = 0, cnt = 0;
    for (int x = 1; x < W; ++x) {
        int B = H, T = 0;
        for (int y = 0; y < H / 2; ++y) {
            if (y == 0 && P(0, x) == 1 && P(1, x) == 1) {
                // B is the row just under the run, hence -1 for ink on the bottom row, so that T -
                // B gives the number of rows from the lowest ink to the highest.
                B = -1;
            } else if (y < B && P(y, x) == 0 && P(y + 1, x) == 1) {
                B = y;
            } else if (B == H && y > H / 4) {
                break;
            }
            if (y > T && P(y, x) == 1 && P(y + 1, x) == 0) T = y;
        }
        const int ext = T - B;
        if (ext > 2 && ext > ref) {
            // The limit is tested before counting, so one more record is needed than it says: at H
            // = 100 six are counted and the seventh sets the flag.
            if (cnt >= H / 50 + 4) {
                *slant = true;
                return;
            }
            ++cnt;
            ref = ext + H / 100;
        }
    }
}

// Chooses the measure by type and position and writes a code in every case. The flag starts as
// false, so a combination without a measure, or a measure without a verdict, gives 44.
void Check44BySlant(const ComponentCheckArgs& a) {
    const int T = a.T(), i = a.position;
    bool slant = false;
    if (T == 21) {
        SlantBesideStems(a, &slant);
    } else if (T == 32 && i == 3) {
        SlantBelowBar(a, &slant);
    } else if (i == 1 && (T == 22 || T == 31 || T == 32 || T == 33 || T == 42)) {
        SlantFromTop(a, &slant);
    } else if (T == 33 && i == 3) {
        SlantBelowLowerTop(a, &slant);
    } else if (T == 42 && i == 4) {
        SlantLowerHalf(a, &slant);
    }
    a.Write(slant ? 47 : 44);
}

}  // namespace engine::korean::hangul
