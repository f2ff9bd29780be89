/*
 * Creates, crops, converts to grey, copies, flips and frees images that each live in one memory
 * block. Sizes pass through BitmapBlockSize, whose 0 stands for unusable dimensions, before a
 * block is allocated or filled. BitmapCropBox and the grey conversions check the source and the
 * box, have BitmapCreateEx lay out a white destination, then overwrite its pixels row by row.
 * BitmapCopy lays out its own block because it keeps the source's header. A non-zero `allocate`
 * takes a new block from malloc, while 0 writes into the block the destination's header already
 * points at, whose size the caller must have made sufficient.
 */
#include "base/bitmap_record.h"
#include "base/large_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/engine_status.h"

namespace engine {
namespace {

bool SupportedDepth(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// A box in the node convention that lies inside a width x height image.
bool BoxInside(const BoxRect& box, int width, int height) {
    // Both edges are inclusive, so a single pixel has left equal to right, and in a 10-wide image
    // right may be at most 9. `bottom` is the smaller row index and `top` the larger.
    return box.left >= 0 && box.bottom >= 0 && box.left <= box.right && box.bottom <= box.top && box.right < width &&
           box.top < height;
}

bool HasImage(const BITMAPPTR* record) {
    // The palette may still be null here, so code that reads it tests it separately. A negative
    // height passes, which is why callers go through AbsHeight.
    return record != nullptr && record->header != nullptr && record->bits != nullptr && record->header->biWidth > 0 &&
           record->header->biHeight != 0;
}

int AbsHeight(const BITMAPPTR* record) {
    const int h = record->header->biHeight;
    return h < 0 ? -h : h;
}

}  // namespace

uint64_t BitmapBlockSize(int64_t width, int64_t height, int bitCount) {
    // The side limits come first and keep the product within 2^32, well inside 64 bits. A negative
    // height gives 0, so callers with a top-down image pass its absolute height.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return 0;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxBitmapPixels) return 0;
    // For 10 x 3 pixels at 8 bits: 40 header bytes, 1024 of palette and 3 rows of 12 bytes make
    // 1100.
    return kBitmapHeaderSize + 4ull * BitmapColours(bitCount) + BitmapStride(width, bitCount) * height;
}

void BitmapWriteHeader(tagBITMAPINFOHEADER* header, int width, int height, int bitCount, int xResolution,
                       int yResolution, uint32_t colours) {
    header->biSize = kBitmapHeaderSize;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<uint16_t>(bitCount);
    header->biCompression = 0;
    // The height is widened before it is negated, and the size comes out positive for top-down
    // images too.
    header->biSizeImage =
        static_cast<uint32_t>(BitmapStride(width, bitCount) * (height < 0 ? -int64_t{height} : height));
    header->biXPelsPerMeter = xResolution;
    header->biYPelsPerMeter = yResolution;
    header->biClrUsed = colours;
    header->biClrImportant = 0;
}

int BitmapCreateEx(BITMAPPTR* record, int width, int height, int bitCount, int xResolution, int yResolution,
                   int allocate) {
    // An unsupported depth leaves the record as it was, unlike the later failures with `allocate`
    // set, which clear it.
    if (record == nullptr || !SupportedDepth(bitCount)) return 0;
    const uint64_t size = BitmapBlockSize(width, height, bitCount);
    if (size == 0) {
        // Clearing drops the old pointers without freeing their block; a caller that still owns
        // one must keep its own pointer to it. Without `allocate` the record keeps its block for
        // another try.
        if (allocate) *record = {};
        return 0;
    }
    uint8_t* block;
    if (allocate) {
        block = static_cast<uint8_t*>(std::malloc(size));
        if (block == nullptr) {
            *record = {};
            return 0;
        }
        AdviseHugePages(block, size);
    } else {
        block = reinterpret_cast<uint8_t*>(record->header);
        if (block == nullptr) return 0;
    }
    const uint32_t colours = BitmapColours(bitCount);
    const uint64_t stride = BitmapStride(width, bitCount);
    // The pointers are worked out afresh even for a reused block, because the pixel offset depends
    // on the depth: 1064 at 8 bits, 40 at 24 bits.
    const BITMAPPTR created = BitmapRecordInBlock(block, colours);
    tagBITMAPINFOHEADER* header = created.header;
    BitmapWriteHeader(header, width, height, bitCount, xResolution, yResolution, colours);
    tagRGBQUAD* palette = created.palette;
    if (bitCount == 1) {
        palette[0] = {0, 0, 0, 0};
        palette[1] = {255, 255, 255, 0};
    } else if (bitCount == 8) {
        for (uint32_t i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            palette[i] = {v, v, v, 0};
        }
    }
    // 255 is white under the 1-bit and 8-bit palettes set above and in direct colour. The row
    // padding is filled as well, and the crop and grey loops leave it so.
    std::memset(created.bits, 255, stride * height);
    *record = created;
    return 1;
}

int BitmapCreate(BITMAPPTR* record, int width, int height, int bitCount, int xResolution, int yResolution) {
    return BitmapCreateEx(record, width, height, bitCount, xResolution, yResolution, 1);
}

// Each output byte joins the low bits of one source byte to the high bits of the next. With left =
// 11, first is 1 and shift is 3, so out[0] holds the last five bits of row[1] followed by the
// first three of row[2].
void CopyBitRowAligned(const uint8_t* row, uint64_t rowBytes, int64_t left, uint8_t* out, uint64_t outBytes) {
    const uint64_t first = static_cast<uint64_t>(left) / 8;
    const int shift = static_cast<int>(left % 8);
    for (uint64_t k = 0; k < outBytes; ++k) {
        const uint64_t at = first + k;
        const uint8_t a = at < rowBytes ? row[at] : 0;
        uint8_t byte = a;
        if (shift > 0) {
            // The last pixel of a row may need no following byte, so one past the end counts as 0
            // rather than being read.
            const uint8_t b = at + 1 < rowBytes ? row[at + 1] : 0;
            byte = static_cast<uint8_t>((a << shift) | (b >> (8 - shift)));
        }
        out[k] = byte;
    }
}

int BitmapCropBox(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box, int16_t /*value*/, int allocate) {
    if (!HasImage(source) || destination == nullptr) return 0;
    const tagBITMAPINFOHEADER& sh = *source->header;
    if (!BoxInside(box, sh.biWidth, AbsHeight(source))) return 0;
    const int bitCount = sh.biBitCount;
    // Narrower than what BitmapCreateEx accepts: 4-bit and 16-bit images are refused here.
    if (bitCount != 1 && bitCount != 8 && bitCount != 24 && bitCount != 32) return 0;
    const int width = box.right - box.left + 1;
    const int height = box.top - box.bottom + 1;
    // Source and destination must be different records, since source->bits is read after this call
    // has replaced the destination's pointers.
    if (!BitmapCreateEx(destination, width, height, bitCount, sh.biXPelsPerMeter, sh.biYPelsPerMeter, allocate)) {
        return 0;
    }
    const uint64_t srcStride = BitmapStride(sh.biWidth, bitCount);
    const uint64_t dstStride = BitmapStride(width, bitCount);
    if (bitCount == 1) {
        // A width of 10 takes 2 bytes. The 6 spare bits of the second come from the source pixels
        // right of the box, not from the white fill.
        const uint64_t outBytes = (static_cast<uint64_t>(width) + 7) / 8;
        // Only entry 0 decides: pure white there means bit 0 is paper, so the bits are flipped to
        // agree with the black-first palette of the new image. A missing palette counts as black
        // first.
        const bool invert = source->palette != nullptr && source->palette[0].rgbRed == 255 &&
                            source->palette[0].rgbGreen == 255 && source->palette[0].rgbBlue == 255;
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = source->bits + (static_cast<uint64_t>(box.bottom) + y) * srcStride;
            uint8_t* d = destination->bits + static_cast<uint64_t>(y) * dstStride;
            CopyBitRowAligned(s, srcStride, box.left, d, outBytes);
            if (invert) {
                for (uint64_t k = 0; k < outBytes; ++k) d[k] = static_cast<uint8_t>(~d[k]);
            }
        }
        return 1;
    }
    const uint64_t bytesPerPixel = static_cast<uint64_t>(bitCount) / 8;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s =
            source->bits + (static_cast<uint64_t>(box.bottom) + y) * srcStride + box.left * bytesPerPixel;
        std::memcpy(destination->bits + static_cast<uint64_t>(y) * dstStride, s, width * bytesPerPixel);
    }
    return 1;
}

namespace {

// Tells how a 16-bit pixel splits into channels; the Rgb555 kind also admits 24-bit and 32-bit
// sources.
enum class GreyKind { Rgb555, Rgb565 };

int RegionToGray(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box, int allocate, GreyKind kind) {
    if (!HasImage(source) || destination == nullptr) return 0;
    const tagBITMAPINFOHEADER& sh = *source->header;
    const int bitCount = sh.biBitCount;
    const bool supported =
        kind == GreyKind::Rgb565 ? bitCount == 16 : (bitCount == 16 || bitCount == 24 || bitCount == 32);
    if (!supported) return 0;
    if (!BoxInside(box, sh.biWidth, AbsHeight(source))) return 0;
    const int width = box.right - box.left + 1;
    const int height = box.top - box.bottom + 1;
    if (!BitmapCreateEx(destination, width, height, 8, sh.biXPelsPerMeter, sh.biYPelsPerMeter, allocate)) return 0;

    // Product tables for the three weights and a division table, so the inner
    // loop is adds and lookups.
    static const struct Tables {
        // The weights add up to 16, so the largest sum is 16 x 255 = 4080, which stays inside the
        // 4096 entries of div16 and maps to 255.
        uint16_t w2[256], w5[256], w9[256];
        uint8_t div16[256 * 16];
        Tables() {
            for (int i = 0; i < 256; ++i) {
                w2[i] = static_cast<uint16_t>(2 * i);
                w5[i] = static_cast<uint16_t>(5 * i);
                w9[i] = static_cast<uint16_t>(9 * i);
            }
            for (int i = 0; i < 256 * 16; ++i) div16[i] = static_cast<uint8_t>(i >> 4);
        }
    } t;

    const uint64_t srcStride = BitmapStride(sh.biWidth, bitCount);
    const uint64_t dstStride = BitmapStride(width, 8);
    const uint64_t bytesPerPixel = static_cast<uint64_t>(bitCount) / 8;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s =
            source->bits + (static_cast<uint64_t>(box.bottom) + y) * srcStride + box.left * bytesPerPixel;
        uint8_t* d = destination->bits + static_cast<uint64_t>(y) * dstStride;
        for (int x = 0; x < width; ++x, s += bytesPerPixel) {
            if (bitCount == 24) {
                // Blue 10, green 100 and red 200 give 20 + 900 + 1000 = 1920, and 1920 / 16 = 120.
                // The 32-bit case swaps the outer weights because red comes first there.
                d[x] = t.div16[t.w2[s[0]] + t.w9[s[1]] + t.w5[s[2]]];
            } else if (bitCount == 32) {
                d[x] = t.div16[t.w5[s[0]] + t.w9[s[1]] + t.w2[s[2]]];
            } else {
                const unsigned v = static_cast<unsigned>(s[0]) | (static_cast<unsigned>(s[1]) << 8);
                if (kind == GreyKind::Rgb555) {
                    const unsigned c0 = v & 31, c1 = (v >> 5) & 31, c2 = (v >> 10) & 31;
                    // Scaling 5-bit channels by 8 and dividing by 16 reduces to one shift by 1.
                    // Full white gives 496 >> 1 = 248, not 255.
                    d[x] = static_cast<uint8_t>((2 * c0 + 9 * c1 + 5 * c2) >> 1);
                } else {
                    const unsigned c0 = v & 31, c1 = (v >> 5) & 63, c2 = (v >> 11) & 31;
                    // The weights 2, 9 and 5 are multiplied by 8, 4 and 8 to bring 5-bit and 6-bit
                    // channels to a common scale. Full white gives 4004 >> 4 = 250.
                    d[x] = static_cast<uint8_t>((16 * c0 + 36 * c1 + 40 * c2) >> 4);
                }
            }
        }
    }
    return 1;
}

}  // namespace

int BitmapRegionToGray8(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box, int16_t /*value*/, int allocate) {
    return RegionToGray(source, destination, box, allocate, GreyKind::Rgb555);
}

int BitmapRegion565ToGray8(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box, int16_t /*value*/,
                           int allocate) {
    return RegionToGray(source, destination, box, allocate, GreyKind::Rgb565);
}

int BitmapToGray8(const BITMAPPTR* source, BITMAPPTR* destination, int allocate) {
    if (!HasImage(source)) return 0;
    const int width = source->header->biWidth;
    const int height = AbsHeight(source);
    // Box coordinates are 16-bit, so a larger side would wrap in the casts below.
    if (width > INT16_MAX || height > INT16_MAX) return 0;
    const BoxRect box{0, static_cast<int16_t>(height - 1), static_cast<int16_t>(width - 1), 0};
    return BitmapRegionToGray8(source, destination, box, 0, allocate);
}

// A failure leaves the destination untouched, whereas BitmapCreateEx may clear it.
int BitmapCopy(const BITMAPPTR* source, BITMAPPTR* destination, int allocate) {
    if (!HasImage(source) || destination == nullptr) return 0;
    const tagBITMAPINFOHEADER& sh = *source->header;
    const int height = AbsHeight(source);
    const uint64_t size = BitmapBlockSize(sh.biWidth, height, sh.biBitCount);
    if (size == 0) return 0;
    uint8_t* block;
    if (allocate) {
        block = static_cast<uint8_t*>(std::malloc(size));
        if (block == nullptr) return 0;
    } else {
        block = reinterpret_cast<uint8_t*>(destination->header);
        if (block == nullptr) return 0;
    }
    const uint32_t colours = BitmapColours(sh.biBitCount);
    // Copying the header keeps the resolution and the sign of the height, and with it the row
    // order. The colour count is then rewritten to match the palette space laid out in this block.
    std::memcpy(block, source->header, kBitmapHeaderSize);
    const BITMAPPTR copy = BitmapRecordInBlock(block, colours);
    tagBITMAPINFOHEADER* header = copy.header;
    header->biClrUsed = colours;
    tagRGBQUAD* palette = copy.palette;
    if (colours != 0) {
        if (source->palette != nullptr && sh.biClrUsed != 0) {
            // The smaller count wins, so a header claiming more colours than its depth allows
            // cannot spill the palette into the pixel rows.
            std::memcpy(palette, source->palette, 4ull * std::min<uint32_t>(colours, sh.biClrUsed));
        }
    }
    std::memcpy(copy.bits, source->bits, BitmapStride(sh.biWidth, sh.biBitCount) * height);
    *destination = copy;
    return 1;
}

void BitmapFree(BITMAPPTR* record) {
    if (record == nullptr || record->header == nullptr) return;
    // One call releases header, palette and pixels together. The record goes last because it holds
    // the pointer, and the caller's pointer to it is invalid afterwards.
    std::free(record->header);
    *record = {};
    std::free(record);
}

uint8_t* CopyRowsReversed(const uint8_t* pixels, int width, int height, int bitCount) {
    if (pixels == nullptr) return nullptr;
    // Used only to reject bad dimensions; the buffer made below holds bare rows without header or
    // palette, and the caller frees it.
    const uint64_t size = BitmapBlockSize(width, height, bitCount);
    if (size == 0) return nullptr;
    const uint64_t stride = BitmapStride(width, bitCount);
    auto* out = static_cast<uint8_t*>(std::malloc(stride * height));
    if (out == nullptr) return nullptr;
    for (int y = 0; y < height; ++y) {
        std::memcpy(out + static_cast<uint64_t>(y) * stride, pixels + static_cast<uint64_t>(height - 1 - y) * stride,
                    stride);
    }
    return out;
}

// The buffer must hold one full stride, padding included. The header is not changed, so its height
// keeps its sign. A record without an image counts as success.
int BitmapFlipRows(BITMAPPTR* record, uint8_t* rowBuffer) {
    if (rowBuffer == nullptr) return kStatusBadArgument;
    if (!HasImage(record)) return 1;
    const int height = AbsHeight(record);
    const uint64_t stride = BitmapStride(record->header->biWidth, record->header->biBitCount);
    // Stopping at half the height swaps each pair once; going on would undo the flip. With 5 rows,
    // 0 and 4 then 1 and 3 change places and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = record->bits + static_cast<uint64_t>(y) * stride;
        uint8_t* b = record->bits + static_cast<uint64_t>(height - 1 - y) * stride;
        std::memcpy(rowBuffer, a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, rowBuffer, stride);
    }
    return 1;
}

}  // namespace engine
