#pragma once

// The output records of document analysis: one record per layout group and
// the overlap masks of the groups, read by the group-image operations and by
// document recognition.

#include <cstdint>

namespace engine {

// One layout group, y counted downward from the page's top row.
struct DaGroupRecord {
    int16_t vertical;  // 1 for vertical or undecided flow, else 0
    int16_t flowCode;  // 16 vertical, 0 horizontal
    int16_t reserved;
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;     // top <= bottom
    int16_t maskFirst;  // first mask of the group in DaResult::masks; -1 without a list
    int16_t maskEnd;    // one past its last mask; -1 without a list
    int16_t charSize;   // typical character size in pixels
};
static_assert(sizeof(DaGroupRecord) == 20);

// Mask types.
constexpr int16_t kMaskErase = 0;
constexpr int16_t kMaskKeep = 1;

// One overlap mask, relative to the group box's top-left corner, rows
// counted downward (top <= bottom).
struct GroupMaskRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    int16_t type;  // kMaskKeep keeps; any other value erases
};
static_assert(sizeof(GroupMaskRect) == 10);

struct DaResult {
    int16_t groupCount;
    DaGroupRecord* groups;
    GroupMaskRect* masks;  // null when the page has none
    // Per group, the mean thickness of its lines across the flow in pixels
    // (0 for a vertical or undecided group); null when not measured.
    int16_t* lineThickness = nullptr;
    // The components of lines too low for the line finder (type of a dozen
    // pixels and less) that no group covers: text this analysis leaves
    // unread.
    int32_t smallTypeLeft = 0;
};

}  // namespace engine
