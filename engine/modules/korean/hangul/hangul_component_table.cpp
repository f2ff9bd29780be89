#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

namespace {

// A check whose measurement is not built yet: it leaves the result alone, as
// every check does when it reaches no decision.
void NotBuiltYet(const ComponentCheckArgs& /*a*/) {}

}  // namespace

void Check44BySlant(const ComponentCheckArgs& a) {
    const int T = a.T();
    const int i = a.position;
    const bool measured = T == 21 || (T == 32 && i == 3) || (T == 33 && i == 3) || (T == 42 && i == 4) ||
                          ((T == 22 || T == 31 || T == 32 || T == 33 || T == 42) && i == 1);
    // Without a measure for the layout and position the check reads the
    // component as 44. The slant measures themselves are not built yet; they
    // leave the result as it stands.
    if (!measured) a.Write(44);
}

const ComponentCheckFn* HangulCheckTable() {
    static constexpr ComponentCheckFn kTable[kHangulCheckCount] = {
        Check40ByRisingEdge,      // Check40ByRisingEdge
        Check40ByStackedRuns,     // Check40ByStackedRuns
        Check40ByHangingStrokes,  // Check40ByHangingStrokes
        Check42ByWideningRun,     // Check42ByWideningRun
        Check42ByLowerBarStart,   // Check42ByLowerBarStart
        Check42ByBarCount,        // Check42ByBarCount
        Check42ByStemCrossings,   // Check42ByStemCrossings
        Check43ByBarPair,         // Check43ByBarPair
        NotBuiltYet,              // CheckStemWithOneBar
        Check44ByColumnRuns,      // Check44ByColumnRuns
        Check44ByBarCount,        // Check44ByBarCount
        NotBuiltYet,              // Check44ByBridge
        Check44ByNotch,           // Check44ByNotch
        Check44BySlant,           // Check44BySlant
        NotBuiltYet,              // Check45ByBars
        NotBuiltYet,              // Check48ByRiseCount
        NotBuiltYet,              // Check48ByLeftEdgeJump
        NotBuiltYet,              // Check48ByLowerJumpRow
        NotBuiltYet,              // Check49ByJumpRow
        Check50ByRunTops,         // Check50ByRunTops
        Check50ByLowerColumns,    // Check50ByLowerColumns
        NotBuiltYet,              // Check51ByStackedEnds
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
    return kTable;
}

}  // namespace engine::korean::hangul
