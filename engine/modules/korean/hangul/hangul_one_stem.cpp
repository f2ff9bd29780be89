// The one-stem analysis: the short strokes right of the stem (ㅏ, ㅑ, ㅣ),
// and the hand-over to the strokes left of it (hangul_left_strokes.cpp).

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "modules/korean/hangul/hangul_stem_analysis.h"

namespace engine::korean::hangul {

namespace {

bool OneStemCodeIn(int v, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Ink at (row, column) with background just above and below.
bool LoneInkRow(const StemAnalysis& s, int row, int column) {
    return s.Pixel(row, column) != 0 && s.Pixel(row + 1, column) == 0 && s.Pixel(row - 1, column) == 0;
}

}  // namespace

// The row passed in is the first one past the stroke, so the centre lies half the stroke's
// thickness back from it: rows 10 to 12 end with row 13 and open 3, giving 13 - 2 = 11. Three
// strokes fit in the arrays. A fourth is still counted but not stored, so readers must not index
// by count.
void RecordStrokeRows(StemStrokes& strokes, int row, int run) {
    if (strokes.count >= 0 && strokes.count <= 2) {
        strokes.y[strokes.count] = row - (strokes.open + 1) / 2;
        strokes.h[strokes.count] = strokes.open;
        strokes.run[strokes.count] = run;
    }
    ++strokes.count;
    strokes.open = 0;
}

// Picks the rule number that RoomFromStemWidth turns into columns. The stem width is held as a
// double so that limits such as 8.5 * sw are compared without truncation.
int ChooseRightRoom(const StemAnalysis& s) {
    const int W = s.W, c2 = s.c2;
    const double sw = s.stemWidth;
    if (s.T == 33) {
        if (c2 == 1 && W >= 101 && s.stemRight - s.stemLeft > 10) return 1;
        if (c2 == 4) return 9 * sw < W ? 1 : 2;
        if (c2 == 3) return W < 8.5 * sw ? 1 : 2;
        // Codes 3 and 4 have returned by now, so this gives 2 for codes 0 to 2 and 1 from code 5
        // up. Code 1 gets here when the part is narrower than 101 or its stem no wider than 10.
        return c2 < 5 ? 2 : 1;
    }
    if (s.T == 21) {
        if (c2 == 0 || c2 == 4 || c2 == 6) return 1;
        if (c2 == 1) {
            if (7.5 * sw > W) return 3;
            // With sw = 10, a width of 95 lies between 80 and 105 and above 90, so it takes rule
            // 1. A width of 85 meets none of the three ranges and falls to rule 2.
            if (W > 110 || (W < 8 * sw && W < 70) || (8 * sw < W && W < 10.5 * sw && W > 90)) return 1;
            return 2;
        }
        if (c2 == 2) {
            if (W > 10.5 * sw) return 1;
            return (sw > 7 && s.stemRight + sw - W < 4) ? 2 : 1;
        }
        if (c2 == 3) return (W > 10.5 * sw || s.stemRight - s.stemLeft > 7) ? 1 : 2;
    }
    return 1;
}

// Gives the columns wanted right of the stem before a right-hand scan is tried. For b = 5 and W =
// 50, rule 1 asks for 6 and the other rules for 4. For b = 10 they ask for 8 and 7.
int RoomFromStemWidth(const StemAnalysis& s, int rule) {
    const int b = s.stemRight - s.stemLeft;
    const int W = s.W;
    if (rule == 1) {
        if (b >= 8) return std::min(b - 2, 8);
        return (W >= 43 && W <= 69) ? b + 1 : b;
    }
    // Rules 2 and 3 differ in two places: the width up to which a thin stem gives up one column
    // instead of two, and the value for stems of 11 or more. At b = 5 and W = 66, rule 2 gives 4
    // and rule 3 gives 3.
    const int wide = rule == 2 ? 69 : 64;
    int room;
    if (b >= 11) {
        room = rule == 2 ? 7 : 6;
    } else if (b >= 8) {
        room = b - 3;
    } else {
        room = (W < 41 || W > wide) ? b - 2 : b - 1;
    }
    return std::min(room, 8);
}

// First derives two limits from the proportions of the part, the shortest run that makes a row
// long (leastRun) and the tallest block that is still a stroke (mostRows). Then it walks the rows
// upward from s.bottom, measures the run leaving the stem in each, and groups long rows into
// strokes. JudgeRightStrokes reads the strokes, both limits and the leftovers in open and
// thickCentre.
void ScanRightStrokes(StemAnalysis& s) {
    const int W = s.W, H = s.H, T = s.T, c1 = s.c1, c2 = s.c2, c3 = s.c3;
    const int sR = s.stemRight, sL = s.stemLeft, sw = s.stemWidth;
    const int r = W - sR;
    const int g = sR - sL;
    // Base run.
    int h;
    if (r == 4 && c2 < 2 && ((T == 21 && W <= 19) || (T == 33 && W < 25))) {
        h = 3;
    } else if (c2 > 2 || r > 5 || (sw > 6 && (sw != 7 || W > 49))) {
        h = 5;
    } else {
        h = 4;
        const int next = s.ColumnInk(sR + 2);
        const bool strict = c2 == 0 || (T == 33 && c1 == 47 && c2 == 1 && c3 == 47);
        // A well-inked column just beyond the stem raises the base run from 4 to 5. With sw = 6
        // the strict form needs more than 16 pixels there, the other form 9 or more.
        if (strict ? next > 11 * sw / 4 : next >= 3 * sw / 2) ++h;
    }
    double a, m, l;
    if (W < 81) {
        a = 1;
        m = r < 8 ? 1.0 : (W < 60 ? 0.5 : 0.8);
        l = 1.5;
    } else {
        a = 1.4;
        m = r > 9 ? 0.8 : 1.0;
        l = g > 6 ? 1.0 : 1.5;
    }
    // Added before truncation, this rounds nearly any fraction up while whole numbers stay put:
    // 7.5 becomes 8, 6 stays 6. The float literal is widened on purpose of value, as a double 0.99
    // is slightly smaller and could shift a borderline result.
    const double e = static_cast<double>(0.99f);
    const double t = l * sw + e;
    const double u = std::max<double>(h, (r - 1) * (W >= 121 ? 0.85 : m) + e);
    // The smallest of three limits wins: a multiple of the stem width, a share of the room on the
    // right, and 9. With W = 50, sw = 4, r = 12 and h = 5 they are 6.99, 6.49 and 9, so a row
    // needs 6 pixels.
    int q = static_cast<int>(std::min({t, u, 9.0}));
    // When the column K lies left of two thirds of a part wider than it is high, the limit drops
    // to about the stem width, but not below the base run.
    if (s.K < 2 * W / 3 && H < W) {
        q = static_cast<int>(std::max<double>(h, sw + e));
    } else {
        const int v = s.ColumnInk((W + sR) / 2);
        // Beside a thick stem, a column halfway into the right side with at most 4 pixels points
        // to a thin stroke, so half the stem width is enough.
        if (c2 < 2 && g > 9 && sw < r && v <= 4) {
            q = sw / 2;
        } else if (W <= 34 && c2 == 0 && v >= 2 * s.ColumnInk(W - 1)) {
            q = q - 1;
        }
    }
    s.leastRun = q;
    // The cap grows by one row for each ten rows of height above 100 and may not exceed a third of
    // the height: H = 45 gives 15, H = 160 gives 26.
    const int heightCap = std::min(H >= 91 ? 20 + (H - 100) / 10 : 20, H / 3);
    const int M = static_cast<int>(std::max({6.0, sw * (W >= 121 ? 1.3 : a) + e, static_cast<double>(heightCap)}));
    s.mostRows = M;

    // Remembers what kind of row last extended the open block, because the kinds close under
    // different conditions. The filled kinds are for right sides just three or four columns wide,
    // where a row counts once it is full, even if it is shorter than leastRun.
    enum class Row { kNone, kLong, kFilled3, kFilled4 };
    StemStrokes& st = s.strokes;
    Row state = Row::kNone;
    int overlong = 0;
    bool thickSeen = false;
    int lastRun = 0;
    const int overlongCap = std::max(sw, 15) - 1;
    // Two-row strokes are normally too thin to record. This admits them for a narrow part whose
    // stem edges are just two columns apart.
    const bool pairRule = T == 21 && c2 < 2 && W <= 60 && g == 2 && r > 0;
    for (int y = s.bottom; y < H; ++y) {
        int n = 0;
        int bridged = 0;
        // Measures the run from the stem's right edge outward. The three tests below let it cross
        // gaps; the first gap that passes none of them ends the run.
        for (int c = sR; c < W; ++c) {
            if (s.Pixel(y, c) != 0) {
                ++n;
                continue;
            }
            const bool inkAboveBelow = s.Pixel(y + 1, c) != 0 || s.Pixel(y - 1, c) != 0;
            // A hole with ink directly above or below is treated as a ragged edge and counted as
            // ink, up to five times in a row of pixels and not in the top row.
            if (inkAboveBelow && y < H - 1 && bridged < 5) {
                ++bridged;
                ++n;
                continue;
            }
            // Beside a very thin stem with ample room, a single missing pixel is counted as ink if
            // the run resumes in the next column, on this row or a neighbouring one.
            if (!inkAboveBelow && g <= 2 && r >= 8 && c != sR && s.Pixel(y, c - 1) != 0 &&
                (s.Pixel(y, c + 1) != 0 || s.Pixel(y + 1, c + 1) != 0 || s.Pixel(y - 1, c + 1) != 0)) {
                ++n;
                continue;
            }
            // Lets the run jump a short break when ink returns three columns on and at least one
            // of the two columns here is blank over the whole height. The skipped columns add
            // nothing to n.
            if (c2 <= 1 && n >= 1 && c + 3 < W && !(s.ColumnInk(c) != 0 && s.ColumnInk(c + 1) != 0) &&
                s.Pixel(y, c + 3) != 0) {
                continue;  // passed, not counted
            }
            break;
        }
        lastRun = n;
        const bool filled3 = r == 3 && n == 3 && W <= 40;
        const bool filled4 = r == 4 && n == 4 && (W < 36 || (W < 40 && g > 3) || (W >= 40 && W < 45 && g > 2));
        if (filled3 || filled4) {
            ++st.open;
            state = filled3 ? Row::kFilled3 : Row::kFilled4;
            continue;
        }
        if (n >= q) {
            ++st.open;
            state = Row::kLong;
            continue;
        }
        // A short row ends a block of 3 to mostRows rows. After three-column rows it must hold at
        // most one pixel; a row with two is undecided and goes to the overlong count, and four of
        // those rule the block out. A short row that closes nothing leaves open as it is, so long
        // rows on both sides of it add up.
        const bool closes = st.open > 2 && st.open <= M &&
                            (state == Row::kLong || (state == Row::kFilled4 && n < 3) ||
                             (state == Row::kFilled3 && n <= 1 && overlong < 4));
        if (closes || (st.open == 2 && pairRule)) {
            RecordStrokeRows(st, y);
            state = Row::kNone;
        } else if (st.open >= 3 && st.open <= overlongCap) {
            ++overlong;
            // Keeps the centre of the first block that is too thick to be a stroke.
            // JudgeRightStrokes looks there for a notch between two strokes that have run
            // together.
            if (!thickSeen && st.open > M && state == Row::kLong) {
                thickSeen = true;
                st.thickCentre = y - (st.open + 1) / 2;
            }
        }
    }
    // A block that reaches the top edge has no short row after it to close it, so it is closed
    // here with H as the row past its end.
    if (st.open > 2 && st.open <= M &&
        (state == Row::kLong || (state == Row::kFilled4 && lastRun < 5) ||
         (state == Row::kFilled3 && lastRun <= 1 && overlong < 4))) {
        RecordStrokeRows(st, H);
    } else if (st.open == 2 && pairRule) {
        RecordStrokeRows(st, H);
    }
}

// Decides from the number of strokes, their height in the part and their thickness. Writing a code
// leaves the count above zero, which ends the one-stem analysis. Handing over sets it to zero,
// which sends AnalyseOneStem to the left side.
void JudgeRightStrokes(StemAnalysis& s) {
    StemStrokes& st = s.strokes;
    const int W = s.W, H = s.H, T = s.T, c1 = s.c1, c2 = s.c2, c3 = s.c3;
    const int sR = s.stemRight, sw = s.stemWidth;
    const int r = W - sR;
    const int A = s.lowerTop, U = s.upperHeight;
    // Heights at 70 and 30 percent of the upper part, which starts at row A. With A = 20 and U =
    // 50 they are rows 55 and 35.
    const double a70 = A + 0.7 * U, a30 = A + 0.3 * U;
    const bool small = H < 101;
    const int X = st.count;
    // The entries beyond the count hold no stroke; use y2 and h2 from two strokes on, y3 and h3
    // from three.
    const int y1 = st.y[0], h1 = st.h[0], y2 = st.y[1], h2 = st.h[1], y3 = st.y[2], h3 = st.h[2];
    auto write = [&s](int code) { s.result = code; };
    auto handOver = [&st]() { st.count = 0; };

    if (X == 2) {
        const int d = y2 - y1;
        auto type21 = [&]() {
            if (sw / 2 < h1 || sw / 2 < h2 || H < 81) return write(1);
            handOver();
        };
        if (T == 33 && H > 80 && H <= 99 && d < (U + 9) / 10) return write(1);
        // Two strokes nearly touching are read as one. The gap is the distance of the centres less
        // half of both thicknesses: d = 6 with two 4-row strokes leaves 2, which is under 5
        // percent of U = 50.
        if (T == 33 && (!small || (c2 == 1 && sw < r && W > 50)) && 0.05 * U > d - h2 / 2 - h1 / 2 && a70 > y2 &&
            y1 >= a30) {
            return write(1);
        }
        // A real pair has its first stroke at or below the 70 percent line and its second at or
        // above the middle. In a tall part, strokes close together must also both stay at or below
        // that line.
        if (!(y1 <= a70 && y2 >= A + (U + 1) / 2 && (small || d >= H / 10 || y2 <= a70))) return handOver();
        if ((y1 + y2) / 2 > A + 2 * U / 3 && h1 < 10) {
            if (T != 21 && T != 33) return write(1);
            if (T == 33) {
                // Even a high pair is accepted as two strokes when they are equally thick to
                // within a row, the second reaches past 90 percent of the part and the first sits
                // at its middle.
                if (std::abs(h1 - h2) <= 1 && A + 9 * U / 10 < y2 + h2 / 2 && std::abs(y1 - A - U / 2) < h1 / 2) {
                    return write(0);
                }
                if (c2 == 2 && r <= 5 && std::abs(r - sw - 1) <= 1 && s.Pixel(y1, W - 1) == 0 &&
                    s.Pixel(y2, W - 1) != 0) {
                    return write(2);
                }
                return write(1);
            }
            return type21();
        }
        // The pair low in the part.
        if (T == 21 && std::min(20.0, 1.5 * sw) > d) return type21();
        if (T == 33 && !small && d < 0.15 * U) return write(1);
        // Two strokes thinner than about half the stem, lying near the ends of the part, look like
        // the stem's own tips and do not count as strokes.
        if (T == 21 && y1 < H / 8 && (y2 > 7 * H / 8 || c2 == 0) && 2 * h1 < sw - 1 && 2 * h2 < sw - 1) {
            return handOver();
        }
        // One stroke of the pair is discounted here, either because the first hugs the bottom edge
        // or because the two differ clearly in thickness.
        if ((T == 21 && y1 < 0.125 * H) ||
            (A + 0.45 * U < y1 && y1 < A + 0.55 * U && y2 > A + 0.8 * U && (h2 >= 1.4 * h1 || h1 >= 1.5 * h2))) {
            return write(1);
        }
        // In a wide part both strokes should still be present a little past the middle of the
        // right side. If the column there holds less than four fifths of their joint thickness,
        // they are read as one.
        if ((T == 21 || T == 33) && W > 1.105 * H && y2 > A + 0.85 * U &&
            s.ColumnInk((W + sR + 5) / 2) < 4 * (h1 + h2) / 5) {
            return write(1);
        }
        if (T == 21 && y1 - h1 < H / 8 && h2 == 3 && r <= 3 && LoneInkRow(s, y2, sR + 2)) return handOver();
        if ((c2 == 1 && d - (h2 + 1) / 2 - (h1 + 1) / 2 <= 1 && h1 + h2 < sw) ||
            (T == 21 && c2 == 1 && sw <= 2 && (std::abs(y1 - H / 2) <= H / 10 || std::abs(y2 - H / 2) <= H / 10))) {
            return write(1);
        }
        // Two strokes need one positive reason (near each other, thick enough, or a thin stem) and
        // must pass both checks below. The first rejects a second stroke far thicker than the
        // first near the top edge, the second rejects pairs too slight for type 21.
        const bool zero = (c2 <= 2 && d <= 2 * H / 5) || sw / 2 < h1 || sw / 2 < h2 || sw < 8;
        const bool tallSecond = T == 33 && c2 <= 2 && h2 > 2.5 * h1 && h2 > 1.25 * sw && y2 > 0.9 * H && !small;
        const bool type21Sizes =
            T != 21 || ((h1 > 2 * sw / 3 || h2 > 2 * sw / 3 || h2 / 2 < h1) && (h1 > sw / 3 || h2 > sw / 3 || small));
        if (zero && !tallSecond && type21Sizes) return write(0);
        return handOver();
    }

    if (X == 1) {
        const int top = y1 + h1 / 2;
        const bool thin = sw < 4;
        const int ci2 = s.ColumnInk(sR + 2), ci3 = s.ColumnInk(sR + 3);
        auto finalTest = [&]() {
            if (c2 == 1 && top < A + 0.9 * U && (small || sw / 2 < h1 || sw > 9)) return write(1);
            handOver();
        };
        // A stroke above the 70 percent line may be just the stem's head, so it has to prove
        // itself: about as thick as the stem, or at least a sixth of the height, and with level
        // ink in the columns leading away from it.
        if (y1 > a70) {
            const bool clear = (std::abs(h1 - sw) <= (sw < 8 ? 4 : sw / 2) || h1 >= H / 6) && sw > 2 && sR + 3 < W &&
                               (h1 > 4 || (c2 == 1 && (h1 == 4 || ci2 >= 4))) && std::abs(ci2 - ci3) <= 3;
            if (clear) {
                if (sR + 4 < W && s.leastRun > 3) {
                    const int ci4 = s.ColumnInk(sR + 4);
                    // Level ink means that neighbouring columns differ by at most a quarter. With
                    // ci3 = 8, a ci4 of 10 passes and 11 does not.
                    if (std::abs(ci4 - ci3) <= ci3 / 4 || (T == 33 && W == sR + 5 && std::abs(ci3 - ci2) <= ci2 / 4)) {
                        return write(1);
                    }
                    return finalTest();
                }
                if (W == sR + 4 && T != 21) return write(1);
                if (W == sR + 4 && c2 == 2 && s.leastRun > 3) return finalTest();
                const int ci0 = s.ColumnInk(sR), ci1 = s.ColumnInk(sR + 1);
                // Near the very top, ink that drops by more than 5 pixels from column to column,
                // or a block over 2.5 stem widths high, is a flare of the stem and not a stroke.
                if (T == 21 && c2 >= 1 && c2 <= 2 && top > 9 * H / 10 &&
                    (5 * sw / 2 < h1 || (ci0 - ci1 > 5 && ci1 - ci2 > 5)) && ci0 < 3 * H / 4) {
                    return handOver();
                }
                return write(1);
            }
        }
        const bool low = y1 <= a70;
        // High strokes that were not clear above land here together with strokes in about the
        // lowest quarter. They are accepted just where the type and code give further support.
        const bool doubtful = !low || (c1 != 50 && y1 < A + (U + 3) / 4) || (sw == r + 2 && y1 <= A + 0.25 * U) ||
                              (c3 == 41 && y1 < a30) || (T == 21 && y1 <= 0.35 * H) || (c1 == 50 && y1 < A + U / 4);
        if (doubtful) {
            if (T == 21 && OneStemCodeIn(c1, {43, 46, 47, 48}) && c2 < 2) {
                const double limit = c1 == 48 ? 2.0 * W / 5 : W / 2;
                // Finds the first heavily inked row in the lower half and measures the stroke's
                // height from there. With H = 80 and S = 24 the limit is 0.7 * 56 + 24 = 63.2, so
                // a stroke at row 50 is accepted. S stays 0 when no row qualifies.
                int S = 0;
                for (int i = 0; i < H / 2; ++i) {
                    if (s.RowInk(i) > limit) {
                        S = i;
                        break;
                    }
                }
                if (S > 0 && W < 20 && S < y1 && y1 < 0.75 * (H - S) + S) return write(1);
                if ((S > H / 4 || W > 1.3 * H) && S < y1 && y1 < 0.7 * (H - S) + S) return write(1);
                return handOver();
            }
            if (T == 21) {
                if (c2 < 2 && r >= 2 * sw - 2 && y1 > H / 5) return write(1);
                return handOver();
            }
            if (T == 33) {
                if ((c2 < 2 && W > 50 && H <= 99 && h1 >= (sw - 1) / 2 && y1 > A + 0.15 * U &&
                     5 * s.rightRoom / 3 < r) ||
                    (c2 <= 1 && W >= 30 && H <= 99 && h1 >= (sw - 1) / 2 && c1 == 41 && s.RowInk(y1) > 17 * W / 20) ||
                    (c2 <= 2 && W <= 29 && h1 >= sw && c3 == 41 && y1 > a70 && sw >= 6)) {
                    return write(1);
                }
            }
            return handOver();
        }
        // The remaining low strokes.
        if (h1 == 3 && c2 == 2 && ((LoneInkRow(s, y1, sR + 2) && r == 3) || LoneInkRow(s, y1, sR + 3))) {
            return handOver();
        }
        if (c2 > 2 && h1 == 3 && y1 > 0 && sw > 3 &&
            ((sR + 3 < W && LoneInkRow(s, y1, sR + 1)) ||
             (sR + 3 <= W && s.ColumnInk(W - 1) <= 2 && s.ColumnInk(W - 2) - s.ColumnInk(W - 1) > 3))) {
            return handOver();
        }
        // Beside a heavy stem in a tall part, a stroke much thinner than the stem is not trusted
        // and the left side is tried instead.
        if ((T == 21 || T == 33) && sw >= 9 && H >= 96 &&
            ((c2 > 2 && c2 < 5 && h1 <= (sw + 1) / 2) || (c2 == 1 && h1 <= sw / 3 && r < (sw + 1) / 2))) {
            return handOver();
        }
        if (T == 33) {
            // A block this thick is taken for two strokes run together: with sw = 5, anything
            // above 12 rows.
            if (3 * sw - 3 < h1 && sw > 2 && c2 == 0) return write(0);
            if (3 * h1 >= sw - 1 || sw < 12) {
                if (h1 >= 2 * sw - 2 && !thin && W <= 34) {
                    // Looks for a row near the block's centre that is blank in both columns next
                    // to the stem, the remains of a gap between two strokes.
                    for (int i = y1 - 2; i <= y1 + 1; ++i) {
                        if (s.Pixel(i, sR + 1) == 0 && s.Pixel(i, sR + 2) == 0) return write(0);
                    }
                }
            } else {
                return handOver();
            }
        }
        if ((small || c2 < 3 || top <= a70) && (T != 21 || h1 < H / 3 || !thin || c2 < 3 || r > 3)) return write(1);
        return handOver();
    }

    if (X >= 3) {
        if (T == 21 && W < 30 && s.ColumnInk(W - 1) < h3 && std::abs(y3 - H / 2) < 4) return write(1);
        if (T == 21 && c2 < 2) {
            const int mid = (H + 1) / 2;
            // With three or more strokes, one of them must dominate: it sits at mid-height and the
            // others have less than half its thickness. A stroke of 8 rows tolerates others of up
            // to 3.
            if ((std::abs(y1 - mid) <= (h1 + 1) / 2 && 2 * h2 < h1 && 2 * h3 < h1) ||
                (std::abs(y2 - mid) <= (h2 + 1) / 2 && 2 * h1 < h2 && 2 * h3 < h2) || (sw <= 2 && h1 >= 2 * sw)) {
                return write(1);
            }
        }
        return handOver();
    }

    // No right stroke.
    const int open = st.open, M = s.mostRows;
    // The scan leaves open above mostRows when a block was too thick to record. The count is set
    // by hand in these branches, since a zero would make AnalyseOneStem search the left side
    // despite the code written here.
    if (sw < 4 && open > M && W > 1.1 * H && 2 < s.ColumnInk(W - 2) && s.ColumnInk(W - 2) < open / 2) {
        st.count = 1;
        return write(1);
    }
    if (sw < 4 && open > M && W <= 24 && st.thickCentre >= 1 && s.Pixel(st.thickCentre, sR + 1) == 0 &&
        s.Pixel(st.thickCentre, sR + 2) == 0) {
        st.count = 2;
        return write(0);
    }
    if (sw < 8 || open <= M || W <= 1.1 * H || r < 5 || s.bottom >= H - 2) return;
    int rises = 0;
    for (int y = s.bottom + 1; y <= H - 2; ++y) {
        // Counts places in one column where a blank row is followed by two inked ones. Exactly two
        // such rises prove two strokes although the row scan saw a single thick block.
        if (s.Pixel(y - 1, sR + 2) == 0 && s.Pixel(y, sR + 2) != 0 && s.Pixel(y + 1, sR + 2) != 0) ++rises;
    }
    if (rises == 2) {
        st.count = 2;
        write(0);
    }
}

// A second opinion for codes 3 and 4, after JudgeRightStrokes has accepted a stroke. Returning
// true sends the analysis on to the left side; the code already written in s.result is not undone
// here.
bool RightStrokesDoubtful(const StemAnalysis& s) {
    const StemStrokes& st = s.strokes;
    if (st.count <= 0 || (s.c2 != 3 && s.c2 != 4)) return false;
    const int W = s.W, H = s.H, sw = s.stemWidth;
    const int r = W - s.stemRight;
    const int y1 = st.y[0], h1 = st.h[0];
    if (s.c1 == 46 && (r < 4 || y1 > 0.65 * s.upperHeight + s.lowerTop) && W <= 29 && H > 20) return true;
    if (W > 30 && h1 == 3 && 2 * sw - 2 < r && s.ColumnInk(s.stemLeft - 2) != 0) return true;
    return s.T == 21 && s.c1 == 47 && s.c2 == 4 && 5 * sw < s.RowInk(y1) && W < 45;
}

void AnalyseOneStem(StemAnalysis& s) {
    s.strokes = StemStrokes{};
    s.rightRoom = RoomFromStemWidth(s, ChooseRightRoom(s));
    // The room may fall one column short: with rightRoom 6, a stem ending at 45 in a part 50 wide
    // still qualifies. If the scan is skipped the count stays 0 and the left side follows.
    if (s.W - s.stemRight + 1 >= s.rightRoom) {
        ScanRightStrokes(s);
        JudgeRightStrokes(s);
    }
    if (s.strokes.count != 0 && !RightStrokesDoubtful(s)) return;
    // The left side.
    s.strokes = StemStrokes{};
    s.left = LeftScanState{};
    const int sw = s.stemWidth, U = s.upperHeight;
    s.leftRatio = ChooseLeftRatio(s);
    s.leastRun = static_cast<int>(sw * s.leftRatio);
    // With sw = 3 the width limit is 8, with sw = 4 it is 10. The smaller of the width and height
    // limits is kept, unless the stem itself is at least that wide; then the stem width replaces
    // it.
    const int byWidth = 5 * sw < 16 ? 8 : 5 * sw / 2;
    const int byHeight = U + 1 < 16 ? 8 : (U + 1) / 2;
    s.mostRows = std::min(byWidth, byHeight);
    if (s.stemRight - s.stemLeft >= s.mostRows) s.mostRows = sw;
    ScanLeftStrokes(s);
    JudgeLeftStrokes(s);
}

// Needs the stem count and edges from MeasureVerticalStems. Other types, other stem counts and a
// single stem of zero width leave the result as it was.
void AnalyseStemStrokes(StemAnalysis& s) {
    if (s.T != 21 && s.T != 33 && s.T != 41) return;
    if (s.stemCount == 1 && s.stemRight != s.stemLeft) {
        AnalyseOneStem(s);
    } else if (s.stemCount == 2) {
        AnalyseTwoStems(s);
    }
}

// Copies the inputs into one StemAnalysis, runs measuring and then judging, and copies the values
// back. The pointers are both input and output, and a null one is skipped in both directions.
void AnalyseVerticalStem(const PixelView& image, InkArray columnInk, InkArray rowInk, int W, int H, int maxColumnIndex,
                         const HangulLayoutRecord& record, int32_t* result, int32_t* lowerTop, int32_t* stemLeft,
                         int32_t* stem2Left, int32_t* stemCount) {
    StemAnalysis s;
    s.image = image;
    s.columnInk = columnInk;
    s.rowInk = rowInk;
    s.W = W;
    s.H = H;
    s.K = maxColumnIndex;
    s.record = record;
    s.T = record.Type();
    s.c1 = record.Code(1);
    s.c2 = record.Code(2);
    s.c3 = record.Code(3);
    s.c4 = record.Code(4);
    // If no branch decides, this starting value is what the caller gets back: its own result, or
    // code 2 of the record when it passed none.
    s.result = result != nullptr ? *result : s.c2;
    if (lowerTop != nullptr) s.lowerTop = *lowerTop;
    if (stemLeft != nullptr) s.stemLeft = *stemLeft;
    if (stem2Left != nullptr) s.stem2Left = *stem2Left;
    if (stemCount != nullptr) s.stemCount = *stemCount;
    if (W > 0 && H > 0) {
        MeasureVerticalStems(s);
        AnalyseStemStrokes(s);
    }
    if (result != nullptr) *result = s.result;
    if (lowerTop != nullptr) *lowerTop = s.lowerTop;
    if (stemLeft != nullptr) *stemLeft = s.stemLeft;
    if (stem2Left != nullptr) *stem2Left = s.stem2Left;
    if (stemCount != nullptr) *stemCount = s.stemCount;
}

}  // namespace engine::korean::hangul
