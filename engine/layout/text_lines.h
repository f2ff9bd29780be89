#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "layout/line_records.h"

// Text-line extraction: a 1-bit page becomes a page tree of one group of
// lines of characters, built in a caller's block, and one box per line.
namespace engine {

// One line box of the output, rows counted downward, edges inclusive.
struct LineBoxRecord {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(LineBoxRecord) == 16);

// Every engine caller passes an array of this many records.
constexpr int32_t kLineBoxCapacity = 512;
constexpr int32_t kPageTreeSizeQuery = static_cast<int32_t>(kPageTreeBlockSize);
// The general line finder's page tree is sized to the picture: room for
// kPageTreeFewestNodes nodes and one more for every kPixelsPerPageTreeNode
// pixels, at most kPageTreeNodeCount (reached from about 0.25 megapixels).
// A component the finder keeps (a contour of ten steps or more, apart from
// its neighbours) takes some 16 pixels, and reading a line puts about one
// node a glyph beside it; a tree that runs out ends its lines early, as the
// largest one does on a page of specks.
constexpr uint32_t kPageTreeFewestNodes = 1024;
constexpr int64_t kPixelsPerPageTreeNode = 16;
// Nodes of the page tree for a picture of width x height pixels.
uint32_t PageTreeNodeCapacity(int32_t width, int32_t height);
// The block the general line finder's size query answers for that picture.
int32_t PageTreeBlockBytes(int32_t width, int32_t height);
// The flow the general line finder works with (horizontal lines).
constexpr int32_t kLineFinderFlow = 16;
constexpr uint16_t kLanguageRightToLeft = 28;

int32_t GetLine_Skew(BITMAPPTR* image, void* tree, int32_t flow, int32_t* count, LineBoxRecord* boxes, int32_t max,
                     uint16_t language);
// As above with the rules `finding` names left out.
int32_t GetLine_SkewWith(BITMAPPTR* image, void* tree, int32_t flow, int32_t* count, LineBoxRecord* boxes, int32_t max,
                         uint16_t language, const LineFinding& finding);
int32_t FindTextLines(BITMAPPTR* image, void* tree, uint16_t language, int32_t* count, LineBoxRecord* boxes,
                      int32_t max, const LineFinding& finding = {});

// The CJK page layout is reached through this seam; until it is built it
// answers the block size to a size query and -1 otherwise.
using FindTextLinesCJKFn = int32_t (*)(BITMAPPTR* image, void* tree, int32_t flow, int32_t* count, LineBoxRecord* boxes,
                                       int32_t max);
int32_t FindTextLinesCJK(BITMAPPTR* image, void* tree, int32_t flow, int32_t* count, LineBoxRecord* boxes, int32_t max);
// Installs the seam; null restores the default. Returns the one it replaces.
FindTextLinesCJKFn SetFindTextLinesCJK(FindTextLinesCJKFn fn);

void InitLineWorkArea(LineWorkArea* work, const BITMAPPTR* image);
void NormalizeMonoPalette(BITMAPPTR* image);
uint8_t* UnpackBitsToBytes(LineWorkArea* work, const BITMAPPTR* image);
int32_t BuildTreeFromLines(LineWorkArea* work, const BITMAPPTR* image, void* tree, int32_t* count, LineBoxRecord* boxes,
                           int32_t max);
int32_t OrderLinesAndCopyBoxes(void* tree, int32_t flow, const int32_t* count, LineBoxRecord* boxes, int32_t height,
                               int32_t width, bool leftToRight);
int32_t VoteSparseLines(LineWorkArea* work);

}  // namespace engine
