// The Arabic line-pair tests: two pieces side by side (words of one line,
// or a line and its slanted end), and lines one inside or above the other
// (dots, marks and pieces of the same line).

#include <algorithm>
#include <cstdlib>

#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {

// Decides whether two Arabic pieces belong to one text line, first from their boxes and then from
// their characters. The side-by-side test compares the characters that face each other across the
// gap and answers through two flags. The mergeable test tries box rules, then estimates the main
// line's slant, and falls back on counting how many characters of the joining line fit the main
// one. The tree is read but not changed. Tops are larger than bottoms, and the character walks
// need children ordered from left to right.
int32_t SharedRows(const LayoutNode* a, const LayoutNode* b) {
    // There is no + 1 here: boxes that meet in a single row give 0 and separate ones a negative
    // number, which is what the sign tests below rely on.
    return std::min(a->box.top, b->box.top) - std::max(a->box.bottom, b->box.bottom);
}

bool Small15(const LayoutNode* n) {
    return BoxH(n) < 15 && BoxW(n) < 15;
}

}  // namespace

int32_t RectArea(BoxRect box) {
    return (box.right - box.left + 1) * (std::abs(box.top - box.bottom) + 1);
}

// Returns 0 for pieces of similar height with a wide gap near the image's right end, and 1
// otherwise, even when nothing was decided. The two flags are set to 1 but not cleared here, so
// the caller must clear them first.
int CGroupingScanEye::ArabicSideBySideCheck(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t,
                                            int32_t, int32_t* merge, int32_t* candidate) const {
    const int32_t g = std::max(a->box.left, b->box.left) - std::min(a->box.right, b->box.right);
    const LayoutNode* L = a->box.left < b->box.left ? a : b;
    const LayoutNode* R = L == a ? b : a;
    const int32_t hL = L == a ? hA : hB;
    const int32_t hmax = std::max(hA, hB), hmin = std::min(hA, hB);
    const LayoutNode* last = LastChild(L);
    if (last == nullptr || R->child == nullptr) return 1;
    // The facing characters: L's last one of at least half a height, and
    // R's first one sharing a row with it.
    const LayoutNode* e = last;
    while (e != nullptr && BoxH(e) < hA / 2) e = e->prev;
    if (e == nullptr) e = last;
    const LayoutNode* f = R->child;
    while (f != nullptr && SharedRows(e, f) < 0) f = f->next;
    if (f == nullptr) f = R->child;
    int32_t ov = SharedRows(e, f);
    // Steps back past characters no higher than two thirds of hL, so that a trailing mark does not
    // stand for the end of the line. It stops at the first child even if that one is low.
    const LayoutNode* e2 = e;
    while (e2->prev != nullptr && 3 * BoxH(e2) <= 2 * hL) e2 = e2->prev;

    // Heights of 47 and 40 count as similar (470 < 480), 48 and 40 do not. Similar pieces of 20 or
    // less leave with both flags untouched.
    if (10 * hmax < 12 * hmin) {
        if (hmin <= 20) return 1;
        if (10 * g > 15 * hmax) {
            // Beyond a gap of 1.5 heights the right piece may not start in the last fifth of the
            // image; beyond 2 heights, not even in the last quarter.
            const bool fail = g > 2 * hmax ? 4 * R->box.left > 3 * width : 5 * R->box.left > 4 * width;
            if (fail) return 0;
        }
        if (f->box.left - e2->box.right < 5 * hmax && ov > 0) *merge = 1;
        return 1;
    }
    if (10 * g >= 15 * hmax) return 1;
    const bool thin = BoxH(e2) > 5 * BoxW(e2) || BoxH(f) > 5 * BoxW(f);
    // Roughly 30 percent of the lower character, less one row. Heights of 40 and 30 give 80, so 8
    // shared rows are enough.
    const int32_t lim = 3 * std::min(BoxH(e2), BoxH(f)) - 10;
    if (10 * ov < lim) {
        // A better facing pair a little further in.
        bool found = false;
        // Searches back through L and, if that fails, forward through R. Just ov is replaced; the
        // distance test below still uses e2 and f.
        for (const LayoutNode* x = e2->prev; x != nullptr; x = x->prev) {
            if (10 * SharedRows(x, f) > lim) {
                ov = SharedRows(x, f);
                found = true;
                break;
            }
        }
        for (const LayoutNode* y = f->next; !found && y != nullptr; y = y->next) {
            if (10 * SharedRows(e2, y) > lim) {
                ov = SharedRows(e2, y);
                found = true;
            }
        }
    }
    // A thin stroke on either side fits many rows by chance, so it also needs a gap no wider than
    // the smaller height.
    if (f->box.left - e2->box.right < 3 * hmax && 10 * ov >= lim && (!thin || g <= hmin)) *candidate = 1;
    return 1;
}

namespace {

// The character test of the Arabic pair: the characters t of T looked for
// in S, close pairs only.
int ArabicCharTest(const LayoutNode* S, const LayoutNode* T, int32_t h, int32_t nmin) {
    int32_t count = 0;
    for (const LayoutNode* t = T->child; t != nullptr; t = t->next) {
        const LayoutNode* behind = nullptr;
        const LayoutNode* s = S->child;
        bool shared = false, matched = false;
        // If the walk ends without a match, behind is the last character starting no later than
        // t's right edge and s is the one after it. The gap search below uses both as t's
        // neighbours.
        for (; s != nullptr && !(s->box.left > t->box.right); behind = s, s = s->next) {
            const auto share =
                static_cast<int16_t>(std::min(t->box.right, s->box.right) - std::max(t->box.left, s->box.left) + 1);
            if (share <= 0) continue;
            shared = true;
            const int32_t uTop = std::max(t->box.top, s->box.top), uBottom = std::min(t->box.bottom, s->box.bottom);
            const int32_t v = uTop - uBottom + 1;
            // The pair together may be less than 1.3 heights tall: 51 rows pass for h = 40, 52 do
            // not.
            if (!(10 * v < 13 * h)) continue;
            const int32_t vg = NodeBoxGapY(t->box, s->box);
            auto markOn = [](const LayoutNode* x, const LayoutNode* y) {
                return BoxH(x) <= 10 && BoxW(x) < 10 && BoxH(y) > BoxW(y);
            };
            if (vg <= 5) {
                matched = true;
            } else if ((markOn(t, s) || markOn(s, t)) && 10 * vg < 3 * v) {
                matched = true;
            } else {
                const LayoutNode* D = nullptr;
                // D is a full-sized neighbour in S within two heights, used to judge where the
                // line's rows lie. If both sides offer one, the height closer to h wins, and the
                // left one wins a tie.
                for (const LayoutNode* x = s->prev; x != nullptr && x->box.right >= t->box.left - 2 * h; x = x->prev) {
                    if (3 * BoxH(x) > 2 * h) {
                        D = x;
                        break;
                    }
                }
                for (const LayoutNode* x = s->next; x != nullptr && x->box.left <= t->box.right + 2 * h; x = x->next) {
                    if (3 * BoxH(x) > 2 * h) {
                        if (D == nullptr || std::abs(BoxH(x) - h) < std::abs(BoxH(D) - h)) D = x;
                        break;
                    }
                }
                // Two small marks belong together when their joint rows stay within D's, with up
                // to 4 rows over at either end.
                if (Small15(t) && Small15(s) && D != nullptr && uTop < D->box.top + 5 && uBottom > D->box.bottom - 5) {
                    matched = true;
                } else if (D != nullptr &&
                           (std::abs(uTop - D->box.top) <= 7 || std::abs(uBottom - D->box.bottom) <= 7)) {
                    const int32_t hs = BoxH(s);
                    // A pair lined up with D's top or bottom is accepted unless its gap is too
                    // large for its shape. For h = 40, a gap over 20 always refuses it; from 7
                    // rows up, a tall joint box can refuse it too.
                    matched = !(2 * vg > h || (vg > 6 && 10 * v > 12 * h && 3 * hs > 2 * h) ||
                                (vg > 6 && v > 2 * hs && 3 * hs > h) ||
                                (vg > 10 && Small15(t) && t->box.bottom > s->box.top));
                } else if (D != nullptr && BoxH(D) < h + 3 && v < h && uTop < D->box.top && uBottom > D->box.bottom) {
                    matched = true;
                } else if (BoxH(t) < h) {
                    auto fits = [&](const LayoutNode* x) {
                        return 10 * BoxH(x) < 12 * h && uTop < x->box.top + 5 && uBottom > x->box.bottom - 5;
                    };
                    for (const LayoutNode* x = behind; !matched && x != nullptr && x->box.right >= t->box.left - 3 * h;
                         x = x->prev) {
                        matched = fits(x);
                    }
                    for (const LayoutNode* x = s; !matched && x != nullptr && x->box.left <= t->box.right + 3 * h;
                         x = x->next) {
                        matched = fits(x);
                    }
                }
            }
            if (matched) break;
        }
        if (!matched && !shared) {
            // t stands in a horizontal gap of S.
            const LayoutNode* stop = s;
            // Neighbours of 1.5 heights or more are left out. A negative gap means t shares rows
            // with one of them and fits at once; if both are left out, t stays unmatched.
            int32_t g = 0x7FFFFFFF;
            bool taken = false;
            for (const LayoutNode* x : {behind, stop}) {
                if (x != nullptr && 10 * BoxH(x) < 15 * h) {
                    g = std::min(g, NodeBoxGapY(t->box, x->box));
                    taken = true;
                }
            }
            if (taken && g < 0) {
                matched = true;
            } else if (taken) {
                const bool tiny = BoxW(t) < 10 && BoxH(t) < 10;
                auto fits = [&](const LayoutNode* n) {
                    if (!(t->box.bottom <= n->box.bottom || (BoxH(n) >= BoxH(t) && BoxW(t) < 2 * BoxW(n)))) {
                        return false;
                    }
                    if (!(10 * BoxH(n) < 15 * h)) return false;
                    const int32_t gn = NodeBoxGapY(t->box, n->box);
                    return gn < 0 || (tiny && gn <= 5);
                };
                for (const LayoutNode* x = behind; !matched && x != nullptr && x->box.right >= t->box.left - 2 * h;
                     x = x->prev) {
                    matched = fits(x);
                }
                for (const LayoutNode* x = stop; !matched && x != nullptr && x->box.left <= t->box.right + 2 * h;
                     x = x->next) {
                    matched = fits(x);
                }
            }
        }
        if (matched) ++count;
    }
    // At least half of the smaller line's character count must match: nmin = 5 needs 3. If nmin is
    // 0 the answer is 1.
    return 2 * count >= nmin ? 1 : 0;
}

}  // namespace

// The rules run in order and the first that applies decides. Near containment is accepted before
// the two refusals for size and height, and the character count is the last resort.
int CGroupingScanEye::ArabicLinesMergeable(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t nA,
                                           int32_t nB) const {
    const int32_t hmax = std::max(hA, hB), hmin = std::min(hA, hB), nmin = std::min(nA, nB);
    const int32_t oL = std::max(a->box.left, b->box.left), oR = std::min(a->box.right, b->box.right);
    const int32_t oT = std::min(a->box.top, b->box.top), oB = std::max(a->box.bottom, b->box.bottom);
    // Rows are counted inclusively, so one shared row gives 1 and 0 means apart; xov does the same
    // for columns.
    const int32_t vov = oT >= oB ? oT - oB + 1 : 0;
    const int32_t xov = oR >= oL ? oR - oL + 1 : 0;
    const int32_t Hmax = std::max(BoxH(a), BoxH(b)), Hmin = std::min(BoxH(a), BoxH(b));
    const int32_t Wmin = std::min(BoxW(a), BoxW(b));
    const int32_t mid = std::min(a->box.bottom, b->box.bottom) + Hmax / 2;

    // The main line S and the line T that would join it.
    const LayoutNode* S = b;
    // A line of 25 characters or fewer in b yields to a when a has as many and is over 1.5 times
    // as wide: with 12 against 10 characters, widths 200 and 120 make a the main line (400 > 360).
    if (nB <= 25 && nA >= nB && 2 * BoxW(a) > 3 * BoxW(b)) {
        S = a;
    } else if (nB > 25 && nA >= nB + 5) {
        S = a;
    } else if (BoxW(a) > BoxW(b) && RectArea(a->box) > RectArea(b->box)) {
        S = a;
    }
    const LayoutNode* T = S == a ? b : a;

    // A small line inside a larger one: at once.
    if (vov == Hmin && xov == Wmin && 2 * hmax <= 3 * hmin && 5 * hmax >= 6 * hmin &&
        ((oT > mid - 3 && oB < mid + 3) || (oT < mid && 2 * Hmin > hmax))) {
        return 1;
    }
    if (vov == Hmin && xov > 0 && xov < Wmin && hmax <= 3 * hmin && 5 * hmax >= 6 * hmin && 2 * Wmin > 5 * Hmin) {
        return 1;
    }
    if (hmax > 100 && hmax > 2 * hmin) return 0;
    // Together the two boxes may span at most 1.5 times the taller one, 60 rows for Hmax = 40.
    if (2 * (std::max(a->box.top, b->box.top) - std::min(a->box.bottom, b->box.bottom)) > 3 * Hmax) return 0;

    // Does S slant (its wide pieces at different heights), and does T lie
    // where S's slant puts it?
    const int32_t wlim = std::max(15, hmin / 2);
    const LayoutNode* lastWide = nullptr;
    const LayoutNode* firstWide = nullptr;
    for (const LayoutNode* x = S->child; x != nullptr; x = x->next) {
        if (BoxW(x) <= wlim) continue;
        if (firstWide == nullptr) firstWide = x;
        if (x->next != nullptr && (lastWide == nullptr || x->box.left > lastWide->box.left)) lastWide = x;
    }
    if (firstWide == nullptr) firstWide = S->child;
    int side = 0;
    bool attach = false;
    if (lastWide != nullptr && firstWide != nullptr) {
        // Side 1 means that S climbs to the right, side 2 that it falls. Both cannot hold, since
        // no box has its bottom above its own centre.
        if (lastWide->box.bottom > (firstWide->box.top + firstWide->box.bottom) / 2) side = 1;
        if (firstWide->box.bottom > (lastWide->box.top + lastWide->box.bottom) / 2) side = 2;
    }
    auto rowsWithT = [T](const LayoutNode* x) {
        return x != nullptr && T->box.bottom < x->box.top && x->box.bottom < T->box.top;
    };
    if (side > 0) {
        const int32_t midS = (S->box.left + S->box.right) / 2;
        if (T->box.left < midS && midS < T->box.right) {
            int32_t best = BoxW(S);
            const LayoutNode* stopped = nullptr;
            // T lies across the middle of S. The distance to midS shrinks on the way there, so the
            // first character where it grows again is the one just past the middle, and its rows
            // are compared with T's.
            for (const LayoutNode* x = S->child; x != nullptr; x = x->next) {
                if (2 * BoxH(x) > 3 * hmax) continue;
                const int32_t d = x->box.right < midS ? midS - x->box.right : std::abs(midS - x->box.left);
                if (d > best) {
                    stopped = x;
                    break;
                }
                best = d;
            }
            attach = rowsWithT(stopped);
        } else if (midS - T->box.left > T->box.right - midS) {
            attach = rowsWithT(S->child);
        } else {
            attach = rowsWithT(lastWide);
        }
    }
    if (side > 0 && attach && 10 * vov >= 5 * Hmin && (10 * hmax <= 16 * hmin || 10 * Hmax <= 16 * Hmin) &&
        2 * xov > Wmin) {
        return 1;
    }
    // A flat S, or a slanted one that meets T's rows, needs half of the lower box shared and
    // heights within 1.3 of each other. The rule above allows 1.6, but asks for more than half of
    // the narrower width.
    if ((side == 0 || attach) && 10 * vov >= 5 * Hmin && (10 * hmax <= 13 * hmin || 10 * Hmax <= 13 * Hmin) &&
        xov > 0) {
        return 1;
    }
    // With 80 percent of the rows shared, a flat S accepts larger differences in height.
    if (side == 0 && 10 * vov >= 8 * Hmin && (10 * hmax <= 15 * hmin || 10 * Hmax <= 17 * Hmin) && xov > 0) return 1;
    if (side == 0 && vov > std::max(2, BoxH(T) / 3) && xov > 0 && S->box.top > T->box.top && hmax <= 3 * hmin &&
        (2 * xov < Wmin || 2 * vov > BoxH(T)) && nmin > 1) {
        return 1;
    }
    // Pieces side by side, with at most one common column. Very small text needs at least three
    // characters in each piece, because few rows prove little there.
    if (xov <= 1 && 2 * vov > hmin && (hmin > 15 || nmin >= 3)) return 1;
    return ArabicCharTest(S, T, hmax, nmin);
}

}  // namespace engine
