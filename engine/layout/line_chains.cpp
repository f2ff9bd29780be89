/*
 * Joins, sorts, measures and frees the chains of components that stand for candidate text lines.
 * Chain records hang on the work area's doubly linked list, while their components lie in its pool
 * and are linked through prevInLine and nextInLine. MergeLineChains splices two chains, sorts and
 * usually measures the result, then frees the emptied record. Measuring takes the body from a
 * height histogram, then walks the chain from a reference component, where PropagateComponentBand
 * can correct each band from its neighbour's.
 */
#include "layout/line_chains.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/box_geometry.h"
#include "layout/line_components.h"

namespace engine {

// With dx == 0 atan2 still gives 90 or -90, or 0 for equal rows. For y1 111, y2 100 and dx 40 the
// angle is 15.4, so 15.
int32_t SlopeDegrees(int32_t y1, int32_t y2, int32_t dx) {
    const double a = std::atan2(static_cast<double>(y1) - y2, static_cast<double>(dx)) * 180.0 / 3.14159265;
    return static_cast<int32_t>(a);
}

int16_t LineWidth(const LineChain& line) {
    return BoxWidth(line.box);
}

LineComponent* LastInChain(const LineChain& line) {
    LineComponent* c = line.first;
    while (c && c->nextInLine) c = c->nextInLine;
    return c;
}

// The count must match the real links, as count - 1 is passed as the last index.
int SortLineChain(LineChain* line) {
    if (line == nullptr) return 0;
    if (line->first == nullptr || line->count < 2) return 1;
    QuickSortListByAxis(line->first, LastInChain(*line), 0, line->count - 1, line->flow == 0 ? 0 : 1, line->count,
                        line);
    return 1;
}

// Only the chain record is freed. Its components stay in the pool and keep their line pointer, so
// they must be repointed first if they live on, as MergeLineChains does.
int FreeLineChain(LineWorkArea* work, LineChain* line) {
    if (line == nullptr) return 0;
    if (line->prev) line->prev->next = line->next;
    if (line->next) line->next->prev = line->prev;
    if (work && work->lines == line) {
        work->lines = line->next;
        if (work->lines) work->lines->prev = nullptr;
    }
    std::free(line);
    return 1;
}

// Each FreeLineChain call moves the list head on, which ends the loop. The pool goes as one block,
// and with its pointer null AllocLineComponent returns null.
int FreeLineWorkArea(LineWorkArea* work) {
    if (work == nullptr) return 0;
    while (work->lines) FreeLineChain(work, work->lines);
    std::free(work->pixels);
    work->pixels = nullptr;
    std::free(work->pool);
    work->pool = nullptr;
    work->components = nullptr;
    work->poolCount = 0;
    return 1;
}

// After a return of 1 other has been freed and the caller's pointer to it is dead; on 0 neither
// chain has changed.
int MergeLineChains(LineWorkArea* work, LineChain* keep, LineChain* other) {
    if (other == nullptr || keep == nullptr || other == keep || other->count < 1 || other->first == nullptr) return 0;
    LineComponent* last = LastInChain(*keep);
    if (last) {
        last->nextInLine = other->first;
        other->first->prevInLine = last;
    } else {
        keep->first = other->first;
        other->first->prevInLine = nullptr;
    }
    keep->count = static_cast<int16_t>(keep->count + other->count);
    for (LineComponent* c = other->first; c; c = c->nextInLine) {
        c->line = keep;
        c->flow = keep->flow;
    }
    SortLineChain(keep);
    const int32_t big = std::max(keep->bodyHeight, other->bodyHeight);
    const int32_t small = std::min(keep->bodyHeight, other->bodyHeight);
    // Bodies more than a factor of two apart are not measured again and the larger wins: 40
    // against 15, as 40 > 30.
    if (big > 2 * small) {
        keep->bodyHeight = static_cast<int16_t>(big);
        keep->ascent = std::max(keep->ascent, other->ascent);
        keep->descent = std::max(keep->descent, other->descent);
    } else {
        const int16_t body = static_cast<int16_t>(big);
        const int16_t asc = std::max(keep->ascent, other->ascent);
        const int16_t desc = std::max(keep->descent, other->descent);
        MeasureLineMetrics(keep, work ? work->height : 0, 0);
        const int32_t hi = std::max<int32_t>(keep->bodyHeight, body);
        const int32_t lo = std::min<int32_t>(keep->bodyHeight, body);
        // If old and new body differ by more than half, the larger stays: 20 measured against 31
        // before gives 62 > 60, so 31.
        if (2 * hi > 3 * lo) {
            keep->bodyHeight = static_cast<int16_t>(hi);
            keep->ascent = std::max(keep->ascent, asc);
            keep->descent = std::max(keep->descent, desc);
        }
    }
    LineChain* oPrev = other->prev;
    LineChain* oNext = other->next;
    const BoxRect oBox = other->box;
    other->first = nullptr;
    FreeLineChain(work, other);
    // When other began higher, keep takes its place in the list. If they were neighbours, keep has
    // that place already once other is gone, and relinking would point it at itself.
    if (oBox.top < keep->box.top && oPrev != keep && oNext != keep && work && work->lines) {
        // Unlink keep from its place.
        if (keep->prev) keep->prev->next = keep->next;
        if (keep->next) keep->next->prev = keep->prev;
        if (work->lines == keep) {
            work->lines = keep->next;
            if (work->lines) work->lines->prev = nullptr;
        }
        keep->prev = oPrev;
        keep->next = oNext;
        if (oPrev) {
            oPrev->next = keep;
        } else {
            work->lines = keep;
        }
        if (oNext) oNext->prev = keep;
    }
    // The union has to follow the test above, which compares with the old top of keep.
    BoxUnion(keep->box, oBox, &keep->box);
    if (LineHeight(*keep) < keep->bodyHeight) {
        keep->bodyHeight = static_cast<int16_t>(LineHeight(*keep) - 2);
        keep->ascent = 1;
        keep->descent = 1;
    }
    return 1;
}

void PropagateComponentBand(LineComponent* c, const LineComponent* nb, int32_t body, int32_t dx, int32_t lastRow,
                            int32_t hi, int32_t lo, int32_t topAngle, int32_t bottomAngle) {
    const int32_t bh = BandHeight(*c);
    const bool inRange = lo <= bh && bh <= hi;
    const bool topFlat = topAngle >= -10 && topAngle <= 10;
    const bool bottomFlat = bottomAngle >= -10 && bottomAngle <= 10;
    if (inRange) {
        if (bottomAngle >= 10 || bottomAngle <= -10) {
            // The shift covers the slope less five degrees, rounded. For baselines 100 and 111
            // with dx 40 the angle is 15, tan(10) * 40 + 0.5 is 7.55, and the baseline moves by 7
            // to 107.
            const double r = std::tan((std::abs(bottomAngle) - 5) * 3.14159265 / 180.0) * dx + 0.5;
            const int32_t t = std::max(0, static_cast<int32_t>(r));
            // The band moves toward the neighbour's baseline, keeping its height.
            int32_t bottom = c->bandBottom;
            bottom = nb->bandBottom > c->bandBottom ? std::min(bottom + t, int32_t{nb->bandBottom})
                                                    : std::max(bottom - t, int32_t{nb->bandBottom});
            bottom = std::clamp(bottom, 0, std::max(lastRow, 0));
            c->bandBottom = static_cast<int16_t>(bottom);
            c->bandTop = static_cast<int16_t>(std::max(0, bottom - bh));
        }
        return;
    }
    // An edge within 10 degrees of the neighbour's is kept and the other set one body away; the
    // bottom is preferred when both are flat.
    if (topFlat && bottomFlat) {
        c->bandTop = static_cast<int16_t>(std::max(0, c->bandBottom - body));
    } else if (topFlat) {
        c->bandBottom = static_cast<int16_t>(std::min(lastRow, c->bandTop + body));
    } else if (bottomFlat) {
        c->bandTop = static_cast<int16_t>(std::max(0, c->bandBottom - body));
    } else {
        c->bandTop = nb->bandTop;
        c->bandBottom = nb->bandBottom;
    }
}

int MeasureLineMetrics(LineChain* line, int32_t lastRow, int32_t propagate) {
    int result = 1;
    line->bodyHeight = line->ascent = line->descent = 0;
    int32_t B[100] = {};
    int32_t maxH = 0, tall = 0;
    for (LineComponent* c = line->first; c; c = c->nextInLine) {
        const int32_t bin = BandHeight(*c) / 3;
        if (bin >= 0 && bin < 100) ++B[bin];
        maxH = std::max(maxH, CompHeight(*c) - 1);
        if (CompHeight(*c) - 1 >= 100) ++tall;
    }
    const int32_t lineH = LineHeight(*line);
    const int32_t lim = std::min(lineH, 99);
    int32_t best = -1, bestCount = 0, second = -1, secondCount = 0;
    for (int32_t i = 0; i <= lim; ++i) {
        // Ties go to the taller bin. second is the last displaced winner or the last lesser
        // non-empty bin, which need not be the runner-up by count.
        if (B[i] >= bestCount) {
            if (best != -1 && bestCount != 0) {
                second = best;
                secondCount = bestCount;
            }
            best = i;
            bestCount = B[i];
        } else if (B[i] != 0) {
            second = i;
            secondCount = B[i];
        }
    }
    const int32_t minDiff = std::max(3, line->count / 5);
    if (bestCount - secondCount < minDiff && second - best > 5) {
        // A near tie can go to the taller bin. With best 4, second 12 and lineH 40, mid is 26 and
        // 312 < 360 picks 12; with lineH 60, mid is 36 and 4 stays.
        const int32_t mid = ((lineH - 3 * best) >> 1) + 3 * best;
        if (10 * mid >= 36 * second || 12 * mid < 30 * second) best = second;
    }
    auto finish = [&]() {
        if (line->bodyHeight > lineH) {
            line->bodyHeight = static_cast<int16_t>(lineH - 2);
            line->ascent = line->descent = 2;
        }
        return result;
    };
    // An empty chain lands here too, since tall and bestCount are both 0.
    if (best == lim || tall >= bestCount) {
        line->bodyHeight = static_cast<int16_t>(lineH - 1);
        line->ascent = line->descent = 2;
        result = 2;
        return finish();
    }
    // The upper edge of the bin is taken: bin 8 holds heights 24 to 26, which gives body 27 and
    // accepts 26 to 28.
    const int32_t body = (best + 1) * 3, hi = body + 1, lo = body - 1;
    if (maxH > 2 * body && body > 30) {
        line->refHeight = -1;
        line->bodyHeight = static_cast<int16_t>(body);
        line->ascent = line->descent = static_cast<int16_t>(body / 5);
        result = 2;
        return finish();
    }
    LineComponent* first = line->first;
    LineComponent* ref = nullptr;
    if (first) {
        for (LineComponent* c = first->nextInLine; c; c = c->nextInLine) {
            const int32_t h1 = CompHeight(*c) - 1;
            if (!BoxOverlapX(c->box, first->box) && h1 >= lo && h1 <= hi) {
                ref = c;
                break;
            }
        }
    }
    if (ref == nullptr) {
        line->bodyHeight = static_cast<int16_t>(body);
        line->ascent = line->descent = static_cast<int16_t>(body / 5);
        result = 2;
        return finish();
    }
    if (CompHeight(*ref) >= lo && CompHeight(*ref) <= hi) {
        ref->bandTop = ref->box.top;
        ref->bandBottom = ref->box.bottom;
    }
    int32_t A[100] = {}, D[100] = {};
    auto visit = [&](LineComponent* c, LineComponent* nb, bool backward) {
        if (propagate) {
            const int32_t dx = std::abs(c->centreX - nb->centreX);
            int32_t ta, ba;
            // Swapping the operands only flips the sign, and PropagateComponentBand treats both
            // signs alike.
            if (backward) {
                ta = SlopeDegrees(c->bandTop, nb->bandTop, dx);
                ba = SlopeDegrees(c->bandBottom, nb->bandBottom, dx);
            } else {
                ta = SlopeDegrees(nb->bandTop, c->bandTop, dx);
                ba = SlopeDegrees(nb->bandBottom, c->bandBottom, dx);
            }
            PropagateComponentBand(c, nb, body, dx, lastRow, hi, lo, ta, ba);
        }
        const int32_t a = c->bandTop - c->box.top;
        const int32_t d = c->box.bottom - c->bandBottom;
        if (a >= 0 && a <= 99) ++A[a];
        if (d >= 0 && d <= 99) ++D[d];
    };
    // Two walks lead away from the reference, comparing each component with the one before it on
    // the walk. If the reference is second in the chain, a single walk from the front covers
    // everything.
    if (ref != first->nextInLine) {
        LineComponent* nb = ref;
        for (LineComponent* c = ref->prevInLine; c; c = c->prevInLine) {
            visit(c, nb, true);
            nb = c;
        }
        nb = ref;
        for (LineComponent* c = ref->nextInLine; c; c = c->nextInLine) {
            visit(c, nb, false);
            nb = c;
        }
    } else {
        LineComponent* nb = ref;
        for (LineComponent* c = first; c; c = c->nextInLine) {
            visit(c, nb, false);
            nb = c;
        }
    }
    const int32_t s = std::min({lineH, body, 99});
    int32_t asc = -1, desc = -1;
    // Going down from s, the first hit is the greatest distance within that limit; distances of 0
    // are ignored.
    for (int32_t i = s; i >= 1; --i) {
        if (asc < 0 && A[i] > 0) asc = i;
        if (desc < 0 && D[i] > 0) desc = i;
    }
    line->bodyHeight = static_cast<int16_t>(body);
    // Distances more than a factor of two apart are averaged: 12 and 4 both become 8.
    if (asc > 0 && desc > 0 && std::min(asc, desc) < (std::max(asc, desc) >> 1)) asc = desc = (asc + desc) >> 1;
    if (asc <= 0) asc = desc > 0 ? desc : body >> 2;
    if (desc <= 0) desc = asc > 0 ? asc : body >> 2;
    line->ascent = static_cast<int16_t>(asc);
    line->descent = static_cast<int16_t>(desc);
    const int32_t T = 15 * LineThickness(*line);
    if (10 * LineCharSize(*line) > T && 10 * line->bodyHeight < T) {
        // Each round halves both again, for body 40 to 10, 5, 2 and so on, until the size fits; k
        // < 16 ends the loop in any case.
        for (int k = 2; k < 16 && 10 * LineCharSize(*line) > T; ++k) {
            line->ascent = line->descent = static_cast<int16_t>(line->bodyHeight >> k);
        }
    }
    return finish();
}

}  // namespace engine
