// The one-stem analysis, left side: the short strokes that leave the stem to
// the left (ㅓ, ㅕ) or none (ㅣ), when the right side did not settle the
// syllable.

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "modules/korean/hangul/hangul_stem_analysis.h"

namespace engine::korean::hangul {

namespace {

bool LeftCodeIn(int v, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Ink in one of the rows y - 1 .. y + 1 at column c.
bool LeftInkNear(const StemAnalysis& s, int y, int c) {
    return s.Pixel(y - 1, c) != 0 || s.Pixel(y, c) != 0 || s.Pixel(y + 1, c) != 0;
}

// Ink pixels of the 3 x 3 block centred on (y, c).
int LeftBlockInk(const StemAnalysis& s, int y, int c) {
    // Sums pixel values, so the total is a count from 0 to 9 as long as ink is stored as 1.
    int n = 0;
    for (int r = y - 1; r <= y + 1; ++r) {
        for (int k = c - 1; k <= c + 1; ++k) n += s.Pixel(r, k);
    }
    return n;
}

// Length of the first background run met in row y going left from `from`
// down to `bound` + 1.
int LeftBackgroundRun(const StemAnalysis& s, int y, int from, int bound) {
    // Ink at the starting column is passed over first. With from 20, bound 10, ink in 20 to 17 and
    // background in 16 to 14 the result is 3; ink all the way to the bound gives 0.
    int c = from;
    while (c > bound && s.Pixel(y, c) != 0) --c;
    int n = 0;
    while (c > bound && s.Pixel(y, c) == 0) {
        ++n;
        --c;
    }
    return n;
}

void RecordLeftStroke(StemStrokes& st, int row, int run) {
    RecordStrokeRows(st, row, run);
}

// The height rule of small images (at most 59 rows): a tall group closing at
// `row` becomes the second stroke when one is counted; with none counted the
// count becomes 2 with centres at 0 and H - 1. False, with the group left
// open, when two or more are counted.
bool TakeTallGroup(StemStrokes& st, int row, int H, int run) {
    if (st.count == 1) {
        // The closing row lies just after the group, so the centre is half the height above it: 12
        // rows closing at row 30 cover 18 to 29 and get centre 24.
        st.y[1] = row - (st.open + 1) / 2;
        st.h[1] = st.open;
        st.run[1] = run;
    } else if (st.count == 0) {
        // No stroke is measured in this case, so h and run keep their old values. Centre 0 works
        // as a mark: many tests in JudgeLeftStrokes require y1 to differ from 0 before they rely
        // on the first stroke.
        st.y[1] = H - 1;
        st.y[0] = 0;
    } else {
        return false;
    }
    st.count = 2;
    st.open = 0;
    return true;
}

}  // namespace

// Once two strokes are counted, a further group is dropped by clearing open alone, and the stored
// strokes stay as they are.
void RecordFirstTwoLeftStrokes(StemStrokes& st, int row, int run) {
    if (st.count >= 0 && st.count < 2) {
        RecordStrokeRows(st, row, run);
    } else {
        st.open = 0;
    }
}

// Fills the second slot whatever the height of the group. With no stroke counted the count still
// becomes 2, with centres 0 and row - 1 and with h and run untouched. With two or more counted
// only open changes. Unlike TakeTallGroup, it closes the group in each case.
void RecordSecondLeftStroke(StemStrokes& st, int row, int run) {
    if (st.count == 1) {
        st.y[1] = row - (st.open + 1) / 2;
        st.h[1] = st.open;
        st.run[1] = run;
        st.count = 2;
    } else if (st.count == 0) {
        st.count = 2;
        st.y[1] = row - 1;
        st.y[0] = 0;
    }
    st.open = 0;
}

// Picks a factor from bands of image width and stem width. The first match returns, and a width
// whose stem matches nothing in its band falls through to later tests, so the order matters. W 40
// with sw 5 meets the 30 to 40 rule and gets 0.95, while W 41 with sw 5 gets 1.2.
double ChooseLeftRatio(const StemAnalysis& s) {
    const int W = s.W, sw = s.stemWidth, T = s.T, c1 = s.c1, c2 = s.c2;
    // Small images with a stem of one or two pixels skip these bands, match none below and end at
    // the default 1.5.
    if (!(W < 30 && sw < 3)) {
        if (W <= 20) {
            if (sw >= 5) return 0.5;
            if (sw == 4) return 0.7;
        }
        if (W <= 29) {
            if (sw > 6) return 0.5;
            if (T == 33 && c1 == 53 && sw == 4) return c2 == 4 ? 0.5 : 0.8;
            if (sw == 4) return 0.8;
            if (sw == 5 || sw == 6) return 0.7;
            if (sw == 3 && c2 > 1) return 0.95;
        }
        if (W >= 30 && W <= 39) {
            if (sw > 7) return 0.6;
            if (sw == 7) return 0.7;
            if (sw == 6) return 0.8;
            if (sw == 5 && c2 == 3) return 0.7;
        }
    }
    // A stem of 5 with c2 equal to 3 was already answered with 0.7 for widths 30 to 39, so only
    // the other cases arrive here.
    if (W >= 30 && W <= 40 && sw >= 4 && sw <= 5) return 0.95;
    if (W >= 40 && W <= 49) {
        if (sw > 7) return 0.6;
        if (sw == 7) return 0.7;
    }
    // For widths 40 to 49 a stem of 7 has returned 0.7 above, so the 7 counts here only at W 50.
    // The next line is then left with a stem of 5 alone.
    if (W >= 40 && W <= 50 && (sw == 6 || sw == 7)) return 0.95;
    if (W >= 40 && W <= 49 && sw > 4) return 1.2;
    if (W >= 50 && W <= 59) {
        if (sw > 9) return 0.4;
        if (sw == 9) return 0.6;
    }
    if (W >= 50 && W <= 60 && (sw == 7 || sw == 8)) return 0.95;
    // Stems of 7 and more have returned by now, which leaves a stem of 6 at widths 51 to 59.
    if (W >= 50 && W <= 59 && sw > 5) return 1.0;
    if (W >= 60 && W <= 70) {
        if (sw > 13) return 0.45;
        if (sw == 13) return 0.5;
        if (sw == 11 || sw == 12) return 0.6;
        if (sw == 10 && static_cast<double>(W) / s.H < 1.2) return 0.7;
        if (sw > 7) return 0.8;
    }
    // Width 70 also lies in the band above, which answers all stems over 7 first; this block
    // therefore takes effect from 71 on.
    if (W >= 70 && W <= 80) {
        if (sw > 14) return 0.39;
        if (sw == 14) return 0.5;
        if (sw >= 11 && sw <= 13) return 0.6;
        if (sw == 10 && (c2 == 3 || c2 == 4)) return 0.7;
        if (sw == 9 || sw == 10) return 0.8;
    }
    if (W >= 81 && W <= 89) {
        if (sw > 14) return 0.49;
        if (sw == 14) return 0.55;
        if (sw == 13) return 0.7;
        if (sw == 11 || sw == 12) return 0.95;
    }
    if (W >= 90 && W <= 99) {
        if (sw > 20) return 0.5;
        if (sw >= 16) return 0.6;
        if (sw >= 14) return 0.7;
        if (sw == 12 || sw == 13) return 0.95;
    }
    if (W >= 100 && W <= 119) {
        if (sw > 20) return 0.45;
        if (sw >= 18) return 0.6;
        if (sw >= 14) return 0.95;
    }
    if (sw == 13 && (c2 == 3 || c2 == 4)) return 0.95;
    return (sw > 20 && W > 119) ? 0.5 : 1.5;
}

// Walks left from the stem in each row, turns the row into one run length, and gathers successive
// rows with a run above m into strokes. Results go to s.strokes and s.left, which JudgeLeftStrokes
// reads, so this has to run first. A group that is neither recorded nor dropped stays counted in
// st.open, and the judge uses that number too.
void ScanLeftStrokes(StemAnalysis& s) {
    const int W = s.W, H = s.H, T = s.T, c1 = s.c1, c2 = s.c2;
    const int sL = s.stemLeft, sR = s.stemRight, sw = s.stemWidth;
    const int A = s.lowerTop, U = s.upperHeight;
    const int m = s.leastRun, P = s.mostRows;
    StemStrokes& st = s.strokes;
    LeftScanState& f = s.left;
    // A reference on purpose: widening the bound during the walk takes effect in the same row, in
    // the later rows and in JudgeLeftStrokes.
    int& lb = s.leftBound;
    const int ap = (sw > 5 ? 3 * sw : 5 * sw) / 2;
    int X = 0;
    int previousS = 0;
    int growingRows = 0, growingSum = 0;
    int reentries = 0;
    int clearing = 0;  // 1 or 2 once the recording was stopped
    int y = s.scanStart;
    for (; y < H; ++y) {
        // 1. The walk.
        int a = 0;
        bool metInk = false;
        // Here a counts covered columns, bridged background included, while metInk tells whether
        // the row has ink of its own.
        for (int c = sL; c > lb; --c) {
            if (s.Pixel(y, c) != 0) {
                metInk = true;
                ++a;
                continue;
            }
            // Ink directly above or below bridges a background pixel, so a ragged edge does not
            // cut the walk. It also hides gaps of one or two rows between strokes, which is why
            // step 3 looks for them separately.
            if (s.Pixel(y - 1, c) != 0 || (y < H - 1 && s.Pixel(y + 1, c) != 0)) {
                ++a;
                continue;
            }
            if (W <= 30 && !f.extended && st.open <= 2 && c > 0 && LeftInkNear(s, y, c - 1) &&
                (T == 33 || (T == 21 && y < 3 * H / 4))) {
                // The next two columns must both carry little ink for the gap to be bridged. With
                // sw 3 and c2 4 the limit is 4 * 2 = 8 pixels, or 4 * 3 = 12 when the column has
                // ink in the last row.
                const int fc = c2 < 3 ? 1 : c2 - 2;
                const int M4 = std::max(sw, 4);
                auto light = [&](int col) {
                    return s.ColumnInk(col) <= M4 * fc ||
                           (s.ColumnInk(col) <= M4 * (fc + 1) && s.Pixel(H - 1, col) != 0);
                };
                if (light(c - 2) && light(c - 1)) {
                    f.lightGap = true;
                    ++a;
                    continue;
                }
                // A small image with a heavier column beyond the gap ends the walk here, without
                // trying the rules below.
                break;
            }
            if (W > 50 && LeftCodeIn(c1, {40, 44, 47}) && LeftInkNear(s, y, c + 1) && LeftInkNear(s, y, c - 1)) {
                ++a;
                continue;
            }
            // The last chance to cross a gap: ink must stand three columns further on, in a column
            // light enough to be part of a short stroke. After one success f.extended lifts the
            // limit on that column, so later rows cross more easily.
            bool extend = false;
            if (T == 21 && a >= 1 && sw < (W < 40 ? W / 5 : 8) && (s.ColumnInk(c) == 0 || s.ColumnInk(c - 1) == 0) &&
                s.Pixel(y, c - 3) != 0) {
                const int far = s.ColumnInk(c - 3);
                extend = (c2 == 4 && far <= std::max(2 * sw, 3)) || (c2 == 3 && far <= (3 * sw < 6 ? 3 : 3 * sw / 2)) ||
                         f.extended;
            } else if (T == 33 && (c2 == 3 || c2 == 4) && a >= 1 && sw <= 7 && s.ColumnInk(c) == 0 &&
                       s.Pixel(y, c - 3) != 0 && (s.ColumnInk(c - 3) <= 2 * sw || f.extended)) {
                extend = true;
                // The rows above A are tested one by one as well; a single ink pixel there rules
                // the extension out.
                for (int r = 0; r < A && extend; ++r) extend = s.Pixel(r, c) == 0;
            }
            if (!extend) break;
            f.extended = true;
            // A bound still at three stem widths moves to four, but not below column 2. With sL 20
            // and sw 4 it goes from 8 to 4.
            if (lb == sL - 3 * sw) lb = std::max(sL - 4 * sw, 2);
            ++a;
        }
        // 2. The stroke length.
        int strokeLength = 0;
        // Unlike the walk, this counts ink joined to the stem and stops at the first gap. A column
        // filled over at least 0.8 of U stops it too, since that is tall ink and not a short
        // stroke; the stem's own edge column is exempt.
        for (int c = sL; c > lb; --c) {
            const bool heavy = c != sL && s.ColumnInk(c) >= 0.8 * U;
            if (s.Pixel(y, c) != 0 && !heavy) {
                ++strokeLength;
                continue;
            }
            // Until a first stroke is counted, a single background pixel is accepted if four ink
            // pixels follow it.
            if (c2 == 3 && st.count == 0 && s.Pixel(y, c) == 0 && s.Pixel(y, c - 1) != 0 && s.Pixel(y, c - 2) != 0 &&
                s.Pixel(y, c - 3) != 0 && s.Pixel(y, c - 4) != 0) {
                ++strokeLength;
                continue;
            }
            break;
        }
        // 3. Thin gaps.
        int t = 0;
        // Looks for columns where rows y and y + 1 are empty between ink in y - 1 and y + 2, and
        // counts the first unbroken series of them. The search gives up when no series has begun
        // by the time it is more than m columns from the stem.
        if (y + 2 < H) {
            for (int c = sL; c > lb; --c) {
                auto inkAt = [&](int row) {
                    // A one-pixel hole with ink on both sides counts as ink.
                    return s.Pixel(row, c) != 0 || (s.Pixel(row, c - 1) != 0 && s.Pixel(row, c + 1) != 0);
                };
                const bool thinGap = s.Pixel(y, c) == 0 && s.Pixel(y + 1, c) == 0 && inkAt(y - 1) && inkAt(y + 2);
                if (thinGap) {
                    ++t;
                } else if (t > 0 || c < sL - m) {
                    break;
                }
            }
        }
        // 4. The row's run.
        int run;
        // A wide enough thin gap makes the run 0, which ends the group here and keeps two close
        // strokes apart. For sw 10 it takes more than 5 columns, for sw 7 or less more than 3.
        if (t > (sw > 7 ? sw / 2 : 3) || (t > 1 && st.open > 2 && (c1 == 48 || c1 == 49) && (c2 == 3 || c2 == 4))) {
            run = 0;
        } else {
            // A narrower gap still cancels the row when it is large against the part of the walk
            // not joined to the stem. With a 6 and strokeLength 3 the limit is 3, so t 2 keeps the
            // run of 6 and t 3 clears it.
            run = t < std::max(a - strokeLength - 1, 3) ? a : 0;
        }
        // A row covered by bridging alone must not prolong an open group.
        if (!metInk && st.open > 0) run = 0;
        // 5. Flag tracking.
        if (y >= A + 0.7 * U && strokeLength < std::min(ap, 10)) {
            const int d = strokeLength - previousS;
            if (d >= 1 && d <= 4) {
                ++growingRows;
                growingSum += d;
            } else if (strokeLength > (sw < 6 ? 2 : sw / 3) && growingSum > 0) {
                ++growingRows;
            }
            if (f.recording && f.second) {
                // Ink that widens steadily towards the bottom stops the recording, so that it is
                // not taken for a stroke. With sw 8 it takes three growing rows with a sum of at
                // least 2.1, or one step of 2 or 3.
                if ((growingRows > (sw < 4 ? 1 : sw / 4) && growingSum >= 0.7 * growingRows) || d == 2 || d == 3) {
                    f.recording = false;
                    clearing = 1;
                    ++reentries;
                } else if ((d == 4 || d == 5) && previousS < m) {
                    f.recording = false;
                    clearing = 2;
                    ++reentries;
                }
            } else if (!f.recording) {
                if (run > (sw < 6 ? 2 : sw / 3) && st.open > 0) ++reentries;
                // The block is centred on the first column past the joined ink. Two to six ink
                // pixels mean an edge runs through it, neither empty ground nor a solid area.
                const int block = LeftBlockInk(s, y, sL - strokeLength);
                if (block >= 2 && block <= 6 && (reentries > 2 || st.open > 2)) {
                    const bool last = y == H - 1;
                    const bool room = sL + 2 < W;
                    const bool right = s.Pixel(y, sL + 1) != 0 || s.Pixel(y, sL + 2) != 0;
                    const bool mode2Last = last && clearing == 2;
                    // The joined ink has shrunk to a stub, and ink right of the edge goes on into
                    // the next row. The last row has no next one, so it passes only after a stop
                    // with clearing 2.
                    const bool pa =
                        room && strokeLength <= (sw > 9 ? (sw - 1) / 3 : 2) && right &&
                        (mode2Last || (!last && (s.Pixel(y + 1, sL) != 0 ||
                                                 (s.Pixel(y + 1, sL + 1) != 0 && s.Pixel(y + 1, sL + 2) != 0))));
                    const bool pb =
                        room && strokeLength == 0 && right &&
                        (mode2Last || (!last && (s.Pixel(y + 1, sL + 1) != 0 || s.Pixel(y + 1, sL + 2) != 0)));
                    // The stem has just ended: the row above has ink at its left edge and near its
                    // middle, while this row and the next are blank around the edge.
                    const bool pc =
                        clearing == 2 && strokeLength == 0 && s.Pixel(y - 1, sL) != 0 && s.Pixel(y - 1, sL + 1) != 0 &&
                        (s.Pixel(y - 1, sL + (sw + 1) / 2) != 0 ||
                         (s.Pixel(y - 1, sL + (sw - 1) / 2) != 0 && sw + 2 < previousS)) &&
                        s.Pixel(y, sL - 1) == 0 && s.Pixel(y, sL) == 0 && s.Pixel(y, sL + 1) == 0 &&
                        (last ||
                         (s.Pixel(y + 1, sL - 1) == 0 && s.Pixel(y + 1, sL) == 0 && s.Pixel(y + 1, sL + 1) == 0));
                    // Last row only, with ink in the middle of the stem. The open group needs 8
                    // rows for stems under 12, and three quarters of the stem width from there on:
                    // 12 rows for sw 16.
                    const bool pd = last && s.Pixel(y, (sR + sL + 1) / 2) != 0 &&
                                    ((clearing == 2 && strokeLength > std::max({sw / 2, m, 4})) ||
                                     (st.open >= (3 * sw < 36 ? 8 : 3 * sw / 4) && c2 == st.count + 3));
                    const bool pe = room && strokeLength <= 1 && st.count == 1 && y >= H - 2 && c2 == 4 &&
                                    s.Pixel(y, sL + 1) != 0 && s.Pixel(y, sL + 2) != 0;
                    if (pa || pb || pc || pd || pe) {
                        f.recording = true;
                        // The stop tests need second to be on and nothing in this scan turns it on
                        // again, so resumed recording lasts to the end. JudgeLeftStrokes sees this
                        // as F1 without F2.
                        f.second = false;
                    }
                }
            }
        }
        // Updated in rows outside the watched zone too, so d compares with the row directly above.
        previousS = strokeLength;
        // 6. Grouping.
        if (run > m) {
            ++st.open;
        } else {
            bool heightRuleWithTwo = false;
            // Groups of one or two rows are dropped as noise. Exactly three rows count unless the
            // image is at least 100 wide and the stem takes a sixth of it or more; such a group
            // stays open and later rows add to it.
            if (st.open < 3) {
                st.open = 0;
            } else if (st.open == 3 && (6 * sw < W || W < 100)) {
                if (f.recording) RecordLeftStroke(st, y, X);
            } else if (st.open > 3 && (st.open < P || (m < 3 && y < A + (U + 1) / 2))) {
                if (f.recording) RecordLeftStroke(st, y, X);
            } else if (st.open > 3 && H <= 59) {
                heightRuleWithTwo = !TakeTallGroup(st, y, H, X);
            }
            // Measured in the row that ends the first stroke. As long as the result is 0, later
            // rows without a stroke try again, until a second stroke is counted.
            if (!heightRuleWithTwo && st.count == 1 && f.background == 0) {
                f.background = LeftBackgroundRun(s, y, sL, lb);
            }
        }
        // 7. The kept run.
        if (!(run > m && X >= 2 * run && run < sw && st.open >= 3 && st.count == 1 && sw >= 7)) X = run;
    }
    f.lastRow = y;
    // 8. After the last row.
    if (st.open >= 3) {
        f.ended = true;
        if (f.recording && (st.open < P || (m < 3 && H < A + (U + 1) / 2))) {
            RecordLeftStroke(st, H, X);
        } else if (H <= 59 && st.open >= P) {
            TakeTallGroup(st, H, H, X);
        }
    }
    // If no row below gave a width, the centre row of the stroke itself is used.
    if (st.count == 1 && f.background == 0) f.background = LeftBackgroundRun(s, st.y[0], sL, lb);
}

// Settles how many of the strokes from ScanLeftStrokes count, then picks a code. Usually 2 goes
// with no stroke, 3 with one and 4 with two, and many exceptions weigh position, thickness, length
// and the codes c1 to c4. The early returns pass through lastRule as the normal end does, because
// it may replace the code just chosen.
void JudgeLeftStrokes(StemAnalysis& s) {
    StemStrokes& st = s.strokes;
    const LeftScanState& f = s.left;
    const int W = s.W, H = s.H, T = s.T, c1 = s.c1, c2 = s.c2, c3 = s.c3;
    const int sL = s.stemLeft, sw = s.stemWidth, K = s.K;
    const int A = s.lowerTop, U = s.upperHeight, P = s.mostRows, m = s.leastRun;
    const int lb = s.leftBound;
    const int open = st.open;
    const int bg = f.background;
    const bool F1 = f.recording, F2 = f.second, F3 = f.ended, F5 = f.lightGap;
    // The lower limit for a middle stroke: three quarters down the part, or 0.8 of the image
    // height when the part starts at row 0.
    const double ref = A != 0 ? A + 0.75 * U : 0.8 * H;
    const int band = A + U / 5;
    const int topK = A + s.ColumnInk(K);
    auto code = [&s](int v) { s.result = v; };
    // Without a counted stroke the code is 2; an open group over twice P beside a very thin stem
    // in a tall image gives 3.
    auto nRule = [&]() { code(c2 == 3 && 2 * P < open && sw < 4 && H > 100 ? 3 : 2); };
    auto bRule = [&]() {
        if (c1 == 46 && c2 == 3 && W > 69 && s.ColumnInk(sL - m) > 0.8 * sw && sw > 7 && open == 0) return code(3);
        nRule();
    };
    auto noStroke = [&]() {
        if (T == 21) return bRule();
        if (T == 33 && c2 == 4 && P < open && H >= 60) return code(4);
        nRule();
    };
    // An open group over three times P beside a thin stem means the column next to the stem is
    // about as full as the stem's edge. Counting strokes says little then, so c2 becomes the
    // result.
    auto lastRule = [&]() {
        if (open > 3 * P && T == 33 && sw <= H / 15 && std::abs(s.ColumnInk(sL - 1) - s.ColumnInk(sL)) <= 9) {
            s.result = c2;
        }
    };
    auto within = [](int a, int b, int factor) { return a <= factor * b && b <= factor * a; };
    // Only k is a copy. The names below refer to s.strokes, so merging or moving a stroke changes
    // the stored values while st.count stays as it was.
    int k = st.count;
    int &y1 = st.y[0], &h1 = st.h[0], &y2 = st.y[1], &h2 = st.h[1], &y3 = st.y[2], &h3 = st.h[2];
    int &r1 = st.run[0], &r2 = st.run[1];
    // Adds the heights without the gap between them and leaves r1 as the run of the merged stroke.
    auto merge = [&]() {
        h1 = h1 + h2;
        y1 = (y1 + y2) / 2;
        k = 1;
    };
    // 1.
    if (T == 21 && k == 2) {
        // Close centres are taken as one stroke. With sw 8 the limit is 12, so centres 20 and 30
        // give 11 and merge.
        if (y2 - y1 + 1 < (sw < 10 ? 1.5 * sw : 1.2 * sw) && c2 != 4) {
            merge();
        } else if (y1 > 0 && y1 < H / 7) {
            y1 = y2;
            h1 = h2;
            r1 = r2;
            k = 1;
        }
    }
    // 2.
    if (T == 21 && c1 == 47 && c2 == 2 && sw >= 7 && 3 * s.ColumnInk(sL - 1) < s.ColumnInk(sL - 4)) {
        bRule();
        return lastRule();
    }
    // Rows between the two strokes, taken after step 1 has settled their centres. Centres 20 and
    // 40 with heights 6 and 8 give 40 - 4 - 20 - 3 = 13.
    const int gap12 = y2 - h2 / 2 - y1 - h1 / 2;
    // 3. The count settled.
    if (k == 3) {
        if (c2 == 3 && y3 - y2 - h2 / 2 - h3 / 2 <= 2 && y3 > 9 * H / 10) k = 1;
    } else if (k == 2) {
        const bool big = std::max(W, H) > 100;
        // A second stroke far thinner than both the stem and the first stroke is dropped: h2 5
        // passes with sw 14 and h1 11, since 12 < 14 and 10 < 11.
        if (5 * h2 / 2 < sw && 2 * h2 < h1 && sw >= 11 && s.leftRatio < 0.5) {
            k = 1;
        } else if (T == 21 && LeftCodeIn(c1, {41, 42, 43, 51, 52}) && y1 < H / 2 && y2 > 9 * H / 10 && big) {
            bRule();
            return lastRule();
        } else {
            // In large images two strokes at most two rows apart are reduced to one if their
            // heights do not suit a pair and they lie near the middle of the part.
            if (big && gap12 <= 2 && (c2 == 4 ? h1 + h2 < sw : !within(h1, h2, 2)) &&
                (h1 + h2) / 2 >= std::abs(y1 - A - U / 2)) {
                k = 1;
            }
            // With both flags on, recording was not stopped near the bottom, so a second stroke in
            // the last tenth may be the foot of something else. It is dropped if its run differs
            // from the first by more than 3.
            if (k == 2 && c2 == 3 && F1 && F2 && y2 > 9 * H / 10 && y1 != 0) {
                if (T == 21 || std::abs(r1 - r2) > 3) k = 1;
                if ((c1 == 40 || c1 == 48) && 5 * r1 / 2 < s.RowInk(y1) && s.ColumnInk(sL - r1 - 1) > 3) k = 1;
            }
            if (k == 2 && c2 == 3 && !within(h1, h2, 3) && gap12 < (sw - 1) / 2) k = 1;
            if (k == 2) {
                // Two thin strokes in the middle, together thinner than the stem and hardly apart,
                // are joined into one.
                if (gap12 < (sw - 1) / 2 && A + 0.3 * U < y1 && y1 < A + 0.6 * U && h1 + h2 < sw && H > 79) {
                    merge();
                } else if ((T == 21 || T == 33) && !F2 && F1 && A + 0.4 * U < y1 && y1 < A + 0.6 * U &&
                           ((y2 > 9 * H / 10 && H > 100) ||
                            (y2 > 0.85 * H && H > 70 && c2 == 3 && within(h1, h2, 3)))) {
                    k = 1;
                }
            }
        }
    } else if (k == 1) {
        // The height above which a stroke with a long row is too solid to dismiss: 6 for sw up to
        // 8 / 2 + 1, then 9 for sw 8 and 10 from sw 9 on.
        const int lim = 6 * sw < 29 ? 6 : (6 * sw < 49 ? 6 * sw / 5 : 10);
        bool candidate = false;
        if (c2 <= 2 || c2 == 4) {
            candidate = F1 && !(h1 > lim && s.RowInk(y1) > 2 * sw);
        } else if (c2 == 3) {
            candidate = 6 * sw / 5 >= h1 && F1;
        }
        // In larger images a weak single stroke is dismissed if recording had no second flag, or
        // if it lies within two rows of topK, where solid ink of column K starting at A would end.
        if (candidate && (!F2 || std::abs(y1 - topK) <= 2) && (H > 100 || (H > 70 && c2 <= 4 && c2 != 3))) {
            noStroke();
            return lastRule();
        }
        if (T == 33) {
            bool none = false;
            // A single stroke this high is taken to belong to other ink unless keep holds. With A
            // 40 and U 50 the limit is 60.5, so centres up to 59 are dismissed.
            if ((LeftCodeIn(c1, {41, 42, 43, 51, 52, 57}) || (c1 == 58 && H > 40)) && y1 + 1 <= A + 0.41 * U) {
                const bool keep =
                    c2 > 2 && c2 < 5 && (c3 == 40 || c3 == 43) && A > 2 * H / 5 &&
                    s.RowInk(y1) > (c1 == 42 ? 0.6 : 0.8) * W && y1 >= std::max(3 * H / 5, band) &&
                    !(c1 == 41 && std::abs(W - s.RowInk(y1)) <= 2 && s.RowInk(A) == 0 && y1 < A + (U + 3) / 4);
                none = !keep;
            } else if (LeftCodeIn(c1, {41, 42, 51}) && c2 != 3 && y1 + 1 < A + 0.475 * U) {
                none = true;
            } else if (c1 >= 41 && c1 <= 43 && c3 == 41 && (c2 != 3 || F5) && y1 + 1 < A + 0.54 * U &&
                       s.RowInk(y1) < 4 * W / 5) {
                none = true;
            } else {
                // Drops the stroke only if all four hold: c2 is 2, the stem is at least 11 wide,
                // the stroke is under a third of it in height and under half of it in length. Step
                // 4 then takes the k <= 0 branch.
                auto kRule = [&]() { k = (c2 != 2 || h1 >= sw / 3 || sw < 11 || r1 >= sw / 2) ? 1 : 0; };
                if (c1 != 48) {
                    kRule();
                } else if (c2 != 3 && H <= 49 && y1 + 1 <= A + 0.35 * U) {
                    none = true;
                } else if (c3 != 41 || y1 > A + 0.4 * U) {
                    kRule();
                } else {
                    none = true;
                }
            }
            if (none) {
                noStroke();
                return lastRule();
            }
        } else if (T == 21) {
            // For these codes a single stroke in the upper half is doubtful, because a long row
            // there may belong to ink further left.
            if (LeftCodeIn(c1, {41, 42, 43, 46, 48, 49, 51, 52, 55, 57}) && y1 < H / 2) {
                if (c1 == 51 && y1 - (h1 + 1) / 2 < 0.35 * H && s.RowInk(y1) > 0.825 * W) {
                    bRule();
                    return lastRule();
                }
                // Little ink in the row just above the stroke shows that it stands apart, so it is
                // kept before the broader test below can dismiss it.
                if (c1 == 51 && y1 - h1 / 2 > 0 && s.RowInk(y1 - h1 / 2 - 1) < 3 * sw) {
                    // one stroke kept
                } else if ((W <= 1.65 * H || H > 30 || s.RowInk(y1) >= 3 * W / 4 || 3 * W / 4 >= s.RowInk(y1 / 2)) &&
                           (s.ColumnInk(K) >= 4 * H / 5 || c2 != 3 || s.RowInk(H / 10 + s.ColumnInk(K)) > 0) &&
                           (!LeftCodeIn(c1, {46, 48, 49}) || bg < r1 - 1 || y1 <= H / 3 ||
                            s.ColumnInk(sL - 1) >= H / 2)) {
                    bRule();
                    return lastRule();
                }
            } else if (y1 >= H / 2 && (c1 == 41 || c1 == 42 || (c1 == 43 && s.RowInk(y1) > 9 * W / 10)) && c2 == 2 &&
                       y1 < 11 * H / 20 && ((sw > 5 && H > 40) || (sw >= 4 && H < 46))) {
                bRule();
                return lastRule();
            }
            k = 1;
        }
    }
    // 4. By the settled count.
    const int bm = 4 * (sL - lb) / 5;
    if (k <= 0) {
        noStroke();
    } else if (k >= 4) {
        if ((c2 == 4 && A <= H / 8 && c3 != 41) || (T == 33 && c1 == 53 && c2 == 4 && W <= 29) ||
            (k == 4 && T == 33 && c1 == 52 && c3 == 47 && W <= 30 && std::abs(y1 - (h1 + 1) / 2 - A) <= 1 &&
             s.RowInk(y2) > 0.9 * W)) {
            code(4);
        } else {
            code(2);
        }
    } else if (k == 3) {
        // A third stroke in the last tenth is left out of the count, and the other two give 4.
        if ((c2 == 3 || c2 == 4) && y3 > 9 * H / 10) {
            code(4);
        } else if (T == 21) {
            const bool wideRow = s.RowInk(y1) > 0.9 * W || (y1 >= 2 && s.RowInk(y1 - 1) > 0.9 * W);
            if ((c1 == 43 && y1 < (H + 1) / 2 && wideRow) ||
                (y1 != 0 && (c1 == 46 || c1 == 48) && c2 == 4 && 2 * bg < r1 && r1 >= 1)) {
                code(4);
            } else {
                code(2);
            }
        } else if (T == 33) {
            if (c1 == 41 && H >= 111 && sw >= 11) {
                code(4);
            } else if ((c2 == 3 || c2 == 4 || c2 == 6) &&
                       ((y1 - h1 / 2 < A + (U + 4) / 5 && LeftCodeIn(c3, {43, 45, 47, 52})) || (c2 == 4 && bm < bg))) {
                code(4);
            } else if (7 * h1 / 4 < h3 && 7 * h2 / 4 < h3 && y2 < A + U / 3 && sw > 15) {
                code(3);
            } else if (h2 / 3 < h1 || h3 / 3 < h1 || gap12 > 4) {
                // The 4 below is reached only if the first stroke is at most a third as high as
                // each of the others and lies within four rows of the second.
                code(2);
            } else {
                code(4);
            }
        } else {
            code(2);
        }
    } else if (k == 2) {
        // The row above the centre is tried as well, because a rounded centre can fall on the
        // lower edge of a thin stroke.
        auto wide = [&](int row, double share) { return s.RowInk(row) > share * W || s.RowInk(row - 1) > share * W; };
        if (c1 == 52 && wide(y1, 0.9) && wide(y2, 0.9) && h1 < 2 * sw && h2 < 2 * sw) {
            code(2);
        } else if (F1 && y1 != 0 && !F2 && y1 < A + U / 6 && y2 >= A + U / 2 && std::abs(h2 - sw) <= 3 && sw >= 3 &&
                   (h2 > 4 || (c2 == 3 && h2 > 3))) {
            code(3);
        } else if (h1 == 3 && c2 == 3 && y1 > 0 && y1 < H - 1 && s.Pixel(y1 + 1, sL - 1) == 0 &&
                   s.Pixel(y1 + 1, sL - 2) == 0 && s.Pixel(y1 + 1, sL - 3) == 0 && s.Pixel(y1 - 1, sL - 1) == 0 &&
                   s.Pixel(y1 - 1, sL - 2) == 0 && s.Pixel(y1 - 1, sL - 3) == 0) {
            code(3);
        } else if (T == 41) {
            code(s.c4 == 46 && c2 == 3 && r1 < 0.6 * r2 && A <= H / 3 ? 3 : 4);
        } else if (T == 33) {
            const int hi = A + U / 2;
            // The last tests for T 33. They look for signs that the first of the two strokes is
            // not a real one and gives 3; without such a sign the answer stays 4.
            auto finalList = [&]() {
                if (F1 && sw >= 17 && !F2 && sw - r2 >= 6 && std::abs(s.ColumnInk(sL - sw) - h1) <= 1) return code(3);
                if (c2 != 3) return code(4);
                if (c3 == 41 && W <= 20 && 3 * r2 < r1 && y1 < A + 3 * U / 10 && y2 >= hi) return code(3);
                if (c3 == 43 && H > 3.5 * A) {
                    if (c1 == 52) return code(y2 - h2 / 2 - y1 - (h1 + 1) / 2 < (H - y1) / 5 ? 2 : 3);
                    return code(3);
                }
                // Distance from the top of the first stroke to the top of the part. A three-row
                // stroke right at that edge is not counted.
                const int e = std::abs(y1 - (h1 + 1) / 2 - A);
                if (e <= 1 && h1 == 3) return code(3);
                if (c3 == 57) return code(r1 >= 0.6 * r2 || A > H / 3 ? 4 : 3);
                code(4);
            };
            // True if the first stroke starts at least a ninth of the part below A, clear of the
            // ink above.
            const bool a2 = y1 - A - h1 / 2 >= (U + 1) / 9;
            auto commonList = [&]() {
                bool a8 = false;
                if (sw >= 3) a8 = s.RowInk(A) != 0 ? c2 != 3 : c2 == 4;
                if (r1 >= sw && !a2 && y1 != 0 && 2 * h2 / 3 >= std::abs(y2 - hi) &&
                    (sw < 3 || (s.RowInk(A) == 0 && c2 != 4) || ((c3 == 41 || c3 == 45) && !(a8 && r2 < 3 * r1)))) {
                    if (c1 == 43) {
                        if (std::abs(h1 - h2) > 2 || sw < 11) return code(3);
                        return code(wide(y1 - 1, 0.85) ? 4 : 3);
                    }
                    return code(3);
                }
                if ((c1 == 42 || c1 == 48) && c2 == 2 && ((!F1 && y1 <= band) || (F1 && y2 >= A + 4 * U / 5))) {
                    return code(2);
                }
                if (c1 != 47 && (c2 == 3 || (sw <= 11 && c2 == 4)) && F1 && !F2 && y2 > A + 3 * U / 4 && r1 >= 1 &&
                    r2 > 0 && r1 >= 2 * r2 - 2 && (r2 < sw || 3 * sw / 5 >= h2)) {
                    return code(3);
                }
                if ((c1 == 41 || c1 == 42) && c2 == 2 && c3 == 47 && s.RowInk(y2) > 9 * W / 10 && H > 1.35 * W) {
                    return code(2);
                }
                finalList();
            };
            // A first stroke over two and a half times as long as the second, in a nearly full
            // row, is ink crossing the image and leaves only the second stroke.
            if (y1 != 0 && LeftCodeIn(c1, {43, 51, 52}) && y1 < hi && 5 * r2 / 2 < r1 && wide(y1, 0.875)) {
                code(3);
            } else if (y1 != 0 && (c1 == 48 || (c1 == 46 && gap12 >= 6)) &&
                       ((h2 / 2 >= h1 && 1.25 * h2 > gap12) || (h1 < 0.7 * h2 && gap12 < h1))) {
                code(3);
            } else if (y1 != 0 && ((c1 == 46 && bg != r2) || c1 == 48 || c1 == 57) && c2 == 3 && 2 * bg < r1 &&
                       r1 >= 1) {
                code(3);
            } else if (c3 == 47 && !((2 * bg < r1 || c2 == 3) && s.RowInk(A) > 3 * sw / 2)) {
                commonList();
            } else if ((c3 == 43 || c3 == 47 || c3 == 51) && !a2 && y1 != 0) {
                // The tests run from special cases to general ones and the first match decides. If
                // even the second centre is no deeper than w, 35 percent into the part, both
                // strokes are discounted; near-equal strokes with c2 4 are accepted as a pair.
                const int w = A + 7 * U / 20;
                if (W <= 29 && y1 + (h1 + 1) / 2 >= w && c2 == 4) {
                    code(4);
                } else if (c1 == 42 && y2 + 1 <= A + 0.4 * U) {
                    code(2);
                } else if (c3 == 43 && std::abs(r1 - r2) <= 2 && r1 < bm) {
                    code(4);
                } else if (c3 == 43 && c2 == 4 && std::abs(A - H / 2) < H / 20) {
                    code(4);
                } else if (c1 == 53 && c2 == 4 && c3 == 47 && ((y1 <= H / 2 && m > 3) || W <= 24)) {
                    code(4);
                } else if (c1 == 47 && (c2 == 3 || c2 == 4) && c3 == 47 && W <= 29 &&
                           ((y1 <= (H + 1) / 2 && m == 3) || (H > 1.65 * W && c2 == 4))) {
                    code(4);
                } else if (c1 == 40 && c3 == 47 && y1 >= H / 2 && m > 3 && std::abs(h1 - h2) <= 1 &&
                           std::abs(h1 - sw) <= 1 && gap12 > 2) {
                    code(4);
                } else if (w >= y2) {
                    code(2);
                } else if (std::abs(h1 - h2) <= 1 && r1 - r2 >= -9 && r1 - r2 <= 3 && c2 == 4) {
                    code(4);
                } else {
                    code(3);
                }
            } else {
                commonList();
            }
        } else if (T == 21) {
            // Approximate bottom row of the second stroke, used to tell whether it runs into the
            // lower edge of the image.
            const int reach = y2 + h2 / 2;
            // A first stroke in the top quarter is normally discounted, which leaves 3. A centre
            // of 0 skips this branch and can reach the y1 == 0 test near the end.
            if (y1 > 0 && y1 < H / 4) {
                if (W > 1.75 * H && c2 == 4) {
                    code(4);
                } else if (c1 == 49 && s.RowInk(y2) > 9 * W / 10) {
                    code(2);
                } else {
                    code(3);
                }
            } else if (y1 > 0 && LeftCodeIn(c1, {41, 42, 43, 51, 52}) && y1 < H / 2 && wide(y1, 0.85)) {
                if (y2 > 7 * H / 8 && r2 < sw - 1) {
                    code(2);
                } else {
                    code(c1 == 41 && c2 == 4 && W >= H ? 4 : 3);
                }
            } else if (y1 > 0 && c1 == 46 && 2 * bg < r1 && r1 >= 1 && r2 < r1 && H > 1.3 * W && W <= 25) {
                code(3);
            } else if (y1 > 0 && ref <= y2 && 2 * r2 < r1 && m < 4) {
                code(3);
            } else if (F1 && F2 && c2 == 3 && reach > 0.9 * H && r2 < sw - 1) {
                code(3);
            } else if (c1 == 46 && c2 == 3 && h2 >= 2 * h1) {
                code(3);
            } else if (c2 == 3 && m <= 2 && h1 == 3 && r1 == 3 && s.Pixel(y1 + 1, sL - 2) == 0 &&
                       s.Pixel(y1 - 1, sL - 2) == 0) {
                code(3);
            } else if ((c1 == 43 || c1 == 52) && c2 == 2 && (r2 < sw || sw == 2 || sw >= h1) && y1 < (H + 1) / 2 &&
                       reach > 0.9 * H) {
                code(2);
            } else if (c1 == 49 && y1 < H / 3 && s.RowInk(y2) > 9 * W / 10) {
                code(2);
            } else if (c1 == 42 && c2 == 2 && W <= 19 && H > 1.5 * W && s.RowInk(y1) > 9 * W / 10 &&
                       s.RowInk(y2) > 9 * W / 10) {
                code(2);
            } else if (c1 == 48 && c2 == 2 && W < 20 && H > 1.5 * W && 2 * sw - 2 < r1 && s.RowInk(y2) > 9 * W / 10) {
                code(2);
            } else if (c1 == 46 && y1 == 0 && sw >= 8 && W >= 40 && P >= 20) {
                code(2);
            } else {
                code(4);
            }
        } else {
            code(4);
        }
    } else if (band <= y1 && y1 <= ref) {
        // One stroke in the middle of the part.
        if (c1 == 46 && 2 * bg < r1 && (y1 + 1 <= A + 0.4 * U || (h1 == 3 && sw / 3 >= h1) || h1 >= H / 3) && W < 100) {
            code(2);
        } else if (T == 21) {
            if (((c1 == 51 && y1 < 0.51 * H) || (c1 == 43 && y1 < 0.55 * H)) && sw >= 11 &&
                (sw > 2.5 * h1 || s.RowInk(y1) > 0.9 * W)) {
                code(2);
            } else if (c2 == 2 && s.ColumnInk(K) > 0.9 * H && y1 < 0.35 * H) {
                code(2);
            } else if (c2 == 3) {
                code(3);
            } else if (3 * s.ColumnInk(sL - 1) < sw && sw >= 10) {
                code(2);
            } else if (c2 == 2 && ((c1 == 49 && W <= 30 && y1 > 7 * H / 10 && s.RowInk(y1) > 9 * W / 10) ||
                                   s.ColumnInk(sL - 1) == 0 || s.ColumnInk(sL - 2) == 0 || 5 * h1 / 2 < sw)) {
                code(2);
            } else {
                code(3);
            }
        } else if (T == 33) {
            // The stroke height with one row of tolerance for stems of 5 and more, and none for
            // thinner ones.
            const int b3 = h1 + (sw < 10 ? sw / 5 : 1);
            const bool wideRow = s.RowInk(y1) > 0.9 * W || s.RowInk(y1 - 1) > 0.9 * W;
            if ((c1 == 43 || c1 == 51) && y1 < A + 2 * U / 5 && A < H / 2 && W > 25 && wideRow &&
                r1 > 0.9 * (sL - lb)) {
                // A single group this tall is read as two strokes that ran together, hence 4.
                code(2);
            } else if (((c2 == 3 && b3 >= 2 * U / 5 && sw >= 4) || (c2 == 4 && sw >= 4)) &&
                       ((b3 >= 2 * sw && W / 9 < sw) || (H < 41 && sw > 7 && h1 >= 5 * sw / 4))) {
                code(4);
            } else if (c2 < 2 || c2 > 4 || c2 == 3) {
                code(3);
            } else if (c2 == 2) {
                if (s.ColumnInk(sL - 2) != 0) {
                    code(3);
                } else {
                    code(3 * U / 4 >= s.ColumnInk(K) ? 2 : 3);
                }
            } else {
                // Column ink well above the height of the stroke, a twelfth of the width away from
                // the stem, hints at a second stroke.
                const bool heavyLeft = s.ColumnInk(sL - W / 12) >= 3 * h1 / 2;
                code(LeftCodeIn(c1, {44, 47, 53}) && W <= 30 && sw >= 4 && F1 && heavyLeft ? 4 : 3);
            }
        } else {
            code(3);
        }
    } else {
        // One stroke high or low in the part.
        auto fallback = [&]() {
            if (T != 33) return code(2);
            if (((c3 != 41 && c1 == 50) || (c3 == 41 && c1 != 46) || (c2 == 3 && c3 == 44)) && h1 > 5 &&
                s.ColumnInk(K) > 9 * U / 10 && s.RowInk(y1) < 9 * W / 10 && sw >= 10 && sw < r1 && H < 1.5 * W) {
                return code(3);
            }
            code(2);
        };
        if (y1 <= band && h1 > 8 && sw >= 11 && (s.RowInk(y1) < 0.75 * W || (T == 33 && c1 == 49 && W > 1.15 * H))) {
            code(3);
        } else if (y1 < ref || std::abs(h1 - sw) > 3 || sw < 3 || (h1 <= 4 && (c2 != 3 || h1 < 4))) {
            fallback();
        } else if (s.RowInk(y1) > 0.75 * W && s.RowInk(y1 - 1) > 0.75 * W &&
                   !(((bg > 1 && F3) || sL - lb >= r1) && m < r1)) {
            fallback();
        } else if (F1 && F2 && sw < 6 && y1 > 4 * H / 5 &&
                   ((c2 == 2 && r1 - 1 <= sw) ||
                    (c1 == 48 && (s.RowInk(y1) > 9 * W / 10 || (s.RowInk(y1 - 1) - s.RowInk(y1 - 2) == 1 &&
                                                                s.RowInk(y1) - s.RowInk(y1 - 1) == 1))))) {
            code(2);
        } else if (F1 && !F2 && c2 == 2 && (y1 > 9 * H / 10 || (y1 >= 85 * H / 100 && W <= 30)) &&
                   ((sw < 11 && r1 - 1 <= 2 * sw / 3) || (W <= 34 && sw < 5 && r1 - 1 <= sw))) {
            code(2);
        } else {
            code(3);
        }
    }
    lastRule();
}

}  // namespace engine::korean::hangul
