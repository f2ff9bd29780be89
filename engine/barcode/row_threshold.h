#pragma once

// Binarisation of a grey barcode image row by row, for symbols whose narrow
// bars are about a pixel wide. A pixel that a narrow bar covers more than
// half is darker than the midpoint between the row's paper and ink, however
// little darker than its neighbours blur or a tilt leaves it; so each pixel
// is compared with that midpoint, and no gaps are filled and no edges added.

#include <cstdint>

namespace engine::barcode {

// Writes one byte per pixel into `map` (same layout as `grey`: `stride`
// bytes per row): 0 for dark, 255 for light. Each row is first smoothed
// with its neighbours above and below (weights 1, 2, 1) against noise; its
// darkest and lightest smoothed values are its ink and paper. A row whose
// ink and paper differ by less than a sixth of the image's tonal range, or
// by less than 24 grey levels, is all light. False when an argument is
// missing or no working memory can be had.
bool BinarizeBarcodeRows(const uint8_t* grey, int width, int height, int64_t stride, uint8_t* map);

}  // namespace engine::barcode
