// Word correction of the West European module while the glyphs still hold
// class indexes: a doubtful letter of an unknown word replaced by another
// candidate that makes the word known, a mark between two words read as the
// letter that joins them, and the letter case of known words made uniform.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/several_letter_doubt.h"
#include "modules/common/word_correction.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_shape_rules.h"
#include "modules/westeuro/westeuro_word_check.h"

namespace engine::westeuro {
namespace {

using modules::kCandidateSlots;
using modules::line_support::MoveCandidateToFront;

// Word texts hold up to 31 characters; joined texts at most 30.
constexpr int kWordText = 31;
constexpr int kLongestCorrected = 30;
constexpr int kLongestJoined = 29;

// Calls visit(first, text, n) for each word of the line in turn: its first
// glyph, its text and the text's length.
template <typename Visit>
void ForEachWord(CharNode* line, bool slanted, Visit&& visit) {
    CharNode* current = line->firstChild;
    while (current != nullptr) {
        CharNode *first = nullptr, *next = nullptr;
        char text[kWordText + 1];
        WestEuropeanModule::NextWord(current, &first, &next, text, slanted);
        if (first == nullptr) break;
        current = next;
        visit(first, text, static_cast<int>(std::strlen(text)));
    }
}

// Letters whose best distance is trusted less (a wider distance limit).
inline constexpr ClassSet kWideThresholdClasses = MakeClassSet(
    "cgoprsuvwxzCGOPSUVWXZ09-_',.", {0xD2, 0xD6, 0xD8, 0xD8, 0xDE, 0xDE, 0xF2, 0xF6, 0xF8, 0xF8, 0xFE, 0xFE});
// Letters whose two cases share one shape.
inline constexpr ClassSet kCaseAlikeClasses =
    MakeClassSet("ckopsvwxzCKOPSVWXZ",
                 {0xC7, 0xC7, 0xD2, 0xD6, 0xD8, 0xD8, 0xDE, 0xDE, 0xE7, 0xE7, 0xF2, 0xF6, 0xF8, 0xF8, 0xFE, 0xFE});
// Upright strokes, whose case the classifier tells by height alone.
inline constexpr ClassSet kStrokeClasses = MakeClassSet("ilIJ1");
// Marks that may stand for a letter joining two words.
inline constexpr ClassSet kJoinMarkClasses = MakeClassSet("`~!$%^*=[{]};'\",?/\\|");
// Accented capitals lowered between small letters.
inline constexpr ClassSet kLowerableCapitals = MakeClassSet("", {0xC7, 0xC7, 0xCC, 0xCF, 0xD2, 0xD6, 0xD9, 0xDC});

constexpr uint16_t kSlash = ClassOfCode('/');
constexpr uint16_t kDigit5 = ClassOfCode('5'), kDigit6 = ClassOfCode('6'), kDigit8 = ClassOfCode('8');
constexpr uint16_t kSmallC = ClassOfCode('c'), kSmallE = ClassOfCode('e');
constexpr uint16_t kSharpS = ClassOfCode(0xDF), kSmallYDiaeresis = ClassOfCode(0xFF);
constexpr int kSmall = 3, kCapital = 5;

bool IsMarkClass(uint16_t cls) {
    return cls >= 62 && cls <= 93;
}
uint8_t CodeOfClass(uint16_t cls) {
    return cls <= kClassCount ? static_cast<uint8_t>(kClassAlphabet[cls]) : 0;
}
int CategoryOf(uint16_t cls) {
    return cls < kClassCount ? ClassCategories()[cls] : 0;
}
int Category(const CharNode* g) {
    return CategoryOf(g->classes[0]);
}
bool IsMarkGlyph(const CharNode* g) {
    return !g->space && IsMarkClass(g->classes[0]);
}
int CandidateCount(const CharNode* g) {
    return std::min<int>(g->candidateCount, kCandidateSlots);
}
CharNode* NodeAt(CharNode* first, int index) {
    for (; first != nullptr && index > 0; --index) first = first->next;
    return first;
}

// The other case of a letter class; kClassCount when it has none (sharp s,
// y with diaeresis, digits and marks).
uint16_t SmallForm(uint16_t cls) {
    if (cls >= 26 && cls < 52) return static_cast<uint16_t>(cls - 26);
    if (cls >= kFirstAccentedClass && cls < kSharpS) return static_cast<uint16_t>(cls + 31);
    return kClassCount;
}
uint16_t CapitalForm(uint16_t cls) {
    if (cls < 26) return static_cast<uint16_t>(cls + 26);
    if (cls > kSharpS && cls < kSmallYDiaeresis) return static_cast<uint16_t>(cls - 31);
    return kClassCount;
}

// Whether every capital after the first of the `n` glyphs from `first`,
// upright strokes aside, has its small form among its candidates, matched
// no more than 8/5 of its best distance.
bool SmallFormsNear(const CharNode* first, int n) {
    const CharNode* g = first->next;
    for (int i = 1; i < n && g != nullptr; ++i, g = g->next) {
        if (Category(g) != kCapital || InSet(kStrokeClasses, g->classes[0])) continue;
        const uint16_t small = SmallForm(g->classes[0]);
        int k = 1;
        while (k < CandidateCount(g) && g->classes[k] != small) ++k;
        if (k >= CandidateCount(g) || 10u * g->distances[k] > 16u * g->distances[0]) return false;
    }
    return true;
}

// Gives a glyph the class `cls` as its first candidate: the candidate that
// holds it moves to the front, or the last candidate is replaced by it.
void GiveClass(CharNode* g, uint16_t cls) {
    const int count = CandidateCount(g);
    if (count == 0) return;
    for (int i = 1; i < count; ++i) {
        if (g->classes[i] == cls) {
            MoveCandidateToFront(g->classes, g->distances, i);
            return;
        }
    }
    g->classes[count - 1] = cls;
    g->distances[count - 1] = 1;
    MoveCandidateToFront(g->classes, g->distances, count - 1);
}

int LookAlikeMargin(const CharNode* g) {
    return WestEuropeanModule::State().CandidateGapRatio(*g);
}

// The letter a Latin-1 letter is drawn on, in its case: "å" and "ä" on "a";
// the letters of their own (æ, ø, ß, ð, þ) on themselves.
constexpr uint8_t BaseLetter(uint8_t code) {
    constexpr char kBases[] =
        "AAAAAA\xC6"
        "CEEEEIIII\xD0NOOOOO\xD7\xD8UUUUY\xDE\xDF"
        "aaaaaa\xE6"
        "ceeeeiiii\xF0nooooo\xF7\xF8uuuuy\xFEy";
    return code >= 0xC0 ? static_cast<uint8_t>(kBases[code - 0xC0]) : code;
}
static_assert(BaseLetter(0xE5) == 'a' && BaseLetter(0xD6) == 'O' && BaseLetter(0xF8) == 0xF8 &&
              BaseLetter(0xFF) == 'y' && BaseLetter(0xED) == 'i');

// The letters each language has only from other languages. French, German,
// Spanish and Swedish use every accented letter they are read with.
ClassSet BorrowedLetters(int16_t languageIndex) {
    switch (languageIndex) {
        case 4:  // Dutch: its own are é, ë, ï, ö, ü
            return MakeClassSet("", {0xE0, 0xE2, 0xE8, 0xE8, 0xEA, 0xEA, 0xEC, 0xEE, 0xF2, 0xF4, 0xF9, 0xFB});
        case 5:  // Italian
            return MakeClassSet("", {0xCD, 0xCE, 0xD3, 0xD3, 0xDA, 0xDA, 0xED, 0xEE, 0xF3, 0xF3, 0xFA, 0xFA});
        case 8:  // Portuguese
            return MakeClassSet("", {0xD2, 0xD2, 0xDC, 0xDC, 0xF2, 0xF2, 0xFC, 0xFC});
        case 9:  // Norwegian
            return MakeClassSet(
                "", {0xC1, 0xC1, 0xC4, 0xC4, 0xC8, 0xC8, 0xD3, 0xD3, 0xE1, 0xE1, 0xE4, 0xE4, 0xE8, 0xE8, 0xF3, 0xF3});
        case 10:  // Danish
            return MakeClassSet("", {0xC8, 0xC8, 0xE8, 0xE8});
        case 11:  // Finnish
            return MakeClassSet("", {0xC5, 0xC5, 0xC9, 0xC9, 0xE5, 0xE5, 0xE9, 0xE9});
        default: return MakeClassSet("");
    }
}

}  // namespace

int WestEuropeanModule::NextWord(CharNode* start, CharNode** first, CharNode** next, char* text, bool slashInWords) {
    CharNode* g = start;
    while (g != nullptr && (g->space || IsMarkGlyph(g))) g = g->next;
    text[0] = 0;
    if (g == nullptr) {
        *first = *next = nullptr;
        return 1;
    }
    *first = g;
    int length = 0;
    for (; g != nullptr; g = g->next) {
        if (g->space) break;
        if (IsMarkGlyph(g)) {
            const CharNode* after = g->next;
            const bool keptSlash =
                slashInWords && g->classes[0] == kSlash && after != nullptr && !after->space && !IsMarkGlyph(after);
            if (!keptSlash) break;
        }
        if (length < kWordText) text[length++] = static_cast<char>(ToLowerLatin1(CodeOfClass(g->classes[0])));
    }
    text[length] = 0;
    *next = g != nullptr ? g->next : nullptr;
    return 1;
}

namespace {

// The candidates (their places, nearest first) a glyph of a word of `length`
// letters, read `letter`, may take for another letter: within a distance
// limit set by its first distance and the word's length (widened by
// `widen` 128ths), fitting the glyph's place on the line.
std::vector<int> LetterCandidates(const CharNode* g, char letter, int length, bool slanted, uint32_t widen) {
    std::vector<int> usable;
    const int count = CandidateCount(g);
    const uint16_t best = g->classes[0];
    const uint32_t d0 = g->distances[0];

    uint32_t threshold = 2300;
    if (letter != '/') {
        uint32_t d = d0;
        if (count >= 2 && best < 52 && g->classes[1] < 52 && (best - g->classes[1] == 26 || g->classes[1] - best == 26))
            d = std::min<uint32_t>(d, g->distances[1]);
        const bool wide = InSet(kWideThresholdClasses, best) || (g->positionFlags & 0x40) != 0 || best == kDigit5 ||
                          best == kDigit6 || best == kDigit8 || (slanted && best == kSlash);
        const uint32_t k = wide ? 9 : 7;
        threshold = d * (k * static_cast<uint32_t>(length) + 128 + widen) / 128;
    }
    for (int i = 1; i < count; ++i) {
        const uint16_t x = g->classes[i];
        const uint32_t di = g->distances[i];
        if (best == kSmallC && x == kSmallE) threshold = threshold * 11 / 10;
        // The fit is judged without the Italian raised-vowel allowance.
        bool fits = g->positionSource < 2 || WestEuropeanModule::ClassFitsPosition(x, g->positionFlags, 8, 0) != 0 ||
                    (di * 10 < d0 * 9 && !InSet(kCaseAlikeClasses, x));
        if (!fits) {
            const char b = static_cast<char>(CodeOfClass(best)), c = static_cast<char>(CodeOfClass(x));
            fits = b != c && b != 0 && c != 0 && std::strchr("rtc", b) != nullptr && std::strchr("rtc", c) != nullptr;
        }
        if (fits && (CategoryOf(x) & 1) != 0 && di < threshold) usable.push_back(i);
    }
    return usable;
}

// The word of `n` glyphs from `first` on a noisy or blurred line or in
// small type, read `text`, made a listed word with a vowel by the nearest
// candidates of its doubtful glyphs (matched no better than a poorly read
// line's median): one glyph, else two in a word longer than
// kLongestOneChangeWord. Grain, blur and a screen's few pixels move a small
// glyph's best match off its letter, but seldom out of its nearest few: the
// change that costs the least distance wins. False when none makes a
// listed word.
bool CorrectDoubtfulWord(CharNode* first, const char* text, int n, bool slanted) {
    std::vector<modules::DoubtfulChange> changes;
    CharNode* g = first;
    for (int i = 0; i < n && g != nullptr; ++i, g = g->next) {
        if (g->distances[0] < modules::kPoorLineDistance) continue;
        for (const int c : LetterCandidates(g, text[i], n, slanted, modules::kDoubtfulWiden))
            changes.push_back(
                {g, i, c, modules::CostOver(g, c), static_cast<char>(ToLowerLatin1(CodeOfClass(g->classes[c])))});
    }
    const int16_t index = WestEuropeanModule::LoadedLanguageIndex();
    return modules::TakeCheapestListedChange(changes, text, n, [&](const char* word) {
        return CheckWordMorphology(index, word) != 0 && modules::HasVowel(word);
    });
}

// The unlisted word of `n` glyphs from `first`, read `text`, made a listed
// word with a vowel by two or three of its glyphs' near candidates at once
// (modules::TakeSeveralLetterChange).
bool CorrectSeveralDoubtfulLetters(CharNode* first, const char* text, int n, bool slanted) {
    std::vector<modules::DoubtfulChange> changes;
    CharNode* g = first;
    for (int i = 0; i < n && g != nullptr; ++i, g = g->next) {
        if (g->distances[0] < modules::kPoorLineDistance) continue;
        for (const int c : LetterCandidates(g, text[i], n, slanted, modules::kSeveralDoubtsWiden))
            changes.push_back(
                {g, i, c, modules::CostOver(g, c), static_cast<char>(ToLowerLatin1(CodeOfClass(g->classes[c])))});
    }
    const int16_t index = WestEuropeanModule::LoadedLanguageIndex();
    return modules::TakeSeveralLetterChange(changes, text, n, [&](const char* word) {
        return CheckWordMorphology(index, word) != 0 && modules::HasVowel(word);
    });
}

}  // namespace

int TryLetterCandidates(CharNode* g, const char* text, int position, bool slanted) {
    char copy[kWordText + 9] = {};
    std::strncpy(copy, text, sizeof copy - 1);
    const int length = static_cast<int>(std::strlen(copy));
    if (g == nullptr || position < 0 || position >= length) return 0;
    const int16_t index = WestEuropeanModule::LoadedLanguageIndex();
    for (const int i : LetterCandidates(g, copy[position], length, slanted, 0)) {
        copy[position] = static_cast<char>(ToLowerLatin1(CodeOfClass(g->classes[i])));
        if (CheckWordMorphology(index, copy)) {
            MoveCandidateToFront(g->classes, g->distances, i);
            return 1;
        }
    }
    return 0;
}

void WestEuropeanModule::CorrectWordsByDictionary(CharNode* line, LayoutTree*, LineContext& context, bool slanted,
                                                  const uint8_t*) {
    if (line == nullptr) return;
    const int16_t index = LoadedLanguageIndex();
    CharNode* current = line->firstChild;
    while (current != nullptr) {
        CharNode *first = nullptr, *next = nullptr;
        char text[kWordText + 1];
        NextWord(current, &first, &next, text, slanted);
        if (first == nullptr) break;
        const int n = static_cast<int>(std::strlen(text));
        if (n < 2 || n > kLongestCorrected || modules::CountDigits(text) > 1 || CheckWordMorphology(index, text)) {
            current = next;
            continue;
        }

        // One doubtful letter at most is changed.
        bool changed = false;
        CharNode* g = first;
        for (int i = 0; i < n && g != nullptr && !changed; ++i, g = g->next) {
            const uint16_t cls = g->classes[0];
            int limit = 120;
            if (cls == kSlash && slanted)
                limit = 180;
            else if (InSet(kWideThresholdClasses, cls) || (cls < kClassCount && (kClassShapeFlags[cls] & 0x40)) ||
                     (g->positionFlags & 0x40) || cls == kDigit5 || cls == kDigit6 || cls == kDigit8)
                limit = 160;
            if (LookAlikeMargin(g) < limit) changed = TryLetterCandidates(g, text, i, slanted) != 0;
        }
        const modules::LineConditions& conditions = context.conditions;
        if (!changed &&
            ((conditions.known && (conditions.noisy || conditions.blurred)) || modules::IsSmallType(context.metrics)))
            changed =
                CorrectDoubtfulWord(first, text, n, slanted) || CorrectSeveralDoubtfulLetters(first, text, n, slanted);
        current = next;
        if (changed || n > kLongestJoined) continue;

        // A mark right after the word may be the letter that joins it to the
        // word that follows, or that ends it.
        CharNode* last = NodeAt(first, n - 1);
        CharNode* m = last != nullptr ? last->next : nullptr;
        if (m == nullptr || m->space || !InSet(kJoinMarkClasses, m->classes[0]) ||
            (m->classes[0] != kSlash && LookAlikeMargin(m) > 119))
            continue;
        const char markCode = static_cast<char>(CodeOfClass(m->classes[0]));
        CharNode* after = m->next;
        char joined[2 * kWordText + 4];
        if (after != nullptr && !after->space && !IsMarkGlyph(after)) {
            CharNode *first2 = nullptr, *next2 = nullptr;
            char text2[kWordText + 1];
            NextWord(after, &first2, &next2, text2, slanted);
            const int n2 = static_cast<int>(std::strlen(text2));
            if (n + n2 > kLongestJoined || modules::CountDigits(text2) > 0) continue;
            std::snprintf(joined, sizeof joined, "%s%c%s", text, markCode, text2);
            if (TryLetterCandidates(m, joined, n, slanted)) current = next2;
        } else {
            std::snprintf(joined, sizeof joined, "%s%c", text, markCode);
            if (TryLetterCandidates(m, joined, n, slanted)) current = m->next;
        }
    }
}

void WestEuropeanModule::PreferNativeLetters(CharNode* line, bool slanted) {
    if (line == nullptr) return;
    const int16_t index = LoadedLanguageIndex();
    const ClassSet borrowed = BorrowedLetters(index);
    uint16_t classMask[kClassCount];
    ClassLanguageMask(classMask, index);
    ForEachWord(line, slanted, [&](CharNode* first, char* text, int n) {
        CharNode* g = first;
        for (int i = 0; i < n && g != nullptr; ++i, g = g->next) {
            const uint16_t best = g->classes[0];
            if (!InSet(borrowed, best)) continue;
            const uint8_t base = BaseLetter(CodeOfClass(best));
            int found = 0;
            for (int k = 1; k < CandidateCount(g) && found == 0; ++k) {
                const uint16_t x = g->classes[k];
                if (x >= kClassCount || InSet(borrowed, x) || classMask[x] == 0 || BaseLetter(CodeOfClass(x)) != base)
                    continue;
                // The first such candidate only, within a quarter of the best.
                if (4u * g->distances[k] <= 5u * g->distances[0]) found = k;
                break;
            }
            if (found == 0) continue;
            char changed[kWordText + 1];
            std::memcpy(changed, text, sizeof changed);
            changed[i] = static_cast<char>(ToLowerLatin1(CodeOfClass(g->classes[found])));
            if (CheckWordMorphology(index, text) && !CheckWordMorphology(index, changed)) continue;
            MoveCandidateToFront(g->classes, g->distances, found);
            text[i] = changed[i];
        }
    });
}

void WestEuropeanModule::NormalizeWordCase(CharNode* line, LayoutTree*, bool slanted, const uint8_t*) {
    if (line == nullptr) return;
    const int16_t index = LoadedLanguageIndex();

    // The letters of a known word take the case most of them have (the
    // first letter may stay a capital). Where neither case has more, or the
    // word is shorter than four letters, a word that begins with a small
    // letter of its own shape is written small ("reUNi\xF3N", "deN");
    // upright strokes ("lI", "Il") are left to the rules that read them.
    ForEachWord(line, slanted, [&](CharNode* first, const char* text, int n) {
        const bool smallStart = Category(first) == kSmall && !InSet(kCaseAlikeClasses, first->classes[0]) &&
                                !InSet(kStrokeClasses, first->classes[0]);
        if (n < (smallStart ? 2 : 4) || std::strcmp(text, "gmbh") == 0 || !CheckWordMorphology(index, text)) return;
        int capitals = 0, smalls = 0;
        CharNode* g = first->next;
        for (int i = 1; i < n && g != nullptr; ++i, g = g->next) {
            capitals += Category(g) == kCapital;
            smalls += Category(g) == kSmall;
        }
        const bool byMajority = n >= 4 && capitals != smalls;
        const bool raise = byMajority && capitals > smalls;
        const bool lower = byMajority ? smalls > capitals : smallStart && capitals > 0 && SmallFormsNear(first, n);
        if (!raise && !lower) return;
        g = first;
        for (int i = 0; i < n && g != nullptr; ++i, g = g->next) {
            const uint16_t cls = g->classes[0];
            uint16_t other = kClassCount;
            if (raise && Category(g) == kSmall)
                other = CapitalForm(cls);
            else if (lower && i > 0 && Category(g) == kCapital && (byMajority || !InSet(kStrokeClasses, cls)))
                other = SmallForm(cls);
            if (other < kClassCount) GiveClass(g, other);
        }
    });

    // Accented capitals standing between small letters are lowered. Where
    // the two cases share one shape the classifier tells them apart by size
    // alone, so the small form is taken at any distance it was read at.
    for (CharNode* g = line->firstChild; g != nullptr; g = g->next) {
        if (g->space || !InSet(kLowerableCapitals, g->classes[0]) || g->prev == nullptr) continue;
        const uint16_t small = SmallForm(g->classes[0]);
        const int count = CandidateCount(g);
        int i = 1;
        while (i < count && g->classes[i] != small) ++i;
        if (i >= count || (!InSet(kCaseAlikeClasses, g->classes[0]) && 10u * g->distances[i] > 13u * g->distances[0]))
            continue;
        const CharNode* prev = g->prev;
        const CharNode* after = g->next;
        auto isSmall = [](const CharNode* n) { return !n->space && Category(n) == kSmall; };
        bool lower = false;
        if (!prev->space && after != nullptr && !after->space) {
            const CharNode* beyond = after->next;
            lower = (isSmall(prev) && isSmall(after)) || (Category(prev) == kCapital && isSmall(after) &&
                                                          beyond != nullptr && (beyond->space || isSmall(beyond)));
        }
        if (!lower) lower = isSmall(prev) && (after == nullptr || after->space);
        if (lower) MoveCandidateToFront(g->classes, g->distances, i);
    }
}

}  // namespace engine::westeuro
