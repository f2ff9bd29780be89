// Writes the engine's double-byte code tables from glibc iconv:
//   tab_b5.dat  Big5 (HKSCS) codes, lead 0x89-0xFE, then their Simplified forms
//   tab_gb.dat  GB2312 codes, then their Traditional forms
//   tab_jp.dat  Shift-JIS codes (Windows code page 932)
//   tab_ks.dat  KS X 1001 codes (EUC-KR)
//   BIG5-GB.DAT GB2312 code word of each Big5 code's Simplified form
//   GB-BIG5.DAT Big5 code word of each GB2312 code's Traditional form
// Simplified and Traditional forms come from opencc's character tables.
//
// A code that iconv does not decode to one character (unassigned codes such
// as Shift-JIS 0x8840-0x8845 and 0x81C7, and the HKSCS codes that decode to a
// base letter plus a combining mark) gets U+25A1, the value the engine gives
// every code without an entry. An HKSCS character beyond 16 bits gets its
// private-use unit, which the engine turns back into the character. Codes
// outside a table's lead-byte range (Big5 0x85D0, for one) have no entry at
// all: the engine gives them U+25A1 by its range check.
//
// usage: codetable_builder OUTPUT_DIR OPENCC_DICT OPENCC_DATA_DIR
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/code_table.h"
#include "iconv_decode.h"
#include "opencc_text.h"

namespace {

struct Source {
    int16_t codeType;
    const char* charset;
    int leadFirst, leadLast, trailFirst, trailLast;
};

constexpr Source kSources[] = {
    {engine::kCodeBig5, "BIG5-HKSCS", 0x89, 0xFE, 0x40, 0xFE},
    {engine::kCodeGb, "EUC-CN", 0xA1, 0xF7, 0xA1, 0xFE},
    {engine::kCodeSjis, "CP932", 0x81, 0xEA, 0x40, 0xFC},
    {engine::kCodeKsc, "EUC-KR", 0xB0, 0xFD, 0xA1, 0xFE},
};

bool NeedsPrivateUse(uint32_t cp) {
    return cp >= 0x10000 || (cp >= 0x9FC4 && cp <= 0x9FCB);
}

// The first table's value of one code, as described at the top.
uint16_t EntryFor(const Source& s, int lead, int trail, tools::IconvDecoder& decoder) {
    const uint32_t cp = tools::SingleCodePoint(decoder.decode({static_cast<char>(lead), static_cast<char>(trail)}));
    if (cp == 0) return engine::kNoCharacter;
    if (s.codeType == engine::kCodeBig5 && NeedsPrivateUse(cp)) {
        const uint16_t unit = tools::Big5PrivateUseUnit(lead, trail);
        return unit != 0 ? unit : engine::kNoCharacter;
    }
    return cp <= 0xFFFF ? static_cast<uint16_t>(cp) : engine::kNoCharacter;
}

uint16_t MapCharacter(const std::map<char32_t, char32_t>& map, uint16_t u) {
    auto it = map.find(u);
    return it != map.end() && it->second <= 0xFFFF ? static_cast<uint16_t>(it->second) : u;
}

// The engine code word (lead byte low) of one character, or 0.
uint16_t EncodeWord(tools::IconvEncoder& encoder, uint16_t u) {
    if (u == engine::kNoCharacter || u < 0x80) return 0;
    const std::string bytes = encoder.encode(u);
    if (bytes.size() != 2) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8));
}

bool WriteTable(const std::string& path, const std::vector<uint16_t>& values) {
    std::ofstream out(path, std::ios::binary);
    for (uint16_t v : values) {
        const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        out.write(bytes, 2);
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: codetable_builder OUTPUT_DIR OPENCC_DICT OPENCC_DATA_DIR\n";
        return 2;
    }
    const std::string outDir = argv[1];
    std::vector<tools::OpenccEntry> st, ts;
    if (!tools::ReadOpenccDictionary(argv[2], std::string(argv[3]) + "/STCharacters.ocd2", outDir, &st) ||
        !tools::ReadOpenccDictionary(argv[2], std::string(argv[3]) + "/TSCharacters.ocd2", outDir, &ts)) {
        std::cerr << "codetable_builder: cannot read opencc's character tables\n";
        return 1;
    }
    const auto toTraditional = tools::FirstCharacterValues(st);
    const auto toSimplified = tools::FirstCharacterValues(ts);

    std::map<int16_t, std::vector<uint16_t>> tables;
    for (const Source& s : kSources) {
        const engine::CodeTableLayout* layout = engine::FindCodeTableLayout(s.codeType);
        tools::IconvDecoder decoder(s.charset);
        if (!decoder.ok()) {
            std::cerr << "codetable_builder: iconv has no " << s.charset << "\n";
            return 1;
        }
        std::vector<uint16_t> values(static_cast<size_t>(layout->entries) * (layout->hasSecondTable ? 2 : 1),
                                     engine::kNoCharacter);
        for (int lead = s.leadFirst; lead <= s.leadLast; ++lead) {
            for (int trail = s.trailFirst; trail <= s.trailLast; ++trail) {
                const int32_t index = engine::CodeTableIndex(s.codeType, static_cast<uint16_t>(lead | (trail << 8)));
                if (index < 0) continue;
                const uint16_t u = EntryFor(s, lead, trail, decoder);
                values[index] = u;
                if (layout->hasSecondTable) {
                    const auto& other = s.codeType == engine::kCodeBig5 ? toSimplified : toTraditional;
                    values[layout->entries + index] = MapCharacter(other, u);
                }
            }
        }
        if (!WriteTable(outDir + "/" + layout->fileName, values)) {
            std::cerr << "codetable_builder: cannot write " << layout->fileName << "\n";
            return 1;
        }
        tables[s.codeType] = std::move(values);
    }

    // The Big5/GB conversion files, indexed as the first tables.
    tools::IconvEncoder toGb("EUC-CN");
    tools::IconvEncoder toBig5("BIG5-HKSCS");
    const int32_t big5Entries = engine::FindCodeTableLayout(engine::kCodeBig5)->entries;
    const int32_t gbEntries = engine::FindCodeTableLayout(engine::kCodeGb)->entries;
    std::vector<uint16_t> big5Gb(big5Entries), gbBig5(gbEntries);
    for (int32_t i = 0; i < big5Entries; ++i) big5Gb[i] = EncodeWord(toGb, tables[engine::kCodeBig5][big5Entries + i]);
    for (int32_t i = 0; i < gbEntries; ++i) gbBig5[i] = EncodeWord(toBig5, tables[engine::kCodeGb][gbEntries + i]);
    if (!WriteTable(outDir + "/BIG5-GB.DAT", big5Gb) || !WriteTable(outDir + "/GB-BIG5.DAT", gbBig5)) {
        std::cerr << "codetable_builder: cannot write the Big5/GB conversion files\n";
        return 1;
    }
    return 0;
}
