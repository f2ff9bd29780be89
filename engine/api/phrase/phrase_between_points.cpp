// The text a drag between two points of the caller's picture covers.

#include <cstdlib>
#include <memory>
#include <vector>

#include "api/language_resources.h"
#include "api/phrase/image_preparation.h"
#include "api/phrase/phrase_calls.h"
#include "api/phrase/phrase_span.h"
#include "base/engine_status.h"
#include "base/picture_limits.h"

namespace engine {
namespace {

// Turns a drag into text in three stages: a 1-bit work image is made at a chosen scale, its lines
// are found as a tree, and the lines between the two points are written as records. The end points
// must be in work-image pixels before lines are selected, so they are doubled along with the
// picture. Image and tree blocks are held by owners that free them on every return.
struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};

bool Doubles(int32_t* v) {
    *v *= 2;
    // The result must still fit 16 bits: 16383 gives 32766 and passes, 16384 gives 32768 and is
    // refused.
    return *v >= -32768 && *v <= 32767;
}

}  // namespace

int32_t OcrRecogPhraseBetweenPoints(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int16_t x1,
                                    int16_t y1, int16_t x2, int16_t y2, int32_t /*doubling*/, uint32_t modeMask,
                                    uint16_t* output, int32_t capacity) {
    if (output == nullptr || capacity <= 0 || pixels == nullptr || width <= 0 || height <= 0) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    // Edges are inclusive, so a 640-pixel width gives right = 639.
    const BinClipRect all{0, 0, width - 1, height - 1};
    int32_t px1 = x1, py1 = y1, px2 = x2, py2 = y2;
    BITMAPPTR image{};
    std::unique_ptr<void, FreeBlock> imageBlock, treeBlock;
    int32_t scaleFlag = 0;
    if (bitCount == 1) {
        if (!CropPixelsToBitmap(width, height, 1, pixels, &image, all)) return kStatusBadArgument;
        imageBlock.reset(image.header);
    } else {
        uint8_t* probedTree = nullptr;
        const int32_t probe =
            ProbeLineScaleNoRetry(width, height, bitCount, pixels, all, modeMask, &image, &probedTree);
        if (probe < 0) return probe;
        if (probe == 0) {
            imageBlock.reset(image.header);
            treeBlock.reset(probedTree);
            // The probe's own image and tree are kept; the negative flag skips the line finding
            // below.
            scaleFlag = -1;
        } else {
            scaleFlag = probe == 1 ? 1 : 0;
            // Only a doubled image moves the points; at scale 1 they already match its pixels.
            if (scaleFlag == 1 && !(Doubles(&px1) && Doubles(&py1) && Doubles(&px2) && Doubles(&py2)))
                return kStatusBadArgument;
            const int32_t status = BinarizeWorkImage(width, height, bitCount, pixels, all, scaleFlag == 1, 0, &image);
            if (status < 0) return status;
            imageBlock.reset(image.header);
        }
    }
    const int32_t language = static_cast<int32_t>(modeMask & 0x7F);
    const int32_t flow = FlowCodeOfMask(modeMask);
    if (scaleFlag >= 0) {
        uint8_t* tree = nullptr;
        const int32_t found = FindPhraseLines(&image, modeMask, &tree);
        if (found < 0) return found;
        treeBlock.reset(tree);
    }
    auto* tree = static_cast<LayoutTree*>(treeBlock.get());
    std::vector<int32_t> indexes(kSpanLineCapacity);
    // The points go in by address, so the writer below gets them as this call leaves them.
    const int32_t n = SelectLinesBetweenPoints(tree, flow, language, &px1, &py1, &px2, image, &py2, indexes.data(),
                                               kSpanLineCapacity);
    if (n <= 0) return kStatusNotFound;
    RecogLanguageScope languages(modeMask);
    if (!languages.loaded()) return kStatusFailed;
    // Nothing here touches the output earlier, so each failure return above leaves the caller's
    // buffer as it was.
    return WriteSpanRecords(tree, indexes.data(), n, px1, py1, px2, image, py2, scaleFlag, modeMask, output, capacity);
}

}  // namespace engine
