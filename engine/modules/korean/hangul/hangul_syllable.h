#pragma once

// The Hangul syllable analyses: a recognised syllable's crop is turned into a
// byte image and ink profiles, and the vowel its image shows is read back from
// its horizontal bar (bottom vowels) or its vertical stems (right vowels), to
// be compared with the syllable's layout record.
//
// Rows keep the bitmap's storage order: row 0 is the first stored row, the
// bottom of the syllable in the engine's bottom-up images. "Above" and
// "upper" mean a larger row index, "left" a smaller column index.
//
// Names used elsewhere for the same services:
//   UnpackCharBitmap        = MakeSyllableImage
//   CountColumnInk          = ProjectSyllableColumns
//   ProfileRowInk           = ProjectSyllableRows
//   AnalyseVerticalVowel    = AnalyseHorizontalBar (layouts 22, 32, 43)
//   AnalyseHorizontalVowel  = AnalyseVerticalStem  (layouts 21, 33, 41)
//
// Every pixel, row-count and column-count read of the analyses goes through
// the checked accessors below: outside the image (or past an array) they give
// background / 0, so small or odd crops never read past their buffers.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/bitmap_record.h"

namespace engine::korean::hangul {

// One syllable's layout record in "kocr": byte 0 the layout type (21, 22, 31,
// 32, 33, 41, 42, 43), bytes 1..5 the component codes (docs/hangul-layout.md).
constexpr int kHangulLayoutRecordBytes = 6;
struct HangulLayoutRecord {
    uint8_t bytes[kHangulLayoutRecordBytes] = {};
    int Type() const { return bytes[0]; }
    int Code(int position) const { return position >= 0 && position < kHangulLayoutRecordBytes ? bytes[position] : 0; }
};

// The record of a Hangul class (0..2349) from "kocr"'s layout area (the
// recogniser's tables().hangulLayout); all zero for another class or no table.
HangulLayoutRecord HangulLayoutOf(const uint8_t* layoutTable, int32_t cls);

struct SyllableImage {
    int16_t width = 0;
    int16_t height = 0;
    int16_t resolution = 0;  // dots per inch
    // width x height bytes, 1 ink and 0 background; pixel (r, c) at r x width + c.
    std::unique_ptr<uint8_t[]> pixels;
};

// Makes the byte image of a 1-bit crop (bit 0 = ink). kStatusOk, or
// kStatusBadArgument when the crop has no pixels, a size outside 1..32767 or
// the buffer cannot be allocated (the record is then left untouched).
int MakeSyllableImage(SyllableImage* image, BITMAPPTR crop);

// A read-only view of the byte image with checked reads.
struct PixelView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    // 1 for an ink pixel, 0 for background or outside the image.
    int At(int row, int column) const {
        if (pixels == nullptr || row < 0 || row >= height || column < 0 || column >= width) return 0;
        return pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] == 1;
    }
};

// A checked view of a profile array: entries outside [0, size) read as 0,
// writes outside are dropped.
struct InkArray {
    uint16_t* values = nullptr;
    int size = 0;
    int At(int i) const { return values != nullptr && i >= 0 && i < size ? values[i] : 0; }
    void Set(int i, int v) {
        if (values != nullptr && i >= 0 && i < size) values[i] = static_cast<uint16_t>(v);
    }
};

// The three profile arrays of one syllable in one zeroed block of
// 2 x width + height values (columnInk, columnSpan, rowInk), with the maxima.
struct SyllableProfiles {
    std::vector<uint16_t> block;
    InkArray columnInk;
    InkArray columnSpan;
    InkArray rowInk;
    int32_t maxColumnInk = 0;
    int32_t maxColumnIndex = 0;
    int32_t maxRowInk = 0;
    int32_t splitRow = 0;
    // Allocates the zeroed block; kStatusBadArgument when it cannot.
    int Allocate(int width, int height);
};

// Values the analyses hand on to the component checks.
struct SyllableMeasures {
    int32_t barRows = 0;
    int32_t barTop = 0;
    int32_t barBottom = 0;
    int32_t lowerTop = 0;
    int32_t stemLeft = 0;
    int32_t stem2Left = 0;
    int32_t stemCount = 0;
};

// Column ink over rows [firstRow, endRow) for columns 0..count - 1 (row
// stride `stride`). With endRow <= 0 the entries keep their values. While
// *maxInk is not negative, a column whose count is at least *maxInk takes the
// maximum and *maxColumn (a later column wins ties); a negative *maxInk is
// left alone with *maxColumn.
void ProjectSyllableColumns(const PixelView& image, InkArray columnInk, int stride, int32_t* maxInk, int32_t* maxColumn,
                            int count, int firstRow, int endRow);

// Row ink over the first `columns` columns of rows 0..rows - 1, the running
// maximum and the split row chosen by `mode` (0..4; any other mode counts
// only). *maxInk and *splitRow are in/out.
void ProjectSyllableRows(const PixelView& image, InkArray rowInk, int stride, int rows, int32_t* maxInk,
                         int32_t* splitRow, int columns, int mode);

// The number of bytes equal to 1 (ink) in [first, end) of a byte row; 0 for
// an empty range or no row.
int CountInkBytes(const uint8_t* row, int first, int end);

// The split-row mode the verification uses for a record: 4 for type 32 with
// second code above 22, 1 for other type-32, 2 for type 22 with second code
// at most 22, 0 otherwise.
int SplitRowModeOf(const HangulLayoutRecord& record);

}  // namespace engine::korean::hangul
