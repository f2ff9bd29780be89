#pragma once

// The images of the line benches: one rendered line of text on a white page,
// then the condition of its set applied (a border of a chosen height, blur,
// grey paper, noise, a tight crop, touching and broken letters). Every step
// is deterministic: the noise and the scratches come from a seed the caller
// gives.

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/text_render.h"

namespace lineocr {

enum class Condition {
    kClean,   // black text on white paper, a white border as tall as the text around the ink
    kBlur,    // clean, then a Gaussian blur of 1 pixel
    kGrey,    // clean, on grey paper with grey ink
    kNoise,   // clean, then Gaussian noise of 24 grey levels
    kTight,   // a white border half the text height around the ink
    kCrop,    // cut to the ink with 1 pixel of white around it
    kEroded,  // -2 px tracking, so letters touch, then 1-pixel erasures breaking strokes; the clean border
    // Typeset: shaped with HarfBuzz and its default features (so fi, fl, ff,
    // ffi and ffl are ligatures where the face has them), unhinted, every
    // glyph at its exact position, as print and PDF pages are drawn; the
    // clean border.
    kTypeset,
    // Screen text: shaped as typeset text, then hinted across and upright
    // and set on whole pixels, as a screen draws small text; the clean border.
    kScreen,
    // A poor scan of small print: blurred (sigma 0.7 pixel), on grey paper
    // (200, ink 40) and noisy (sigma 18 grey levels); the clean border.
    kDegraded,
};

struct ConditionInfo {
    Condition condition;
    const char* name;
};

// The English corpus bench's sets (the West European bench names its own).
inline constexpr ConditionInfo kConditions[] = {
    {Condition::kClean, "clean"}, {Condition::kBlur, "blur"},   {Condition::kGrey, "grey"},
    {Condition::kNoise, "noise"}, {Condition::kTight, "tight"}, {Condition::kCrop, "crop"},
};

// Every condition of the benches' images, by the name the benches take.
inline constexpr ConditionInfo kAllConditions[] = {
    {Condition::kClean, "clean"},     {Condition::kBlur, "blur"},     {Condition::kGrey, "grey"},
    {Condition::kNoise, "noise"},     {Condition::kTight, "tight"},   {Condition::kCrop, "crop"},
    {Condition::kTypeset, "typeset"}, {Condition::kScreen, "screen"}, {Condition::kDegraded, "degraded"},
    {Condition::kEroded, "eroded"},
};

// Renders text at pixelSize (the text height: the em of the face) and applies
// the condition; seed feeds the noise. Throws std::runtime_error when the font
// cannot be loaded.
// faceIndex picks the face of a font collection (.ttc).
testkit::GreyImage RenderLine(const std::string& fontFile, const std::string& text, int pixelSize, Condition condition,
                              uint32_t seed, int faceIndex = 0);

// The damage the condition does to an image already drawn (blur, grey
// paper, noise, erased strokes, a poor scan); the conditions of drawing and
// framing (clean, tight, crop, typeset, screen) return it as it is. pixelSize
// is the text height; seed feeds the noise and the scratches.
testkit::GreyImage Degrade(const testkit::GreyImage& image, Condition condition, int pixelSize, uint32_t seed);

// The steps, for reuse and checks.
testkit::GreyImage GaussianBlur(const testkit::GreyImage& image, double sigma);
// Maps white to paper and black to ink, linearly in between.
testkit::GreyImage Recolour(const testkit::GreyImage& image, int paper, int ink);
testkit::GreyImage AddNoise(const testkit::GreyImage& image, double sigma, uint32_t seed);
// White 1-pixel scratches, as a worn or starved print leaves them: one for
// every `spacing` columns of the ink box, each a 1-pixel line of `length`
// pixels, across (breaking stems) or upright (breaking bars and bowls), at a
// place and in a direction drawn from the seed.
testkit::GreyImage EraseStrokes(const testkit::GreyImage& image, int spacing, int length, uint32_t seed);
// The smallest box holding every pixel darker than white, grown by border
// white pixels on each side; an image without ink is returned as it is.
testkit::GreyImage CropToInk(const testkit::GreyImage& image, int border);

}  // namespace lineocr
