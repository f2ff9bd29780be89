#pragma once

#include <vector>

#include "phonelink/protocol/protocol_package_check.h"

namespace skl::protocol {

// Cuts the TCP stream into long-form packages: each is the 43-byte header and
// as many content bytes as the header's 32-bit data size says. A read may hold
// part of a package or several; a package whose size is above the limit is
// dropped and its content skipped as it arrives.
class TcpPackageFramer {
public:
    static constexpr size_t kHeaderLength = 43;

    explicit TcpPackageFramer(uint64_t maxDataSize = kMaxLongFormDataSize);

    struct Result {
        std::vector<ByteData> packages;
        size_t dropped = 0;  // packages refused for their size
    };

    Result receive(ByteView chunk);
    // Forgets a partial package (the connection ended).
    void reset();
    // Bytes held of a package not yet complete.
    size_t pendingBytes() const { return m_buffer.size() - m_start; }
    // Data size of the package being received, or kNotFound before its header is whole.
    uint64_t currentPackageSize() const { return m_currentSize; }

private:
    uint64_t m_maxDataSize;
    ByteData m_buffer;
    size_t m_start = 0;
    uint64_t m_skip = 0;
    uint64_t m_currentSize = kNotFound;
};

}  // namespace skl::protocol
