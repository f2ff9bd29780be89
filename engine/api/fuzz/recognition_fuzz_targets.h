#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry points of recognition on arbitrary images: each language
// module's line pipeline, whole-page reading, and the calls that read at a
// point, between two points, in a region, in a snapshot and in a scanner's
// strip.
namespace engine {

// The road of `ocrtool line` through one module: binarisation, line finding,
// then RecogLineToText or RecogLineToCandidates on the first line found.
// Byte 0: bits 0-1 the module (0 English, code 5; 1 the second English
// module, code 26, with both of its lists; 2 West European as French, code
// 6; 3 West European as German, code 7), bits 2-3 the pixel form (0 one bit
// per pixel, set bits black; 1 8-bit grey; 2 24-bit colour), bit 4 the
// doubled work image without the probe at the picture's size, bits 5-7 the
// mode (rotation, portrait, the mixed reading); byte 1 the width (8-103),
// byte 2 the height (8-39, its low five bits; bit 7 reads the line as
// candidates instead of text). The rest are the rows from the top, each
// starting on a whole byte; rows the input does not reach are white.
int FuzzLinePipeline(const uint8_t* data, size_t size);

// Whole-page reading (OcrRecogContextModel) with English or French loaded.
// Byte 0: bits 0-1 the depth (1, 8, 24, 32 bits), bits 2-3 the rotation of
// the mode, bit 4 top-down rows (a negative height), bit 5 French instead of
// English, bit 6 a progress callback (bit 7 its client tag: progress records
// or each line's candidates); byte 1 the width (8-71), byte 2 the
// height (8-71), byte 3 the result buffer's size in units (0-255; 0 asks
// for 4,096). The rest are the rows from the top (1-bit rows: set bits
// white), each starting on a whole byte.
int FuzzPageReading(const uint8_t* data, size_t size);

// One of the point and region calls over a small picture. Byte 0 the call
// (phrase at a point, the same at its own scale, between two points, the
// region as phrase records, the region as candidates with spaces, the
// snapshot phrase, region and span, the scanner strip as pixels and as a BMP
// file), byte 1 the depth (1, 8, 16, 24, 32 bits), byte 2 the language and
// input kind, bytes 3-4 width (8-135) and height (8-47), then five 16-bit
// coordinates, a 16-bit angle (a right angle, or any value when its top bit
// is set), a 16-bit output capacity (0-2047) and a byte for the doubling;
// the rest are the rows from the top (1-bit rows: set bits white).
int FuzzPhraseCalls(const uint8_t* data, size_t size);

}  // namespace engine
