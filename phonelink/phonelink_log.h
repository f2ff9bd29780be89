#pragma once

#include <cstdint>

// Every log line of the phone link goes through here: into the process's log
// controller (plain lines at mask 1, error lines in the log's error form), or
// for the socket classes into the system log.
namespace skl::phonelink {

inline constexpr uint64_t kLogInfo = 1;

void LogLine(uint64_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
// An error line of the named operation.
void LogError(const char* operation, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A line of the socket classes, to the system log (not the log controller).
// They write counts and sizes only, never the bytes of a package.
void SystemLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace skl::phonelink
