// The second English module's closing context rules, over a line whose
// glyphs hold ASCII codes: a word that the classed list does not hold is
// searched for a correction made of English endings and typical misreadings
// (one glyph read for two letters, two glyphs for one, ...), and the cheapest
// correction is written back into the glyph nodes.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/word_correction.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {

using modules::WordConfusion;
using modules::WordSubstitution;

namespace {

// Corrects a finished line word by word. ApplyContextRules gathers the glyph codes between
// separators into a word and hands it to CheckWordWithEdits, which accepts a listed word or a
// listed stem with a regular ending. Otherwise EditSearch runs over the whole word, then over the
// stems that StripSuffixes recorded, and, if nothing cheap enough came out, over the stems of
// MisreadSuffixHypotheses. These steps share WordHypothesis lists, but in a stem list the cost
// field holds a packed mask and rule instead of a cost. The first result is then written back to
// the nodes, which must already hold character codes.
constexpr int kMaxContextWord = 253;
// Longer words are left alone; the edit search reads words of up to 30.
constexpr int kLongestCheckedWord = 29;
constexpr int kLongestSearchedWord = 30;
// Hyphens and apostrophes are not separators, so "don't" is looked up as one word.
constexpr char kWordSeparators[] = " ,.:;?";
// Used in two ways: as the base cost of a correction found through a misread ending, and as the
// limit up to which an earlier result makes that stage unnecessary.
constexpr int32_t kMisreadCost = 3;

// Misreadings, as (seen, meant). One table per edit; each kind is tried in
// its table's order.
constexpr WordConfusion kEditRulesReplace[] = {
    {"h", "b"}, {"c", "e"}, {"l", "f"}, {"t", "f"}, {"E", "f"}, {"y", "g"}, {"l", "i"},
    {"i", "l"}, {"j", "l"}, {"I", "l"}, {"J", "l"}, {"n", "o"}, {"u", "o"}, {"v", "o"},
    {"r", "t"}, {"v", "u"}, {"v", "y"}, {"5", "s"}, {"l", "I"}, {"j", "i"}, {"J", "i"},
};
constexpr WordConfusion kEditRulesJoinTwo[] = {
    {"ci", "d"}, {"cl", "d"}, {"rn", "m"}, {"\\/", "v"}, {"vv", "w"},
    {"ii", "n"}, {"lt", "n"}, {"ln", "m"}, {"nz", "m"},  {"in", "m"},
};
constexpr WordConfusion kEditRulesJoinThree[] = {{"iii", "m"}};
constexpr WordConfusion kEditRulesSplit[] = {
    {"a", "ct"}, {"h", "fi"}, {"A", "fl"}, {"h", "fr"}, {"h", "ft"}, {"A", "ft"}, {"m", "in"}, {"U", "li"},
    {"U", "ll"}, {"m", "re"}, {"m", "rn"}, {"m", "ro"}, {"n", "ri"}, {"U", "ti"}, {"d", "tl"}, {"A", "fi"},
};
constexpr WordConfusion kEditRulesPair[] = {
    {"(m", "on"}, {"cm", "on"}, {"rm", "on"}, {"hl", "fu"}, {"ht", "fu"}, {"hJ", "fu"},
};

// The five tables in one list for the shared search, which picks each kind's
// rows in list order.
constexpr auto MakeEditRules() {
    constexpr size_t total = std::size(kEditRulesReplace) + std::size(kEditRulesJoinTwo) +
                             std::size(kEditRulesJoinThree) + std::size(kEditRulesSplit) + std::size(kEditRulesPair);
    // The size is the sum of the table sizes, so a new row in a table needs no change here.
    std::array<WordConfusion, total> all{};
    size_t i = 0;
    for (const auto& r : kEditRulesSplit) all[i++] = r;
    for (const auto& r : kEditRulesJoinTwo) all[i++] = r;
    for (const auto& r : kEditRulesJoinThree) all[i++] = r;
    for (const auto& r : kEditRulesPair) all[i++] = r;
    for (const auto& r : kEditRulesReplace) all[i++] = r;
    return all;
}
constexpr auto kEditRules = MakeEditRules();
// A kind's first digit counts the letters meant and its second the glyphs seen. One glyph read for
// two letters is therefore 21, and a plain replacement is 11.
static_assert(std::all_of(std::begin(kEditRulesSplit), std::end(kEditRulesSplit),
                          [](const WordConfusion& r) { return modules::ConfusionKind(r) == 21; }));
static_assert(std::all_of(std::begin(kEditRulesPair), std::end(kEditRulesPair),
                          [](const WordConfusion& r) { return modules::ConfusionKind(r) == 22; }));

// The multi-glyph edits in the order they are tried at a position.
constexpr uint8_t kMultiGlyphKinds[] = {21, 12, 13, 22};

// A stem list's value: the mask its look-up asks for and the rule that
// rebuilds the full form.
constexpr int32_t RuleWord(uint16_t mask, int rule) {
    // Mask 4 with rule 13 packs to 0x0004000D. The shift is done on an unsigned value so that a
    // mask with its top bit set does not overflow a signed one.
    return static_cast<int32_t>(static_cast<uint32_t>(mask) << 16 | static_cast<uint32_t>(rule));
}
uint16_t RuleMask(int32_t ruleWord) {
    return static_cast<uint16_t>(static_cast<uint32_t>(ruleWord) >> 16);
}
int RuleOf(int32_t ruleWord) {
    return static_cast<int>(static_cast<uint32_t>(ruleWord) & 0xFFFF);
}

// The masks are bit sets: 5 is the verb bit 4 plus bit 1, so a stem before "-s" is looked up under
// a wider mask than one before "-ed" or "-ing".
constexpr uint16_t kNounVerbStem = 5, kVerbStem = 4, kAdjectiveStem = 2;
// Rule 0 means that the text is already the full form, so EditSearch does not rebuild it.
constexpr int32_t kWholeWord = RuleWord(kAnyWordClass, 0);

bool EndsWith(const std::string& w, const char* ending) {
    const size_t e = std::strlen(ending);
    // The size test comes first because w.size() - e would wrap for a word shorter than the
    // ending.
    return w.size() >= e && w.compare(w.size() - e, e, ending) == 0;
}

// A stem list grows in the order its stems are tried (the value holds a rule
// word, not a cost); at most 20.
void RecordStem(WordHypothesis* stems, int32_t* count, const std::string& stem, int32_t ruleWord,
                const std::vector<WordSubstitution>& edits) {
    // Once the list is full, later stems are dropped without a sign to the caller, so the stems
    // tried first have priority.
    if (*count >= modules::kMaxWordHypotheses) return;
    WordHypothesis& h = stems[*count];
    // Clearing the entry also supplies the terminator, since strncpy is limited to one byte less
    // than the field and may not write one.
    h = WordHypothesis{};
    std::strncpy(h.text, stem.c_str(), sizeof h.text - 1);
    h.cost = ruleWord;
    const size_t k = std::min<size_t>(edits.size(), modules::kMaxSubstitutions);
    std::copy(edits.begin(), edits.begin() + static_cast<std::ptrdiff_t>(k), h.substitutions);
    h.substitutionCount = static_cast<uint16_t>(k);
    ++*count;
}

WordSubstitution Edit(size_t position, int operation) {
    return WordSubstitution{static_cast<uint16_t>(position), static_cast<uint16_t>(operation)};
}

}  // namespace

// Works in place, so the buffer needs room for up to four more characters. The rule numbers are
// those passed by StripSuffixes and MisreadSuffixHypotheses and must stay in step with both. Rule
// 3 makes "carries" from "carry", rule 14 "making" from "make" and rule 15 "running" from "run".
void SecondEnglishModule::BuildInflectedForm(char* stem, int rule) {
    const size_t n = std::strlen(stem);
    auto dropLast = [&]() {
        if (n > 0) stem[n - 1] = 0;
    };
    switch (rule) {
        case 1: std::strcat(stem, "s"); break;
        case 2: std::strcat(stem, "es"); break;
        case 3: dropLast(), std::strcat(stem, "ies"); break;
        case 4: std::strcat(stem, "d"); break;
        case 5: std::strcat(stem, "ed"); break;
        case 6: dropLast(), std::strcat(stem, "ied"); break;
        case 7: std::strcat(stem, "r"); break;
        case 8: std::strcat(stem, "er"); break;
        case 9: dropLast(), std::strcat(stem, "ier"); break;
        case 10: std::strcat(stem, "st"); break;
        case 11: std::strcat(stem, "est"); break;
        case 12: dropLast(), std::strcat(stem, "iest"); break;
        case 13: std::strcat(stem, "ing"); break;
        case 14: dropLast(), std::strcat(stem, "ing"); break;
        case 15:
            if (n > 0) {
                // The doubled letter overwrites the terminator, so a new one must be set before
                // strcat looks for the end.
                stem[n] = stem[n - 1];
                stem[n + 1] = 0;
            }
            std::strcat(stem, "ing");
            break;
        default: break;
    }
}

// Tries the stems a regular ending allows, from the shortest cut to the longest, and stops at the
// first listed one. For "carried" these are "carrie" (rule 4), "carri" (rule 5) and "carry" (rule
// 6). Only one ending family is tried per word. The stems that failed stay in the list for a later
// EditSearch, which is why each carries its rule. The count is added to, not reset, so the caller
// starts it at zero.
bool SecondEnglishModule::StripSuffixes(const char* word, WordHypothesis* stems, int32_t* count) {
    const std::string w(word);
    const size_t n = w.size();
    // True when the stem is listed; a stem that is not is recorded.
    auto listed = [&](const std::string& stem, uint16_t mask, int rule) {
        if (LookupClassedWord(stem.c_str(), mask) > 0) return true;
        RecordStem(stems, count, stem, RuleWord(mask, rule), {});
        return false;
    };
    auto cut = [&](size_t letters) { return w.substr(0, n - letters); };
    if (EndsWith(w, "s")) {
        if (listed(cut(1), kNounVerbStem, 1)) return true;
        if (EndsWith(w, "es")) {
            if (listed(cut(2), kNounVerbStem, 2)) return true;
            if (EndsWith(w, "ies") && listed(cut(3) + "y", kNounVerbStem, 3)) return true;
        }
    } else if (EndsWith(w, "d")) {
        if (listed(cut(1), kVerbStem, 4)) return true;
        if (EndsWith(w, "ed")) {
            if (listed(cut(2), kVerbStem, 5)) return true;
            if (EndsWith(w, "ied") && listed(cut(3) + "y", kVerbStem, 6)) return true;
        }
    } else if (EndsWith(w, "er")) {
        if (listed(cut(1), kAdjectiveStem, 7) || listed(cut(2), kAdjectiveStem, 8)) return true;
        if (EndsWith(w, "ier") && listed(cut(3) + "y", kAdjectiveStem, 9)) return true;
    } else if (EndsWith(w, "est")) {
        if (listed(cut(2), kAdjectiveStem, 10) || listed(cut(3), kAdjectiveStem, 11)) return true;
        if (n > 3 && EndsWith(w, "iest") && listed(cut(4) + "y", kAdjectiveStem, 12)) return true;
    } else if (EndsWith(w, "ing")) {
        if (listed(cut(3), kVerbStem, 13) || listed(cut(3) + "e", kVerbStem, 14)) return true;
        // The length test protects the read of w[n - 5]. In "running" both letters compared are
        // "n", so cutting four letters leaves "run".
        if (n > 4 && w[n - 4] == w[n - 5] && listed(cut(4), kVerbStem, 15)) return true;
    }
    return false;
}

// Handles words whose ending itself was misread, first "-es", "-ed", "-er" and "-est", then
// "-ing". True means that a repaired stem is listed and `corrected` holds the full word. On false,
// the stems gathered wait for EditSearch with the ending's edits attached. Edit positions count
// glyphs of the word as read, not of the corrected one.
bool SecondEnglishModule::MisreadSuffixHypotheses(const char* word, WordHypothesis* stems, int32_t* count,
                                                  WordHypothesis* corrected) {
    const std::string w(word);
    const size_t n = w.size();
    // Looks the stem up: when listed, `fixed` with its edits is the corrected
    // word; otherwise the stem is recorded with the same edits.
    auto tryStem = [&](const std::string& stem, uint16_t mask, int rule, const std::string& fixed,
                       const std::vector<WordSubstitution>& edits) {
        if (LookupClassedWord(stem.c_str(), mask) > 0) {
            *corrected = WordHypothesis{};
            std::strncpy(corrected->text, fixed.c_str(), sizeof corrected->text - 1);
            // This is the packed rule, not a price; CheckWordWithEdits charges kMisreadCost
            // instead when it takes the word over.
            corrected->cost = RuleWord(mask, rule);
            const size_t k = std::min<size_t>(edits.size(), modules::kMaxSubstitutions);
            std::copy(edits.begin(), edits.begin() + static_cast<std::ptrdiff_t>(k), corrected->substitutions);
            corrected->substitutionCount = static_cast<uint16_t>(k);
            return true;
        }
        RecordStem(stems, count, stem, RuleWord(mask, rule), edits);
        return false;
    };

    // -es, -ed, -er read with "c" for "e" (or with "h" for "fi" before it):
    // `tail` is the ending after the "e", `at` the position of the "e".
    struct EndingRow {
        const char* tail;
        uint16_t mask;
        int rule, yRule;
    };
    const EndingRow endings[] = {
        {"s", kNounVerbStem, 2, 3},
        {"d", kVerbStem, 5, 6},
        {"r", kAdjectiveStem, 8, 9},
        {"st", kAdjectiveStem, 11, 12},
    };
    for (const EndingRow& row : endings) {
        const size_t t = std::strlen(row.tail);
        if (n <= t + 1 || !EndsWith(w, row.tail)) continue;
        const size_t at = n - t - 1;
        // In "jumpcd" the "c" at position 4 is repaired, giving the stem "jump". A correctly read
        // "e" still qualifies after "h", because there the "h" may be the misread glyph.
        if (!(w[at] == 'c' || (w[at] == 'e' && at > 0 && w[at - 1] == 'h'))) continue;
        std::string fixed = w;
        fixed[at] = 'e';
        if (tryStem(w.substr(0, at), row.mask, row.rule, fixed, {Edit(at, 11)})) return true;
        if (at == 0) break;
        const char before = w[at - 1];
        // An "i" before the ending may come from a final "y": "carricd" tries "carri" first, then
        // "carry" with the rule that restores "-ied".
        if (before == 'i') {
            if (tryStem(w.substr(0, at - 1) + "y", row.mask, row.yRule, fixed, {Edit(at, 11)})) return true;
        } else if (before == 'h') {
            // Here one "h" stands for "fi": "modihed" gives the prefix "modi", the stem "modify"
            // and the full form "modified", with a 21 edit at position 4. A "c" after the "h" adds
            // a second edit.
            std::vector<WordSubstitution> edits{Edit(at - 1, 21)};
            if (w[at] == 'c') edits.push_back(Edit(at, 11));
            const std::string prefix = w.substr(0, at - 1);
            if (tryStem(prefix + "fy", row.mask, row.yRule, prefix + "fie" + row.tail, edits)) return true;
        }
        break;
    }

    // -ing with its letters misread: the seen ending, the letters it takes
    // from the word, what the stem gains, and the edits.
    struct IngRow {
        const char* seen;
        size_t cut;
        const char* gained;
        std::vector<WordSubstitution> edits;
    };
    // The positions are worked out before any length test and wrap for very short words, but the
    // loop below skips a row unless the word is longer than its cut.
    const IngRow ingRows[] = {
        {"iog", 3, "", {Edit(n - 2, 11)}},
        {"mg", 2, "", {Edit(n - 2, 21)}},
        {"iny", 3, "", {Edit(n - 1, 11)}},
        {"lng", 3, "", {Edit(n - 3, 11)}},
        {"hny", 3, "f", {Edit(n - 3, 21), Edit(n - 1, 11)}},
        {"hng", 3, "f", {Edit(n - 3, 21)}},
    };
    for (const IngRow& row : ingRows) {
        if (n <= row.cut || !EndsWith(w, row.seen)) continue;
        // For "runnmg" the row "mg" leaves "runn" and the full form "running"; "runn" and "runne"
        // are tried, then "run" for the doubled letter. The gained "f" serves "h" read for "fi":
        // "surhng" leads to "surf".
        const std::string stem = w.substr(0, n - row.cut) + row.gained;
        const std::string fixed = stem + "ing";
        if (tryStem(stem, kVerbStem, 13, fixed, row.edits)) return true;
        if (tryStem(stem + "e", kVerbStem, 14, fixed, row.edits)) return true;
        const size_t s = stem.size();
        if (n > 4 && s >= 2 && stem[s - 1] == stem[s - 2] &&
            tryStem(stem.substr(0, s - 1), kVerbStem, 15, fixed, row.edits))
            return true;
    }
    return false;
}

// Searches for listed words a few misreadings away from `word`, asking only for the classes in the
// packed mask. Hits go into a list of their own first, because `results` gathers the finds of
// several searches and needs full words, not stems. A memory shortage ends the call with `results`
// unchanged.
void SecondEnglishModule::EditSearch(const char* word, int32_t ruleWord, int32_t baseCost, const WordHypothesis* prior,
                                     WordHypothesis* results, int32_t* count) {
    const uint16_t mask = RuleMask(ruleWord);
    const int rule = RuleOf(ruleWord);
    std::vector<WordHypothesis> found;
    if (!EndsOnMemoryShortage([&] { found.resize(modules::kMaxWordHypotheses); })) return;
    int32_t foundCount = 0;
    const modules::WordEditSearch search{
        .known = [mask](const char* text) { return LookupClassedWord(text, mask) > 0; },
        .confusions = kEditRules.data(),
        .confusionCount = static_cast<int32_t>(kEditRules.size()),
        .multiKinds = kMultiGlyphKinds,
        .multiKindCount = static_cast<int32_t>(std::size(kMultiGlyphKinds)),
        .longestWord = kLongestSearchedWord,
        .mayCut = nullptr,
        .mayReplace = nullptr,
    };
    // The stems searched carry at most two edits of their own, so a
    // multi-glyph edit always has room.
    modules::SearchWordEditList(search, word, found.data(), &foundCount);
    const int priorCount = prior ? prior->substitutionCount : 0;
    for (int32_t i = 0; i < foundCount; ++i) {
        WordHypothesis& h = found[i];
        // The ending has to be put back before the insertion, or a bare stem would be offered as
        // the correction.
        if (rule != 0) BuildInflectedForm(h.text, rule);
        // Twice the usual size, so that the prior edits and the new ones fit together before the
        // total is cut to the limit.
        WordSubstitution edits[2 * modules::kMaxSubstitutions];
        std::copy(prior ? prior->substitutions : nullptr, prior ? prior->substitutions + priorCount : nullptr, edits);
        std::copy(h.substitutions, h.substitutions + h.substitutionCount, edits + priorCount);
        const int total = std::min(priorCount + h.substitutionCount, modules::kMaxSubstitutions);
        modules::InsertWordHypothesis(results, count, h.text, baseCost + h.cost, edits, total);
    }
}

// Returns 0 when the word stands as read, 1 for a single correction without cost, 2 for other
// corrections and -1 when none was found. Without a word list, with too long a word or on a memory
// shortage it returns kNoHypotheses and leaves the count at zero.
int SecondEnglishModule::CheckWordWithEdits(const char* word, WordHypothesis* results, int32_t* count) {
    *count = 0;
    if (ClassedWordList() == nullptr || std::strlen(word) > kLongestCheckedWord) return modules::kNoHypotheses;
    std::vector<WordHypothesis> stems;
    if (!EndsOnMemoryShortage([&] { stems.resize(modules::kMaxWordHypotheses); })) return modules::kNoHypotheses;
    int32_t stemCount = 0;
    // StripSuffixes runs only if the word itself is not listed. When it fails too, the stems it
    // recorded feed the loop below.
    if (LookupClassedWord(word, kAnyWordClass) >= 1 || StripSuffixes(word, stems.data(), &stemCount)) {
        modules::InsertWordHypothesis(results, count, word, 0, nullptr, 0);
        return 0;
    }
    auto oneSure = [&]() { return *count == 1 && results[0].cost == 0; };
    EditSearch(word, kWholeWord, 0, nullptr, results, count);
    if (oneSure()) return 1;
    // The stem's cost field is passed as the rule word, while the base cost stays 0 because a
    // properly read ending costs nothing.
    for (int32_t i = 0; i < stemCount; ++i) {
        EditSearch(stems[i].text, stems[i].cost, 0, &stems[i], results, count);
        if (oneSure()) return 1;
    }
    if (*count == 0 || results[0].cost > kMisreadCost) {
        int32_t misreadCount = 0;
        WordHypothesis corrected{};
        // The stem buffer is used again with its own count, which is possible only because the
        // loop over the earlier stems has finished. A listed repair makes any search over the new
        // stems needless.
        if (MisreadSuffixHypotheses(word, stems.data(), &misreadCount, &corrected)) {
            modules::InsertWordHypothesis(results, count, corrected.text, kMisreadCost, corrected.substitutions,
                                          corrected.substitutionCount);
        } else {
            for (int32_t i = 0; i < misreadCount; ++i)
                EditSearch(stems[i].text, stems[i].cost, kMisreadCost, &stems[i], results, count);
        }
    }
    return *count == 0 ? -1 : 2;
}

void SecondEnglishModule::ApplyContextRules(CharNode* line, LayoutTree* tree) {
    if (line == nullptr) return;
    std::vector<WordHypothesis> list;
    if (!EndsOnMemoryShortage([&] { list.resize(modules::kMaxWordHypotheses); })) return;
    std::string word;
    CharNode* first = nullptr;
    for (CharNode* n = line->firstChild; n;) {
        const uint16_t code = n->space ? ' ' : n->classes[0];
        // Taken before the write-back, so the walk does not depend on nodes that
        // ApplyWordHypothesis may change.
        CharNode* next = n->next;
        // Code 0 is tested by itself, and codes from 128 up are kept away from strchr, where the
        // narrowing to char could change them.
        const bool separator = code == 0 || (code < 128 && std::strchr(kWordSeparators, static_cast<char>(code)));
        if (!separator) {
            if (word.empty()) first = n;
            // Glyphs beyond the limit are not stored, but the walk goes on to the end of the word.
            // Such a word is far above the 29 letters CheckWordWithEdits accepts, so it stays as
            // it was read.
            if (word.size() < kMaxContextWord) word.push_back(static_cast<char>(code & 0xFF));
            if (next != nullptr) {
                n = next;
                continue;
            }
        }
        // The word ends here: at a separator or with the line.
        if (word.size() >= 2) {
            int32_t count = 0;
            const int result = CheckWordWithEdits(word.c_str(), list.data(), &count);
            // Result 0 needs no write-back because the word already stands. One character was
            // stored per glyph, so the word's size is also the number of nodes from `first` on.
            if (result == 1 || result == 2)
                modules::ApplyWordHypothesis(tree, line, first, static_cast<int>(word.size()), list[0], 0);
        }
        word.clear();
        n = next;
    }
}

}  // namespace engine::english2
