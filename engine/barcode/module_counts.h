#pragma once

// Classification of run widths into module counts 1 to 4, shared by the
// decoders whose elements are one to four modules wide (EAN/UPC, Code 128,
// Code 93).

#include <cstdint>

namespace engine::barcode {

// m is the overall module width, barGuard and spaceGuard the module widths
// measured on the guard bars and spaces. Fails when either guard estimate
// strays more than m / 2 from m. Otherwise the bar and space units are the
// means of m and their guard estimate, pulled halfway together when they
// differ by more than 2 pixels (the one whose guard strays further moves);
// each run (bars at even, spaces at odd index) becomes the count 1 to 4
// whose multiple of its unit is nearest, the smaller on a tie, and fails
// when that distance exceeds m. The run at index skip (or none, -1) is left.
bool ClassifyModuleCounts(int32_t* runs, int count, double m, double barGuard, double spaceGuard, int skip = -1);

}  // namespace engine::barcode
