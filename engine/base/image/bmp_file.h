#pragma once

// Windows BMP files: the reader into an image record block, its release, and
// the two writers. The reader takes 1, 4, 8, 24 and 32 bits per pixel with a
// palette of up to 2^bitCount entries, and 16 bits (5-5-5) without a palette;
// run-length coded 8-bit and 4-bit files; bit fields with the usual masks
// (16 bits 5-5-5 or 5-6-5, 32 bits 8-8-8, any alpha). Every info header of 40
// bytes or more is read: the 40-byte one, and the longer ones image editors
// write by default (52, 56, 108 and 124 bytes) whose further fields are
// skipped. Bottom-up and top-down files are read; the block is always an
// uncompressed 5-5-5, 8-8-8 or indexed picture, bottom-up with a positive
// height.

#include <cstddef>
#include <cstdint>

#include "base/bitmap_record.h"

namespace engine {

// Statuses of ReadBmpFile.
constexpr int16_t kBmpReadOk = 0;
constexpr int16_t kBmpCannotOpen = -1;
constexpr int16_t kBmpNotBmp = -2;
constexpr int16_t kBmpNoMemory = -3;
constexpr int16_t kBmpShortPalette = -4;
constexpr int16_t kBmpUnsupported = -5;  // a header field outside what the reader accepts
constexpr int16_t kBmpShortRows = -6;
constexpr int16_t kBmpTooLarge = -7;    // more pixels than the engine's limit (base/picture_limits.h)
constexpr int16_t kBmpBeyondFile = -8;  // run lengths far too few for the picture they claim

// Reads the file into one new block: the 40-byte header (biSize 40, height
// made positive, biSizeImage = height x stride), 2^bitCount palette entries
// for 8 bits and fewer (entries the file lacks are zero), the rows
// bottom-up. The record's palette pointer is null above 8 bits. Every header
// field is checked against the file: sides of 1 to 32,767 pixels, a known
// compression (run lengths bottom-up only), header size at least 40 (further
// header bytes skipped), rows read from the data offset and lying inside the
// file, at most kMaxPicturePixels pixels and, for run lengths, at most
// kMaxPixelsPerFileByte pixels per coded byte (both checked before anything
// is allocated). Pixels that run lengths leave out are index 0. On any failure
// the record holds three null pointers and nothing stays allocated.
int16_t ReadBmpFile(const char* path, BITMAPPTR* record);
// The same over the `size` bytes of a BMP file in memory, which are only
// read: the new block is the caller's (BitmapRelease). kBmpNotBmp also for
// null data.
int16_t ReadBmpBytes(const uint8_t* data, size_t size, BITMAPPTR* record);

// Frees the record's block and clears its three pointers; nothing for a null
// record or one without a block.
void BitmapRelease(BITMAPPTR* record);

// Writes the image as a BMP file: file header, the 40-byte header (a negative
// height stays negative; biSize, biSizeImage and a colour count beyond the
// palette are written corrected), the palette for 8 bits and fewer (the
// default palette when the record has none), the rows. 0 written; -1 no
// pixel pointer or a header the writer cannot describe; -2 the file cannot be
// created or written.
int16_t WriteBmpFile(const char* path, BITMAPPTR image);
constexpr int16_t kBmpWriteNoPixels = -1;
constexpr int16_t kBmpCannotCreate = -2;
// The same file: a palette is never written above 8 bits per pixel.
int16_t WriteBmpFileEx(const char* path, BITMAPPTR image);

}  // namespace engine
