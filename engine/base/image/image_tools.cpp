/*
 * Runs single image passes, each with a pass object that lives for one call. The Prep functions
 * are the entry for callers that hold a bare record: they refuse one that is not one bit per
 * pixel, put a bitmap and a CImageTools over it on the stack, and turn the result into a status
 * number. Grouping is the one pass not named here; it comes from a factory that has to be
 * installed beforehand.
 */
#include "base/image/image_tools.h"

#include <memory>
#include <new>

#include "base/engine_status.h"
#include "base/image/bin_text_line.h"
#include "base/image/cc_list.h"
#include "base/image/mono_crop.h"
#include "base/image/noise_filter.h"
#include "base/rotate_image.h"

namespace engine {
namespace {

// Shared by the whole process; while it is null, GroupComponents returns false.
GroupingFactory g_groupingFactory = nullptr;

bool IsMonoRecord(const BITMAPPTR* record) {
    return record != nullptr && record->header != nullptr && record->bits != nullptr && record->header->biBitCount == 1;
}

// A CHDBitmap over the caller's record, owning nothing.
CHDBitmap Wrap(BITMAPPTR* record) {
    return CHDBitmap(*record);
}

}  // namespace

// A caller that installs a factory for a while can put the returned one back afterwards.
GroupingFactory SetGroupingFactory(GroupingFactory factory) {
    GroupingFactory before = g_groupingFactory;
    g_groupingFactory = factory;
    return before;
}

bool CImageTools::BinarizeTextLine(int16_t) {
    CBinTextLine binariser(image);
    return binariser.Binarize();
}

bool CImageTools::BuildCCList(CCNodeTree* tree, int16_t, int16_t, int16_t) {
    CCCList list(image);
    return list.Build(tree);
}

bool CImageTools::GroupComponents(CCNodeTree* tree, int32_t) {
    if (g_groupingFactory == nullptr) return false;
    // The grouping is deleted when the call ends, so the factory must hand over an object made
    // with new.
    std::unique_ptr<CGroupingBase> grouping(g_groupingFactory(image, params, flowCode, modeWord));
    return grouping != nullptr && grouping->Group(tree);
}

CHDBitmap* CImageTools::CropRegion(BoxRect box, int16_t value, int16_t orientation, CHDBitmap* destination) {
    // On this early way out the destination is deleted here, since the rotation that otherwise
    // takes it over is never made.
    if (image == nullptr || !ClipNodeBox(&box, image->GetWidth(), image->GetHeight())) {
        delete destination;
        return nullptr;
    }
    CRotateImage rotation(image);
    CHDBitmap* result = rotation.CropRegion(box, value, orientation, destination);
    return result;
}

bool CImageTools::RemoveNoise(CCNodeTree* tree) {
    CRemoveNoiseFilter filter(image);
    filter.RemoveLineNoise(tree);
    return true;
}

bool CImageTools::RemoveNoiseForMode(CCNodeTree* tree, int16_t, int16_t, int16_t, uint16_t mode) {
    CRemoveNoiseFilter filter(image);
    // The choice rests on the argument, not on the object's own modeWord field, which this pass
    // does not read.
    if (mode == kModeWordArabic) {
        filter.RemoveStrokeNoise(tree);
    } else if (mode == kModeWordThai) {
        filter.RemoveSpeckNoise(tree);
    } else {
        filter.RemoveLineNoise(tree);
    }
    return true;
}

int PrepBuildComponents(CCNodeTree* tree, BITMAPPTR* record) {
    if (!IsMonoRecord(record)) return 0;
    // The tools keep a pointer to this bitmap, so it is declared first and destroyed last.
    CHDBitmap bitmap = Wrap(record);
    CImageTools tools(&bitmap);
    return tools.BuildCCList(tree, 0, 0, 0) ? 1 : 0;
}

int PrepRemoveNoise(CCNodeTree* tree, int32_t, int32_t, BITMAPPTR* record) {
    if (!IsMonoRecord(record)) return 0;
    CHDBitmap bitmap = Wrap(record);
    CImageTools tools(&bitmap);
    tools.RemoveNoise(tree);
    return 1;
}

int PrepRemoveNoiseForMode(CCNodeTree* tree, uint16_t modeWord, int32_t a, int32_t b, BITMAPPTR* record) {
    if (!IsMonoRecord(record)) return 0;
    CHDBitmap bitmap = Wrap(record);
    CImageTools tools(&bitmap);
    // The low byte is cut off because the pass compares whole words: 0x1D05 becomes 0x1D00 and
    // matches kModeWordArabic.
    tools.RemoveNoiseForMode(tree, static_cast<int16_t>(a), static_cast<int16_t>(b), 0,
                             static_cast<uint16_t>(modeWord & 0xFF00));
    return 1;
}

int PrepGroupComponents(CCNodeTree* tree, const OcrParams* params, uint16_t modeWord, int32_t flowCode,
                        BITMAPPTR* record) {
    if (!IsMonoRecord(record)) return 0;
    CHDBitmap bitmap = Wrap(record);
    CImageTools tools(&bitmap);
    // These three fields must be set before the call, as GroupComponents passes them on to the
    // factory.
    tools.params = params;
    tools.flowCode = flowCode;
    tools.modeWord = static_cast<uint16_t>(modeWord & 0xFF00);
    return tools.GroupComponents(tree, 0) ? 1 : 0;
}

int PrepCropRegion(BoxRect box, int16_t value, int16_t orientation, BITMAPPTR* out, BITMAPPTR* record) {
    if (!IsMonoRecord(record) || out == nullptr) return kStatusBadArgument;
    CHDBitmap bitmap = Wrap(record);
    CImageTools tools(&bitmap);
    // Only the result is held here: CropRegion consumes the new bitmap, and deleting it here again
    // after a failure would free it twice.
    std::unique_ptr<CHDBitmap> cut(tools.CropRegion(box, value, orientation, new (std::nothrow) CHDBitmap));
    if (cut == nullptr || !cut->ExportBitmap(out)) return kStatusBadArgument;
    return 1;
}

}  // namespace engine
