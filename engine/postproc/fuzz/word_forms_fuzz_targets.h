#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of the word services the dictionary window calls on what
// the user types or points at: the base form of a word and the words that
// begin with a prefix.
namespace engine {

// Byte 0 picks the language (English, French, German, Swedish, Finnish,
// Russian, Arabic, Vietnamese, Thai; each over small word lists the target
// writes), byte 1 the most predictions (0-40), byte 2 the output capacity in
// units; the rest is the word as UTF-16 units (little-endian), cut at its
// first zero unit. The word goes through OcrPrototypeWord and
// OcrPrefixPrediction, then through the application interface's two calls.
int FuzzWordForms(const uint8_t* data, size_t size);

}  // namespace engine
