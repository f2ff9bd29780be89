#pragma once

// Right-angle rotation of one-bit CHDBitmap objects, of node boxes and of
// whole image records. Coordinates are stored-row coordinates (row 0 is the
// first stored row). Seen in the picture, 90 is a clockwise quarter turn and
// 270 counter-clockwise; a pixel (x, y) of a W x H image goes to:
//   90: (y, W - 1 - x)   180: (W - 1 - x, H - 1 - y)   270: (H - 1 - y, x)

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/hd_bitmap.h"
#include "base/layout_tree.h"

namespace engine {

class CRotateBase {
public:
    virtual ~CRotateBase() = default;
    virtual int TransformNodeBox(LayoutNode* node, int code) = 0;
    virtual CHDBitmap* CropRegion(BoxRect box, int16_t value, int orientation, CHDBitmap* target) = 0;
    virtual CHDBitmap* RotateBitmap(CHDBitmap* bitmap, int angle) = 0;
};

class CRotateImage : public CRotateBase {
public:
    // Works on a one-bit source that it does not own.
    explicit CRotateImage(CHDBitmap* source);

    // Maps the node's box in place (TransformBox; its value word is kept); 1.
    int TransformNodeBox(LayoutNode* node, int code) override;
    // Crops the box out of the source into the caller's empty `target`
    // (made with new) and turns it: 0 a copy, 1 by 90, 2 by 180, 3 by 270,
    // 4 rows reversed, 5 mirrored left to right then turned by 270, other
    // codes unturned. When turned, the target is consumed and a new object
    // returned. Null when the box leaves the source (the target stays the
    // caller's) or when a step fails (the target has then been deleted).
    CHDBitmap* CropRegion(BoxRect box, int16_t value, int orientation, CHDBitmap* target) override;
    // Turns a one-bit bitmap made with new by 0, 90, 180 or 270 into a new
    // object and deletes the argument. Null for other angles or when memory
    // runs out (the argument is then left as it was).
    CHDBitmap* RotateBitmap(CHDBitmap* bitmap, int angle) override;
    // Maps a box of the source in place for quarter-turn code 0-3 so that it
    // covers the same pixels of the turned image; 1.
    int TransformBox(BoxRect* box, int code) const;
    // Mode 1: rows reversed; mode 2: rows mirrored left to right. New object,
    // the argument deleted; null for other modes (argument untouched).
    CHDBitmap* MirrorBitmap(int mode, CHDBitmap* bitmap);
    // A new image of the source turned by any angle (clockwise as seen;
    // `reverse` turns the other way), large enough for the turned picture:
    // each pixel is the bilinear blend of the four source values around the
    // point it comes from, 255 outside the source. Null when memory runs out.
    static CHDBitmap* RotateByAngle(bool reverse, const CHDBitmap* source, double degrees);

private:
    CHDBitmap* m_source;
    int m_width = 0;
    int m_stride = 0;
    int m_height = 0;
    int m_bitCount = 0;
};

// Replaces each non-zero value by the length of the run of non-zero values
// ending there, and reports the start, end and length of the longest run that
// is followed by a zero (-1, -1, 0 when there is none; a run reaching the end
// of the array does not count). 0 for a null array, else 1.
int LongestRunBeforeZero(int32_t* values, int count, int* start, int* end, int* length);

// Turns a 1-, 8-, 24- or 32-bit record by 90, 180 or 270 (any other angle
// copies) into a new malloc'ed block in `destination`. 1, or 0 for a null or
// unsupported record or when memory runs out (nothing is then allocated).
int BitmapRotateOrtho(const BITMAPPTR* source, BITMAPPTR* destination, int angle);

}  // namespace engine
