#pragma once

#include <cstdint>
#include <string>

namespace testkit {

// A TCP listening socket on 127.0.0.1 bound to port 0, so every test gets a
// port of its own from the kernel. Closed when the object goes away.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }
    // Waits up to timeoutMs for a peer; returns its socket (caller closes) or -1.
    int accept(int timeoutMs = 5000);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A port that was free a moment ago: for code under test that insists on
// binding itself. Prefer handing such code port 0 where it allows.
uint16_t FreeLoopbackPort();

// Connects to 127.0.0.1:port; returns the socket or -1.
int ConnectLoopback(uint16_t port, int timeoutMs = 5000);

// Reads exactly n bytes (or until timeout/EOF); returns what arrived.
std::string ReadExactly(int fd, size_t n, int timeoutMs = 5000);
// Writes all bytes; returns false on error.
bool WriteAll(int fd, const std::string& bytes);
bool WriteAll(int fd, const uint8_t* bytes, size_t n);
// Waits up to timeoutMs for poll events (POLLIN, POLLOUT) on a socket.
bool WaitForSocket(int fd, short events, int timeoutMs);

}  // namespace testkit
