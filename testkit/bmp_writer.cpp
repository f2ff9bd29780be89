/*
 * Turns grey and 1-bit images into uncompressed BMP files. Each EncodeBmp overload hands Encode a
 * palette and a function that returns one row; Encode builds the whole file in memory, and
 * WriteBmp passes those bytes to WriteFile, which throws when it cannot write. Numbers are put
 * down byte by byte, low byte first, whatever the host's byte order.
 */
#include "testkit/bmp_writer.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace testkit {

namespace {

void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Header, palette and bottom-up rows padded to 4 bytes; rowBytes(y) gives a
// row's pixel bytes counted from the top.
template <typename RowFn>
std::string Encode(int width, int height, int bitCount, const std::string& palette, RowFn rowBytes) {
    // Rounds a row up to whole 32-bit words: 5 pixels of 8 bits give (40 + 31) / 32 = 2 words, so
    // 8 bytes.
    const uint32_t rowSize = ((static_cast<uint32_t>(width) * bitCount + 31) / 32) * 4;
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
    const uint32_t imageSize = rowSize * static_cast<uint32_t>(height);
    std::string s;
    s.reserve(offset + imageSize);
    s += "BM";
    Put32(s, offset + imageSize);
    Put32(s, 0);
    Put32(s, offset);
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(width));
    Put32(s, static_cast<uint32_t>(height));
    Put16(s, 1);
    Put16(s, static_cast<uint16_t>(bitCount));
    Put32(s, 0);  // no compression
    Put32(s, imageSize);
    Put32(s, 3780);  // 96 dpi
    Put32(s, 3780);
    Put32(s, static_cast<uint32_t>(palette.size() / 4));
    Put32(s, 0);
    s += palette;
    // A positive height in the header means that the bottom row comes first.
    for (int y = height - 1; y >= 0; --y) {
        std::string row = rowBytes(y);
        // Pads a short row with zeros and also cuts one whose source stride is longer than
        // rowSize.
        row.resize(rowSize, '\0');
        s += row;
    }
    return s;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

std::string EncodeBmp(const GreyImage& image) {
    std::string palette;
    for (int i = 0; i < 256; ++i) {
        const char v = static_cast<char>(i);
        palette += {v, v, v, '\0'};
    }
    return Encode(image.width, image.height, 8, palette, [&](int y) {
        const auto* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
        return std::string(reinterpret_cast<const char*>(row), static_cast<size_t>(image.width));
    });
}

std::string EncodeBmp(const BitImage& image) {
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    const std::string palette("\xFF\xFF\xFF\x00\x00\x00\x00\x00", 8);
    return Encode(image.width, image.height, 1, palette, [&](int y) {
        const auto* row = image.bits.data() + static_cast<size_t>(y) * image.stride;
        return std::string(reinterpret_cast<const char*>(row), static_cast<size_t>(image.stride));
    });
}

void WriteBmp(const std::filesystem::path& file, const GreyImage& image) {
    WriteFile(file, EncodeBmp(image));
}
void WriteBmp(const std::filesystem::path& file, const BitImage& image) {
    WriteFile(file, EncodeBmp(image));
}

}  // namespace testkit
