// The West European module's entry points: Open and Close with the word
// lists of the language, the classifier record of a call, the line and glyph
// calls with their result layouts, and the module's description for the
// shared stages.
#include "modules/westeuro/westeuro_module.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/memory_shortage.h"
#include "base/resource_path.h"
#include "modules/common/glyph_features.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/module_call_support.h"
#include "modules/common/module_word_list.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_context_support.h"
#include "modules/westeuro/westeuro_shape_rules.h"

namespace engine::westeuro {
namespace {

using modules::call_support::TreeGuard;
using modules::line_support::FirstLine;

// The longest word each kind of list is read for: a main list for words of
// 2-30 letters, a root-word list for 4-25.
constexpr int kMainListLongest = 30;
constexpr int kRootListLongest = 25;

// Word lists by language index 2-11; root-word lists for German, Swedish and
// Finnish only.
struct LanguageLists {
    const char* main;
    const char* root;
};
constexpr LanguageLists kLanguageLists[] = {
    {"dict_fr.dat", nullptr}, {"dict_ger.dat", "rootword_ger.dat"}, {"dict_dut.dat", nullptr}, {"dict_it.dat", nullptr},
    {"dict_sp.dat", nullptr}, {"dict_swe.dat", "rootword_swe.dat"}, {"dict_pt.dat", nullptr},  {"dict_no.dat", nullptr},
    {"dict_dk.dat", nullptr}, {"dict_fi.dat", "rootword_fi.dat"},
};
constexpr int16_t kFirstLanguage = 2;
constexpr int16_t kLastLanguage = 11;

struct WordListState {
    DataFileMapping main;
    DataFileMapping root;
    int16_t loadedLanguageIndex = 0;
} g_lists;

// Maps a list and checks it; a list that does not fit its file is released
// and counts as missing.
bool MapWordList(const char* file, const char* tag, int longest, DataFileMapping* out) {
    return modules::MapCheckedDataFile(
        file, tag, [longest](const DataFileMapping& list) { return modules::LengthBlockListFits(list, longest); }, out);
}

// ---- The module's description for the shared stages ----------------------

uint8_t KindOfClass(int cls) {
    if (cls < 52 || cls >= kFirstAccentedClass) return 1;
    return cls < 62 ? 2 : 4;
}

// Per-class tables the shared stages read, made from the class tables of
// westeuro_classes.h.
struct DerivedTables {
    uint8_t kind[kClassCount] = {};
    uint8_t roles[kClassCount] = {};
    uint8_t ruleClasses[kClassCount] = {};
    DerivedTables() {
        for (int c = 0; c < kClassCount; ++c) {
            kind[c] = KindOfClass(c);
            uint8_t r = 0;
            if (kStemClasses[c]) r |= modules::kSlantStrokeRole;
            if (kPositionAnchorClasses[c]) r |= modules::kPositionAnchorRole;
            if (kPositionAnchorClassesWide[c]) r |= modules::kPositionReferenceRole;
            if (kRoundClasses[c]) r |= modules::kPositionAmbiguousRole;
            roles[c] = r;
        }
        // The shape rules' class sets, for the shared neighbour search.
        FillRuleClasses(ruleClasses);
    }
};

const DerivedTables& Derived() {
    static const DerivedTables tables;
    return tables;
}

// A stroke with a small mark on the baseline after it (a stop or comma,
// whatever it was read as) and a small letter before it end a word in "l."
// or "l,": the word list, which reads their union "L" as an "l", does not
// join them ("Brasil." read "BrasiL").
bool StopAfterWordEndingL(const modules::LangModule& module, const CharNode* r, const CharNode* s) {
    const auto code = [&](const CharNode* n) { return modules::line_support::CodeOf(module, n->classes[0]); };
    const CharNode* before = r->prev;
    if (r->candidateCount == 0 || s->candidateCount == 0 || before == nullptr || before->space ||
        before->candidateCount == 0)
        return false;
    const uint16_t a = code(r), b = code(s), letter = code(before);
    const bool stroke = a == 'I' || a == 'l' || a == '|' || a == '1';
    const bool stop = b == '.' || b == ',' || b == '`' || b == '\'';
    return stroke && stop && IsSmallLatin1Letter(letter) &&
           2 * (s->top - r->bottom) <= modules::line_support::Height(r);
}

// Two clear glyphs stay apart where only the word list would unite them, and
// so do the last "l" of a word and the stop after it.
bool KeepsApartForWord(const modules::LangModule& module, const CharNode* r, const CharNode* s, int distance) {
    return modules::ClearPiecesOutweighWord(module, r, s, distance) || StopAfterWordEndingL(module, r, s);
}

// The shared line stages' hooks the module takes.
const modules::LineHooks kLineHooks = {
    .mergeStrokePairs = nullptr,
    .splitAtCaseChange = nullptr,
    .splitJoinedWords = nullptr,
    .fixBracketsDigitsQuotes = nullptr,
    .applyClassRules = nullptr,
    .searchWordLattice = nullptr,
    .triesAsPair = nullptr,
    .keepsApartForWord = KeepsApartForWord,
};

const modules::ModuleDescription& Description() {
    const DerivedTables& derived = Derived();
    static const modules::ModuleDescription description = {
        .classCount = kClassCount,
        .alphabet = kClassAlphabet,
        .kindBits = derived.kind,
        .categories = ClassCategories(),
        .groups = kLookAlikeGroups,
        .groupCount = kLookAlikeGroupCount,
        .sets = &kClassifierTables,
        .featureLength = modules::kFeatureLength,
        .projectedLength = 64,
        .candidatesKept = modules::kMaxCandidates,
        .shift = 7,
        // The word lists are the module's own (LoadDictionary).
        .wordListFiles = nullptr,
        .wordListFileCount = 0,
        .maskedIndex = 0,
        .oneLetterWords = nullptr,
        .stripAffixes = nullptr,
        .lineHooks = &kLineHooks,
        .wordCorrection = nullptr,
        .shapeProps = kClassShapeFlags,
        .gapClasses = kGapClassKind,
        .classRoles = derived.roles,
        .ruleClasses = derived.ruleClasses,
        .smallMarkClasses = kSmallGlyphClasses,
        .smallMarkCount = 8,
        .flatMarkClasses = kLowWideGlyphClasses,
        .flatMarkCount = 10,
    };
    return description;
}

modules::LangModule& MutableState() {
    static modules::LangModule module(Description());
    return module;
}

// The classifier record of one call, released however the call ends.
struct ClassifierGuard {
    LineContext* context;
    ~ClassifierGuard() { WestEuropeanModule::DestroyClassifiers(context); }
};

}  // namespace

// ---- Interface ---------------------------------------------------------------

bool WestEuropeanModule::Open(int16_t languageIndex) {
    LoadDictionary(languageIndex);
    return InitClassTables();
}

int WestEuropeanModule::Close() {
    UnloadDictionary();
    FreeClassTables();
    return 1;
}

bool WestEuropeanModule::LoadDictionary(int16_t languageIndex) {
    if (languageIndex < kFirstLanguage || languageIndex > kLastLanguage) return true;
    const LanguageLists& lists = kLanguageLists[languageIndex - kFirstLanguage];
    if (g_lists.main.base == nullptr) {
        if (!MapWordList(lists.main, "NEU10", kMainListLongest, &g_lists.main)) return false;
        g_lists.loadedLanguageIndex = languageIndex;
    }
    if (g_lists.root.base != nullptr || lists.root == nullptr) return true;
    if (!MapWordList(lists.root, "NEU10_ROOT", kRootListLongest, &g_lists.root)) {
        // Without its root-word list a language reads no list at all.
        UnloadDictionary();
        return false;
    }
    return true;
}

void WestEuropeanModule::UnloadDictionary() {
    UnmapDataFile(&g_lists.main);
    UnmapDataFile(&g_lists.root);
    g_lists.loadedLanguageIndex = 0;
}

const uint8_t* WestEuropeanModule::MainWordList(uint32_t* size) {
    if (size != nullptr) *size = g_lists.main.base ? g_lists.main.size : 0;
    return g_lists.main.base;
}

int16_t WestEuropeanModule::LoadedLanguageIndex() {
    return g_lists.loadedLanguageIndex;
}

const uint8_t* WestEuropeanModule::RootWordList(uint32_t* size) {
    if (size != nullptr) *size = g_lists.root.base ? g_lists.root.size : 0;
    return g_lists.root.base;
}

bool WestEuropeanModule::CreateClassifiers(LineContext* context) {
    if (EndsOnMemoryShortage([&] {
            context->first = modules::NewClassifierRecord(Description());
            context->second.reset();
        }))
        return true;
    DestroyClassifiers(context);
    return false;
}

int WestEuropeanModule::DestroyClassifiers(LineContext* context) {
    if (context != nullptr) {
        context->first.reset();
        context->second.reset();
    }
    return 1;
}

int WestEuropeanModule::RecognizeLine(uint8_t* result, uint16_t classFlags, int16_t languageIndex, BITMAPPTR image) {
    if (result == nullptr) return 0;
    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height)) return 0;
    LineContext context;
    if (!CreateClassifiers(&context)) return 0;
    ClassifierGuard classifiers{&context};
    LayoutTree tree;
    TreeGuard treeGuard{&tree};
    WestEuropeanModule::State();  // the tables built
    context.module = &MutableState();
    context.tree = &tree;
    context.image = image;
    context.classFlags = static_cast<uint8_t>(classFlags & 0xFF);
    context.languageIndex = languageIndex;
    context.conditions = modules::CurrentLineConditions();
    bool recognised = false;
    if (!EndsOnMemoryShortage(
            [&] { recognised = RecognizeLineImpl(context, image, &tree, classFlags, languageIndex); }) ||
        !recognised)
        return 0;
    modules::JudgeLineReading(context);
    modules::WriteLineResult(result, FirstLine(&tree), height, context.unreadable);
    return 1;
}

int WestEuropeanModule::RecognizeGlyph(uint8_t* out, uint16_t classFlags, int16_t languageIndex, BITMAPPTR image) {
    if (out == nullptr) return 0;
    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height) || width > kMaxBoxCoordinate || height > kMaxBoxCoordinate)
        return 0;
    LineContext context;
    if (!CreateClassifiers(&context)) return 0;
    ClassifierGuard classifiers{&context};
    WestEuropeanModule::State();  // the tables built
    context.module = &MutableState();
    context.image = image;
    context.classFlags = static_cast<uint8_t>(classFlags & 0xFF);
    context.languageIndex = languageIndex;
    if ((classFlags & 1) != 0 && static_cast<uint16_t>(languageIndex - 2) <= 13)
        classFlags = static_cast<uint16_t>(classFlags | (2u << languageIndex));
    uint16_t classMask[kClassCount];
    ClassLanguageMask(classMask, languageIndex);
    CharNode node{};
    int16_t found = -1;
    if (!EndsOnMemoryShortage([&] {
            std::vector<uint8_t> bytes(static_cast<size_t>(width) * height, 255);
            modules::UnpackBitImage(image, bytes.data());
            node.left = 0;
            node.right = static_cast<int16_t>(width - 1);
            node.top = static_cast<int16_t>(height - 1);
            node.bottom = 0;
            node.kind = modules::kCharKind;
            node.bitmap = bytes.data();
            found = RecognizeNodeWithShape(context, &node, 0, classMask, classFlags);
            node.bitmap = nullptr;
        }))
        return 0;
    // A glyph that could not be classified has no reading (the recogniser
    // marks it a space); it is reported with no candidate.
    const int n = found <= 0 || node.space ? 0 : std::min<int>(node.candidateCount, modules::kCandidateSlots);
    modules::call_support::WriteGlyphResult(
        out, n, [&](int i) { return kClassAlphabet[std::min<int>(node.classes[i], kClassCount)] & 0xFF; },
        node.distances[0]);
    return 1;
}

// ---- Class tables --------------------------------------------------------------

bool WestEuropeanModule::InitClassTables() {
    return MutableState().InitClassTables();
}

// The tables do not depend on the language: the stages that read them before
// any Open (a single glyph's rules, tests) find them built.
const modules::LangModule& WestEuropeanModule::State() {
    static const bool built = InitClassTables();
    (void)built;
    return MutableState();
}

int OpenWestEuropeanModule(int16_t languageIndex) {
    return WestEuropeanModule::Open(languageIndex) ? 1 : 0;
}

int CloseWestEuropeanModule() {
    return WestEuropeanModule::Close();
}

int RecognizeWestEuropeanLine(uint8_t* buffer, uint8_t classFlags, int16_t languageIndex, BITMAPPTR image) {
    return WestEuropeanModule::RecognizeLine(buffer, classFlags, languageIndex, image);
}

}  // namespace engine::westeuro
