// The geometry of a connected Arabic line: marks told from letter bodies by
// their size and overlap, the per-column contours of the bodies and the pen
// width, the baseline polyline through the middles of the joining strokes,
// the heights of the strokes' peaks, cuts at the joins on the baseline and
// separators between the pieces of connected writing.
//
// Rows count upward from the line image's lowest row; 16.16 fixed point
// where a measure needs fractions.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "modules/arabic/arabic_module.h"

namespace engine::arabic {
namespace {

void SetKind(CharNode* n, uint8_t kind) {
    AsArabic(n)->partKind = kind;
}
// The box's columns when the node has its arrays and a sane box.
bool HasColumns(const CharNode* n) {
    const ArabicCharNode* a = AsArabic(n);
    return a->upperContour != nullptr && a->lowerContour != nullptr && a->baseline != nullptr && n->right >= n->left;
}

// The mean child height of a line in 16.16 (a line without children counts
// as one child of height 0).
int64_t MeanHeight(const CharNode* line) {
    // The whole and fractional parts are divided apart: heights 10, 11, 12 and 14 sum to 47 over
    // 4, giving 11 whole plus 3/4 in 16.16, that is 11.75.
    int64_t sum = 0, n = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) sum += CharHeight(c), ++n;
    if (n == 0) n = 1;
    return (sum / n) * kFixedOne + ((sum % n) * kFixedOne) / n;
}

// The search includes `from` itself, so a caller that has dealt with a mark passes its `next` to
// get on to the following one.
CharNode* NextMark(CharNode* from) {
    while (from != nullptr && AsArabic(from)->partKind != kMarkPart) from = from->next;
    return from;
}

}  // namespace

// ---- Marks and bodies ----------------------------------------------------------

void ArabicModule::SeparateMarks(CharNode* line) {
    // The three steps build on each other: size gives a first guess, the span check turns stray
    // marks back into bodies, and the overlap check turns lesser bodies into marks. The last two
    // walk the children once with a trailing pointer, so they rely on the children standing in
    // order of their left edges.
    if (line == nullptr) return;
    const int64_t m = MeanHeight(line);
    // 1. Size.
    for (CharNode* c = line->firstChild; c; c = c->next) {
        // With a mean height of 20, a component 10 high and 39 wide is a mark, while one 11 high
        // is not. The width limit keeps a long flat stroke a letter part however low it is.
        const bool small = CharHeight(c) * kFixedOne < (m * 55) / 100 && CharWidth(c) * kFixedOne < 2 * m;
        SetKind(c, small ? kMarkPart : kLetterPart);
    }
    // 2. A small component not within a body's span is a body (a full stop,
    // a detached hamza).
    CharNode* cursor = NextMark(line->firstChild);
    for (CharNode* b = line->firstChild; b && cursor; b = b->next) {
        if (AsArabic(b)->partKind != kLetterPart) continue;
        // A mark sticking out to the left of the body by half its own width or more belongs to no
        // body. With a mark at column 10, 8 wide, a body starting at 14 makes it a letter part,
        // and one starting at 13 leaves it a mark.
        while (cursor && b->left - cursor->left >= CharWidth(cursor) / 2) {
            SetKind(cursor, kLetterPart);
            cursor = NextMark(cursor->next);
        }
        while (cursor && cursor->left < b->right) cursor = NextMark(cursor->next);
    }
    // What the cursor still points at starts at or beyond the last body's right edge, so no body
    // covers it. On a line where step 1 found no body at all, this turns all the marks into letter
    // parts.
    for (CharNode* c = cursor; c; c = c->next) SetKind(c, kLetterPart);
    // 3. Overlapping bodies: the lesser of two becomes a mark.
    CharNode* p = nullptr;
    for (CharNode* s = line->firstChild; s; s = s->next) {
        if (AsArabic(s)->partKind != kLetterPart) continue;
        // `p` is the body that the next one is compared with; without a shared column there is
        // nothing to weigh and the comparison starts afresh from `s`.
        if (p == nullptr || s->left >= p->right) {
            p = s;
            continue;
        }
        const int32_t overlap = p->right - s->left;
        const int32_t sh = CharHeight(s), sw = CharWidth(s), ph = CharHeight(p), pw = CharWidth(p);
        if (overlap >= std::min(sw, pw) / 2) {
            if (sh > ph) {
                // The taller newcomer demotes `p` only if `p` is lower than the mean and wider
                // than half its height, so a slim upright stroke keeps its place as a letter.
                if (ph * kFixedOne < m && 2 * pw > ph) SetKind(p, kMarkPart);
            } else {
                if (sh * kFixedOne < m) {
                    SetKind(s, kMarkPart);
                    continue;
                }
                // From here `s` is no taller than `p` but at least of mean height, so height alone
                // decides nothing. A very slim upright `s` lying wholly below `p` makes `p` the
                // mark; otherwise `s` yields if it lies within the columns of `p` and is above it
                // or at most half as high, or if it is a slim stroke at the left end of `p`.
                if (sh > 4 * sw && p->bottom > s->top) {
                    SetKind(p, kMarkPart);
                } else if ((s->left >= p->left && s->right <= p->right && (s->bottom >= p->top || sh <= ph / 2)) ||
                           (10 * sh > 25 * sw && s->left < p->left + 5 && s->right <= p->right)) {
                    SetKind(s, kMarkPart);
                    continue;
                }
            }
        }
        // Moving on only to a body that reaches further right keeps a wide body as the reference
        // for the later ones that start above or below it.
        if (AsArabic(s)->partKind == kLetterPart && s->right > p->right) p = s;
    }
}

// ---- Contours and pen width --------------------------------------------------------

bool ArabicModule::TraceContours(CharNode* line, const LabelImage& labels, int32_t* penWidth) {
    *penWidth = 0;
    if (line == nullptr) return true;
    const int32_t lineHeight = CharHeight(line);
    // Indexed by stroke thickness in rows, 0 to the line's height inclusive.
    std::vector<int32_t> histogram(static_cast<size_t>(lineHeight) + 1, 0);
    const int32_t width = labels.width;
    for (CharNode* c = line->firstChild; c; c = c->next) {
        if (!IsLetterPartNode(c)) continue;
        ArabicCharNode* a = AsArabic(c);
        if (!ArabicCharNode::AllocateColumns(a)) return false;
        const int32_t w = CharWidth(c), h = CharHeight(c);
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x = c->left + i;
            if (x < 0 || x >= width) continue;
            // Only pixels carrying the component's own label count, so a mark or a neighbour
            // reaching into the box does not disturb the contours.
            auto at = [&](int32_t y) {
                return y >= 0 && y < labels.height &&
                       static_cast<int32_t>(labels.labels[static_cast<size_t>(x) + static_cast<size_t>(width) * y]) ==
                           c->label;
            };
            // The two scans run inward from the top and from the bottom, so the contours hold the
            // outermost ink rows and ignore holes: ink in rows 5 to 8 and 20 to 22 gives an upper
            // row of 22 and a lower one of 5.
            for (int32_t y = c->top; y >= c->bottom; --y)
                if (at(y)) {
                    a->upperContour[i] = static_cast<uint16_t>(y);
                    break;
                }
            for (int32_t y = c->bottom; y <= c->top; ++y)
                if (at(y)) {
                    a->lowerContour[i] = static_cast<uint16_t>(y);
                    break;
                }
        }
        // Narrow bodies get contours but no vote on the pen width, since a column through an
        // upright stroke measures its length and not the pen.
        if (10 * w <= 7 * h) continue;
        for (int32_t i = 0; i < w; ++i) {
            const int32_t upper = a->upperContour[i], lower = a->lowerContour[i];
            const int32_t thickness = upper - lower + 1;
            // A column whose ink lies wholly near the top of the body is left out, as is one at
            // least half as thick as the body is high. The bounds on `thickness` also keep the
            // histogram index valid.
            const bool placed = upper - c->bottom <= (h * 95) / 100 || lower - c->bottom <= (h * 75) / 100;
            if (placed && thickness < (h * 5) / 10 && thickness >= 0 && thickness <= lineHeight) ++histogram[thickness];
        }
    }
    int32_t best = 0;
    // The commonest thickness wins, and because of `>=` the greater one wins a tie: ten columns
    // each of 3 and 4 give 4.
    for (int32_t i = 1; i <= lineHeight - 1; ++i)
        if (histogram[i] >= best) best = histogram[i], *penWidth = i;
    return true;
}

// ---- Baseline ------------------------------------------------------------------------

namespace {

struct Point {
    // Points are only flagged while a pass runs, so its indices stay valid; Squeeze takes them out
    // afterwards.
    int32_t x = 0, y = 0;
    bool removed = false;
};

// The points one body recorded, with the body's box rows.
struct Slot {
    CharNode* body = nullptr;
    std::vector<Point> points;
};

// The limit holds for the whole line. Once it is reached, runs are still followed and closed but
// leave no point.
constexpr size_t kMaxBaselinePoints = 2048;

size_t PointCount(const std::vector<Slot>& slots) {
    size_t n = 0;
    for (const Slot& s : slots) n += s.points.size();
    return n;
}

void Squeeze(std::vector<Point>* points) {
    points->erase(std::remove_if(points->begin(), points->end(), [](const Point& p) { return p.removed; }),
                  points->end());
}

// round(t x dx / 65536), halves away from zero.
int32_t RoundedTilt(int64_t t, int64_t dx) {
    // Integer division cuts toward zero, so negative products are negated, rounded and negated
    // back. A tilt of 4587 over 8 columns gives 36696, which rounds to 1, and -4587 gives -1.
    const int64_t v = t * dx;
    return static_cast<int32_t>(v >= 0 ? (v + kFixedOne / 2) / kFixedOne : -((-v + kFixedOne / 2) / kFixedOne));
}

// One consistency pass over a body's points; its end state (0, 1 or 2).
int ConsistencyPass(std::vector<Point>& pts, const CharNode* body, int32_t lineHeight, int32_t lowBand,
                    int32_t before) {
    // Each pair of neighbouring points is compared, and on a mismatch the earlier one is normally
    // flagged. The state stays 0 if no pair failed; otherwise it remembers whether the first
    // failure was too high (2) or too low (1), unless the end rules below set it to 1.
    int state = 0;
    const int32_t h = CharHeight(body);
    const size_t n = pts.size();
    for (size_t k = 0; k + 1 < n; ++k) {
        const Point& p = pts[k];
        Point& q = pts[k + 1];
        const int32_t dx = q.x - p.x, dy = q.y - p.y;
        // Neighbours more than 2 rows apart are expected to lie on a slope of about 0.07 rows per
        // column in the same direction; smaller differences count as level.
        const int64_t t = dy > 2 ? 4587 : dy < -2 ? -4587 : 0;
        const int32_t expected = p.y + RoundedTilt(t, dx);
        // The tolerance is dx over the line height, rounded, plus 4. With a line height of 60, p
        // at row 20 and q 50 columns on at row 28, the expected row is 23 and the tolerance 5, so
        // 28 still passes and 29 fails.
        const int64_t tolerance = (static_cast<int64_t>(lineHeight) + 2 * dx) / (2 * lineHeight) + 4;
        if (q.y >= expected - tolerance && q.y <= expected + tolerance) continue;
        const bool high = q.y > expected + tolerance;
        // For the last pair the later point may be the wrong one. If it lies in the top quarter of
        // the body, or the top 35 percent after an earlier failure of state 1, it goes instead and
        // the pass ends.
        if (k + 1 == n - 1 && high) {
            const int32_t limit = body->top - ((state == 1 ? 35 : 25) * h) / 100;
            if (state != 2 && q.y > limit) {
                q.removed = true;
                return 1;
            }
        }
        // In the last pair but one, an earlier point clear of the low band, or nearer to the
        // previous body's last row, is trusted over the high one: its position is copied into `q`
        // before the flag below drops the first copy. A `before` of 0 means no previous body gave
        // a point.
        if (k + 2 == n - 1 && high &&
            (p.y > body->bottom + lowBand || (before != 0 && std::abs(p.y - before) < std::abs(q.y - before)))) {
            q.x = p.x, q.y = p.y;
            state = 1;
        } else if (state == 0) {
            state = high ? 2 : 1;
        }
        pts[k].removed = true;
    }
    return state;
}

// The line's baseline at column x on the segment through (x0, y0), (x1, y1)
// (x1 > x0), kept within 0 .. top.
int32_t SegmentRow(int64_t x, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t top) {
    // The line is not limited to the segment, so the same function also serves columns beyond the
    // last point. Through (100, 20) and (150, 23), column 125 gives 21 and column 130 gives 22.
    const int64_t slope = ((y1 - y0) * kFixedOne) / (x1 - x0);
    const int64_t intercept = y0 * kFixedOne - slope * x0;
    const int64_t v = slope * x + intercept;
    // Anything below one full row becomes 0, negative values included, so the rounding below only
    // meets positive numbers.
    if (v <= kFixedOne - 1) return 0;
    return static_cast<int32_t>(std::min<int64_t>((v + kFixedOne / 2) / kFixedOne, top));
}

}  // namespace

// Needs the contours and the pen width of TraceContours. Points are taken where a body runs along
// as a stroke of pen thickness and then rises, are thinned out within and between bodies, and are
// joined into a polyline; with fewer than two left, a flat row from the ink projection serves. It
// returns false only when column arrays cannot be allocated.
bool ArabicModule::EstimateBaseline(CharNode* line, const LabelImage& labels, int32_t penWidth) {
    if (line == nullptr) return true;
    const int32_t a = penWidth;
    // The thickness from which a column counts as more than a plain stroke: for a pen of 5 it is 9
    // through the added 4, for a pen of 15 it is 21 through the factor 1.4.
    const int32_t r = std::max((14 * a) / 10, a + 4);
    const int32_t lowBand = (25 * a) / 10;
    const int32_t rise = a < 6 ? a / 2 : 3;
    const int32_t lineHeight = CharHeight(line);
    const int32_t lineTop = std::max<int32_t>(line->top, 0);
    // One counter per image row up to the line's top. It holds the votes of one run at a time, and
    // in step 5 the projection of the ink.
    std::vector<int32_t> histogram(static_cast<size_t>(std::max(lineTop, 0)) + 2, 0);
    auto clearHistogram = [&] { std::fill(histogram.begin(), histogram.end(), 0); };

    // 1. Points of each body.
    std::vector<Slot> slots;
    const Point* firstLast = nullptr;  // P1, P2
    Point p1, p2;
    bool haveP = false;
    int32_t lastY = 0;
    bool anyPoint = false;
    for (CharNode* c = line->firstChild; c; c = c->next) {
        if (!IsLetterPartNode(c)) continue;
        ArabicCharNode* body = AsArabic(c);
        if (!ArabicCharNode::AllocateColumns(body)) return false;
        const int32_t w = CharWidth(c), h = CharHeight(c);
        if (10 * w <= 5 * h) continue;
        const uint16_t* up = body->upperContour;
        const uint16_t* lo = body->lowerContour;
        // Leading tail.
        int32_t lead = std::min(w, r);
        // A body that starts thin has a shorter tail to skip. The width test comes first because
        // three columns are read here.
        if (w >= 4 && up[0] - lo[0] < 2 * a && up[1] - lo[1] < 2 * a && up[2] - lo[2] < 2 * a) lead /= 2;
        const int32_t n = std::min(w - 1, (35 * lead) / 10);
        int32_t top = up[0];
        int32_t start = n + 1;
        // Skips the tail at the left end, whose thin stroke would pass for a join. The skip ends
        // early right after a thick column past `lead`, or after a very thick one reaching near
        // the top; `top` meanwhile keeps the highest row passed.
        for (int32_t i = 1; i <= n; ++i) {
            top = std::max<int32_t>(top, up[i]);
            const int32_t thick = up[i] - lo[i];
            if ((thick >= r && i > lead) || (thick >= 2 * r && 10 * up[i] > 8 * c->top)) {
                start = i + 1;
                break;
            }
        }
        // Runs of joining stroke.
        Slot slot;
        slot.body = c;
        bool run = false, risen = false, followed = false;
        int32_t k0 = 0, e0 = 0, lowUp = 0, highUp = 0, m = 0;
        // Clears just the rows the run has touched, which are all the rows it voted in, so the
        // next run starts with no votes.
        auto dropRun = [&] {
            if (run)
                for (int32_t y = lowUp; y <= highUp; ++y)
                    if (y >= 0 && y < static_cast<int32_t>(histogram.size())) histogram[y] = 0;
            run = false;
        };
        for (int32_t i = start; i < w; ++i) {
            const int32_t u = up[i], l = lo[i];
            const int32_t x = c->left + i;
            // A column within one row of the pen width is part of a joining stroke and votes for
            // its upper row. `m` counts the other columns since then: up to two are bridged, while
            // after more the old run is dropped before this column votes.
            if (std::abs(u - l + 1 - a) <= 1) {
                if (m > 2) dropRun();
                if (u >= 0 && u < static_cast<int32_t>(histogram.size())) ++histogram[u];
                e0 = x;
                if (!run) {
                    k0 = x, lowUp = u, highUp = u, run = true;
                } else {
                    lowUp = std::min(lowUp, u), highUp = std::max(highUp, u);
                }
                m = 0;
                risen = false;
                continue;
            }
            int32_t m2 = m + 1;
            if (!run) {
                top = std::max(top, u);
            } else {
                // A run yields a point only if the contour rises after it, as it does into the
                // next letter. Usually three columns off the stroke are needed to confirm this;
                // when the run itself already spread over more than half a pen width and the next
                // column stays level with its top, setting `m2` to 3 closes it at once.
                if (u > highUp) {
                    risen = true;
                } else if (m == 0 && u == highUp && a / 2 < highUp - lowUp) {
                    risen = true;
                    m2 = 3;
                }
                if (risen && m2 > 2) {
                    // The row with the most votes, the lowest one on a tie.
                    int32_t g = lowUp, most = -1;
                    for (int32_t y = lowUp; y <= highUp; ++y) {
                        const int32_t v = y >= 0 && y < static_cast<int32_t>(histogram.size()) ? histogram[y] : 0;
                        if (v > most) most = v, g = y;
                    }
                    // The point is drawn toward the run's lower edge. For a run over rows 10 to
                    // 14, a peak of votes at 14 gives 10, and one at 13 gives 12.
                    g = (g == highUp && lowUp + 2 < g) ? lowUp : (lowUp + g + 1) / 2;
                    if (anyPoint) followed = followed && lastY >= g - a;
                    const bool full = PointCount(slots) + slot.points.size() >= kMaxBaselinePoints;
                    // The run must be reached from above: something before it has to be at least
                    // as high as its lowest row, or strictly higher when `followed` holds. A run
                    // in the top tenth of the body is no baseline either.
                    if (!(top < lowUp + (followed ? 1 : 0) || g >= c->top - h / 10 || full)) {
                        slot.points.push_back({(k0 + e0) / 2, g, false});
                        lastY = g;
                        anyPoint = true;
                    }
                    followed = true;
                    dropRun();
                    risen = false;
                    m2 = 0;
                    // The next run is judged only by the contour from this rise on.
                    top = u;
                }
            }
            m = m2;
        }
        // A run still open at the right end was not followed by a rise and leaves no point.
        dropRun();
        clearHistogram();
        if (slot.points.empty()) continue;
        // End check: the last point stands only where the body rises after it.
        {
            const Point& last = slot.points.back();
            bool rises = false;
            for (int32_t x = last.x; x <= c->right; ++x)
                if (up[x - c->left] > last.y + rise) rises = true;
            if (!rises) slot.points.pop_back();
        }
        // Consistency passes.
        if (slot.points.size() >= 2) {
            const int32_t before = slots.empty() || slots.back().points.empty() ? 0 : slots.back().points.back().y;
            const int state = ConsistencyPass(slot.points, c, lineHeight, lowBand, before);
            Squeeze(&slot.points);
            // Removing points makes new neighbours, so the survivors are compared once more,
            // except when the first pass ended in state 2.
            if (state != 2 && slot.points.size() >= 2) {
                ConsistencyPass(slot.points, c, lineHeight, lowBand, before);
                Squeeze(&slot.points);
            }
        }
        if (slot.points.empty()) continue;
        // Thinning may have removed the point last noted, so the next body compares with one that
        // is still there.
        lastY = slot.points.back().y;
        if (slot.points.size() >= 2) {
            // The slope is measured between the last points of the first and of the latest body
            // with two or more points; lone points have no say in it.
            if (!haveP) p1 = slot.points.back();
            p2 = slot.points.back();
            haveP = true;
        }
        slots.push_back(std::move(slot));
    }
    (void)firstLast;

    // 2. Line slope (rising to the right only).
    int64_t s = 0;
    // A short or nearly level span gives no dependable slope. Below about 0.015 it is set to 0,
    // which also removes falling slopes: 3 rows over 200 columns is dropped, 3 over 199 is kept.
    if (haveP && (p1.x != p2.x || p1.y != p2.y) && std::abs(p2.y - p1.y) >= 3 && p2.x - p1.x > lineHeight) {
        s = (static_cast<int64_t>(p2.y - p1.y) * kFixedOne) / (p2.x - p1.x);
        if (s * 1000 < 983040) s = 0;
    }
    const int64_t q = s > 0 ? kFixedOne / 2 : 0;

    // 3. Lone points.
    for (size_t i = 0; i < slots.size(); ++i) {
        // Only a body with a single point is tested, since the consistency passes had no neighbour
        // to hold it against.
        if (slots[i].points.size() != 1) continue;
        const Point p = slots[i].points[0];
        const int64_t b = slots[i].body->bottom;
        const Point* prev = nullptr;
        for (size_t j = i; j-- > 0 && prev == nullptr;)
            if (!slots[j].points.empty()) prev = &slots[j].points.back();
        const Point* next = nullptr;
        for (size_t j = i + 1; j < slots.size() && next == nullptr; ++j)
            if (slots[j].points.size() >= 2) next = &slots[j].points.front();
        bool againstNext = false;
        const Point* ref = nullptr;
        if (next != nullptr && prev != nullptr) {
            // The reference is the neighbour closer in height, the next one on a tie, unless it
            // stands in the same column as the point; then the other is taken.
            if (std::abs(p.y - next->y) <= std::abs(p.y - prev->y))
                againstNext = p.x != next->x;
            else
                againstNext = p.x == prev->x;
            ref = againstNext ? next : prev;
        } else if (next != nullptr) {
            ref = next, againstNext = true;
        } else if (prev != nullptr) {
            ref = prev;
        } else if (i + 1 < slots.size() && slots[i + 1].points.size() == 1) {
            ref = &slots[i + 1].points[0], againstNext = true;
        }
        if (ref == nullptr) continue;
        const int64_t d = againstNext ? ref->x - p.x : p.x - ref->x;
        const int64_t tol =
            (2 * d * kFixedOne + static_cast<int64_t>(lineHeight) * (kFixedOne / 2)) / (lineHeight * kFixedOne);
        bool remove = false;
        if (againstNext) {
            // Missing the predicted row is not enough for removal: the point must also lie below
            // the reference and within one and a half pen widths of the body's bottom, or more
            // than three pen widths above the reference.
            const int64_t predicted = p.y + (q + s * d) / kFixedOne;
            remove = (ref->y > predicted + tol + 3 || ref->y < predicted - tol - 3) &&
                     ((p.y < ref->y && p.y < (15 * a) / 10 + b) || p.y > ref->y + 3 * a);
        } else {
            const int64_t predicted = ref->y + (q + s * d) / kFixedOne;
            remove = (p.y > predicted + tol + 3 || p.y < predicted - tol - 3) &&
                     ((p.y < ref->y && p.y < (15 * a) / 10 + b) || p.y > ref->y + 3 * a);
        }
        // Emptying the slot without erasing it keeps the indices valid, and later lone points pass
        // over it when looking for `prev`.
        if (remove) slots[i].points.clear();
    }

    // 4. Polyline through the points whose x rises.
    std::vector<Point> points;
    // Points that do not advance in x are left out, because SegmentRow divides by the difference
    // of the two columns.
    for (const Slot& slot : slots)
        for (const Point& p : slot.points)
            if (points.empty() || p.x > points.back().x) points.push_back(p);
    if (points.size() >= 2) {
        const Point& first = points.front();
        const Point& last = points.back();
        const Point& beforeLast = points[points.size() - 2];
        const int32_t right = line->right;
        const int32_t atRight = SegmentRow(right, beforeLast.x, beforeLast.y, last.x, last.y, lineTop);
        // Past the last point the final slope is followed at half strength: a last row of 20 that
        // would reach 25 at the line's right edge ends at 23.
        const int32_t endRow = std::min(lineTop, std::max(0, (last.y + atRight + 1) / 2));
        for (CharNode* c = line->firstChild; c; c = c->next) {
            if (!IsLetterPartNode(c) || !HasColumns(c)) continue;
            ArabicCharNode* body = AsArabic(c);
            size_t j = 1;
            for (int32_t x = c->left; x <= c->right; ++x) {
                int32_t row;
                // Left of the first point the baseline stays level, between points it is
                // interpolated, and beyond the last it runs toward `endRow`. The test on `right`
                // avoids dividing by zero.
                if (x <= first.x) {
                    row = std::min(first.y, lineTop);
                } else if (x <= last.x) {
                    while (j + 1 < points.size() && x > points[j].x) ++j;
                    while (j > 1 && x <= points[j - 1].x) --j;
                    row = SegmentRow(x, points[j - 1].x, points[j - 1].y, points[j].x, points[j].y, lineTop);
                } else {
                    row = right > last.x ? SegmentRow(x, last.x, last.y, right, endRow, lineTop) : last.y;
                }
                body->baseline[x - c->left] = static_cast<int16_t>(std::clamp(row, 0, lineTop));
            }
        }
        return true;
    }

    // 5. Flat baseline from the projection of the wide bodies.
    clearHistogram();
    int32_t u = INT32_MAX, o = INT32_MIN;
    for (CharNode* c = line->firstChild; c; c = c->next) {
        // Only bodies wider than 1.2 times their height take part, and two pen widths are cut off
        // at each end, so the projection shows the connected strokes more than the tails.
        if (!IsLetterPartNode(c) || 10 * CharWidth(c) <= 12 * CharHeight(c)) continue;
        u = std::min<int32_t>(u, c->bottom);
        o = std::max<int32_t>(o, c->top);
        for (int32_t y = std::max<int32_t>(c->bottom, 0); y <= c->top && y < labels.height; ++y) {
            if (y >= static_cast<int32_t>(histogram.size())) break;
            for (int32_t x = std::max(c->left + 2 * a, 0); x <= c->right - 2 * a && x < labels.width; ++x)
                if (static_cast<int32_t>(
                        labels.labels[static_cast<size_t>(x) + static_cast<size_t>(labels.width) * y]) == c->label)
                    ++histogram[y];
        }
    }
    int32_t row = 0;
    const int32_t floorRow = u == INT32_MAX ? 0 : u + a / 2 - 1;
    if (u != INT32_MAX && o >= floorRow) {
        const int32_t window = std::max(a / 2, 1);
        int64_t most = -1;
        // Looks for the band of half a pen width holding the most ink, from the top down and no
        // lower than just above the lowest bottom. With a strict comparison the upper band wins a
        // tie, and `row` is the band's top row.
        for (int32_t k = o; k >= floorRow; --k) {
            int64_t sum = 0;
            for (int32_t y = k - window + 1; y <= k; ++y)
                if (y >= 0 && y < static_cast<int32_t>(histogram.size())) sum += histogram[y];
            if (sum > most) most = sum, row = k;
        }
    }
    // A densest band above three quarters of the highest top is not taken as a baseline, and a
    // single surviving point caps the row found.
    if (u != INT32_MAX && 100 * static_cast<int64_t>(row) > 75 * static_cast<int64_t>(o)) row = 0;
    if (points.size() == 1) row = std::min(row, points[0].y);
    row = std::clamp(row, 0, lineTop);
    for (CharNode* c = line->firstChild; c; c = c->next) {
        if (!IsLetterPartNode(c) || !HasColumns(c)) continue;
        for (int32_t i = 0; i < CharWidth(c); ++i) AsArabic(c)->baseline[i] = static_cast<int16_t>(row);
    }
    return true;
}

// ---- Peak heights ------------------------------------------------------------------------

bool ArabicModule::MeasurePeakHeights(CharNode* line, int32_t penWidth, int32_t imageWidth, int32_t* ascenderHeight,
                                      int32_t* toothHeight) {
    // Relies on the baseline and upper contour of each column. The peaks are split at their mean
    // into low ones, which give the tooth height, and high ones, which give the ascender height.
    const int32_t lineHeight = line ? CharHeight(line) : 0;
    // The list holds one peak per image column at most; further peaks of
    // overlapping bodies are left out.
    std::vector<int32_t> peaks;
    const size_t room = static_cast<size_t>(std::max(imageWidth, 0));
    peaks.reserve(room);
    auto add = [&](int32_t h) {
        if (peaks.size() < room) peaks.push_back(h);
    };
    for (CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) {
        if (!IsLetterPartNode(c) || !HasColumns(c)) continue;
        const ArabicCharNode* b = AsArabic(c);
        const int32_t w = CharWidth(c), h = CharHeight(c);
        // A body whose baseline starts outside its own box is left out, since heights above it
        // would mean little.
        if (b->baseline[0] < c->bottom || b->baseline[0] > c->top) continue;
        // A body of middling narrowness is left out, but a slim upright stroke counts: at height
        // 40, a width of 20 is skipped and a width of 10 is measured.
        if (100 * w <= 65 * h && h <= 3 * w) continue;
        auto riseAt = [&](int32_t j) { return b->upperContour[j] - b->baseline[j]; };
        // The column of the highest rise in the current hump, or -1 when none is open. It is
        // closed only when the contour falls to within 3 rows of the baseline, so a shallow dip
        // inside a letter does not split a peak in two.
        int32_t g = -1;
        for (int32_t j = 1; j < w; ++j) {
            const int32_t now = b->upperContour[j], before = b->upperContour[j - 1];
            if (now > before) {
                if (g < 0 || riseAt(j) >= riseAt(g)) g = j;
            } else if (now == before) {
                if (g >= 0 && riseAt(j) >= riseAt(g)) g = j;
            } else if (riseAt(j) <= 3 && g >= 0) {
                // Measured from the baseline or from one pen width above the body's bottom,
                // whichever is higher. A peak below 4 rows is not recorded and the hump stays
                // open.
                const int32_t peak = b->upperContour[g] - std::max<int32_t>(b->baseline[g], c->bottom + penWidth);
                if (peak >= 4) {
                    add(peak);
                    g = -1;
                }
            }
        }
        // A hump still open at the right edge has no fall to close it and is recorded here.
        if (g >= 0 && riseAt(g) >= 4) add(riseAt(g));
    }
    if (peaks.empty()) {
        *toothHeight = (2 * lineHeight) / 10;
        *ascenderHeight = (8 * lineHeight) / 10;
        return true;
    }
    int64_t sum = 0;
    int32_t smallest = INT32_MAX;
    for (int32_t p : peaks) sum += p, smallest = std::min(smallest, p);
    const int64_t mean = (sum * kFixedOne) / static_cast<int64_t>(peaks.size());
    int64_t highSum = 0, highCount = 0, lowSum = 0, lowCount = 0;
    for (int32_t p : peaks) {
        if (p * kFixedOne > mean)
            highSum += p, ++highCount;
        else
            lowSum += p, ++lowCount;
    }
    // Equal peaks leave the high group empty. Its mean is then 0 and the ascender height comes
    // from the tooth height below.
    const int64_t lowMean = lowCount ? (lowSum * kFixedOne) / lowCount : 0;
    const int64_t highMean = highCount ? (highSum * kFixedOne) / highCount : 0;
    // Peaks of 8, 10, 30 and 32 have group means of 9 and 31, so `lo` is 3 and `hi` is 24. On a
    // line at least 8 rows high, the tooth height becomes 3 and the ascender height 24.
    const int32_t lo = static_cast<int32_t>((4 * lowMean) / 10 / kFixedOne);
    const int32_t hi = static_cast<int32_t>((8 * highMean) / 10 / kFixedOne);
    const int32_t least = std::min(lineHeight, smallest);
    *toothHeight = std::max(3, std::min(lo, (8 * least) / 10));
    *ascenderHeight = std::max(hi, (35 * *toothHeight) / 10);
    return true;
}

// ---- Cuts at the joins on the baseline ------------------------------------------------------

CharNode* TakeLetterPart(LayoutTree* tree, CharNode* line, CharNode* prev, CharNode* next, const ArabicCharNode* body,
                         int32_t from, int32_t to) {
    // `from` and `to` are line columns, both included, and must lie within `body`, whose arrays
    // are read at the matching offsets. The rows are provisional and are tightened below to the
    // ink of the columns taken.
    const BoxRect box{static_cast<int16_t>(from), body->top, static_cast<int16_t>(to), body->bottom};
    CharNode* n = LayoutTree::InsertChar(tree, line, prev, next, box, body->value);
    if (n == nullptr) return nullptr;
    ArabicCharNode* part = AsArabic(n);
    part->partKind = kLetterPart;
    // The part keeps the body's label, so its pixels are still found in the label image without
    // relabelling.
    part->label = body->label;
    if (!ArabicCharNode::AllocateColumns(part)) return nullptr;
    int32_t top = 0, bottom = INT32_MAX;
    for (int32_t x = from; x <= to; ++x) {
        const int32_t i = x - from, j = x - body->left;
        part->baseline[i] = body->baseline[j];
        part->upperContour[i] = body->upperContour[j];
        part->lowerContour[i] = body->lowerContour[j];
        top = std::max<int32_t>(top, part->upperContour[i]);
        bottom = std::min<int32_t>(bottom, part->lowerContour[i]);
    }
    part->top = static_cast<int16_t>(top);
    part->bottom = static_cast<int16_t>(bottom == INT32_MAX ? top : bottom);
    // Copied only after the rows have been tightened.
    part->ownBox = BoxRect{part->left, part->top, part->right, part->bottom};
    return n;
}

bool ArabicModule::CutAtBaselineJoins(LayoutTree* tree, CharNode* line, LabelImage* labels, int32_t penWidth) {
    if (line == nullptr) return true;
    const int32_t a = penWidth;
    for (CharNode* c = line->firstChild; c;) {
        if (!IsLetterPartNode(c) || !HasColumns(c)) {
            c = c->next;
            continue;
        }
        ArabicCharNode* body = AsArabic(c);
        // The first and last pen widths of the body are not searched, which keeps a cut away from
        // its very ends.
        const int32_t first = std::min<int32_t>(c->left + a, c->right);
        const int32_t end = std::max<int32_t>(c->right - a, c->left);
        int32_t cut = -1;
        for (int32_t x = first; x < end; ++x) {
            const int32_t i = x - c->left;
            const int32_t up = body->upperContour[i], lo = body->lowerContour[i], bl = body->baseline[i];
            // A join is thinner than usual and lies on the baseline. With a pen of 8 and a
            // baseline at 20, the contours may be at most 3 rows apart, the upper one no higher
            // than 21 and the lower one above 12.
            if (up - lo < a / 2 && up <= bl + 1 && lo > bl - a) {
                cut = x;
                break;
            }
        }
        if (cut < 0) {
            c = c->next;
            continue;
        }
        // The stroke's column leaves the body, all but its lowest row.
        const int32_t i = cut - c->left;
        if (cut >= 0 && cut < labels->width)
            for (int32_t y = body->upperContour[i]; y > body->lowerContour[i]; --y)
                if (y >= 0 && y < labels->height) {
                    // Pixels of other components in the same column keep their labels.
                    uint16_t& v = labels->labels[static_cast<size_t>(cut) + static_cast<size_t>(labels->width) * y];
                    if (static_cast<int32_t>(v) == c->label) v = 0;
                }
        // The cut column goes to neither part. The new nodes are linked between the neighbours of
        // `c`, whose arrays must stay alive until both parts have copied their columns.
        CharNode* left = TakeLetterPart(tree, line, c->prev, c->next, body, c->left, cut - 1);
        if (left == nullptr) return false;
        CharNode* right = TakeLetterPart(tree, line, left, left->next, body, cut + 1, c->right);
        if (right == nullptr) return false;
        // The old body has left the list: its neighbours point to the parts.
        LayoutTree::FreeNode(tree, c);
        --tree->characters;
        // The search goes on in the right part, so a body with several joins is cut at each in
        // turn.
        c = right;
    }
    return true;
}

// ---- Separators -------------------------------------------------------------------------------

bool ArabicModule::InsertSeparators(LayoutTree* tree, CharNode* line) {
    // `p` is the letter part reaching furthest right so far, so a body lying under or over a
    // longer one does not open a false gap.
    CharNode* p = nullptr;
    for (CharNode* b = line ? line->firstChild : nullptr; b; b = b->next) {
        if (!IsLetterPartNode(b)) continue;
        if (p == nullptr) {
            p = b;
            continue;
        }
        int16_t left = 0, right = 0;
        bool insert = false;
        // A clear gap gets a separator spanning it. Overlapping bodies get one on the single
        // column `p->right`, but only if the later body reaches more than 5 columns further: with
        // `p` ending at 50, a body ending at 56 gets one and a body ending at 55 does not.
        if (b->left > p->right) {
            left = p->right, right = b->left, insert = true;
        } else if (b->right > p->right + 5) {
            left = right = p->right, insert = true;
        }
        if (insert) {
            const BoxRect box{std::min(left, right), std::max(b->top, b->bottom), right, b->bottom};
            CharNode* s = LayoutTree::InsertChar(tree, line, b->prev, b, box, 0);
            if (s == nullptr) return false;
            // The mark kind together with `space` is what IsSeparator in the closing passes looks
            // for, so both must be set.
            AsArabic(s)->partKind = kMarkPart;
            s->space = 1;
        }
        if (b->right > p->right) p = b;
    }
    return true;
}

}  // namespace engine::arabic
