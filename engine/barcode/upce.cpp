#include "barcode/upce.h"

#include <cstring>

#include "barcode/barcode_types.h"

namespace engine::barcode {

bool DecodeUpcEDigits(const int32_t* work, int symbolRuns, int* digits) {
    int parities = 0;
    for (int p = 3; p <= 23; p += 4) {
        int parity = 0;
        const int digit = EanDigitLG(EanElementCode(work, p), &parity);
        if (digit < 0) return false;
        digits[(p + 1) / 4] = digit;
        parities = parities * 10 + parity;
    }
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
    int32_t work[kMaxRuns];
    int digits[13] = {};
    int symbolRuns = 0;
    std::memset(work, 0, sizeof work);
    bool ok = LocateEanSymbol(work, &symbolRuns, runs, count, kUpcELayout) &&
              ClassifyEanModules(work, symbolRuns, kUpcELayout) && DecodeUpcEDigits(work, symbolRuns, digits);
    if (!ok) {
        std::memset(work, 0, sizeof work);
        ok = LocateEanSymbolReversed(work, &symbolRuns, runs, count, kUpcELayout) &&
             ClassifyEanModules(work, symbolRuns, kUpcELayout) && DecodeUpcEDigits(work, symbolRuns, digits);
    }
    // The symbol must fill nearly the whole row: a decoded symbol that fails
    // this test is not tried the other way round.
    if (!ok || count - symbolRuns > 12) return false;
    const int digitCount = symbolRuns == 33 ? 8 : symbolRuns == 47 ? 10 : 13;
    return WriteEanResult(text, length, digits, digitCount, symbolRuns);
}

}  // namespace engine::barcode
