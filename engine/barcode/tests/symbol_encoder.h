#pragma once

// Test-side symbol makers: element widths in modules (bar first) for every
// symbology the reader decodes, and images drawn from them (black on white).

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/text_render.h"

namespace barcode_test {

using Widths = std::vector<int>;

// EAN-13 from 13 digits (first digit 0: UPC-A), optional 2- or 5-digit add-on
// after a gap of addOnGap modules.
Widths EncodeEan13(const std::string& digits, const std::string& addOn = "", int addOnGap = 9);
Widths EncodeEan8(const std::string& digits, const std::string& addOn = "", int addOnGap = 7);
// UPC-E from its 8 digits (number system, six digits, check digit).
Widths EncodeUpcE(const std::string& digits, const std::string& addOn = "", int addOnGap = 7);
// Code 128 from symbol values: start value (103-105) and data values; the
// check character and stop are added. checkDelta spoils the check character.
Widths EncodeCode128(const std::vector<int>& values, int checkDelta = 0);
// Code 39 of the characters between the start and stop characters.
Widths EncodeCode39(const std::string& text, int wide = 2);
// Code 93 of data characters (its alphabet); the shift values 43-46 can be
// given as '\x01'..'\x04'. kDelta spoils K.
Widths EncodeCode93(const std::string& text, int kDelta = 0);
Widths EncodeCodabar(char start, const std::string& text, char stop, int wide = 2);
Widths EncodeIndustrial25(const std::string& digits, int wide = 3);
Widths EncodeInterleaved25(const std::string& digits, int wide = 3);
// Matrix 2 of 5: wide elements of `wide` modules, the guard's wide bar
// `guardBar` modules (printers make it one module wider than a wide bar).
Widths EncodeMatrix25(const std::string& digits, int wide = 2, int guardBar = 2);

// The run list of a width list at `scale` pixels per module.
std::vector<int32_t> ToRuns(const Widths& widths, int scale = 1);
std::vector<int32_t> Reversed(std::vector<int32_t> runs);

// An image of a width list: bars of `height` rows, `quiet` light modules each
// side and a light margin of `margin` rows above and below.
testkit::GreyImage ImageFromWidths(const Widths& widths, int scale, int height = 40, int quiet = 10, int margin = 4);
// A POSTNET image from digits (the check digit is added): bars one pitch
// apart, tall bars `tall` rows high, short bars half that.
testkit::GreyImage PostnetImage(const std::string& digits, int barWidth, int pitch, int tall, int checkDelta = 0);

}  // namespace barcode_test
