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
    constexpr DirectionTables() {
        for (int k = 0; k < 4; ++k) {
            for (int code = 0; code < 256; ++code) {
                const auto c = static_cast<uint8_t>(code);
                const int m = PopCount(c & kShapes[k].axis);
                const int a = PopCount(c & kShapes[k].sideA);
                const int b = PopCount(c & kShapes[k].sideB);
                value[k][code] = kValue[m][a][b];
            }
        }
    }
};
constexpr DirectionTables kDirections;

// Scratch of the edge-profile step (the module's functions are not re-entrant).
int g_depth[kNormSize];

inline bool Ink(const uint8_t* norm, int row, int col) {
    return row >= 0 && row < kNormSize && col >= 0 && col < kNormSize && norm[row * kNormSize + col] != 0;
}

uint8_t NeighbourCodeChecked(const uint8_t* n, int r, int c) {
    uint8_t code = 0;
    if (Ink(n, r - 1, c - 1)) code |= kUL;
    if (Ink(n, r - 1, c)) code |= kU;
    if (Ink(n, r - 1, c + 1)) code |= kUR;
    if (Ink(n, r, c - 1)) code |= kL;
    if (Ink(n, r, c + 1)) code |= kR;
    if (Ink(n, r + 1, c - 1)) code |= kDL;
    if (Ink(n, r + 1, c)) code |= kD;
    if (Ink(n, r + 1, c + 1)) code |= kDR;
    return code;
}

uint8_t NeighbourCodeInner(const uint8_t* n, int r, int c) {
    const uint8_t* up = n + (r - 1) * kNormSize + c;
    const uint8_t* mid = n + r * kNormSize + c;
    const uint8_t* down = n + (r + 1) * kNormSize + c;
    return static_cast<uint8_t>((up[-1] ? kUL : 0) | (up[0] ? kU : 0) | (up[1] ? kUR : 0) | (mid[-1] ? kL : 0) |
                                (mid[1] ? kR : 0) | (down[-1] ? kDL : 0) | (down[0] ? kD : 0) | (down[1] ? kDR : 0));
}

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
    // Zone ink counts and direction sums.
    for (int zr = 0; zr < 8; ++zr) {
        for (int zc = 0; zc < 8; ++zc) {
            const bool border = zr == 0 || zr == 7 || zc == 0 || zc == 7;
            int ink = 0;
            int sum[4] = {0, 0, 0, 0};
            for (int r = 8 * zr; r < 8 * zr + 8; ++r) {
                for (int c = 8 * zc; c < 8 * zc + 8; ++c) {
                    if (norm[r * kNormSize + c]) ++ink;
                    const uint8_t code = border ? NeighbourCodeChecked(norm, r, c) : NeighbourCodeInner(norm, r, c);
                    for (int k = 0; k < 4; ++k) sum[k] += kDirections.value[k][code];
                }
            }
            f[kZoneInkOffset + 8 * zr + zc] = static_cast<uint8_t>(ink);
            for (int k = 0; k < 4; ++k)
                f[kDirectionOffset + 32 * zr + 4 * zc + k] = static_cast<uint8_t>(255 * sum[k] / 960);
        }
    }
    f[kRatioOffset] = GlyphRatioByte(width, height);
}

}  // namespace engine::modules
