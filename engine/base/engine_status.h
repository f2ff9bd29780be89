#pragma once

// Status codes returned by engine functions. Zero or a positive count means
// success; long operations test the caller's cancel request between steps.
namespace engine {

constexpr int kStatusOk = 0;
constexpr int kStatusBadArgument = -1;  // also: out of memory
constexpr int kStatusFailed = -2;
constexpr int kStatusStepFailed = -3;
constexpr int kStatusCancelled = -6;

// A short English description of a status, for logs and tools.
const char* StatusText(int status);

}  // namespace engine
