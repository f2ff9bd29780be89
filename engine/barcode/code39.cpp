#include "barcode/code39.h"

#include <algorithm>

#include "barcode/barcode_types.h"
#include "barcode/symbol_frame.h"

namespace engine::barcode {
namespace {

static_assert(sizeof(kCode39Alphabet) == 44);

// The start/stop character: wide at 1, 4 and 6, narrow elsewhere.
constexpr int kGuardWide[3] = {1, 4, 6};
constexpr int kGuardNarrow[6] = {0, 2, 3, 5, 7, 8};
// Printers use wide elements of 2 to 3 narrow ones.
constexpr double kLeastRatio = 2.0, kMostRatio = 3.0;

// The window is scored against the start/stop character drawn at its own
// wide:narrow ratio, measured from it and held to 2.0-3.0: a reference of
// 2:1 alone would refuse the 3:1 symbols common in print.
bool ScoreGuard(const double* w, double* error, int*) {
    for (int wide : {4, 6})
        for (int other : kGuardNarrow)
            if (!(w[wide] > w[other])) return false;
    double wideSum = 0, narrowSum = 0;
    for (int i : kGuardWide) wideSum += w[i];
    for (int i : kGuardNarrow) narrowSum += w[i];
    if (!(narrowSum > 0)) return false;
    const double ratio = std::clamp((wideSum / 3) / (narrowSum / 6), kLeastRatio, kMostRatio);
    double guard[9];
    for (int i = 0; i < 9; ++i) guard[i] = 1;
    for (int i : kGuardWide) guard[i] = ratio;
    *error = ScoreWindow(w, guard, 9, true, true);
    return true;
}

constexpr SymbolFrameParams kParams = {9, 9, ScoreGuard, ScoreGuard, 4, 4, 2.0, 59, 19, 10, 10, 9, 1};

int Chain(int32_t* runs, const SymbolFrame& frame, char* text) {
    const int n = frame.elements / 2;
    // The inter-character spaces count as narrow spaces.
    if (!ClassifyNarrowWide(runs, 0, 2, n, 3 * n / 5, 2 * n / 5, 0.8, false) ||
        !ClassifyNarrowWide(runs, 1, 2, n, 4 * n / 5, n / 5, 0.8, false))
        return kNotDecoded;
    const int characters = frame.elements / 10;
    if (!DecodeCharacters(runs, characters, 10, 9, kCode39Patterns.data(), 43, kCode39Alphabet, text))
        return kNotDecoded;
    text[characters] = '\0';
    return characters;
}

}  // namespace

bool DecodeCode39(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeCode39) || count < kParams.minRuns) return false;
    return DecodeFramedSymbol(text, length, runs, count, kParams, Chain);
}

}  // namespace engine::barcode
