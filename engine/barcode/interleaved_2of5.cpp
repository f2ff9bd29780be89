#include "barcode/interleaved_2of5.h"

#include "barcode/barcode_types.h"
#include "barcode/symbol_frame.h"
#include "barcode/two_of_five_patterns.h"

namespace engine::barcode {
namespace {

// Start: four narrow runs; stop: wide bar, space, narrow bar (the space is
// not scored).
constexpr double kStart[4] = {1, 1, 1, 1};
constexpr double kStop[3] = {2, 1, 1};

// The four start runs are all narrow: no bar more than twice as wide as a
// space and no space more than twice as wide as a bar. (Blur and ink
// spread can leave narrow bars thinner than narrow spaces; the scoring
// measures bars and spaces each against their own mean.)
bool ScoreStart(const double* w, double* error, int*) {
    for (int bar : {0, 2})
        for (int space : {1, 3})
            if (!(w[bar] <= 2 * w[space] && w[space] <= 2 * w[bar])) return false;
    *error = ScoreWindow(w, kStart, 4, true, true);
    return true;
}

bool ScoreStop(const double* w, double* error, int*) {
    if (!(w[0] > w[1] && w[0] > w[2])) return false;
    *error = ScoreWindow(w, kStop, 3, true, false);
    return true;
}

constexpr SymbolFrameParams kParams = {4, 3, ScoreStart, ScoreStop, 4, 4, 1.0, 27, 7, 10, 4, 3, 1};

int Chain(int32_t* runs, const SymbolFrame& frame, char* text) {
    const int n = frame.elements / 2;  // elements of each group
    if (!ClassifyNarrowWide(runs, 0, 2, n, 3 * n / 5, 2 * n / 5, 0.5, false) ||
        !ClassifyNarrowWide(runs, 1, 2, n, 3 * n / 5, 2 * n / 5, 0.5, false))
        return kNotDecoded;
    const int pairs = frame.elements / 10;
    for (int k = 0; k < pairs; ++k) {
        int32_t bars[5], spaces[5];
        for (int i = 0; i < 5; ++i) {
            bars[i] = runs[10 * k + 2 * i];
            spaces[i] = runs[10 * k + 2 * i + 1];
        }
        const int first = LookupPattern(bars, 5, kTwoOfFiveDigitPatterns.data(), 10);
        const int second = LookupPattern(spaces, 5, kTwoOfFiveDigitPatterns.data(), 10);
        if (first < 0 || second < 0) return kNotDecoded;
        text[2 * k] = static_cast<char>('0' + first);
        text[2 * k + 1] = static_cast<char>('0' + second);
    }
    text[2 * pairs] = '\0';
    return 2 * pairs;
}

}  // namespace

bool DecodeInterleavedTwoOfFive(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeInterleaved25) || count < kParams.minRuns) return false;
    return DecodeFramedSymbol(text, length, runs, count, kParams, Chain);
}

}  // namespace engine::barcode
