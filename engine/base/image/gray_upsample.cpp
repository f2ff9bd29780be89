#include "base/image/gray_upsample.h"

#include <algorithm>
#include <cstring>

#include "base/engine_status.h"
#include "base/image/mono_crop.h"

namespace engine {
namespace {

constexpr uint64_t kGreyHead = kBitmapHeaderSize + 1024;

inline uint8_t Clamp(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

uint64_t UpsampleScratchSize(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return kGreyHead + BitmapStride(width, 8) * height + sizeof(uint8_t*) * static_cast<uint64_t>(height);
}

int16_t CropUpsampleGray2x(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box, int16_t value, int32_t,
                           uint8_t* scratch) {
    if (source == nullptr || source->header == nullptr || source->bits == nullptr || destination == nullptr)
        return kStatusBadArgument;
    const tagBITMAPINFOHEADER& sh = *source->header;
    if (!ClipNodeBox(&box, sh.biWidth, sh.biHeight)) return kStatusBadArgument;
    if (sh.biBitCount == 1) return BitmapCropBox(source, destination, box, value, 0) ? kStatusOk : kStatusBadArgument;
    if (scratch == nullptr || destination->header == nullptr) return kStatusBadArgument;
    BITMAPPTR crop;
    crop.header = BitmapHeaderInBlock(scratch);
    int cropped = 0;
    if (sh.biBitCount == 16 || sh.biBitCount == 24 || sh.biBitCount == 32) {
        cropped = BitmapRegionToGray8(source, &crop, box, value, 0);
    } else if (sh.biBitCount == 8) {
        cropped = BitmapCropBox(source, &crop, box, value, 0);
    }
    if (!cropped) return kStatusBadArgument;
    const int w = crop.header->biWidth, h = crop.header->biHeight;
    uint8_t* table = scratch + kGreyHead + BitmapStride(w, 8) * h;
    if (!BitmapCreateEx(destination, 2 * w, 2 * h, 8, 2 * crop.header->biXPelsPerMeter,
                        2 * crop.header->biYPelsPerMeter, 0)) {
        return kStatusBadArgument;
    }
    return UpsampleGray2x(&crop, destination, 2, table) ? 1 : kStatusBadArgument;
}

int UpsampleGray2x(const BITMAPPTR* source, BITMAPPTR* destination, int16_t, uint8_t* rowTable) {
    if (source == nullptr || source->header == nullptr || source->bits == nullptr || destination == nullptr ||
        destination->header == nullptr || destination->bits == nullptr || rowTable == nullptr) {
        return 0;
    }
    const int w = source->header->biWidth, h = source->header->biHeight;
    if (source->header->biBitCount != 8 || destination->header->biBitCount != 8 || w <= 0 || h <= 0 ||
        destination->header->biWidth != 2 * w || destination->header->biHeight != 2 * h) {
        return 0;
    }
    const uint64_t s = BitmapStride(w, 8), S = BitmapStride(2 * w, 8);
    // The table may sit at any byte of the caller's buffer.
    for (int r = 0; r < h; ++r) {
        const uint8_t* row = source->bits + s * r;
        std::memcpy(rowTable + sizeof row * r, &row, sizeof row);
    }
    auto rowAt = [&](int r) {
        const uint8_t* row;
        std::memcpy(&row, rowTable + sizeof row * r, sizeof row);
        return row;
    };
    for (int i = 0; i < 2 * h; ++i) {
        const int r = i / 2;
        uint8_t* out = destination->bits + S * i;
        const uint8_t* row = rowAt(r);
        if (r - 1 < 0 || r + 2 >= h) {
            for (uint64_t k = 0; k < S; ++k) out[k] = row[k / 2];
            continue;
        }
        const uint8_t* rows[4] = {rowAt(r - 1), row, rowAt(r + 1), rowAt(r + 2)};
        auto across = [&](const uint8_t* p, int c) { return Cubic4(p[c - 1], p[c], p[c + 1], p[c + 2]); };
        for (uint64_t j = 0; j < S; ++j) {
            const int c = static_cast<int>(j / 2);
            const bool oddColumn = (j & 1) != 0, oddRow = (i & 1) != 0;
            if (j <= 1 || c + 2 >= w || (!oddColumn && !oddRow)) {
                out[j] = row[c];
            } else if (oddColumn && !oddRow) {
                out[j] = Clamp(across(row, c));
            } else if (!oddColumn) {
                out[j] = Clamp(Cubic4(rows[0][c], rows[1][c], rows[2][c], rows[3][c]));
            } else {
                out[j] = Clamp(Cubic4(across(rows[0], c), across(rows[1], c), across(rows[2], c), across(rows[3], c)));
            }
        }
    }
    return 1;
}

void FindRuleRows(const BITMAPPTR* grey, uint8_t* scratch, int32_t* topRow, int32_t* bottomRow) {
    if (grey == nullptr || grey->header == nullptr || grey->bits == nullptr || scratch == nullptr) return;
    const int w = grey->header->biWidth, h = grey->header->biHeight;
    *topRow = 0;
    *bottomRow = h - 1;
    const uint64_t s = BitmapStride(w, 8);
    auto marks = [&](int y) {
        uint16_t count = 0;
        if (y < 1 || y > h - 2) return count;
        const uint8_t* p = grey->bits + s * y;
        for (int x = 1; x < w - 1; ++x) {
            const uint8_t* up = p - s + x;
            const uint8_t* dn = p + s + x;
            const uint8_t* at = p + x;
            const int gy = (up[-1] + 2 * up[0] + up[1]) - (dn[-1] + 2 * dn[0] + dn[1]);
            const int gx = (up[1] + 2 * at[1] + dn[1]) - (up[-1] + 2 * at[-1] + dn[-1]);
            if (gx * gx + gy * gy > 3600) ++count;
        }
        return count;
    };
    auto best = [&](int from, int to, int64_t needed, int32_t* row) {
        int most = -1;
        for (int y = std::max(from, 0); y < to && y < h; ++y) {
            const uint16_t count = marks(y);
            std::memcpy(scratch + 2 * y, &count, 2);
            if (count > most) most = count, *row = count > needed ? y : *row;
        }
    };
    int32_t upper = 0, lower = h - 1;
    best(5, h / 8, static_cast<int64_t>(w) * 45 / 100, &upper);
    best(h * 75 / 100, h * 9 / 10, static_cast<int64_t>(w) * 75 / 100, &lower);
    *topRow = upper;
    *bottomRow = lower;
}

}  // namespace engine
