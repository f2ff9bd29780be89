#pragma once

#include <cstdint>

// Every log line of the phone link goes through here, so the link has one
// place that knows where lines go.
namespace skl::phonelink {

inline constexpr uint64_t kLogInfo = 1;
inline constexpr uint64_t kLogError = 256;

void LogLine(uint64_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace skl::phonelink
