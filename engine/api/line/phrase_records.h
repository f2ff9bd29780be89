#pragma once

// The writers that recognise every line of a line tree and hand the results
// to the caller as phrase records or as a candidate list, with the boxes
// carried from the work image back into the caller's image.
//
// Phrase records (16-bit units): per record left, top, right, bottom, the
// text, 0, 0xFFFF; the list ends with 0xFFFE (an empty list is that unit
// alone). Candidate list: the lines' CharCandidate records, each line closed
// by a mark of count -1 holding the line's box; the last mark has count -2
// (an empty list is a first record of count -2).

#include <cstdint>

#include "api/line/line_driver.h"

namespace engine {

constexpr uint16_t kPhraseRecordSeparator = 0xFFFF;
constexpr uint16_t kPhraseListEnd = 0xFFFE;
constexpr uint16_t kCandidateLineEnd = static_cast<uint16_t>(-1);
constexpr uint16_t kCandidateListEnd = static_cast<uint16_t>(-2);

// The caller-image position of the work image's left column and top row,
// and whether the work image was made at twice the caller's scale.
struct WorkImagePlacement {
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t doubled = 0;  // > 0: doubled
};

// A work-image coordinate in the caller's image.
int32_t MapWorkX(const WorkImagePlacement& placement, int32_t x);
int32_t MapWorkY(const WorkImagePlacement& placement, int32_t y);

// The mode a line is recognised with: the orientation bits replaced by the
// portrait bit for a vertical line, the landscape bit otherwise.
uint32_t LineModeMask(uint32_t modeMask, const LayoutNode* line);

// Appends at `*at` the phrase record of one line's candidate records (ended
// by a record whose left is -1), advancing `*at`. False when the output is
// full: before the record (nothing written then) or after it.
bool AppendPhraseRecord(const WorkImagePlacement& placement, const CharCandidate* records, uint16_t* output,
                        int32_t capacity, int32_t* at);

// Appends at `*at` one line's candidate records (ended by a record whose
// left is -1), mapped into the caller's image, and the line's mark,
// advancing `*at`. False when the list is full (room for its end only).
bool AppendCandidateLine(const WorkImagePlacement& placement, const CharCandidate* records, CharCandidate* output,
                         int32_t capacity, int32_t* at);

// 0, or -1 without a tree or work memory (then the buffer is untouched when
// there is no tree). capacity in units, at least 1. `quality`, when given,
// adds the glyphs of every line read.
int WritePhraseRecords(const WorkImagePlacement& placement, LayoutTree* tree, uint32_t modeMask, uint16_t* output,
                       int32_t capacity, BITMAPPTR image, ReadingQuality* quality = nullptr);
// 0, -1 (no tree, no memory), -4 (no record written). capacity in records,
// at least 2.
int WriteCandidateList(const WorkImagePlacement& placement, LayoutTree* tree, uint32_t modeMask, CharCandidate* output,
                       int32_t capacity, BITMAPPTR image);

}  // namespace engine
