#pragma once

// The directory every engine data file is read from. Loaders of every stage
// name their files through OcrDataFilePath; the interface sets the directory
// (api/engine_state.h re-exports these calls).
//
// Nothing here is locked: callers serialise engine calls.

#include <cstddef>
#include <string>

namespace engine {

// The longest resource directory the engine keeps, separator included. Longer
// paths are refused rather than cut.
constexpr size_t kMaxResourcePathLength = 4095;

// Keeps `path` as the directory of every engine data file, with "/" appended
// unless it already ends in "/" or "\" (an empty path gives "/"). Returns 1
// when stored; 0 for a null path or one longer than kMaxResourcePathLength,
// and the directory set before stays.
int OcrSetResourcePath(const char* path);

// The resource directory ("" until one is set). Valid until the next
// OcrSetResourcePath.
const char* OcrResourcePath();

// The full path of a data file: the resource directory followed directly by
// `fileName`. Empty when the name is null or the path would be longer than
// kMaxResourcePathLength plus the file-name limit below.
constexpr size_t kMaxDataFilePathLength = 4095 + 255;
std::string OcrDataFilePath(const char* fileName);

}  // namespace engine
