// The second English module's word look-ups and the word corrections that
// run while the glyph nodes still hold class indexes: a lower-ranked
// candidate that turns an unknown word into a listed one, and the letter case
// of listed words.
#include <algorithm>
#include <cstring>

#include "modules/common/line_stage_support.h"
#include "modules/english2/english2_classed_list.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {

using modules::line_support::MoveCandidateToFront;

namespace {

// The plain list ("dict_eng.dat"): entry 1 is the word area's offset, entry
// n (n = 2..26) the offset from it of the n-letter block, which entry n + 1
// ends.
constexpr int kPlainAreaEntry = 1;
constexpr int kPlainLastEntry = 26;
constexpr int kShortestWord = 2, kLongestWord = 25;

// The words the dictionary correction tries letters in.
constexpr int kLongestCorrectedWord = 14;
// The text a word walk keeps: 15 letters and the terminator.
constexpr int kWalkText = 16;

int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

uint8_t Folded(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
}

int CompareFolded(const uint8_t* a, const uint8_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        const int d = Folded(a[i]) - Folded(b[i]);
        if (d != 0) return d;
    }
    return 0;
}

bool IsClass(uint16_t cls) {
    return cls < kClassCount;
}

uint8_t CategoryOf(uint16_t cls) {
    return IsClass(cls) ? ClassCategories()[cls] : 0;
}

bool IsLetterCategory(uint8_t category) {
    return category == 3 || category == 5;
}

// The lower-case character of a class ('#' for a class the module lacks,
// which no word holds).
char LoweredLetter(uint16_t cls) {
    if (!IsClass(cls)) return '#';
    return static_cast<char>(Folded(static_cast<uint8_t>(kClassAlphabet[cls])));
}

bool ClassIsOneOf(uint16_t cls, const char* letters) {
    return IsClass(cls) && ClassIn(cls, letters);
}

// Glyphs read with a wider margin: round letters, narrow ones and the digits
// 5, 6 and 8, and glyphs whose position word has 0x40.
bool LenientGlyph(const CharNode* node, bool narrowToo) {
    const uint16_t cls = node->classes[0];
    return ClassIsOneOf(cls, sets::kRound) || ClassIsOneOf(cls, "568") || (node->positionFlags & 0x40) != 0 ||
           (narrowToo && IsClass(cls) && (kClassShapeFlags[cls] & 0x40) != 0);
}

// Gives a node `cls` as its first candidate: moved up when it is among the
// other candidates, else written over the last one with distance 1.
void GiveClass(CharNode* node, uint16_t cls) {
    const int count = std::min<int>(node->candidateCount, modules::kCandidateSlots);
    if (count == 0) return;
    for (int k = 1; k < count; ++k) {
        if (node->classes[k] == cls) {
            MoveCandidateToFront(node->classes, node->distances, k);
            return;
        }
    }
    node->classes[count - 1] = cls;
    node->distances[count - 1] = 1;
    MoveCandidateToFront(node->classes, node->distances, count - 1);
}

}  // namespace

int SecondEnglishModule::LookupWord(const char* text, int listIndex) {
    uint32_t size = 0;
    const uint8_t* base = PlainWordList(&size);
    const size_t length = std::strlen(text);
    if (listIndex != 0 || base == nullptr || length < kShortestWord || length > kLongestWord) return kNoWords;
    if (size < 4u * (kPlainLastEntry + 1)) return kNoWords;
    const int n = static_cast<int>(length);
    const int64_t area = ReadI32(base + 4 * kPlainAreaEntry);
    const int64_t start = ReadI32(base + 4 * n);
    const int64_t end = ReadI32(base + 4 * (n + 1));
    if (area < 0 || start < 0 || end < start || area + end > size) return kNoWords;
    const int64_t count = (end - start) / n;
    if (count == 0) return kNoWords;
    const uint8_t* block = base + area + start;
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    int64_t low = 0, high = count - 1;
    while (low <= high) {
        const int64_t middle = (low + high) / 2;
        const int order = CompareFolded(t, block + middle * n, n);
        if (order == 0) return kWordFound;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return kWordNotFound;
}

int SecondEnglishModule::LookupClassedWord(const char* text, uint16_t mask) {
    uint32_t size = 0;
    const uint8_t* base = ClassedWordList(&size);
    if (base == nullptr) return kNoWords;
    return LookupClassedListWord(base, size, text, mask);
}

void SecondEnglishModule::NextWord(CharNode* node, CharNode** first, CharNode** after, char* text, bool) {
    CharNode* n = node;
    while (n && n->space) n = n->next;
    text[0] = 0;
    *first = n;
    if (n == nullptr) {
        *after = nullptr;
        return;
    }
    int length = 0;
    for (; n && !n->space; n = n->next) {
        if (length < kWalkText - 1) text[length++] = LoweredLetter(n->classes[0]);
    }
    text[length] = 0;
    *after = n ? n->next : nullptr;
}

void SecondEnglishModule::CorrectWordsByDictionary(CharNode* line, LayoutTree*, LineContext&, bool slanted) {
    if (line == nullptr) return;
    const modules::LangModule& module = State();
    CharNode* start = line->firstChild;
    while (start) {
        CharNode *first = nullptr, *after = nullptr;
        char text[kWalkText];
        NextWord(start, &first, &after, text, slanted);
        if (first == nullptr) break;
        start = after;
        const int n = static_cast<int>(std::strlen(text));
        if (n < kShortestWord || n > kLongestCorrectedWord || modules::CountDigits(text) > 1 ||
            LookupWord(text, 0) != kWordNotFound)
            continue;
        CharNode* node = first;
        for (int i = 0; i < n && node && !node->space; ++i, node = node->next) {
            const int margin = LenientGlyph(node, true) ? 160 : 120;
            if (module.CandidateGapRatio(*node) < margin && TryLetterAlternatives(node, text, i, slanted)) break;
        }
    }
}

bool SecondEnglishModule::TryLetterAlternatives(CharNode* node, char* text, int position, bool) {
    const int length = static_cast<int>(std::strlen(text));
    const int count = std::min<int>(node->candidateCount, modules::kCandidateSlots);
    if (position < 0 || position >= length || count < 2) return false;
    const uint16_t best = node->classes[0];
    uint32_t e = node->distances[0];
    const bool caseForms = IsClass(best) && IsClass(node->classes[1]) && best < 52 && node->classes[1] < 52 &&
                           std::abs(static_cast<int>(best) - static_cast<int>(node->classes[1])) == 26;
    if (caseForms) e = std::min<uint32_t>(e, node->distances[1]);
    const uint32_t f = LenientGlyph(node, false) ? 9 : 7;
    uint32_t budget = (e * (static_cast<uint32_t>(length) * f + 128)) >> 7;

    const char original = text[position];
    for (int k = 1; k < count; ++k) {
        const uint16_t cls = node->classes[k];
        if (best == ClassOf('c') && cls == ClassOf('e')) budget = budget * 11 / 10;
        if (node->positionSource > 1 && !ClassFitsPosition(cls, node->positionFlags)) {
            const bool doubtful = 10u * node->distances[k] >= 9u * node->distances[0] ||
                                  (node->distances[0] <= 2700 && ClassIsOneOf(cls, sets::kCaseAlike));
            const bool trcPair = best != cls && ClassIsOneOf(best, "trc") && ClassIsOneOf(cls, "trc");
            if (doubtful && !trcPair) continue;
        }
        if (!IsLetterCategory(CategoryOf(cls)) || node->distances[k] >= budget) continue;
        text[position] = LoweredLetter(cls);
        if (LookupWord(text, 0) == kWordFound) {
            MoveCandidateToFront(node->classes, node->distances, k);
            return true;
        }
    }
    // The word's other letters are tried against the word as read.
    text[position] = original;
    return false;
}

void SecondEnglishModule::NormalizeWordCase(CharNode* line, LayoutTree*, bool flag) {
    if (line == nullptr) return;
    CharNode* start = line->firstChild;
    while (start) {
        CharNode *first = nullptr, *after = nullptr;
        char text[kWalkText];
        NextWord(start, &first, &after, text, flag);
        if (first == nullptr) break;
        start = after;
        if (std::strlen(text) <= 3 || LookupWord(text, 0) != kWordFound) continue;
        int capitals = 0, small = 0;
        for (CharNode* n = first->next; n && !n->space; n = n->next) {
            capitals += CategoryOf(n->classes[0]) == 5;
            small += CategoryOf(n->classes[0]) == 3;
        }
        if (capitals == small) continue;
        for (CharNode* n = first; n && !n->space; n = n->next) {
            const uint16_t cls = n->classes[0];
            if (capitals > small && CategoryOf(cls) == 3)
                GiveClass(n, static_cast<uint16_t>(cls + 26));
            else if (capitals < small && n != first && CategoryOf(cls) == 5)
                GiveClass(n, static_cast<uint16_t>(cls - 26));
        }
    }
}

}  // namespace engine::english2
