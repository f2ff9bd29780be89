/*
 * Holds one character with room for ten candidate codes, their auxiliary values and a box.
 */
#pragma once

#include <cstdint>

#include "base/sdk_list.h"

// One recognised character as the SDK-style calls return it.
namespace engine {

class COCRChar {
public:
    COCRChar(uint16_t code, int16_t kind);
    virtual ~COCRChar() = default;

    int32_t value = 1;
    // Number of used entries in the arrays below, at most 10; it starts at 1 because the
    // constructor fills entry 0.
    uint16_t candidateCount = 1;
    uint16_t candidateCodes[10] = {};
    uint16_t firstAuxiliary[10] = {};
    uint16_t secondAuxiliary[10] = {};
    uint16_t auxiliaryValue = 1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint16_t chosenCode = 0;
    uint16_t secondValue = 0;
    int16_t kind = 0;
};

using COCRCharList = CSDKList<COCRChar*, COCRChar*>;

}  // namespace engine
