#pragma once

// The recognition entry points turn the caller's pixel buffer into an image
// record of their own: a 1-bit caller image is cropped with
// CropPixelsToBitmap, deeper ones are binarised into a record made by
// BitmapCreate (base/bitmap_record.h).

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/image/binarize.h"
#include "layout/line_records.h"
#include "modules/common/lang_module.h"

namespace engine {

// Copies `rect` (y counted from the top line, edges inclusive) of a caller's
// bottom-up buffer of 1, 8, 16 or 24 bits per pixel into a new record of the
// same depth at 300 x 300 dpi, bottom row first. Pixel values are copied
// unchanged, so a 1-bit crop keeps the caller's bit sense. The caller frees
// the record's block (free(record->header)).
//
// False, with nothing allocated, for a null buffer or record, an empty image,
// a rectangle that is reversed or reaches outside the image, or another
// depth; false as well when memory is short.
bool CropPixelsToBitmap(int width, int height, int bitCount, const uint8_t* pixels, BITMAPPTR* record,
                        BinClipRect rect);

// The flow code of a mode mask: 0 (automatic) when both 0x1000 and 0x2000
// are set, 32 (vertical) for 0x2000 alone, else 16 (horizontal).
int32_t FlowCodeOfMask(uint32_t modeMask);

// What a rectangle of a caller's picture measures and how it is prepared
// for binarisation. Grain: the median of |2p - left - right| along its rows,
// over its paper (pixels lighter than halfway to the ink, with both their
// neighbours), about 1.65 times the standard deviation of its noise (0 or
// nearly for clean text, blurred or not, however close it is cut).
// Contrast: paper (the median grey) to ink (the 0.5th percentile).
// Sharpness: the steepest horizontal steps (the 99.5th percentile of
// |p - left|) in hundredths of the contrast, 90 and more for crisp text,
// about 45 for a blur of one pixel's standard deviation, 100 when the
// contrast is too low to judge.
struct LinePreparation {
    int grain = 0;
    int contrast = 0;
    int sharpness = 100;
    bool noisy = false;        // smoothed before binarisation
    bool strongNoise = false;  // smoothed hard (the binomial kernel)
    int sharpening = 0;        // percent of unsharp masking, for soft edges
    // What is done to the grey once it is doubled.
    DoubledGreyPass doubledPass = DoubledGreyPass::kNone;
    bool measured = false;  // set by the binarisation that measured it
};
// The measures and preparation of `rect` (edges inclusive, y from the top)
// of a bottom-up buffer of 8, 24 or 32 bits per pixel. Other depths (16-bit
// pictures are binarised as they are), a null buffer and a rectangle not
// wholly inside the picture are measured as nothing: no preparation.
LinePreparation ChooseLinePreparation(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect);
// What the language modules are told of lines binarised with `preparation`
// (unknown when it was never measured), read `doubled` or not.
modules::LineConditions LineConditionsOf(const LinePreparation& preparation, bool doubled);
// Whether a picture measured so (`preparation`) has crisp ink: neither
// smoothed for noise nor sharpened for blur, as clean print and screen text
// are.
bool CrispInk(const LinePreparation& preparation);

// Binarises `rect` of a caller's bottom-up buffer (8, 16, 24 or 32 bits per
// pixel) into a new 1-bit work image at 300 x 300 dpi, doubled in both
// directions with grey interpolation when `doubled`. A noisy picture is
// smoothed first and a blurred one sharpened (ChooseLinePreparation). 0, or -1 (no memory, no
// work size) or the binarisation's negative status; on failure nothing is
// left allocated. The caller frees the record's block (free(record->header)).
int32_t BinarizeWorkImage(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, bool doubled,
                          int16_t inputKind, BITMAPPTR* record);
// The widest paper border the binarisation puts around a rectangle (as wide
// as the text is tall, up to this).
constexpr int32_t kMostPaperBorder = 64;
// As above with the paper border around the rectangle at most
// `mostPaperBorder` pixels (at least 8): for a window cut from a larger
// picture, whose text goes on beyond the window, a narrow border will do.
int32_t BinarizeWorkImage(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, bool doubled,
                          int16_t inputKind, BITMAPPTR* record, int32_t mostPaperBorder);
// As above, a doubled picture's ink cut thicker or thinner by `cutShift`
// (BinarizeBufferEx); cut thicker, a picture neither smoothed nor sharpened
// keeps the one-pixel hairlines of small high-contrast type.
// With `preparation` given, one already measured (`measured`) is used as it
// is and any other is replaced by the rectangle's measures, so a caller that
// binarises the same rectangle again measures it once. With
// `keepFaintMarks` a doubled picture not measured noisy keeps the soft dots
// and accents over its letters (a screen's one-pixel grey umlaut dots) that
// the binariser's contrast filter drops as noise; on a noisy picture the
// specks over letters are as soft, and a noisy picture keeps only the soft
// stops and commas after its letters that stand out of its grain (the
// grain's own blobs stay paper). With `openBlurredGaps` a doubled picture
// measured blurred (sharpened) has its ink parted at the light valleys
// between close strokes (DoubledGreyPass::kSharpenOpenGaps), and one
// measured strongly noisy (smoothed hard) at the shallower valleys the
// smoothing leaves (DoubledGreyPass::kOpenGaps); the glyph trainer's lines
// are prepared without it.
int32_t BinarizeWorkImage(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, bool doubled,
                          int16_t inputKind, BITMAPPTR* record, int32_t mostPaperBorder, int cutShift,
                          LinePreparation* preparation = nullptr, bool keepFaintMarks = false,
                          bool openBlurredGaps = false);

// Whether a picture is read at its own size or doubled: the rectangle is
// binarised at scale 1 and its lines are found.
// 2: the picture has 5,100,000 pixels or more; nothing was made.
// 1: the caller is to double (mean line thickness across the flow of 45
//    pixels or less, no line found, or line finding failed); nothing is
//    handed back.
// 0: the caller works at scale 1 with `image` and `tree` (a malloc'd line
//    tree block) handed back; it frees both.
// Negative: a failure status; neither output may be used.
int32_t ProbeLineScale(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, uint32_t modeMask,
                       BITMAPPTR* image, uint8_t** tree);
// As above with the paper border of BinarizeWorkImage at most
// `mostPaperBorder` pixels, and the lines found by the rules `finding` names
// (the glyph trainer leaves out the ones its committed tables were trained
// without).
int32_t ProbeLineScale(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, uint32_t modeMask,
                       BITMAPPTR* image, uint8_t** tree, int32_t mostPaperBorder, const LineFinding& finding = {});

}  // namespace engine
