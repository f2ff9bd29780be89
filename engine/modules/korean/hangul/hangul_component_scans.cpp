/*
 * Small scans over ink profiles and pixel rows that hand their results back through pointers.
 * Several add to or compare with what the caller stored there, so counters and extremes must be
 * set beforehand; a search that finds nothing leaves its output as it was. The helpers share no
 * state with one another.
 */
#include <algorithm>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

// A light row or a sharp drop only arms gap; the next heavy row counts the group. With threshold 6
// and rows 12, 9, 10, the drop of 3 reaches 9 / 3, so the 10 opens group two.
void CountStrokeGroups(InkArray rowInk, int first, int end, int threshold, int* groups, int mode, int* extra) {
    bool gap = false;
    for (int r = first; r < end; ++r) {
        const int v = rowInk.At(r);
        if (v < threshold) {
            gap = true;
        } else if (gap) {
            ++*groups;
            gap = false;
        } else if (*groups == 0) {
            *groups = 1;
            gap = false;
        } else if (r >= 1 && rowInk.At(r - 1) - v >= v / 3) {
            gap = true;  // a drop of a third: the next heavy row starts a new group
        } else {
            gap = false;
            if (mode == 1) ++*extra;
        }
    }
}

void CountRisingEdges(InkArray profile, int first, int end, int threshold, int skip, int* count) {
    for (int a = first; a < end; ++a) {
        if (a > 0 && profile.At(a) >= threshold && profile.At(a - 1) < threshold) {
            ++*count;
            // Together with the loop's own step this moves on by skip + 1: an edge at 5 with skip
            // 2 resumes at 8.
            a += skip;
        }
    }
}

void FindRunStart(const PixelView& image, int W, int first, int end, int row, int* column, int mode) {
    (void)W;  // the view carries the width
    for (int x = first; x < end; ++x) {
        if (PixelAtOffset(image, row, x) == 1 && PixelAtOffset(image, row, x + 1) == 1 &&
            (mode == 1 || PixelAtOffset(image, row, x + 2) == 1)) {
            *column = x;
            return;
        }
    }
}

int ProfileMaximum(InkArray profile, int first, int end) {
    // Starting from 0 makes an empty range yield 0.
    int m = 0;
    for (int i = first; i < end; ++i) m = std::max(m, profile.At(i));
    return m;
}

// The caller seeds *extreme with the value to beat; ties keep the earliest index.
void ProfileArgMaximum(InkArray profile, int first, int end, int* extreme, int* index) {
    for (int i = first; i < end; ++i) {
        if (profile.At(i) > *extreme) {
            *extreme = profile.At(i);
            *index = i;
        }
    }
}

void ProfileArgMinimum(InkArray profile, int first, int end, int* extreme, int* index) {
    for (int i = first; i < end; ++i) {
        if (profile.At(i) < *extreme) {
            *extreme = profile.At(i);
            *index = i;
        }
    }
}

void RecordNthValue(int* counter, int* first, int* second, int* third, int* value, int step) {
    ++*counter;
    if (*counter == 1) *first = *value;
    if (*counter == 2) *second = *value;
    if (*counter == 3) *third = *value;
    *value += step;
}

void RecordFirstValue(int* counter, int* cell, int* value, int step) {
    if (++*counter == 1) *cell = *value;
    *value += step;
}

void AdvanceCounter(int* counter, int* sum, int step) {
    ++*counter;
    *sum += step;
}

void AddAndClear(int* sum, int value, int* second) {
    *sum += value + *second;
    *second = 0;
}

int PickNextOrSecondNext(InkArray profile, int index) {
    // A tie goes to the farther index.
    return profile.At(index + 2) >= profile.At(index + 1) ? index + 2 : index + 1;
}

void MarkSecondCall(int* counter, int32_t* result) {
    if (++*counter >= 2) *result = 49;
}

// Here last is included, unlike end in the scans above.
void FindFirstAbove(InkArray profile, int first, int last, int threshold, int* cell) {
    for (int i = first; i <= last; ++i) {
        if (profile.At(i) > threshold) {
            *cell = i;
            return;
        }
    }
}

}  // namespace engine::korean::hangul
