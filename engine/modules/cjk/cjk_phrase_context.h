#pragma once

#include <cstdint>

#include "base/data_file.h"

// Phrase-context files: for every character of a code set (by a dense index
// of the key character) the characters that may follow it (backward files,
// "bphrase1.*") or precede it (forward files, "fphrase1.*"). The file is a
// table of M + 2 little-endian 32-bit offsets from the start of the file,
// one per key index 0..M plus one after the last, followed by the entries:
// entry i is the bytes from offset[i] to offset[i + 1], two bytes per
// character, lead byte first. An entry whose end is not above its start is
// empty. The Chinese, Japanese and Korean line recognisers read them.
namespace engine::cjk {

// The largest key index of each file.
constexpr int kContextLimitBig5 = 5400;
constexpr int kContextLimitGb = 6767;
constexpr int kContextLimitJapanese = 4396;
constexpr int kContextLimitKorean = 7331;

// One mapped file. The offsets are checked when the file is mapped: a table
// that does not fit the file, or an offset outside the entry area, makes the
// whole file count as missing.
struct PhraseContextFile {
    DataFileMapping mapping;
    int32_t limit = 0;  // M

    bool IsOpen() const { return mapping.base != nullptr; }
};

// Maps `name` from the engine's resource folder and checks it for `limit`.
// True when the file may be read; false (nothing kept) when it is missing,
// unreadable or unsound.
bool OpenPhraseContextFile(const char* name, const char* tag, int32_t limit, PhraseContextFile* file);
void ClosePhraseContextFile(PhraseContextFile* file);
// The same check on bytes in memory.
bool PhraseContextBytesAreSound(const uint8_t* base, uint32_t size, int32_t limit);

// Copies entry `index` into buffer as a list of two-byte codes ended by two
// zero bytes: at most (capacity - 2) / 2 characters, an odd last byte
// dropped, the copy also ending at the first character with a zero lead
// byte. Returns the number of characters copied (0 for an empty entry, an
// index outside 0..limit, a closed file or a capacity below 2; the buffer
// then holds the two zero bytes when capacity allows).
int CopyPhraseContextEntry(const PhraseContextFile& file, int32_t index, uint8_t* buffer, int32_t capacity);

// True when the two-byte code (engine code word: lead byte low) stands in
// the zero-ended list a copy made.
bool PhraseContextListHolds(const uint8_t* list, uint16_t code);

}  // namespace engine::cjk
