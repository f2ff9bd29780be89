#pragma once

#include <cstdint>
#include <functional>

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

// A word-list file of length blocks: its header holds the offset of the word
// area (entry 1) and the start of the block of n-letter words (entry n, from
// the word area); block n ends where block n + 1 begins. True when every
// entry up to longest + 1 is inside the header, the word area inside the
// file, and every block of 2 to `longest` letters a whole number of words
// inside the word area.
bool LengthBlockListFits(const DataFileMapping& list, int longest);

// Maps the data file `file` under `tag` unless `out` is mapped already (then
// true). A file that `fits` rejects is released and counts as missing.
bool MapCheckedDataFile(const char* file, const char* tag, const std::function<bool(const DataFileMapping&)>& fits,
                        DataFileMapping* out);

}  // namespace engine::modules
