// Normalisation, the 640 feature bytes and their projection.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "modules/cjk/cjk_classifier.h"

namespace engine::cjk {

const int8_t kNeighbourDirection[256] = {
    -1, 3,  0,  0,  1,  0,  0,  0,  2,  2,  3,  3,  3,  3,  0,  3,   // 0x00
    2,  1,  1,  0,  2,  1,  1,  1,  -1, 3,  0,  0,  1,  0,  0,  0,   // 0x10
    1,  2,  3,  3,  -1, 3,  0,  0,  2,  2,  2,  3,  2,  2,  3,  3,   // 0x20
    3,  -1, 1,  0,  2,  1,  1,  0,  1,  2,  3,  3,  -1, 3,  0,  0,   // 0x30
    0,  1,  -1, 3,  3,  -1, 1,  0,  1,  2,  2,  2,  1,  2,  3,  3,   // 0x40
    3,  3,  2,  1,  2,  2,  2,  1,  0,  1,  -1, 3,  3,  -1, 1,  0,   // 0x50
    0,  1,  1,  2,  0,  1,  -1, 3,  1,  1,  2,  2,  1,  2,  2,  2,   // 0x60
    0,  0,  3,  -1, 3,  3,  2,  1,  0,  1,  1,  2,  0,  1,  -1, 3,   // 0x70
    3,  -1, 1,  0,  2,  1,  1,  0,  1,  2,  3,  3,  -1, 3,  0,  0,   // 0x80
    2,  2,  2,  1,  2,  2,  1,  1,  3,  -1, 1,  0,  2,  1,  1,  0,   // 0x90
    0,  1,  -1, 3,  3,  -1, 1,  0,  1,  2,  2,  2,  1,  2,  3,  3,   // 0xA0
    3,  3,  2,  1,  2,  2,  2,  1,  0,  1,  -1, 3,  3,  -1, 1,  0,   // 0xB0
    0,  0,  3,  -1, 3,  3,  2,  1,  0,  1,  1,  2,  0,  1,  -1, 3,   // 0xC0
    3,  3,  2,  2,  3,  2,  2,  2,  0,  0,  3,  -1, 3,  3,  2,  1,   // 0xD0
    0,  0,  0,  1,  0,  0,  3,  -1, 1,  1,  1,  2,  0,  1,  1,  2,   // 0xE0
    3,  0,  3,  3,  3,  3,  2,  2,  0,  0,  0,  1,  0,  0,  3,  -1,  // 0xF0
};

namespace {

// Source index of each of the 64 target positions, by line density: every
// source line weighs 4 plus its ink, and the target spreads the weights
// evenly.
void DensityMap(const std::vector<uint16_t>& weight, int count, std::vector<float>& pos, uint16_t* map) {
    uint32_t total = 0;
    for (int i = 0; i < count; ++i) total += weight[static_cast<size_t>(i)];
    const float e = 64.0f / static_cast<float>(total);
    pos[0] = static_cast<float>(weight[0]) * e - 1.0f;
    for (int i = 1; i < count - 1; ++i)
        pos[static_cast<size_t>(i)] = pos[static_cast<size_t>(i - 1)] + e * weight[static_cast<size_t>(i)];
    pos[static_cast<size_t>(count - 1)] = 63.0f;
    int index = 1;
    for (int m = 0; m < kNormSize; ++m) {
        const float fm = static_cast<float>(m);
        if (fm <= pos[0]) {
            map[m] = 0;
            continue;
        }
        int d = index - 1;
        while (d + 1 < count && !(fm <= pos[static_cast<size_t>(d + 1)])) ++d;
        if (d + 1 >= count) d = count - 2;  // pos[count - 1] is 63: never reached
        const float ratio =
            (fm - pos[static_cast<size_t>(d)]) / (pos[static_cast<size_t>(d + 1)] - pos[static_cast<size_t>(d)]);
        const double source = static_cast<double>(ratio + static_cast<float>(d)) + 0.4999;
        map[m] = static_cast<uint16_t>(std::clamp(static_cast<int>(source), 0, count - 1));
        index = d + 1;
    }
}

}  // namespace

bool NormalizeCharImage(int width, int height, const uint8_t* pixels, uint8_t* target) {
    if (width <= 0 || height <= 0 || pixels == nullptr) return false;
    std::vector<uint16_t> rowWeight(static_cast<size_t>(height), 4), columnWeight(static_cast<size_t>(width), 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<size_t>(y) * width + x]) {
                ++rowWeight[static_cast<size_t>(y)];
                ++columnWeight[static_cast<size_t>(x)];
            }
    std::vector<float> rowPos(static_cast<size_t>(height)), columnPos(static_cast<size_t>(width));
    uint16_t rowMap[kNormSize], columnMap[kNormSize];
    DensityMap(rowWeight, height, rowPos, rowMap);
    DensityMap(columnWeight, width, columnPos, columnMap);
    for (int m = 0; m < kNormSize; ++m) {
        const uint8_t* src = pixels + static_cast<size_t>(rowMap[m]) * width;
        for (int k = 0; k < kNormSize; ++k) target[m * kNormSize + k] = src[columnMap[k]];
    }
    return true;
}

namespace {

// Blank pixels before the first ink along a line of the normalised image,
// at most 32.
int Distance(const uint8_t* img, int start, int step) {
    int d = 0;
    while (d < 32 && img[start + d * step] == 0) ++d;
    return d;
}

void ComputeProfiles(const uint8_t* img, uint8_t* f) {
    int prevLeft = 0, prevRight = 0, prevTop = 0, prevBottom = 0;
    for (int band = 0; band < 16; ++band) {
        unsigned left = 0, right = 0, leftChange = 0, rightChange = 0;
        unsigned top = 0, bottom = 0, topChange = 0, bottomChange = 0;
        for (int i = band * 4; i < band * 4 + 4; ++i) {
            const int l = Distance(img, i * kNormSize, 1);
            const int r = Distance(img, i * kNormSize + 63, -1);
            left += static_cast<unsigned>(l);
            right += static_cast<unsigned>(r);
            leftChange += static_cast<unsigned>(std::abs(l - prevLeft));
            rightChange += static_cast<unsigned>(std::abs(r - prevRight));
            prevLeft = l;
            prevRight = r;
            const int t = Distance(img, i, kNormSize);
            const int b = Distance(img, 63 * kNormSize + i, -kNormSize);
            top += static_cast<unsigned>(t);
            bottom += static_cast<unsigned>(b);
            topChange += static_cast<unsigned>(std::abs(t - prevTop));
            bottomChange += static_cast<unsigned>(std::abs(b - prevBottom));
            prevTop = t;
            prevBottom = b;
        }
        f[band] = static_cast<uint8_t>(left);
        f[16 + band] = static_cast<uint8_t>(top);
        f[32 + band] = static_cast<uint8_t>(right);
        f[48 + band] = static_cast<uint8_t>(bottom);
        f[64 + band] = static_cast<uint8_t>(leftChange);
        f[80 + band] = static_cast<uint8_t>(topChange);
        f[96 + band] = static_cast<uint8_t>(rightChange);
        f[112 + band] = static_cast<uint8_t>(bottomChange);
    }
}

void ComputeDensity(const uint8_t* img, uint8_t* f) {
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            unsigned n = 0;
            for (int y = 4 * i; y < 4 * i + 4; ++y)
                for (int x = 4 * j; x < 4 * j + 4; ++x) n += img[y * kNormSize + x] != 0;
            f[128 + 16 * i + j] = static_cast<uint8_t>(n);
        }
}

// The neighbour direction of pixel (y, x) of a normalised image; outside
// neighbours are blank.
int DirectionAt(const uint8_t* img, int y, int x) {
    auto ink = [img](int yy, int xx) {
        return yy >= 0 && xx >= 0 && yy < kNormSize && xx < kNormSize && img[yy * kNormSize + xx] != 0;
    };
    const int mask = (ink(y - 1, x - 1) ? 0x01 : 0) | (ink(y - 1, x) ? 0x02 : 0) | (ink(y - 1, x + 1) ? 0x04 : 0) |
                     (ink(y, x - 1) ? 0x08 : 0) | (ink(y, x + 1) ? 0x10 : 0) | (ink(y + 1, x - 1) ? 0x20 : 0) |
                     (ink(y + 1, x) ? 0x40 : 0) | (ink(y + 1, x + 1) ? 0x80 : 0);
    return kNeighbourDirection[mask];
}

void ComputeDirections(const uint8_t* img, uint8_t* f) {
    std::memset(f + 384, 0, 256);
    for (int y = 0; y < kNormSize; ++y)
        for (int x = 0; x < kNormSize; ++x) {
            if (img[y * kNormSize + x] == 0) continue;
            const int dir = DirectionAt(img, y, x);
            if (dir < 0) continue;
            uint8_t& count = f[384 + 32 * (y / 8) + 4 * (x / 8) + dir];
            count = static_cast<uint8_t>(count + 1);
        }
}

// The position of a feature byte of the image turned clockwise by a quarter
// turn in the unturned image's bytes. The turn takes pixel (row r, column c)
// to (c, 63 - r): the new left side is the old bottom, the new top the old
// left read from the bottom up, the new right the old top, the new bottom
// the old right read from the bottom up.
int QuarterTurnSource(int target) {
    if (target < 128) {
        const int group = target / 16, band = target % 16;
        // left, top, right, bottom (profiles 0-3, changes 4-7): source side
        // and whether the band order reverses.
        static constexpr int kFrom[8] = {3, 0, 1, 2, 7, 4, 5, 6};
        static constexpr bool kReversed[8] = {false, true, false, true, false, true, false, true};
        return kFrom[group] * 16 + (kReversed[group] ? 15 - band : band);
    }
    if (target < 384) {
        const int i = (target - 128) / 16, j = (target - 128) % 16;
        return 128 + 16 * (15 - j) + i;
    }
    const int cell = (target - 384) / 4, k = (target - 384) % 4;
    const int i = cell / 8, j = cell % 8;
    return 384 + 32 * (7 - j) + 4 * i + (k + 2) % 4;
}

}  // namespace

int TurnedFeatureSource(int turns, int target) {
    int at = target;
    for (int t = 0; t < (turns & 3); ++t) at = QuarterTurnSource(at);
    return at;
}

void ComputeEdgeDirectionFeatures(const uint8_t* normalized, uint8_t* features, int offset) {
    uint8_t* out = features + offset;
    std::memset(out, 0, kEdgeDirectionBytes);
    constexpr int kHalf = kNormSize / 2;
    // Along one line of the half from its outer edge inwards: the first ink
    // pixel and the first after the blank run that follows it.
    auto scan = [normalized](int y0, int x0, int dy, int dx, uint8_t* histogram) {
        int found = 0;
        bool inInk = false, passedInk = false;
        for (int n = 0; n < kHalf && found < 2; ++n) {
            const int y = y0 + n * dy, x = x0 + n * dx;
            const bool ink = normalized[y * kNormSize + x] != 0;
            if (ink && !inInk && (found == 0 || passedInk)) {
                const int dir = DirectionAt(normalized, y, x);
                if (dir >= 0) histogram[dir] = static_cast<uint8_t>(histogram[dir] + 1);
                ++found;
                passedInk = false;
            }
            if (!ink && inInk) passedInk = true;
            inInk = ink;
        }
    };
    for (int line = 0; line < kNormSize; ++line) {
        const int band = line / 8;
        scan(line, 0, 0, 1, out + 4 * band);                    // from the left
        scan(line, kNormSize - 1, 0, -1, out + 32 + 4 * band);  // from the right
        scan(0, line, 1, 0, out + 64 + 4 * band);               // from the top
        scan(kNormSize - 1, line, -1, 0, out + 96 + 4 * band);  // from the bottom
    }
}

void FillStrokeGaps(int width, int height, uint8_t* pixels) {
    if (width <= 0 || height <= 0 || pixels == nullptr) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Horizontal and vertical ink run length through every pixel.
    std::vector<uint16_t> across(n, 0), down(n, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width;) {
            if (pixels[static_cast<size_t>(y) * width + x] == 0) {
                ++x;
                continue;
            }
            int e = x;
            while (e < width && pixels[static_cast<size_t>(y) * width + e] != 0) ++e;
            for (int k = x; k < e; ++k)
                across[static_cast<size_t>(y) * width + k] = static_cast<uint16_t>(std::min(e - x, 0xFFFF));
            x = e;
        }
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height;) {
            if (pixels[static_cast<size_t>(y) * width + x] == 0) {
                ++y;
                continue;
            }
            int e = y;
            while (e < height && pixels[static_cast<size_t>(e) * width + x] != 0) ++e;
            for (int k = y; k < e; ++k)
                down[static_cast<size_t>(k) * width + x] = static_cast<uint16_t>(std::min(e - y, 0xFFFF));
            y = e;
        }
    // A neighbour carries the stroke across the gap when its run along the
    // gap's direction is at least 3 and longer than its run across.
    auto carries = [&](size_t at, bool horizontal) {
        const int along = horizontal ? across[at] : down[at], other = horizontal ? down[at] : across[at];
        return along >= 3 && along > other;
    };
    std::vector<size_t> fill;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            if (pixels[at] != 0) continue;
            bool filled = false;
            if (x > 0 && x + 1 < width && pixels[at - 1] != 0 && pixels[at + 1] != 0)
                filled = carries(at - 1, true) || carries(at + 1, true);
            if (!filled && y > 0 && y + 1 < height && pixels[at - width] != 0 && pixels[at + width] != 0)
                filled = carries(at - width, false) || carries(at + width, false);
            if (filled) fill.push_back(at);
        }
    for (size_t at : fill) pixels[at] = 1;
}

void ComputeCharFeatures(const uint8_t* normalized, uint8_t* features) {
    ComputeProfiles(normalized, features);
    ComputeDensity(normalized, features);
    ComputeDirections(normalized, features);
}

void ProjectCharFeatures(const uint8_t* features, const int16_t* matrix, const int32_t* offsets, int shift,
                         int16_t* projected) {
    for (int i = 0; i < kProjectedCount; ++i) {
        const int16_t* row = matrix + static_cast<size_t>(i) * kFeatureBytes;
        uint32_t sum = 0;  // wraps as a 32-bit signed sum would
        for (int j = 0; j < kFeatureBytes; ++j)
            sum += static_cast<uint32_t>(static_cast<int32_t>(features[j]) * static_cast<int32_t>(row[j]));
        const int64_t value = static_cast<int64_t>(static_cast<int32_t>(sum) >> shift) - offsets[i];
        projected[i] = static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
    }
}

}  // namespace engine::cjk
