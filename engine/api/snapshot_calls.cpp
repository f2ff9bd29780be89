/*
 * Reads text from a photographed or camera-framed page by cutting out the part that matters,
 * turning it upright, handing it to the phrase calls and moving the result boxes back. Three core
 * calls differ in how they choose the part: a band around a point, a band holding two points, or
 * the caller's rectangle. The wrappers obtain a bitmap from a file, JPEG bytes, grey rows or the
 * held slot, run one core call, and free the bitmap unless it is held. The box and angle used for
 * a cut must also be used to map its results, because the cut's origin is recovered from them.
 */
#include "api/snapshot_calls.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/line/phrase_records.h"
#include "api/phrase/phrase_calls.h"
#include "base/engine_status.h"
#include "base/image/bmp_file.h"
#include "base/jpeg_io.h"
#include "base/picture_limits.h"
#include "base/rotate_image.h"

namespace engine {
namespace {

constexpr uint32_t kVerticalText = 0x2000;
// Bit 22, just above the two kind bits that IsPen and IsSnapshot test, so setting it leaves the
// kind unchanged: 0x500000 still gives (5 & 3) == 1, a pen frame.
constexpr uint32_t kPenTurnsClockwise = 0x400000;
// The limit is exclusive: a longer side of 1023 counts as small, 1024 does not.
constexpr int32_t kSmallPicture = 1024;
constexpr int32_t kSnapshotRecordUnits = 0;  // candidateMode other than 1

int32_t PictureWidth(const BITMAPPTR* image) {
    return image->header->biWidth;
}
int32_t PictureHeight(const BITMAPPTR* image) {
    // A bitmap header may carry a negative height to mark top-down rows, so the size is the
    // absolute value.
    return std::abs(image->header->biHeight);
}
bool Turned(int16_t angle) {
    return angle == 90 || angle == 270;
}
bool IsPen(uint32_t modeMask) {
    return ((modeMask >> 20) & 3) == 1;
}
bool IsSnapshot(uint32_t modeMask) {
    return ((modeMask >> 20) & 3) == 2;
}
// Callers take this from the whole picture before cutting. The cut is often much smaller, so
// measuring it instead would mark bands of large pictures as small.
int32_t SmallFlag(const BITMAPPTR* image) {
    return std::max(PictureWidth(image), PictureHeight(image)) < kSmallPicture ? 1 : 0;
}
// Must pass before PictureWidth or PictureHeight is used, since both read the header unchecked. A
// negative height is accepted; zero is not, because ClampBox needs at least one row and one
// column.
bool HasPicture(const BITMAPPTR* image) {
    return image != nullptr && image->header != nullptr && image->bits != nullptr && image->header->biWidth > 0 &&
           image->header->biHeight != 0;
}

// Forces each edge into the picture separately. Width and height must be at least 1, as std::clamp
// is undefined when the upper limit is below the lower. Callers rely on this for edges they leave
// outside the picture.
BoxRect ClampBox(int32_t width, int32_t height, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto clamp = [](int32_t v, int32_t last) { return static_cast<int16_t>(std::clamp(v, 0, last)); };
    return BoxRect{clamp(left, width - 1), clamp(top, height - 1), clamp(right, width - 1), clamp(bottom, height - 1)};
}

// The crop box of columns lo..hi of the upright picture (vertical text).
BoxRect ColumnsBox(int32_t W, int32_t H, int16_t angle, int32_t lo, int32_t hi) {
    switch (angle) {
        case 180: return ClampBox(W, H, W - 1 - hi, H - 1, W - 1 - lo, 0);
        case 90: return ClampBox(W, H, 0, hi, W - 1, lo);
        case 270: return ClampBox(W, H, 0, H - 1 - lo, W - 1, H - 1 - hi);
        default: return ClampBox(W, H, lo, H - 1, hi, 0);
    }
}

// The crop box of rows lo..hi of the upright picture (horizontal text).
BoxRect RowsBox(int32_t W, int32_t H, int16_t angle, int32_t lo, int32_t hi) {
    switch (angle) {
        case 180: return ClampBox(W, H, 0, hi, W - 1, lo);
        case 90: return ClampBox(W, H, lo, H - 1, hi, 0);
        case 270: return ClampBox(W, H, W - 1 - hi, H - 1, W - 1 - lo, 0);
        default: return ClampBox(W, H, 0, H - 1 - lo, W - 1, H - 1 - hi);
    }
}

// The cut of `box`, turned by `angle`; false (nothing held) when either
// step fails.
struct TurnedCut {
    BITMAPPTR image{};
    TurnedCut() = default;
    TurnedCut(const TurnedCut&) = delete;
    TurnedCut& operator=(const TurnedCut&) = delete;
    ~TurnedCut() { std::free(image.header); }

    // Crops first and turns second, so only the cut is rotated and not the whole picture. An image
    // from an earlier Make is not freed here, so use one object for one cut.
    bool Make(const BITMAPPTR* picture, const BoxRect& box, int16_t angle) {
        BITMAPPTR cut{};
        if (!BitmapCropBox(picture, &cut, box, 0, 1)) return false;
        const int turned = BitmapRotateOrtho(&cut, &image, angle);
        // The crop is an intermediate and is dropped whether or not the turn succeeded.
        std::free(cut.header);
        // Clearing the record leaves the destructor a null header, for which std::free does
        // nothing.
        if (!turned) image = {};
        return turned != 0;
    }
    int32_t Width() const { return image.header->biWidth; }
    int32_t Height() const { return std::abs(image.header->biHeight); }
    int32_t BitCount() const { return image.header->biBitCount; }
};

// Edges are 16-bit units, so the sum is made in int32_t and cut back to 16 bits. Left and right
// move by dx, top and bottom by dy.
void AddToBox(uint16_t* box, int32_t dx, int32_t dy) {
    box[0] = static_cast<uint16_t>(box[0] + dx);
    box[1] = static_cast<uint16_t>(box[1] + dy);
    box[2] = static_cast<uint16_t>(box[2] + dx);
    box[3] = static_cast<uint16_t>(box[3] + dy);
}

// Calls `fn` with the box (four units) of every phrase record of `out`.
template <typename Fn>
void ForEachRecordBox(uint16_t* out, int32_t capacity, Fn fn) {
    if (out == nullptr) return;
    int32_t at = 0;
    while (at + 4 <= capacity && out[at] != kPhraseListEnd) {
        fn(out + at);
        // The text ends at the first 0 followed by the separator.
        at += 4;
        while (at + 1 < capacity && !(out[at] == 0 && out[at + 1] == kPhraseRecordSeparator)) ++at;
        at += 2;
    }
}

// A pen frame's box of the turned frame back in the frame's coordinates.
void TurnBack(int32_t W, int32_t H, int16_t angle, int32_t box[4]) {
    // Copied first, because the assignments below overwrite edges that later ones still need.
    const int32_t l = box[0], t = box[1], r = box[2], b = box[3];
    if (angle == 90) {
        box[0] = t, box[1] = H - 1 - r, box[2] = b, box[3] = H - 1 - l;
    } else if (angle == 270) {
        box[0] = W - 1 - b, box[1] = l, box[2] = W - 1 - t, box[3] = r;
    }
}

}  // namespace

namespace {

// The breadth of a band across the text: the usual one, widened where the
// band would be more than kMaxPictureAspect times longer than broad (the
// calls read no thinner picture), never beyond the picture.
int32_t BandBreadth(int32_t usual, int32_t across, int32_t along) {
    const auto least = static_cast<int32_t>((along + kMaxPictureAspect - 1) / kMaxPictureAspect);
    return std::max(usual, std::min(across, least));
}

}  // namespace

// Works in upright coordinates and converts to a stored crop box only at the end. x1 and y1 are
// the point relative to the band's start; x2 and y2 stay 0, as a point call has no second point.
// The point itself is not clamped.
SnapshotBand SnapshotBandAroundPoint(int32_t W, int32_t H, int16_t angle, int32_t x, int32_t y, uint32_t modeMask) {
    const bool pen = IsPen(modeMask);
    // A quarter turn exchanges the sides, so a stored 1600 x 1200 picture is 1200 wide and 1600
    // high when upright.
    const int32_t uprightWidth = Turned(angle) ? H : W, uprightHeight = Turned(angle) ? W : H;
    SnapshotBand band{};
    if (modeMask & kVerticalText) {
        const int32_t f = uprightWidth, g = BandBreadth(std::min(f / 3, 280), f, uprightHeight);
        // The point starts in the middle. With f = 900 and g = 280, x = 500 gives columns
        // 360..640.
        int32_t l = x - g / 2, h = x + g / 2;
        // A pen band reaches further to one side: 5/6 of g there and half of g on the other. With
        // g = 240 and x = 500 it covers 380..700 when the turn bit is set and 300..620 when it is
        // not.
        if (pen) {
            if (modeMask & kPenTurnsClockwise) {
                h = x + 5 * g / 6;
            } else {
                l = x - 5 * g / 6;
            }
        }
        // At an edge a snapshot band is slid inward to keep its breadth, while a pen band is only
        // trimmed. With f = 900 and g = 280, x = 800 gives 660..940, which becomes 620..899 and
        // puts the point at 180 in the cut.
        if (l < 0) {
            l = 0;
            if (!pen) h = g - 1;
        } else if (h >= f) {
            h = f - 1;
            if (!pen) l = f - g;
        }
        band.box = ColumnsBox(W, H, angle, l, h);
        // Taken after the edge handling, since l may have moved.
        band.x1 = x - l;
        band.y1 = y;
    } else {
        const int32_t f = uprightHeight, g = BandBreadth(std::min(f / 3, 400), f, uprightWidth);
        // For horizontal text a pen band reaches 5/6 of g above the point and half of g below it:
        // g = 300 and y = 600 give rows 350..750.
        int32_t l = pen ? y - 5 * g / 6 : y - g / 2, m;
        // Here pen bands slide inward too, unlike in the vertical case. The point stays inside: a
        // pen band meets the top only when y is below 5/6 of g, which is less than the new last
        // row g - 1 for any g of normal size.
        if (l < 0) {
            l = 0;
            m = g - 1;
        } else {
            m = y + g / 2;
            if (m >= f) {
                m = f - 1;
                l = f - g;
            }
        }
        band.box = RowsBox(W, H, angle, l, m);
        band.x1 = x;
        band.y1 = y - l;
    }
    return band;
}

// Pads the span between the two points by half of g on both sides, so the band grows with the drag
// instead of keeping a fixed breadth. The points may come in either order; they keep their order
// in the result.
SnapshotBand SegmentBand(int32_t W, int32_t H, int16_t angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         uint32_t modeMask) {
    const int32_t uprightWidth = Turned(angle) ? H : W, uprightHeight = Turned(angle) ? W : H;
    SnapshotBand band{};
    if (modeMask & kVerticalText) {
        // 4 * (f / 12) rounds a third of the width down to a multiple of 4: f = 500 gives 164,
        // where f / 3 would give 166.
        const int32_t f = uprightWidth, g = BandBreadth(std::min(280, 4 * (f / 12)), f, uprightHeight);
        // With g = 280, points at x = 300 and x = 700 give columns 160..840, and the points lie at
        // 140 and 540 within the band.
        int32_t lo = std::min(x1, x2) - g / 2, hi = std::max(x1, x2) + g / 2;
        // A band that overruns both sides takes only the first branch and keeps hi beyond the
        // picture; ColumnsBox then clamps it. The point offsets depend on lo alone, so they stay
        // right.
        if (lo < 0) {
            lo = 0;
        } else if (hi >= f) {
            hi = f - 1;
        }
        band.box = ColumnsBox(W, H, angle, lo, hi);
        band.x1 = x1 - lo, band.y1 = y1, band.x2 = x2 - lo, band.y2 = y2;
    } else {
        const int32_t f = uprightHeight, g = BandBreadth(std::min(f / 3, 400), f, uprightWidth);
        int32_t lo = std::min(y1, y2) - g / 2, hi = std::max(y1, y2) + g / 2;
        if (lo < 0) {
            lo = 0;
        } else if (hi >= f) {
            hi = f - 1;
        }
        band.box = RowsBox(W, H, angle, lo, hi);
        band.x1 = x1, band.y1 = y1 - lo, band.x2 = x2, band.y2 = y2 - lo;
    }
    return band;
}

// With W = 2000, H = 1000 and angle 90, the upright rectangle 100, 200, 300, 500 becomes left 200,
// top 300, right 500, bottom 100. Top is the larger row number because stored rows count upward
// from the bottom.
BoxRect SnapshotRectToBox(int32_t W, int32_t H, int16_t angle, int32_t l, int32_t t, int32_t r, int32_t b) {
    switch (angle) {
        case 90: return ClampBox(W, H, t, r, b, l);
        case 180: return ClampBox(W, H, W - 1 - r, b, W - 1 - l, t);
        case 270: return ClampBox(W, H, W - 1 - b, H - 1 - l, W - 1 - t, H - 1 - r);
        default: return ClampBox(W, H, l, H - 1 - t, r, H - 1 - b);
    }
}

// Undoes SnapshotRectToBox for the left and top edges: the box 200, 300, 500, 100 at angle 90
// gives back dx = 100 and dy = 200. Working from the clamped box makes the origin match what was
// really cut, even if the requested edges lay outside the picture. A new angle case must be added
// to both functions.
void SnapshotCutOrigin(int32_t W, int32_t H, int16_t angle, const BoxRect& box, int32_t* dx, int32_t* dy) {
    switch (angle) {
        case 90: *dx = box.bottom, *dy = box.left; break;
        case 180: *dx = W - 1 - box.right, *dy = box.bottom; break;
        case 270: *dx = H - 1 - box.top, *dy = W - 1 - box.right; break;
        default: *dx = box.left, *dy = H - 1 - box.top; break;
    }
}

// Changes the records in place, so it must run exactly once per result; a second run would add the
// origin again.
void ShiftPhraseRecords(int32_t W, int32_t H, const BoxRect& box, int16_t angle, uint16_t* out, int32_t capacity) {
    int32_t dx = 0, dy = 0;
    SnapshotCutOrigin(W, H, angle, box, &dx, &dy);
    ForEachRecordBox(out, capacity, [&](uint16_t* b) { AddToBox(b, dx, dy); });
}

void ShiftCandidateRecords(int32_t W, int32_t H, const BoxRect& box, int16_t angle, CharCandidate* out,
                           int32_t capacity) {
    if (out == nullptr) return;
    int32_t dx = 0, dy = 0;
    SnapshotCutOrigin(W, H, angle, box, &dx, &dy);
    for (int32_t i = 0; i < capacity; ++i) {
        CharCandidate& c = out[i];
        // The shift comes before the end test, so the record carrying the list-end mark is moved
        // as well.
        c.left += dx, c.right += dx, c.top += dy, c.bottom += dy;
        if (c.count == kCandidateListEnd) break;
    }
}

// The origin is added first because TurnBack mirrors against the full frame size; turning
// cut-relative boxes would put them in the wrong place.
void MapSnapshotPhraseResults(int32_t W, int32_t H, const BoxRect& box, int16_t angle, uint32_t modeMask, uint16_t* out,
                              int32_t capacity, int32_t* wordBox) {
    int32_t dx = 0, dy = 0;
    SnapshotCutOrigin(W, H, angle, box, &dx, &dy);
    ForEachRecordBox(out, capacity, [&](uint16_t* b) { AddToBox(b, dx, dy); });
    if (wordBox != nullptr) {
        wordBox[0] += dx, wordBox[1] += dy, wordBox[2] += dx, wordBox[3] += dy;
    }
    // All other inputs keep upright coordinates, so for them the shift is the whole mapping.
    if (!IsPen(modeMask) || !(modeMask & kVerticalText)) return;
    ForEachRecordBox(out, capacity, [&](uint16_t* b) {
        // Widened to int32_t so that TurnBack can subtract from the frame size in signed
        // arithmetic.
        int32_t turned[4] = {b[0], b[1], b[2], b[3]};
        TurnBack(W, H, angle, turned);
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint16_t>(turned[i]);
    });
    if (wordBox != nullptr) TurnBack(W, H, angle, wordBox);
}

// Settles the angle and the upright point, cuts the band, reads it and maps the boxes back with
// the same box and angle. A null wordBox is passed on as it is; the wrappers substitute a local
// box.
int32_t OcrRecogSnapshotPhrase(const BITMAPPTR* image, int16_t angle, int16_t x, int16_t y, int16_t x2,
                               uint32_t modeMask, uint16_t* out, int32_t outSize, int32_t* wordBox) {
    if (!HasPicture(image)) return kStatusBadArgument;
    const int32_t W = PictureWidth(image), H = PictureHeight(image);
    // Refuses a bad size before any crop or turn allocates memory.
    if (const int refused = CheckPictureSize(W, H); refused != kStatusOk) return refused;
    const int32_t small = SmallFlag(image);
    const bool pen = IsPen(modeMask);
    int32_t px = x, py = y;
    // The caller's angle is replaced here, because the turn bit alone decides it. The point is
    // moved into the turned frame, the inverse of TurnBack: with H = 480, the frame point (50,
    // 339) becomes (140, 50) at angle 90.
    if (pen && (modeMask & kVerticalText)) {
        // Vertical text in a pen frame is read across the frame.
        if (modeMask & kPenTurnsClockwise) {
            angle = 90;
            px = H - 1 - y, py = x;
        } else {
            angle = 270;
            px = y, py = W - 1 - x;
        }
    }
    // Uses the angle of the turned frame even for pens, so the point is in upright coordinates
    // although the pen's pixels are passed on unturned.
    const SnapshotBand band = SnapshotBandAroundPoint(W, H, angle, px, py, modeMask);
    TurnedCut cut;
    // Pen frames are turned by the point call itself.
    if (!cut.Make(image, band.box, pen ? 0 : angle)) return kStatusBadArgument;
    const auto bx = static_cast<int16_t>(band.x1), by = static_cast<int16_t>(band.y1);
    // Only snapshots take the auto-scaling call; pen frames and any other input kind go to the
    // plain point call with the same arguments.
    const int32_t result = IsSnapshot(modeMask)
                               ? RecogPhraseAtPointAutoScale(cut.Width(), cut.Height(), cut.BitCount(), cut.image.bits,
                                                             bx, x2, by, small, modeMask, out, outSize, wordBox)
                               : OcrRecogPhraseAtPoint(cut.Width(), cut.Height(), cut.BitCount(), cut.image.bits, bx,
                                                       x2, by, small, modeMask, out, outSize, wordBox);
    if (result >= 0) MapSnapshotPhraseResults(W, H, band.box, angle, modeMask, out, outSize, wordBox);
    return result;
}

// candidateMode decides both the type behind `out` and the unit of outSize, so the two must agree:
// an array of CharCandidate for 1, 16-bit units for anything else.
int32_t OcrRecogSnapshot(const BITMAPPTR* image, int16_t angle, int32_t left, int32_t top, int32_t right,
                         int32_t bottom, uint32_t modeMask, void* out, int32_t outSize, int32_t candidateMode) {
    if (!HasPicture(image)) return kStatusBadArgument;
    const int32_t W = PictureWidth(image), H = PictureHeight(image);
    if (const int refused = CheckPictureSize(W, H); refused != kStatusOk) return refused;
    const int32_t small = SmallFlag(image);
    const BoxRect box = SnapshotRectToBox(W, H, angle, left, top, right, bottom);
    TurnedCut cut;
    if (!cut.Make(image, box, angle)) return kStatusBadArgument;
    // The clip edges are inclusive, hence the - 1. The cut is already the wanted rectangle, so all
    // of it is read.
    const BinClipRect whole{0, 0, cut.Width() - 1, cut.Height() - 1};
    int32_t result;
    if (candidateMode == 1) {
        auto* records = static_cast<CharCandidate*>(out);
        result = RecogRegionCandidates(cut.Width(), cut.Height(), cut.BitCount(), cut.image.bits, whole, small,
                                       modeMask, records, outSize);
        if (result >= 0) ShiftCandidateRecords(W, H, box, angle, records, outSize);
    } else {
        auto* units = static_cast<uint16_t*>(out);
        result = OcrRecogPhraseImage(cut.Width(), cut.Height(), cut.BitCount(), cut.image.bits, whole, small, modeMask,
                                     units, outSize);
        if (result >= 0) ShiftPhraseRecords(W, H, box, angle, units, outSize);
    }
    return result;
}

// Both points are upright coordinates for every input kind; the pen adjustment of
// OcrRecogSnapshotPhrase is not made here.
int32_t OcrRecogSnapshotSpan(const BITMAPPTR* image, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                             uint32_t modeMask, uint16_t* out, int32_t outSize) {
    if (!HasPicture(image)) return kStatusBadArgument;
    const int32_t W = PictureWidth(image), H = PictureHeight(image);
    if (const int refused = CheckPictureSize(W, H); refused != kStatusOk) return refused;
    const int32_t small = SmallFlag(image);
    const SnapshotBand band = SegmentBand(W, H, angle, x1, y1, x2, y2, modeMask);
    TurnedCut cut;
    if (!cut.Make(image, band.box, angle)) return kStatusBadArgument;
    const int32_t result = OcrRecogPhraseBetweenPoints(cut.Width(), cut.Height(), cut.BitCount(), cut.image.bits,
                                                       static_cast<int16_t>(band.x1), static_cast<int16_t>(band.y1),
                                                       static_cast<int16_t>(band.x2), static_cast<int16_t>(band.y2),
                                                       small, modeMask, out, outSize);
    if (result >= 0) ShiftPhraseRecords(W, H, band.box, angle, out, outSize);
    return result;
}

// Copies the rows, so the caller's buffer is not needed afterwards, and the returned record
// belongs to the caller.
BITMAPPTR* BitmapFromGreyRows(const uint8_t* rows, int32_t width, int32_t height) {
    if (rows == nullptr || width <= 0 || height <= 0) return nullptr;
    auto* record = static_cast<BITMAPPTR*>(std::calloc(1, sizeof(BITMAPPTR)));
    if (record == nullptr) return nullptr;
    if (!BitmapCreate(record, width, height, 8, 3000, 3000)) {
        std::free(record);
        return nullptr;
    }
    // Stored rows may be padded and so longer than `width`, while the source rows are packed; the
    // two offsets are therefore computed separately.
    const uint64_t stride = BitmapStride(width, 8);
    for (int32_t i = 0; i < height; ++i) {
        // Both factors are widened first, so the offset cannot overflow 32-bit arithmetic on a
        // large picture.
        const uint8_t* from = rows + static_cast<uint64_t>(i) * static_cast<uint64_t>(width);
        // Stored rows run bottom-up: with a height of 3, source row 0 goes to stored row 2.
        uint8_t* to = record->bits + static_cast<uint64_t>(height - 1 - i) * stride;
        // Values 0 to 16 all become 0, 17 becomes 1 and 255 becomes 239. The test keeps the
        // subtraction from wrapping round to a large value.
        for (int32_t x = 0; x < width; ++x) to[x] = from[x] > 15 ? static_cast<uint8_t>(from[x] - 16) : 0;
    }
    return record;
}

namespace {

// A picture read for one call or held between calls: a .bmp file read into
// a record of our own, or a decoded JPEG record.
struct LoadedPicture {
    BITMAPPTR bmp{};
    BITMAPPTR* decoded = nullptr;

    // For a .bmp the result points into this object, so it is valid only while the object stays
    // alive and in place.
    const BITMAPPTR* Picture() const { return decoded != nullptr ? decoded : bmp.header != nullptr ? &bmp : nullptr; }
    bool IsBmp() const { return bmp.header != nullptr; }
    void Release() {
        if (bmp.header != nullptr) BitmapRelease(&bmp);
        if (decoded != nullptr) BitmapFree(decoded);
        decoded = nullptr;
    }
};

// The owner for a single call: it releases on every return path, including after a failed load,
// and cannot be copied.
struct ScopedPicture : LoadedPicture {
    ScopedPicture() = default;
    ScopedPicture(const ScopedPicture&) = delete;
    ScopedPicture& operator=(const ScopedPicture&) = delete;
    ~ScopedPicture() { Release(); }
};

// Shared by the whole process and not locked here. A load or release must not run while another
// call still reads the held picture.
LoadedPicture g_held;

// The extension of the file name (after its last '.'), in lower case; "jpg"
// for a name without one.
std::string Extension(const char* path) {
    const std::string p(path);
    const size_t slash = p.find_last_of('/');
    const size_t dot = p.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "jpg";
    std::string ext = p.substr(dot + 1);
    // The cast to unsigned char is required because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// 0 loaded; -2 neither .bmp nor .jpg, or a .bmp that cannot be read; -1 a
// JPEG that cannot be decoded; the picture statuses of base/picture_limits.h
// for a file whose declared size is refused.
int32_t LoadByExtension(const char* path, LoadedPicture* picture) {
    if (path == nullptr) return kStatusFailed;
    const std::string ext = Extension(path);
    if (ext == "bmp") {
        const int16_t read = ReadBmpFile(path, &picture->bmp);
        if (read == kBmpTooLarge) return kStatusPictureTooLarge;
        if (read == kBmpBeyondFile) return kStatusPictureBeyondFile;
        return read < 0 ? kStatusFailed : kStatusOk;
    }
    // The match is exact, so "jpeg" is refused as well.
    if (ext != "jpg") return kStatusFailed;
    int read = kStatusOk;
    picture->decoded = JpegReadFile(path, 1, true, &read);
    if (picture->decoded != nullptr) return kStatusOk;
    // A size refused by the reader is named; any other failure keeps the
    // call's status for an unreadable JPEG.
    return read == kStatusPictureTooLarge || read == kStatusPictureBeyondFile ? read : kStatusBadArgument;
}

// A decoded JPEG file or buffer, released when the call ends.
struct DecodedJpeg {
    BITMAPPTR* record;
    explicit DecodedJpeg(BITMAPPTR* r) : record(r) {}
    DecodedJpeg(const DecodedJpeg&) = delete;
    DecodedJpeg& operator=(const DecodedJpeg&) = delete;
    ~DecodedJpeg() { BitmapFree(record); }
};

// A picture made for one call and why there is none: the status of a size
// the JPEG reader refused, else kStatusBadArgument.
struct MadePicture {
    BITMAPPTR* record;
    int32_t failure;
};

int32_t FailureOf(int read) {
    return read == kStatusPictureTooLarge || read == kStatusPictureBeyondFile ? read : kStatusBadArgument;
}

MadePicture ReadJpegFile(const char* path) {
    // Starts as an error so that a null path, for which the reader is not called, still yields a
    // failure status.
    int read = kStatusBadArgument;
    BITMAPPTR* record = path != nullptr ? JpegReadFile(path, 1, true, &read) : nullptr;
    return {record, FailureOf(read)};
}
MadePicture ReadJpegMemory(const uint8_t* bytes, size_t count) {
    int read = kStatusBadArgument;
    // An empty buffer is handled like a null one and never reaches the decoder.
    BITMAPPTR* record = bytes != nullptr && count > 0 ? JpegReadMemory(bytes, count, 1, true, &read) : nullptr;
    return {record, FailureOf(read)};
}

// Run before the picture is read, so that a load failure leaves an empty list instead of the
// caller's old contents. Needs room for one unit.
void ClearPhraseList(uint16_t* out, int32_t outSize) {
    if (out != nullptr && outSize >= 1) out[0] = kPhraseListEnd;
}

int32_t SnapshotRecordsOf(MadePicture made, int16_t angle, int32_t l, int32_t t, int32_t r, int32_t b,
                          uint32_t modeMask, uint16_t* out, int32_t outSize) {
    // The guard is set up before the null test and outlives the core call, which reads the pixels
    // it owns.
    DecodedJpeg jpeg(made.record);
    BITMAPPTR* picture = made.record;
    if (picture == nullptr) return made.failure;
    return OcrRecogSnapshot(picture, angle, l, t, r, b, modeMask, out, outSize, kSnapshotRecordUnits);
}

int32_t SnapshotPhraseOf(MadePicture made, int16_t angle, int16_t x, int16_t y, int16_t x2, uint32_t modeMask,
                         uint16_t* out, int32_t outSize, int32_t* wordBox) {
    DecodedJpeg jpeg(made.record);
    BITMAPPTR* picture = made.record;
    if (picture == nullptr) return made.failure;
    // Stands in when the caller wants no word box, so the core call is given a real one and its
    // content is dropped.
    int32_t ownBox[4] = {0, 0, 0, 0};
    return OcrRecogSnapshotPhrase(picture, angle, x, y, x2, modeMask, out, outSize,
                                  wordBox != nullptr ? wordBox : ownBox);
}

int32_t SnapshotSpanOf(MadePicture made, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                       uint32_t modeMask, uint16_t* out, int32_t outSize) {
    DecodedJpeg jpeg(made.record);
    BITMAPPTR* picture = made.record;
    if (picture == nullptr) return made.failure;
    return OcrRecogSnapshotSpan(picture, angle, x1, y1, x2, y2, modeMask, out, outSize);
}

}  // namespace

int32_t OcrRecogSnapshotPhraseFile(const char* path, int16_t angle, int16_t x, int16_t y, int16_t x2, int32_t,
                                   uint32_t modeMask, uint16_t* out, int32_t outSize, int32_t* wordBox) {
    ScopedPicture picture;
    const int32_t loaded = LoadByExtension(path, &picture);
    // A null path or an unsupported extension comes back as kStatusFailed here, whereas the
    // JPEG-only wrappers report kStatusBadArgument for a null path.
    if (loaded < 0) return loaded;
    int32_t ownBox[4] = {0, 0, 0, 0};
    return OcrRecogSnapshotPhrase(picture.Picture(), angle, x, y, x2, modeMask, out, outSize,
                                  wordBox != nullptr ? wordBox : ownBox);
}

int32_t OcrRecogSnapshotPhraseJpegFileEx(const char* path, int16_t angle, int16_t x, int16_t y, int16_t x2, int32_t,
                                         uint32_t modeMask, uint16_t* out, int32_t outSize, int32_t* wordBox) {
    return SnapshotPhraseOf(ReadJpegFile(path), angle, x, y, x2, modeMask, out, outSize, wordBox);
}

int32_t OcrRecogSnapshotPhraseJpegFile(const char* path, int16_t angle, int16_t x, int16_t y, uint32_t modeMask,
                                       uint16_t* out, int32_t outSize) {
    // No x2 is offered in this form, so kLoosePick takes its place and the word box is discarded.
    return SnapshotPhraseOf(ReadJpegFile(path), angle, x, y, kLoosePick, modeMask, out, outSize, nullptr);
}

int32_t OcrRecogSnapshotPhraseJpegMemoryEx(const uint8_t* bytes, size_t count, int16_t angle, int16_t x, int16_t y,
                                           int16_t x2, int32_t, uint32_t modeMask, uint16_t* out, int32_t outSize,
                                           int32_t* wordBox) {
    return SnapshotPhraseOf(ReadJpegMemory(bytes, count), angle, x, y, x2, modeMask, out, outSize, wordBox);
}

int32_t OcrRecogSnapshotPhraseJpegMemory(const uint8_t* bytes, size_t count, int16_t angle, int16_t x, int16_t y,
                                         uint32_t modeMask, uint16_t* out, int32_t outSize) {
    return SnapshotPhraseOf(ReadJpegMemory(bytes, count), angle, x, y, kLoosePick, modeMask, out, outSize, nullptr);
}

int32_t OcrRecogSnapshotPhraseGrey(const uint8_t* rows, int32_t width, int32_t height, int16_t angle, int16_t x,
                                   int16_t y, int16_t x2, int32_t, uint32_t modeMask, uint16_t* out, int32_t outSize,
                                   int32_t* wordBox) {
    // Checked before BitmapFromGreyRows allocates and copies; a size refused here returns its own
    // status, while null rows end as kStatusBadArgument.
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    return SnapshotPhraseOf({BitmapFromGreyRows(rows, width, height), kStatusBadArgument}, angle, x, y, x2, modeMask,
                            out, outSize, wordBox);
}

// Only borrows the held picture, so it can be called again and again after one load.
int32_t OcrRecogHeldSnapshotPhrase(int16_t angle, int16_t x, int16_t y, uint32_t modeMask, uint16_t* out,
                                   int32_t outSize) {
    const BITMAPPTR* held = g_held.Picture();
    if (held == nullptr) return kStatusBadArgument;
    int32_t wordBox[4] = {0, 0, 0, 0};
    return OcrRecogSnapshotPhrase(held, angle, x, y, kLoosePick, modeMask, out, outSize, wordBox);
}

int32_t OcrRecogSnapshotFile(const char* path, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t,
                             uint32_t modeMask, CharCandidate* out, int32_t outSize) {
    // Written before loading, so a file that cannot be read leaves an empty candidate list.
    if (out != nullptr && outSize >= 1) out[0].count = kCandidateListEnd;
    ScopedPicture picture;
    const int32_t loaded = LoadByExtension(path, &picture);
    if (loaded < 0) return loaded;
    const BITMAPPTR* image = picture.Picture();
    int32_t left = x1, top = y1, right = x2, bottom = y2;
    // Only x1 is compared; other out-of-range edges are simply clamped when the box is made. For a
    // stored 1600 x 1200 picture at angle 90 the rectangle becomes 0, 0, 1199, 1599.
    if (x1 == -1) {
        // The whole upright picture.
        const bool turned = Turned(angle);
        left = top = 0;
        right = (turned ? PictureHeight(image) : PictureWidth(image)) - 1;
        bottom = (turned ? PictureWidth(image) : PictureHeight(image)) - 1;
    }
    return OcrRecogSnapshot(image, angle, left, top, right, bottom, modeMask, out, outSize, 1);
}

// Differs from OcrRecogSnapshotJpegFile in taking 32-bit edges and one unread argument; the work
// is the same.
int32_t OcrRecogSnapshotJpegFileRect(const char* path, int16_t angle, int32_t left, int32_t top, int32_t right,
                                     int32_t bottom, int32_t, uint32_t modeMask, uint16_t* out, int32_t outSize) {
    ClearPhraseList(out, outSize);
    return SnapshotRecordsOf(ReadJpegFile(path), angle, left, top, right, bottom, modeMask, out, outSize);
}

int32_t OcrRecogSnapshotJpegFile(const char* path, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                 uint32_t modeMask, uint16_t* out, int32_t outSize) {
    ClearPhraseList(out, outSize);
    return SnapshotRecordsOf(ReadJpegFile(path), angle, x1, y1, x2, y2, modeMask, out, outSize);
}

int32_t OcrRecogSnapshotJpegMemory(const uint8_t* bytes, size_t count, int16_t angle, int16_t x1, int16_t y1,
                                   int16_t x2, int16_t y2, uint32_t modeMask, uint16_t* out, int32_t outSize) {
    ClearPhraseList(out, outSize);
    return SnapshotRecordsOf(ReadJpegMemory(bytes, count), angle, x1, y1, x2, y2, modeMask, out, outSize);
}

// Gives the same result as OcrRecogSnapshotSpanJpegFile, as the extra argument is ignored. The
// span wrappers do not clear `out` first, unlike the rectangle wrappers, so check the status
// before reading it.
int32_t OcrRecogSnapshotSpanJpegFileEx(const char* path, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                       int32_t, uint32_t modeMask, uint16_t* out, int32_t outSize) {
    return SnapshotSpanOf(ReadJpegFile(path), angle, x1, y1, x2, y2, modeMask, out, outSize);
}

int32_t OcrRecogSnapshotSpanJpegFile(const char* path, int16_t angle, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                     uint32_t modeMask, uint16_t* out, int32_t outSize) {
    return SnapshotSpanOf(ReadJpegFile(path), angle, x1, y1, x2, y2, modeMask, out, outSize);
}

int32_t OcrRecogSnapshotSpanJpegMemoryEx(const uint8_t* bytes, size_t count, int16_t angle, int16_t x1, int16_t y1,
                                         int16_t x2, int16_t y2, int32_t, uint32_t modeMask, uint16_t* out,
                                         int32_t outSize) {
    return SnapshotSpanOf(ReadJpegMemory(bytes, count), angle, x1, y1, x2, y2, modeMask, out, outSize);
}

int32_t OcrRecogSnapshotSpanJpegMemory(const uint8_t* bytes, size_t count, int16_t angle, int16_t x1, int16_t y1,
                                       int16_t x2, int16_t y2, uint32_t modeMask, uint16_t* out, int32_t outSize) {
    return SnapshotSpanOf(ReadJpegMemory(bytes, count), angle, x1, y1, x2, y2, modeMask, out, outSize);
}

// The old picture is released before the new one is read, so a failed load leaves the slot empty
// and does not bring back the earlier picture.
int32_t LoadHeldSnapshotFile(const char* path) {
    ReleaseHeldSnapshot();
    LoadedPicture picture;
    if (const int32_t loaded = LoadByExtension(path, &picture); loaded < 0) {
        // LoadedPicture does not release itself, so whatever a failed load left in it must be
        // freed here.
        picture.Release();
        // Narrows the loader's statuses: an unsupported extension, kStatusFailed from
        // LoadByExtension, is reported as kStatusBadArgument.
        return loaded == kStatusPictureTooLarge || loaded == kStatusPictureBeyondFile ? loaded : kStatusBadArgument;
    }
    // Copies the pointers and so passes ownership to the slot; the local must not be released
    // after this.
    g_held = picture;
    return 1;
}

int32_t LoadHeldSnapshotJpegMemory(const uint8_t* bytes, size_t count) {
    ReleaseHeldSnapshot();
    const MadePicture made = ReadJpegMemory(bytes, count);
    // Stored even when null, which simply keeps the slot empty.
    g_held.decoded = made.record;
    return g_held.decoded != nullptr ? 1 : made.failure;
}

void ReleaseHeldSnapshot() {
    g_held.Release();
}

// The pointer is borrowed: it must not be freed by the caller and is no longer valid after the
// next load or release.
const BITMAPPTR* HeldSnapshot() {
    return g_held.Picture();
}

bool HeldSnapshotIsBmp() {
    return g_held.IsBmp();
}

}  // namespace engine
