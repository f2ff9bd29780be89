#include "glyph_samples.h"

#include <algorithm>
#include <cmath>

#include "modules/common/glyph_features.h"
#include "modules/english/english_classes.h"
#include "testkit/text_render.h"

namespace glyphsamples {
namespace {

using engine::english::kClassCount;
using namespace engine::modules;

struct Glyph {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // 0 ink, 255 paper, bottom row first
};

}  // namespace

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

namespace {

// Crops a glyph to its ink, flipping rows so the bottom row comes first.
Glyph CropInk(const std::vector<uint8_t>& ink, int w, int h) {
    int l = w, r = -1, t = h, b = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[y * w + x]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    Glyph g;
    if (r < 0) return g;
    g.width = r - l + 1;
    g.height = b - t + 1;
    g.pixels.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            if (ink[y * w + x]) g.pixels[static_cast<size_t>(b - y) * g.width + (x - l)] = 0;
    return g;
}

// Degradations applied to the ink of a box (rows top-down, 1 ink).
enum class Variant { kPlain, kErode, kDilate, kShearLeft, kShearRight, kSpeck };

std::vector<uint8_t> Degrade(const std::vector<uint8_t>& ink, int& w, int h, Variant v, Rng& rng) {
    auto at = [&](const std::vector<uint8_t>& im, int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && im[y * w + x];
    };
    std::vector<uint8_t> out = ink;
    switch (v) {
        case Variant::kPlain: break;
        case Variant::kErode:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (ink[y * w + x] &&
                        (!at(ink, x - 1, y) || !at(ink, x + 1, y) || !at(ink, x, y - 1) || !at(ink, x, y + 1)) &&
                        rng.Below(2) == 0)
                        out[y * w + x] = 0;
            break;
        case Variant::kDilate:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (!ink[y * w + x] &&
                        (at(ink, x - 1, y) || at(ink, x + 1, y) || at(ink, x, y - 1) || at(ink, x, y + 1)) &&
                        rng.Below(2) == 0)
                        out[y * w + x] = 1;
            break;
        case Variant::kShearLeft:
        case Variant::kShearRight: {
            const double k = (v == Variant::kShearLeft ? -1 : 1) * (0.08 + 0.01 * rng.Below(8));
            const int extra = static_cast<int>(std::ceil(std::abs(k) * h)) + 1;
            const int nw = w + 2 * extra;
            out.assign(static_cast<size_t>(nw) * h, 0);
            for (int y = 0; y < h; ++y) {
                const int shift = static_cast<int>(std::lround(k * (h - 1 - y)));
                for (int x = 0; x < w; ++x)
                    if (ink[y * w + x]) out[y * nw + x + extra + shift] = 1;
            }
            w = nw;
            break;
        }
        case Variant::kSpeck: {
            const int x = rng.Below(w), y = rng.Below(h);
            out[y * w + x] = 1;
            break;
        }
    }
    return out;
}

bool Features(const Glyph& g, std::vector<uint8_t>& f) {
    if (g.width < 1) return false;
    uint8_t norm[kNormPixels];
    if (!NormalizeGlyph64(g.width, g.height, g.pixels.data(), norm)) return false;
    f.resize(kFeatureLength);
    ComputeGlyphFeatures(norm, g.width, g.height, f.data());
    return true;
}

// Renders every class in every font, size and threshold of the plan.
}  // namespace

std::vector<Sample> Render(const RenderPlan& plan, uint64_t seed, std::vector<std::string>* missing) {
    std::string text;
    for (int c = 0; c < kClassCount; ++c) text += Utf8(engine::english::ClassUnicode(c));
    std::vector<Sample> samples;
    Rng rng{seed};
    for (const std::string& font : plan.fonts) {
        const auto path = testkit::FindFont(font);
        if (path.empty()) {
            if (missing) missing->push_back(font);
            continue;
        }
        for (int size : plan.sizes) {
            for (int threshold : plan.thresholds) {
                testkit::RenderOptions opt;
                opt.pixelSize = size;
                opt.threshold = threshold;
                opt.letterSpacing = size / 2 + 2;
                const testkit::RenderedText rt = testkit::RenderText(path, text, opt);
                for (int c = 0; c < kClassCount && c < static_cast<int>(rt.boxes.size()); ++c) {
                    const testkit::InkBox& box = rt.boxes[c];
                    if (box.empty()) continue;
                    int w = box.width();
                    const int h = box.height();
                    std::vector<uint8_t> ink(static_cast<size_t>(w) * h);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) ink[y * w + x] = rt.bits.ink(box.left + x, box.top + y);
                    std::vector<Variant> variants{Variant::kPlain};
                    if (plan.degrade) {
                        static constexpr Variant kExtra[] = {Variant::kErode, Variant::kDilate, Variant::kShearLeft,
                                                             Variant::kShearRight, Variant::kSpeck};
                        Variant v = kExtra[rng.Below(5)];
                        if (v == Variant::kErode && size < 20) v = Variant::kDilate;
                        variants.push_back(v);
                    }
                    for (Variant v : variants) {
                        int vw = w;
                        const std::vector<uint8_t> degraded = Degrade(ink, vw, h, v, rng);
                        Sample s{c, {}};
                        if (Features(CropInk(degraded, vw, h), s.features)) samples.push_back(std::move(s));
                    }
                }
            }
        }
    }
    return samples;
}

}  // namespace glyphsamples
