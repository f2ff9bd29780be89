/*
 * Reads a Code 93 symbol from a list of run widths. DecodeCode93 hands the frame parameters and
 * Chain to DecodeFramedSymbol, with ScoreStart and ScoreStop to judge windows against the start
 * and stop shapes. Chain turns the frame's runs into module counts, looks up one value per six
 * runs, verifies both check characters and writes the other values as text.
 */
#include "barcode/code93.h"

#include "barcode/barcode_types.h"
#include "barcode/module_counts.h"
#include "barcode/symbol_frame.h"

namespace engine::barcode {
namespace {

static_assert(sizeof(kCode93Alphabet) == 48);

constexpr double kStart[6] = {1, 1, 1, 1, 4, 1};
constexpr double kStop[7] = {1, 1, 1, 1, 4, 1, 1};

bool ScoreStart(const double* w, double* error, int*) {
    for (int i : {0, 1, 2, 3, 5})
        if (!(w[4] > w[i])) return false;
    *error = ScoreWindow(w, kStart, 6, true, true);
    return true;
}

bool ScoreStop(const double* w, double* error, int*) {
    for (int i : {0, 1, 2, 3, 5, 6})
        if (!(w[4] > w[i])) return false;
    *error = ScoreWindow(w, kStop, 7, true, true);
    return true;
}

constexpr SymbolFrameParams kParams = {6, 7, ScoreStart, ScoreStop, 12, 12, 3.0, 49, 7, 6, 0, 0, 1};

// A symbol of M characters has e = 13 + 6M runs and 9 (M + 1) + 10 modules, so 49 runs make 73.
// The start's and stop's bars hold 13 modules and their spaces 6, which gives bars (b) and spaces
// (s) module widths of their own beside the overall one (a).
bool ClassifyModules(int32_t* w, int e) {
    double sum = 0;
    for (int i = 0; i < e; ++i) sum += w[i];
    const double a = sum / (9.0 * ((e - 7) / 6) + 10.0);
    const double b = (w[0] + w[2] + w[4] + w[e - 7] + w[e - 5] + w[e - 3] + w[e - 1]) / 13.0;
    const double s = (w[1] + w[3] + w[5] + w[e - 6] + w[e - 4] + w[e - 2]) / 6.0;
    return ClassifyModuleCounts(w, e, a, b, s);
}

int Chain(int32_t* runs, const SymbolFrame& frame, char* text) {
    const int e = frame.elements;
    const int count = (e - 13) / 6;
    // A reading with more characters than the value array holds is refused.
    if (count > kCode93MaxValues || !ClassifyModules(runs, e)) return kNotDecoded;
    int values[kCode93MaxValues];
    for (int j = 0; j < count; ++j) {
        values[j] = LookupPattern(runs + 6 + 6 * j, 6, kCode93Patterns.data(), 47);
        if (values[j] < 0) return kNotDecoded;
    }
    // This also refuses fewer than two values, which keeps count - 2 from going negative below.
    if (!CheckCode93Characters(values, count)) return kNotDecoded;
    for (int j = 0; j < count - 2; ++j) text[j] = kCode93Alphabet[values[j]];
    text[count - 2] = '\0';
    return count - 2;
}

}  // namespace

// Weights grow from 1 leftwards and restart after 20 for C and after 15 for K, whose sum includes
// C. Data 1, 2 needs C = 2 + 2 * 1 = 4 and K = 4 + 2 * 2 + 3 * 1 = 11.
bool CheckCode93Characters(const int* values, int count) {
    if (count < 2) return false;
    int sum = 0, weight = 1;
    for (int i = count - 3; i >= 0; --i) {
        sum += weight * values[i];
        weight = weight == 20 ? 1 : weight + 1;
    }
    if (sum % 47 != values[count - 2]) return false;
    sum = 0;
    weight = 1;
    for (int i = count - 2; i >= 0; --i) {
        sum += weight * values[i];
        weight = weight == 15 ? 1 : weight + 1;
    }
    return sum % 47 == values[count - 1];
}

bool DecodeCode93(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode) {
    if (!(mode & kModeCode93) || count < kParams.minRuns) return false;
    return DecodeFramedSymbol(text, length, runs, count, kParams, Chain);
}

}  // namespace engine::barcode
