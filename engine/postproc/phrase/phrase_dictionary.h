#pragma once

#include <cstdint>

#include "postproc/wordlists/word_list_file.h"

// The CJK phrase dictionaries (phbig30.dat, phgbk30.dat, phjis30.dat,
// phksc30.dat): big-endian, N, an offset table of N entries indexed by the
// first character of a phrase, then the record area. A phrase run (the
// phrases that begin with one character) runs from entry i to entry i + 1;
// each record is a length byte L = 2 x (phrase length - 1) followed by the
// remaining characters as big-endian UTF-16 units.
namespace engine {

// First-character indexes: kana 0-189, ideographs 190-21,091, Hangul
// 21,092-32,263; the table needs one more entry for the last run's end.
constexpr uint32_t kPhraseIndexCount = 32264;
constexpr uint32_t kPhraseOffsetEntries = kPhraseIndexCount + 1;
constexpr uint32_t kNoPhraseIndex = 0xFFFFFFFFu;

struct PhraseDictionary {
    void* handle = nullptr;
    const uint8_t* base = nullptr;  // null while nothing is loaded
    int32_t size = 0;
    uint32_t count = 0;                // N
    const uint8_t* offsets = nullptr;  // base + 4
    const uint8_t* data = nullptr;     // offsets + 4N
    uint32_t dataSize = 0;             // bytes of the record area
    int16_t codeType = 0;              // the code type loaded
};

// The engine-wide record and the loaded-dictionary pointer (null while none
// is loaded).
PhraseDictionary& EnginePhraseDictionary();
const uint8_t* LoadedPhraseDictionary();

// Loads the phrase file of code type 1-4 from `dataFolder`; for Korean also
// the grammar list (ksc_grammar.dat) and the root list (ksc_rootword.dat,
// into the root-word list of the word lists). 1 when loaded or when the code
// type has none, 0 when a file is missing or fails its checks (nothing of
// this call stays mapped).
int LoadPhraseDictionary(PhraseDictionary* dictionary, int16_t codeType, const char* dataFolder);
// Releases the phrase file, the Korean grammar list and the root-word list.
void FreePhraseDictionary(PhraseDictionary* dictionary);

// Checks a mapped phrase file: N at least kPhraseOffsetEntries, every offset
// inside the record area, every record inside its run.
bool CheckPhraseFile(const uint8_t* base, uint32_t size);

// 4 x the first-character index of `c`, or kNoPhraseIndex.
uint32_t PhraseFirstCharIndex(uint16_t c);

// The records of the phrases that begin with `c`: [*begin, *end). False
// (and an empty run) when no dictionary is loaded or `c` has no index.
bool FindPhraseRun(const PhraseDictionary* dictionary, uint16_t c, const uint8_t** begin, const uint8_t** end);

// The character at position i (from 0) of a record's stored tail.
inline uint16_t PhraseRecordChar(const uint8_t* record, int i) {
    return static_cast<uint16_t>(record[1 + 2 * i] << 8 | record[2 + 2 * i]);
}

// True when the whole phrase is in the dictionary; a single character from
// U+3400 to U+FF00 always is.
bool IsPhraseInDictionary(const PhraseDictionary* dictionary, const uint16_t* phrase);

// Compares n bytes as unsigned values: 1, -1 or 0.
int PhraseBytesCompare(const uint8_t* a, const uint8_t* b, int n);

// The Korean grammar-ending list (wide layout), null when not mapped.
const WordListView* KoreanGrammarList();

}  // namespace engine
