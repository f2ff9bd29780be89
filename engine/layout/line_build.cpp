/*
 * Gathers page components into text lines. BuildLines starts a line from each component that no
 * line has claimed yet and, for flow 0, grows it: candidates in a window beside the line are
 * collected, judged by the slope of their band tops and bottoms, joined, and the window moves on
 * behind the new last component until a round adds nothing. Candidate states are shared by these
 * steps: 1 accepted, -1 refused, 0 undecided. Accepting a component of another line takes in that
 * whole line, whose emptied record is freed at the end. The component list must be ordered by top
 * edge.
 */
#include "layout/line_build.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/box_geometry.h"
#include "base/engine_status.h"
#include "layout/line_chains.h"
#include "layout/line_components.h"

namespace engine {
namespace {

// The limit is in degrees and includes both ends.
bool Aligned(int32_t angle) {
    return angle >= -10 && angle <= 10;
}

int32_t H(const LineComponent* c) {
    return CompHeight(*c);
}

// Null for a free component, for one of this line, and for one whose line has been emptied, so a
// non-null result is a line that can still be absorbed.
LineChain* OtherLine(const LineComponent* c, const LineChain* line) {
    return c->line && c->line != line && c->line->count > 0 ? c->line : nullptr;
}

// Overwrites earlier refusals too, but leaves candidates before from as they are; a negative from
// counts as 0.
void AcceptLineFrom(GrowCandidates* cands, const LineChain* owner, int32_t from) {
    for (int32_t j = std::max(from, 0); j < cands->count; ++j)
        if (cands->items[j]->line == owner) cands->states[j] = 1;
}

// A line is refused as a whole, so that one unsuitable member does not leave the others open to
// pull it in.
void RefuseLine(GrowCandidates* cands, const LineChain* owner) {
    for (int32_t j = 0; j < cands->count; ++j)
        if (cands->items[j]->line == owner) cands->states[j] = -1;
}

// Appends the line to the end of the work area's list with p as its sole member; null when memory
// runs out, in which case p stays unclaimed.
LineChain* NewLine(LineWorkArea* work, LineComponent* p) {
    auto* line = static_cast<LineChain*>(std::calloc(1, sizeof(LineChain)));
    if (line == nullptr) return nullptr;
    LineChain* last = work->lines;
    while (last && last->next) last = last->next;
    line->prev = last;
    if (last) {
        last->next = line;
    } else {
        work->lines = line;
    }
    line->refHeight = 0;
    line->flow = p->flow;
    line->count = 1;
    line->box = p->box;
    line->bodyHeight = static_cast<int16_t>(H(p));
    // ascent serves as a size limit while growing: a candidate is too small when ten times its
    // height does not exceed it. A first component 30 high gives 180, so 18 is refused and 19
    // passes.
    line->ascent = static_cast<int16_t>(6 * H(p));
    line->descent = 0;
    line->first = p;
    p->line = line;
    p->prevInLine = p->nextInLine = nullptr;
    return line;
}

void FreeEmptiedLines(LineWorkArea* work) {
    for (LineChain* l = work->lines; l;) {
        // Read before the call, because l may be gone afterwards.
        LineChain* next = l->next;
        if (l->first == nullptr) FreeLineChain(work, l);
        l = next;
    }
}

// Candidates for one step: listed components near the window, sorted by left.
void CollectCandidates(LineWorkArea* work, const BoxRect& window, const LineChain* line, int32_t mode, int32_t sz,
                       bool heightOnly, GrowCandidates* cands) {
    // Mode 1 drops candidates under half the body height, mode 0 those over twice it. With a body
    // of 20, mode 1 starts at 10 and mode 0 ends at 40.
    const int32_t halfBody = line->bodyHeight >> 1;
    const int32_t twiceBody = line->bodyHeight << 1;
    cands->count = 0;
    cands->merged = false;
    for (LineComponent* c = work->components; c && cands->count < kMaxGrowCandidates; c = c->next) {
        // The list is ordered by top edge, so nothing further down can reach the window.
        if (c->box.top > window.bottom) break;
        if (c->line == line) continue;
        // A low but wide piece counts by its width: with sz 20, a stroke 4 high and 18 wide has
        // size 18 and passes the half-body test for a body of 20, which its height would fail.
        // heightOnly switches this off.
        const int32_t s = heightOnly || H(c) >= sz ? H(c) : std::max(CompWidth(*c), H(c));
        if (mode == 1 ? s < halfBody : s > twiceBody) continue;
        if (BoxOverlap(c->box, window)) cands->items[cands->count++] = c;
    }
    // The growing loops walk from left to right and stop at the first gap that is too wide, which
    // needs this order.
    if (cands->count > 1) QuickSortPtrsByAxis(cands->items, 0, cands->count - 1, 0);
    for (int32_t i = 0; i < cands->count; ++i) cands->states[i] = 0;
}

// Dwarf test; false ends the step.
bool CheckDwarf(LineChain* line, LineComponent** cur, const GrowCandidates& cands, int32_t factor) {
    // The current component is a dwarf when more than this many candidates tower over it: three of
    // five, but already one of two.
    const int32_t half = (cands.count - 1) >> 1;
    int32_t taller = 0;
    for (int32_t i = 0; i < cands.count; ++i) {
        const LineComponent* c = cands.items[i];
        if (c == *cur) continue;
        // For a height of 9 and a candidate of 20, factor 2 finds it taller (9 < 10) while factor
        // 3 does not (27 < 20 fails).
        const bool tall = factor == 2 ? H(*cur) < (H(c) >> 1) : 3 * H(*cur) < H(c);
        if (tall) ++taller;
    }
    if (taller <= half) return true;
    if (line->count == 1) {
        // A lone dwarf is marked through refHeight and not grown.
        line->refHeight = 1;
        return false;
    }
    // In a longer line a neighbour takes over as reference: the previous member if an earlier one
    // overlaps the dwarf horizontally, otherwise the next one, or the previous when there is no
    // next.
    LineComponent* c = *cur;
    bool overlapBack = false;
    for (LineComponent* p = c->prevInLine; p; p = p->prevInLine) {
        if (BoxOverlapX(p->box, c->box)) {
            overlapBack = true;
            break;
        }
    }
    if (overlapBack) {
        *cur = c->prevInLine;
    } else if (c->nextInLine) {
        *cur = c->nextInLine;
    } else if (c->prevInLine) {
        *cur = c->prevInLine;
    }
    return true;
}

// Body-top corrections when the baselines agree but the tops do not.
void CorrectTops(LineComponent* cur, LineComponent* c, int32_t topAngle, int32_t smallLimit) {
    // The bottoms already agree, so they serve as anchor in all branches below and only a band top
    // is recomputed.
    if (Aligned(topAngle)) return;
    if (10 * H(cur) <= smallLimit && topAngle > 10) {
        // A small reference takes over the candidate's band height only beside one at least four
        // times as high, such as 5 beside 20; below that both bands stay.
        if (H(c) >= 4 * H(cur)) cur->bandTop = static_cast<int16_t>(cur->bandBottom - BandHeight(*c));
    } else if (topAngle < -10) {
        cur->bandTop = static_cast<int16_t>(cur->bandBottom - BandHeight(*c));
    } else {
        c->bandTop = static_cast<int16_t>(c->bandBottom - BandHeight(*cur));
    }
}

// Tops agree, baselines do not (index 0 shares band lines).
void TopsAlignedRule(int32_t i, LineComponent** curp, LineComponent* c, GrowCandidates* cands, const LineChain* line,
                     int32_t acceptFrom) {
    LineComponent* cur = *curp;
    // For a reference 20 high this admits candidates of 16 to 24. Both then get the reference's
    // top and the candidate's higher bottom.
    if (i == 0 && 8 * H(cur) <= 10 * H(c) && 10 * H(c) <= 12 * H(cur) && cur->bandBottom > c->bandBottom) {
        ShareBandLines(i, c, cur->bandTop, cur, c->bandBottom, cands, acceptFrom);
        *curp = c;
        return;
    }
    cands->states[i] = 1;
    if (LineChain* other = OtherLine(c, line)) {
        cands->merged = true;
        AcceptLineFrom(cands, other, acceptFrom);
        // A member of another line is trimmed only if it lies to the right of the reference.
        if ((BoxOverlapClassY(c->box, cur->box, 80) == 2 || H(cur) < H(c)) && c->box.left > cur->box.right)
            c->bandBottom = static_cast<int16_t>(c->bandTop + BandHeight(*cur));
    } else if (BoxOverlapClassY(c->box, cur->box, 40) == 2 || H(cur) < H(c)) {
        // The taller candidate keeps its top and gets the reference's band height, so a part
        // hanging below does not pull the next window down.
        c->bandBottom = static_cast<int16_t>(c->bandTop + BandHeight(*cur));
    } else if (8 * H(cur) > 10 * H(c)) {
        // The reverse case, when the reference is more than a quarter higher: against 20, a height
        // of 25 stays and 26 is trimmed.
        cur->bandBottom = static_cast<int16_t>(cur->bandTop + BandHeight(*c));
    }
    *curp = c;
}

// The order of arguments makes the higher of the two bottoms the common one. Bands 10 to 40 and 14
// to 44 both become 14 to 40.
void ShareWith(int32_t i, LineComponent* cur, LineComponent* c, GrowCandidates* cands, int32_t from) {
    if (cur->bandBottom < c->bandBottom) {
        ShareBandLines(i, cur, c->bandTop, c, cur->bandBottom, cands, from);
    } else {
        ShareBandLines(i, c, cur->bandTop, cur, c->bandBottom, cands, from);
    }
}

// Joins the accepted candidates; false when nothing joined.
bool JoinAccepted(LineChain* line, GrowCandidates* cands) {
    bool joined = false;
    LineComponent* last = LastInChain(*line);
    // Whole lines go first. Once one is absorbed its members point to this line, so its other
    // candidates are passed over here and in the second loop.
    if (cands->merged) {
        for (int32_t i = 0; i < cands->count; ++i) {
            if (cands->states[i] != 1) continue;
            LineChain* other = OtherLine(cands->items[i], line);
            if (other == nullptr || other->first == nullptr) continue;
            line->bodyHeight = std::max(line->bodyHeight, other->bodyHeight);
            BoxUnion(line->box, other->box, &line->box);
            line->count = static_cast<int16_t>(line->count + other->count);
            if (last) {
                last->nextInLine = other->first;
            } else {
                line->first = other->first;
            }
            other->first->prevInLine = last;
            // Walks to the end of the absorbed chain, so that last is the correct place to attach
            // whatever follows.
            for (LineComponent* c = other->first; c; c = c->nextInLine) {
                c->line = line;
                last = c;
            }
            // The record stays in the list as an empty line; OtherLine ignores it by its count and
            // FreeEmptiedLines recognises it by the missing first component.
            other->first = nullptr;
            other->count = 0;
            other->box = BoxRect{0, 0, 0, 0};
            joined = true;
        }
    }
    for (int32_t i = 0; i < cands->count; ++i) {
        LineComponent* c = cands->items[i];
        // Free components are appended in candidate order; the chain is put back in order by the
        // sort in NextWindow.
        if (cands->states[i] != 1 || c->line != nullptr) continue;
        BoxUnion(line->box, c->box, &line->box);
        line->count = static_cast<int16_t>(line->count + 1);
        c->line = line;
        c->prevInLine = last;
        c->nextInLine = nullptr;
        if (last) {
            last->nextInLine = c;
        } else {
            line->first = c;
        }
        last = c;
        line->bodyHeight = static_cast<int16_t>(std::max<int32_t>(line->bodyHeight, H(c)));
        joined = true;
    }
    return joined;
}

// The window to the right of the line's last component.
LineComponent* NextWindow(LineWorkArea* work, LineChain* line, int32_t gap, int32_t sz, BoxRect* window) {
    // Sorting comes first because joining appends at the end, and the last member must be the one
    // the window continues from.
    SortLineChain(line);
    LineComponent* tail = LastInChain(*line);
    const int32_t left = tail->box.right + 1;
    window->left = static_cast<int16_t>(std::min<int32_t>(left, INT16_MAX));
    window->right = static_cast<int16_t>(std::min(left + gap, work->width - 1));
    // Uses the corrected band and not the box, so band changes made while judging candidates steer
    // the next search. A band of 100 to 120 with sz 20 searches rows 90 to 130.
    window->top = static_cast<int16_t>(std::max(tail->bandTop - (sz >> 1), 0));
    window->bottom = static_cast<int16_t>(std::min(tail->bandBottom + (sz >> 1), work->height - 1));
    return tail;
}

void FirstWindow(const LineWorkArea* work, const LineComponent* p, int32_t gap, int32_t sz, bool bothWays,
                 BoxRect* window) {
    // For a box from 100 to 120 and a gap of 30, one-way growth searches 121 to 151 and two-way
    // growth 70 to 151. The component itself lies inside the latter but is skipped as a member of
    // the line.
    const int32_t left = bothWays ? std::max(p->box.left - gap, 0) : p->box.right + 1;
    const int32_t right = bothWays ? p->box.right + 1 + gap : left + gap;
    window->left = static_cast<int16_t>(std::min<int32_t>(left, INT16_MAX));
    window->right = static_cast<int16_t>(std::min<int32_t>(right, INT16_MAX));
    window->top = static_cast<int16_t>(std::max(p->box.top - (sz >> 1), 0));
    window->bottom = static_cast<int16_t>(std::min(p->box.bottom + (sz >> 1), work->height - 1));
}

int16_t BuildLines(LineWorkArea* work, int16_t gapFactor, bool rightToLeft) {
    for (LineComponent* p = work->components; p; p = p->next) {
        // An earlier line may have claimed this component while growing.
        if (p->line) continue;
        // In this direction components with a non-zero flow get no line at all; in the other they
        // get one that is not grown.
        if (rightToLeft && p->flow != 0) continue;
        LineChain* line = NewLine(work, p);
        if (line == nullptr) {
            // Lines built so far are kept; only the emptied ones are freed before reporting the
            // failure.
            FreeEmptiedLines(work);
            return kStatusFailed;
        }
        if (line->flow != 0) continue;
        const int32_t sz = std::max<int32_t>(work->charHeight, H(p));
        int32_t mode, gap;
        // Components over 1.4 times the character height use a fixed gap instead of gapFactor.
        // With a character height of 20, size 28 is still ordinary, while 29 gives mode 1 and a
        // gap of 17, doubled below to 34.
        if (10 * sz > 14 * work->charHeight) {
            mode = 1;
            gap = sz * 6 / 10;
        } else {
            mode = 0;
            gap = sz * gapFactor / 10;
        }
        gap = 2 * gap;
        BoxRect window;
        FirstWindow(work, p, gap, sz, rightToLeft, &window);
        if (rightToLeft) {
            GrowLineBothWays(work, &window, line, mode, p, gap, sz);
        } else {
            GrowLine(work, &window, line, mode, p, gap, sz);
        }
    }
    FreeEmptiedLines(work);
    return 0;
}

}  // namespace

void ComponentSlopeAngles(const LineComponent& c1, const LineComponent& c2, int16_t* topAngle, int16_t* bottomAngle) {
    // Ordering by left edge makes the angles independent of the argument order; on equal edges c1
    // counts as left.
    const LineComponent& l = c2.box.left < c1.box.left ? c2 : c1;
    const LineComponent& r = &l == &c1 ? c2 : c1;
    // The run is the distance between the facing edges, while GrowLine measures between centres,
    // so near neighbours give steeper angles here.
    const int32_t dx = std::abs(r.box.left - l.box.right);
    if (topAngle) *topAngle = static_cast<int16_t>(SlopeDegrees(l.bandTop, r.bandTop, dx));
    if (bottomAngle) *bottomAngle = static_cast<int16_t>(SlopeDegrees(l.bandBottom, r.bandBottom, dx));
}

// Accepts candidate i, with the rest of its line from index from on, then gives a the top t and b
// the bottom u after adjusting values that would turn a band upside down.
void ShareBandLines(int32_t i, LineComponent* a, int32_t t, LineComponent* b, int32_t u, GrowCandidates* cands,
                    int32_t from) {
    cands->states[i] = 1;
    if (LineChain* owner = cands->items[i]->line; owner && owner->count > 0) {
        cands->merged = true;
        AcceptLineFrom(cands, owner, from);
    }
    // The new top would lie below a's band. With a band ending at 20, a box ending at 30 and t 25,
    // the band is extended to 30 and u follows; with a box ending at 22, t is pulled back to 19.
    if (t > a->bandBottom) {
        if (t < a->box.bottom) {
            a->bandBottom = a->box.bottom;
            u = a->box.bottom;
        } else {
            t = a->bandBottom - 1;
        }
    }
    // The mirrored case for b. It can still change t, which is why both bands are written only
    // after the two checks.
    if (u < b->bandTop) {
        if (u > b->box.top) {
            b->bandTop = b->box.top;
            t = b->box.top;
        } else {
            u = b->bandTop - 1;
        }
    }
    a->bandTop = static_cast<int16_t>(t);
    b->bandBottom = static_cast<int16_t>(u);
}

int IsBelowNeighbour(const LineComponent& a, const LineComponent& b, const LineComponent* row, int32_t size,
                     int32_t minTop) {
    // b must start below a, be more than twice size in height and follow within twice size: size 8
    // needs a height of at least 18 and a distance of at most 16.
    const bool base = BoxOverlapX(a.box, b.box) && a.box.bottom < b.box.top && size < (H(&b) >> 1) &&
                      b.box.top - a.box.bottom <= 2 * size;
    // A negative minTop turns off both the top limit and the comparison with row.
    if (minTop < 0) return base ? 1 : 0;
    const bool topOk = std::min(a.box.top, b.box.top) >= minTop;
    if (row) return base && BoxOverlapY(b.box, row->box) && topOk ? 1 : 0;
    return base && topOk ? 1 : 0;
}

void GrowLine(LineWorkArea* work, BoxRect* window, LineChain* line, int32_t mode, LineComponent* tail, int32_t gap,
              int32_t sz) {
    GrowCandidates cands;
    for (;;) {
        // Read again in each round, since joining and sorting can put another component first.
        const int32_t firstHeight = H(line->first);
        const int32_t smallLimit = line->ascent;
        CollectCandidates(work, *window, line, mode, sz, false, &cands);
        if (cands.count == 0) return;
        LineComponent* cur = tail;
        if (!CheckDwarf(line, &cur, cands, 2)) return;
        for (int32_t i = 0; i < cands.count; ++i) {
            LineComponent* c = cands.items[i];
            if (cands.states[i] == 1) {
                // A candidate accepted along with its line becomes the reference only if it lies
                // to the right and its band is not lower, so small marks do not take over.
                if (c->box.left > cur->box.right && BandHeight(*c) >= BandHeight(*cur)) cur = c;
                continue;
            }
            if (cands.states[i] == -1) continue;
            // Later candidates start no further left, so the distance from this reference cannot
            // shrink again.
            if (c->box.left - cur->box.right > firstHeight) break;
            if (10 * H(c) <= smallLimit) {
                cands.states[i] = -1;
                continue;
            }
            const int32_t dx = std::abs(c->centreX - cur->centreX);
            const int32_t base = SlopeDegrees(cur->bandBottom, c->bandBottom, dx);
            // Agreeing bottoms are tested before agreeing tops, so a candidate that meets both is
            // handled as sharing the baseline.
            if (Aligned(base)) {
                if (LineChain* other = OtherLine(c, line)) {
                    cands.merged = true;
                    AcceptLineFrom(&cands, other, i + 1);
                }
                CorrectTops(cur, c, SlopeDegrees(cur->bandTop, c->bandTop, dx), smallLimit);
                cands.states[i] = 1;
                cur = c;
                continue;
            }
            const int32_t top = SlopeDegrees(cur->bandTop, c->bandTop, dx);
            if (Aligned(top)) {
                TopsAlignedRule(i, &cur, c, &cands, line, i + 1);
                continue;
            }
            // Neither edge agrees, but enough common height still joins the two with a shared
            // band.
            if (BoxOverlapClassYBoth(cur->box, c->box, 50) == 0) {
                ShareWith(i, cur, c, &cands, i + 1);
                cur = c;
            } else if (c->line) {
                // A free component is left undecided instead, and a later round may look at it
                // again.
                RefuseLine(&cands, c->line);
            }
        }
        // Each further round has added at least one component, so the loop ends when the
        // candidates run out.
        if (!JoinAccepted(line, &cands)) return;
        tail = NextWindow(work, line, gap, sz, window);
    }
}

// Returns 0 to stop the walk in the current direction and 1 to go on, whether or not the candidate
// was accepted.
int16_t ConsiderCandidateRtl(int32_t i, LineComponent** curp, GrowCandidates* cands, LineChain* line, int32_t sizeLimit,
                             int32_t gapLimit) {
    LineComponent* cur = *curp;
    LineComponent* c = cands->items[i];
    if (cands->states[i] == -1) return 1;
    if (cands->states[i] == 1) {
        if (c->box.left > cur->box.right && BandHeight(*c) >= BandHeight(*cur)) *curp = c;
        return 1;
    }
    // Works on either side: a reference from 100 to 120 and a candidate from 80 to 95 give 5.
    // Overlapping boxes give a negative value.
    const int32_t hgap = std::max(c->box.left, cur->box.left) - std::min(c->box.right, cur->box.right);
    if (hgap > gapLimit) return 0;
    if (10 * H(c) <= sizeLimit) {
        cands->states[i] = -1;
        return 1;
    }
    if (LineChain* owner = c->line) {
        // The candidate shares no rows with the reference and belongs to a line of at least 70
        // percent of its height, so it is taken as part of a neighbouring row and ends the walk.
        if (BoxOverlapClassX(cur->box, c->box, 100) == 0 && !BoxOverlapY(cur->box, c->box) &&
            10 * LineHeight(*owner) >= 7 * H(cur))
            return 0;
        if (10 * H(c) < 8 * H(cur)) {
            BoxRect u;
            BoxUnion(owner->box, cur->box, &u);
            // Skipped without a verdict when the candidate's line fills less than two thirds of
            // the joint height: a line of 20 in a union of 31 is passed over (60 < 62), in one of
            // 30 it is not.
            if (3 * LineHeight(*owner) < 2 * BoxHeight(u)) return 1;
        }
    }
    int16_t top, base;
    ComponentSlopeAngles(*cur, *c, &top, &base);
    if (Aligned(base)) {
        if (LineChain* other = OtherLine(c, line)) {
            cands->merged = true;
            // Starts at 0 because the walk may run leftwards, where the line's other members can
            // have lower indices.
            AcceptLineFrom(cands, other, 0);
        }
        CorrectTops(cur, c, top, line->ascent);
        cands->states[i] = 1;
        *curp = c;
        return 1;
    }
    if (Aligned(top)) {
        TopsAlignedRule(i, curp, c, cands, line, 0);
        return 1;
    }
    bool share = BoxOverlapClassYBoth(cur->box, c->box, 30) == 0;
    // Near neighbours get a second chance: when one edge slopes steeply and the other hardly, they
    // still share a band, provided the reference is over 10 high or they have common rows.
    if (!share && hgap >= 0 && hgap <= 5) {
        auto steep = [](int32_t a) { return (a >= 60 && a <= 79) || (a >= -79 && a <= -60); };
        auto mild = [](int32_t a) { return a >= -20 && a <= 20; };
        const bool pair = (steep(top) && mild(base)) || (steep(base) && mild(top));
        share = pair && (H(cur) > 10 || BoxOverlapY(cur->box, c->box));
    }
    if (share) {
        ShareWith(i, cur, c, cands, 0);
        *curp = c;
        return 1;
    }
    if (c->line) RefuseLine(cands, c->line);
    return 1;
}

void GrowLineBothWays(LineWorkArea* work, BoxRect* window, LineChain* line, int32_t mode, LineComponent* tail,
                      int32_t gap, int32_t sz) {
    GrowCandidates cands;
    for (;;) {
        const int32_t firstHeight = H(line->first);
        CollectCandidates(work, *window, line, mode, sz, true, &cands);
        if (cands.count == 0) return;
        LineComponent* cur = tail;
        if (!CheckDwarf(line, &cur, cands, 3)) return;
        // Looser than in GrowLine: for a body of 40, candidates up to 12 high are refused and 13
        // passes.
        const int32_t sizeLimit = 3 * line->bodyHeight;
        // Only the first window reaches to both sides. The walk goes right from the first
        // candidate beyond the component, then left from the one before it, so near candidates are
        // judged before far ones.
        if (tail == line->first && line->count == 1) {
            int32_t start = 0;
            for (int32_t i = 0; i < cands.count; ++i) {
                if (cands.items[i]->box.left > tail->box.left) {
                    start = i;
                    break;
                }
            }
            LineComponent* const before = cur;
            for (int32_t i = start; i < cands.count; ++i)
                if (!ConsiderCandidateRtl(i, &cur, &cands, line, sizeLimit, firstHeight)) break;
            // The leftward walk has to start from the same reference again and not from the last
            // component accepted on the right.
            cur = before;
            for (int32_t i = start - 1; i >= 0; --i)
                if (!ConsiderCandidateRtl(i, &cur, &cands, line, sizeLimit, firstHeight)) break;
        } else {
            for (int32_t i = 0; i < cands.count; ++i)
                if (!ConsiderCandidateRtl(i, &cur, &cands, line, sizeLimit, firstHeight)) break;
        }
        if (!JoinAccepted(line, &cands)) return;
        // From here on the window lies to the right of the line, so the simple walk is enough.
        tail = NextWindow(work, line, gap, sz, window);
    }
}

int16_t BuildLinesLeftToRight(LineWorkArea* work, int16_t gapFactor) {
    return BuildLines(work, gapFactor, false);
}

int16_t BuildLinesRightToLeft(LineWorkArea* work, int16_t gapFactor) {
    return BuildLines(work, gapFactor, true);
}

}  // namespace engine
