#pragma once

// Helpers of the page-image tests: colours of an engine record as the
// netpbm tools see them, BMP files built byte by byte, and running netpbm.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/image_test_util.h"
#include "base/bitmap_record.h"

namespace page_image_test {

using image_test::HaveTool;
using image_test::Pnm;
using image_test::ReadPnm;
using image_test::Run;
using image_test::WritePnm;

// The red, green, blue colours of a record's pixels, rows top-down.
inline Pnm RgbOfRecord(const engine::BITMAPPTR& record) {
    const engine::tagBITMAPINFOHEADER& h = *record.header;
    Pnm image{h.biWidth, h.biHeight, 3, false, {}};
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
    const uint64_t stride = engine::BitmapStride(h.biWidth, h.biBitCount);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = record.bits + stride * (image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            uint8_t* out = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
            const int bits = h.biBitCount;
            if (bits <= 8) {
                const int index = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1);
                const engine::tagRGBQUAD q = record.palette[index];
                out[0] = q.rgbRed, out[1] = q.rgbGreen, out[2] = q.rgbBlue;
            } else if (bits == 16) {
                const int v = row[2 * x] | row[2 * x + 1] << 8;
                for (int c = 0; c < 3; ++c) {
                    const int five = (v >> (10 - 5 * c)) & 31;
                    out[c] = static_cast<uint8_t>(five * 255 / 31);
                }
            } else {
                const uint8_t* p = row + x * (bits / 8);
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
            }
        }
    }
    return image;
}

// A file read by bmptopnm, as 24-bit colour.
inline bool NetpbmReadBmp(const std::filesystem::path& bmp, Pnm* out) {
    const std::filesystem::path ppm = bmp.string() + ".ppm";
    if (Run("bmptopnm '" + bmp.string() + "' 2>/dev/null | ppmtoppm > '" + ppm.string() + "' 2>/dev/null") != 0) {
        return false;
    }
    *out = ReadPnm(ppm);
    return out->width > 0;
}

// A BMP file in bytes: 14-byte file header, an info header of headerSize
// bytes (fields beyond 40 zero), `palette` entries, `gap` spare bytes, then
// the rows (already padded, in file order).
struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;  // negative: rows top-down
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t clrUsed = 0;
    std::vector<engine::tagRGBQUAD> palette;
    uint32_t gap = 0;
    std::vector<uint8_t> rows;
};

inline void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline std::vector<uint8_t> EncodeBmpBytes(const BmpLayout& s) {
    const uint32_t dataOffset = 14 + s.headerSize + 4 * static_cast<uint32_t>(s.palette.size()) + s.gap;
    std::vector<uint8_t> d(dataOffset + s.rows.size(), 0);
    d[0] = 'B', d[1] = 'M';
    Put32(d, 2, static_cast<uint32_t>(d.size()));
    Put32(d, 10, dataOffset);
    Put32(d, 14, s.headerSize);
    Put32(d, 18, static_cast<uint32_t>(s.width));
    Put32(d, 22, static_cast<uint32_t>(s.height));
    d[26] = 1;
    d[28] = static_cast<uint8_t>(s.bitCount), d[29] = static_cast<uint8_t>(s.bitCount >> 8);
    Put32(d, 30, s.compression);
    Put32(d, 34, static_cast<uint32_t>(s.rows.size()));
    Put32(d, 38, 2835);
    Put32(d, 42, 2835);
    Put32(d, 46, s.clrUsed);
    if (!s.palette.empty()) std::memcpy(&d[14 + s.headerSize], s.palette.data(), 4 * s.palette.size());
    std::copy(s.rows.begin(), s.rows.end(), d.begin() + dataOffset);
    return d;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace page_image_test
