/*
 * Checks the framing of one whole package before its content is read. CheckPackage looks at the
 * category byte, and within category 15 at the encoding byte, then hands the package to the
 * stroke, short-form or long-form check. Each check tests the length before it reads at an index,
 * and returns the first problem it meets, so the order of the tests decides which problem is
 * reported. No state is kept between calls.
 */
#include "phonelink/protocol/protocol_package_check.h"

#include "phonelink/protocol/protocol_data_header.h"

namespace skl::protocol {

namespace {

constexpr size_t kStrokeFrame = 19;
constexpr size_t kTerminatorLength = 4;

bool EndsWithTerminator(ByteView package) {
    // Without this guard the unsigned size() - 4 below would wrap around for a shorter package.
    if (package.size() < 4) return false;
    for (size_t i = package.size() - 4; i < package.size(); ++i)
        if (package[i] != 0xFE) return false;
    return true;
}

uint8_t Xor(ByteView bytes) {
    uint8_t x = 0;
    for (uint8_t b : bytes) x ^= b;
    return x;
}

PackageProblem CheckStroke(ByteView package) {
    // At least 19 + 4 = 23 bytes, which also guarantees that the checksum byte at index 9 exists.
    if (package.size() < kStrokeFrame + kTerminatorLength) return PackageProblem::TooShort;
    if (!EndsWithTerminator(package)) return PackageProblem::MissingTerminator;
    // Only the begin frame carries a checksum the reader can rely on; four
    // 0xFE among the offsets end the stroke early, as the link cuts it there.
    if (Xor(package.subspan(0, 9)) != package[9]) return PackageProblem::BadChecksum;
    return PackageProblem::None;
}

PackageProblem CheckShortForm(ByteView package) {
    constexpr size_t kFrame = SKLProtocolDataHeader::kShortHeaderLength + SKLProtocolDataHeader::kShortFooterLength;
    if (package.size() < kFrame) return PackageProblem::TooShort;
    const size_t dataSize = static_cast<size_t>(ReadLittleEndian(package.subspan(3, 2)));
    // The match must be exact: surplus bytes are refused too, so the footer found from the end is
    // also the one that follows the content.
    if (package.size() != kFrame + dataSize) return PackageProblem::DataSizeMismatch;
    const size_t checkSumAt = package.size() - SKLProtocolDataHeader::kShortFooterLength;
    if (Xor(package.subspan(0, checkSumAt)) != package[checkSumAt]) return PackageProblem::BadChecksum;
    // The total counts everything up to and including the checksum byte, but neither itself nor
    // the terminator: with the checksum at index 11 the field must hold 12.
    if (ReadLittleEndian(package.subspan(checkSumAt + 1, 2)) != checkSumAt + 1) return PackageProblem::BadTotalSize;
    if (!EndsWithTerminator(package)) return PackageProblem::MissingTerminator;
    return PackageProblem::None;
}

PackageProblem CheckLongForm(ByteView package) {
    constexpr size_t kHeader = SKLProtocolDataHeader::kLongHeaderLength;
    if (package.size() < kHeader) return PackageProblem::TooShort;
    const uint64_t dataSize = ReadLittleEndian(package.subspan(39, 4));
    // Tested before the length comparison, so an announced size above the limit is reported as
    // TooLong whether or not the bytes are present. Exactly the limit is still accepted.
    if (dataSize > kMaxLongFormDataSize) return PackageProblem::TooLong;
    if (package.size() != kHeader + dataSize) return PackageProblem::DataSizeMismatch;
    return PackageProblem::None;
}

}  // namespace

const char* DescribePackageProblem(PackageProblem problem) {
    switch (problem) {
        case PackageProblem::None: return "sound";
        case PackageProblem::TooShort: return "shorter than its header and footer";
        case PackageProblem::TooLong: return "data size above the limit";
        case PackageProblem::DataSizeMismatch: return "data size does not match its length";
        case PackageProblem::BadChecksum: return "checksum does not match";
        case PackageProblem::BadTotalSize: return "total size does not match";
        case PackageProblem::MissingTerminator: return "no terminator";
        case PackageProblem::BadContent: return "content does not fit its message";
    }
    return "unknown";
}

bool IsStrokeFramePackage(uint64_t category, uint64_t dataEncoding) {
    return category == CategoryValue(SKLProtocolCategory::Stroke) && dataEncoding != 1 && dataEncoding != 2 &&
           dataEncoding != 3;
}

PackageProblem CheckPackage(ByteView package) {
    // Bytes 1 and 2 are read below, so three bytes are the least that can be sorted by form.
    if (package.size() < 3) return PackageProblem::TooShort;
    const uint64_t category = package[1];
    if (IsLongFormCategory(category)) return CheckLongForm(package);
    // Category 15 with encoding 0 goes to the stroke check, while encoding 2 falls through to the
    // short form.
    if (IsStrokeFramePackage(category, package[2])) return CheckStroke(package);
    return CheckShortForm(package);
}

}  // namespace skl::protocol
