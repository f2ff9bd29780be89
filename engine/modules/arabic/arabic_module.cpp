// The Arabic module's entry points: Open and Close with the use count and
// the word list, the node's own fields, the classifier records of a call,
// the line call with its wide result, and the word look-up.
#include "modules/arabic/arabic_module.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/data_file.h"
#include "base/memory_shortage.h"
#include "base/utf16_string.h"
#include "modules/common/glyph_features.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/module_call_support.h"
#include "modules/common/module_word_list.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/wordlists/word_list_file.h"

namespace engine::arabic {
namespace {

using modules::call_support::TreeGuard;
using modules::line_support::FirstLine;

// No stage the driver runs reads the shared rule tables; they are given
// empty so that the class tables build.
const uint16_t kNoShapeProps[kClassCount] = {};
const uint8_t kNoClassBytes[kClassCount] = {};

// Used twice, in the description and again for the first classifier record; both take it from here
// so that they cannot drift apart.
constexpr uint8_t kFirstClassifierShift = 7;
constexpr int kMaxResultEntries = 256;
constexpr uint8_t kSecondClassifierShift = 5;

// Built on the first call and kept to the end of the program, since the module object and both
// classifier records of every line call are made from this one object.
const modules::ModuleDescription& Description() {
    static const modules::ModuleDescription description = {
        .classCount = kClassCount,
        .alphabet = kClassAlphabet.data(),
        .kindBits = kClassKindTable.data(),
        .categories = kClassCategoryTable.data(),
        .groups = kLookAlikeGroups,
        .groupCount = kLookAlikeGroupCount,
        .sets = kClassifierSets,
        .featureLength = modules::kFeatureLength,
        .projectedLength = 64,
        .candidatesKept = modules::kMaxCandidates,
        .shift = kFirstClassifierShift,
        // The word list is the module's own (LoadDictionary).
        .wordListFiles = nullptr,
        .wordListFileCount = 0,
        .maskedIndex = 0,
        .oneLetterWords = nullptr,
        .stripAffixes = nullptr,
        .lineHooks = nullptr,
        .wordCorrection = nullptr,
        .shapeProps = kNoShapeProps,
        .gapClasses = kNoClassBytes,
        .classRoles = kNoClassBytes,
        .ruleClasses = nullptr,
        .smallMarkClasses = nullptr,
        .smallMarkCount = 0,
        .flatMarkClasses = nullptr,
        .flatMarkCount = 0,
    };
    return description;
}

// The single module object behind every entry point: the use count and the class tables live in
// it, so all callers share them.
modules::LangModule& MutableState() {
    static modules::LangModule module(Description());
    return module;
}

// The mapped word list and its checked header (one slot: the first list
// mapped is the one every look-up reads).
struct WordListState {
    // A non-null base is the sign that a list is loaded; LoadDictionary and LookupWord both test
    // it.
    DataFileMapping mapping;
    // Read out of the mapped bytes, so it means something only while the mapping stands;
    // UnloadDictionary clears the two together.
    WordListView view;
} g_list;

// Handed to MapCheckedDataFile as its test. The list must cover lengths up to kArabicWordMax,
// because LookupWord asks for the count of any length up to that limit. The view read here is
// dropped, so LoadDictionary reads the header again.
bool WordListFits(const DataFileMapping& mapping) {
    WordListView view;
    return ReadWordList(mapping.base, mapping.size, WordListLayout::kWide, &view) && view.lengths >= kArabicWordMax;
}

// Frees the classifier records on every way out of RecognizeLine. It must be declared after the
// context it points to, so that it runs while that context still exists.
struct ClassifierGuard {
    LineContext* context;
    ~ClassifierGuard() { ArabicModule::DestroyClassifiers(context); }
};

int StripAffixesService(int16_t code, const uint16_t* word, uint16_t* out) {
    return ArabicModule::StripAffixes(code, word, out);
}

// The skip test for the result writer. Prepare starts each node as a mark, so a node counts as an
// entry only once a later step has made it a letter part.
bool IsMarkEntry(const CharNode* child) {
    return AsArabic(child)->partKind != kLetterPart;
}

}  // namespace

// ---- The node --------------------------------------------------------------------

void ArabicCharNode::Prepare(ArabicCharNode* n) {
    n->partKind = kMarkPart;
    // The pointers are overwritten, not freed: Prepare is for a node that owns no column arrays
    // yet, and on any other it would leak them.
    n->baseline = nullptr;
    n->upperContour = nullptr;
    n->lowerContour = nullptr;
    n->form = 0;
    n->partCount = 1;
    n->markCount = 0;
    n->markSide = n->tailShape = n->extent = n->crossingsWide = n->aspect = 0;
    n->rowCrossings = n->columnCrossings = 0;
    n->rowCrossingRatio = n->columnCrossingRatio = 0;
    n->footAfterAscender = 0;
    // Starts set; SettleByMarks clears it when it moves another candidate to the front.
    n->ligatureCheck = 1;
    n->presetClass = 0;
    n->meanBaseline = 0;
    // A copy of the box as it is now, so the node's edges must be set before Prepare runs. The
    // mark pass compares a lam-alef's sign with the middle of this box.
    n->ownBox = BoxRect{n->left, n->top, n->right, n->bottom};
    n->ownValue = static_cast<uint16_t>(n->value);
    n->nextMark = nullptr;
}

// The pointers are nulled after the free, so a second Release does nothing and AllocateColumns can
// allocate afresh.
void ArabicCharNode::Release(ArabicCharNode* n) {
    std::free(n->baseline);
    std::free(n->upperContour);
    std::free(n->lowerContour);
    n->baseline = nullptr;
    n->upperContour = nullptr;
    n->lowerContour = nullptr;
}

// Gives the node three zeroed arrays with one entry per pixel column. Both edges count: left 10
// and right 14 make 5 entries. Arrays already there are kept at their old length, so a node whose
// box grows needs Release first. After a failure, those that were allocated stay with the node
// until Release.
bool ArabicCharNode::AllocateColumns(ArabicCharNode* n) {
    const int32_t w = n->right - n->left + 1;
    if (w <= 0) return false;
    if (n->baseline == nullptr) n->baseline = static_cast<int16_t*>(std::calloc(static_cast<size_t>(w), 2));
    if (n->upperContour == nullptr) n->upperContour = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(w), 2));
    if (n->lowerContour == nullptr) n->lowerContour = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(w), 2));
    return n->baseline != nullptr && n->upperContour != nullptr && n->lowerContour != nullptr;
}

// ---- Interface -----------------------------------------------------------------------

bool ArabicModule::Open(int16_t index) {
    modules::LangModule& state = MutableState();
    // A repeated Open only counts; its index is not looked at, and the tables and list of the
    // first one stay in use.
    if (state.useCount != 0) {
        ++state.useCount;
        return true;
    }
    const bool built = state.InitClassTables();
    // The result is left out on purpose of what Open returns: without a list the module still
    // works, and LookupWord answers kArabicNoWordList.
    LoadDictionary(index);
    // The engine's dictionary forms ask this module about Arabic words.
    BaseFormServices services = CurrentBaseFormServices();
    // Only these two entries change in the copy of the current set, so services registered by
    // others survive the write back.
    services.arabicLookupWord = LookupWord;
    services.arabicStripAffixes = StripAffixesService;
    SetBaseFormServices(services);
    ++state.useCount;
    return built;
}

bool ArabicModule::Close() {
    modules::LangModule& state = MutableState();
    if (state.useCount == 0) return true;  // a Close without its Open changes nothing
    // The services set by Open stay registered after the last Close; a look-up made then finds no
    // mapped list and answers kArabicNoWordList.
    if (--state.useCount == 0) {
        state.FreeClassTables();
        UnloadDictionary();
    }
    return true;
}

uint16_t ArabicModule::UseCount() {
    return MutableState().useCount;
}

const modules::LangModule& ArabicModule::State() {
    static const bool built = MutableState().InitClassTables();
    (void)built;
    return MutableState();
}

// Makes both records or neither: if memory runs out at the second, the first is dropped again
// before false is returned.
bool ArabicModule::CreateClassifiers(LineContext* context) {
    if (EndsOnMemoryShortage([&] {
            context->first = modules::NewClassifierRecord(Description(), kClassCount, kFirstClassifierShift);
            context->second = modules::NewClassifierRecord(Description(), kLigatureCount, kSecondClassifierShift);
        }))
        return true;
    DestroyClassifiers(context);
    return false;
}

// Takes null, and may run twice on one context, as resetting an empty record does nothing.
int ArabicModule::DestroyClassifiers(LineContext* context) {
    if (context != nullptr) {
        context->first.reset();
        context->second.reset();
    }
    return 1;
}

// Runs one line from image to result. The buffer is written only after recognition has succeeded,
// so each false return from here leaves it as it was. The unnamed third argument has no effect.
bool ArabicModule::RecognizeLine(uint8_t* result, int16_t options, int16_t, BITMAPPTR image) {
    if (result == nullptr) return false;
    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height)) return false;
    LineContext context;
    if (!CreateClassifiers(&context)) return false;
    ClassifierGuard classifiers{&context};
    LayoutTree tree;
    UseArabicNodes(&tree);
    TreeGuard treeGuard{&tree};
    ArabicLine state;
    // Only the low byte of the options counts: 0x0103 is passed on as 0x03.
    BindLine(&state, &context, &tree, image, static_cast<uint8_t>(options & 0xFF), width, height);
    bool recognised = false;
    // Two separate failures end here: memory running out, and RecognizeLineImpl returning false by
    // itself.
    if (!EndsOnMemoryShortage([&] { recognised = RecognizeLineImpl(state); }) || !recognised) return false;
    WriteResult(result, FirstLine(&tree), height);
    return true;
}

// Stores plain pointers and owns nothing, so the context, tree and image must outlive the state.
void ArabicModule::BindLine(ArabicLine* state, LineContext* context, LayoutTree* tree, BITMAPPTR image, uint8_t options,
                            int32_t width, int32_t height) {
    State();  // the class tables built
    context->module = &MutableState();
    context->tree = tree;
    context->image = image;
    state->context = context;
    state->tree = tree;
    state->image = image;
    state->options = options;
    state->width = width;
    state->height = height;
}

// Runs the line only as far as the cut, without creating classifiers, and copies out the letter
// parts. The vector is cleared first, and its contents count only when true is returned, since a
// shortage can strike midway through the copying.
bool ArabicModule::CutPartImages(BITMAPPTR image, std::vector<PartImage>* parts, const MarkCheckRules& rules) {
    if (parts == nullptr) return false;
    parts->clear();
    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height)) return false;
    LineContext context;
    LayoutTree tree;
    UseArabicNodes(&tree);
    TreeGuard treeGuard{&tree};
    ArabicLine state;
    BindLine(&state, &context, &tree, image, 7, width, height);
    state.markRules = rules;
    bool cut = false;
    return EndsOnMemoryShortage([&] {
               cut = RecognizeLineImpl(state, true);
               if (!cut) return;
               for (const CharNode* c = FirstLine(&tree)->firstChild; c != nullptr; c = c->next) {
                   if (!IsLetterPartNode(c) || c->bitmap == nullptr) continue;
                   PartImage part;
                   part.left = c->left, part.top = c->top, part.right = c->right, part.bottom = c->bottom;
                   part.form = AsArabic(c)->form;
                   part.markCount = AsArabic(c)->markCount;
                   part.width = CharWidth(c);
                   part.height = CharHeight(c);
                   // One byte per pixel, rows without padding: a part 12 wide and 20 high copies
                   // 240 bytes. It has to be a copy, because the tree and its nodes end with this
                   // call.
                   part.pixels.assign(c->bitmap, c->bitmap + static_cast<size_t>(part.width) * part.height);
                   parts->push_back(std::move(part));
               }
           }) &&
           cut;
}

void ArabicModule::WriteResult(uint8_t* result, const CharNode* line, int height) {
    modules::WideLineOptions wide;
    wide.maxEntries = kMaxResultEntries;
    wide.skip = IsMarkEntry;
    modules::WriteWideLineResult(result, line, height, nullptr, wide);
}

// ---- Word list ---------------------------------------------------------------------------

bool ArabicModule::LoadDictionary(int16_t index) {
    // An index other than 1 or 2 means no list is wanted, which counts as success.
    const char* file = index == 2 ? "dict_ar.dat" : index == 1 ? "dict_eng.dat" : nullptr;
    if (file == nullptr) return true;
    if (g_list.mapping.base != nullptr) return true;
    // A list that does not fit its file counts as missing.
    if (!modules::MapCheckedDataFile(file, "AR10", WordListFits, &g_list.mapping)) return false;
    if (!ReadWordList(g_list.mapping.base, g_list.mapping.size, WordListLayout::kWide, &g_list.view)) {
        UnmapDataFile(&g_list.mapping);
        return false;
    }
    return true;
}

bool ArabicModule::UnloadDictionary() {
    // The unmapping needs the old mapping values, so it comes before they are cleared.
    UnmapDataFile(&g_list.mapping);
    g_list.mapping = DataFileMapping{};
    g_list.view = WordListView{};
    return true;
}

// Binary search among the list's words of the same length. The answer tells a missing list, or one
// with no words of that length, apart from a word that is not in it.
int16_t ArabicModule::LookupWord(const uint16_t* word) {
    if (word == nullptr) return kArabicWordNotFound;
    int n = 0;
    while (n <= kArabicWordMax && word[n] != 0) ++n;
    // The count above stops one past the maximum, so an overlong word is refused without being
    // read to its end. This test precedes the one for a list, so a bad length gives
    // kArabicWordNotFound even when none is loaded.
    if (n < kArabicWordMin || n > kArabicWordMax) return kArabicWordNotFound;
    if (g_list.mapping.base == nullptr) return kArabicNoWordList;
    const int32_t count = WordListCount(g_list.view, n);
    if (count <= 0) return kArabicNoWordList;
    // Signed, because hi drops to -1 when the word sorts before the first record. With 5 records
    // the search starts at 2, and a word sorting later continues with 3 to 4.
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint8_t* record = WordListRecord(g_list.view, n, mid);
        uint16_t entry[kArabicWordMax];
        // Units are stored low byte first: bytes 0x27, 0x06 give 0x0627. Joining them by hand
        // works at any alignment and on any host byte order.
        for (int i = 0; i < n; ++i) entry[i] = static_cast<uint16_t>(record[2 * i] | (record[2 * i + 1] << 8));
        // The entry has no terminator, so the length must bound the comparison. The halving relies
        // on the records of each length being sorted in this function's order.
        const int order = UStrNICmp(word, entry, static_cast<uint16_t>(n));
        if (order == 0) return kArabicWordFound;
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return kArabicWordNotFound;
}

// ---- The engine's module table ---------------------------------------------------------------

int OpenArabicModule(int16_t argument) {
    return ArabicModule::Open(argument) ? 1 : 0;
}

int CloseArabicModule() {
    return ArabicModule::Close() ? 1 : 0;
}

// Takes the options as one byte, so the masking in RecognizeLine changes nothing for calls that
// come this way.
int RecognizeArabicLine(uint8_t* buffer, uint8_t options, int16_t mode, BITMAPPTR image) {
    return ArabicModule::RecognizeLine(buffer, options, mode, image) ? 1 : 0;
}

}  // namespace engine::arabic
