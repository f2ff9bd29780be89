#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"

// The late stages of the Chinese line recogniser that work on the line's
// character nodes: the split of over-wide nodes into pieces at the character
// pitch, and word spaces between Latin words and numbers. (The write-back of
// the chosen characters and the stage wrappers are in chinese_line.h.)
namespace engine::chinese {

// Character types of the word-space step, written into each character
// node's attribute word.
constexpr uint32_t kSpacingBig5 = 0;
constexpr uint32_t kSpacingGb = 1;
constexpr uint32_t kSpacingDigit = 2;
constexpr uint32_t kSpacingPunctuation = 3;
constexpr uint32_t kSpacingLetter = 4;
constexpr uint32_t kSpacingOther = 5;

// Lines with this many character nodes or more get no word spaces.
constexpr int kMaxSpacedNodes = 129;
// The most pieces a node is split into.
constexpr int kMaxPitchPieces = 10;

uint32_t CharTypeForSpacing(uint16_t code, bool simplified);

// The gap before a character and whether it counts for the threshold (flag
// 0: a letter or digit after a character of type 2 or more).
struct SpaceGapRecord {
    uint16_t gap;
    uint8_t flag;
};
// The gap above which a space is inserted, from the records with flag 0.
int16_t SpaceGapThreshold(const SpaceGapRecord* records, int count, int longestRun);

// Labels the line's character nodes with their types and inserts space
// nodes (one candidate ' ', distance 1999) into wide gaps between letters
// and digits. 1 done (also when nothing was inserted), 0 when the line is
// missing or the node pool ran out (the spaces inserted so far stay).
int InsertWordSpacesInLine(LayoutTree* tree, LayoutNode* line, bool simplified);

// One piece of an over-wide box.
struct PitchPiece {
    BoxRect box;
    int16_t value;
};
// Cuts the box (node convention) into pieces of the character width: k =
// the number of widths to the nearest whole number, cuts at left + j x
// width / k. Each piece is trimmed to its ink in the line image (turned into
// the image's frame first for a vertical line, flow 1) and empty pieces are
// dropped. Returns the number of pieces, at most maxPieces.
int SplitBoxAtPitch(BoxRect box, int cjkWidth, const BITMAPPTR& image, int32_t flow, PitchPiece* piecesOut,
                    int maxPieces);
int MakePieces(BoxRect box, const int* cuts, int cutCount, const BITMAPPTR& image, int32_t flow, PitchPiece* piecesOut,
               int maxPieces);

// True when the node is to be split (upright lines only): higher than half
// the Chinese character height, at least 1.5 character widths wide and
// wider than tall.
bool IsOverWideNode(const BoxRect& box, int cjkWidth, int cjkHeight);

}  // namespace engine::chinese
