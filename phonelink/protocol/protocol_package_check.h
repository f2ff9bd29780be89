#pragma once

#include "phonelink/protocol/protocol_types.h"

namespace skl::protocol {

// Why a received package is not fit to be read.
enum class PackageProblem {
    None,
    TooShort,           // shorter than its header and footer
    TooLong,            // data size above the limit of its link
    DataSizeMismatch,   // the data size does not match the package's length
    BadChecksum,        // short form: checksum byte is not the XOR of what precedes it
    BadTotalSize,       // short form: total-size field does not match
    MissingTerminator,  // short form: does not end with four 0xFE
    BadContent,         // the content is too short or too long for its model's fields
};

const char* DescribePackageProblem(PackageProblem problem);

// The largest content of a long-form package: a 4 MiB voice-file segment with
// room to spare.
inline constexpr uint64_t kMaxLongFormDataSize = 8u * 1024 * 1024;

// True for the packages of category 15 that travel as stroke frames (every
// encoding other than 1, 2 and 3).
bool IsStrokeFramePackage(uint64_t category, uint64_t dataEncoding);

// Checks the framing of one whole package before any model reads it: its
// length against the header's data size (or the stroke frame layout), and for
// the short form the checksum, total size and terminator.
PackageProblem CheckPackage(ByteView package);

}  // namespace skl::protocol
