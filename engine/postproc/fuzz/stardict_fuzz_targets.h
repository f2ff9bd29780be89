#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry points over the StarDict readers: each takes one input as the
// file it reads. The fuzzers and the corpus replay test call them.
namespace engine {

// The input as a StarDict .idx, sorted into an index that is then opened and
// searched.
int FuzzStarDictSortIdx(const uint8_t* data, size_t size);
// The input as a sorted index, opened over a small .dict and searched, read
// and predicted from.
int FuzzStarDictIndex(const uint8_t* data, size_t size);
// The entry texts of a well-formed index over an arbitrary .dict: byte 0
// holds the count of headwords (1-8), then each headword's definition offset
// and size (two 16-bit numbers, so that some lie past the file's end); the
// rest is the .dict. Every headword is looked up, alone and with its
// neighbours, and its text read the way the dictionary window reads it.
int FuzzStarDictEntries(const uint8_t* data, size_t size);

}  // namespace engine
