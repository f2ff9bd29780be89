/*
 * Keeps a packed bitmap (header, palette, pixel rows) in one heap block and converts it between
 * depths. The block comes from a copy of the caller's image or from Create, and Attach then
 * derives the pointers into it. ToGray8 fills an existing 8-bit bitmap from a colour one;
 * BinarizeTextLine picks a threshold and hands a light/dark map to SetMonoFromLight, which turns
 * the same block into a 1-bit image. The exports hand out separate copies, so later changes to the
 * bitmap do not reach them.
 */
#include "barcode/bitmap_adapter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine::barcode {
namespace {

// Bytes before the palette; every palette and pixel offset here builds on it.
constexpr uint32_t kHeaderSize = 40;

// The block comes from calloc, so its owner must release it with free; null means no memory.
uint8_t* CopyBlock(const uint8_t* source, size_t size) {
    auto* block = static_cast<uint8_t*>(std::calloc(size, 1));
    if (block != nullptr) std::memcpy(block, source, size);
    return block;
}

// All three pointers lie in the one block, and header is its start.
void PointRecord(BITMAPPTR* out, uint8_t* block, uint32_t paletteEntries) {
    out->header = reinterpret_cast<tagBITMAPINFOHEADER*>(block);
    out->palette = reinterpret_cast<tagRGBQUAD*>(block + kHeaderSize);
    out->bits = block + kHeaderSize + 4u * paletteEntries;
}

// The weights add up to 1000 and the 500 rounds to nearest, so white gives 255500 / 1000 = 255.
int Brightness(const tagRGBQUAD& c) {
    return (299 * c.rgbRed + 587 * c.rgbGreen + 114 * c.rgbBlue + 500) / 1000;
}

}  // namespace

BarcodeBitmap::BarcodeBitmap(const tagBITMAPINFOHEADER* packed) {
    // The rows copied are those the width, height and depth need: a larger
    // image-size field is not trusted to describe the caller's block.
    const uint32_t entries = PaletteEntries(packed->biBitCount);
    const uint64_t rows = RowStride(packed->biWidth, packed->biBitCount) * static_cast<uint64_t>(packed->biHeight);
    // The height test must come first: a negative height cast to 64 bits unsigned makes rows
    // meaningless.
    if (packed->biHeight <= 0 || rows == 0 || rows > packed->biSizeImage) return;
    m_block = CopyBlock(reinterpret_cast<const uint8_t*>(packed), kHeaderSize + 4u * entries + rows);
    if (m_block == nullptr) return;
    Attach();
    // The exports copy biSizeImage bytes, so it must not exceed the rows held here.
    m_header->biSizeImage = static_cast<uint32_t>(rows);
}

BarcodeBitmap::~BarcodeBitmap() {
    std::free(m_block);
}

// Reads the depth from the block's own header, so the pixel pointer is right only once biBitCount
// is filled in.
void BarcodeBitmap::Attach() {
    m_header = reinterpret_cast<tagBITMAPINFOHEADER*>(m_block);
    m_palette = reinterpret_cast<tagRGBQUAD*>(m_block + kHeaderSize);
    m_bits = m_block + kHeaderSize + 4u * PaletteEntries(m_header->biBitCount);
}

bool BarcodeBitmap::Create(int width, int height, int bitCount) {
    const uint64_t stride = RowStride(width, bitCount);
    if (stride == 0 || height <= 0) return false;
    const uint64_t rows = stride * static_cast<uint64_t>(height);
    // The row size has to fit the header's 32-bit biSizeImage.
    if (rows > UINT32_MAX) return false;
    const uint32_t entries = PaletteEntries(bitCount);
    auto* block = static_cast<uint8_t*>(std::calloc(kHeaderSize + 4u * entries + rows, 1));
    if (block == nullptr) return false;
    // The old block goes only after the new one exists, so a failed Create leaves the bitmap
    // unchanged.
    std::free(m_block);
    m_block = block;
    Attach();
    m_header->biSize = kHeaderSize;
    m_header->biWidth = width;
    m_header->biHeight = height;
    m_header->biPlanes = 1;
    m_header->biBitCount = static_cast<uint16_t>(bitCount);
    m_header->biSizeImage = static_cast<uint32_t>(rows);
    m_header->biXPelsPerMeter = m_header->biYPelsPerMeter = 400 * 254;
    m_header->biClrUsed = entries;
    // Attach ran while the header was still zero, so the pixel pointer is set again for the real
    // depth.
    m_bits = m_block + kHeaderSize + 4u * entries;
    // Entry 0 is already black from calloc, so a set bit means white.
    if (bitCount == 1) m_palette[1] = tagRGBQUAD{255, 255, 255, 0};
    if (bitCount == 8) {
        // With this ramp a pixel's value is its own grey level, which ToGray8 relies on when it
        // stores brightness as an index.
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            m_palette[i] = tagRGBQUAD{v, v, v, 0};
        }
    }
    return true;
}

// The target must already be an 8-bit bitmap of the same size; nothing is allocated here.
// Three-byte pixels are read blue first, others red first.
bool BarcodeBitmap::ToGray8(BarcodeBitmap& target) const {
    if (!HasBlock() || !target.HasBlock() || !IsColor() || target.GetBitCount() != 8 ||
        target.GetWidth() != GetWidth() || target.GetHeight() != GetHeight())
        return false;
    const int bytes = GetBitCount() / 8;
    const uint64_t stride = GetStride(), targetStride = target.GetStride();
    for (int y = 0; y < GetHeight(); ++y) {
        const uint8_t* s = m_bits + stride * y;
        uint8_t* d = target.m_bits + targetStride * y;
        for (int x = 0; x < GetWidth(); ++x, s += bytes) {
            const int r = bytes == 3 ? s[2] : s[0];
            const int b = bytes == 3 ? s[0] : s[2];
            d[x] = static_cast<uint8_t>(0.299 * r + 0.587 * s[1] + 0.114 * b + 0.5);
        }
    }
    return true;
}

bool BarcodeBitmap::ExportBitmap(BITMAPPTR* out) const {
    if (!HasBlock() || out == nullptr) return false;
    const uint32_t entries = PaletteEntries(GetBitCount());
    uint8_t* block = CopyBlock(m_block, kHeaderSize + 4u * entries + m_header->biSizeImage);
    if (block == nullptr) return false;
    PointRecord(out, block, entries);
    return true;
}

// Copies only a bitmap that is already 1-bit, and only with convert 0. The 8 bytes are the two
// palette entries.
bool BarcodeBitmap::ExportMonoBitmap(BITMAPPTR* out, int convert) const {
    if (!HasBlock() || out == nullptr || convert != 0 || !IsMono()) return false;
    uint8_t* block = CopyBlock(m_block, kHeaderSize + 8u + m_header->biSizeImage);
    if (block == nullptr) return false;
    PointRecord(out, block, 2);
    return true;
}

// Expects width x height bytes in light without row padding, nonzero for white. The bitmap changes
// in place and keeps its block, so light must not point into that block.
bool BarcodeBitmap::SetMonoFromLight(const uint8_t* light) {
    if (!HasBlock() || GetBitCount() != 8) return false;
    const int width = GetWidth(), height = GetHeight();
    const uint64_t monoStride = RowStride(width, 1);
    // The 1-bit rows are shorter than the 8-bit ones, so they are written
    // into the same block behind a two-entry palette.
    m_header->biBitCount = 1;
    m_header->biClrUsed = 2;
    m_header->biSizeImage = static_cast<uint32_t>(monoStride * height);
    m_palette[0] = tagRGBQUAD{0, 0, 0, 0};
    m_palette[1] = tagRGBQUAD{255, 255, 255, 0};
    uint8_t* rows = m_block + kHeaderSize + 8;
    // This area held the old palette's tail and 8-bit pixels; the loop only sets bits, so
    // leftovers would show as white.
    std::memset(rows, 0, monoStride * height);
    for (int y = 0; y < height; ++y) {
        uint8_t* d = rows + monoStride * y;
        const uint8_t* s = light + static_cast<uint64_t>(width) * y;
        // The leftmost pixel is the highest bit: x = 10 goes to byte 1 with mask 0x80 >> 2 = 0x20.
        for (int x = 0; x < width; ++x)
            if (s[x]) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    m_bits = rows;
    return true;
}

// Works on palette brightness rather than raw indexes, so any 8-bit palette will do. When memory
// runs out it returns false before the bitmap is touched.
bool BinarizeTextLine(BarcodeBitmap& bitmap) {
    if (!bitmap.HasBlock() || bitmap.GetBitCount() != 8) return false;
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    const uint64_t stride = bitmap.GetStride();
    std::vector<uint8_t> light;
    std::vector<uint8_t> grey;
    try {
        grey.resize(static_cast<size_t>(width) * height);
        light.resize(grey.size());
    } catch (...) {
        return false;
    }
    int level[256];
    for (int i = 0; i < 256; ++i) level[i] = Brightness(bitmap.GetPalette()[i]);
    uint64_t histogram[256] = {};
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap.GetBits() + stride * y;
        for (int x = 0; x < width; ++x) {
            const auto g = static_cast<uint8_t>(level[row[x]]);
            grey[static_cast<size_t>(width) * y + x] = g;
            ++histogram[g];
        }
    }
    // Otsu's threshold: the split of the histogram with the largest
    // between-class variance.
    const double total = static_cast<double>(width) * height;
    double sumAll = 0;
    for (int i = 0; i < 256; ++i) sumAll += static_cast<double>(i) * histogram[i];
    double weightDark = 0, sumDark = 0, bestVariance = -1;
    // Stays in force when the image has a single grey level, since every split is then skipped:
    // all 200 turns light, all 100 turns dark.
    int threshold = 127;
    for (int t = 0; t < 255; ++t) {
        weightDark += histogram[t];
        sumDark += static_cast<double>(t) * histogram[t];
        const double weightLight = total - weightDark;
        // A side without pixels has no mean; going on would divide by zero.
        if (weightDark == 0 || weightLight == 0) continue;
        const double meanDark = sumDark / weightDark;
        const double meanLight = (sumAll - sumDark) / weightLight;
        const double variance = weightDark * weightLight * (meanDark - meanLight) * (meanDark - meanLight);
        // Strictly larger, so the lowest of equal splits wins. With only levels 10 and 200, every
        // t from 10 to 199 ties and the threshold is 10.
        if (variance > bestVariance) {
            bestVariance = variance;
            threshold = t;
        }
    }
    // The threshold level itself counts as dark, matching the loop above, which adds level t to
    // the dark side.
    for (size_t i = 0; i < grey.size(); ++i) light[i] = grey[i] > threshold ? 1 : 0;
    return bitmap.SetMonoFromLight(light.data());
}

}  // namespace engine::barcode
