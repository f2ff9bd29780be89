#pragma once

// The window analysis of fixed-frame pictures (input kind 1): the letters
// standing on the long flat stroke under the text are cut loose from it, and
// the stroke itself, with the debris around and below it, is erased, before
// the lines are found.

#include <cstdint>

#include "api/phrase/nearest_line.h"
#include "base/bitmap_record.h"

namespace engine {

// Works on the 1-bit work image in place. `stroke` gets left = -1 first and
// the stroke's node box when one is found. 1 when the letter window was
// processed, 0 when the analysis was skipped (language codes 28 and 33, a
// picture too narrow, no ink in the letter window) or had no memory.
int32_t AnalysePhraseWindow(BITMAPPTR* image, uint32_t modeMask, BaseStrokeBox* stroke);

}  // namespace engine
