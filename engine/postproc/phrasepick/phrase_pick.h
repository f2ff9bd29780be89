#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "postproc/phrasepick/phrase_search.h"

// The phrase at a pen point (or over a range) of a recognised Chinese,
// Japanese, Korean or Thai line. The best readings are written as records of
// 16-bit units: left, top, right, bottom (top-down rows, halved when the
// image was doubled), the text, 0, 0xFFFF; the list ends with 0xFFFE.
namespace engine {

constexpr uint16_t kPhraseRecordEnd = 0xFFFF;
constexpr uint16_t kPhraseListEnd = 0xFFFE;

// x, y: the point; end: -2 for a single point, else the range's end along
// the line. 1 when at least one record was written, else 0 (out holds the
// list end alone). A vertical line's characters are sorted by x, and Thai
// characters sharing one box are merged into one node (at most 10 codes).
int PhraseCorrectLine(const BITMAPPTR* image, LayoutTree* tree, LayoutNode* line, uint32_t modeMask, int32_t x,
                      int32_t end, int32_t y, int32_t doubled, uint16_t* out, int32_t capacity, int32_t* rect);

// Chooses the window (first, last, rangeMode) of the search: 1, or 0 when
// no character lies at the point or range.
int SelectPhraseWindow(PhraseSearch* search, LayoutTree* tree, LayoutNode* line, int16_t codeType, int32_t flow,
                       int32_t x, int32_t end, int32_t y);
int WritePhraseRecords(PhraseSearch* search, int32_t doubled, int32_t end, uint16_t* out, int32_t capacity,
                       int32_t* rect);

// A spacing threshold from a list of gaps (offered to callers; not used by
// the pick itself).
int16_t EstimateSpacingThreshold(const int16_t* values, int16_t count);

}  // namespace engine
