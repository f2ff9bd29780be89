/*
 * Translates between the 32-bit mode mask, the option bits and set numbers of a request, and the
 * parameter record the scan process takes. OcrDecodeModeMask goes from mask to request,
 * OcrSetupParams from request to parameters, and the remaining conversions lead back to a mask.
 * The class bits sit in different places in each form, so a change to one mapping must be matched
 * in the others. The two ways back share their helpers and differ only in how they set the
 * orientation bits.
 */
#include "api/mode_mask.h"

#include "base/engine_status.h"

namespace engine {
namespace {

// The mask bits of the mode word's low-byte flags, shared by both ways back
// to a mode mask. The orientation bits differ between them.
uint32_t MaskFromParamsExceptFlow(const OcrParams& params) {
    const uint16_t w = params.modeWord;
    // The high byte holds the language code plus 1, so a word of 0x0410 gives code 3.
    uint32_t mask = static_cast<uint32_t>((w >> 8) - 1);
    if (w & 0x10) mask |= kModeCjkClass;
    if (w & 0x40) mask |= kModeClass1;
    if (w & 0x80) mask |= kModeClass2;
    if (w & 0x20) mask |= kModeClass4;
    return mask;
}

uint32_t FinishMask(uint32_t mask, const OcrParams& params) {
    if (params.variantA != 0) mask |= kModeVariantA;
    if (params.variantB != 0) mask |= kModeVariantB;
    // Tests the mask and not the parameters, so the class bits must already have been set.
    if (mask & kModeClass1) mask |= kModeMixedCjkLatin;
    // True when text is read in one Chinese set and written in the other, such as set 100 with
    // output set 102; this undoes what OcrDecodeModeMask does with kModeOtherChineseSet.
    const bool crossed = (IsTraditionalSet(params.outputSet) && IsSimplifiedSet(params.set)) ||
                         (IsSimplifiedSet(params.outputSet) && IsTraditionalSet(params.set));
    if (crossed) mask |= kModeOtherChineseSet;
    return mask;
}

}  // namespace

bool IsTraditionalSet(int32_t set) {
    return set == 100 || set == 101 || set == 104 || set == 105;
}

bool IsSimplifiedSet(int32_t set) {
    return set == 102 || set == 103;
}

void OcrDecodeModeMask(uint32_t modeMask, int32_t* options, int32_t* set, int32_t* outputSet) {
    const int code = ModeLanguageCode(modeMask);
    int32_t bits = 0;
    if (modeMask & kModeClass1) bits |= 2;
    if (modeMask & kModeClass2) bits |= 4;
    if (modeMask & kModeClass4) bits |= 8;
    if (code >= 5) {
        // Without class bits all three classes are turned on, 2 + 4 + 8 = 14. Bit 1, the CJK
        // recogniser, stays off for these codes.
        if (options) *options = bits != 0 ? bits : 14;
        // Code 5 becomes set 110 and code 6 set 111, which OcrSetupParams maps back to high bytes
        // 6 and 7, again the code plus 1.
        if (set) *set = code + 105;
        if (outputSet) *outputSet = code + 105;
        return;
    }
    if (options) *options = bits != 0 ? (bits | 1) : 15;
    int32_t s = 0;
    int32_t out = 0;
    const bool a = (modeMask & kModeVariantA) != 0;
    const bool b = (modeMask & kModeVariantB) != 0;
    const bool other = (modeMask & kModeOtherChineseSet) != 0;
    switch (code) {
        case 1:
            // Both variants must be tested before either one alone, or 105 could never be chosen.
            s = a && b ? 105 : b ? 104 : a ? 101 : 100;
            // The other Chinese set is always written in its plain form: code 1 with variant A and
            // the other-set bit reads as 101 and writes as 102.
            out = other ? 102 : s;
            break;
        case 2:
            s = a ? 103 : 102;
            out = other ? 100 : s;
            break;
        case 3:
            s = a ? 107 : 106;
            out = s;
            break;
        case 4:
            s = b ? 109 : 108;
            out = s;
            break;
        default: return;  // code 0: the caller's sets stay
    }
    if (set) *set = s;
    if (outputSet) *outputSet = out;
}

// Reports landscape whatever params.flow holds; SdkRequestToModeMask is the one that follows the
// flow.
uint32_t ParamsToModeMask(const OcrParams& params) {
    return FinishMask(MaskFromParamsExceptFlow(params) | kModeLandscape, params);
}

OcrParams* OcrSetupParams(OcrParams* out, const OcrImageRequest& request) {
    if (out == nullptr) return out;
    switch (request.iFlowOrient) {
        case kFlowOrientHorizontal: out->flow = kParamsFlowHorizontal; break;
        case kFlowOrientVertical: out->flow = kParamsFlowVertical; break;
        case kFlowOrientAuto: out->flow = kParamsFlowAuto; break;
        // An unknown flow code is not an error, so a reused record keeps its earlier flow.
        default: break;  // the flow byte stays
    }
    out->orientation = 0;
    out->reserved0 = 0;
    out->reserved1 = 0;
    const int32_t set = request.set;
    out->variantB = (set == 104 || set == 105 || set == 109) ? 1 : 0;
    uint16_t word = 0;
    if ((request.options & 1) && set < 110) {
        if (IsTraditionalSet(set))
            word |= 0x0200;
        else if (IsSimplifiedSet(set))
            word |= 0x0300;
        else if (set == 106 || set == 107)
            word |= 0x0400;
        else if (set == 108 || set == 109)
            word |= 0x0500;
        // Set only for sets below 110, so a request for set 110 or above does not get the CJK
        // recogniser even when option bit 1 is given.
        word |= 0x10;
    } else if (set == 110) {
        word |= 0x0600;
    } else if (set == 106) {
        word |= 0x0400;
    } else if (set == 108 || set == 109) {
        word |= 0x0500;
    } else if (set >= 111 && set <= 137) {
        // Set 120 gives 16 in the high byte, which is language code 15 plus 1.
        word |= static_cast<uint16_t>((set - 104) << 8);
    }
    // Options 2, 4 and 8 become 0x40, 0x80 and 0x20, so the bits do not keep their order;
    // MaskFromParamsExceptFlow relies on exactly this pairing.
    if (request.options & 2) word |= 0x40;
    if (request.options & 4) word |= 0x80;
    if (request.options & 8) word |= 0x20;
    out->modeWord = word;
    out->variantA = (set == 101 || set == 105 || set == 103 || set == 107) ? 1 : 0;
    out->set = static_cast<int16_t>(set);
    out->outputSet = static_cast<int16_t>(request.outputSet);
    return out;
}

int32_t SdkRequestToModeMask(const ScanImageRequest& request) {
    if (request.set < 100 || request.set > 137) return kStatusBadArgument;
    // Only the four fields that OcrSetupParams reads are filled in; no picture is needed to form a
    // mask.
    OcrImageRequest r;
    r.options = request.options;
    r.set = request.set;
    r.outputSet = request.outputSet;
    r.iFlowOrient = request.iFlowOrient;
    OcrParams params;
    OcrSetupParams(&params, r);
    uint32_t mask = MaskFromParamsExceptFlow(params);
    // Automatic flow, like an unknown flow code, leaves the flow byte at 0 and so adds neither
    // orientation bit.
    if (params.flow & 0x10)
        mask |= kModeLandscape;
    else if (params.flow & 0x20)
        mask |= kModePortrait;
    return static_cast<int32_t>(FinishMask(mask, params));
}

}  // namespace engine
