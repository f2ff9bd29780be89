/*
 * Collects stream chunks in m_buffer and cuts complete packages from it, with m_start marking the
 * first byte not yet consumed. What remains of a refused package is counted in m_skip and
 * discarded from later chunks before they are buffered. State carries over between calls, so reset
 * is needed before bytes of a new connection arrive.
 */
#include "phonelink/protocol/tcp_package_framer.h"

namespace skl::protocol {

TcpPackageFramer::TcpPackageFramer(uint64_t maxDataSize) : m_maxDataSize(maxDataSize) {}

void TcpPackageFramer::reset() {
    m_buffer.clear();
    m_start = 0;
    m_skip = 0;
    m_currentSize = kNotFound;
}

TcpPackageFramer::Result TcpPackageFramer::receive(ByteView chunk) {
    Result result;
    if (m_skip) {
        const size_t n = chunk.size() < m_skip ? chunk.size() : static_cast<size_t>(m_skip);
        m_skip -= n;
        chunk = chunk.subspan(n);
    }
    m_buffer.insert(m_buffer.end(), chunk.begin(), chunk.end());

    for (;;) {
        const size_t available = m_buffer.size() - m_start;
        if (available < kHeaderLength) break;
        const uint64_t size = ReadLittleEndian(ByteView(m_buffer).subspan(m_start + 39, 4));
        if (size > m_maxDataSize) {
            ++result.dropped;
            m_start += kHeaderLength;
            const size_t n = m_buffer.size() - m_start < size ? m_buffer.size() - m_start : static_cast<size_t>(size);
            m_start += n;
            // The part of the refused content not yet received. When it is above zero the buffer
            // is fully consumed, so the loop ends on its next pass.
            m_skip = size - n;
            m_currentSize = kNotFound;
            continue;
        }
        m_currentSize = size;
        if (available < kHeaderLength + size) {
            // Reserves room for the whole package at once to avoid repeated growth. The limit
            // check above bounds this allocation.
            if (m_buffer.capacity() < m_start + kHeaderLength + size) m_buffer.reserve(m_start + kHeaderLength + size);
            break;
        }
        const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start);
        result.packages.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(kHeaderLength + size));
        m_start += kHeaderLength + static_cast<size_t>(size);
        m_currentSize = kNotFound;
    }
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        // Waits until at least half the buffer is consumed, so the bytes moved are never more than
        // the bytes removed.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    return result;
}

}  // namespace skl::protocol
