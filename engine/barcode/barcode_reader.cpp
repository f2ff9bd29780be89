#include "barcode/barcode_reader.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "barcode/barcode_scan.h"
#include "barcode/barcode_types.h"

namespace engine {
namespace barcode {
namespace {

constexpr int32_t kMaxSide = 32767;
constexpr uint32_t kHeaderSize = 40;

BITMAPPTR RecordOver(tagBITMAPINFOHEADER* header) {
    auto* block = reinterpret_cast<uint8_t*>(header);
    BITMAPPTR record;
    record.header = header;
    record.palette = reinterpret_cast<tagRGBQUAD*>(block + kHeaderSize);
    record.bits = block + kHeaderSize + 4u * PaletteEntries(header->biBitCount);
    return record;
}

}  // namespace

bool IsReadablePackedImage(const tagBITMAPINFOHEADER* image) {
    if (image == nullptr) return false;
    const int bits = image->biBitCount;
    if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return false;
    if (image->biWidth <= 0 || image->biHeight <= 0 || image->biWidth > kMaxSide || image->biHeight > kMaxSide)
        return false;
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
    if (!(clear * 10 > set * 11)) return;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image->bits + stride * y;
        for (int i = 0; i < w / 8; ++i) row[i] = static_cast<uint8_t>(~row[i]);
        for (int b = 0; b < w % 8; ++b) row[w / 8] ^= static_cast<uint8_t>(0x80 >> b);
    }
}

int PrepareBarcodeBitmap(const tagBITMAPINFOHEADER* image, BITMAPPTR* out) {
    if (!IsReadablePackedImage(image) || out == nullptr) return -1;
    auto bitmap = std::make_unique<BarcodeBitmap>(image);
    if (!bitmap->HasBlock()) return -1;
    if (bitmap->IsColor()) {
        auto grey = std::make_unique<BarcodeBitmap>();
        if (!grey->Create(bitmap->GetWidth(), bitmap->GetHeight(), 8) || !bitmap->ToGray8(*grey)) return -1;
        bitmap = std::move(grey);
    } else if (bitmap->IsMono()) {
        if (!bitmap->ExportBitmap(out)) return -1;
        NormalizeBarcodePolarity(out);
        return 1;
    }
    // A grey image that could not be binarised is not passed on as 1-bit.
    if (!BinarizeTextLine(*bitmap) || !bitmap->ExportMonoBitmap(out, 0)) return -1;
    return 1;
}

int PrepareBarcodeDib(const tagBITMAPINFOHEADER* image, tagBITMAPINFOHEADER** newImage) {
    BITMAPPTR record;
    if (PrepareBarcodeBitmap(image, &record) != 1) return -1;
    *newImage = record.header;
    return 0;
}

}  // namespace barcode

bool OcrRecogBarcode(const barcode::tagBITMAPINFOHEADER* image, uint16_t mode, uint16_t* out) {
    using namespace barcode;
    if (image == nullptr || out == nullptr || !IsReadablePackedImage(image)) return false;
    tagBITMAPINFOHEADER* converted = nullptr;
    if (image->biBitCount != 1 && PrepareBarcodeDib(image, &converted) != 0) return false;
    BITMAPPTR record = RecordOver(converted != nullptr ? converted : const_cast<tagBITMAPINFOHEADER*>(image));
    char text[255] = {};
    const bool found = BarcodeReadImage(&record, text, mode);
    if (found) {
        int i = 0;
        for (; i < kSlotTextMax && text[i] != '\0'; ++i) out[i] = static_cast<uint8_t>(text[i]);
        out[i] = 0;
    }
    std::free(converted);
    return found;
}

}  // namespace engine
