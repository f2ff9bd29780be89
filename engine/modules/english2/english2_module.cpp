// The second English module's entry points: Open and Close with the use
// count and the two mapped word lists, the classifier records of a call, the
// line and glyph calls with their result layouts, and the module's
// description for the shared stages.
#include "modules/english2/english2_module.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/resource_path.h"
#include "modules/common/glyph_features.h"
#include "modules/common/line_stage_support.h"
#include "modules/english2/english2_classed_list.h"
#include "modules/english2/english2_classes.h"

namespace engine::english2 {
namespace {

using modules::line_support::FirstLine;

constexpr const char* kPlainListFile = "dict_eng.dat";
constexpr const char* kClassedListFile = "dicteng.dat";

// The plain list: entry 1 the word area's offset, entries 2-26 the starts of
// the blocks of 2-26 letters (from the word area); words of 2-25 letters
// are read.
constexpr int kPlainLastEntry = 26;
struct WordListState {
    DataFileMapping plain;
    DataFileMapping classed;
} g_lists;

uint16_t g_useCount = 0;

int64_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// True when the plain list's header lies inside the file, its word area
// starts after the header and inside the file, and every block of 2 to 25
// letters is a whole number of words inside the word area.
bool PlainListFits(const DataFileMapping& list) {
    const uint32_t headerBytes = 4u * (kPlainLastEntry + 1);
    if (list.base == nullptr || list.size < headerBytes) return false;
    const int64_t area = ReadI32(list.base + 4);
    if (area < headerBytes || area > list.size) return false;
    const int64_t areaBytes = static_cast<int64_t>(list.size) - area;
    int64_t start = ReadI32(list.base + 4 * 2);
    if (start < 0) return false;
    for (int n = 2; n < kPlainLastEntry; ++n) {
        const int64_t end = ReadI32(list.base + 4 * (n + 1));
        if (end < start || (end - start) % n != 0) return false;
        start = end;
    }
    return start <= areaBytes;
}

// The classed list's blocks and masks all lie inside the file (the layout
// the word-list builder writes, english2_classed_list.h).
bool ClassedListFits(const DataFileMapping& list) {
    return english2::ClassedListFits(list.base, list.size);
}

// Maps a list unless it is mapped already; a list that does not fit its
// file is released and counts as missing.
bool MapWordList(const char* file, const char* tag, bool (*fits)(const DataFileMapping&), DataFileMapping* out) {
    if (out->base != nullptr) return true;
    const std::string path = OcrDataFilePath(file);
    if (path.empty()) return false;
    char tagBuffer[16] = {};
    std::strncpy(tagBuffer, tag, sizeof tagBuffer - 1);
    DataFileMapping mapping;
    if (!MapDataFile(path.c_str(), tagBuffer, &mapping)) return false;
    if (!fits(mapping)) {
        UnmapDataFile(&mapping);
        return false;
    }
    *out = mapping;
    return true;
}

// ---- The module's description for the shared stages ----------------------

uint8_t GapValueOf(uint16_t cls) {
    if (ClassIn(cls, sets::kBarLike)) return modules::kGapVerticalStroke;
    if (ClassIn(cls, "oO0123456789")) return modules::kGapRound;
    return modules::kGapLetter;
}

// Per-class tables the shared stages read, made from english2_classes.h.
struct DerivedTables {
    uint8_t kind[kClassCount] = {};
    uint8_t gap[kClassCount] = {};
    uint8_t roles[kClassCount] = {};
    uint8_t ruleClasses[kClassCount] = {};
    DerivedTables() {
        for (int c = 0; c < kClassCount; ++c) {
            const auto cls = static_cast<uint16_t>(c);
            kind[c] = c < 52 ? 1 : 2;
            gap[c] = GapValueOf(cls);
            uint8_t r = 0;
            if (ClassIn(cls, sets::kStemLetters)) r |= modules::kSlantStrokeRole;
            if (ClassIn(cls, sets::kLevelAnchors)) r |= modules::kPositionAnchorRole;
            if (ClassIn(cls, sets::kWideAnchors)) r |= modules::kPositionReferenceRole;
            if (ClassIn(cls, sets::kRound)) r |= modules::kPositionAmbiguousRole;
            roles[c] = r;
            uint8_t rule = 0;
            if (ClassIn(cls, sets::kAmbiguous)) rule |= modules::kAmbiguousClass;
            if (ClassIn(cls, sets::kShapeAlike)) rule |= modules::kContextClass;
            ruleClasses[c] = rule;
        }
    }
};

const DerivedTables& Derived() {
    static const DerivedTables tables;
    return tables;
}

// Set 0 (the 62 classes) is the module's classifier; set 1 (the numeric
// classes) is read by numeric mode only.
constexpr uint8_t kMainShift = 6;
constexpr uint8_t kNumericShift = 7;
constexpr int32_t kFeatureLength = 385;
constexpr int32_t kProjectedLength = 64;
constexpr int32_t kCandidatesKept = 10;

const modules::ModuleDescription& Description() {
    const DerivedTables& derived = Derived();
    static const modules::ModuleDescription description = {
        .classCount = kClassCount,
        .alphabet = kClassAlphabet,
        .kindBits = derived.kind,
        .categories = ClassCategories(),
        .groups = kLookAlikeGroups,
        .groupCount = kLookAlikeGroupCount,
        .sets = kClassifierSets,
        .featureLength = kFeatureLength,
        .projectedLength = kProjectedLength,
        .candidatesKept = kCandidatesKept,
        .shift = kMainShift,
        // The word lists are the module's own (Open).
        .wordListFiles = nullptr,
        .wordListFileCount = 0,
        .maskedIndex = 0,
        .oneLetterWords = nullptr,
        .stripAffixes = nullptr,
        .lineHooks = nullptr,
        .wordCorrection = nullptr,
        .shapeProps = kClassShapeFlags,
        .gapClasses = derived.gap,
        .classRoles = derived.roles,
        .ruleClasses = derived.ruleClasses,
        // No mark classes.
        .smallMarkClasses = nullptr,
        .smallMarkCount = 0,
        .flatMarkClasses = nullptr,
        .flatMarkCount = 0,
        .repairClasses = &SecondEnglishModule::RepairClasses(),
    };
    return description;
}

modules::LangModule& MutableState() {
    static modules::LangModule module(Description());
    return module;
}

std::unique_ptr<modules::ClassifierRecord> NewRecord(int32_t classCount, uint8_t shift) {
    auto record = std::make_unique<modules::ClassifierRecord>();
    record->classCount = classCount;
    record->featureLength = kFeatureLength;
    record->projectedLength = kProjectedLength;
    record->candidatesKept = kCandidatesKept;
    record->shift = shift;
    record->storage.resize(static_cast<size_t>(kCandidatesKept));
    record->candidates = record->storage.data();
    return record;
}

uint8_t Confidence(uint16_t distance) {
    return distance > 4095 ? 255 : static_cast<uint8_t>(distance >> 5);
}

// The tree of one call, destroyed however the call ends.
struct TreeGuard {
    LayoutTree* tree;
    ~TreeGuard() { LayoutTree::Destroy(tree); }
};

// The classifier records of one call, released however the call ends.
struct ClassifierGuard {
    LineContext* context;
    ~ClassifierGuard() { SecondEnglishModule::DestroyClassifiers(context); }
};

// The glyph hint of a shape type: 1 narrow, 2 flat, 3 small, else none.
uint16_t HintOfShapeType(int shapeType) {
    switch (shapeType) {
        case 1: return modules::kHintNarrow;
        case 2: return modules::kHintFlat;
        case 3: return modules::kHintSmall;
        default: return 0;
    }
}

}  // namespace

// ---- Interface ---------------------------------------------------------------

bool SecondEnglishModule::Open() {
    if (g_useCount != 0) {
        ++g_useCount;
        return true;
    }
    // A missing or unusable list leaves its look-ups without words; Open
    // succeeds all the same.
    LoadPlainWordList();
    const bool built = InitClassTables();
    LoadClassedWordList();
    g_useCount = 1;
    return built;
}

int SecondEnglishModule::Close() {
    // A Close without an Open changes nothing.
    if (g_useCount == 0) return 1;
    if (--g_useCount != 0) return 1;
    UnmapDataFile(&g_lists.plain);
    FreeClassTables();
    UnloadDictionary();
    return 1;
}

bool SecondEnglishModule::LoadPlainWordList() {
    return MapWordList(kPlainListFile, "DE10", PlainListFits, &g_lists.plain);
}

bool SecondEnglishModule::LoadClassedWordList() {
    return MapWordList(kClassedListFile, "DE10b", ClassedListFits, &g_lists.classed);
}

int SecondEnglishModule::UnloadDictionary() {
    UnmapDataFile(&g_lists.classed);
    return 1;
}

bool SecondEnglishModule::InitClassTables() {
    return MutableState().InitClassTables();
}

uint16_t SecondEnglishModule::UseCount() {
    return g_useCount;
}

// The tables do not depend on Open: the stages that read them before any
// Open (a single glyph's rules, tests) find them built.
modules::LangModule& SecondEnglishModule::State() {
    static const bool built = InitClassTables();
    (void)built;
    return MutableState();
}

const uint8_t* SecondEnglishModule::PlainWordList(uint32_t* size) {
    if (size != nullptr) *size = g_lists.plain.base ? g_lists.plain.size : 0;
    return g_lists.plain.base;
}

const uint8_t* SecondEnglishModule::ClassedWordList(uint32_t* size) {
    if (size != nullptr) *size = g_lists.classed.base ? g_lists.classed.size : 0;
    return g_lists.classed.base;
}

bool SecondEnglishModule::CreateClassifiers(LineContext* context) {
    if (context == nullptr) return false;
    try {
        context->first = NewRecord(kClassCount, kMainShift);
        context->second = NewRecord(kNumericClassCount, kNumericShift);
        return true;
    } catch (const std::bad_alloc&) {
        DestroyClassifiers(context);
        return false;
    }
}

bool SecondEnglishModule::DestroyClassifiers(LineContext* context) {
    if (context != nullptr) {
        context->first.reset();
        context->second.reset();
    }
    return true;
}

bool SecondEnglishModule::RecognizeLine(uint8_t* result, uint8_t classFlags, BITMAPPTR image) {
    if (result == nullptr) return false;
    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height)) return false;
    LineContext context;
    if (!CreateClassifiers(&context)) return false;
    ClassifierGuard classifiers{&context};
    LayoutTree tree;
    TreeGuard treeGuard{&tree};
    context.module = &State();
    context.tree = &tree;
    context.image = image;
    context.classFlags = classFlags;
    try {
        if (!RecognizeLineImpl(context, image, &tree, classFlags)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    modules::WriteLineResult(result, FirstLine(&tree), height);
    return true;
}

int SecondEnglishModule::RecognizeGlyph(uint8_t* out, int shapeType, uint8_t classFlags, BITMAPPTR image) {
    if (out == nullptr) return 0;
    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height) || width > kMaxBoxCoordinate || height > kMaxBoxCoordinate)
        return 0;
    LineContext context;
    if (!CreateClassifiers(&context)) return 0;
    ClassifierGuard classifiers{&context};
    context.module = &State();
    context.image = image;
    context.classFlags = classFlags;
    CandidateList list;
    int16_t found = -1;
    try {
        std::vector<uint8_t> bytes(static_cast<size_t>(width) * height, 255);
        modules::UnpackBitImage(image, bytes.data());
        GlyphRecord glyph;
        glyph.width = static_cast<uint16_t>(width);
        glyph.height = static_cast<uint16_t>(height);
        glyph.hint = HintOfShapeType(shapeType);
        glyph.bitmap = bytes.data();
        found = ClassifyGlyph(context, glyph, &list, classFlags);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // A glyph that could not be classified is reported with no candidate.
    const int n = found <= 0 ? 0 : std::min<int>(list.count, modules::kCandidateSlots);
    out[0] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) {
        const uint16_t cls = list.classes[i];
        out[1 + i] = static_cast<uint8_t>(cls < kClassCount ? kClassAlphabet[cls] & 0xFF : 0);
    }
    out[1 + n] = n == 0 ? 255 : Confidence(list.distances[0]);
    return 1;
}

int OpenSecondEnglishModule(int16_t) {
    return SecondEnglishModule::Open() ? 1 : 0;
}

int CloseSecondEnglishModule() {
    return SecondEnglishModule::Close();
}

int RecognizeSecondEnglishLine(uint8_t* buffer, uint8_t classFlags, int16_t, BITMAPPTR image) {
    return SecondEnglishModule::RecognizeLine(buffer, classFlags, image) ? 1 : 0;
}

}  // namespace engine::english2
