#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Glyph samples of the English module's classes rendered from fonts, cropped
// to their ink and stored as the line pipeline stores a glyph (one byte a
// pixel, 0 ink, 255 paper, bottom row first), with their feature vectors
// computed by the engine's own code. Shared by the glyph trainer and the
// module's accuracy test.
namespace glyphsamples {

// Deterministic generator (splitmix64), independent of the standard library.
struct Rng {
    uint64_t s;
    uint64_t Next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

struct Sample {
    int cls;
    std::vector<uint8_t> features;
};

struct RenderPlan {
    std::vector<std::string> fonts;  // file names found under /usr/share/fonts
    std::vector<int> sizes;          // em sizes in pixels
    std::vector<int> thresholds;     // grey levels below which a pixel is ink
    bool degrade = false;            // add one degraded copy of every glyph
};

// Renders every class in every font, size and threshold of the plan; fonts
// that are not installed are listed in *missing and skipped.
std::vector<Sample> Render(const RenderPlan& plan, uint64_t seed, std::vector<std::string>* missing);

std::string Utf8(char32_t c);

}  // namespace glyphsamples
