// The second English module's entry points: Open and Close with the use
// count and the two mapped word lists, the classifier records of a call, the
// line and glyph calls with their result layouts, and the module's
// description for the shared stages.
#include "modules/english2/english2_module.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/memory_shortage.h"
#include "base/resource_path.h"
#include "modules/common/glyph_features.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/module_call_support.h"
#include "modules/common/module_word_list.h"
#include "modules/english2/english2_classed_list.h"
#include "modules/english2/english2_classes.h"

namespace engine::english2 {
namespace {

using modules::call_support::TreeGuard;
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

// The plain list's header and its blocks lie inside the file.
bool PlainListFits(const DataFileMapping& list) {
    return modules::LengthBlockListFits(list, kPlainLastEntry - 1);
}

// The classed list's blocks and masks all lie inside the file (the layout
// the word-list builder writes, english2_classed_list.h).
bool ClassedListFileFits(const DataFileMapping& list) {
    return english2::ClassedListFits(list.base, list.size);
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

// The classifier records of one call, released however the call ends.
struct ClassifierGuard {
    LineContext* context;
    ~ClassifierGuard() { SecondEnglishModule::DestroyClassifiers(context); }
};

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
    return modules::MapCheckedDataFile(kPlainListFile, "DE10", PlainListFits, &g_lists.plain);
}

bool SecondEnglishModule::LoadClassedWordList() {
    return modules::MapCheckedDataFile(kClassedListFile, "DE10b", ClassedListFileFits, &g_lists.classed);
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
    if (EndsOnMemoryShortage([&] {
            context->first = modules::NewClassifierRecord(Description());
            context->second = modules::NewClassifierRecord(Description(), kNumericClassCount, kNumericShift);
        }))
        return true;
    DestroyClassifiers(context);
    return false;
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
    bool recognised = false;
    if (!EndsOnMemoryShortage([&] { recognised = RecognizeLineImpl(context, image, &tree, classFlags); }) ||
        !recognised)
        return false;
    modules::JudgeLineReading(context);
    modules::WriteLineResult(result, FirstLine(&tree), height, context.unreadable);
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
    if (!EndsOnMemoryShortage([&] {
            std::vector<uint8_t> bytes(static_cast<size_t>(width) * height, 255);
            modules::UnpackBitImage(image, bytes.data());
            GlyphRecord glyph;
            glyph.width = static_cast<uint16_t>(width);
            glyph.height = static_cast<uint16_t>(height);
            glyph.hint = modules::call_support::HintOfShapeType(shapeType);
            glyph.bitmap = bytes.data();
            found = ClassifyGlyph(context, glyph, &list, classFlags);
        }))
        return 0;
    // A glyph that could not be classified is reported with no candidate.
    const int n = found <= 0 ? 0 : std::min<int>(list.count, modules::kCandidateSlots);
    modules::call_support::WriteGlyphResult(
        out, n,
        [&](int i) {
            const uint16_t cls = list.classes[i];
            return cls < kClassCount ? kClassAlphabet[cls] & 0xFF : 0;
        },
        list.distances[0]);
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
