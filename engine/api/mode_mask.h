#pragma once

// A recognition call names its language and options in one 32-bit mode mask:
// the low 7 bits are the engine language code (1-4 the CJK codes), the other
// bits options. The drivers read the records this file decodes it into. The
// mask bits and the line driver's options, which the post-processing reads
// too, live in base/recog_mode.h and are re-exported here.

#include <cstdint>

#include "base/recog_mode.h"

namespace engine {

// Recognition set numbers (RecogSetCode).
constexpr int32_t kSetTraditional = 100;
constexpr int32_t kSetSimplified = 102;
constexpr int32_t kSetJapanese = 106;
constexpr int32_t kSetKorean = 108;
constexpr int32_t kSetEnglish = 110;

// Text flow codes of OcrImageRequest and the flow byte of OcrParams.
constexpr int32_t kFlowOrientAuto = 1031;
constexpr int32_t kFlowOrientHorizontal = 1032;
constexpr int32_t kFlowOrientVertical = 1033;
constexpr uint8_t kParamsFlowAuto = 0;
constexpr uint8_t kParamsFlowHorizontal = 16;
constexpr uint8_t kParamsFlowVertical = 32;

// Input of the SDK-style calls.
struct OcrImageRequest {
    int32_t options = 0;  // 1 CJK recogniser, 2, 4, 8 character classes
    int32_t set = 0;
    int32_t outputSet = 0;
    int32_t iFlowOrient = 0;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t bitCount = 0;
    const uint8_t* pixels = nullptr;
    uint8_t rightHand = 0;
};

// Input of the list form of the SDK-style call; the image is a packed
// bitmap (header, palette and rows in one block).
struct ScanImageRequest {
    int32_t options = 0;
    int32_t unused = 0;
    int32_t set = 0;
    int32_t outputSet = 0;
    int32_t iFlowOrient = 0;
    uint8_t* image = nullptr;
};

// Parameters of the scan-eye process and its grouping. modeWord: high byte
// the language code + 1, low byte 0x10 CJK recogniser, 0x20 class bit 8,
// 0x40 class bit 2, 0x80 class bit 4.
struct OcrParams {
    uint16_t reserved0 = 0;
    uint8_t flow = 0;
    uint8_t orientation = 0;
    int16_t set = 0;
    int16_t outputSet = 0;
    uint16_t modeWord = 0;
    int16_t unwritten = 0;  // OcrSetupParams leaves it as it was
    int16_t variantA = 0;
    int16_t reserved1 = 0;
    int16_t variantB = 0;
};

// Option bits and set numbers of the SDK-style calls. For code 0 the sets are
// not written.
void OcrDecodeModeMask(uint32_t modeMask, int32_t* options, int32_t* set, int32_t* outputSet);

// Back from parameters to a mode mask.
uint32_t ParamsToModeMask(const OcrParams& params);

OcrParams* OcrSetupParams(OcrParams* out, const OcrImageRequest& request);

// The mode mask of a list-form request; -1 when its set lies outside 100-137.
int32_t SdkRequestToModeMask(const ScanImageRequest& request);

bool IsTraditionalSet(int32_t set);
bool IsSimplifiedSet(int32_t set);

}  // namespace engine
