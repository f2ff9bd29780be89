#pragma once

#include <cstdint>

#include "base/box_rect.h"

// Box tests and measures in the line-finder convention (rows counted
// downward, top <= bottom). The node-convention twins are in
// node_box_geometry.h; the two families must not be mixed.
//
// Overlap classes: 0 enough overlap (or contained), 1 disjoint, 2 overlap
// below the percentage. Gaps: -1 for overlapping boxes, 999 for boxes that
// share neither rows nor columns.
namespace engine {

constexpr int32_t kNoGap = 999;
constexpr int32_t kOverlapGap = -1;  // the gap of overlapping boxes
constexpr int16_t kDefaultAreaOverlapPct = 78;

int16_t BoxWidth(const BoxRect& box);   // right - left + 1
int16_t BoxHeight(const BoxRect& box);  // bottom - top + 1
int32_t BoxArea(const BoxRect& box);

int32_t BoxOverlapX(BoxRect a, BoxRect b);
int32_t BoxOverlapY(BoxRect a, BoxRect b);
int32_t BoxOverlap(BoxRect a, BoxRect b);
int32_t BoxContains(BoxRect a, BoxRect b);  // b inside a
int16_t BoxOverlapLength(BoxRect a, BoxRect b, int16_t axis);

int16_t BoxOverlapClassX(BoxRect a, BoxRect b, int16_t pct);
int16_t BoxOverlapClassXBoth(BoxRect a, BoxRect b, int16_t pct);
int16_t BoxOverlapClassY(BoxRect a, BoxRect b, int16_t pct);
int16_t BoxOverlapClassYBoth(BoxRect a, BoxRect b, int16_t pct);
int16_t BoxAreaOverlapClass(BoxRect a, BoxRect b, int16_t pct, int32_t strict);

// The class rules shared by both box conventions, on measured lengths:
// overlap length against pct per cent of an extent, and the area class from
// the overlap width and height and b's width and height.
int16_t OverlapClassOf(int32_t len, int32_t pct, int32_t extent);
int16_t AreaOverlapClassOf(bool contains, int32_t ow, int32_t oh, int32_t wb, int32_t hb, int16_t pct, int32_t strict);

int32_t BoxGapBelow(BoxRect a, BoxRect b);  // b.top - a.bottom
int32_t BoxGap(BoxRect a, BoxRect b, int16_t axis);
// relation: 0 overlapping, 1 diagonal, 2 side by side along the axis. May be null.
int32_t BoxGapRelation(BoxRect a, BoxRect b, int16_t axis, int32_t* relation);
// Distance between the box centres along the axis; relation as above, not null.
int32_t BoxCenterGapRelation(BoxRect a, BoxRect b, int16_t axis, int32_t* relation);

// The box at the start of a record (a BoxRect itself or a record whose first
// member is `box`).
inline const BoxRect& RecordBox(const BoxRect& box) {
    return box;
}
template <class Record>
const BoxRect& RecordBox(const Record& record) {
    return record.box;
}

// Sorts items[lo..hi], pointers to records that begin with a box, by left
// (axis 0) or top (axis 1).
template <class Record>
void QuickSortPtrsByAxis(Record** items, int32_t lo, int32_t hi, int16_t axis) {
    if (lo >= hi || (axis != 0 && axis != 1)) return;
    auto key = [axis](const Record* r) -> int32_t {
        const BoxRect& b = RecordBox(*r);
        return axis == 0 ? b.left : b.top;
    };
    const int32_t pivot = (key(items[lo]) + key(items[hi])) / 2;
    int32_t i = lo - 1;
    int32_t j = hi + 1;
    for (;;) {
        do ++i;
        while (key(items[i]) < pivot);
        do --j;
        while (key(items[j]) > pivot);
        if (i >= j) break;
        Record* t = items[i];
        items[i] = items[j];
        items[j] = t;
    }
    QuickSortPtrsByAxis(items, lo, i - 1, axis);
    QuickSortPtrsByAxis(items, j + 1, hi, axis);
}

}  // namespace engine
