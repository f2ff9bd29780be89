#pragma once

// The pixel evidence on whether a word of an Arabic line keeps the Arabic
// module's reading or may be a Latin word to read again with the English
// module: the word and letter records of a line, the pixel and row-profile
// primitives, the base-line run analysis, the stem-and-bar letter count and
// the word image test with its single-letter shape tests.
//
// Conventions: boxes in the node convention (top >= bottom, rows counted up
// from the bottom stored row); for a box h = top - bottom and w = right -
// left; all divisions are integer divisions rounding toward zero unless a
// comparison is made in double precision. The rules and thresholds are
// hand-set: each number is part of the behaviour.

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "base/box_rect.h"

namespace engine {

struct LetterRecord {
    BoxRect box;
    int16_t value;
    LetterRecord* prev;
    LetterRecord* next;
};

struct WordRecord {
    BoxRect box;  // -2 in all four fields until set
    int16_t value;
    uint8_t keep;  // 1: keeps its reading; 0: read again
    LetterRecord* firstLetter;
    WordRecord* next;
};

// A 1-bit bottom-up image: a set bit is paper, a clear bit is ink, and every
// point outside the image counts as ink.
struct WordImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // bytes per row, a multiple of four
    const uint8_t* bits = nullptr;
};

// The view of a 1-bit page image; an empty view (no bits: the word image
// test finds no evidence in it) for other depths or a missing image.
WordImage WordImageOf(const BITMAPPTR& image);

// 1 when (x, y) lies in the image and is paper, 0 for ink and outside.
int PixelIsSet(int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride, const uint8_t* bits);
inline bool IsInk(const WordImage& image, int32_t x, int32_t y) {
    return PixelIsSet(x, y, image.width, image.height, image.stride, image.bits) == 0;
}

// profile[y - bottom] = ink pixels of columns left .. right - 1 in row y, for
// y in bottom .. top - 1; the lowest row with the most ink becomes *baseRow
// when its count exceeds *maxInk.
void BuildRowInkProfile(uint16_t* profile, int32_t bottom, int32_t top, int32_t left, int32_t right, int32_t* baseRow,
                        int32_t* maxInk, const WordImage& image);

// Longest run of stroked columns (five ink rows in a row within y - 5 ..
// y + 5) over x0 .. x1 - 1; the outputs change only when a longer run than
// *longest is found.
void FindLongestStrokeRun(int32_t x0, int32_t x1, int32_t y, int32_t* longest, int32_t* prevLongest, int32_t* runEnd,
                          int32_t* runStart, const WordImage& image);

void MeanTallLetterHeight(const WordRecord& word, int32_t threshold, int32_t h, int32_t wordWidth, int32_t maxInk,
                          int32_t* meanTall, double* factor);
bool RunExceedsLetterHeight(int32_t run, int32_t meanTall, bool strict, double factor);

void FindProfilePeak(const uint16_t* profile, int32_t from, int32_t to, int32_t bottom, int32_t top, int32_t maxInk,
                     int32_t wordWidth, int32_t baseRow, int32_t* out, int mode);
void FindSecondProfilePeak(const uint16_t* profile, int32_t bottom, int32_t top, int32_t maxInk, int32_t wordWidth,
                           int32_t baseRow, int32_t* out);

// What the word image test measured about a word and its long run: the run
// covers columns rs .. re - 1 at row `row` (the base row for the run
// analysis, the scan row for the stem-and-bar count).
struct WordRunFacts {
    int32_t re = 0, rs = 0;
    int32_t top = 0, bottom = 0, left = 0, right = 0;
    int32_t row = 0;
    int32_t maxInk = 0;
    int32_t longest = 0, prevLongest = 0;  // L0, L1
    int32_t meanTall = 0;
    double factor = 1.45;
};

// *first: the first column after paper that starts a two-pixel stroke in
// row y; *last: the last such column from the right; 0 when none.
void FindRowInkExtent(const BoxRect& box, int32_t y, int32_t* first, int32_t* last, const WordImage& image);

// A run test at one row of a letter (type 1: a second long run off the
// reference row; type 2: a bar across most of the letter).
struct RowRunState {
    int32_t len = 0, prevLen = 0, endX = 0, startX = 0;
    bool hit = false;
};
bool TestRunAtRow(const BoxRect& box, int32_t y, RowRunState* state, int32_t refRow, int32_t d, int32_t e,
                  int32_t refLen, int32_t startLimit, int32_t endLimit, int type, const WordImage& image);

// True when the long run along the word's base row supports its reading.
bool AnalyseBaselineRun(const WordRecord& word, const WordRunFacts& facts, const WordImage& image);

void CountColumnRunTops(const BoxRect& box, int32_t x, int32_t* count, int32_t* y1, int32_t* y2,
                        const WordImage& image);
bool TrackWideningSpan(int32_t last, int32_t first, int32_t* best, int32_t* count, int32_t* firstLeft, int32_t* hits,
                       bool* done);
// True when most of the word's tall letters show a bar with stems or a
// widening outline.
bool CountStemBarLetters(const WordRecord& word, const WordRunFacts& facts, const WordImage& image);

// The single-letter shape tests.
bool TestLetterMiddleColumn(const BoxRect& letter, const WordImage& image);
bool TestLetterRightColumn(const BoxRect& letter, const WordImage& image);
bool TestLetterLeftEdge(const BoxRect& letter, const WordImage& image);
bool TestLetterBottomBand(const BoxRect& letter, const WordImage& image);
bool TestLetterTopBand(const BoxRect& letter, const WordImage& image);
bool TestLetterRightDrift(const BoxRect& letter, const WordImage& image);

// True when the word keeps its reading by its pixels; false as well when
// there is no memory for its row profile.
bool TestWordImage(const WordRecord& word, const WordImage& image);

}  // namespace engine
