#pragma once

#include <cstdint>

// The sorted word-list file shared by the engine's word look-ups, the language
// modules and the Korean phrase data. All words of n characters form one
// block of fixed-width records; the blocks follow one another by length. The
// header is an array of little-endian 32-bit values:
//   plain   H[1] = offset of the word area (= header size); H[n+1] = end of
//           the n-character block, in characters from the word area.
//   English H[1] = 124, block bounds H[2]..H[26] as in the plain layout,
//           H[30] = offset of the word-class section from byte 124.
//   wide    the plain layout with 16-bit little-endian characters.
namespace engine {

enum class WordListLayout : uint8_t { kPlain, kEnglish, kWide };

// The longest word length a view keeps the block of.
constexpr int kWordListMaxLength = 29;
constexpr uint32_t kEnglishHeaderSize = 124;
constexpr uint32_t kWordClassHeaderSize = 120;

// A checked reading of a mapped word list: every block and mask it reports
// lies inside the file.
struct WordListView {
    WordListLayout layout = WordListLayout::kPlain;
    const uint8_t* words = nullptr;              // start of the word area
    int32_t start[kWordListMaxLength + 1] = {};  // block start, in characters
    int32_t count[kWordListMaxLength + 1] = {};  // words of each length
    int32_t lengths = 0;                         // word lengths the header has blocks for
    // English layout only: the class masks and the first mask of each length.
    const uint8_t* masks = nullptr;
    int32_t firstMask[kWordListMaxLength + 1] = {};
};

// Reads the header of a word list of `size` bytes in `layout` and checks
// every value against the file: block bounds not decreasing, whole records,
// inside the word area; for the English layout the class section and every
// mask position inside the file. False for a short or corrupt file.
bool ReadWordList(const uint8_t* base, uint32_t size, WordListLayout layout, WordListView* view);

// Words of length n (0 outside 1..kWordListMaxLength).
int32_t WordListCount(const WordListView& view, int n);
// The k-th record of length n: n bytes (8-bit) or 2n bytes (wide).
const uint8_t* WordListRecord(const WordListView& view, int n, int32_t k);
// The class mask of the k-th word of length n (English layout).
uint16_t WordListMask(const WordListView& view, int n, int32_t k);

// Binary search of a wide list by unsigned unit order: 0 found, -1 not
// found, -2 no list, length outside 1-25 or no words of that length.
int16_t WideWordLookup(const WordListView* view, const uint16_t* word);

// Look-up results of the word lists (8-bit and wide).
constexpr int kWordFound = 0;
constexpr int kWordNotFound = -1;
constexpr int kWordListNoLookup = -2;  // no list, or no words of that length

}  // namespace engine
