/*
 * Groups the connected components of Arabic script into text lines, working on the component and
 * line lists of a LineWorkArea. One step merges small pieces into neighbouring components; another
 * joins line pairs until a pass changes nothing, using a quick classification for lines side by
 * side and a longer set of tests for the doubtful ones; a third attaches small lines, such as
 * marks, to the larger line they belong to. Many scans stop at the first box that starts too far
 * right, so the lists must run from left to right. Ratios are written as integer products: 10 * x
 * <= 12 * y means x is at most 1.2 times y.
 */
#include "layout/arabic_lines.h"

#include <algorithm>
#include <cstdlib>

#include "base/box_geometry.h"
#include "layout/line_chains.h"
#include "layout/line_components.h"

namespace engine {
namespace {

// Rows shared by two boxes, or minus the distance between them. Rows 10-30 and 25-40 give 5, rows
// 10-20 and 26-40 give -6, and boxes that meet on a single row give 0.
template <class X, class Y>
int32_t Ov(const X& x, const Y& y) {
    return std::min(x.box.bottom, y.box.bottom) - std::max(x.box.top, y.box.top);
}
// Columns between two boxes, negative when they overlap: columns 10-30 and 42-60 give 12.
template <class X, class Y>
int32_t GapX(const X& x, const Y& y) {
    return std::max(x.box.left, y.box.left) - std::min(x.box.right, y.box.right);
}
int32_t H(const LineComponent* c) {
    return CompHeight(*c);
}
int32_t W(const LineComponent* c) {
    return CompWidth(*c);
}
// Both sides must be small, so a thin stroke of 4 by 20 is not tiny.
bool Tiny(const LineComponent* c) {
    return W(c) < 5 && H(c) < 5;
}
// The same measure as GapX with the opposite sign, so zero means that the boxes just touch.
int32_t SharedCols(const BoxRect& a, const BoxRect& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left);
}

}  // namespace

// Tests each component against the later ones that start before its right edge, and merges a small
// piece with the clearly larger component it lies over, under or against. Returns 1 if anything
// was merged.
int MergeArabicComponentPieces(LineWorkArea* work) {
    int result = 0;
    for (LineComponent* a = work->components; a; a = a->next) {
        if (Tiny(a)) continue;
        const int32_t wa = W(a), ha = H(a);
        LineComponent* bNext = nullptr;
        for (LineComponent* b = a->next; b; b = bNext) {
            // Taken before a merge can remove b from the list.
            bNext = b->next;
            if (b->box.left > a->box.right) break;
            if (Tiny(b)) continue;
            const int32_t wb = W(b), hb = H(b);
            const int32_t shared = SharedCols(a->box, b->box);
            if (shared <= 0) continue;
            // Pieces five or more rows apart are left alone, and so are pairs in which both
            // heights are 15 or more.
            if (std::max(a->box.top, b->box.top) - std::min(a->box.bottom, b->box.bottom) >= 5) continue;
            if (std::min(ha, hb) >= 15) continue;
            LineComponent* X;
            // X becomes the main body and Y the piece. Height decides when one of them is at most
            // 10 wide or the widths differ by less than a fifth, since width then says little;
            // otherwise the wider one is X. Widths 20 and 22 go by height (110 < 120), widths 20
            // and 30 by width.
            if (std::min(wa, wb) <= 10 || 5 * std::max(wa, wb) < 6 * std::min(wa, wb)) {
                X = ha > hb ? a : b;
            } else {
                X = wb > wa ? b : a;
            }
            LineComponent* Y = X == a ? b : a;
            const int32_t wX = X == a ? wa : wb, hX = X == a ? ha : hb;
            const int32_t wY = Y == a ? wa : wb, hY = Y == a ? ha : hb;
            // X must be at least five times as wide and four times as tall as Y, or at least 0.8
            // times as wide and three times as tall. A body of 40 by 30 and a piece of 12 by 8
            // pass the second test: 400 >= 96 and 30 >= 24.
            if (!((wX >= 5 * wY && hX >= 4 * hY) || (10 * wX >= 8 * wY && hX >= 3 * hY))) continue;
            // A piece at least twice as tall as wide is an upright stroke and stays separate.
            if (hY >= 2 * wY) continue;
            // The boxes must share half the narrower width. Below 5 the half is taken as 0, and
            // the positive overlap tested above is enough.
            int32_t half = std::min(wa, wb) / 2;
            if (half < 5) half = 0;
            if (shared < half) continue;
            // A roughly square piece may belong to an upright stroke beneath it instead of to X.
            // If a component at least four times as tall as wide starts within five rows below Y,
            // Y goes to that one and the pair a, b stays apart.
            if (2 * hY < 3 * wY && 2 * wY < 3 * hY) {
                LineComponent* third = nullptr;
                for (LineComponent* c = b->next; c; c = c->next) {
                    if (c->box.left > b->box.right) break;
                    if (SharedCols(c->box, Y->box) >= 0 && c->box.top - Y->box.bottom >= 0 &&
                        c->box.top - Y->box.bottom <= 5 && H(c) >= 4 * W(c)) {
                        third = c;
                        break;
                    }
                }
                if (third) {
                    // The third component may be the one to be visited next, so the walk must step
                    // past it before the merge.
                    if (bNext == third) bNext = third->next;
                    MergeLineComponents(work, Y, third);
                    result = 1;
                    continue;
                }
            }
            MergeLineComponents(work, a, b);
            result = 1;
        }
    }
    return result;
}

// Judges two lines that lie side by side by the components facing each other across the gap. It
// sets join when they clearly belong together and near when ArabicPairFits should decide. Both
// flags are only ever raised here, so the caller must clear them first. The two unnamed counts
// play no part in the result.
int ClassifyArabicPair(int32_t th, const LineChain* a, const LineChain* b, int32_t ta, int32_t tb, int32_t, int32_t,
                       int32_t* join, int32_t* near) {
    const int32_t gap = GapX(*a, *b);
    const int32_t tMax = std::max(ta, tb), tMin = std::min(ta, tb);
    const int32_t hMax = std::max(LineHeight(*a), LineHeight(*b)), hMin = std::min(LineHeight(*a), LineHeight(*b));
    const bool bLeft = b->box.left <= a->box.left;
    const LineChain* L = bLeft ? b : a;
    const LineChain* R = bLeft ? a : b;
    const int32_t tL = bLeft ? tb : ta, tR = bLeft ? ta : tb;
    LineComponent* cL = LastInChain(*L);
    if (cL == nullptr || R->first == nullptr) return 0;
    // Small marks at the end of the left line would mislead the comparison, so the last component
    // at least half the character size is used. Without one, the last component of the line stays.
    for (LineComponent* c = cL; c; c = c->prevInLine) {
        if (H(c) >= (tL >> 1)) {
            cL = c;
            break;
        }
    }
    LineComponent* cR = R->first;
    // The facing component on the right must be large enough too, and must share rows with cL or
    // touch them.
    for (LineComponent* c = R->first; c; c = c->nextInLine) {
        if (H(c) >= (tR >> 1) && Ov(*cL, *c) >= 0) {
            cR = c;
            break;
        }
    }
    const int32_t lineOv = Ov(*L, *R);
    int32_t compOv = Ov(*cL, *cR);
    // Character sizes within a fifth of each other, such as 30 and 34 (340 < 360), allow a direct
    // join. That also takes a size above 20, a gap of at most twice the larger size, and more than
    // half of the rows shared, both by the two components and by the lines.
    if (10 * tMax < 12 * tMin) {
        if (tMin > 20 && cR->box.left - cL->box.right <= 2 * tMax && 2 * compOv > std::min(H(cL), H(cR)) &&
            2 * lineOv > hMin)
            *join = 1;
    } else if (5 * hMax < 6 * hMin) {
        // The character sizes differ but the line heights agree. A gap above 1.4 heights rejects
        // the pair; a smaller one already makes it a candidate, whatever the tests below find.
        if (10 * gap > 14 * hMax) return 0;
        *near = 1;
    }
    auto thinOf = [](const LineComponent* c) {
        return H(c) > 5 * W(c) || (c->line && c->line->count == 1 && LineWidth(*c->line) <= 8 && H(c) > 4 * W(c));
    };
    const bool thin = thinOf(cL) || thinOf(cR);
    // Three tenths of the lower component less one row, scaled by ten. For heights of 40 and more
    // the limit is 110, so 11 shared rows are enough.
    const int32_t lim3 = 3 * std::min(H(cL), H(cR)) - 10;
    // The facing components share too few rows, so the search moves inwards, first through the
    // left line and then through the right one. The first component over the limit supplies the
    // overlap used below.
    if (10 * compOv < lim3) {
        bool found = false;
        for (LineComponent* p = cL->prevInLine; p; p = p->prevInLine) {
            if (10 * Ov(*p, *cR) > lim3) {
                compOv = Ov(*p, *cR);
                found = true;
                break;
            }
        }
        if (!found) {
            for (LineComponent* n = cR->nextInLine; n; n = n->nextInLine) {
                if (10 * Ov(*cL, *n) > lim3) {
                    compOv = Ov(*cL, *n);
                    break;
                }
            }
        }
    }
    if (10 * compOv >= lim3 && 2 * lineOv > hMin) {
        // The gap may be up to the sum of both character sizes, but not above twice the page's
        // character height. The second case lets thin strokes across a somewhat different gap if
        // both are at least 5 wide and their heights agree within a tenth.
        if (gap <= std::min(2 * th, tMin + tMax)) {
            *near = 1;
        } else if (thin && 2 * gap <= 3 * std::min(th, tMax) && W(cL) >= 5 && W(cR) >= 5 && 10 * H(cL) <= 11 * H(cR) &&
                   10 * H(cR) <= 11 * H(cL)) {
            *near = 1;
        }
    }
    return 1;
}

namespace {

// What the slope test finds out about a pair. p is the line taken as reference and q the other
// one; side is 0 for a level p, 1 when its right part lies higher and 2 when its left part does.
// aligned tells whether q sits in the rows of the part of p that it faces.
struct PairTerms {
    const LineChain* p;
    const LineChain* q;
    const LineComponent* start;
    const LineComponent* big;
    int32_t side;
    bool aligned;
};

// Compares the first wide component of p with its rightmost wide one to find a slope, then checks
// q against the part of p nearest to it. aligned stays false for a level line, so callers must
// read it together with side.
void SideAndAlignment(PairTerms* t) {
    const LineChain* p = t->p;
    const LineChain* q = t->q;
    t->big = nullptr;
    t->start = p->first;
    t->side = 0;
    t->aligned = false;
    // The last component of the line is not considered, because the loop stops before it.
    for (LineComponent* c = p->first; c && c->nextInLine; c = c->nextInLine)
        if (W(c) > 15 && (t->big == nullptr || c->box.left > t->big->box.left)) t->big = c;
    for (LineComponent* c = p->first; c; c = c->nextInLine) {
        if (W(c) >= 15) {
            t->start = c;
            break;
        }
    }
    if (t->big == nullptr) return;
    const LineComponent* s = t->start;
    const LineComponent* g = t->big;
    // The rows that each component does not share with the other. The line counts as level when
    // these are nearly equal and at most two thirds of the lower height.
    const int32_t o = Ov(*s, *g);
    const int32_t eS = H(s) - o, eB = H(g) - o;
    const bool level = 10 * eS < 12 * eB && 10 * eB < 12 * eS && 3 * std::max(eS, eB) <= 2 * std::min(H(s), H(g));
    if (level) return;
    // The higher one must end above the middle of the other. With start in rows 40-80 and big in
    // rows 10-50, 50 is above the middle at 60, so side becomes 1.
    if (g->box.bottom < ((s->box.top + s->box.bottom) >> 1)) t->side = 1;
    if (s->box.bottom < ((g->box.top + g->box.bottom) >> 1)) t->side = 2;
    if (t->side == 0) return;
    const int32_t mid = (p->box.left + p->box.right) >> 1;
    const LineComponent* G = nullptr;
    int32_t best = LineWidth(*p);
    // Finds the component of p nearest to its middle. Distances first shrink and then grow from
    // left to right, so the first growing one ends the search.
    for (LineComponent* c = p->first; c; c = c->nextInLine) {
        const int32_t d = c->box.right < mid ? mid - c->box.right : std::abs(c->box.left - mid);
        if (d > best) break;
        best = d;
        G = c;
    }
    if (G == nullptr) return;
    for (LineComponent* c = q->first; c; c = c->nextInLine) {
        if (c->box.left > G->box.right) break;
        if (BoxOverlapX(c->box, G->box)) {
            t->aligned = BoxOverlapY(c->box, G->box) != 0;
            return;
        }
    }
    // No component of q stands in the columns of the middle one. q is then compared with the end
    // of p it reaches further towards: start on the left, big on the right.
    const LineComponent* ref = q->box.right - mid < mid - q->box.left ? s : g;
    t->aligned = BoxOverlapY(q->box, ref->box) != 0;
}

}  // namespace

// Decides whether two lines form one, through a chain of tests in which the first that applies
// settles the result. The early ones handle lines inside each other and clear mismatches, the next
// group lines with no shared column, and the last group overlapping boxes. The order matters,
// because later tests count on what earlier ones have ruled out.
int ArabicPairFits(const LineWorkArea* work, const LineChain* a, const LineChain* b, int32_t ta, int32_t tb, int32_t na,
                   int32_t nb) {
    const int32_t th = work->charHeight;
    const int32_t ovY = std::max(a->box.top, b->box.top) < std::min(a->box.bottom, b->box.bottom)
                            ? std::min(a->box.bottom, b->box.bottom) - std::max(a->box.top, b->box.top) + 1
                            : 0;
    const int32_t ovX = std::min(a->box.right, b->box.right) >= std::max(a->box.left, b->box.left)
                            ? std::min(a->box.right, b->box.right) - std::max(a->box.left, b->box.left) + 1
                            : 0;
    const int32_t ha = LineHeight(*a), hb = LineHeight(*b);
    const int32_t wa = LineWidth(*a), wb = LineWidth(*b);
    int32_t tHi = std::max(ta, tb), tLo = std::min(ta, tb);
    const int32_t hHi = std::max(ha, hb), hLo = std::min(ha, hb);
    const int32_t wLo = std::min(wa, wb);
    const int32_t nMin = std::min(na, nb);
    // A character size well above the line's own height is cut down to that height, so that the
    // ratios below stay meaningful.
    if (tHi >= hHi + 10) tHi = hHi;
    if (tLo >= hLo + 10) tLo = hLo;
    const LineChain* inner = ha == hLo ? a : b;
    // Picks the reference line p. Up to 25 components in b, a must have at least as many and be
    // 1.2 times as wide; beyond that, five more components or else the larger box area decides.
    bool pIsA;
    if (nb <= 25) {
        pIsA = na >= nb && 5 * wa >= 6 * wb;
    } else {
        pIsA = na >= nb + 5 || (na < nb + 5 && wa * ha > wb * hb);
    }
    PairTerms t{pIsA ? a : b, pIsA ? b : a, nullptr, nullptr, 0, false};
    const LineChain* p = t.p;
    const LineChain* q = t.q;
    const int32_t dMid = (a->box.top + (ha >> 1)) - (b->box.top + (hb >> 1));
    const int32_t gap = GapX(*a, *b);

    if (ovY == 0 && ovX == 0) return 0;
    // The lower line lies entirely within the rows and columns of the other, and the character
    // sizes differ by a factor of 1.2 to 1.5.
    if (ovY == hLo && ovX == LineWidth(*inner) && 2 * tHi <= 3 * tLo && 5 * tHi >= 6 * tLo) {
        const int32_t mid = std::min(a->box.bottom, b->box.bottom) + (hHi >> 1);
        const int32_t top = std::min(a->box.top, b->box.top), bottom = std::max(a->box.bottom, b->box.bottom);
        if ((top > mid - 3 && bottom < mid + 3) || (top < mid && 2 * hLo > tHi)) return 1;
    }
    if (ovY == hLo && ovX > 0 && ovX < LineWidth(*inner) && tHi <= 3 * tLo && 5 * tHi >= 6 * tLo && wLo >= 2 * hLo &&
        tHi < 2 * th && 2 * tLo <= 3 * th)
        return 1;
    if (tHi > 100 && tHi > 2 * tLo) return 0;
    // Lines stacked on each other make a box much taller than either. Two lines of height 40 may
    // span 60 rows together, but not 70.
    if (2 * (std::max(a->box.bottom, b->box.bottom) - std::min(a->box.top, b->box.top)) > 3 * hHi) return 0;
    // Must run before side and aligned are read; until then they hold their start values.
    SideAndAlignment(&t);
    const bool consistent = t.side == 0 || t.aligned;
    const bool sizeClose = 5 * tHi <= 9 * tLo || (5 * hHi <= 9 * hLo && hLo <= 2 * tLo);
    if (consistent && 10 * ovY >= 8 * hLo && sizeClose && ovX == 0 && dMid >= -5 && dMid <= 5) return 1;
    // Lines next to each other whose tops or bottoms agree within five rows. Their heights must be
    // within 1.5 of each other, unless the taller line is also more than twice as wide.
    if (ovX == 0 && consistent &&
        (std::abs(a->box.top - b->box.top) <= 5 || std::abs(a->box.bottom - b->box.bottom) <= 5) && gap < hLo &&
        tHi <= 2 * tLo) {
        if (2 * hHi <= 3 * hLo) return 1;
        const bool aTaller = ha == hHi;
        if (aTaller ? wa > 2 * wb : wb > 2 * wa) return 1;
    }
    // The larger components of p vote. One vote is for a bottom within p's descent of q's bottom,
    // the other for a height within a fifth of q's character size. More than half must agree, so a
    // line without such components wins no vote.
    if (ovX == 0 && t.side == 0 && hHi <= 3 * hLo && gap <= hLo) {
        int32_t cnt = 0, votes1 = 0, votes2 = 0;
        const int32_t tq = q == a ? ta : tb;
        for (LineComponent* c = p->first; c; c = c->nextInLine) {
            if (2 * H(c) < tHi) continue;
            ++cnt;
            const int32_t d = q->box.bottom - c->box.bottom;
            if (-p->descent <= d && d <= p->descent) ++votes1;
            if (5 * H(c) <= 6 * tq && 5 * tq <= 6 * H(c)) ++votes2;
        }
        if (2 * votes1 > cnt) return 1;
        if (2 * votes2 > cnt) return 1;
    }
    if (ovX == 0 && t.side > 0 && t.aligned && sizeClose && 3 * gap <= 2 * hLo) return 1;
    // Compares how the two lines drift up or down. For q the steps between neighbouring larger
    // components are averaged, and steps against the direction so far are skipped: bottoms 100,
    // 104 and 106 give (4 + 2) / 2 = 3. For p the distances are taken from its first such
    // component. The lines join if p's average is at most twice q's.
    if (ovX == 0 && consistent && hHi <= 3 * hLo && gap <= hLo) {
        int32_t sum = 0, count = 0;
        const LineComponent* ref = nullptr;
        for (LineComponent* c = q->first; c; c = c->nextInLine) {
            if (2 * H(c) < tLo) continue;
            if (ref == nullptr) {
                ref = c;
                continue;
            }
            const int32_t d = c->bandBottom - ref->bandBottom;
            if ((sum < 0 && d > 0) || (sum > 0 && d < 0)) continue;
            sum += d;
            ++count;
            ref = c;
        }
        const int32_t trendQ = count ? sum / count : 0;
        sum = 0;
        count = 0;
        int32_t pCount = 0;
        ref = nullptr;
        for (LineComponent* c = p->first; c; c = c->nextInLine) {
            if (2 * H(c) < tHi) continue;
            ++pCount;
            if (ref == nullptr) {
                ref = c;
                continue;
            }
            const int32_t d = c->bandBottom - ref->bandBottom;
            if ((trendQ < 0 && d > 0) || (trendQ > 0 && d < 0)) continue;
            sum += d;
            ++count;
        }
        const int32_t trendP = sum != 0 && count ? sum / count : 0;
        if (pCount > 0 && std::abs(trendP) <= 2 * std::abs(trendQ)) return 1;
    }
    // From here on the boxes may share columns. A sloping pair needs half of the lower line's rows
    // in common and sizes that differ, but by no more than 1.6 in one of the two measures.
    if (t.side > 0 && t.aligned && 10 * ovY >= 5 * hLo && (10 * tHi <= 16 * tLo || 10 * hHi <= 16 * hLo) &&
        (10 * tLo <= 7 * tHi || 10 * hLo <= 7 * hHi) && ovX > 0)
        return 1;
    if (consistent && 10 * ovY >= 5 * hLo && (10 * tHi <= 13 * tLo || 10 * hHi <= 13 * hLo) && ovX > 0 && 2 * ovX < wLo)
        return 1;
    if (t.side == 0 && 10 * ovY >= 8 * hLo && (10 * tHi <= 15 * tLo || 10 * hHi <= 17 * hLo) && ovX > 0) return 1;
    if (2 * ovY > tLo && ovX > 0 && (tLo > 15 || nMin >= 3) && 2 * ovX < wLo && (tLo <= th || 3 * tLo >= 2 * tHi) &&
        t.side == 0)
        return 1;
    // The remaining tests assume a level reference line.
    if (t.side != 0) return 0;
    const int32_t hq = LineHeight(*q);
    if (ovY <= std::max(2, hq / 3) || ovX <= 0 || tHi > 3 * tLo || (2 * ovX >= wLo && 2 * ovY <= hq) ||
        (nMin <= 1 && 5 * tLo <= 3 * tHi))
        return 0;
    // Characters under two thirds of the page's height are taken as marks that belong to the other
    // line.
    if (3 * tLo < 2 * th) return 1;
    // Column scan: components of p under or over those of q.
    const bool upper = p->box.top < q->box.top;
    // lo becomes the lowest bottom in the upper line and hi the highest top in the lower one,
    // taken over components that share rows; lo > hi means that the lines reach into each other.
    // cnt and sumH gather the components of p that stand over or under one of q.
    int32_t lo = -1, hi = -1, cnt = 0, sumH = 0;
    bool firstRow = true;
    const LineComponent* cp = p->first;
    while (cp && q->first && cp->box.right < q->first->box.left) cp = cp->nextInLine;
    for (const LineComponent* cq = q->first; cq && cp; cq = cq->nextInLine) {
        while (cp) {
            if (H(cp) <= 15) {
                cp = cp->nextInLine;
                continue;
            }
            if (BoxOverlapY(cq->box, cp->box)) {
                const int32_t bottom = upper ? cp->box.bottom : cq->box.bottom;
                const int32_t top = upper ? cq->box.top : cp->box.top;
                if (firstRow) {
                    lo = bottom;
                    hi = top;
                    firstRow = false;
                } else {
                    lo = std::max(lo, bottom);
                    hi = std::min(hi, top);
                }
            }
            if (BoxOverlapX(cq->box, cp->box)) {
                ++cnt;
                sumH += H(cp);
                // cp is not advanced, so a wide component is counted again for the next component
                // of q that it covers.
                break;
            }
            if (cp->box.right >= cq->box.left) break;
            cp = cp->nextInLine;
        }
    }
    // Nothing stands over or under anything else, so the lines fill each other's gaps and join.
    // Otherwise the components of p must also be low: with th = 30 their average height has to be
    // under 20.
    if (cnt == 0) return 1;
    return 3 * sumH < 2 * th * cnt && lo > 0 && hi > 0 && lo > hi ? 1 : 0;
}

// Compares each line with the later ones and merges the pairs that fit. A merged line has a new
// box and may now fit lines it was refused before, so passes repeat until one makes no merge.
void JoinArabicLines(LineWorkArea* work) {
    const int32_t th = work->charHeight;
    const int32_t th12 = 12 * th;
    bool changed = true;
    while (changed) {
        changed = false;
        for (LineChain* A = work->lines; A; A = A->next) {
            const int32_t tA = LineCharSize(*A);
            for (LineChain* B = A->next; B;) {
                // Saved first, because a merge takes B out of the list.
                LineChain* next = B->next;
                const int32_t tB = LineCharSize(*B);
                if (std::min(A->box.bottom, B->box.bottom) < std::max(A->box.top, B->box.top)) {
                    B = next;
                    continue;
                }
                int32_t join = 0, near = 0;
                // Lines that share columns have no gap to classify and go straight to
                // ArabicPairFits. For the others the gap may be up to 1.2 times th12, so 432
                // columns with th = 30.
                if (std::min(A->box.right, B->box.right) >= std::max(A->box.left, B->box.left)) {
                    near = 1;
                } else if (10 * GapX(*A, *B) <= 12 * std::max({th12, tA, tB})) {
                    ClassifyArabicPair(th, A, B, tA, tB, A->count, B->count, &join, &near);
                }
                if (!join && near) join = ArabicPairFits(work, A, B, tA, tB, A->count, B->count);
                if (join && MergeLineChains(work, A, B)) {
                    // The scans over A expect its components from left to right, which the added
                    // ones may have broken.
                    SortLineChain(A);
                    changed = true;
                }
                B = next;
            }
        }
    }
}

// Looks for the component of s that p would belong to as a mark: it shares a column with p and
// lies directly above or below, overlapping by at most three rows and less than limit away. The
// unnamed size does not affect the search. Returns null if there is none.
LineComponent* FindMarkAnchor(const LineChain* p, const LineChain* s, int32_t, int32_t limit) {
    const int32_t hS = LineHeight(*s);
    for (LineComponent* c = s->first; c; c = c->nextInLine) {
        if (c->box.left > p->box.right) return nullptr;
        if (std::min(p->box.right, c->box.right) - std::max(p->box.left, c->box.left) + 1 <= 0) continue;
        const int32_t top = std::min(p->box.top, c->box.top);
        const int32_t bottom = std::max(s->box.bottom, c->box.bottom);
        // If p starts above the rows of s, the distance allowed drops to a quarter, for example
        // from 40 to 10, and stays reduced for the components that follow.
        if (top < s->box.top || bottom > s->box.bottom) limit >>= 2;
        if (10 * (bottom - top + 1) <= 16 * hS &&
            ((p->box.bottom <= c->box.top + 3 && c->box.top - p->box.bottom < limit) ||
             (c->box.bottom <= p->box.top + 3 && p->box.top - c->box.bottom < limit)))
            return c;
    }
    return nullptr;
}

// Gives each small line to the larger line it lies in or next to. A host needs more than one
// component and a character size above 22. Returns 1 if any line was attached.
int AttachArabicMarkLines(LineWorkArea* work) {
    int result = 0;
    for (LineChain* p = work->lines; p;) {
        const int32_t tp = LineCharSize(*p);
        const bool small = tp <= 22;
        const bool few = p->count <= 4;
        const int32_t areaP = LineWidth(*p) * LineHeight(*p);
        const int32_t limit = std::min(2 * LineHeight(*p), 2 * tp);
        int32_t dBelow = limit, dAbove = limit;
        const bool wideP = LineWidth(*p) >= 22 && LineWidth(*p) > LineHeight(*p);
        LineChain* container = nullptr;
        LineChain* belowHost = nullptr;
        LineChain* aboveHost = nullptr;
        for (LineChain* s = work->lines; s; s = s->next) {
            if (s == p || s->count <= 1 || LineCharSize(*s) <= 22) continue;
            const bool rowsShared = p->box.top <= s->box.bottom && s->box.top <= p->box.bottom;
            const bool rowsInside = p->box.top >= s->box.top && s->box.bottom >= p->box.bottom;
            const bool colsInside = p->box.left >= s->box.left && s->box.right >= p->box.right;
            if (few && small && (rowsShared || (p->box.bottom < s->box.top && s->box.top - p->box.bottom <= dBelow))) {
                for (LineComponent* c = s->first; c && c->box.left <= p->box.right; c = c->nextInLine) {
                    // dBelow shrinks with each closer component, so the nearest host below p
                    // remains at the end. Wide flat lines are not given to a line below them.
                    if (c->box.right >= p->box.left && p->box.bottom <= c->box.bottom &&
                        c->box.top - p->box.bottom < dBelow && !wideP) {
                        dBelow = c->box.top - p->box.bottom;
                        belowHost = s;
                    }
                }
            }
            if (few && small && (rowsShared || (s->box.bottom < p->box.top && p->box.top - s->box.bottom <= dAbove))) {
                for (LineComponent* c = s->first; c && c->box.left <= p->box.right; c = c->nextInLine) {
                    if (c->box.right >= p->box.left && c->box.bottom <= p->box.bottom &&
                        p->box.top - c->box.bottom < dAbove) {
                        dAbove = p->box.top - c->box.bottom;
                        aboveHost = s;
                    }
                }
            }
            // A line enclosed by one with over ten times its area is taken in whatever its size or
            // count, and needs no anchor.
            if (colsInside && rowsInside && LineWidth(*s) * LineHeight(*s) > 10 * areaP) {
                container = s;
                break;
            }
        }
        // FindMarkAnchor looks both above and below p, so trying the same host twice would add
        // nothing.
        if (belowHost == aboveHost) aboveHost = nullptr;
        if (container == nullptr) {
            if (belowHost && FindMarkAnchor(p, belowHost, LineCharSize(*belowHost), limit)) {
                container = belowHost;
            } else if (aboveHost && FindMarkAnchor(p, aboveHost, LineCharSize(*aboveHost), limit)) {
                container = aboveHost;
            }
        }
        // Read before the merge, which takes p out of the list.
        LineChain* next = p->next;
        if (container && MergeLineChains(work, container, p)) {
            SortLineChain(container);
            result = 1;
        }
        p = next;
    }
    return result;
}

}  // namespace engine
