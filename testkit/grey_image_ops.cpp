/*
 * Resamples grey pages and frames them in white. The reduction is separable: one table of weights
 * per axis, a vertical pass into a buffer of doubles, then a horizontal pass that rounds to bytes.
 * Both functions leave the input alone and return a new page stored row by row.
 */
#include "testkit/grey_image_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace testkit {

GreyImage ReduceByAreaAveraging(const GreyImage& in, double factor) {
    // Output pixel o covers the source span from o / f to (o + 1) / f, and each source pixel
    // weighs in by its overlap times f. At factor 0.4, pixel 1 spans 2.5 to 5: source 2 gets 0.2,
    // sources 3 and 4 get 0.4 each.
    auto weights = [](int inSize, int outSize, double f) {
        std::vector<std::vector<std::pair<int, double>>> w(outSize);
        for (int o = 0; o < outSize; ++o) {
            const double a = o / f, b = (o + 1) / f;
            for (int i = static_cast<int>(std::floor(a)); i < std::ceil(b) && i < inSize; ++i) {
                const double overlap = std::min<double>(b, i + 1) - std::max<double>(a, i);
                if (overlap > 0) w[o].push_back({i, overlap * f});
            }
        }
        return w;
    };
    GreyImage out;
    out.width = std::max(1, static_cast<int>(in.width * factor));
    out.height = std::max(1, static_cast<int>(in.height * factor));
    const auto wx = weights(in.width, out.width, factor), wy = weights(in.height, out.height, factor);
    // Holds unrounded sums, so rounding happens once, at the end.
    std::vector<double> rows(static_cast<size_t>(out.height) * in.width, 0.0);
    for (int y = 0; y < out.height; ++y)
        for (const auto& [iy, w] : wy[y])
            for (int x = 0; x < in.width; ++x) rows[static_cast<size_t>(y) * in.width + x] += w * in.at(x, iy);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double v = 0;
            for (const auto& [ix, w] : wx[x]) v += w * rows[static_cast<size_t>(y) * in.width + ix];
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    return out;
}

GreyImage WithWhiteMargin(const GreyImage& in, int margin) {
    GreyImage out;
    out.width = in.width + 2 * margin;
    out.height = in.height + 2 * margin;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
    for (int y = 0; y < in.height; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y + margin) * out.width + margin], &in.pixels[y * in.width],
                    in.width);
    return out;
}

}  // namespace testkit
