#pragma once

#include <cstdint>

#include "base/data_file.h"
#include "postproc/wordlists/word_list_file.h"

// The engine-wide language word list and root-word list of the current
// language, mapped from the engine data folder for one engine call.
// Look-ups take zero-terminated 8-bit words in the language's code page and
// return 0 found, -1 not found, -2 no list or no words of that length.
namespace engine {

// File of a language: the word list and, for German, Swedish and Finnish,
// the root-word list (null when the code has none).
struct LanguageWordListFiles {
    int16_t code;
    const char* wordList;
    const char* mappingName;
    const char* rootList;
    const char* rootMappingName;
};

// The files of an engine language code, or null when it has no word list.
const LanguageWordListFiles* FindLanguageWordLists(int16_t code);
// The layout the word list of `code` is read in: English for 0-5, wide for
// Arabic, Vietnamese and Thai, plain otherwise.
WordListLayout WordListLayoutForCode(int16_t code);

// Maps the lists of `code` from `dataFolder` (ending in a separator). Lists of
// another language are released first. 1 when mapped or when the code has
// none; 0 when a file is missing or fails its checks, and then nothing of
// this call stays mapped.
int DictLoadLanguage(int16_t code, const char* dataFolder);
// Releases both lists; always 1.
int DictFreeAll();

int DictLookupWord(int16_t code, const char* word, uint16_t classMask);
int DictLookupRootWord(int16_t code, const char* word, uint16_t classMask);

// Binary search of the n-byte word in an 8-bit list, after lowering it with
// CodePageToLower of the code. With `useMasks` a found word counts only when
// its class mask shares a bit with `mask` (any mask when `anyOnAll` and
// `mask` is 0xFFFF). 0 found, -1 not found, -2 no words of that length.
int WordListLookup8(const WordListView& view, int16_t code, const char* word, int n, uint16_t mask, bool useMasks,
                    bool anyOnAll);

// The mapped language word list (null when none) and the root-word list,
// which the Korean phrase loader also fills with its wide root list.
const WordListView* LanguageWordList();
const WordListView* RootWordList();
// Maps `path` into the root-word list, read in `layout`; false (and nothing
// mapped) when the file is missing or fails its checks.
bool MapRootWordList(const char* path, const char* tag, WordListLayout layout);
// Releases the root-word list, whichever loader filled it.
void FreeRootWordList();

}  // namespace engine
