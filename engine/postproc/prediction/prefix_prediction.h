#pragma once

#include <cstdint>

// Words that begin with a typed prefix. The output is a list of records, each
// a unit n then the n units of a word, ended by a zero unit; the result is the
// byte count of the records (2 + 2n each, without the final zero), 0 for no
// prediction. Records come grouped by length, shortest first, in list order.
//
// Every path writes only whole records that leave room for the final zero
// within `capacity` units, and stops before the byte count passes 32,767.
// -1: the prefix cannot be predicted (bad length or characters, a maximum
// count below 1, or no room for the final zero); -2: no dictionary for the
// path. Outside a capacity of 0 the output's first unit is 0 on -1 and -2.
namespace engine {

// The longest prefix any path measures; a longer one is refused before any
// of it is copied.
constexpr int kMaxPredictionPrefix = 259;

// From the open StarDict index, whatever the language (2-40 units).
int16_t PredictFromStarDict(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                            int16_t maxCount);
// From the loaded phrase dictionary (codes 0-4): only phrases longer than the
// prefix, whose first characters are the prefix.
int16_t PredictFromPhraseDictionary(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                                    int16_t maxCount);
// From the language's wide word list (Arabic, Vietnamese, Thai, code 33).
int16_t PredictFromWideWordList(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                                int16_t maxCount);
// From the language's 8-bit word list (every other code).
int16_t PredictFromWordList(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                            int16_t maxCount);

// The path of an already loaded language: StarDict when open, else by code.
int16_t PredictWithLoadedLanguage(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                                  int16_t maxCount);

}  // namespace engine
