#pragma once

// The scan driver: picks the image rows that cross many bar edges, offers
// each row's run widths to the run-list decoders in three passes (from the
// first row, from the last row, outward from the middle), lets the passes
// vote per decoder, and returns the reading with the largest length; the
// POSTNET decoder, which reads the image itself, competes last.

#include <cstdint>

#include "barcode/barcode_types.h"
#include "barcode/bitmap_adapter.h"

namespace engine::barcode {

// What a scan read: the chosen reading's length (0 for none) and whether it
// came from a decoder without a check character (the two-of-five codes) or
// with only a weak one (UPC-E, checked by its parity pattern alone), and
// the symbology it was read as.
struct BarcodeReading {
    int32_t length = 0;
    bool unchecked = false;
    bool weakCheck = false;
    BarcodeKind kind = BarcodeKind::kNone;  // the symbology read
};

// Reads a 1- or 8-bit image. On true the chosen reading's 40 text bytes are
// in out; false with out zeroed when nothing was read, or with out untouched
// when the image cannot be scanned (other depths, no row with more than 16
// colour changes, no memory). A UPC-E reading counts only when two passes
// read it, and a two-of-five reading likewise: their checks are weak or
// missing. `reading`, when given, receives what was read.
bool BarcodeReadImage(const BITMAPPTR* image, char* out, int mode, BarcodeReading* reading = nullptr);
// The same scan for an enlarged image, where a row of merged bars can look
// like a short two-of-five symbol: a two-of-five reading counts only when it
// covers every run of its row as well; the bar-height reader is left out.
bool BarcodeReadImageConfirmed(const BITMAPPTR* image, char* out, int mode, BarcodeReading* reading = nullptr);

// One run-list decoder's reading of a run list.
struct RunListReading {
    BarcodeResult result;
    BarcodeKind kind;
    bool unchecked;  // a two-of-five code: no check character
    bool weakCheck;  // UPC-E: its parity pattern is the only check
};
constexpr int kRunListDecoders = 10;

// Offers one run list to every run-list decoder selected by mode, in calling
// order; the readings go to found (room for kRunListDecoders). Returns their
// number.
int DecodeRunList(const int32_t* runs, int count, int mode, RunListReading* found);

// The row's colour changes after its leading light pixels, 0 to 420.
int CountRowTransitions(const BITMAPPTR* image, int row);
// The row's run widths from its first dark run to its last.
void ExtractRowRuns(const BITMAPPTR* image, int32_t* runs, int32_t* count, int row);

}  // namespace engine::barcode
