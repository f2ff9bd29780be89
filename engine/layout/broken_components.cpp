/*
 * Grows a component by absorbing the pieces around it, first across small gaps and then where
 * boxes overlap. MergeBrokenComponents drives this: each round gathers the nearest component on
 * four sides and the overlapping ones in one walk, merges, and starts again with the larger box.
 * The walks stop early, so they need the list in order of box.top, with rows counted downwards.
 * They also need work->maxCompHeight to cover the tallest component, so it is raised after merges.
 * The caller's cursor is moved on when its component is absorbed.
 */
#include "layout/broken_components.h"

#include <algorithm>

#include "base/box_geometry.h"
#include "layout/line_components.h"

namespace engine {
namespace {

int32_t Longer(const LineComponent* c) {
    return std::max(CompWidth(*c), CompHeight(*c));
}
int32_t Shorter(const LineComponent* c) {
    return std::min(CompWidth(*c), CompHeight(*c));
}

// Starting at kNoDistance also sets the range: a component more than 999 away never gets a slot.
void ResetNearest(NearestComponents* out) {
    for (int i = 0; i < 4; ++i) {
        out->items[i] = nullptr;
        out->dist[i] = kNoDistance;
    }
}

// The walks of the four-direction search; visit(other) sees every component
// offered. Returns nothing; `out` holds the nearest ones.
template <class Visit>
void WalkNeighbours(LineWorkArea* work, LineComponent* comp, NearestComponents* out, bool skipUndecided, Visit visit) {
    ResetNearest(out);
    LineComponent* head = work->components;
    if (head == nullptr) return;
    // With a greatest height of 40, a component whose top lies more than 140 above comp's top must
    // end over 100 rows above it. When even the head is nearer than that, one forward walk from
    // the head covers everything.
    const int32_t reach = work->maxCompHeight + 100;
    LineComponent* forward = head;
    if (comp->box.top - head->box.top > reach) {
        for (LineComponent* o = comp->prev; o; o = o->prev) {
            if (skipUndecided && o->flow == 4) continue;
            // Distance alone does not end the walk; it goes on until something above is known.
            // Both early stops read `out`, so they take effect only if the visitor fills it.
            if (comp->box.top - o->box.top > reach && out->items[0]) break;
            visit(o);
        }
        forward = comp->next;
    }
    for (LineComponent* o = forward; o; o = o->next) {
        if (o == comp || (skipUndecided && o->flow == 4)) continue;
        if (o->box.top - comp->box.bottom > 100 && out->items[1]) break;
        visit(o);
    }
}

void Take(LineWorkArea* work, LineComponent* comp, LineComponent* q, const BoxRect& u, LineComponent** cursor) {
    // q is about to leave the list, so a caller's loop standing on it must step on before the
    // merge.
    if (cursor && *cursor == q) *cursor = q->next;
    MergeLineComponents(work, comp, q);
    comp->box = u;
}

}  // namespace

// Only components that overlap comp in exactly one direction count: overlap in both is left to the
// overlap merge, and overlap in neither is diagonal. Of two equally distant ones, the one sharing
// the longer stretch with comp wins. Returns 1 when other was considered, even if no slot changed.
int OfferNearestComponent(const LineComponent* comp, LineComponent* other, NearestComponents* out) {
    const bool ox = BoxOverlapX(comp->box, other->box) != 0;
    const bool oy = BoxOverlapY(comp->box, other->box) != 0;
    if (ox == oy) return 0;
    const int16_t axis = ox ? 0 : 1;
    auto offer = [&](int slot, int32_t d) {
        if (d < 0) return;
        if (d < out->dist[slot] || (d == out->dist[slot] && out->items[slot] == nullptr)) {
            out->items[slot] = other;
            out->dist[slot] = static_cast<int16_t>(std::min(d, 32767));
        } else if (d == out->dist[slot] && BoxOverlapLength(comp->box, other->box, axis) >
                                               BoxOverlapLength(comp->box, out->items[slot]->box, axis)) {
            out->items[slot] = other;
        }
    };
    if (ox) {
        offer(0, comp->box.top - other->box.bottom);
        offer(1, other->box.top - comp->box.bottom);
    } else {
        offer(2, comp->box.left - other->box.right);
        offer(3, other->box.left - comp->box.right);
    }
    return 1;
}

int FourNearestComponents(LineWorkArea* work, LineComponent* comp, NearestComponents* out, int32_t skipUndecided) {
    WalkNeighbours(work, comp, out, skipUndecided != 0, [&](LineComponent* o) { OfferNearestComponent(comp, o, out); });
    return 1;
}

// Joins comp with the neighbour in slot `which` if the result looks like one character. Two pieces
// that are both nearly square count as whole characters and stay apart. Gap, span, size ratio and
// the shape of the union are then tested in turn. After a merge `near` is out of date and must be
// gathered again.
int MergeNeighbourPart(LineComponent* comp, int32_t which, const NearestComponents& near, bool big, LineWorkArea* work,
                       bool vertical, int32_t aspectNum, int32_t aspectDen, int32_t maxSpan, LineComponent** cursor) {
    LineComponent* q = near.items[which];
    if (q == nullptr) return 0;
    auto square = [](const LineComponent* c) { return 10 * Longer(c) <= 11 * Shorter(c); };
    if (square(comp) && square(q)) return 0;
    BoxRect u;
    BoxUnion(comp->box, q->box, &u);
    const int32_t uw = BoxWidth(u), uh = BoxHeight(u);
    // The gap may be a fifth of the character width at most: 6 for a width of 30.
    if (10 * near.dist[which] > 2 * work->charWidth) return 0;
    if (!big && ((!vertical && 10 * uw > maxSpan) || (vertical && 10 * uh > maxSpan))) return 0;
    const int32_t e1 = vertical ? CompHeight(*comp) : CompWidth(*comp);
    const int32_t e2 = vertical ? CompHeight(*q) : CompWidth(*q);
    if (std::max(e1, e2) > 5 * std::min(e1, e2)) return 0;
    const int64_t ch15 = 15 * int64_t{work->charHeight};
    const int64_t lhs = int64_t{uw} * aspectDen;
    // Width over height of the union must be close to aspectNum / aspectDen. With 3000, 4000 and a
    // charHeight of 40, the accepted range is 0.60 to 0.90. Outside it, another neighbour can
    // still vouch for the shape.
    if (lhs < uh * (aspectNum - ch15) || lhs > uh * (aspectNum + ch15)) {
        const LineComponent* r = nullptr;
        const int32_t ext = vertical ? uw : uh;
        for (int i = 0; i < 4; ++i) {
            const LineComponent* o = near.items[i];
            if (i == which || o == nullptr) continue;
            const int32_t s = vertical ? CompWidth(*o) : CompHeight(*o);
            // The union's extent across the merge direction must be 0.8 to 1.2 times that of the
            // reference. If several fit, the last slot wins.
            if (8 * s <= 10 * ext && 10 * ext <= 12 * s) r = o;
        }
        if (r == nullptr) return 0;
        const int64_t rw = CompWidth(*r), rh = CompHeight(*r);
        const int64_t v = 100 * int64_t{uw} * rh;
        if (v < uh * (100 * rw - 15 * rh) || v > uh * (100 * rw + 15 * rh)) return 0;
    }
    Take(work, comp, q, u, cursor);
    return 1;
}

int MergeOverlappingComponents(LineWorkArea* work, LineComponent* comp, LineComponent** list, int32_t n,
                               LineComponent** cursor) {
    int merged = 0;
    for (int32_t i = 1; i <= n;) {
        LineComponent* q = list[i];
        if (q == nullptr) {
            ++i;
            continue;
        }
        const int32_t cBig = Longer(comp), cSmall = Shorter(comp);
        const int32_t qBig = Longer(q), qSmall = Shorter(q);
        const bool candidate = std::max(cSmall, qSmall) <= 4 * std::min(cSmall, qSmall) ||
                               (3 * qSmall <= qBig && qBig <= 6 * qSmall) ||
                               BoxAreaOverlapClass(comp->box, q->box, 50, 0) == 0 || (n == 1 && cBig > qBig);
        BoxRect u;
        BoxUnion(comp->box, q->box, &u);
        // The union must stay under twice the larger width and height, which keeps apart boxes
        // that barely touch: with a larger width of 20, a union 39 wide passes and one 40 wide
        // does not.
        if (candidate && BoxWidth(u) / 2 < std::max(CompWidth(*comp), CompWidth(*q)) &&
            BoxHeight(u) / 2 < std::max(CompHeight(*comp), CompHeight(*q))) {
            Take(work, comp, q, u, cursor);
            list[i] = nullptr;
            merged = 1;
            // comp has grown, so partners refused earlier may fit now. Each restart has emptied
            // one entry, so the loop ends.
            i = 1;
            continue;
        }
        ++i;
    }
    work->maxCompHeight = std::max(work->maxCompHeight, CompHeight(*comp));
    return merged;
}

namespace {

// Lists up to 11 components overlapping comp into list[1..]; returns the count.
int32_t ListOverlapping(LineWorkArea* work, LineComponent* comp, LineComponent** list) {
    int32_t n = 0;
    auto add = [&](LineComponent* o) {
        if (BoxOverlap(comp->box, o->box)) list[++n] = o;
        // An eleventh entry is still stored and ends the search; callers take a count above
        // kMaxOverlapList as too crowded to merge.
        return n <= kMaxOverlapList;
    };
    LineComponent* head = work->components;
    LineComponent* forward = head;
    if (head && comp->box.top - head->box.top > work->maxCompHeight) {
        for (LineComponent* o = comp->prev; o && comp->box.top - o->box.top <= work->maxCompHeight; o = o->prev)
            if (!add(o)) return n;
        forward = comp->next;
    }
    for (LineComponent* o = forward; o; o = o->next) {
        if (o == comp) continue;
        if (o->box.top > comp->box.bottom) break;
        if (!add(o)) return n;
    }
    return n;
}

}  // namespace

// Lists the overlaps afresh after each successful merge, because the larger box can reach
// components that were clear of it before.
int CollectOverlappingComponents(LineWorkArea* work, LineComponent* comp, LineComponent** cursor) {
    int merged = 0;
    for (;;) {
        LineComponent* list[kMaxOverlapList + 2] = {};
        const int32_t n = ListOverlapping(work, comp, list);
        if (n == 0 || n > kMaxOverlapList) return merged;
        if (!MergeOverlappingComponents(work, comp, list, n, cursor)) return merged;
        merged = 1;
    }
}

int MergeBrokenComponents(LineComponent* comp, LineWorkArea* work, int32_t aspectNum, int32_t aspectDen,
                          int32_t bigSize, int32_t maxSpan, LineComponent** cursor) {
    int merged = 0;
    for (;;) {
        const bool big = 10 * Longer(comp) > bigSize;
        NearestComponents near;
        LineComponent* list[kMaxOverlapList + 2] = {};
        int32_t overlaps = 0;
        WalkNeighbours(work, comp, &near, false, [&](LineComponent* o) {
            OfferNearestComponent(comp, o, &near);
            if (BoxOverlap(comp->box, o->box)) {
                ++overlaps;
                if (overlaps <= kMaxOverlapList) list[overlaps] = o;
            }
        });
        bool one = false;
        for (int which = 0; which < 4 && !one; ++which)
            one = MergeNeighbourPart(comp, which, near, big, work, which < 2, aspectNum, aspectDen, maxSpan, cursor);
        if (one) {
            merged = 1;
            work->maxCompHeight = std::max(work->maxCompHeight, CompHeight(*comp));
            continue;
        }
        // Overlaps are merged only after a gap merge has succeeded. The list is still valid here,
        // since nothing was merged in this round. Another round follows only if the fresh search
        // in CollectOverlappingComponents merges something too.
        if (merged && overlaps >= 1 && overlaps <= kMaxOverlapList &&
            MergeOverlappingComponents(work, comp, list, overlaps, cursor) &&
            CollectOverlappingComponents(work, comp, cursor))
            continue;
        return merged;
    }
}

}  // namespace engine
