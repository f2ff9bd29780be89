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

}  // namespace engine
