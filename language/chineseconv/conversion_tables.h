#pragma once

#include <cstdint>
#include <string>

#include "base/data_file.h"

// Read-only views over the mapped data files of the conversion. Each Open
// checks the header, every block and every offset against the file's
// length and refuses a file that does not fit; lookups then stay inside it.
namespace skl::chineseconv {

// ppbge.dat / ppgbe.dat: keys of 2-6 units to outputs of 2-7 units.
class PhraseTable {
public:
    bool Open(const engine::DataFileMapping& file);
    // Number of keys of length `length` (0 outside 2-6).
    uint32_t BlockCount(int length) const;
    // Looks up `length` key units; on a hit appends the output and returns true.
    bool Find(const uint16_t* key, int length, std::u16string* output) const;

private:
    // Appends the output of a key entry (when `output` is not null); false
    // when the entry's output lies outside the file.
    bool OutputAt(const uint8_t* entry, int length, std::u16string* output) const;

    const uint8_t* m_base = nullptr;
    uint32_t m_size = 0;
    uint32_t m_keyArea = 0;
    uint32_t m_outputOffsets = 0;  // file offset of the output-offset array
    uint32_t m_outputArea = 0;
    int32_t m_keyOffsets[6] = {};
};

// ppwwbge.dat / ppwwgbe.dat: words of 2-6 units to words of the same length.
class WordTable {
public:
    bool Open(const engine::DataFileMapping& file);
    uint32_t BlockCount(int length) const;
    bool Find(const uint16_t* key, int length, std::u16string* output) const;

private:
    const uint8_t* m_base = nullptr;
    uint32_t m_size = 0;
    uint32_t m_entryArea = 0;
    int32_t m_blockOffsets[6] = {};
};

// phbig30.dat / phgbk30.dat: words grouped by their first character.
class SegmentDictionary {
public:
    bool Open(const engine::DataFileMapping& file);
    // True when the `length` units (at least 2) are a word of the dictionary.
    bool Contains(const uint16_t* word, int length) const;

private:
    const uint8_t* m_base = nullptr;
    uint32_t m_size = 0;
    uint32_t m_count = 0;
    uint32_t m_dataArea = 0;
};

// bigram.dat: character counts and the counts of adjacent pairs.
class BigramModel {
public:
    bool Open(const engine::DataFileMapping& file);
    int32_t Total() const { return m_total; }
    // U(x): the character's own count; 0 when unknown.
    int32_t Unigram(uint16_t x) const;
    // B(x, y): the count of y after x; 0 when unknown.
    int32_t Bigram(uint16_t x, uint16_t y) const;

private:
    // The record range [first, end) of x's run; false when x has none.
    bool Run(uint16_t x, uint32_t* first, uint32_t* end) const;
    uint16_t RecordCharacter(uint32_t record) const;
    int32_t RecordCount(uint32_t record) const;

    const uint8_t* m_base = nullptr;
    uint32_t m_pairArea = 0;
    uint32_t m_pairCount = 0;
    int32_t m_total = 0;
    uint32_t m_indexCount = 0;
};

}  // namespace skl::chineseconv
