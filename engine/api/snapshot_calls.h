#pragma once

// Snapshot and pen-camera pictures: photographs or camera frames of a page,
// possibly turned by a quarter or half turn against the text. Each call cuts
// a band or rectangle out of the picture, turns it upright, reads it with
// the phrase calls (api/phrase/phrase_calls.h) and moves the result boxes
// back into the coordinates of the upright picture (the whole picture turned
// by `angle`, clockwise, 0, 90, 180 or 270). Points and rectangles are given
// in the upright picture, x from the left, y from its top line; the one
// exception is a pen-camera frame with vertical text, whose point is given,
// and whose boxes come back, in the frame's own coordinates.
//
// The mode mask's input kind ((mask >> 20) & 7) tells pen-camera frames
// (kind & 3 = 1) from snapshots (kind & 3 = 2); 0x2000 marks vertical text
// and 0x400000 the direction of a pen frame's quarter turn. Pictures whose
// longer side is under 1,024 pixels are read doubled.
//
// Statuses: the phrase call's result (>= 0 success); -1 when the cut, the
// turn or a decode fails or no picture is held; -2 for a file that is
// neither .bmp nor .jpg or a .bmp that cannot be read; otherwise the phrase
// call's negative status. Boxes are moved back only on success.

#include <cstddef>
#include <cstdint>

#include "api/line/line_driver.h"
#include "base/bitmap_record.h"
#include "base/box_rect.h"

namespace engine {

// A band or rectangle of a picture: the crop box in the picture's own frame
// (node convention: rows counted from the bottom row in memory, top >=
// bottom), already clamped to the picture, and the caller's points moved
// into the upright cut.
struct SnapshotBand {
    BoxRect box;
    int32_t x1, y1;
    int32_t x2, y2;
};

// The band around a point: columns for vertical text, rows for horizontal
// text, a third of the picture across (at most 280 or 400 pixels).
SnapshotBand SnapshotBandAroundPoint(int32_t width, int32_t height, int16_t angle, int32_t x, int32_t y,
                                     uint32_t modeMask);
// The band that holds both points of a drag.
SnapshotBand SegmentBand(int32_t width, int32_t height, int16_t angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         uint32_t modeMask);
// The crop box of an upright rectangle (left, top, right, bottom), clamped.
BoxRect SnapshotRectToBox(int32_t width, int32_t height, int16_t angle, int32_t left, int32_t top, int32_t right,
                          int32_t bottom);

// The upright picture's position of a crop box's upright cut.
void SnapshotCutOrigin(int32_t width, int32_t height, int16_t angle, const BoxRect& box, int32_t* dx, int32_t* dy);
// Add the cut's origin to every phrase record (to the list end, within
// `capacity` units) and to every candidate record (to the list-end mark,
// within `capacity` records).
void ShiftPhraseRecords(int32_t width, int32_t height, const BoxRect& box, int16_t angle, uint16_t* out,
                        int32_t capacity);
void ShiftCandidateRecords(int32_t width, int32_t height, const BoxRect& box, int16_t angle, CharCandidate* out,
                           int32_t capacity);
// ShiftPhraseRecords and the word box, then, for a pen frame with vertical
// text, every box turned back into the frame's coordinates.
void MapSnapshotPhraseResults(int32_t width, int32_t height, const BoxRect& box, int16_t angle, uint32_t modeMask,
                              uint16_t* out, int32_t capacity, int32_t* wordBox);

// Core calls. `wordBox` (left, top, right, bottom; may be null) receives the
// picked word's box.
int32_t OcrRecogSnapshotPhrase(const BITMAPPTR* image, int16_t angle, int16_t x, int16_t y, int16_t x2,
                               uint32_t modeMask, uint16_t* out, int32_t outSize, int32_t* wordBox);
// candidateMode 1: `out` is an array of outSize CharCandidate records;
// otherwise outSize 16-bit units of phrase records.
int32_t OcrRecogSnapshot(const BITMAPPTR* image, int16_t angle, int32_t left, int32_t top, int32_t right,
                         int32_t bottom, uint32_t modeMask, void* out, int32_t outSize, int32_t candidateMode);
int32_t OcrRecogSnapshotSpan(const BITMAPPTR* image, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                             uint32_t modeMask, uint16_t* out, int32_t outSize);

// Wrappers. A reserved argument is accepted and not read. The file
// wrappers choose the reader by the file name's extension, in any letter
// case: "bmp" or "jpg" (a name without one is read as JPEG). JPEG pictures
// are decoded as 8-bit grey.
int32_t OcrRecogSnapshotPhraseFile(const char* path, int16_t angle, int16_t x, int16_t y, int16_t x2, int32_t reserved,
                                   uint32_t modeMask, uint16_t* out, int32_t outSize, int32_t* wordBox);
int32_t OcrRecogSnapshotPhraseJpegFileEx(const char* path, int16_t angle, int16_t x, int16_t y, int16_t x2,
                                         int32_t reserved, uint32_t modeMask, uint16_t* out, int32_t outSize,
                                         int32_t* wordBox);
int32_t OcrRecogSnapshotPhraseJpegFile(const char* path, int16_t angle, int16_t x, int16_t y, uint32_t modeMask,
                                       uint16_t* out, int32_t outSize);
int32_t OcrRecogSnapshotPhraseJpegMemoryEx(const uint8_t* bytes, size_t count, int16_t angle, int16_t x, int16_t y,
                                           int16_t x2, int32_t reserved, uint32_t modeMask, uint16_t* out,
                                           int32_t outSize, int32_t* wordBox);
int32_t OcrRecogSnapshotPhraseJpegMemory(const uint8_t* bytes, size_t count, int16_t angle, int16_t x, int16_t y,
                                         uint32_t modeMask, uint16_t* out, int32_t outSize);
// `rows`: height top-down rows of `width` grey bytes.
int32_t OcrRecogSnapshotPhraseGrey(const uint8_t* rows, int32_t width, int32_t height, int16_t angle, int16_t x,
                                   int16_t y, int16_t x2, int32_t reserved, uint32_t modeMask, uint16_t* out,
                                   int32_t outSize, int32_t* wordBox);
int32_t OcrRecogHeldSnapshotPhrase(int16_t angle, int16_t x, int16_t y, uint32_t modeMask, uint16_t* out,
                                   int32_t outSize);
// Candidate lists of a rectangle; x1 = -1 reads the whole picture. `out`
// reads as an empty list after any failure.
int32_t OcrRecogSnapshotFile(const char* path, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                             int32_t reserved, uint32_t modeMask, CharCandidate* out, int32_t outSize);
// Phrase records of a rectangle; `out` reads as an empty list after any
// failure.
int32_t OcrRecogSnapshotJpegFileRect(const char* path, int16_t angle, int32_t left, int32_t top, int32_t right,
                                     int32_t bottom, int32_t reserved, uint32_t modeMask, uint16_t* out,
                                     int32_t outSize);
int32_t OcrRecogSnapshotJpegFile(const char* path, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                 uint32_t modeMask, uint16_t* out, int32_t outSize);
int32_t OcrRecogSnapshotJpegMemory(const uint8_t* bytes, size_t count, int16_t angle, int16_t x1, int16_t y1,
                                   int16_t x2, int16_t y2, uint32_t modeMask, uint16_t* out, int32_t outSize);
int32_t OcrRecogSnapshotSpanJpegFileEx(const char* path, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                       int32_t reserved, uint32_t modeMask, uint16_t* out, int32_t outSize);
int32_t OcrRecogSnapshotSpanJpegFile(const char* path, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                     uint32_t modeMask, uint16_t* out, int32_t outSize);
int32_t OcrRecogSnapshotSpanJpegMemoryEx(const uint8_t* bytes, size_t count, int16_t angle, int16_t x1, int16_t y1,
                                         int16_t x2, int16_t y2, int32_t reserved, uint32_t modeMask, uint16_t* out,
                                         int32_t outSize);
int32_t OcrRecogSnapshotSpanJpegMemory(const uint8_t* bytes, size_t count, int16_t angle, int16_t x1, int16_t y1,
                                       int16_t x2, int16_t y2, uint32_t modeMask, uint16_t* out, int32_t outSize);

// The held picture: one process-wide slot, filled by a load, replaced by the
// next, emptied by ReleaseHeldSnapshot. 1 loaded, or -1 (the slot is then
// empty).
int32_t LoadHeldSnapshotFile(const char* path);
int32_t LoadHeldSnapshotJpegMemory(const uint8_t* bytes, size_t count);
void ReleaseHeldSnapshot();
// The held picture (null when the slot is empty), and whether it came from
// a .bmp file.
const BITMAPPTR* HeldSnapshot();
bool HeldSnapshotIsBmp();

// An 8-bit picture of grey rows (top-down, `width` bytes each) at 3,000 dpi,
// every value v made v - 16 (0 below 16); null for no rows, an empty size or
// no memory. Freed with BitmapFree.
BITMAPPTR* BitmapFromGreyRows(const uint8_t* rows, int32_t width, int32_t height);

}  // namespace engine
