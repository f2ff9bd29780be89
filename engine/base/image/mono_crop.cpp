/*
 * Cuts boxes out of one-bit images into newly allocated blocks and mirrors or turns such blocks. A
 * crop clips the box, allocates a block of the clipped size, copies ink bit by bit and then passes
 * the block to the turning step, which replaces it by a turned copy. Mirroring works in place.
 * When a step fails after the block exists, the block is freed and the caller's record cleared, so
 * no half-made result is left.
 */
#include "base/image/mono_crop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/engine_status.h"
#include "base/rotate_image.h"

namespace engine {
namespace {

constexpr uint64_t kMonoHead = kBitmapHeaderSize + 8;

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 with mask 0x20.
inline bool Bit(const uint8_t* row, int x) {
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

bool ValidMonoSource(const BITMAPPTR& source) {
    return source.header != nullptr && source.bits != nullptr && source.header->biBitCount == 1 &&
           source.header->biWidth > 0 && source.header->biHeight > 0;
}

// A block of the box's size with the source's header and first two palette
// entries, rows filled with `fill`.
bool NewMonoBlock(const BITMAPPTR& source, int width, int height, uint8_t fill, BITMAPPTR* out) {
    const uint64_t stride = BitmapStride(width, 1);
    auto* block = static_cast<uint8_t*>(std::malloc(kMonoHead + stride * height));
    if (block == nullptr) return false;
    const BITMAPPTR laidOut = BitmapRecordInBlock(block, BitmapColours(1));
    tagBITMAPINFOHEADER* header = laidOut.header;
    *header = *source.header;
    header->biWidth = width;
    header->biHeight = height;
    header->biSizeImage = static_cast<uint32_t>(stride * height);
    // Without a source palette, bit 0 is shown as black and bit 1 as white.
    if (source.palette != nullptr) {
        std::memcpy(laidOut.palette, source.palette, 8);
    } else {
        const tagRGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        std::memcpy(laidOut.palette, blackWhite, 8);
    }
    // The fill covers the padding at the end of each row too. It must suit the caller's loop: 0
    // where bits are then set, 255 where they are cleared.
    std::memset(laidOut.bits, fill, stride * height);
    *out = laidOut;
    return true;
}

// After a successful turn the old block is already freed and the record points to the new one.
// After a failure the old block is still there and is freed here.
int16_t TurnAndFinish(int16_t type, BITMAPPTR* out) {
    if (TurnMonoImage(out, type * 90) == 1) return 1;
    std::free(out->header);
    *out = {};
    return kStatusBadArgument;
}

}  // namespace

// Both edges of a box belong to it, and top is the larger row number. In an image 100 wide,
// columns -5 to 120 become 0 to 99, while a box that starts at column 100 is refused and left as
// it was.
bool ClipNodeBox(BoxRect* box, int32_t width, int32_t height) {
    const int left = std::max<int>(box->left, 0), right = std::min<int>(box->right, width - 1);
    const int bottom = std::max<int>(box->bottom, 0), top = std::min<int>(box->top, height - 1);
    if (left > right || bottom > top) return false;
    *box = {int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
    return true;
}

int16_t CropRotateBitmap(BoxRect box, int16_t type, BITMAPPTR* out, BITMAPPTR source) {
    if (out == nullptr || type < 0 || type > 3 || !ValidMonoSource(source)) return kStatusBadArgument;
    if (!ClipNodeBox(&box, source.header->biWidth, source.header->biHeight)) return kStatusBadArgument;
    // Edges are inclusive, hence the 1: columns 10 to 10 are one pixel wide.
    const int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
    if (!NewMonoBlock(source, w, h, 0, out)) return kStatusBadArgument;
    const uint64_t srcStride = BitmapStride(source.header->biWidth, 1), dstStride = BitmapStride(w, 1);
    for (int i = box.bottom; i <= box.top; ++i) {
        const uint8_t* row = source.bits + srcStride * i;
        uint8_t* to = out->bits + dstStride * (i - box.bottom);
        for (int j = box.left; j <= box.right; ++j) {
            // The target bit counts from the box's left edge: with left = 10, column 21 is offset
            // 11, which is byte 1, mask 0x10.
            if (Bit(row, j)) to[(j - box.left) >> 3] |= static_cast<uint8_t>(0x80 >> ((j - box.left) & 7));
        }
    }
    return TurnAndFinish(type, out);
}

int16_t CropRotateNodeImage(const LayoutNode* node, int16_t type, BITMAPPTR* out, BITMAPPTR source) {
    if (node == nullptr || out == nullptr || type < 0 || type > 3 || !ValidMonoSource(source))
        return kStatusBadArgument;
    BoxRect box = node->box;
    if (!ClipNodeBox(&box, source.header->biWidth, source.header->biHeight)) return kStatusBadArgument;
    const int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
    if (!NewMonoBlock(source, w, h, 255, out)) return kStatusBadArgument;
    const uint64_t srcStride = BitmapStride(source.header->biWidth, 1), dstStride = BitmapStride(w, 1);
    // Only direct children are visited. Where two of them overlap, the same bits are cleared
    // twice, which changes nothing.
    for (const LayoutNode* child = node->child; child != nullptr; child = child->next) {
        // Only the part of a child inside the node's (clipped) box counts.
        const int left = std::max<int>(child->box.left, box.left), right = std::min<int>(child->box.right, box.right);
        const int bottom = std::max<int>(child->box.bottom, box.bottom), top = std::min<int>(child->box.top, box.top);
        // A child outside the box has crossed limits, so one of the two loops does not run.
        for (int i = bottom; i <= top; ++i) {
            const uint8_t* row = source.bits + srcStride * i;
            uint8_t* to = out->bits + dstStride * (i - box.bottom);
            for (int j = left; j <= right; ++j) {
                if (!Bit(row, j)) to[(j - box.left) >> 3] &= static_cast<uint8_t>(~(0x80 >> ((j - box.left) & 7)));
            }
        }
    }
    return TurnAndFinish(type, out);
}

int16_t CropMirrorRotateBitmap(BoxRect box, int16_t type, BITMAPPTR* out, BITMAPPTR source, MirrorTypes mirror) {
    const bool mirrored = (type == 4 || type == 5) && mirror == MirrorTypes::kMirrorThenTurn;
    // Types 4 and 5 are cut without a turn, because the mirroring has to come before it.
    const int16_t turn = type >= 0 && type <= 3 ? type : 0;
    if (CropRotateBitmap(box, turn, out, source) != 1) return kStatusBadArgument;
    if (mirrored) {
        MirrorMonoImage(out, type);
        // A failed turn leaves the mirrored block in place, so it is freed here.
        if (TurnMonoImage(out, 270) != 1) {
            std::free(out->header);
            *out = {};
            return kStatusBadArgument;
        }
    }
    return 1;
}

bool MirrorMonoImage(BITMAPPTR* image, int type) {
    if (image == nullptr || image->header == nullptr || image->bits == nullptr || (type != 4 && type != 5))
        return false;
    const int w = image->header->biWidth, h = std::abs(image->header->biHeight);
    const uint64_t stride = BitmapStride(w, 1);
    if (type == 4) {
        // Half the rows are enough, as each step swaps a pair: of five rows, 0 and 4 then 1 and 3
        // change places and row 2 stays.
        for (int i = 0; i < h / 2; ++i)
            std::swap_ranges(image->bits + stride * i, image->bits + stride * (i + 1),
                             image->bits + stride * (h - 1 - i));
        return true;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image->bits + stride * y;
        for (int j = 0; j < w / 2; ++j) {
            const int k = w - 1 - j;
            const bool a = Bit(row, j), b = Bit(row, k);
            // Equal bits need no work; where they differ, flipping both swaps them. Bits behind
            // the last pixel are not touched.
            if (a == b) continue;
            row[j >> 3] ^= static_cast<uint8_t>(0x80 >> (j & 7));
            row[k >> 3] ^= static_cast<uint8_t>(0x80 >> (k & 7));
        }
    }
    return true;
}

int16_t TurnMonoImage(BITMAPPTR* image, int32_t angle) {
    if (image == nullptr || image->header == nullptr || image->bits == nullptr) return kStatusBadArgument;
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return kStatusBadArgument;
    // A copy, because the block that holds the header is freed before the function ends.
    const tagBITMAPINFOHEADER old = *image->header;
    tagRGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (image->palette != nullptr) std::memcpy(palette, image->palette, sizeof palette);
    // The view below reads the rows as one-bit rows whatever the header says.
    tagBITMAPINFOHEADER mono = old;
    mono.biBitCount = 1;
    mono.biClrUsed = 2;
    const BITMAPPTR view{&mono, palette, image->bits};
    BITMAPPTR turned;
    if (!BitmapRotateOrtho(&view, &turned, angle)) return kStatusBadArgument;
    auto* header = turned.header;
    // The new sizes are saved first, since the old header is then copied over the whole new one to
    // keep its other fields. A quarter turn exchanges width and height.
    const int32_t width = header->biWidth, height = header->biHeight;
    const uint32_t size = header->biSizeImage;
    *header = old;
    header->biWidth = width;
    header->biHeight = height;
    header->biSizeImage = size;
    std::memcpy(turned.palette, palette, sizeof palette);
    // The old block can go only now, as the view read its pixels during the turn. Header, palette
    // and rows share one allocation, so the header pointer frees them together; a record laid out
    // otherwise must not be passed in.
    std::free(image->header);
    *image = turned;
    return 1;
}

}  // namespace engine
