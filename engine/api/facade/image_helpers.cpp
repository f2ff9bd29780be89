// QXOCRController's image helpers: binarised copies of RGBA pixels, image
// records of BMP bytes, single characters and the barcode reader.

#include <cstdint>
#include <cstdlib>

#include "api/facade/qx_ocr_controller.h"
#include "barcode/barcode_reader.h"
#include "base/image/bmp_file.h"
#include "base/private_use.h"

namespace engine {
namespace {

bool FitsInt32(double v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

void BitmapRecordDeleter::operator()(BITMAPPTR* record) const {
    BitmapRelease(record);
    delete record;
}

BinClipRect QXOCRController::BinarizationBox(const ClipRect& clip) {
    return {static_cast<int32_t>(clip.x), static_cast<int32_t>(clip.y), static_cast<int32_t>(clip.x + clip.width - 1),
            static_cast<int32_t>(clip.y + clip.height - 1)};
}

bool QXOCRController::getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(BITMAPPTR* out,
                                                                                      const uint8_t* rgba, size_t size,
                                                                                      int32_t width, int32_t height,
                                                                                      const ClipRect& clip,
                                                                                      int32_t interpolation) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (out == nullptr || rgba == nullptr || width <= 0 || height <= 0) return false;
    // The clip is non-empty and lies within the image (NaN fails every test).
    if (!(clip.width > 0 && clip.height > 0 && clip.x >= 0 && clip.y >= 0 && clip.x + clip.width <= width &&
          clip.y + clip.height <= height)) {
        return false;
    }
    if (!FitsInt32(clip.x + clip.width) || !FitsInt32(clip.y + clip.height)) return false;
    // Rows of 4 x width bytes, each already a multiple of 4.
    if (size / 4 / static_cast<uint64_t>(width) < static_cast<uint64_t>(height)) return false;

    // The output is sized from the box itself, so the engine never writes a
    // box wider than the image it was given (a fractional clip can cover one
    // pixel more than its truncated width).
    const BinClipRect box = BinarizationBox(clip);
    if (box.right < box.left || box.bottom < box.top) return false;
    const int scale = interpolation != 0 ? 2 : 1;
    const int outWidth = (box.right - box.left + 1) * scale;
    const int outHeight = (box.bottom - box.top + 1) * scale;
    *out = {};
    if (!BitmapCreate(out, outWidth, outHeight, 1, 0, 0)) return false;

    bool made = false;
    const int64_t workSize = BinarizeBuffer(width, height, 32, rgba, nullptr, nullptr, box, interpolation != 0);
    if (workSize > 0) {
        auto* work = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(workSize)));
        if (work != nullptr) {
            made = BinarizeBuffer(width, height, 32, rgba, out, work, box, interpolation != 0) >= 0;
            std::free(work);
        }
    }
    if (!made) BitmapRelease(out);
    return made;
}

void QXOCRController::freeBinarizationBitmap(BITMAPPTR* bitmap) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    BitmapRelease(bitmap);
}

BitmapRecordPtr QXOCRController::imageMemoryFromImageData(const uint8_t* data, size_t size) {
    BitmapRecordPtr record(new BITMAPPTR{});
    if (ReadBmpBytes(data, size, record.get()) != kBmpReadOk) return nullptr;
    return record;
}

std::optional<std::u16string> QXOCRController::stringConvertedToSurrogateFromWord(const uint16_t* word) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (word == nullptr) return std::nullopt;
    uint32_t codePoint = 0;
    PrivateUseToCodePoint(nullptr, word, &codePoint, 1);
    uint16_t area[4] = {};
    const int32_t count = CodePointsToUtf16(nullptr, &codePoint, area, 1);
    if (count <= 0) return std::nullopt;
    // The writer puts a surrogate pair low first: read from the last unit.
    std::u16string text;
    for (int i = 3; i >= 0; --i) {
        if (area[i] != 0) text.push_back(static_cast<char16_t>(area[i]));
    }
    return text;
}

std::optional<std::u16string> QXOCRController::recognizeImage_withBarcodeMode(const BITMAPPTR& image, uint32_t mode,
                                                                              barcode::BarcodeKind* kind) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (image.header == nullptr || image.bits == nullptr) return std::nullopt;
    // The reader takes the header as the start of a packed image.
    const uint32_t colours = BitmapColours(image.header->biBitCount);
    if (image.bits != reinterpret_cast<const uint8_t*>(image.header) + kBitmapHeaderSize + 4ull * colours) {
        return std::nullopt;
    }
    constexpr int kResultUnits = 256;
    uint16_t result[kResultUnits] = {};
    if (!OcrRecogBarcodeKind(image.header, static_cast<uint16_t>(mode & 0xFFFF), result, kind)) return std::nullopt;
    std::u16string text;
    for (int i = 0; i < kResultUnits && result[i] != 0; ++i) text.push_back(static_cast<char16_t>(result[i]));
    return text;
}

}  // namespace engine
