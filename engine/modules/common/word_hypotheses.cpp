// Corrected texts for a word that the word list rejects: multi-letter
// confusions first, then one or two single-letter changes, each possibly
// combined with one multi-letter change, last several letters each broken
// into two glyphs.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/word_correction.h"

namespace engine::modules {

namespace {

constexpr int kMaxOptions = 19;
constexpr int kMaxSingleLetterPositions = 16;

struct WordOption {
    int kind;
    const WordConfusion* pair;
};

// The options of every position: multi-letter ones (kinds 21, 12, 22, 32,
// 13, 23, 33 in that order) and single-letter ones (kind 11).
struct PositionOptions {
    std::vector<WordOption> multi;
    std::vector<WordOption> single;
};

bool SeenAt(const std::string& word, size_t p, const char* seen) {
    const size_t s = std::strlen(seen);
    return p + s <= word.size() && word.compare(p, s, seen) == 0;
}

// A capital that a multi-letter change would put after a small letter
// ("tahles" made "taMes"): pieces of a capital stand at a word's start.
bool CapitalAfterSmall(const std::string& word, size_t p, const WordConfusion& pair) {
    return p > 0 && word[p - 1] >= 'a' && word[p - 1] <= 'z' && pair.meant[0] >= 'A' && pair.meant[0] <= 'Z';
}

std::vector<PositionOptions> CollectOptions(const WordEditSearch& search, const std::string& word) {
    std::vector<PositionOptions> options(word.size());
    auto add = [&](std::vector<WordOption>& list, size_t p, int kind) {
        if (kind == 21 && search.mayCut && !search.mayCut(static_cast<int>(p))) return;
        for (int i = 0; i < search.confusionCount && static_cast<int>(list.size()) < kMaxOptions; ++i) {
            const WordConfusion& pair = search.confusions[i];
            if (ConfusionKind(pair) != kind || !SeenAt(word, p, pair.seen)) continue;
            if (kind != 11 && CapitalAfterSmall(word, p, pair)) continue;
            if (kind == 11 && search.mayReplace && !search.mayReplace(static_cast<int>(p), pair)) continue;
            list.push_back({kind, &pair});
        }
    };
    for (size_t p = 0; p < word.size(); ++p) {
        for (int k = 0; k < search.multiKindCount; ++k) add(options[p].multi, p, search.multiKinds[k]);
        add(options[p].single, p, 11);
    }
    return options;
}

// The template's order of the multi-letter kinds.
constexpr uint8_t kTemplateMultiKinds[] = {21, 12, 22, 32, 13, 23, 33};

std::string Replaced(const std::string& text, size_t p, const WordConfusion& pair) {
    return text.substr(0, p) + pair.meant + text.substr(p + std::strlen(pair.seen));
}

// One multi-letter change beside the single-letter changes `subs` already
// made in `text`, at a place none of them lies in and reading at most
// `maxSeen` letters; each that makes a known word is a hypothesis of cost
// `cost`. True when one was found.
bool InsertMultiBeside(const WordEditSearch& search, const std::string& text,
                       const std::vector<PositionOptions>& options, const std::vector<WordSubstitution>& subs,
                       int maxSeen, int cost, WordHypothesis* list, int32_t* count) {
    bool found = false;
    const int n = static_cast<int>(text.size());
    for (int q = 0; q < n; ++q) {
        for (const WordOption& o : options[q].multi) {
            const int s = static_cast<int>(std::strlen(o.pair->seen));
            if (s > maxSeen || std::any_of(subs.begin(), subs.end(), [&](const WordSubstitution& c) {
                    return c.position >= q && c.position < q + s;
                }))
                continue;
            const std::string combined = Replaced(text, q, *o.pair);
            if (!search.known(combined.c_str())) continue;
            std::vector<WordSubstitution> all = subs;
            all.push_back({static_cast<uint16_t>(q), static_cast<uint16_t>(o.kind)});
            InsertWordHypothesis(list, count, combined.c_str(), cost, all.data(), static_cast<int>(all.size()));
            found = true;
        }
    }
    return found;
}

// One single-letter confusion made at several places of a word at once: a
// blurred or thin-stroked face misreads the same letter the same way all
// through the word ("bccn", "Plcasc" for "been", "Please"), more changes
// than the one or two single-letter changes allow. Subsets of the places a
// pair is seen, the smallest first, beyond `tried` changes, alone or beside
// one multi-letter change; the first size that makes a known word gives its
// hypotheses. True when one was found.
bool SearchRepeatedConfusion(const WordEditSearch& search, const std::string& original,
                             const std::vector<PositionOptions>& options, int tried, WordHypothesis* list,
                             int32_t* count) {
    constexpr int kMaxPlaces = 6;
    const int n = static_cast<int>(original.size());
    std::vector<const WordConfusion*> pairs;
    for (int p = 0; p < n; ++p)
        for (const WordOption& o : options[p].single)
            if (std::none_of(pairs.begin(), pairs.end(), [&](const WordConfusion* q) {
                    return std::strcmp(q->seen, o.pair->seen) == 0 && std::strcmp(q->meant, o.pair->meant) == 0;
                }))
                pairs.push_back(o.pair);
    bool found = false;
    for (const WordConfusion* pair : pairs) {
        std::vector<int> places;
        for (int p = 0; p < n; ++p)
            if (std::any_of(options[p].single.begin(), options[p].single.end(), [&](const WordOption& o) {
                    return std::strcmp(o.pair->seen, pair->seen) == 0 && std::strcmp(o.pair->meant, pair->meant) == 0;
                }))
                places.push_back(p);
        const int k = static_cast<int>(places.size());
        if (k <= tried || k > kMaxPlaces) continue;
        for (int J = tried + 1; J <= k && !found; ++J) {
            for (uint32_t mask = 1; mask < (1u << k); ++mask) {
                if (std::popcount(mask) != J) continue;
                std::string text = original;
                std::vector<WordSubstitution> subs;
                for (int i = 0; i < k; ++i) {
                    if ((mask & (1u << i)) == 0) continue;
                    text[places[i]] = pair->meant[0];
                    subs.push_back({static_cast<uint16_t>(places[i]), 11});
                }
                if (search.known(text.c_str())) {
                    InsertWordHypothesis(list, count, text.c_str(), 3 * J, subs.data(), static_cast<int>(subs.size()));
                    found = true;
                    continue;
                }
                // The same face often also cuts or joins a pair of letters
                // in the word ("bcnvccn" for "between"): one multi-letter
                // change beside the repeated one.
                if (InsertMultiBeside(search, text, options, subs, n, 3 * J, list, count)) found = true;
            }
        }
    }
    return found;
}

// Letters of a word each broken into two pieces that read as letters of
// their own: type so small that a "d" falls into a "c" and a stem, a "k"
// into its stem and its arm, an "m" into an "r" and an "n", wherever they
// stand in the word ("upclatccl" for "updated", "looIcecl" for "looked").
// The other searches make one multi-letter change; here two or three
// changes of two glyphs into one letter (kind 12, apart from each other),
// alone or beside one single-letter change at a letter none of them takes.
// Each change costs 3; the cheapest texts that make a known word are the
// hypotheses. A word offering such a change at more than eight places is
// not searched. True when one was found.
bool SearchSeveralBrokenLetters(const WordEditSearch& search, const std::string& original,
                                const std::vector<PositionOptions>& options, WordHypothesis* list, int32_t* count) {
    constexpr int kMaxPlaces = 8;
    constexpr int kMaxBroken = 3;
    const int n = static_cast<int>(original.size());
    std::vector<WordSubstitution> broken;
    std::vector<const WordConfusion*> pairs;
    for (int p = 0; p < n; ++p)
        for (const WordOption& o : options[p].multi)
            if (o.kind == 12) broken.push_back({static_cast<uint16_t>(p), 12}), pairs.push_back(o.pair);
    const int k = static_cast<int>(broken.size());
    if (k < 2 || k > kMaxPlaces) return false;
    // The cheapest cost found: J changes beside a misread letter cost as
    // much as J + 1 changes alone, which are tried too.
    int cheapest = INT32_MAX;
    for (int J = 2; J <= std::min(k, kMaxBroken) && 3 * J <= cheapest; ++J) {
        for (uint32_t mask = 1; mask < (1u << k); ++mask) {
            if (std::popcount(mask) != J) continue;
            std::vector<int> chosen;
            for (int i = 0; i < k; ++i)
                if (mask & (1u << i)) chosen.push_back(i);
            bool apart = true;
            for (size_t c = 1; c < chosen.size(); ++c)
                apart = apart && broken[chosen[c]].position >= broken[chosen[c - 1]].position + 2;
            if (!apart) continue;
            std::vector<WordSubstitution> subs;
            for (int i : chosen) subs.push_back(broken[i]);
            // The text with the changes made from the right, so that the
            // places to their left keep their letters' positions.
            const auto made = [&](std::string text) {
                for (auto c = chosen.rbegin(); c != chosen.rend(); ++c)
                    text = Replaced(text, broken[*c].position, *pairs[*c]);
                return text;
            };
            const std::string text = made(original);
            if (search.known(text.c_str())) {
                InsertWordHypothesis(list, count, text.c_str(), 3 * J, subs.data(), static_cast<int>(subs.size()));
                cheapest = std::min(cheapest, 3 * J);
                continue;
            }
            const auto taken = [&](int p) {
                return std::any_of(subs.begin(), subs.end(),
                                   [&](const WordSubstitution& c) { return p >= c.position && p < c.position + 2; });
            };
            for (int p = 0; p < n; ++p) {
                if (taken(p)) continue;
                for (const WordOption& o : options[p].single) {
                    std::string changed = original;
                    changed[p] = o.pair->meant[0];
                    const std::string both = made(changed);
                    if (!search.known(both.c_str())) continue;
                    std::vector<WordSubstitution> all = subs;
                    all.push_back({static_cast<uint16_t>(p), 11});
                    InsertWordHypothesis(list, count, both.c_str(), 3 * J + 3, all.data(),
                                         static_cast<int>(all.size()));
                    cheapest = std::min(cheapest, 3 * J + 3);
                }
            }
        }
    }
    return cheapest < INT32_MAX;
}

}  // namespace

void InsertWordHypothesis(WordHypothesis* list, int32_t* count, const char* text, int32_t cost,
                          const WordSubstitution* substitutions, int substitutionCount) {
    int place = *count;
    for (int i = *count - 1; i >= 0 && list[i].cost > cost; --i) {
        if (i + 1 < kMaxWordHypotheses) list[i + 1] = list[i];
        place = i;
    }
    if (place >= kMaxWordHypotheses) return;
    WordHypothesis& h = list[place];
    h = WordHypothesis{};
    std::strncpy(h.text, text, sizeof h.text - 1);
    h.cost = cost;
    const int k = std::clamp(substitutionCount, 0, kMaxSubstitutions);
    std::copy(substitutions, substitutions + k, h.substitutions);
    std::sort(h.substitutions, h.substitutions + k,
              [](const WordSubstitution& a, const WordSubstitution& b) { return a.position < b.position; });
    h.substitutionCount = static_cast<uint16_t>(k);
    *count = std::min(*count + 1, kMaxWordHypotheses);
}

int LangModule::WordHypotheses(int16_t languageIndex, const char* word, WordHypothesis* list, int32_t* count) {
    *count = 0;
    if (!ModuleWordListLoaded(wordList) || std::strlen(word) > kMaxHypothesisWord) return kNoHypotheses;
    if (CheckWord(languageIndex, word)) {
        InsertWordHypothesis(list, count, word, 0, nullptr, 0);
        return kWordKnown;
    }
    GenerateWordHypotheses(languageIndex, word, list, count);
    if (*count == 0) return kNoHypotheses;
    return *count == 1 && list[0].cost == 0 ? kOneSureHypothesis : kSeveralHypotheses;
}

int LangModule::GenerateWordHypotheses(int16_t languageIndex, const char* word, WordHypothesis* list, int32_t* count) {
    const WordCorrectionTables* tables = description.wordCorrection;
    if (tables == nullptr) return 0;
    const WordEditSearch search{
        .known = [&](const char* text) { return CheckWord(languageIndex, text) != 0; },
        .confusions = tables->confusions,
        .confusionCount = tables->confusionCount,
        .multiKinds = kTemplateMultiKinds,
        .multiKindCount = static_cast<int32_t>(std::size(kTemplateMultiKinds)),
        .longestWord = 30,
        .mayCut = {},
        .mayReplace = {},
    };
    return SearchWordEditList(search, word, list, count);
}

int SearchWordEditList(const WordEditSearch& search, const char* word, WordHypothesis* list, int32_t* count) {
    const std::string original(word);
    const int n = static_cast<int>(original.size());
    if (n < 2 || n > std::min(search.longestWord, kLongestEditedWord)) return 0;
    std::vector<PositionOptions> options;
    if (!EndsOnMemoryShortage([&] { options = CollectOptions(search, original); })) return 0;

    // One multi-letter change.
    for (int p = 0; p < n; ++p) {
        for (const WordOption& o : options[p].multi) {
            const std::string text = Replaced(original, p, *o.pair);
            if (!search.known(text.c_str())) continue;
            const WordSubstitution s{static_cast<uint16_t>(p), static_cast<uint16_t>(o.kind)};
            InsertWordHypothesis(list, count, text.c_str(), 0, &s, 1);
            return 1;
        }
    }

    // One or two single-letter changes, the longer words also two.
    std::vector<int> positions;
    for (int p = 0; p < n && static_cast<int>(positions.size()) < kMaxSingleLetterPositions; ++p)
        if (!options[p].single.empty()) positions.push_back(p);
    const int k = static_cast<int>(positions.size());
    const int maxChanges = n >= 8 ? 2 : 1;
    for (int J = 1; J <= maxChanges; ++J) {
        for (uint32_t mask = 1; mask < (1u << k); ++mask) {
            if (std::popcount(mask) != J) continue;
            std::vector<int> chosen;
            for (int i = 0; i < k; ++i)
                if (mask & (1u << i)) chosen.push_back(positions[i]);
            std::vector<size_t> pick(chosen.size(), 0);
            while (true) {
                std::string text = original;
                std::vector<WordSubstitution> subs;
                for (size_t c = 0; c < chosen.size(); ++c) {
                    text[chosen[c]] = options[chosen[c]].single[pick[c]].pair->meant[0];
                    subs.push_back({static_cast<uint16_t>(chosen[c]), 11});
                }
                if (search.known(text.c_str())) {
                    InsertWordHypothesis(list, count, text.c_str(), 3 * J, subs.data(), static_cast<int>(subs.size()));
                } else {
                    // At most half the word changed: 2 (J + letters) <= n + 1.
                    InsertMultiBeside(search, text, options, subs, (n + 1) / 2 - J, 3 * J, list, count);
                }
                // The last chosen position varies fastest.
                int c = static_cast<int>(chosen.size()) - 1;
                while (c >= 0 && ++pick[c] == options[chosen[c]].single.size()) pick[c--] = 0;
                if (c < 0) break;
            }
        }
    }
    if (*count == 0) SearchRepeatedConfusion(search, original, options, maxChanges, list, count);
    if (*count == 0) SearchSeveralBrokenLetters(search, original, options, list, count);
    return 0;
}

}  // namespace engine::modules
