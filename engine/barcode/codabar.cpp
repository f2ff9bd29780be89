/*
 * Reads Codabar by giving the shared symbol framing its guard test, its limits and a callback for
 * the data part. ScoreGuard recognises the start and stop letters, and Chain turns the runs
 * between them into text with both letters around it.
 */
#include "barcode/codabar.h"

#include <initializer_list>

#include "barcode/barcode_types.h"
#include "barcode/symbol_frame.h"

namespace engine::barcode {
namespace {

// Sixteen characters and the NUL, one for each entry of kCodabarPatterns.
static_assert(sizeof(kCodabarAlphabet) == 17);

// The start/stop characters A, B, C and D in modules.
constexpr double kGuards[4][7] = {
    {1, 1, 2, 2, 1, 2, 1}, {1, 2, 1, 2, 1, 1, 2}, {1, 1, 1, 2, 1, 2, 2}, {1, 1, 1, 2, 2, 2, 1}};

// Strict: an equal width fails the test.
bool WiderThanAll(const double* w, int wide, std::initializer_list<int> others) {
    for (int i : others)
        if (!(w[wide] > w[i])) return false;
    return true;
}

// The first of A, B, C, D whose order test holds is the only one scored.
bool ScoreGuard(const double* w, double* error, int* type) {
    int t = -1;
    // Each letter has one wide bar and two wide spaces. The bar must exceed every narrow element,
    // the spaces only the narrow space.
    if (WiderThanAll(w, 2, {0, 1, 4, 6}) && w[3] > w[1] && w[5] > w[1])
        t = 0;
    else if (WiderThanAll(w, 6, {0, 2, 4, 5}) && w[1] > w[5] && w[3] > w[5])
        t = 1;
    else if (WiderThanAll(w, 6, {0, 1, 2, 4}) && w[3] > w[1] && w[5] > w[1])
        t = 2;
    else if (WiderThanAll(w, 4, {0, 1, 2, 6}) && w[3] > w[1] && w[5] > w[1])
        t = 3;
    if (t < 0) return false;
    *type = t;
    *error = ScoreWindow(w, kGuards[t], 7, true, true);
    return true;
}

// 47 runs are two guards of 7, the gap after the start, and four characters of 8 runs including
// their gaps.
constexpr SymbolFrameParams kParams = {7, 7, ScoreGuard, ScoreGuard, 4, 4, 2.0, 47, 15, 8, 8, 7, 1};

// Bars and spaces are classed in separate passes, from run 0 and run 1. With 32 elements, n is 16,
// four characters are read and the returned text length is 6.
int Chain(int32_t* runs, const SymbolFrame& frame, char* text) {
    const int n = frame.elements / 2;
    if (!ClassifyNarrowWide(runs, 0, 2, n, 3 * n / 4, n / 4, 0.5, false) ||
        !ClassifyNarrowWide(runs, 1, 2, n, 3 * n / 4, n / 4, 0.5, false))
        return kNotDecoded;
    const int characters = frame.elements / 8;
    if (!DecodeCharacters(runs, characters, 8, 7, kCodabarPatterns.data(), 16, kCodabarAlphabet, text + 1))
        return kNotDecoded;
    text[0] = kCodabarLetters[frame.startType];
    text[characters + 1] = kCodabarLetters[frame.stopType];
    text[characters + 2] = '\0';
    return characters + 2;
}

}  // namespace

bool DecodeCodabar(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeCodabar) || count < kParams.minRuns) return false;
    return DecodeFramedSymbol(text, length, runs, count, kParams, Chain);
}

}  // namespace engine::barcode
