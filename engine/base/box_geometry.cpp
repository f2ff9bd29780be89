#include "base/box_geometry.h"

#include <algorithm>

#include "layout/line_records.h"

namespace engine {

int16_t BoxWidth(const BoxRect& box) {
    return static_cast<int16_t>(box.right - box.left + 1);
}
int16_t BoxHeight(const BoxRect& box) {
    return static_cast<int16_t>(box.bottom - box.top + 1);
}
int32_t BoxArea(const BoxRect& box) {
    return int32_t{BoxWidth(box)} * BoxHeight(box);
}

int32_t BoxOverlapX(BoxRect a, BoxRect b) {
    return a.right >= b.left && b.right >= a.left ? 1 : 0;
}
int32_t BoxOverlapY(BoxRect a, BoxRect b) {
    return a.bottom >= b.top && b.bottom >= a.top ? 1 : 0;
}
int32_t BoxOverlap(BoxRect a, BoxRect b) {
    return BoxOverlapX(a, b) && BoxOverlapY(a, b) ? 1 : 0;
}

int32_t BoxContains(BoxRect a, BoxRect b) {
    return a.left <= b.left && a.right >= b.right && a.top <= b.top && a.bottom >= b.bottom ? 1 : 0;
}

int16_t BoxOverlapLength(BoxRect a, BoxRect b, int16_t axis) {
    if (axis == 0)
        return static_cast<int16_t>(std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left) + 1);
    return static_cast<int16_t>(std::min<int32_t>(a.bottom, b.bottom) - std::max<int32_t>(a.top, b.top) + 1);
}

int16_t OverlapClassOf(int32_t len, int32_t pct, int32_t extent) {
    if (len < 0) return 1;
    return int64_t{len} * 100 < int64_t{pct} * extent ? 2 : 0;
}

int16_t AreaOverlapClassOf(bool contains, int32_t ow, int32_t oh, int32_t wb, int32_t hb, int16_t pct, int32_t strict) {
    if (contains) return 0;
    if (pct == 0) pct = kDefaultAreaOverlapPct;
    if (ow < 0 || oh < 0) return 1;
    if (int64_t{ow} * oh * 100 >= int64_t{wb} * hb * pct) return 0;
    if (strict == 0) return 2;
    if (int64_t{ow} * 100 >= int64_t{pct} * wb) return 0;
    if (int64_t{oh} * 100 < int64_t{pct} * hb) return 2;
    return 0;
}

int16_t BoxOverlapClassX(BoxRect a, BoxRect b, int16_t pct) {
    return OverlapClassOf(BoxOverlapLength(a, b, 0), pct, BoxWidth(b));
}
int16_t BoxOverlapClassXBoth(BoxRect a, BoxRect b, int16_t pct) {
    const int16_t c = BoxOverlapClassX(a, b, pct);
    return c != 0 ? c : OverlapClassOf(BoxOverlapLength(a, b, 0), pct, BoxWidth(a));
}
int16_t BoxOverlapClassY(BoxRect a, BoxRect b, int16_t pct) {
    return OverlapClassOf(BoxOverlapLength(a, b, 1), pct, BoxHeight(b));
}
int16_t BoxOverlapClassYBoth(BoxRect a, BoxRect b, int16_t pct) {
    const int16_t c = BoxOverlapClassY(a, b, pct);
    return c != 0 ? c : OverlapClassOf(BoxOverlapLength(a, b, 1), pct, BoxHeight(a));
}

int16_t BoxAreaOverlapClass(BoxRect a, BoxRect b, int16_t pct, int32_t strict) {
    const int32_t ow = std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left) + 1;
    const int32_t oh = std::min<int32_t>(a.bottom, b.bottom) - std::max<int32_t>(a.top, b.top) + 1;
    return AreaOverlapClassOf(BoxContains(a, b), ow, oh, BoxWidth(b), BoxHeight(b), pct, strict);
}

int32_t BoxGapBelow(BoxRect a, BoxRect b) {
    return int32_t{b.top} - a.bottom;
}

int32_t BoxGap(BoxRect a, BoxRect b, int16_t axis) {
    if (BoxOverlap(a, b)) return -1;
    if (axis == 0) {
        if (!BoxOverlapY(a, b)) return kNoGap;
        return std::max<int32_t>(a.left, b.left) - std::min<int32_t>(a.right, b.right);
    }
    if (!BoxOverlapX(a, b)) return kNoGap;
    return std::max<int32_t>(a.top, b.top) - std::min<int32_t>(a.bottom, b.bottom);
}

int32_t BoxGapRelation(BoxRect a, BoxRect b, int16_t axis, int32_t* relation) {
    if (relation) *relation = 1;
    if (BoxOverlap(a, b)) {
        if (relation) *relation = 0;
        return -1;
    }
    if (axis == 0) {
        if (BoxOverlapY(a, b) && relation) *relation = 2;
        return std::max<int32_t>(a.left, b.left) - std::min<int32_t>(a.right, b.right);
    }
    if (BoxOverlapX(a, b) && relation) *relation = 2;
    return std::max<int32_t>(a.top, b.top) - std::min<int32_t>(a.bottom, b.bottom);
}

int32_t BoxCenterGapRelation(BoxRect a, BoxRect b, int16_t axis, int32_t* relation) {
    *relation = 1;
    if (BoxOverlap(a, b)) {
        *relation = 0;
        return -1;
    }
    int16_t ca, cb;
    if (axis == 0) {
        if (BoxOverlapY(a, b)) *relation = 2;
        ca = static_cast<int16_t>((int32_t{a.left} + a.right) >> 1);
        cb = static_cast<int16_t>((int32_t{b.left} + b.right) >> 1);
    } else {
        if (BoxOverlapX(a, b)) *relation = 2;
        ca = static_cast<int16_t>((int32_t{a.top} + a.bottom) >> 1);
        cb = static_cast<int16_t>((int32_t{b.top} + b.bottom) >> 1);
    }
    return ca > cb ? int32_t{ca} - cb : int32_t{cb} - ca;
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
        return p->box.top == q->box.top && p->box.left < q->box.left;
    };
    QuickSortList<LineListLinks>(work->lines, first, last, lo, hi, count, key, skip);
}

void QuickSortListByAxis(LineComponent* first, LineComponent* last, int32_t lo, int32_t hi, int16_t axis, int32_t count,
                         LineChain* line) {
    if (line == nullptr || (axis != 0 && axis != 1)) return;
    auto key = [axis](const LineComponent* r) -> int32_t { return axis == 0 ? r->box.left : r->box.top; };
    auto skip = [](const LineComponent*, const LineComponent*) { return false; };
    QuickSortList<ChainLinks>(line->first, first, last, lo, hi, count, key, skip);
}

}  // namespace engine
