#pragma once

// The engine's CJK line recogniser: the one entry for language codes 1-4
// that the line driver reaches through SetCjkLineRecognizer (installed when
// the engine starts). Codes 1 and 2 go to the Chinese line recogniser, code 3
// to the Japanese one and code 4 to the Korean one; codes without a
// recogniser in this build read nothing.

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "base/recog_mode.h"

namespace engine {

// Reads the line with the recogniser of `code`; 1 when read.
int RecognizeCjkLine(LayoutTree* tree, LayoutNode* line, const RecogModeOptions& options, int16_t code,
                     int16_t rotation, int16_t flow, BITMAPPTR image);

// True when this build's CJK recogniser reads lines of `code`.
bool CjkLineCodeReadable(int16_t code);

}  // namespace engine
