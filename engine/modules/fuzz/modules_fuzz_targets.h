#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point over the language modules' word-list loaders.
namespace engine {

// Byte 0 picks the reader: a module's own word list (English layout), the
// English module opened over the input as dict_eng.dat, or the English
// module's plain reading of that file. The rest is the file; words are then
// looked up, checked and stripped of affixes.
int FuzzModuleWordList(const uint8_t* data, size_t size);

// The West European module opened over the input: byte 0 picks French (the
// rest is dict_fr.dat) or German (the rest is both dict_ger.dat and
// rootword_ger.dat). Every block of a list that Open keeps is then read
// through, from the header's bounds.
int FuzzWestEuropeanWordList(const uint8_t* data, size_t size);

// The second English module opened over the input: byte 0 picks the plain
// list, the classed list or both (the rest is each file). Every word and
// mask of a list that Open keeps is then read through, from the header's
// bounds, and a few words are looked up.
int FuzzSecondEnglishWordLists(const uint8_t* data, size_t size);

// A CJK recogniser file read by the classifier. Byte 0 picks the script,
// then a prototype count and a class-list length (small, so the file stays
// small) give the layout; the file starts all zero (a sound, empty file)
// and the rest of the input is patches (4-byte offset, 2-byte value) and a
// last byte that may cut or lengthen the file by one. A few images are then
// read, with flags and preferred codes from the patches' bytes.
int FuzzCjkRecognizerFile(const uint8_t* data, size_t size);

}  // namespace engine
