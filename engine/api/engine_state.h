#pragma once

// The engine's process-wide state between calls: the resource directory that
// every data-file loader reads from, the version text, and the small 16-bit
// string helpers of the interface. The cancel request lives with the image
// code that tests it (base/ocr_cancel.h) and is re-exported here.
//
// Nothing here is locked: callers serialise engine calls (the facade holds a
// lock around each), except OcrRequestCancel, which any thread may call.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/engine_status.h"
#include "base/ocr_cancel.h"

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

// "OcrEngine Version : " and the engine's build date: 31 characters and a
// zero byte, so `buffer` must hold kOcrVersionSize bytes.
constexpr size_t kOcrVersionSize = 32;
void OcrGetVersion(char* buffer);

// Units before the first zero unit of a zero-ended 16-bit text; 0 for null.
int32_t OcrUStrLen(const uint16_t* text);

// Copies each byte of a zero-ended 8-bit string into one 16-bit unit (bytes
// 0x80-0xFF become units 0x0080-0x00FF) and ends the copy with a zero unit:
// `destination` holds strlen(source) + 1 units.
void OcrStrToUStr(const char* source, uint16_t* destination);

}  // namespace engine
