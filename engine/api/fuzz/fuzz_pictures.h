#pragma once

// What the recognition fuzz targets share: a resource folder with small word
// lists for the languages they read, and pictures made from the inputs.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "testkit/fuzz/fuzz_input.h"

namespace engine::fuzzpictures {

// A private folder, written once, holding the English list (dict_eng.dat),
// the second English module's classed list (dicteng.dat), and the French and
// German lists (dict_fr.dat; dict_ger.dat with rootword_ger.dat): the words
// of the seed sentences and a few more. The path ends with a separator.
const char* LanguageFolder();

// Bytes per stored row of a picture (rows padded to 32 bits).
size_t RowBytes(int width, int bitCount);

// A width x height picture of 1, 8, 16, 24 or 32 bits per pixel, bottom-up
// rows padded to 32 bits: the input's remaining bytes fill the rows from the
// top, each row starting on a whole byte of the input; the rows the input
// does not reach are white (all bits set).
std::vector<uint8_t> PictureRows(fuzzkit::InputReader* input, int width, int height, int bitCount);

}  // namespace engine::fuzzpictures
