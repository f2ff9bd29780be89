#pragma once

// Block assembly: the lines of one group list are measured, joined where
// line finding cut a row apart, and given the spaces, line feeds and hyphen
// joins of running text.

#include <cstdint>

#include "api/line/line_driver.h"

namespace engine {

// Rewrites the group list (capacity in records) as running text. 0 done
// (also when the rewrite was skipped for lack of memory); -1 no memory for
// the measurements.
int32_t AssembleBlockText(uint32_t modeMask, CharCandidate* list, int32_t capacity);

}  // namespace engine
