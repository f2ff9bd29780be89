#pragma once

#include <cstdint>

#include "layout/line_records.h"

// The second half of general line finding: measures the built lines,
// re-estimates the character height, runs the joining passes and drops
// lines that are not plausible text lines.
namespace engine {

void RefineTextLines(LineWorkArea* work, CompSizeStats& stats, uint16_t languageCode);
int DropImplausibleLines(LineWorkArea* work, CompSizeStats& stats, int32_t lastRow, uint16_t languageCode);
// The character-height estimates from the body-height histogram H[0..99] of
// n voting lines; they rewrite work->charHeight when they find a bin.
void EstimateHeightFromLines(LineWorkArea* work, const int32_t* hist, int32_t n);
void EstimateHeightFromLinesRtl(LineWorkArea* work, const int32_t* hist, int32_t n);

}  // namespace engine
