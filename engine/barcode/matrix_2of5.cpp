#include "barcode/matrix_2of5.h"

#include <algorithm>
#include <cmath>

#include "barcode/barcode_types.h"
#include "barcode/symbol_frame.h"
#include "barcode/two_of_five_patterns.h"

namespace engine::barcode {
namespace {

// Start and stop: a wide bar, then two narrow spaces and two narrow bars.
// Printers make the wide bar two to four narrow bars wide (wide elements of
// two or three modules, the guard bar one module wider), so any width in
// that range scores as exact; the four narrow runs are scored against the
// mean of their own kind, bars apart from spaces.
constexpr double kLeastGuardBar = 2.0;
constexpr double kMostGuardBar = 4.0;

bool ScoreGuard(const double* w, double* error, int*) {
    for (int i = 1; i < 5; ++i)
        if (!(w[0] > w[i])) return false;
    const double bar = (w[2] + w[4]) / 2.0, space = (w[1] + w[3]) / 2.0;
    if (!(bar > 0) || !(space > 0)) return false;
    double e = 0;
    for (int i = 1; i < 5; ++i) e += std::fabs(w[i] / (i % 2 == 0 ? bar : space) - 1.0);
    const double guard = w[0] / bar;
    e += guard < kLeastGuardBar ? kLeastGuardBar - guard : guard > kMostGuardBar ? guard - kMostGuardBar : 0.0;
    *error = e;
    return true;
}

constexpr SymbolFrameParams kParams = {5, 5, ScoreGuard, ScoreGuard, 4, 4, 1.0, 35, 11, 6, 0, 0, 1};

// Classes the data runs (every digit's five elements and the space after
// it). Ink spread widens bars and narrows spaces by the same amount; half
// the difference between the narrow guard bars and the guard spaces is
// taken off the bars and given to the spaces. The corrected widths of the
// digits' elements are then split as the two-of-five rule says (the smaller
// three fifths narrow, the rest wide); each run takes the nearer mean and
// fails farther than half the narrow mean from it. The guards, checked by
// the framing, are left out: their wide bar is wider than the data's.
bool ClassifyRuns(int32_t* w, int e) {
    const double narrowBar = (w[2] + w[4] + w[e - 3] + w[e - 1]) / 4.0;
    const double narrowSpace = (w[1] + w[3] + w[e - 4] + w[e - 2]) / 4.0;
    const double spread = (narrowBar - narrowSpace) / 2.0;
    const int first = 6, last = e - 5;  // data runs, inter-character spaces included
    double corrected[kMaxRuns];
    double sorted[kMaxRuns];
    int elements = 0;
    for (int i = first; i < last; ++i) {
        corrected[i] = i % 2 == 0 ? w[i] - spread : w[i] + spread;
        if ((i - first) % 6 != 5) sorted[elements++] = corrected[i];
    }
    if (elements < 5) return false;
    std::sort(sorted, sorted + elements);
    const int narrowCount = 3 * elements / 5;
    double narrowSum = 0, wideSum = 0;
    for (int i = 0; i < elements; ++i) (i < narrowCount ? narrowSum : wideSum) += sorted[i];
    const double narrow = narrowSum / narrowCount, wide = wideSum / (elements - narrowCount);
    if (!(narrow > 0) || !(wide > narrow)) return false;
    for (int i = first; i < last; ++i) {
        const double toNarrow = std::fabs(corrected[i] - narrow), toWide = std::fabs(corrected[i] - wide);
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
    // Every inter-character space is narrow.
    for (int k = 0; k < digits; ++k)
        if (runs[11 + 6 * k] != 1) return kNotDecoded;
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
