// The Arabic line driver: the stages over one line's node tree, run as a
// table of steps. A step that fails ends the line; the caller destroys the
// tree.
//
// Letter parts are recognised against the module's prototype sets, the
// closing passes settle separators, scripts, split and joined letters and
// ligatures, and every part leaves with its nominal letter's code.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "modules/arabic/arabic_module.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"

namespace engine::arabic {
namespace {

using modules::line_support::FirstLine;

struct Step {
    const char* name;
    bool (*run)(ArabicLine& s);
};

bool Idle(ArabicLine&) {
    return true;
}

// The ten closing passes, with the ligature recognition between the sixth
// and the seventh, the marks deciding among letters of one body before the
// joined marks are looked for, and weak wide parts cut again first.
bool ClosingPasses(ArabicLine& s) {
    ArabicModule::PruneSeparators(s.tree, s.line, s.ascenderHeight);
    if (!ArabicModule::RecutWeakParts(*s.context, s.tree, s.line, s.tallHeight, s.penWidth, s.options)) return false;
    ArabicModule::UniteEnclosedStrokes(s.tree, s.line);
    ArabicModule::RereadLostJoins(*s.context, s.line, s.penWidth, s.options);
    ArabicModule::HarmoniseWordScript(s.line);
    ArabicModule::JoinLoneAlef(s.tree, s.line);
    ArabicModule::FixPunctuationByPosition(s.line, s.penWidth);
    ArabicModule::MergeTwoPartLetters(s.tree, s.line, s.labels, s.penWidth, s.markHeight);
    ArabicModule::SettleByMarks(s.line, s.markWidth, s.markHeight, s.tallHeight);
    ArabicModule::RecoverJoinedMarks(s.line, *s.labels, s.penWidth, s.tallHeight, s.markWidth, s.markHeight);
    ArabicModule::PromoteByStructure(s.line, s.penWidth, s.tallHeight, s.markWidth, s.markHeight);
    ArabicModule::SettleDotlessAin(s.line);
    ArabicModule::SettleNarrowSad(s.line, s.tallHeight);
    ArabicModule::SettleShallowQaf(s.line, s.tallHeight);
    ArabicModule::UniteThreeTeeth(s.tree, s.line, s.labels, s.tallHeight);
    ArabicModule::UniteDotlessTeeth(s.tree, s.line, s.labels);
    ArabicModule::SettleLoopedReh(s.line, *s.labels);
    ArabicModule::SettleLowHeh(s.line, *s.labels, s.tallHeight);
    ArabicModule::SettleTallReh(s.line, s.tallHeight);
    ArabicModule::UniteBrokenLamAlef(s.tree, s.line);
    if (!ArabicModule::RecognizeLigatures(*s.context, s.line)) return false;
    if (!ArabicModule::SplitCompositeParts(s.tree, s.line, *s.labels, s.tallHeight)) return false;
    ArabicModule::ResolveYehRehLigature(s.line);
    if (!ArabicModule::DecomposeLigatures(s.tree, s.line)) return false;
    ArabicModule::MapToBaseLetters(s.line);
    return true;
}

bool HasChildren(const ArabicLine& s) {
    return s.line != nullptr && s.line->firstChild != nullptr;
}

constexpr Step kSteps[] = {
    // 1-5: the node store, components, specks, the line ordered by left edge.
    {"node store", [](ArabicLine& s) { return LayoutTree::Create(s.tree, 100, 50); }},
    {"label image", Idle},  // made by the driver before the steps
    {"components", [](ArabicLine& s) { return modules::ExtractComponents(s.tree, s.labels, s.image); }},
    {"specks",
     [](ArabicLine& s) {
         modules::LangModule::DropTinyComponents(s.tree);
         return true;
     }},
    {"line ordered",
     [](ArabicLine& s) {
         s.line = FirstLine(s.tree);
         if (!HasChildren(s)) return false;
         s.line->left = s.line->bottom = 0x7fff;
         modules::LangModule::SortLineChars(s.tree, s.line);
         return true;
     }},
    // 6: a line broken into too many pieces is mended in the caller's image
    // and taken apart again.
    {"fragmented line",
     [](ArabicLine& s) {
         if (modules::CheckFragmentation(s.line) == 0) return true;
         s.line = modules::FillPinholesAndExtract(s.tree, s.labels, s.line, s.image);
         return s.line != nullptr;
     }},
    // 7: a crowded line loses its specks of at most 4 x 4.
    {"crowd pruned",
     [](ArabicLine& s) {
         int count = 0;
         modules::LangModule::DropSpecks(s.tree, s.line, &count);
         return true;
     }},
    // 8-13: the geometry of the connected line.
    {"marks and bodies",
     [](ArabicLine& s) {
         ArabicModule::SeparateMarks(s.line);
         return true;
     }},
    {"contours and pen width",
     [](ArabicLine& s) { return ArabicModule::TraceContours(s.line, *s.labels, &s.penWidth); }},
    {"baseline", [](ArabicLine& s) { return ArabicModule::EstimateBaseline(s.line, *s.labels, s.penWidth); }},
    {"peak heights",
     [](ArabicLine& s) {
         return ArabicModule::MeasurePeakHeights(s.line, s.penWidth, s.width, &s.ascenderHeight, &s.toothHeight);
     }},
    {"cuts at baseline joins",
     [](ArabicLine& s) { return ArabicModule::CutAtBaselineJoins(s.tree, s.line, s.labels, s.penWidth); }},
    {"separators", [](ArabicLine& s) { return ArabicModule::InsertSeparators(s.tree, s.line); }},
    // 14-18: letter parts, the mark size, the marks in place, the parts'
    // measures and the tall height.
    {"letter parts",
     [](ArabicLine& s) {
         return ArabicModule::SegmentLetterParts(s.tree, s.line, *s.labels, s.penWidth, s.ascenderHeight,
                                                 s.toothHeight);
     }},
    {"mark size",
     [](ArabicLine& s) {
         ArabicModule::EstimateMarkSize(s.line, s.penWidth, &s.markWidth, &s.markHeight);
         s.markSize = (s.markWidth + s.markHeight + 1) / 2;
         return true;
     }},
    {"marks ordered",
     [](ArabicLine& s) {
         ArabicModule::OrderMarks(s.line);
         return true;
     }},
    {"letter part measures",
     [](ArabicLine& s) {
         ArabicModule::MeasureLetterParts(s.line, *s.labels, s.penWidth, s.ascenderHeight);
         return true;
     }},
    {"tall height",
     [](ArabicLine& s) {
         s.tallHeight = ArabicModule::EstimateTallHeight(s.line, s.ascenderHeight, s.markHeight);
         return true;
     }},
    // 19-26: marks attached to the parts, part merging and images.
    {"marks attached",
     [](ArabicLine& s) {
         ArabicModule::AttachMarks(s.tree, s.line, s.penWidth, s.markSize, s.markRules.pairedDotBeyondTooth,
                                   s.markRules.pairedDotsUnderJoin);
         return true;
     }},
    {"attached marks checked",
     [](ArabicLine& s) {
         return ArabicModule::CheckAttachedMarks(s.tree, s.line, s.penWidth, s.tallHeight, s.markSize, s.markRules);
     }},
    {"overhangs split",
     [](ArabicLine& s) { return ArabicModule::SplitOverhangs(s.tree, s.line, *s.labels, s.markWidth); }},
    {"marks grouped",
     [](ArabicLine& s) {
         ArabicModule::GroupMarks(s.line);
         return true;
     }},
    {"small parts merged",
     [](ArabicLine& s) {
         ArabicModule::MergeSmallParts(s.tree, s.line, *s.labels, s.penWidth);
         return true;
     }},
    {"narrow parts merged",
     [](ArabicLine& s) {
         ArabicModule::MergeNarrowParts(s.tree, s.line, *s.labels, s.penWidth, s.markWidth, s.markHeight);
         return true;
     }},
    {"part images", [](ArabicLine& s) { return ArabicModule::BuildPartImages(s.line, *s.labels); }},
    {"attached marks dropped", [](ArabicLine& s) { return ArabicModule::DropAttachedMarks(s.line); }},
    // 27-29: recognition and the closing passes.
    {"typical glyph size",
     [](ArabicLine& s) {
         modules::MeasureGlyphSizes(s.line, &s.typicalWidth, &s.typicalHeight);
         return true;
     }},
    {"letter recognition",
     [](ArabicLine& s) {
         return ArabicModule::RecognizeAllComponents(*s.context, s.line, s.typicalWidth, s.typicalHeight, s.options);
     }},
    {"closing passes", ClosingPasses},
    {"done", Idle},
};
static_assert(std::size(kSteps) == 30);

// The first step of the recognition.
constexpr size_t kRecognitionStep = 27;
static_assert(kRecognitionStep < std::size(kSteps));

}  // namespace

bool ArabicModule::RecognizeLineImpl(ArabicLine& state, bool partsOnly) {
    if (state.tree == nullptr || state.width <= 0 || state.height <= 0) return false;
    if (state.tree->layout == nullptr) UseArabicNodes(state.tree);
    // The label image, reused by the retry of a fragmented line.
    std::vector<uint16_t> store(static_cast<size_t>(state.width) * state.height, 0);
    LabelImage labels{store.data(), state.width, state.height, 0};
    state.labels = &labels;
    const size_t end = partsOnly ? kRecognitionStep : std::size(kSteps);
    for (size_t i = 0; i < end; ++i)
        if (!kSteps[i].run(state)) {
            state.labels = nullptr;
            return false;
        }
    state.labels = nullptr;
    return true;
}

}  // namespace engine::arabic
