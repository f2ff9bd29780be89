#pragma once

// Block assembly: the lines of one group list are measured, joined where
// line finding cut a row apart, and given the spaces, line feeds and hyphen
// joins of running text.
//
// The group list holds CharCandidate records line after line, each line
// closed by a line-end mark (count -1, box the line's box); the last mark of
// the list has count -2. Records whose first code is a space (32) take no
// part in the measurements.

#include <cstdint>
#include <memory>

#include "api/document/line_breaks.h"
#include "api/line/line_driver.h"

namespace engine {

// Rewrites the group list (capacity in records) as running text. 0 done
// (also when the rewrite was skipped for lack of memory); -1 no memory for
// the measurements or a bad list.
int32_t AssembleBlockText(uint32_t modeMask, CharCandidate* list, int32_t capacity);

// The line table of one block with the memory its arrays live in.
struct BlockLines {
    std::unique_ptr<int32_t[]> markIndex;  // kBlockMaxLines entries
    std::unique_ptr<int32_t[]> metrics;    // height, gap and flags, n entries each
    BlockLineTable table;
};

// The steps of AssembleBlockText before and after the decisions.
//
// Indexes the lines of the list (the first kBlockMaxLines), clears the
// marks' codes, joins pieces of one row into one line (language codes 5 and
// above; a space record takes the place of each inner mark, so the list
// keeps its length) and measures heights, scripts, gaps and the paragraph
// threshold into lines->table. 0, or -1 when memory ran out or the list has
// no mark.
int32_t MeasureBlockLines(uint32_t modeMask, CharCandidate* list, int32_t capacity, BlockLines* lines);
// Rewrites the list from the decisions in the marks' codes: a space or
// line-feed record after a line, the hyphen of a hyphen join removed, each
// mark's code back to 0. Lines past the measured ones are carried over
// unchanged. A line that does not fit is cut (its mark kept) and ends the
// list. 0, or -1 when the work copy could not be made (the list unchanged).
int32_t RewriteBlockList(const BlockLineTable& table, CharCandidate* list, int32_t capacity);

}  // namespace engine
