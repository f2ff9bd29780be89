#pragma once

#include <cstdint>

#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/chinese/chinese_line_state.h"
#include "modules/cjk/cjk_line_segment.h"

// Segmentation of a Chinese text line: which neighbouring boxes of the line
// form one character. The boxes are measured and classified by shape, the
// line is divided greedily under one pitch (twice when it shows two sizes,
// the better division chosen by recognition), every character is read with
// its left neighbour as context, and doubtful characters are divided again
// by a minimum-cost lattice over the recognition scores.
//
// Codes are engine codes (lead byte in the low byte) unless a comment says
// otherwise.
namespace engine::chinese {

// ---------------------------------------------------------------------------
// Box shapes and size statistics.

// Shape classes of a box (exactly one) and the class of a w x h box.
using cjk::BoxShapeClass;
using cjk::kShapeFlat32;
using cjk::kShapeFlat52;
using cjk::kShapeTall32;
using cjk::kShapeTall52;
using cjk::kShapeVeryFlat;
using cjk::kShapeVeryTall;
// Relation bits against the neighbour before (after: << 4). In vertical
// flow the box before is the next box.
constexpr uint16_t kRaisedBefore = 0x100;
constexpr uint16_t kMiddleBefore = 0x200;
constexpr uint16_t kLoweredBefore = 0x400;
constexpr uint16_t kRaisedAfter = 0x1000;
constexpr uint16_t kMiddleAfter = 0x2000;
constexpr uint16_t kLoweredAfter = 0x4000;

// Measures the line's child boxes in order: boxSizes (300 slots), boxGaps
// and boxShapes (one per box, 304 slots), and the three statistics. Returns
// the number of boxes; at 300 it stops and leaves the statistics unset.
int16_t ClassifyBoxShapes(const LayoutNode* lineNode, int32_t flow, BoxSize* boxSizes, int16_t* boxGaps,
                          uint16_t* boxShapes, SizeStat* widthStat, SizeStat* heightStat, SizeStat* gapStat);

// Kinds of SizeStatistics.
constexpr int kSizeWidths = 0;
constexpr int kSizeHeights = 1;
constexpr int kSizeGaps = 2;
// Typical and second value of n values (second 0 when they form one group);
// shapes are the shape words of the same boxes.
void SizeStatistics(const int16_t* values, const uint16_t* shapes, int n, float* typical, float* second, int kind);

// ---------------------------------------------------------------------------
// Segment recognition and scoring.

// Cuts the hypothesis's box from the line image (turned by the rotation),
// reads it with contextCode (0 none) as the preceding character (through
// state->classifier when one is set), and when
// scoreIt is set gives it the score: best distance plus the shape and code
// penalties. A failed cut leaves the candidate count 0 and the old score.
void RecognizeSegment(ChineseLineState* state, int hypothesis, int32_t size, uint16_t contextCode, bool scoreIt);
// The classifier's shape word for the hypothesis cut as cutBox.
uint16_t SegmentShapeWord(const ChineseLineState& state, int hypothesis, const BoxRect& cutBox, int32_t size);
// A mark ('-', '.', ',') at its hypothesis sits low, not raised against its
// full-size neighbour.
bool IsMarkNotRaised(const ChineseLineState& state, int hypothesis, int32_t size);
// The penalty RecognizeSegment adds to the best distance of a hypothesis
// read as `code` at `distance` from a w x h cut image.
int32_t SegmentPenalty(const ChineseLineState& state, int hypothesis, int32_t size, uint16_t code, int32_t distance,
                       int32_t width, int32_t height);
// The address and contact words that earn a bonus when read well.
bool IsAddressWord(uint16_t code, bool simplified);

// The hypothesis of the boxes of charPath entries first..last, recognised
// (forcedCode 0, then on the path: state 3) or given the forced code. -1
// when it would hold more than six boxes or the entries are out of range.
int16_t MergeCharacterEntries(ChineseLineState* state, int first, int last, uint16_t forcedCode);
// MergeCharacterEntries, and entries first..last become that one entry.
int16_t MergePathEntries(ChineseLineState* state, int first, int last, uint16_t forcedCode);
// Puts code at `position` of the list: a later copy is swapped there (only
// the codes move), a missing code is inserted there (the entries from there
// move back, the tenth falls off, the place keeps its auxiliary word and
// distance).
void InsertCandidateCode(CandidateList* list, uint16_t code, int position);
// A distance good enough to trust: below 2001.
bool IsGoodDistance(int32_t distance);

// ---------------------------------------------------------------------------
// Segmentation search and pitch choice.

// Box label bits of the search.
constexpr uint16_t kLabelGroupMask = 0x0FFF;
constexpr uint16_t kLabelJoinsNext = 0x2000;
constexpr uint16_t kLabelContinues = 0x4000;
constexpr uint16_t kLabelWideGap = 0x8000;

// The mark word of the line's group (1001 turned for vertical text, 1002
// scan-eye text), 0 without a group.
int32_t LineGroupMark(const ChineseLineState& state);
// Divides the line greedily under one pitch: pathOut (boxCount slots)
// receives the hypotheses in line order; each path hypothesis whose entry
// in hypStates was 0 gets its union box and state 1. The entries written.
int16_t SearchSegmentationPath(ChineseLineState* state, uint16_t* hypStates, uint16_t* pathOut, float width,
                               float height, float gap);
// The search under the typical sizes, compared with one under the second
// sizes when the line shows them: searchPath, searchPathLength, charSize.
// 1, or 0 when the second search had no memory (the first one stands).
int ChooseSegmentation(ChineseLineState* state);
// Reads the search path's characters with their left neighbours as
// context, notes the first colon, marks the path chosen and builds charPath.
void RecognizeSegmentationPath(ChineseLineState* state);

// ---------------------------------------------------------------------------
// The lattice and resegmentation of doubtful characters.

// Segment classes.
constexpr uint16_t kSegClassCjk = 0x100;
constexpr uint16_t kSegClassSingleByte = 0x200;
constexpr uint16_t kSegClassDigit = 0x400;
constexpr uint16_t kSegClassAlnum = 0x600;  // either single-byte class
uint16_t CodeSegmentClass(uint16_t code, bool simplified);
// Characters whose pieces stay one character; `national` is lead byte
// first (Big5 A44B for 八).
bool IsTwoPartCharacter(uint16_t national, bool simplified);
// A wide merge read as this code at width x height is kept.
bool IsKnownWideCharacter(uint16_t code, int32_t width, int32_t height, bool simplified);

// Divides boxes firstBox..lastBox into runs of one to six boxes with the
// smallest total of run cost (boxes x score, + boxes x 500 when the best
// code's class has a bit of classMask and is not one of the spared
// members). pathOut (lastBox - firstBox + 1 slots) receives the chosen
// hypotheses from the last to the first, countOut their number; each is
// recognised. The best total, or -1 (nothing changed) for a bad range or
// no memory.
int32_t ResegmentBoxRange(ChineseLineState* state, int32_t size, uint16_t* pathOut, int16_t* countOut, int firstBox,
                          int lastBox, uint16_t classMask);
// Walks charPath and divides again the boxes of characters whose reading
// or shape is doubtful (with their neighbours where a piece looks split
// off).
void ResegmentDoubtfulCharacters(ChineseLineState* state);
// The same walk (offered; no stage runs it) that raises charSize to any
// larger second width and leaves alone specks of at most 4 x 4 pixels lying
// more than 3 pixels from both neighbours.
void ResegmentDoubtfulCharactersPassingSpecks(ChineseLineState* state);

}  // namespace engine::chinese
