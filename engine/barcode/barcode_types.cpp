/*
 * Gives symbology kinds their printable names and copies a decoder's text into a fixed-size result
 * slot.
 */
#include "barcode/barcode_types.h"

#include <cstring>

namespace engine::barcode {

const char* BarcodeKindName(BarcodeKind kind) {
    switch (kind) {
        case BarcodeKind::kCode128: return "CODE-128";
        case BarcodeKind::kEan13: return "EAN-13";
        case BarcodeKind::kUpcA: return "UPC-A";
        case BarcodeKind::kEan8: return "EAN-8";
        case BarcodeKind::kUpcE: return "UPC-E";
        case BarcodeKind::kCode93: return "CODE-93";
        case BarcodeKind::kCode39: return "CODE-39";
        case BarcodeKind::kIndustrial25: return "IND-2/5";
        case BarcodeKind::kInterleaved25: return "I2/5";
        case BarcodeKind::kCodabar: return "CODABAR";
        case BarcodeKind::kMatrix25: return "MATRIX-2/5";
        case BarcodeKind::kPostnet: return "POSTNET";
        case BarcodeKind::kNone: break;
    }
    // Reached for kNone and for values outside the enumeration, so the result is never null.
    return "NONE";
}

// The length is checked before the copy, so a refusal leaves the slot as it was. 39 characters
// fit, with the NUL at index 39; 40 are refused.
bool WriteSlotText(char* slot, const char* text, int textLength) {
    if (textLength < 0 || textLength > kSlotTextMax) return false;
    std::memcpy(slot, text, static_cast<size_t>(textLength));
    slot[textLength] = '\0';
    return true;
}

}  // namespace engine::barcode
