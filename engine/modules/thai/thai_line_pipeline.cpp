// The Thai line pipeline: the order of the stages over one line's node tree,
// run as a table of steps, and the line's fragmentation test.
//
// The structure and script passes, the second split, the SARA AM and
// address passes of the pipeline have their places in the table but change
// nothing yet; of the merging and context passes only the SARA AE halves,
// the leading vowels (and their stems read as Latin strokes), SARA A, SARA
// AM and the Thai letters inside Thai words are built; the vowel passes and
// the Thai letters inside Thai words run again after the second prototype
// set.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/thai/thai_classes.h"
#include "modules/thai/thai_module.h"

namespace engine::thai {
namespace {

int ChildCount(const CharNode* line) {
    int n = 0;
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) ++n;
    return n;
}

// The typical width raised to two thirds of the height before the stages
// that cut or unite glyphs.
void RaiseWidth(ThaiLine& s) {
    s.width = static_cast<uint16_t>(std::max<int>(s.width, 2 * s.height / 3));
}

void Measure(ThaiLine& s) {
    ThaiModule::EstimateGlyphSize(s.line, &s.width, &s.height);
    s.context->glyphWidth = s.width, s.context->glyphHeight = s.height;
}

// A stage: false ends the line (it yields nothing).
struct Step {
    const char* name;
    bool (*run)(ThaiLine& s);
};

bool Idle(ThaiLine&) {
    return true;
}

constexpr Step kSteps[] = {
    // Components, the fragmented line, specks and flat strokes.
    {"count and drop specks",
     [](ThaiLine& s) {
         ThaiModule::CountAndDropSpecks(s.tree, s.line, &s.nodeCount);
         return true;
     }},
    {"glyph size", [](ThaiLine& s) { return Measure(s), true; }},
    {"line noise, first pass",
     [](ThaiLine& s) {
         ThaiModule::RemoveLineNoise(s.tree, s.line, 0, s.height);
         return s.line->firstChild != nullptr;
     }},
    {"slant of the components",
     [](ThaiLine& s) {
         s.slanted =
             modules::LangModule::IsLineSlanted(*s.context, s.labels->labels, s.labels->width, s.labels->height) != 0;
         return true;
     }},
    {"glyph size", [](ThaiLine& s) { return Measure(s), true; }},
    {"marks cut from glyphs", [](ThaiLine& s) { return ThaiModule::CutMarksFromGlyphs(s); }},
    {"parts merged, line noise second pass",
     [](ThaiLine& s) {
         ThaiModule::MergeComponentParts(s);
         ThaiModule::RemoveLineNoise(s.tree, s.line, 1, s.height);
         return true;
     }},
    {"node bitmaps",
     [](ThaiLine& s) {
         if (s.line->firstChild == nullptr || !ThaiModule::CutNodeBitmaps(s.line, *s.labels)) return false;
         s.labels = nullptr;  // the label image is not read after this
         return true;
     }},
    {"recognition",
     [](ThaiLine& s) {
         Measure(s);
         return ThaiModule::RecognizeAllComponents(s);
     }},
    {"stroke flag",
     [](ThaiLine& s) {
         s.stroke = ThaiModule::MeasureStrokeContinuity(s.line);
         s.context->slant = s.stroke;
         return true;
     }},
    {"word spaces", [](ThaiLine& s) { return ThaiModule::InsertWordSpaces(s.line, s.tree, s.width, s.stroke); }},
    {"line metrics", [](ThaiLine& s) { return ThaiModule::EstimateLineMetrics(s, false, true); }},
    {"touching glyphs split",
     [](ThaiLine& s) {
         if (!ThaiModule::UniteScratchPieces(s)) return false;
         if (!ThaiModule::UniteCutHalves(s)) return false;
         RaiseWidth(s);
         return ThaiModule::SplitTouchingGlyphs(s);
     }},
    {"broken glyphs merged",
     [](ThaiLine& s) {
         Measure(s);
         RaiseWidth(s);
         return ThaiModule::UniteSaraAeHalves(s);
     }},
    {"line metrics, re-ranked", [](ThaiLine& s) { return ThaiModule::EstimateLineMetrics(s, true, true); }},
    {"context rules",
     [](ThaiLine& s) {
         if (!ThaiModule::ReadLeadingVowelStrokes(s, false)) return false;
         ThaiModule::PreferLeadingVowels(s.line, s.height);
         ThaiModule::PreferSaraA(s.line);
         ThaiModule::ReadRingBodies(s);
         ThaiModule::PreferNikhahit(s.line);
         ThaiModule::PreferThaiLetters(s.line);
         ThaiModule::RereadLatinInThaiWords(s);
         // Halves of SARA AE first read as Latin letters.
         return ThaiModule::UniteSaraAeHalves(s);
     }},
    {"glyph structures", Idle},
    {"wide glyphs split", Idle},
    {"second prototype set",
     [](ThaiLine& s) {
         if (ThaiModule::ReclassifyWithSecondSet(s)) return ThaiModule::EstimateLineMetrics(s, true, false);
         return true;
     }},
    // The second set reads the glyphs of a leaning line anew, the halves of
    // SARA AE among them.
    {"context rules and glyph structures again",
     [](ThaiLine& s) {
         if (s.stroke && !ThaiModule::ReadLeadingVowelStrokes(s, true)) return false;
         ThaiModule::PreferLeadingVowels(s.line, s.height);
         ThaiModule::PreferSaraA(s.line);
         ThaiModule::ReadRingBodies(s);
         ThaiModule::PreferNikhahit(s.line);
         if (s.stroke) {
             // The second set puts Latin look-alikes back inside Thai words.
             ThaiModule::PreferThaiLetters(s.line);
             ThaiModule::RereadLatinInThaiWords(s);
         }
         return ThaiModule::UniteSaraAeHalves(s);
     }},
    {"spaces pruned",
     [](ThaiLine& s) {
         ThaiModule::PruneSpaces(s.tree, s.line, s.height);
         return true;
     }},
    {"SARA AM and addresses", Idle},
    {"a line left", [](ThaiLine& s) { return s.line->firstChild != nullptr; }},
    {"word scripts and word fixes",
     [](ThaiLine& s) {
         ThaiModule::DropStraySigns(s.tree, s.line);
         ThaiModule::ChooseReadingsByWords(s.line);
         ThaiModule::ApplyWordFixes(s.line, s.height, s.stroke);
         return true;
     }},
};

}  // namespace

int ThaiModule::CheckFragmentation(const CharNode* line) {
    const int64_t n = ChildCount(line);
    const int64_t w = line ? static_cast<int16_t>(line->right - line->left + 1) : 0;
    if (n * 14 >= w * 15) return 2;
    if (n < 11) return 0;
    return w * 5 < n * 48 ? 1 : 0;
}

bool ThaiModule::RecognizeLineImpl(LineContext& context, BITMAPPTR image, LayoutTree* tree, int16_t classFlags,
                                   int16_t mode) {
    // The class-kind mask; the mode's language bit matches no Thai class.
    uint16_t mask = static_cast<uint16_t>(classFlags);
    if ((mask & 1) != 0 && mode >= 2 && mode <= 15) mask = static_cast<uint16_t>(mask | (2u << mode));
    if (context.module == nullptr) context.module = const_cast<modules::LangModule*>(&State());
    context.tree = tree;
    context.image = image;
    context.classFlags = static_cast<uint8_t>(mask & 0xFF);
    // The call's own copy of the class kinds.
    const std::vector<uint8_t> kinds(kClassKindTable.begin(), kClassKindTable.end());

    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height)) return false;
    if (!LayoutTree::Create(tree, 100, 50)) return false;
    std::vector<uint16_t> labelStore(static_cast<size_t>(width) * height, 0);
    LabelImage labels{labelStore.data(), width, height, 0};
    CharNode* line = modules::ExtractSortedLine(tree, &labels, image, false);
    if (line == nullptr) return false;
    const int fragmented = CheckFragmentation(line);
    if (fragmented == 2) return false;
    if (fragmented == 1) {
        line = modules::FillPinholesAndExtract(tree, &labels, line, image);
        if (line == nullptr) return false;
    }
    context.line = line;

    ThaiLine state;
    state.context = &context;
    state.tree = tree;
    state.line = line;
    state.image = image;
    state.labels = &labels;
    state.kindMask = mask;
    state.kinds = kinds.data();
    for (const Step& step : kSteps)
        if (!step.run(state)) return false;
    return true;
}

}  // namespace engine::thai
