// The second English line pipeline: the order of the stages over one line's
// node tree, numeric mode's early end, and the module's own early stages
// (low specks, the grouping of a number's broken strokes).
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "modules/common/ligatures.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {
namespace {

using modules::LabelImage;
using modules::LangModule;
using modules::line_support::EndsOnMemoryShortage;
using modules::line_support::FirstLine;
using modules::line_support::Height;
using modules::line_support::Width;

// A speck this close to the image's bottom row (or closer) is dirt below
// the line.
constexpr int kLowSpeckRow = 5;
// Following parts a numeral may take in.
constexpr int kMaxNumericJoins = 2;

// W and H of the line into the pipeline's values and the context.
bool Measure(LineContext& context, const CharNode* line, int* W, int* H) {
    uint16_t w = static_cast<uint16_t>(*W), h = static_cast<uint16_t>(*H);
    const bool wide = modules::MeasureGlyphSizes(line, &w, &h);
    *W = w, *H = h;
    context.glyphWidth = w, context.glyphHeight = h;
    return wide;
}

void SetRepairWidth(LineContext& context, int* W, int H) {
    *W = std::max(*W, 2 * H / 3);
    context.glyphWidth = *W, context.glyphHeight = H;
}

}  // namespace

bool SecondEnglishModule::RecognizeLineImpl(LineContext& context, BITMAPPTR image, LayoutTree* tree,
                                            uint8_t classFlags) {
    // The recognition calls set the module; a caller that did not gets the
    // module-wide state.
    if (context.module == nullptr) context.module = &State();
    context.tree = tree;
    context.image = image;
    context.classFlags = classFlags;
    const bool numeric = (classFlags & kNumericFlag) != 0;
    const uint8_t* categories = State().categories;

    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height)) return false;
    if (!LayoutTree::Create(tree, 100, 50)) return false;
    CharNode* line = nullptr;
    int W = 0, H = 0;
    bool slanted = false;
    {
        // The largest buffer of the line, released once the node bitmaps
        // are cut.
        std::vector<uint16_t> labelStore(static_cast<size_t>(width) * height, 0);
        LabelImage labels{labelStore.data(), width, height, 0};
        line = modules::ExtractSortedLine(tree, &labels, image, true);
        if (line == nullptr) return false;

        const int fragmented = modules::CheckFragmentation(line);
        if (fragmented == 2) return false;
        if (fragmented == 1) {
            line = modules::FillPinholesAndExtract(tree, &labels, line, image);
            if (line == nullptr) return false;
        }
        context.line = line;

        int componentCount = 0;
        DropSpeckComponents(tree, line, &componentCount);
        Measure(context, line, &W, &H);
        EndsOnMemoryShortage([&] { LangModule::RemoveStrayBands(context, H >> 2); });
        if (numeric) {
            Measure(context, line, &W, &H);
            GroupNumericParts(line, tree, labels.labels, width, height, W, H);
            slanted = false;
        } else {
            slanted = LangModule::IsLineSlanted(context, labels.labels, width, height) != 0;
            Measure(context, line, &W, &H);
        }
        context.slant = slanted;
        GroupComponentParts(context, slanted, labels.labels, componentCount);
        EndsOnMemoryShortage([&] { LangModule::RemoveStrayBands(context, H >> 4); });
        if (line->firstChild == nullptr) return false;
        if (!LangModule::BuildNodeBitmaps(line, labels.labels, width, height)) return false;
    }

    const bool wideGlyphs = Measure(context, line, &W, &H);
    RecognizeAllComponents(context, line, tree, W, H, classFlags);
    if (numeric) {
        // Numbers end with their first reading: no spaces, no repairs, no
        // words.
        State().MapClassesToCodes(line);
        return line->firstChild != nullptr;
    }

    modules::ReadLigatures(context, classFlags);
    slanted = MeasureSlant(line);
    context.slant = slanted;
    if (!InsertWordSpaces(line, tree, W, slanted)) return false;
    if (!EstimateLineMetrics(context, line, false, true, slanted)) return false;

    SetRepairWidth(context, &W, H);
    SplitTouchingGlyphs(context, tree, slanted, classFlags, wideGlyphs);
    Measure(context, line, &W, &H);
    SetRepairWidth(context, &W, H);
    MergeBrokenGlyphsPass(context, line, tree, W, H, slanted, image, classFlags);
    if (!EstimateLineMetrics(context, line, true, true, slanted)) return false;

    ApplyShapeRules(context, tree, line, categories, H, W, slanted);
    MergeGlyphsByWordCheck(context, line, tree, W, H, slanted, image, classFlags);
    if (SplitGlyphsByWordCheck(context, line, tree, W, H, slanted, classFlags, categories) &&
        !EstimateLineMetrics(context, line, true, true, slanted))
        return false;

    RescoreMergedGlyphs(context, line, W, H, classFlags, slanted);
    ApplyShapeRules(context, tree, line, categories, H, W, slanted);
    ApplyShapeRules(context, tree, line, categories, H, W, slanted);
    TidySpaces(tree, line, H);

    CorrectWordsByDictionary(line, tree, context, slanted);
    NormalizeWordCase(line, tree, slanted);
    // From here on the glyphs hold their codes.
    State().MapClassesToCodes(line);

    line = FirstLine(tree);
    if (line == nullptr || line->firstChild == nullptr) return false;
    ApplyContextRules(line, tree);
    return true;
}

void SecondEnglishModule::DropSpeckComponents(LayoutTree* tree, CharNode* line, int* componentCount) {
    if (line == nullptr) return;
    LangModule::DropSpecks(tree, line, componentCount);
    uint16_t W = 0, H = 0;
    modules::MeasureGlyphSizes(line, &W, &H);
    for (CharNode* c = line->firstChild; c != nullptr;) {
        CharNode* next = c->next;
        if (3 * Height(c) < H && c->bottom <= kLowSpeckRow) LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
}

void SecondEnglishModule::GroupNumericParts(CharNode* line, LayoutTree* tree, uint16_t* labels, int imageWidth,
                                            int imageHeight, int W, int H) {
    if (line == nullptr) return;
    // Dust, and thin strokes standing apart from everything on their right.
    for (CharNode* c = line->firstChild; c != nullptr;) {
        CharNode* next = c->next;
        const bool tiny = 5 * Height(c) < H && 5 * Width(c) < W;
        const bool isolated = 3 * Width(c) < W && (next == nullptr || next->left - c->right > W);
        if (tiny || isolated) LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
    // A numeral broken into a part and one or two thin strokes after it
    // becomes one glyph again. The strokes of a broken numeral nearly touch
    // their part; a "1" or ")" after a digit stands a glyph's spacing away
    // and is a glyph of its own (joined, "712" read "74").
    const int lineHeight = Height(line);
    for (CharNode* s = line->firstChild; s != nullptr; s = s->next) {
        for (int joins = 0; joins < kMaxNumericJoins; ++joins) {
            CharNode* p = s->next;
            if (p == nullptr) break;
            const bool narrowUnion = std::max(s->right, p->right) - std::min(s->left, p->left) < H;
            const bool lowStart = joins > 0 || Height(s) < H;
            const bool thin = Width(p) < W;
            const bool partShape = (Height(p) < H && 4 * Height(p) < 3 * lineHeight) || 2 * Width(p) < Height(p);
            const bool near = p->left - s->right <= 1 + H / 16;
            if (!(narrowUnion && lowStart && thin && partShape && near)) break;
            modules::JoinComponentInto(tree, labels, imageWidth, imageHeight, s, p);
        }
    }
}

}  // namespace engine::english2
