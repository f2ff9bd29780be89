/*
 * Checks mapped conversion files and finds words, phrases and character counts in them. Each Open
 * first clears its object, so after a refusal the object is empty and its lookups report a miss.
 * The views keep a pointer into the mapping and copy no entries, so the mapping must outlive them.
 * Phrase and word tables share one binary search over masked keys and differ in how an entry leads
 * to its output. The segment dictionary walks length-prefixed records of one first character, and
 * the bigram model searches an index and then scans a run of counts.
 */
#include "language/chineseconv/conversion_tables.h"

#include <cstring>

#include "language/chineseconv/conversion_format.h"

namespace skl::chineseconv {

namespace {

// Copies the bytes because fields sit at offsets such as 13 and 17, where a direct int32_t read
// would be misaligned. The value is taken in the machine's own byte order.
int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The segment dictionaries store numbers high byte first, unlike the other files here: bytes 00 00
// 01 02 give 258 on any machine.
uint32_t ReadU32Be(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Offsets of the key blocks must rise and stay inside the area they index.
bool BlockOffsetsFit(const int32_t* offsets, uint64_t areaStart, uint32_t size) {
    // Six offsets bound five blocks, one for each key length from 2 to 6. Equal neighbours mean an
    // empty block, and since the offsets never fall, checking the last one covers them all.
    for (int i = 0; i < 6; ++i) {
        if (offsets[i] < 0 || (i > 0 && offsets[i] < offsets[i - 1])) return false;
    }
    return engine::DataFileHasRange(size, areaStart, static_cast<uint64_t>(offsets[5]));
}

// Binary search of `count` fixed-size entries whose first `length` units are
// masked keys sorted as unsigned numbers. Returns the entry or null.
const uint8_t* SearchBlock(const uint8_t* block, uint32_t count, uint32_t entryBytes, const uint16_t* maskedKey,
                           int length) {
    // Signed bounds let high reach -1 when the key sorts before the first entry; an unsigned one
    // would wrap and keep the loop going.
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(count) - 1;
    while (low <= high) {
        const int64_t middle = (low + high) >> 1;
        const uint8_t* entry = block + middle * entryBytes;
        int order = 0;
        for (int i = 0; i < length; ++i) {
            const uint16_t unit = ReadU16(entry + 2 * i);
            if (maskedKey[i] == 0 && unit == 0) break;
            if (maskedKey[i] != unit) {
                // The order is taken on masked values because the file is sorted by them. U+4E00
                // is below U+5B00, but masked they are 0x143C and 0x013C, the other way round, so
                // comparing plain units would miss entries.
                order = maskedKey[i] < unit ? -1 : 1;
                break;
            }
        }
        if (order == 0) return entry;
        if (order < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return nullptr;
}

// Masks `length` key units and searches the block that starts `blockOffset`
// bytes (rounded down to even) into the area at `area`.
const uint8_t* FindKey(const uint8_t* area, int32_t blockOffset, uint32_t count, uint32_t entryBytes,
                       const uint16_t* key, int length) {
    // A table that is not open has a count of 0 as well, so nothing is read through its null base.
    if (count == 0) return nullptr;
    uint16_t masked[kMaxKeyLength];
    for (int i = 0; i < length; ++i) masked[i] = key[i] ^ kEntryMask;
    return SearchBlock(area + (static_cast<uint32_t>(blockOffset) & ~1u), count, entryBytes, masked, length);
}

// Lengths index the offset arrays as length - 2 and length - 1, and size the six-unit buffer in
// FindKey, so callers must pass this check before using either.
bool ValidKeyLength(int length) {
    return length >= kMinKeyLength && length <= kMaxKeyLength;
}

}  // namespace

// Sets the members before the last check because BlockCount and OutputAt work from them; a bad
// entry found after that clears the object again.
bool PhraseTable::Open(const engine::DataFileMapping& file) {
    *this = PhraseTable{};
    if (file.base == nullptr || file.size < kPhraseHeaderSize) return false;
    const int8_t keyArea = static_cast<int8_t>(file.base[kPhraseKeyAreaOffsetAt]);
    const int32_t distance = ReadI32(file.base + kPhraseOutputDistanceAt);
    if (keyArea < 0 || distance < 0) return false;
    // The distance counts from the key offsets at 21, so a distance of 24 puts the output offsets
    // at 45, right behind the header. The sum is made in 64 bits so that it cannot wrap.
    const uint64_t outputOffsets = kPhraseKeyOffsetsAt + static_cast<uint64_t>(distance);
    if (!engine::DataFileHasRange(file.size, outputOffsets, 24)) return false;
    int32_t keyOffsets[6];
    for (int i = 0; i < 6; ++i) keyOffsets[i] = ReadI32(file.base + kPhraseKeyOffsetsAt + 4 * i);
    if (!BlockOffsetsFit(keyOffsets, static_cast<uint64_t>(keyArea), file.size)) return false;
    for (int i = 0; i < 6; ++i) {
        // OutputAt widens these starts to uint64_t, where a negative one would become a huge
        // offset.
        if (ReadI32(file.base + outputOffsets + 4 * i) < 0) return false;
    }
    m_base = file.base;
    m_size = file.size;
    m_keyArea = static_cast<uint32_t>(keyArea);
    m_outputOffsets = static_cast<uint32_t>(outputOffsets);
    m_outputArea = static_cast<uint32_t>(outputOffsets + 24);
    std::memcpy(m_keyOffsets, keyOffsets, sizeof(keyOffsets));
    // Every entry's output must lie inside the file.
    for (int length = kMinKeyLength; length <= kMaxKeyLength; ++length) {
        const uint32_t count = BlockCount(length);
        const uint8_t* block = m_base + m_keyArea + (static_cast<uint32_t>(m_keyOffsets[length - 2]) & ~1u);
        for (uint32_t i = 0; i < count; ++i) {
            // With a null output this call only checks the range. An entry is the key followed by
            // two more units, so a three-unit key takes 2 * (3 + 2) = 10 bytes.
            if (!OutputAt(block + static_cast<size_t>(i) * 2 * (length + 2), length, nullptr)) {
                *this = PhraseTable{};
                return false;
            }
        }
    }
    return true;
}

// Behind its key an entry holds n, the output's length, and k, its position among the outputs of
// that length; outputs of one length are stored back to back.
bool PhraseTable::OutputAt(const uint8_t* entry, int length, std::u16string* output) const {
    const uint16_t n = ReadU16(entry + 2 * length);
    const uint16_t k = ReadU16(entry + 2 * length + 2);
    // The six output offsets are indexed by n - 2, so this range keeps the read below inside the
    // array.
    if (n < kMinKeyLength || n > kMaxPhraseOutputLength) return false;
    const int32_t start = ReadI32(m_base + m_outputOffsets + 4 * (n - 2));
    // With n = 4, k = 3 and a stored start of 20, the output begins 20 / 2 + 4 * 3 = 22 units, or
    // 44 bytes, into the output area. Halving and doubling rounds an odd start down to even.
    const uint64_t offset = m_outputArea + (static_cast<uint64_t>(start) / 2 + static_cast<uint64_t>(n) * k) * 2;
    if (!engine::DataFileHasRange(m_size, offset, 2u * n)) return false;
    if (output == nullptr) return true;
    for (int i = 0; i < n; ++i) output->push_back(static_cast<char16_t>(ReadU16(m_base + offset + 2 * i) ^ kEntryMask));
    return true;
}

uint32_t PhraseTable::BlockCount(int length) const {
    if (m_base == nullptr || !ValidKeyLength(length)) return 0;
    // For three-unit keys, offsets of 40 and 90 bound 50 / 10 = 5 entries; leftover bytes too few
    // for an entry are dropped.
    return static_cast<uint32_t>(m_keyOffsets[length - 1] - m_keyOffsets[length - 2]) / (2 * (length + 2));
}

bool PhraseTable::Find(const uint16_t* key, int length, std::u16string* output) const {
    if (!ValidKeyLength(length)) return false;
    const uint8_t* entry =
        FindKey(m_base + m_keyArea, m_keyOffsets[length - 2], BlockCount(length), 2 * (length + 2), key, length);
    return entry != nullptr && OutputAt(entry, length, output);
}

// Key and output sit side by side in an entry, so checking the block bounds covers what Find
// reads, and no walk over the entries is needed.
bool WordTable::Open(const engine::DataFileMapping& file) {
    *this = WordTable{};
    if (file.base == nullptr || file.size < kWordHeaderSize) return false;
    const int8_t entryArea = static_cast<int8_t>(file.base[kWordEntryAreaOffsetAt]);
    if (entryArea < 0) return false;
    int32_t offsets[6];
    for (int i = 0; i < 6; ++i) offsets[i] = ReadI32(file.base + kWordBlockOffsetsAt + 4 * i);
    if (!BlockOffsetsFit(offsets, static_cast<uint64_t>(entryArea), file.size)) return false;
    m_base = file.base;
    m_size = file.size;
    m_entryArea = static_cast<uint32_t>(entryArea);
    std::memcpy(m_blockOffsets, offsets, sizeof(offsets));
    return true;
}

uint32_t WordTable::BlockCount(int length) const {
    if (m_base == nullptr || !ValidKeyLength(length)) return 0;
    // An entry holds `length` key units and as many output units, so a two-unit word takes 8
    // bytes.
    return static_cast<uint32_t>(m_blockOffsets[length - 1] - m_blockOffsets[length - 2]) / (4 * length);
}

bool WordTable::Find(const uint16_t* key, int length, std::u16string* output) const {
    if (!ValidKeyLength(length)) return false;
    const uint8_t* entry =
        FindKey(m_base + m_entryArea, m_blockOffsets[length - 2], BlockCount(length), 4 * length, key, length);
    if (entry == nullptr) return false;
    for (int i = 0; i < length; ++i) {
        output->push_back(static_cast<char16_t>(ReadU16(entry + 2 * (length + i)) ^ kEntryMask));
    }
    return true;
}

// The file starts with the number of offsets, then the offsets, then the records they point into.
bool SegmentDictionary::Open(const engine::DataFileMapping& file) {
    *this = SegmentDictionary{};
    if (file.base == nullptr || file.size < 4) return false;
    const uint32_t count = ReadU32Be(file.base);
    // Computed in 64 bits so that a huge count fails the size check below instead of wrapping to a
    // small number. A count of 100 puts the records at byte 404.
    const uint64_t dataArea = 4 + 4 * static_cast<uint64_t>(count);
    if (dataArea > file.size) return false;
    const uint64_t dataSize = file.size - dataArea;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = ReadU32Be(file.base + 4 + 4 * i);
        // Offsets count from the start of the records. Two equal ones are allowed and stand for a
        // character without words.
        if (offset < previous || offset > dataSize) return false;
        previous = offset;
    }
    m_base = file.base;
    m_size = file.size;
    m_count = count;
    m_dataArea = static_cast<uint32_t>(dataArea);
    return true;
}

// Walks the records that share the word's first character. That character is not stored in them,
// so only the units from the second on are compared.
bool SegmentDictionary::Contains(const uint16_t* word, int length) const {
    if (m_base == nullptr || length < 2) return false;
    const int32_t index = SegmentIndex(word[0]);
    // The next offset marks where this group ends, so the last index has no group of its own.
    if (index < 0 || static_cast<uint32_t>(index) + 1 >= m_count) return false;
    uint32_t pos = m_dataArea + ReadU32Be(m_base + 4 + 4 * index);
    const uint32_t end = m_dataArea + ReadU32Be(m_base + 4 + 4 * (index + 1));
    // A record's first byte gives the size of the units behind it in bytes: a three-unit word is
    // stored as two units, so 4 is wanted.
    const uint32_t wanted = 2 * static_cast<uint32_t>(length - 1);
    while (pos < end) {
        const uint32_t bytes = m_base[pos];
        if (bytes + 1 > end - pos) return false;  // a record running past its group
        if (bytes == wanted) {
            bool same = true;
            for (int i = 1; i < length && same; ++i) {
                const uint8_t* unit = m_base + pos + 1 + 2 * (i - 1);
                same = ((unit[0] << 8) | unit[1]) == word[i];
            }
            if (same) return true;
        }
        pos += 1 + bytes;
    }
    return false;
}

bool BigramModel::Open(const engine::DataFileMapping& file) {
    *this = BigramModel{};
    if (file.base == nullptr || file.size < kBigramIndexAt) return false;
    const int32_t pairArea = ReadI32(file.base + kBigramPairAreaAt);
    const int32_t total = ReadI32(file.base + kBigramTotalAt);
    const int32_t indexCount = ReadI32(file.base + kBigramIndexCountAt);
    if (pairArea < 0 || total <= 0 || indexCount < 0) return false;
    const uint64_t indexEnd = kBigramIndexAt + static_cast<uint64_t>(indexCount) * kBigramRecordSize;
    if (indexEnd > file.size || static_cast<uint64_t>(pairArea) > file.size) return false;
    // No pair count is stored: the pair area runs to the end of the file, so its size must be a
    // whole number of 6-byte records.
    if ((file.size - static_cast<uint32_t>(pairArea)) % kBigramRecordSize != 0) return false;
    const uint32_t pairCount = (file.size - static_cast<uint32_t>(pairArea)) / kBigramRecordSize;
    // Index characters rise and their runs start in order inside the pair area.
    for (int32_t i = 0; i < indexCount; ++i) {
        const uint8_t* entry = file.base + kBigramIndexAt + static_cast<size_t>(i) * kBigramRecordSize;
        const int32_t first = ReadI32(entry + 2);
        if (first < 0 || static_cast<uint32_t>(first) > pairCount) return false;
        // Run searches by halves, so characters must rise strictly. The previous entry starts 6
        // bytes back with its run start at byte 2, hence entry - 4.
        if (i > 0 && (ReadU16(entry) <= ReadU16(entry - kBigramRecordSize) || first < ReadI32(entry - 4))) {
            return false;
        }
    }
    m_base = file.base;
    m_pairArea = static_cast<uint32_t>(pairArea);
    m_pairCount = pairCount;
    m_total = total;
    m_indexCount = static_cast<uint32_t>(indexCount);
    return true;
}

uint16_t BigramModel::RecordCharacter(uint32_t record) const {
    return ReadU16(m_base + m_pairArea + record * kBigramRecordSize);
}

int32_t BigramModel::RecordCount(uint32_t record) const {
    return ReadI32(m_base + m_pairArea + record * kBigramRecordSize + 2);
}

// Finds x in the index; its run of records ends where the run of the next index entry begins.
bool BigramModel::Run(uint16_t x, uint32_t* first, uint32_t* end) const {
    if (m_base == nullptr) return false;
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(m_indexCount) - 1;
    while (low <= high) {
        const int64_t middle = (low + high) >> 1;
        const uint8_t* entry = m_base + kBigramIndexAt + middle * kBigramRecordSize;
        const uint16_t c = ReadU16(entry);
        if (c == x) {
            // The last index entry has no end, so its run is empty.
            if (middle + 1 >= m_indexCount) return false;
            const int32_t a = ReadI32(entry + 2);
            const int32_t b = ReadI32(entry + kBigramRecordSize + 2);
            if (a < 0 || b <= a || static_cast<uint32_t>(b) > m_pairCount) return false;
            *first = static_cast<uint32_t>(a);
            *end = static_cast<uint32_t>(b);
            return true;
        }
        if (x < c) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return false;
}

// The first record of a run carries the character's own count. A negative stored count reads as 0.
int32_t BigramModel::Unigram(uint16_t x) const {
    uint32_t first, end;
    if (!Run(x, &first, &end)) return 0;
    const int32_t count = RecordCount(first);
    return count > 0 ? count : 0;
}

int32_t BigramModel::Bigram(uint16_t x, uint16_t y) const {
    uint32_t first, end;
    if (!Run(x, &first, &end)) return 0;
    // Scans in file order, as Open does not check that the records of a run are sorted; the first
    // match decides.
    for (uint32_t r = first; r < end; ++r) {
        if (RecordCharacter(r) == y) {
            const int32_t count = RecordCount(r);
            return count > 0 ? count : 0;
        }
    }
    return 0;
}

}  // namespace skl::chineseconv
