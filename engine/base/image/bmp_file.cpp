#include "base/image/bmp_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The reader behind both entries, over the `fileSize` bytes of a source.
int16_t ReadBmp(ByteSource read, void* source, uint64_t fileSize, BITMAPPTR* record) {
    uint8_t head[kFileHeaderSize + kBitmapHeaderSize];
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
    if (info.biSize < kBitmapHeaderSize || info.biCompression != 0 || !ReadableBitCount(bitCount) ||
        !FitsBoxCoordinates(width, static_cast<int32_t>(rows > kMaxBoxCoordinate ? 0 : rows))) {
        return kBmpUnsupported;
    }
    if (CheckPictureSize(width, rows) == kStatusPictureTooLarge) return kBmpTooLarge;
    const uint32_t colours = BitmapColours(bitCount);
    if (info.biClrUsed > colours && colours != 0) return kBmpUnsupported;
    const uint64_t filePaletteEntries = colours == 0 ? 0 : (info.biClrUsed != 0 ? info.biClrUsed : colours);
    const uint64_t paletteAt = kFileHeaderSize + static_cast<uint64_t>(info.biSize);
    const uint64_t stride = BitmapStride(width, bitCount);
    const uint64_t rowBytes = stride * static_cast<uint64_t>(rows);
    if (paletteAt + 4 * filePaletteEntries > fileSize) return kBmpShortPalette;
    if (dataOffset < paletteAt + 4 * filePaletteEntries) return kBmpUnsupported;
    if (dataOffset + rowBytes > fileSize) return kBmpShortRows;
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
    header->biSizeImage = static_cast<uint32_t>(rowBytes);
    tagRGBQUAD* palette = laidOut.palette;
    if (filePaletteEntries != 0 && !read(source, paletteAt, palette, 4 * filePaletteEntries)) {
        return fail(kBmpShortPalette);
    }
    uint8_t* bits = laidOut.bits;
    if (height > 0) {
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
