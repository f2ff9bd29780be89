#pragma once

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "layout/text_lines.h"
#include "testkit/page_render.h"

// Shared helpers of the line-finding tests: engine images from rendered
// pages, one run of the line finder, and matching against ground truth.
namespace linefind_test {

// A packed 1-bit engine image of a grey page; lightBit as in testkit::PackedDib.
struct EngineImage {
    std::vector<uint8_t> block;
    engine::BITMAPPTR record;
    explicit EngineImage(const testkit::GreyImage& grey, int lightBit = 1);
    EngineImage(const EngineImage&) = delete;
    EngineImage& operator=(const EngineImage&) = delete;
};

struct LineRun {
    int32_t status = 0;
    int32_t count = 0;
    std::vector<engine::LineBoxRecord> boxes;
    std::vector<uint8_t> tree;  // the caller block
};

// Size query, then the filling call, as every engine caller does.
LineRun RunLineFinder(engine::BITMAPPTR* image, uint16_t language, int32_t max = engine::kLineBoxCapacity);

struct Match {
    int matched = 0;             // truth lines with a found line at IoU >= 0.8
    std::vector<int> unmatched;  // truth indexes without one
    std::vector<int> spurious;   // found indexes matching no truth line
};
Match MatchLines(const std::vector<testkit::PageBox>& truth, const LineRun& run, double minIoU = 0.8);

// Every pair of records on one row (60 % vertical overlap) in reading order.
bool RowsInReadingOrder(const LineRun& run, bool leftToRight);

testkit::PageBox ToPageBox(const engine::LineBoxRecord& r);

}  // namespace linefind_test
