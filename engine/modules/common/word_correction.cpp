// Word corrections against the module's word list while the candidates are
// still class indexes: a lower-ranked candidate that makes an unknown word
// known, and the letter case of known words.
#include "modules/common/word_correction.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/several_letter_doubt.h"

namespace engine::modules {

using namespace line_support;

namespace {

constexpr int kMaxCorrectedWord = 24;
constexpr int kMaxJoinedWord = 23;

uint8_t Lowered(uint16_t code) {
    return static_cast<uint8_t>(code >= 'A' && code <= 'Z' ? code + 32 : code);
}

bool IsCategoryLetter(int category) {
    return category == 3 || category == 5;
}

// The nodes of a word: from its first node, `count` nodes on.
CharNode* NodeAt(CharNode* first, int index) {
    for (; first && index > 0; --index) first = first->next;
    return first;
}

// The word list keeps names with their capital ("June", "Friday",
// "London") while a word's text is looked up in small letters: a word of
// three letters or more whose first glyph reads a capital and that the list
// holds as a name keeps that capital ("June" made "tune" by a doubtful "J"
// of small type); its other glyphs may still change ("Salas" read for
// "Sales"). Two letters are too often a listed symbol or abbreviation ("Na"
// for a misread "No").
bool ListedAsName(LangModule& module, int16_t languageIndex, const CharNode* first, const char* text) {
    const uint16_t code = CodeOf(module, first->classes[0]);
    if (code < 'A' || code > 'Z' || std::strlen(text) < 3) return false;
    std::string name(text);
    name[0] = static_cast<char>(code);
    return module.CheckWord(languageIndex, name.c_str()) != 0;
}

// Whether the word that begins at `first` stands inside a sentence: a
// letter, digit or comma comes before it on the line. The line's first word,
// and one after a mark that may close a sentence or open a quotation, may
// begin with a capital.
bool InsideSentence(const LangModule& module, const CharNode* first) {
    const CharNode* p = first->prev;
    while (p && p->space) p = p->prev;
    if (p == nullptr || p->candidateCount == 0) return false;
    const uint16_t code = CodeOf(module, p->classes[0]);
    return (code < 128 && std::isalnum(code)) || code == ',';
}

// The candidate place of the small letter of capital `code` among the
// node's candidates, -1 when it is not among them.
int SmallTwinPlace(const LangModule& module, const CharNode* node, uint16_t code) {
    const int count = std::min<int>(node->candidateCount, kCandidateSlots);
    for (int i = 1; i < count; ++i)
        if (CodeOf(module, node->classes[i]) == Lowered(code)) return i;
    return -1;
}

}  // namespace

bool LangModule::CapitalRuledOut(const CharNode& node, const LineMetrics& rows) const {
    return node.positionSource == 1 && InLowXHeightBand(node, rows) && node.candidateCount > 0 &&
           ClassCategory(description, node.classes[0]) == 5;
}

std::vector<int> LangModule::WordLetterCandidates(const CharNode* node, char letter, int length, bool slant,
                                                  const LineMetrics* rows, uint32_t widen) const {
    std::vector<int> usable;
    const WordCorrectionTables* tables = description.wordCorrection;
    const int count = std::min<int>(node->candidateCount, kCandidateSlots);
    if (tables == nullptr || count < 2) return usable;
    const uint16_t first = CodeOf(*this, node->classes[0]);

    // A capital its place on the line rules out (read within the x-height
    // band) sets no bar: the nearest candidate that fits sets it.
    const bool ruledOut = rows != nullptr && CapitalRuledOut(*node, *rows);
    const bool smallSize = rows != nullptr && InLowXHeightBand(*node, *rows);
    uint32_t limit = 2300;
    if (letter != '/') {
        uint32_t d = ruledOut
                         ? FittingCandidateDistance(*this, node->classes, node->distances, count, node->positionFlags)
                         : node->distances[0];
        const uint16_t second = CodeOf(*this, node->classes[1]);
        if (first != second && LetterCase(static_cast<uint8_t>(first)) != 0 && Lowered(first) == Lowered(second))
            d = std::min<uint32_t>(d, node->distances[1]);
        const bool lenient = CodeIn(first, tables->lenientCodes) || (node->positionFlags & 0x40) ||
                             CodeIn(first, "568") || (slant && first == '/');
        const uint32_t e = lenient ? 9 : 7;
        limit = d * (e * static_cast<uint32_t>(length) + 128 + widen) / 128;
    }
    const int firstCategory = Category(*this, node);
    for (int i = 1; i < count; ++i) {
        const uint16_t cls = node->classes[i];
        const uint16_t code = CodeOf(*this, cls);
        if (first == 'c' && code == 'e') limit = limit * 11 / 10;
        bool used = !ruledOut || FitsPosition(PropsOf(*this, cls), code, node->positionFlags);
        if (node->positionSource >= 2 && !FitsPosition(PropsOf(*this, cls), code, node->positionFlags)) {
            const bool doubtful = 10u * node->distances[i] >= 9u * node->distances[0] ||
                                  (node->distances[0] <= 3300 && CodeIn(code, tables->caseShapeCodes));
            if (doubtful) used = (first != code && CodeIn(first, "trc") && CodeIn(code, "trc")) || firstCategory == 16;
            // Nor is a capital read within the x-height band.
            if (smallSize && ClassCategory(description, cls) == 5) used = false;
        }
        if (!used || !IsCategoryLetter(ClassCategory(description, cls)) || node->distances[i] >= limit) continue;
        usable.push_back(i);
    }
    return usable;
}

int LangModule::TrySubstitution(CharNode* node, const char* word, int position, bool slant, int16_t languageIndex,
                                const LineMetrics* rows) {
    if (description.wordCorrection == nullptr || node == nullptr) return 0;
    char copy[kMaxWordText + 8] = {};
    std::strncpy(copy, word, sizeof copy - 1);
    const int length = static_cast<int>(std::strlen(copy));
    if (position < 0 || position >= length) return 0;
    for (const int i : WordLetterCandidates(node, copy[position], length, slant, rows, 0)) {
        copy[position] = static_cast<char>(Lowered(CodeOf(*this, node->classes[i])));
        if (CheckWord(languageIndex, copy)) {
            MoveCandidateToFront(node->classes, node->distances, i);
            return 1;
        }
    }
    return 0;
}

namespace {

// Every near candidate, within `widen`, of the doubtful glyphs (matched no
// better than a poorly read line's median) of the word of `n` glyphs from
// `first`, read `text`; the first glyph's are left out when `keepFirst`.
std::vector<DoubtfulChange> DoubtfulChanges(LangModule& module, LineContext& context, CharNode* first,
                                            const char* text, int n, bool keepFirst, uint32_t widen) {
    std::vector<DoubtfulChange> changes;
    CharNode* node = first;
    for (int i = 0; i < n && node; ++i, node = node->next) {
        if (node->distances[0] < kPoorLineDistance || (keepFirst && i == 0)) continue;
        for (const int c : module.WordLetterCandidates(node, text[i], n, context.slant, &context.metrics, widen))
            changes.push_back(
                {node, i, c, CostOver(node, c), static_cast<char>(Lowered(CodeOf(module, node->classes[c])))});
    }
    return changes;
}

// The word of `n` glyphs from `first` on a noisy or blurred line or in
// small type, read `text`, made a listed word with a vowel by the nearest
// candidates of its doubtful glyphs (matched no better than a poorly read
// line's median): one glyph, else two in a word longer than
// kLongestOneChangeWord. Grain, blur and a screen's few pixels move a small
// glyph's best match off its letter, but seldom out of its nearest few: the
// change that costs the least distance wins. False when none makes a listed
// word.
bool CorrectDoubtfulWord(LangModule& module, LineContext& context, CharNode* first, const char* text, int n,
                         bool keepFirst) {
    const std::vector<DoubtfulChange> changes =
        DoubtfulChanges(module, context, first, text, n, keepFirst, kDoubtfulWiden);
    return TakeCheapestListedChange(changes, text, n, [&](const char* word) {
        return module.CheckWord(context.languageIndex, word) && HasVowel(word);
    });
}

// The unlisted word of `n` glyphs from `first`, read `text`, made a listed
// word with a vowel by two or three of its glyphs' near candidates at once
// (TakeSeveralLetterChange); a name's capital stays.
bool CorrectSeveralDoubtfulLetters(LangModule& module, LineContext& context, CharNode* first, const char* text, int n,
                                   bool keepFirst) {
    const std::vector<DoubtfulChange> changes =
        DoubtfulChanges(module, context, first, text, n, keepFirst, kSeveralDoubtsWiden);
    return TakeSeveralLetterChange(changes, text, n, [&](const char* word) {
        return module.CheckWord(context.languageIndex, word) && HasVowel(word);
    });
}

// How much farther than the usual limit a candidate that makes one of the
// commonest words is taken (in 128ths of the glyph's first distance): on a
// poor scan an "a" whose bowl the grain filled matches an "o" a third
// better than its own class.
constexpr uint32_t kCommonWordWiden = 32;

// Whether `word` (any case) is one of the table's commonest words.
bool IsCommonWord(const WordCorrectionTables& tables, const char* word, int n) {
    if (tables.commonWords == nullptr || n < 1 || n > kMaxCorrectedWord) return false;
    char key[kMaxCorrectedWord + 3] = {' '};
    for (int i = 0; i < n; ++i) key[i + 1] = static_cast<char>(Lowered(static_cast<uint8_t>(word[i])));
    key[n + 1] = ' ';
    return std::strstr(tables.commonWords, key) != nullptr;
}

// A listed word of a poor scan (`n` glyphs from `first`, read `text`) that
// is none of the language's commonest words, made one of them by a near
// candidate of one glyph. The grain closes an "e"'s eye or an "a"'s bowl,
// opens an "i" into an "r" or lengthens an "l" into a "t", and the word
// that comes out is often listed but rare ("tho", "hos", "rs", "wilt" for
// "the", "has", "is", "will"): the list cannot tell them apart, while the
// common word is so much likelier on a page that the glyph's nearly as
// good reading decides. The cheapest such change wins.
bool CorrectRareWordOfPoorScan(LangModule& module, LineContext& context, CharNode* first, const char* text, int n) {
    const WordCorrectionTables& tables = *module.description.wordCorrection;
    // A lone letter is a word only as one of the language's one-letter
    // words: a lone "o" or "e" is an "a" whose bowl or eye the grain changed.
    const char* ones = module.description.oneLetterWords;
    const bool lone = n == 1;
    if (lone
            ? (ones == nullptr || std::strchr(ones, text[0]) != nullptr || !std::isalpha(static_cast<uint8_t>(text[0])))
            : (tables.commonWords == nullptr || IsCommonWord(tables, text, n)))
        return false;
    std::string copy(text, static_cast<size_t>(n));
    CharNode* best = nullptr;
    int bestCandidate = 0;
    uint32_t bestCost = UINT32_MAX;
    CharNode* node = first;
    for (int i = 0; i < n && node; ++i, node = node->next) {
        for (const int c :
             module.WordLetterCandidates(node, text[i], n, context.slant, &context.metrics, kCommonWordWiden)) {
            const uint16_t code = CodeOf(module, node->classes[c]);
            // A small letter stays small: the word's case is not in question.
            if (code >= 'A' && code <= 'Z' && !(text[i] >= 'A' && text[i] <= 'Z')) continue;
            copy[i] = static_cast<char>(Lowered(code));
            const bool common =
                lone ? std::strchr(ones, static_cast<char>(code)) != nullptr : IsCommonWord(tables, copy.c_str(), n);
            if (CostOver(node, c) < bestCost && common) best = node, bestCandidate = c, bestCost = CostOver(node, c);
        }
        copy[i] = text[i];
    }
    if (best == nullptr) return false;
    MoveCandidateToFront(best->classes, best->distances, bestCandidate);
    return true;
}

}  // namespace

uint32_t CostOver(const CharNode* node, int candidate) {
    const uint32_t d = node->distances[candidate], d0 = node->distances[0];
    return d > d0 ? d - d0 : 0;
}

bool IsSmallType(const LineMetrics& rows) {
    // Small letters this many work-image rows tall or more are of type of
    // about 17 px and up.
    constexpr int kSmallTypeXHeightRows = 17;
    const int xHeight = rows.xHeight - rows.baseline + 1;
    return xHeight > 1 && xHeight < kSmallTypeXHeightRows;
}

bool HasVowel(const char* word) {
    for (const char* c = word; *c != 0; ++c) {
        auto u = static_cast<uint8_t>(*c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE)) u = static_cast<uint8_t>(u + 0x20);
        if (u < 0x80 && std::strchr("aeiouy", u) != nullptr) return true;
        // The Latin-1 small letters but c cedilla, eth, n tilde, the
        // division sign and thorn.
        if (u >= 0xE0 && u != 0xE7 && u != 0xF0 && u != 0xF1 && u != 0xF7 && u != 0xFE) return true;
    }
    return false;
}

bool TakeCheapestListedChange(const std::vector<DoubtfulChange>& changes, const char* text, int n,
                              const std::function<bool(const char*)>& listed) {
    std::string copy(text, static_cast<size_t>(n));
    // The changes taken (their places in `changes`), the second -1 for one.
    int bestA = -1, bestB = -1;
    uint32_t bestCost = UINT32_MAX;
    const int count = static_cast<int>(changes.size());
    for (int a = 0; a < count; ++a) {
        const DoubtfulChange& o = changes[a];
        copy[o.position] = o.letter;
        if (o.cost < bestCost && listed(copy.c_str())) bestA = a, bestCost = o.cost;
        copy[o.position] = text[o.position];
    }
    const bool pairs = bestA < 0 && n > kLongestOneChangeWord;
    for (int a = 0; pairs && a < count; ++a)
        for (int b = a + 1; b < count; ++b) {
            const DoubtfulChange &x = changes[a], &y = changes[b];
            if (y.position == x.position || x.cost + y.cost >= bestCost) continue;
            copy[x.position] = x.letter;
            copy[y.position] = y.letter;
            if (listed(copy.c_str())) bestA = a, bestB = b, bestCost = x.cost + y.cost;
            copy[x.position] = text[x.position];
            copy[y.position] = text[y.position];
        }
    if (bestA < 0) return false;
    for (const int k : {bestA, bestB})
        if (k >= 0) MoveCandidateToFront(changes[k].node->classes, changes[k].node->distances, changes[k].candidate);
    return true;
}

void LangModule::CorrectWordsByDictionary(LineContext& context) {
    const WordCorrectionTables* tables = description.wordCorrection;
    if (tables == nullptr || context.line == nullptr) return;
    const bool slant = context.slant;
    const int16_t index = context.languageIndex;
    const bool poorScan = context.conditions.known && (context.conditions.noisy || context.conditions.blurred);
    CharNode* start = context.line->firstChild;
    while (start) {
        CharNode *first = nullptr, *after = nullptr;
        char text[kMaxWordText + 1];
        NextWord(start, &first, &after, text, slant);
        if (first == nullptr) break;
        start = after;
        const int n = static_cast<int>(std::strlen(text));
        if (n < 1 || n > kMaxCorrectedWord || CountDigits(text) > 1) continue;
        if (n == 1 || CheckWord(index, text)) {
            if (poorScan) CorrectRareWordOfPoorScan(*this, context, first, text, n);
            continue;
        }
        const bool name = ListedAsName(*this, index, first, text);

        bool corrected = false;
        CharNode* node = name ? first->next : first;
        for (int i = name ? 1 : 0; i < n && node && !corrected; ++i, node = node->next) {
            const uint16_t code = CodeOf(*this, node->classes[0]);
            int limit = 120;
            if (slant && code == '/')
                limit = 180;
            else if (CodeIn(code, tables->lenientCodes) || (PropsOf(*this, node->classes[0]) & 0x40) ||
                     (node->positionFlags & 0x40) || CodeIn(code, "568"))
                limit = 160;
            if (CapitalRuledOut(*node, context.metrics) || CandidateGapRatio(*node) < limit)
                corrected = TrySubstitution(node, text, i, slant, index, &context.metrics) != 0;
        }
        const LineConditions& conditions = context.conditions;
        if (!corrected &&
            ((conditions.known && (conditions.noisy || conditions.blurred)) || IsSmallType(context.metrics)))
            corrected = CorrectDoubtfulWord(*this, context, first, text, n, name) ||
                        CorrectSeveralDoubtfulLetters(*this, context, first, text, n, name);
        if (corrected || n > kMaxJoinedWord) continue;

        // A mark right after the word may stand for a letter that joins it
        // with the word that follows.
        CharNode* last = NodeAt(first, n - 1);
        CharNode* m = last ? last->next : nullptr;
        if (m == nullptr || m->space) continue;
        const uint16_t markCode = CodeOf(*this, m->classes[0]);
        if (!CodeIn(markCode, tables->joinMarkCodes) || (markCode != '/' && CandidateGapRatio(*m) > 119)) continue;
        CharNode* next = m->next;
        const bool letterFollows = next && !next->space && next->classes[0] < description.classCount &&
                                   (description.kindBits[next->classes[0]] & 3) != 0;
        char joined[2 * kMaxWordText + 4];
        if (letterFollows) {
            CharNode *nextFirst = nullptr, *nextAfter = nullptr;
            char following[kMaxWordText + 1];
            NextWord(next, &nextFirst, &nextAfter, following, slant);
            const int k = static_cast<int>(std::strlen(following));
            if (n + k > kMaxJoinedWord || CountDigits(following) > 0) continue;
            std::snprintf(joined, sizeof joined, "%s%c%s", text, static_cast<char>(markCode), following);
            if (TrySubstitution(m, joined, n, slant, index)) start = nextAfter;
        } else {
            std::snprintf(joined, sizeof joined, "%s%c", text, static_cast<char>(markCode));
            TrySubstitution(m, joined, n, slant, index);
        }
    }
}

void LangModule::HarmoniseWordCase(LineContext& context) {
    if (description.wordCorrection == nullptr || context.line == nullptr) return;
    // Gives a node the class `cls` as its first candidate.
    auto give = [](CharNode* node, uint16_t cls) {
        const int count = std::min<int>(node->candidateCount, kCandidateSlots);
        if (count == 0) return;
        for (int i = 1; i < count; ++i) {
            if (node->classes[i] == cls) {
                MoveCandidateToFront(node->classes, node->distances, i);
                return;
            }
        }
        node->classes[count - 1] = cls;
        node->distances[count - 1] = 1;
        MoveCandidateToFront(node->classes, node->distances, count - 1);
    };
    CharNode* start = context.line->firstChild;
    while (start) {
        CharNode *first = nullptr, *after = nullptr;
        char text[kMaxWordText + 1];
        NextWord(start, &first, &after, text, context.slant);
        if (first == nullptr) break;
        start = after;
        const int n = static_cast<int>(std::strlen(text));
        LowerCapitalOfSmallWord(context, first, text, n);
        if (n < 4 || !CheckWord(context.languageIndex, text)) continue;
        int upper = 0, lower = 0, smallLower = 0;
        CharNode* node = first;
        for (int i = 0; i < n && node; ++i, node = node->next) {
            // A small letter measured within the x-height band: no capital.
            smallLower +=
                Category(*this, node) == 3 && node->positionSource >= 128 && InLowXHeightBand(*node, context.metrics);
            if (i == 0) continue;
            upper += Category(*this, node) == 5;
            lower += Category(*this, node) == 3;
        }
        // Such a letter outvotes any number of capitals ("wiLL" is "will").
        if (smallLower > 0 && upper > 0) lower = upper + 1;
        if (upper == lower) continue;
        node = first;
        for (int i = 0; i < n && node; ++i, node = node->next) {
            const int category = Category(*this, node);
            const uint16_t code = CodeOf(*this, node->classes[0]);
            uint16_t other = static_cast<uint16_t>(description.classCount);
            if (upper > lower && category == 3)
                other = ClassWithCode(description, static_cast<uint16_t>(code - 32));
            else if (upper < lower && i > 0 && category == 5)
                other = ClassWithCode(description, Lowered(code));
            if (other < description.classCount) give(node, other);
        }
    }
}

void LangModule::LowerCapitalOfSmallWord(LineContext& context, CharNode* first, const char* text, int n) {
    // A word of small letters after its first, listed in small letters (not
    // only as a name: "june" is not listed, "June" is).
    if (n < 2 || first->candidateCount == 0 || Category(*this, first) != 5) return;
    CharNode* node = first->next;
    for (int i = 1; i < n && node; ++i, node = node->next)
        if (Category(*this, node) != 3) return;
    if (!CheckWord(context.languageIndex, text)) return;
    const uint16_t code = CodeOf(*this, first->classes[0]);
    const int place = SmallTwinPlace(*this, first, code);
    if (place < 0) return;
    const uint32_t capital = first->distances[0], small = first->distances[place];
    // A glyph that hangs below the baseline but stops at the small letters'
    // top is the small "g", "p", "q" or "y", wherever the word stands: no
    // such capital is drawn so ("Your" read for a blurred "your"). The "J"
    // of many faces hangs.
    const bool shortAndHanging = (first->positionFlags & (4 | 8)) == 8;
    if (shortAndHanging && CodeIn(Lowered(code), "gpqy") && small <= 2 * capital) {
        MoveCandidateToFront(first->classes, first->distances, place);
        return;
    }
    // Elsewhere only inside a sentence, and the small letter must match
    // nearly as well as the capital and fit the glyph's place (a "j" hangs,
    // an "l" does not); a letter whose two cases share one shape is told by
    // its height alone: its top among the small letters.
    // A "J" stays: it hangs in many faces as the "j" does, so its place
    // tells nothing, and months and names begin with it.
    if (!InsideSentence(*this, first) || code == 'J') return;
    const bool sameShape = CodeIn(code, description.wordCorrection->caseShapeCodes);
    const uint16_t twin = first->classes[place];
    const bool near =
        4u * small <= 5u * capital && FitsPosition(PropsOf(*this, twin), Lowered(code), first->positionFlags);
    if (sameShape ? !InLowXHeightBand(*first, context.metrics) : !near) return;
    MoveCandidateToFront(first->classes, first->distances, place);
}

}  // namespace engine::modules
