/*
 * Sorts engine code words into classes by range and letter tests, with no state and no link
 * between the three functions.
 */
#include "modules/cjk/cjk_char_class.h"

#include "postproc/linepost/line_utils.h"

namespace engine::cjk {

bool IsKanaOrKanjiCode(uint16_t code) {
    // Swaps the bytes so that the ranges compare lead byte first: code A082 becomes point 82A0,
    // which lies in 829F-82F1.
    const uint32_t point = static_cast<uint32_t>(code & 0xFF) << 8 | code >> 8;
    return (point >= 0x829F && point <= 0x82F1) || (point >= 0x8340 && point <= 0x8396) ||
           (point >= 0x889F && point <= 0xEEEB);
}

bool IsSingleByteSymbolCode(uint16_t code) {
    return code >= 1 && code <= 255 && !IsLatinLetter(code) && !IsAsciiDigit(code);
}

int LatinLetterHeightClass(uint16_t code) {
    switch (code) {
        case 'a':
        case 'e':
        case 'm':
        case 'n':
        case 'r': return 2;
        case 'b':
        case 'd':
        case 'f':
        case 'h':
        case 'k':
        case 'p':
        case 'q':
        case 'y':
        case 'A':
        case 'B':
        case 'D':
        case 'E':
        case 'F':
        case 'G':
        case 'H':
        case 'J':
        case 'K':
        case 'M':
        case 'N':
        case 'P':
        case 'R':
        case 'T':
        case 'Y': return 8;
        // Letters outside both groups, such as c, s, i or O, also land here.
        default: return 0;
    }
}

}  // namespace engine::cjk
