#pragma once

#include <cstdint>
#include <vector>

#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_line_segment.h"
#include "modules/japanese/japanese_line_state.h"

// Segmentation of a Japanese text line: which neighbouring boxes of the line
// form one character. The boxes are measured and classified by shape, the
// line is divided greedily under one pitch (twice when it shows two sizes,
// the better division chosen by recognition), every character is read with
// its left neighbour as context, and stretches of boxes are divided again by
// a minimum-cost lattice over the recognition scores.
//
// Codes are engine code words (Shift-JIS, lead byte in the low byte) unless
// a comment says otherwise; Sjis() turns a Shift-JIS value written lead byte
// first into one.
namespace engine::japanese {

constexpr uint16_t Sjis(uint16_t leadFirst) {
    return cjk::CodeOfNational(leadFirst);
}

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
// Relation bit against the neighbour (the previous box; the next box on a
// vertical line): at most one.
constexpr uint16_t kRaised = 0x100;
constexpr uint16_t kMiddle = 0x200;
constexpr uint16_t kLowered = 0x400;

// The relation bit of box b against its neighbour n (0 none).
uint16_t BoxRelationBit(const BoxRect& b, const BoxRect& n);

// Measures the line's child boxes in order: boxSizes (300 slots), boxGaps
// and boxShapes (one per box, 304 slots), and the three statistics. Returns
// the number of boxes; at 300 it stops and leaves the statistics unset.
int16_t ClassifyBoxShapes(const LayoutNode* lineNode, int32_t flow, BoxSize* boxSizes, int16_t* boxGaps,
                          uint16_t* boxShapes, SizeStat* widthStat, SizeStat* heightStat, SizeStat* gapStat);

// Typical and second value of n values (second 0 when they form one group).
// Values up to 5 count as small unless noSmallLimit is set (then up to 0).
void SizeStatistics(const int16_t* values, int n, float* typical, float* second, int noSmallLimit);

// Offered to the rules (node convention boxes).
bool BoxesOverlapVertically(const BoxRect& a, const BoxRect& b);
bool HeightRatioAtLeast3(const BoxRect& a, const BoxRect& b);
bool WidthRatioAtLeast3(const BoxRect& a, const BoxRect& b);

// ---------------------------------------------------------------------------
// Segment recognition and scoring.

// The classifier's shape word for a cut image of w x h pixels on a line of
// character size `size`.
uint16_t SegmentShapeWord(int32_t width, int32_t height, int32_t size);
// The score of a reading: best distance D of `code` on a w x h cut of
// hypothesis box `box`, plus the shape penalty, doubled past 2000.
int32_t SegmentScore(const JapaneseLineState& state, const BoxRect& box, uint16_t code, int32_t distance, int32_t width,
                     int32_t height);

// Cuts the hypothesis's box from the line image (turned by the rotation),
// reads it with contextCode (0 none) as the preceding character (through
// state->classifier when one is set) and, when scoreIt is set, gives it its
// score. A failed cut leaves the candidates and score as they were.
void RecognizeSegment(JapaneseLineState* state, int hypothesis, int32_t size, uint16_t contextCode, bool scoreIt);
// Puts code at `position` (0 or 1) of the list: a later copy moves there,
// the codes and distances between shifting back over it (the distance at
// `position` and the auxiliary words stay); a missing code is inserted there
// (codes, auxiliary words and distances from there move back, the tenth
// falls off, the place keeps its auxiliary word and distance).
void InsertCandidateCode(CandidateList* list, uint16_t code, int position);
// Reads the hypothesis's cut image against the zero-ended codes only; its
// candidate list becomes the result (no score). A failed cut leaves it.
void RescoreWithCodeList(JapaneseLineState* state, int hypothesis, const uint16_t* codes);
// A tall piece of at least half the character size that reads better as one
// of the numeral-like codes gets that code first (the score stays).
void CheckNumeralAlternative(JapaneseLineState* state, int hypothesis);
// The box and value of the run of boxes firstBox..lastBox into `out`
// (recognised hypothesis's, else spanned from the single boxes). 1, or 0 for
// a run outside the line or longer than six boxes (out untouched).
int SpanHypothesisBox(const JapaneseLineState& state, int firstBox, int lastBox, cjk::SegmentHypothesis* out);

// The fifteen numeral-like codes (一 二 三 四 五 六 七 八 九 0 o O ニ ハ 〇),
// zero-ended.
extern const uint16_t kNumeralLikeCodes[16];
bool IsNumeralLikeCode(uint16_t code);
// '0'-'9', 'I', 'O', 'l', 'o' or 〇.
bool IsDigitLikeCode(uint16_t code);
// False for the thin marks , - 1 I l ー 一.
bool IsNotThinMark(uint16_t code);

// ---------------------------------------------------------------------------
// Segmentation search, pitch choice and path recognition.

// Box flag bits of the search.
constexpr uint16_t kFlagGroupMask = 0x1FFF;
constexpr uint16_t kFlagNarrow = 0x2000;
constexpr uint16_t kFlagJoined = 0x4000;
constexpr uint16_t kFlagWideGap = 0x8000;

// Divides the line greedily under one pitch: path (boxCount slots) receives
// the hypotheses in line order; each path hypothesis whose entry in states
// was 0 gets its union box and state 1. The entries written.
int16_t SearchSegmentationPath(JapaneseLineState* state, uint16_t* states, uint16_t* path, float width, float height,
                               float gap);
// The search under the typical sizes, compared with one under the second
// sizes when the line shows them (ties go to the second): searchPath,
// searchPathLength, charSize. 1, or 0 when the second search had no memory
// (the first one stands).
int ChooseSegmentation(JapaneseLineState* state);
// Reads the search path's characters with their left neighbours as context,
// re-checks tall pieces of sideways lines against the numeral-like codes,
// notes the first colon, marks the path chosen and builds charPath.
void RecognizeSegmentationPath(JapaneseLineState* state);

// ---------------------------------------------------------------------------
// The lattice.

// Code types of a segment's best code.
constexpr uint16_t kTypeDoubleByte = 0x100;
constexpr uint16_t kTypeSingleByte = 0x200;
constexpr uint16_t kTypeDigit = 0x400;
uint16_t CodeTypeOf(uint16_t code);

// Divides boxes firstBox..lastBox into runs of one to six boxes with the
// smallest total of run cost (boxes x score, + boxes x 500 when the best
// code's type shares a bit with typeMask and has bit 0 clear). path
// (lastBox - firstBox + 1 slots) receives the chosen hypotheses from the
// last to the first, count their number; each is recognised. The best total,
// or -1 (nothing changed) for a bad range or no memory.
int32_t SegmentBoxRange(JapaneseLineState* state, int32_t size, uint16_t* path, int16_t* count, int firstBox,
                        int lastBox, uint16_t typeMask);
// The same lattice costing each run (width - size)^2 (30000 from 1.5 x size
// wide); nothing is recognised.
int32_t SegmentBoxRangeByWidth(JapaneseLineState* state, int32_t size, uint16_t* path, int16_t* count, int firstBox,
                               int lastBox);
// SegmentBoxRange over boxes first..last as new path entries in box order;
// false when it gave none or had no memory.
bool LatticeBoxEntries(JapaneseLineState* state, int first, int last, uint16_t typeMask,
                       std::vector<uint16_t>* entries);

}  // namespace engine::japanese
