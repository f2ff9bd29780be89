#pragma once

#include <cstdint>

// Per-language suffix rules: each turns an 8-bit word (in the language's
// code page) into candidate base forms and looks them up in the language
// word list. 0 with the first candidate found written to `out` (a 64-byte
// buffer), -1 when the code is not the function's, the word is not 2-29
// bytes long or no candidate is listed (`out` untouched).
namespace engine {

constexpr int16_t kNoBaseForm = -1;  // the rules found no listed base form
int16_t EnglishSuffixRules(int16_t code, const char* word, char* out);
int16_t GermanSuffixRules(int16_t code, const char* word, char* out);
int16_t DutchSuffixRules(int16_t code, const char* word, char* out);
int16_t SwedishSuffixRules(int16_t code, const char* word, char* out);
int16_t DanishSuffixRules(int16_t code, const char* word, char* out);
int16_t NorwegianSuffixRules(int16_t code, const char* word, char* out);
int16_t FrenchSuffixRules(int16_t code, const char* word, char* out);
int16_t ItalianSuffixRules(int16_t code, const char* word, char* out);
int16_t SpanishSuffixRules(int16_t code, const char* word, char* out);
int16_t PortugueseSuffixRules(int16_t code, const char* word, char* out);
int16_t FinnishSuffixRules(int16_t code, const char* word, char* out);
int16_t HungarianSuffixRules(int16_t code, const char* word, char* out);
int16_t SlovakSuffixRules(int16_t code, const char* word, char* out);

// Calls the rule function of the code; -1 for a code without rules.
int16_t ApplySuffixRules(int16_t code, const char* word, char* out);

// Compound rules of German (7), Swedish (11) and Finnish (15): 0 with the
// word itself copied to `out` when a tail of it is a root word and its head
// (or a variant) a listed word; -1 otherwise and for other codes.
int16_t GermanRootRules(int16_t code, const char* word, char* out);
int16_t SwedishRootRules(int16_t code, const char* word, char* out);
int16_t FinnishRootRules(int16_t code, const char* word, char* out);
int16_t ApplyRootRules(int16_t code, const char* word, char* out);

}  // namespace engine
