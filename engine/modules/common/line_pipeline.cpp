// The line pipeline: the order of the stages and the recognition calls a
// module offers the engine.
#include "modules/common/line_recognition.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/ligatures.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/module_call_support.h"

namespace engine::modules {

using namespace line_support;
using call_support::DistanceConfidence;
using call_support::TreeGuard;

namespace {

// The classifier records of one call, released however the call ends.
struct ClassifierGuard {
    // The guard holds references only, so the context must outlive it: declare it after the
    // context and only once CreateClassifiers has succeeded.
    const LangModule& module;
    LineContext& context;
    ~ClassifierGuard() { module.DestroyClassifiers(&context); }
};

// The first extraction: components without the tiny ones, sorted left to
// right, the line's box their union. False when the line has no component.
bool ExtractSortedComponents(LineContext& context, LabelImage& labels, bool dropTiny) {
    if (!ExtractComponents(context.tree, &labels, context.image)) return false;
    if (dropTiny) LangModule::DropTinyComponents(context.tree);
    context.line = FirstLine(context.tree);
    if (context.line == nullptr || context.line->firstChild == nullptr) return false;
    // Left and bottom start at the largest 16-bit value so that a component's own edge can only
    // lower them; a start of 0 would hold the box at the image's corner.
    context.line->left = context.line->bottom = 32767;
    LangModule::SortLineChars(context.tree, context.line);
    return true;
}

// A fragmented line: fills pinholes between its components in the line image
// and extracts the components again (tiny ones stay this time). Without
// memory for the byte image the line goes on with its first components.
// False when the line fails.
bool RetryWithoutPinholes(LineContext& context, LabelImage& labels) {
    const int width = labels.width, height = labels.height;
    // Rows are padded to a multiple of 32 bytes: a width of 100 gives (100 + 31) / 32 * 32 = 128.
    const int stride = (width + 31) / 32 * 32;
    std::vector<uint8_t> bytes;
    const bool filled = EndsOnMemoryShortage([&] {
        bytes.assign(static_cast<size_t>(stride) * height, 1);
        LangModule::LabelsToByteImage(labels.labels, bytes.data(), width, height, stride);
        FillPinholes(bytes.data(), width, height, stride);
    });
    // Nothing has been written to the tree or the line image yet, so the first extraction still
    // stands and the caller can go on with it.
    if (!filled) return true;
    // The filled pixels go back into the line image itself, since the second extraction reads from
    // there.
    PackByteImage(context.image, bytes.data(), width, height, RowBytes(width), stride);
    // This ends every node of the first extraction, context.line included; ExtractSortedComponents
    // sets that pointer anew.
    LayoutTree::Destroy(context.tree);
    if (!LayoutTree::Create(context.tree, 100, 50)) return false;
    // The label buffer still holds the first extraction's labels; the second must start from
    // zeros, as the first did.
    std::fill(labels.labels, labels.labels + static_cast<size_t>(width) * height, uint16_t{0});
    return ExtractSortedComponents(context, labels, false);
}

// Components, their cleaning and joining, and the node bitmaps: the line as
// glyphs ready to be recognised. False when the line fails.
bool PrepareGlyphs(LineContext& context) {
    int32_t width = 0, height = 0;
    if (!LineImageSize(context.image, &width, &height)) return false;
    if (!LayoutTree::Create(context.tree, 100, 50)) return false;
    // The largest buffer of the line: freed as soon as the bitmaps are cut.
    std::vector<uint16_t> labelStore(static_cast<size_t>(width) * height, 0);
    LabelImage labels{labelStore.data(), width, height, 0};
    if (!ExtractSortedComponents(context, labels, true)) return false;

    // 2 gives the line up, 1 asks for the pinhole retry, and other values go on with the
    // components as they are.
    const int fragmentation = CheckFragmentation(context.line);
    if (fragmentation == 2) return false;
    if (fragmentation == 1 && !RetryWithoutPinholes(context, labels)) return false;

    // Taken only now because the retry may have rebuilt the tree; a pointer fetched before it
    // would dangle.
    CharNode* line = context.line;
    int componentCount = 0;
    LangModule::DropSpecks(context.tree, line, &componentCount);
    uint16_t W = 0, H = 0;
    MeasureGlyphSizes(line, &W, &H);
    context.glyphWidth = W, context.glyphHeight = H;
    // Running out of memory ends only this pass, and the line goes on. Removed bands can change
    // the typical glyph size, hence the second measuring below, whose H the later call uses with a
    // finer fraction: for H = 32, 8 here and 2 there.
    EndsOnMemoryShortage([&] { LangModule::RemoveStrayBands(context, H / 4, true); });
    const uint8_t slantedComponents = LangModule::IsLineSlanted(context, labels.labels, width, height);
    MeasureGlyphSizes(line, &W, &H);
    context.glyphWidth = W, context.glyphHeight = H;
    LangModule::JoinComponentParts(context, slantedComponents, labels.labels, componentCount);
    EndsOnMemoryShortage([&] { LangModule::RemoveStrayBands(context, H / 16, true); });
    if (line->firstChild == nullptr) return false;
    // The last use of the labels: their buffer goes when this function returns, so whatever reads
    // them has to run before that.
    return LangModule::BuildNodeBitmaps(line, labels.labels, width, height);
}

// W and H afresh; W never below two thirds of H for the split and merge
// passes. Returns the wide flag.
bool MeasureForRepairs(LineContext& context, bool atLeastTwoThirds) {
    uint16_t W = 0, H = 0;
    const bool wide = MeasureGlyphSizes(context.line, &W, &H);
    // The floor keeps narrow letters from setting too small a width: with H = 30 and W = 14 the
    // width becomes 20, while W = 24 stays.
    context.glyphWidth = atLeastTwoThirds ? std::max<int>(W, 2 * H / 3) : W;
    context.glyphHeight = H;
    return wide;
}

}  // namespace

// Runs the stages in a fixed order, each working on the nodes the one before left. Passes wrapped
// in EndsOnMemoryShortage are optional, as their outcome is ignored; preparing the glyphs,
// estimating the metrics and reclassifying can each fail the line. The caller must have created
// the classifiers and set the tree and image.
bool LangModule::RecognizeLineImpl(LineContext& context) {
    context.module = this;
    if (!PrepareGlyphs(context)) return false;
    DropPaperGrain(context, context.grey);
    if (context.line->firstChild == nullptr) return false;
    CharNode* line = context.line;

    // The wide flag is kept from this first measuring for SplitTouchingGlyphs; the later measuring
    // ignores its own.
    const bool wide = MeasureForRepairs(context, false);
    RecognizeAllComponents(context);
    ReadLigatures(context, context.classFlags);
    context.slant = DetectSlant(*this, line);
    EndsOnMemoryShortage([&] { UniteFootPieces(context); });
    EndsOnMemoryShortage([&] { InsertWordSpaces(context); });
    if (!EstimateLineMetrics(context, 0, true)) return false;
    // The same two-thirds floor as in MeasureForRepairs, applied without measuring again. The
    // split pass needs it; after the splits the glyphs have changed, so the sizes are then taken
    // afresh.
    context.glyphWidth = std::max(context.glyphWidth, 2 * context.glyphHeight / 3);
    EndsOnMemoryShortage([&] { SplitTouchingGlyphs(context, 0, wide); });
    EndsOnMemoryShortage([&] { DetachCornerStops(context); });
    MeasureForRepairs(context, true);
    EndsOnMemoryShortage([&] { MergeBrokenGlyphsPass(context); });
    // The merges may have made whole a letter whose last piece held the stop.
    EndsOnMemoryShortage([&] { DetachCornerStops(context, true); });
    if (!EstimateLineMetrics(context, 1, true)) return false;
    ApplyShapeRules(context, 0);
    // The repairs' results are not examined: a failed trial ends only its
    // pass.
    MergeByWordList(context);
    const bool splitUnsure = SplitUnsureGlyphs(context);
    const LineHooks* hooks = description.lineHooks;
    if (hooks && hooks->mergeStrokePairs) hooks->mergeStrokePairs(context);
    // Splitting changes the glyphs the metrics rest on, so they are estimated again only when a
    // split was made.
    if (splitUnsure && !EstimateLineMetrics(context, 1, true)) return false;
    if (!ReclassifyAmbiguousGlyphs(context)) return false;
    if (!EstimateLineMetrics(context, 1, false)) return false;
    EndsOnMemoryShortage([&] { TrimJoinedGlyphs(context); });
    ApplyShapeRules(context, 1);
    ApplyShapeRules(context, 1);
    RemoveNoiseNodes(context);
    CorrectWordsByDictionary(context);
    HarmoniseWordCase(context);
    ApplyAddressRules(context);
    // Up to here classes hold the classifier's own classes, from here on character codes. A pass
    // moved across this line would read the wrong kind of value.
    MapClassesToCodes(line);
    if (line->firstChild == nullptr) return false;
    CorrectWordsByHypotheses(context);
    if (hooks && hooks->splitAtCaseChange) hooks->splitAtCaseChange(context);
    if (hooks && hooks->splitJoinedWords) hooks->splitJoinedWords(context);
    // The last hook decides whether the line succeeds; a module without it succeeds here.
    if (hooks && hooks->fixBracketsDigitsQuotes) return hooks->fixBracketsDigitsQuotes(context);
    return true;
}

namespace {

void Put16(uint8_t* p, int16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    // The low byte goes first whatever the machine's byte order. The unsigned cast keeps the sign
    // out of the shift: -2 is written as FE FF.
    p[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

}  // namespace

// The steps of ExtractSortedComponents for callers without a LineContext. The returned line
// belongs to the tree and lasts only as long as it; nullptr means no component was found or the
// extraction failed.
CharNode* ExtractSortedLine(LayoutTree* tree, LabelImage* labels, const BITMAPPTR& image, bool dropTiny) {
    if (!ExtractComponents(tree, labels, image)) return nullptr;
    if (dropTiny) LangModule::DropTinyComponents(tree);
    CharNode* line = FirstLine(tree);
    if (line == nullptr || line->firstChild == nullptr) return nullptr;
    line->left = line->bottom = 0x7fff;
    LangModule::SortLineChars(tree, line);
    return line;
}

// Returns the given line unchanged when the byte image can't be allocated, otherwise the line of a
// rebuilt tree, or nullptr on failure. Callers must go on with the returned pointer, since the old
// line is gone once the tree is destroyed.
CharNode* FillPinholesAndExtract(LayoutTree* tree, LabelImage* labels, CharNode* line, const BITMAPPTR& image) {
    const int width = labels->width, height = labels->height;
    const int stride = (width + 31) & ~31;
    std::vector<uint8_t> bytes;
    if (!EndsOnMemoryShortage([&] { bytes.assign(static_cast<size_t>(stride) * height, 1); })) return line;
    LangModule::LabelsToByteImage(labels->labels, bytes.data(), width, height, stride);
    FillPinholes(bytes.data(), width, height, stride);
    PackByteImage(image, bytes.data(), width, height, RowBytes(width), stride);
    // Frees the byte image before the second extraction needs memory of its own.
    bytes = {};
    LayoutTree::Destroy(tree);
    if (!LayoutTree::Create(tree, 100, 50)) return nullptr;
    std::fill(labels->labels, labels->labels + static_cast<size_t>(width) * height, uint16_t{0});
    return ExtractSortedLine(tree, labels, image, false);
}

// Writes a 16-bit count, then the fixed-size entries, then one match byte for each entry. The
// match bytes follow the last entry written, so a reader needs the count to find them. A null line
// gives a count of 0, and entries beyond kMaxLineEntries are dropped.
void WriteLineResult(uint8_t* result, const CharNode* line, int height, bool unreadable) {
    uint8_t matches[kMaxLineEntries] = {};
    int count = 0;
    for (const CharNode* c = line ? line->firstChild : nullptr; c && count < kMaxLineEntries; c = c->next) {
        uint8_t* e = result + 2 + kLineEntryBytes * count;
        if (c->space) {
            e[0] = 32;
            e[1] = 0;
        } else {
            e[0] = static_cast<uint8_t>(c->classes[0] & 0xFF);
            const bool lowered = unreadable && c->distances[0] >= kPoorLineDistance;
            e[1] = DistanceConfidence(lowered ? kUnrecognisedDistance : c->distances[0]);
            // A lowered glyph keeps its real confidence here, plus one, so that 0 can mean "not
            // lowered". The cap at 254 stops the sum wrapping: 40 is stored as 41, and 255 as 255.
            matches[count] =
                lowered ? static_cast<uint8_t>(std::min(DistanceConfidence(c->distances[0]), uint8_t{254}) + 1) : 0;
        }
        Put16(e + 2, c->left);
        Put16(e + 4, c->right);
        // Nodes count rows up from the bottom, the result down from the top: in a height of 40, a
        // top of 39 becomes 0 and a bottom of 0 becomes 39.
        Put16(e + 6, static_cast<int16_t>(height - 1 - c->top));
        Put16(e + 8, static_cast<int16_t>(height - 1 - c->bottom));
        ++count;
    }
    Put16(result, static_cast<int16_t>(count));
    std::memcpy(result + 2 + kLineEntryBytes * count, matches, static_cast<size_t>(count));
}

void WriteWideLineResult(uint8_t* result, const CharNode* line, int height, ClassCodesFn codesOf,
                         const WideLineOptions& options) {
    // A negative limit becomes 0, which leaves only an empty count to write.
    const int cap = std::clamp(options.maxEntries, 0, kMaxLineEntries);
    int count = 0;
    // Doesn't check the cap itself; the loops that call it must.
    auto put = [&](const CharNode* c, uint16_t code, uint16_t confidence) {
        uint8_t* e = result + 2 + kWideLineEntryBytes * count;
        Put16(e, static_cast<int16_t>(code));
        Put16(e + 2, static_cast<int16_t>(confidence));
        Put16(e + 4, c->left);
        Put16(e + 6, c->right);
        Put16(e + 8, static_cast<int16_t>(height - 1 - c->top));
        Put16(e + 10, static_cast<int16_t>(height - 1 - c->bottom));
        ++count;
    };
    for (const CharNode* c = line ? line->firstChild : nullptr; c && count < cap; c = c->next) {
        if (c->space) {
            put(c, kSpaceCode, 0);
            continue;
        }
        if (options.skip != nullptr && options.skip(c)) continue;
        // Unlike the narrow result, this value grows as the match gets worse: 320 gives 10, 4095
        // gives 127, and anything above gives 0xFFFF.
        const uint16_t confidence = c->distances[0] > 4095 ? 0xFFFF : static_cast<uint16_t>(c->distances[0] >> 5);
        if (codesOf == nullptr) {
            put(c, c->classes[0], confidence);
            continue;
        }
        int n = 0;
        const uint16_t* codes = c->candidateCount > 0 ? codesOf(c->classes[0], &n) : nullptr;
        // One glyph may yield several codes, all with its box and confidence, and the cap can cut
        // between them. A glyph without candidates or codes writes nothing.
        for (int i = 0; codes != nullptr && i < n && count < cap; ++i) put(c, codes[i], confidence);
    }
    Put16(result, static_cast<int16_t>(count));
}

// Returns 1 with the result written, or 0 with the buffer untouched, since every failure leaves
// before WriteLineResult.
int LangModule::RecognizeLine(uint8_t* result, uint8_t classFlags, int16_t languageIndex, BITMAPPTR image) {
    if (result == nullptr) return 0;
    int32_t width = 0, height = 0;
    if (!LineImageSize(image, &width, &height)) return 0;
    LineContext context;
    if (!CreateClassifiers(&context)) return 0;
    ClassifierGuard classifiers{*this, context};
    LayoutTree tree;
    TreeGuard treeGuard{&tree};
    context.tree = &tree;
    context.image = image;
    context.classFlags = classFlags;
    context.languageIndex = languageIndex;
    context.conditions = CurrentLineConditions();
    // The grey image is used only when its size matches the line image, as its pixels would
    // otherwise not line up with the glyphs.
    if (const LineGrey grey = CurrentLineGrey(); grey.pixels != nullptr && grey.width == width && grey.height == height)
        context.grey = grey;
    bool recognised = false;
    if (!EndsOnMemoryShortage([&] { recognised = RecognizeLineImpl(context); }) || !recognised) return 0;
    // Comes before the writing, which reads context.unreadable to lower poor glyphs.
    JudgeLineReading(context);
    WriteLineResult(result, FirstLine(&tree), height, context.unreadable);
    return 1;
}

int LangModule::RecognizeGlyphImpl(LineContext& context, CharNode* node, uint16_t shapeKind) {
    RecognizeNodeWithShape(context, node, shapeKind);
    if (node->space) {
        node->candidateCount = 1;
        node->classes[0] = kSpaceCode;
        node->distances[0] = 0;
        return 1;
    }
    // candidateCount may exceed the slots the node holds, so the loop stops at whichever is
    // smaller.
    for (int i = 0; i < std::min<int>(node->candidateCount, kCandidateSlots); ++i)
        node->classes[i] = CodeOf(*this, node->classes[i]);
    return 1;
}

// The result is a count n, then n codes, then the first candidate's confidence, so the buffer
// needs up to kCandidateSlots + 2 bytes.
int LangModule::RecognizeGlyph(uint8_t* result, uint16_t shapeKind, uint8_t classFlags, int16_t languageIndex,
                               BITMAPPTR image) {
    if (result == nullptr) return 0;
    int32_t width = 0, height = 0;
    // The node's box is held in 16-bit fields, so larger images are refused before the casts
    // below.
    if (!LineImageSize(image, &width, &height) || width > kMaxBoxCoordinate || height > kMaxBoxCoordinate) return 0;
    LineContext context;
    if (!CreateClassifiers(&context)) return 0;
    ClassifierGuard classifiers{*this, context};
    context.module = this;
    context.image = image;
    context.classFlags = classFlags;
    context.languageIndex = languageIndex;
    CharNode node{};
    if (!EndsOnMemoryShortage([&] {
            std::vector<uint8_t> bytes(static_cast<size_t>(width) * height, 255);
            UnpackBitImage(image, bytes.data());
            node.left = 0;
            node.right = static_cast<int16_t>(width - 1);
            node.top = static_cast<int16_t>(height - 1);
            node.bottom = 0;
            // The pixels live only inside this lambda; afterwards only the node's candidates and
            // distances may be read.
            node.bitmap = bytes.data();
            // Set beforehand so that a glyph whose recognition stores no distance is reported as
            // unrecognised rather than as a perfect 0.
            node.distances[0] = kUnrecognisedDistance;
            RecognizeGlyphImpl(context, &node, shapeKind);
        }))
        return 0;
    const int n = std::min<int>(node.candidateCount, kCandidateSlots);
    result[0] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) result[1 + i] = static_cast<uint8_t>(node.classes[i] & 0xFF);
    result[1 + n] = DistanceConfidence(node.distances[0]);
    return 1;
}

}  // namespace engine::modules
