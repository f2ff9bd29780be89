#pragma once

#include <cstdint>

#include "base/data_file.h"

// A language module's own word list: the English layout of the engine's
// word-list file (a 124-byte header of 31 little-endian 32-bit values, the
// n-letter words as n-byte records, a word-class section with one 16-bit
// mask per word), mapped at the module's first Open and searched in place.
// Every header value is checked against the file's length when it is mapped.
namespace engine::modules {

constexpr int kModuleWordMin = 2;
constexpr int kModuleWordMax = 24;

struct ModuleWordList {
    DataFileMapping mapping;
    // Checked reading of the mapping: block start (bytes from the word area)
    // and word count per length; masks and the first mask of each length.
    const uint8_t* words = nullptr;
    int32_t start[kModuleWordMax + 1] = {};
    int32_t count[kModuleWordMax + 1] = {};
    const uint8_t* masks = nullptr;
    int32_t firstMask[kModuleWordMax + 1] = {};
};

// Maps `path` unless a list is already mapped (then true). False when the
// file can't be mapped or its header does not fit the file (nothing stays
// mapped then).
bool LoadModuleWordList(ModuleWordList* list, const char* path);
void UnloadModuleWordList(ModuleWordList* list);
inline bool ModuleWordListLoaded(const ModuleWordList& list) {
    return list.words != nullptr;
}

// Looks up a zero-terminated word: 0 found (and its mask shares a bit with
// `mask` when useMasks), -1 not found, -2 no list or no words of that length.
// An entry beginning with a capital matches only with the same letter case;
// any other entry matches without regard to ASCII case. One-letter words are
// the caller's business (returns -2).
int16_t LookupModuleWord(const ModuleWordList& list, const char* word, uint16_t mask, bool useMasks);

}  // namespace engine::modules
