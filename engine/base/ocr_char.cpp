/*
 * Starts a character with its code as both the chosen code and the first candidate.
 */
#include "base/ocr_char.h"

namespace engine {

COCRChar::COCRChar(uint16_t code, int16_t kindValue) : chosenCode(code), kind(kindValue) {
    candidateCodes[0] = code;
    firstAuxiliary[0] = 1;
    secondAuxiliary[0] = 0;
    auxiliaryValue = firstAuxiliary[0];
}

}  // namespace engine
