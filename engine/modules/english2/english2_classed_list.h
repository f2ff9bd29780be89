#pragma once

#include <cstdint>

// The second English module's classed word list ("dicteng.dat"), read by the
// module and written by tools/wordlists. Little-endian, no magic:
//   byte 0         30 signed 32-bit entries; entry n - 1 (n = 2..25) is the
//                  offset, from byte 120, of the block of n-letter words and
//                  entry n ends it; entry 29 is the offset, from byte 120, of
//                  the mask section.
//   byte 120       the blocks: n-byte words, no terminator, each block in
//                  case-insensitive order; a word that begins with a capital
//                  is stored with its capitals.
//   mask section   30 signed 32-bit entries, entry n - 1 being the index
//                  (over all words in block order) of the first n-letter
//                  word; then one u16 word-class mask per word in that order.
// Writer and reader place a word's mask with ClassedMaskIndex only.
namespace engine::english2 {

constexpr int kClassedEntries = 30;

// Look-up results.
constexpr int kWordFound = 1, kWordNotFound = -1, kNoWords = -2;
constexpr uint32_t kClassedHeaderBytes = 4 * kClassedEntries;  // 120
constexpr int kClassedMaskSectionEntry = 29;
constexpr int kClassedShortest = 2, kClassedLongest = 25;

// Header entries bounding the block of n-letter words.
constexpr int ClassedBlockStartEntry(int n) {
    return n - 1;
}
constexpr int ClassedBlockEndEntry(int n) {
    return n;
}
// The mask-section entry holding the index of the first n-letter word.
constexpr int ClassedFirstIndexEntry(int n) {
    return n - 1;
}
// Where the mask of the word at `indexInBlock` of the n-letter block sits
// among the masks: `firstIndex` is the mask-section entry
// ClassedFirstIndexEntry(n).
constexpr int64_t ClassedMaskIndex(int32_t firstIndex, int32_t indexInBlock) {
    return static_cast<int64_t>(firstIndex) + indexInBlock;
}

// One block of a mapped classed list, every byte of it inside the file.
struct ClassedBlock {
    const uint8_t* words = nullptr;  // `count` records of n bytes
    int32_t count = 0;
    int32_t firstIndex = 0;          // mask-section entry of the block
    const uint8_t* masks = nullptr;  // the masks of the whole list
};

// The block of n-letter words of a list of `size` bytes: false when n lies
// outside 2-25, the header or the mask section does not fit the file, or the
// block's words or masks would lie outside it. An empty block is valid.
bool ReadClassedBlock(const uint8_t* base, uint32_t size, int n, ClassedBlock* block);
// Every block read as ReadClassedBlock reads it, the blocks following one
// another and ending before the mask section.
bool ClassedListFits(const uint8_t* base, uint32_t size);
// The mask of the k-th word of a block read by ReadClassedBlock.
uint16_t ClassedWordMask(const ClassedBlock& block, int32_t k);

// Looks a zero-terminated word up: kWordFound with a mask that shares a bit
// with `mask`; kWordNotFound (or found without such a bit); kNoWords for a
// length outside 2-25, no words of that length or no readable list. Entries
// are searched without regard to ASCII case, except that an entry beginning
// with a capital is compared with its case first: a text equal to it only
// without regard to case is not found.
int LookupClassedListWord(const uint8_t* base, uint32_t size, const char* text, uint16_t mask);

}  // namespace engine::english2
