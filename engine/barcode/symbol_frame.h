#pragma once

// Framing, width classification and table lookup shared by the
// width-modulated decoders (the two-of-five codes, Code 39, Code 93 and
// Codabar): find the start and stop characters near the ends of the row,
// check the symbol's length, and hand the runs between them on.

#include <cstdint>

namespace engine::barcode {

struct SymbolFrameParams {
    int startRuns;  // runs of the start pattern, k_s
    int stopRuns;   // runs of the stop pattern, k_e
    // Order test and scoring of a window of runs (reading order). False when
    // the window fails the order test; otherwise the error and, for codes with
    // several start/stop characters, the character's type.
    bool (*scoreStart)(const double* window, double* error, int* type);
    bool (*scoreStop)(const double* window, double* error, int* type);
    int startReach;    // the start begins at a run <= startReach
    int stopReach;     // the stop ends within stopReach runs of the row's end
    double threshold;  // largest accepted window error
    int minRuns;       // also the decoder's minimum run count
    int overhead;      // symbol runs e satisfy (e - overhead) % charRuns == 0
    int charRuns;
    int handFirst;  // runs handed on: start + handFirst ... stopEnd - handLast,
    int handLast;   // every handStep-th run
    int handStep;
};

struct SymbolFrame {
    int symbolRuns = 0;  // e: first start run to last stop run
    int elements = 0;    // runs handed on
    int startType = 0;
    int stopType = 0;
};

// Frames the symbol in the run list read forward, or from its end when
// backward is set, and copies the handed-on runs into elements in reading
// order.
bool FindSymbolFrame(bool backward, const int32_t* runs, int count, const SymbolFrameParams& params, int32_t* elements,
                     SymbolFrame* frame);

// Error of a window against its reference widths in modules: each scored
// group (bars at even, spaces at odd positions) is divided by its width sum
// over its reference module sum.
double ScoreWindow(const double* window, const double* reference, int runs, bool scoreBars, bool scoreSpaces);

// Classifies the group elements[first], elements[first + step], ... (count
// entries) into narrow (1) and wide (2): the narrow mean is the mean of the
// narrowCount smallest widths, the wide mean the sum of the others over
// wideDivisor; an element farther than tolerance x narrow mean from the
// nearer mean fails. Equal distances go to the wide class when wideOnTie.
bool ClassifyNarrowWide(int32_t* elements, int first, int step, int count, int narrowCount, int wideDivisor,
                        double tolerance, bool wideOnTie);

// The code of n classes read as a decimal number, looked up from entry 0;
// the index of the first equal entry, or kNoIndex.
int LookupPattern(const int32_t* classes, int n, const int32_t* table, int tableSize);

// Decodes `characters` characters of `width` classes each, the k-th starting
// at elements[k x step], through a pattern table into alphabet[index] at
// text[0..]; false when a code is not in the table. Writes no NUL.
bool DecodeCharacters(const int32_t* elements, int characters, int step, int width, const int32_t* table, int tableSize,
                      const char* alphabet, char* text);

// Runs the decoder's chain forward and then, if it fails, backward. chain
// classifies and decodes the framed elements into text (at most 39
// characters, NUL-terminated) and returns its length, or -1. On success the
// text and the symbol's run count are written to the slots.
using FrameChain = int (*)(int32_t* elements, const SymbolFrame& frame, char* text);
bool DecodeFramedSymbol(char* text, int32_t* length, const int32_t* runs, int count, const SymbolFrameParams& params,
                        FrameChain chain);

}  // namespace engine::barcode
