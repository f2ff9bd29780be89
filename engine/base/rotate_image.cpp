/*
 * Turns, mirrors and crops bitmaps, and maps boxes to match the turned image. The quarter turns of
 * one-bit objects and of whole image records share one pixel mapping, which the box mapping
 * repeats for box edges. Cropping copies the box into the caller's bitmap and then passes it
 * through the turn or mirror steps, each of which deletes its argument when it succeeds and leaves
 * it alone when it fails. Turning by a free angle works the other way round, looking up a source
 * point for each target pixel. A run-length helper on plain integers stands apart from the rest.
 */
#include "base/rotate_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace engine {
namespace {

// The leftmost pixel of a byte is its highest bit: pixel 10 of a row is in byte 1 under mask 0x20.
constexpr uint8_t kBitMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// Where a pixel of a W x H image lands for a quarter-turn angle.
inline void MapPixel(int angle, int w, int h, int x, int y, int& nx, int& ny) {
    // With W = 4 and H = 3, pixel (3, 1) goes to (1, 0) for 90, to (0, 1) for 180 and to (1, 3)
    // for 270.
    switch (angle) {
        case 90: nx = y, ny = w - 1 - x; break;
        case 180: nx = w - 1 - x, ny = h - 1 - y; break;
        case 270: nx = h - 1 - y, ny = x; break;
        default: nx = x, ny = y; break;
    }
}

// These two angles exchange width and height, so the target must be allocated H x W.
inline bool TurnsSides(int angle) {
    return angle == 90 || angle == 270;
}

}  // namespace

// The dimensions are copied once here and not refreshed, so the source must keep its size while
// this object is in use. With a null source they stay 0.
CRotateImage::CRotateImage(CHDBitmap* source) : m_source(source) {
    if (source != nullptr) {
        m_width = source->GetWidth();
        m_stride = source->GetStride();
        m_height = source->GetHeight();
        m_bitCount = source->GetBitCount();
    }
}

CHDBitmap* CRotateImage::RotateBitmap(CHDBitmap* bitmap, int angle) {
    if (bitmap == nullptr || !bitmap->HasBits() || !bitmap->IsMono()) return nullptr;
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return nullptr;
    const int w = bitmap->GetWidth();
    const int h = bitmap->GetHeight();
    const int nw = TurnsSides(angle) ? h : w;
    const int nh = TurnsSides(angle) ? w : h;
    auto* out = new (std::nothrow) CHDBitmap;
    if (out == nullptr) return nullptr;
    if (!out->Create(nw, nh, 1)) {
        delete out;
        return nullptr;
    }
    const uint8_t* src = bitmap->GetBits();
    const uint64_t srcStride = bitmap->GetStride();
    uint8_t* dst = out->GetBits();
    const uint64_t dstStride = out->GetStride();
    if (angle == 0) {
        // Width and depth are the same on both sides, so the rows can be copied in one piece,
        // padding included.
        std::memcpy(dst, src, srcStride * h);
    } else {
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = src + srcStride * y;
            for (int x = 0; x < w; ++x) {
                // Clear pixels are skipped and set ones are ORed in, so the target has to start
                // out with all its bits clear.
                if ((row[x >> 3] & kBitMask[x & 7]) == 0) continue;
                int nx, ny;
                MapPixel(angle, w, h, x, y, nx, ny);
                dst[dstStride * ny + (nx >> 3)] |= kBitMask[nx & 7];
            }
        }
    }
    // The argument is given up only after the last step that can fail, so on every null return it
    // still belongs to the caller.
    bitmap->Detach();
    delete bitmap;
    return out;
}

CHDBitmap* CRotateImage::MirrorBitmap(int mode, CHDBitmap* bitmap) {
    if (bitmap == nullptr || !bitmap->HasBits() || (mode != 1 && mode != 2)) return nullptr;
    auto* out = new (std::nothrow) CHDBitmap(*bitmap, CHDBitmap::FormatOnly{});
    if (out == nullptr || !out->HasBits()) {
        delete out;
        return nullptr;
    }
    const int w = bitmap->GetWidth();
    const int h = bitmap->GetHeight();
    const uint64_t stride = bitmap->GetStride();
    const uint8_t* src = bitmap->GetBits();
    uint8_t* dst = out->GetBits();
    if (mode == 1) {
        for (int y = 0; y < h; ++y) std::memcpy(dst + stride * y, src + stride * (h - 1 - y), stride);
    } else {
        const int bitCount = bitmap->GetBitCount();
        // The copy is mirrored in place afterwards, which keeps the padding bits at the row ends
        // as they were.
        std::memcpy(dst, src, stride * h);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = dst + stride * y;
            // Stops at half the width so that no pair is swapped back. For a width of 5, pixels 0
            // and 4 and then 1 and 3 change places, and pixel 2 stays.
            for (int j = 0; j < w / 2; ++j) {
                const uint64_t a = static_cast<uint64_t>(j) * bitCount;
                const uint64_t b = static_cast<uint64_t>(w - 1 - j) * bitCount;
                // Bit k of one pixel is exchanged with bit k of the other, so the order inside a
                // pixel, and with it the colour channels, is kept at any depth. Two differing bits
                // are swapped by flipping both.
                for (int k = 0; k < bitCount; ++k) {
                    const uint64_t ia = a + k, ib = b + k;
                    const bool va = row[ia >> 3] & kBitMask[ia & 7];
                    const bool vb = row[ib >> 3] & kBitMask[ib & 7];
                    if (va == vb) continue;
                    row[ia >> 3] ^= kBitMask[ia & 7];
                    row[ib >> 3] ^= kBitMask[ib & 7];
                }
            }
        }
    }
    bitmap->Detach();
    delete bitmap;
    return out;
}

CHDBitmap* CRotateImage::CropRegion(BoxRect box, int16_t, int orientation, CHDBitmap* target) {
    if (target == nullptr || m_source == nullptr || !m_source->HasBits() || m_bitCount != 1) return nullptr;
    const int left = box.left, right = box.right;
    // The box may come with its vertical edges in either order. From here on "bottom" is the
    // smaller stored row and "top" the larger, both inclusive.
    const int bottom = box.bottom < box.top ? box.bottom : box.top;
    const int top = box.bottom < box.top ? box.top : box.bottom;
    // Refusing left > right here guarantees a width of at least 1; the height is at least 1
    // because the rows have just been ordered.
    if (left < 0 || bottom < 0 || left > right || right >= m_width || top >= m_height) return nullptr;
    const int width = right - left + 1;
    const int height = top - bottom + 1;
    // From here on the target is consumed: it becomes (part of) the result,
    // or is deleted when a step fails.
    if (!target->Create(width, height, 1)) {
        delete target;
        return nullptr;
    }
    const uint8_t* src = m_source->GetBits();
    const uint64_t srcStride = BitmapStride(m_width, 1);
    uint8_t* dst = target->GetBits();
    const uint64_t dstStride = target->GetStride();
    for (int y = bottom; y <= top; ++y) {
        const uint8_t* row = src + srcStride * y;
        uint8_t* out = dst + dstStride * (y - bottom);
        // Pixels are moved one by one because the box rarely starts on a byte boundary. With left
        // = 5, source pixel 13 (byte 1, mask 0x04) becomes target pixel 8 (byte 1, mask 0x80).
        for (int x = left; x <= right; ++x) {
            if (row[x >> 3] & kBitMask[x & 7]) out[(x - left) >> 3] |= kBitMask[(x - left) & 7];
        }
    }
    // A step that fails leaves its argument in place: delete it.
    auto step = [](CHDBitmap* from, CHDBitmap* to) {
        if (to == nullptr) delete from;
        return to;
    };
    // A successful step has already deleted the bitmap it was given, so only the returned pointer
    // may be used afterwards; even orientation 0 returns a different object.
    switch (orientation) {
        case 0: return step(target, RotateBitmap(target, 0));
        case 1: return step(target, RotateBitmap(target, 90));
        case 2: return step(target, RotateBitmap(target, 180));
        case 3: return step(target, RotateBitmap(target, 270));
        case 4: return step(target, MirrorBitmap(1, target));
        case 5: {
            // Once mirroring succeeds the target is gone, so the second step must clean up the
            // mirrored bitmap instead.
            CHDBitmap* mirrored = step(target, MirrorBitmap(2, target));
            return mirrored != nullptr ? step(mirrored, RotateBitmap(mirrored, 270)) : nullptr;
        }
        default: return target;
    }
}

int CRotateImage::TransformNodeBox(LayoutNode* node, int code) {
    if (node != nullptr) TransformBox(&node->box, code);
    return 1;
}

// Applies the pixel mapping to the edges, using the size of the unturned source. With W = 100 and
// code 1, left 10, top 20, right 30, bottom 5 becomes left 5, top 89, right 20, bottom 69.
int CRotateImage::TransformBox(BoxRect* box, int code) const {
    if (box == nullptr) return 1;
    const int w = m_width, h = m_height;
    const int left = box->left, top = box->top, right = box->right, bottom = box->bottom;
    int nl = left, nt = top, nr = right, nb = bottom;
    switch (code) {
        case 1: nl = bottom, nr = top, nt = w - 1 - left, nb = w - 1 - right; break;
        case 2: nl = w - 1 - left, nr = w - 1 - right, nt = h - 1 - top, nb = h - 1 - bottom; break;
        case 3: nl = h - 1 - bottom, nr = h - 1 - top, nt = right, nb = left; break;
        default: break;
    }
    // Half turns reverse both axes, and code 3 reverses the horizontal one, so edges can arrive
    // crossed. The swaps restore left <= right and top >= bottom, and they also reorder a box
    // whose code maps nothing.
    if (nr < nl) std::swap(nl, nr);
    if (nt < nb) std::swap(nt, nb);
    box->left = static_cast<int16_t>(nl);
    box->top = static_cast<int16_t>(nt);
    box->right = static_cast<int16_t>(nr);
    box->bottom = static_cast<int16_t>(nb);
    return 1;
}

CHDBitmap* CRotateImage::RotateByAngle(bool reverse, const CHDBitmap* source, double degrees) {
    if (source == nullptr || !source->HasBits()) return nullptr;
    // The engine's pi.
    const double radians = degrees * 3.1416159 / 180.0;
    const double c = std::cos(radians);
    // Negating only the sine turns the other way, since the cosine is the same for both
    // directions.
    const double s = (reverse ? -1.0 : 1.0) * std::sin(radians);
    const int w = source->GetWidth(), h = source->GetHeight();
    // The size of the upright rectangle around the turned picture, cut to whole pixels: 100 x 50
    // turned by 30 degrees gives 111 x 93.
    const int nw = static_cast<int>(std::fabs(w * c) + std::fabs(h * s));
    const int nh = static_cast<int>(std::fabs(w * s) + std::fabs(h * c));
    auto* out = new (std::nothrow) CHDBitmap;
    if (out == nullptr) return nullptr;
    if (nw <= 0 || nh <= 0 || !out->Create(nw, nh, source->GetBitCount())) {
        delete out;
        return nullptr;
    }
    // Centres are taken between the first and last pixel positions, so a width of 5 has its centre
    // at 2 and a width of 4 at 1.5.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double ncx = (nw - 1) / 2.0, ncy = (nh - 1) / 2.0;
    // Walking over the target and not the source gives each target pixel a value, with no holes
    // where rounded positions would miss one.
    for (int y = 0; y < nh; ++y) {
        for (int x = 0; x < nw; ++x) {
            // Back into the source around its centre.
            const double dx = x - ncx, dy = y - ncy;
            const double sx = cx + dx * c - dy * s;
            const double sy = cy + dx * s + dy * c;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            // The blend reads the neighbours at x0 + 1 and y0 + 1, so a point whose x0 is the last
            // column, or y0 the last row, counts as outside.
            if (x0 < 0 || y0 < 0 || x0 + 1 >= w || y0 + 1 >= h) {
                out->SetPixel(x, y, 255);
                continue;
            }
            const double fx = sx - x0, fy = sy - y0;
            const double top = source->GetPixel(x0, y0) * (1 - fx) + source->GetPixel(x0 + 1, y0) * fx;
            const double bottom = source->GetPixel(x0, y0 + 1) * (1 - fx) + source->GetPixel(x0 + 1, y0 + 1) * fx;
            // Adding 0.5 before the cast rounds to the nearest value: halfway between 0 and 255
            // gives 127.5, stored as 128.
            out->SetPixel(x, y, static_cast<int>(top * (1 - fy) + bottom * fy + 0.5));
        }
    }
    return out;
}

// For 3, 0, 5, 5, 0, 7 the array becomes 1, 0, 1, 2, 0, 1 and the report is start 2, end 3, length
// 2.
int LongestRunBeforeZero(int32_t* values, int count, int* start, int* end, int* length) {
    if (values == nullptr) return 0;
    int bestStart = -1, bestEnd = -1, best = 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] == 0) continue;
        // The value before this one has already been replaced by its run length, so adding 1
        // continues the count.
        values[i] = i > 0 && values[i - 1] != 0 ? values[i - 1] + 1 : 1;
        // A run is judged only at its last element. The strict comparison keeps the first of
        // several equally long runs.
        if (i + 1 < count && values[i + 1] == 0 && values[i] > best) {
            best = values[i];
            bestStart = i - best + 1;
            bestEnd = i;
        }
    }
    if (start != nullptr) *start = bestStart;
    if (end != nullptr) *end = bestEnd;
    if (length != nullptr) *length = best;
    return 1;
}

int BitmapRotateOrtho(const BITMAPPTR* source, BITMAPPTR* destination, int angle) {
    if (source == nullptr || destination == nullptr || source->header == nullptr || source->bits == nullptr) return 0;
    const tagBITMAPINFOHEADER& sh = *source->header;
    const int bitCount = sh.biBitCount;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24 && bitCount != 32) return 0;
    // Must come before the target size is worked out, so that an unsupported angle keeps the
    // source's width and height.
    if (angle != 90 && angle != 180 && angle != 270) angle = 0;
    const int w = sh.biWidth;
    const int h = sh.biHeight;
    if (w <= 0 || h <= 0) return 0;
    const int nw = TurnsSides(angle) ? h : w;
    const int nh = TurnsSides(angle) ? w : h;
    const uint64_t size = BitmapBlockSize(nw, nh, bitCount);
    if (size == 0) return 0;
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (block == nullptr) return 0;
    const uint32_t colours = BitmapColours(bitCount);
    const uint64_t srcStride = BitmapStride(w, bitCount);
    const uint64_t dstStride = BitmapStride(nw, bitCount);

    const BITMAPPTR laidOut = BitmapRecordInBlock(block, colours);
    tagBITMAPINFOHEADER* header = laidOut.header;
    header->biSize = kBitmapHeaderSize;
    header->biWidth = nw;
    header->biHeight = nh;
    header->biPlanes = sh.biPlanes;
    header->biBitCount = sh.biBitCount;
    header->biCompression = sh.biCompression;
    header->biSizeImage = static_cast<uint32_t>(dstStride * nh);
    header->biXPelsPerMeter = sh.biXPelsPerMeter;
    header->biYPelsPerMeter = sh.biYPelsPerMeter;
    header->biClrUsed = colours;
    header->biClrImportant = sh.biClrImportant;
    tagRGBQUAD* palette = laidOut.palette;
    if (colours != 0) {
        // A count of 0 means a full palette, as in the bitmap format; the
        // source's header is given the count too. A record without palette
        // entries gets the engine's own palette.
        if (sh.biClrUsed == 0) source->header->biClrUsed = colours;
        // sh refers to the source's header, so it already sees a count filled in by the line
        // above. The minimum keeps a larger count from writing past the palette's room in the
        // block.
        const uint32_t given = source->palette != nullptr ? std::min<uint32_t>(sh.biClrUsed, colours) : 0;
        if (given != 0) {
            std::memcpy(palette, source->palette, 4ull * given);
        } else {
            for (uint32_t i = 0; i < colours; ++i) {
                // A one-bit palette becomes black and white (0 and 255), an eight-bit one a grey
                // ramp in which each index is its own brightness.
                const auto v = static_cast<uint8_t>(bitCount == 1 ? i * 255 : i);
                palette[i] = {v, v, v, 0};
            }
        }
        // Entries the source did not supply are zeroed: 16 given colours in an eight-bit record
        // leave 240 to clear. After the built-in palette the loop starts at its end and does
        // nothing.
        for (uint32_t i = given == 0 ? colours : given; i < colours; ++i) palette[i] = {0, 0, 0, 0};
    }
    uint8_t* bits = laidOut.bits;

    if (angle == 0) {
        std::memcpy(bits, source->bits, srcStride * h);
    } else if (bitCount == 1) {
        // malloc leaves the memory unset, and the loop below only ORs bits in.
        std::memset(bits, 0, dstStride * nh);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = source->bits + srcStride * y;
            for (int x = 0; x < w; ++x) {
                if ((row[x >> 3] & kBitMask[x & 7]) == 0) continue;
                int nx, ny;
                MapPixel(angle, w, h, x, y, nx, ny);
                bits[dstStride * ny + (nx >> 3)] |= kBitMask[nx & 7];
            }
        }
    } else {
        const int bytes = bitCount / 8;
        // The loop writes every pixel but not the padding at the row ends, which is cleared here.
        std::memset(bits, 0, dstStride * nh);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = source->bits + srcStride * y;
            for (int x = 0; x < w; ++x) {
                int nx, ny;
                MapPixel(angle, w, h, x, y, nx, ny);
                std::memcpy(bits + dstStride * ny + static_cast<uint64_t>(nx) * bytes,
                            row + static_cast<uint64_t>(x) * bytes, bytes);
            }
        }
    }
    // Written only on success, so a failed call leaves the destination as it was. Whatever it
    // pointed to before is overwritten without being freed; the new block is the caller's to free.
    destination->header = header;
    destination->palette = palette;
    destination->bits = bits;
    return 1;
}

}  // namespace engine
