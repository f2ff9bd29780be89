#pragma once

// The engine's barcode call and the image preparation on its road: colour
// images are greyed, grey images binarised, 1-bit images given light as
// their majority value, and the 1-bit image goes to the scan driver.

#include <cstdint>

#include "barcode/barcode_types.h"
#include "barcode/bitmap_adapter.h"

namespace engine {

// Reads a one-dimensional barcode of the symbologies selected by mode (the
// BarcodeMode bits) from a packed image: a header in the Windows
// bitmap-information layout followed by its palette and rows in one block.
// True when a code was read; out then holds one 16-bit unit per character and
// a 0 unit (at most 40 units). False leaves out untouched: no image, nothing
// read, or an image refused at entry (width or height not positive or above
// 32,767, a depth other than 1, 8, 24 or 32, an image-size field of 0 or
// smaller than the rows). A grey or colour image is read along scan lines
// of the grey image first; one without barcode-like runs reads nothing at
// once, a strongly checked reading of the lines stands, and otherwise the
// image is binarised and scanned row by row, and where runs fine enough for
// it were seen, the part of the image around them is read again at twice
// its size (through the text-line binarisation and thresholded row by
// row).
bool OcrRecogBarcode(const barcode::tagBITMAPINFOHEADER* image, uint16_t mode, uint16_t* out);
// The same call, also telling the symbology the code was read as: on true
// *kind (when kind is not null) receives it; on false it is left untouched.
bool OcrRecogBarcodeKind(const barcode::tagBITMAPINFOHEADER* image, uint16_t mode, uint16_t* out,
                         barcode::BarcodeKind* kind);

namespace barcode {

// True when a packed image header can be read safely by the preparation and
// the scan driver.
bool IsReadablePackedImage(const tagBITMAPINFOHEADER* image);

// A new 1-bit copy of a packed image in one malloc'ed block stored in
// *newImage (the caller frees it); 0 on success, -1 on failure.
int PrepareBarcodeDib(const tagBITMAPINFOHEADER* image, tagBITMAPINFOHEADER** newImage);
// Fills out with a new 1-bit image in one allocation (header, two-entry
// palette, rows): 1 on success, -1 on failure.
int PrepareBarcodeBitmap(const tagBITMAPINFOHEADER* image, BITMAPPTR* out);
// Inverts a 1-bit image in place when, over its middle rows, clear bits
// outnumber set bits by more than a tenth, so that 1 reads as light.
void NormalizeBarcodePolarity(BITMAPPTR* image);

}  // namespace barcode
}  // namespace engine
