// The Thai module's entry points: Open and Close with the word list, the
// classifier records of a call, the line call with its wide result, the
// module's description for the shared stages, and the word services (the
// look-up, the word walk and the closing word fixes).
#include "modules/thai/thai_module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/data_file.h"
#include "base/memory_shortage.h"
#include "modules/common/glyph_features.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/module_call_support.h"
#include "modules/common/module_word_list.h"
#include "modules/thai/thai_classes.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/wordlists/word_list_file.h"

namespace engine::thai {
namespace {

using modules::call_support::TreeGuard;
using modules::line_support::FirstLine;
using modules::line_support::SpanHeight;

// ---- The module's description for the shared stages ------------------------

// Per-class tables the shared stages read, made from thai_classes.h: the
// alphabet (a sequence class stands for its consonant), the position bits of
// every class and the roles of the line-position stage.
struct DerivedTables {
    uint16_t alphabet[kClassCount] = {};
    uint16_t props[kClassCount] = {};
    uint8_t gaps[kClassCount] = {};
    uint8_t roles[kClassCount] = {};
    DerivedTables() {
        for (int c = 0; c < kClassCount; ++c) {
            int n = 0;
            const uint16_t* codes = ClassCodes(static_cast<uint16_t>(c), &n);
            alphabet[c] = n > 0 ? codes[0] : 0;
            props[c] = ClassPositionFlags(static_cast<uint16_t>(c));
            uint8_t r = 0;
            if (OutputClassByte(kLineAnchorClassTable, static_cast<uint16_t>(c))) r |= modules::kPositionAnchorRole;
            if (OutputClassByte(kSecondaryAnchorClassTable, static_cast<uint16_t>(c)))
                r |= modules::kPositionReferenceRole;
            if (OutputClassByte(kLooseSizeClassTable, static_cast<uint16_t>(c))) r |= modules::kPositionAmbiguousRole;
            if (OutputClassByte(kStrokeMeasureClassTable, static_cast<uint16_t>(c))) r |= modules::kSlantStrokeRole;
            roles[c] = r;
        }
    }
};

const DerivedTables& Derived() {
    static const DerivedTables tables;
    return tables;
}

const modules::ModuleDescription& Description() {
    const DerivedTables& derived = Derived();
    static const modules::ModuleDescription description = {
        .classCount = kClassCount,
        .alphabet = derived.alphabet,
        .kindBits = kClassKindTable.data(),
        .categories = kClassCategoryTable.data(),
        .groups = kLookAlikeGroups,
        .groupCount = kLookAlikeGroupCount,
        .sets = kClassifierSets,
        .featureLength = modules::kFeatureLength,
        .projectedLength = 64,
        .candidatesKept = modules::kMaxCandidates,
        .shift = 6,
        // The word list is the module's own (LoadDictionary).
        .wordListFiles = nullptr,
        .wordListFileCount = 0,
        .maskedIndex = 0,
        .oneLetterWords = nullptr,
        .stripAffixes = nullptr,
        .lineHooks = nullptr,
        .wordCorrection = nullptr,
        .shapeProps = derived.props,
        .gapClasses = derived.gaps,
        .classRoles = derived.roles,
        .ruleClasses = nullptr,
        .smallMarkClasses = nullptr,
        .smallMarkCount = 0,
        .flatMarkClasses = nullptr,
        .flatMarkCount = 0,
    };
    return description;
}

modules::LangModule& MutableState() {
    static modules::LangModule module(Description());
    return module;
}

// ---- The word list -----------------------------------------------------------

// The mapped list and its checked header; the second slot is never filled
// and is released like the first.
struct WordListState {
    DataFileMapping slot1;
    DataFileMapping slot2;
    WordListView view;
} g_list;

bool WordListFits(const DataFileMapping& mapping) {
    WordListView view;
    return ReadWordList(mapping.base, mapping.size, WordListLayout::kWide, &view) && view.lengths >= kThaiWordMax;
}

int UnitLength(const uint16_t* word) {
    int n = 0;
    while (word[n] != 0) ++n;
    return n;
}

// The classes of the marks that end a word (the ASCII marks and the CJK
// brackets) and of the slash.
bool IsMarkClass(uint16_t cls) {
    return cls >= kFirstMarkClass && cls <= kLastMarkClass;
}

// The classifier records of one call, released however the call ends.
struct ClassifierGuard {
    LineContext* context;
    ~ClassifierGuard() { ThaiModule::DestroyClassifiers(context); }
};

}  // namespace

// ---- Interface -----------------------------------------------------------------

int ThaiModule::Open(int16_t) {
    LoadDictionary(kThaiWordListIndex);
    // The engine's dictionary forms and phrase pick ask this module about
    // Thai words.
    BaseFormServices services = CurrentBaseFormServices();
    services.thaiLookupWord = LookupWord;
    SetBaseFormServices(services);
    return MutableState().InitClassTables() ? 1 : 0;
}

int ThaiModule::Close() {
    UnloadDictionary();
    return 1;
}

const modules::LangModule& ThaiModule::State() {
    static const bool built = MutableState().InitClassTables();
    (void)built;
    return MutableState();
}

bool ThaiModule::CreateClassifiers(LineContext* context) {
    if (EndsOnMemoryShortage([&] {
            context->first = modules::NewClassifierRecord(Description());
            context->second = modules::NewClassifierRecord(Description());
        }))
        return true;
    DestroyClassifiers(context);
    return false;
}

int ThaiModule::DestroyClassifiers(LineContext* context) {
    if (context != nullptr) {
        context->first.reset();
        context->second.reset();
    }
    return 1;
}

bool ThaiModule::RecognizeLine(uint8_t* result, int16_t classFlags, int16_t mode, BITMAPPTR image) {
    if (result == nullptr) return false;
    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height)) return false;
    LineContext context;
    if (!CreateClassifiers(&context)) return false;
    ClassifierGuard classifiers{&context};
    LayoutTree tree;
    TreeGuard treeGuard{&tree};
    State();  // the tables built
    context.module = &MutableState();
    context.tree = &tree;
    context.image = image;
    context.languageIndex = mode;
    bool recognised = false;
    if (!EndsOnMemoryShortage([&] { recognised = RecognizeLineImpl(context, image, &tree, classFlags, mode); }) ||
        !recognised)
        return false;
    modules::WriteWideLineResult(result, FirstLine(&tree), height, ClassCodes);
    return true;
}

// ---- Word list -------------------------------------------------------------------

int ThaiModule::LoadDictionary(int16_t index) {
    if (index != kThaiWordListIndex) return 1;
    // A list that does not fit its file counts as missing.
    return modules::MapCheckedDataFile("dict_th.dat", "VIE10", WordListFits, &g_list.slot1) &&
                   ReadWordList(g_list.slot1.base, g_list.slot1.size, WordListLayout::kWide, &g_list.view)
               ? 1
               : 0;
}

void ThaiModule::UnloadDictionary() {
    UnmapDataFile(&g_list.slot1);
    UnmapDataFile(&g_list.slot2);
    g_list.view = WordListView{};
}

int16_t ThaiModule::LookupWord(const uint16_t* word) {
    if (word == nullptr) return kThaiWordNotFound;
    int n = 0;
    while (n <= kThaiWordMax && word[n] != 0) ++n;
    if (n < kThaiWordMin || n > kThaiWordMax) return kThaiWordNotFound;
    if (g_list.slot1.base == nullptr) return kThaiNoWordList;
    const int32_t count = WordListCount(g_list.view, n);
    if (count <= 0) return kThaiNoWordList;
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint8_t* record = WordListRecord(g_list.view, n, mid);
        uint16_t entry[kThaiWordMax];
        for (int i = 0; i < n; ++i) entry[i] = static_cast<uint16_t>(record[2 * i] | (record[2 * i + 1] << 8));
        const int order = CompareWordUnits(word, entry, n);
        if (order == 0) return kThaiWordFound;
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return kThaiWordNotFound;
}

int ThaiModule::NextWord(CharNode* start, CharNode** first, CharNode** after, uint16_t* word, bool slash) {
    const uint16_t slashClass = ClassOfCode('/');
    auto isMark = [](const CharNode* n) { return n->candidateCount > 0 && IsMarkClass(n->classes[0]); };
    CharNode* p = start;
    while (p != nullptr && (p->space || isMark(p))) p = p->next;
    word[0] = 0;
    *first = p;
    *after = nullptr;
    if (p == nullptr) return 0;
    int length = 0, taken = 0;
    for (; p != nullptr; p = p->next) {
        if (p->space) {
            *after = p->next;
            break;
        }
        if (isMark(p)) {
            const CharNode* n = p->next;
            const bool inWord = slash && p->classes[0] == slashClass && n != nullptr && !n->space && !isMark(n);
            if (!inWord) {
                *after = p->next;
                break;
            }
        }
        int count = 0;
        const uint16_t* codes = p->candidateCount > 0 ? ClassCodes(p->classes[0], &count) : nullptr;
        if (codes == nullptr || length + count > kThaiWordMax) continue;
        for (int i = 0; i < count; ++i) word[length++] = FoldLatinCase(codes[i]);
        ++taken;
    }
    word[length] = 0;
    return taken;
}

int ThaiModule::CountDigits(const uint16_t* word) {
    int n = 0;
    for (int i = 0; word != nullptr && word[i] != 0; ++i) n += word[i] >= '0' && word[i] <= '9';
    return n;
}

namespace {

// Gives a node a class: the candidate of that class is promoted, or, when
// the node has none, the class takes the last place with distance 1 and is
// promoted. A node without candidates is left alone.
void GiveClass(CharNode* node, uint16_t cls) {
    const int n = std::min<int>(node->candidateCount, modules::kCandidateSlots);
    if (n == 0) return;
    for (int k = 1; k < n; ++k) {
        if (node->classes[k] == cls) {
            ThaiModule::PromoteCandidate(node, k);
            return;
        }
    }
    node->classes[n - 1] = cls;
    node->distances[n - 1] = 1;
    ThaiModule::PromoteCandidate(node, n - 1);
}

}  // namespace

namespace {

// The most glyphs one word of the list is looked up over.
constexpr int kWordGlyphsMax = 12;
constexpr uint16_t kNotAClass = 0xFFFF;  // a glyph no word runs through

// The word-list units of each glyph: its class's codes, NIKHAHIT before a
// glyph of SARA AA alone written with it as SARA AM (that glyph then has
// none).
std::vector<std::vector<uint16_t>> GlyphUnits(const std::vector<uint16_t>& classes, int first, int last) {
    std::vector<std::vector<uint16_t>> units(static_cast<size_t>(last - first + 1));
    const uint16_t saraAa = ClassOfCode(0x0E32);
    for (int i = first; i <= last; ++i) {
        std::vector<uint16_t>& u = units[static_cast<size_t>(i - first)];
        if (i > first && classes[static_cast<size_t>(i)] == saraAa &&
            !units[static_cast<size_t>(i - first - 1)].empty() &&
            units[static_cast<size_t>(i - first - 1)].back() == 0x0E33)
            continue;
        int count = 0;
        const uint16_t* codes = ClassCodes(classes[static_cast<size_t>(i)], &count);
        if (codes != nullptr) u.assign(codes, codes + count);
        if (!u.empty() && u.back() == 0x0E4D && i < last && classes[static_cast<size_t>(i + 1)] == saraAa)
            u.back() = 0x0E33;
    }
    return units;
}

// Units of the word list a run of Thai glyphs covers (words of at least two
// units side by side), the most over the ways of cutting the glyphs
// first..last into words and glyphs left over.
int CoveredUnits(const std::vector<uint16_t>& classes, int first, int last) {
    const std::vector<std::vector<uint16_t>> units = GlyphUnits(classes, first, last);
    const int n = last - first + 1;
    std::vector<int> best(static_cast<size_t>(n) + 1, 0);
    uint16_t word[kThaiWordMax + 1];
    for (int start = 0; start < n; ++start) {
        best[static_cast<size_t>(start) + 1] =
            std::max(best[static_cast<size_t>(start) + 1], best[static_cast<size_t>(start)]);
        if (units[static_cast<size_t>(start)].empty()) continue;
        int length = 0;
        for (int end = start; end < n && end - start < kWordGlyphsMax; ++end) {
            if (classes[static_cast<size_t>(first + end)] == kNotAClass) break;
            const std::vector<uint16_t>& u = units[static_cast<size_t>(end)];
            if (length + static_cast<int>(u.size()) > kThaiWordMax) break;
            std::copy(u.begin(), u.end(), word + length);
            length += static_cast<int>(u.size());
            if (length < kThaiWordMin || (end + 1 < n && units[static_cast<size_t>(end) + 1].empty())) continue;
            word[length] = 0;
            if (ThaiModule::LookupWord(word) == kThaiWordFound)
                best[static_cast<size_t>(end) + 1] =
                    std::max(best[static_cast<size_t>(end) + 1], best[static_cast<size_t>(start)] + length);
        }
    }
    return best[static_cast<size_t>(n)];
}

// The other readings of a glyph worth trying against the word list: its
// Thai candidates close behind the first, and the first with its upper
// vowel (SARA I, II, UE, UEE) or MAI HAN-AKAT / MAI THO swapped, marks the
// classifier tells apart by a pixel or two.
std::vector<uint16_t> OtherReadings(const CharNode* n) {
    std::vector<uint16_t> out;
    const int count = std::min<int>(n->candidateCount, modules::kCandidateSlots);
    for (int k = 1; k < count; ++k)
        if (n->classes[k] >= kFirstThaiClass && n->classes[k] < kClassCount &&
            10u * n->distances[k] <= 13u * n->distances[0])
            out.push_back(n->classes[k]);
    int length = 0;
    const uint16_t* codes = ClassCodes(n->classes[0], &length);
    for (int i = 1; codes != nullptr && i < length; ++i) {
        static constexpr uint16_t kSwaps[][4] = {{0x0E34, 0x0E35, 0x0E36, 0x0E37}, {0x0E31, 0x0E49, 0, 0}};
        for (const auto& group : kSwaps) {
            if (std::find(std::begin(group), std::end(group), codes[i]) == std::end(group)) continue;
            for (uint16_t other : group) {
                if (other == 0 || other == codes[i]) continue;
                uint16_t swapped[3] = {};
                std::copy(codes, codes + length, swapped);
                swapped[i] = other;
                const int16_t cls = ClassOfSequence(swapped, length);
                if (cls >= 0 && std::find(out.begin(), out.end(), cls) == out.end())
                    out.push_back(static_cast<uint16_t>(cls));
            }
        }
    }
    return out;
}

}  // namespace

int ThaiModule::CoveredWordUnits(const std::vector<uint16_t>& classes) {
    if (classes.empty() || g_list.slot1.base == nullptr) return 0;
    return CoveredUnits(classes, 0, static_cast<int>(classes.size()) - 1);
}

void ThaiModule::ChooseReadingsByWords(CharNode* line) {
    if (line == nullptr || g_list.slot1.base == nullptr) return;
    auto thai = [](const CharNode* n) {
        return n != nullptr && !n->space && n->candidateCount > 0 && n->classes[0] >= kFirstThaiClass &&
               n->classes[0] < kClassCount;
    };
    for (CharNode* start = line->firstChild; start != nullptr;) {
        if (!thai(start)) {
            start = start->next;
            continue;
        }
        std::vector<CharNode*> run;
        for (CharNode* p = start; thai(p); p = p->next) run.push_back(p);
        start = run.back()->next;
        if (run.size() < 2) continue;
        std::vector<uint16_t> classes;
        for (const CharNode* p : run) classes.push_back(p->classes[0]);
        const int last = static_cast<int>(run.size()) - 1;
        for (int i = 0; i <= last; ++i) {
            // A window of the run around the glyph: the words through it.
            const int from = std::max(0, i - kWordGlyphsMax), to = std::min(last, i + kWordGlyphsMax);
            const std::vector<uint16_t> others = OtherReadings(run[static_cast<size_t>(i)]);
            if (others.empty()) continue;
            const uint16_t own = classes[static_cast<size_t>(i)];
            const int covered = CoveredUnits(classes, from, to);
            // A glyph the words already take in as it is read stays.
            classes[static_cast<size_t>(i)] = kNotAClass;
            const bool inWord = CoveredUnits(classes, from, to) < covered;
            classes[static_cast<size_t>(i)] = own;
            if (inWord) continue;
            int best = covered + kWordGain - 1;
            uint16_t chosen = own;
            for (uint16_t other : others) {
                classes[static_cast<size_t>(i)] = other;
                const int with = CoveredUnits(classes, from, to);
                if (with > best) best = with, chosen = other;
            }
            classes[static_cast<size_t>(i)] = chosen;
            if (chosen != own) GiveClass(run[static_cast<size_t>(i)], chosen);
        }
    }
}

void ThaiModule::ApplyWordFixes(CharNode* line, uint16_t glyphHeight, bool slash) {
    if (line == nullptr) return;
    // Letter case of listed words: the case most of the word's letters
    // (the first excepted) have.
    uint16_t word[kThaiWordMax + 1];
    CharNode* first = nullptr;
    CharNode* after = nullptr;
    for (CharNode* start = line->firstChild;; start = after) {
        const int taken = NextWord(start, &first, &after, word, slash);
        if (taken == 0) break;
        if (UnitLength(word) > 3 && LookupWord(word) == kThaiWordFound) {
            int upper = 0, lower = 0, k = 0;
            for (CharNode* p = first; p != nullptr && k < taken; p = p->next) {
                if (p->space || p->candidateCount == 0) continue;
                const uint8_t category = kClassCategoryTable[std::min<int>(p->classes[0], kClassCount - 1)];
                if (k > 0) upper += category == 5, lower += category == 3;
                ++k;
            }
            k = 0;
            for (CharNode* p = first; p != nullptr && k < taken && upper != lower; p = p->next) {
                if (p->space || p->candidateCount == 0) continue;
                const uint16_t cls = p->classes[0];
                const uint8_t category = kClassCategoryTable[std::min<int>(cls, kClassCount - 1)];
                if (upper > lower && category == 3) GiveClass(p, static_cast<uint16_t>(cls + 26));
                if (lower > upper && category == 5 && k > 0) GiveClass(p, static_cast<uint16_t>(cls - 26));
                ++k;
            }
        }
        if (after == nullptr) break;
    }

    // LAKKHANGYAO or SARA AA: a LAKKHANGYAO whose bottom is level with a
    // tall Thai neighbour's is a SARA AA.
    const int h = glyphHeight;
    const uint16_t lakkhangyao = ClassOfCode(0x0E45), saraAa = ClassOfCode(0x0E32);
    auto qualifies = [&](const CharNode* n) {
        return !n->space && n->candidateCount > 0 && 2 * SpanHeight(n) > h && n->classes[0] > kLastMarkClass;
    };
    for (CharNode* p = line->firstChild; p != nullptr; p = p->next) {
        if (p->space || p->candidateCount == 0 || p->classes[0] != lakkhangyao) continue;
        const CharNode* reference = nullptr;
        for (const CharNode* n = p->prev; n != nullptr && p->left - n->right <= 3 * h; n = n->prev)
            if (qualifies(n)) {
                reference = n;
                break;
            }
        for (const CharNode* n = p->next; reference == nullptr && n != nullptr && n->left - p->right <= 3 * h;
             n = n->next)
            if (qualifies(n)) reference = n;
        if (reference == nullptr) continue;
        const int d = std::abs(p->bottom - reference->bottom) * 10;
        const bool descender = (ClassPositionFlags(reference->classes[0]) & 0x8) != 0;
        if (d < 2 * h || (descender && d > 2 * h && p->bottom > reference->bottom)) {
            // The two are one look-alike group: a classifier set whose
            // nearest SARA AA lies beyond its candidates (the slanted set
            // on italic lines) gives it the LAKKHANGYAO's distance.
            PutClassFirst(p, saraAa);
        }
    }
}

void ThaiModule::PromoteCandidate(CharNode* node, int index) {
    if (index <= 0 || index >= std::min<int>(node->candidateCount, modules::kCandidateSlots)) return;
    modules::line_support::MoveCandidateToFront(node->classes, node->distances, index);
}

void ThaiModule::PutClassFirst(CharNode* node, uint16_t cls) {
    const int slots = std::min<int>(std::max<int>(node->candidateCount, 1), modules::kCandidateSlots);
    int k = 0;
    while (k < slots && node->classes[k] != cls) ++k;
    if (k == slots) {
        k = slots - 1;
        node->classes[k] = cls;
        node->distances[k] = node->distances[0];
    }
    PromoteCandidate(node, k);
}

int OpenThaiModule(int16_t argument) {
    return ThaiModule::Open(argument);
}

int CloseThaiModule() {
    return ThaiModule::Close();
}

int RecognizeThaiLine(uint8_t* buffer, uint8_t classFlags, int16_t mode, BITMAPPTR image) {
    return ThaiModule::RecognizeLine(buffer, classFlags, mode, image) ? 1 : 0;
}

}  // namespace engine::thai
