#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/common/char_node_store.h"
#include "modules/common/line_stage_support.h"

// Pixel tools of the glyph repairs: projection profiles of a glyph bitmap,
// the columns where a touching glyph may be cut, slant correction, and the
// bitmaps of glyph pieces and of united glyphs.
//
// Glyph bitmaps are the nodes' format: one byte a pixel, 0 ink, any other
// value paper, width bytes a row, row 0 the box's bottom row.
namespace engine::modules {

// Per column: paper rows above the highest ink pixel (the height when the
// column has no ink).
void TopMarginProfile(const uint8_t* bitmap, int width, int height, uint16_t* out);
// Per column: the index of the lowest ink row (the height without ink).
void BottomMarginProfile(const uint8_t* bitmap, int width, int height, uint16_t* out);
// Add each row's / column's number of ink pixels to what `inout` holds.
void RowInkCounts(const uint8_t* bitmap, int width, int height, uint16_t* inout);
void ColumnInkCounts(const uint8_t* bitmap, int width, int height, uint16_t* inout);
// Per row / column: the extent of its ink (last - first + 1), 0 without ink.
void RowInkSpans(const uint8_t* bitmap, int width, int height, uint16_t* out);
void ColumnInkSpans(const uint8_t* bitmap, int width, int height, uint16_t* out);

constexpr int kMaxCutColumns = 100;
// Columns (0 = the node's left column, ascending) where the node's glyph may
// be cut; the number found, 0-100. `wide` narrows the margins kept free at
// the glyph's ends.
int FindCutColumns(uint16_t* cuts, const CharNode* node, int widthEstimate, const uint16_t* inkCounts,
                   const uint16_t* inkSpans, bool wide);
// Shears a glyph leaning right upright (15 degrees) and trims its empty
// columns; the box keeps its left edge. False when memory ran out; the node
// then keeps a bitmap that matches its box.
bool DeslantGlyph(CharNode* node);

// The distance between the centres of the first and the last upright stem
// of a glyph: runs of columns inked over two thirds of its height or more.
// 0 with fewer than two stems (a slanted or broken glyph).
int StemPitch(const uint8_t* bitmap, int width, int height);

// The widest extent of ink across one row of a glyph's upper half (rows
// from height / 2 up): the stem of an "l" or an "L" whose tail or foot
// reaches out below. 0 when the upper half holds no ink.
int UpperHalfStemWidth(const uint8_t* bitmap, int width, int height);

// The band of a line's small letters without ascenders or descenders: the
// median top and foot (rows counted upward) of its glyphs read as one of
// `letters`. False with fewer than three of them or an empty band.
bool SmallLetterBand(const CharNode* line, const char* letters, int* top, int* foot);

// Ink pixels of a node bitmap.
int32_t CountInk(const uint8_t* bitmap, int width, int height);

// One 8-connected piece of a glyph's ink: its box (columns, rows from the
// bottom) and its pixels.
struct InkPiece {
    int left, right, bottom, top;
    int32_t pixels;
};

// The 8-connected pieces of a bitmap's ink (one byte a pixel, 0 ink) in its
// rows from `fromRow` up, in the order their first pixels come row by row;
// `label` (resized) receives each pixel's piece index, -1 for paper and the
// rows below `fromRow`.
std::vector<InkPiece> LabelInkPieces(const uint8_t* bitmap, int width, int height, int fromRow,
                                     std::vector<int32_t>* label);

// A stretch of paper the ink closes in: paper out of reach of the image's
// border through paper, 4-connected. Its box in the rows and columns of the
// mask it was found in (`top` the least row) and its pixels.
struct PaperHole {
    int top, left, right, bottom;
    int32_t pixels;
};

// The holes of a `width` x `height` mask (one byte a cell, row by row,
// nonzero for ink), in the order their first cells come.
std::vector<PaperHole> FindPaperHoles(const uint8_t* ink, int width, int height);

// The allocation of the bitmaps of glyph pieces and unions: malloc unless a
// test installs another; a null result is a shortage of memory.
using TrialBitmapAllocator = void* (*)(size_t bytes);
// Returns the allocator it replaces; null restores malloc.
TrialBitmapAllocator SetTrialBitmapAllocator(TrialBitmapAllocator allocator);

// Columns a..b of a glyph with its box: the piece's box has the columns'
// left and right and top and bottom shrunk to the piece's ink. Null when
// the columns hold no ink; a shortage of memory throws std::bad_alloc.
line_support::NodeBitmap CropBitmapColumns(const uint8_t* bitmap, const BoxRect& box, int a, int b, BoxRect* piece);
// The bitmap of the union of two boxes: a whole, then b's ink. A shortage
// of memory throws std::bad_alloc.
line_support::NodeBitmap UniteGlyphBitmaps(BoxRect* out, const BoxRect& a, const BoxRect& b, const uint8_t* bitmapA,
                                           const uint8_t* bitmapB);

}  // namespace engine::modules
