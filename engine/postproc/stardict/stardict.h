#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A user's StarDict dictionary. The host turns the dictionary's .idx into the
// engine's own sorted index (StarDictSortIdxFile), then opens it together with
// the uncompressed .dict. While open, the index serves look-ups, the base-form
// service (asked before the language rules) and prefix prediction (instead of
// the language's lists); it stays mapped across engine calls until closed.
//
// Sorted index, little-endian: "DE10", the data offset 168, E[1]..E[40] (the
// end of the block of n-unit words, in bytes from the data offset), then the
// blocks for n = 1..40. A record is n UTF-16 units, the 32-bit definition
// offset and the 32-bit definition size. Within a block, records are sorted
// by their units with 'A'-'Z' lowered, then by plain unit value.
namespace engine {

constexpr int kStarDictMaxWord = 40;
constexpr uint32_t kStarDictHeaderSize = 168;
// The longest headword in bytes the sort accepts.
constexpr int kStarDictMaxHeadwordBytes = 8191;

struct StarDictEntry {
    uint16_t word[kStarDictMaxWord + 2] = {};  // zero-terminated, at most 40 units
    int32_t offset = 0;                        // of the definition in the .dict
    int32_t size = 0;                          // of the definition in bytes
    int32_t length = 0;                        // units in word (1-40)
};

// Sort statuses: 0 written; -1 the source cannot be read; -2 the target cannot
// be created; -3 no memory for the entries; -4 the source is not a well-formed
// .idx (it ends inside an entry, or a headword is longer than
// kStarDictMaxHeadwordBytes). On every failure no target is written.
int StarDictSortIdxFile(const char* sourcePath, const char* targetPath);
constexpr int kStarDictSourceUnreadable = -1;
constexpr int kStarDictTargetNotCreated = -2;
constexpr int kStarDictNoMemory = -3;
constexpr int kStarDictMalformedSource = -4;

// 1 when both files are mapped and the index is a well-formed sorted index
// (magic, data offset, block bounds inside the file); else 0 with nothing
// mapped. A dictionary already open is closed first.
int StarDictOpenMapping(const char* indexPath, const char* dictPath);
void StarDictCloseMapping();
bool StarDictIsOpen();

// 0 found (offset and size set; word and length left alone); -2 nothing open;
// -3 phrase length outside 1-40; -4 no words of that length; -5 / -1 not
// found, the last entry probed sorting after / before the phrase.
int StarDictLookup(const uint16_t* phrase, StarDictEntry* result);
constexpr int kStarDictNotFoundProbedBefore = -1;
constexpr int kStarDictNotOpen = -2;
constexpr int kStarDictBadArgument = -3;  // no phrase or result array, or a length outside 1-40
constexpr int kStarDictNoWordsOfLength = -4;
constexpr int kStarDictNotFoundProbedAfter = -5;
// 1-3: the entries equal to the phrase (up to 3, consecutive, in index order)
// with every field set; 0 / -1 not found as -5 / -1 above; -2, -3, -4 as above.
int StarDictLookupAll(const uint16_t* phrase, StarDictEntry results[3]);

// Copies `size` bytes of the .dict from `offset` into `out` (size + 1 bytes)
// and ends them with a zero byte; zero bytes inside become line feeds. A
// request outside the .dict (or with nothing open) leaves an empty string.
void StarDictReadEntry(int32_t offset, int32_t size, uint8_t* out);

// The look-ups' query fold: 'A'-'Z' and U+00C1-U+00DB + 0x20, 0x8A and 0x8C +
// 0x10; other units unchanged.
uint16_t StarDictFoldUnit(uint16_t unit);
// Length first, then 'A'-'Z'-lowered units, then plain units: 1, -1 or 0.
int StarDictCompareEntries(const StarDictEntry& a, const StarDictEntry& b);
// The index order over n units: 'A'-'Z' lowered in both, unsigned; the sign.
int StarDictIndexCompare(const uint16_t* text, const uint8_t* record, int n);

// The records of n-unit words in the open index (n in 1..40): their count
// and the first record (2n + 8 bytes each). 0 when nothing is open.
int32_t StarDictBlock(int n, const uint8_t** records);
inline uint16_t StarDictRecordUnit(const uint8_t* record, int i) {
    return static_cast<uint16_t>(record[2 * i] | record[2 * i + 1] << 8);
}

// Clears the dictionary markup of some Chinese StarDict definitions: the
// known tags removed or turned into paragraphs, then tabs and line feeds
// removed.
std::string StripEntryMarkup(std::string_view text);

}  // namespace engine
