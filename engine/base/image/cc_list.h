#pragma once

// The connected-component list: one pass over the rows of a one-bit image
// joins the runs of ink (bit 0) of each row with those of the row before and
// leaves every 8-connected component as one character node of a component
// tree: its bounding box (node convention, y = stored row) and, in the node's
// mark word, its number of ink pixels. All characters hang under one line
// under one group, in the order their components were first met.

#include <cstdint>

#include "base/cc_node_tree.h"
#include "base/hd_bitmap.h"
#include "base/image/image_pass_dims.h"

namespace engine {

class CCCBase {
public:
    CCCBase() = default;
    virtual ~CCCBase() = default;
    // The base builds nothing.
    virtual bool Build(CCNodeTree*) { return false; }
};

class CCCList : public CCCBase {
public:
    // Reads the image's dimensions; the image is not owned.
    explicit CCCList(CHDBitmap* image);
    // Scans the image into an empty, initialised tree. False when the run
    // buffer, the group or the line cannot be had (or the image is not one
    // bit or too large for node boxes). Components beyond the tree's capacity
    // are left out and the call still succeeds.
    bool Build(CCNodeTree* tree) override;

private:
    ImagePassDims m_dims;
};

}  // namespace engine
