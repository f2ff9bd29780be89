#pragma once

// The engine's process-wide state between calls: the resource directory that
// every data-file loader reads from, the version text, and the small 16-bit
// string helpers of the interface. The cancel request lives with the image
// code that tests it (base/ocr_cancel.h) and the resource directory with the
// loaders that read it (base/resource_path.h); both are re-exported here.
//
// Nothing here is locked: callers serialise engine calls (the facade holds a
// lock around each), except OcrRequestCancel, which any thread may call.

#include <cstddef>
#include <cstdint>

#include "base/engine_status.h"
#include "base/ocr_cancel.h"
#include "base/resource_path.h"

namespace engine {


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
