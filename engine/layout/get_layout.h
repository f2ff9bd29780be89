#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"

namespace engine {

// The layout stage of document analysis: orders the groups of the page tree
// for reading. 0 or another non-negative value on success, -2 on failure.
int16_t GetLayout(LayoutTree* tree, int16_t language, BITMAPPTR image);

}  // namespace engine
