#include "layout/cjk/cjk_lines.h"

// The line merges and splits of the line phases and the ink split of wide
// characters keep their places in the sequence; until they are built each
// reports no change and leaves the tree as it is.
namespace engine::cjk {

int MergeLinesBySize(LayoutTree*, LayoutNode*, int32_t, int32_t, int32_t, int32_t) {
    return 0;
}
int MergeIntoWiderLines(LayoutTree*, LayoutNode*) {
    return 0;
}
int MergeAlongFittedCentres(LayoutTree*, LayoutNode*) {
    return 0;
}
int MergeHostedLines(LayoutTree*, LayoutNode*) {
    return 0;
}
int MergeShortLinePairs(LayoutTree*, LayoutNode*) {
    return 0;
}
int JoinSideBySideLines(LayoutTree*, LayoutNode*) {
    return 0;
}
int MergeTextLinesCJK(LayoutTree*, int16_t, int16_t, const BITMAPPTR&) {
    return 0;
}
int SplitGapCrossingLines(LayoutTree*, LayoutNode*) {
    return 0;
}
int SplitStackedLinesAtMargins(LayoutTree*, LayoutNode*, int32_t, int32_t) {
    return 0;
}
int SplitLinesAtColumnGaps(LayoutTree*, LayoutNode*, int32_t, int32_t) {
    return 0;
}
int MergeEnclosedLines(LayoutTree*, LayoutNode*) {
    return 0;
}
int SplitWideCharsByInk(LayoutTree*, const BITMAPPTR&) {
    return 0;
}

}  // namespace engine::cjk
