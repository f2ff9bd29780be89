/*
 * The bodies are empty, so calling either pass has no effect at all.
 */
#include "api/line/line_post_stand_in.h"

namespace engine {

void PostProcessLine(const BITMAPPTR&, const RecogModeOptions&, LayoutTree*, LayoutNode*) {}

void MergeTouchingLetterPairs(LayoutTree*, LayoutNode*, int32_t, int32_t) {}

}  // namespace engine
