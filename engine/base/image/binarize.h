#pragma once

// Binarisation of a rectangle of a colour or grey picture into a one-bit,
// black-on-white record. Regions of local contrast are found, filled and
// thresholded each on its own grey histogram; components are then removed by
// contrast, size and shape.
//
// The binariser allocates no image memory: call first with a null work area
// to learn its size, allocate and zero that many bytes, and call again.
//
// Results: the work size (size query), 0 success, -1 no memory or a failed
// conversion (kBinarizeFailed), -2 invalid input (kBinarizeBadInput), -6
// cancelled (kStatusCancelled, OcrTestCancel).

#include <cstdint>

#include "base/binarize_core.h"
#include "base/bitmap_record.h"

namespace engine {

// Picture coordinates (y counted from the top row), edges inclusive.
struct BinClipRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Output size for a clipped rectangle of w x h pixels: 40 + 8 + one-bit rows.
uint64_t BinarizeOutputSize(int width, int height);

// A caller's pixel buffer (rows bottom-up, or top-down with a negative
// height) of 1, 8, 16 (5-5-5), 24 or 32 (red, green, blue, alpha) bits.
int64_t BinarizeBuffer(int width, int height, int bitCount, const uint8_t* pixels, BITMAPPTR* output, uint8_t* work,
                       BinClipRect clip, bool enlarge);
// What is done to the doubled grey image before it is thresholded, when
// enlarging: nothing; smoothed once more (SmoothDoubledGrey), for a noisy
// picture already smoothed at its own size; sharpened once more
// (SharpenDoubledGrey), for a blurred picture already sharpened at its own
// size; or sharpened so and its ink then parted at every light valley
// between two strokes (OpenInkValleys); or, for a picture smoothed hard at
// its own size for strong noise, left as it is and its ink parted at every
// valley kNoisyInkValleyDepth deep.
enum class DoubledGreyPass { kNone, kSmooth, kSharpen, kSharpenOpenGaps, kOpenGaps };

// As BinarizeBuffer with the caller's input kind (bits 20-22 of the
// recognition mode); kind & 3 = 1 or 2 relaxes the component filter. When
// enlarging, `cutShift` moves the cut of every region from the mean grey of
// its ink toward the class boundary by that percentage of their distance
// (thicker ink), or away from it when negative (thinner ink). With
// `keepFaintMarks` an enlarged line keeps the soft dots and accents over its
// letters, and the close-set stems of small type, that the contrast filter
// would drop (binarize::CoreOptions). With
// `keepHairlines` an enlarged crisp line cut thicker (`cutShift` above 0)
// keeps the one-pixel hairlines of small high-contrast type. With
// `keepFaintStops` an enlarged noisy line keeps the soft stops, commas and
// colons after its letters that every cut drops with the grain.
int64_t BinarizeBufferEx(int width, int height, int bitCount, const uint8_t* pixels, BITMAPPTR* output, uint8_t* work,
                         BinClipRect clip, bool enlarge, int16_t kind,
                         DoubledGreyPass doubledPass = DoubledGreyPass::kNone, int cutShift = 0,
                         bool keepFaintMarks = false, bool keepHairlines = false, bool keepFaintStops = false);
int64_t BinarizeDib(const BITMAPPTR* source, BITMAPPTR* output, uint8_t* work, BinClipRect clip, bool enlarge,
                    bool sizeCheck, int16_t kind, DoubledGreyPass doubledPass = DoubledGreyPass::kNone,
                    int cutShift = 0, bool keepFaintMarks = false, bool keepHairlines = false,
                    bool keepFaintStops = false);

// Smooths an 8-bit plane of `width` x `height` (rows `stride` bytes apart)
// in place with the kernel (0 1 0, 1 4 1, 0 1 0) / 8, edges repeated;
// `spare` holds at least stride * height bytes and is overwritten. Noise
// left after smoothing at the picture's own size, doubled, is a grain two
// pixels wide; smoothed again, a one-pixel gap (two pixels doubled) between
// two glyphs stays open while the specks in it fade.
void SmoothDoubledGrey(uint8_t* plane, int width, int height, int stride, uint8_t* spare);

// Sharpens an 8-bit plane as SmoothDoubledGrey smooths it: every byte moves
// away from its gentle mean by the whole difference (2 p - mean), clamped.
// A blurred line sharpened at its own size and doubled still spreads each
// stroke edge over four or five pixels, and the letters of small serif type
// come out bold and fused ("Breakfast" read "Bneakfast"); sharpened at the
// doubled size, the gaps between them are lighter than the strokes again.
// `spare` is left holding the plane as it was.
void SharpenDoubledGrey(uint8_t* plane, int width, int height, int stride, uint8_t* spare);

// How much lighter than the pixels two columns to either side an ink pixel
// of OpenInkValleys must be to be turned to paper, in grey levels.
constexpr int kInkValleyDepth = 8;
// Turns to paper every ink pixel of `labels` (values under 128 ink, 255
// paper; rows `stride` bytes apart, as `grey`) that is at least
// kInkValleyDepth grey levels lighter than both pixels two columns away
// (one column of the picture before doubling). A blur of a pixel or so
// fills the one-pixel gap between two close letters of small type ("rn",
// "cl", the space before a word) nearly as dark as their strokes, and the
// cut at the ink's mean grey joins them; the gap is still a light valley
// between two dark slopes, while a stroke, cut across, is a dark ridge and
// a bar along its row is flat. Meant for sharpened pictures without grain:
// on a noisy one every speck of paper between two grains is such a valley.
// `depth` replaces kInkValleyDepth (DoubledGreyPass::kOpenGaps).
void OpenInkValleys(const uint8_t* grey, uint8_t* labels, int width, int height, int stride,
                    int depth = kInkValleyDepth);
// The depth of the valleys parted in a picture smoothed hard for strong
// noise (DoubledGreyPass::kOpenGaps). The smoothing and a blur of the
// picture leave the gap between two close letters of 12 px type no lighter
// than the slopes of the strokes beside it, but hardly ever darker: every
// pixel of the ink lighter than both pixels two columns away is parted. The
// smoothing has taken the grain down so far that a valley of one grey level
// inside a stroke two picture pixels wide is rare, and the line is read
// under the other cuts too.
constexpr int kNoisyInkValleyDepth = 1;

// Whether most recognised entries of a result list are taller than 10
// pixels. Format 1: 40-byte character records (32-bit left, top, right,
// bottom; a 16-bit mark at byte 16, negative for a separator, -2 at the end);
// format 2: phrase records (16-bit left, top, right, bottom, a zero-ended
// 16-bit text, 0xFFFF after each, 0xFFFE at the end). 1 when the tall entries
// are at least half of them (and there is one), -1 otherwise, -2 when the list
// starts with its end or a separator, -3 for another format.
int ResultsMostlyTall(uint16_t modeWord, const void* list, int format);
constexpr int kResultsMostlyTall = 1;
constexpr int kResultsNotTall = -1;
constexpr int kResultsEmpty = -2;
constexpr int kResultsUnknownFormat = -3;

}  // namespace engine
