/*
 * Draws 1-bit test pages and runs the line finder on them. A page starts white, and drawing clears
 * bits through one setter that ignores points outside the page. The image record points into the
 * page's own storage, so the page must outlive its use.
 */
#include "cjk_bit_page.h"

#include "layout/cjk/cjk_lines.h"

namespace cjk_test {

// Rows fill whole 32-bit words: a width of 33 gives a stride of 8 bytes.
BitPage::BitPage(int w, int h) : width(w), height(h), stride((w + 31) / 32 * 4) {
    bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(h) + 4, 0xFF);
    header.biSize = 40;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 1;
    palette[1] = engine::tagRGBQUAD{255, 255, 255, 0};
    image.header = &header;
    image.palette = palette;
    image.bits = bits.data();
}

void BitPage::Set(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const size_t row = static_cast<size_t>(height - 1 - y);
    // The leftmost pixel is the highest bit: x = 10 clears 0x20 in byte 1.
    bits[row * static_cast<size_t>(stride) + static_cast<size_t>(x / 8)] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
}

bool BitPage::Ink(int x, int y) const {
    // Unlike Set, this does no range check, so the point must lie on the page.
    const size_t row = static_cast<size_t>(height - 1 - y);
    return ((bits[row * static_cast<size_t>(stride) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1) == 0;
}

void BitPage::Fill(int left, int top, int w, int h) {
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) Set(x, y);
}

LinesResult FindLines(BitPage& page, int32_t flow, int32_t maxBoxes) {
    LinesResult r;
    // The first call, without a block, only asks for the size to allocate.
    const int32_t size = engine::cjk::FindTextLinesCJK(&page.image, nullptr, flow, nullptr, nullptr, 0);
    r.block.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
    r.boxes.assign(engine::kLineBoxCapacity, engine::LineBoxRecord{-9, -9, -9, -9});
    r.status = engine::cjk::FindTextLinesCJK(&page.image, r.block.data(), flow, &r.count, r.boxes.data(), maxBoxes);
    return r;
}

}  // namespace cjk_test
