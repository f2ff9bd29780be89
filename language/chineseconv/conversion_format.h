#pragma once

#include <cstdint>

// The layout facts shared by the conversion library and the tool that
// writes its data files (tools/chineseconv).
namespace skl::chineseconv {

// Direction 0: Simplified to Traditional; direction 1: Traditional to Simplified.
constexpr int kToTraditional = 0;
constexpr int kToSimplified = 1;

// Every key and output unit of the phrase and word tables is stored XOR-ed
// with this mask; counts, lengths, indexes and offsets are plain.
constexpr uint16_t kEntryMask = 0x5A3C;

// CJK units U+4E00-U+9FA5, the range of the direct tables.
constexpr uint16_t kCjkFirst = 0x4E00;
constexpr uint16_t kCjkLast = 0x9FA5;
constexpr int kCjkCount = kCjkLast - kCjkFirst + 1;  // 20,902

constexpr bool IsCjkUnit(uint16_t u) {
    return u >= kCjkFirst && u <= kCjkLast;
}
// Run units: CJK units and the private-use units U+E7C7-U+E7F3, which join
// a run for segmentation but are never converted.
constexpr bool IsRunUnit(uint16_t u) {
    return IsCjkUnit(u) || (u >= 0xE7C7 && u <= 0xE7F3);
}

// Phrase table (ppbge.dat, ppgbe.dat) header offsets.
constexpr uint32_t kPhraseKeyAreaOffsetAt = 13;   // int8
constexpr uint32_t kPhraseOutputDistanceAt = 17;  // int32 X: from offset 21 to the output offsets
constexpr uint32_t kPhraseKeyOffsetsAt = 21;      // 6 x int32
constexpr uint32_t kPhraseHeaderSize = 45;
// Word table (ppwwbge.dat, ppwwgbe.dat) header offsets.
constexpr uint32_t kWordEntryAreaOffsetAt = 9;  // int8
constexpr uint32_t kWordBlockOffsetsAt = 13;    // 6 x int32
constexpr uint32_t kWordHeaderSize = 37;

// Key lengths of both tables, and output lengths of the phrase table.
constexpr int kMinKeyLength = 2;
constexpr int kMaxKeyLength = 6;
constexpr int kMaxPhraseOutputLength = 7;
// Longest word of the segmentation dictionaries.
constexpr int kMaxSegmentLength = 7;

// Segmentation dictionaries (phbig30.dat, phgbk30.dat): index of a word's
// first character, or -1 for a character with no records. The files hold
// kSegmentIndexCount + 1 offsets so that every index has an end.
constexpr int32_t kSegmentIndexCount = 32264;
constexpr int32_t SegmentIndex(uint16_t c) {
    if (c >= 0x3041 && c <= 0x30FE) return c - 0x3041;
    if (IsCjkUnit(c)) return c - 0x4D42;
    if (c >= 0xAC00 && c <= 0xD7A3) return c - 0x599C;
    return -1;
}

// Bigram model (bigram.dat) header offsets.
constexpr uint32_t kBigramPairAreaAt = 6;
constexpr uint32_t kBigramTotalAt = 10;
constexpr uint32_t kBigramIndexCountAt = 14;
constexpr uint32_t kBigramIndexAt = 18;
constexpr uint32_t kBigramRecordSize = 6;

// The seven data files in the order they are mapped, with their mapping names.
struct ConversionFile {
    const char* name;
    const char* mappingName;
};
constexpr ConversionFile kConversionFiles[7] = {
    {"ppbge.dat", "PHRASE2PHRASE"},  {"ppgbe.dat", "PHRASE2PHRASE_GB"}, {"ppwwbge.dat", "WORD2WORD"},
    {"ppwwgbe.dat", "WORD2WORD_GB"}, {"phbig30.dat", "TW30"},           {"phgbk30.dat", "GB30"},
    {"bigram.dat", "BIGRAM"},
};

}  // namespace skl::chineseconv
