#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/chinese/chinese_line_state.h"
#include "modules/cjk/cjk_classifier.h"

// Context reading of a Chinese line: the phrase-context files give, for a
// character, the characters that may follow it (backward files, looked up
// with the preceding character) or precede it (forward files).
namespace engine::chinese {

// Reads the cut image of a hypothesis: the box cutBox of cutImage becomes
// image's width, height and pixels; when contextCode is not 0 and the shape
// word has none of the bits 0x100-0x800, the characters that may follow
// contextCode are handed to the state's classifier as preferred codes.
// The classifier reads with state->classifier (firstBox..lastBox of the
// hypothesis). True when the classifier reported success.
bool RecognizeWithContext(ChineseLineState* state, int hypothesis, BoxRect cutBox, CandidateList* out,
                          uint16_t contextCode, BITMAPPTR cutImage, cjk::CharImage* image);

}  // namespace engine::chinese
