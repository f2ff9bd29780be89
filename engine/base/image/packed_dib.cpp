/*
 * Creates, copies and turns bitmaps whose header, palette and rows lie in one heap block. Creation
 * from pixels goes through DibCreate for packed blocks and BitmapCreate for records, then copies
 * the caller's rows in. The turning functions rest on RotateDib, which builds a new block; the
 * in-place forms free the old block only after that has succeeded. Since the header starts the
 * block, freeing the header pointer frees palette and rows as well.
 */
#include "base/image/packed_dib.h"

#include <cstdlib>
#include <cstring>

#include "base/data_file.h"
#include "base/rotate_image.h"

namespace engine {
namespace {

constexpr int32_t kPixelBufferDpi = 300;

bool PackedDepth(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Type 3 gives (3 - 1) * 90 = 180. Callers have already limited the type to 1 to 4, so the result
// is at most 270.
int16_t AngleOfType(uint32_t type) {
    return static_cast<int16_t>((type - 1) * 90);
}

}  // namespace

// The depth is not checked here, so a caller with a doubtful header asks PackedDibSize first, as
// RotatePackedDibInPlace does.
BITMAPPTR PackedDibView(PackedDib dib) {
    if (dib == nullptr) return {};
    return BitmapRecordInBlock(reinterpret_cast<uint8_t*>(dib), BitmapColours(dib->biBitCount));
}

// A 1-bit picture of 100 x 50 takes 40 header bytes, 2 palette entries of 4 bytes and 50 rows of
// 16 bytes, 848 in all. The result is 64 bits wide so that callers can compare it with INT32_MAX
// before narrowing it for the allocator.
uint64_t PackedDibSize(const tagBITMAPINFOHEADER* header) {
    if (header == nullptr || !PackedDepth(header->biBitCount)) return 0;
    return BitmapBlockSize(header->biWidth, header->biHeight, header->biBitCount);
}

int DibCreate(BITMAPPTR* out, int32_t width, int32_t height, int32_t bitCount, int32_t xRes, int32_t yRes) {
    if (out == nullptr) return 0;
    *out = {};
    const uint64_t size = PackedDepth(bitCount) ? BitmapBlockSize(width, height, bitCount) : 0;
    if (size == 0 || size > INT32_MAX) return 0;
    auto* block = static_cast<uint8_t*>(ZeroAlloc(0, static_cast<int32_t>(size)));
    if (block == nullptr) return 0;
    const uint32_t colours = BitmapColours(bitCount);
    const BITMAPPTR record = BitmapRecordInBlock(block, colours);
    BitmapWriteHeader(record.header, width, height, bitCount, xRes, yRes, colours);
    if (colours == 2) {
        // Entry 0 needs no write: the zero-filled block already makes it black.
        record.palette[1] = {255, 255, 255, 0};
    } else if (colours == 256) {
        for (uint32_t i = 0; i < 256; ++i) record.palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    // All bits set select the last palette entry, which is white at 1 and 8 bits, and give white
    // directly at 24 bits.
    std::memset(record.bits, 255, record.header->biSizeImage);
    *out = record;
    return 1;
}

// The caller's buffer must already have the stored layout, bottom-up rows padded to the stride,
// because biSizeImage bytes are copied in one piece. Bad sizes are refused by DibCreate before any
// pixel is read.
int PackedDibFromPixels(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, PackedDib* out,
                        int32_t flag) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (pixels == nullptr || flag != 0) return 0;
    BITMAPPTR record;
    if (!DibCreate(&record, width, height, bitCount, kPixelBufferDpi, kPixelBufferDpi)) return 0;
    std::memcpy(record.bits, pixels, record.header->biSizeImage);
    *out = record.header;
    return 1;
}

// The status is 0 on failure too, so only a null result tells that no block was made.
PackedDib DibFromPixels(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t,
                        int32_t* status) {
    if (status != nullptr) *status = 0;
    PackedDib dib = nullptr;
    PackedDibFromPixels(width, height, bitCount, pixels, &dib, 0);
    return dib;
}

int BitmapFromPixels(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, BITMAPPTR* out,
                     int32_t flag) {
    if (pixels == nullptr || flag != 0 || out == nullptr) return 0;
    if (!BitmapCreate(out, width, height, bitCount, kPixelBufferDpi, kPixelBufferDpi)) return 0;
    // The length is computed in 64 bits from the stride, so row padding is read from the caller's
    // buffer as well.
    std::memcpy(out->bits, pixels, BitmapStride(width, bitCount) * static_cast<uint64_t>(height));
    return 1;
}

int BitmapFromPixelsStatus(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t,
                           BITMAPPTR* out, int32_t* status) {
    if (status != nullptr) *status = 0;
    if (pixels == nullptr) return 0;
    return BitmapFromPixels(width, height, bitCount, pixels, out, 0);
}

int DibCopy(PackedDib* out, PackedDib source, int32_t flag) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (source == nullptr || flag != 0) return 0;
    const uint64_t size = PackedDibSize(source);
    if (size == 0 || size > INT32_MAX) return 0;
    void* block = ZeroAlloc(0, static_cast<int32_t>(size));
    if (block == nullptr) return 0;
    // The whole block is copied by its derived size. The image size is then written anew as what
    // remains after header and palette, for example 848 - 48 = 800, so a zero or stale value in
    // the source does not reach the copy.
    std::memcpy(block, source, size);
    *out = static_cast<PackedDib>(block);
    (*out)->biSizeImage = static_cast<uint32_t>(size - (kBitmapHeaderSize + 4ull * BitmapColours(source->biBitCount)));
    return 1;
}

PackedDib DibCopyFixSize(PackedDib source, int32_t, int32_t* status) {
    if (status != nullptr) *status = 0;
    if (source == nullptr || PackedDibSize(source) == 0) return nullptr;
    // This writes to the caller's own header, so the source must be writable and stays changed
    // even if the copy then fails.
    source->biSizeImage = static_cast<uint32_t>(BitmapStride(source->biWidth, source->biBitCount) * source->biHeight);
    PackedDib copy = nullptr;
    DibCopy(&copy, source, 0);
    return copy;
}

int RotateDib(const BITMAPPTR* source, BITMAPPTR* out, int16_t angle) {
    if (!BitmapRotateOrtho(source, out, angle)) return 0;
    if (out->header->biBitCount == 32 && (angle == 90 || angle == 180 || angle == 270)) {
        // Only the three colour bytes of a pixel travel in a turn.
        const uint64_t bytes = out->header->biSizeImage;
        // A 32-bit row has no padding, so stepping by 4 from byte 3 meets the fourth byte of each
        // pixel across all rows.
        for (uint64_t i = 3; i < bytes; i += 4) out->bits[i] = 0;
    }
    return 1;
}

// The image must own its block and have its header at the start of it, since that pointer is
// passed to free().
int RotateBitmapInPlace(BITMAPPTR* image, int16_t angle) {
    if (image == nullptr) return 0;
    BITMAPPTR turned;
    if (!RotateDib(image, &turned, angle)) return 0;
    std::free(image->header);
    *image = turned;
    return 1;
}

int RotatePackedDibInPlace(PackedDib* dib, int16_t angle) {
    // The size test also catches a null block, for which PackedDibSize returns 0.
    if (dib == nullptr || PackedDibSize(*dib) == 0) return 0;
    // The view points into the old block and is not valid after the free below.
    const BITMAPPTR view = PackedDibView(*dib);
    BITMAPPTR turned;
    if (!RotateDib(&view, &turned, angle)) return 0;
    std::free(*dib);
    *dib = turned.header;
    return 1;
}

int DibCopyRotated(PackedDib* out, uint32_t type, PackedDib source) {
    if (out == nullptr || source == nullptr || type < 1 || type > 4) return 0;
    const int copied = DibCopy(out, source, 0);
    // The turn's result is not passed on: if it fails, the caller still gets 1 and the unturned
    // copy.
    if (copied && type != 1) RotatePackedDibInPlace(out, AngleOfType(type));
    return copied;
}

int BitmapCopyRotated(BITMAPPTR* out, int32_t type, const BITMAPPTR* source) {
    // The type is signed here, so the lower bound also refuses negative values before the cast to
    // unsigned.
    if (out == nullptr || source == nullptr || source->header == nullptr || type < 1 || type > 4) return 0;
    const tagBITMAPINFOHEADER& h = *source->header;
    const int copied = BitmapFromPixels(h.biWidth, h.biHeight, h.biBitCount, source->bits, out, 0);
    if (copied && type != 1) RotateBitmapInPlace(out, AngleOfType(static_cast<uint32_t>(type)));
    return copied;
}

}  // namespace engine
