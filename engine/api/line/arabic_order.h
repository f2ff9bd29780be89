#pragma once

// Character-node passes that turn an Arabic line read in visual order (left
// to right) into reading order: the line's children are reversed, paired
// brackets swap codes, and each run of Latin letters and numbers is
// reversed in place, so that after a final reversal of the whole line the
// right-to-left text reads from its first letter while every embedded Latin
// word or number still reads left to right. The passes change only the
// order (links) and the codes of the line's character nodes.

#include "base/layout_tree.h"

namespace engine {

// 0 when the line has no children, else 1 after reversing their order.
int ReverseLineChildren(LayoutNode* line);

// Reverses a run of siblings in place. The run reads last, ..., first in
// line order and lies between `before` (null at the line's start) and
// `after` (null at its end); afterwards the line reads before, first, ...,
// last, after. Nothing happens when first or last is null.
void ReverseNodeRun(LayoutNode* line, LayoutNode* first, LayoutNode* last, LayoutNode* before, LayoutNode* after);

// Swaps the codes of paired brackets: ( ), < >, [ ], { } and the guillemets
// (171, 187). 0 when the line has no children, else 1.
int MirrorBracketCodes(LayoutNode* line);

// The bracket code mirrored (the code itself when it has no pair).
uint16_t MirroredBracketCode(uint16_t code);

// Reverses in place every run of Latin letters and numbers (with the signs
// and separators that belong to them) of a line whose children stand in
// visual order; walked from the last child to the first. 0 when the line has
// no children, else 1.
int ReorderBidiRuns(LayoutNode* line);

// Replaces the characters of tree A's first line that each line of tree B's
// first group covers by copies of that line's characters. 1 done; 0 when a
// tree or A's first line (or its characters) is missing or a node cannot be
// inserted.
int SpliceSegmentReadings(LayoutTree* a, LayoutTree* b);

}  // namespace engine
