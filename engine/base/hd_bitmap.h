#pragma once

// CHDBitmap: the engine's image object over the record's block layout
// (header, palette, rows in one block), either owning its block or wrapping
// a caller's record. Pixel addressing: x = column, y = stored row (row 0 is
// first in memory). One-bit pixels are most significant bit first.

#include <cstdint>

#include "base/bitmap_record.h"

namespace engine {

struct CCNodeTree;

class CHDBitmap {
public:
    struct FormatOnly {};  // format copy: header and palette, rows zero
    struct AttachTo {};    // attach to a caller's record without owning it

    // Empty object that will own what it creates.
    CHDBitmap();
    // Owned copy of a record's header, palette and rows; empty when the
    // record has no block or memory runs out.
    explicit CHDBitmap(const BITMAPPTR* record);
    // Owned block of the same layout as `other`, header and palette copied,
    // rows zero.
    CHDBitmap(const CHDBitmap& other, FormatOnly);
    // Uses the record's block in place: palette at +40, rows after it; sets
    // the header's biClrUsed to 2^bitCount (0 above 8 bits). Owns nothing.
    CHDBitmap(AttachTo, BITMAPPTR* record);
    // Takes the record's three pointers as they are. Owns nothing.
    explicit CHDBitmap(BITMAPPTR record);
    virtual ~CHDBitmap();

    CHDBitmap(const CHDBitmap&) = delete;
    CHDBitmap& operator=(const CHDBitmap&) = delete;

    int GetWidth() const { return m_header != nullptr ? m_header->biWidth : 0; }
    int GetHeight() const { return m_header != nullptr ? m_header->biHeight : 0; }
    int GetBitCount() const { return m_header != nullptr ? m_header->biBitCount : 0; }
    int GetStride() const { return static_cast<int>(BitmapStride(GetWidth(), GetBitCount())); }
    uint8_t* GetBits() const { return m_bits; }
    tagBITMAPINFOHEADER* GetHeader() const { return m_header; }
    tagRGBQUAD* GetPalette() const { return m_palette; }
    bool HasBits() const { return m_bits != nullptr; }
    bool IsMono() const { return GetBitCount() == 1; }
    bool IsColor() const { return GetBitCount() == 24 || GetBitCount() == 32; }
    bool OwnsBlock() const { return m_owns; }

    // New owned zero-filled block; resolutions are dots per inch x 254.
    // 1, or 0 when the size is out of range or memory runs out.
    int CreateBlock(int width, int height, int bitCount, double xDpi, double yDpi);
    // CreateBlock at 400 dots per inch, then the default palette. Rows are
    // zero (black for one bit).
    int Create(int width, int height, int bitCount);
    void SetDefaultPalette();
    // Derives header, palette and rows from the owned block; 1 when there is
    // a header.
    int AttachBlock();
    void Detach();

    // One bit: the bit, 1 outside the image. Other depths: the byte at column
    // x (bytes for 24 and 32 bits, up to 3 x width), 0 outside.
    int GetPixel(int x, int y) const;
    int SetPixel(int x, int y, int value);
    int GetMonoPixel(int x, int y) const;
    void SetMonoPixel(int x, int y, int value);

    // Grey levels of a 24-bit (blue, green, red) or 32-bit (red, green, blue,
    // alpha) image into an 8-bit target of the same size; 1, or 0 when the
    // depths or sizes do not fit.
    int ToGray8(CHDBitmap* target) const;
    // Turns the object into one bit in place: bit 1 where the byte (one per
    // pixel, rows at the current stride) is above 1.
    int SetMonoFromBytes(const uint8_t* bytes);

    // New malloc'ed block with header, palette and rows, into `out`.
    int ExportBitmap(BITMAPPTR* out) const;
    // One-bit copy (convert clear, one-bit images only), or a one-bit image
    // set where GetPixel is not 0 (convert set).
    int ExportMonoBitmap(BITMAPPTR* out, bool convert) const;

    // New object holding the box (node convention); null for a box outside
    // the image or when memory runs out. The caller deletes it.
    CHDBitmap* CropBox(BoxRect box, int16_t value) const;
    // Gives the empty target a one-bit image 10 pixels wider and higher,
    // white, with every black pixel of this object moved by (5, 5).
    int CopyWithMargin(CHDBitmap* target) const;

    // Writes a .bmp file of the object; 1, or 0 when it cannot be written.
    int WriteBmp(const char* path) const;
    // As WriteBmp, with the outline of every line's box of the tree (and,
    // with `characters`, of every character's box) drawn black into a copy of
    // the one-bit rows. Group boxes are not drawn.
    int WriteBmpWithBoxes(const char* path, bool characters, const CCNodeTree* tree) const;

private:
    int WriteBmpRows(const char* path, const uint8_t* rows) const;
    void Clear();
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < GetWidth() && y < RowCount(); }
    int RowCount() const;
    uint32_t Colours() const { return BitmapColours(GetBitCount()); }

    uint8_t* m_block = nullptr;
    tagBITMAPINFOHEADER* m_header = nullptr;
    tagRGBQUAD* m_palette = nullptr;
    uint8_t* m_bits = nullptr;
    bool m_owns = true;
};

}  // namespace engine
