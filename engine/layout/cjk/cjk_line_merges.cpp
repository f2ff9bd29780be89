#include "layout/cjk/cjk_lines.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

// The line merges and splits of the line phases and the ink split of wide
// characters keep their places in the sequence; until they are built each
// reports no change and leaves the lines as they are.
namespace engine::cjk {

// The size-guided merge sizes every line first (the character size the
// grouping and layout stages read); the merge itself is not built yet.
int MergeLinesBySize(LayoutTree*, LayoutNode* group, int32_t, int32_t, int32_t, int32_t) {
    for (LayoutNode* line = group ? group->child : nullptr; line; line = line->next)
        SetNodeCharSize(line, static_cast<uint16_t>(CalcLineCharSize(line)));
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
