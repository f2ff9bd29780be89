#include "barcode/barcode_reader.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "barcode/barcode_scan.h"
#include "barcode/barcode_types.h"
#include "barcode/grey_scan.h"
#include "barcode/row_threshold.h"
#include "base/engine_status.h"
#include "base/hd_bitmap.h"
#include "base/image/gray_upsample.h"
#include "base/image/image_tools.h"
#include "base/picture_limits.h"

namespace engine {
namespace barcode {
namespace {

constexpr int32_t kMaxSide = 32767;
// Grey images up to this many pixels get a second reading at twice the size.
constexpr uint64_t kMaxDoubledPixels = uint64_t{1} << 22;
// Where nothing was read, the part of the image around the fine runs is
// enlarged only up to this many pixels: symbols that fine are small, and
// fine runs over a larger part of a photograph are a texture (wood, fabric,
// a grille) that would cost the enlargement for nothing.
constexpr uint64_t kMaxSearchedPixels = uint64_t{1} << 18;

BITMAPPTR RecordOver(tagBITMAPINFOHEADER* header) {
    return BitmapRecordInBlock(reinterpret_cast<uint8_t*>(header), PaletteEntries(header->biBitCount));
}

// Complements every pixel bit of one-bit rows; padding bits stay.
void InvertPixelBits(uint8_t* bits, int w, int h) {
    const uint64_t stride = static_cast<uint64_t>((w + 31) / 32) * 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bits + stride * y;
        for (int i = 0; i < w / 8; ++i) row[i] = static_cast<uint8_t>(~row[i]);
        for (int b = 0; b < w % 8; ++b) row[w / 8] ^= static_cast<uint8_t>(0x80 >> b);
    }
}

// The text-line binarisation takes a strip whose middle rows come out mostly
// dark for light print on a dark ground and inverts it. A symbol whose bars
// cover most of its middle rows is dark print all the same: when the pixels
// that came out light (1) are on average darker in the grey image than those
// that came out dark, the bits are turned back so that 1 stays the light
// value the scan driver expects.
void KeepLightAsSet(const CHDBitmap& grey, const uint8_t* greyRows, BITMAPPTR* mono) {
    const int w = grey.GetWidth(), h = grey.GetHeight();
    const uint64_t greyStride = BitmapStride(w, 8), monoStride = BitmapStride(w, 1);
    uint64_t sum[2] = {0, 0}, count[2] = {0, 0};
    for (int y = 0; y < h; ++y) {
        const uint8_t* g = greyRows + greyStride * y;
        const uint8_t* m = mono->bits + monoStride * y;
        for (int x = 0; x < w; ++x) {
            const int bit = (m[x >> 3] >> (7 - (x & 7))) & 1;
            sum[bit] += g[x];
            count[bit] += 1;
        }
    }
    if (count[0] == 0 || count[1] == 0) return;
    if (sum[1] * count[0] < sum[0] * count[1]) InvertPixelBits(mono->bits, w, h);
}

}  // namespace

bool IsReadablePackedImage(const tagBITMAPINFOHEADER* image) {
    if (image == nullptr) return false;
    const int bits = image->biBitCount;
    if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return false;
    if (image->biWidth <= 0 || image->biHeight <= 0 || image->biWidth > kMaxSide || image->biHeight > kMaxSide)
        return false;
    // Long thin strips are what barcodes are: only the pixel count is limited.
    if (CheckPictureSize(image->biWidth, image->biHeight) == kStatusPictureTooLarge) return false;
    const uint64_t rows = RowStride(image->biWidth, bits) * static_cast<uint64_t>(image->biHeight);
    return image->biSizeImage != 0 && image->biSizeImage >= rows;
}

void NormalizeBarcodePolarity(BITMAPPTR* image) {
    if (image == nullptr || image->bits == nullptr || image->header == nullptr) return;
    const int w = image->header->biWidth, h = image->header->biHeight;
    if (w <= 0) return;
    const uint64_t stride = static_cast<uint64_t>((w + 31) / 32) * 4;
    uint64_t set = 0, clear = 0;
    for (int y = h / 5; y < h - h / 5; ++y) {
        const uint8_t* row = image->bits + stride * y;
        for (int x = 0; x < w; ++x) ((row[x >> 3] >> (7 - (x & 7))) & 1 ? set : clear) += 1;
    }
    if (clear * 10 > set * 11) InvertPixelBits(image->bits, w, h);
}

namespace {

// An owned copy of a grey image (the preparations below work in place);
// null when memory runs out.
std::unique_ptr<CHDBitmap> CopyOf(const CHDBitmap& grey) {
    const BITMAPPTR record{grey.GetHeader(), grey.GetPalette(), grey.GetBits()};
    std::unique_ptr<CHDBitmap> copy(new (std::nothrow) CHDBitmap(&record));
    if (copy == nullptr || !copy->HasBits()) return nullptr;
    return copy;
}

// The grey image doubled in both directions with the engine's cubic
// doubling; null when memory runs out.
std::unique_ptr<CHDBitmap> DoubledGrey(const CHDBitmap& grey) {
    const int w = grey.GetWidth(), h = grey.GetHeight();
    std::unique_ptr<CHDBitmap> doubled(new (std::nothrow) CHDBitmap);
    std::unique_ptr<uint8_t*[]> rowTable(new (std::nothrow) uint8_t*[h]);
    if (doubled == nullptr || rowTable == nullptr || !doubled->Create(2 * w, 2 * h, 8)) return nullptr;
    const BITMAPPTR source{grey.GetHeader(), grey.GetPalette(), grey.GetBits()};
    BITMAPPTR target{doubled->GetHeader(), doubled->GetPalette(), doubled->GetBits()};
    if (!UpsampleGray2x(&source, &target, 2, reinterpret_cast<uint8_t*>(rowTable.get()))) return nullptr;
    return doubled;
}

// The box of a grey image as an image of its own; null when memory runs
// out.
std::unique_ptr<CHDBitmap> CropOf(const CHDBitmap& grey, const GreyScanBox& box) {
    const int w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    std::unique_ptr<CHDBitmap> crop(new (std::nothrow) CHDBitmap);
    if (crop == nullptr || w <= 0 || h <= 0 || !crop->Create(w, h, 8)) return nullptr;
    for (int y = 0; y < h; ++y)
        std::memcpy(crop->GetBits() + static_cast<uint64_t>(crop->GetStride()) * y,
                    grey.GetBits() + static_cast<uint64_t>(grey.GetStride()) * (box.top + y) + box.left,
                    static_cast<size_t>(w));
    return crop;
}

// An 8-bit grey copy of a grey or colour packed image; null otherwise or
// when memory runs out.
std::unique_ptr<CHDBitmap> GreyCopy(const tagBITMAPINFOHEADER* image) {
    const BITMAPPTR source = RecordOver(const_cast<tagBITMAPINFOHEADER*>(image));
    std::unique_ptr<CHDBitmap> bitmap(new (std::nothrow) CHDBitmap(&source));
    if (bitmap == nullptr || !bitmap->HasBits() || bitmap->IsMono()) return nullptr;
    if (!bitmap->IsColor()) return bitmap;
    std::unique_ptr<CHDBitmap> grey(new (std::nothrow) CHDBitmap);
    if (grey == nullptr || !grey->Create(bitmap->GetWidth(), bitmap->GetHeight(), 8) || !bitmap->ToGray8(grey.get()))
        return nullptr;
    return grey;
}

// The preparations of a grey image: the text-line binarisation of the image
// itself (the specified one); the same of the image doubled, so that bars of
// about one pixel survive it; and the doubled image thresholded row by row
// at the midpoint between each row's paper and ink.
enum class Preparation { kSpecified, kDoubled, kDoubledRows };

// Binarises a copy of `grey` (the image itself, or its doubling for the
// enlarged preparations) into a new 1-bit image in one allocation.
int PrepareGrey(const CHDBitmap& grey, BITMAPPTR* out, Preparation preparation) {
    std::unique_ptr<CHDBitmap> bitmap = CopyOf(grey);
    if (bitmap == nullptr) return kStatusBadArgument;
    if (preparation == Preparation::kDoubledRows) {
        // The enlarged image is thresholded row by row: the text-line
        // binarisation fills one-pixel gaps and takes a strip with more ink
        // than paper for light print on dark, both of which merge bars.
        const uint64_t bytes = BitmapStride(bitmap->GetWidth(), 8) * static_cast<uint64_t>(bitmap->GetHeight());
        std::unique_ptr<uint8_t[]> map(new (std::nothrow) uint8_t[bytes]);
        if (map == nullptr ||
            !BinarizeBarcodeRows(bitmap->GetBits(), bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetStride(),
                                 map.get()) ||
            !bitmap->SetMonoFromBytes(map.get()) || !bitmap->ExportMonoBitmap(out, false)) {
            return kStatusBadArgument;
        }
        return 1;
    }
    // A grey image that could not be binarised is not passed on as 1-bit.
    CImageTools tools(bitmap.get());
    if (!tools.BinarizeTextLine(1) || !bitmap->ExportMonoBitmap(out, false)) return kStatusBadArgument;
    KeepLightAsSet(grey, grey.GetBits(), out);
    return 1;
}

// Prepares and scans; the block made for the scan is freed before return.
bool ReadPrepared(const CHDBitmap& grey, Preparation preparation, int mode, char* text, BarcodeReading* reading) {
    BITMAPPTR prepared;
    if (PrepareGrey(grey, &prepared, preparation) != 1) return false;
    const BITMAPPTR record = RecordOver(prepared.header);
    const bool found = preparation != Preparation::kSpecified ? BarcodeReadImageConfirmed(&record, text, mode, reading)
                                                              : BarcodeReadImage(&record, text, mode, reading);
    std::free(prepared.header);
    return found;
}

bool Strong(const BarcodeReading& reading) {
    return !reading.unchecked && !reading.weakCheck;
}

// The readings of a grey image, cheapest first.
// - The scan lines of the grey image (grey_scan.h). Where no stretch of a
//   line reads as any code, none is fine enough for a symbol below the
//   lines' reach, and no dense stretch between two quiet zones recurs on
//   several lines, the picture has no barcode-like runs and nothing else is
//   tried. A reading with a strong check that several lines agree on, one of
//   them over every run of its stretch, stands: binarising a whole
//   photograph costs several times the lines.
// - The row scan of the image binarised as a text line. A reading of the
//   lines replaces its reading when that has no strong check and the lines'
//   one has, or when both have or both lack one and the lines' is longer.
// - Bars of about one pixel merge in the binarisation; the image at twice
//   its size keeps them apart. Tried where no strong reading was found and
//   the lines crossed runs that fine, or found nothing but some stretch
//   read as a code; only the part of the image around those stretches is
//   enlarged (the rest has no runs the enlargement could part). A reading
//   without a check character may be a piece of a symbol whose other rows
//   merged: a longer reading at twice the size replaces it. A UPC-E reading, whose parity
//   pattern is its only check, gives way to a reading of the same length at
//   twice the size thresholded row by row, whose widths the text-line
//   binarisation has not reshaped. The doubled image is made once for both.
bool ReadGrey(const CHDBitmap& grey, int mode, char* text, BarcodeReading* reading) {
    char lines[kSlotTextSize] = {};
    BarcodeReading lineReading;
    GreyScanSight sight;
    const bool linesRead = ReadGreyScanLines(grey.GetBits(), grey.GetWidth(), grey.GetHeight(), grey.GetStride(), mode,
                                             lines, &lineReading, &sight);
    if (!linesRead && !sight.candidate && !sight.recurring && !sight.fine) return false;
    if (linesRead && Strong(lineReading) && sight.whole) {
        std::memcpy(text, lines, kSlotTextSize);
        *reading = lineReading;
        return true;
    }
    bool found = ReadPrepared(grey, Preparation::kSpecified, mode, text, reading);
    const bool linesStronger = Strong(lineReading) && (!found || !Strong(*reading));
    const bool asStrongAndLonger =
        Strong(lineReading) == (found && Strong(*reading)) && lineReading.length > reading->length;
    // Two weakly checked readings of one length that differ: the lines'
    // reading, which several lines thresholded each at its own local
    // contrast agree on, stands against the binarised rows, whose one
    // threshold glare or shade can shift.
    const bool weakDisagreeing = found && !Strong(lineReading) && !Strong(*reading) &&
                                 lineReading.length == reading->length && std::strcmp(lines, text) != 0;
    if (linesRead && (!found || linesStronger || asStrongAndLonger || weakDisagreeing)) {
        std::memcpy(text, lines, kSlotTextSize);
        *reading = lineReading;
        found = true;
    }
    const uint64_t pixels = static_cast<uint64_t>(grey.GetWidth()) * static_cast<uint64_t>(grey.GetHeight());
    const bool enlarge = found ? !Strong(*reading) && sight.fine
                               : sight.candidate || sight.fine || (sight.fairlyFine && sight.recurring);
    const GreyScanBox& box = sight.box;
    const uint64_t boxPixels = static_cast<uint64_t>(box.right - box.left + 1) * (box.bottom - box.top + 1);
    if (!enlarge || box.right < box.left || boxPixels > (found ? kMaxDoubledPixels : kMaxSearchedPixels)) return found;
    const std::unique_ptr<CHDBitmap> crop = boxPixels < pixels ? CropOf(grey, box) : nullptr;
    const std::unique_ptr<CHDBitmap> doubled = DoubledGrey(crop != nullptr ? *crop : grey);
    if (doubled == nullptr) return found;
    for (const Preparation enlarged : {Preparation::kDoubled, Preparation::kDoubledRows}) {
        if (found && Strong(*reading)) break;
        char again[kSlotTextSize] = {};
        BarcodeReading second;
        if (!ReadPrepared(*doubled, enlarged, mode, again, &second)) continue;
        const bool sameLengthWins = reading->weakCheck && enlarged == Preparation::kDoubledRows;
        if (!found || second.length > reading->length || (sameLengthWins && second.length == reading->length)) {
            std::memcpy(text, again, kSlotTextSize);
            *reading = second;
            found = true;
        }
    }
    return found;
}

}  // namespace

int PrepareBarcodeBitmap(const tagBITMAPINFOHEADER* image, BITMAPPTR* out) {
    if (!IsReadablePackedImage(image) || out == nullptr) return kStatusBadArgument;
    if (image->biBitCount == 1) {
        const BITMAPPTR source = RecordOver(const_cast<tagBITMAPINFOHEADER*>(image));
        const CHDBitmap bitmap(&source);
        if (!bitmap.HasBits() || !bitmap.ExportBitmap(out)) return kStatusBadArgument;
        NormalizeBarcodePolarity(out);
        return 1;
    }
    const std::unique_ptr<CHDBitmap> grey = GreyCopy(image);
    if (grey == nullptr) return kStatusBadArgument;
    return PrepareGrey(*grey, out, Preparation::kSpecified);
}

int PrepareBarcodeDib(const tagBITMAPINFOHEADER* image, tagBITMAPINFOHEADER** newImage) {
    BITMAPPTR record;
    if (PrepareBarcodeBitmap(image, &record) != 1) return kStatusBadArgument;
    *newImage = record.header;
    return 0;
}

}  // namespace barcode

bool OcrRecogBarcode(const barcode::tagBITMAPINFOHEADER* image, uint16_t mode, uint16_t* out) {
    return OcrRecogBarcodeKind(image, mode, out, nullptr);
}

bool OcrRecogBarcodeKind(const barcode::tagBITMAPINFOHEADER* image, uint16_t mode, uint16_t* out,
                         barcode::BarcodeKind* kind) {
    using namespace barcode;
    if (image == nullptr || out == nullptr || !IsReadablePackedImage(image)) return false;
    char text[255] = {};
    bool found = false;
    BarcodeReading reading;
    if (image->biBitCount == 1) {
        const BITMAPPTR record = RecordOver(const_cast<tagBITMAPINFOHEADER*>(image));
        found = BarcodeReadImage(&record, text, mode, &reading);
    } else {
        const std::unique_ptr<CHDBitmap> grey = GreyCopy(image);
        found = grey != nullptr && ReadGrey(*grey, mode, text, &reading);
    }
    if (found) {
        int i = 0;
        for (; i < kSlotTextMax && text[i] != '\0'; ++i) out[i] = static_cast<uint8_t>(text[i]);
        out[i] = 0;
        if (kind != nullptr) *kind = reading.kind;
    }
    return found;
}

}  // namespace engine
