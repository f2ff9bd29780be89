#pragma once

// The scan-eye process: a single-phrase strip image cut into connected
// components, cleaned, grouped into lines (CGroupingScanEye), and its main
// line read by the line recognition into a ScanResult; and the line
// rectangles of a caller's character boxes, regrouped the same way.

#include <cstdint>

#include "api/line/sdk_calls.h"
#include "api/mode_mask.h"
#include "base/bitmap_record.h"
#include "base/image/image_tools.h"

namespace engine {

// Status words of the process and of the line-rectangle call.
constexpr int32_t kSdkNoTree = 0xEC01;        // no node tree, no node left, or nothing left after grouping
constexpr int32_t kSdkNothingLeft = 0xE100;   // nothing left after noise removal; tree setup (rectangles)
constexpr int32_t kSdkNoComponents = 0xE101;  // the component list failed
constexpr int32_t kSdkGroupingFailed = 0xE102;
constexpr int32_t kSdkNoBuffer = 0xE002;    // no memory for the character buffer or the image
constexpr int32_t kSdkLineFailed = 0xE104;  // the line recognition failed
constexpr int32_t kSdkEmptyBoxList = 0xE105;

constexpr int32_t kScanResultUnits = 16384;

// The grouping that the image tools run by default: CGroupingScanEye with
// the parameters' mode word, the flow code as its mode value and the mode
// word & 0xFF00 as its language word.
CGroupingBase* MakeScanEyeGrouping(CHDBitmap* image, const OcrParams* params, int32_t flowCode, uint16_t modeWord);

// (16 when rightHand, else 32) + (3 automatic flow, 2 horizontal, 1 other).
int32_t ScanEyeFlowCode(bool rightHand, const OcrParams& params);

class CScanEyeProcess {
public:
    // The working image must be one bit per pixel; its pixels are used in
    // place. Returns 1 + the reading's orientation code or a status word.
    int32_t Run(BITMAPPTR image, OcrParams* params, bool rightHand, ScanResult* result);

    uint32_t state = 0;
    int32_t flowCode = 0;
    OcrParams* params = nullptr;
};

// The line-rectangle worker: 1 with the first regrouped line's characters in
// `scan` (six units each: left, top, right, bottom, 1, code; rows counted
// down; then 0xFFFF), else a status word. The scan buffer is the caller's
// to free whatever the result.
int32_t RegroupBoxList(PackedDib* image, OcrParams* params, int32_t rightHand, const uint16_t* boxList,
                       ScanResult* scan);

// The characters of the first line that the caller's boxes regroup into, as
// CharBoxRecords (code, left, top, right, bottom) in `result`, then one 0
// unit, within resultSize units (nothing is written when it is below 1).
// 0 success; kSdkNothingLeft tree setup failed; kSdkEmptyBoxList;
// kSdkNoTree; kSdkNoBuffer (also when the image cannot be copied); or the
// conversion's status.
int32_t OcrExtractLineRects(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, uint32_t modeMask,
                            int32_t iFlowOrient, int32_t rightHand, const uint16_t* boxList, uint16_t* result,
                            int32_t resultSize);

// The same for a request that carries its own packed bitmap, with the
// scan-hand flag (OcrSetScanOptions) as rightHand: the characters come back
// in `recogResult` as a list of COCRChar (boxes as given, rows counted
// down), which the caller frees with FreeRecogResultList. -100 for no image
// (or a header that describes no usable bitmap), -102 for no option bits,
// else as OcrExtractLineRects.
int32_t OcrExtractLineRectsToList(const ScanImageRequest& request, const uint16_t* boxList, RecogResult* recogResult);

}  // namespace engine
