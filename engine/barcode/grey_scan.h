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
//   locally (each run against the mean of its neighbours, then against the
//   straight-line trend of the widths along the stretch), for symbols whose
//   module width changes along the line (curvature, perspective); EAN and
//   Code 128 symbols are also read character by character;
// - a reading counts only when several lines agree on it.

#include <cstdint>

#include "barcode/barcode_scan.h"

namespace engine::barcode {

// A box of pixels, edges included; empty when right < left.
struct GreyScanBox {
    int left = 0, top = 0, right = -1, bottom = -1;
};

// What the scan lines saw besides a confirmed reading.
struct GreyScanSight {
    // Some stretch of a line read as a code, whether or not its quiet zones
    // made it a vote.
    bool candidate = false;
    // Two neighbouring lines crossed the same dense stretch of contrasted
    // runs fine enough for a symbol of one and a half pixels a module or
    // less (which the row scan of the image enlarged may read); in a small
    // picture one line is enough.
    bool fine = false;
    // The same for a symbol of two and a half pixels a module or less.
    bool fairlyFine = false;
    // Several neighbouring lines of one direction crossed the same dense,
    // contrasted runs with a quiet zone on both sides.
    bool recurring = false;
    // The reading, when there is one, leaves no add-on out: its code carries
    // none, or it covered every run of a stretch it was read from.
    bool whole = false;
    bool dense = false;
    // The part of the image where the stretches that read or were fine lie,
    // with a margin along the lines and the spacing of the lines across
    // them.
    GreyScanBox box;
};

// Reads an 8-bit grey image (0 black, 255 white; rows `stride` bytes apart).
// On true the reading's 40 text bytes are in out and `reading` tells its
// length and kind; false leaves both untouched. `sight`, when given, tells
// what the lines saw.
bool ReadGreyScanLines(const uint8_t* grey, int width, int height, int64_t stride, int mode, char* out,
                       BarcodeReading* reading, GreyScanSight* sight = nullptr);

}  // namespace engine::barcode
