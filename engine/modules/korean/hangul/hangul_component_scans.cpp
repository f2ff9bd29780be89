#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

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

}  // namespace engine::korean::hangul
