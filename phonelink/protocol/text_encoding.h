#pragma once

#include <string>

#include "phonelink/protocol/protocol_types.h"

namespace skl::protocol {

// Text on the wire is UTF-8 or UTF-16 little-endian without a byte-order
// mark; in memory it is UTF-8.
enum class ProtocolTextEncoding { Utf8, Utf16LittleEndian };

// Encodes UTF-8 text; invalid input sequences become U+FFFD.
ByteData EncodeText(const std::string& utf8, ProtocolTextEncoding encoding);

// Decodes wire bytes into valid UTF-8; invalid sequences (including an odd
// trailing byte of UTF-16) become U+FFFD. Zero bytes are kept.
std::string DecodeText(ByteView bytes, ProtocolTextEncoding encoding);

}  // namespace skl::protocol
