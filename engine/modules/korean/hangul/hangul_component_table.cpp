/*
 * Keeps the component checks in one constant array and hands out a pointer to its first entry. An
 * entry is found by position alone, so moving a line changes which check an index selects. The
 * pointer carries no length; the bound for an index is kHangulCheckCount.
 */
#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

const ComponentCheckFn* HangulCheckTable() {
    // More entries than kHangulCheckCount do not compile, but fewer do, and the remaining slots
    // become null pointers. The count and the list therefore have to change together.
    static constexpr ComponentCheckFn kTable[kHangulCheckCount] = {
        Check40ByRisingEdge,      // Check40ByRisingEdge
        Check40ByStackedRuns,     // Check40ByStackedRuns
        Check40ByHangingStrokes,  // Check40ByHangingStrokes
        Check42ByWideningRun,     // Check42ByWideningRun
        Check42ByLowerBarStart,   // Check42ByLowerBarStart
        Check42ByBarCount,        // Check42ByBarCount
        Check42ByStemCrossings,   // Check42ByStemCrossings
        Check43ByBarPair,         // Check43ByBarPair
        CheckStemWithOneBar,      // CheckStemWithOneBar
        Check44ByColumnRuns,      // Check44ByColumnRuns
        Check44ByBarCount,        // Check44ByBarCount
        Check44ByBridge,          // Check44ByBridge
        Check44ByNotch,           // Check44ByNotch
        Check44BySlant,           // Check44BySlant
        Check45ByBars,            // Check45ByBars
        Check48ByRiseCount,       // Check48ByRiseCount
        Check48ByLeftEdgeJump,    // Check48ByLeftEdgeJump
        Check48ByLowerJumpRow,    // Check48ByLowerJumpRow
        Check49ByJumpRow,         // Check49ByJumpRow
        Check50ByRunTops,         // Check50ByRunTops
        Check50ByLowerColumns,    // Check50ByLowerColumns
        Check51ByStackedEnds,     // Check51ByStackedEnds
        Check51ByBarCount,        // Check51ByBarCount
        Check51ByBarStarts,       // Check51ByBarStarts
        Check51ByBarDistance,     // Check51ByBarDistance
        Check53ByTopRow,          // Check53ByTopRow
        Check54ByBarStarts,       // Check54ByBarStarts
        Check54ByHeavyRows,       // Check54ByHeavyRows
        Check54ByLowBar,          // Check54ByLowBar
        Check55ByColumnGroups,    // Check55ByColumnGroups
        Check55ByValley,          // Check55ByValley
        Check56ByColumnPair,      // Check56ByColumnPair
    };
    // Static storage keeps the array alive after the return, so the caller may hold the pointer
    // and must not free it.
    return kTable;
}

}  // namespace engine::korean::hangul
