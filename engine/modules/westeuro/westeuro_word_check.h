#pragma once

#include <cstdint>

#include "modules/common/char_node_store.h"

// The West European word check: is a word (zero-terminated Latin-1, any
// letter case) a word of the language? A word is accepted when the module's
// main word list holds it; otherwise when one of the language's ending rules
// turns it into a listed form (a plural into its singular, a conjugated verb
// into its infinitive, a case-marked noun into its stem); otherwise, for
// German, Swedish and Finnish, when it splits into a listed first part and a
// last part from the root-word list.
//
// Language indexes: 2 French, 3 German, 4 Dutch, 5 Italian, 6 Spanish,
// 7 Swedish, 8 Portuguese, 9 Norwegian, 10 Danish, 11 Finnish. The checks
// read the lists WestEuropeanModule maps and keep no state of their own.
namespace engine::westeuro {

// 'A'-'Z' and 0xC0-0xDE raised by 0x20; other bytes unchanged.
constexpr uint8_t ToLowerLatin1(uint8_t c) {
    return static_cast<uint8_t>(((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE)) ? c + 0x20 : c);
}

// Compares n bytes after raising 'A'-'Z' and 0xC0-0xDD by 0x20 (0xDE is not
// folded): 1 when a's first unequal byte is greater (unsigned), -1 when
// smaller, 0 when all n are equal. The order of the main lists' blocks.
int CompareWordNoCase(const uint8_t* a, const uint8_t* b, int n);

// Results of the list look-ups and of the rules: a listed word or form; none
// (also an index that is not a rule's own); no list, a length outside the
// list's or no words of that length.
constexpr int16_t kWordListed = 0;
constexpr int16_t kWordNotListed = -1;
constexpr int16_t kNoWordList = -2;

// The main list: kWordListed, kWordNotListed or kNoWordList (a length
// outside 2..30).
int16_t WordInDictionary(const char* word);

// 1 when the word is accepted for the language, else 0.
int CheckWordMorphology(int16_t languageIndex, const char* word);
// 1 when CheckWordMorphology accepts the text for the language whose main
// list is mapped, else -1.
int IsKnownWord(const char* text);

// The language's ending rules: kWordListed when a rule produced a listed
// form, kWordNotListed otherwise (also for an index that is not the rule's own, or a word
// shorter than 2 or longer than 40 letters).
int16_t InflectionRules(int16_t languageIndex, const char* word);
int16_t FrenchEndingRules(int16_t languageIndex, const char* word);
int16_t GermanEndingRules(int16_t languageIndex, const char* word);
int16_t DutchEndingRules(int16_t languageIndex, const char* word);
int16_t ItalianEndingRules(int16_t languageIndex, const char* word);
int16_t SpanishEndingRules(int16_t languageIndex, const char* word);
int16_t SwedishEndingRules(int16_t languageIndex, const char* word);
int16_t PortugueseEndingRules(int16_t languageIndex, const char* word);
int16_t NorwegianEndingRules(int16_t languageIndex, const char* word);
int16_t DanishEndingRules(int16_t languageIndex, const char* word);
int16_t FinnishEndingRules(int16_t languageIndex, const char* word);
constexpr bool IsDutchVowel(uint8_t c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// Compound words (German 3, Swedish 7, Finnish 11): 0 when the word splits
// into a listed first part and a root-word last part (kWordListed),
// kWordNotListed otherwise.
int16_t CompoundRootCheck(int16_t languageIndex, const char* word);
int16_t GermanCompoundRules(int16_t languageIndex, const char* word);
int16_t SwedishCompoundRules(int16_t languageIndex, const char* word);
int16_t FinnishCompoundRules(int16_t languageIndex, const char* word);
// The root-word list (lower-case words, blocks in the order of a comparison
// folding 'A'-'Z' only): kWordListed, kWordNotListed or kNoWordList (a
// length outside 4..25).
int16_t RootWordLookup(const char* word);

// Word correction of one glyph: when one of its other candidates, put at
// `position` of the word text, makes the word known, that candidate becomes
// the glyph's first. 1 when a candidate was promoted, else 0.
int TryLetterCandidates(modules::CharNode* glyph, const char* text, int position, bool slanted);

}  // namespace engine::westeuro
