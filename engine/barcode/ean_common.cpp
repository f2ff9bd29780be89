/*
 * Turns a list of run widths into the digits of an EAN symbol. ReadEanSymbol drives the work for a
 * layout and a digit decoder: it locates the guards, copies the symbol's runs into a work array,
 * replaces the widths by module counts and lets the decoder look up and check the digits. It tries
 * the list forward, then from its end. Classification overwrites the work array, so the located
 * widths are kept aside for the optional digit-by-digit pass.
 */
#include "barcode/ean_common.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "barcode/barcode_types.h"
#include "barcode/module_counts.h"

namespace engine::barcode {
namespace {

// Reads the run list forward or from its end: at(i) is run i of the view.
struct RunAccess {
    const int32_t* runs;
    int count;
    bool reversed;
    // With count 60, reversed run 0 is list run 59, so the locating code needs no second version
    // for symbols lying the other way round.
    double at(int i) const { return runs[reversed ? count - 1 - i : i]; }
};

// Error of the guard runs of a candidate starting at view position s: bars
// and spaces each divided by their own mean.
double GuardError(const RunAccess& view, int s, const EanSymbolLayout& layout) {
    // Separate means for bars and spaces cancel ink spread, which widens all bars and narrows all
    // spaces alike. An error of 0 means the guard bars are equal among themselves, and so are the
    // guard spaces.
    double barSum = 0, spaceSum = 0;
    int bars = 0, spaces = 0;
    for (int i = 0; i < layout.locateCount; ++i) {
        const int pos = layout.locate[i];
        if (pos % 2 == 0) {
            barSum += view.at(s + pos);
            ++bars;
        } else {
            spaceSum += view.at(s + pos);
            ++spaces;
        }
    }
    // A value far above the starting best of 100 in Locate, so such a candidate is never chosen;
    // it also avoids dividing by zero.
    if (barSum <= 0 || spaceSum <= 0) return 1e9;
    const double barMean = barSum / bars, spaceMean = spaceSum / spaces;
    double error = 0;
    for (int i = 0; i < layout.locateCount; ++i) {
        const int pos = layout.locate[i];
        error += std::fabs(view.at(s + pos) / (pos % 2 == 0 ? barMean : spaceMean) - 1.0);
    }
    return error;
}

// The add-on test after a symbol at view position s; returns the symbol's run
// count with its add-on.
int MeasureAddOn(const RunAccess& view, int s, const EanSymbolLayout& layout) {
    const int n = layout.runs;
    const int remaining = view.count - s;
    // Run s + n is the gap between symbol and add-on, so a is the add-on's first bar. Its guard is
    // a bar, a space and a bar of 1, 1 and 2 modules, then come digits of four runs parted by a
    // one-module space and bar.
    const int a = s + n + 1;
    auto w = [&](int i) { return view.at(i); };
    // Gap 1, guard 3, five digits 20 and four separators 8 make 32 runs.
    if (remaining >= n + 32) {
        // Five one-module bars and the guard's two-module bar at a + 2 add up to seven modules.
        const double unit = (w(a) + w(a + 8) + w(a + 14) + w(a + 20) + w(a + 26) + w(a + 2)) / 7.0;
        const double spaceMean = (w(a + 1) + w(a + 7) + w(a + 13) + w(a + 19) + w(a + 25)) / 5.0;
        if (unit <= 0 || spaceMean <= 0) return n;
        const double wide = w(a + 2) / unit;
        double error = 0;
        for (int off : {0, 8, 14, 20, 26}) {
            const double narrow = w(a + off) / unit;
            if (!(wide > narrow)) return n;
            error += std::fabs(narrow - 1.0);
        }
        for (int off : {1, 7, 13, 19, 25}) error += std::fabs(w(a + off) / spaceMean - 1.0);
        return error < layout.addOn5Acceptance ? n + 32 : n;
    }
    // Gap 1, guard 3, two digits 8 and one separator 2 make 14 runs.
    if (remaining >= n + 14) {
        // Two one-module bars and the two-module bar: widths 3, 3 and 6 give a unit of 3.
        const double unit = (w(a) + w(a + 8) + w(a + 2)) / 4.0;
        if (unit <= 0) return n;
        const double bar0 = w(a) / unit, bar8 = w(a + 8) / unit, wide = w(a + 2) / unit;
        double space1 = w(a + 1) / unit, space7 = w(a + 7) / unit;
        const double spaceMean = (space1 + space7) / 2.0;
        if (spaceMean <= 0) return n;
        space1 /= spaceMean;
        space7 /= spaceMean;
        if (!(wide > bar0 && wide > space1 && wide > space7 && wide > bar8)) return n;
        const double error =
            std::fabs(bar0 - 1.0) + std::fabs(space1 - 1.0) + std::fabs(bar8 - 1.0) + std::fabs(space7 - 1.0);
        return error < layout.addOn2Acceptance ? n + 14 : n;
    }
    return n;
}

bool Locate(int32_t* work, int* symbolRuns, const RunAccess& view, const EanSymbolLayout& layout) {
    const int n = layout.runs;
    double best = 100.0;
    int start = -1;
    // Steps of 2 keep each start on the colour of the view's first run, as the layout's even
    // positions must be bars.
    for (int s = 0; s <= std::min(view.count - n, 12); s += 2) {
        const double error = GuardError(view, s, layout);
        // A later start must win by more than 0.5, so near ties keep the earlier one.
        if (best > error + 0.5) {
            best = error;
            start = s;
        }
    }
    if (start < 0 || best > layout.tolerance) return false;
    const int runs = MeasureAddOn(view, start, layout);
    // MeasureAddOn counts an add-on only when that many runs remain, and the callers refuse lists
    // above kMaxRuns, so the copy stays inside both arrays.
    for (int i = 0; i < runs; ++i) work[i] = static_cast<int32_t>(view.at(start + i));
    *symbolRuns = runs;
    return true;
}

}  // namespace

bool LocateEanSymbol(int32_t* work, int* symbolRuns, const int32_t* runs, int count, const EanSymbolLayout& layout) {
    if (count < layout.runs || count > kMaxRuns) return false;
    return Locate(work, symbolRuns, RunAccess{runs, count, false}, layout);
}

bool LocateEanSymbolReversed(int32_t* work, int* symbolRuns, const int32_t* runs, int count,
                             const EanSymbolLayout& layout) {
    // The reversed view's start s is the list's end e = count - 1 - s; ends
    // e >= max(N - 1, count - 13) are starts s <= min(count - N, 12).
    if (count < layout.runs || count > kMaxRuns) return false;
    return Locate(work, symbolRuns, RunAccess{runs, count, true}, layout);
}

bool ClassifyEanModules(int32_t* work, int symbolRuns, const EanSymbolLayout& layout) {
    const int n = layout.runs;
    // An add-on adds 20 modules for two digits (guard 4, digits 14, separator 2) or 47 for five (4
    // + 35 + 8): 95 becomes 115 or 142 for EAN-13.
    const int modules = symbolRuns == n        ? layout.modules[0]
                        : symbolRuns == n + 14 ? layout.modules[1]
                                               : layout.modules[2];
    // The gap at run n has no fixed module count, so it is left out of the sum and its index is
    // passed on. The listed guard runs are one module each, so their means estimate the module
    // width of bars and of spaces.
    double sum = 0;
    for (int i = 0; i < symbolRuns; ++i)
        if (i != n) sum += work[i];
    double barSum = 0, spaceSum = 0;
    for (int i = 0; i < layout.guardBarCount; ++i) barSum += work[layout.guardBars[i]];
    for (int i = 0; i < layout.guardSpaceCount; ++i) spaceSum += work[layout.guardSpaces[i]];
    return ClassifyModuleCounts(work, symbolRuns, sum / modules, barSum / layout.guardBarCount,
                                spaceSum / layout.guardSpaceCount, n);
}

// Needs module counts, not raw widths: 3, 2, 1, 1 gives 3211, the L code of 0.
int32_t EanElementCode(const int32_t* work, int p) {
    return work[p] * 1000 + work[p + 1] * 100 + work[p + 2] * 10 + work[p + 3];
}

int EanDigitL(int32_t code) {
    for (int d = 0; d < 10; ++d)
        if (kEanLSet[d] == code) return d;
    return kNotEanDigit;
}

// The two sets share no code, so a match settles the parity. On failure parity is left as it was.
int EanDigitLG(int32_t code, int* parity) {
    int d = EanDigitL(code);
    if (d >= 0) {
        *parity = 1;
        return d;
    }
    for (d = 0; d < 10; ++d) {
        if (kEanGSet[d] == code) {
            *parity = 2;
            return d;
        }
    }
    return kNotEanDigit;
}

// The digits are written before the parities are checked, so they count only when this returns
// true.
bool DecodeEanAddOn(const int32_t* work, int bareRuns, int symbolRuns, int* digits) {
    const int digitCount = symbolRuns == bareRuns + 14 ? 2 : symbolRuns == bareRuns + 32 ? 5 : 0;
    if (digitCount == 0) return false;
    int parities = 0;
    for (int i = 0; i < digitCount; ++i) {
        int parity = 0;
        digits[i] = EanDigitLG(EanElementCode(work, bareRuns + 4 + 6 * i), &parity);
        if (digits[i] < 0) return false;
        parities = parities * 10 + parity;
    }
    if (digitCount == 2) {
        // 34 leaves 2 modulo 4 and so needs parities 21, a G code and then an L code.
        const int value = 10 * digits[0] + digits[1];
        for (int i = 0; i < 4; ++i)
            if (kEanAddOn2Parity[i] == parities) return i == value % 4;
        return false;
    }
    // 12345 gives 3 + 18 + 9 + 36 + 15 = 81, so the check value is 1 and the parities must be
    // 21211.
    const int check = (3 * digits[0] + 9 * digits[1] + 3 * digits[2] + 9 * digits[3] + 3 * digits[4]) % 10;
    for (int i = 0; i < 10; ++i)
        if (kEanAddOn5Parity[i] == parities) return i == check;
    return false;
}

bool DecodeEanSixDigits(const int32_t* work, int* digits, int* parities) {
    *parities = 0;
    // p = 3 gives digit 1 and p = 23 digit 6; digits[0] stays untouched for the caller.
    for (int p = 3; p <= 23; p += 4) {
        int parity = 0;
        const int digit = EanDigitLG(EanElementCode(work, p), &parity);
        if (digit < 0) return false;
        digits[(p + 1) / 4] = digit;
        *parities = *parities * 10 + parity;
    }
    return true;
}

bool ClassifyEanDigitByDigit(int32_t* work, const EanSymbolLayout& layout) {
    const int n = layout.runs;
    // Symbols with a centre guard: EAN-13 (six digits a half) and EAN-8 (four).
    if ((n - 11) % 8 != 0 || n < 43) return false;
    // Eleven runs are guards (3 + 5 + 3) and each digit takes four: 59 runs give six digits a
    // half, 43 give four.
    const int half = (n - 11) / 8;
    int32_t counts[kMaxRuns];
    for (int i = 0; i < n; ++i) counts[i] = 1;  // guards
    for (int k = 0; k < 2 * half; ++k) {
        // The right half starts five runs later, past the centre guard: with six digits a half, k
        // = 5 starts at run 23 and k = 6 at run 32.
        const int p = k < half ? 3 + 4 * k : 8 + 4 * k;
        const double sum = work[p] + work[p + 1] + work[p + 2] + work[p + 3];
        if (!(sum > 0)) return false;
        // Starting at the limit means that a code must come closer than this to be taken, and best
        // stays 0 when none does. Widths 8, 6, 4, 3 scale to 2.67, 2, 1.33, 1, which is 0.67 from
        // 3211 and is read as that code.
        double bestError = kMostDigitError;
        int32_t best = 0;
        // The left half holds L and G codes, the right half R codes, whose
        // widths are the L codes'.
        for (const auto* set : {&kEanLSet, &kEanGSet}) {
            if (k >= half && set == &kEanGSet) continue;
            for (const int32_t code : *set) {
                double error = 0;
                for (int i = 0, c = code, divisor = 1000; i < 4; ++i, c %= divisor, divisor /= 10)
                    error += std::fabs(7.0 * work[p + i] / sum - c / divisor);
                if (error < bestError) {
                    bestError = error;
                    best = code;
                }
            }
        }
        if (best == 0) return false;
        for (int i = 0, c = best, divisor = 1000; i < 4; ++i, c %= divisor, divisor /= 10) counts[p + i] = c / divisor;
    }
    // The counts are copied only once every digit has matched, so a failure leaves the work array
    // as it was.
    std::memcpy(work, counts, sizeof(int32_t) * n);
    return true;
}

bool ReadEanSymbol(const int32_t* runs, int count, const EanSymbolLayout& layout, EanDigitDecoder decode, int* digits,
                   int* symbolRuns, int mode) {
    int32_t work[kMaxRuns];
    // The symbol's runs as located in each direction (none: 0), kept for the
    // reading digit by digit.
    int32_t located[2][kMaxRuns];
    int locatedRuns[2] = {0, 0};
    for (const bool reversed : {false, true}) {
        std::memset(work, 0, sizeof work);
        const bool found = reversed ? LocateEanSymbolReversed(work, symbolRuns, runs, count, layout)
                                    : LocateEanSymbol(work, symbolRuns, runs, count, layout);
        if (!found) continue;
        locatedRuns[reversed] = *symbolRuns;
        // This copy must precede ClassifyEanModules, which overwrites the widths in work.
        std::memcpy(located[reversed], work, sizeof(int32_t) * *symbolRuns);
        if (ClassifyEanModules(work, *symbolRuns, layout) && decode(work, *symbolRuns, digits)) return true;
    }
    // Only when that reads nothing: a symbol without add-on digit by digit, each
    // digit's widths against its own seven modules, so a module width that
    // changes along the symbol (perspective, curvature) or blur that widens
    // narrow elements and narrows wide ones still reads.
    if (!(mode & kModeDigitByDigit)) return false;
    // The digits still go through decode, so the looser matching has to satisfy the same parity
    // and check digit tests.
    for (const bool reversed : {false, true}) {
        // A symbol with an add-on keeps the add-on's verdict.
        if (locatedRuns[reversed] != layout.runs) continue;
        std::memset(work, 0, sizeof work);
        std::memcpy(work, located[reversed], sizeof(int32_t) * layout.runs);
        *symbolRuns = layout.runs;
        if (ClassifyEanDigitByDigit(work, layout) && decode(work, *symbolRuns, digits)) return true;
    }
    return false;
}

// Each digit must be 0 to 9 to give its ASCII character. The buffer gets no NUL, so its length is
// passed along, and length is set only after the text has been accepted.
bool WriteEanResult(char* text, int32_t* length, const int* digits, int digitCount, int symbolRuns) {
    char buffer[kSlotTextSize];
    if (digitCount > kSlotTextMax) return false;
    for (int i = 0; i < digitCount; ++i) buffer[i] = static_cast<char>('0' + digits[i]);
    if (!WriteSlotText(text, buffer, digitCount)) return false;
    *length = symbolRuns;
    return true;
}

}  // namespace engine::barcode
