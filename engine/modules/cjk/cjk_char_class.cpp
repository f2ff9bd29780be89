#include "modules/cjk/cjk_char_class.h"

#include "postproc/linepost/line_utils.h"

namespace engine::cjk {

bool IsKanaOrKanjiCode(uint16_t code) {
    const uint32_t point = static_cast<uint32_t>(code & 0xFF) << 8 | code >> 8;
    return (point >= 0x829F && point <= 0x82F1) || (point >= 0x8340 && point <= 0x8396) ||
           (point >= 0x889F && point <= 0xEEEB);
}

bool IsSingleByteSymbolCode(uint16_t code) {
    return code >= 1 && code <= 255 && !IsLatinLetter(code) && !IsAsciiDigit(code);
}

}  // namespace engine::cjk
