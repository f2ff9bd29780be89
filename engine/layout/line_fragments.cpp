/*
 * Joins small line chains, such as dots, accents, punctuation and broken letter pieces, to the
 * text lines they sit on or beside. AttachFragmentLines picks fragments by size, gathers candidate
 * lines, narrows them to one component above or below and one beside, and tries the nearer first;
 * failing that, AttachMarkToLetter looks at single letters. AttachMarkLines and AttachMarkRows are
 * separate passes over the same work->lines list. A join goes through Attach, which gives the
 * fragment its host's band and then merges the chains. Merging changes the list being walked, so
 * the passes save the next pointer first. The early loop exits rely on lines ordered by top and
 * components ordered by left edge.
 */
#include "layout/line_fragments.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/box_geometry.h"
#include "layout/line_chains.h"
#include "layout/line_components.h"

namespace engine {
namespace {

// The rows run from the band top less the ascent to the band bottom plus the descent, held within
// 0 and lastRow. With bandTop 5 and ascent 8 the top becomes 0 rather than -3.
BoxRect BandBox(const LineComponent& c, const LineChain& L, int32_t lastRow) {
    return BoxRect{c.box.left, static_cast<int16_t>(std::max(0, c.bandTop - L.ascent)), c.box.right,
                   static_cast<int16_t>(std::min(lastRow, c.bandBottom + L.descent))};
}

// The fragment takes the band; its following components copy it.
void GiveBand(LineChain* q, int32_t top, int32_t bottom) {
    for (LineComponent* e = q->first; e; e = e->nextInLine) {
        e->bandTop = static_cast<int16_t>(top);
        e->bandBottom = static_cast<int16_t>(bottom);
    }
}

// Takes the midpoint between c's band and that of the next component, so a fragment on a long
// component follows a line whose band shifts along its length. Tops of 100 and 103 give 101, as
// the shift rounds down. The last component has no successor and gives its own band.
void AveragedBand(const LineComponent& c, int32_t* top, int32_t* bottom) {
    if (const LineComponent* s = c.nextInLine) {
        *top = (c.bandTop + s->bandTop) >> 1;
        *bottom = (c.bandBottom + s->bandBottom) >> 1;
    } else {
        *top = c.bandTop;
        *bottom = c.bandBottom;
    }
}

// The band is written while q's components can still be reached through q->first. A merge result
// other than 1 counts as failure, and q's components then keep the new band.
bool Attach(LineWorkArea* work, LineChain* q, LineChain* L, int32_t top, int32_t bottom) {
    GiveBand(q, top, bottom);
    return MergeLineChains(work, L, q) == 1;
}

// q attached to c's line when it reaches into the band box bx, or, for a
// component wider than twice the body, into the box raised to c's own top
// (bx.top is raised in place). 1 attached, 0 an attach that failed,
// kOutsideBand when q lies outside both boxes.
constexpr int kOutsideBand = -1;
// c->line must not be null; AttachAcross and AttachBeside check that before they call.
int AttachInBand(LineWorkArea* work, LineChain* q, LineComponent* c, BoxRect* bx) {
    LineChain* L = c->line;
    if (BoxOverlap(*bx, q->box)) return Attach(work, q, L, c->bandTop, c->bandBottom) ? 1 : 0;
    if (CompWidth(*c) > 2 * L->bodyHeight) {
        // The ascent comes off again here, although the callers have already taken it off the band
        // top. With bx->top 50, c's top at 55 and ascent 10, the new top is 40. It stays raised
        // when kOutsideBand is returned, so AttachAcross goes on with the taller box.
        bx->top = static_cast<int16_t>(std::max(0, std::min(bx->top, c->box.top) - L->ascent));
        if (BoxOverlap(*bx, q->box)) {
            int32_t t, b;
            AveragedBand(*c, &t, &b);
            return Attach(work, q, L, t, b) ? 1 : 0;
        }
    }
    return kOutsideBand;
}

// A dot or accent over (or under) a letter: a fragment of at most three pieces,
// at most 2/3 of the body tall, centred over the letter's columns, no farther
// from it than half the
// line's body. The band rules alone miss marks over letters as tall as the
// whole line, whose measured ascent is then only a pixel or two.
bool IsBoxOver(const BoxRect& box, const LineComponent& c, const LineChain& L, bool stacked = false) {
    const int32_t h = box.bottom - box.top + 1;
    // With a body of 30, boxes up to 20 tall pass. From 21 to 30 they pass only in stacked mode
    // and when at least half as wide as c.
    if (3 * h > 2 * L.bodyHeight && !(stacked && h <= L.bodyHeight && 2 * (box.right - box.left + 1) >= CompWidth(c)))
        return false;
    // The centre may lie up to half the letter's width outside either edge. A letter on columns
    // 100 to 119 accepts centres from 90 to 129.
    const int32_t half = CompWidth(c) / 2;
    const int32_t centre = (box.left + box.right) / 2;
    if (centre < c.box.left - half || centre > c.box.right + half) return false;
    // A negative gap is refused. Otherwise a body of 30 allows a gap of up to 15 rows.
    const int32_t gap = BoxGapRelation(c.box, box, 1, nullptr);
    return gap >= 0 && 2 * gap <= L.bodyHeight;
}

bool IsMarkOver(const LineChain& q, const LineComponent& c, const LineChain& L) {
    return q.count <= kMaxMarkPieces && IsBoxOver(q.box, c, L);
}

// Whether every piece of q is a mark over (or under) a letter of L, or over
// (under) such a mark: a row of marks stacked over a line's letters (vowels
// over consonants, tone marks over the vowels), however many, each at most
// twice as wide as L's body. A vowel and the tone mark touching it make one
// piece up to the body's height: it counts when at least half as wide as
// its letter.
bool IsRowOfMarksOver(const LineChain& q, const LineChain& L) {
    if (L.bodyHeight <= 0 || q.first == nullptr) return false;
    // Pieces that sit directly on a letter go to placed, the others wait in left. The first step
    // uses the looser stacked height rule; later steps measure against placed marks with the
    // strict two-thirds rule.
    std::vector<const LineComponent*> left, placed;
    for (const LineComponent* p = q.first; p; p = p->nextInLine) {
        if (CompWidth(*p) > 2 * L.bodyHeight) return false;
        bool over = false;
        for (const LineComponent* c = L.first; c && !over; c = c->nextInLine) over = IsBoxOver(p->box, *c, L, true);
        (over ? placed : left).push_back(p);
    }
    // Passes repeat until one places nothing, because a piece may rest on another that is placed
    // after it was tested. For a tone mark over a vowel over a consonant, the vowel is placed
    // first and then supports the tone mark.
    for (bool more = true; more && !left.empty();) {
        more = false;
        for (size_t i = 0; i < left.size();) {
            bool over = false;
            for (size_t k = 0; k < placed.size() && !over; ++k) over = IsBoxOver(left[i]->box, *placed[k], L);
            if (over) {
                placed.push_back(left[i]);
                // The index stays put after an erase, since the next piece has moved into this
                // slot.
                left.erase(left.begin() + static_cast<long>(i));
                more = true;
            } else {
                ++i;
            }
        }
    }
    // One piece without support refuses the whole row, so a short line of real text is not taken
    // in because some of its pieces happen to sit over letters.
    return left.empty() && !placed.empty();
}

// A comma or period beside a letter: a fragment of at most three pieces, at
// most 2/3 of the body tall, within the letter's band (body top less the ascent to baseline plus the
// descent), no farther from it than half the line's body.
bool IsMarkBeside(const LineChain& q, const LineComponent& c, const LineChain& L) {
    if (q.count > kMaxMarkPieces || 3 * LineHeight(q) > 2 * L.bodyHeight) return false;
    const BoxRect band{c.box.left, static_cast<int16_t>(c.bandTop - L.ascent), c.box.right,
                       static_cast<int16_t>(c.bandBottom + L.descent)};
    // Overlap with the band's rows is enough; the mark need not lie wholly inside. Sharing columns
    // with the letter rules it out here, as that is the case IsMarkOver handles.
    if (!BoxOverlapY(band, q.box) || BoxOverlapX(c.box, q.box)) return false;
    const int32_t gap = BoxGapRelation(c.box, q.box, 0, nullptr);
    return gap >= 0 && 2 * gap <= L.bodyHeight;
}

// Distances are stored in 16 bits, so large ones saturate. A gap of 40000 becomes 32767, where a
// plain cast would typically give -25536 and make the farthest component look nearest.
int16_t Clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

}  // namespace

// The mark's letter: among the lines within lim of the fragment, the
// component over, under or beside which the fragment sits as a mark, nearest
// first.
// The box tests of the host search measure whole line boxes, which a skewed
// page makes much taller than its lines; a mark looks at its letter only.
LineChain* AttachMarkToLetter(LineWorkArea* work, LineChain* q, int32_t lim) {
    if (q->count > kMaxMarkPieces || q->first == nullptr) return nullptr;
    LineComponent* best = nullptr;
    int32_t bestGap = INT32_MAX;
    for (LineChain* r = work->lines; r; r = r->next) {
        // Later lines start lower still when the list is ordered by top, so the search can end
        // here.
        if (r->box.top - q->box.bottom > lim) break;
        // The host must have more pieces than the fragment, which keeps two equally small
        // fragments from taking each other in.
        if (r == q || r->refHeight != 0 || r->count <= q->count || r->box.bottom + lim < q->box.top) continue;
        if (r->box.left > q->box.right + lim || r->box.right + lim < q->box.left) continue;
        for (LineComponent* c = r->first; c; c = c->nextInLine) {
            int32_t gap;
            if (IsMarkOver(*q, *c, *r)) {
                gap = BoxGapRelation(c->box, q->box, 1, nullptr);
            } else if (IsMarkBeside(*q, *c, *r)) {
                gap = BoxGapRelation(c->box, q->box, 0, nullptr);
            } else {
                continue;
            }
            // Vertical gaps of marks over or under and horizontal gaps of marks beside compete in
            // one measure. On a tie the component met first stays.
            if (gap < bestGap) {
                bestGap = gap;
                best = c;
            }
        }
    }
    if (best == nullptr) return nullptr;
    LineChain* host = best->line;
    return Attach(work, q, host, best->bandTop, best->bandBottom) ? host : nullptr;
}

void AttachMarkRows(LineWorkArea* work) {
    for (LineChain* q = work->lines; q;) {
        LineChain* next = q->next;
        LineChain* host = nullptr;
        if (q->count >= 2 && q->refHeight != -1) {
            // The first qualifying line in list order wins; distances between candidates are not
            // compared. The whole row then receives the band of that line's first component.
            for (LineChain* r = work->lines; r && host == nullptr; r = r->next)
                if (r != q && r->refHeight == 0 && r->count > q->count && BoxOverlapX(r->box, q->box) &&
                    IsRowOfMarksOver(*q, *r))
                    host = r;
        }
        if (host != nullptr) Attach(work, q, host, host->first->bandTop, host->first->bandBottom);
        q = next;
    }
}

void AttachMarkLines(LineWorkArea* work) {
    for (LineChain* q = work->lines; q;) {
        LineChain* next = q->next;
        if (q->count <= kMaxMarkPieces && q->refHeight != -1) {
            // The reach is the larger of the typical character height and the fragment's own
            // height, so a tall mark may look farther.
            LineChain* host = AttachMarkToLetter(work, q, std::max<int32_t>(work->charHeight, LineHeight(*q)));
            if (host && next == q) next = host->next;
        }
        q = next;
    }
}

// Counts the rows of c without ink in the box's columns, starting at c's bottom edge when below is
// set and at its top edge otherwise. For c on rows 100 to 139 with the lowest ink in those columns
// at row 131, a start from below gives 8. Without pixels the answer is c's full height.
int32_t CountInkFreeRowsInBox(const LineWorkArea* work, const BoxRect& box, const LineComponent* c, bool below) {
    const int32_t h = CompHeight(*c);
    if (work->pixels == nullptr) return h;
    // Columns are clipped to the page. If none remain, each row on the page counts as free.
    const int32_t x0 = std::max<int32_t>(box.left, 0);
    const int32_t x1 = std::min<int32_t>(box.right, work->width - 1);
    for (int32_t n = 0; n < h; ++n) {
        const int32_t y = below ? c->box.bottom - n : c->box.top + n;
        if (y < 0 || y >= work->height) return n;
        const uint8_t* row = work->pixels + static_cast<size_t>(y) * work->width;
        // Codes below 2 are ink. Rejected ink (2) and examined paper (4) therefore count as free
        // rows.
        for (int32_t x = x0; x <= x1; ++x)
            if (row[x] < 2) return n;
    }
    return h;
}

int32_t CountInkFreeRows(const LineWorkArea* work, const LineChain* q, const LineComponent* c, bool below) {
    return CountInkFreeRowsInBox(work, q->box, c, below);
}

// Splits candidate lines into those whose box overlaps q, collected in overlapping, and one
// nearest other line in host. overlapCount is the index of the last entry, not a count, and must
// come in as -1. Since best starts at lim, a host must be strictly closer than lim.
void FindFragmentHosts(LineWorkArea* work, LineChain* q, LineChain* overlapping[kMaxOverlappingHosts], LineChain** host,
                       int16_t* overlapCount, int32_t lim) {
    const int32_t th = work->charHeight;
    int32_t best = lim;
    const int32_t qLen = LineLength(*q), qThick = LineThickness(*q), qH = LineHeight(*q);
    // Narrow means at most two pieces and a width below 1.3 times the height: at height 20, up to
    // 25 wide. Such a fragment is allowed taller hosts below.
    const bool narrow = q->count <= 2 && 10 * LineWidth(*q) < 13 * qH;
    for (LineChain* r = work->lines; r; r = r->next) {
        if (r->box.top - q->box.bottom > lim) break;
        if (r->refHeight != 0 || r == q || LineLength(*r) < qLen || 10 * LineThickness(*r) < 6 * qThick) continue;
        // Once the array is full, a further overlapping line falls through and is judged as a
        // possible host instead.
        if (BoxOverlap(r->box, q->box) && *overlapCount < kMaxOverlappingHosts - 1) {
            overlapping[++*overlapCount] = r;
            continue;
        }
        if (r->count <= q->count || r->bodyHeight <= q->bodyHeight) continue;
        const int32_t rh = LineHeight(*r);
        // A host is too tall only when it exceeds both limits. With qH 10 and th 24, lines from 49
        // rows up are refused, or from 51 up for a narrow fragment.
        if (!narrow && rh > 3 * qH && rh > 2 * th) continue;
        if (narrow && rh > 5 * qH && rh > 2 * th) continue;
        if (BoxOverlapY(r->box, q->box)) {
            const int32_t gx = BoxGapRelation(r->box, q->box, 0, nullptr);
            if (gx < best) {
                *host = r;
                best = gx;
            }
        } else if (BoxOverlapX(r->box, q->box) && BoxGapRelation(r->box, q->box, 1, nullptr) <= lim) {
            // A line above or below is measured by its components that share columns with q, since
            // its box edge may be set by a tall letter elsewhere in the line.
            for (LineComponent* s = r->first; s; s = s->nextInLine) {
                if (!BoxOverlapX(s->box, q->box)) continue;
                const int32_t gy = BoxGapRelation(s->box, q->box, 1, nullptr);
                if (gy < best) {
                    *host = r;
                    best = gy;
                }
            }
        }
    }
}

// vDist and hDist are both input and output: they hold the best distances so far, so calls over
// several lines with the same variables keep the nearest component of them all. Start them at the
// search limit with null components.
void FindNeighbourComponents(LineWorkArea* work, LineChain* q, LineChain* L, LineComponent** vComp,
                             LineComponent** hComp, int32_t, int32_t lastRow, int16_t* vDist, int16_t* hDist) {
    LineComponent* qFirst = q->first;
    LineComponent* qLast = LastInChain(*q);
    if (qFirst == nullptr || L->first == nullptr) return;
    const int32_t halfDesc = L->descent >> 1;
    for (LineComponent* c = L->first; c; c = c->nextInLine) {
        if (c->box.left > q->box.right + *hDist) break;
        if (BoxOverlapX(c->box, q->box)) {
            const bool below = q->box.top > c->box.bottom;
            const bool wide = CompWidth(*c) > 2 * L->bodyHeight;
            // The box edge of a wide component can be far from its ink in q's columns, so the
            // ink-free rows are added. A box gap of 4 with 8 free rows counts as 12.
            const int32_t ink = wide ? CountInkFreeRows(work, q, c, below) : 0;
            const int32_t d = BoxGapRelation(c->box, qFirst->box, 1, nullptr) + ink;
            // A fragment below c must be within half the descent, and then c replaces the current
            // choice without a comparison to vDist. In the other case c must be strictly nearer.
            if ((!below && d < *vDist) || (below && d <= halfDesc)) {
                *vComp = c;
                *vDist = Clamp16(d);
            } else if (!below) {
                // The nearer of the fragment's two ends.
                const int32_t dLast = BoxGapRelation(c->box, qLast->box, 1, nullptr) + ink;
                const int32_t reduced = std::min(d, dLast);
                if (reduced < *vDist) {
                    *vComp = c;
                    *vDist = Clamp16(reduced);
                }
            }
        } else {
            const int32_t g = BoxGapRelation(c->box, q->box, 0, nullptr);
            if (g < *hDist) {
                // The band is tested against the end piece of q that faces c: the first when c
                // lies to the left, the last when it lies to the right. On a sloping fragment the
                // two ends can be on different rows.
                const LineComponent* ref = c->box.right < q->box.right ? qFirst : qLast;
                if (BoxOverlapY(BandBox(*c, *L, lastRow), ref->box)) {
                    *hComp = c;
                    *hDist = Clamp16(g);
                }
            }
        }
    }
    if (*vComp == nullptr && *hComp == nullptr) return;
    // Sets how tall a piece of q may be beside the chosen component. A component shorter than its
    // line's body gets half as much again: at 20 tall in a body of 30 it weighs 300 and admits
    // pieces up to 30, while one of 31 scores 310 and drops it.
    auto weight = [](const LineComponent* c) -> int32_t {
        if (c == nullptr) return 0;
        const int32_t h = CompHeight(*c);
        return c->line && h < c->line->bodyHeight ? 15 * h : 10 * h;
    };
    const int32_t vW = weight(*vComp), hW = weight(*hComp);
    for (LineComponent* e = q->first; e && (*vComp || *hComp); e = e->nextInLine) {
        const int32_t f = 10 * CompHeight(*e);
        if (vW > 0 && f > vW) *vComp = nullptr;
        if (hW > 0 && f > hW) *hComp = nullptr;
    }
}

int AttachAcross(LineWorkArea* work, LineChain* q, LineComponent* c, int32_t lastRow, int32_t slack) {
    if (c == nullptr || c->line == nullptr || c->line == q) return 0;
    LineChain* L = c->line;
    const int32_t th = work->charHeight;
    const int32_t qh = LineHeight(*q), lh = LineHeight(*L);
    if (10 * qh < lh) return 0;
    if (BoxContains(L->box, q->box) && 3 * qh >= 2 * th && 3 * qh < lh) return 0;
    // The box covers the columns of both chains, so the rows alone decide. Its bottom stops at the
    // band, without the descent.
    BoxRect bx{std::min(q->box.left, L->box.left), static_cast<int16_t>(std::max(0, c->bandTop - L->ascent)),
               std::max(q->box.right, L->box.right), c->bandBottom};
    // A failed merge also ends the attempt here with 0; only kOutsideBand goes on to the looser
    // rules.
    if (const int r = AttachInBand(work, q, c, &bx); r >= 0) return r;
    // A dot or accent over its letter, within the rows of the letter's line,
    // is that line's even where the line's measured ascent stops short of
    // it; else a piece of the row beside it (after a letter broken at its
    // neck) took it, and the two pieces then overlapped and stayed apart.
    if (q->box.bottom < c->box.top && BoxOverlapY(L->box, q->box) && IsMarkOver(*q, *c, *L))
        return Attach(work, q, L, c->bandTop, c->bandBottom) ? 1 : 0;
    if (BoxGapRelation(c->box, q->box, 1, nullptr) > slack) return 0;
    if (q->box.top > c->box.bottom) {
        // Below the component, the box reaches slack rows past the band, which is half the descent
        // when called from AttachToNearest.
        bx.bottom = static_cast<int16_t>(std::min(lastRow, c->bandBottom + slack));
        if (BoxOverlap(bx, q->box)) return Attach(work, q, L, c->bandTop, c->bandBottom) ? 1 : 0;
    } else if (q->box.bottom < c->box.top && 10 * CompHeight(*c) >= 8 * (L->bodyHeight + L->ascent)) {
        // Above, the component must itself be nearly full height. With a body of 30 and an ascent
        // of 10 it needs at least 32 rows.
        return Attach(work, q, L, c->bandTop, c->bandBottom) ? 1 : 0;
    }
    return 0;
}

int AttachBeside(LineWorkArea* work, LineChain* q, LineComponent* c, int32_t, int32_t) {
    if (c == nullptr || c->line == nullptr || c->line == q) return 0;
    LineChain* L = c->line;
    BoxRect bx;
    if (c->box.right < q->box.left) {
        bx.left = static_cast<int16_t>(c->box.right + 1);
        bx.right = q->box.right;
    } else {
        bx.left = q->box.left;
        bx.right = static_cast<int16_t>(c->box.left - 1);
    }
    bx.top = static_cast<int16_t>(std::max(0, c->bandTop - L->ascent));
    bx.bottom = c->bandBottom;
    // kOutsideBand is turned into 0 because AttachToNearest tests the result as a truth value, and
    // -1 would read as attached.
    return std::max(AttachInBand(work, q, c, &bx), 0);
}

LineChain* AttachToNearest(LineWorkArea* work, LineChain* q, LineComponent* vComp, LineComponent* hComp,
                           int32_t lastRow, int16_t vDist, int16_t hDist) {
    LineChain* vLine = vComp ? vComp->line : nullptr;
    LineChain* hLine = hComp ? hComp->line : nullptr;
    const int32_t vSlack = vLine ? vLine->descent >> 1 : 0;
    const int32_t hSlack = hLine ? hLine->descent >> 1 : 0;
    // The nearer direction is tried first, with ties going to the vertical one, and the other
    // serves as fallback. A null component simply gives no attachment.
    if (vDist <= hDist) {
        if (AttachAcross(work, q, vComp, lastRow, vSlack)) return vLine;
        if (AttachBeside(work, q, hComp, lastRow, hSlack)) return hLine;
    } else {
        if (AttachBeside(work, q, hComp, lastRow, hSlack)) return hLine;
        if (AttachAcross(work, q, vComp, lastRow, vSlack)) return vLine;
    }
    return nullptr;
}

LineChain* AttachFragmentLine(LineWorkArea* work, LineChain* q, int32_t lastRow, int32_t lim) {
    LineChain* overlapping[kMaxOverlappingHosts] = {};
    LineChain* host = nullptr;
    int16_t overlapCount = -1;
    FindFragmentHosts(work, q, overlapping, &host, &overlapCount, lim);
    const int16_t lim16 = Clamp16(lim);
    if (overlapCount >= 0) {
        LineComponent* vComp = nullptr;
        LineComponent* hComp = nullptr;
        int16_t vDist = lim16, hDist = lim16;
        for (int32_t i = 0; i <= overlapCount; ++i)
            FindNeighbourComponents(work, q, overlapping[i], &vComp, &hComp, lim, lastRow, &vDist, &hDist);
        // The nearest non-overlapping line competes with the overlapping ones. Its component
        // replaces theirs in a direction only when strictly nearer.
        if (host) {
            LineComponent* hostV = nullptr;
            LineComponent* hostH = nullptr;
            int16_t hostVDist = lim16, hostHDist = lim16;
            if (BoxOverlapY(host->box, q->box)) {
                hostHDist = Clamp16(BoxGapRelation(host->box, q->box, 0, nullptr));
                // When the host shares q's rows, its end component facing q is the neighbour, and
                // no component search is needed.
                hostH = host->box.left > q->box.right ? host->first : LastInChain(*host);
            } else if (BoxOverlapX(host->box, q->box)) {
                FindNeighbourComponents(work, q, host, &hostV, &hostH, lim, lastRow, &hostVDist, &hostHDist);
            }
            if (hostVDist < vDist) {
                vComp = hostV;
                vDist = hostVDist;
            }
            if (hostHDist < hDist) {
                hComp = hostH;
                hDist = hostHDist;
            }
        }
        return AttachToNearest(work, q, vComp, hComp, lastRow, vDist, hDist);
    }
    if (host == nullptr) return nullptr;
    if (BoxOverlapY(host->box, q->box)) {
        BoxRect bridge;
        LineComponent* nb;
        if (host->box.left > q->box.right) {
            bridge.left = q->box.left;
            bridge.right = static_cast<int16_t>(host->box.left - 1);
            nb = host->first;
        } else {
            bridge.left = static_cast<int16_t>(host->box.right + 1);
            bridge.right = q->box.right;
            nb = LastInChain(*host);
        }
        if (nb == nullptr) return nullptr;
        // The bridge runs from the host's facing end across q. Its rows include the descent,
        // unlike the box in AttachBeside, so a low comma can still reach it.
        const BoxRect band = BandBox(*nb, *host, lastRow);
        bridge.top = band.top;
        bridge.bottom = band.bottom;
        if (BoxOverlap(bridge, q->box) && Attach(work, q, host, nb->bandTop, nb->bandBottom)) return host;
        return nullptr;
    }
    if (BoxOverlapX(host->box, q->box)) {
        LineComponent* hostV = nullptr;
        LineComponent* hostH = nullptr;
        int16_t hostVDist = lim16, hostHDist = lim16;
        FindNeighbourComponents(work, q, host, &hostV, &hostH, lim, lastRow, &hostVDist, &hostHDist);
        return AttachToNearest(work, q, hostV, hostH, lastRow, hostVDist, hostHDist);
    }
    return nullptr;
}

void AttachFragmentLines(LineWorkArea* work, int32_t lastRow) {
    const int32_t th = work->charHeight;
    LineChain* pending = nullptr;
    for (LineChain* q = work->lines; q;) {
        LineChain* next = q->next;
        // With th 20, up to four pieces may have a body of at most 17, while five to nine pieces
        // need a body of at most 10 and a nonzero refHeight. A refHeight of -1 excludes the line.
        const bool fragment = q->count < 10 && q->refHeight != -1 &&
                              (q->refHeight != 0 || (q->count <= 4 && q->bodyHeight < th)) &&
                              (2 * q->bodyHeight <= th || q->count < 5) && 10 * q->bodyHeight < 9 * th;
        if (fragment) {
            const int32_t lim = std::max(th, LineHeight(*q));
            LineChain* r = AttachFragmentLine(work, q, lastRow, lim);
            if (r == nullptr) r = AttachMarkToLetter(work, q, lim);
            if (r == nullptr) {
                // Only the latest fragment without a host is remembered, and a newer one replaces
                // it.
                pending = q;
            } else {
                // A line that has just grown may now reach the pending fragment, so that one is
                // tried again if it lies within lim of r. It is skipped when it has itself become
                // the host.
                if (pending && pending != r) {
                    const int32_t gx = BoxGapRelation(pending->box, r->box, 0, nullptr);
                    const int32_t gy = BoxGapRelation(pending->box, r->box, 1, nullptr);
                    if ((gx <= lim && BoxOverlapY(pending->box, r->box)) ||
                        (gy <= lim && BoxOverlapX(pending->box, r->box))) {
                        LineChain* p = pending;
                        // Saved before the attempt, because a merge may take p out of the list; if
                        // p was the saved next line, the walk resumes after it.
                        LineChain* pAfter = p->next;
                        // This repeats the full host search, so the fragment may end up in a line
                        // other than r.
                        if (AttachFragmentLine(work, p, lastRow, lim)) {
                            pending = nullptr;
                            if (p == next) next = pAfter;
                        }
                    }
                }
            }
        }
        q = next;
    }
}

}  // namespace engine
