#pragma once

// The scan-eye process's line: the first line of a component tree read into
// a character list of 16-bit units. CJK lines of undecided flow are read both
// upright and turned by a quarter turn, and the reading whose characters the
// recogniser is surer of is kept.

#include <cstdint>

#include "api/line/line_driver.h"
#include "api/mode_mask.h"
#include "base/cc_node_tree.h"

namespace engine {

// Direction byte, in: high nibble 0x10 right hand, 0x20 left hand; low
// nibble 1 vertical, 2 horizontal, 3 undecided. Out: the character rotation
// of the reading (0, 1 or 3), or for non-CJK codes 2 kept as 2, else 0.
constexpr uint16_t kScanListEnd = 0xFFFF;
constexpr int32_t kScanLineRecords = 500;

// 1 when the code's glyph reads alike in more than one quarter turn.
int IsRotationNeutralCode(int16_t language, uint16_t code);

// The mean first distance of the line's characters that count (a candidate
// and a first code that is not rotation-neutral), or -1 when none counts.
int32_t MeanCandidateDistance(int16_t language, const LayoutNode* line, int32_t* count);

// 0 or 1 when records were written, else the driver's negative status.
int RecogScanLine(LayoutTree* tree, LayoutNode* line, uint32_t modeMask, CharCandidate* records, int32_t capacity,
                  uint8_t* direction, BITMAPPTR image);

// The list: per character left, top, right, bottom, count and the codes,
// then 0xFFFF. -2 resources not loadable, -3 no line, -1 no memory, else
// RecogScanLine's status (the list written when it is not negative).
int RecogCCTreeLines(BITMAPPTR* image, CCNodeTree* tree, const OcrParams& params, uint8_t* direction, uint16_t unused,
                     uint16_t* list, int32_t capacity);

}  // namespace engine
