// Every text line of a rectangle, as phrase records or as candidate lists:
// the rectangle is cut out (1-bit pictures) or binarised at the scale the
// probe chooses, its lines are found, and each line is read with the
// language resources open for the call.

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "api/language_resources.h"
#include "api/line/phrase_records.h"
#include "api/phrase/image_preparation.h"
#include "api/phrase/phrase_calls.h"
#include "api/phrase/reading_choice.h"
#include "base/engine_status.h"
#include "base/memory_shortage.h"
#include "base/picture_limits.h"
#include "base/recog_mode.h"
#include "base/scoped_injection.h"

namespace engine {
namespace {

// The work image and line tree of one call, released on every path.
struct RegionWork : CutWork {
    int32_t scale = 0;             // > 0 doubled, 0 scale 1 made here, -1 the probe's own
    LinePreparation preparation;   // measured when the work image was binarised here
    int firstCut = 0;              // the cut the work image was made with (FirstReadingCut)
    bool partsBlurredInk = false;  // made and cut with its blurred ink parted (PartsBlurredInk)
    int cutShift = 0;              // added to every cut (LargeNoisyCutShift)
};

// The rectangle kept inside the picture on the sides a caller overshoots:
// negative left and top, right and bottom past the last column and row.
BinClipRect ClampRectangle(BinClipRect rect, int32_t width, int32_t height) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    if (rect.right >= width) rect.right = width - 1;
    if (rect.bottom >= height) rect.bottom = height - 1;
    return rect;
}

using ProbeFn = int32_t (*)(int, int, int, const uint8_t*, BinClipRect, uint32_t, BITMAPPTR*, uint8_t**);

// Makes the work image and line tree of `rect`. `probe` chooses the scale:
// 0 keeps the probe's image and tree, 1 doubles, 2 reads at scale 1. 0, or
// the failure status of the call.
int32_t PrepareRegion(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, BinClipRect rect,
                      uint32_t modeMask, ProbeFn probe, RegionWork* work) {
    if (bitCount == 1) {
        if (!CropPixelsToBitmap(width, height, bitCount, pixels, &work->image, rect)) return kStatusBadArgument;
        work->scale = 0;
    } else {
        const int32_t r = probe(width, height, bitCount, pixels, rect, modeMask, &work->image, &work->tree);
        if (r < 0) return r;
        if (r == 0) {
            work->scale = -1;
            return kStatusOk;
        }
        work->scale = r == 1 ? 1 : 0;
        // Measured first: the cut of a doubled image depends on the measures.
        BinClipRect measured = rect;
        if (measured.left > measured.right) std::swap(measured.left, measured.right);
        if (measured.top > measured.bottom) std::swap(measured.top, measured.bottom);
        work->preparation = ChooseLinePreparation(width, height, bitCount, pixels, measured);
        work->preparation.measured = true;
        work->firstCut = FirstReadingCut(work->preparation, work->scale == 1, bitCount, modeMask);
        const int32_t made = BinarizeWorkImage(width, height, bitCount, pixels, rect, work->scale == 1, 0, &work->image,
                                               kMostPaperBorder, work->firstCut, &work->preparation, true);
        if (made < 0) return made;
    }
    // Line finding that fails on the work image made here leaves no line to
    // read.
    if (FindPhraseLines(&work->image, modeMask, &work->tree) < 0) return kStatusNotFound;
    // Small blurred type is made again with its ink parted (the lines found
    // tell its size).
    if (PartsBlurredInk(work->preparation, work->scale == 1, bitCount, modeMask,
                        reinterpret_cast<const LayoutTree*>(work->tree))) {
        CutWork parted;
        if (BinarizeWorkImage(width, height, bitCount, pixels, rect, true, 0, &parted.image, kMostPaperBorder,
                              work->firstCut, &work->preparation, true, true) >= 0 &&
            FindPhraseLines(&parted.image, modeMask, &parted.tree) >= 0) {
            std::swap(work->image, parted.image);
            std::swap(work->tree, parted.tree);
            work->partsBlurredInk = true;
        }
    }
    // Large type under strong noise is made again cut thicker, so the thin
    // joins of its letters stay whole.
    if (const int shift = LargeNoisyCutShift(work->firstCut, reinterpret_cast<const LayoutTree*>(work->tree));
        shift != 0) {
        CutWork thicker;
        if (BinarizeWorkImage(width, height, bitCount, pixels, rect, true, 0, &thicker.image, kMostPaperBorder,
                              work->firstCut + shift, &work->preparation, true, work->partsBlurredInk) >= 0 &&
            FindPhraseLines(&thicker.image, modeMask, &thicker.tree) >= 0) {
            std::swap(work->image, thicker.image);
            std::swap(work->tree, thicker.tree);
            work->cutShift = shift;
        }
    }
    return kStatusOk;
}

// Whether the region is read under kOtherCuts too (ReadsUnderOtherCuts).
bool ReadsUnderCuts(const RegionWork& work, int32_t bitCount, uint32_t modeMask) {
    return ReadsUnderOtherCuts(work.preparation, work.scale == 1, bitCount, modeMask,
                               reinterpret_cast<const LayoutTree*>(work.tree));
}

// The region read under every cut and chosen word by word (ReadUnderCuts);
// false when memory ran short (the caller then reads the present cut alone).
// A cut that cannot be made is passed over.
bool ReadRegionUnderCuts(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, BinClipRect rect,
                         uint32_t modeMask, RegionWork& work, RegionReading* chosen) {
    return EndsOnMemoryShortage([&] {
        *chosen = ReadUnderCuts(
            reinterpret_cast<LayoutTree*>(work.tree), work.image, modeMask,
            [&](int cut, CutWork* other) {
                return BinarizeWorkImage(width, height, bitCount, pixels, rect, true, 0, &other->image,
                                         kMostPaperBorder, cut + work.cutShift, &work.preparation, true,
                                         work.partsBlurredInk) >= 0 &&
                       FindPhraseLines(&other->image, modeMask, &other->tree) >= 0;
            },
            work.firstCut, CrispInk(work.preparation));
    });
}

// What the modules are told of the region's lines. A picture the probe
// binarised at its own size (large type) was not measured yet: it is
// measured here; a caller's 1-bit picture has no grey to measure.
modules::LineConditions RegionLineConditions(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                                             BinClipRect rect, const RegionWork& work) {
    if (bitCount == 1) return {};
    if (work.preparation.measured) return LineConditionsOf(work.preparation, work.scale == 1);
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
    LinePreparation measured = ChooseLinePreparation(width, height, bitCount, pixels, rect);
    measured.measured = true;
    return LineConditionsOf(measured, false);
}

// The grey picture the region's work images are made of, for the modules'
// mark rules; none for a 1-bit picture.
modules::PictureGrey RegionPictureGrey(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                                       BinClipRect rect, const RegionWork& work) {
    if (bitCount == 1) return {};
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
    return {.pixels = pixels,
            .width = width,
            .height = height,
            .bitCount = bitCount,
            .left = rect.left,
            .top = rect.top,
            .right = rect.right,
            .bottom = rect.bottom,
            .scale = work.scale == 1 ? 2 : 1};
}

}  // namespace

int32_t OcrRecogPhraseImage(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, BinClipRect rect,
                            int32_t, uint32_t modeMask, uint16_t* output, int32_t capacity) {
    if (output != nullptr && capacity >= 1) output[0] = kPhraseListEnd;
    if (output == nullptr || capacity <= 0) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    rect = ClampRectangle(rect, width, height);
    RegionWork work;
    // Small text: a picture whose lines cannot be found at its own size is
    // read doubled, as one with thin lines is.
    const int32_t prepared = PrepareRegion(width, height, bitCount, pixels, rect, modeMask, ProbeLineScale, &work);
    if (prepared < 0) return prepared;
    const ScopedInjection conditions(modules::SetLineConditions,
                                     RegionLineConditions(width, height, bitCount, pixels, rect, work));
    const ScopedInjection grey(modules::SetPictureGrey, RegionPictureGrey(width, height, bitCount, pixels, rect, work));
    RecogLanguageScope language(modeMask);
    if (!language.loaded()) return language.status();
    const WorkImagePlacement placement{rect.left, rect.top, work.scale};
    if (RegionReading chosen; ReadsUnderCuts(work, bitCount, modeMask) &&
                              ReadRegionUnderCuts(width, height, bitCount, pixels, rect, modeMask, work, &chosen)) {
        WriteReadingRecords(placement, chosen, output, capacity);
        return kStatusOk;
    }
    return WritePhraseRecords(placement, reinterpret_cast<LayoutTree*>(work.tree), modeMask, output, capacity,
                              work.image);
}

int32_t RecogRegionCandidates(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, BinClipRect rect,
                              int32_t, uint32_t modeMask, CharCandidate* output, int32_t capacity) {
    if (output != nullptr && capacity >= 1) output[0].count = kCandidateListEnd;
    // A line needs one slot for a character and one for its mark.
    if (output == nullptr || capacity < 2) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    rect = ClampRectangle(rect, width, height);
    RegionWork work;
    const int32_t prepared = PrepareRegion(width, height, bitCount, pixels, rect, modeMask, ProbeLineScale, &work);
    if (prepared < 0) return prepared;
    const ScopedInjection conditions(modules::SetLineConditions,
                                     RegionLineConditions(width, height, bitCount, pixels, rect, work));
    const ScopedInjection grey(modules::SetPictureGrey, RegionPictureGrey(width, height, bitCount, pixels, rect, work));
    RecogLanguageScope language(modeMask);
    if (!language.loaded()) return language.status();
    const WorkImagePlacement placement{rect.left, rect.top, work.scale};
    if (RegionReading chosen; ReadsUnderCuts(work, bitCount, modeMask) &&
                              ReadRegionUnderCuts(width, height, bitCount, pixels, rect, modeMask, work, &chosen))
        return WriteReadingCandidates(placement, chosen, output, capacity);
    return WriteCandidateList(placement, reinterpret_cast<LayoutTree*>(work.tree), modeMask, output, capacity,
                              work.image);
}

}  // namespace engine
