#pragma once

// A caller's list of line and character boxes (16-bit units, rows counted
// down from the image's top row) as a component tree, and the clean-up of
// its lines before they are regrouped.
//
// List: per line its box (left, top, right, bottom), its characters as
// five units each (left, top, right, bottom, code), then 0xFFFF; 0xFFFE ends
// the list (also straight after a line's last character).

#include <cstdint>

#include "base/cc_node_tree.h"

namespace engine {

constexpr uint16_t kBoxListLineEnd = 0xFFFF;
constexpr uint16_t kBoxListEnd = 0xFFFE;
// No list is read past this many units: more would need more nodes than a
// tree holds.
constexpr uint32_t kBoxListMaxUnits = 5 * kCCNodeTreeCapacity + 1;

enum class BoxListParse {
    Ok,
    Empty,   // the list starts with its end
    NoNode,  // the pool ran out, or the list runs past its bound unended
};

// Builds one group of lines and characters under an empty tree. Boxes are
// clipped to the image (width x height) and turned to the node convention
// (y' = height - 1 - y, at least 0), edges given the wrong way round put in
// order; a tab code is kept as a space; each
// character has one candidate, its code.
BoxListParse ParseBoxList(CCNodeTree* tree, const uint16_t* list, int32_t width, int32_t height);

// In each line of the first group, the first character that steps back left
// of its predecessor starts a new line after it. 0, or kStatusBadArgument (-1) when no
// node is left for a new line.
int SplitLinesAtBackstep(CCNodeTree* tree);
// A line inside another that shares a character with it (same code, boxes
// overlapping by more than half the smaller) goes.
void DropDuplicateLines(CCNodeTree* tree);
// A space after a space is merged into it.
void MergeRepeatedSpaces(CCNodeTree* tree);
// Characters given as all zeros go; a line of two or more characters of
// which nine tenths or more are flat boxes on the first or last image row
// goes.
void DropEdgeLines(CCNodeTree* tree, int32_t height);

}  // namespace engine
