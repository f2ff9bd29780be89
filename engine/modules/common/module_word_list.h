#pragma once

#include <cstdint>

#include "base/data_file.h"
#include "postproc/wordlists/word_list_file.h"

// A language module's own word list: a word-list file in the English layout
// (words of each length in fixed-width records, one 16-bit class mask per
// word), mapped at the module's first Open, checked against the file's
// length by the engine's word-list reader and searched in place.
namespace engine::modules {

constexpr int kModuleWordMin = 2;
constexpr int kModuleWordMax = 24;

struct ModuleWordList {
    DataFileMapping mapping;
    WordListView view;
    bool loaded = false;
};

// Maps `path` unless a list is already mapped (then true). False when the
// file can't be mapped or its header does not fit the file (nothing stays
// mapped then).
bool LoadModuleWordList(ModuleWordList* list, const char* path);
void UnloadModuleWordList(ModuleWordList* list);
inline bool ModuleWordListLoaded(const ModuleWordList& list) {
    return list.loaded;
}

// Looks up a zero-terminated word of 2-24 letters: 0 found (and its mask
// shares a bit with `mask` when useMasks), -1 not found, -2 no list, a length
// outside 2-24 or no words of that length. An entry beginning with a capital
// matches only with the same letter case; any other entry matches without
// regard to ASCII case.
int16_t LookupModuleWord(const ModuleWordList& list, const char* word, uint16_t mask, bool useMasks);

}  // namespace engine::modules
