#include "image_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace ocrtool {
namespace {

uint32_t Get32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

}  // namespace

bool LoadPackedImage24(const std::string& path, std::vector<uint8_t>* block, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        *error = "not a BMP file";
        return false;
    }
    const uint64_t dataOffset = Get32(file, 10), headerSize = Get32(file, 14);
    const auto width = static_cast<int32_t>(Get32(file, 18)), height = static_cast<int32_t>(Get32(file, 22));
    const int bitCount = file[28] | file[29] << 8;
    const uint32_t compression = Get32(file, 30), used = Get32(file, 46);
    if ((bitCount != 1 && bitCount != 8 && bitCount != 24 && bitCount != 32) || compression != 0 || headerSize < 40 ||
        width <= 0 || width > 32767 || height == 0 || height < -32767 || height > 32767) {
        *error = "unsupported BMP layout (uncompressed 1, 8, 24 or 32 bits only)";
        return false;
    }
    const int rowsCount = height < 0 ? -height : height;
    const uint64_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    const uint64_t filePalette = bitCount <= 8 ? (used != 0 && used <= colours ? used : colours) : 0;
    const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) >> 5) << 2;
    const uint64_t rows = stride * rowsCount;
    if (14 + headerSize + 4 * filePalette > file.size() || dataOffset + rows > file.size()) {
        *error = "truncated BMP file";
        return false;
    }
    const uint8_t* palette = &file[14 + headerSize];
    const uint64_t outStride = ((static_cast<uint64_t>(width) * 24 + 31) >> 5) << 2;
    block->assign(40 + outStride * rowsCount, 0);
    uint8_t* header = block->data();
    const uint32_t fields[] = {40, static_cast<uint32_t>(width), static_cast<uint32_t>(rowsCount)};
    std::memcpy(header, fields, sizeof fields);
    const uint16_t planes = 1, bits24 = 24;
    std::memcpy(header + 12, &planes, 2);
    std::memcpy(header + 14, &bits24, 2);
    const auto sizeImage = static_cast<uint32_t>(outStride * rowsCount);
    std::memcpy(header + 20, &sizeImage, 4);
    for (int y = 0; y < rowsCount; ++y) {
        // Stored row y of the output is the picture's y-th row from the bottom.
        const uint8_t* in = &file[dataOffset + stride * (height < 0 ? rowsCount - 1 - y : y)];
        uint8_t* out = header + 40 + outStride * y;
        for (int x = 0; x < width; ++x, out += 3) {
            if (bitCount >= 24) {
                std::memcpy(out, in + x * (bitCount / 8), 3);
                continue;
            }
            const unsigned index = bitCount == 1 ? (in[x / 8] >> (7 - x % 8)) & 1 : in[x];
            if (index < filePalette) std::memcpy(out, palette + 4 * index, 3);
        }
    }
    return true;
}

}  // namespace ocrtool
