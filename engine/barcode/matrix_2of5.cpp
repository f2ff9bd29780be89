#include "barcode/matrix_2of5.h"

#include <cmath>

#include "barcode/barcode_types.h"
#include "barcode/symbol_frame.h"
#include "barcode/two_of_five_patterns.h"

namespace engine::barcode {
namespace {

// Start and stop: wide bar, then four narrow runs.
constexpr double kGuard[5] = {2, 1, 1, 1, 1};

bool ScoreGuard(const double* w, double* error, int*) {
    for (int i = 1; i < 5; ++i)
        if (!(w[0] > w[i])) return false;
    *error = ScoreWindow(w, kGuard, 5, true, true);
    return true;
}

constexpr SymbolFrameParams kParams = {5, 5, ScoreGuard, ScoreGuard, 4, 4, 1.0, 35, 11, 6, 0, 0, 1};

// Narrow and wide widths come from the start and stop patterns; every run of
// the symbol is classified.
bool ClassifyRuns(int32_t* w, int e) {
    const int narrowBar = (w[2] + w[4] + w[e - 3] + w[e - 1]) / 4;
    const double wideBar = (w[0] + w[e - 5] + 2.0 * narrowBar) / 3.0;
    const int narrowSpace = (w[1] + w[3] + w[5] + w[e - 6] + w[e - 4] + w[e - 2]) / 6;
    const double wideSpace = 2.0 * narrowSpace;
    for (int i = 0; i < e; ++i) {
        const bool bar = i % 2 == 0;
        const double narrow = bar ? narrowBar : narrowSpace;
        const double wide = bar ? wideBar : wideSpace;
        const double toNarrow = std::fabs(w[i] - narrow), toWide = std::fabs(w[i] - wide);
        const bool isWide = toWide < toNarrow;
        if ((isWide ? toWide : toNarrow) > narrow / 2.0) return false;
        w[i] = isWide ? 2 : 1;
    }
    return true;
}

int Chain(int32_t* runs, const SymbolFrame& frame, char* text) {
    const int e = frame.elements;
    if (!ClassifyRuns(runs, e)) return kNotDecoded;
    const int digits = (e - 11) / 6;
    if (!DecodeCharacters(runs + 6, digits, 6, 5, kTwoOfFiveDigitPatterns.data(), 10, kDigits, text))
        return kNotDecoded;
    text[digits] = '\0';
    return digits;
}

}  // namespace

bool DecodeTwoOfFive(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeMatrix25) || count < kParams.minRuns) return false;
    return DecodeFramedSymbol(text, length, runs, count, kParams, Chain);
}

}  // namespace engine::barcode
