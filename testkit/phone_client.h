#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "phonelink/protocol/tcp_package_framer.h"

namespace testkit {

using Bytes = std::vector<uint8_t>;

// A scripted phone on the TCP link. It connects to the computer's server on a
// loopback address ("127.0.0.1" or "::1"), or takes over a socket the
// computer's client connected to, writes packages whole, split into small
// writes or several to a write, and reads the long-form packages sent back.
class PhoneClient {
public:
    PhoneClient() = default;
    ~PhoneClient();
    PhoneClient(const PhoneClient&) = delete;
    PhoneClient& operator=(const PhoneClient&) = delete;

    bool connect(const std::string& numericHost, uint16_t port, int timeoutMs = 5000);
    // Takes over a connected socket (closed with the client).
    void adopt(int fd);
    bool isConnected() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Writes the bytes, in writes of at most chunk bytes when chunk is not 0.
    bool send(const Bytes& bytes, size_t chunk = 0);
    // Writes the packages perWrite to a write.
    bool sendBatched(const std::vector<Bytes>& packages, size_t perWrite);

    // The next long-form package from the computer, or nothing on time-out or close.
    std::optional<Bytes> receivePackage(int timeoutMs = 5000);
    // True when the computer closed the connection within the time-out.
    bool waitForClose(int timeoutMs = 5000);

    void close();

private:
    int m_fd = -1;
    skl::protocol::TcpPackageFramer m_framer;
    std::deque<Bytes> m_received;
};

// The phone on the dongle link: a package cut into input reports of
// reportSize bytes, each the report ID followed by payload. The last report is
// padded with zero bytes after the terminator (the receiver discards them).
// With filler, a report of nothing but 0xFF goes between every two.
std::vector<Bytes> HidReports(const Bytes& package, size_t reportSize = 21, bool filler = false, uint8_t reportId = 0);

// One voice file as the phone sends it: the file information (category 29)
// and the file cut into segmentCount segments (category 30) of nearly equal
// size, all under the file's GUID. The request to send (category 28) comes
// from VoiceRequestPackage.
std::vector<Bytes> VoiceFilePackages(const std::string& phonePath, const Bytes& file, size_t segmentCount,
                                     int64_t language, const std::string& guid);
Bytes VoiceRequestPackage(uint64_t numberOfFiles, uint64_t totalSize, const std::string& guid);

}  // namespace testkit
