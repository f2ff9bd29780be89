#include "image_file.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/bitmap_record.h"
#include "base/engine_status.h"
#include "base/image/bmp_file.h"
#include "base/jpeg_io.h"

namespace ocrtool {
namespace {

bool IsJpegName(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "jpg" || extension == "jpeg";
}

const char* BmpError(int16_t status) {
    switch (status) {
        case engine::kBmpCannotOpen: return "cannot open the file";
        case engine::kBmpNotBmp: return "not a BMP file";
        case engine::kBmpNoMemory: return "out of memory";
        case engine::kBmpShortPalette: return "truncated BMP palette";
        case engine::kBmpShortRows: return "truncated BMP rows";
        case engine::kBmpTooLarge: return engine::StatusText(engine::kStatusPictureTooLarge);
        case engine::kBmpBeyondFile: return engine::StatusText(engine::kStatusPictureBeyondFile);
        default: return "unsupported BMP layout";
    }
}

// Blue, green, red of pixel x of a stored row.
void PixelColour(const engine::BITMAPPTR& record, const uint8_t* row, int x, uint8_t* out) {
    const int bits = record.header->biBitCount;
    if (bits <= 8) {
        const int index = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1);
        const engine::tagRGBQUAD q = record.palette[index];
        out[0] = q.rgbBlue, out[1] = q.rgbGreen, out[2] = q.rgbRed;
    } else if (bits == 16) {
        const int v = row[2 * x] | row[2 * x + 1] << 8;
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(((v >> (5 * c)) & 31) * 255 / 31);
    } else {
        std::memcpy(out, row + x * (bits / 8), 3);
    }
}

void ToPacked24(const engine::BITMAPPTR& record, std::vector<uint8_t>* block) {
    const int width = record.header->biWidth, height = record.header->biHeight;
    const uint64_t inStride = engine::BitmapStride(width, record.header->biBitCount);
    const uint64_t outStride = engine::BitmapStride(width, 24);
    block->assign(engine::kBitmapHeaderSize + outStride * height, 0);
    engine::tagBITMAPINFOHEADER* header = engine::BitmapHeaderInBlock(block->data());
    engine::BitmapWriteHeader(header, width, height, 24, record.header->biXPelsPerMeter, record.header->biYPelsPerMeter,
                              0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = record.bits + inStride * y;
        uint8_t* out = block->data() + engine::kBitmapHeaderSize + outStride * y;
        for (int x = 0; x < width; ++x) PixelColour(record, in, x, out + 3 * x);
    }
}

// PNG files are known by their signature, whatever their name.
bool HasPngSignature(std::FILE* file) {
    png_byte signature[8] = {};
    const bool png = std::fread(signature, 1, sizeof signature, file) == sizeof signature &&
                     png_sig_cmp(signature, 0, sizeof signature) == 0;
    std::rewind(file);
    return png;
}

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The largest picture read: 32,767 pixels a side (the engine's coordinates
// are 16-bit) and 64 million pixels in all.
constexpr png_uint_32 kLargestSide = 32767;
constexpr uint64_t kLargestArea = 64u * 1000 * 1000;

// Reads a PNG file of any colour type and depth into the 24-bit packed block:
// palettes expanded, 16-bit samples cut to 8, grey turned to colour and
// transparent parts put on white, as a screenshot looks on screen.
bool ReadPng(std::FILE* file, std::vector<uint8_t>* block, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_stdio(&image, file) == 0) {
        *error = std::string("damaged PNG file: ") + image.message;
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kLargestSide || image.height > kLargestSide ||
        static_cast<uint64_t>(image.width) * image.height > kLargestArea) {
        png_image_free(&image);
        *error = "the picture is too large";
        return false;
    }
    image.format = PNG_FORMAT_BGR;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    const uint64_t stride = engine::BitmapStride(w, 24);
    block->assign(engine::kBitmapHeaderSize + stride * h, 0);
    engine::BitmapWriteHeader(engine::BitmapHeaderInBlock(block->data()), w, h, 24, 0, 0, 0);
    const png_color white{255, 255, 255};
    // A negative row stride asks for the bottom row first in memory.
    uint8_t* rows = block->data() + engine::kBitmapHeaderSize;
    if (png_image_finish_read(&image, &white, rows, -static_cast<png_int_32>(stride), nullptr) == 0) {
        *error = std::string("damaged PNG file: ") + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace

bool LoadPackedImage24(const std::string& path, std::vector<uint8_t>* block, std::string* error) {
    {
        const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
        if (file != nullptr && HasPngSignature(file.get())) return ReadPng(file.get(), block, error);
    }
    if (IsJpegName(path)) {
        int status = engine::kStatusOk;
        engine::BITMAPPTR* jpeg = engine::JpegReadFile(path.c_str(), 1, false, &status);
        if (jpeg == nullptr) {
            *error = std::string("cannot read the JPEG file: ") + engine::StatusText(status);
            return false;
        }
        ToPacked24(*jpeg, block);
        engine::BitmapFree(jpeg);
        return true;
    }
    engine::BITMAPPTR record;
    const int16_t status = engine::ReadBmpFile(path.c_str(), &record);
    if (status != engine::kBmpReadOk) {
        *error = BmpError(status);
        return false;
    }
    ToPacked24(record, block);
    engine::BitmapRelease(&record);
    return true;
}

}  // namespace ocrtool
