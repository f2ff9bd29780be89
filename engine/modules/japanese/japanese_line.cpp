/*
 * Takes one text line from measured boxes to finished character nodes. RecognizeTextLineWith fills
 * a JapaneseLineState from the line's nodes, and the passes that follow share it, each going on
 * from the path and codes the one before left. WriteCharacterNodes is the turning point: it copies
 * the path into the line's child nodes, and the sound-mark, kana-script and word-space steps after
 * it work on those nodes. A correction to the path therefore has to come before it.
 */
#include "modules/japanese/japanese_line.h"

#include <memory>
#include <new>

#include "base/engine_status.h"
#include "modules/japanese/japanese_context_rules.h"
#include "modules/japanese/japanese_line_finish.h"
#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_module.h"
#include "modules/japanese/japanese_profile_split.h"
#include "modules/japanese/japanese_resegment.h"
#include "modules/japanese/japanese_segment.h"

namespace engine::japanese {

// The passes run on the same state one after another, so a change of order can change which codes
// a later pass sees.
void ApplyContextRules(JapaneseLineState* state) {
    if (state == nullptr || state->charCount == 0) return;
    FixCodesByNeighbours(state);
    FixMarksByShape(state);
    JoinDotsToEllipsis(state);
    FixLatinCaseAndDashes(state);
    DropUnseenSoundMarks(state);
    MakeSmallKanaBySize(state);
}

int RecognizeTextLine(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                      uint8_t variant, BITMAPPTR lineImage) {
    return RecognizeTextLineWith(tree, lineNode, rotation, flow, classFlags, variant, lineImage, nullptr, nullptr);
}

int RecognizeTextLineWith(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                          uint8_t variant, BITMAPPTR lineImage, cjk::SegmentClassifier* classifier,
                          CodeListScorer* scorer) {
    if (lineNode == nullptr) return 0;
    std::unique_ptr<JapaneseLineState> owned(new (std::nothrow) JapaneseLineState);
    if (owned == nullptr) return 0;
    JapaneseLineState& state = *owned;
    const int16_t count =
        ClassifyBoxShapes(lineNode, flow, state.boxSizes.data(), state.boxGaps.data(), state.boxShapes.data(),
                          &state.widthStat, &state.heightStat, &state.gapStat);
    if (count < 1 || count > kMaxLineBoxes) return 0;
    state.boxCount = count;
    BoxRect boxes[kMaxLineBoxes];
    int16_t values[kMaxLineBoxes];
    const int n = cjk::CollectLineBoxes(lineNode, count, boxes, values);
    // Sizes, gaps and shapes are matched to the boxes by index, so a differing box count ends the
    // call before recognition starts.
    if (n != count || state.PrepareHypotheses(boxes, values) != kStatusOk) return 0;
    state.lineImage = lineImage;
    state.tree = tree;
    state.lineNode = lineNode;
    // Only the two low bits count: a rotation of 5 is taken as 1.
    state.rotation = rotation & 3;
    state.flow = flow;
    state.classFlags = classFlags;
    state.imageOption = 0;
    state.variant = variant != 0 ? 1 : 0;
    // Set only for the two quarter turns with flow 0; an upside-down or vertical line gets 0.
    state.sidewaysLine = (state.rotation == 1 || state.rotation == 3) && flow == 0 ? 1 : 0;
    state.classifier = classifier;
    state.codeListScorer = scorer;

    ChooseSegmentation(&state);
    RecognizeSegmentationPath(&state);
    ResegmentDoubtfulCharacters(&state);
    ApplyLineRules(&state);
    SplitTouchingByPitch(&state);
    ShiftDoubtfulBoundaries(&state);
    CutDoubtfulPairsInsideBoxes(&state);
    ApplyContextRules(&state);
    WriteCharacterNodes(&state);
    FixSoundMarksByComponents(&state, flow);
    FixKanaScriptByNeighbours(&state, flow);
    JapaneseModule::OutputLineResult(&state.lineImage, tree, lineNode, flow, state.rotation);
    InsertWordSpaces(&state);
    return 1;
}

}  // namespace engine::japanese
