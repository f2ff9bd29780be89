// The suffix-rule dispatcher and the compound rules of German, Swedish and
// Finnish.
#include <cstring>
#include <initializer_list>

#include "postproc/baseform/proto_string.h"
#include "postproc/baseform/suffix_rules.h"
#include "postproc/wordlists/word_lists.h"

namespace engine {
namespace {

// Large enough for the longest word RootRules accepts, 39 bytes, with its terminator, and for a
// head lengthened by TryWith.
constexpr int kCompoundBuffer = 64;

// The lookup reports a hit as 0.
bool HeadListed(int16_t code, const char* head) {
    return DictLookupWord(code, head, 0xFFFF) == 0;
}

// Head variants: each returns true when one is listed.
bool GermanHead(int16_t code, char* head, int h) {
    // The whole head is tried first, then one cut is made in place. A matching two-letter ending
    // decides alone: a head in "en" is looked up without it, and if that fails, dropping just the
    // "n" is not tried. The head must not be empty.
    if (HeadListed(code, head)) return true;
    static const char* const pairs[] = {"en", "er", "es", "sc", "ig", "an", "be", "ab", "ch"};
    for (const char* p : pairs) {
        if (h >= 2 && head[h - 2] == p[0] && head[h - 1] == p[1]) {
            head[h - 2] = 0;
            return HeadListed(code, head);
        }
    }
    if (std::strchr("nseiratlb", head[h - 1]) != nullptr) {
        head[h - 1] = 0;
        return HeadListed(code, head);
    }
    return false;
}

// Looks up the first h bytes of head with the replacement added, leaving head itself unchanged so
// that several variants can be tried in turn.
bool TryWith(int16_t code, const char* head, int h, const char* replacement) {
    char candidate[kCompoundBuffer];
    std::memcpy(candidate, head, static_cast<size_t>(h));
    std::strcpy(candidate + h, replacement);
    return HeadListed(code, candidate);
}

// The ending selects one group of variants, and the two-letter endings must be tested before the
// plain "a", which would otherwise catch "la" and "ra". For example "nyckel" is looked up as
// "nyckla".
bool SwedishHead(int16_t code, char* head, int h) {
    if (HeadListed(code, head)) return true;
    const char last = head[h - 1];
    const char before = h >= 2 ? head[h - 2] : 0;
    if (before == 'e' && last == 'l') return TryWith(code, head, h - 2, "la");
    if (before == 'l' && last == 'a') return TryWith(code, head, h - 2, "el");
    if (before == 'r' && last == 'a') return TryWith(code, head, h - 2, "er");
    if (last == 'a') {
        for (const char* r : {"s", "e", "u", "o"}) {
            if (TryWith(code, head, h - 1, r)) return true;
        }
        return false;
    }
    if (last == 'e') return TryWith(code, head, h - 1, "a") || TryWith(code, head, h - 1, "s");
    if (last == 's' || last == 't') return TryWith(code, head, h - 1, "");
    return TryWith(code, head, h, "e") || TryWith(code, head, h, "a") || HeadListed(code, head);
}

bool FinnishHead(int16_t code, char* head, int h) {
    if (HeadListed(code, head)) return true;
    return head[h - 1] == 's' && TryWith(code, head, h - 1, "");
}

// Tries to split the word into a listed head and a listed root, shortest tail first. Both parts
// need at least 4 bytes, hence the minimum length of 8: a word of 10 is split as 6+4, 5+5 and 4+6.
// On success the word is its own base form.
int16_t RootRules(int16_t code, const char* word, char* out, int maxLength, int maxTail,
                  bool (*headVariants)(int16_t, char*, int)) {
    if (word == nullptr || out == nullptr) return kNoBaseForm;
    const int n = static_cast<int>(std::strlen(word));
    if (n < 8 || n > maxLength) return kNoBaseForm;
    char lower[kCompoundBuffer];
    std::memcpy(lower, word, static_cast<size_t>(n) + 1);
    // Lookups use the lower-case copy, while out receives the word with its original case.
    LowerWordForCode(code, lower);
    for (int t = 4; t <= maxTail && n - t >= 4; ++t) {
        const int h = n - t;
        if (DictLookupRootWord(code, lower + h, 0xFFFF) != 0) continue;
        // The head is copied anew for each split because GermanHead may shorten it.
        char head[kCompoundBuffer];
        std::memcpy(head, lower, static_cast<size_t>(h));
        head[h] = 0;
        if (headVariants(code, head, h)) {
            std::memcpy(out, word, static_cast<size_t>(n) + 1);
            return 0;
        }
    }
    return kNoBaseForm;
}

}  // namespace

// The two limits are the longest word and the longest tail accepted, in bytes.
int16_t GermanRootRules(int16_t code, const char* word, char* out) {
    return code == 7 ? RootRules(code, word, out, 29, 13, GermanHead) : kNoBaseForm;
}
int16_t SwedishRootRules(int16_t code, const char* word, char* out) {
    return code == 11 ? RootRules(code, word, out, 29, 14, SwedishHead) : kNoBaseForm;
}
int16_t FinnishRootRules(int16_t code, const char* word, char* out) {
    return code == 15 ? RootRules(code, word, out, 39, 14, FinnishHead) : kNoBaseForm;
}

// Codes without compound rules give kNoBaseForm, the same result as a word for which no split is
// found.
int16_t ApplyRootRules(int16_t code, const char* word, char* out) {
    switch (code) {
        case 7: return GermanRootRules(code, word, out);
        case 11: return SwedishRootRules(code, word, out);
        case 15: return FinnishRootRules(code, word, out);
        default: return kNoBaseForm;
    }
}

// Each listed code goes to one language's rules, whose result is passed on unchanged. 7, 11 and 15
// also have compound rules, but those are reached through ApplyRootRules, not from here.
int16_t ApplySuffixRules(int16_t code, const char* word, char* out) {
    switch (code) {
        case 5: return EnglishSuffixRules(code, word, out);
        case 6: return FrenchSuffixRules(code, word, out);
        case 7: return GermanSuffixRules(code, word, out);
        case 8: return DutchSuffixRules(code, word, out);
        case 9: return ItalianSuffixRules(code, word, out);
        case 10: return SpanishSuffixRules(code, word, out);
        case 11: return SwedishSuffixRules(code, word, out);
        case 12: return PortugueseSuffixRules(code, word, out);
        case 13: return NorwegianSuffixRules(code, word, out);
        case 14: return DanishSuffixRules(code, word, out);
        case 15: return FinnishSuffixRules(code, word, out);
        case 19: return HungarianSuffixRules(code, word, out);
        case 23: return SlovakSuffixRules(code, word, out);
        default: return kNoBaseForm;
    }
}

}  // namespace engine
