#pragma once

#include <cstdint>

// The base (dictionary) form of a word. DerivePrototypeWord chooses the road
// by the language code in the low 7 bits of the mode mask: an open StarDict
// index first, then the phrase dictionary and the Japanese or Korean rules
// for the CJK codes, the language modules' word services for Arabic,
// Vietnamese and Thai, and the 8-bit word list with the suffix and compound
// rules for every other code. Runs between the loading and the release of
// the language's lists.
namespace engine {

// Word services that live in other parts of the engine, reached through
// functions they register. A null entry acts as "not available": no StarDict
// index open, or no word list for the module.
struct BaseFormServices {
    // 0 when the open StarDict index holds the word; null while none is open.
    int (*starDictLookup)(const uint16_t* word) = nullptr;
    // Module look-ups: 0 found, -1 not found, -2 no list.
    int16_t (*arabicLookupWord)(const uint16_t* word) = nullptr;
    // Writes the stem and returns its pattern number (> 0), or 0.
    int (*arabicStripAffixes)(int16_t code, const uint16_t* word, uint16_t* out) = nullptr;
    int16_t (*thaiLookupWord)(const uint16_t* word) = nullptr;
    int16_t (*vietnameseLookupWord)(const uint16_t* word) = nullptr;
};

// Replaces the registered services; returns the previous set.
BaseFormServices SetBaseFormServices(const BaseFormServices& services);
const BaseFormServices& CurrentBaseFormServices();

// The longest input the 8-bit road accepts (its work buffer holds 255
// characters and the terminator); longer words are refused with 0.
constexpr int kMaxPrototypeInput = 255;

// 1: a base form (possibly the word itself) is in `out`; 0: none; -1: the
// language's word list is missing. `out` is written only on 1; it must hold
// the word and its terminator, and at least 40 units on the 8-bit road.
constexpr int kPrototypeNoWordList = -1;
int DerivePrototypeWord(uint32_t modeMask, const uint16_t* word, uint16_t* out, int16_t starDictOnly);

// 0 when the whole word is a phrase of the loaded phrase dictionary;
// otherwise a positive number (1 + the longest matched prefix length).
int PhraseDictLookupWord(int16_t code, const uint16_t* word);

// Korean lists: 0 found, -1 not found, -2 length outside 1-25, list not
// mapped, or no words of that length.
int16_t KoreanGrammarLookup(int16_t code, const uint16_t* word, uint16_t mask);
int16_t KoreanRootLookup(int16_t code, const uint16_t* word, uint16_t mask);
// 0 with the stem (at most 28 units) in `out`, or -1.
int16_t StripKoreanAffix(int16_t code, const uint16_t* word, uint16_t* out);
// 0 with the whole word (at most 19 units) in `out`, or -1.
int16_t CheckKoreanCompound(int16_t code, const uint16_t* word, uint16_t* out);

}  // namespace engine
