/*
 * Runs the line finder on rendered pages and measures its boxes against the printed lines. A grey
 * page becomes an engine image, RunLineFinder turns that into a status and boxes, and MatchLines
 * and RowsInReadingOrder judge the boxes.
 */
#include "linefind_fixture.h"

#include <algorithm>
#include <cstring>

#include "testkit/packed_dib.h"

namespace linefind_test {

EngineImage::EngineImage(const testkit::GreyImage& grey, int lightBit) : block(testkit::PackedDib(grey, 1, lightBit)) {
    // The record is made from the block's address, so the block must be filled first and stay
    // where it is.
    record = engine::BitmapRecordInBlock(block.data(), engine::BitmapColours(1));
}

LineRun RunLineFinder(engine::BITMAPPTR* image, uint16_t language, int32_t max) {
    LineRun run;
    int32_t count = 0;
    const int32_t size = engine::GetLine_Skew(image, nullptr, 0, &count, nullptr, max, language);
    // A size of 0 also ends here, with status 0 and no boxes.
    if (size <= 0) {
        run.status = size;
        return run;
    }
    run.tree.assign(static_cast<size_t>(size), 0);
    run.boxes.assign(static_cast<size_t>(std::max(max, 0)), engine::LineBoxRecord{});
    run.status = engine::GetLine_Skew(image, run.tree.data(), 0, &count, run.boxes.data(), max, language);
    run.count = count;
    run.boxes.resize(static_cast<size_t>(std::max(count, 0)));
    return run;
}

testkit::PageBox ToPageBox(const engine::LineBoxRecord& r) {
    return testkit::PageBox{r.left, r.top, r.right, r.bottom};
}

Match MatchLines(const std::vector<testkit::PageBox>& truth, const LineRun& run, double minIoU) {
    Match m;
    std::vector<bool> used(run.boxes.size(), false);
    for (size_t t = 0; t < truth.size(); ++t) {
        int best = -1;
        double bestIoU = 0;
        for (size_t f = 0; f < run.boxes.size(); ++f) {
            const double iou = testkit::BoxIoU(truth[t], ToPageBox(run.boxes[f]));
            // Each found box serves at most one truth line, the earliest that takes it; a best
            // below minIoU stays free and may end as spurious.
            if (!used[f] && iou > bestIoU) {
                bestIoU = iou;
                best = static_cast<int>(f);
            }
        }
        if (best >= 0 && bestIoU >= minIoU) {
            used[static_cast<size_t>(best)] = true;
            ++m.matched;
        } else {
            m.unmatched.push_back(static_cast<int>(t));
        }
    }
    for (size_t f = 0; f < used.size(); ++f)
        if (!used[f]) m.spurious.push_back(static_cast<int>(f));
    return m;
}

bool RowsInReadingOrder(const LineRun& run, bool leftToRight) {
    auto sameRow = [](const engine::LineBoxRecord& a, const engine::LineBoxRecord& b) {
        const int ov = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
        // Rows 10 to 29 and 20 to 29 share 10 rows: too little for the first (1000 < 1200) but
        // enough for the second (1000 >= 600), so they count as one row.
        return 100 * ov >= 60 * (a.bottom - a.top + 1) || 100 * ov >= 60 * (b.bottom - b.top + 1);
    };
    for (size_t i = 0; i < run.boxes.size(); ++i) {
        // Compares all pairs, since boxes of one row need not be neighbours in the list.
        for (size_t j = i + 1; j < run.boxes.size(); ++j) {
            const auto& a = run.boxes[i];
            const auto& b = run.boxes[j];
            if (!sameRow(a, b)) continue;
            if (leftToRight ? a.left > b.left : a.right < b.right) return false;
        }
    }
    return true;
}

}  // namespace linefind_test
