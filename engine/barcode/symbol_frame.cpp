/*
 * Finds a symbol within a list of alternating bar and space widths and decodes it, leaving what is
 * specific to one code to scoring and chain callbacks. In each direction the best start is sought
 * near one end and the best stop near the other; the length between them must fit a whole number
 * of characters, and the data runs are then copied out for the chain. The chains use the helpers
 * here to reduce widths to classes and match these against pattern tables.
 */
#include "barcode/symbol_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "barcode/barcode_types.h"
#include "base/engine_status.h"

namespace engine::barcode {
namespace {

constexpr int kMaxWindow = 9;

void ReadWindow(const int32_t* runs, int count, bool backward, int first, int n, double* window) {
    // Backward reading mirrors the index, so scorers and chains see the same order either way.
    for (int i = 0; i < n; ++i) window[i] = runs[backward ? count - 1 - (first + i) : first + i];
}

}  // namespace

double ScoreWindow(const double* window, const double* reference, int runs, bool scoreBars, bool scoreSpaces) {
    // Bars and spaces each get their own module width. For bars 7, 6, 3 against 2, 2, 1 the unit
    // is 16 / 5 = 3.2 and the error 0.1875 + 0.125 + 0.0625 = 0.375.
    double sums[2] = {0, 0}, modules[2] = {0, 0};
    for (int i = 0; i < runs; ++i) {
        sums[i % 2] += window[i];
        modules[i % 2] += reference[i];
    }
    double error = 0;
    for (int i = 0; i < runs; ++i) {
        const int group = i % 2;
        if ((group == 0 && !scoreBars) || (group == 1 && !scoreSpaces)) continue;
        // Far above the 100 the frame search begins with, so such a window cannot be chosen.
        if (!(sums[group] > 0)) return 1e9;
        error += std::fabs(window[i] / (sums[group] / modules[group]) - reference[i]);
    }
    return error;
}

bool FindSymbolFrame(bool backward, const int32_t* runs, int count, const SymbolFrameParams& params, int32_t* elements,
                     SymbolFrame* frame) {
    if (count < params.minRuns || count > kMaxRuns || params.startRuns > kMaxWindow || params.stopRuns > kMaxWindow)
        return false;
    double window[kMaxWindow];
    double best = 100.0;
    int start = -1;
    // Steps of two keep the window on runs of the same colour.
    for (int p = 0; p <= std::min(count - params.minRuns, params.startReach); p += 2) {
        ReadWindow(runs, count, backward, p, params.startRuns, window);
        double error = 0;
        int type = 0;
        if (!params.scoreStart(window, &error, &type)) continue;
        // A position further in must be better by more than half a module to win, so near ties
        // keep the outermost one.
        if (best > error + 0.5) {
            best = error;
            start = p;
            frame->startType = type;
        }
    }
    if (start < 0 || best > params.threshold) return false;

    best = 100.0;
    int stopEnd = -1;
    const int k = params.stopRuns;
    for (int q = count - k; q >= std::max(params.minRuns - k, count - k - params.stopReach); q -= 2) {
        ReadWindow(runs, count, backward, q, k, window);
        double error = 0;
        int type = 0;
        if (!params.scoreStop(window, &error, &type)) continue;
        if (best > error + 0.5) {
            best = error;
            stopEnd = q + k - 1;
            frame->stopType = type;
        }
    }
    if (stopEnd < 0 || best > params.threshold) return false;

    const int e = stopEnd - start + 1;
    // Start and stop were chosen independently, so the length between them is checked here: with
    // overhead 7 and 10 runs a character, 27 runs pass and 29 fail.
    if (e < params.minRuns || (e - params.overhead) % params.charRuns != 0) return false;
    int n = 0;
    // With 4 runs skipped at the start, 3 at the end and step 1, a 27-run symbol yields its 20
    // data runs.
    for (int i = start + params.handFirst; i <= stopEnd - params.handLast; i += params.handStep)
        elements[n++] = runs[backward ? count - 1 - i : i];
    frame->symbolRuns = e;
    frame->elements = n;
    return true;
}

bool ClassifyNarrowWide(int32_t* elements, int first, int step, int count, int narrowCount, int wideDivisor,
                        double tolerance, bool wideOnTie) {
    // Both groups need at least one member, or the means below would divide by zero.
    if (count <= 0 || count > kMaxRuns || narrowCount <= 0 || narrowCount >= count || wideDivisor <= 0) return false;
    int32_t sorted[kMaxRuns];
    // Only the copy is sorted, since the elements must keep their order for the lookup. Widths 3,
    // 7, 3, 4, 7 with three narrow give means 3.33 and 7 and a limit of 1.67 at tolerance 0.5.
    for (int i = 0; i < count; ++i) sorted[i] = elements[first + i * step];
    std::sort(sorted, sorted + count);
    double narrowSum = 0, wideSum = 0;
    for (int i = 0; i < count; ++i) (i < narrowCount ? narrowSum : wideSum) += sorted[i];
    const double narrow = narrowSum / narrowCount;
    const double wide = wideSum / wideDivisor;
    const double limit = tolerance * narrow;
    for (int i = 0; i < count; ++i) {
        int32_t& w = elements[first + i * step];
        const double toNarrow = std::fabs(w - narrow), toWide = std::fabs(w - wide);
        const bool isWide = wideOnTie ? toWide <= toNarrow : toWide < toNarrow;
        // The narrow mean sets the limit for wide elements too. On failure the earlier elements
        // are already classes, so the array cannot be classified again.
        if ((isWide ? toWide : toNarrow) > limit) return false;
        w = isWide ? 2 : 1;
    }
    return true;
}

int LookupPattern(const int32_t* classes, int n, const int32_t* table, int tableSize) {
    // Classes become decimal digits, so 2, 1, 1, 1, 2 is looked up as 21112.
    int32_t code = 0;
    for (int i = 0; i < n; ++i) code = code * 10 + classes[i];
    for (int i = 0; i < tableSize; ++i)
        if (table[i] == code) return i;
    return kNoIndex;
}

bool DecodeCharacters(const int32_t* elements, int characters, int step, int width, const int32_t* table, int tableSize,
                      const char* alphabet, char* text) {
    for (int k = 0; k < characters; ++k) {
        const int index = LookupPattern(elements + k * step, width, table, tableSize);
        if (index < 0) return false;
        // No terminator is added; that is left to the caller.
        text[k] = alphabet[index];
    }
    return true;
}

bool DecodeFramedSymbol(char* text, int32_t* length, const int32_t* runs, int count, const SymbolFrameParams& params,
                        FrameChain chain) {
    int32_t elements[kMaxRuns];
    char buffer[kMaxRuns + 1];
    // The first direction that passes every step wins; a failure in the chain or in writing the
    // text moves on to the next.
    for (const bool backward : {false, true}) {
        // The chain overwrites the elements, so each direction starts from a cleared array.
        std::memset(elements, 0, sizeof elements);
        SymbolFrame frame;
        if (!FindSymbolFrame(backward, runs, count, params, elements, &frame)) continue;
        const int n = chain(elements, frame, buffer);
        if (n < 0 || !WriteSlotText(text, buffer, n)) continue;
        *length = frame.symbolRuns;
        return true;
    }
    return false;
}

}  // namespace engine::barcode
