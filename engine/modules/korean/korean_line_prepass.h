#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_ink_profile.h"

// The Korean line recogniser's first step, on the layout's character nodes
// of a line before they are counted: a tall box is cut into bands at blank
// rows, the band that is the character's lowest part is chosen by its ink
// components and by the line's typical height and neighbours, the box's
// bottom is raised to it (ink of the line below, underlines and specks under
// the baseline fall away), and small specks under their neighbours'
// baseline are released. Lines whose image is over 150 rows high are left
// alone.
namespace engine::korean {

// Lines whose image has more rows than this are not prepared.
constexpr int kMaxPreparedLineRows = 150;
// Bands of one box.
constexpr int kMaxBoxBands = 5;

// One character node of the line with its bands (band 0 the lowest) and the
// lowest band it keeps.
struct BoxBandRecord {
    LayoutNode* node = nullptr;
    BoxRect box{};
    int16_t value = 0;
    cjk::ink::SegmentPiece bands[kMaxBoxBands]{};
    int16_t bandCount = 0;
    int16_t chosenBand = 0;
};

// Typical width and height of the line's character boxes. 1 when the boxes
// are wide (the mean width of the boxes above a quarter of the typical
// height exceeds 1.3 x the mean height of the boxes at least 11 high), else
// 0.
int MeasureLineBoxSizes(const LayoutNode* lineNode, uint16_t* typWidth, uint16_t* typHeight);

// The typical height of what the boxes keep, each cut at its chosen band.
void EstimateKeptHeight(const BoxBandRecord* records, int count, uint16_t* typHeight);

// Whether the box's ink is one stroke: 1 a thin straight stroke (3.5 x W <
// H), 2 a stroke bent at its foot (1.25 x W < H), 0 neither, -1 no memory.
int IsStrokeLike(const BITMAPPTR& image, const BoxRect& box);

// The pre-pass on the line's character nodes (boxes in the line image's
// node convention). Nothing when the image has more than 150 rows or the
// records cannot be had.
void PrepareLineBoxes(const BITMAPPTR* lineImage, LayoutTree* tree, LayoutNode* lineNode);

}  // namespace engine::korean
