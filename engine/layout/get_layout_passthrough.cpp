#include "layout/get_layout.h"

namespace engine {

// Leaves the tree as grouping left it until the layout stage is built.
int16_t GetLayout(LayoutTree* tree, int16_t, BITMAPPTR) {
    return tree == nullptr ? -2 : 0;
}

}  // namespace engine
