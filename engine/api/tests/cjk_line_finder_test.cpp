// The line-finding call reaches the CJK page layout for language codes 1-4
// once the engine's interface is linked, with no test installing it.

#include <gtest/gtest.h>

#include <vector>

#include "api/line/cjk_line_finder.h"
#include "base/bitmap_record.h"
#include "base/scoped_injection.h"
#include "layout/text_lines.h"
#include "testkit/packed_dib.h"

namespace {

// Three rows of eight 30-pixel squares on a 700 x 400 page.
testkit::GreyImage Squares() {
    testkit::GreyImage g;
    g.width = 700;
    g.height = 400;
    g.pixels.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 8; ++i)
            for (int y = 60 + 90 * r; y < 90 + 90 * r; ++y)
                for (int x = 80 + 36 * i; x < 110 + 36 * i; ++x) g.pixels[static_cast<size_t>(y) * g.width + x] = 0;
    return g;
}

int32_t Lines(engine::BITMAPPTR* image, uint16_t language, std::vector<engine::LineBoxRecord>* boxes) {
    int32_t count = 0;
    const int32_t size = engine::GetLine_Skew(image, nullptr, 16, &count, nullptr, engine::kLineBoxCapacity, language);
    if (size <= 0) return size;
    std::vector<uint8_t> block(static_cast<size_t>(size));
    boxes->assign(engine::kLineBoxCapacity, engine::LineBoxRecord{});
    const int32_t status =
        engine::GetLine_Skew(image, block.data(), 16, &count, boxes->data(), engine::kLineBoxCapacity, language);
    boxes->resize(status == 0 ? static_cast<size_t>(count) : 0);
    return status;
}

TEST(CjkLineFinder, TheLineCallReachesTheCjkLayout) {
    ASSERT_TRUE(engine::CjkLineFinderInstalled());
    std::vector<uint8_t> block = testkit::PackedDib(Squares(), 1);
    engine::BITMAPPTR image = engine::BitmapRecordInBlock(block.data(), engine::BitmapColours(1));
    for (uint16_t language : {1, 2, 3, 4}) {
        std::vector<engine::LineBoxRecord> boxes;
        ASSERT_EQ(Lines(&image, language, &boxes), 0) << language;
        ASSERT_EQ(boxes.size(), 3u) << language;
        EXPECT_EQ(boxes[0].left, 80);
        EXPECT_EQ(boxes[0].top, 60);
        EXPECT_EQ(boxes[0].right, 80 + 7 * 36 + 29);
        EXPECT_EQ(boxes[0].bottom, 89);
    }
    // The seam stays for tests: without a finder the call fails.
    engine::ScopedInjection none{engine::SetFindTextLinesCJK, nullptr};
    std::vector<engine::LineBoxRecord> boxes;
    EXPECT_EQ(Lines(&image, 2, &boxes), -1);
}

}  // namespace
