#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_classifier.h"
#include "modules/cjk/cjk_line_segment.h"

// The working record of one Japanese text line (Shift-JIS codes, code word
// with the lead byte in the low byte), built by the line recogniser for one
// call and handed to every stage and rule.
namespace engine::japanese {

// A line holds 1 to 299 boxes; ClassifyBoxShapes stops counting at 300.
using cjk::BoxSize;
using cjk::kBoxCountCap;
using cjk::kMaxLineBoxes;
// Typical and second value of a size; second 0 when the line holds one
// group.
using cjk::SizeStat;

// Scores the character image of a run of boxes against a zero-ended list of
// codes only, in place of the module's classifier (tests script it).
class CodeListScorer {
public:
    virtual ~CodeListScorer() = default;
    // The classifier's status (0 read).
    virtual int ScoreForCodes(const cjk::CharImage& image, const uint16_t* codes, int firstBox, int lastBox,
                              CandidateList* out) = 0;
};

struct JapaneseLineState {
    // Per box, in box order (ClassifyBoxShapes).
    std::array<BoxSize, kBoxCountCap> boxSizes{};
    std::array<int16_t, kBoxCountCap + 4> boxGaps{};     // left of the next box - right of this one - 1
    std::array<uint16_t, kBoxCountCap + 4> boxShapes{};  // shape class and one neighbour-relation bit
    SizeStat widthStat, heightStat, gapStat;
    int16_t boxCount = 0;

    cjk::HypothesisStore hyp;          // every candidate character of the line, with its states
    std::vector<uint16_t> searchPath;  // boxCount slots: the segmentation search's hypotheses
    std::vector<uint16_t> charPath;    // boxCount slots: the line's characters in box order
    int16_t searchPathLength = 0;
    uint16_t charCount = 0;

    float charSize = 0.0f;      // the pitch of the chosen segmentation
    int16_t labelCharSize = 0;  // largest side of the double-byte characters before the first ':'
    int16_t colonBox = -1;      // first box of the first ':' on the search path; -1 none
    int16_t digitHeight = 0, digitWidth = 0;
    int16_t kanjiHeight = 0, kanjiWidth = 0;
    int16_t kanaHeight = 0, kanaWidth = 0;
    int16_t latinHeight = 0, latinWidth = 0;
    int16_t numeralPitch = 0;  // width of the numerals of a sideways numeral run; 0 none

    BITMAPPTR lineImage{};
    LayoutTree* tree = nullptr;
    LayoutNode* lineNode = nullptr;
    int32_t rotation = 0;  // character rotation, quarter turns 0..3
    int32_t flow = 0;      // 1 vertical
    uint16_t classFlags = 0xD0;
    uint8_t imageOption = 0;
    uint8_t variant = 0;       // the script-variant option
    uint8_t sidewaysLine = 0;  // rotation 1 or 3 on a horizontal line

    // Read the hypotheses in place of the module's classifier and context
    // file when set (tests script the readings); null in use.
    cjk::SegmentClassifier* classifier = nullptr;
    CodeListScorer* codeListScorer = nullptr;

    // Sizes searchPath and charPath to boxCount zeroed entries and creates
    // the hypothesis store, then copies each single box's box and value from
    // `boxes` and `values` (boxCount entries each; either may be null).
    // kStatusOk or kStatusBadArgument (bad count, no memory).
    int PrepareHypotheses(const BoxRect* boxes, const int16_t* values);
};

}  // namespace engine::japanese
