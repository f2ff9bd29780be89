#pragma once

// Engine-ready packed images (header, palette and bottom-up rows in one
// block, the layout the engine's image record points into) and symbols made
// with Debian's zint.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/text_render.h"

namespace testkit {

// A packed image of a grey page at 1, 8, 24 or 32 bits per pixel; pixels
// below 128 become black, the rest white (8, 24 and 32 bits keep the grey
// level). At 1 bit, lightBit is the bit value of white pixels (palette entry
// lightBit white, the other black).
std::vector<uint8_t> PackedDib(const GreyImage& image, int bitCount, int lightBit = 1);

// Reads an uncompressed 1-, 8-, 24- or 32-bit BMP file into a grey page
// (palette colours and pixels by their luminance). Throws std::runtime_error
// on a file it cannot read.
GreyImage ReadBmpGrey(const std::filesystem::path& file);

// Runs `zint --filetype=BMP -o <file in folder> <arguments>` and reads the
// symbol; an empty image (width 0) when zint fails or is missing.
GreyImage ZintImage(const std::vector<std::string>& arguments, const std::filesystem::path& folder);
bool HaveZint();

// The page turned by 180 degrees.
GreyImage Rotate180(const GreyImage& image);

}  // namespace testkit
