/*
 * Reads a bitmap's palette and pixels into tables and works out grey thresholds from 256-bin
 * histograms. Attach must come first: it caches the bitmap's geometry and palette pointer and
 * fills the brightness and hue tables through the two static colour formulas. Histogram then
 * samples the attached bitmap into the object's bins. The threshold functions are static and keep
 * no state, so they work on whichever histogram the caller passes.
 */
#include "base/bin_base.h"

#include <cmath>

namespace engine {
namespace {

// 180 / 3.1416159, the engine's degrees-per-radian factor.
constexpr double kDegreesPerRadian = 57.295355552535874;

}  // namespace

int CBinBase::Attach(CHDBitmap* bitmap) {
    if (bitmap == nullptr) return 0;
    m_bitmap = bitmap;
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    m_bitCount = bitmap->GetBitCount();
    m_stride = bitmap->GetStride();
    m_palette = bitmap->GetPalette();
    const int entries = m_palette != nullptr ? static_cast<int>(BitmapColours(m_bitCount)) : 0;
    for (int i = 0; i < 256; ++i) {
        const tagRGBQUAD q = i < entries ? m_palette[i] : tagRGBQUAD{0, 0, 0, 0};
        m_brightness[i] = static_cast<uint8_t>(Brightness(q.rgbRed, q.rgbGreen, q.rgbBlue));
        int hue = Hue(q.rgbRed, q.rgbGreen, q.rgbBlue);
        // Hue yields 0 to 179, so colours with more blue than green are mirrored into the other
        // half circle. Pure blue gives 119 and becomes 241, while pure green stays at 119; a hue
        // of 0 can become 360.
        if (q.rgbGreen < q.rgbBlue) hue = 360 - hue;
        m_hue[i] = hue;
    }
    return 1;
}

int CBinBase::Histogram(int step) {
    // The bins are cleared before the checks, so a failed call leaves zeros.
    for (int32_t& bin : m_histogram) bin = 0;
    if (m_bitmap == nullptr || step < 1) return 0;
    for (int y = 0; y < m_height; y += step) {
        for (int x = 0; x < m_width; x += step) ++m_histogram[m_bitmap->GetPixel(x, y) & 255];
    }
    return 1;
}

int16_t CBinBase::IterativeThreshold(const int32_t* histogram) {
    if (histogram == nullptr) return 127;
    int64_t total = 0, weighted = 0;
    for (int i = 0; i < 256; ++i) {
        total += histogram[i];
        weighted += static_cast<int64_t>(i) * histogram[i];
    }
    if (total <= 0) return 127;
    int t = static_cast<int>(weighted / total);
    int previous = -1;
    // The means move toward a fixed point; a two-value cycle ends on the
    // midpoint of the pair, and the loop can run no more than 256 times.
    for (int round = 0; round < 256; ++round) {
        int64_t n1 = 0, s1 = 0, n2 = 0, s2 = 0;
        for (int i = 0; i < 256; ++i) {
            if (i < t) {
                n1 += histogram[i];
                s1 += static_cast<int64_t>(i) * histogram[i];
            } else {
                n2 += histogram[i];
                s2 += static_cast<int64_t>(i) * histogram[i];
            }
        }
        // An empty class counts as mean 0, which pulls the threshold down: with all pixels at grey
        // 100 the start is 100, the next value 50, and 50 is returned.
        const int64_t m1 = n1 > 0 ? s1 / n1 : 0;
        const int64_t m2 = n2 > 0 ? s2 / n2 : 0;
        const int next = static_cast<int>((m1 + m2) >> 1);
        if (next == t) return static_cast<int16_t>(t);
        if (next == previous) return static_cast<int16_t>((t + next) / 2);
        previous = t;
        t = next;
    }
    return static_cast<int16_t>(t);
}

int16_t CBinBase::OtsuThreshold(const int32_t* histogram, int first, int end) {
    if (histogram == nullptr) return 0;
    if (first < 0) first = 0;
    if (end > 256) end = 256;
    if (first >= end) return static_cast<int16_t>(first);
    double total = 0, weightedTotal = 0;
    for (int i = first; i < end; ++i) {
        total += histogram[i];
        weightedTotal += static_cast<double>(i) * histogram[i];
    }
    int best = first;
    int64_t bestScore = -1;
    double a = 0, weighted = 0;
    for (int i = first; i < end; ++i) {
        a += histogram[i];
        weighted += static_cast<double>(i) * histogram[i];
        const double d = total - a;
        int64_t score = 0;
        if (a > 0 && d > 0) {
            const double g = (weightedTotal - weighted) / d - weighted / a;
            score = static_cast<int64_t>(std::ceil(a / total * (d / total) * g * g + 0.5));
        }
        // Empty bins between two peaks leave the score unchanged, so >= moves the result to the
        // last of them: equal peaks at 50 and 200 give 199. Bins up to and including the result
        // form the lower class. With nothing to split, the result is end - 1.
        if (score >= bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return static_cast<int16_t>(best);
}

int CBinBase::Hue(int red, int green, int blue) {
    if (red == green && green == blue) return 0;
    const double numerator = red - (green + blue) / 2;
    const double denominator =
        std::sqrt(static_cast<double>((red - green) * (red - green) + (red - blue) * (green - blue)));
    double c = denominator > 0 ? numerator / denominator : 0.0;
    // The integer halving can push the ratio just outside acos's domain.
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    // The factor is a little under 180 / pi, so a ratio of -1 truncates to 179.
    return static_cast<int>(std::acos(c) * kDegreesPerRadian);
}

int CBinBase::Brightness(int red, int green, int blue) {
    return static_cast<int>(255.0 * std::sqrt(static_cast<double>(red * red + green * green + blue * blue)) / 441.7);
}

}  // namespace engine
