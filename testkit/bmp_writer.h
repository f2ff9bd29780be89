#pragma once

#include <filesystem>
#include <string>

#include "testkit/text_render.h"

namespace testkit {

// Windows BMP files of the kit's buffers, for fixtures an engine reader takes:
// 8-bit with a grey palette, or 1-bit with palette entry 0 white and 1 black.
std::string EncodeBmp(const GreyImage& image);
std::string EncodeBmp(const BitImage& image);
void WriteBmp(const std::filesystem::path& file, const GreyImage& image);
void WriteBmp(const std::filesystem::path& file, const BitImage& image);

}  // namespace testkit
