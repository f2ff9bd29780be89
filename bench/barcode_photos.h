#pragma once

// Photographs simulated from zint-made symbols for the barcode bench: the
// symbol on a label, seen through a camera (perspective, a cylinder's
// curvature, glare, defocus, JPEG, turns), among lines of text, and
// pictures without any symbol. Every scene is drawn from the symbol at six
// pixels per module by sampling several points per output pixel.

#include <cstdint>
#include <filesystem>
#include <string>

#include "testkit/text_render.h"

namespace barcode_bench {

struct PhotoRandom {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Uniform in [low, high).
    double Uniform(double low, double high) { return low + (high - low) * (Next() % 65536) / 65536.0; }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

enum class Shot {
    kPerspective,  // the label's plane turned 10-30 degrees about its vertical axis
    kCylinder,     // wrapped round a can or bottle, low contrast, shaded
    kGlare,        // a bright elliptic gradient over part of the symbol
    kDefocus,      // a disc blur of 0.6-0.9 modules at 2-4 pixels a module
    kJpeg,         // saved as JPEG at quality 30
    kTurned90,     // turned by 90 or 270 degrees
    kTurned180,    // upside down
    kAmongText,    // lines of text above and below, a word beside it
    kNoSymbol,     // pages of text, ruled tables, stripes, shapes, texture
};

struct PhotoSet {
    const char* name;
    Shot shot;
};

inline constexpr PhotoSet kPhotoSets[] = {
    {"perspective", Shot::kPerspective}, {"cylinder", Shot::kCylinder},    {"glare", Shot::kGlare},
    {"defocus", Shot::kDefocus},         {"jpeg q30", Shot::kJpeg},        {"turned 90", Shot::kTurned90},
    {"turned 180", Shot::kTurned180},    {"among text", Shot::kAmongText}, {"no symbol", Shot::kNoSymbol},
};

// A photograph of the symbol (black on white, six pixels a module, no quiet
// zone needed: one is added) taken as `shot` says. `folder` holds the JPEG
// round trip's files; `font` is used for the lines of text.
testkit::GreyImage PhotographSymbol(const testkit::GreyImage& symbol, Shot shot, PhotoRandom& random,
                                    const std::filesystem::path& folder, const std::filesystem::path& font);

// A photograph without a symbol; `variant` picks the picture.
testkit::GreyImage PhotographWithoutSymbol(int variant, PhotoRandom& random, const std::filesystem::path& font);

// The photograph of a product the user-facing check uses: an EAN-13 label
// seen at 20 degrees and out of focus (a disc of 0.6 modules) at three and a
// half pixels a module.
testkit::GreyImage ProductPhotograph(const testkit::GreyImage& symbol, uint32_t seed);

}  // namespace barcode_bench
