#pragma once

// The steps of the text between two points: which lines a drag covers,
// where its text starts on the first line and ends on the last, and the
// records of the covered text.

#include <cstdint>

#include "api/line/line_driver.h"
#include "base/bitmap_record.h"
#include "base/layout_tree.h"

namespace engine {

// The line index array holds at most this many lines.
constexpr int32_t kSpanLineCapacity = 512;
// No end on a line: the line is taken to its last character.
constexpr int32_t kSpanNoEnd = 9999;

// The lines of the tree a drag from (x1, y1) to (x2, y2) covers, in tree
// order, into `indexes` (at most `capacity`). The points are exchanged in
// place so that (x1, y1) is the start in reading order. flow: 0 automatic,
// 16 horizontal, 32 vertical. Returns the number of indexes written (0 when
// an end point has no line near it), -1 without a tree.
int32_t SelectLinesBetweenPoints(LayoutTree* tree, int32_t flow, int32_t language, int32_t* x1, int32_t* y1,
                                 int32_t* x2, const BITMAPPTR& image, int32_t* y2, int32_t* indexes, int32_t capacity);

// Where a span starts (isStart) or ends on a CJK line: the record at the
// point's position along the line (y for flow 32, else x), or the nearer
// one within a line height; Korean spans widen to their Hangul run; an
// opening mark before a start and a closing mark after an end are taken.
// 0 when no record qualifies.
int32_t FindSpanIndexCJK(int32_t flow, int32_t language, const LayoutNode* line, int32_t x, int32_t y,
                         const CharCandidate* list, bool isStart);

// Where a span starts or ends on an alphabetic line: the first (or, for an
// end, last) character of the word at x or beside it, with an opening mark
// before a start and a closing mark after an end. -1 when no word
// qualifies, -3 when x lies a line height or more before the next word.
int32_t FindSpanIndexByWords(int32_t height, int32_t language, const LayoutNode* line, int32_t x, int32_t gapLimit,
                             const CharCandidate* list, bool isStart);

// Recognises the lines of `indexes` and writes one record per line: the
// first from the start at (x1, y1), the last up to the end at (x2, y2), the
// others whole. Boxes are halved when `doubled` > 0. 0, or -1 (no line, no
// tree, no memory).
int32_t WriteSpanRecords(LayoutTree* tree, const int32_t* indexes, int32_t count, int32_t x1, int32_t y1, int32_t x2,
                         BITMAPPTR image, int32_t y2, int32_t doubled, uint32_t modeMask, uint16_t* output,
                         int32_t capacity);

}  // namespace engine
