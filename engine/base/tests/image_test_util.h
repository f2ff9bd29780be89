/*
 * Supplies the image tests with repeatable pictures and moves them between three forms: Pnm in
 * memory, PNM files for the command-line tools, and engine records. A typical test calls MakePnm,
 * writes the picture with WritePnm, runs a tool, and compares ReadPnm of its output with
 * PnmFromRecord of the engine's result. The flip between top-down pictures and bottom-up records,
 * the colour order and the bit polarity are handled in RecordFromPnm and undone in PnmFromRecord,
 * so these two must change together. Records made here are released with FreeBlock.
 */
#pragma once

// Helpers of the image tests: records made from pixel functions, PNM files
// for the reference tools (djpeg, cjpeg, pamflip), and running those tools.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/bitmap_record.h"

namespace image_test {

// A picture as the reference tools see it: rows top-down, `channels` bytes a
// pixel (1 grey, 3 red-green-blue), or for bit images one byte a pixel with
// 1 = black.
struct Pnm {
    int width = 0, height = 0, channels = 0;
    bool bitImage = false;
    std::vector<uint8_t> pixels;
    // The samples of a pixel lie side by side: in a 13-wide colour picture, pixel (2, 1) channel 1
    // is at (13 + 2) * 3 + 1 = 46. Coordinates are not checked. The cast makes the product size_t
    // before it can overflow an int.
    uint8_t at(int x, int y, int c = 0) const { return pixels[(static_cast<size_t>(y) * width + x) * channels + c]; }
};

// Asks the shell whether it can find the command and discards the printed path, so just the exit
// status matters.
inline bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns the raw result of std::system, which on POSIX is a wait status and not the plain exit
// code. Compare it with 0 for success and nothing else.
inline int Run(const std::string& command) {
    return std::system(command.c_str());
}

// A file that can't be opened yields an empty string instead of an error; ReadPnm then throws when
// it tries to parse the width.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WritePnm(const std::filesystem::path& path, const Pnm& image) {
    std::ofstream out(path, std::ios::binary);
    if (image.bitImage) {
        out << "P4\n" << image.width << " " << image.height << "\n";
        // P4 rows start on a byte boundary, so 13 pixels take (13 + 7) / 8 = 2 bytes. The row
        // buffer starts at zero, which leaves the padding bits 0.
        const int rowBytes = (image.width + 7) / 8;
        for (int y = 0; y < image.height; ++y) {
            std::vector<uint8_t> row(rowBytes, 0);
            for (int x = 0; x < image.width; ++x) {
                // The leftmost pixel is the highest bit: x = 3 sets 0x80 >> 3 = 0x10.
                if (image.at(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            out.write(reinterpret_cast<const char*>(row.data()), rowBytes);
        }
        // Bit images have no maximum-value line, so they must not reach the common header below.
        return;
    }
    out << (image.channels == 1 ? "P5\n" : "P6\n") << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
}

// Reads binary P4, P5 or P6 files as the tools write them.
inline Pnm ReadPnm(const std::filesystem::path& path) {
    const std::string data = ReadFile(path);
    Pnm image;
    size_t pos = 0;
    // Returns the next header word and leaves pos on the whitespace behind it. A comment is
    // skipped up to its newline, which the next round skips as whitespace.
    auto token = [&]() {
        while (pos < data.size()) {
            if (data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n') ++pos;
            } else if (isspace(static_cast<unsigned char>(data[pos]))) {
                // The cast to unsigned char before isspace is required because a negative char
                // would be undefined behaviour.
                ++pos;
            } else {
                break;
            }
        }
        const size_t start = pos;
        while (pos < data.size() && !isspace(static_cast<unsigned char>(data[pos]))) ++pos;
        return data.substr(start, pos - start);
    };
    const std::string magic = token();
    image.width = std::stoi(token());
    image.height = std::stoi(token());
    image.bitImage = magic == "P4";
    image.channels = magic == "P6" ? 3 : 1;
    // P4 has no such field; reading one would swallow pixel data.
    if (!image.bitImage) token();  // maxval
    // Exactly one byte is skipped, since the first pixel bytes may themselves have the value of a
    // space or newline.
    ++pos;                         // the single whitespace before the data
    const size_t count = static_cast<size_t>(image.width) * image.height * image.channels;
    image.pixels.resize(count);
    if (image.bitImage) {
        const int rowBytes = (image.width + 7) / 8;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // at() makes a truncated file throw instead of reading past the end.
                const auto byte = static_cast<uint8_t>(data.at(pos + static_cast<size_t>(y) * rowBytes + x / 8));
                image.pixels[static_cast<size_t>(y) * image.width + x] = (byte >> (7 - x % 8)) & 1;
            }
        }
    } else {
        for (size_t i = 0; i < count; ++i) image.pixels[i] = static_cast<uint8_t>(data.at(pos + i));
    }
    return image;
}

// A test picture with a little of everything: gradients, edges, noise.
inline uint8_t Pattern(int x, int y, int c) {
    // Depends on the coordinates alone, so each run sees the same picture. For (1, 2, 0), v is 7 +
    // 26 = 33 and the block sum 0 + 0 is even, which gives 255 - 33 = 222. Blocks of 5 x 3 pixels
    // alternate between v and its inverse; the mask keeps the low byte when the unsigned value
    // exceeds 255 or wraps.
    const unsigned v = static_cast<unsigned>(x * 7 + y * 13 + c * 61) ^ static_cast<unsigned>((x * y) >> 3);
    return static_cast<uint8_t>(((x / 5 + y / 3) % 2 ? v : 255 - v) & 0xFF);
}

inline Pnm MakePnm(int width, int height, int channels, bool bitImage = false) {
    Pnm image{width, height, channels, bitImage, {}};
    image.pixels.resize(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const uint8_t v = Pattern(x, y, c);
                // Bit pictures use 140 as threshold, so the 222 above becomes 1, black.
                image.pixels[(static_cast<size_t>(y) * width + x) * channels + c] = bitImage ? (v > 140) : v;
            }
        }
    }
    return image;
}

// The engine record of a PNM picture: 1-bit (engine palette, bit 0 black),
// 8-bit grey ramp or 24-bit blue-green-red, bottom-up, made with malloc.
inline engine::BITMAPPTR RecordFromPnm(const Pnm& image, int bitCount) {
    engine::BITMAPPTR record;
    engine::BitmapCreateEx(&record, image.width, image.height, bitCount, 2835, 2835, 1);
    const uint64_t stride = engine::BitmapStride(image.width, bitCount);
    for (int y = 0; y < image.height; ++y) {
        // The top picture row goes to the last stored row.
        uint8_t* row = record.bits + stride * (image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            if (bitCount == 1) {
                const bool black = image.bitImage ? image.at(x, y) != 0 : image.at(x, y) < 128;
                // Bits are cleared for black and not touched for white, so this counts on a new
                // 1-bit record starting with its bits set.
                if (black) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
            } else if (bitCount == 8) {
                row[x] = image.at(x, y);
            } else {
                const int bytes = bitCount / 8;
                // Index 2 - c turns red-green-blue into blue-green-red; a grey picture repeats its
                // one sample. At 32 bits the fourth byte is not written here.
                for (int c = 0; c < 3; ++c) row[x * bytes + c] = image.at(x, y, image.channels == 3 ? 2 - c : 0);
            }
        }
    }
    return record;
}

// The picture of an engine record, as RecordFromPnm lays it out.
inline Pnm PnmFromRecord(const engine::BITMAPPTR& record) {
    const engine::tagBITMAPINFOHEADER& h = *record.header;
    Pnm image;
    image.width = h.biWidth;
    image.height = h.biHeight;
    image.bitImage = h.biBitCount == 1;
    image.channels = h.biBitCount >= 24 ? 3 : 1;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * image.channels);
    const uint64_t stride = engine::BitmapStride(h.biWidth, h.biBitCount);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = record.bits + stride * (image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            uint8_t* out = &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
            if (h.biBitCount == 1) {
                // A 0 bit is black in the record and 1 is black in the picture, hence the
                // comparison with 0.
                out[0] = ((row[x / 8] >> (7 - x % 8)) & 1) == 0;
            } else if (h.biBitCount == 8) {
                out[0] = row[x];
            } else {
                const int bytes = h.biBitCount / 8;
                // The fourth byte of a 32-bit pixel is dropped, so a test that cares about it must
                // look at the record itself.
                for (int c = 0; c < 3; ++c) out[c] = row[x * bytes + 2 - c];
            }
        }
    }
    return image;
}

// Frees a record's block made with malloc, keeping the record.
inline void FreeBlock(engine::BITMAPPTR& record) {
    // Header, palette and bits share one block that starts at the header, so a single free is
    // enough. Clearing the record removes the stale pointers and makes a second call harmless, as
    // free accepts null.
    std::free(record.header);
    record = {};
}

}  // namespace image_test
