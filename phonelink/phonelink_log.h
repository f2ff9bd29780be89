#pragma once

#include <cstdint>

// Every log line of the phone link goes through here, into the process's log
// controller: plain lines at mask 1, error lines in the log's error form.
namespace skl::phonelink {

inline constexpr uint64_t kLogInfo = 1;

void LogLine(uint64_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
// An error line of the named operation.
void LogError(const char* operation, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace skl::phonelink
