// The word or phrase under a point of the caller's picture.

#include <cstdlib>
#include <memory>

#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "api/phrase/image_preparation.h"
#include "api/phrase/nearest_line.h"
#include "api/phrase/phrase_calls.h"
#include "api/phrase/phrase_line_cjk.h"
#include "api/phrase/phrase_window.h"
#include "api/phrase/word_under_point.h"
#include "base/engine_status.h"
#include "base/picture_limits.h"
#include "base/rotate_image.h"

namespace engine {
namespace {

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};
using OwnedBlock = std::unique_ptr<void, FreeBlock>;

// The work image and the line tree of a call, released on every path.
struct PhraseWork {
    BITMAPPTR image{};
    OwnedBlock imageBlock;
    OwnedBlock treeBlock;

    void Adopt(const BITMAPPTR& made) {
        image = made;
        imageBlock.reset(made.header);
    }
    LayoutTree* tree() const { return static_cast<LayoutTree*>(treeBlock.get()); }
};

// v times the scale in 32 bits; false when the product leaves the range of
// the 16-bit coordinates the work image is described in.
bool ScaleCoordinate(int32_t v, int32_t scale, int32_t* out) {
    *out = v * scale;
    return *out >= -32768 && *out <= 32767;
}

bool ScalePoint(int32_t scale, int32_t* x, int32_t* x2, int32_t* y) {
    if (!ScaleCoordinate(*x, scale, x) || !ScaleCoordinate(*y, scale, y)) return false;
    return *x2 <= 0 || ScaleCoordinate(*x2, scale, x2);
}

int32_t InputKind(uint32_t modeMask) {
    return static_cast<int32_t>((modeMask >> 20) & 7);
}

int32_t FindLines(PhraseWork* work, uint32_t modeMask) {
    uint8_t* tree = nullptr;
    const int32_t status = FindPhraseLines(&work->image, modeMask, &tree);
    work->treeBlock.reset(tree);
    return status;
}

// Steps from the language load on: the phrase step and the line's height.
int32_t PickAtLine(PhraseWork* work, int32_t lineIndex, int32_t x, int32_t x2, int32_t y, int32_t doubled,
                   uint32_t modeMask, uint16_t* output, int32_t capacity, int32_t* wordRect) {
    RecogLanguageScope languages(modeMask);
    if (!languages.loaded()) return kStatusFailed;
    const int32_t language = static_cast<int32_t>(modeMask & 0x7F);
    const bool phraseStep = (language >= 1 && language <= 4) || language == 32;
    const int32_t status = phraseStep ? PhraseUnderPointCJK(work->tree(), lineIndex, x, x2, y, doubled, work->image,
                                                            modeMask, output, capacity, wordRect)
                                      : WordUnderPoint(work->tree(), lineIndex, x, x2, y, doubled, work->image,
                                                       modeMask, output, capacity, wordRect);
    if (status < 0) return status;
    const LayoutNode* line = FindLineByIndex(work->tree(), lineIndex);
    return line != nullptr ? line->box.top - line->box.bottom + 1 : kStatusNotFound;
}

}  // namespace

int32_t OcrRecogPhraseAtPoint(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int16_t x,
                              int16_t x2, int16_t y, int32_t doubling, uint32_t modeMask, uint16_t* output,
                              int32_t capacity, int32_t* wordRect) {
    if (output == nullptr || capacity <= 0 || pixels == nullptr || width <= 0 || height <= 0) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    const int32_t flow = FlowCodeOfMask(modeMask);
    const int32_t inputKind = InputKind(modeMask);
    const BinClipRect all{0, 0, width - 1, height - 1};
    int32_t px = x, px2 = x2, py = y;
    PhraseWork work;
    BITMAPPTR made{};
    if (bitCount == 1) {
        if (!CropPixelsToBitmap(width, height, 1, pixels, &made, all)) return kStatusBadArgument;
        work.Adopt(made);
        doubling = 0;
    } else {
        const bool doubled = doubling > 0;
        if (!ScalePoint(doubled ? 2 : 1, &px, &px2, &py)) return kStatusBadArgument;
        const int32_t status =
            BinarizeWorkImage(width, height, bitCount, pixels, all, doubled, static_cast<int16_t>(inputKind), &made);
        if (status < 0) return status;
        work.Adopt(made);
    }

    BaseStrokeBox stroke;
    if ((inputKind & 3) == 1) {
        AnalysePhraseWindow(&work.image, modeMask, &stroke);
        if (flow == 32) {
            BITMAPPTR turned{};
            const int angle = (modeMask & 0x400000u) != 0 ? 90 : 270;
            const int rotated = BitmapRotateOrtho(&work.image, &turned, angle);
            work.imageBlock.reset();
            if (rotated == 0) return kStatusBadArgument;
            work.Adopt(turned);
        }
    }

    const int32_t found = FindLines(&work, modeMask);
    if (found < 0) return found;
    int32_t lineIndex = 0;
    if ((inputKind & 3) == 1) {
        lineIndex = NearestLineOverStroke(work.tree(), flow, px, py, modeMask, work.image, stroke);
    } else if (px2 == kLoosePick) {
        lineIndex = NearestLineToPointLoose(work.tree(), px, py, work.image);
    } else {
        lineIndex = NearestLineToPoint(work.tree(), px, py, work.image);
    }
    if (lineIndex < 0) return kStatusNotFound;
    return PickAtLine(&work, lineIndex, px, px2, py, doubling, modeMask, output, capacity, wordRect);
}

int32_t RecogPhraseAtPointAutoScale(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int16_t x,
                                    int16_t x2, int16_t y, int32_t /*doubling*/, uint32_t modeMask, uint16_t* output,
                                    int32_t capacity, int32_t* wordRect) {
    if (output == nullptr || capacity <= 0 || pixels == nullptr || width <= 0 || height <= 0) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    const BinClipRect all{0, 0, width - 1, height - 1};
    int32_t px = x, px2 = x2, py = y;
    int32_t scaleFlag = 0;
    PhraseWork work;
    BITMAPPTR made{};
    if (bitCount == 1) {
        if (!CropPixelsToBitmap(width, height, 1, pixels, &made, all)) return kStatusBadArgument;
        work.Adopt(made);
    } else {
        uint8_t* probedTree = nullptr;
        const int32_t probe = ProbeLineScale(width, height, bitCount, pixels, all, modeMask, &made, &probedTree);
        if (probe < 0) return probe;
        if (probe == 0) {
            work.Adopt(made);
            work.treeBlock.reset(probedTree);
            scaleFlag = -1;
        } else {
            if (!ScalePoint(2, &px, &px2, &py)) return kStatusBadArgument;
            const int32_t status = BinarizeWorkImage(width, height, bitCount, pixels, all, true,
                                                     static_cast<int16_t>(InputKind(modeMask)), &made);
            if (status < 0) return status;
            work.Adopt(made);
            scaleFlag = probe;
        }
    }
    if (scaleFlag >= 0) {
        const int32_t found = FindLines(&work, modeMask);
        if (found < 0) return found;
    }
    const int32_t lineIndex = px2 == kLoosePick ? NearestLineToPointLoose(work.tree(), px, py, work.image)
                                                : NearestLineToPoint(work.tree(), px, py, work.image);
    if (lineIndex < 0) return kStatusNotFound;
    return PickAtLine(&work, lineIndex, px, px2, py, scaleFlag, modeMask, output, capacity, wordRect);
}

}  // namespace engine
