#include "modules/japanese/japanese_line_rules.h"

namespace engine::japanese {

void ApplyLineRules(JapaneseLineState* state) {
    if (state == nullptr) return;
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

// Not built yet: each leaves the line as it is.
void ResegmentAddressLatinRun(JapaneseLineState* /*state*/) {}
void ResegmentWideSidewaysSegments(JapaneseLineState* /*state*/) {}
void SplitTwoBoxKanjiIntoLatin(JapaneseLineState* /*state*/) {}
void SplitWideNumeralsSideways(JapaneseLineState* /*state*/) {}
void ReadDigitsAfterMark(JapaneseLineState* /*state*/) {}
void ReadSidewaysNumerals(JapaneseLineState* /*state*/) {}
void FixDashesSideways(JapaneseLineState* /*state*/) {}
void MergeToKanjiWidth(JapaneseLineState* /*state*/) {}
void AttachSoundMarks(JapaneseLineState* /*state*/) {}
void ResplitByKanjiWidth(JapaneseLineState* /*state*/) {}
void MergeNarrowSymbolRuns(JapaneseLineState* /*state*/) {}

}  // namespace engine::japanese
