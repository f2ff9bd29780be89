#include "layout/thin_scratches.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

#include "layout/line_records.h"

namespace engine {
namespace {

constexpr int32_t kNoPath = INT32_MIN / 2;
constexpr int8_t kPathStart = 2;

// The rows of paper from (x, y) down to the next ink, when ink lies straight
// above (x, y) and the run is at most kScratchMostHeight rows; 0 otherwise.
int32_t CutHeight(const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y) {
    const auto at = [&](int32_t row) { return pixels[static_cast<size_t>(row) * width + x]; };
    if (y == 0 || at(y) == kLinePixelInk || at(y - 1) != kLinePixelInk) return 0;
    for (int32_t k = 1; k <= kScratchMostHeight && y + k < height; ++k)
        if (at(y + k) == kLinePixelInk) return k;
    return 0;
}

// Rows of ink straight above (step -1) or below (step 1) `from` in column x.
int32_t InkRun(const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t from, int32_t step) {
    int32_t n = 0;
    for (int32_t y = from; y >= 0 && y < height && pixels[static_cast<size_t>(y) * width + x] == kLinePixelInk;
         y += step)
        ++n;
    return n;
}

// Ink pixels of row y in the run through column x; 0 on paper.
int32_t RowRun(const uint8_t* pixels, int32_t width, int32_t x, int32_t y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * width;
    if (row[x] != kLinePixelInk) return 0;
    int32_t left = x, right = x;
    while (left > 0 && row[left - 1] == kLinePixelInk) --left;
    while (right + 1 < width && row[right + 1] == kLinePixelInk) ++right;
    return right - left + 1;
}

// Whether the cuts path[first .. last] (neighbouring columns, right to left)
// are the gap between a dot and its letter rather than a cut stroke: the ink
// on one side is no wider and no higher than the gap is long, give or take
// two pixels, and stands over most of the gap at least a third as high as the
// gap is long. A stem cut across goes on up and down; a stroke cut along
// reaches past the cut's ends on both sides, or leaves on one side a sliver
// far flatter than the cut is long, which a dot never is; a stem cut under
// its top leaves a stub of exactly the stem's columns, where a dot over a
// tooth is wider or stands aside.
bool GapUnderADot(const uint8_t* pixels, int32_t width, int32_t height, const std::vector<ScratchPixel>& path,
                  size_t first, size_t last) {
    const int32_t length = static_cast<int32_t>(last - first + 1);
    const int32_t most = length + 2;
    int32_t aboveHigh = 0, belowHigh = 0, aboveWide = 0, belowWide = 0;
    std::vector<int32_t> aboveRuns, belowRuns;
    for (size_t i = first; i <= last; ++i) {
        const ScratchPixel& c = path[i];
        const int32_t under = c.y + CutHeight(pixels, width, height, c.x, c.y);
        aboveRuns.push_back(InkRun(pixels, width, height, c.x, c.y - 1, -1));
        belowRuns.push_back(InkRun(pixels, width, height, c.x, under, 1));
        aboveHigh = std::max(aboveHigh, aboveRuns.back());
        belowHigh = std::max(belowHigh, belowRuns.back());
        aboveWide = std::max(aboveWide, RowRun(pixels, width, c.x, c.y - 1));
        belowWide = std::max(belowWide, RowRun(pixels, width, c.x, under));
    }
    // The height the ink keeps over at least half the gap's columns.
    const auto typical = [](std::vector<int32_t>& runs) {
        std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2), runs.end());
        return runs[runs.size() / 2];
    };
    // A stub cut off a stem: the ink on both sides of the cut spans the same
    // columns, and the other side goes on far past the cut.
    const ScratchPixel& mid = path[(first + last) / 2];
    const auto span = [&](int32_t y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * width;
        int32_t l = mid.x, r = mid.x;
        while (l > 0 && row[l - 1] == kLinePixelInk) --l;
        while (r + 1 < width && row[r + 1] == kLinePixelInk) ++r;
        return std::pair<int32_t, int32_t>{l, r};
    };
    const int32_t midUnder = mid.y + CutHeight(pixels, width, height, mid.x, mid.y);
    const bool sameColumns = pixels[static_cast<size_t>(mid.y - 1) * width + mid.x] == kLinePixelInk &&
                             pixels[static_cast<size_t>(midUnder) * width + mid.x] == kLinePixelInk &&
                             span(mid.y - 1) == span(midUnder) && span(midUnder).first == path[last].x &&
                             span(midUnder).second == path[first].x;
    const bool stemBelow = sameColumns && belowHigh >= 3 * length;
    const bool stemAbove = sameColumns && aboveHigh >= 3 * length;
    const bool dotAbove = !stemBelow && aboveHigh <= most && aboveWide <= most && 3 * typical(aboveRuns) >= length;
    const bool dotBelow = !stemAbove && belowHigh <= most && belowWide <= most && 3 * typical(belowRuns) >= length;
    return dotAbove || dotBelow;
}

struct PathEnd {
    int32_t score = 0;
    int32_t x = -1;
    int32_t y = -1;
};

// The best-scoring path of paper: one cut column scores 1, one row up or
// down costs 1, and a path whose score falls to 0 starts afresh. `from`
// (width x height) gets each pixel's step from the previous column, or
// kPathStart.
PathEnd BestPath(const uint8_t* pixels, int32_t width, int32_t height, std::vector<int8_t>* from) {
    std::vector<int32_t> before(static_cast<size_t>(height), kNoPath), now(static_cast<size_t>(height));
    PathEnd best;
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            int8_t& step = (*from)[static_cast<size_t>(y) * width + x];
            if (pixels[static_cast<size_t>(y) * width + x] == kLinePixelInk) {
                now[static_cast<size_t>(y)] = kNoPath;
                step = kPathStart;
                continue;
            }
            int32_t score = 0;
            step = kPathStart;
            for (const int8_t dy : {int8_t{0}, int8_t{-1}, int8_t{1}}) {
                const int32_t row = y + dy;
                if (row < 0 || row >= height || before[static_cast<size_t>(row)] == kNoPath) continue;
                const int32_t s = before[static_cast<size_t>(row)] - (dy != 0 ? 1 : 0);
                if (s > score) score = s, step = dy;
            }
            if (CutHeight(pixels, width, height, x, y) > 0) ++score;
            now[static_cast<size_t>(y)] = score;
            if (score > best.score) best = {score, x, y};
        }
        before.swap(now);
    }
    return best;
}

}  // namespace

std::vector<ScratchPixel> MendThinScratches(uint8_t* pixels, int32_t width, int32_t height) {
    std::vector<ScratchPixel> filled;
    if (pixels == nullptr || width <= 0 || height <= 2) return filled;
    int32_t cuts = 0;
    for (int32_t y = 1; y < height && cuts < kScratchLeastScore; ++y)
        for (int32_t x = 0; x < width && cuts < kScratchLeastScore; ++x)
            if (CutHeight(pixels, width, height, x, y) > 0) ++cuts;
    if (cuts < kScratchLeastScore) return filled;

    std::vector<int8_t> from(static_cast<size_t>(width) * height);
    std::vector<ScratchPixel> path;
    for (int32_t n = 0; n < kScratchMostPaths; ++n) {
        const PathEnd end = BestPath(pixels, width, height, &from);
        if (end.score < kScratchLeastScore) break;
        // The cuts of the path, from its end back to its start.
        path.clear();
        for (int32_t x = end.x, y = end.y; x >= 0;) {
            if (CutHeight(pixels, width, height, x, y) > 0) path.push_back({x, y});
            const int8_t step = from[static_cast<size_t>(y) * width + x];
            if (step == kPathStart) break;
            y += step;
            --x;
        }
        // The places it cuts strokes and the gaps under dots it passes; a
        // scratch that cuts a few strokes for certain also cuts stems near
        // their tops or ends, whose stubs look like dots.
        int32_t places = 0, dots = 0;
        for (size_t first = 0, last = 0; first < path.size(); first = ++last) {
            while (last + 1 < path.size() && path[last + 1].x == path[last].x - 1) ++last;
            if (GapUnderADot(pixels, width, height, path, first, last)) {
                ++dots;
            } else {
                ++places;
            }
        }
        if (places < kScratchLeastStrokeCuts || places + dots < kScratchLeastCuts) break;
        for (const ScratchPixel& cut : path) {
            const int32_t rows = CutHeight(pixels, width, height, cut.x, cut.y);
            for (int32_t k = 0; k < rows; ++k) {
                pixels[static_cast<size_t>(cut.y + k) * width + cut.x] = kLinePixelInk;
                filled.push_back({cut.x, cut.y + k});
            }
        }
    }
    return filled;
}

}  // namespace engine
