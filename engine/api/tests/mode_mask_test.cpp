/*
 * Pins the translations between a packed recognition mask and the separate fields used elsewhere:
 * mask to SDK options and set numbers, mask to recogniser options, request to parameter block, and
 * both parameters and requests back to a mask. Tables of worked cases cover the first three and
 * direct checks the way back, so a changed bit position or set number fails with the reason of its
 * row. The tests share no state.
 */
#include <gtest/gtest.h>

#include "api/mode_mask.h"

namespace engine {
namespace {

TEST(ModeMask, DecodeForSdkCalls) {
    struct Case {
        uint32_t mask;
        int32_t options, set, outputSet;
        const char* reason;
    };
    // The low seven bits hold the language code and bits 0x100 to 0x800 become options 1, 2, 4 and
    // 8. Without class bits a CJK code gives 15 and a Latin one 14. 0xC20 shows both parts: 0xC00
    // gives 4 + 8 = 12, and code 0x20 gives set 105 + 32 = 137. Bit 0x80 swaps only the output set
    // between Traditional and Simplified.
    const Case cases[] = {
        {0x10003, 15, 107, 107, "Japanese, first variant"},
        {0x30001, 15, 105, 105, "Traditional, both variants"},
        {0x20001, 15, 104, 104, "Traditional, second variant"},
        {0x10001, 15, 101, 101, "Traditional, first variant"},
        {0x81, 15, 100, 102, "Traditional read, Simplified out"},
        {0x82, 15, 102, 100, "Simplified read, Traditional out"},
        {0x10002, 15, 103, 103, "Simplified, first variant"},
        {0x20003, 15, 106, 106, "Japanese ignores the second variant"},
        {0x20004, 15, 109, 109, "Korean Hanja"},
        {0x10004, 15, 108, 108, "Korean ignores the first variant"},
        {0x1005, 14, 110, 110, "English, no class bits"},
        {0x205, 2, 110, 110, "English, class 1"},
        {0xC20, 12, 137, 137, "Thai, classes 2 and 4"},
        {0x201, 3, 100, 100, "CJK with a class bit keeps the CJK bit"},
    };
    for (const auto& c : cases) {
        // -9 is no valid result, so an output the decoder fails to write shows up as a mismatch.
        int32_t options = -9, set = -9, outputSet = -9;
        OcrDecodeModeMask(c.mask, &options, &set, &outputSet);
        EXPECT_EQ(options, c.options) << c.reason;
        EXPECT_EQ(set, c.set) << c.reason;
        EXPECT_EQ(outputSet, c.outputSet) << c.reason;
    }
    int32_t options = -9, set = -9, outputSet = -9;
    OcrDecodeModeMask(0, &options, &set, &outputSet);
    EXPECT_EQ(options, 15);
    EXPECT_EQ(set, -9) << "code 0 leaves the sets alone";
    EXPECT_EQ(outputSet, -9);
}

TEST(ModeMask, DecodeRecogMode) {
    struct Case {
        uint32_t mask;
        uint16_t classFlags;
        int16_t outputSet;
        uint8_t rotation, portrait;
        const char* reason;
    };
    // The class bits land differently by language. For Latin codes they are shifted down by nine,
    // so 0xA07 gives 5. For CJK codes the same three bits sit from 0x40 up, so 0x601 gives 0xC0,
    // and 0x10 or 0x20 is the CJK class itself. Rotation is the two bits from 0x4000, so 0xC005
    // gives 3.
    const Case cases[] = {
        {0x1, 0xD0, 16, 0, 0, "Traditional default classes"},
        {0x2, 0xE0, 32, 0, 0, "Simplified default classes"},
        {0x82, 0xE0, 16, 0, 0, "Simplified with Big5 output"},
        {0x81, 0xD0, 32, 0, 0, "Traditional with GB output"},
        {0x40001, 0x1D0, 16, 0, 0, "mixed CJK and Latin"},
        {0x105, 7, 0, 0, 0, "0x100 not read for Latin codes"},
        {0xC005, 7, 0, 3, 0, "rotation three quarter turns"},
        {0x2003, 0xD0, 0, 0, 1, "portrait"},
        {0x101, 0x10, 16, 0, 0, "explicit CJK class"},
        {0x102, 0x20, 32, 0, 0, "explicit CJK class, Simplified"},
        {0x601, 0xC0, 16, 0, 0, "two class bits without the CJK bit"},
        {0x801, 0xD0, 16, 0, 0, "0x800 not read for CJK codes"},
        {0xA07, 5, 0, 0, 0, "Latin classes 1 and 4"},
        {0x40005, 7, 0, 0, 0, "mixed bit only for CJK codes"},
    };
    for (const auto& c : cases) {
        RecogModeOptions o;
        DecodeRecogMode(c.mask, &o);
        EXPECT_EQ(o.classFlags, c.classFlags) << c.reason;
        EXPECT_EQ(o.outputSet, c.outputSet) << c.reason;
        EXPECT_EQ(o.rotation, c.rotation) << c.reason;
        EXPECT_EQ(o.portrait, c.portrait) << c.reason;
        // The 0x7F leaves out bit 0x80, so crossed output never changes the language code.
        EXPECT_EQ(o.language, static_cast<int16_t>(c.mask & 0x7F)) << c.reason;
        EXPECT_EQ(o.one, 1);
    }
    RecogModeOptions v;
    DecodeRecogMode(0x30001, &v);
    EXPECT_EQ(v.variantA, 1);
    EXPECT_EQ(v.variantB, 1);
}

TEST(ModeMask, SetupParams) {
    struct Case {
        int32_t options, set, outputSet, flowOrient;
        uint16_t modeWord;
        uint8_t flow;
        int16_t variantA, variantB;
        const char* reason;
    };
    // From set 110 on, the high byte of the mode word is the set less 104: 137 gives 33, or 0x21.
    // The low byte is the options shifted up by four, with the CJK bit dropped for these sets.
    // Below 110 a missing CJK bit leaves the whole word zero, though the variant fields are still
    // filled in.
    const Case cases[] = {
        {0, 133, 133, 1032, 0x1D00, 16, 0, 0, "Arabic"},
        {0, 137, 137, 1033, 0x2100, 32, 0, 0, "Thai"},
        {1, 106, 106, 1031, 0x0410, 0, 0, 0, "Japanese, CJK recogniser"},
        {15, 106, 106, 1031, 0x04F0, 0, 0, 0, "Japanese, all classes"},
        {0, 107, 107, 1031, 0, 0, 1, 0, "Japanese variant without the CJK bit"},
        {1, 105, 102, 1031, 0x0210, 0, 1, 1, "Traditional both variants"},
        {1, 103, 103, 1031, 0x0310, 0, 1, 0, "Simplified variant"},
        {1, 109, 109, 1031, 0x0510, 0, 0, 1, "Korean Hanja"},
        {14, 110, 110, 1031, 0x06E0, 0, 0, 0, "English classes"},
        {1, 110, 110, 1031, 0x0600, 0, 0, 0, "CJK bit ignored from set 110 on"},
        {0, 111, 111, 1031, 0x0700, 0, 0, 0, "French"},
    };
    for (const auto& c : cases) {
        OcrImageRequest request;
        request.options = c.options;
        request.set = c.set;
        request.outputSet = c.outputSet;
        request.iFlowOrient = c.flowOrient;
        OcrParams params;
        // Flow code 1031 must store 0, which a block already holding 0 could not prove.
        params.flow = 99;
        params.unwritten = 77;
        EXPECT_EQ(OcrSetupParams(&params, request), &params);
        EXPECT_EQ(params.modeWord, c.modeWord) << c.reason;
        EXPECT_EQ(params.flow, c.flow) << c.reason;
        EXPECT_EQ(params.variantA, c.variantA) << c.reason;
        EXPECT_EQ(params.variantB, c.variantB) << c.reason;
        EXPECT_EQ(params.set, c.set);
        EXPECT_EQ(params.outputSet, c.outputSet);
        EXPECT_EQ(params.unwritten, 77) << "left as it was";
    }
    OcrImageRequest request;
    request.set = 110;
    request.iFlowOrient = 5;
    OcrParams params;
    params.flow = 16;
    OcrSetupParams(&params, request);
    EXPECT_EQ(params.flow, 16) << "an unknown flow code leaves the byte";
}

TEST(ModeMask, ParamsBackToMask) {
    OcrParams p;
    p.modeWord = 0x0610;
    EXPECT_EQ(ParamsToModeMask(p), 5u | 0x100u | 0x1000u);
    // Adding 0x40 to the low byte brings in both 0x200 and the mixed bit 0x40000.
    p.modeWord = 0x0650;
    EXPECT_EQ(ParamsToModeMask(p), 5u | 0x100u | 0x200u | 0x1000u | 0x40000u);
    // High byte 2 gives code 1, as 6 gave 5 above. Sets 105 and 102 lie on opposite sides of the
    // Traditional and Simplified split, which adds 0x80.
    p.modeWord = 0x02B0;
    p.variantA = 1;
    p.variantB = 1;
    p.set = 105;
    p.outputSet = 102;
    EXPECT_EQ(ParamsToModeMask(p), 1u | 0x100u | 0x400u | 0x800u | 0x1000u | 0x10000u | 0x20000u | 0x80u);
    p.outputSet = 104;  // both Traditional: no crossing
    EXPECT_EQ(ParamsToModeMask(p) & 0x80u, 0u);
}

TEST(ModeMask, SdkRequestFlowBitsAndSetRange) {
    ScanImageRequest r;
    r.options = 1;
    r.set = 102;
    r.outputSet = 100;
    r.iFlowOrient = 1033;
    EXPECT_EQ(SdkRequestToModeMask(r), static_cast<int32_t>(2 | 0x100 | 0x2000 | 0x80));
    r.iFlowOrient = 1032;
    EXPECT_EQ(SdkRequestToModeMask(r), static_cast<int32_t>(2 | 0x100 | 0x1000 | 0x80));
    r.iFlowOrient = 1031;
    EXPECT_EQ(SdkRequestToModeMask(r), static_cast<int32_t>(2 | 0x100 | 0x80));
    // Only the set differs from the request accepted just before, so -1 comes from the range
    // check; 99 and 138 lie just outside the sets 100 to 137 used in these tests.
    r.set = 99;
    EXPECT_EQ(SdkRequestToModeMask(r), -1);
    r.set = 138;
    EXPECT_EQ(SdkRequestToModeMask(r), -1);
}

}  // namespace
}  // namespace engine
