#pragma once

// A one-bit line image for the line-rule tests: paper everywhere until ink
// is painted in; rows counted from the bottom as in the engine.

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "testkit/text_render.h"

namespace linepost_test {

class MonoImage {
public:
    MonoImage(int width, int height) : m_width(width), m_height(height) {
        m_stride = static_cast<int>(engine::BitmapStride(width, 1));
        m_block.assign(48 + static_cast<size_t>(m_stride) * height, 0xFF);
        m_record = engine::BitmapRecordInBlock(m_block.data(), engine::BitmapColours(1));
        engine::BitmapWriteHeader(m_record.header, width, height, 1, 0, 0, 2);
        const engine::tagRGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        std::copy_n(palette, 2, m_record.palette);
    }

    // Ink at column x of row y (from the bottom).
    void Ink(int x, int y) { m_record.bits[y * m_stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8))); }
    void InkRect(int left, int top, int right, int bottom) {
        for (int y = bottom; y <= top; ++y)
            for (int x = left; x <= right; ++x) Ink(x, y);
    }
    // A rendered page (rows from the top) painted in with its top-left
    // pixel at column x0 of the top row.
    void Paint(const testkit::BitImage& page, int x0 = 0) {
        for (int y = 0; y < page.height && y < m_height; ++y)
            for (int x = 0; x < page.width && x + x0 < m_width; ++x)
                if (page.ink(x, y)) Ink(x + x0, m_height - 1 - y);
    }

    const engine::BITMAPPTR& record() const { return m_record; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width, m_height, m_stride;
    std::vector<uint8_t> m_block;
    engine::BITMAPPTR m_record;
};

// The page turned a quarter turn clockwise.
inline testkit::BitImage TurnClockwise(const testkit::BitImage& page) {
    testkit::BitImage out;
    out.width = page.height;
    out.height = page.width;
    out.stride = (out.width + 7) / 8;
    out.bits.assign(static_cast<size_t>(out.stride) * out.height, 0);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.ink(x, y)) {
                const int nx = page.height - 1 - y, ny = x;
                out.bits[static_cast<size_t>(ny) * out.stride + nx / 8] |= static_cast<uint8_t>(0x80 >> (nx % 8));
            }
    return out;
}

}  // namespace linepost_test
