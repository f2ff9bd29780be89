#include "barcode/upce.h"

#include "barcode/barcode_types.h"

namespace engine::barcode {

bool DecodeUpcEDigits(const int32_t* work, int symbolRuns, int* digits) {
    int parities = 0;
    if (!DecodeEanSixDigits(work, digits, &parities)) return false;
    int found = -1;
    for (int i = 0; i < 20 && found < 0; ++i)
        if (kUpcEParity[i] == parities) found = i;
    if (found < 0) return false;
    digits[0] = found / 10;
    digits[7] = found % 10;
    if (symbolRuns == kUpcELayout.runs) return true;
    return DecodeEanAddOn(work, kUpcELayout.runs, symbolRuns, digits + 8);
}

bool DecodeUpcE(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeUpcE) || count < kUpcELayout.runs) return false;
    int digits[13] = {};
    int symbolRuns = 0;
    if (!ReadEanSymbol(runs, count, kUpcELayout, DecodeUpcEDigits, digits, &symbolRuns)) return false;
    // The symbol must fill nearly the whole row. A forward reading that fails
    // this test is not tried the other way round.
    if (count - symbolRuns > 12) return false;
    const int digitCount = symbolRuns == 33 ? 8 : symbolRuns == 47 ? 10 : 13;
    return WriteEanResult(text, length, digits, digitCount, symbolRuns);
}

}  // namespace engine::barcode
