// A corpus of truncated, oversized, corrupted and random packages through the
// parser and both links' framing. Run under the sanitizer build: nothing may
// crash or read out of bounds, and each unsound package is refused.
#include <gtest/gtest.h>

#include <random>

#include "phonelink/protocol/dongle_package_assembler.h"
#include "phonelink/protocol/protocol_data_model_factory.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/tcp_package_framer.h"
#include "phonelink/protocol/tests/test_bytes.h"

namespace skl::protocol {
namespace {

using F = SKLProtocolMessageDataFactory;
using test::kGuid;

// Supplies the sound packages that the tests below parse, truncate and damage. The list mixes
// short-form messages, a complete stroke and long-form messages, so that each branch of
// CheckPackage is reached.
std::vector<ByteData> SoundPackages() {
    ByteData stroke = F::messageDataWithStrokeBeginPoint({3, 4});
    ByteData end = F::messageDataWithStrokeEndPointArray({{{0, 0}, {1, 2}}, {{0, 0}, {-2, 3}}});
    // An end frame of two points has 4 offset bytes and 9 bytes of marker, checksum, zeros and
    // terminator. Taking 13 bytes leaves out the zero fill, because CheckStroke wants the package
    // to end with the terminator.
    stroke.insert(stroke.end(), end.begin(), end.begin() + 13);
    return {
        F::messageDataWithOriginalString_originalStringCategoryType("Hello", 4),
        F::messageDataWithOriginalString_originalStringCategoryType("Phone;1;OS", 2),
        F::messageDataWithConnectStatus(1),
        F::messageDataWithMediaCommandAction(1),
        F::messageDataWithPresentLaserPoint({10, 20}),
        F::messageDataWithPresentScreenSize({10, 20}),
        F::messageDataWithAppMode(2),
        F::messageDataWithPenWidth_penColor(3, ProtocolColor{}),
        F::messageDataWithStrokeDrawingArea({1, 2}),
        F::messageDataWithClearAllStrokePoint(),
        stroke,
        F::messageDataWithQXCommandString_fontStyle_inRect("t", 1, {1, 2, 3, 4}),
        F::messageDataWithSharedLinkString_cloudType("l", 2),
        F::messageDataWithWifiSSID_sourceIP_port_password("n", "1.2.3.4", 1111, "p"),
        F::messageDataWithStatusNotification_content(2, 0),
        F::messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(1, 2, 3, kGuid),
        F::messageDataWithFilePath_fileSize_totalSegment_fileGuid("/p", 1, 1, kGuid),
        F::messageDataWithFileUse_language_segmentIndex_content_fileGuid(1, 2, 0, {1, 2, 3}, kGuid),
    };
}

TEST(ProtocolCorpus, SoundPackagesParse) {
    for (const ByteData& p : SoundPackages()) {
        // Starts as None and is printed with the package's bytes on failure. EXPECT is used, not
        // ASSERT, so one refused package does not hide the results of the others.
        PackageProblem problem = PackageProblem::None;
        EXPECT_TRUE(SKLProtocolDataModelFactory::dataModelWithByteData(p, &problem))
            << test::ToHex(p) << ": " << DescribePackageProblem(problem);
    }
}

TEST(ProtocolCorpus, EveryTruncationIsRefused) {
    for (const ByteData& p : SoundPackages()) {
        // Runs from the empty package to one byte short of the whole. A cut stroke loses its
        // terminator or its minimum length, and the other forms no longer match their announced
        // data size.
        for (size_t n = 0; n < p.size(); ++n) {
            // Copy into a buffer of exactly n bytes so the sanitizer sees any over-read.
            std::unique_ptr<uint8_t[]> exact(new uint8_t[n ? n : 1]);
            std::copy(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n), exact.get());
            PackageProblem problem = PackageProblem::None;
            EXPECT_FALSE(SKLProtocolDataModelFactory::dataModelWithByteData(ByteView(exact.get(), n), &problem))
                << test::ToHex(p) << " cut to " << n;
            // A refusal has to come with a reason, not just with a missing model.
            EXPECT_NE(problem, PackageProblem::None);
        }
    }
}

TEST(ProtocolCorpus, CorruptedAndOversizedPackagesNeverReadOutOfBounds) {
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (const ByteData& p : SoundPackages()) {
        for (size_t i = 0; i < p.size(); ++i) {
            // Each position is set in turn to zero, to all ones and to a random value. The new
            // value can equal the old one, and some changes leave a package acceptable, so the
            // test does not demand a refusal here.
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), static_cast<uint8_t>(random())}) {
                ByteData damaged = p;
                damaged[i] = value;
                // A heap block of exactly the package's size lets the sanitizer notice a read past
                // its end, which spare vector capacity could hide.
                std::unique_ptr<uint8_t[]> exact(new uint8_t[damaged.size()]);
                std::copy(damaged.begin(), damaged.end(), exact.get());
                auto model = SKLProtocolDataModelFactory::dataModelWithByteData(ByteView(exact.get(), damaged.size()));
                // Models that were accepted are also written out again, so that the writers meet
                // the damaged values too. The bytes themselves are of no interest.
                if (model) (void)model->messageData();
            }
        }
    }
    // A long header that announces more than the limit is refused, even when the bytes are there.
    ByteData big = F::messageDataWithFileUse_language_segmentIndex_content_fileGuid(
        1, 1, 0, ByteData(kMaxLongFormDataSize + 1 - 3, 0), kGuid);
    // The segment passed in is two bytes below the limit on its own. The fields the message adds
    // take the data size above it, which shows that the limit applies to the whole content and not
    // to the segment alone.
    PackageProblem problem = PackageProblem::None;
    EXPECT_FALSE(SKLProtocolDataModelFactory::dataModelWithByteData(big, &problem));
    // The size matches the bytes present, so the limit is the sole reason for the refusal.
    EXPECT_EQ(problem, PackageProblem::TooLong);
}

TEST(ProtocolCorpus, RandomBytesThroughBothLinks) {
    std::mt19937 random(99);
    // Both objects live through all rounds, so partial packages and skipped remainders carry over
    // from one chunk to the next, as they do on a real link.
    DonglePackageAssembler assembler(4096);
    // The limit of 65536 is small against a 32-bit size field, so many random headers announce too
    // much and take the path that drops and skips.
    TcpPackageFramer framer(1 << 16);
    size_t parsedDongle = 0, parsedTcp = 0;
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 79, which covers empty chunks and headers split over several
        // chunks as well as chunks longer than the 43-byte header.
        const size_t n = random() % 80;
        ByteData bytes(n);
        for (uint8_t& b : bytes) {
            // One draw serves all the tests below, and the first match wins: 35 gives 0xFE
            // although 7 divides it too, 21 gives 0xFF, and 9 gives the small value 9. Other draws
            // use bits 8 to 15.
            const uint32_t r = random();
            // Plenty of the bytes that matter: terminators, filler, small categories and sizes.
            b = (r % 5 == 0) ? 0xFE : (r % 7 == 0) ? 0xFF : (r % 3 == 0) ? static_cast<uint8_t>(r % 32) : r >> 8;
        }
        if (auto r = assembler.receiveDataFromBLE(bytes); r.package) {
            if (SKLProtocolDataModelFactory::dataModelWithByteData(*r.package)) ++parsedDongle;
        }
        // The loop binds to a member of the returned Result, which keeps that temporary alive
        // until the loop ends.
        for (const ByteData& p : framer.receive(bytes).packages)
            if (SKLProtocolDataModelFactory::dataModelWithByteData(p)) ++parsedTcp;
    }
    // Random bytes almost never make a sound package; the point is that nothing breaks.
    SUCCEED() << parsedDongle << " dongle and " << parsedTcp << " TCP packages happened to be sound";
}

}  // namespace
}  // namespace skl::protocol
