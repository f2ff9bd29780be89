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

// The English list marks an inflected form ("running", "mice", "cats") with
// this class bit beside its other classes: a listed word that is not its own
// dictionary form. It is never asked for by recognition.
constexpr uint16_t kInflectedFormClass = 0x10;
// True when `word` is in the English-layout list of `code` (0-5) with the
// inflected-form bit.
bool DictIsInflectedForm(int16_t code, const char* word);

// The irregular forms of a language ("mice" -> "mouse", "ran" -> "run"),
// mapped with its word list when the language has the file; a missing or bad
// file leaves the language without them. The file is 8-bit text in the
// language's code page: one "form<TAB>base" line per form, each ended by a
// line feed, both words 2-25 bytes without control characters, forms in
// strictly ascending byte order.
constexpr int kIrregularWordMax = 25;
// Whether `bytes` is such a file.
bool IrregularFormsAreValid(const uint8_t* bytes, uint32_t size);
// 0 with the base form of the lower-case `word` in `base` (which holds at
// least kIrregularWordMax + 1 bytes), -1 when the form is not listed, -2 when
// no irregular forms are mapped for `code`.
int DictLookupIrregularForm(int16_t code, const char* word, char* base);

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
