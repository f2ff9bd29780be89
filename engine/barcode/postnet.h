#pragma once

// POSTNET read from bar heights: evenly spaced tall and short bars, five per
// digit with two tall, a tall frame bar at each end and a modulo-10 check
// digit; 32, 52 or 62 bars. The decoder scans the image itself.

#include <array>
#include <cstdint>

#include "barcode/bitmap_adapter.h"

namespace engine::barcode {

// Five bar classes per digit (2 tall, 1 short), first bar first.
inline constexpr std::array<int32_t, 10> kPostnetDigitPatterns = {22111, 11122, 11212, 11221, 12112,
                                                                  12121, 12211, 21112, 21121, 21211};

// BarcodeMode bit 0x400. Text: the digits without the check digit; length:
// the data bars, 30, 50 or 60. Two of three row passes must agree.
bool DecodePostnet(const BITMAPPTR* image, char* text, int32_t* length, int mode);

// Bars crossing a row: for each bar's left edge, its height traced up and
// down through the image and its column. True with at least 14 bars.
bool TraceBarHeights(const BITMAPPTR* image, int32_t* heights, int* barCount, int32_t* columns, int row);
// Rebuilds the tall/short sequence (2 tall, 1 short) from the spacing of the
// tall bars into heights; count becomes 32, 52 or 62. fewShort is set when
// few of the short bars were crossed.
bool RebuildBarSequence(int32_t* heights, int* count, const int32_t* columns, bool* fewShort);
bool DecodePostnetDigits(const int32_t* data, int dataCount, int* digits);
bool CheckPostnetDigit(const int* digits, int digitCount);

}  // namespace engine::barcode
