/*
 * Reads one line of text from its boxes to finished character nodes. RecognizeTextLineWith runs
 * the stages on one ChineseLineState: the boxes become hypotheses, a segmentation is chosen and
 * recognised, and the rules correct it, all in that state. WriteCharacterNodes then carries the
 * result over to the children of the line node, and what follows works on those nodes.
 * SplitWideCharacters reads the pieces of a wide node on a second state, which takes its
 * parameters from the first, so the line's own hypotheses stay as they are.
 */
#include "modules/chinese/chinese_line.h"

#include <memory>
#include <new>

#include "base/engine_status.h"
#include "modules/chinese/chinese_context.h"
#include "modules/chinese/chinese_line_output.h"
#include "modules/chinese/chinese_line_rules.h"
#include "modules/chinese/chinese_module.h"
#include "modules/chinese/chinese_segment.h"

namespace engine::chinese {
namespace {

// The parameters of the line a private state for the pieces of a node
// shares with the line's own state.
void CopyLineParameters(const ChineseLineState& from, ChineseLineState* to) {
    to->lineImage = from.lineImage;
    to->tree = from.tree;
    to->lineNode = from.lineNode;
    to->rotation = from.rotation;
    to->flow = from.flow;
    to->classFlags = from.classFlags;
    to->variantA = from.variantA;
    to->variantB = from.variantB;
    to->simplified = from.simplified;
    to->optionC = from.optionC;
    to->classifier = from.classifier;
    to->charSize = from.charSize;
    to->cjkWidth = from.cjkWidth;
    to->cjkHeight = from.cjkHeight;
}

// Recognises the pieces of one node on a state of their own; false when its
// memory cannot be had.
bool ReadPieces(const ChineseLineState& line, const PitchPiece* pieces, int count, ChineseLineState* work) {
    // boxes, values and path hold kMaxPitchPieces entries, so count must not exceed that.
    CopyLineParameters(line, work);
    work->boxCount = static_cast<int16_t>(count);
    BoxRect boxes[kMaxPitchPieces];
    int16_t values[kMaxPitchPieces];
    for (int i = 0; i < count; ++i) {
        boxes[i] = pieces[i].box;
        values[i] = pieces[i].value;
        const int32_t w = pieces[i].box.right - pieces[i].box.left + 1;
        const int32_t h = pieces[i].box.top - pieces[i].box.bottom + 1;
        work->boxSizes[static_cast<size_t>(i)] = {w, h};
        work->boxShapes[static_cast<size_t>(i)] = BoxShapeClass(w, h);
        // Both edges belong to a box, hence the - 1: a right edge at 19 and a left edge at 22
        // leave a gap of 2. The last piece has no gap.
        if (i + 1 < count)
            work->boxGaps[static_cast<size_t>(i)] =
                static_cast<int16_t>(pieces[i + 1].box.left - pieces[i].box.right - 1);
    }
    if (work->PrepareHypotheses(boxes, values) != kStatusOk) return false;
    uint16_t path[kMaxPitchPieces];
    int16_t pathCount = 0;
    const auto size = static_cast<int32_t>(work->charSize);
    // The path found is not used afterwards; the call is made for what it leaves in work->hyp.
    if (ResegmentBoxRange(work, size, path, &pathCount, 0, count - 1, 0) < 0) return false;
    // Every piece stands as a character, also one the lattice merged away.
    for (int i = 0; i < count; ++i) {
        // Only hypotheses still in these two states are read here; the others keep the result they
        // already have.
        const uint16_t s = work->hyp.state(i);
        if (s == cjk::kHypUntouched || s == cjk::kHypBoxSet) {
            RecognizeSegment(work, i, size, 0, true);
            work->hyp.state(i) = cjk::kHypRecognised;
        }
    }
    return true;
}

}  // namespace

void ApplyLineRules(ChineseLineState* state) {
    if (state == nullptr) return;
    // The rules share the state and each may change what the next one finds, so the order of the
    // calls is part of the result.
    SplitBracketPairs(state);
    MeasureCharacterMetrics(state);
    MergeNarrowHalves(state);
    ResegmentOversizeMerges(state);
    MergeStrokeRuns(state);
    MergeSpecks(state);
    MergeNarrowPieces(state);
    MergeComponentPairs(state);
    MergeDashRuns(state);
    MergeToCharacterWidth(state);
    MergeNarrowAlphanumeric(state);
    MergeSquareLine(state);
    RegroupDoubtfulRuns(state);
    SplitHookMisreadings(state);
}

void CheckPhraseContext(ChineseLineState* state) {
    if (state == nullptr || state->charCount < 2) return;
    ContextCheckItem items[kMaxLineBoxes];
    const int count = state->charCount < kMaxLineBoxes ? state->charCount : kMaxLineBoxes;
    for (int i = 0; i < count; ++i) {
        // The items point into the state's own candidate lists, so a runner-up moved to the front
        // takes effect there without copying back.
        cjk::SegmentHypothesis& h = state->hyp.at(state->charPath[static_cast<size_t>(i)]);
        items[i] = {&h.cand, h.box};
    }
    const bool sideways = state->flow == 0 && (state->rotation == 1 || state->rotation == 3);
    CheckPhraseContextItems(items, count, state->simplified ? kContextSetGb : kContextSetBig5, sideways);
}

void WriteCharacterNodes(ChineseLineState* state) {
    if (state == nullptr || state->lineNode == nullptr) return;
    LayoutNode* node = state->lineNode->child;
    // Characters and nodes are paired by position. With five boxes read as three characters the
    // first three nodes are written and the last two released below.
    for (int i = 0; i < state->charCount && node != nullptr; ++i, node = node->next) {
        WriteHypothesisToNode(state->hyp.at(state->charPath[static_cast<size_t>(i)]), node);
    }
    while (node != nullptr) {
        // Read before the release, after which node must not be used.
        LayoutNode* next = node->next;
        LayoutTree::ReleaseChar(state->tree, node);
        node = next;
    }
}

void SplitWideCharacters(ChineseLineState* state) {
    if (state == nullptr || state->lineNode == nullptr) return;
    if (state->rotation != 0 && state->rotation != 2) return;
    // Also needs characters at least 0.6 times as wide as high: at a height of 40 a width of 24
    // goes on, 23 stops.
    if (state->cjkWidth == 0 || 10 * state->cjkWidth < 6 * state->cjkHeight) return;
    if (state->lineImage.header == nullptr) return;
    for (LayoutNode* node = state->lineNode->child; node != nullptr; node = node->next) {
        if (!IsOverWideNode(node->box, state->cjkWidth, state->cjkHeight)) continue;
        PitchPiece pieces[kMaxPitchPieces];
        const int count =
            SplitBoxAtPitch(node->box, state->cjkWidth, state->lineImage, state->flow, pieces, kMaxPitchPieces);
        if (count < 2) continue;
        std::unique_ptr<ChineseLineState> work(new (std::nothrow) ChineseLineState);
        // The node is changed only after its pieces have been read, so a failure here leaves it
        // whole; nodes split earlier stay split.
        if (work == nullptr || !ReadPieces(*state, pieces, count, work.get())) return;
        // The first piece takes over the existing node, the others are inserted after it.
        WriteHypothesisToNode(work->hyp.at(0), node);
        for (int i = 1; i < count; ++i) {
            LayoutNode* piece =
                LayoutTree::InsertChar(state->tree, state->lineNode, node, node->next, pieces[i].box, 0);
            if (piece == nullptr) return;
            piece->cand = {};
            WriteHypothesisToNode(work->hyp.at(i), piece);
            // Moves on so that the next piece goes behind this one and the outer loop does not
            // test the new nodes again.
            node = piece;
        }
    }
}

int InsertWordSpaces(ChineseLineState* state) {
    if (state == nullptr) return 0;
    return InsertWordSpacesInLine(state->tree, state->lineNode, state->simplified != 0);
}

bool IsAsciiLetter(uint16_t code) {
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

int RecognizeTextLine(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                      bool variantA, BITMAPPTR lineImage, bool variantB, bool simplified, bool optionC) {
    return RecognizeTextLineWith(tree, lineNode, rotation, flow, classFlags, variantA, lineImage, variantB, simplified,
                                 optionC, nullptr);
}

int RecognizeTextLineWith(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                          bool variantA, BITMAPPTR lineImage, bool variantB, bool simplified, bool optionC,
                          cjk::SegmentClassifier* classifier) {
    if (lineNode == nullptr) return 0;
    std::unique_ptr<ChineseLineState> owned(new (std::nothrow) ChineseLineState);
    if (owned == nullptr) return 0;
    ChineseLineState& state = *owned;
    const int16_t count =
        ClassifyBoxShapes(lineNode, flow, state.boxSizes.data(), state.boxGaps.data(), state.boxShapes.data(),
                          &state.widthStat, &state.heightStat, &state.gapStat);
    // The arrays below hold kMaxLineBoxes entries; a longer line is refused, not cut.
    if (count < 1 || count > kMaxLineBoxes) return 0;
    state.boxCount = count;
    BoxRect boxes[kMaxLineBoxes];
    int16_t values[kMaxLineBoxes];
    cjk::CollectLineBoxes(lineNode, count, boxes, values);
    if (state.PrepareHypotheses(boxes, values) != kStatusOk) return 0;
    // The stages take these from the state, so they are set before ChooseSegmentation.
    state.lineImage = lineImage;
    state.tree = tree;
    state.lineNode = lineNode;
    state.rotation = rotation;
    state.flow = flow;
    state.classFlags = classFlags;
    state.variantB = variantB ? 1 : 0;
    state.simplified = simplified ? 1 : 0;
    state.optionC = optionC ? 1 : 0;
    state.variantA = variantA ? 1 : 0;
    state.classifier = classifier;

    ChooseSegmentation(&state);
    RecognizeSegmentationPath(&state);
    ResegmentDoubtfulCharacters(&state);
    ApplyLineRules(&state);
    // Comes before the phrase check, which then compares pairs of corrected codes.
    FixCharactersByContext(&state);
    if (!state.simplified) CheckPhraseContext(&state);
    WriteCharacterNodes(&state);
    // Must follow WriteCharacterNodes, whose pairing by position would go wrong with inserted
    // nodes.
    SplitWideCharacters(&state);
    ChineseModule::OutputLineResult(&state.lineImage, tree, lineNode, state.simplified, flow, rotation);
    InsertWordSpaces(&state);
    return 1;
}

}  // namespace engine::chinese
