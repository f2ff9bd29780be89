// The Thai line-pair merge test: vowel and tone marks above and below the
// letters, and letters whose tails reach far above or below the line, are
// judged against the other line with wider limits than the default test.

#include <algorithm>
#include <cstdlib>

#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {

// A 10 by 10 mark is not tiny here, although ThaiLinesMergeable still counts it as small.
bool Tiny(const LayoutNode* n) {
    return BoxH(n) < 10 && BoxW(n) < 10;
}

int32_t Vg(const LayoutNode* a, const LayoutNode* b) {
    return NodeBoxGapY(a->box, b->box);
}

// The tallest character near m (within 2 h either side of c), the
// reference for the line's upper and lower edges; none when there is none.
const LayoutNode* ReferenceChar(const LayoutNode* c, const LayoutNode* m, int32_t h) {
    // Each walk stops at its first character taller than two thirds of h, and the one found after
    // m wins if its height is strictly nearer to h. With h = 30, heights 24 before and 32 after
    // differ by 6 and 2, so the later one is returned; a tie keeps the earlier.
    const LayoutNode* D = nullptr;
    for (const LayoutNode* x = m->prev; x != nullptr && x->box.right >= c->box.left - 2 * h; x = x->prev) {
        if (3 * BoxH(x) > 2 * h) {
            D = x;
            break;
        }
    }
    for (const LayoutNode* x = m->next; x != nullptr && x->box.left <= c->box.right + 2 * h; x = x->next) {
        if (3 * BoxH(x) > 2 * h) {
            if (D == nullptr || std::abs(BoxH(x) - h) < std::abs(BoxH(D) - h)) D = x;
            break;
        }
    }
    return D;
}

// Looks for a character of the other line around c: backwards from `back`
// while its right edge reaches c.left - reach, then forwards from `forward`
// while its left edge stays within c.right + reach.
template <class Fits>
bool FindAround(const LayoutNode* c, const LayoutNode* back, const LayoutNode* forward, int32_t reach, Fits fits) {
    // Both walks end at the first sibling out of reach, which relies on siblings being ordered by
    // x. A null start skips that walk.
    for (const LayoutNode* s = back; s != nullptr && s->box.right >= c->box.left - reach; s = s->prev) {
        if (fits(s)) return true;
    }
    for (const LayoutNode* s = forward; s != nullptr && s->box.left <= c->box.right + reach; s = s->next) {
        if (fits(s)) return true;
    }
    return false;
}

}  // namespace

// Characters of the line with the lower count look for a partner in the other line, first among
// those sharing columns with them, then in some cases among the neighbours there. A quarter of
// them matching gives 1. The scans stop at the first character beyond c, so both child lists must
// run from left to right.
int CGroupingScanEye::ThaiLinesMergeable(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t nA,
                                         int32_t nB) const {
    const LayoutNode* P = nA < nB ? a : b;
    const LayoutNode* Q = P == a ? b : a;
    const int32_t h = std::max(hA, hB);
    const uint32_t f = a->parent != nullptr ? a->parent->attr : 0;
    const auto k = static_cast<int32_t>(std::min<uint32_t>(f / 10, 4));
    int16_t matches = 0, smallMatches = 0, smallCount = 0;
    auto n = static_cast<int16_t>(std::min(nA, nB));

    for (const LayoutNode* c = P->child; c != nullptr; c = c->next) {
        // Pieces wider than three line heights leave both the matching and the count, so they
        // cannot dilute the quarter needed at the end.
        if (BoxW(c) > 3 * h) {
            --n;
            continue;
        }
        const bool small = BoxW(c) <= 10 && BoxH(c) <= 10;
        if (small) ++smallCount;
        // Gaps below 30% of h pass outright. From there to 33%, c must also exceed k in width or
        // height and have its top no lower than that of m. With h = 100, a gap of 29 passes, 31
        // passes on those terms and 33 fails.
        auto gapRule = [&](const LayoutNode* m, int32_t vg) {
            if (!(100 * vg < 33 * h)) return false;
            if (100 * vg >= 30 * h) return std::max(BoxW(c), BoxH(c)) > k && c->box.top >= m->box.top;
            return true;
        };
        const LayoutNode* t = nullptr;
        const LayoutNode* lastShared = nullptr;
        const LayoutNode* m = Q->child;
        bool matched = false;
        // t trails one step behind m. After a scan without a match they are the characters on
        // either side of c's right edge, where the neighbour check starts.
        for (; m != nullptr && !(m->box.left > c->box.right); t = m, m = m->next) {
            const auto shared =
                static_cast<int16_t>(std::min(c->box.right, m->box.right) - std::max(c->box.left, m->box.left) + 1);
            if (shared <= 0) continue;
            lastShared = m;
            // y grows upwards, so the larger top and the smaller bottom enclose both boxes, and v
            // is the height of that union.
            const int32_t uTop = std::max(c->box.top, m->box.top), uBottom = std::min(c->box.bottom, m->box.bottom);
            const int32_t v = uTop - uBottom + 1;
            const int32_t vg = Vg(c, m);
            const LayoutNode* Ap = m->box.top > c->box.top ? m : c;
            const LayoutNode* Bp = Ap == c ? m : c;
            const int32_t mh = std::max(BoxH(c), BoxH(m));
            // z limits v in tenths of h, picked by the taller box. With h = 20, a taller box of 25
            // allows v below 36, one of 30 below 32 and one of 8 below 24.
            int32_t z = 18;
            if (10 * mh >= 20 * h) {
                z = 10;
            } else if (15 * h <= 10 * mh) {
                z = 16;
            } else if (2 * mh < h) {
                z = 12;
            }
            if (10 * v < z * h) {
                if (vg <= 5) {
                    matched = true;
                } else if (10 * vg < 3 * v && MarkPairRule(c, m, v, vg)) {
                    matched = true;
                } else if (10 * std::min(BoxH(c), BoxH(m)) <= 8 * h && gapRule(m, vg)) {
                    matched = true;
                } else {
                    const LayoutNode* D = ReferenceChar(c, m, h);
                    const bool smallPair = BoxH(c) < 15 && BoxW(c) < 15 && BoxH(m) < 15 && BoxW(m) < 15;
                    const int32_t unionWidth =
                        std::max(c->box.right, m->box.right) - std::min(c->box.left, m->box.left) + 1;
                    if (smallPair && D != nullptr && uTop < D->box.top + 5 && uBottom > D->box.bottom - 5) {
                        matched = true;
                    } else if (BoxW(c) > 3 * BoxH(c) && BoxW(m) > 3 * BoxH(m) && n == 1 && BoxW(c) < BoxW(m) &&
                               BoxW(m) < 2 * BoxW(c) && 10 * unionWidth > 12 * v) {
                        matched = true;
                    } else if (D != nullptr &&
                               ((c->box.top > m->box.top && std::abs(uTop - D->box.top) <= 7) ||
                                (c->box.bottom < m->box.bottom && std::abs(uBottom - D->box.bottom) <= 7))) {
                        // This test is final for m: if it fails, the branches after it are not
                        // tried.
                        matched = vg <= 10 || 10 * v <= 12 * h || 3 * BoxH(m) <= 2 * h;
                    } else if (D != nullptr && BoxH(D) < h + 3 && v < h && uTop < D->box.top &&
                               uBottom > D->box.bottom) {
                        matched = true;
                    } else if (BoxH(c) < h) {
                        // The forward walk starts at m itself. The character sought must be under
                        // 2.4 h tall and hold both boxes within its own height, with a tolerance
                        // of just under 5 at either edge.
                        matched = FindAround(c, t, m, 3 * h, [&](const LayoutNode* s) {
                            return 10 * BoxH(s) < 24 * h && uTop < s->box.top + 5 && uBottom > s->box.bottom - 5;
                        });
                    }
                }
            } else {
                const int32_t hAp = BoxH(Ap), hBp = BoxH(Bp);
                if (10 * v < 24 * h &&
                    ((2 * hBp > h && 10 * hAp <= 12 * hBp) || (2 * hAp > h && 10 * hBp <= 8 * hAp))) {
                    matched = gapRule(m, vg);
                } else if (100 * v < 285 * h && n <= 3 && 10 * BoxW(m) > 13 * h && 16 * h < 10 * BoxH(m) &&
                           10 * BoxH(m) < 24 * h &&
                           ((2 * hBp > h && 10 * hAp <= 9 * h && CharHangsBelowNeighbours(Bp, f) != 0) ||
                            (2 * hAp > h && 10 * hBp <= 7 * h && CharRisesAboveNeighbours(Ap, f) != 0))) {
                    // These taller unions, up to 2.85 h, need a short line and a box that reaches
                    // past its own neighbours, so that two ordinary lines are not joined on height
                    // alone.
                    matched = gapRule(m, vg);
                }
            }
            if (matched) break;
        }
        const LayoutNode* stop = matched ? nullptr : m;
        // A character that shared columns but failed the rules stays unmatched, unless the last
        // one it shared with was tiny.
        bool neighbourCheck = !matched && lastShared == nullptr;
        if (!matched && lastShared != nullptr && Tiny(lastShared) && 10 * BoxH(c) > 6 * h) {
            // A dot overlapping a large character says nothing: look at the
            // neighbours instead.
            t = lastShared->prev;
            neighbourCheck = true;
        }
        if (neighbourCheck) {
            // The maximum stands for no usable neighbour, so that a missing one cannot pass the g
            // < 0 test.
            int32_t g = 0x7FFFFFFF;
            if (t != nullptr && 10 * BoxH(t) < 24 * h) g = std::min(g, Vg(c, t));
            if (stop != nullptr && 10 * BoxH(stop) < 24 * h) g = std::min(g, Vg(c, stop));
            if (g < 0) {
                matched = true;
            } else if (10 * BoxH(c) < 6 * h) {
                // Sets how lenient the wider search is: 1 needs a negative gap, 2 allows up to 5,
                // and 3 allows less than a fifth of h if the bottom of c lies above the middle of
                // s.
                int kind = 1;
                if (Tiny(c)) {
                    kind = 2;
                } else if (10 * BoxW(c) < 6 * h && 10 * BoxH(c) > 7 * BoxW(c) && BoxH(c) > 10 &&
                           ((t != nullptr && c->box.left - t->box.right < h) ||
                            (stop != nullptr && stop->box.left - c->box.right < h))) {
                    kind = 3;
                }
                matched = FindAround(c, t, stop, 2 * h, [&](const LayoutNode* s) {
                    if (!(10 * BoxH(s) < 24 * h)) return false;
                    const int32_t gs = Vg(c, s);
                    return gs < 0 || (kind == 2 && gs <= 5) ||
                           (kind == 3 && s->box.top + s->box.bottom < 2 * c->box.bottom && 10 * gs < 2 * h);
                });
            }
        }
        if (matched) {
            ++matches;
            if (small) ++smallMatches;
        }
    }
    // With n = 9, three matches pass (12 >= 9) and two fail (8). Wide pieces can bring n down to
    // 0, hence the separate test for a match.
    if (matches > 0 && 4 * matches >= n) return 1;
    const int32_t large = matches - smallMatches;
    // A second chance without the small marks: with n = 20, 12 of them small, two large matches
    // fail 8 >= 20 but pass 8 >= 8.
    return large > 0 && 4 * large >= n - smallCount ? 1 : 0;
}

namespace {

// Walks the full-size neighbours of c (within 2 f on each side, stopping at
// a wide gap near the image's ends) and compares one edge of c with theirs:
// `offset` gives how far c reaches past a neighbour p (positive: further).
template <class Offset>
int CharReachesPastNeighbours(const LayoutNode* c, uint32_t charSize, int32_t Wimg, Offset offset) {
    const auto f = static_cast<int32_t>(std::min<uint32_t>(charSize, 0x7FFF));
    if (10 * BoxH(c) < 12 * f) return 0;
    // 1: c reaches past, 0: a neighbour of the line's size sits level with
    // c, -1: undecided.
    auto judge = [&](const LayoutNode* p) {
        // For f = 30, neighbours 24 to 71 tall are considered. Reaching 9 past one gives 1; one 28
        // to 32 tall whose edge is at most 2 away gives 0; otherwise the walk goes on.
        if (!(8 * f <= 10 * BoxH(p) && 10 * BoxH(p) < 24 * f)) return -1;
        const int32_t d = offset(p);
        if (10 * d >= 3 * f) return 1;
        if (10 * std::abs(BoxH(p) - f) < f && 10 * std::abs(d) < f) return 0;
        return -1;
    };
    // A piece at the image's end standing apart from the rest ends a walk
    // and is not looked at.
    for (const LayoutNode* p = c->prev; p != nullptr && p->box.right >= c->box.left - 2 * f; p = p->prev) {
        // The end zone is the outer tenth of the image on this side but the outer fifth on the
        // right.
        if (10 * p->box.right < Wimg && p->next != nullptr && 2 * (p->next->box.left - p->box.right) > f) break;
        const int r = judge(p);
        if (r >= 0) return r;
    }
    for (const LayoutNode* p = c->next; p != nullptr && p->box.left <= c->box.right + 2 * f; p = p->next) {
        if (10 * p->box.left > 8 * Wimg && p->prev != nullptr && 2 * (p->box.left - p->prev->box.right) > f) break;
        const int r = judge(p);
        if (r >= 0) return r;
    }
    return 0;
}

}  // namespace

// Lower means a smaller y: a neighbour's bottom at 40 against 28 for c gives an offset of 12.
int CGroupingScanEye::CharHangsBelowNeighbours(const LayoutNode* c, uint32_t charSize) const {
    return CharReachesPastNeighbours(c, charSize, width,
                                     [c](const LayoutNode* p) { return p->box.bottom - c->box.bottom; });
}

int CGroupingScanEye::CharRisesAboveNeighbours(const LayoutNode* c, uint32_t charSize) const {
    return CharReachesPastNeighbours(c, charSize, width, [c](const LayoutNode* p) { return c->box.top - p->box.top; });
}

}  // namespace engine
