#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_line_segment.h"

// The working record of one Korean text line, built by the line recogniser
// for one call and handed to every stage.
namespace engine::korean {

// A line holds 1 to 299 boxes; ClassifyBoxShapes stops counting at 300.
using cjk::BoxSize;
using cjk::kBoxCountCap;
using cjk::kMaxLineBoxes;
// Typical and second value of a size; second 0 when the values form one
// group.
using SizeStats = cjk::SizeStat;

struct KoreanLineContext {
    // Per box, in box order (ClassifyBoxShapes).
    std::array<BoxSize, kBoxCountCap> boxSizes{};
    std::array<int16_t, kBoxCountCap> boxGaps{};     // left of the next box - right of this one - 1
    std::array<uint16_t, kBoxCountCap> boxShapes{};  // shape class, + kShapeInsideNeighbour
    SizeStats widthStats, heightStats, gapStats;
    int16_t boxCount = 0;

    // Every candidate character of the line (6 x boxCount) with its state.
    cjk::HypothesisStore hypotheses;
    std::vector<uint16_t> pathIndexes;  // boxCount slots: the chosen search path
    std::vector<uint16_t> segments;     // boxCount slots: the committed characters in box order
    int16_t pathLength = 0;
    int16_t segmentCount = 0;

    float pitch = 0.0f;         // typical character size of the line
    int16_t colonLeadSize = 0;  // largest double-byte segment before the first colon; 0 none
    int16_t colonBox = -1;      // first box of the first ':' segment; -1 none
    int16_t digitHeight = 0, digitWidth = 0;
    int16_t hangulHeight = 0, hangulWidth = 0;
    int16_t letterHeight = 0, letterWidth = 0;

    BITMAPPTR lineImage{};
    LayoutTree* tree = nullptr;
    LayoutNode* lineNode = nullptr;
    int32_t rotation = 0;  // character rotation, quarter turns 0..3
    int32_t flow = 0;      // 1 vertical
    uint16_t classFlags = 0;
    uint8_t hanjaVariant = 0;

    // Reads the hypotheses in place of the Korean classifier and its
    // phrase-context file when set (tests script the readings); null in use.
    cjk::SegmentClassifier* classifier = nullptr;

    // Sizes pathIndexes and segments to boxCount zeroed slots, creates the
    // hypothesis store and gives the single-box hypotheses the boxes and
    // values of lineNode's children in sibling order; pathLength and
    // segmentCount 0. kStatusOk, or kStatusBadArgument for a count outside
    // 1..299, no line node or no memory (then nothing is held).
    int PrepareHypotheses();
    // Releases the hypothesis store and the two slot arrays.
    void ReleaseHypotheses();
};

}  // namespace engine::korean
