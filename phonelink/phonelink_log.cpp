/*
 * Formats printf-style lines and hands them on. LogLine and LogError first build a QString through
 * Format and pass it to the shared log controller, while SystemLogLine gives its format and
 * arguments straight to vsyslog, without Format's length limit.
 */
#include "phonelink/phonelink_log.h"

#include <syslog.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>

#include "foundation/log/log_controller.h"

using namespace skl::foundation;

namespace skl::phonelink {

namespace {

constexpr const char* kSystemLogSocket = "/dev/log";

QString Format(const char* format, va_list args) {
    char line[1024];
    // vsnprintf keeps at most 1023 bytes plus the closing zero, so a longer line is cut; the cut
    // can fall inside a multi-byte UTF-8 character.
    std::vsnprintf(line, sizeof line, format, args);
    return QString::fromUtf8(line);
}

}  // namespace

void LogLine(uint64_t mask, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const QString message = Format(format, args);
    va_end(args);
    QXLogController::sharedLogWithMask_format(mask, message);
}

void SystemLogLine(const char* format, ...) {
    // Without the system log's socket there is nowhere to write: skip the
    // formatting and the connection attempt syslog would make for each line.
    static const bool available = [] {
        // Evaluated once per process, on the first call; a socket that appears later is not
        // noticed.
        if (::access(kSystemLogSocket, W_OK) != 0) return false;
        ::openlog(nullptr, LOG_NDELAY, LOG_USER);
        return true;
    }();
    if (!available) return;
    va_list args;
    va_start(args, format);
    vsyslog(LOG_DEBUG, format, args);
    va_end(args);
}

void LogError(const char* operation, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const QString message = Format(format, args);
    va_end(args);
    QXLogController::sharedLogWithMask_format(QXLogController::kErrorMask,
                                              QXLogController::errorLine(operation, message));
}

}  // namespace skl::phonelink
