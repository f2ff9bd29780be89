// Glyph classification of the second English module: the shape word of a
// glyph, the classes the caller's flags and the glyph's shape allow, the
// 62-class recogniser with the template's look-alike tests, and in numeric
// mode the 14-class recogniser whose classes stand for digits and "A"-"D".
#include <algorithm>
#include <cstring>

#include "modules/common/glyph_features.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/module_call_support.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {

using modules::kHintNarrow;
using modules::call_support::MakeSpace;
using modules::call_support::ShapeHint;
using modules::line_support::Height;
using modules::line_support::Width;

namespace {

// Bit in kClassShapeFlags of the classes that stay candidates when a glyph's shape word is
// kHintNarrow.
constexpr uint16_t kNarrowShape = 0x40;

// Reads one node and stores the result in it. Returns the number of candidates, 0 for a node that
// was already a space, and kNotClassified when the reading fails. A failed glyph is itself turned
// into a space, so later stages meet it as a gap and not as an unread glyph.
int16_t RecognizeWithShapeWord(LineContext& context, CharNode* node, uint16_t shapeWord, uint8_t classFlags) {
    if (node->space) {
        MakeSpace(node);
        return 0;
    }
    const int w = Width(node), h = Height(node);
    int16_t found = modules::kNotClassified;
    CandidateList list;
    // GlyphRecord holds 16-bit sizes. A larger box would be cut by the casts and no longer match
    // its bitmap, so it counts as not classified.
    if (w > 0 && h > 0 && w <= 0xFFFF && h <= 0xFFFF) {
        const GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h), shapeWord, node->bitmap};
        found = SecondEnglishModule::ClassifyGlyph(context, glyph, &list, classFlags);
    }
    if (found <= 0) {
        MakeSpace(node);
        return modules::kNotClassified;
    }
    node->candidateCount = list.count;
    // The whole arrays are copied, not just the slots in use, so nothing of an earlier reading
    // survives behind the new candidates.
    std::memcpy(node->classes, list.classes, sizeof node->classes);
    std::memcpy(node->distances, list.distances, sizeof node->distances);
    node->status = 1;
    return found;
}

// A trained set that can classify `classCount` classes.
bool SetUsable(const modules::ClassifierTables& set, int classCount) {
    return set.classCount >= classCount && set.matrix != nullptr && set.bias != nullptr && set.values != nullptr &&
           set.prototypes != nullptr && set.prototypeCount != nullptr && set.prototypeStart != nullptr;
}

}  // namespace

int16_t SecondEnglishModule::RecognizeNode(LineContext& context, CharNode* node, int W, int H, uint8_t classFlags) {
    return RecognizeWithShapeWord(context, node, ShapeHint(Width(node), Height(node), W, H), classFlags);
}

// Reads a bitmap that belongs to no node. The edges are inclusive and top is the larger y: left 10
// and right 19 give a width of 10, bottom 5 and top 24 a height of 20. When it returns false,
// `out` keeps its old content.
bool SecondEnglishModule::RecognizeBitmap(LineContext& context, const uint8_t* bitmap, int left, int top, int right,
                                          int bottom, CandidateList* out, int W, int H, uint8_t classFlags) {
    const int w = right - left + 1, h = top - bottom + 1;
    if (bitmap == nullptr || out == nullptr || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return false;
    const GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h), ShapeHint(w, h, W, H), bitmap};
    CandidateList list;
    if (ClassifyGlyph(context, glyph, &list, classFlags) <= 0) return false;
    *out = list;
    return true;
}

bool SecondEnglishModule::RecognizeAllComponents(LineContext& context, CharNode* line, LayoutTree*, int W, int H,
                                                 uint8_t classFlags) {
    for (CharNode* c = line ? line->firstChild : nullptr; c; c = c->next)
        if (!c->merged) RecognizeNode(context, c, W, H, classFlags);
    // A glyph that could not be read is no failure of the line; its node has become a space.
    return true;
}

// Fills `classes` with the class indexes to try and returns their number, which is 0 if no class
// matches the flags. The array needs room for kClassCount + 1 entries.
int SecondEnglishModule::SelectCandidateClasses(const GlyphRecord& glyph, uint16_t* classes, uint8_t classFlags) {
    int n = 0;
    // The numeric flag overrides the other flags and the shape word: the whole numeric set is
    // tried.
    if (classFlags & kNumericFlag) {
        for (int c = 0; c < kNumericClassCount; ++c) classes[n++] = static_cast<uint16_t>(c);
        return n;
    }
    auto allowed = [&](int c) { return (kClassSetBits[c] & classFlags) != 0; };
    if (glyph.hint == kHintNarrow) {
        for (int c = 0; c < kClassCount; ++c)
            if (allowed(c) && (kClassShapeFlags[c] & kNarrowShape)) classes[n++] = static_cast<uint16_t>(c);
        // J is added without a look at its shape flags, and is the one entry that can take the
        // list past kClassCount.
        if (classFlags & kLetterFlag) classes[n++] = ClassOf('J');
        return n;
    }
    for (int c = 0; c < kClassCount; ++c)
        if (allowed(c)) classes[n++] = static_cast<uint16_t>(c);
    return n;
}

// Scales the glyph, computes its features and compares them with the selected classes only. The
// results are left in the context's classifier record, so they are copied to `out` here. `out` is
// written only on success.
int16_t SecondEnglishModule::ClassifyGlyph(LineContext& context, const GlyphRecord& glyph, CandidateList* out,
                                           uint8_t classFlags) {
    const bool numeric = (classFlags & kNumericFlag) != 0;
    // Record and trained set must be chosen by the same flag, since class indexes differ between
    // the two modes.
    modules::ClassifierRecord* classifier = numeric ? context.second.get() : context.first.get();
    const modules::ClassifierTables& set = kClassifierSets[numeric ? 1 : 0];
    // Without a record, or without trained data of the classes asked for,
    // nothing can be classified.
    if (classifier == nullptr || classifier->candidates == nullptr || out == nullptr || glyph.bitmap == nullptr ||
        glyph.width == 0 || glyph.height == 0 || !SetUsable(set, numeric ? kNumericClassCount : kClassCount))
        return modules::kNotClassified;
    uint8_t norm[modules::kNormPixels];
    if (!modules::NormalizeGlyph64(glyph.width, glyph.height, glyph.bitmap, norm)) return modules::kNotClassified;
    uint8_t features[modules::kFeatureLength];
    modules::ComputeGlyphFeatures(norm, glyph.width, glyph.height, features);
    uint16_t classes[kClassCount + 1];
    const int n = SelectCandidateClasses(glyph, classes, classFlags);
    const int16_t found = modules::ClassifyClassSubset(*classifier, features, classes, n, set);
    if (found <= 0) return modules::kNotClassified;
    // The smallest limit wins: with 12 found, 8 kept and 10 slots, 8 would be copied.
    const int count = std::min<int>({found, classifier->candidatesKept, modules::kCandidateSlots});
    *out = CandidateList{};
    out->count = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        const uint16_t cls = classifier->candidates[i].cls;
        // Numeric results are mapped to the indexes of the 62-class alphabet, so callers can treat
        // the candidates of both modes alike.
        out->classes[i] = numeric ? (cls < kNumericClassCount ? kNumericClassMap[cls] : cls) : cls;
        // A distance beyond 16 bits stays the worst one rather than wrapping.
        out->distances[i] = static_cast<uint16_t>(std::min<uint32_t>(classifier->candidates[i].distance, 0xFFFF));
    }
    out->status = 1;
    // Runs last because it works on the finished candidates in `out`, together with the scaled
    // image.
    if (!numeric) modules::CheckLookAlikeShapes(State(), norm, glyph, out, false);
    return static_cast<int16_t>(count);
}

}  // namespace engine::english2
