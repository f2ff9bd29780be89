/*
 * Decodes a bar code whose digits sit in the bars alone. The shared framing routine finds both
 * ends with the two scorers and passes on every second run, so Chain receives just the data bars,
 * sorts them into narrow and wide and looks up five per digit.
 */
#include "barcode/industrial_2of5.h"

#include "barcode/barcode_types.h"
#include "barcode/symbol_frame.h"
#include "barcode/two_of_five_patterns.h"

namespace engine::barcode {
namespace {

// Start: bar 2, space, bar 2, space, bar 1; stop: bar 2, space, bar 1, space,
// bar 2. Only the bars are scored.
constexpr double kStart[5] = {2, 1, 2, 1, 1};
constexpr double kStop[5] = {2, 1, 1, 1, 2};

bool ScoreStart(const double* w, double* error, int*) {
    // The spaces carry no score, but a wide bar must still exceed each of them.
    for (int wide : {0, 2})
        if (!(w[wide] > w[4] && w[wide] > w[1] && w[wide] > w[3])) return false;
    *error = ScoreWindow(w, kStart, 5, true, false);
    return true;
}

bool ScoreStop(const double* w, double* error, int*) {
    for (int wide : {0, 4})
        if (!(w[wide] > w[2] && w[wide] > w[1] && w[wide] > w[3])) return false;
    *error = ScoreWindow(w, kStop, 5, true, false);
    return true;
}

constexpr SymbolFrameParams kParams = {5, 5, ScoreStart, ScoreStop, 4, 4, 1.0, 51, 11, 10, 6, 6, 2};

int Chain(int32_t* bars, const SymbolFrame& frame, char* text) {
    // Two bars in five are wide: 4 digits give 20 bars, split into 12 narrow and 8 wide.
    const int n = frame.elements;
    if (!ClassifyNarrowWide(bars, 0, 1, n, 3 * n / 5, 2 * n / 5, 0.5, true)) return kNotDecoded;
    const int digits = n / 5;
    if (!DecodeCharacters(bars, digits, 5, 5, kTwoOfFiveDigitPatterns.data(), 10, kDigits, text)) return kNotDecoded;
    text[digits] = '\0';
    return digits;
}

}  // namespace

bool DecodeIndustrialTwoOfFive(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeIndustrial25) || count < kParams.minRuns) return false;
    return DecodeFramedSymbol(text, length, runs, count, kParams, Chain);
}

}  // namespace engine::barcode
