#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry points over the engine's readers of image files and code tables.
// The libFuzzer programs and the corpus replays call them.
namespace engine {

// The input as a BMP file: read, its rows summed, written back and read again.
int FuzzBmpFile(const uint8_t* data, size_t size);
// The input as a JPEG in memory, decoded in colour and in grey at a scale the
// last byte picks. Headers of any size reach the reader, which refuses before
// decoding a picture above the engine's limit or too large for its file.
int FuzzJpeg(const uint8_t* data, size_t size);
// A code-table file: byte 0 picks the file (code types 1-4, BIG5-GB.DAT,
// GB-BIG5.DAT), bytes 1-4 its length (little-endian, kept below twice the
// largest table), the rest its bytes, repeated to that length. The table is
// loaded and every code converted.
int FuzzCodeTable(const uint8_t* data, size_t size);

}  // namespace engine
