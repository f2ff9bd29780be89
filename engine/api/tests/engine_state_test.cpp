/*
 * Exercises engine state that is set by one call and read by another without any handle: the
 * resource path, the pending cancel request, the version text and the 16-bit string helpers.
 * Because the path and the cancel request outlive a single call, the tests first bring them to a
 * known value before checking a change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/engine_state.h"

namespace engine {
namespace {

TEST(EngineState, ResourcePathGetsOneSeparator) {
    struct Case {
        const char* given;
        const char* stored;
    };
    const Case cases[] = {
        {"/data/ocr", "/data/ocr/"}, {"/data/ocr/", "/data/ocr/"}, {"C:\\ocr\\", "C:\\ocr\\"}, {"", "/"},
        {"relative", "relative/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OcrSetResourcePath(c.given), 1) << c.given;
        EXPECT_STREQ(OcrResourcePath(), c.stored) << c.given;
    }
    // Relies on the last table row having left "relative/" as the stored path.
    EXPECT_EQ(OcrDataFilePath("tab_b5.dat"), "relative/tab_b5.dat");
}

TEST(EngineState, OverlongResourcePathIsRefusedAndOldOneKept) {
    ASSERT_EQ(OcrSetResourcePath("/kept"), 1);
    // Longer than a fixed 260-byte buffer is fine now ...
    const std::string deep = "/" + std::string(300, 'd');
    ASSERT_EQ(OcrSetResourcePath(deep.c_str()), 1);
    EXPECT_EQ(std::string(OcrResourcePath()), deep + "/");
    EXPECT_EQ(OcrDataFilePath("dict_eng.dat"), deep + "/dict_eng.dat");
    // ... but a path beyond the limit is reported and not stored.
    ASSERT_EQ(OcrSetResourcePath("/kept"), 1);
    const std::string overlong(kMaxResourcePathLength, 'x');  // the separator makes it one too long
    EXPECT_EQ(OcrSetResourcePath(overlong.c_str()), 0);
    EXPECT_EQ(OcrSetResourcePath(nullptr), 0);
    EXPECT_STREQ(OcrResourcePath(), "/kept/");
    // The name alone already fills the limit, so adding the stored "/kept/" must overflow; failure
    // shows as an empty string.
    const std::string longName(kMaxDataFilePathLength, 'n');
    EXPECT_EQ(OcrDataFilePath(longName.c_str()), "");
    EXPECT_EQ(OcrDataFilePath(nullptr), "");
}

TEST(EngineState, VersionIsThirtyOneCharactersAndAZero) {
    char buffer[40];
    std::memset(buffer, 'z', sizeof buffer);
    OcrGetVersion(buffer);
    EXPECT_STREQ(buffer, "OcrEngine Version : Dec  5 2017");
    EXPECT_EQ(std::strlen(buffer), 31u);
    // 31 characters plus the zero occupy indexes 0 to 31, so index 32 must keep its fill byte.
    EXPECT_EQ(buffer[32], 'z');  // 32 bytes written, no more
}

TEST(EngineState, CancelRequestIsConsumedOnce) {
    // Drains any request still pending, so the zero expected next doesn't depend on earlier calls.
    while (OcrTestCancel() != 0) {
    }
    EXPECT_EQ(OcrTestCancel(), 0);
    EXPECT_EQ(OcrRequestCancel(), 1);
    OcrRequestCancel();  // requests do not stack
    EXPECT_EQ(OcrTestCancel(), 1);
    EXPECT_EQ(OcrTestCancel(), 0);
}

TEST(EngineState, SixteenBitStrings) {
    // The 'a' behind the leading zero shows that counting stops at the first zero.
    const uint16_t empty[] = {0, 'a', 0};
    EXPECT_EQ(OcrUStrLen(empty), 0);
    const uint16_t abc[] = {'a', 0x4E00, 'c', 0};
    EXPECT_EQ(OcrUStrLen(abc), 3);
    EXPECT_EQ(OcrUStrLen(nullptr), 0);

    // Bytes above 0x7F are zero-extended, not sign-extended.
    const char source[] = {'A', static_cast<char>(0xE9), static_cast<char>(0xFF), 0};
    // Three characters and the zero fill out[0] to out[3]; the 9 in out[4] would reveal a write
    // past the end.
    uint16_t out[5] = {9, 9, 9, 9, 9};
    OcrStrToUStr(source, out);
    EXPECT_EQ(out[0], u'A');
    EXPECT_EQ(out[1], 0x00E9);
    EXPECT_EQ(out[2], 0x00FF);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 9);
}

}  // namespace
}  // namespace engine
