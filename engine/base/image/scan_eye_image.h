#pragma once

// Image passes of the scan-eye process on a one-bit record (rows bottom-up,
// padded to 32 bits, a clear bit is ink once the palette is regular).

#include "base/bitmap_record.h"

namespace engine {

// Palette entry 0 black, entry 1 white (fourth bytes kept), and every byte
// of every row inverted, padding included, so the picture looks the same.
void ForceBlackWhite(BITMAPPTR* image);
// A column (not the first or last) whose pixel differs from both neighbours in
// every row is inverted back, except in the first and last row. Nothing is
// done when the count array cannot be had.
void RepairColumns(BITMAPPTR* image);
// Inverts the pixels of every row within the width; padding untouched.
void InvertPixels(BITMAPPTR* image);

}  // namespace engine
