/*
 * Decodes EAN-13 and UPC-A symbols on top of the shared EAN reader. DecodeEan13 passes
 * ReadEanSymbol the layout and a decoder that accepts digits only when the check digit agrees. The
 * first digit has no runs of its own: it follows from the parities of the six left-hand digits.
 */
#include "barcode/ean13.h"

#include "barcode/barcode_types.h"

namespace engine::barcode {

bool DecodeEan13Digits(const int32_t* work, int symbolRuns, int* digits) {
    int parities = 0;
    if (!DecodeEanSixDigits(work, digits, &parities)) return false;
    digits[0] = -1;
    // A symbol read backwards shows six G codes on the left, 222222, which no entry has, so it
    // fails here.
    for (int d = 0; d < 10; ++d)
        if (kEan13FirstDigitParity[d] == parities) digits[0] = d;
    if (digits[0] < 0) return false;
    // Run 32 follows the centre guard; p = 32 gives digit 7 and p = 52 digit 12.
    for (int p = 32; p <= 52; p += 4) {
        const int digit = EanDigitL(EanElementCode(work, p));
        if (digit < 0) return false;
        digits[(p - 1) / 4] = digit;
    }
    if (symbolRuns == kEan13Layout.runs) return true;
    return DecodeEanAddOn(work, kEan13Layout.runs, symbolRuns, digits + 13);
}

// For 123456789012 the sum is 92, so the check digit is 8.
bool CheckEan13Digit(const int* digits) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += digits[i] * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == digits[12];
}

bool DecodeEan13(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeEan13) || count < kEan13Layout.runs) return false;
    int digits[18] = {};
    int symbolRuns = 0;
    const auto decode = [](const int32_t* work, int runsOfSymbol, int* d) {
        return DecodeEan13Digits(work, runsOfSymbol, d) && CheckEan13Digit(d);
    };
    if (!ReadEanSymbol(runs, count, kEan13Layout, decode, digits, &symbolRuns, mode)) return false;
    const int digitCount = symbolRuns == 59 ? 13 : symbolRuns == 73 ? 15 : 18;
    // A leading 0 makes the symbol a UPC-A code of one digit fewer.
    const int skip = digits[0] == 0 ? 1 : 0;
    return WriteEanResult(text, length, digits + skip, digitCount - skip, symbolRuns);
}

}  // namespace engine::barcode
