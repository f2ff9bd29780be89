#include "phonelink_log.h"

#include <QDebug>
#include <cstdarg>
#include <cstdio>

namespace skl::phonelink {

void LogLine(uint64_t mask, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (mask & kLogError)
        qWarning("%s", line);
    else
        qInfo("%s", line);
}

}  // namespace skl::phonelink
