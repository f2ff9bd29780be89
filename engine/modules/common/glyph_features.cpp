#include "modules/common/glyph_features.h"

#include <algorithm>
#include <array>

namespace engine::modules {
namespace {

// Neighbour bits: UL U UR L R DL D DR.
enum : uint8_t { kUL = 1, kU = 2, kUR = 4, kL = 8, kR = 16, kDL = 32, kD = 64, kDR = 128 };

struct DirectionShape {
    uint8_t axis;
    uint8_t sideA;
    uint8_t sideB;
};
constexpr DirectionShape kShapes[4] = {
    {kL | kR, kUL | kU | kUR, kDL | kD | kDR},
    {kU | kD, kUL | kL | kDL, kUR | kR | kDR},
    {kUL | kDR, kU | kUR | kR, kL | kDL | kD},
    {kUR | kDL, kUL | kU | kL, kR | kDR | kD},
};

// Value by axis count m, side counts a and b.
constexpr uint8_t kValue[3][4][4] = {
    {{0, 5, 10, 15}, {5, 2, 7, 12}, {10, 7, 4, 9}, {15, 12, 9, 6}},
    {{3, 6, 9, 12}, {6, 1, 4, 9}, {9, 4, 1, 6}, {12, 9, 6, 3}},
    {{6, 9, 12, 15}, {9, 4, 7, 10}, {12, 7, 2, 5}, {15, 10, 5, 0}},
};

constexpr int PopCount(uint8_t v) {
    int n = 0;
    for (; v; v &= static_cast<uint8_t>(v - 1)) ++n;
    return n;
}

struct DirectionTables {
    std::array<std::array<uint8_t, 256>, 4> value{};
    // The four values of a code, direction k in bits 16k to 16k + 15.
    std::array<uint64_t, 256> packed{};
    constexpr DirectionTables() {
        for (int k = 0; k < 4; ++k) {
            for (int code = 0; code < 256; ++code) {
                const auto c = static_cast<uint8_t>(code);
                const int m = PopCount(c & kShapes[k].axis);
                const int a = PopCount(c & kShapes[k].sideA);
                const int b = PopCount(c & kShapes[k].sideB);
                value[k][code] = kValue[m][a][b];
                packed[code] |= static_cast<uint64_t>(value[k][code]) << (16 * k);
            }
        }
    }
};
constexpr DirectionTables kDirections;

// The glyph with a ring of paper around it.
constexpr int kPaddedSize = kNormSize + 2;

// Scratch of the edge-profile step (the module's functions are not re-entrant).
int g_depth[kNormSize];

// Depth of the first ink pixel from one border, looking at most 32 pixels in.
int Depth(const uint8_t* norm, int side, int index) {
    for (int step = 0; step < 32; ++step) {
        int row = 0;
        int col = 0;
        switch (side) {
            case 0: row = index, col = step; break;
            case 1: row = step, col = index; break;
            case 2: row = index, col = kNormSize - 1 - step; break;
            default: row = kNormSize - 1 - step, col = index; break;
        }
        if (norm[row * kNormSize + col]) return step;
    }
    return 32;
}

}  // namespace

uint8_t DirectionValue(int k, uint8_t neighbourCode) {
    return kDirections.value[k & 3][neighbourCode];
}

uint8_t GlyphRatioByte(int width, int height) {
    const int smaller = std::max(1, std::min(width, height));
    const int v = std::clamp((16 * (height - width)) / smaller, -127, 127);
    return static_cast<uint8_t>(128 + v);
}

bool NormalizeGlyph64(int width, int height, const uint8_t* glyph, uint8_t* out) {
    if (width < 1 || height < 1 || glyph == nullptr || out == nullptr) return false;
    std::array<uint16_t, kNormSize> rowMap{}, colMap{};
    for (int d = 0; d < kNormSize; ++d) {
        rowMap[d] = static_cast<uint16_t>(((d * (height - 1) * 256) / 64 + 128) >> 8);
        colMap[d] = static_cast<uint16_t>(((d * (width - 1) * 256) / 64 + 128) >> 8);
    }
    for (int r = 0; r < kNormSize; ++r) {
        const uint8_t* src = glyph + static_cast<size_t>(rowMap[r]) * static_cast<size_t>(width);
        for (int c = 0; c < kNormSize; ++c) out[r * kNormSize + c] = src[colMap[c]] == 0 ? 1 : 0;
    }
    return true;
}

void ComputeGlyphFeatures(const uint8_t* norm, int width, int height, uint8_t* f) {
    // Edge profiles.
    for (int side = 0; side < 4; ++side) {
        for (int i = 0; i < kNormSize; ++i) g_depth[i] = Depth(norm, side, i);
        int q[kNormSize];
        q[0] = (g_depth[0] + g_depth[1]) >> 1;
        for (int i = 1; i < kNormSize - 1; ++i)
            q[i] = (g_depth[i - 1] >> 2) + (g_depth[i] >> 1) + (g_depth[i + 1] >> 2);
        q[kNormSize - 1] = (g_depth[kNormSize - 2] + g_depth[kNormSize - 1]) >> 1;
        for (int b = 0; b < 8; ++b) {
            int sum = 0;
            for (int i = 8 * b; i < 8 * b + 8; ++i) sum += q[i];
            f[kEdgeSumOffset + 8 * side + b] = static_cast<uint8_t>(std::min(255, sum));
            f[kEdgeTrendOffset + 8 * side + b] = static_cast<uint8_t>(q[8 * b + 7] - q[8 * b] + 128);
        }
    }
    // Zone ink counts and direction sums, on a copy of the glyph inside a
    // ring of paper (no bounds checks), the four direction values of a
    // neighbour code added at once in the 16-bit lanes of one word (a zone's
    // sum is at most 64 x 15).
    uint8_t padded[kPaddedSize * kPaddedSize] = {};
    for (int r = 0; r < kNormSize; ++r) {
        for (int c = 0; c < kNormSize; ++c) padded[(r + 1) * kPaddedSize + c + 1] = norm[r * kNormSize + c] != 0;
    }
    for (int zr = 0; zr < 8; ++zr) {
        for (int zc = 0; zc < 8; ++zc) {
            int ink = 0;
            uint64_t sums = 0;
            for (int r = 8 * zr; r < 8 * zr + 8; ++r) {
                const uint8_t* up = padded + r * kPaddedSize + 8 * zc + 1;
                const uint8_t* mid = up + kPaddedSize;
                const uint8_t* down = mid + kPaddedSize;
                for (int c = 0; c < 8; ++c) {
                    ink += mid[c];
                    const int code = up[c - 1] * kUL | up[c] * kU | up[c + 1] * kUR | mid[c - 1] * kL |
                                     mid[c + 1] * kR | down[c - 1] * kDL | down[c] * kD | down[c + 1] * kDR;
                    sums += kDirections.packed[code];
                }
            }
            f[kZoneInkOffset + 8 * zr + zc] = static_cast<uint8_t>(ink);
            for (int k = 0; k < 4; ++k) {
                const int sum = static_cast<int>((sums >> (16 * k)) & 0xFFFF);
                f[kDirectionOffset + 32 * zr + 4 * zc + k] = static_cast<uint8_t>(255 * sum / 960);
            }
        }
    }
    f[kRatioOffset] = GlyphRatioByte(width, height);
}

}  // namespace engine::modules
