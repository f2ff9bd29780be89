/*
 * Decodes EAN-8 symbols on top of the shared EAN reader. DecodeEan8 passes ReadEanSymbol the
 * layout and a decoder that joins digit lookup and check digit test. The run count that comes back
 * then tells how many digits to write.
 */
#include "barcode/ean8.h"

#include "barcode/barcode_types.h"

namespace engine::barcode {

// A symbol read backwards shows G widths, which the L lookup refuses, so the forward attempt fails
// on it.
bool DecodeEan8Digits(const int32_t* work, int symbolRuns, int* digits) {
    // Both halves use the L set: a right-hand digit has its L pattern's widths.
    for (int p = 3; p <= 15; p += 4) {
        digits[p / 4] = EanDigitL(EanElementCode(work, p));
        if (digits[p / 4] < 0) return false;
    }
    // The centre guard takes runs 19 to 23; p = 24 gives digit 4 and p = 36 digit 7.
    for (int p = 24; p <= 36; p += 4) {
        digits[(p - 8) / 4] = EanDigitL(EanElementCode(work, p));
        if (digits[(p - 8) / 4] < 0) return false;
    }
    if (symbolRuns == kEan8Layout.runs) return true;
    return DecodeEanAddOn(work, kEan8Layout.runs, symbolRuns, digits + 8);
}

// The weights start with 3, unlike EAN-13's. For 1234567 the sum is 60, and the outer modulo turns
// 10 into check digit 0.
bool CheckEan8Digit(const int* digits) {
    int sum = 0;
    for (int i = 0; i < 7; ++i) sum += digits[i] * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10 == digits[7];
}

bool DecodeEan8(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeEan8) || count < kEan8Layout.runs) return false;
    int digits[13] = {};
    int symbolRuns = 0;
    const auto decode = [](const int32_t* work, int runsOfSymbol, int* d) {
        return DecodeEan8Digits(work, runsOfSymbol, d) && CheckEan8Digit(d);
    };
    if (!ReadEanSymbol(runs, count, kEan8Layout, decode, digits, &symbolRuns, mode)) return false;
    const int digitCount = symbolRuns == 43 ? 8 : symbolRuns == 57 ? 10 : 13;
    return WriteEanResult(text, length, digits, digitCount, symbolRuns);
}

}  // namespace engine::barcode
