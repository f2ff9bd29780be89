#include "modules/japanese/japanese_line_rules.h"

#include <cstdlib>
#include <cstring>

namespace engine::japanese {

namespace {

// For measuring what the rules do: with SKL_JAPANESE_LINE_RULES=off in the
// environment no line rule runs (the line bench compares the two).
bool JapaneseLineRulesSwitchedOff() {
    static const bool off = [] {
        const char* value = std::getenv("SKL_JAPANESE_LINE_RULES");
        return value != nullptr && std::strcmp(value, "off") == 0;
    }();
    return off;
}

}  // namespace

void ApplyLineRules(JapaneseLineState* state) {
    if (state == nullptr || JapaneseLineRulesSwitchedOff()) return;
    ResegmentAddressLatinRun(state);
    PairParentheses(state);
    EstimateCharClassSizes(state);
    ResegmentWideSidewaysSegments(state);
    SplitTwoBoxKanjiIntoLatin(state);
    MergeThreePieces(state);
    ComposePairs(state);
    MergeSmallFragments(state);
    MergeNarrowPieces(state);
    SplitWideNumeralsSideways(state);
    ShiftSegmentBoundaries(state);
    ReadDigitsAfterMark(state);
    MergeFinalPairSideways(state);
    ReadSidewaysNumerals(state);
    FixDashesSideways(state);
    MergeDashPieces(state);
    MergeToKanjiWidth(state);
    MergeHalfWidthPieces(state);
    AttachSoundMarks(state);
    ResplitByKanjiWidth(state);
    MergeNarrowSymbolRuns(state);
}

}  // namespace engine::japanese
