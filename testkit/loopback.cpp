/*
 * Opens, accepts and connects TCP sockets on the loopback address, and moves exact byte counts
 * over them. Waits go through one poll helper, which gives accepting, connecting and reading their
 * timeouts.
 */
#include "testkit/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace testkit {

namespace {

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

}  // namespace

// True also for an error or hang-up, so callers must still check the call that follows. A signal
// restarts the wait with the full timeout.
bool WaitForSocket(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

LoopbackListener::LoopbackListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in addr = LoopbackAddress(0);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 16) != 0) {
        // Saved first because close may overwrite errno. The destructor does not run when the
        // constructor throws, so the socket is closed here.
        int e = errno;
        ::close(m_fd);
        throw std::system_error(e, std::generic_category(), "bind/listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (m_fd >= 0) ::close(m_fd);
}

int LoopbackListener::accept(int timeoutMs) {
    if (!WaitForSocket(m_fd, POLLIN, timeoutMs)) return -1;
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

uint16_t FreeLoopbackPort() {
    // Closed again on return, so nothing holds the port afterwards.
    LoopbackListener l;
    return l.port();
}

int ConnectLoopback(uint16_t port, int timeoutMs) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in addr = LoopbackAddress(port);
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The non-blocking connect is still under way. Becoming writable only means it has ended;
    // SO_ERROR tells whether it succeeded.
    if (r != 0 && errno == EINPROGRESS) {
        int err = 0;
        socklen_t len = sizeof err;
        if (WaitForSocket(fd, POLLOUT, timeoutMs) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
            err == 0) {
            r = 0;
        }
    }
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Returns fewer bytes on timeout, close or error. The timeout applies to each wait, not the whole
// read. For n = 5000 the first read asks for at most 4096, and bytes beyond n stay in the socket.
std::string ReadExactly(int fd, size_t n, int timeoutMs) {
    std::string out;
    char buf[4096];
    while (out.size() < n && WaitForSocket(fd, POLLIN, timeoutMs)) {
        ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

bool WriteAll(int fd, const std::string& bytes) {
    return WriteAll(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool WriteAll(int fd, const uint8_t* bytes, size_t n) {
    size_t done = 0;
    while (done < n) {
        // May send only part, hence the loop. MSG_NOSIGNAL turns a closed peer into an error
        // return instead of a SIGPIPE.
        ssize_t w = ::send(fd, bytes + done, n - done, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace testkit
