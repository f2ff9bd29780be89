/*
 * Maps language keys to mode masks and back with two constant tables and a switch. One table gives
 * the masks offered for recognition, the other the masks that names resolve to, and the same key
 * can carry a different mask in each. The reverse lookup looks only at the low seven bits and, for
 * two codes, at some flag bits, so several masks share one key.
 */
#include "api/facade/language_tables.h"

#include <array>

namespace engine {
namespace {

// Languages with codes 5 to 32 must keep their bare code as the mask here, because
// LanguageKeyForModeMask compares the whole mask with that code.
constexpr std::array<LanguageMaskEntry, 36> kAvailable{{
    {"MLS_ChineseTraditional", 1},
    {"MLS_ChineseTraditional(Landscape)", 0x1001},
    {"MLS_ChineseTraditional(Portrait)", 0x2001},
    {"MLS_ChineseSimplified", 2},
    {"MLS_ChineseSimplified(Landscape)", 0x1002},
    {"MLS_ChineseSimplified(Portrait)", 0x2002},
    {"MLS_Japanese", 0x10003},
    {"MLS_Japanese(Landscape)", 0x11003},
    {"MLS_Japanese(Portrait)", 0x12003},
    {"MLS_Korean", 4},
    {"MLS_Arabic", 28},
    {"MLS_Croatian", 24},
    {"MLS_Czech", 22},
    {"MLS_Danish", 14},
    {"MLS_Russian", 17},
    {"MLS_Slovenian", 20},
    {"MLS_Swedish", 11},
    {"MLS_Turkish", 16},
    {"MLS_Dutch", 8},
    {"MLS_English", 5},
    {"MLS_Finnish", 15},
    {"MLS_French", 6},
    {"MLS_German", 7},
    {"MLS_Greek", 25},
    {"MLS_Hungarian", 19},
    {"MLS_Indonesian", 27},
    {"MLS_Italian", 9},
    {"MLS_Malay", 31},
    {"MLS_Norwegian", 13},
    {"MLS_Polish", 18},
    {"MLS_Portuguese", 12},
    {"MLS_Romanian", 21},
    {"MLS_Slovak", 23},
    {"MLS_Spanish", 10},
    {"MLS_Thai", 32},
    {"MLS_Vietnamese", 30},
}};

// Adds the Hong Kong and Korean+Hanja keys to those of kAvailable. Korean and the languages from
// code 5 up carry 0x1000 here, so English is 0x1005 instead of 5.
constexpr std::array<LanguageMaskEntry, 40> kNames{{
    {"MLS_ChineseHongKong", 0x30001},
    {"MLS_ChineseHongKong(Landscape)", 0x31001},
    {"MLS_ChineseHongKong(Portrait)", 0x32001},
    {"MLS_ChineseTraditional", 1},
    {"MLS_ChineseTraditional(Landscape)", 0x1001},
    {"MLS_ChineseTraditional(Portrait)", 0x2001},
    {"MLS_ChineseSimplified", 2},
    {"MLS_ChineseSimplified(Landscape)", 0x1002},
    {"MLS_ChineseSimplified(Portrait)", 0x2002},
    {"MLS_Czech", 0x1016},
    {"MLS_Danish", 0x100E},
    {"MLS_Dutch", 0x1008},
    {"MLS_English", 0x1005},
    {"MLS_Finnish", 0x100F},
    {"MLS_French", 0x1006},
    {"MLS_German", 0x1007},
    {"MLS_Greek", 0x1019},
    {"MLS_Hungarian", 0x1013},
    {"MLS_Indonesian", 0x101B},
    {"MLS_Italian", 0x1009},
    {"MLS_Japanese", 0x10003},
    {"MLS_Japanese(Landscape)", 0x11003},
    {"MLS_Japanese(Portrait)", 0x12003},
    {"MLS_Korean", 0x1004},
    {"MLS_Korean+Hanja", 0x21004},
    {"MLS_Norwegian", 0x100D},
    {"MLS_Polish", 0x1012},
    {"MLS_Portuguese", 0x100C},
    {"MLS_Romanian", 0x1015},
    {"MLS_Russian", 0x1011},
    {"MLS_Slovak", 0x1017},
    {"MLS_Spanish", 0x100A},
    {"MLS_Swedish", 0x100B},
    {"MLS_Thai", 0x1020},
    {"MLS_Vietnamese", 0x101E},
    {"MLS_Arabic", 0x101C},
    {"MLS_Croatian", 0x1018},
    {"MLS_Slovenian", 0x1014},
    {"MLS_Turkish", 0x1010},
    {"MLS_Malay", 0x101F},
}};

}  // namespace

std::span<const LanguageMaskEntry> AvailableLanguageTable() {
    return kAvailable;
}

std::span<const LanguageMaskEntry> LanguageNameTable() {
    return kNames;
}

const char* LanguageKeyForModeMask(int32_t modeMask) {
    const uint32_t m = static_cast<uint32_t>(modeMask);
    const uint32_t c = m & 0x7F;
    auto has = [m](uint32_t flags) { return (m & flags) == flags; };
    switch (c) {
        case 1:
            // The combined flags are tested before the bare 0x20000 they include; otherwise
            // 0x31001 would stop at the plain Hong Kong key. Without 0x20000 the bits 0x1000 and
            // 0x2000 are ignored, so 0x2001 gives the plain traditional key.
            if (has(0x20000 | 0x1000)) return "MLS_ChineseHongKong(Landscape)";
            if (has(0x20000 | 0x2000)) return "MLS_ChineseHongKong(Portrait)";
            if (has(0x20000)) return "MLS_ChineseHongKong";
            return "MLS_ChineseTraditional";
        case 2: return "MLS_ChineseSimplified";
        case 3: return "MLS_Japanese";
        case 4: return has(0x20000) ? "MLS_Korean+Hanja" : "MLS_Korean";
        // Codes 33 to 35 are 32 plus 1 to 3 and give the portrait key without the help of a flag
        // bit.
        case 33: return "MLS_ChineseTraditional(Portrait)";
        case 34: return "MLS_ChineseSimplified(Portrait)";
        case 35: return "MLS_Japanese(Portrait)";
        case 26:
        case 29: return nullptr;
        default: break;
    }
    // Codes 1 to 4 and 33 to 35 have returned above, so this stops 0 and 36 to 127.
    if (c < 5 || c > 32) return nullptr;
    // Codes 5-32 have their bare code as the mask in the language table.
    for (const auto& entry : kAvailable) {
        if (entry.modeMask == c) return entry.key;
    }
    return nullptr;
}

}  // namespace engine
