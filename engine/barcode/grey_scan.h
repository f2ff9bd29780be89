#pragma once

// A second reading of grey images for photographs, tried when the row scan
// of the binarised image reads nothing or only a code without a strong
// check. It reads scan lines of the grey image itself, across the rows and
// down the columns (a symbol turned by 90 or 270 degrees), through several
// bands of the picture:
// - each line is the mean of three neighbouring rows or columns, drawn at
//   twice its length and sharpened by an unsharp mask;
// - it is binarised at the midpoint of the local darkest and lightest
//   values, so glare and uneven light do not swallow bars;
// - its runs are cut at wide light runs, and each stretch between two cuts
//   is offered to the run-list decoders, so text, logos and marks in the
//   same line leave the symbol's own runs whole even when only one side
//   has its quiet zone;
// - a stretch that reads nothing is offered again with its widths measured
//   locally (each run against the mean of its neighbours), for symbols
//   whose module width changes along the line (perspective, curvature);
// - a reading counts only when several lines agree on it.

#include <cstdint>

#include "barcode/barcode_scan.h"

namespace engine::barcode {

// Reads an 8-bit grey image (0 black, 255 white; rows `stride` bytes apart).
// On true the reading's 40 text bytes are in out and `reading` tells its
// length and kind; false leaves both untouched. `fine`, when given, tells
// whether some line read anything at all, confirmed or not, or crossed a
// dense stretch of runs fine enough for a symbol of two and a half pixels a
// module or less (which the row scan of the image enlarged may read).
bool ReadGreyScanLines(const uint8_t* grey, int width, int height, int64_t stride, int mode, char* out,
                       BarcodeReading* reading, bool* fine = nullptr);

}  // namespace engine::barcode
