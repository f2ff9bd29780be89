#pragma once

// JPEG files and buffers in and out of the engine's image record, over
// libjpeg. Every library error comes back as a failure result; nothing here
// ends the process.

#include <cstddef>
#include <cstdint>

#include "base/bitmap_record.h"

namespace engine {

// Decodes a JPEG into a new record (record and block from malloc; release
// with BitmapFree). scaleDenominator 1, 2, 4 or 8 picks the output size; with
// grey set the output is 8-bit grey, else 24-bit blue-green-red (8-bit grey
// for grey files). The record is bottom-up. Null on any failure, with the
// reason in `status` when it is given: kStatusNotFound (the file cannot be
// opened), kStatusFailed (not a JPEG the reader can decode),
// kStatusPictureTooLarge or kStatusPictureBeyondFile (the header declares a
// picture above the engine's limit or too large for the file's size: refused
// before any pixel memory is taken, base/picture_limits.h),
// kStatusBadArgument (a bad argument or out of memory); kStatusOk on success.
BITMAPPTR* JpegReadFile(const char* path, int scaleDenominator, bool grey, int* status = nullptr);
BITMAPPTR* JpegReadMemory(const uint8_t* bytes, size_t count, int scaleDenominator, bool grey, int* status = nullptr);
// As JpegReadMemory into the caller's record; returns the new block (the
// record's header), or null.
void* JpegReadMemoryInto(BITMAPPTR* record, const uint8_t* bytes, size_t count, int scaleDenominator, bool grey,
                         int* status = nullptr);

// Encodes an 8-bit grey-ramp or a 24-bit record (bottom-up) as a baseline
// JPEG at quality 75. 1 written, 0 failure (a partly written file may stay).
int JpegWriteFile(const BITMAPPTR* record, const char* path);
// The same into a caller's buffer of `capacity` bytes: the encoded size, or 0
// on failure, including a stream that would not fit.
size_t JpegWriteMemory(const BITMAPPTR* record, uint8_t* output, size_t capacity);

void JpegFreeBlock(void* block);

}  // namespace engine
