#pragma once

// Loading image files for the engine's calls.

#include <cstdint>
#include <string>
#include <vector>

namespace ocrtool {

// Loads an uncompressed Windows BMP file (1, 8, 24 or 32 bits, bottom-up or
// top-down) as a 24-bit packed image block, the form in which the engine's
// object interface hands images to its calls: the 40-byte header and the
// bottom-up rows of blue, green, red bytes. False with a message in error
// otherwise.
bool LoadPackedImage24(const std::string& path, std::vector<uint8_t>* block, std::string* error);

}  // namespace ocrtool
