// Letter parts of a connected Arabic line: every body cut into one part per
// letter at the low-cost valleys of its column profile, each part given its
// positional form; then the typical mark size, the marks put in place among
// the parts, the shape measures of every part and the typical height of the
// tall parts.
//
// Rows count upward from the line image's lowest row; 16.16 fixed point
// where a measure needs fractions.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "modules/arabic/arabic_module.h"

namespace engine::arabic {
namespace {

// Gate for cutting and measuring: both index the three column arrays from 0 and need at least one
// column, since the mean baseline divides by the width.
bool HasPartColumns(const CharNode* n) {
    const ArabicCharNode* a = AsArabic(n);
    return a->upperContour != nullptr && a->lowerContour != nullptr && a->baseline != nullptr && n->right >= n->left;
}

// The label at image column x, row y; 0 outside the image.
uint16_t LabelAt(const LabelImage& labels, int32_t x, int32_t y) {
    // Outside reads count as background, so callers may probe columns and rows beyond a body's
    // edge without bounds checks of their own.
    if (x < 0 || y < 0 || x >= labels.width || y >= labels.height) return 0;
    return labels.labels[static_cast<size_t>(x) + static_cast<size_t>(labels.width) * static_cast<size_t>(y)];
}

// The column profile of one body (its own columns, 0 .. width - 1).
struct Columns {
    ArabicCharNode* body;
    int32_t width;
    // The contours are read through the body each time, so edits made by MendTail and ColumnCosts
    // show up in later reads, even though Columns itself is passed as const.
    int32_t U(int32_t i) const { return body->upperContour[i]; }
    int32_t B(int32_t i) const { return body->baseline[i]; }
    int32_t L(int32_t i) const { return body->lowerContour[i]; }
};

// Step 1.b: a tail hanging from the body's first column ends where a stroke
// rises; a hollow stretch before that rise is taken as joining stroke.
void MendTail(const Columns& col, const LabelImage& labels, std::vector<int16_t>& cost, int32_t i, int32_t a, int32_t A,
              int32_t t) {
    const int32_t p = i - 1;
    // Column p, just before the rise, must still hang more than 2a below the baseline, and the
    // rise must lie A to 2A columns into the body; otherwise nothing is changed.
    if (p < 0 || col.B(p) - a - col.L(p) <= a || i < A || i > 2 * A) return;
    const int32_t span = col.B(p) - col.L(p) + 1;
    // Background pixels needed in column p between lower contour and baseline: 3 for short spans,
    // else 40 percent. A span of 20 rows needs 200 / 25 = 8.
    const int32_t k = span < 10 ? 3 : (10 * span) / 25;
    int32_t background = 0;
    const int32_t x = col.body->left + p;
    for (int32_t y = col.L(p); y <= col.B(p); ++y) background += LabelAt(labels, x, y) == 0;
    if (background < k) return;
    // The search goes back at most a + 4 columns before i and never left of column a, so the start
    // of the tail keeps its contour.
    const int32_t limit = std::max(a, i - a - 4);
    int32_t found = 0;
    for (int32_t l = p; l >= limit && l >= 0; --l) {
        // Columns whose top lies within t of the baseline are counted; they need not be adjacent,
        // since a miss does not reset the count. The fourth one is where the mended stretch
        // begins.
        if (std::abs(col.U(l) - col.B(l)) > t) continue;
        if (++found < 4) continue;
        for (int32_t j = l; j <= p; ++j) {
            // Lifting the lower contour to a below the baseline removes the hang, and the stored
            // cost is rewritten to match. ColumnCosts calls this before it reads cost[i - 1], so
            // column i already compares itself with the mended value.
            col.body->lowerContour[j] = static_cast<uint16_t>(std::max(0, col.B(j) - a));
            cost[j] = static_cast<int16_t>(std::clamp(col.U(j) - col.B(j) - 4, 0, 0x7fff));
        }
        return;
    }
}

// Step 1.d, first case: a stroke that rises steeply from a joining stroke
// whose top is a corner; true when column i is hollow enough under its top
// to count as joining stroke.
bool HollowRise(const Columns& col, const LabelImage& labels, int32_t i, int32_t D, int32_t t, int32_t hi) {
    const int32_t x = col.body->left + i;
    const int32_t y = col.U(i - 1);
    const uint16_t own = static_cast<uint16_t>(col.body->label);
    // The previous column's top row must run at least three pixels to the left inside this body.
    // The caller's i >= 4 keeps those columns within the body.
    if (LabelAt(labels, x - 1, y) != own || LabelAt(labels, x - 2, y) != own || LabelAt(labels, x - 3, y) != own)
        return false;
    // The same row and the one below must be empty just right of column i, so the stroke has its
    // corner here and does not run on.
    if (LabelAt(labels, x + 1, y) != 0 || LabelAt(labels, x + 1, y - 1) != 0) return false;
    // Up to hi columns back, the lower contour must stay within t of the baseline; a single column
    // that strays rules the joining stroke out.
    const int32_t limit = std::max(0, i - hi);
    for (int32_t l = i - 1; l >= limit; --l)
        if (std::abs(col.L(l) - col.B(l)) > t) return false;
    int32_t background = 0;
    for (int32_t r = 0; r < D; ++r) background += LabelAt(labels, x, col.U(i) - r) == 0;
    // With D = 20, at least 6 of the 20 pixels from the top down must be background; below 12 rows
    // a fixed 3 is asked for.
    return D < 12 ? background >= 3 : background >= D / 3;
}

// Step 1.d, second case: a gap walking down from the column's top.
bool GapBelowTop(const Columns& col, const LabelImage& labels, int32_t i, int32_t D) {
    const int32_t x = col.body->left + i;
    // The gap must come before the stroke touches anything in the column to its left: each row
    // tests column i for background first, then the left neighbour, and contact there ends the
    // walk with false.
    for (int32_t r = 0; r < D; ++r) {
        const int32_t y = col.U(i) - r;
        if (LabelAt(labels, x, y) == 0) return true;
        if (LabelAt(labels, x - 1, y) != 0) return false;
    }
    return false;
}

// Step 1: the cost of every column of a body (-1 marks a column after a
// tall stroke that drops below the baseline).
std::vector<int16_t> ColumnCosts(const Columns& col, const LabelImage& labels, int32_t a, int32_t A, int32_t t,
                                 int32_t hi) {
    const int32_t w = col.width;
    std::vector<int16_t> cost(static_cast<size_t>(w), 0);
    int32_t tall = -1;
    // True when the first column hangs more than 5 rows past a below the baseline. It is cleared
    // at the first column that meets test b, so MendTail gets one try per body.
    bool tailPending = col.B(0) - a - col.L(0) > 5;
    for (int32_t i = 0; i < w; ++i) {
        const int32_t U = col.U(i), B = col.B(i), L = col.L(i);
        // a. Marker.
        if (a < i && i < w - a / 2) {
            // Remembers the latest column taller than A that reaches below the baseline. The
            // marker may follow only within the next 4 columns, where the lower contour has jumped
            // to at least A / 2 above the baseline.
            if (U - L > A && L < B) {
                tall = i;
            } else if (tall >= 0 && 10 * (L - B) >= 5 * A) {
                if (i - tall < 5) {
                    bool below = false;
                    // The marker also needs a later column that goes below the baseline again;
                    // without one, the column gets an ordinary cost and the tall column stays
                    // remembered.
                    for (int32_t j = i + 1; j < w && !below; ++j) below = col.L(j) < col.B(j);
                    if (below) {
                        // -1 lies below any ordinary cost, so CutBody's walk treats the column as
                        // the deepest valley and can tell this break from a joining stroke.
                        cost[i] = -1;
                        tall = -1;
                        continue;
                    }
                } else {
                    tall = -1;
                }
            }
        }
        // b. Pending tail.
        if (tailPending && U - B > t && (B - a - L < 6 || (w - i < a && B - a - L > a))) {
            tailPending = false;
            MendTail(col, labels, cost, i, a, A, t);
        }
        // c. Rise and hang.
        int32_t D = std::max(0, U - B);
        // The hang is free down to a + 5 rows below the baseline and capped at A. With a = 6,
        // baseline 40, top 43 and lower contour 20, D is 3 and H is 40 - 6 - 20 - 5 = 9, cost 12.
        int32_t H = std::min(A, std::max(0, B - a - L - 5));
        // d. Cost.
        if (i >= 4 && i <= w - 3 && col.U(i - 1) >= 2) {
            // May be -1 after a marker. The first case needs a jump of more than 4 over the
            // previous cost, the second a drop of more than 10 from a previous cost above A.
            const int32_t P = cost[i - 1];
            bool hollow = false;
            if (D > P + 4 && P >= t - 2)
                hollow = HollowRise(col, labels, i, D, t, hi);
            else if (D > t && P > D + 10 && P > A && U > B)
                hollow = GapBelowTop(col, labels, i, D);
            if (hollow) {
                // The top is lowered to the baseline in the body itself, so the next column's test
                // and CutBody's later rise and cost readings see a flat joining stroke here too.
                col.body->upperContour[i] = static_cast<uint16_t>(std::max(0, B));
                D = H = 0;
            }
        }
        cost[i] = static_cast<int16_t>(std::min(D + H, 0x7fff));
    }
    return cost;
}

// One body cut into letter parts; false when a node cannot be had.
bool CutBody(LayoutTree* tree, CharNode* line, ArabicCharNode* body, const LabelImage& labels, int32_t a, int32_t A,
             int32_t t) {
    // Two rise limits for the start search. With A = 20 and a = 6, lo is min(13, 15) = 13 and hi
    // is 18.
    const int32_t lo = std::min((65 * A) / 100, (25 * a) / 10);
    const int32_t hi = (9 * A) / 10;
    // Valley ceiling: a column can hold a cut only if its cost is below this, so at most 3 however
    // thick the joining stroke.
    const int32_t c = t <= 5 ? t - 1 : 4;
    const Columns col{body, CharWidth(body)};
    std::vector<int16_t> cost = ColumnCosts(col, labels, a, A, t, hi);
    const int32_t left = body->left, right = body->right;
    const auto Rise = [&](int32_t x) { return col.U(x - left) - col.B(x - left); };
    const auto Cost = [&](int32_t x) { return static_cast<int32_t>(cost[static_cast<size_t>(x - left)]); };

    // 2. Start.
    const bool flag = col.U(0) < col.B(0) - a;
    int32_t w0;
    if (flag)
        w0 = 12 * a <= 89 ? 8 : (12 * a) / 10;
    else
        w0 = 14 * a <= 189 ? 18 : (14 * a) / 10;
    // Last column of the start window. With left = 100, a = 6, A = 20 and flag false, w0 is 18 (84
    // <= 189), A / 2 limits it to 10, and D is 110.
    const int32_t D = std::min(left + std::min(w0, A / 2), static_cast<int32_t>(right));
    int32_t F = c;
    // A body whose first three columns float more than t above the baseline gets a stricter
    // ceiling until the first cut, which raises it back to c.
    if (col.width >= 3 && col.L(0) - col.B(0) > t && col.L(1) - col.B(1) > t && col.L(2) - col.B(2) > t) F = 2;
    // In the first 70 percent of the window only a rise of hi ends the search; after that a rise
    // of lo, or a column cheap enough for a valley, ends it too.
    const int32_t Z = left + (7 * (D - left)) / 10;
    bool allowed = false;  // the state closed (-2) unless the walk opens it
    int32_t start = D;
    for (int32_t x = left + 1; x < D; ++x) {
        if (x <= Z && Rise(x) >= hi) {
            allowed = true, start = x + 1;
            break;
        }
        if (x > Z && Rise(x) >= lo) {
            allowed = true, start = x + 1;
            break;
        }
        if (x > Z && Cost(x) < F) {
            start = x;
            break;
        }
    }
    // The walk compares each column with the one before it, so it cannot begin at left. In a
    // one-column body it does not run at all, and the body becomes a single part.
    start = std::max(start, left + 1);

    // 3. Main walk.
    int32_t E = left, J = -1, K = 0, I = left;
    bool looking = true, first = true, marked = false;
    CharNode* prev = body->prev;
    CharNode* next = body->next;
    // The last part cut and what it changed, for the take-back of step 4.
    CharNode* lastCut = nullptr;
    int32_t lastCutStart = left;
    bool markedBeforeCut = false;
    CharNode* prevBeforeCut = nullptr;
    // Opens cutting once a column costs at least t with its top no more than a below the baseline;
    // deep tail columns alone do not count as a letter. Without this, the low start of a body
    // could be cut off.
    const auto Allow = [&](int32_t x, int32_t M) {
        if (!allowed && M >= t && col.U(x - left) > col.B(x - left) - a) allowed = true;
    };
    for (int32_t G = start; G <= right; ++G) {
        const int32_t M = Cost(G), P = Cost(G - 1);
        if (looking) {
            if (M <= P && M < F) {
                // Falling or level cost under the ceiling. The first such column becomes the cut;
                // a lower one moves it only when fewer than 3 columns away, so a long joining
                // stroke is cut near its left end.
                I = G;
                if (allowed && J < 0) {
                    J = G;
                    K = (M < P && M == 1) ? 0 : M;
                } else if (M < P && J >= 0 && M < K) {
                    if (G - J < 3) J = G;
                    K = M;
                }
            } else if (M > P && J >= 0) {
                // The cost rises again, so the valley is over: columns E to J become a part,
                // linked between prev and next. The body stays alive because later parts are still
                // taken from it.
                CharNode* part = TakeLetterPart(tree, line, prev, next, body, E, J);
                if (part == nullptr) return false;
                // The state before this cut is saved. One level is enough, because step 4 can take
                // back only the latest cut.
                markedBeforeCut = marked;
                prevBeforeCut = prev;
                lastCut = part;
                lastCutStart = E;
                ArabicCharNode* p = AsArabic(part);
                // Forms follow from the joins, with the line running left to right: 0 joined on
                // neither side, 3 on the right only, 2 on both, 1 on the left only. A marker at
                // the cut means no join on the right.
                if (first) {
                    if (P == -1) {
                        p->form = 0, marked = true;
                    } else {
                        p->form = 3, marked = false;
                        // From the first plain cut on, costs are rebuilt from the contours as they
                        // now stand, with a hang allowance of 4 rows instead of 5 and no cap at A.
                        // Markers are kept, since the contours alone would not give them back.
                        for (int32_t x = J; x <= right; ++x) {
                            int16_t& v = cost[static_cast<size_t>(x - left)];
                            if (v == -1) continue;
                            const int32_t i = x - left;
                            v = static_cast<int16_t>(std::min(
                                std::max(0, col.U(i) - col.B(i)) + std::max(0, col.B(i) - a - col.L(i) - 4), 0x7fff));
                        }
                        F = std::max(F, c);
                    }
                } else if (P == -1) {
                    p->form = 1, marked = true;
                } else {
                    p->form = marked ? 3 : 2, marked = false;
                }
                first = false;
                prev = part;
                looking = false;
                allowed = false;
                E = J + 1;
            } else {
                Allow(G, M);
            }
        }
        if (!looking) {
            // Waiting for the next letter (also in the column of the cut).
            const int32_t m = Cost(G), pm = Cost(G - 1);
            if (m <= pm && m < F) {
                I = G;
            } else if (m > pm && m > t) {
                // A rise above t is the next letter. Its part starts at the last low column, so
                // the stretch of joining stroke between the cut and that column is in neither
                // part's range.
                looking = true, allowed = true, J = -1;
                E = std::max(I, E);
            }
        }
    }
    // 4. End: a cut with no letter after it is taken back.
    if (!looking && lastCut != nullptr) {
        // The walk ended while still waiting, so what follows the cut is only trailing stroke. The
        // part is released and its columns go to the last part, which starts again at
        // lastCutStart.
        LayoutTree::ReleaseChar(tree, lastCut);
        E = lastCutStart;
        marked = markedBeforeCut;
        prev = prevBeforeCut;
        first = prev == body->prev;
    }
    CharNode* last = TakeLetterPart(tree, line, prev, next, body, E, right);
    if (last == nullptr) return false;
    // Form of the part to the left of the last one, or 0 when the body was not cut. Without a
    // marker, E == left means the whole body is one isolated part; otherwise the last part joins
    // on its left and gets 1.
    const uint8_t before = (!first && prev != nullptr && prev != body->prev) ? AsArabic(prev)->form : 0;
    if (marked)
        AsArabic(last)->form = (before == 2 || before == 3) ? 1 : 0;
    else
        AsArabic(last)->form = E == left ? 0 : 1;
    // The body has left the list: its neighbours point to its parts.
    LayoutTree::FreeNode(tree, body);
    --tree->characters;
    return true;
}

// A double crossing along one scan of `count` pixels, `at(k)` true for the
// part's label.
template <typename At>
bool DoubleCrossing(int32_t count, At at) {
    int runs = 0;
    bool inRun = false;
    for (int32_t k = 0; k < count; ++k) {
        // A run opens on two hits in a row and closes on two misses, so lone pixels and one-pixel
        // gaps are ignored. 110011 gives two runs, 11011 only one.
        const bool here = at(k), after = k + 1 < count && at(k + 1);
        if (!inRun) {
            if (here && after) {
                inRun = true;
                if (++runs >= 2) return true;
            }
        } else if (!here && !after) {
            inRun = false;
        }
    }
    return false;
}

// Step 4 of the measures: the crossing counts of one letter part.
void MeasureCrossings(ArabicCharNode* p, const LabelImage& labels, int32_t a) {
    const int32_t w = CharWidth(p), h = CharHeight(p);
    const uint16_t own = static_cast<uint16_t>(p->label);
    const int32_t low = std::min(p->top, p->bottom), high = std::max(p->top, p->bottom);
    // The lowest a / 2 rows are left out of the row scan, while the column scan covers the full
    // height.
    const int32_t from = low + a / 2;
    int32_t r = 0;
    for (int32_t y = from; y <= high; ++y)
        r += DoubleCrossing(w, [&](int32_t k) { return LabelAt(labels, p->left + k, y) == own; });
    int32_t c = 0;
    for (int32_t x = p->left; x <= p->right; ++x)
        c += DoubleCrossing(h, [&](int32_t k) { return LabelAt(labels, x, low + k) == own; });
    // Shares of crossed rows and columns in 16.16. The divisor is held at 1 or more because a very
    // flat part may have no rows from `from` upward.
    p->rowCrossingRatio = static_cast<int32_t>((int64_t{r} * kFixedOne) / std::max(1, high - from + 1));
    p->columnCrossingRatio = static_cast<int32_t>((int64_t{c} * kFixedOne) / std::max(1, w));
    // With h = 40 and a = 6, at least 34 / 5 = 6 crossed rows are needed; when h - a is below 20,
    // 3 will do.
    p->rowCrossings = (h - a < 20) ? r >= 3 : r >= (h - a) / 5;
    p->columnCrossings = c >= w / 4;
    p->crossingsWide = p->rowCrossings && p->columnCrossings && r < c;
}

// Step 5: a final or isolated part's tail.
uint8_t TailShape(const ArabicCharNode* p, int32_t a, int32_t A) {
    const int32_t w = CharWidth(p);
    // g is the rise that counts as deep, e the lower contour limit of a dip. With a = 10, g is -12
    // and e is -17; the next line eases g for a heavy pen in form 3.
    int32_t g = std::min(-a - 1, (-12 * a) / 10);
    if (p->form == 3 && a >= 16 && 2 * a >= A) g = 1 - a;
    const int32_t e = std::min((-175 * a) / 100, -a - 6);
    const int32_t n = std::min(2 * a, 15);
    enum { kAbove, kDeep, kBand, kDip } state = kAbove;
    bool early = true;
    int32_t h = 0, m = 0;
    // Walks left to right. 2 means the part began with a deep stretch that ended past column n; 1
    // means that after the band the stroke dipped, then rose again to at least the band's height
    // h; 0 means neither.
    for (int32_t i = 0; i < w; ++i) {
        const int32_t rise = p->upperContour[i] - p->baseline[i];
        if (state == kAbove || state == kDeep) {
            if (p->upperContour[i] < p->baseline[i] - a - 1) {
                if (rise < g) {
                    if (i > a / 2 && early) state = kDeep;
                } else {
                    // A column below the band but not past g bars a later switch to kDeep; a
                    // switch already made stands.
                    early = false;
                }
            } else {
                if (state == kDeep && i > n) return 2;
                h = rise;
                state = kBand;
            }
        } else if (state == kBand) {
            h = std::max(h, rise);
            // A dip needs both the top at g or lower and the bottom at e or lower, so a thick
            // stroke whose top stays high does not count.
            if (rise <= g && p->lowerContour[i] - p->baseline[i] <= e) state = kDip;
        } else {
            m = std::max(m, rise);
            if ((rise >= a / 3 && m >= h) || (rise >= a / 5 && m > h + (a < 6 ? a / 2 : 3))) return 1;
        }
    }
    return 0;
}

// Step 5: a tall part's foot after its ascender.
uint8_t FootAfterAscender(const ArabicCharNode* p, int32_t a, int32_t A) {
    const int32_t w = CharWidth(p);
    int32_t m = INT32_MIN;
    const int32_t low = a < 16 ? 7 : a / 2;
    for (int32_t i = 0; i < w; ++i) {
        const int32_t rise = p->upperContour[i] - p->baseline[i];
        m = std::max(m, rise);
        // The first column that has fallen more than A from the highest rise so far decides, if it
        // is low, past the first third and within 2a of the right end. With w = 24 and a = 6, i =
        // 14 leaves 9 columns, more than 6, so the answer is 1.
        if (m - rise > A && rise < low && i > w / 3 && i > w - 2 * a) {
            const int32_t after = w - 1 - i;
            return after > (w < 16 ? 3 : w / 4);
        }
    }
    // No such fall was found: the part still has a foot if its last column lies below the baseline
    // and reaches more than a under it.
    const int32_t i = w - 1;
    return p->upperContour[i] < p->baseline[i] && p->lowerContour[i] < p->baseline[i] - a;
}

}  // namespace

bool ArabicModule::SegmentLetterParts(LayoutTree* tree, CharNode* line, const LabelImage& labels, int32_t penWidth,
                                      int32_t ascenderHeight, int32_t toothHeight) {
    if (line == nullptr) return true;
    for (CharNode* c = line->firstChild; c;) {
        // Saved first because CutBody frees c. The new parts are linked before this node, so they
        // are not cut a second time.
        CharNode* following = c->next;
        if (IsLetterPartNode(c) && HasPartColumns(c) &&
            !CutBody(tree, line, AsArabic(c), labels, penWidth, ascenderHeight, toothHeight))
            return false;
        c = following;
    }
    return true;
}

void ArabicModule::EstimateMarkSize(const CharNode* line, int32_t penWidth, int32_t* markWidth, int32_t* markHeight) {
    const int32_t a = penWidth;
    int64_t sw = 0, sh = 0, n = 0;
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next)
        if (!c->space && AsArabic(c)->partKind == kMarkPart) sw += CharWidth(c), sh += CharHeight(c), ++n;
    // With no marks on the line, the pen width stands in for both sizes.
    if (n == 0) {
        *markWidth = *markHeight = a;
        return;
    }
    const int64_t mw = (sw * kFixedOne) / n, mh = (sh * kFixedOne) / n;
    int64_t kw = 0, kh = 0, k = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        if (c->space || AsArabic(c)->partKind != kMarkPart) continue;
        const int64_t w = CharWidth(c), h = CharHeight(c);
        const int64_t longer = std::max(w, h), shorter = std::max<int64_t>(1, std::min(w, h));
        // A mark is dropped if either side is over twice or under 0.4 of the mean, or if its sides
        // differ by more than 1.4 to 1. Widths 6, 6, 6, 30 have mean 12, so 30 is dropped and 6
        // remains.
        const bool outlier = w * kFixedOne > 2 * mw || h * kFixedOne > 2 * mh || w * 655360 < 4 * mw ||
                             h * 655360 < 4 * mh || 10 * (longer * kFixedOne / shorter) > 917504;
        if (!outlier) kw += w, kh += h, ++k;
    }
    int32_t rw, rh;
    if (k >= 1)
        rw = static_cast<int32_t>(kw / k), rh = static_cast<int32_t>(kh / k);
    else
        rw = static_cast<int32_t>(mw / kFixedOne), rh = static_cast<int32_t>(mh / kFixedOne);
    // A typical mark more than 1.3 times as wide as high is narrowed to its height.
    if (10 * rw > 13 * rh) rw = rh;
    // Few marks make a weak estimate: when both sides reach 1.5 pen widths, the pen width replaces
    // them. For a = 6 that begins at 9 by 9.
    if ((n <= 2 || k <= 2) && 10 * rw >= 15 * a && 10 * rh >= 15 * a) rw = rh = a;
    *markWidth = rw, *markHeight = rh;
}

void ArabicModule::OrderMarks(CharNode* line) {
    if (line == nullptr) return;
    CharNode* firstPart = line->firstChild;
    while (firstPart && !IsLetterPartNode(firstPart)) firstPart = firstPart->next;
    if (firstPart == nullptr) return;
    // q keeps its place from mark to mark, so both pointers sweep the line once. It starts after
    // the first part, so no mark is ever moved in front of that part.
    CharNode* q = firstPart->next;
    for (CharNode* r = firstPart->next; r;) {
        CharNode* following = r->next;
        if (r->space || AsArabic(r)->partKind != kMarkPart || r == line->firstChild) {
            r = following;
            continue;
        }
        while (q != nullptr && q != r) {
            // The mark goes before the first part that starts right of the mark's left edge, or
            // the first space that ends right of its right edge.
            const bool before = (IsLetterPartNode(q) && q->left > r->left) || (q->space && q->right > r->right);
            if (!before) {
                q = q->next;
                continue;
            }
            // Unlink r and put it just before q.
            if (r->prev) r->prev->next = r->next;
            if (r->next) r->next->prev = r->prev;
            r->prev = q->prev;
            r->next = q;
            if (q->prev)
                q->prev->next = r;
            else
                line->firstChild = r;
            q->prev = r;
            break;
        }
        // The mark is already in place; q moves on with r so that it never falls behind the nodes
        // still to be placed.
        if (q == r) q = following;
        r = following;
    }
}

void ArabicModule::MeasureLetterParts(CharNode* line, const LabelImage& labels, int32_t penWidth,
                                      int32_t ascenderHeight) {
    const int32_t a = penWidth, A = ascenderHeight;
    for (CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) {
        if (!IsLetterPartNode(c) || !HasPartColumns(c)) continue;
        ArabicCharNode* p = AsArabic(c);
        const int32_t w = CharWidth(p), h = CharHeight(p);
        // 1. Mean baseline.
        int64_t sum = 0;
        for (int32_t i = 0; i < w; ++i) sum += p->baseline[i];
        p->meanBaseline = static_cast<int32_t>(sum / w);
        // 2. Extent.
        const int64_t dl = (a >= 16 && 2 * a >= A) ? (int64_t{a} * 1048576) / 10 : int64_t{a} * 131072;
        bool descent = false;
        p->extent = 0;
        for (int32_t i = 0; i < w; ++i) {
            if (!descent && int64_t{p->baseline[i] - p->lowerContour[i]} * kFixedOne >= dl) {
                // Form 1 parts never record a descent, and their descending columns are skipped
                // for the ascender test too. The forms must therefore be set before measuring.
                if (p->form != 1) descent = true;
                continue;
            }
            if (p->upperContour[i] - p->baseline[i] >= A) {
                // 2 is an ascender met before any descent, 3 an ascender with a descent at or left
                // of it. The scan stops here, so a descent further right is not recorded.
                p->extent = descent ? 3 : 2;
                break;
            }
        }
        if (p->extent == 0 && descent) p->extent = 1;
        // 3. Aspect.
        p->aspect = h < w ? 0 : (h > 2 * w && (p->extent == 2 || p->extent == 3)) ? 2 : 1;
        // 4. Crossings.
        MeasureCrossings(p, labels, a);
        // 5. Tail or foot.
        p->tailShape = 0;
        p->footAfterAscender = 0;
        // Looks only at the very next node, so a mark standing between the part and the space
        // hides the space; the result depends on the marks' order in the list.
        const bool separatorNext = c->next != nullptr && c->next->space;
        if ((p->form == 0 || p->form == 3) && p->extent == 1) p->tailShape = TailShape(p, a, A);
        if ((p->form == 1 || (p->form == 2 && separatorNext)) && p->extent == 2 && 10 * h > 15 * w)
            p->footAfterAscender = FootAfterAscender(p, a, A);
    }
}

int32_t ArabicModule::EstimateTallHeight(const CharNode* line, int32_t ascenderHeight, int32_t markHeight) {
    const int32_t A = ascenderHeight;
    int64_t sum = 0, n = 0;
    // Relies on the aspect set by MeasureLetterParts; only parts of aspect 2 enter the mean.
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next)
        if (IsLetterPartNode(c) && AsArabic(c)->aspect == 2) sum += CharHeight(c), ++n;
    int64_t result = 0;  // 16.16
    if (n > 0) {
        // Heights further than markHeight from this first mean are dropped. For 40, 42 and 60 with
        // markHeight 8 the mean is 47.3, so 60 goes and the second mean is 41.
        const int64_t m1 = (sum * kFixedOne) / n;
        int64_t kept = 0, keptSum = 0;
        for (const CharNode* c = line->firstChild; c; c = c->next)
            if (IsLetterPartNode(c) && AsArabic(c)->aspect == 2 &&
                std::abs(int64_t{CharHeight(c)} * kFixedOne - m1) <= int64_t{markHeight} * kFixedOne)
                keptSum += CharHeight(c), ++kept;
        const int64_t m2 = kept > 0 ? (keptSum * kFixedOne) / kept : m1;
        result = m2;
        // With 4 or fewer kept heights, the mean of the form 2 parts is preferred, but only if it
        // is lower by less than markHeight.
        if (kept <= 4) {
            int64_t medialSum = 0, medial = 0;
            for (const CharNode* c = line->firstChild; c; c = c->next)
                if (IsLetterPartNode(c) && AsArabic(c)->aspect == 2 && AsArabic(c)->form == 2)
                    medialSum += CharHeight(c), ++medial;
            if (medial > 0) {
                const int64_t m3 = (medialSum * kFixedOne) / medial;
                if (m3 < m2 && m3 > m2 - int64_t{markHeight} * kFixedOne) result = m3;
            }
        }
    }
    // Also the way out when the line has no tall part, as the result is then 0. An ascender height
    // of 20 gives 24.
    if (result < int64_t{A} * kFixedOne) return (12 * A) / 10;
    return static_cast<int32_t>((result + kFixedOne / 2) / kFixedOne);
}

}  // namespace engine::arabic
