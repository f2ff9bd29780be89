// Component checks for the codes 50 to 56 (and the bar-count check of 42):
// wide rows near the top, the distance of two wide rows against the heaviest
// column, heavy row groups, tall column groups of the lower part, and tall
// column pairs left of the second stem.
#include <algorithm>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

namespace {

// The largest rowInk over rows [first, end); 0 for an empty range.
int LargestRowInk(InkArray rowInk, int first, int end) {
    int m = 0;
    for (int r = first; r < end; ++r) m = std::max(m, rowInk.At(r));
    return m;
}

// Recounts columnInk in place for columns 0..count - 1 over rows
// [firstRow, endRow), the running maximum switched off.
void RecountColumns(const ComponentCheckArgs& a, int count, int firstRow, int endRow) {
    // The new counts stay in columnInk after the return, so later code that reads it without a
    // recount sees these rows only.
    int32_t off = -1, column = 0;
    ProjectSyllableColumns(a.image, a.columnInk, a.W, &off, &column, count, firstRow, endRow);
}

int IntegerPart(double v) {
    return static_cast<int>(v);
}

}  // namespace

// Row numbers grow upward, so rows 0 to lowerTop - 1 are the lower part. CountStrokeGroups counts
// its groups at seven tenths of the heaviest row, and exactly three write 43.
void Check42ByBarCount(const ComponentCheckArgs& a) {
    if (a.T() != 33 || a.position != 3) return;
    const int n = a.measures->lowerTop;
    const int m = n < a.splitRow ? (n <= 0 ? 0 : LargestRowInk(a.rowInk, 0, n)) : a.maxRowInk;
    int groups = 0, extra = 0;
    CountStrokeGroups(a.rowInk, 0, n, 7 * m / 10, &groups, 0, &extra);
    if (groups == 3) a.Write(43);
}

void Check50ByLowerColumns(const ComponentCheckArgs& a) {
    if (a.T() != 33 || a.position != 3) return;
    const int lowerTop = a.measures->lowerTop;
    RecountColumns(a, a.W, 0, lowerTop);
    // The skip keeps one thick stroke from counting twice. For W = 50 it is 10, and with the
    // loop's own step a hit at column 12 resumes at 23.
    const int skip = a.W < 30 ? 5 : a.W / 5;
    int columns = 0;
    for (int c = 0; c < a.W; ++c) {
        if (a.columnInk.At(c) > 3 * lowerTop / 5) {
            ++columns;
            c += skip;
        }
    }
    if (columns == 2) a.Write(45);
}

// Takes the outermost tall columns d and e in the left six tenths of the upper part, finds the
// bars between them, and compares the tallest column with the bar distance. More than two bars end
// the check without a write.
void Check51ByBarDistance(const ComponentCheckArgs& a) {
    if (a.T() != 33 || a.position != 1) return;
    const int W = a.W, H = a.H, lowerTop = a.measures->lowerTop;
    const int cnt = IntegerPart(0.6 * W + 0.99);
    RecountColumns(a, cnt, lowerTop, H);
    int mx = 0, d = 0, e = 0;
    for (int c = 0; c < cnt; ++c) {
        mx = std::max(mx, a.columnInk.At(c));
        if (a.columnInk.At(c) > (H - lowerTop) / 2) {
            if (d == 0) d = c;  // 0 stands for "none yet"
            e = c;
        }
    }
    int hits = 0, f = 0, g = 0;
    for (int r = lowerTop; r < H; ++r) {
        // Blanks before the first ink run are passed over and the first blank after it ends the
        // row. With d = 8 and e = 28 a run of 12 pixels makes a bar.
        int len = 0;
        bool inked = false;
        for (int x = d; x < e; ++x) {
            if (a.image.At(r, x) == 1) {
                inked = true;
                ++len;
            } else if (inked) {
                break;
            }
        }
        if (len >= 3 * (e - d) / 5) {
            ++hits;
            if (hits == 1) f = r;
            if (hits == 2) g = r;
            r += H / 7;
        }
    }
    if (hits > 2) return;
    // Bars at rows 40 and 60 need a column above 30. With a single bar g stays 0, so the product
    // is not positive and one inked column is enough.
    if (mx > 1.5 * (g - f)) a.Write(45);
}

void Check53ByTopRow(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H;
    const SyllableMeasures& s = *a.measures;
    if (T == 21) {
        // Each row from the top that is not wide enough writes 47 before the next is tried, so a
        // wide row found later writes 53 last and ends the walk.
        for (int i = H - 1; i > 0.65 * H; --i) {
            if (a.rowInk.At(i) > 0.65 * W) {
                a.Write(53);
                return;
            }
            a.Write(47);
        }
        return;
    }
    int first = 1, cnt = 0, m = a.maxRowInk;
    if (T == 33) {
        const int d = s.lowerTop;
        cnt = std::max(9 * H / 20, d);
        if (d < a.splitRow) m = cnt < 2 ? 0 : LargestRowInk(a.rowInk, 1, cnt);
    } else if (T == 32 && a.position == 3) {
        cnt = s.barBottom - 1;
        if (s.barBottom < a.splitRow) m = cnt < 2 ? 0 : LargestRowInk(a.rowInk, 1, s.barBottom - 1);
    } else if (T == 32 && a.position == 1) {
        first = H / 10 + s.barTop;
        cnt = H;
        if (a.splitRow < s.barTop) m = LargestRowInk(a.rowInk, 1, H);
    } else {
        return;
    }
    // The threshold is four fifths of the heaviest row, capped at 50. At m = 63 the quotient is
    // already 252 / 5 = 50, so the cap brings no jump.
    const int thr = 4 * m > 254 ? 50 : 4 * m / 5;
    int groups = 0, extra = 0;
    CountStrokeGroups(a.rowInk, first, cnt, thr, &groups, 0, &extra);
    if (groups == 2) a.Write(47);
}

void Check54ByHeavyRows(const ComponentCheckArgs& a) {
    if (a.T() != 22) return;
    int hits = 0;
    // The start a tenth of the height above barTop steps over the bar's own rows.
    for (int r = a.measures->barTop + a.H / 10; r < a.H; ++r) {
        if (a.rowInk.At(r) >= a.maxRowInk / 2) {
            ++hits;
            r += a.H / 7;
        }
    }
    if (hits == 2) a.Write(44);
}

// Needs exactly two tall columns, and leaves out the five columns before the second stem so that
// its edge does not count. A close pair writes 55; for a wider pair the height of the left stroke
// picks 45 or 44.
void Check56ByColumnPair(const ComponentCheckArgs& a) {
    if (a.T() != 21) return;
    const int b = a.measures->stem2Left;
    const int H = a.H;
    if (b <= 5) return;
    const int skip = H < 60 ? 5 : H / 10;
    int hits = 0, first = 0, second = 0;
    for (int c = 0; c < b - 5; ++c) {
        if (a.columnInk.At(c) > H / 3) {
            ++hits;
            if (hits == 1) first = c;
            if (hits == 2) second = c;
            c += skip;
        }
    }
    if (hits != 2) return;
    if (second - first <= 29) {
        a.Write(55);
        return;
    }
    // A hit is the first column over the limit, the left edge of its stroke, so a column three
    // further in is read too. For H = 110 a count of 51 writes 45 and one of 49 writes 44.
    const int mx = std::max(a.columnInk.At(first), a.columnInk.At(first + 3));
    a.Write(2.2 * mx > H ? 45 : 44);
}

}  // namespace engine::korean::hangul

namespace engine::korean::hangul {

// Finds a heavy column group in the middle of the image and the valley right of it, then scans the
// valley column for a crossing bar. A bar ends the check without a write; none writes 44.
void Check55ByValley(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H;
    if (T != 21 && T != 33) return;
    SyllableMeasures& s = *a.measures;
    const int top = s.lowerTop;
    const int last = a.c2() > 4 ? std::min(s.stem2Left, 3 * W / 4) : 3 * W / 4;
    if (T == 33) RecountColumns(a, IntegerPart(0.6 * W + 0.99), top, H);
    const int thr = (H - top) / 3;
    if (W / 3 >= last) return;
    // The right edge of a heavy column group in the middle third.
    int d = -1;
    for (int c = W / 3; c < last; ++c) {
        if (a.columnInk.At(c) > thr) {
            // A column refused here neither moves d nor ends the group.
            if (a.c3() == 41 && W > 100 &&
                !(PixelAtOffset(a.image, top, c) == 0 && PixelAtOffset(a.image, top, c - 1) == 0))
                continue;
            d = c;
        } else if (d >= 0) {
            break;
        }
    }
    if (d < 0 || d >= last) return;
    // The valley right of it: the first smallest count, deep and far enough.
    const int e = a.columnInk.At(d);
    int idx = -1;
    for (int j = d + 1; j < last; ++j) {
        const int v = a.columnInk.At(j);
        if (v < e) {
            if (idx < 0 || v < a.columnInk.At(idx)) idx = j;
            // The search ends once the valley is more than three columns off and below half of e:
            // with d = 30 and e = 40, a count of 19 at column 34 stops it.
            if (idx - d > 3 && a.columnInk.At(idx) < e / 2) break;
        } else if (idx >= 0) {
            break;
        }
    }
    if (idx < 0) return;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    if (T == 33) {
        for (int l = top; l < (H + top) / 2; ++l)
            if (P(l, idx) && P(l + 1, idx) && P(l + 2, idx) && !P(l + 3, idx)) return;
        a.Write(44);
        return;
    }
    // stem2Left was a column limit above and now becomes the row limit of the scan, 40 for H = 80.
    // The measures are reached through a pointer, so whatever reads the field there afterwards
    // gets this row number.
    s.stem2Left = std::min(H / 2, H - 2);
    if (s.stem2Left <= 0) {
        a.Write(44);
        return;
    }
    const bool loose = a.c2() <= 5 && W <= 44;
    for (int y = 0; y < s.stem2Left; ++y) {
        if (P(y, idx) && P(y + 1, idx) && P(y + 2, idx) && !P(y + 3, idx)) return;
        // Small images also accept a bar of two rows whose ink may sit one column to either side,
        // as long as one of the two pixels lies on the valley column.
        if (loose && !P(y + 2, idx) && (P(y, idx - 1) || P(y, idx) || P(y, idx + 1)) &&
            (P(y + 1, idx - 1) || P(y + 1, idx) || P(y + 1, idx + 1)) && (P(y, idx) || P(y + 1, idx)))
            return;
    }
    a.Write(44);
}

}  // namespace engine::korean::hangul

namespace engine::korean::hangul {

namespace {

// An ink start at x on row r: background at x, ink at x + 1 .. x + inkPixels.
bool InkStartAt(const PixelView& image, int r, int x, int inkPixels) {
    if (PixelAtOffset(image, r, x) != 0) return false;
    for (int k = 1; k <= inkPixels; ++k)
        if (PixelAtOffset(image, r, x + k) != 1) return false;
    return true;
}

}  // namespace

// Counts groups of wide rows in the lower part. One group writes 43 at once. With three or more, a
// row between the second and third is searched for thick ink starts, and 43 is written when the
// left half has none or the right half has one.
void Check51ByBarCount(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W;
    if ((T != 32 && T != 33) || a.position != 3) return;
    const int n = T == 32 ? a.measures->barBottom : a.measures->lowerTop;
    if (n < 1) return;
    // The same number serves as the ink limit of a wide row and as the column that parts left from
    // right, 29 for W = 60.
    const int thr = W / 2 - 1;
    const int step = W > 29 ? W / 5 : 5;
    int groups = 0, u3 = 0;
    bool light = true;
    for (int r = 0; r < n; ++r) {
        if (a.rowInk.At(r) >= thr) {
            if (light) {
                ++groups;
                if (groups == 3) u3 = r;
            }
            light = false;
        } else {
            light = true;
        }
    }
    if (groups == 1) {
        a.Write(43);
        return;
    }
    if (groups < 3) return;
    // The lightest row of the gap below the third group.
    int d = -1;
    // Three groups guarantee a light row between the second and the third, so d is set before
    // thick reads it.
    for (int r = u3, k = 0; k < n && r >= 0; --r, ++k) {
        if (a.rowInk.At(r) < thr) {
            if (d < 0 || a.rowInk.At(r) < a.rowInk.At(d)) d = r;
        } else if (d >= 0) {
            break;
        }
    }
    auto thick = [&](int x) { return InkStartAt(a.image, d, x, 3) && (W < 35 || PixelAtOffset(a.image, d, x + 4)); };
    int left = 0;
    for (int x = 0; x < thr; ++x) {
        if (thick(x)) {
            ++left;
            x += step;
        }
    }
    if (left == 0) {
        a.Write(43);
        return;
    }
    if (W - 5 < W / 2) return;
    for (int x = thr; x < W - 5; ++x) {
        if (thick(x)) {
            a.Write(43);
            return;
        }
    }
}

// Takes the row midway between two wide rows, 20 for hits at 10 and 30, and writes 44 if exactly
// two strokes start on it. A stroke touching column 0 has no blank before it and is not counted.
void Check51ByBarStarts(const ComponentCheckArgs& a) {
    if (a.T() != 32 || a.position != 3) return;
    const int W = a.W, H = a.H, n = a.measures->barBottom;
    if (n < 1) return;
    const int rowSkip = H < 60 ? 5 : H / 10;
    int hits = 0, f = 0, e = 0;
    for (int g = 0; g < n; ++g) {
        if (a.rowInk.At(g) > 2 * W / 5) {
            ++hits;
            if (hits == 1) f = g;
            if (hits == 2) e = g;
            g += rowSkip;
        }
    }
    if (hits != 2 || W <= 2) return;
    const int row = (e + f) / 2;
    const int skip = W < 30 ? 5 : W / 5;
    int starts = 0;
    for (int x = 0; x < W - 2; ++x) {
        if (InkStartAt(a.image, row, x, 2)) {
            ++starts;
            x += skip;
        }
    }
    if (starts == 2) a.Write(44);
}

void Check54ByLowBar(const ComponentCheckArgs& a) {
    if (a.T() != 31) return;
    const int W = a.W, H = a.H;
    int r = -1;
    for (int i = H - 1; i > H / 2; --i) {
        // The test i >= 8 keeps both lower reads inside the profile. Those rows must be light, so
        // a thick block does not pass for a bar.
        if (i >= 8 && a.rowInk.At(i) >= W / 2 && a.rowInk.At(i - 5) < W / 2 && a.rowInk.At(i - 8) < W / 2) {
            r = i;
            break;
        }
    }
    // Stopping ten columns before the heaviest one keeps the stem itself out of the starts.
    const int xe = a.maxColumnIndex - 10;
    if (r < 0 || r - 8 < 1 || xe <= 0) return;
    const int skip = W < 30 ? 5 : W / 5;
    int starts = 0, first = 0;
    for (int x = 0; x < xe; ++x) {
        if (InkStartAt(a.image, r - 8, x, 4)) {
            if (starts == 0) first = x;
            ++starts;
            x += skip;
        }
    }
    if (starts == 1 && first < W / 4) a.Write(42);
}

}  // namespace engine::korean::hangul

namespace engine::korean::hangul {

namespace {

// The next row after a hit: `jump` rows on, at most `end`; at least one row
// on, so that a jump of zero rows (images under ten rows) cannot repeat the
// same hit forever.
int JumpAfterHit(int row, int jump, int end) {
    return std::max(std::min(row + jump, end), row + 1);
}

}  // namespace

// Each layout has its own way to count bars or find a missing one, and the only code written is
// 40. The T 21 and T 33 branches count the upper ends of vertical runs on one fixed column.
void Check50ByRunTops(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H;
    const SyllableMeasures& s = *a.measures;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    if (T == 21) {
        const int x0 = W <= 90 && H < 91 ? W / 6 : (W > 1.25 * H ? W / 3 : W / 4);
        int hits = 0, b = 0;
        for (int j = H / 10; j < H;) {
            // The test j + 1 == H lets a run that reaches the top row count although it has no
            // blank above it.
            if (j >= 2 && (j + 1 == H || P(j, x0) == 0) && P(j - 1, x0) == 1 && P(j - 2, x0) == 1) {
                if (hits == 0) b = j;
                ++hits;
                j = JumpAfterHit(j, H / 10, H);
            } else {
                ++j;
            }
        }
        if (hits == 1 || (hits == 2 && b <= H / 2)) a.Write(40);
    } else if (T == 22 || T == 32) {
        const int start = T == 22 && a.c2() <= 22 ? H / 2 : s.barTop + 2;
        int last = 0;
        // Looks from the top for the row just under the uppermost wide bar. Without one last stays
        // 0, the next loop does not run and 40 is written.
        for (int i = H - 2; i > s.barTop; --i) {
            if (a.rowInk.At(i + 1) >= W / 2 && a.rowInk.At(i) < W / 2) {
                last = i;
                break;
            }
        }
        for (int i = start; i < last; ++i) {
            if (a.rowInk.At(i) <= 2 * W / 5) continue;
            int k = 0;
            for (int x = 1; x < W; ++x) {
                if (P(i, x) == 1) {
                    ++k;
                } else if (k > 0) {
                    break;
                }
            }
            if (k > 0.9 * (2 * W / 5)) return;
        }
        a.Write(40);
    } else if (T == 31 || T == 42) {
        const int x0 = W / 4;
        if (x0 >= W / 2) return;
        const float ratio = T == 31 ? 2.0f : 1.5f;
        int xc = -1;
        for (int c = x0; c < W / 2; ++c) {
            if (c <= 1) continue;
            const int before = a.columnInk.At(c - 2), here = a.columnInk.At(c);
            // A sharp fall over two columns marks the right edge of a stroke. For H = 100 a fall
            // from 60 to 40 passes by its difference, and for T 31 one from 9 to 4 by its ratio.
            if (static_cast<float>(before) > ratio * static_cast<float>(here) || before - here >= H / 5) {
                xc = c;
                break;
            }
        }
        if (xc < 0) return;
        const int skip = W < 30 ? 5 : W / 5;
        int hits = 0;
        for (int r = std::max(H / 2, a.splitRow + H / 7); r < H; ++r) {
            if (r > 1 && P(r, xc) == 0 && P(r - 1, xc) == 1 && P(r - 2, xc) == 1 && P(r - 1, xc + 1) == 1 &&
                P(r - 2, xc + 1) == 1) {
                ++hits;
                r += skip;
            }
        }
        if (hits < 2) a.Write(40);
    } else if (T == 33) {
        const int f = s.lowerTop, D = H - f, c = W / 5;
        int hits = 0, g = 0, h = 0;
        for (int i = f + D / 10; i < H;) {
            if ((P(i, c) == 0 || i + 1 == H) && P(i - 1, c) == 1 && P(i - 2, c) == 1) {
                ++hits;
                if (hits == 1) g = i;
                if (hits == 2) h = i;
                i = JumpAfterHit(i, D / 10, H);
            } else {
                ++i;
            }
        }
        // Two ends are refused when both lie high and close together. With H = 100 and f = 40,
        // ends at 62 and 80 write nothing, while 62 and 95 span 34 rows and write 40.
        if (hits == 1 || (hits == 2 && !(g >= f + D / 3 && h - g + 1 <= 0.3 * H))) a.Write(40);
    }
}

}  // namespace engine::korean::hangul

namespace engine::korean::hangul {

// Picks a light row in the upper half and counts the strokes crossing it, by their left edges for
// T 32 and their right edges for T 21 and 22. Exactly one writes 40.
void Check54ByBarStarts(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H;
    const int step = W >= 30 ? W / 5 : 5;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    int count = 0;
    if (T == 32) {
        int y = -1;
        for (int r = H - 1; r > H / 2; --r) {
            if (r + 1 > H / 8 && a.rowInk.At(r) >= W / 2 && a.rowInk.At(r - H / 12) < 4 * W / 11 &&
                a.rowInk.At(r - H / 8) < 4 * W / 11) {
                y = r - H / 8;
                break;
            }
        }
        if (y <= 0) return;
        for (int x = W / 5; x < W - 6; ++x) {
            if (P(y, x) == 0 && P(y, x + 1) == 1 && P(y, x + 2) == 1 && (W < 50 || (P(y, x + 3) && P(y, x + 4)))) {
                ++count;
                x += step;
            }
        }
    } else if (T == 21 || T == 22) {
        int i = -1;
        for (int r = 3 * H / 4; r > H / 2; --r) {
            if (a.rowInk.At(r) < W / 2) {
                i = r;
                break;
            }
        }
        if (i < 3) return;
        const int xe = T == 21 ? a.maxColumnIndex - 5 : W;
        if (W / 5 >= xe) return;
        for (int x = W / 5; x < xe && x + 2 < W; ++x) {
            if (P(i - 2, x) == 1 && P(i - 2, x + 1) == 1 && P(i - 2, x + 2) == 0) {
                ++count;
                x += step;
            }
        }
    } else {
        return;
    }
    if (count == 1) a.Write(40);
}

// For T 22 it recounts the columns from the next heavy row above the bar and counts tall groups.
// For T 31 and 32 it counts the strokes starting midway between the two uppermost wide rows.
// Exactly one writes 42.
void Check55ByColumnGroups(const ComponentCheckArgs& a) {
    const int T = a.T(), W = a.W, H = a.H;
    const int step = W >= 30 ? W / 5 : 5;
    auto P = [&](int r, int c) { return PixelAtOffset(a.image, r, c); };
    if (T == 22) {
        const int barTop = a.measures->barTop;
        const int heavy = 3 * a.maxRowInk / 5;
        int f = barTop;
        bool light = false;
        for (int r = barTop + 3; r < H; ++r) {
            if (a.rowInk.At(r) < heavy) {
                light = true;
            } else if (light) {
                f = r;
                break;
            }
        }
        RecountColumns(a, W, f, H);
        const int t = 4 * (H - f) / 5;
        int groups = 0;
        bool gap = true;
        for (int c = 0; c < W; ++c) {
            const int v = a.columnInk.At(c);
            if (v > t) {
                if (gap) {
                    ++groups;
                    gap = false;
                    c += step;
                }
            } else if (v < t) {
                // Only a count below t closes a group. The skip alone does not, so a stroke wider
                // than the skip still counts once.
                gap = true;
            }
        }
        if (groups == 1) a.Write(42);
    } else if (T == 31 || T == 32) {
        int f = -1, g = -1;
        for (int r = H - 1; r > H / 2; --r) {
            if (a.rowInk.At(r) >= W / 2) {
                f = r;
                break;
            }
        }
        if (f < 0) return;
        bool light = false;
        // A light row must come before the next wide one, or the lower rows of a thick top bar
        // would be taken for the second bar.
        for (int r = f - (H < 60 ? 5 : H / 10) - 1; r > H / 2; --r) {
            if (a.rowInk.At(r) < W / 2) {
                light = true;
            } else if (light) {
                g = r;
                break;
            }
        }
        if (g < 0) return;
        const int row = (f + g) / 2;
        int starts = 0;
        for (int x = 0; x < 3 * W / 5 && x < W - 4; ++x) {
            if (P(row, x) == 0 && P(row, x + 1) == 1 && P(row, x + 2) == 1 && P(row, x + 3) == 1) {
                ++starts;
                x += step;
            }
        }
        if (starts == 1) a.Write(42);
    }
}

}  // namespace engine::korean::hangul
