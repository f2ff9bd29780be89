/*
 * Makes a one-bit bitmap from a clipped part of an image, optionally at twice the size, inside one
 * work buffer supplied by the caller. A call without the buffer returns the bytes needed; a second
 * call with the same clip and enlarge setting does the work. BinarizeDib places the grey image in
 * the buffer, has ThresholdCore write a label map behind it, may reopen narrow gaps, and packs the
 * labels into the output. The buffer entry points wrap raw pixels in a header and turn top-down
 * rows first. ResultsMostlyTall stands apart and judges box heights in a list.
 */
#include "base/image/binarize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/binarize_core.h"
#include "base/engine_status.h"
#include "base/image/gray_upsample.h"
#include "base/ocr_cancel.h"
#include "base/picture_limits.h"
#include "base/utf16_string.h"

namespace engine {
namespace {

constexpr int kStrategyPixels = 300000;
constexpr int kLargeSide = 1900;
constexpr uint64_t kGreyBlockHead = kBitmapHeaderSize + 256 * 4;  // header and grey palette

// The second term wins only for very tall, narrow planes, where rows exceed 4 x stride + 6276.
uint64_t CoreScratch(uint64_t stride, uint64_t rows) {
    return std::max<uint64_t>(32 * stride + 50208, 8 * rows);
}

// Work area: the grey image (doubled when enlarging) with its header and
// palette, the label map of the same size, then the scratch of the threshold
// core. When enlarging, the un-enlarged grey crop and its row table lie
// where the map goes until the doubling is done.
uint64_t WorkSize(int c, int d, bool enlarge) {
    // c is the clip width less one, so c + 1 pixels are rounded up to a multiple of four bytes.
    // For a 100 x 50 clip without enlarging, e is 100, the head and two planes take 11064 bytes
    // and the scratch adds 53408.
    const uint64_t e = (static_cast<uint64_t>(c + 1) * 8 + 31) / 32 * 4;
    const uint64_t image = enlarge ? 9 * d * e + 2 * kGreyBlockHead : 2 * d * e + kGreyBlockHead;
    uint64_t scratch = CoreScratch(e, d);
    if (!enlarge) return image + scratch;
    scratch = std::max<uint64_t>(scratch, 2ull * d + static_cast<uint64_t>(c + 1) * d);
    const uint64_t S = BitmapStride(2 * (c + 1), 8);
    const uint64_t laidOut = kGreyBlockHead + 2 * S * (2ull * d) + CoreScratch(S, 2ull * d);
    // laidOut follows the placement BinarizeDib really uses when enlarging: head, two planes of
    // doubled stride and height, then scratch. Taking the larger figure means the core's share
    // cannot fall below CoreScratch for the doubled size.
    return std::max(image + scratch, laidOut);
}

}  // namespace

uint64_t BinarizeOutputSize(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // The 8 bytes are the two palette entries. A 33 x 10 image has rows of 8 bytes and needs 40 +
    // 8 + 80 = 128.
    return kBitmapHeaderSize + 8 + BitmapStride(width, 1) * static_cast<uint64_t>(height);
}

// Weights the pixel 4 and its four direct neighbours 1 each, with 4 added to round the division by
// 8; at a border the pixel itself replaces the missing neighbour. A lone 0 among 200s becomes 100
// and its direct neighbours 175. The spare plane needs stride x height bytes and ends up holding
// the input, which SharpenDoubledGrey relies on.
void SmoothDoubledGrey(uint8_t* plane, int width, int height, int stride, uint8_t* spare) {
    if (plane == nullptr || spare == nullptr || width <= 0 || height <= 0) return;
    std::memcpy(spare, plane, static_cast<size_t>(stride) * height);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so the previous row in memory lies below this one in the
        // picture.
        const uint8_t* below = spare + static_cast<size_t>(std::max(y - 1, 0)) * stride;
        const uint8_t* at = spare + static_cast<size_t>(y) * stride;
        const uint8_t* above = spare + static_cast<size_t>(std::min(y + 1, height - 1)) * stride;
        uint8_t* out = plane + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const int left = std::max(x - 1, 0), right = std::min(x + 1, width - 1);
            out[x] = static_cast<uint8_t>((4 * at[x] + at[left] + at[right] + below[x] + above[x] + 4) / 8);
        }
    }
}

void SharpenDoubledGrey(uint8_t* plane, int width, int height, int stride, uint8_t* spare) {
    if (plane == nullptr || spare == nullptr || width <= 0 || height <= 0) return;
    SmoothDoubledGrey(plane, width, height, stride, spare);
    for (int y = 0; y < height; ++y) {
        const uint8_t* was = spare + static_cast<size_t>(y) * stride;
        uint8_t* out = plane + static_cast<size_t>(y) * stride;
        // Moves each pixel away from its smoothed value by the same distance. For a lone 0 among
        // 200s, the 0 gives -100 and is clamped back to 0, while its direct neighbours rise from
        // 200 to 225.
        for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(std::clamp(2 * was[x] - out[x], 0, 255));
    }
}

// Turns an ink label into paper where the grey is lighter by at least `depth` than the pixels two
// columns to both sides, as in a narrow gap between two strokes. With depth 20, a 130 between 100
// and 105 is opened, between 100 and 115 it is kept. Only the grey is compared, so opened labels
// do not influence later ones; images under five pixels wide stay unchanged.
void OpenInkValleys(const uint8_t* grey, uint8_t* labels, int width, int height, int stride, int depth) {
    if (grey == nullptr || labels == nullptr || width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) {
        const uint8_t* g = grey + static_cast<size_t>(y) * stride;
        uint8_t* label = labels + static_cast<size_t>(y) * stride;
        for (int x = 2; x + 2 < width; ++x) {
            if (label[x] < 128 && g[x] >= g[x - 2] + depth && g[x] >= g[x + 2] + depth) label[x] = 255;
        }
    }
}

int64_t BinarizeDib(const BITMAPPTR* source, BITMAPPTR* output, uint8_t* work, BinClipRect clip, bool enlarge,
                    bool sizeCheck, int16_t kind, DoubledGreyPass doubledPass, int cutShift, bool keepFaintMarks,
                    bool keepHairlines, bool keepFaintStops) {
    if (OcrTestCancel()) return kStatusCancelled;
    if (source == nullptr || source->header == nullptr || source->bits == nullptr) return kBinarizeBadInput;
    const int width = source->header->biWidth;
    const int height = source->header->biHeight;
    // Rows must be bottom-up here (the buffer entry points turn top-down
    // buffers), and boxes are 16-bit.
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return kBinarizeBadInput;
    // The limit applies to the whole source, not to the clip, so a small clip of a huge picture is
    // refused too.
    if (static_cast<int64_t>(width) * height > kMaxWorkPixels) return kStatusPictureTooLarge;
    // Corners may come in either order. Sorting them first makes the overlap test meaningful: a
    // clip wholly outside is refused, one partly outside is trimmed.
    if (clip.left > clip.right) std::swap(clip.left, clip.right);
    if (clip.top > clip.bottom) std::swap(clip.top, clip.bottom);
    if (clip.right < 0 || clip.left > width - 1 || clip.bottom < 0 || clip.top > height - 1) return kBinarizeBadInput;
    clip.left = std::max(clip.left, 0);
    clip.top = std::max(clip.top, 0);
    clip.right = std::min(clip.right, width - 1);
    clip.bottom = std::min(clip.bottom, height - 1);
    const int c = clip.right - clip.left;
    const int d = clip.bottom - clip.top + 1;
    // The size query comes after the trimming, so it fits the clip actually used, and before the
    // depth check, so it also answers for one-bit sources, whose crop does not touch the buffer.
    if (work == nullptr) return static_cast<int64_t>(WorkSize(c, d, enlarge));

    // The clip counts rows from the top of the picture, storage from the bottom. With height 100,
    // clip rows 10 to 29 become box top 89 and bottom 70. The casts cannot overflow because both
    // sides were limited to INT16_MAX.
    const BoxRect box{static_cast<int16_t>(clip.left), static_cast<int16_t>(height - 1 - clip.top),
                      static_cast<int16_t>(clip.right), static_cast<int16_t>(height - 1 - clip.bottom)};
    const int bitCount = source->header->biBitCount;
    // One-bit input is only cropped; enlarge, the grey passes and the threshold settings have no
    // effect on it.
    if (bitCount == 1) {
        if (output == nullptr || output->header == nullptr) return kBinarizeBadInput;
        return BitmapCropBox(source, output, box, 0, 0) ? kStatusOk : kBinarizeFailed;
    }
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return kBinarizeBadInput;
    const int64_t pixels = static_cast<int64_t>(c + 1) * d;
    int strategy = pixels <= kStrategyPixels ? 0 : 1;
    // The pixel count is that of the clip, but the side test looks at the whole source: strategy 2
    // needs more than 300000 clipped pixels, enlarging, and a source whose shorter side is above
    // 1900.
    if (strategy == 1 && enlarge && std::min(width, height) > kLargeSide) strategy = 2;

    BITMAPPTR grey;
    grey.header = BitmapHeaderInBlock(work);
    const int W = enlarge ? 2 * (c + 1) : c + 1, Hg = enlarge ? 2 * d : d;
    const int stride = static_cast<int>(BitmapStride(W, 8));
    uint8_t* mapBits = work + kGreyBlockHead + static_cast<uint64_t>(stride) * Hg;
    if (enlarge) {
        std::memset(work, 0, kGreyBlockHead + static_cast<uint64_t>(stride) * Hg);
        if (CropUpsampleGray2x(source, &grey, box, 0, 0, mapBits) < 0) return kBinarizeFailed;
        // The map plane is free until the core copies the grey plane there.
        if (doubledPass == DoubledGreyPass::kSmooth) SmoothDoubledGrey(grey.bits, W, Hg, stride, mapBits);
        if (doubledPass == DoubledGreyPass::kSharpen || doubledPass == DoubledGreyPass::kSharpenOpenGaps)
            SharpenDoubledGrey(grey.bits, W, Hg, stride, mapBits);
    } else {
        const int converted =
            bitCount == 8 ? BitmapCropBox(source, &grey, box, 0, 0) : BitmapRegionToGray8(source, &grey, box, 0, 0);
        if (!converted) return kBinarizeFailed;
    }

    const binarize::Plane greyPlane{grey.bits, W, Hg, stride};
    const binarize::Plane map{mapBits, W, Hg, stride};
    uint8_t* scratch = mapBits + static_cast<uint64_t>(stride) * Hg;
    // Whatever WorkSize counted beyond the head and the two planes goes to the core, so a change
    // to this layout must be made in WorkSize as well.
    const uint64_t scratchSize = WorkSize(c, d, enlarge) - (scratch - work);
    binarize::CoreOptions options;
    options.strategy = strategy;
    options.kind = kind;
    options.sizeCheck = sizeCheck;
    options.enlarged = enlarge;
    // From here on the settings act only on enlarged images, and hairlines also need a positive
    // cutShift. keepFaintMarks drives two core options.
    options.cutShift = enlarge ? cutShift : 0;
    options.keepFaintMarks = enlarge && keepFaintMarks;
    options.keepHairlines = enlarge && keepHairlines && cutShift > 0;
    options.keepFaintStops = enlarge && keepFaintStops;
    options.keepThinStrokes = enlarge && keepFaintMarks;
    const int core = binarize::ThresholdCore(greyPlane, map, scratch, scratchSize, options);
    // The output is created only after the core succeeds, so a core failure leaves the caller's
    // record untouched.
    if (core != 0) return core;

    if (output == nullptr || output->header == nullptr) return kBinarizeBadInput;
    if (!BitmapCreateEx(output, W, Hg, 1, grey.header->biXPelsPerMeter, grey.header->biYPelsPerMeter, 0))
        return kBinarizeBadInput;
    const uint64_t outStride = BitmapStride(W, 1);
    // Gaps are opened after the core has written the labels and before they are packed. The grey
    // plane is compared as the doubled pass left it: sharpened tones in this mode, plain doubled
    // tones with their own depth in the next.
    if (enlarge && doubledPass == DoubledGreyPass::kSharpenOpenGaps) OpenInkValleys(grey.bits, map.px, W, Hg, stride);
    if (enlarge && doubledPass == DoubledGreyPass::kOpenGaps)
        OpenInkValleys(grey.bits, map.px, W, Hg, stride, kNoisyInkValleyDepth);
    for (int y = 0; y < Hg; ++y) {
        const uint8_t* labels = map.row(y);
        uint8_t* bits = output->bits + outStride * y;
        for (int x = 0; x < W; ++x) {
            // The loop clears ink bits and sets none, so paper keeps the value BitmapCreateEx gave
            // it. Column 10, for example, is byte 1 with mask 0x20.
            if (labels[x] < 128) bits[x >> 3] = static_cast<uint8_t>(bits[x >> 3] & ~(0x80 >> (x & 7)));
        }
    }
    return 0;
}

int64_t BinarizeBufferEx(int width, int height, int bitCount, const uint8_t* pixels, BITMAPPTR* output, uint8_t* work,
                         BinClipRect clip, bool enlarge, int16_t kind, DoubledGreyPass doubledPass, int cutShift,
                         bool keepFaintMarks, bool keepHairlines, bool keepFaintStops) {
    if (OcrTestCancel()) return kStatusCancelled;
    if (pixels == nullptr || width <= 0 || height == 0) return kBinarizeBadInput;
    if (bitCount != 1 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return kBinarizeBadInput;
    const int rows = height < 0 ? -height : height;
    if (BitmapBlockSize(width, rows, bitCount) == 0) return kBinarizeBadInput;

    uint8_t* flipped = nullptr;
    // A negative height means top-down rows, which are copied in reverse because BinarizeDib
    // expects bottom-up ones. A size query reads no pixels, so it skips the copy.
    if (height < 0 && work != nullptr) {
        flipped = CopyRowsReversed(pixels, width, rows, bitCount);
        if (flipped == nullptr) return kBinarizeFailed;
    }
    tagBITMAPINFOHEADER header{};
    header.biSize = kBitmapHeaderSize;
    header.biWidth = width;
    header.biHeight = rows;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(bitCount);
    header.biSizeImage = static_cast<uint32_t>(BitmapStride(width, bitCount) * rows);
    header.biClrUsed = BitmapColours(bitCount);
    BITMAPPTR record{&header, nullptr, const_cast<uint8_t*>(flipped != nullptr ? flipped : pixels)};
    const int64_t result = BinarizeDib(&record, output, work, clip, enlarge, true, kind, doubledPass, cutShift,
                                       keepFaintMarks, keepHairlines, keepFaintStops);
    // The record points into this copy, so it is released only after BinarizeDib has returned; it
    // is null when no turning was needed.
    std::free(flipped);
    return result;
}

int64_t BinarizeBuffer(int width, int height, int bitCount, const uint8_t* pixels, BITMAPPTR* output, uint8_t* work,
                       BinClipRect clip, bool enlarge) {
    // Passes kind 0 and leaves the remaining settings to the defaults of BinarizeBufferEx.
    return BinarizeBufferEx(width, height, bitCount, pixels, output, work, clip, enlarge, 0);
}

int ResultsMostlyTall(uint16_t, const void* list, int format) {
    if (list == nullptr) return kResultsEmpty;
    constexpr int kTall = 10;
    int64_t tall = 0, total = 0;
    if (format == 1) {
        constexpr size_t kRecordSize = 40;
        const auto* record = static_cast<const uint8_t*>(list);
        // Each 40-byte record has its top at byte 4, bottom at 12 and a 16-bit mark at 16. A
        // negative mark carries no box: in the first record it means an empty list, later -2 ends
        // the list and other values are skipped. The list must contain the -2, since nothing else
        // stops the loop.
        for (bool first = true;; first = false, record += kRecordSize) {
            int16_t mark;
            // The fields are copied out because a byte pointer does not guarantee the alignment
            // that a direct read would need.
            std::memcpy(&mark, record + 16, sizeof mark);
            if (mark < 0) {
                if (first) return kResultsEmpty;
                if (mark == -2) break;
                continue;
            }
            int32_t top, bottom;
            std::memcpy(&top, record + 4, sizeof top);
            std::memcpy(&bottom, record + 12, sizeof bottom);
            ++total;
            // Both rows are inclusive: 5 to 14 is 10 high and not tall, 5 to 15 is 11 and tall.
            tall += static_cast<int64_t>(bottom) - top + 1 > kTall;
        }
    } else if (format == 2) {
        const auto* units = static_cast<const uint16_t*>(list);
        if (units[0] == 0xFFFE || units[0] == 0xFFFF) return kResultsEmpty;
        size_t at = 0;
        // Unit 0xFFFE ends the list and 0xFFFF is a one-unit separator. An entry is four units,
        // with top second and bottom fourth, followed by zero-terminated text.
        while (units[at] != 0xFFFE) {
            if (units[at] == 0xFFFF) {
                ++at;
                continue;
            }
            const auto top = static_cast<int16_t>(units[at + 1]);
            const auto bottom = static_cast<int16_t>(units[at + 3]);
            ++total;
            tall += bottom - top + 1 > kTall;
            // Steps over the four units, the text and its terminator; a text of 3 units moves on
            // by 8.
            at += 4 + static_cast<size_t>(UStrLen(units + at + 4)) + 1;
        }
    } else {
        return kResultsUnknownFormat;
    }
    // Half is enough: 2 tall entries of 4 qualify, 1 of 3 does not.
    return tall > 0 && 2 * tall >= total ? kResultsMostlyTall : kResultsNotTall;
}

}  // namespace engine
