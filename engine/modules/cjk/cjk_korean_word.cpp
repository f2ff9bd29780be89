/*
 * Spells whole words from the best candidates of each character and keeps those that dictionary
 * phrases plus a grammar word or a root word account for. CheckKoreanWord walks the combinations
 * and tests each with CheckGrammarSplit, then CheckRootSplit; both put the phrase part to
 * LookupPhraseWord. An accepted combination goes into the whole-run cell and the path list of the
 * same PhraseSearch, so the one-character cells must be filled beforehand.
 */
#include "modules/cjk/cjk_korean_word.h"

#include <algorithm>
#include <cstring>

#include "modules/cjk/cjk_phrase_step.h"
#include "postproc/baseform/prototype_word.h"

namespace engine::cjk {
namespace {

constexpr int kMaxListWord = 25;
constexpr int kMaxRun = 12;
constexpr int kOptionsPerChar = 2;

// The units of a word part, 0-terminated, for the word-list look-ups.
struct Part {
    uint16_t units[kMaxListWord + 1];
    bool Set(const uint16_t* word, int n) {
        // The upper limit keeps the terminator inside units; a part that fails here counts as not
        // found.
        if (n < 1 || n > kMaxListWord) return false;
        std::memcpy(units, word, static_cast<size_t>(n) * sizeof(uint16_t));
        units[n] = 0;
        return true;
    }
};

bool IsGrammarWord(const uint16_t* word, int n) {
    Part p;
    return p.Set(word, n) && KoreanGrammarLookup(4, p.units, 0) == 0;
}

bool IsRootWord(const uint16_t* word, int n) {
    Part p;
    return p.Set(word, n) && KoreanRootLookup(4, p.units, 0) == 0;
}

bool IsPhrase(const PhraseDictionary* d, const uint16_t* word, int n) {
    return LookupPhraseWord(d, word, n) == 0;
}

bool HasValue(const PhraseCell& cell, uint64_t v) {
    for (int k = 0; k < cell.count; ++k) {
        if (cell.codes[k] == v) return true;
    }
    return false;
}

}  // namespace

int LookupPhraseWord(const PhraseDictionary* d, const uint16_t* word, int n) {
    if (word == nullptr || n < 2) return -1;
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;
    if (!FindPhraseRun(d, word[0], &p, &end)) return -1;
    int best = 0;
    for (; p < end; p += 1 + p[0]) {
        // p[0] is the byte length of the units after the first, so a word of 3 units only meets
        // records with p[0] = 4.
        if (p[0] != 2 * (n - 1)) continue;
        int j = 1;
        while (j < n && PhraseRecordChar(p, j - 1) == word[j]) ++j;
        if (j == n) return 0;
        best = std::max(best, j);
    }
    return best + 1;
}

int CheckGrammarSplit(const PhraseDictionary* d, int16_t codeType, const uint16_t* word, int n) {
    if (codeType != 4 || n < 3 || n > 29) return -1;
    // The part left for the phrase must keep at least 2 units, because LookupPhraseWord refuses
    // shorter ones: n = 4 allows a grammar word of 2, n = 5 one of 3.
    const int longest = n == 3 ? 1 : n == 4 ? 2 : 3;
    for (int i = 1; i <= longest; ++i) {
        if (IsGrammarWord(word, i) && IsPhrase(d, word + i, n - i)) return 0;
        if (IsGrammarWord(word + n - i, i) && IsPhrase(d, word, n - i)) return 0;
    }
    return -1;
}

int CheckRootSplit(const PhraseDictionary* d, int16_t codeType, const uint16_t* word, int n) {
    if (codeType != 4 || n < 4 || n > 19) return -1;
    for (int t = 2; t <= 5 && n - t >= 2; ++t) {
        const int head = n - t;
        if (!IsRootWord(word + head, t)) continue;
        if (IsPhrase(d, word, head)) return 0;
        // The head may also be two phrases of at least 2 units each: n = 7 with a root of 3 leaves
        // a head of 4, tried as 2 + 2.
        for (int g = 2; head >= 4 && head - g >= 2; ++g) {
            if (IsPhrase(d, word, g) && IsPhrase(d, word + g, head - g)) return 0;
        }
    }
    return -1;
}

void CheckKoreanWord(PhraseSearch* s, const PhraseDictionary* d) {
    if (s == nullptr || s->codeType != 4) return;
    const int n = s->n;
    if (n < 1 || n > kMaxRun) return;
    // A cell index divided by the stride gives the span length minus 1, so this leaves when the
    // first path already opens with a span over the whole run.
    if (s->pathCount > 0 && s->paths[0].spanCount > 0 && s->paths[0].spans[0] / s->stride + 1 == n) return;

    int options[kMaxRun];
    int choice[kMaxRun] = {};
    for (int k = 0; k < n; ++k) {
        options[k] = std::min<int>(PhraseCellAt(s, k, 1)->count, kOptionsPerChar);
        if (options[k] == 0) return;
    }
    PhraseCell* whole = PhraseCellAt(s, 0, n);
    const auto wholeCell = static_cast<uint16_t>((n - 1) * s->stride);
    // Longer words earn a larger deduction from the mean distance: for n = 3 it is 270, so a mean
    // of 500 scores 230 and the path gets 230 * 3 = 690.
    const auto bonus = static_cast<uint32_t>(30 * n * n);
    for (;;) {
        uint16_t word[kMaxRun];
        uint32_t sum = 0;
        uint64_t v = 0;
        for (int k = 0; k < n; ++k) {
            const PhraseCell* c = PhraseCellAt(s, k, 1);
            word[k] = static_cast<uint16_t>(c->codes[choice[k]]);
            sum += c->distances[choice[k]];
            // The choices become decimal digits, first character foremost: choices 1, 0, 1 give
            // 101. WIth at most 12 characters this fits 64 bits.
            v = v * 10 + static_cast<uint64_t>(choice[k]);
        }
        const uint32_t mean = sum / static_cast<uint32_t>(n);
        const uint32_t score = mean > bonus ? mean - bonus : 0;
        const bool accepted =
            CheckGrammarSplit(d, s->codeType, word, n) == 0 || CheckRootSplit(d, s->codeType, word, n) == 0;
        const bool sixth =
            s->pathCount >= kMaxLineReadings && s->paths[kMaxLineReadings - 1].score <= static_cast<int32_t>(score) * n;
        if (accepted && !HasValue(*whole, v) && whole->count < kPhraseCellEntries && !sixth) {
            // The path refers to the slot by its index, which the lines after the insertion fill;
            // count must not change in between.
            const uint16_t entry = whole->count;
            s->pathCount = static_cast<int16_t>(InsertPhrasePath(s, &wholeCell, &entry, static_cast<int32_t>(score) * n,
                                                                 1, s->pathCount, kMaxLineReadings));
            whole->codes[whole->count] = v;
            whole->distances[whole->count] = static_cast<uint16_t>(std::min<uint32_t>(score, 0xFFFF));
            if (++whole->count == kPhraseCellEntries) return;
        }
        // Counts up like an odometer with the last character fastest: options 2, 1, 2 give 000,
        // 001, 100, 101. Running past the first character ends the search.
        int k = n - 1;
        while (k >= 0 && ++choice[k] == options[k]) choice[k--] = 0;
        if (k < 0) return;
    }
}

}  // namespace engine::cjk
