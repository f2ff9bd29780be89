/*
 * Measures how two boxes with inclusive edges overlap, contain each other or lie apart. The class
 * functions turn an overlap length or area into a small code through OverlapClassOf and
 * AreaOverlapClassOf, which compare percentages by 64-bit cross-multiplication instead of
 * division. BoxGap and the two relation variants ask BoxOverlap first and measure a distance only
 * when it fails. Axis 0 means columns and any other value means rows. Nothing is kept between
 * calls.
 */
#include "base/box_geometry.h"

#include <algorithm>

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

// Edges are inclusive, so boxes that share a single column already overlap.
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
    // Length 0 is not disjoint here: columns 0..9 and 10..19 give 9 - 10 + 1 = 0, which falls
    // through to class 2 for a positive pct and extent.
    if (len < 0) return 1;
    return int64_t{len} * 100 < int64_t{pct} * extent ? 2 : 0;
}

int16_t AreaOverlapClassOf(bool contains, int32_t ow, int32_t oh, int32_t wb, int32_t hb, int16_t pct, int32_t strict) {
    if (contains) return 0;
    if (pct == 0) pct = kDefaultAreaOverlapPct;
    // Has to precede the area test, because two negative lengths would multiply to a positive
    // area.
    if (ow < 0 || oh < 0) return 1;
    if (int64_t{ow} * oh * 100 >= int64_t{wb} * hb * pct) return 0;
    // For b of 10 x 10, pct 78 and an overlap of 10 x 5, the area 50 is below 78. With strict 0
    // that is class 2; otherwise it is class 0, since the full width is covered. A nonzero strict
    // gives 2 only when width and height both fall short.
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
    // The second test runs only after b has passed. With pct 50, a 10-wide b inside a 100-wide a
    // passes for b but gives 2 for a.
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
    if (BoxOverlap(a, b)) return kOverlapGap;
    if (axis == 0) {
        // Boxes that share columns but no rows also end here on axis 0.
        if (!BoxOverlapY(a, b)) return kNoGap;
        // Adjacent boxes give 1, not 0: columns 0..9 and 12..20 give 12 - 9 = 3, with two free
        // columns between.
        return std::max<int32_t>(a.left, b.left) - std::min<int32_t>(a.right, b.right);
    }
    if (!BoxOverlapX(a, b)) return kNoGap;
    return std::max<int32_t>(a.top, b.top) - std::min<int32_t>(a.bottom, b.bottom);
}

int32_t BoxGapRelation(BoxRect a, BoxRect b, int16_t axis, int32_t* relation) {
    if (relation) *relation = 1;
    if (BoxOverlap(a, b)) {
        if (relation) *relation = 0;
        return kOverlapGap;
    }
    if (axis == 0) {
        if (BoxOverlapY(a, b) && relation) *relation = 2;
        // Measured for diagonal boxes too, and then it can be zero or negative: columns 0..9 and
        // 5..14 in separate rows give 5 - 9 = -4. It can even equal kOverlapGap, so relation 0 is
        // the sure sign of overlap.
        return std::max<int32_t>(a.left, b.left) - std::min<int32_t>(a.right, b.right);
    }
    if (BoxOverlapX(a, b) && relation) *relation = 2;
    return std::max<int32_t>(a.top, b.top) - std::min<int32_t>(a.bottom, b.bottom);
}

int32_t BoxCenterGapRelation(BoxRect a, BoxRect b, int16_t axis, int32_t* relation) {
    *relation = 1;
    if (BoxOverlap(a, b)) {
        *relation = 0;
        return kOverlapGap;
    }
    int16_t ca, cb;
    if (axis == 0) {
        if (BoxOverlapY(a, b)) *relation = 2;
        // The shift rounds down, so columns 0..9 have their centre at 4.
        ca = static_cast<int16_t>((int32_t{a.left} + a.right) >> 1);
        cb = static_cast<int16_t>((int32_t{b.left} + b.right) >> 1);
    } else {
        if (BoxOverlapX(a, b)) *relation = 2;
        ca = static_cast<int16_t>((int32_t{a.top} + a.bottom) >> 1);
        cb = static_cast<int16_t>((int32_t{b.top} + b.bottom) >> 1);
    }
    return ca > cb ? int32_t{ca} - cb : int32_t{cb} - ca;
}

}  // namespace engine
