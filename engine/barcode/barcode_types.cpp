#include "barcode/barcode_types.h"

#include <cstring>

namespace engine::barcode {

bool WriteSlotText(char* slot, const char* text, int textLength) {
    if (textLength < 0 || textLength > kSlotTextMax) return false;
    std::memcpy(slot, text, static_cast<size_t>(textLength));
    slot[textLength] = '\0';
    return true;
}

}  // namespace engine::barcode
