#pragma once

#include <cstdint>

#include "base/data_file.h"

// The national double-byte code tables (Big5, GB2312, Shift-JIS, KS X 1001),
// mapped one at a time from the engine's data folder, and the conversion of
// recognised codes to Unicode.
//
// An engine code word holds a double-byte code with the lead byte in the low
// 8 bits and the trail byte in the high 8 bits; a single-byte code is the
// byte value.
namespace engine {

// Output sets of the recognition: Big5 (16) or GB (32) characters.
constexpr int16_t kOutputSetBig5 = 16;
constexpr int16_t kOutputSetGb = 32;

// What a code without an entry converts to: WHITE SQUARE.
constexpr uint16_t kNoCharacter = 0x25A1;

// Layout of one code-table file: a formula on the lead and trail bytes over
// `entries` 16-bit little-endian Unicode values; Big5 and GB files carry a
// second table of the same size right after the first.
struct CodeTableLayout {
    int16_t codeType;
    const char* fileName;
    const char* mappingName;
    int32_t entries;
    bool hasSecondTable;
};

// The layout for a CodeType 1-4, or null.
const CodeTableLayout* FindCodeTableLayout(int16_t codeType);

// Index of a code word in its table, or -1 when the lead or trail byte lies
// outside the table's ranges.
int32_t CodeTableIndex(int16_t codeType, uint16_t code);

// Makes the table of `codeType` available, mapping it from `dataFolder` (the
// engine data folder, ending with '/'). A table of another type is unmapped
// first. Returns 1 when the table is mapped or none is needed, 0 when the
// file is missing or too short for its first table.
int LoadCodeTable(int16_t codeType, const char* dataFolder);
// Unmaps the table, if any.
void FreeCodeTable();
// The mapping of the current table (base null when none is mapped).
const DataFileMapping& CurrentCodeTable();

// A recognised code to Unicode; `outputSet` picks the second table of a Big5
// or GB file.
uint16_t CodeToUnicode(uint16_t code, int16_t codeType, int16_t outputSet);

uint16_t Big5CodeToUnicode(uint16_t code, int16_t outputSet);
uint16_t GbCodeToUnicode(uint16_t code, int16_t outputSet);
uint16_t SjisCodeToUnicode(uint16_t code);
uint16_t KscCodeToUnicode(uint16_t code);

// The Big5/GB conversion files BIG5-GB.DAT (GB code words indexed as the
// Big5 table) and GB-BIG5.DAT (Big5 code words indexed as the GB table).
struct Big5GbPair {
    uint32_t big5GbSize = 0;
    uint32_t gbBig5Size = 0;
    const uint8_t* big5GbBase = nullptr;
    const uint8_t* gbBig5Base = nullptr;
    void* big5GbHandle = nullptr;
    void* gbBig5Handle = nullptr;
};

// Maps each file not yet mapped; 1 when both are mapped, 0 when one is
// missing or shorter than its table.
int Big5GbLoad(Big5GbPair* pair, const char* dataFolder);
// Unmaps both and clears the record.
void Big5GbUnload(Big5GbPair* pair);

}  // namespace engine
