#include "phonelink_log.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/log/log_controller.h"

namespace skl::phonelink {

namespace {

QString Format(const char* format, va_list args) {
    char line[1024];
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

void LogError(const char* operation, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const QString message = Format(format, args);
    va_end(args);
    QXLogController::sharedLogWithMask_format(QXLogController::kErrorMask,
                                              QXLogController::errorLine(operation, message));
}

}  // namespace skl::phonelink
