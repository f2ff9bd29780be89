/*
 * Turns recognised code words into Unicode by looking them up in a table file mapped into memory.
 * One mapping is shared by all conversions here, so LoadCodeTable has to succeed for a code type
 * before its double-byte codes convert; until then they come out as kNoCharacter, apart from some
 * Korean punctuation. A code word passes from CodeToUnicode to the function for its type, which
 * computes an index from the two bytes and reads a 16-bit entry at that place. The Big5/GB pair is
 * separate: its two mappings live in a record the caller keeps.
 */
#include "base/code_table.h"

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/engine_status.h"

namespace engine {

namespace {

// Each entry count is the number of lead bytes times the number of trail positions in
// CodeTableIndex, so the two must change together. For GB, leads 0xA1 to 0xF7 give 87 rows of 94,
// which is 8178.
constexpr CodeTableLayout kLayouts[] = {
    {kCodeBig5, "tab_b5.dat", "DE10_B5", 18526, true},
    {kCodeGb, "tab_gb.dat", "DE10_GB", 8178, true},
    {kCodeSjis, "tab_jp.dat", "DE10_JP", 20034, false},
    {kCodeKsc, "tab_ks.dat", "DE10_KS", 7332, false},
};

// These equal the Big5 and GB counts in kLayouts because the same index formulas apply; doubled,
// they are the smallest file sizes Big5GbLoad accepts.
constexpr int32_t kBig5GbEntries = 18526;
constexpr int32_t kGbBig5Entries = 8178;

DataFileMapping g_table;
// Stays 0 while no table is mapped; LoadCodeTable sets it only after the mapping has succeeded.
int16_t g_tableType = 0;

// KS X 1001 punctuation that converts even without a table entry, as engine
// code words (trail byte high). The ellipsis is the one the Korean
// per-character rules write for three dots.
struct KscPunct {
    uint16_t code;
    uint16_t unicode;
};
// The lead bytes here are 0xA1 and 0xA3, below the table's first lead 0xB0, so CodeTableIndex
// gives no index for them. 0xA2A1, for example, is lead 0xA1 with trail 0xA2.
constexpr KscPunct kKscPunct[] = {
    {0xA2A1, 0x3001}, {0xA3A1, 0x3002}, {0xAEA1, 0x2018}, {0xAFA1, 0x2019}, {0xB0A1, 0x201C}, {0xB1A1, 0x201D},
    {0xD2A1, 0xFE35}, {0xD3A1, 0xFE36}, {0xDBA1, 0x25CB}, {0xACA3, 0xFF0C}, {0xA6A1, 0x2026},
};

std::string JoinPath(const char* folder, const char* name) {
    std::string path = folder;
    // An empty folder gets no slash, which would otherwise turn the name into a path from the
    // root.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

// Entry `index` of table `which` (0 first, 1 second) of the mapped table, or
// kNoCharacter when it lies beyond the file's end.
uint16_t ReadEntry(int16_t codeType, int32_t index, int which) {
    // The type check keeps an index computed for one code set from being read out of another set's
    // table.
    if (g_table.base == nullptr || index < 0 || g_tableType != codeType) return kNoCharacter;
    const CodeTableLayout* layout = FindCodeTableLayout(codeType);
    // The second table starts right after the first: for GB, entry 0 of table 1 lies at byte 8178
    // * 2 = 16356.
    const uint64_t offset = (static_cast<uint64_t>(which) * layout->entries + index) * 2;
    // LoadCodeTable accepts a file that holds just the first table, so a read from the second can
    // fall past the end.
    if (!DataFileHasRange(g_table.size, offset, 2)) return kNoCharacter;
    return static_cast<uint16_t>(g_table.base[offset] | (g_table.base[offset + 1] << 8));
}

bool MapTable(const std::string& path, const char* name, uint32_t minimumSize, const uint8_t** base, void** handle,
              uint32_t* size) {
    uint32_t mappedSize = 0;
    const uint8_t* mapped = MapDataFile(path.c_str(), name, handle, &mappedSize);
    if (mapped == nullptr) return false;
    // A file that is too short is released here, and *base and *size keep their old values.
    if (mappedSize < minimumSize) {
        UnmapDataFile(mapped, *handle, static_cast<int32_t>(mappedSize));
        return false;
    }
    *base = mapped;
    *size = mappedSize;
    return true;
}

}  // namespace

const CodeTableLayout* FindCodeTableLayout(int16_t codeType) {
    for (const auto& l : kLayouts) {
        if (l.codeType == codeType) return &l;
    }
    return nullptr;
}

int32_t CodeTableIndex(int16_t codeType, uint16_t code) {
    const int lead = code & 0xFF;
    const int trail = code >> 8;
    switch (codeType) {
        case kCodeBig5:
            if (lead < 0x89 || lead > 0xFE) return kNoIndex;
            // A Big5 row has 157 places: 63 for trails 0x40 to 0x7E, then 94 for 0xA1 to 0xFE.
            // Code word 0x40A4 has lead 0xA4 and trail 0x40, so its index is 27 * 157 + 0 = 4239.
            if (trail >= 0x40 && trail <= 0x7E) return (lead - 0x89) * 157 + (trail - 0x40);
            if (trail >= 0xA1 && trail <= 0xFE) return (lead - 0x89) * 157 + 63 + (trail - 0xA1);
            return kNoIndex;
        case kCodeGb:
            if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return kNoIndex;
            return (lead - 0xA1) * 94 + (trail - 0xA1);
        case kCodeSjis:
            if (lead < 0x81 || lead > 0xEA || trail < 0x40 || trail > 0xFC) return kNoIndex;
            // The 189 places cover trails 0x40 to 0xFC without a gap, so 0x7F has a slot too. Lead
            // 0x82 with trail 0xA0 gives 189 + 96 = 285.
            return (lead - 0x81) * 189 + (trail - 0x40);
        case kCodeKsc:
            if (lead < 0xB0 || lead > 0xFD || trail < 0xA1 || trail > 0xFE) return kNoIndex;
            return (lead - 0xB0) * 94 + (trail - 0xA1);
        default: return kNoIndex;
    }
}

int LoadCodeTable(int16_t codeType, const char* dataFolder) {
    // The old table goes before the new one is looked up, so a failed load, or a type without a
    // layout, leaves nothing mapped.
    if (g_table.base != nullptr && codeType != g_tableType) FreeCodeTable();
    // What is still mapped at this point is of the requested type.
    if (g_table.base != nullptr) return 1;
    const CodeTableLayout* layout = FindCodeTableLayout(codeType);
    // A type without a layout needs no file, so this counts as success.
    if (layout == nullptr) return 1;
    if (dataFolder == nullptr) return 0;
    const std::string path = JoinPath(dataFolder, layout->fileName);
    if (!MapTable(path, layout->mappingName, static_cast<uint32_t>(layout->entries) * 2, &g_table.base, &g_table.handle,
                  &g_table.size)) {
        return 0;
    }
    g_tableType = codeType;
    return 1;
}

void FreeCodeTable() {
    UnmapDataFile(&g_table);
    g_tableType = 0;
}

// The reference is to the shared record itself, so its contents change with the next load or free.
const DataFileMapping& CurrentCodeTable() {
    return g_table;
}

uint16_t Big5CodeToUnicode(uint16_t code, int16_t outputSet) {
    // An output set other than GB reads the first table.
    return ReadEntry(kCodeBig5, CodeTableIndex(kCodeBig5, code), outputSet == kOutputSetGb ? 1 : 0);
}

uint16_t GbCodeToUnicode(uint16_t code, int16_t outputSet) {
    return ReadEntry(kCodeGb, CodeTableIndex(kCodeGb, code), outputSet == kOutputSetBig5 ? 1 : 0);
}

uint16_t SjisCodeToUnicode(uint16_t code) {
    return ReadEntry(kCodeSjis, CodeTableIndex(kCodeSjis, code), 0);
}

uint16_t KscCodeToUnicode(uint16_t code) {
    const int32_t index = CodeTableIndex(kCodeKsc, code);
    // Punctuation has no index, so it is found here whether or not the table is mapped. A code
    // inside the table's range matches none of these entries and yields kNoCharacter when the
    // table is absent.
    if (index < 0 || g_table.base == nullptr || g_tableType != kCodeKsc) {
        for (const auto& p : kKscPunct) {
            if (p.code == code) return p.unicode;
        }
        return kNoCharacter;
    }
    return ReadEntry(kCodeKsc, index, 0);
}

uint16_t CodeToUnicode(uint16_t c, int16_t t, int16_t outputSet) {
    // In Shift-JIS the byte 0x5C stands for the yen sign rather than the backslash.
    if (c < 0x80) return c == 0x5C && t == kCodeSjis ? 0x00A5 : c;
    if (c == 0x99) return 0x2122;
    if (c == 0xA9 || c == 0xAE) return c;
    switch (t) {
        case kCodeBig5: return Big5CodeToUnicode(c, outputSet);
        case kCodeGb: return GbCodeToUnicode(c, outputSet);
        case kCodeSjis: return SjisCodeToUnicode(c);
        case kCodeKsc: return KscCodeToUnicode(c);
        default: return SingleByteToUnicode(c, t);
    }
}

int Big5GbLoad(Big5GbPair* pair, const char* dataFolder) {
    if (pair == nullptr || dataFolder == nullptr) return 0;
    if (pair->big5GbBase == nullptr && !MapTable(JoinPath(dataFolder, "BIG5-GB.DAT"), "BIG5-GB", kBig5GbEntries * 2,
                                                 &pair->big5GbBase, &pair->big5GbHandle, &pair->big5GbSize)) {
        return 0;
    }
    // If this file fails, the first stays mapped in the record; a later call then tries only this
    // one, and Big5GbUnload releases what was mapped.
    if (pair->gbBig5Base == nullptr && !MapTable(JoinPath(dataFolder, "GB-BIG5.DAT"), "GB-BIG5", kGbBig5Entries * 2,
                                                 &pair->gbBig5Base, &pair->gbBig5Handle, &pair->gbBig5Size)) {
        return 0;
    }
    return 1;
}

void Big5GbUnload(Big5GbPair* pair) {
    if (pair == nullptr) return;
    // A null base is ignored, so a pair that was only half loaded can be passed in.
    UnmapDataFile(pair->big5GbBase, pair->big5GbHandle, static_cast<int32_t>(pair->big5GbSize));
    UnmapDataFile(pair->gbBig5Base, pair->gbBig5Handle, static_cast<int32_t>(pair->gbBig5Size));
    *pair = Big5GbPair{};
}

}  // namespace engine
