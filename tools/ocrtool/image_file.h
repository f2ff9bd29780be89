#pragma once

// Loading image files for the engine's calls.

#include <cstdint>
#include <string>
#include <vector>

#include "base/large_block.h"

namespace ocrtool {

// Loads an image file as a 24-bit packed image block, the form in which the
// engine's object interface hands images to its calls: the 40-byte header and
// the bottom-up rows of blue, green, red bytes. PNG files (known by their
// signature) are read with libpng, files named .jpg or .jpeg (any letter
// case) with the engine's JPEG reader, all others with its BMP reader. False
// with a message in error otherwise.
bool LoadPackedImage24(const std::string& path, std::vector<uint8_t>* block, std::string* error);

// As LoadPackedImage24, as an 8-bit grey image (the header, then bottom-up
// rows of grey levels, no palette): colour turned grey as the engine's
// binariser turns it, in a third of the memory. A PNG file is turned grey a
// row at a time as it is read. The block is one the kernel can back with huge
// pages (engine::AllocateLargeBlock).
bool LoadGreyImage8(const std::string& path, engine::PictureBlock* block, std::string* error);

}  // namespace ocrtool
