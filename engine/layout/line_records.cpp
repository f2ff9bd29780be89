/*
 * Measures lines and components, and sorts two doubly linked lists in place: a work area's lines
 * by top edge, and one line's components by left or top edge. Both sorts hand a key, an exchange
 * rule and a links type to one quicksort template. It only relinks records, so pointers to them
 * stay valid while their neighbours change. The owner's head pointer goes down the recursion by
 * reference and is corrected when an exchange brings another record to the front.
 */
#include "layout/line_records.h"

#include "base/box_geometry.h"

namespace engine {

int16_t LineCharSize(const LineChain& line) {
    return static_cast<int16_t>(line.bodyHeight + line.ascent + line.descent);
}

int32_t LineLength(const LineChain& line) {
    return line.flow == 0 ? BoxWidth(line.box) : BoxHeight(line.box);
}

int32_t LineHeight(const LineChain& line) {
    return BoxHeight(line.box);
}

int16_t BandHeight(const LineComponent& component) {
    return static_cast<int16_t>(component.bandBottom - component.bandTop);
}

namespace {

// Link access for the two list sorts.
struct LineListLinks {
    static LineChain*& Prev(LineChain* r) { return r->prev; }
    static LineChain*& Next(LineChain* r) { return r->next; }
};
struct ChainLinks {
    static LineComponent*& Prev(LineComponent* r) { return r->prevInLine; }
    static LineComponent*& Next(LineComponent* r) { return r->nextInLine; }
};

// Exchanges the places of x and y in a doubly linked list; x comes before y.
template <class Links, class T>
void SwapInList(T* x, T* y) {
    T* xp = Links::Prev(x);
    T* yn = Links::Next(y);
    // Neighbours need their own path: in the general one xn would be y and yp would be x, leaving
    // y's next link on y and x's previous link on x.
    if (Links::Next(x) == y) {
        if (xp) Links::Next(xp) = y;
        if (yn) Links::Prev(yn) = x;
        Links::Prev(y) = xp;
        Links::Next(y) = x;
        Links::Prev(x) = y;
        Links::Next(x) = yn;
        return;
    }
    T* xn = Links::Next(x);
    T* yp = Links::Prev(y);
    if (xp) Links::Next(xp) = y;
    Links::Prev(xn) = y;
    Links::Next(yp) = x;
    if (yn) Links::Prev(yn) = x;
    Links::Prev(y) = xp;
    Links::Next(y) = xn;
    Links::Prev(x) = yp;
    Links::Next(x) = yn;
}

// The shared quicksort by relinking. `head` is the owner's list head; `key`
// reads a record's key; `skip` tells whether an exchange of p and q is left out.
template <class Links, class T, class Key, class Skip>
void QuickSortList(T*& head, T* first, T* last, int32_t lo, int32_t hi, int32_t count, Key key, Skip skip) {
    if (lo >= hi || first == nullptr || last == nullptr) return;
    const int32_t pivot = (key(first) + key(last)) / 2;
    int32_t i = lo;
    int32_t j = hi;
    T* p = first;
    T* q = last;
    for (;;) {
        while (p && key(p) < pivot && i < count) {
            ++i;
            p = Links::Next(p);
        }
        while (q && key(q) > pivot && j > 0) {
            --j;
            q = Links::Prev(q);
        }
        if (i >= j || p == nullptr || q == nullptr) break;
        if (!skip(p, q)) {
            SwapInList<Links>(p, q);
            // The records have traded places, so the range ends must follow, and swapping the
            // pointers puts p back at position i and q at j.
            if (first == p) first = q;
            if (last == q) last = p;
            T* t = p;
            p = q;
            q = t;
            if (Links::Prev(p) == nullptr) head = p;
        }
        ++i;
        p = Links::Next(p);
        --j;
        q = Links::Prev(q);
    }
    if (p == nullptr || q == nullptr) return;
    if (i > j) {
        QuickSortList<Links>(head, first, q, lo, j, count, key, skip);
        QuickSortList<Links>(head, p, last, i, hi, count, key, skip);
    } else {
        // Here i == j: both scans stopped on one record whose key equals the pivot, so it is in
        // place and stays out of both halves. If it opens the range, the left call gets lo > hi
        // and returns at once.
        T* before = Links::Prev(p);
        QuickSortList<Links>(head, first, before, lo, i - 1, count, key, skip);
        QuickSortList<Links>(head, Links::Next(q), last, j + 1, hi, count, key, skip);
    }
}

}  // namespace

void QuickSortListByTop(LineWorkArea* work, LineChain* first, LineChain* last, int32_t lo, int32_t hi, int32_t count) {
    if (work == nullptr) return;
    auto key = [](const LineChain* r) -> int32_t { return r->box.top; };
    auto skip = [](const LineChain* p, const LineChain* q) {
        // Lines with equal tops that already stand left to right are not exchanged. This is no
        // full sort by left: equal tops with lefts 50, 70, 20 end as 20, 70, 50.
        return p->box.top == q->box.top && p->box.left < q->box.left;
    };
    QuickSortList<LineListLinks>(work->lines, first, last, lo, hi, count, key, skip);
}

void QuickSortListByAxis(LineComponent* first, LineComponent* last, int32_t lo, int32_t hi, int16_t axis, int32_t count,
                         LineChain* line) {
    if (line == nullptr || (axis != 0 && axis != 1)) return;
    auto key = [axis](const LineComponent* r) -> int32_t { return axis == 0 ? r->box.left : r->box.top; };
    // Equal keys are exchanged too, so components with the same edge may change order.
    auto skip = [](const LineComponent*, const LineComponent*) { return false; };
    QuickSortList<ChainLinks>(line->first, first, last, lo, hi, count, key, skip);
}

}  // namespace engine
