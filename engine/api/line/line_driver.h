#pragma once

// The text-line recognition driver: one line of a page tree is read on a
// work copy (a group of its own in front of the tree's first group) by the
// CJK line recogniser, the language module of the language code, or both,
// post-processed, and written to the caller as UTF-16 text or as
// CharCandidate records. The caller's line is only read, and every work
// group is released before an entry returns.

#include <cstdint>

#include "api/mode_mask.h"
#include "base/bitmap_record.h"
#include "base/layout_tree.h"

namespace engine {

constexpr int kCharCandidateCodes = 11;

// One recognised character. Box in page columns and rows counted from the
// top of the image (top <= bottom). A list ends with a record whose box is
// all -1 and whose count is 0; readers stop at left == -1.
struct CharCandidate {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint16_t count;
    uint16_t codes[kCharCandidateCodes];  // UTF-16 units, best first
};
static_assert(sizeof(CharCandidate) == 40);

// The page image's sides (0 for an image without a header).
inline int32_t PageWidth(const BITMAPPTR& image) {
    return image.header != nullptr ? BitmapWidth(&image) : 0;
}
inline int32_t PageHeight(const BITMAPPTR& image) {
    return image.header != nullptr ? BitmapHeight(&image) : 0;
}

// The n-th line node over all groups in list order, from 0; null when none.
LayoutNode* FindLineByIndex(LayoutTree* tree, int32_t n);

// A copy of the line in a new group in front of the tree's first group; null
// for a null line or when the pool has no node for the group or the line.
LayoutNode* MakeWorkLine(LayoutTree* tree, LayoutNode* line);

// The character rotation a module reading crops the line with: 3 for a
// vertical line, the option's rotation made upright or upside down (1 -> 0,
// 3 -> 2) for a horizontal one, the option's rotation otherwise.
int16_t LineCharRotation(const RecogModeOptions& options, const LayoutNode* line);
// True when the line's characters are written right to left.
bool LineReadsReversed(const RecogModeOptions& options, const LayoutNode* line);
// The second argument of CodeToUnicode for the options' language code.
int16_t LineConversionForm(const RecogModeOptions& options);

// Node entries; the caller has opened the language resources.
// 0 text written; -1 no memory; -3 no line; -4 nothing recognised or the text
// (with its 0 unit) does not fit `size` units.
int RecogLineToText(LayoutTree* tree, LayoutNode* line, uint32_t modeMask, uint16_t* text, int32_t size,
                    BITMAPPTR image);
// How well the glyphs of readings went, summed over lines: the glyphs other
// than spaces and the sum of their match confidences (0 an exact match, 255
// a glyph that could not be recognised; the smaller the better): how well
// each glyph matched its class, also where a language module gave the
// glyphs of a line it judged unreadable the lowest confidence.
// When `confidences` is given, the candidate-list writer also leaves there
// each record's match confidence (spaces included, in the order written, at
// most `confidenceCapacity` of them).
struct ReadingQuality {
    int32_t glyphs = 0;
    int64_t confidenceSum = 0;
    uint16_t* confidences = nullptr;
    int32_t confidenceCapacity = 0;
};
// 0 records written; -3 no line; -4 nothing recognised or the list was cut
// (it stays in the buffer, ended); -6 cancelled. `quality`, when given, adds
// the line's glyphs.
int RecogLineToCandidates(LayoutTree* tree, LayoutNode* line, uint32_t modeMask, CharCandidate* records,
                          int32_t capacity, BITMAPPTR image, ReadingQuality* quality = nullptr);

// Line-number entries that open and release the language resources
// themselves: -1 no tree, -2 resources not loadable, -3 no such line, else
// the node entry's status.
int RecogLineText(LayoutTree* tree, int32_t n, uint32_t modeMask, uint16_t* text, int32_t size, BITMAPPTR image);
int RecogLineResult(LayoutTree* tree, int32_t n, uint32_t modeMask, CharCandidate* records, int32_t capacity,
                    BITMAPPTR image);

// The three reading paths; each reads the line it is given in place.
// 1 when the line was read, 0 otherwise.
int RecogLineCJK(LayoutTree* tree, const RecogModeOptions& options, LayoutNode* line, int16_t code, BITMAPPTR image);
int RecogLineMixed(LayoutTree* tree, const RecogModeOptions& options, LayoutNode* line, BITMAPPTR image);

// The CJK line recognisers (codes 1-4) are reached through this seam; with
// none installed a CJK line gets no reading. Returns 1 when the line's
// characters carry the reading.
using CjkLineRecognizerFn = int (*)(LayoutTree* tree, LayoutNode* line, const RecogModeOptions& options, int16_t code,
                                    int16_t rotation, int16_t flow, BITMAPPTR image);
// Returns the recogniser installed before; null removes it.
CjkLineRecognizerFn SetCjkLineRecognizer(CjkLineRecognizerFn fn);

// The module that reads the lines of a language code and that this build
// lacks, by name ("Arabic"); null when every module the code's lines go to
// is installed, and for codes that name no language (0, 33 and above).
const char* MissingLineModule(int16_t code);

// Writers. The characters' codes as bytes (low byte first, the high byte
// after it when non-zero), ended with 0: 1 when all fitted in limit - 1
// bytes, else 0 with the last written byte made 0. The records with their end
// record: 1 when all fitted in capacity - 1 records, else 0 with the end
// record over the last written one. Both sort a reversed line right to left.
int WriteLineBytes(LayoutNode* line, const RecogModeOptions& options, uint8_t* bytes, int32_t limit);
int WriteLineCandidates(LayoutNode* line, const BITMAPPTR& image, const RecogModeOptions& options,
                        CharCandidate* records, int32_t capacity);

// Writes the end record of a candidate list.
void WriteCandidateEnd(CharCandidate* record);

}  // namespace engine
