/*
 * Converts between bytes and lower-case hex or plain text, so tests can write packages as readable
 * strings.
 */
#pragma once

#include <string>

#include "phonelink/protocol/protocol_types.h"

namespace skl::protocol::test {

inline ByteData FromHex(const std::string& hex) {
    ByteData out;
    // For "abc" only i = 0 passes, giving 0xAB; the leftover digit is dropped. Empty input gives
    // no bytes.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(ByteView bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

inline ByteData Bytes(const std::string& s) {
    return ByteData(s.begin(), s.end());
}

// The file GUID of the test transfers.
inline const std::string kGuid = "0123abcd-4567-89ef-0123-456789abcdef";

}  // namespace skl::protocol::test
