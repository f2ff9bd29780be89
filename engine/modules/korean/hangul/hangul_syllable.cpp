/*
 * Prepares a syllable crop for the layout analysis. MakeSyllableImage unpacks a one-bit bitmap
 * into one byte per pixel, with 1 for ink, and SyllableProfiles::Allocate provides zeroed arrays
 * that the two projection functions fill with ink counts per column and per row. While counting
 * rows, ProjectSyllableRows also tracks a split row under a mode that SplitRowModeOf derives from
 * the class's layout record. The counts rely on pixels being 0 or 1, since they are plain sums.
 */
#include "modules/korean/hangul/hangul_syllable.h"

#include <algorithm>
#include <new>

#include "base/engine_status.h"

namespace engine::korean::hangul {

namespace {
constexpr int32_t kHangulClasses = 2350;
}  // namespace

// Rows are copied in storage order whatever the sign of the height, so a bottom-up bitmap has its
// bottom row as row 0. The image is written after every check and the allocation have succeeded,
// so a failure leaves it untouched. A failed allocation is reported as a bad argument too.
int MakeSyllableImage(SyllableImage* image, BITMAPPTR crop) {
    if (image == nullptr || crop.header == nullptr || crop.bits == nullptr || crop.header->biBitCount != 1) {
        return kStatusBadArgument;
    }
    const int32_t rawWidth = crop.header->biWidth;
    const int32_t rawHeight = crop.header->biHeight < 0 ? -crop.header->biHeight : crop.header->biHeight;
    if (rawWidth <= 0 || rawHeight <= 0 || rawWidth > INT16_MAX || rawHeight > INT16_MAX) return kStatusBadArgument;
    const int width = rawWidth;
    const int height = rawHeight;
    // Bitmap rows are padded to four bytes: a width of 33 takes 8.
    const size_t stride = static_cast<size_t>((width + 31) / 32) * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[static_cast<size_t>(width) * height]());
    if (pixels == nullptr) return kStatusBadArgument;
    const int fullBytes = width / 8;
    const int rest = width % 8;
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = crop.bits + static_cast<size_t>(r) * stride;
        uint8_t* out = pixels.get() + static_cast<size_t>(r) * width;
        for (int b = 0; b < fullBytes; ++b) {
            // A cleared bit is ink and the highest bit is the leftmost pixel, so 0x7F yields one
            // ink pixel followed by seven background ones.
            for (int k = 0; k < 8; ++k) out[b * 8 + k] = (row[b] & (0x80 >> k)) == 0 ? 1 : 0;
        }
        // With a width divisible by 8 this loop does not run, which avoids reading a byte past the
        // row's pixels.
        for (int k = 0; k < rest; ++k) out[fullBytes * 8 + k] = (row[fullBytes] & (0x80 >> k)) == 0 ? 1 : 0;
    }
    image->width = static_cast<int16_t>(width);
    image->height = static_cast<int16_t>(height);
    // Converts pixels per metre to dots per inch, truncating: 11811 becomes 299. The 64-bit
    // product cannot overflow.
    image->resolution = static_cast<int16_t>(static_cast<int64_t>(crop.header->biXPelsPerMeter) * 254 / 10000);
    image->pixels = std::move(pixels);
    return kStatusOk;
}

int SyllableProfiles::Allocate(int width, int height) {
    if (width <= 0 || height <= 0) return kStatusBadArgument;
    // One block holds all three arrays: for 30 by 40 pixels columnInk starts at 0, columnSpan at
    // 30 and rowInk at 60, 100 entries in all.
    const size_t total = 2 * static_cast<size_t>(width) + static_cast<size_t>(height);
    if (total > block.max_size()) return kStatusBadArgument;
    std::vector<uint16_t> fresh;
    // The engine converts allocation failure to a status at this boundary.
    try {
        fresh.assign(total, 0);
    } catch (const std::bad_alloc&) {
        return kStatusBadArgument;
    }
    // Swapped in after the allocation succeeded, so on failure the old block and the arrays
    // pointing into it stay valid. On success, earlier copies of those arrays dangle.
    block.swap(fresh);
    columnInk = {block.data(), width};
    columnSpan = {block.data() + width, width};
    rowInk = {block.data() + 2 * static_cast<size_t>(width), height};
    maxColumnInk = maxColumnIndex = maxRowInk = splitRow = 0;
    return kStatusOk;
}

int CountInkBytes(const uint8_t* row, int first, int end) {
    if (row == nullptr) return 0;
    int count = 0;
    // A negative start is clipped, but end is not, so the caller must keep it within the row.
    for (int i = std::max(first, 0); i < end; ++i) count += row[i] == 1;
    return count;
}

void ProjectSyllableColumns(const PixelView& image, InkArray columnInk, int /*stride: the image width*/,
                            int32_t* maxInk, int32_t* maxColumn, int count, int firstRow, int endRow) {
    for (int i = 0; i < count; ++i) {
        // With endRow at 0 or below the existing counts are kept and just searched for their peak.
        if (endRow > 0) {
            int n = 0;
            for (int r = firstRow; r < endRow; ++r) n += image.At(r, i);
            columnInk.Set(i, n);
        }
        // A negative *maxInk disables the search. Ties move to the later column: counts 5, 9, 9
        // from a start of 0 give column 2.
        if (*maxInk >= 0 && columnInk.At(i) >= *maxInk) {
            *maxInk = columnInk.At(i);
            *maxColumn = i;
        }
    }
}

void ProjectSyllableRows(const PixelView& image, InkArray rowInk, int /*stride: the image width*/, int rows,
                         int32_t* maxInk, int32_t* splitRow, int columns, int mode) {
    const double W = image.width;
    const double N = rows;
    const int tenth = image.width / 10;
    bool searching = true;
    for (int i = 0; i < rows; ++i) {
        int c = 0;
        for (int x = 0; x < columns; ++x) c += image.At(i, x);
        rowInk.Set(i, c);
        // M is the maximum before this row, so d >= 0 means the row equals or beats all earlier
        // ones and the caller's starting value.
        const int M = *maxInk;
        const int d = c - M;
        const int S = *splitRow;
        if (searching) {
            switch (mode) {
                case 0:
                    if (d >= 0 && i < 0.75 * N) {
                        *splitRow = i;
                    } else if (c == 0 && W < 20 && N > 1.7 * W && M > 0.85 * W) {
                        searching = false;
                    }
                    break;
                case 1:
                    // The i - S == 1 case lets a thick bar carry the split row on through adjacent
                    // rows even past 0.4 of the height.
                    if (d >= 0 && (S < 0.4 * N || i - S == 1 || M < 0.8 * W || c == image.width) && i < 0.65 * N) {
                        *splitRow = i;
                    } else if (M != image.width && M > 0.85 * W && d >= -2 && S < 0.5 * N && i < 0.6 * N) {
                        *splitRow = i;
                    } else if (d >= tenth) {
                        *splitRow = i;
                    } else if (M >= 0.95 * W && c < 0.75 * W && S > 0.45 * N) {
                        searching = false;
                    }
                    break;
                case 2:
                    if (d > 0 && i < 0.3 * N) *splitRow = i;
                    break;
                case 3:
                    if (d >= 0) *splitRow = i;
                    break;
                case 4:
                    if (d >= 0 && (S < 0.45 * N || i - S == 1 || M < 0.8 * W || c == image.width) && i < 0.65 * N) {
                        *splitRow = i;
                    } else if (((W > 50 && d == -1) || M != image.width) && M > 0.85 * W && d >= -2 && S < 0.45 * N &&
                               i < 0.65 * N) {
                        *splitRow = i;
                    } else if (d > tenth) {
                        *splitRow = i;
                    } else if (M == image.width && c == 0 && i > 0.5 * N) {
                        searching = false;
                    }
                    break;
                default: break;
            }
        }
        // Counting continues after the search has ended, so rowInk and the maximum cover all rows.
        if (c > *maxInk) *maxInk = c;
    }
}

HangulLayoutRecord HangulLayoutOf(const uint8_t* layoutTable, int32_t cls) {
    HangulLayoutRecord record;
    // A missing table or a class outside 0 to 2349 gives the default record instead of a read out
    // of bounds.
    if (layoutTable == nullptr || cls < 0 || cls >= kHangulClasses) return record;
    for (int i = 0; i < kHangulLayoutRecordBytes; ++i) {
        record.bytes[i] = layoutTable[static_cast<size_t>(cls) * kHangulLayoutRecordBytes + i];
    }
    return record;
}

// Type 22 with c2 above 22 falls through to mode 0, as do the remaining types. Mode 3 is not
// chosen here.
int SplitRowModeOf(const HangulLayoutRecord& record) {
    const int type = record.Type();
    const int c2 = record.Code(2);
    if (type == 32) return c2 > 22 ? 4 : 1;
    if (type == 22 && c2 <= 22) return 2;
    return 0;
}

}  // namespace engine::korean::hangul
