#pragma once

// The line corrections the driver runs once per recognised line, and the
// touching-letter merge after a CJK reading. These stand-ins leave the line
// as it is until the post-processing passes join the engine.

#include <cstdint>

#include "api/mode_mask.h"
#include "base/bitmap_record.h"
#include "base/layout_tree.h"

namespace engine {

void PostProcessLine(const BITMAPPTR& image, const RecogModeOptions& options, LayoutTree* tree, LayoutNode* line);
void MergeTouchingLetterPairs(LayoutTree* tree, LayoutNode* line, int32_t rotation, int32_t flow);

}  // namespace engine
