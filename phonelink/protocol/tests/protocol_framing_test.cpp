// Package boundaries on the two links: dongle reports and the TCP stream.
#include <gtest/gtest.h>

#include "phonelink/protocol/dongle_package_assembler.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/tcp_package_framer.h"
#include "phonelink/protocol/tests/test_bytes.h"

namespace skl::protocol {
namespace {

using test::FromHex;
using test::ToHex;
using F = SKLProtocolMessageDataFactory;

// The worked package, 14 bytes: version 4, category 4, encoding 2, data size 2 as 02 00, the text
// "Hi", checksum 0x21, total size 8 as 08 00, and four 0xFE. The checksum is the XOR of the seven
// bytes before it, and the 8 counts header, content and checksum (5 + 2 + 1).
const ByteData kHi = FromHex("04040202004869210800fefefefe");

TEST(DongleAssembler, HiOverReportsWithFiller) {
    DonglePackageAssembler assembler;
    const ByteData filler(20, 0xFF);
    EXPECT_FALSE(assembler.receiveDataFromBLE(filler).package);
    EXPECT_FALSE(assembler.receiveDataFromBLE({}).package);
    // The five header bytes and the "H". The buffer must still hold exactly these six after the
    // next filler report.
    EXPECT_FALSE(assembler.receiveDataFromBLE(ByteView(kHi).subspan(0, 6)).package);
    EXPECT_FALSE(assembler.receiveDataFromBLE(filler).package) << "filler between chunks changes nothing";
    EXPECT_EQ(assembler.dataBuffer().size(), 6u);
    // The rest of the package followed by zero padding that must be discarded.
    ByteData tail(kHi.begin() + 6, kHi.end());
    tail.insert(tail.end(), 5, 0x00);
    auto result = assembler.receiveDataFromBLE(tail);
    ASSERT_TRUE(result.package);
    EXPECT_EQ(*result.package, kHi);
    EXPECT_TRUE(assembler.dataBuffer().empty());
}

TEST(DongleAssembler, TerminatorRuns) {
    // Split over two reports: two 0xFE at the end of one, two at the start of the next.
    const ByteData next = {0xFE, 0xFE, 0x04, 0x04};
    DonglePackageAssembler fresh;
    // Twelve bytes end with the first two 0xFE of the terminator, so the count of the run has to
    // survive from one report to the next. The 04 04 behind the fourth 0xFE stays out of the
    // package.
    fresh.receiveDataFromBLE(ByteView(kHi).subspan(0, 12));
    auto done = fresh.receiveDataFromBLE(next);
    ASSERT_TRUE(done.package);
    EXPECT_EQ(*done.package, kHi) << "ends at the second byte of the second report";

    // The run counter stands at four or more after a package: a next report
    // beginning with 0xFE ends a package at its first byte.
    DonglePackageAssembler carry;
    carry.receiveDataFromBLE(kHi);
    EXPECT_GE(carry.contiousTerminatePostFixCount(), 4);
    auto early = carry.receiveDataFromBLE(FromHex("fe0102"));
    ASSERT_TRUE(early.package);
    EXPECT_EQ(ToHex(*early.package), "fe");
}

TEST(DongleAssembler, CapAndResynchronise) {
    DonglePackageAssembler assembler(64);
    const ByteData junk(40, 0x11);
    EXPECT_FALSE(assembler.receiveDataFromBLE(junk).dropped);
    // 40 bytes fit under the cap of 64, 80 do not. The buffer is emptied, and the assembler has to
    // skip to the next terminator, or the tail of the lost package would be handed on as a package
    // of its own.
    auto over = assembler.receiveDataFromBLE(junk);
    EXPECT_TRUE(over.dropped);
    EXPECT_TRUE(assembler.dataBuffer().empty());
    EXPECT_TRUE(assembler.isResynchronising());
    // The rest of the lost package, up to its terminator, is discarded ...
    EXPECT_FALSE(assembler.receiveDataFromBLE(FromHex("2222fefefefe")).package);
    EXPECT_FALSE(assembler.isResynchronising());
    // ... and the next package arrives whole, not glued to the lost one.
    auto next = assembler.receiveDataFromBLE(kHi);
    ASSERT_TRUE(next.package);
    EXPECT_EQ(*next.package, kHi);
}

// Builds a long-form file segment of 43 header bytes, three bytes for use, language and segment
// index, and then contentBytes copies of fill. LongPackage(10, 0xAA) is therefore 56 bytes.
ByteData LongPackage(size_t contentBytes, uint8_t fill) {
    return F::messageDataWithFileUse_language_segmentIndex_content_fileGuid(1, 1, 0, ByteData(contentBytes, fill),
                                                                            "0123abcd-4567-89ef-0123-456789abcdef");
}

TEST(TcpFramer, SplitsExactlyOnTheDataSize) {
    const ByteData a = LongPackage(10, 0xAA), b = LongPackage(0, 0), c = LongPackage(3000, 0xCC);
    ByteData stream;
    for (const ByteData* p : {&a, &b, &c}) stream.insert(stream.end(), p->begin(), p->end());

    // The chunk sizes are picked around the 43-byte long header. 42 leaves its last byte, part of
    // the data size, for the next read, and 43 ends the first read exactly behind it. The last row
    // puts two packages into one read.
    struct Row {
        size_t chunk;
        const char* reason;
    } rows[] = {{stream.size(), "all in one read"},  {1, "byte by byte"},    {42, "header split"},
                {43, "header whole, content later"}, {1024, "fixed chunks"}, {a.size() + b.size(), "two per write"}};
    for (const Row& row : rows) {
        // A new framer for each row, so bytes left over from one chunk size cannot hide a fault in
        // the next.
        TcpPackageFramer framer;
        std::vector<ByteData> got;
        for (size_t at = 0; at < stream.size(); at += row.chunk) {
            const size_t n = std::min(row.chunk, stream.size() - at);
            auto result = framer.receive(ByteView(stream).subspan(at, n));
            EXPECT_EQ(result.dropped, 0u);
            for (auto& p : result.packages) got.push_back(std::move(p));
        }
        ASSERT_EQ(got.size(), 3u) << row.reason;
        EXPECT_EQ(got[0], a) << row.reason;
        EXPECT_EQ(got[1], b) << row.reason << ": a data size of 0 is whole with its header";
        EXPECT_EQ(got[2], c) << row.reason;
        EXPECT_EQ(framer.pendingBytes(), 0u);
    }
}

TEST(TcpFramer, OversizedPackageIsSkippedAndResetForgetsPartials) {
    TcpPackageFramer framer(100);
    // The packages are 196 and 51 bytes, on either side of the limit of 100. The large one spans
    // 28 reads of 7 bytes but must count as one drop, and the framer has to find the start of the
    // small one behind it.
    const ByteData big = LongPackage(150, 0xBB), small = LongPackage(5, 0x55);
    ByteData stream = big;
    stream.insert(stream.end(), small.begin(), small.end());
    size_t dropped = 0;
    std::vector<ByteData> got;
    for (size_t at = 0; at < stream.size(); at += 7) {
        auto r = framer.receive(ByteView(stream).subspan(at, std::min<size_t>(7, stream.size() - at)));
        dropped += r.dropped;
        for (auto& p : r.packages) got.push_back(std::move(p));
    }
    EXPECT_EQ(dropped, 1u);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], small);

    // 20 bytes are less than a long header, so they wait in the buffer. Without the reset they
    // would be read as the start of the package that follows.
    framer.receive(ByteView(small).subspan(0, 20));
    EXPECT_EQ(framer.pendingBytes(), 20u);
    framer.reset();
    auto r = framer.receive(small);
    ASSERT_EQ(r.packages.size(), 1u) << "the next connection starts with an empty buffer";
}

}  // namespace
}  // namespace skl::protocol
