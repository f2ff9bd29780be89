#pragma once

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "layout/text_lines.h"

// Hand-drawn 1-bit pages for the CJK layout tests: ink as clear bits, rows
// stored bottom-up and padded to 32 bits, as the line finder reads them.
namespace cjk_test {

struct BitPage {
    BitPage(int width, int height);
    BitPage(const BitPage&) = delete;
    BitPage& operator=(const BitPage&) = delete;

    // Ink over a rectangle given with rows counted from the top.
    void Fill(int left, int top, int width, int height);
    void Set(int x, int y);
    bool Ink(int x, int y) const;

    int width, height, stride;
    std::vector<uint8_t> bits;
    engine::tagBITMAPINFOHEADER header{};
    engine::tagRGBQUAD palette[2]{};
    engine::BITMAPPTR image{};
};

// A page-tree block and the line finder's result on it.
struct LinesResult {
    int32_t status = 0;
    int32_t count = -7;
    std::vector<engine::LineBoxRecord> boxes;  // 512 records, unwritten ones -9
    std::vector<uint8_t> block;
    engine::LayoutTree* tree() { return reinterpret_cast<engine::LayoutTree*>(block.data()); }
};
LinesResult FindLines(BitPage& page, int32_t flow, int32_t maxBoxes = engine::kLineBoxCapacity);

}  // namespace cjk_test
