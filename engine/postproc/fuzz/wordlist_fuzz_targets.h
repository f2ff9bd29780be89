#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry points over the loaders of the word lists, root-word lists and
// CJK phrase dictionaries. Each writes the input as the file the loader reads
// (into a private folder), loads it and looks words up in it.
namespace engine {

// Byte 0 picks the language (English, French, German, Russian, Arabic,
// Vietnamese, Thai: the English, plain and wide layouts); the rest is the
// language's word list (German beside a well-formed root-word list).
int FuzzWordList(const uint8_t* data, size_t size);
// Byte 0 picks the reading (a plain root-word list as German, Swedish and
// Finnish have, or the wide Korean one); the rest is the list.
int FuzzRootWordList(const uint8_t* data, size_t size);
// Byte 0 picks the file: the phrase file of code type 1-4, the Korean
// grammar list or the Korean root list (the other files well-formed). A
// phrase file is given in a short form: N (4 bytes, big-endian), k (2
// bytes), k offsets of 4 bytes, then the record area; the offsets after the
// k-th repeat the last one, so that a small input describes a whole table.
// An N above 40,000 leaves the input as the file.
int FuzzPhraseDictionary(const uint8_t* data, size_t size);

}  // namespace engine
