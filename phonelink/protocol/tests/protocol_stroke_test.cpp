// Signature strokes as 19-byte frames: writer and reader.
#include <gtest/gtest.h>

#include <functional>

#include "phonelink/protocol/dongle_package_assembler.h"
#include "phonelink/protocol/protocol_data_model_factory.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/tests/test_bytes.h"

namespace skl::protocol {
namespace {

using test::ToHex;
using F = SKLProtocolMessageDataFactory;

// Makes points from offsets alone. The absolute position stays at zero because move and end frames
// carry the distance from the previous point; a begin frame is built from a position instead.
std::vector<StrokePoint> Offsets(std::initializer_list<std::pair<double, double>> offsets) {
    std::vector<StrokePoint> points;
    for (auto [dx, dy] : offsets) points.push_back({{0, 0}, {dx, dy}});
    return points;
}

// Offsets (1, -1), (2, -2) up to (n, -n). They differ from one another, so a lost or swapped pair
// shows, and nine of them add up to (45, -45). None of the first nine is the end marker (-1, -1).
std::vector<StrokePoint> Steps(size_t n) {
    std::vector<StrokePoint> points;
    for (size_t i = 0; i < n; ++i)
        points.push_back({{0, 0}, {static_cast<double>(i + 1), -static_cast<double>(i + 1)}});
    return points;
}

// The package as the dongle link hands it on: up to and including the
// end frame's terminator.
ByteData UpToTerminator(ByteData stroke) {
    // Starts at 3 so that the three bytes before i exist; a shorter stroke comes back unchanged,
    // as does one without four 0xFE in a row. Cutting at the first run drops the zero fill that
    // pads the end frame to a multiple of 19.
    for (size_t i = 3; i < stroke.size(); ++i)
        if (stroke[i] == 0xFE && stroke[i - 1] == 0xFE && stroke[i - 2] == 0xFE && stroke[i - 3] == 0xFE) {
            stroke.resize(i + 1);
            break;
        }
    return stroke;
}

// Returns null when the package does not parse or holds something other than a stroke. The problem
// is checked on the way, so a failing test names the reason and not just a null model.
std::unique_ptr<SKLProtocolStrokePointDataModel> ReadStroke(const ByteData& package) {
    PackageProblem problem = PackageProblem::None;
    auto model = SKLProtocolDataModelFactory::dataModelWithByteData(package, &problem);
    EXPECT_EQ(problem, PackageProblem::None) << DescribePackageProblem(problem) << " " << ToHex(package);
    auto* stroke = dynamic_cast<SKLProtocolStrokePointDataModel*>(model.get());
    if (!stroke) return nullptr;
    model.release();
    return std::unique_ptr<SKLProtocolStrokePointDataModel>(stroke);
}

TEST(ProtocolStroke, FrameLengths) {
    // A move frame is nine pairs and a checksum, 18 + 1. An end frame adds nine bytes to its
    // pairs: two 0xFF, a checksum, two zero bytes and four 0xFE. Five pairs give 10 + 9 = 19,
    // while six give 21 and are padded to 38.
    struct Row {
        std::function<ByteData()> build;
        size_t length;
        const char* reason;
    } rows[] = {
        {[] { return F::messageDataWithStrokeMovePointArray(Steps(9)); }, 19, "nine points make one move frame"},
        {[] { return F::messageDataWithStrokeMovePointArray(Steps(12)); }, 19, "only the first nine are written"},
        {[] { return F::messageDataWithStrokeMovePointArray(Steps(5)); }, 19, "five points become an end frame"},
        {[] { return F::messageDataWithStrokeEndPointArray(Steps(5)); }, 19, "an end frame of five pairs fits 19"},
        {[] { return F::messageDataWithStrokeEndPointArray(Steps(6)); }, 38, "six pairs need two frames"},
        {[] { return F::messageDataWithStrokeEndPointArray({}); }, 19, "an end frame without pairs"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.build().size(), row.length) << row.reason;

    const ByteData move = F::messageDataWithStrokeMovePointArray(Steps(9));
    uint8_t x = 0;
    // The checksum of a move frame covers its own 18 offset bytes and nothing of the begin frame
    // before it.
    for (size_t i = 0; i < 18; ++i) x ^= move[i];
    EXPECT_EQ(move[18], x);
    const ByteData end5 = F::messageDataWithStrokeMovePointArray(Steps(5));
    uint8_t pairs = 0;
    // Only the pairs are folded in. The two marker bytes ff ff cancel each other in an XOR, so
    // including them would give the same checksum.
    for (size_t i = 0; i < 10; ++i) pairs ^= end5[i];
    EXPECT_EQ(ToHex(ByteView(end5).subspan(10)), "ffff" + ToHex(ByteView(&pairs, 1)) + "0000fefefefe");
    const ByteData end6 = F::messageDataWithStrokeEndPointArray(Steps(6));
    // Twelve bytes of pairs, two of marker, one of checksum and two zeros put the terminator at 17
    // to 20, across the border between the two frames.
    EXPECT_EQ(end6[20], 0xFE);
    EXPECT_EQ(ToHex(ByteView(end6).subspan(21)), std::string(34, '0')) << "17 zero bytes after the terminator";
}

TEST(ProtocolStroke, StrokesReadBack) {
    // A single point: a begin frame and an empty end frame, 38 bytes.
    ByteData single = F::messageDataWithStrokeBeginPoint({-4, 7});
    EXPECT_EQ(ToHex(ByteView(single).subspan(5, 2)), "fcff");
    const ByteData end0 = F::messageDataWithStrokeEndPointArray({});
    single.insert(single.end(), end0.begin(), end0.end());
    EXPECT_EQ(single.size(), 38u);
    auto one = ReadStroke(UpToTerminator(single));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->strokePoints().size(), 1u);
    // The start position comes back unsigned, -4 as 65532, whereas offsets are read as signed
    // bytes.
    EXPECT_EQ(one->strokePoints()[0].currentPoint, (ProtocolPoint{65532, 7}));
    EXPECT_EQ(one->dataType(), 0u);

    // Begin, one move frame of nine, an end frame of three.
    ByteData stroke = F::messageDataWithStrokeBeginPoint({100, 200});
    for (const ByteData& part : {F::messageDataWithStrokeMovePointArray(Steps(9)),
                                 F::messageDataWithStrokeEndPointArray(Offsets({{-3, 4}, {127, -128}, {0, 1}}))})
        stroke.insert(stroke.end(), part.begin(), part.end());
    auto many = ReadStroke(UpToTerminator(stroke));
    ASSERT_TRUE(many);
    ASSERT_EQ(many->strokePoints().size(), 1u + 9 + 3);
    EXPECT_EQ(many->strokePoints()[1].previousPointDistance, (ProtocolPoint{1, -1}));
    // The reader rebuilds positions by adding the offsets up. Index 0 is the begin point, so index
    // 9 is the last point of the move frame: (100, 200) plus (45, -45).
    EXPECT_EQ(many->strokePoints()[9].currentPoint, (ProtocolPoint{100 + 45, 200 - 45}));
    // 127 and -128 are the ends of what a signed byte can hold and must come back unchanged.
    EXPECT_EQ(many->strokePoints()[11].previousPointDistance, (ProtocolPoint{127, -128}));
    EXPECT_EQ(many->strokePoints()[12].currentPoint, (ProtocolPoint{145 - 3 + 127, 155 + 4 - 128 + 1}));

    // An offset of (-1, -1) is the end marker and ends the reading there.
    ByteData marker = F::messageDataWithStrokeBeginPoint({5, 5});
    const ByteData endWithMarker = F::messageDataWithStrokeEndPointArray(Offsets({{2, 2}, {-1, -1}, {3, 3}}));
    marker.insert(marker.end(), endWithMarker.begin(), endWithMarker.end());
    auto cut = ReadStroke(UpToTerminator(marker));
    ASSERT_TRUE(cut);
    // The begin point and (2, 2) remain. (-1, -1) is written as ff ff, the same bytes as the
    // marker, so (3, 3) behind it is not reached.
    EXPECT_EQ(cut->strokePoints().size(), 2u);

    // Offsets beyond a signed byte travel as their low 8 bits.
    const ByteData wide = F::messageDataWithStrokeEndPointArray(Offsets({{200, -300}}));
    // 200 is c8, and -300 is fed4 in 16 bits, of which d4 is kept. As signed bytes these are -56
    // and -44.
    EXPECT_EQ(ToHex(ByteView(wide).subspan(0, 2)), "c8d4");
}

TEST(ProtocolStroke, FourFEAmongTheOffsetsEndTheStrokeOnTheDongleLink) {
    ByteData stroke = F::messageDataWithStrokeBeginPoint({10, 10});
    // -2 is 0xFE as a byte, so two offsets of (-2, -2) in a row look exactly like a terminator to
    // the assembler.
    const ByteData end = F::messageDataWithStrokeEndPointArray(Offsets({{1, 1}, {-2, -2}, {-2, -2}, {3, 3}}));
    stroke.insert(stroke.end(), end.begin(), end.end());
    DonglePackageAssembler assembler;
    auto first = assembler.receiveDataFromBLE(stroke);
    ASSERT_TRUE(first.package);
    // The begin frame's 19 bytes, then 01 01 and the four 0xFE.
    EXPECT_EQ(first.package->size(), 19u + 6) << "the package ends at the fourth 0xFE";
    auto cut = ReadStroke(*first.package);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->strokePoints().size(), 4u);
    // The four bytes that ended the package are still read as two offsets, since no marker came
    // before them: 10 + 1 - 2 - 2 = 7. The point (3, 3) is lost.
    EXPECT_EQ(cut->strokePoints()[3].currentPoint, (ProtocolPoint{7, 7}));
}

TEST(ProtocolStroke, UnsoundStrokeFramesAreRefused) {
    ByteData stroke = F::messageDataWithStrokeBeginPoint({1, 2});
    const ByteData end = F::messageDataWithStrokeEndPointArray(Offsets({{1, 1}}));
    stroke.insert(stroke.end(), end.begin(), end.end());
    // Leaves 30 bytes, the begin frame and 11 of the end frame. The terminator is then the very
    // end of the package, so dropping one byte breaks it.
    stroke = UpToTerminator(stroke);
    // Byte 9 is the checksum of the begin frame. Erasing 19 to 26 leaves 22 bytes that end in
    // three 0xFE; TooShort is expected although the terminator is broken too, so the length has to
    // be checked first.
    struct Row {
        std::function<void(ByteData&)> damage;
        PackageProblem expected;
    } rows[] = {
        {[](ByteData& b) { b[9] ^= 1; }, PackageProblem::BadChecksum},
        {[](ByteData& b) { b.pop_back(); }, PackageProblem::MissingTerminator},
        {[](ByteData& b) { b.erase(b.begin() + 19, b.begin() + 27); }, PackageProblem::TooShort},
    };
    for (const Row& row : rows) {
        ByteData damaged = stroke;
        row.damage(damaged);
        EXPECT_EQ(CheckPackage(damaged), row.expected);
    }
}

}  // namespace
}  // namespace skl::protocol
