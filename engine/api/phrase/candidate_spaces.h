#pragma once

// Spaces in Chinese and Japanese candidate lists: where the gap between two
// characters of a line is wide compared with the line's own character
// heights and gaps, a space record (count 1, code 32) is put between them.

#include <cstdint>

#include "api/line/line_driver.h"

namespace engine {

// Rewrites a candidate list (character records, a mark of count -1 after
// each line, the last mark of count -2) with space records in the wide gaps.
// Gaps run along x, or along y when `vertical`. The list never grows past
// `capacity` records: once it is full no further space goes in, and the
// list-end mark stays last. A list without a list-end mark within
// `capacity`, or no memory for the work copy, leaves the list as it was.
void InsertCandidateSpaces(CharCandidate* list, int32_t capacity, bool vertical);

}  // namespace engine
