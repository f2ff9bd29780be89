#pragma once

// The phrase calls of the engine's function interface: the word (or, for
// Chinese, Japanese, Korean and Thai, the phrase) under a point, the text
// between two points, every line of a rectangle as phrase records, and every
// line of a rectangle as candidate lists.
//
// Every call takes the caller's picture as a bare pixel buffer (width,
// height, bits per pixel, bottom-up rows padded to 32 bits), makes a 1-bit
// work image of its own, finds the text lines, opens the language resources
// for the call and closes them again on every path. Results go into the
// caller's buffer: phrase records in 16-bit units, or CharCandidate records
// (api/line/phrase_records.h). Boxes come back in pixels of the caller's
// picture, y counted from its top line.

#include <cstdint>

#include "api/line/line_driver.h"
#include "base/bitmap_record.h"
#include "base/image/binarize.h"

namespace engine {

// The second x of the point calls: -2 asks for the loose line choice and
// the loose word pick; a value >= x asks for the columns x to x2 of the
// chosen line; any other value for the word under the point.
constexpr int16_t kLoosePick = -2;

// The word or phrase under (x, y) of the caller's picture. `doubling` > 0
// reads a picture deeper than 1 bit at twice its size. `wordRect` (left,
// top, right, bottom; may be null) receives the picked word's box. Returns
// the chosen line's height in work-image rows (twice the caller's when
// doubled), or -1 (no output, no memory, a point that does not fit the
// doubled work image), -2 (language not loadable), -3 (no line at the
// point), -4 (nothing at the point), or the failure status of binarisation
// or line finding. The output is touched only from the phrase step on.
int32_t OcrRecogPhraseAtPoint(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int16_t x,
                              int16_t x2, int16_t y, int32_t doubling, uint32_t modeMask, uint16_t* output,
                              int32_t capacity, int32_t* wordRect);

// The rows of a picture still being decoded (a PNG file read a row at a
// time): ready(context, lastRow) makes rows 0 to lastRow of the picture,
// counted from the top, hold their pixels, and answers false when they cannot
// be had (a damaged file). A point call reads a window around the point and
// asks for the rows down to the window's bottom before it reads it, so a word
// near the top of a screenshot never waits for the rest to be decoded.
struct PictureRows {
    bool (*ready)(void* context, int32_t lastRow) = nullptr;
    void* context = nullptr;
};

// As OcrRecogPhraseAtPoint with the work scale chosen by ProbeLineScale;
// `doubling` is not read, and the fixed-frame input kind gets no window
// analysis and no quarter turn. With `rows`, only the rows it has made ready
// are read; kStatusFailed when it cannot make them ready.
int32_t RecogPhraseAtPointAutoScale(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int16_t x,
                                    int16_t x2, int16_t y, int32_t doubling, uint32_t modeMask, uint16_t* output,
                                    int32_t capacity, int32_t* wordRect, const PictureRows* rows = nullptr);

// ProbeLineScale (api/phrase/image_preparation.h), except that line finding
// that fails at scale 1 gives -3 instead of 1.
int32_t ProbeLineScaleNoRetry(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect,
                              uint32_t modeMask, BITMAPPTR* image, uint8_t** tree);

// Finds the lines of a work image into a new line-tree block (malloc'd, the
// caller frees it) with the language and flow code of the mask. 0, -1 (no
// work size, no memory), -6 (the caller's cancel request stopped the size
// query) or line finding's own negative status; *tree is null on failure.
int32_t FindPhraseLines(BITMAPPTR* image, uint32_t modeMask, uint8_t** tree);

// The text a drag from (x1, y1) to (x2, y2) covers, one record per line: the
// first line from the word at the start, the last up to the word at the end,
// the lines between whole; the points may be given in either order.
// `doubling` is not read: the call chooses its scale. 0 (also with an empty
// list), or -1, -2, -3 (an end point with no line near it) or the failure
// status of binarisation or line finding.
int32_t OcrRecogPhraseBetweenPoints(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int16_t x1,
                                    int16_t y1, int16_t x2, int16_t y2, int32_t doubling, uint32_t modeMask,
                                    uint16_t* output, int32_t capacity);

// Every text line of `rect` (y from the top, inclusive) as one phrase record,
// in line-tree order. The work scale is ProbeLineScale's: thin lines, and
// lines that cannot be found at scale 1, are read doubled. 0 (also when no
// line was read), -1, -2, -3 (line finding failed on the work image), or the
// probe's failure status.
int32_t OcrRecogPhraseImage(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, BinClipRect rect,
                            int32_t doubling, uint32_t modeMask, uint16_t* output, int32_t capacity);

// Every text line of `rect` as CharCandidate records, each line closed by a
// mark of count -1, the last mark of count -2; capacity in records. 0, -4
// when no line gave a record, or -1, -2, -3 as OcrRecogPhraseImage.
int32_t RecogRegionCandidates(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, BinClipRect rect,
                              int32_t doubling, uint32_t modeMask, CharCandidate* output, int32_t capacity);

// RecogRegionCandidates, then for Chinese and Japanese (codes 1-3) space
// records put into the wide gaps of each line, never beyond `capacity`.
// Returns the status of RecogRegionCandidates.
int32_t RecogRegionCandidatesWithSpaces(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                                        BinClipRect rect, int32_t doubling, uint32_t modeMask, CharCandidate* output,
                                        int32_t capacity);

}  // namespace engine
