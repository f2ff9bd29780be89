/*
 * Drives one TCP connection from the phone's side and builds the byte packages a phone would send.
 * A socket comes in through connect or adopt; send and sendBatched write to it, while received
 * bytes run through the framer into a queue that receivePackage empties one package at a time.
 * Descriptor, framer and queue are cleared together by close, so half a package from one
 * connection never joins bytes of the next. The free functions at the end touch no socket and only
 * return byte vectors.
 */
#include "testkit/phone_client.h"

#include "phonelink/protocol/protocol_message_data_factory.h"
#include "testkit/loopback.h"

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testkit {

PhoneClient::~PhoneClient() {
    close();
}

// Takes numeric addresses only, IPv4 tried before IPv6, so no name lookup happens. Any earlier
// connection is dropped first, and a false return leaves the client unconnected.
bool PhoneClient::connect(const std::string& numericHost, uint16_t port, int timeoutMs) {
    close();
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET;
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        ::inet_pton(AF_INET, numericHost.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
               ::inet_pton(AF_INET6, numericHost.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
        family = AF_INET6;
    } else {
        return false;
    }
    // Non-blocking only while connecting, so the wait can be bounded by timeoutMs; the flag is
    // cleared again before adopt because later writes and reads expect a blocking socket.
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&storage), length);
    if (r != 0 && errno == EINPROGRESS) {
        // A socket also polls writable when the connection attempt failed, so SO_ERROR has to
        // confirm success.
        int err = 0;
        socklen_t len = sizeof err;
        if (WaitForSocket(fd, POLLOUT, timeoutMs) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
            err == 0)
            r = 0;
    }
    if (r != 0) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    adopt(fd);
    return true;
}

// Closing first also resets the framer and queue. The descriptor passed in must therefore not be
// the one already held.
void PhoneClient::adopt(int fd) {
    close();
    m_fd = fd;
    int one = 1;
    // Small writes leave one by one, so a split package really arrives split.
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Ten bytes with chunk 4 go out as writes of 4, 4 and 2. An empty vector writes nothing and
// returns true, provided a socket is held.
bool PhoneClient::send(const Bytes& bytes, size_t chunk) {
    if (m_fd < 0) return false;
    if (chunk == 0) chunk = bytes.size();
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        const size_t n = std::min(chunk, bytes.size() - at);
        if (!WriteAll(m_fd, bytes.data() + at, n)) return false;
        if (chunk < bytes.size()) ::usleep(200);  // let each piece reach the peer on its own
    }
    return true;
}

// Joins packages into one buffer per write: five packages with perWrite 2 give writes of two, two
// and one. Zero counts as one, which also keeps the loop advancing.
bool PhoneClient::sendBatched(const std::vector<Bytes>& packages, size_t perWrite) {
    if (perWrite == 0) perWrite = 1;
    for (size_t i = 0; i < packages.size(); i += perWrite) {
        Bytes batch;
        for (size_t k = i; k < packages.size() && k < i + perWrite; ++k)
            batch.insert(batch.end(), packages[k].begin(), packages[k].end());
        if (!send(batch)) return false;
    }
    return true;
}

// Packages already queued are returned before the socket is touched, even if the peer has closed
// since. One read may complete several packages or none, so the loop reads until the queue fills;
// timeoutMs starts anew for each wait.
std::optional<Bytes> PhoneClient::receivePackage(int timeoutMs) {
    uint8_t buffer[65536];
    while (m_received.empty()) {
        if (m_fd < 0 || !WaitForSocket(m_fd, POLLIN, timeoutMs)) return std::nullopt;
        ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        // An orderly close and a read error both end as nothing, just like a time-out.
        if (got <= 0) return std::nullopt;
        auto result = m_framer.receive(skl::protocol::ByteView(buffer, static_cast<size_t>(got)));
        for (auto& p : result.packages) m_received.push_back(std::move(p));
    }
    Bytes next = std::move(m_received.front());
    m_received.pop_front();
    return next;
}

// Data arriving before the close is read and thrown away without passing the framer, so
// receivePackage will not see it. A read error other than an interruption, such as a reset, also
// counts as closed.
bool PhoneClient::waitForClose(int timeoutMs) {
    uint8_t buffer[4096];
    while (m_fd >= 0 && WaitForSocket(m_fd, POLLIN, timeoutMs)) {
        ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EINTR)) return true;
    }
    return false;
}

void PhoneClient::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_framer.reset();
    m_received.clear();
}

// With 21-byte reports a 45-byte package becomes payloads of 20, 20 and 5, the last followed by 15
// zeros; filler makes that five reports. A reportSize below 2 leaves no room for payload and
// yields no reports.
std::vector<Bytes> HidReports(const Bytes& package, size_t reportSize, bool filler, uint8_t reportId) {
    std::vector<Bytes> reports;
    if (reportSize < 2) return reports;
    const size_t payload = reportSize - 1;
    for (size_t at = 0; at < package.size(); at += payload) {
        if (filler && !reports.empty()) {
            Bytes fill(reportSize, 0xFF);
            fill[0] = reportId;
            reports.push_back(std::move(fill));
        }
        Bytes report(reportSize, 0);
        report[0] = reportId;
        const size_t n = std::min(payload, package.size() - at);
        std::memcpy(report.data() + 1, package.data() + at, n);
        reports.push_back(std::move(report));
    }
    return reports;
}

std::vector<Bytes> VoiceFilePackages(const std::string& phonePath, const Bytes& file, size_t segmentCount,
                                     int64_t language, const std::string& guid) {
    using F = skl::protocol::SKLProtocolMessageDataFactory;
    std::vector<Bytes> packages;
    packages.push_back(
        F::messageDataWithFilePath_fileSize_totalSegment_fileGuid(phonePath, file.size(), segmentCount, guid));
    // Rounded up so that segmentCount steps cover the whole file: 10 bytes in 4 segments give a
    // step of 3 and sizes 3, 3, 3, 1.
    const size_t step = segmentCount ? (file.size() + segmentCount - 1) / segmentCount : 0;
    for (size_t i = 0; i < segmentCount; ++i) {
        // Both ends are clamped to the file size, since rounding up can exhaust the file early: 5
        // bytes in 4 segments give 2, 2, 1 and an empty one, which is still sent so the count
        // matches the announcement.
        const size_t begin = std::min(file.size(), i * step);
        const size_t end = std::min(file.size(), begin + step);
        const Bytes part(file.begin() + static_cast<std::ptrdiff_t>(begin),
                         file.begin() + static_cast<std::ptrdiff_t>(end));
        packages.push_back(F::messageDataWithFileUse_language_segmentIndex_content_fileGuid(
            1, language, static_cast<int64_t>(i), part, guid));
    }
    return packages;
}

// Passes the same file use, 1, as the segments of VoiceFilePackages; use the same guid for both.
Bytes VoiceRequestPackage(uint64_t numberOfFiles, uint64_t totalSize, const std::string& guid) {
    return skl::protocol::SKLProtocolMessageDataFactory::messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(
        numberOfFiles, totalSize, 1, guid);
}

}  // namespace testkit
