/*
 * Enlarges a grey region to twice its size and, separately, looks for strong edge rows near the
 * top and bottom of a grey image. For the doubling, the region is first cut into the caller's
 * scratch block, then the destination is laid out from the size of that crop, and last the pixels
 * are filled: first by plain repetition, then by cubic values wherever four neighbours exist. The
 * row search reads the image only and leaves its counts in the caller's buffer.
 */
#include "base/image/gray_upsample.h"

#include <algorithm>
#include <cstring>

#include "base/engine_status.h"
#include "base/image/mono_crop.h"

namespace engine {
namespace {

// Offset of the pixel rows in an 8-bit block: the header, then 256 palette entries of four bytes.
constexpr uint64_t kGreyHead = kBitmapHeaderSize + 1024;

inline uint8_t Clamp(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

uint64_t UpsampleScratchSize(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return kGreyHead + BitmapStride(width, 8) * height + sizeof(uint8_t*) * static_cast<uint64_t>(height);
}

// The box is clipped before the depth is looked at, so the scratch area is filled by the clipped
// size, not the one asked for. A one-bit source leaves early and needs no scratch area.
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
    // The row table starts right behind the crop's last row, the same layout that
    // UpsampleScratchSize adds up.
    uint8_t* table = scratch + kGreyHead + BitmapStride(w, 8) * h;
    // Twice the pixels at twice the resolution keep the printed size of the region.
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
    // Every output byte starts as its source pixel (the padding too); the
    // source rows with two rows on each side then get their inner columns
    // (1 to w - 3) interpolated: across in the even output row, down and
    // down-across in the odd one.
    for (int i = 0; i < 2 * h; ++i) {
        const uint8_t* row = rowAt(i / 2);
        uint8_t* out = destination->bits + S * i;
        // Source bytes 10, 20 become 10, 10, 20, 20, in both output rows of the pair.
        for (uint64_t k = 0; k + 1 < S; k += 2) out[k] = out[k + 1] = row[k / 2];
        if ((S & 1) != 0) out[S - 1] = row[(S - 1) / 2];
    }
    // With fewer than four rows or columns no pixel has all its neighbours, so the plain
    // repetition stands.
    if (h < 4 || w < 4) return 1;
    // Columns a strip at a time; each source row's values across (not
    // clamped) are computed once into a ring of four rows.
    constexpr int kStrip = 512;
    // Unclamped values run from -32 (0 between two 255s on each side) to 287 (255 between two 0s),
    // so 16 bits hold them.
    int16_t across[4][kStrip];
    for (int from = 1; from <= w - 3; from += kStrip) {
        // The last strip ends at column w - 3: for w = 1000 the strips are 512 columns from 1 and
        // 485 from 513, up to 997.
        const int n = std::min(kStrip, w - 2 - from);
        int ready = -1;  // the last source row whose values across are in the ring
        auto computeAcross = [&](int r) {
            const uint8_t* p = rowAt(r) + from;
            int16_t* a = across[r & 3];
            for (int k = 0; k < n; ++k) a[k] = static_cast<int16_t>(Cubic4(p[k - 1], p[k], p[k + 1], p[k + 2]));
        };
        for (int r = 1; r + 2 < h; ++r) {
            // The first row fills the ring with source rows 0 to 3. Each later row adds one, which
            // overwrites the row that has just dropped out of reach: row 4 takes the slot of row
            // 0.
            for (int q = std::max(ready + 1, r - 1); q <= r + 2; ++q) computeAcross(q);
            ready = r + 2;
            const uint8_t* up = rowAt(r - 1) + from;
            const uint8_t* at = rowAt(r) + from;
            const uint8_t* down = rowAt(r + 1) + from;
            const uint8_t* down2 = rowAt(r + 2) + from;
            const int16_t* a0 = across[(r - 1) & 3];
            const int16_t* a1 = across[r & 3];
            const int16_t* a2 = across[(r + 1) & 3];
            const int16_t* a3 = across[(r + 2) & 3];
            uint8_t* even = destination->bits + S * (2 * r) + 2 * from;
            uint8_t* odd = even + S;
            for (int k = 0; k < n; ++k) {
                even[2 * k + 1] = Clamp(a1[k]);
                odd[2 * k] = Clamp(Cubic4(up[k], at[k], down[k], down2[k]));
                // Works on the unclamped values across, so that overshoot is cut once, at the end,
                // and not before the second kernel.
                odd[2 * k + 1] = Clamp(Cubic4(a0[k], a1[k], a2[k], a3[k]));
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
            // Counts pixels whose gradient is longer than 60. Across a level edge, a difference of
            // 15 between the rows above and below gives 4 * 15 = 60 and is not counted; 16 gives
            // 64 and is.
            if (gx * gx + gy * gy > 3600) ++count;
        }
        return count;
    };
    auto best = [&](int from, int to, int64_t needed, int32_t* row) {
        int most = -1;
        for (int y = std::max(from, 0); y < to && y < h; ++y) {
            const uint16_t count = marks(y);
            std::memcpy(scratch + 2 * y, &count, 2);
            // A row replaces the default only if it beats the rows before it and also passes the
            // threshold; on a tie the earlier row stays.
            if (count > most) most = count, *row = count > needed ? y : *row;
        }
    };
    int32_t upper = 0, lower = h - 1;
    // For 1000 x 800 pixels this searches rows 5 to 99 for more than 450 marks, and the next call
    // rows 600 to 719 for more than 750.
    best(5, h / 8, static_cast<int64_t>(w) * 45 / 100, &upper);
    best(h * 75 / 100, h * 9 / 10, static_cast<int64_t>(w) * 75 / 100, &lower);
    *topRow = upper;
    *bottomRow = lower;
}

}  // namespace engine
