/*
 * Converts and classifies single bytes by the code page that a language code selects. The
 * functions keep no state: they settle ASCII letters first, then try the Cyrillic, Central
 * European and Greek tables, and treat the remaining codes as Latin-1. A converter returns a byte
 * unchanged when its table has no partner for it.
 */
#include "postproc/wordlists/letter_case.h"

namespace engine {
namespace {

bool IsCyrillic(int16_t code) {
    return code == 17;
}
bool IsCentral(int16_t code) {
    return code >= 18 && code <= 24;
}
bool IsGreek(int16_t code) {
    return code == 25;
}

}  // namespace

uint8_t CodePageToLower(int16_t code, uint8_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 0x20);
    if (IsCyrillic(code)) {
        if (c >= 0xC0 && c <= 0xDF) return static_cast<uint8_t>(c + 0x20);
        return c == 0xA8 ? 0xB8 : c;
    }
    if (IsCentral(code)) {
        if (c >= 0xC0 && c <= 0xDE) return static_cast<uint8_t>(c + 0x20);
        // Must precede the 0x10 step below, which would turn 0xA5 into 0xB5.
        if (c == 0xA5) return 0xB9;
        if (c == 0xBC) return 0xBE;
        if ((c >= 0x80 && c <= 0x8F) || (c >= 0xA0 && c <= 0xAF)) return static_cast<uint8_t>(c + 0x10);
        return c;
    }
    if (IsGreek(code)) {
        if (c >= 0xC1 && c <= 0xDB) return static_cast<uint8_t>(c + 0x20);
        switch (c) {
            case 0xA2: return 0xDC;
            case 0xB8: return 0xDD;
            case 0xB9: return 0xDE;
            case 0xBA: return 0xDF;
            case 0xBC: return 0xFC;
            case 0xBE: return 0xFD;
            case 0xBF: return 0xFE;
            default: return c;
        }
    }
    // Stops at 0xDE because 0xDF, the sharp s, would otherwise become 0xFF, y diaeresis.
    return c >= 0xC0 && c <= 0xDE ? static_cast<uint8_t>(c + 0x20) : c;
}

uint8_t CodePageToUpper(int16_t code, uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    if (IsCyrillic(code)) {
        if (c >= 0xE0) return static_cast<uint8_t>(c - 0x20);
        return c == 0xB8 ? 0xA8 : c;
    }
    if (IsCentral(code)) {
        if (c >= 0xE0 && c <= 0xFE) return static_cast<uint8_t>(c - 0x20);
        // 0xB9 and 0xBE are taken out before the range below, which would give 0xA9 and 0xAE. 0xBC
        // is not, so it becomes 0xAC.
        if (c == 0xB9) return 0xA5;
        if (c == 0xBE) return 0xBC;
        if ((c >= 0x90 && c <= 0x9F) || (c >= 0xB0 && c <= 0xBF)) return static_cast<uint8_t>(c - 0x10);
        return c;
    }
    if (IsGreek(code)) {
        if (c >= 0xE1 && c <= 0xFB) return static_cast<uint8_t>(c - 0x20);
        switch (c) {
            case 0xDC: return 0xA2;
            case 0xDD: return 0xB8;
            case 0xDE: return 0xB9;
            case 0xDF: return 0xBA;
            case 0xFC: return 0xBC;
            case 0xFD: return 0xBE;
            case 0xFE: return 0xBF;
            default: return c;
        }
    }
    return c >= 0xE0 && c <= 0xFE ? static_cast<uint8_t>(c - 0x20) : c;
}

// The first test applies to every page. In Greek, 0xDC to 0xDF therefore count as upper here and
// as lower in CodePageIsLower, so neither result is the negation of the other.
int CodePageIsUpper(int16_t code, uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) return 1;
    if (IsCyrillic(code)) return c == 0xA8;
    if (IsCentral(code)) return (c >= 0x80 && c <= 0x8F) || (c >= 0xA0 && c <= 0xAF) || c == 0xBC;
    if (IsGreek(code)) return c >= 0xA0 && c <= 0xBF;
    return 0;
}

int CodePageIsLower(int16_t code, uint8_t c) {
    if ((c >= 'a' && c <= 'z') || c >= 0xE0) return 1;
    if (IsCyrillic(code)) return c == 0xB8;
    // 0xBC is left out because CodePageIsUpper claims it, although it lies among the lower-case
    // bytes.
    if (IsCentral(code)) return (c >= 0x90 && c <= 0x9F) || (c >= 0xB0 && c <= 0xBF && c != 0xBC);
    if (IsGreek(code)) return c >= 0xDC && c <= 0xDF;
    return 0;
}

}  // namespace engine
