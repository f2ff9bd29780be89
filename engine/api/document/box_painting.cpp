// Painting layout frames into a group image, and shrinking 1-bit images by
// black-pixel counts.

#include "api/document/box_painting.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/box_geometry.h"
#include "base/engine_status.h"

namespace engine {
namespace {

// A box in 32-bit edges, for the doubled coordinates.
struct WideBox {
    int32_t left, top, right, bottom;
};

// Multiplying in 32 bits matters: an edge of 20000 doubles to 40000, which a 16-bit edge can't
// hold. Comparisons and subtractions are done on the wide form, and Narrow goes back to 16 bits
// only at the end.
WideBox Widen(const BoxRect& box, int32_t scale) {
    return {box.left * scale, box.top * scale, box.right * scale, box.bottom * scale};
}

// Clamps instead of letting the cast wrap: 40000 becomes 32767, where a bare cast would give
// -25536 and turn the box inside out.
int16_t Saturate16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

BoxRect Narrow(const WideBox& box) {
    return {Saturate16(box.left), Saturate16(box.top), Saturate16(box.right), Saturate16(box.bottom)};
}

// The image's geometry and, with a region, where the group lies on the page
// at the image's scale.
class FramePainter {
public:
    FramePainter(tagBITMAPINFOHEADER* header, uint8_t* bits, const BoxRect* region, int32_t doubled)
        : m_bits(bits), m_scale(doubled ? 2 : 1) {
        // A missing header, another bit depth or a width of 0 or less leaves m_stride and m_rows
        // at 0, so usable() is false. The callers ask usable() before they paint.
        if (header != nullptr && header->biBitCount == 1 && header->biWidth > 0) {
            m_stride = static_cast<int16_t>(std::min<uint64_t>(BitmapStride(header->biWidth, 1), INT16_MAX));
            m_rows = header->biHeight;
        }
        if (region != nullptr) {
            m_hasRegion = true;
            const WideBox r = Widen(*region, m_scale);
            // A region whose doubled edges leave 16-bit coordinates describes
            // no image the engine makes: nothing is painted into it.
            m_regionFits = MakeBoxRect(r.left, r.top, r.right, r.bottom, &m_region);
            if (m_regionFits) {
                // m_hmax has two uses in Place: it is the last row a clipped box may reach, and
                // the value rows are subtracted from to turn the box upside down. m_wmax only
                // limits columns, as these are not mirrored.
                m_hmax = BoxHeight(m_region) - 1;
                m_wmax = BoxWidth(m_region) - 1;
            }
        }
    }

    bool usable() const { return m_bits != nullptr && m_stride > 0 && m_rows > 0 && (!m_hasRegion || m_regionFits); }
    bool hasRegion() const { return m_hasRegion; }
    const BoxRect& region() const { return m_region; }
    int32_t scale() const { return m_scale; }
    uint8_t* bits() const { return m_bits; }
    int16_t stride() const { return m_stride; }
    int32_t rows() const { return m_rows; }

    // The stored-row box of a page box, or false when it does not overlap
    // the region strictly. Without a region the box itself.
    bool Place(const BoxRect& box, BoxRect* placed) const {
        if (!m_hasRegion) {
            *placed = box;
            return true;
        }
        const WideBox b = Widen(box, m_scale);
        const BoxRect& r = m_region;
        // The comparisons are strict, so a box that only touches the region is refused: box bottom
        // 100 against region top 100 fails because 100 < 100 is false. Both sides are in scaled
        // coordinates here.
        if (!(b.top < r.bottom && r.top < b.bottom && b.left < r.right && r.left < b.right)) return false;
        // Edges become relative to the region, are clipped, and then the rows are mirrored, which
        // swaps top and bottom. At scale 1 with region top 100 and m_hmax 49, a box from row 110
        // to 120 gives 10 and 20, then stored rows 49 - 20 = 29 to 49 - 10 = 39.
        const int32_t top = std::max(0, b.top - r.top);
        const int32_t bottom = std::min(std::max(0, b.bottom - r.top), m_hmax);
        const int32_t left = std::max(0, b.left - r.left);
        const int32_t right = std::min(std::max(0, b.right - r.left), m_wmax);
        *placed = Narrow({left, std::max(0, m_hmax - bottom), right, std::max(0, m_hmax - top)});
        return true;
    }

    void Fill(const BoxRect& box) const {
        BoxRect placed;
        if (Place(box, &placed)) FillBoxBits(m_bits, m_stride, m_rows, placed);
    }

private:
    uint8_t* m_bits;
    int32_t m_scale;
    int16_t m_stride = 0;
    int32_t m_rows = 0;
    bool m_hasRegion = false;
    bool m_regionFits = false;
    BoxRect m_region{};
    int32_t m_hmax = 0;
    int32_t m_wmax = 0;
};

// An item's range [first, end), from 0 at the least.
template <class Visit>
void ForRange(int16_t first, int16_t end, Visit visit) {
    // The counter is 32 bits wide, so an end of 32767 can't overflow it. A first index of -3
    // starts at 0, and an end at or below the start visits nothing.
    for (int32_t i = std::max<int32_t>(first, 0); i < end; ++i) visit(i);
}

// Number of 0 bits of every byte value.
constexpr std::array<uint8_t, 256> kZeroBitCount = [] {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int zeros = 0;
        for (int bit = 0; bit < 8; ++bit) zeros += ((v >> bit) & 1) == 0;
        table[static_cast<size_t>(v)] = static_cast<uint8_t>(zeros);
    }
    return table;
}();

// Sets the bits right of the width in the last byte of every row (white).
void WhitenRowPadding(const BITMAPPTR* image) {
    const int32_t width = image->header->biWidth;
    const int32_t partial = width % 8;
    // At a width that is a multiple of 8 the byte at width / 8 no longer belongs to the row's
    // pixels, so it must not be touched.
    if (partial == 0) return;
    const uint64_t stride = BitmapStride(width, 1);
    // For width 10, partial is 2 and the pad is 0x3F: the two real pixels in the top bits of byte
    // 1 stay, the six bits after them turn white. Left at 0, those bits would be counted as black
    // by DownscaleMono when a group straddles the right edge.
    const auto pad = static_cast<uint8_t>(0xFF >> partial);
    for (int32_t y = 0; y < image->header->biHeight; ++y)
        image->bits[stride * static_cast<uint64_t>(y) + width / 8] |= pad;
}

// Shrinks by f (2, 4 or 8): per source row the black pixels of every f-wide
// group go to its output column; every f rows (and at the end) the counts
// become one output row.
void DownscaleMono(BITMAPPTR* source, BITMAPPTR* target, int32_t f, int32_t threshold) {
    if (source == nullptr || target == nullptr || source->header == nullptr || target->header == nullptr ||
        source->bits == nullptr || target->bits == nullptr) {
        return;
    }
    WhitenRowPadding(source);
    const int32_t width = source->header->biWidth, height = source->header->biHeight;
    const int32_t outWidth = target->header->biWidth, outHeight = target->header->biHeight;
    const uint64_t stride = BitmapStride(width, 1), outStride = BitmapStride(outWidth, 1);
    const int32_t groups = 8 / f;
    const auto mask = static_cast<uint8_t>((1u << f) - 1);
    const int32_t bytes = (width + 7) / 8;
    // One running count per output column. The group index stays below width / f rounded up, so
    // the target must be at least that wide. A count reaches at most f * f, 64 for the largest
    // factor.
    std::vector<uint16_t> counts(static_cast<size_t>(outWidth), 0);
    int32_t outRow = 0, rowsHeld = 0;
    auto emit = [&] {
        // Once the target is full, further source rows produce no output, which keeps the writes
        // inside its pixel block.
        if (outRow >= outHeight) return;
        uint8_t* out = target->bits + outStride * static_cast<uint64_t>(outRow);
        for (int32_t x = 0; x < outWidth; ++x) {
            // Only white bits are ever set and none is cleared, so the target's pixels must be 0
            // (black) on entry. The count is reset at once, ready for the next band of f rows.
            if (counts[static_cast<size_t>(x)] < threshold) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            counts[static_cast<size_t>(x)] = 0;
        }
        ++outRow;
        rowsHeld = 0;
    };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = source->bits + stride * static_cast<uint64_t>(y);
        for (int32_t b = 0; b < bytes; ++b) {
            const uint8_t byte = row[b];
            for (int32_t g = 0; g < groups; ++g) {
                // Groups of the last byte that hold no real pixel are left out.
                if (b * 8 + g * f >= width) break;
                // Group 0 is the leftmost, in the top bits. The bits above the group are filled
                // with 1 so that the table counts only the group's own zeros: for f = 4 and byte
                // 0xA5, group 0 is 0x0A, padded to 0xFA, which has 2 zero bits and adds 2 black
                // pixels.
                const int shift = 8 - f * (g + 1);
                const auto group = static_cast<uint8_t>(((byte >> shift) & mask) | static_cast<uint8_t>(~mask));
                counts[static_cast<size_t>(b * groups + g)] += kZeroBitCount[group];
            }
        }
        if (++rowsHeld == f) emit();
    }
    // A height that is no multiple of f leaves a short last band. It is judged against the full
    // threshold, so its missing rows weigh as white: with height 10 and f = 4 the last output row
    // rests on two source rows.
    if (rowsHeld > 0) emit();
}

}  // namespace

void PaintLayoutBoxes(tagBITMAPINFOHEADER* header, uint8_t* bits, const DaResultEx* layout, const BoxRect* region,
                      int32_t doubled) {
    const FramePainter painter(header, bits, region, doubled);
    if (layout == nullptr || layout->regions == nullptr || !painter.usable()) return;
    for (int32_t i = 0; i < layout->regionCount; ++i) {
        const DaRegionRecord& item = layout->regions[i];
        if (item.type != 0 && item.type != 1) continue;
        if (layout->items != nullptr) {
            ForRange(item.firstItem, item.endItem, [&](int32_t k) {
                const DaItemRecord& c = layout->items[k];
                painter.Fill(BoxRect{c.left, c.top, c.right, c.bottom});
            });
        }
        if (layout->listA != nullptr)
            ForRange(item.firstA, item.endA, [&](int32_t k) { painter.Fill(layout->listA[k]); });
        if (layout->listB != nullptr)
            ForRange(item.firstB, item.endB, [&](int32_t k) { painter.Fill(layout->listB[k]); });
    }
}

int32_t PaintBoxesExceptComponents(tagBITMAPINFOHEADER* header, uint8_t* bits, const BoxListHeads* list,
                                   const BoxRect* region, int32_t doubled) {
    if (list == nullptr) return 0;
    const FramePainter painter(header, bits, region, doubled);
    int32_t count = 0;
    for (const BoxListEntry* entry = list->erase; entry != nullptr; entry = entry->next) {
        ++count;
        // The walk goes on even when nothing can be painted, because the return value counts the
        // whole erase list.
        if (!painter.usable()) continue;
        if (!painter.hasRegion()) {
            FillBoxBitsExcept(painter.bits(), painter.stride(), painter.rows(), entry->box, list->keep);
            continue;
        }
        BoxRect placed;
        if (!painter.Place(entry->box, &placed)) continue;
        // The box is passed twice: in scaled page coordinates, and as the clipped, mirrored box in
        // stored rows. The region, at the same scale, ties the two together.
        FillBoxBitsExceptScaled(painter.bits(), painter.stride(), painter.rows(),
                                Narrow(Widen(entry->box, painter.scale())), list->keep, placed, painter.region(),
                                doubled);
    }
    return count;
}

void CopyMonoBits(BITMAPPTR* source, BITMAPPTR* target) {
    if (source == nullptr || target == nullptr || source->header == nullptr || target->header == nullptr ||
        source->bits == nullptr || target->bits == nullptr) {
        return;
    }
    WhitenRowPadding(source);
    // The smaller of the two block sizes bounds the copy, so neither buffer is overrun when the
    // sizes differ.
    const uint64_t bytes = std::min(BitmapStride(source->header->biWidth, 1) * source->header->biHeight,
                                    BitmapStride(target->header->biWidth, 1) * target->header->biHeight);
    std::memcpy(target->bits, source->bits, bytes);
}

void DownscaleMono2(BITMAPPTR* source, BITMAPPTR* target, int32_t threshold) {
    DownscaleMono(source, target, 2, threshold);
}
void DownscaleMono4(BITMAPPTR* source, BITMAPPTR* target, int32_t threshold) {
    DownscaleMono(source, target, 4, threshold);
}
void DownscaleMono8(BITMAPPTR* source, BITMAPPTR* target, int32_t threshold) {
    DownscaleMono(source, target, 8, threshold);
}

int16_t DownscaleMonoBitmap(BITMAPPTR* source, BITMAPPTR* target, int16_t* factor, int16_t tenths) {
    if (source == nullptr || target == nullptr || factor == nullptr || source->header == nullptr ||
        source->bits == nullptr || source->header->biBitCount != 1 || source->header->biWidth <= 0 ||
        source->header->biHeight <= 0) {
        return kStatusBadArgument;
    }
    // The pixel count is formed in 64 bits; 65536 x 65536 would already overflow 32.
    const int64_t width = source->header->biWidth, height = source->header->biHeight;
    int32_t f = *factor;
    if (f == 0) {
        const int64_t pixels = width * height;
        // For example 1000 x 1000 gives 1,000,000 pixels and factor 2, while 2480 x 3508 gives
        // 8,699,840 and factor 8.
        f = pixels <= 0x40000 ? 1 : pixels <= 0x100000 ? 2 : pixels <= 0x800000 ? 4 : 8;
        *factor = static_cast<int16_t>(f);
    }
    if (f != 1 && f != 2 && f != 4 && f != 8) return kStatusBadArgument;

    // Rounding up keeps the partial blocks at the edges: width 1001 with f = 4 gives 251 columns,
    // the last one holding a single source column.
    const auto outWidth = static_cast<int32_t>((width + f - 1) / f);
    const auto outHeight = static_cast<int32_t>((height + f - 1) / f);
    const uint64_t imageSize = BitmapStride(outWidth, 1) * static_cast<uint64_t>(outHeight);
    // The zeroed memory is needed: it makes the output start black, as the shrinking routines
    // require, and leaves palette entry 0 black. Header, two palette entries (8 bytes) and pixels
    // share the one block, so freeing the header releases everything.
    auto* block = static_cast<uint8_t*>(std::calloc(kBitmapHeaderSize + 8 + imageSize, 1));
    if (block == nullptr) return kStatusFailed;
    *target = BitmapRecordInBlock(block, 2);
    BitmapWriteHeader(target->header, outWidth, outHeight, 1, 0, 0, 0);
    target->palette[1] = tagRGBQUAD{255, 255, 255, 0};

    // Rounds to the nearest count: f = 4 with tenths 3 gives (48 + 5) / 10 = 5 of 16 pixels. With
    // f = 2 and tenths 1 the result is 9 / 10 = 0, which the next line lifts to 1; at 0 no count
    // would fall below the threshold and the output would be wholly black.
    int32_t threshold = (f * f * (tenths == 0 ? 1 : tenths) + 5) / 10;
    threshold = std::max(threshold, 1);
    switch (f) {
        case 1: CopyMonoBits(source, target); break;
        case 2: DownscaleMono2(source, target, threshold); break;
        case 4: DownscaleMono4(source, target, threshold); break;
        default: DownscaleMono8(source, target, threshold); break;
    }
    return 1;
}

}  // namespace engine
