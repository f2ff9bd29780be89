/*
 * Turns a grey strip into black and white through byte maps of the image's stride and height, and
 * changes the bitmap to one bit only at the end. Binarize makes a single region covering the
 * image; BinarizeRegion picks a threshold from the tone balance, leaves 0 for ink and 255 for
 * paper in the result map and returns a code. FinishRegions uses that code to fill gaps or invert,
 * and goes back to the grey pixels through m_bits to add strong edges. It therefore has to run
 * before SetMonoFromBytes changes the bitmap.
 */
#include "base/image/bin_text_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/engine_status.h"

namespace engine {
namespace {

constexpr int kDarkValue = 128;
// EdgeTexture indexes these by level 0 to 3; a higher level lets fewer positions count as edges.
// The last entry equals the cap in EdgeMagnitude, so level 3 keeps only saturated magnitudes.
constexpr int kEdgeLimits[4] = {82, 145, 217, 255};
constexpr int kStrongEdge = 250;

// Thresholding writes 0 and 255, finishing rewrites them as 1 and 254, so both 0 and 1 are ink.
// SetMonoFromBytes splits the bytes at the same place.
inline bool IsInk(uint8_t v) {
    return v <= 1;
}

}  // namespace

CBinTextLine::CBinTextLine(CHDBitmap* image) {
    Attach(image);
}

BinRegion* CBinTextLine::NewRegion() {
    // The zero fill gives a null next pointer and the code kBinPlain, so a fresh region is already
    // a complete one-element list for FreeRegions.
    return static_cast<BinRegion*>(std::calloc(1, sizeof(BinRegion)));
}

void CBinTextLine::FreeRegions(BinRegion* regions) {
    while (regions != nullptr) {
        BinRegion* next = regions->next;
        std::free(regions);
        regions = next;
    }
}

void CBinTextLine::RegionHistogram(const BinRegion& r, const uint8_t* map, int32_t* histogram) const {
    std::fill(histogram, histogram + 256, 0);
    for (int y = r.top; y <= r.bottom; ++y) {
        const uint8_t* row = map + static_cast<ptrdiff_t>(m_stride) * y;
        for (int x = r.left; x <= r.right; ++x) ++histogram[row[x]];
    }
}

bool CBinTextLine::Binarize() {
    if (m_bitmap == nullptr || m_bitCount != 8 || m_bitmap->GetBits() == nullptr || !m_bitmap->OwnsBlock() ||
        m_width <= 0 || m_height <= 0) {
        return false;
    }
    m_bits = m_bitmap->GetBits();
    const size_t bytes = static_cast<size_t>(m_stride) * m_height;
    auto* work = static_cast<uint8_t*>(std::malloc(bytes));
    auto* result = static_cast<uint8_t*>(std::malloc(bytes));
    BinRegion* region = NewRegion();
    if (work == nullptr || result == nullptr || region == nullptr) {
        std::free(work);
        std::free(result);
        FreeRegions(region);
        return false;
    }
    // The dark branch of BinarizeRegion thresholds without overwrite, which keeps any 0 it finds
    // in the map, so the map has to start as all paper.
    std::memset(result, 255, bytes);
    region->left = 0;
    region->top = 0;
    region->right = m_width - 1;
    region->bottom = m_height - 1;
    region->code = BinarizeRegion(*region, m_bits, work, result);
    std::memset(work, 255, bytes);
    FinishRegions(result, work, region);
    FreeRegions(region);
    std::free(work);
    const bool converted = m_bitmap->SetMonoFromBytes(result) != 0;
    std::free(result);
    return converted;
}

uint8_t CBinTextLine::ApplyThreshold(const BinRegion& r, int t, const uint8_t* from, uint8_t* to,
                                     bool overwrite) const {
    // Only the middle band votes on polarity. For rows 0 to 30, g is 6 and rows 6 to 24 are
    // counted; a region of at most five rows has g = 0 and is counted whole.
    const int g = (r.bottom - r.top) / 5;
    int64_t ink = 0, paper = 0;
    for (int y = r.top; y <= r.bottom; ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(m_stride) * y;
        const bool middle = y >= r.top + g && y <= r.bottom - g;
        for (int x = r.left; x <= r.right; ++x) {
            uint8_t& out = to[at + x];
            // Each pixel is read before its own output is written and no neighbour is used, so
            // `from` and `to` may be the same map, as in the thresholds that follow Sharpen.
            if (from[at + x] < t) {
                out = 0;
            } else if (overwrite || out != 0) {
                out = 255;
            }
            if (middle) (out == 0 ? ink : paper) += 1;
        }
    }
    // Ink has to lead by more than a tenth: 550 ink against 500 paper is still plain, since 5500
    // is not above 5500, while 551 is reported as inverted.
    return 10 * ink > 11 * paper ? kBinInverted : kBinPlain;
}

// Subtracts the eight neighbours from k times the pixel, so a flat area is scaled by k - 8 and
// differences are magnified. With k = 9.6 a flat 100 becomes 160, while a 100 among 200s gives 960
// - 1600 and is clamped to 0. The two maps must differ, because neighbours are read after earlier
// outputs have been written.
void CBinTextLine::Sharpen(const BinRegion& r, const uint8_t* from, uint8_t* to, float k) const {
    const ptrdiff_t s = m_stride;
    for (int y = r.top; y <= r.bottom; ++y) {
        for (int x = r.left; x <= r.right; ++x) {
            const ptrdiff_t at = s * y + x;
            if (y == 0 || y == m_height - 1 || x == 0 || x == m_width - 1) {
                to[at] = from[at];
                continue;
            }
            const int around = from[at - s - 1] + from[at - s] + from[at - s + 1] + from[at - 1] + from[at + 1] +
                               from[at + s - 1] + from[at + s] + from[at + s + 1];
            const float d = k * static_cast<float>(from[at]) - static_cast<float>(around);
            to[at] = static_cast<uint8_t>(std::clamp(d, 0.0f, 255.0f));
        }
    }
}

void CBinTextLine::EdgeMagnitude(const BinRegion& r, const uint8_t* source, uint8_t* to, bool threshold) const {
    const ptrdiff_t s = m_stride;
    // The whole map is cleared, not just the region, so the result for one region has to be used
    // before the next call with the same map.
    std::memset(to, 0, static_cast<size_t>(s) * m_height);
    for (int y = std::max(r.top, 1); y <= std::min(r.bottom, m_height - 2); ++y) {
        for (int x = std::max(r.left, 1); x <= std::min(r.right, m_stride - 2); ++x) {
            const uint8_t* p = source + s * y + x;
            const int gy = (p[-s - 1] + 2 * p[-s] + p[-s + 1]) - (p[s - 1] + 2 * p[s] + p[s + 1]);
            const int gx = (p[-s + 1] + 2 * p[1] + p[s + 1]) - (p[-s - 1] + 2 * p[-1] + p[s - 1]);
            const int magnitude = std::min(static_cast<int>(std::sqrt(static_cast<double>(gx * gx + gy * gy))), 255);
            to[s * y + x] = threshold ? (magnitude > kStrongEdge ? 0 : 255) : static_cast<uint8_t>(magnitude);
        }
    }
    if (!threshold) return;
    // The outer rows and columns have no magnitude; they count as no edge, so
    // that merging the edges never draws a frame around the image.
    for (int y = r.top; y <= r.bottom; ++y) {
        for (int x = r.left; x <= r.right; ++x) {
            if (y == 0 || y == m_height - 1 || x == 0 || x >= m_stride - 1) to[s * y + x] = 255;
        }
    }
}

// Chooses the starting index into kEdgeLimits: 1 when tones 25 to 229 cover less than half the
// map, otherwise 0 when tones 192 to 254 cover less than a tenth, else 2. The ranges overlap, so
// tones 192 to 229 count in both sums.
int CBinTextLine::ContrastLevel() {
    Histogram(1);
    int64_t middle = 0, light = 0;
    for (int i = 25; i <= 229; ++i) middle += m_histogram[i];
    for (int i = 192; i <= 254; ++i) light += m_histogram[i];
    const int64_t n = static_cast<int64_t>(m_stride) * m_height;
    if (2 * middle < n) return 1;
    return 10 * light < n ? 0 : 2;
}

int CBinTextLine::EdgeTexture(const uint8_t* source) {
    const size_t bytes = static_cast<size_t>(m_stride) * m_height;
    auto* magnitudes = static_cast<uint8_t*>(std::malloc(bytes));
    auto* mask = static_cast<uint8_t*>(std::malloc(bytes));
    if (magnitudes == nullptr || mask == nullptr) {
        std::free(magnitudes);
        std::free(mask);
        return kStatusBadArgument;
    }
    int level = ContrastLevel();
    // The initialiser follows the order of the struct, where bottom comes before top.
    const BinRegion whole{nullptr, 0, m_width - 1, m_height - 1, 0, 0};
    EdgeMagnitude(whole, source, magnitudes, false);
    int previous = -1;
    bool rise = false, fall = false;
    // Moves the limit until edges fill about 7 to 13.9 percent of the map or the search turns
    // round. From level 1 with 20 percent edges it jumps to 3; if that leaves 5 percent it drops
    // to 2, and with rise and fall both set it stops there. Without the turn check it could swing
    // between levels forever. The mask left behind belongs to the last level tried.
    for (int pass = 0;; ++pass) {
        const int limit = kEdgeLimits[level];
        int64_t edges = 0;
        for (size_t i = 0; i < bytes; ++i) {
            mask[i] = magnitudes[i] >= limit ? 0 : 255;
            edges += mask[i] == 0;
        }
        if (pass > 0) {
            rise = rise || level > previous || level == 3;
            fall = fall || level < previous || level == 0;
        }
        int next = level;
        if (!(rise && fall)) {
            const double fraction = static_cast<double>(edges) / static_cast<double>(bytes);
            if (fraction * 1000 > 139) {
                next = level + 2;
            } else if (fraction * 100 < 7) {
                next = level - 1;
            }
            next = std::clamp(next, 0, 3);
        }
        if (next == level || (rise && fall)) break;
        previous = level;
        level = next;
    }
    int count = 0;
    const ptrdiff_t s = m_stride;
    for (int y = 0; y < m_height - 1; ++y) {
        for (int x = 1; x < m_width && x < m_stride - 1; ++x) {
            const uint8_t* p = mask + s * y + x;
            // An edge counts only when its right neighbour and the three positions below are
            // clear, so a level run of edges with nothing under it counts once, at its right end.
            if (p[0] == 0 && p[1] == 255 && p[s - 1] == 255 && p[s] == 255 && p[s + 1] == 255) ++count;
        }
    }
    std::free(magnitudes);
    std::free(mask);
    return count;
}

// Tone 255 is left out of the total. Tones 0 to 131 must hold at least 47 percent of the rest,
// average 49 to 127, and have an eighth of their pixels more than 20 below that average. With a
// mean of 100, bins 0 to 79 form that deep part.
int CBinTextLine::DarkMean(const int32_t* h) {
    int64_t dark = 0, all = 0, weighted = 0;
    for (int i = 0; i <= 254; ++i) {
        all += h[i];
        if (i <= 131) dark += h[i], weighted += static_cast<int64_t>(i) * h[i];
    }
    if (dark == 0 || 100 * dark < 47 * all) return kNoDarkClass;
    const int m = static_cast<int>(weighted / dark);
    if (m <= 48 || m >= 128) return kNoDarkClass;
    int64_t deep = 0;
    for (int i = 0; i < m - 20; ++i) deep += h[i];
    return 8 * deep >= dark ? m : kNoDarkClass;
}

uint8_t CBinTextLine::BinarizeRegion(const BinRegion& r, const uint8_t* source, uint8_t* work, uint8_t* result) {
    int32_t h[256];
    RegionHistogram(r, source, h);
    int64_t dark = 0;
    for (int i = 0; i < kDarkValue; ++i) dark += h[i];
    const double area = static_cast<double>(r.right - r.left + 1) * (r.bottom - r.top + 1);
    const double d = static_cast<double>(dark) / area;

    if (d > 0.8) {
        const int m = DarkMean(h);
        // Adding 3 to the polarity 0 or 2 gives kBinPlainReinforced or kBinInvertedReinforced,
        // which asks FinishRegions for the edge pass.
        if (m > 0) return ApplyThreshold(r, OtsuThreshold(h, 0, m), source, result, false) + 3;
        return ApplyThreshold(r, IterativeThreshold(h), source, result, false);
    }
    for (int y = r.top; y <= r.bottom; ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(m_stride) * y + r.left;
        std::memcpy(work + at, source + at, static_cast<size_t>(r.right - r.left + 1));
    }
    int32_t hw[256];
    RegionHistogram(r, work, hw);
    const int t = IterativeThreshold(hw);
    if (ApplyThreshold(r, t, work, result, true) == kBinInverted) {
        // Light text on a dark ground is still paper here, as the inversion comes in
        // FinishRegions. Raising the cut by 10 turns more of the grey around the strokes into ink,
        // which thins them before the strong edges are merged in.
        ApplyThreshold(r, t + 10, work, result, true);
        return kBinInvertedReinforced;
    }
    int64_t light = 0, total = 0;
    for (int i = 0; i < 256; ++i) total += hw[i], light += i >= 191 ? hw[i] : 0;
    const double f = total > 0 ? static_cast<double>(light) / static_cast<double>(total) : 1.0;
    int32_t hr[256];
    if (d <= 0.15) {
        if (f >= 0.8) return kBinPlain;
        const int g = EdgeTexture(source);
        if (g <= 1950) return kBinPlain;
        // The first threshold's result is overwritten with sharpened grey, which needs its own
        // histogram because Sharpen shifts the tones. The second threshold then runs in place.
        Sharpen(r, work, result, g > 6000 ? 9.9f : g > 3000 ? 9.8f : 9.6f);
        RegionHistogram(r, result, hr);
        // The polarity vote is dropped: a strip this light stays plain even if the raised cut
        // turns much of it to ink.
        ApplyThreshold(r, IterativeThreshold(hr) + (d < 0.06 ? 40 : 0), result, result, true);
        return kBinPlain;
    }
    if (f >= 0.6) return kBinPlain;
    const int g = EdgeTexture(source);
    // When EdgeTexture has no memory its -1 lands in the branch below 2400; in the lighter case
    // above, it leaves the first threshold's result standing.
    if (g < 2400 || g > 6000) {
        Sharpen(r, work, result, g < 2400 ? 10.1f : 9.8f);
        RegionHistogram(r, result, hr);
        // The cap keeps tones 250 to 255 as paper whatever the threshold search returns.
        return ApplyThreshold(r, std::min<int>(IterativeThreshold(hr), 250), result, result, true);
    }
    return ApplyThreshold(r, std::min<int>(IterativeThreshold(hw), 250), work, result, true);
}

void CBinTextLine::MergeEdges(const BinRegion& r, uint8_t* result, const uint8_t* work) const {
    for (int y = r.top; y <= r.bottom; ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(m_stride) * y;
        for (int x = r.left; x <= r.right; ++x) {
            result[at + x] = IsInk(result[at + x]) || work[at + x] == 0 ? 1 : 254;
        }
    }
}

void CBinTextLine::FinishRegions(uint8_t* result, uint8_t* work, BinRegion* regions) const {
    const ptrdiff_t s = m_stride;
    for (BinRegion* region = regions; region != nullptr; region = region->next) {
        BinRegion r = *region;
        bool reinforce = r.code >= 3;
        // Codes 3 and 5 are 0 and 2 with the edge request added, so the remainder gives back the
        // polarity.
        const int code = r.code % 3;
        if (code == kBinPlain) {
            const int top = std::max(r.top, 1), left = std::max(r.left, 1);
            const int right = std::min(r.right, m_stride - 2), bottom = std::min(r.bottom, m_height - 2);
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) {
                    uint8_t* p = result + s * y + x;
                    if (*p == 0) {
                        *p = 1;
                        continue;
                    }
                    if (*p != 255) continue;
                    // A gap is filled when at least three of the four direct neighbours are ink.
                    // This happens in place, so a pixel filled here counts as ink for the one to
                    // its right and the one below.
                    const bool l = IsInk(p[-1]), rr = IsInk(p[1]), u = IsInk(p[-s]), dn = IsInk(p[s]);
                    *p = (l && rr && (u || dn)) || (u && dn && (l || rr)) ? 1 : 254;
                }
            }
        } else if (code == kBinInverted) {
            for (int y = r.top; y <= r.bottom; ++y) {
                for (int x = r.left; x <= r.right; ++x) {
                    uint8_t* p = result + s * y + x;
                    if (*p == 0) {
                        *p = 254;
                    } else if (*p == 255) {
                        *p = 1;
                    }
                }
            }
            reinforce = true;
        }
        if (reinforce) {
            // Edges come from the original grey, not from the thresholded map, so m_bits must be
            // set, which Binarize does.
            EdgeMagnitude(r, m_bits, work, true);
            MergeEdges(r, result, work);
        }
    }
}

}  // namespace engine
