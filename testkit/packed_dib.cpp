/*
 * Converts between grey pages and BMP-style pixel blocks, and fetches barcode symbols from an
 * external program. PackedDib writes a 40-byte header, an optional palette and bottom-up rows into
 * one vector, with no file header in front. ReadBmpGrey goes the other way from a file on disk,
 * turning palette entries and colour pixels into grey through Luminance. ZintImage builds a shell
 * command, lets the program write a BMP into the caller's folder and hands that file to
 * ReadBmpGrey, whose exceptions it turns into an empty image.
 */
#include "testkit/packed_dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testkit {
namespace {

// The weights add up to 1000 and the 500 rounds to nearest, so a grey pixel keeps its level: 200,
// 200, 200 sums to 200500 and gives 200.
int Luminance(int red, int green, int blue) {
    return (299 * red + 587 * green + 114 * blue + 500) / 1000;
}

}  // namespace

std::vector<uint8_t> PackedDib(const GreyImage& image, int bitCount, int lightBit) {
    if (bitCount != 1 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        throw std::invalid_argument("PackedDib: unsupported depth");
    const uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    // Rows are padded to whole 32-bit words. Ten pixels at 24 bits are 240 bits; (240 + 31) >> 5
    // is 8 words, so 32 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(image.width) * bitCount + 31) >> 5) << 2;
    const uint64_t rows = stride * static_cast<uint64_t>(image.height);
    std::vector<uint8_t> block(40 + 4 * colours + rows, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&block[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&block[at], &v, 2); };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(image.width));
    put32(8, static_cast<uint32_t>(image.height));
    put16(12, 1);
    put16(14, static_cast<uint16_t>(bitCount));
    put32(20, static_cast<uint32_t>(rows));
    put32(24, 11811);  // 300 dots per inch
    put32(28, 11811);
    put32(32, colours);
    uint8_t* palette = &block[40];
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t v = bitCount == 8 ? static_cast<uint8_t>(i) : (static_cast<int>(i) == lightBit ? 255 : 0);
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = v;
    }
    uint8_t* bits = &block[40 + 4 * colours];
    for (int y = 0; y < image.height; ++y) {
        // The height in the header is positive, which means bottom-up rows, so page row 0 goes
        // last in the block.
        uint8_t* row = bits + stride * static_cast<uint64_t>(image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            const uint8_t v = image.at(x, y);
            if (bitCount == 1) {
                const int bit = v >= 128 ? lightBit : 1 - lightBit;
                // The leftmost pixel is the top bit of its byte. Only set bits are written,
                // because the block starts zeroed; padding bits stay 0.
                if (bit) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else if (bitCount == 8) {
                row[x] = v;
            } else {
                // Blue, green and red get the same level; at 32 bits the fourth byte stays 0.
                std::memset(row + x * (bitCount / 8), v, 3);
            }
        }
    }
    return block;
}

GreyImage ReadBmpGrey(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto need = [&](uint64_t end) {
        if (end > data.size()) throw std::runtime_error("short BMP file " + file.string());
    };
    auto get32 = [&](size_t at) {
        need(at + 4);
        int32_t v;
        std::memcpy(&v, &data[at], 4);
        return v;
    };
    auto get16 = [&](size_t at) {
        need(at + 2);
        return data[at] | data[at + 1] << 8;
    };
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') throw std::runtime_error("not a BMP file");
    const int64_t offset = get32(10), headerSize = get32(14), width = get32(18), signedHeight = get32(22);
    const int bits = get16(28);
    const int64_t used = get32(46);
    // Worked out in 64 bits, so even the lowest 32-bit height can be negated; the limit below then
    // rejects it.
    const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    if (get32(30) != 0 || width <= 0 || height <= 0 || width > 1 << 15 || height > 1 << 15 ||
        (bits != 1 && bits != 8 && bits != 24 && bits != 32))
        throw std::runtime_error("unsupported BMP file " + file.string());
    // A stored count of 0 means a full palette. A count out of range is treated the same way, so 8
    // bits give 256 entries.
    const int64_t colours = bits <= 8 ? (used > 0 && used <= (1 << bits) ? used : 1 << bits) : 0;
    std::vector<uint8_t> level(static_cast<size_t>(colours));
    for (int64_t i = 0; i < colours; ++i) {
        // The palette follows the 14-byte file header and the info header, whose size comes from
        // the file. Entries are four bytes apart, in the order blue, green, red.
        const uint64_t at = 14 + headerSize + 4 * i;
        need(at + 3);
        level[i] = static_cast<uint8_t>(Luminance(data[at + 2], data[at + 1], data[at]));
    }
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) >> 5) << 2;
    need(offset + stride * height);
    GreyImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<size_t>(width * height));
    for (int64_t y = 0; y < height; ++y) {
        // A negative height marks a file whose rows run from the top down.
        const uint8_t* row = &data[offset + stride * (signedHeight < 0 ? y : height - 1 - y)];
        for (int64_t x = 0; x < width; ++x) {
            uint8_t v;
            if (bits == 1) {
                const int index = (row[x / 8] >> (7 - x % 8)) & 1;
                // With a shortened palette a pixel may point past its end; such a pixel becomes
                // black.
                v = index < colours ? level[index] : 0;
            } else if (bits == 8) {
                v = row[x] < colours ? level[row[x]] : 0;
            } else {
                const uint8_t* p = row + x * (bits / 8);
                v = static_cast<uint8_t>(Luminance(p[2], p[1], p[0]));
            }
            image.pixels[static_cast<size_t>(y * width + x)] = v;
        }
    }
    return image;
}

bool HaveZint() {
    // The shell returns a non-zero status when it cannot find the program, so a missing zint gives
    // false too.
    return std::system("zint --version >/dev/null 2>&1") == 0;
}

GreyImage ZintImage(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    // Counts calls within the process, so a later symbol does not overwrite an earlier one in the
    // same folder.
    static int serial = 0;
    const auto file = folder / ("zint-" + std::to_string(serial++) + ".bmp");
    // Arguments are quoted for the shell; a quote inside one is closed,
    // escaped and reopened.
    auto quote = [](const std::string& s) {
        std::string out = "'";
        for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string command = "zint --filetype=BMP -o " + quote(file.string());
    for (const auto& a : arguments) command += " " + quote(a);
    command += " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    try {
        return ReadBmpGrey(file);
    } catch (const std::exception&) {
        return {};
    }
}

GreyImage Rotate180(const GreyImage& image) {
    GreyImage out = image;
    // Pixels are stored row by row, so reversing them flips both axes: at 3 by 2, index 0 (0, 0)
    // moves to index 5 (2, 1).
    std::reverse(out.pixels.begin(), out.pixels.end());
    return out;
}

}  // namespace testkit
