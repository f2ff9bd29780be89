/*
 * Finds a word and its class mask directly in the mapped bytes of a word list. The word's length
 * selects a block of equal-sized records, a binary search runs over that block, and the position
 * of the hit leads to a mask in a separate section. ReadClassedBlock checks the offsets for one
 * length; the steps after it index without checks and rely on its success. A ClassedBlock only
 * points into the mapping, which must outlive it.
 */
#include "modules/english2/english2_classed_list.h"

#include <cstring>

#include "base/data_file.h"

namespace engine::english2 {

namespace {

int32_t ReadI32(const uint8_t* p) {
    // Built from unsigned bytes, so the address needs no alignment and the shift by 24 cannot
    // overflow a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int32_t Entry(const uint8_t* table, int index) {
    return ReadI32(table + 4 * index);
}

// Folding to lower case fixes the sort order too: '_' (95) comes before every letter, and the
// blocks must be sorted the same way.
uint8_t Folded(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
}

// <0, 0, >0 as the text's first n bytes sort before, with or after the entry,
// without regard to ASCII case.
int CompareFolded(const uint8_t* text, const uint8_t* entry, int n) {
    for (int i = 0; i < n; ++i) {
        const int d = Folded(text[i]) - Folded(entry[i]);
        if (d != 0) return d;
    }
    return 0;
}

}  // namespace

bool ReadClassedBlock(const uint8_t* base, uint32_t size, int n, ClassedBlock* block) {
    if (base == nullptr || n < kClassedShortest || n > kClassedLongest || size < kClassedHeaderBytes) return false;
    const int64_t section = Entry(base, kClassedMaskSectionEntry);
    if (section < 0 ||
        !DataFileHasRange(size, kClassedHeaderBytes + static_cast<uint64_t>(section), kClassedHeaderBytes))
        return false;
    const int64_t start = Entry(base, ClassedBlockStartEntry(n));
    const int64_t end = Entry(base, ClassedBlockEndEntry(n));
    // With n = 5, offsets 40 and 70 give 6 words; a remainder would mean records out of step.
    if (start < 0 || end < start || end > section || (end - start) % n != 0) return false;
    const uint8_t* sectionHeader = base + kClassedHeaderBytes + section;
    const uint64_t masksAt = kClassedHeaderBytes + static_cast<uint64_t>(section) + kClassedHeaderBytes;
    const int64_t maskCount = static_cast<int64_t>((size - masksAt) / 2);
    const int32_t count = static_cast<int32_t>((end - start) / n);
    const int32_t firstIndex = Entry(sectionHeader, ClassedFirstIndexEntry(n));
    // Indexes rise by one, so checking the last suffices: firstIndex 100 with 6 words needs mask
    // 105. An empty block uses no mask.
    if (count > 0 && (firstIndex < 0 || ClassedMaskIndex(firstIndex, count - 1) >= maskCount)) return false;
    block->words = base + kClassedHeaderBytes + start;
    block->count = count;
    block->firstIndex = firstIndex;
    block->masks = base + masksAt;
    return true;
}

// One bad length rejects the whole list, whereas a look-up checks only its own block.
bool ClassedListFits(const uint8_t* base, uint32_t size) {
    int64_t previousEnd = -1;
    for (int n = kClassedShortest; n <= kClassedLongest; ++n) {
        ClassedBlock block;
        if (!ReadClassedBlock(base, size, n, &block)) return false;
        const int64_t start = Entry(base, ClassedBlockStartEntry(n));
        if (previousEnd >= 0 && start != previousEnd) return false;
        previousEnd = Entry(base, ClassedBlockEndEntry(n));
    }
    return true;
}

uint16_t ClassedWordMask(const ClassedBlock& block, int32_t k) {
    // k must lie in 0 to count - 1; firstIndex 100 and k 5 read bytes 210 and 211.
    const uint8_t* p = block.masks + 2 * ClassedMaskIndex(block.firstIndex, k);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int LookupClassedListWord(const uint8_t* base, uint32_t size, const char* text, uint16_t mask) {
    const size_t length = std::strlen(text);
    if (length < static_cast<size_t>(kClassedShortest) || length > static_cast<size_t>(kClassedLongest))
        return kNoWords;
    const int n = static_cast<int>(length);
    ClassedBlock block;
    if (!ReadClassedBlock(base, size, n, &block) || block.count == 0) return kNoWords;
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    int32_t low = 0, high = block.count - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint8_t* entry = block.words + static_cast<size_t>(middle) * n;
        const int order = CompareFolded(t, entry, n);
        // The entry "Paris" rejects "paris" and "PARIS", while the entry "apple" accepts "APPLE".
        if (entry[0] >= 'A' && entry[0] <= 'Z' && order == 0 && std::memcmp(t, entry, n) != 0) return kWordNotFound;
        if (order == 0) return (ClassedWordMask(block, middle) & mask) != 0 ? kWordFound : kWordNotFound;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return kWordNotFound;
}

}  // namespace engine::english2
