#pragma once

// The passes of the binariser over an 8-bit grey image and its label map,
// both carved from the caller's work area. Not part of the engine interface:
// binarize.h is; the passes are declared here for the binariser and its tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Results of the binarisation calls besides a work size or 0.
constexpr int kBinarizeFailed = -1;    // no memory, or a conversion failed
constexpr int kBinarizeBadInput = -2;  // invalid input

}  // namespace engine

namespace engine::binarize {

// An 8-bit plane: rows of `stride` bytes, row 0 first in memory. Planes and
// rectangles are passed by value: a byte written through a plane may alias
// anything reached through a reference, so a loop over a referenced plane
// reloads its pointer and stride after every store.
struct Plane {
    uint8_t* px = nullptr;
    int w = 0;
    int h = 0;
    int stride = 0;
    uint8_t* row(int y) const { return px + static_cast<size_t>(y) * stride; }
    uint8_t& at(int x, int y) const { return px[static_cast<size_t>(y) * stride + x]; }
};

// Scratch memory handed out front to back; never freed piecewise.
class Scratch {
public:
    Scratch(uint8_t* base, size_t size) : m_base(base), m_size(size) {}
    // Zeroed bytes for `count` objects of T, or null when the area is short.
    template <typename T>
    T* Take(size_t count) {
        const size_t align = alignof(T);
        size_t at = (m_used + align - 1) / align * align;
        const size_t bytes = count * sizeof(T);
        if (at > m_size || bytes > m_size - at) return nullptr;
        m_used = at + bytes;
        T* p = reinterpret_cast<T*>(m_base + at);
        for (size_t i = 0; i < count; ++i) p[i] = T{};
        return p;
    }

private:
    uint8_t* m_base;
    size_t m_size;
    size_t m_used = 0;
};

// What the edge passes measure: contrast C, mean edge strength E, edge starts,
// edge pixels, edge pixels per start R, ink starts N, ink density P (%).
struct EdgeStats {
    int C = 0, E = 0, starts = 0, edges = 0, R = 0, N = 0, P = 0;
};

// Mean over a b x b window, in place; 0 (image untouched) unless 3 <= b <= 200
// and the image is at least b x b, or when the scratch is short.
int BoxFilter(Plane image, int b, Scratch scratch);
// Edge statistics of the unsmoothed grey against its smoothed copy.
void EdgeStatistics(Plane grey, Plane smooth, EdgeStats& stats, Scratch scratch);
// Turns the smoothed map into 0 (edge) / 255 where the 3 x 3 gradient sum
// reaches the threshold. 0 when the scratch is short.
int EdgeMap(Plane map, int threshold, Scratch scratch);
// Ink starts and density of an edge map.
void EdgeDensity(Plane map, EdgeStats& stats);
// Otsu's threshold of a 256-bin histogram; 127 when it is empty.
int OtsuLevel(const int64_t* histogram);

// The settings of one run of the threshold core.
struct CoreOptions {
    int strategy = 0;  // 0, 1 or 2 (Data model of the binariser)
    int kind = 0;      // the caller's input kind
    bool sizeCheck = true;
    // The grey plane is a doubled (interpolated) line image: regions are
    // then cut at the mean grey of their ink side, not at the class
    // boundary (see ThresholdRegion), and parts of the ink no darker than
    // the paper's margin are dropped as noise (see DropCorelessInk).
    bool enlarged = false;
    // With `enlarged`: the cut moved from the mean grey of the ink side
    // toward the class boundary by this percentage of their distance (the
    // ink kept thicker), or away from it when negative (thinner).
    int cutShift = 0;
    // With `enlarged` and a light paper: a dot or an accent over a letter
    // stays ink however soft its edges (see FaintMarks).
    bool keepFaintMarks = false;
    // With `enlarged`, for a noisy line on a light paper: the soft stops,
    // commas and colons after its letters that every cut drops with the
    // grain stay ink (see FaintStops).
    bool keepFaintStops = false;
    // With `enlarged` and the cut moved thicker (`cutShift` above 0): a crisp
    // line's one-pixel hairlines stay ink (see HairlineLaplacian). Not for
    // noisy or sharpened lines, whose grain and halos are as thin.
    bool keepHairlines = false;
    // With `enlarged` and a light paper: a stem of close-set small type
    // keeps its ink however flat the smoothed grey round it (see
    // DarkStems). Set with keepFaintMarks by the reading path; the glyph
    // trainer's lines are cut without it.
    bool keepThinStrokes = false;
};

// An inclusive rectangle of a plane and a set of pixels within it.
struct Rect {
    int x0, y0, x1, y1;
};
struct Component {
    Rect box;
    int count;
};
struct FloodSeed {
    int x, y;
};
using FloodStack = std::vector<FloodSeed>;

// Relabels the 4-connected (8-connected with `diagonal`) set of pixels of
// value `from` that holds the seed to `to`, within `limit`; the set's box and
// pixel count. `stack` is working room reused between calls; `visits`, when
// given, is increased by the number of pixels read. Throws std::bad_alloc
// when the stack cannot grow (ThresholdCore turns that into a status).
Component Flood(Plane m, int sx, int sy, uint8_t from, uint8_t to, Rect limit, FloodStack& stack, bool diagonal = false,
                int64_t* visits = nullptr);

// Binarises the grey plane: on return, map pixels below 128 are ink. 0, -2
// when the image is smaller than 5 x 5 or the scratch is short, -1 when there
// is no memory, -6 cancelled.
int ThresholdCore(Plane grey, Plane map, uint8_t* scratch, size_t scratchSize, const CoreOptions& options);

}  // namespace engine::binarize
