/*
 * Cuts a layout group out of a one-bit page and paints parts of it white by setting bits; the page
 * itself is only read. MakeGroupImage converts the group's downward rows to stored rows, copies
 * the bits into a zero-filled block and hands it to MaskGroupImage, which erases and then restores
 * rectangles. The functions that take row boxes clip them through ClipRowBox before their loops
 * run, and boxes include all four edges. MaskAllGroupImages shows the ownership: ReleaseGroupImage
 * frees the block, the caller frees the record.
 */
#include "layout/group_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/engine_status.h"

namespace engine {
namespace {

constexpr uint8_t kLeftEdge[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
constexpr uint8_t kRightEdge[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// Clips in place and leaves the box untouched when it returns false. The column limit comes from
// the stride, not the pixel width: a stride of 4 allows columns 0 to 31 even in a 20-pixel image,
// so callers that care about the width must limit it themselves.
bool ClipRowBox(BoxRect* box, int stride, int rowCount) {
    if (stride <= 0 || rowCount <= 0) return false;
    const int left = std::max<int>(box->left, 0), right = std::min<int>(box->right, stride * 8 - 1);
    const int top = std::max<int>(box->top, 0), bottom = std::min<int>(box->bottom, rowCount - 1);
    if (left > right || top > bottom) return false;
    *box = {int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
    return true;
}

// Needs a clipped box with left <= right. For columns 3 to 12 it ORs 0x1F into byte 0 and 0xF8
// into byte 1. Within one byte both masks must be combined: columns 2 to 5 give 0x3F & 0xFC =
// 0x3C.
void FillRow(uint8_t* row, int left, int right) {
    const int lb = left >> 3, rb = right >> 3;
    if (lb == rb) {
        row[lb] |= kLeftEdge[left & 7] & kRightEdge[right & 7];
        return;
    }
    row[lb] |= kLeftEdge[left & 7];
    for (int k = lb + 1; k < rb; ++k) row[k] = 0xFF;
    row[rb] |= kRightEdge[right & 7];
}

// Runs `wide` (row, y) on each row of a clipped box; a box within one byte
// column is filled whole instead.
template <class Wide>
void ForEachBoxRow(uint8_t* rows, int stride, BoxRect box, Wide wide) {
    // The wide callbacks treat the first and last byte as different bytes. With a single byte
    // column, the left-edge mask alone would set bits beyond the box's right edge, so such boxes
    // bypass the callback, and with it any runs or cell map.
    const bool narrow = (box.left >> 3) == (box.right >> 3);
    for (int y = box.top; y <= box.bottom; ++y) {
        uint8_t* row = rows + static_cast<ptrdiff_t>(stride) * y;
        if (narrow) {
            FillRow(row, box.left, box.right);
        } else {
            wide(row, y);
        }
    }
}

// Byte cells of a clipped row box that components occupy.
struct CellMap {
    // Declaration order matters: columns is computed from lb, and cells is sized from rows and
    // columns, so each must be initialised before its user. The box passed in must already be
    // clipped and non-empty.
    int top, lb, rows, columns;
    std::vector<uint8_t> cells;

    explicit CellMap(BoxRect box)
        : top(box.top),
          lb(box.left >> 3),
          rows(box.bottom - box.top + 1),
          columns((box.right >> 3) - lb + 1),
          cells(static_cast<size_t>(rows) * columns, 0) {}
    // Marks stored rows r0..r1 and byte columns c0..c1, clipped to the map.
    void Mark(int r0, int r1, int c0, int c1) {
        // All four bounds are inclusive. A range that misses the map ends up with its start above
        // its end, and the loops then do nothing.
        r0 = std::max(r0 - top, 0), r1 = std::min(r1 - top, rows - 1);
        c0 = std::max(c0 - lb, 0), c1 = std::min(c1 - lb, columns - 1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) cells[static_cast<size_t>(r) * columns + c] = 1;
        }
    }
};

void FillExceptCells(uint8_t* rows, int stride, BoxRect box, const CellMap& map) {
    const int lb = box.left >> 3, rb = box.right >> 3;
    // The map must have been built from this same box, since marks are looked up relative to its
    // top row and first byte column. Edge bytes are masked so that pixels beside the box keep
    // their value.
    ForEachBoxRow(rows, stride, box, [&](uint8_t* row, int y) {
        const uint8_t* marks = map.cells.data() + static_cast<size_t>(y - box.top) * map.columns;
        for (int k = lb; k <= rb; ++k) {
            if (marks[k - lb]) continue;
            if (k == lb) {
                row[k] |= kLeftEdge[box.left & 7];
            } else if (k == rb) {
                row[k] |= kRightEdge[box.right & 7];
            } else {
                row[k] = 0xFF;
            }
        }
    });
}

// A mask rectangle as a row box of the group image.
BoxRect MaskRowBox(const GroupMaskRect& mask, int f, int scale) {
    // f is the group's bottom minus its top, times the scale, so stored row 0 stands for the
    // group's bottom row. For a group with rows 100 to 149, f is 49 and a mask with rows 10 to 19
    // becomes stored rows 30 to 39. Top and bottom change places to keep top <= bottom.
    return {int16_t(mask.left * scale), int16_t(f - scale * mask.bottom), int16_t(mask.right * scale),
            int16_t(f - scale * mask.top)};
}

}  // namespace

// Four bytes per colour for 256, 16 or 2 colours.
int32_t PaletteBytes(int32_t bitCount) {
    switch (bitCount) {
        case 8: return 1024;
        case 4: return 64;
        case 1: return 8;
        default: return 0;
    }
}

int16_t FillBoxBits(uint8_t* rows, int16_t stride, int32_t rowCount, BoxRect box) {
    if (rows == nullptr || !ClipRowBox(&box, stride, rowCount)) return kStatusBadArgument;
    for (int y = box.top; y <= box.bottom; ++y) FillRow(rows + static_cast<ptrdiff_t>(stride) * y, box.left, box.right);
    return 1;
}

int16_t RestoreBoxBytes(uint8_t* rows, const uint8_t* saved, int16_t stride, int32_t rowCount, BoxRect box) {
    if (rows == nullptr || saved == nullptr || !ClipRowBox(&box, stride, rowCount)) return kStatusBadArgument;
    const int lb = box.left >> 3, rb = box.right >> 3;
    for (int y = box.top; y <= box.bottom; ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(stride) * y + lb;
        // Works on bytes, not pixels: a box with columns 10 to 20 restores bytes 1 and 2, that is
        // columns 8 to 23. Up to seven neighbouring pixels on each side come back with it.
        std::memcpy(rows + at, saved + at, static_cast<size_t>(rb - lb + 1));
    }
    return 1;
}

int16_t FillBoxBitsRuns(uint8_t* rows, int16_t stride, int32_t rowCount, BoxRect box, const uint16_t* runs) {
    if (rows == nullptr || runs == nullptr) return kStatusBadArgument;
    // Taken before clipping, because runs is indexed from the caller's own top row and its lengths
    // count from the caller's left edge. If clipping removes the first two rows, the loop starts
    // at runs[2].
    const int top = box.top, left = box.left;
    if (!ClipRowBox(&box, stride, rowCount)) return kStatusBadArgument;
    const int lb = box.left >> 3, rb = box.right >> 3;
    ForEachBoxRow(rows, stride, box, [&](uint8_t* row, int y) {
        // With box columns 4 to 60 and a run of 20, end is 24 and g is 3: byte 0 is set from
        // column 4, bytes 1 and 2 are filled, and byte 3 gets only column 24. The run therefore
        // includes its end column.
        const int end = left + runs[y - top];
        const int g = end >> 3;
        row[lb] |= kLeftEdge[box.left & 7];
        for (int k = lb + 1; k < rb; ++k) {
            if (k < g) {
                row[k] = 0xFF;
            } else if (k == g) {
                row[k] |= kRightEdge[end & 7];
            }
        }
        // A run that ends anywhere in the last byte, or beyond it, fills that byte up to the box's
        // right edge.
        if (g >= rb) row[rb] |= kRightEdge[box.right & 7];
    });
    return 1;
}

int16_t FillBoxBitsExcept(uint8_t* rows, int16_t stride, int32_t rowCount, BoxRect box,
                          const BoxListEntry* components) {
    if (rows == nullptr || !ClipRowBox(&box, stride, rowCount)) return kStatusBadArgument;
    CellMap map(box);
    for (const BoxListEntry* c = components; c != nullptr; c = c->next) {
        const BoxRect& b = c->box;
        // Compared with the clipped box, in the image's own stored rows and columns. A component
        // that sticks out is skipped altogether, so its part inside the box gets painted.
        if (b.left < box.left || b.right > box.right || b.top < box.top || b.bottom > box.bottom) continue;
        map.Mark(b.top, b.bottom, b.left >> 3, b.right >> 3);
    }
    FillExceptCells(rows, stride, box, map);
    return 1;
}

int16_t FillBoxBitsExceptScaled(uint8_t* rows, int16_t stride, int32_t rowCount, BoxRect clip,
                                const BoxListEntry* components, BoxRect fill, BoxRect origin, int32_t doubled) {
    if (rows == nullptr || !ClipRowBox(&fill, stride, rowCount)) return kStatusBadArgument;
    CellMap map(fill);
    const int originWidth = origin.right - origin.left + 1, originHeight = origin.bottom - origin.top + 1;
    const int scale = doubled ? 2 : 1;
    for (const BoxListEntry* c = components; c != nullptr; c = c->next) {
        // Doubling comes before the clip test, so clip and origin must be given in doubled
        // coordinates when doubled is set.
        const int left = c->box.left * scale, right = c->box.right * scale;
        const int top = c->box.top * scale, bottom = c->box.bottom * scale;
        if (left < clip.left || right > clip.right || top < clip.top || bottom > clip.bottom) continue;
        const int x0 = std::max(0, left - origin.left);
        const int x1 = std::min(std::max(0, right - origin.left), originWidth - 1);
        const int y0 = std::max(0, top - origin.top);
        const int y1 = std::min(std::max(0, bottom - origin.top), originHeight - 1);
        // Flips the rows within the origin box. With origin rows 100 to 149, a component in rows
        // 110 to 119 has y0 = 10 and y1 = 19 and marks stored rows 30 to 39.
        map.Mark(originHeight - 1 - y1, originHeight - 1 - y0, x0 >> 3, x1 >> 3);
    }
    FillExceptCells(rows, stride, fill, map);
    return 1;
}

int16_t CopyBoxBits(const BITMAPPTR* source, BITMAPPTR* destination, BoxRect box) {
    if (source == nullptr || destination == nullptr || source->header == nullptr || destination->header == nullptr ||
        source->bits == nullptr || destination->bits == nullptr) {
        return kStatusBadArgument;
    }
    const int srcStride = static_cast<int>(BitmapStride(source->header->biWidth, source->header->biBitCount));
    const int dstStride = static_cast<int>(BitmapStride(destination->header->biWidth, destination->header->biBitCount));
    const int srcWidth = source->header->biWidth;
    const int dstWidth = destination->header->biWidth, dstRows = destination->header->biHeight;
    // The requested corner, kept from before clipping. A box starting at column -5 is clipped to
    // 0, but that pixel still lands in destination column 5, and the strip before it stays as it
    // was.
    const int left = box.left, top = box.top;
    if (!ClipRowBox(&box, srcStride, source->header->biHeight)) return kStatusBadArgument;
    // ClipRowBox admits the padding columns of the stride, so the source width is applied here,
    // along with the destination's size.
    box.right = static_cast<int16_t>(std::min<int>({box.right, srcWidth - 1, left + dstWidth - 1}));
    box.bottom = static_cast<int16_t>(std::min<int>(box.bottom, top + dstRows - 1));
    for (int y = box.top; y <= box.bottom; ++y) {
        const uint8_t* from = source->bits + static_cast<ptrdiff_t>(srcStride) * y;
        uint8_t* to = destination->bits + static_cast<ptrdiff_t>(dstStride) * (y - top);
        for (int x = box.left; x <= box.right; ++x) {
            // Only set bits are written, so the destination must start zeroed; old set bits would
            // survive.
            if (from[x >> 3] & (0x80 >> (x & 7))) to[(x - left) >> 3] |= static_cast<uint8_t>(0x80 >> ((x - left) & 7));
        }
    }
    return 1;
}

int16_t MaskGroupImage(BITMAPPTR* image, int32_t doubled, const DaGroupRecord* group, const GroupMaskRect* masks) {
    if (image == nullptr || image->header == nullptr || image->header->biBitCount != 1) return kStatusNotMonochrome;
    // Nothing to apply counts as success, and the image stays as it is.
    if (group == nullptr || image->bits == nullptr || group->maskEnd - group->maskFirst <= 0 || masks == nullptr ||
        group->maskFirst < 0) {
        return 0;
    }
    const int stride = static_cast<int>(BitmapStride(image->header->biWidth, 1));
    const int rowCount = image->header->biHeight;
    const int scale = doubled ? 2 : 1;
    const int f = (group->bottom - group->top) * scale;
    const GroupMaskRect* first = masks + group->maskFirst;
    const GroupMaskRect* end = masks + group->maskEnd;
    const bool keeps = std::any_of(first, end, [](const GroupMaskRect& m) { return m.type == kMaskKeep; });
    const size_t bytes = static_cast<size_t>(stride) * std::max(rowCount, 0);
    uint8_t* saved = nullptr;
    if (keeps) {
        // The copy is needed only when a keep mask exists. If it cannot be allocated, the function
        // returns before any painting, so the image is still unmasked.
        saved = static_cast<uint8_t*>(std::malloc(bytes));
        if (saved == nullptr) return kStatusFailed;
        std::memcpy(saved, image->bits, bytes);
    }
    // All erasing comes before any restoring, so a keep mask wins over an overlapping erase mask
    // wherever it stands in the list. A rectangle that misses the image is simply skipped.
    for (const GroupMaskRect* m = first; m != end; ++m) {
        if (m->type != kMaskKeep) FillBoxBits(image->bits, int16_t(stride), rowCount, MaskRowBox(*m, f, scale));
    }
    for (const GroupMaskRect* m = first; keeps && m != end; ++m) {
        if (m->type == kMaskKeep) {
            RestoreBoxBytes(image->bits, saved, int16_t(stride), rowCount, MaskRowBox(*m, f, scale));
        }
    }
    std::free(saved);
    return 0;
}

int16_t HalveGroupRecord(int32_t flag, DaGroupRecord* group, GroupMaskRect* masks) {
    if (flag == 0 || group == nullptr) return 0;
    // Changes the record in place, so a second call halves again. Division truncates: 101 becomes
    // 50 and -3 becomes -1.
    for (int16_t* v : {&group->left, &group->top, &group->right, &group->bottom, &group->charSize}) *v /= 2;
    if (masks == nullptr || group->maskFirst < 0) return 0;
    for (int i = group->maskFirst; i < group->maskEnd; ++i) {
        GroupMaskRect& m = masks[i];
        for (int16_t* v : {&m.left, &m.top, &m.right, &m.bottom}) *v /= 2;
    }
    return 0;
}

int16_t MakeGroupImage(BITMAPPTR page, BITMAPPTR** out, const DaGroupRecord* group, const GroupMaskRect* masks) {
    if (page.header == nullptr || page.header->biBitCount != 1) return kStatusNotMonochrome;
    if (out == nullptr || group == nullptr || page.bits == nullptr) return kStatusBadArgument;
    const int pageHeight = page.header->biHeight;
    // The group's box in stored rows of the page, clipped to it.
    BoxRect rowBox{group->left, int16_t(pageHeight - 1 - group->bottom), group->right,
                   int16_t(pageHeight - 1 - group->top)};
    // On a page 3000 rows high, group rows 100 to 149 become stored rows 2850 to 2899 before this
    // clip.
    if (!ClipRowBox(&rowBox, static_cast<int>(BitmapStride(page.header->biWidth, 1)), pageHeight))
        return kStatusBadArgument;
    // Cuts off the stride's padding columns. A box lying entirely in the padding passes the clip
    // above and is rejected by the check that follows.
    rowBox.right = static_cast<int16_t>(std::min<int>(rowBox.right, page.header->biWidth - 1));
    if (rowBox.left > rowBox.right) return kStatusBadArgument;
    auto* record = static_cast<BITMAPPTR*>(std::calloc(1, sizeof(BITMAPPTR)));
    if (record == nullptr) return kStatusFailed;
    const int w = rowBox.right - rowBox.left + 1, h = rowBox.bottom - rowBox.top + 1;
    const uint64_t stride = BitmapStride(w, 1);
    // One block holds header, palette and bits, so a single free releases them. It must be zeroed
    // because CopyBoxBits only adds set bits.
    auto* block = static_cast<uint8_t*>(std::calloc(1, kBitmapHeaderSize + PaletteBytes(1) + stride * h));
    if (block == nullptr) {
        std::free(record);
        return kStatusFailed;
    }
    const BITMAPPTR laidOut = BitmapRecordInBlock(block, BitmapColours(1));
    tagBITMAPINFOHEADER* header = laidOut.header;
    *header = *page.header;
    // The remaining header fields keep the page's values; only the size fields differ for the
    // cut-out.
    header->biWidth = w;
    header->biHeight = h;
    header->biSizeImage = static_cast<uint32_t>(stride * h);
    if (page.palette != nullptr) std::memcpy(laidOut.palette, page.palette, 8);
    *record = laidOut;
    CopyBoxBits(&page, record, rowBox);
    *out = record;
    // The image has already been handed over, so a failure here still leaves the caller with a
    // record to release. The earlier failures leave *out untouched.
    return MaskGroupImage(record, 0, group, masks);
}

void ReleaseGroupImage(BITMAPPTR* image) {
    if (image == nullptr || image->bits == nullptr) return;
    // Frees the whole block through its header pointer. Clearing the record afterwards makes a
    // second call do nothing.
    std::free(image->header);
    *image = {};
}

void MaskAllGroupImages(BITMAPPTR page, const DaResult* result) {
    if (result == nullptr || result->groups == nullptr) return;
    for (int i = 0; i < result->groupCount; ++i) {
        BITMAPPTR* image = nullptr;
        MakeGroupImage(page, &image, &result->groups[i], result->masks);
        // Tests the pointer, not the status, because an image can exist even when masking failed.
        if (image != nullptr) {
            ReleaseGroupImage(image);
            std::free(image);
        }
    }
}

}  // namespace engine
