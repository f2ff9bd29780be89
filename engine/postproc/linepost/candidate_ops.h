#pragma once

#include <cstdint>

#include "base/layout_tree.h"

// Edits of a character node's candidate list shared by the line rules. The
// first code is the character the node stands for.
namespace engine {

// Exchanges codes i and j; distances and auxiliary words stay.
void SwapCandidates(LayoutNode* node, int i, int j);
// Brings `code` to position `index`: exchanged with its place when already
// listed, else inserted there (the list grows up to 10, the last code drops
// at 10). Only codes move; the second count word takes the new count.
void PlaceCandidateAt(LayoutNode* node, uint16_t code, int index);
// True when the code is among the first min(count, 5) codes.
bool IsAmongTopCandidates(const LayoutNode* node, uint16_t code);

}  // namespace engine
