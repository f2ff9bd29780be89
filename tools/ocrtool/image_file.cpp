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
#include "base/large_block.h"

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

// The low-level reader's state, released on every path.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

void PngFailed(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = std::string("damaged PNG file: ") + message;
    png_longjmp(png, 1);
}

void PngWarned(png_structp, png_const_charp) {}

// Sets the reader up for rows of 8-bit samples (grey or red, green, blue,
// each with alpha when the file has transparency); the channels of a row.
int SetUpGreyRows(png_structp png, png_infop info) {
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    return png_get_channels(png, info);
}

// Grey levels of a row of `channels` samples a pixel (colour in the order
// blue, green, red, or red first with `redFirst`), transparent parts put on
// white.
template <int channels, bool redFirst>
void GreyRowOf(const uint8_t* in, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x, in += channels) {
        int grey = in[0];
        if constexpr (channels >= 3) {
            grey = redFirst ? engine::GreyOfBgr(in[2], in[1], in[0]) : engine::GreyOfBgr(in[0], in[1], in[2]);
        }
        if constexpr (channels == 2 || channels == 4) {
            const int alpha = in[channels - 1];
            grey = (grey * alpha + 255 * (255 - alpha) + 127) / 255;
        }
        out[x] = static_cast<uint8_t>(grey);
    }
}

void GreyRow(const uint8_t* in, int width, int channels, bool redFirst, uint8_t* out) {
    switch (channels) {
        case 1: return GreyRowOf<1, false>(in, width, out);
        case 2: return GreyRowOf<2, false>(in, width, out);
        case 3: return redFirst ? GreyRowOf<3, true>(in, width, out) : GreyRowOf<3, false>(in, width, out);
        case 4: return redFirst ? GreyRowOf<4, true>(in, width, out) : GreyRowOf<4, false>(in, width, out);
        default: return;
    }
}

// A non-interlaced PNG file read into the 8-bit block a row at a time, from
// the top down, as far as it has been asked for.
struct PngRows {
    std::unique_ptr<std::FILE, CloseFile> file;
    PngReader reader;
    std::vector<uint8_t> row;
    std::string error;
    int channels = 0, width = 0, height = 0;
    int done = 0;  // rows decoded
    bool failed = false;

    bool Create() {
        reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, PngFailed, PngWarned);
        if (reader.png != nullptr) reader.info = png_create_info_struct(reader.png);
        if (reader.info != nullptr) return true;
        error = "out of memory";
        return false;
    }
};

// Reads the header and sets the block up, its rows not yet written. Locals
// with destructors stay out of this function and the next: libpng's errors
// jump back into them.
bool StartPngRows(PngRows* rows, engine::PictureBlock* block) {
    png_structp png = rows->reader.png;
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, rows->file.get());
    png_set_user_limits(png, kLargestSide, kLargestSide);
#ifdef PNG_IGNORE_ADLER32
    // Each chunk's CRC already covers the compressed image data; the zlib
    // stream's own check word over the inflated bytes was a tenth of the
    // inflating.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    rows->channels = SetUpGreyRows(png, rows->reader.info);
    const png_uint_32 width = png_get_image_width(png, rows->reader.info);
    const png_uint_32 height = png_get_image_height(png, rows->reader.info);
    if (static_cast<uint64_t>(width) * height > kLargestArea) {
        rows->error = "the picture is too large";
        return false;
    }
    rows->width = static_cast<int>(width), rows->height = static_cast<int>(height);
    rows->row.resize(png_get_rowbytes(png, rows->reader.info));
    // A picture is a megabyte or more, each 4 KB of it a fault when first
    // written: it comes from the heap ocrtool advises huge pages
    // (PrepareWorkHeap), and its own allocator advises a larger one.
    block->resize(engine::kBitmapHeaderSize + engine::BitmapStride(rows->width, 8) * rows->height);
    engine::BitmapWriteHeader(engine::BitmapHeaderInBlock(block->data()), rows->width, rows->height, 8, 0, 0, 0);
    return true;
}

// Decodes the rows after those done, down to lastRow (from the top).
bool DecodePngRows(PngRows* rows, engine::PictureBlock* block, int lastRow) {
    png_structp png = rows->reader.png;
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    const uint64_t stride = engine::BitmapStride(rows->width, 8);
    uint8_t* bottomUp = block->data() + engine::kBitmapHeaderSize;
    for (; rows->done <= lastRow && rows->done < rows->height; ++rows->done) {
        png_read_row(png, rows->row.data(), nullptr);
        GreyRow(rows->row.data(), rows->width, rows->channels, true,
                bottomUp + stride * (rows->height - 1 - rows->done));
    }
    return true;
}

bool ReadPngGrey(std::unique_ptr<std::FILE, CloseFile> file, engine::PictureBlock* block, std::string* error) {
    PngRows rows;
    rows.file = std::move(file);
    const bool read = rows.Create() && StartPngRows(&rows, block) && DecodePngRows(&rows, block, rows.height - 1);
    if (!read) *error = rows.error;
    return read;
}

// The 8-bit grey block of a 24-bit packed one.
void GreyOfPacked24(const std::vector<uint8_t>& colour, engine::PictureBlock* block) {
    const engine::tagBITMAPINFOHEADER* header = engine::BitmapHeaderInBlock(colour.data());
    const int w = header->biWidth, h = header->biHeight;
    const uint64_t inStride = engine::BitmapStride(w, 24), outStride = engine::BitmapStride(w, 8);
    block->assign(engine::kBitmapHeaderSize + outStride * h, 0);
    engine::BitmapWriteHeader(engine::BitmapHeaderInBlock(block->data()), w, h, 8, header->biXPelsPerMeter,
                              header->biYPelsPerMeter, 0);
    for (int y = 0; y < h; ++y) {
        GreyRow(colour.data() + engine::kBitmapHeaderSize + inStride * y, w, 3, false,
                block->data() + engine::kBitmapHeaderSize + outStride * y);
    }
}

bool IsInterlacedPng(std::FILE* file) {
    // The IHDR chunk follows the signature; its last byte is the interlace
    // method.
    png_byte head[29] = {};
    const bool read = std::fread(head, 1, sizeof head, file) == sizeof head;
    std::rewind(file);
    return !read || head[28] != 0;
}

}  // namespace

bool LoadGreyImage8(const std::string& path, engine::PictureBlock* block, std::string* error) {
    {
        std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
        if (file != nullptr && HasPngSignature(file.get()) && !IsInterlacedPng(file.get()))
            return ReadPngGrey(std::move(file), block, error);
    }
    std::vector<uint8_t> colour;
    if (!LoadPackedImage24(path, &colour, error)) return false;
    GreyOfPacked24(colour, block);
    return true;
}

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

struct GreyPictureRows::Png : PngRows {};

GreyPictureRows::GreyPictureRows() = default;
GreyPictureRows::~GreyPictureRows() = default;

bool GreyPictureRows::Open(const std::string& path, std::string* error) {
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr || !HasPngSignature(file.get()) || IsInterlacedPng(file.get())) {
        file.reset();
        return LoadGreyImage8(path, &block_, error);
    }
    png_ = std::make_unique<Png>();
    png_->file = std::move(file);
    if (!png_->Create() || !StartPngRows(png_.get(), &block_)) {
        *error = png_->error;
        png_.reset();
        return false;
    }
    return true;
}

bool GreyPictureRows::RowsReady(int lastRow) {
    if (png_ == nullptr) return true;
    if (png_->failed) return false;
    if (lastRow < png_->done) return true;
    if (DecodePngRows(png_.get(), &block_, lastRow)) return true;
    png_->failed = true;
    error_ = png_->error;
    return false;
}

int GreyPictureRows::width() const {
    return engine::BitmapHeaderInBlock(block_.data())->biWidth;
}

int GreyPictureRows::height() const {
    return engine::BitmapHeaderInBlock(block_.data())->biHeight;
}

}  // namespace ocrtool
