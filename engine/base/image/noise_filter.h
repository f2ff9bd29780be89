#pragma once

// Noise passes over a component tree: each walks groups, lines and
// characters, releases the characters that fail size and shape tests, then
// the lines and groups left empty.

#include <cstdint>

#include "base/bin_base.h"
#include "base/cc_node_tree.h"
#include "base/image/image_pass_dims.h"

namespace engine {

class CRemoveNoiseFilter : public CRemoveNoiseBase {
public:
    // Reads the dimensions of the image the tree was built from (not owned).
    explicit CRemoveNoiseFilter(CHDBitmap* image);

    // Window passes with windows growing by 2 from 2 x 2 until the tree has
    // no more live nodes than its growth step. 1.
    int Filter(CCNodeTree* tree) override;
    // Releases characters that fit the window, are thinner than 1:20, or are
    // larger than 300 both ways; then empty lines and groups. 1.
    int RemoveWindowNoise(CCNodeTree* tree, uint16_t windowWidth, uint16_t windowHeight);
    // Lines under 10 pixels either way go whole; characters under 2 or over
    // 300 wide or 256 high go. 1.
    int RemoveOutsizedChars(CCNodeTree* tree);
    // As RemoveOutsizedChars with limits from the image size; lines emptied
    // here stay. 1.
    int RemovePageSizedChars(CCNodeTree* tree);
    // Line clean-up: specks, long thin strokes, full-height borders.
    void RemoveLineNoise(CCNodeTree* tree);
    // Line clean-up that spares strokes at least as thick as the line's mean
    // character height.
    void RemoveStrokeNoise(CCNodeTree* tree);
    // Graded speck removal, then the line clean-up without the speck test.
    void RemoveSpeckNoise(CCNodeTree* tree);

private:
    enum class Core { Line, Stroke, NoSpeck };
    // Lines under 10 pixels either way go whole; characters for which
    // release (w, h) holds go; lines emptied so go too when asked.
    template <class Release>
    void RemoveBySize(CCNodeTree* tree, bool releaseEmptied, Release release);
    // Returns false when the line was released.
    bool CleanLine(CCNodeTree* tree, LayoutNode* line, Core core);
    void ReleaseEmptyGroup(CCNodeTree* tree, LayoutNode* group);

    ImagePassDims m_dims;
};

}  // namespace engine
