// The SDK-style single-phrase calls over a fake scan-eye process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/line/sdk_calls.h"
#include "base/scoped_injection.h"

namespace {

// Runs the single-phrase, BMP and list calls against a fake scan process, so the tests see how
// boxes, sizes and error codes are passed on without any real recognition. A test puts a result
// list and a status into g_process, the injected Process hands them to the engine call, and the
// test checks what comes out. The status serves both as orientation type, 1 to 4, and as failure
// code. Process is a plain function, so its state sits in a global, which SetUp renews before each
// test.
struct FakeProcess {
    int32_t status = 2;
    std::vector<uint16_t> list;
    int calls = 0;
    bool rightHand = false;
};
FakeProcess g_process;

// Copies the prepared list into a new malloc block and keeps no pointer to it, so each call hands
// over memory of its own and g_process.list stays usable for the next call. The byte count is
// twice the list size because the units are 16 bits wide. The image is ignored, so the answer does
// not depend on pixel values.
int32_t Process(engine::PackedDib*, engine::OcrParams*, bool rightHand, engine::ScanResult* scan) {
    ++g_process.calls;
    g_process.rightHand = rightHand;
    scan->flow = 16;
    scan->list = static_cast<uint16_t*>(std::malloc(g_process.list.size() * 2));
    std::memcpy(scan->list, g_process.list.data(), g_process.list.size() * 2);
    return g_process.status;
}

struct SdkCalls : ::testing::Test {
    void SetUp() override {
        // The global outlives a test, so a status or call count from an earlier test would
        // otherwise leak into this one.
        g_process = FakeProcess();
        // Two characters: 'A' (10, 20, 30, 40) with two candidates, 'B'.
        g_process.list = {10, 20, 30, 40, 2, 'A', 'a', 50, 5, 60, 35, 1, 'B', 0xFFFF};
        pixels.assign(static_cast<size_t>(engine::BitmapStride(kWidth, 24)) * kHeight, 0xFF);
    }

    static constexpr int kWidth = 40, kHeight = 100;
    // Built with the fixture, before SetUp runs, so the fake is in place before a test makes its
    // first call.
    engine::ScopedInjection process{engine::SetScanEyeProcess, Process};
    std::vector<uint8_t> pixels;
};

// Traces one box through four turns of a 40 x 100 image. Type 2 maps (x, y) to (99 - y, x): rows
// 20 to 40 become columns 99 - 40 = 59 to 99 - 20 = 79. Type 3 maps to (39 - x, 99 - y) and type 4
// to (y, 39 - x). A reversed axis swaps the two edges, so left stays below right.
TEST_F(SdkCalls, RecordsInTheOrientationOfTheReading) {
    struct Case {
        int32_t status;  // orientation type
        std::vector<uint16_t> first;
    };
    // The turned copy is 100 x 40 for types 2 and 4, 40 x 100 otherwise.
    const Case cases[] = {
        {1, {'A', 10, 20, 30, 40}},
        {2, {'A', 59, 10, 79, 30}},
        {3, {'A', 9, 59, 29, 79}},
        {4, {'A', 20, 9, 40, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        g_process.status = c.status;
        std::vector<uint16_t> out(32, 0x5555);
        uint16_t size[2] = {1, 1};
        // 24-bit rows need 120 * 100 bytes upright and 300 * 40 bytes turned, 12000 either way.
        std::vector<uint8_t> bits(12000);  // exactly the rows of every turn
        ASSERT_EQ(engine::OcrRecogSinglePhrase(kWidth, kHeight, 24, pixels.data(), 0x1005, 1032, 1, out.data(), 32,
                                               size, bits.data(), bits.size()),
                  0);
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 5), c.first);
        // A record takes five units, the code and four edges, so 'B' starts at unit 5 and the
        // closing 0 stands at unit 10.
        EXPECT_EQ(out[5], 'B');
        EXPECT_EQ(out[10], 0);
        const bool turned = c.status == 2 || c.status == 4;
        EXPECT_EQ(size[0], turned ? kHeight : kWidth);
        EXPECT_EQ(size[1], turned ? kWidth : kHeight);
        EXPECT_TRUE(g_process.rightHand);
    }
}

TEST_F(SdkCalls, LimitsAndFailures) {
    std::vector<uint16_t> out(32, 0x5555);
    uint16_t size[2] = {1, 1};
    uint8_t bits[16];
    // A record is copied while 5 units and the end unit stay below the last
    // unit: none fits in 6 units, one in 10. Image rows that do not fit are
    // not copied.
    ASSERT_EQ(engine::OcrRecogSinglePhrase(kWidth, kHeight, 24, pixels.data(), 0x1005, 1032, 0, out.data(), 6, size,
                                           bits, sizeof bits),
              0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x5555);
    ASSERT_EQ(engine::OcrRecogSinglePhrase(kWidth, kHeight, 24, pixels.data(), 0x1005, 1032, 0, out.data(), 10, size,
                                           bits, sizeof bits),
              0);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(out[6], 0x5555);
    // Both entries started at 1, so these zeros were written: 16 bytes cannot hold the 12000 bytes
    // of rows, and the call succeeds while reporting an empty image.
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(size[1], 0);

    EXPECT_EQ(engine::OcrRecogSinglePhrase(kWidth, kHeight, 24, nullptr, 0x1005, 1032, 0, out.data(), 32, nullptr,
                                           nullptr, 0),
              -100);
    engine::OcrImageRequest request;
    request.pixels = pixels.data();
    engine::RecogResult result;
    EXPECT_EQ(engine::OcrRecogImageRequest(request, &result), -102);
    // A failure code from the process comes back unchanged, whereas status 0 below is translated
    // to kSdkFailure, since 0 would read as success to the caller.
    g_process.status = 0xE003;
    out.assign(32, 0x5555);
    EXPECT_EQ(engine::OcrRecogSinglePhrase(kWidth, kHeight, 24, pixels.data(), 0x1005, 1032, 0, out.data(), 32, nullptr,
                                           nullptr, 0),
              0xE003);
    EXPECT_EQ(out[0], 0x5555) << "nothing written on a failure";
    g_process.status = 0;  // the process could not copy the image
    EXPECT_EQ(engine::OcrRecogSinglePhrase(kWidth, kHeight, 24, pixels.data(), 0x1005, 1032, 0, out.data(), 32, nullptr,
                                           nullptr, 0),
              engine::kSdkFailure);

    engine::RecogResult cleared;
    EXPECT_EQ(engine::FreeRecogResult(&cleared), 0);
    EXPECT_EQ(engine::FreeRecogResult(nullptr), -1);
}

TEST_F(SdkCalls, BmpFiles) {
    // A 24-bit BMP file of the test image, then cut and emptied copies.
    const size_t rows = pixels.size();
    // 54 bytes are the 14-byte file header and the 40-byte info header. The file size and data
    // offset fields, at bytes 2 and 10, stay 0, and the call must still accept the file.
    std::vector<uint8_t> file(54 + rows, 0);
    file[0] = 'B';
    file[1] = 'M';
    // Writes the value low byte first, as BMP fields are stored, whatever the byte order of the
    // machine.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    file[26] = 1;
    file[28] = 24;
    std::memcpy(file.data() + 54, pixels.data(), rows);
    uint16_t out[32];
    EXPECT_EQ(engine::OcrRecogSinglePhraseBmp(file.data(), file.size(), 0x1005, 1032, 0, out, 32, nullptr, nullptr, 0),
              0);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(
        engine::OcrRecogSinglePhraseBmp(file.data(), file.size() - 1, 0x1005, 1032, 0, out, 32, nullptr, nullptr, 0),
        -100);
    put32(18, 0);
    const int calls = g_process.calls;
    EXPECT_EQ(engine::OcrRecogSinglePhraseBmp(file.data(), file.size(), 0x1005, 1032, 0, out, 32, nullptr, nullptr, 0),
              -100);
    EXPECT_EQ(g_process.calls, calls) << "no process for an empty image";
    EXPECT_EQ(engine::OcrRecogSinglePhraseBmp(nullptr, 0, 0x1005, 1032, 0, out, 32, nullptr, nullptr, 0), -100);
}

// The list form: a packed bitmap in, COCRChar objects out, boxes as the
// process gave them, the scan-hand flag as rightHand.
TEST_F(SdkCalls, ListForm) {
    // A third character whose box has no width (right = left - 1) is left out.
    g_process.list = {10, 20, 30, 40, 2, 'A', 'a', 50, 5, 60, 35, 1, 'B', 70, 5, 69, 35, 1, 'C', 0xFFFF};
    g_process.status = 2;
    engine::BITMAPPTR dib{};
    ASSERT_EQ(engine::DibCreate(&dib, kWidth, kHeight, 24, 300, 300), 1);
    engine::ScanImageRequest request;
    request.options = 1;
    request.set = engine::kSetTraditional;
    request.iFlowOrient = engine::kFlowOrientHorizontal;
    request.image = reinterpret_cast<uint8_t*>(dib.header);

    struct Case {
        uint8_t hand;  // scan-hand flag given to OcrSetScanOptions
        bool rightHand;
    };
    EXPECT_EQ(engine::OcrScanHandFlag(), 1) << "right hand until set";
    EXPECT_EQ(engine::OcrScanOptionWord(), 2);
    // The values 0 to 3 show that the low bit alone decides: 3 gives the right hand and 2 does
    // not.
    for (const Case& c : {Case{0, false}, Case{3, true}, Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.hand);
        engine::OcrSetScanOptions(7, c.hand);
        engine::RecogResult result;
        ASSERT_EQ(engine::OcrRecogScanImageList(request, &result), 0);
        EXPECT_EQ(g_process.rightHand, c.rightHand);
        EXPECT_EQ(result.orientation, 2);
        // Type 2 swaps the reported width and height, although the boxes checked below stay in the
        // coordinates the process gave.
        EXPECT_EQ(result.width, kHeight);
        EXPECT_EQ(result.height, kWidth);
        EXPECT_EQ(result.records, nullptr);
        ASSERT_NE(result.list, nullptr);
        ASSERT_EQ(result.list->GetCount(), 2);
        engine::SDKPosition at = result.list->GetHeadPosition();
        const engine::COCRChar* a = result.list->GetNext(at);
        const engine::COCRChar* b = result.list->GetNext(at);
        EXPECT_EQ(a->kind, 12);
        EXPECT_EQ(a->candidateCount, 2);
        EXPECT_EQ(a->candidateCodes[0], 'A');
        EXPECT_EQ(a->candidateCodes[1], 'a');
        EXPECT_EQ(a->candidateCodes[2], 0);
        EXPECT_EQ(a->chosenCode, 'A');
        EXPECT_EQ(a->auxiliaryValue, 1);
        EXPECT_EQ(a->firstAuxiliary[0], 0);
        EXPECT_EQ((std::vector<int32_t>{a->left, a->top, a->right, a->bottom}), (std::vector<int32_t>{10, 20, 30, 40}))
            << "not turned";
        EXPECT_EQ(b->candidateCodes[0], 'B');
        EXPECT_EQ(engine::FreeRecogResultList(&result), 0);
        EXPECT_EQ(result.list, nullptr);
        EXPECT_EQ(result.image, nullptr);
    }
    EXPECT_EQ(engine::OcrScanOptionWord(), 7);
    // Puts back the values read at the start of this test, because the options outlive it and the
    // checks for the unset state would fail on a repeated run.
    engine::OcrSetScanOptions(2, 1);

    // Filling a list again replaces what it held.
    engine::COCRCharList list(10);
    engine::ScanResultToCharList(g_process.list.data(), &list);
    engine::ScanResultToCharList(g_process.list.data(), &list);
    EXPECT_EQ(list.GetCount(), 2);
    engine::ClearCharList(&list);
    EXPECT_TRUE(list.IsEmpty());

    engine::RecogResult result;
    g_process.status = 0xE104;
    EXPECT_EQ(engine::OcrRecogScanImageList(request, &result), 0xE104);
    EXPECT_EQ(result.list, nullptr);
    g_process.status = 0;  // the process could not copy the image
    EXPECT_EQ(engine::OcrRecogScanImageList(request, &result), engine::kSdkFailure);
    request.options = 0;
    EXPECT_EQ(engine::OcrRecogScanImageList(request, &result), -102);
    // The options are still 0 here, so -100 also shows that a null image is reported ahead of bad
    // options.
    request.image = nullptr;
    EXPECT_EQ(engine::OcrRecogScanImageList(request, &result), -100);
    EXPECT_EQ(engine::FreeRecogResultList(nullptr), -1);
    EXPECT_EQ(engine::OcrSdkStub(nullptr), 1);
    std::free(dib.header);
}

}  // namespace
