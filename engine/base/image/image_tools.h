#pragma once

// CImageTools: a thin object over one CHDBitmap that runs one image pass per
// call (text-line binarisation, component list, grouping, region crop, noise
// removal), each pass object made for the call and destroyed after it; and
// the preparation passes that run it on a caller's one-bit record without
// copying the record.

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/cc_node_tree.h"
#include "base/hd_bitmap.h"

namespace engine {

struct OcrParams;

// Mode words (RecogModeWord & 0xFF00) with image passes of their own.
constexpr uint16_t kModeWordArabic = 0x1D00;
constexpr uint16_t kModeWordThai = 0x2100;

// Base of component groupings: groups the characters of a component tree
// into lines and groups; false when the tree is left without components.
class CGroupingBase {
public:
    CGroupingBase() = default;
    virtual ~CGroupingBase() = default;
    virtual bool Group(CCNodeTree* tree) = 0;
};

// Makes the scan-eye grouping over an image with the caller's parameters,
// flow code and mode word (RecogModeWord & 0xFF00); null when it cannot.
using GroupingFactory = CGroupingBase* (*)(CHDBitmap* image, const OcrParams* params, int32_t flowCode,
                                           uint16_t modeWord);
// The grouping that GroupComponents runs; the grouping stage installs it.
// Returns the one installed before.
GroupingFactory SetGroupingFactory(GroupingFactory factory);

class CImageTools {
public:
    explicit CImageTools(CHDBitmap* image) : image(image) {}
    virtual ~CImageTools() = default;

    // The 8-bit image becomes one bit in place (CBinTextLine).
    bool BinarizeTextLine(int16_t option);
    // The image's connected components into an empty tree (CCCList).
    bool BuildCCList(CCNodeTree* tree, int16_t a, int16_t b, int16_t c);
    // Runs the installed grouping with params, flowCode and modeWord; false
    // without one or when it leaves no component.
    bool GroupComponents(CCNodeTree* tree, int32_t unused);
    // The box (node convention, clipped to the image) cut out and turned by
    // the orientation code: 0 as is, 1 90, 2 180, 3 270, 4 rows flipped, 5
    // columns mirrored then 270. The destination (made with new, empty) is
    // consumed: the result, or null with the destination deleted.
    CHDBitmap* CropRegion(BoxRect box, int16_t value, int16_t orientation, CHDBitmap* destination);
    // RemoveLineNoise.
    bool RemoveNoise(CCNodeTree* tree);
    // RemoveStrokeNoise for kModeWordArabic, RemoveSpeckNoise for
    // kModeWordThai, else RemoveLineNoise; the whole word is compared.
    bool RemoveNoiseForMode(CCNodeTree* tree, int16_t a, int16_t b, int16_t c, uint16_t modeWord);

    CHDBitmap* image;
    const OcrParams* params = nullptr;
    int32_t flowCode = 0;
    uint16_t modeWord = 0;  // RecogModeWord of params, masked with 0xFF00
};

// The preparation passes on a caller's record, which must be one bit per
// pixel; the record is used in place.
// BuildCCList; 0 when the record is not one bit.
int PrepBuildComponents(CCNodeTree* tree, BITMAPPTR* record);
// RemoveNoise; 1, or 0 when not one bit.
int PrepRemoveNoise(CCNodeTree* tree, int32_t a, int32_t b, BITMAPPTR* record);
// RemoveNoiseForMode with modeWord & 0xFF00 (the RecogModeWord of the
// recognition parameters); 1, or 0 when not one bit.
int PrepRemoveNoiseForMode(CCNodeTree* tree, uint16_t modeWord, int32_t a, int32_t b, BITMAPPTR* record);
// GroupComponents with the parameters, their mode word and the flow code;
// its result, 0 when not one bit.
int PrepGroupComponents(CCNodeTree* tree, const OcrParams* params, uint16_t modeWord, int32_t flowCode,
                        BITMAPPTR* record);
// CropRegion into a new block in `out` (header, palette, rows); 1, or -1
// when not one bit or the crop fails.
int PrepCropRegion(BoxRect box, int16_t value, int16_t orientation, BITMAPPTR* out, BITMAPPTR* record);

}  // namespace engine
