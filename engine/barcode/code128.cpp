#include "barcode/code128.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "barcode/barcode_types.h"
#include "barcode/module_counts.h"

namespace engine::barcode {
namespace {

constexpr int kMinRuns = 43;
constexpr double kStartWidths[3][6] = {{2, 1, 1, 4, 1, 2}, {2, 1, 1, 2, 1, 4}, {2, 1, 1, 2, 3, 2}};
constexpr double kStopWidths[7] = {2, 3, 3, 1, 1, 1, 2};

bool WidestOfSix(const double* r, int i) {
    for (int j = 0; j < 6; ++j)
        if (j != i && !(r[i] > r[j])) return false;
    return true;
}

// Shape test of six runs as a start character: the code set and its error,
// or a negative set when the runs are no start character.
int TestStart(const double* r, double* error) {
    int set = -1;
    double barModules = 4, spaceModules = 7;
    if (WidestOfSix(r, 3)) {
        set = kCode128SetA;
    } else if (WidestOfSix(r, 5)) {
        set = kCode128SetB;
    } else if (WidestOfSix(r, 4)) {
        set = kCode128SetC;
        barModules = 6;
        spaceModules = 5;
    } else {
        return kNotDecoded;
    }
    const double barUnit = (r[0] + r[2] + r[4]) / barModules;
    const double spaceUnit = (r[1] + r[3] + r[5]) / spaceModules;
    if (!(barUnit > 0) || !(spaceUnit > 0)) return kNotDecoded;
    *error = 0;
    for (int i = 0; i < 6; ++i) *error += std::fabs(r[i] / (i % 2 == 0 ? barUnit : spaceUnit) - kStartWidths[set][i]);
    return set;
}

bool TestStop(const double* r, double* error) {
    if (!(r[1] > r[3] && r[1] > r[4] && r[1] > r[5] && r[2] > r[0] && r[2] > r[4] && r[2] > r[6])) return false;
    const double barUnit = (r[0] + r[2] + r[4] + r[6]) / 8.0;
    const double spaceUnit = (r[1] + r[3] + r[5]) / 5.0;
    if (!(barUnit > 0) || !(spaceUnit > 0)) return false;
    *error = 0;
    for (int i = 0; i < 7; ++i) *error += std::fabs(r[i] / (i % 2 == 0 ? barUnit : spaceUnit) - kStopWidths[i]);
    return true;
}

// Finds start and stop in the run list read forward or from its end: the
// start among the first seven bars, the stop ending among the last seven,
// each kept when its error is lower by more than 0.5 than the one before.
// The work array receives the symbol's runs in reading order.
bool Locate(int32_t* work, int* codeSet, int* symbolRuns, const int32_t* runs, int count, bool reversed,
            double tolerance) {
    if (count < kMinRuns || count > kMaxRuns) return false;
    auto at = [&](int i) { return runs[reversed ? count - 1 - i : i]; };
    double best = 100.0;
    int start = -1, set = -1;
    for (int s = 0; s <= std::min(count - kMinRuns, 12); s += 2) {
        double r[6], error = 0;
        for (int i = 0; i < 6; ++i) r[i] = at(s + i);
        const int candidate = TestStart(r, &error);
        if (candidate >= 0 && best > error + 0.5) {
            best = error;
            start = s;
            set = candidate;
        }
    }
    if (start < 0 || best > tolerance) return false;
    double bestStop = 100.0;
    int stop = -1;
    for (int e = count - 7; e >= std::max(count - 19, 36); e -= 2) {
        double r[7], error = 0;
        for (int i = 0; i < 7; ++i) r[i] = at(e + i);
        if (TestStop(r, &error) && bestStop > error + 0.5) {
            bestStop = error;
            stop = e;
        }
    }
    if (stop < 0 || bestStop > tolerance) return false;
    const int t = stop + 6 - start + 1;
    if ((t - 7) % 6 != 0 || t < kMinRuns) return false;
    for (int i = 0; i < t; ++i) work[i] = at(start + i);
    *codeSet = set;
    *symbolRuns = t;
    return true;
}

}  // namespace

bool LocateCode128(int32_t* work, int* codeSet, int* symbolRuns, const int32_t* runs, int count) {
    return Locate(work, codeSet, symbolRuns, runs, count, false, 2.0);
}

// Read from the end the limits are the same: starts ending at runs
// count - 1, count - 3, ... down to max(count - 13, 42), stops beginning at
// runs 6, 8, ... up to min(count - 37, 18); the tolerance is 3.
bool LocateCode128Reversed(int32_t* work, int* codeSet, int* symbolRuns, const int32_t* runs, int count) {
    return Locate(work, codeSet, symbolRuns, runs, count, true, 3.0);
}

bool ClassifyCode128Modules(int32_t* work, int symbolRuns, int codeSet) {
    const int t = symbolRuns;
    const int k = (t - 7) / 6;
    double sum = 0;
    for (int i = 0; i < t; ++i) sum += work[i];
    const double m = sum / (11.0 * k + 13.0);
    const bool setC = codeSet == kCode128SetC;
    const double b =
        (work[0] + work[2] + work[4] + work[t - 7] + work[t - 5] + work[t - 3] + work[t - 1]) / (setC ? 14.0 : 12.0);
    const double s = (work[1] + work[3] + work[5] + work[t - 6] + work[t - 4] + work[t - 2]) / (setC ? 10.0 : 12.0);
    return ClassifyModuleCounts(work, t, m, b, s);
}

bool ClassifyCode128PerCharacter(int32_t* work, int symbolRuns) {
    // Each character's runs against its own width: eleven modules, the
    // stop's seven runs thirteen; a character whose counts do not add up
    // fails.
    for (int p = 0; p < symbolRuns; p += 6) {
        const int runs = p + 7 == symbolRuns ? 7 : 6, modules = runs == 7 ? 13 : 11;
        double sum = 0;
        for (int i = 0; i < runs; ++i) sum += work[p + i];
        if (!(sum > 0)) return false;
        int total = 0;
        for (int i = 0; i < runs; ++i) {
            const int count = static_cast<int>(std::lround(work[p + i] * modules / sum));
            if (count < 1 || count > 4) return false;
            work[p + i] = count;
            total += count;
        }
        if (total != modules) return false;
        if (runs == 7) break;
    }
    return true;
}

bool DecodeCode128Values(const int32_t* work, int symbolRuns, int codeSet, int* values) {
    values[0] = 103 + codeSet;
    for (int p = 6; p < symbolRuns - 7; p += 6) {
        int32_t code = 0;
        for (int i = 0; i < 6; ++i) code = code * 10 + work[p + i];
        const auto* found = std::find(kCode128Patterns.begin(), kCode128Patterns.end(), code);
        if (found == kCode128Patterns.end()) return false;
        values[p / 6] = static_cast<int>(found - kCode128Patterns.begin());
    }
    return true;
}

bool CheckCode128(const int* values, int k) {
    int sum = values[0];
    for (int i = 1; i <= k - 2; ++i) sum += i * values[i];
    return sum % 103 == values[k - 1];
}

int Code128ValuesToText(char* text, int codeSet, const int* values, int k) {
    int n = 0;
    bool shift = false;
    int set = codeSet;
    // FNC4 (101 in set A, 100 in set B) adds 128 to the next data character;
    // two in a row latch that until the next pair, and a single one then
    // leaves the next character as it is.
    bool latched = false, fnc4 = false;
    auto put = [&](int c) {
        if (latched != fnc4) c += 128;
        fnc4 = false;
        text[n++] = static_cast<char>(c);
    };
    auto functionFour = [&]() {
        if (fnc4) {
            latched = !latched;
            fnc4 = false;
        } else {
            fnc4 = true;
        }
    };
    for (int i = 1; i <= k - 2; ++i) {
        const int v = values[i];
        if (set == kCode128SetA) {
            // Set A: 0 to 63 are space to underscore, 64 the grave accent, and
            // the values of the control characters read as spaces.
            if (v <= 63)
                put(32 + v);
            else if (v == 64)
                put('`');
            else if (v <= 94)
                put(' ' - (latched != fnc4 ? 128 : 0));  // a control character, extended or not
            else if (v == 98)
                set = kCode128SetB, shift = true;
            else if (v == 99)
                set = kCode128SetC;
            else if (v == 100)
                set = kCode128SetB;
            else if (v == 101)
                functionFour();
            if (shift && set == kCode128SetA) set = kCode128SetB, shift = false;
        } else if (set == kCode128SetB) {
            if (v <= 94)
                put(32 + v);
            else if (v == 98)
                set = kCode128SetA, shift = true;
            else if (v == 99)
                set = kCode128SetC;
            else if (v == 100)
                functionFour();
            else if (v == 101)
                set = kCode128SetA;
            if (shift && set == kCode128SetB) set = kCode128SetA, shift = false;
        } else {
            if (v <= 99) {
                text[n++] = static_cast<char>('0' + v / 10);
                text[n++] = static_cast<char>('0' + v % 10);
            } else if (v == 100) {
                set = kCode128SetB;
            } else if (v == 101) {
                set = kCode128SetA;
            }
        }
    }
    text[n] = '\0';
    return n;
}

bool DecodeCode128(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeCode128) || count < kMinRuns || count > kMaxRuns) return false;
    int32_t work[kMaxRuns];
    int values[kMaxRuns / 6 + 1];
    int codeSet = 0, t = 0;
    auto attempt = [&](bool reversed, bool perCharacter) {
        std::memset(work, 0, sizeof work);
        const bool located = reversed ? LocateCode128Reversed(work, &codeSet, &t, runs, count)
                                      : LocateCode128(work, &codeSet, &t, runs, count);
        if (!located) return false;
        const bool classified =
            perCharacter ? ClassifyCode128PerCharacter(work, t) : ClassifyCode128Modules(work, t, codeSet);
        return classified && DecodeCode128Values(work, t, codeSet, values) && CheckCode128(values, (t - 7) / 6);
    };
    // Only when one module width for the whole symbol reads nothing, and
    // where the caller asks for it: each character against its own width,
    // so a module width that changes along the symbol still reads.
    const bool perCharacter = (mode & kModeDigitByDigit) != 0;
    if (!attempt(false, false) && !attempt(true, false) &&
        !(perCharacter && (attempt(false, true) || attempt(true, true))))
        return false;
    char buffer[2 * kMaxRuns / 6 + 1];
    const int n = Code128ValuesToText(buffer, codeSet, values, (t - 7) / 6);
    if (!WriteSlotText(text, buffer, n)) return false;
    *length = t;
    return true;
}

}  // namespace engine::barcode
