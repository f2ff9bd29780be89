/*
 * Turns a line of text into a grey test image and damages it in a repeatable way. RenderLine draws
 * the text, crops it to its ink with a border that depends on the condition, and hands the result
 * to Degrade, which picks the blur, recolouring, noise or scratches. The steps leave their input
 * alone and return a new image, so they can be chained, as the degraded condition does. Randomness
 * comes only from the seed passed in, with a fresh generator for each call.
 */
#include "bench/lineocr/line_conditions.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace lineocr {

namespace {

// Rounds first and then limits to 0..255, so noise that overshoots saturates instead of wrapping
// round: 260.4 gives 255 and -3 gives 0.
uint8_t Clamp(double value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

testkit::GreyImage GaussianBlur(const testkit::GreyImage& image, double sigma) {
    // Three sigmas on each side, at least 1 pixel: sigma 1.0 gives radius 3 and so 7 weights, and
    // sigma 0.7 gives ceil(2.1) = 3 as well. sigma must be above 0, since the weights divide by
    // its square.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    // With weights that add up to 1, plain white paper stays at 255.
    for (double& k : kernel) k /= sum;

    const int w = image.width, h = image.height;
    // Pixels outside the page count as white paper.
    std::vector<double> across(static_cast<size_t>(w) * h);
    // A two-dimensional Gaussian is the product of two one-dimensional ones, so a pass along the
    // rows and then one down the columns gives the full blur with far fewer reads. The first pass
    // keeps doubles, so levels are rounded only once, at the end.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int xx = x + i;
                v += kernel[i + radius] * (xx < 0 || xx >= w ? 255.0 : image.at(xx, y));
            }
            across[static_cast<size_t>(y) * w + x] = v;
        }
    testkit::GreyImage out = image;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int yy = y + i;
                v += kernel[i + radius] * (yy < 0 || yy >= h ? 255.0 : across[static_cast<size_t>(yy) * w + x]);
            }
            out.pixels[static_cast<size_t>(y) * w + x] = Clamp(v);
        }
    return out;
}

testkit::GreyImage Recolour(const testkit::GreyImage& image, int paper, int ink) {
    testkit::GreyImage out = image;
    // With paper 170 and ink 50, level 128 becomes 50 + 120 * 128 / 255 = 110.2, stored as 110.
    for (uint8_t& p : out.pixels) p = Clamp(ink + (paper - ink) * (p / 255.0));
    return out;
}

testkit::GreyImage AddNoise(const testkit::GreyImage& image, double sigma, uint32_t seed) {
    // Box-Muller on mt19937, whose sequence the standard fixes, so the images
    // are the same with every standard library.
    std::mt19937 random(seed);
    // The added 0.5 keeps the value strictly between 0 and 1, so the logarithm below never gets 0.
    const auto uniform = [&random] { return (random() + 0.5) / 4294967296.0; };
    testkit::GreyImage out = image;
    for (uint8_t& p : out.pixels) {
        const double gauss = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform());
        // On pure white the upward half of the noise is cut off at 255, so white paper can only
        // get darker.
        p = Clamp(p + sigma * gauss);
    }
    return out;
}

testkit::GreyImage EraseStrokes(const testkit::GreyImage& image, int spacing, int length, uint32_t seed) {
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) < 255) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    testkit::GreyImage out = image;
    // Without ink the box is still inside out and would give draw no valid range; spacing is a
    // divisor below.
    if (right < 0 || spacing < 1 || length < 1) return out;
    // Plain draws from mt19937 (whose sequence the standard fixes) rather
    // than a distribution, so every standard library makes the same image.
    std::mt19937 random(seed);
    const auto draw = [&random](int from, int to) { return from + static_cast<int>(random() % (to - from + 1)); };
    // An ink box 300 columns wide with spacing 30 gets 10 scratches; a box narrower than spacing
    // still gets one.
    const int count = std::max(1, (right - left + 1) / spacing);
    for (int i = 0; i < count; ++i) {
        // The generator is used in the order x, y, direction; another order would change the image
        // a seed gives.
        const int x = draw(left, right), y = draw(top, bottom);
        const bool across = random() % 2 == 0;
        // Centres the scratch on the drawn point and covers exactly length pixels, odd or even:
        // length 5 runs from -2 to 2, length 4 from -2 to 1.
        for (int k = -length / 2; k < length - length / 2; ++k) {
            const int xx = across ? x + k : x, yy = across ? y : y + k;
            // The centre lies in the ink box, but the ends of a scratch may pass the edge of the
            // image.
            if (xx >= 0 && yy >= 0 && xx < out.width && yy < out.height)
                out.pixels[static_cast<size_t>(yy) * out.width + xx] = 255;
        }
    }
    return out;
}

testkit::GreyImage CropToInk(const testkit::GreyImage& image, int border) {
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) < 255) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return image;
    testkit::GreyImage out;
    out.width = right - left + 1 + 2 * border;
    out.height = bottom - top + 1 + 2 * border;
    // The new page starts white, so only the ink box has to be copied, and the border may be wider
    // than the margin the source had.
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            out.pixels[static_cast<size_t>(y - top + border) * out.width + (x - left + border)] = image.at(x, y);
    return out;
}

testkit::GreyImage RenderLine(const std::string& fontFile, const std::string& text, int pixelSize, Condition condition,
                              uint32_t seed, int faceIndex) {
    // Borders are measured from the ink, so every face gets the same white
    // around its letters whatever its ascender and descender.
    const int tracking = condition == Condition::kEroded ? -2 : 0;
    testkit::RenderOptions options{pixelSize, pixelSize, 128, tracking};
    options.faceIndex = faceIndex;
    if (condition == Condition::kTypeset || condition == Condition::kScreen) {
        options.shaped = true;
        options.hinting = condition == Condition::kScreen ? testkit::Hinting::kFull : testkit::Hinting::kNone;
    }
    const testkit::GreyImage rendered = testkit::RenderText(fontFile, text, options).grey;
    // At pixelSize 30 the border is 15 for tight, 1 for crop and 30 for the rest.
    const int border = condition == Condition::kTight  ? std::max(1, pixelSize / 2)
                       : condition == Condition::kCrop ? 1
                                                       : pixelSize;
    // The crop has to come before the damage: grey paper or noise takes background pixels below
    // 255, and they would then count as ink and stretch the box.
    return Degrade(CropToInk(rendered, border), condition, pixelSize, seed);
}

testkit::GreyImage Degrade(const testkit::GreyImage& image, Condition condition, int pixelSize, uint32_t seed) {
    switch (condition) {
        case Condition::kBlur: return GaussianBlur(image, 1.0);
        case Condition::kGrey: return Recolour(image, 170, 50);
        case Condition::kNoise: return AddNoise(image, 24, seed);
        // About one scratch every two letters, each a quarter of the text
        // height long.
        case Condition::kEroded: return EraseStrokes(image, pixelSize, std::max(2, pixelSize / 4), seed);
        // Runs from the inside out: blur, grey paper, noise. Noise comes last so that the blur
        // does not smooth it and the narrower range of 40 to 200 does not weaken it.
        case Condition::kDegraded: return AddNoise(Recolour(GaussianBlur(image, 0.7), 200, 40), 18, seed);
        case Condition::kTypeset:
        case Condition::kScreen:
        case Condition::kClean:
        case Condition::kTight:
        case Condition::kCrop: break;
    }
    return image;
}

}  // namespace lineocr
