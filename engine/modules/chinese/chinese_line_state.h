#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_line_segment.h"

// The working record of one Chinese text line, built by the line recogniser
// for one call and handed to every stage.
namespace engine::chinese {

// A line holds 1 to 299 boxes; ClassifyBoxShapes stops counting at 300.
using cjk::BoxSize;
using cjk::kBoxCountCap;
using cjk::kMaxLineBoxes;
// Typical and second value of a size; second 0 when the line holds one
// group.
using cjk::SizeStat;

struct ChineseLineState {
    // Per box, in box order (ClassifyBoxShapes).
    std::array<BoxSize, kBoxCountCap> boxSizes{};
    std::array<int16_t, kBoxCountCap + 4> boxGaps{};     // left of the next box - right of this one - 1
    std::array<uint16_t, kBoxCountCap + 4> boxShapes{};  // shape class and neighbour-relation bits
    SizeStat widthStat, heightStat, gapStat;
    int16_t boxCount = 0;

    cjk::HypothesisStore hyp;          // every candidate character of the line, with its states
    std::vector<uint16_t> searchPath;  // boxCount slots: the segmentation search's hypotheses
    std::vector<uint16_t> charPath;    // boxCount slots: the line's characters in box order
    int16_t searchPathLength = 0;
    uint16_t charCount = 0;

    float charSize = 0.0f;      // the pitch of the chosen segmentation
    int16_t labelCharSize = 0;  // largest side of the Chinese characters before the first colon
    int16_t colonBox = -1;      // first box of the first colon on the path; -1 none
    int16_t digitHeight = 0, digitWidth = 0;
    int16_t cjkHeight = 0, cjkWidth = 0;
    int16_t letterHeight = 0, letterWidth = 0;

    BITMAPPTR lineImage{};
    LayoutTree* tree = nullptr;
    LayoutNode* lineNode = nullptr;
    int32_t rotation = 0;  // character rotation, quarter turns 0..3
    int32_t flow = 0;      // 1 vertical
    uint16_t classFlags = 0;
    uint8_t variantB = 0;
    uint8_t simplified = 0;  // GB set; 0 Big5
    uint8_t optionC = 0;
    uint8_t variantA = 0;

    // Reads the hypotheses in place of the module's classifier and context
    // files when set (tests script the readings); null in use.
    cjk::SegmentClassifier* classifier = nullptr;

    // Sizes searchPath and charPath to boxCount zeroed entries and creates
    // the hypothesis store, then copies each single box's box and value from
    // `boxes` (boxCount entries; may be null). kStatusOk or
    // kStatusBadArgument (bad count, no memory).
    int PrepareHypotheses(const BoxRect* boxes, const int16_t* values);
};

}  // namespace engine::chinese
