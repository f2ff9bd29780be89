/*
 * Reads a descriptor whenever the event loop finds it readable and turns the bytes into reports.
 * The notifier wakes readAvailable(), which reads until the descriptor would block; end of file or
 * a real error goes through finish(), which closes first and then calls the end handler. A report
 * handler may close the reader in the middle of this, so m_fd is looked at again after each
 * report.
 */
#include "platform/hid/hidraw_report_reader.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace skl::platform {

HidrawReportReader::HidrawReportReader(std::string devicePath, size_t reportSize, QObject* parent)
    : QObject(parent), m_devicePath(std::move(devicePath)), m_reportSize(reportSize) {}

HidrawReportReader::~HidrawReportReader() {
    close();
}

bool HidrawReportReader::open(ReportHandler onReport, EndHandler onEnd) {
    close();
    m_fd = ::open(m_devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return false;
    // A pseudo-terminal standing in for a device must pass bytes through untouched.
    if (::isatty(m_fd)) {
        termios raw{};
        if (::tcgetattr(m_fd, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(m_fd, TCSANOW, &raw);
        }
    }
    m_onReport = std::move(onReport);
    m_onEnd = std::move(onEnd);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
    return true;
}

void HidrawReportReader::close() {
    if (m_notifier) {
        // This can run inside the notifier's own signal, so the notifier is silenced now and
        // deleted later.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_partial.clear();
}

void HidrawReportReader::finish() {
    // Held locally so that the function stays alive while it runs, even if it opens this reader
    // again.
    EndHandler onEnd = std::move(m_onEnd);
    close();
    if (onEnd) onEnd();
}

void HidrawReportReader::readAvailable() {
    uint8_t buffer[4096];
    for (;;) {
        if (m_fd < 0) return;
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) {
            finish();
            return;
        }
        if (m_reportSize == 0) {
            // A hidraw node: one read, one report.
            if (m_onReport) m_onReport(buffer, static_cast<int32_t>(got));
            continue;
        }
        // With a size of 4, reads of 3 and 7 bytes give nothing at first, then two reports, and 2
        // bytes stay for the next read.
        m_partial.insert(m_partial.end(), buffer, buffer + got);
        size_t at = 0;
        while (m_partial.size() - at >= m_reportSize) {
            if (m_onReport) m_onReport(m_partial.data() + at, static_cast<int32_t>(m_reportSize));
            // close() has emptied m_partial, so going on would make size() - at wrap round to a
            // huge value.
            if (m_fd < 0) return;  // closed from the handler
            at += m_reportSize;
        }
        m_partial.erase(m_partial.begin(), m_partial.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

}  // namespace skl::platform
