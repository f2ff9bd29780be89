#include "base/image/bmp_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "base/engine_status.h"
#include "base/picture_limits.h"

namespace engine {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint16_t kBmpMagic = 0x4D42;  // "BM"

uint32_t Get32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool ReadAt(FILE* file, uint64_t offset, void* to, uint64_t bytes) {
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return fread(to, 1, bytes, file) == bytes;
}

struct FileCloser {
    FILE* file;
    ~FileCloser() {
        if (file != nullptr) fclose(file);
    }
};

bool ReadableBitCount(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

void DefaultPalette(tagRGBQUAD* palette, uint32_t colours) {
    for (uint32_t i = 0; i < colours; ++i) {
        const auto v = static_cast<uint8_t>(colours == 2 ? i * 255 : i * 255 / (colours - 1));
        palette[i] = {v, v, v, 0};
    }
}

}  // namespace

namespace {

// Reads the file's bytes [offset, offset + bytes) into `to`; false when they
// are not all there.
using ByteSource = bool (*)(void* source, uint64_t offset, void* to, uint64_t bytes);

bool ReadFromFile(void* source, uint64_t offset, void* to, uint64_t bytes) {
    return ReadAt(static_cast<FILE*>(source), offset, to, bytes);
}

struct MemoryBytes {
    const uint8_t* data;
    uint64_t size;
};

bool ReadFromMemory(void* source, uint64_t offset, void* to, uint64_t bytes) {
    const auto* memory = static_cast<const MemoryBytes*>(source);
    if (offset > memory->size || bytes > memory->size - offset) return false;
    if (bytes != 0) std::memcpy(to, memory->data + offset, bytes);
    return true;
}

// The compressions read: none, run lengths of 8-bit and 4-bit indexes, and
// bit fields (colour masks) of 16-bit and 32-bit pixels.
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
// The header of OS/2 2.x files: its compression 3 is a Huffman code, not bit
// fields.
constexpr uint32_t kOs2HeaderSize = 64;
// The red, green and blue masks follow the 40-byte header (after the header
// of that size, inside the longer ones).
constexpr uint32_t kMaskBytes = 12;

// How the stored pixels are made from the file's: as they are, or 16-bit
// 5-6-5 pixels turned into the block's 5-5-5.
enum class PixelForm { AsStored, Rgb565 };

// The bit-field masks the reader knows: 5-5-5 and 5-6-5 for 16 bits, the
// plain 8-8-8 byte order for 32 bits (the alpha mask, where a longer header
// has one, is ignored). False for any other masks.
bool KnownMasks(int bitCount, const uint8_t* masks, PixelForm* form) {
    const uint32_t red = Get32(masks), green = Get32(masks + 4), blue = Get32(masks + 8);
    if (bitCount == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F) {
        *form = PixelForm::AsStored;
        return true;
    }
    if (bitCount == 16 && red == 0xF800 && green == 0x07E0 && blue == 0x001F) {
        *form = PixelForm::Rgb565;
        return true;
    }
    if (bitCount == 32 && red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF) {
        *form = PixelForm::AsStored;
        return true;
    }
    return false;
}

void Rgb565To555(uint8_t* bits, uint64_t stride, int32_t width, int64_t rows) {
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* row = bits + stride * static_cast<uint64_t>(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
            const uint32_t out = (v >> 11) << 10 | ((v >> 6) & 0x1F) << 5 | (v & 0x1F);
            row[2 * x] = static_cast<uint8_t>(out);
            row[2 * x + 1] = static_cast<uint8_t>(out >> 8);
        }
    }
}

// Decodes run-length coded 8-bit (`nibbles` false) or 4-bit indexes into the
// zeroed bottom-up rows: runs of one index (4-bit: two alternating), absolute
// runs padded to 16 bits, end of line, end of picture and moves. Pixels past
// a row's end are dropped; pixels never coded stay index 0. False when the
// data ends before the end of the picture and before the last row.
bool DecodeRunLengths(const uint8_t* data, uint64_t size, bool nibbles, int32_t width, int64_t rows, uint64_t stride,
                      uint8_t* bits) {
    int64_t x = 0, y = 0;
    auto put = [&](uint32_t index) {
        if (x < width && y < rows) {
            uint8_t* row = bits + stride * static_cast<uint64_t>(y);
            if (nibbles) {
                row[x / 2] = static_cast<uint8_t>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
            } else {
                row[x] = static_cast<uint8_t>(index);
            }
        }
        ++x;
    };
    uint64_t at = 0;
    while (y < rows) {
        if (size - at < 2) return false;
        const uint32_t count = data[at], value = data[at + 1];
        at += 2;
        if (count != 0) {
            for (uint32_t i = 0; i < count && x < width; ++i)
                put(nibbles ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
        } else if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // move right and up
            if (size - at < 2) return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {  // `value` indexes stored as they are, padded to 16 bits
            const uint64_t bytes = nibbles ? (value + 1) / 2 : value;
            const uint64_t padded = bytes + (bytes & 1);
            if (size - at < padded) return false;
            for (uint32_t i = 0; i < value && x < width; ++i)
                put(nibbles ? (i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 0xF) : data[at + i]);
            at += padded;
        }
    }
    return true;
}

// The reader behind both entries, over the `fileSize` bytes of a source.
int16_t ReadBmp(ByteSource read, void* source, uint64_t fileSize, BITMAPPTR* record) {
    uint8_t head[kFileHeaderSize + kBitmapHeaderSize + kMaskBytes];
    if (!read(source, 0, head, kFileHeaderSize)) return kBmpNotBmp;
    if ((head[0] | head[1] << 8) != kBmpMagic) return kBmpNotBmp;
    if (!read(source, kFileHeaderSize, head + kFileHeaderSize, kBitmapHeaderSize)) return kBmpUnsupported;
    tagBITMAPINFOHEADER info;
    std::memcpy(&info, head + kFileHeaderSize, sizeof info);
    const uint64_t dataOffset = Get32(head + 10);

    const int bitCount = info.biBitCount;
    const int32_t width = info.biWidth;
    const int64_t height = info.biHeight;
    const int64_t rows = height < 0 ? -height : height;
    if (info.biSize < kBitmapHeaderSize || !ReadableBitCount(bitCount) ||
        !FitsBoxCoordinates(width, static_cast<int32_t>(rows > kMaxBoxCoordinate ? 0 : rows))) {
        return kBmpUnsupported;
    }
    // Run lengths only for 8-bit and 4-bit bottom-up files; bit fields only
    // for 16 and 32 bits with masks the reader knows.
    const uint32_t compression = info.biCompression;
    const bool runLengths = compression == kCompressionRle8 || compression == kCompressionRle4;
    PixelForm form = PixelForm::AsStored;
    uint64_t masksAfterHeader = 0;
    if (runLengths) {
        if (bitCount != (compression == kCompressionRle8 ? 8 : 4) || height < 0) return kBmpUnsupported;
    } else if (compression == kCompressionBitFields) {
        if ((bitCount != 16 && bitCount != 32) || info.biSize == kOs2HeaderSize) return kBmpUnsupported;
        if (info.biSize == kBitmapHeaderSize) masksAfterHeader = kMaskBytes;
        if (info.biSize > kBitmapHeaderSize && info.biSize < kBitmapHeaderSize + kMaskBytes) return kBmpUnsupported;
        if (!read(source, kFileHeaderSize + kBitmapHeaderSize, head + kFileHeaderSize + kBitmapHeaderSize,
                  kMaskBytes)) {
            return kBmpShortPalette;
        }
        if (!KnownMasks(bitCount, head + kFileHeaderSize + kBitmapHeaderSize, &form)) return kBmpUnsupported;
    } else if (compression != kCompressionNone) {
        return kBmpUnsupported;
    }
    if (CheckPictureSize(width, rows) == kStatusPictureTooLarge) return kBmpTooLarge;
    const uint32_t colours = BitmapColours(bitCount);
    if (info.biClrUsed > colours && colours != 0) return kBmpUnsupported;
    const uint64_t filePaletteEntries = colours == 0 ? 0 : (info.biClrUsed != 0 ? info.biClrUsed : colours);
    const uint64_t paletteAt = kFileHeaderSize + static_cast<uint64_t>(info.biSize) + masksAfterHeader;
    const uint64_t stride = BitmapStride(width, bitCount);
    const uint64_t rowBytes = stride * static_cast<uint64_t>(rows);
    if (paletteAt + 4 * filePaletteEntries > fileSize) return kBmpShortPalette;
    if (dataOffset < paletteAt + 4 * filePaletteEntries) return kBmpUnsupported;
    // Coded rows: any length up to the file's end, though not so short that
    // the picture would be out of all proportion to them.
    uint64_t codedBytes = 0;
    if (runLengths) {
        if (dataOffset >= fileSize) return kBmpShortRows;
        codedBytes = fileSize - dataOffset;
        if (CheckDeclaredPictureSize(width, rows, codedBytes) != kStatusOk) return kBmpBeyondFile;
    } else if (dataOffset + rowBytes > fileSize) {
        return kBmpShortRows;
    }
    const uint64_t blockSize = kBitmapHeaderSize + 4ull * colours + rowBytes;

    auto* block = static_cast<uint8_t*>(std::calloc(1, blockSize));
    if (block == nullptr) return kBmpNoMemory;
    auto fail = [&](int16_t status) {
        std::free(block);
        return status;
    };
    const BITMAPPTR laidOut = BitmapRecordInBlock(block, colours);
    tagBITMAPINFOHEADER* header = laidOut.header;
    *header = info;
    header->biSize = kBitmapHeaderSize;
    header->biHeight = static_cast<int32_t>(rows);
    header->biCompression = kCompressionNone;
    header->biSizeImage = static_cast<uint32_t>(rowBytes);
    tagRGBQUAD* palette = laidOut.palette;
    if (filePaletteEntries != 0 && !read(source, paletteAt, palette, 4 * filePaletteEntries)) {
        return fail(kBmpShortPalette);
    }
    uint8_t* bits = laidOut.bits;
    if (runLengths) {
        std::unique_ptr<uint8_t[]> coded(new (std::nothrow) uint8_t[codedBytes]);
        if (coded == nullptr) return fail(kBmpNoMemory);
        if (!read(source, dataOffset, coded.get(), codedBytes) ||
            !DecodeRunLengths(coded.get(), codedBytes, compression == kCompressionRle4, width, rows, stride, bits)) {
            return fail(kBmpShortRows);
        }
    } else if (height > 0) {
        if (!read(source, dataOffset, bits, rowBytes)) return fail(kBmpShortRows);
    } else {
        // The file's last row is the bottom of the picture: it becomes the
        // first stored row.
        for (int64_t k = 0; k < rows; ++k) {
            uint8_t* to = bits + stride * static_cast<uint64_t>(rows - 1 - k);
            if (!read(source, dataOffset + static_cast<uint64_t>(k) * stride, to, stride)) {
                return fail(kBmpShortRows);
            }
        }
    }
    if (form == PixelForm::Rgb565) Rgb565To555(bits, stride, width, rows);
    record->header = header;
    record->palette = colours != 0 ? palette : nullptr;
    record->bits = bits;
    return kBmpReadOk;
}

}  // namespace

int16_t ReadBmpFile(const char* path, BITMAPPTR* record) {
    if (record == nullptr) return kBmpCannotOpen;
    *record = BITMAPPTR{};
    if (path == nullptr) return kBmpCannotOpen;
    FileCloser closer{fopen(path, "rb")};
    FILE* file = closer.file;
    if (file == nullptr) return kBmpCannotOpen;
    if (fseeko(file, 0, SEEK_END) != 0) return kBmpCannotOpen;
    const off_t end = ftello(file);
    if (end < 0) return kBmpCannotOpen;
    return ReadBmp(ReadFromFile, file, static_cast<uint64_t>(end), record);
}

int16_t ReadBmpBytes(const uint8_t* data, size_t size, BITMAPPTR* record) {
    if (record == nullptr) return kBmpCannotOpen;
    *record = BITMAPPTR{};
    if (data == nullptr) return kBmpNotBmp;
    MemoryBytes memory{data, size};
    return ReadBmp(ReadFromMemory, &memory, size, record);
}

void BitmapRelease(BITMAPPTR* record) {
    if (record == nullptr) return;
    if (record->header != nullptr) std::free(record->header);
    *record = BITMAPPTR{};
}

int16_t WriteBmpFile(const char* path, BITMAPPTR image) {
    if (image.bits == nullptr || image.header == nullptr) return kBmpWriteNoPixels;
    tagBITMAPINFOHEADER info = *image.header;
    const int bitCount = info.biBitCount;
    const int64_t height = info.biHeight;
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    const uint64_t stride = BitmapStride(info.biWidth, bitCount);
    const uint32_t colours = BitmapColours(bitCount);
    const uint64_t rowBytes = stride * rows;
    const uint64_t dataOffset = kFileHeaderSize + kBitmapHeaderSize + 4ull * colours;
    if (stride == 0 || rows == 0 || dataOffset + rowBytes > UINT32_MAX) return kBmpWriteNoPixels;
    info.biSize = kBitmapHeaderSize;
    info.biSizeImage = static_cast<uint32_t>(rowBytes);
    if (info.biClrUsed > colours) info.biClrUsed = colours;

    uint8_t head[kFileHeaderSize] = {};
    Put16(head, kBmpMagic);
    Put32(head + 2, static_cast<uint32_t>(dataOffset + rowBytes));
    Put32(head + 10, static_cast<uint32_t>(dataOffset));
    tagRGBQUAD palette[256];
    if (colours != 0) {
        if (image.palette != nullptr) {
            std::memcpy(palette, image.palette, 4ull * colours);
        } else {
            DefaultPalette(palette, colours);
        }
    }
    FILE* file = fopen(path, "wb");
    if (file == nullptr) return kBmpCannotCreate;
    bool written =
        fwrite(head, 1, sizeof head, file) == sizeof head && fwrite(&info, 1, sizeof info, file) == sizeof info;
    if (colours != 0) written = written && fwrite(palette, 4, colours, file) == colours;
    written = written && fwrite(image.bits, 1, rowBytes, file) == rowBytes;
    if (fclose(file) != 0) written = false;
    return written ? kBmpReadOk : kBmpCannotCreate;
}

int16_t WriteBmpFileEx(const char* path, BITMAPPTR image) {
    return WriteBmpFile(path, image);
}

}  // namespace engine
