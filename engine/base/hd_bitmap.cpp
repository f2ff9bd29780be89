/*
 * Holds a bitmap as a header, palette and pixel rows, and reads, converts, crops and saves it. An
 * owned image is one zero-filled heap block with the three parts in sequence, and the member
 * pointers into it are worked out from the header's bit count. An image can also be a view on
 * memory that belongs to someone else, which it does not free. Most operations need attached pixel
 * rows and return 0 or null without them. In 1-bit images made here, bit 0 is black and bit 1 is
 * white.
 */
#include "base/hd_bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/cc_node_tree.h"

namespace engine {
namespace {

constexpr double kDefaultDpi = 400.0;

uint64_t BlockSize(const tagBITMAPINFOHEADER* h) {
    // A negative biHeight marks a top-down bitmap; only the number of rows matters for the size.
    // The constructors take a result of 0 as a refusal.
    const int height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    return BitmapBlockSize(h->biWidth, height, h->biBitCount);
}

// Writes the low 16 bits, low byte first as BMP files require, whatever the host's byte order.
void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
    // PutU16 drops the upper half, so v can be passed whole: 1078 (0x436) becomes the bytes 36 04
    // 00 00.
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

}  // namespace

CHDBitmap::CHDBitmap() = default;

// Makes an owned copy of the record. Any early return leaves the object without pixels, so callers
// have to test for that.
CHDBitmap::CHDBitmap(const BITMAPPTR* record) {
    if (record == nullptr || record->header == nullptr || record->bits == nullptr) return;
    const uint64_t size = BlockSize(record->header);
    if (size == 0) return;
    m_block = static_cast<uint8_t*>(std::calloc(1, size));
    if (m_block == nullptr) return;
    std::memcpy(m_block, record->header, kBitmapHeaderSize);
    const uint32_t colours = BitmapColours(record->header->biBitCount);
    const BITMAPPTR copy = BitmapRecordInBlock(m_block, colours);
    // The block has room for the full palette of its bit count, so the header states that size
    // whatever the source declared.
    copy.header->biClrUsed = colours;
    if (colours != 0 && record->palette != nullptr) std::memcpy(copy.palette, record->palette, 4ull * colours);
    // The row bytes are what remains of the block after header and palette. record->bits must hold
    // at least that many, in rows laid out as in the block.
    const uint64_t rows = size - kBitmapHeaderSize - 4ull * colours;
    std::memcpy(copy.bits, record->bits, rows);
    AttachBlock();
}

// Copies header and palette but no pixels: the rows keep the zeros from calloc.
CHDBitmap::CHDBitmap(const CHDBitmap& other, FormatOnly) {
    if (other.m_header == nullptr) return;
    const uint64_t size = BlockSize(other.m_header);
    if (size == 0) return;
    m_block = static_cast<uint8_t*>(std::calloc(1, size));
    if (m_block == nullptr) return;
    std::memcpy(m_block, other.m_header, kBitmapHeaderSize);
    const uint32_t colours = BitmapColours(other.GetBitCount());
    const BITMAPPTR copy = BitmapRecordInBlock(m_block, colours);
    copy.header->biClrUsed = colours;
    if (colours != 0 && other.m_palette != nullptr) std::memcpy(copy.palette, other.m_palette, 4ull * colours);
    AttachBlock();
}

// Finds the palette and rows from the header's address, not from the record's own pointers, so the
// header must begin a packed block. It also writes biClrUsed into the caller's header.
CHDBitmap::CHDBitmap(AttachTo, BITMAPPTR* record) : m_owns(false) {
    if (record == nullptr || record->header == nullptr) return;
    m_header = record->header;
    m_header->biClrUsed = BitmapColours(m_header->biBitCount);
    const BITMAPPTR view = BitmapRecordInBlock(reinterpret_cast<uint8_t*>(m_header), m_header->biClrUsed);
    m_palette = view.palette;
    m_bits = view.bits;
}

// Takes the three pointers as they are, so the parts may lie apart. The memory must outlive this
// object.
CHDBitmap::CHDBitmap(BITMAPPTR record)
    : m_header(record.header), m_palette(record.palette), m_bits(record.bits), m_owns(false) {}

CHDBitmap::~CHDBitmap() {
    Clear();
}

void CHDBitmap::Clear() {
    if (m_block != nullptr && m_owns) {
        // Detaching first keeps the header and row pointers from referring to freed memory.
        Detach();
        std::free(m_block);
        m_block = nullptr;
    }
}

int CHDBitmap::RowCount() const {
    const int h = GetHeight();
    return h < 0 ? -h : h;
}

int CHDBitmap::CreateBlock(int width, int height, int bitCount, double xDpi, double yDpi) {
    const uint64_t size = BitmapBlockSize(width, height, bitCount);
    if (size == 0 || bitCount < 1 || bitCount > 32) return 0;
    auto* block = static_cast<uint8_t*>(std::calloc(1, size));
    if (block == nullptr) return 0;
    // The old image is dropped only once the new block exists, so a failed call leaves it intact.
    Clear();
    m_block = block;
    // An object that was a view becomes an owner here; the memory it looked at is left to its
    // holder.
    m_owns = true;
    BitmapWriteHeader(BitmapHeaderInBlock(m_block), width, height, bitCount, static_cast<int32_t>(xDpi * 254),
                      static_cast<int32_t>(yDpi * 254), BitmapColours(bitCount));
    AttachBlock();
    return 1;
}

// The rows start as zeros, so a new image is black until something is written. On failure the
// previous image remains.
int CHDBitmap::Create(int width, int height, int bitCount) {
    if (!CreateBlock(width, height, bitCount, kDefaultDpi, kDefaultDpi)) return 0;
    SetDefaultPalette();
    return 1;
}

void CHDBitmap::SetDefaultPalette() {
    // Without row pointers the block is attached just for this call and detached again at the end,
    // which restores the state the caller had.
    const bool derived = m_bits == nullptr;
    if (derived && !AttachBlock()) return;
    if (GetBitCount() == 1) {
        // Entry 0 is not written; in a new block it is already zero, that is black.
        m_palette[1] = {255, 255, 255, 0};
    } else if (GetBitCount() == 8) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            // A grey ramp makes each 8-bit pixel value its own brightness.
            m_palette[i] = {v, v, v, 0};
        }
    }
    if (derived) Detach();
}

// Where the palette and rows begin depends on biBitCount, so this must run again whenever the bit
// count in the block changes.
int CHDBitmap::AttachBlock() {
    if (m_block == nullptr) return 0;
    const BITMAPPTR view = BitmapRecordInBlock(m_block, BitmapColours(BitmapHeaderInBlock(m_block)->biBitCount));
    m_header = view.header;
    m_palette = view.palette;
    m_bits = view.bits;
    return 1;
}

// The block itself stays allocated, and AttachBlock can restore the pointers from it.
void CHDBitmap::Detach() {
    m_header = nullptr;
    m_bits = nullptr;
}

// Outside the image a 1-bit bitmap reads as 1 (white) and the other depths as 0. At 24 bits x
// counts bytes, not pixels: pixel 10 starts at x = 30.
int CHDBitmap::GetPixel(int x, int y) const {
    if (m_bits == nullptr) return IsMono() ? 1 : 0;
    const int bitCount = GetBitCount();
    // A negative y wraps to a huge offset here, which does no harm because the range checks come
    // before it is used.
    const uint64_t row = static_cast<uint64_t>(GetStride()) * static_cast<uint64_t>(y);
    if (bitCount == 1) {
        if (!Inside(x, y)) return 1;
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5.
        return (m_bits[row + x / 8] >> (7 - x % 8)) & 1;
    }
    if (bitCount == 8) return Inside(x, y) ? m_bits[row + x] : 0;
    if (bitCount == 24 || bitCount == 32) {
        if (x < 0 || y < 0 || y >= RowCount() || x >= 3 * GetWidth()) return 0;
        return m_bits[row + x];
    }
    return 0;
}

// Returns 1 even when nothing was written, so the result says nothing about whether the point was
// in range. At 24 bits x counts bytes, as in GetPixel.
int CHDBitmap::SetPixel(int x, int y, int value) {
    if (m_bits == nullptr) return 1;
    const int bitCount = GetBitCount();
    const uint64_t row = static_cast<uint64_t>(GetStride()) * static_cast<uint64_t>(y);
    if (bitCount == 1) {
        SetMonoPixel(x, y, value);
    } else if (bitCount == 8) {
        if (Inside(x, y)) m_bits[row + x] = static_cast<uint8_t>(value);
    } else if (bitCount == 24 || bitCount == 32) {
        if (x >= 0 && y >= 0 && y < RowCount() && x < 3 * GetWidth()) m_bits[row + x] = static_cast<uint8_t>(value);
    }
    return 1;
}

// Unlike GetPixel, this gives 0 outside the image. It doesn't check the bit count, so the caller
// must know the image is 1-bit.
int CHDBitmap::GetMonoPixel(int x, int y) const {
    if (m_bits == nullptr || !Inside(x, y)) return 0;
    return (m_bits[static_cast<uint64_t>(GetStride()) * y + x / 8] >> (7 - x % 8)) & 1;
}

void CHDBitmap::SetMonoPixel(int x, int y, int value) {
    if (m_bits == nullptr || !Inside(x, y)) return;
    uint8_t& byte = m_bits[static_cast<uint64_t>(GetStride()) * y + x / 8];
    // For x = 10 the mask is 0x80 >> 2 = 0x20; the other seven pixels in the byte keep their
    // values.
    const auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
    byte = value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

int CHDBitmap::ToGray8(CHDBitmap* target) const {
    if (target == nullptr || m_bits == nullptr || target->m_bits == nullptr || !IsColor()) return 0;
    // The target must already exist as an 8-bit image of the same size; its palette is not
    // touched.
    if (target->GetBitCount() != 8 || target->GetWidth() != GetWidth() || target->RowCount() != RowCount()) return 0;
    const int width = GetWidth();
    const int bytesPerPixel = GetBitCount() / 8;
    const uint64_t stride = GetStride();
    // Rows are padded to a multiple of 4 bytes, so a width of 10 takes 12.
    const uint64_t targetStride = (static_cast<uint64_t>(width) + 3) / 4 * 4;
    for (int y = 0; y < RowCount(); ++y) {
        const uint8_t* s = m_bits + stride * y;
        uint8_t* d = target->m_bits + targetStride * y;
        for (int x = 0; x < width; ++x, s += bytesPerPixel) {
            // 24-bit pixels are stored blue first, while 32-bit ones are read red first with their
            // fourth byte skipped.
            const int r = bytesPerPixel == 3 ? s[2] : s[0];
            const int g = s[1];
            const int b = bytesPerPixel == 3 ? s[0] : s[2];
            // Adding 0.5 rounds to the nearest value: pure red gives 76.245 + 0.5, stored as 76.
            // The weights sum to 1, so white stays at 255.
            d[x] = static_cast<uint8_t>(0.299 * r + 0.587 * g + 0.114 * b + 0.5);
        }
    }
    return 1;
}

// Turns an owned image into a 1-bit one inside its existing block. The input has one byte per
// pixel, in rows as wide as the image's current stride.
int CHDBitmap::SetMonoFromBytes(const uint8_t* bytes) {
    if (bytes == nullptr || m_block == nullptr || m_header == nullptr || !m_owns) return 0;
    const int width = GetWidth();
    const int height = RowCount();
    // Must be read before the header changes below, since the stride follows from the bit count.
    const uint64_t byteStride = GetStride();
    const uint64_t monoStride = BitmapStride(width, 1);
    // The bits are gathered in a separate buffer, so the input may be this image's own rows.
    auto* rows = static_cast<uint8_t*>(std::calloc(1, monoStride * height));
    if (rows == nullptr) return 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = bytes + byteStride * y;
        uint8_t* d = rows + monoStride * y;
        for (int x = 0; x < width; ++x) {
            // Values 0 and 1 both stay black; from 2 upwards the pixel becomes white.
            if (s[x] > 1) d[x / 8] = static_cast<uint8_t>(d[x / 8] | (0x80 >> (x % 8)));
        }
    }
    m_header->biBitCount = 1;
    m_header->biSizeImage = static_cast<uint32_t>(monoStride * height);
    m_header->biClrUsed = 2;
    // The new bit count moves the palette end and the start of the rows, so the pointers are
    // renewed before either is written.
    AttachBlock();
    m_palette[0] = {0, 0, 0, 0};
    m_palette[1] = {255, 255, 255, 0};
    std::memcpy(m_bits, rows, monoStride * height);
    std::free(rows);
    return 1;
}

int CHDBitmap::ExportBitmap(BITMAPPTR* out) const {
    if (out == nullptr || m_header == nullptr || m_bits == nullptr) return 0;
    // Wrapping the member pointers in a record lets owned images and views be copied in the same
    // way.
    BITMAPPTR self{m_header, m_palette, m_bits};
    return BitmapCopy(&self, out, 1);
}

int CHDBitmap::ExportMonoBitmap(BITMAPPTR* out, bool convert) const {
    if (out == nullptr || m_header == nullptr || m_bits == nullptr) return 0;
    if (!convert) {
        // Without conversion only an image that is already 1-bit can be exported.
        if (!IsMono()) return 0;
        return ExportBitmap(out);
    }
    const int width = GetWidth();
    const int height = RowCount();
    if (!BitmapCreateEx(out, width, height, 1, m_header->biXPelsPerMeter, m_header->biYPelsPerMeter, 1)) return 0;
    const uint64_t stride = BitmapStride(width, 1);
    // The loop only sets bits, so the black pixels depend on this clearing.
    std::memset(out->bits, 0, stride * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // In an 8-bit image only value 0 stays black; even a grey of 1 turns white.
            if (GetPixel(x, y) != 0) out->bits[stride * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return 1;
}

// The box edges are inclusive and bottom is the smaller row number, so left 10 and right 19 give a
// width of 10. The caller must delete the result, which has Create's default palette and
// resolution instead of this image's.
CHDBitmap* CHDBitmap::CropBox(BoxRect box, int16_t) const {
    if (m_bits == nullptr) return nullptr;
    if (box.left < 0 || box.bottom < 0 || box.left > box.right || box.bottom > box.top || box.right >= GetWidth() ||
        box.top >= RowCount()) {
        return nullptr;
    }
    auto* out = new (std::nothrow) CHDBitmap;
    if (out == nullptr) return nullptr;
    const int width = box.right - box.left + 1;
    const int height = box.top - box.bottom + 1;
    if (!out->Create(width, height, GetBitCount())) {
        delete out;
        return nullptr;
    }
    const int bitCount = GetBitCount();
    if (bitCount == 1) {
        for (int y = 0; y < height; ++y) {
            // Bits are copied one by one because box.left need not fall on a byte boundary.
            for (int x = 0; x < width; ++x) out->SetMonoPixel(x, y, GetMonoPixel(box.left + x, box.bottom + y));
        }
    } else if (bitCount == 8 || bitCount == 24) {
        const uint64_t bytes = static_cast<uint64_t>(bitCount / 8);
        for (int y = 0; y < height; ++y) {
            // Source and crop have different strides, so each row is copied separately. At 24 bits
            // a left edge of 10 starts 30 bytes into the row.
            std::memcpy(out->m_bits + static_cast<uint64_t>(out->GetStride()) * y,
                        m_bits + static_cast<uint64_t>(GetStride()) * (box.bottom + y) + box.left * bytes,
                        width * bytes);
        }
    }
    return out;
}

// Makes a 1-bit copy with a white border of 5 pixels on each side: a width of 100 becomes 110 and
// pixel (0, 0) moves to (5, 5). The target must be another object, because Create replaces its
// block before the source is read.
int CHDBitmap::CopyWithMargin(CHDBitmap* target) const {
    if (target == nullptr || m_bits == nullptr) return 0;
    const int width = GetWidth();
    const int height = RowCount();
    if (!target->Create(width + 10, height + 10, 1)) return 0;
    // Everything starts white, so the loop has only black pixels to copy.
    std::memset(target->m_bits, 0xFF, static_cast<uint64_t>(target->GetStride()) * (height + 10));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (GetPixel(x, y) == 0) target->SetMonoPixel(x + 5, y + 5, 0);
        }
    }
    return 1;
}

int CHDBitmap::WriteBmp(const char* path) const {
    return WriteBmpRows(path, m_bits);
}

int CHDBitmap::WriteBmpWithBoxes(const char* path, bool characters, const CCNodeTree* tree) const {
    if (m_header == nullptr || m_bits == nullptr) return 0;
    // Boxes can be drawn only on a 1-bit image; without a tree or at another depth the plain
    // picture is written.
    if (tree == nullptr || !IsMono()) return WriteBmp(path);
    const int width = GetWidth(), height = RowCount();
    const uint64_t stride = GetStride();
    // The outlines go onto a copy of the rows, so the image in memory stays unchanged.
    std::vector<uint8_t> rows(m_bits, m_bits + stride * height);
    auto clear = [&](int x, int y) {
        // Parts of a box beyond the image are skipped, so a box may reach over the edge.
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        rows[stride * y + x / 8] = static_cast<uint8_t>(rows[stride * y + x / 8] & ~(0x80 >> (x % 8)));
    };
    auto outline = [&](const BoxRect& box) {
        for (int y = box.bottom; y <= box.top; ++y) {
            for (int x = box.left; x <= box.right; ++x) {
                if (y == box.bottom || y == box.top || x == box.left || x == box.right) clear(x, y);
            }
        }
    };
    // The tree is walked from groups to lines to characters; groups themselves get no outline.
    for (const LayoutNode* group = CCNodeTree::FirstGroup(tree); group != nullptr; group = group->next) {
        for (const LayoutNode* line = group->child; line != nullptr; line = line->next) {
            outline(line->box);
            if (!characters) continue;
            for (const LayoutNode* ch = line->child; ch != nullptr; ch = ch->next) outline(ch->box);
        }
    }
    return WriteBmpRows(path, rows.data());
}

// rows must hold stride times row count bytes in this image's own format. On a write error the
// function returns 0 and leaves the partly written file on disk.
int CHDBitmap::WriteBmpRows(const char* path, const uint8_t* rows) const {
    if (path == nullptr || m_header == nullptr || rows == nullptr) return 0;
    const uint32_t colours = Colours();
    const uint64_t image = static_cast<uint64_t>(GetStride()) * RowCount();
    // Pixels follow the 14-byte file header, the 40-byte info header and the palette: for 256
    // colours that is 54 + 1024 = 1078.
    const uint32_t offset = 54 + 4 * colours;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return 0;
    uint8_t fileHeader[14] = {'B', 'M'};
    PutU32(fileHeader + 2, static_cast<uint32_t>(offset + image));
    PutU32(fileHeader + 10, offset);
    // Works on a copy, so setting the image size leaves the bitmap's own header alone.
    tagBITMAPINFOHEADER header = *m_header;
    header.biSizeImage = static_cast<uint32_t>(image);
    bool ok = std::fwrite(fileHeader, 1, sizeof fileHeader, file) == sizeof fileHeader;
    ok = ok && std::fwrite(&header, 1, sizeof header, file) == sizeof header;
    for (uint32_t i = 0; ok && i < colours; ++i) {
        // A missing palette is written as black entries, so the pixels still begin at the declared
        // offset.
        const tagRGBQUAD q = m_palette != nullptr ? m_palette[i] : tagRGBQUAD{};
        const uint8_t entry[4] = {q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
        ok = std::fwrite(entry, 1, 4, file) == 4;
    }
    ok = ok && std::fwrite(rows, 1, image, file) == image;
    // fclose comes first in the expression so that the file is closed even after an error, and a
    // failure to flush the last data counts too.
    ok = std::fclose(file) == 0 && ok;
    return ok ? 1 : 0;
}

}  // namespace engine
