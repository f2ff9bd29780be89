#pragma once

// Binarisation of an 8-bit grey image of a short strip of text, in place.
// The threshold follows the tone balance of the strip: light strips get an
// iterative threshold and, when their texture asks for it, a sharpening pass
// and a second threshold; dark strips are treated as possibly inverted; a
// strip that comes out with more ink than paper in its middle rows is
// inverted back and its strong edges are added. A last pass fills one-pixel
// gaps in strokes.

#include <cstdint>

#include "base/bin_base.h"

namespace engine {

// One region of the image (storage rows: top is the first row, bottom the
// last) and the result code its binarisation gave.
struct BinRegion {
    BinRegion* next;
    int32_t left;
    int32_t right;
    int32_t bottom;
    int32_t top;
    uint8_t code;
};

// Result codes of a region.
constexpr uint8_t kBinPlain = 0;
constexpr uint8_t kBinInverted = 2;
constexpr uint8_t kBinPlainReinforced = 3;
constexpr uint8_t kBinInvertedReinforced = 5;

class CBinTextLine : public CBinBase {
public:
    // Attaches the image (not owned).
    explicit CBinTextLine(CHDBitmap* image);

    // Turns the attached 8-bit image into one bit per pixel (ink 0, palette
    // entry 1 white). False, the image unchanged, when it is not an 8-bit
    // image of its own block or a buffer cannot be had.
    bool Binarize();

    // The steps, exposed for tests. Maps are stride x height bytes.
    uint8_t BinarizeRegion(const BinRegion& region, const uint8_t* source, uint8_t* work, uint8_t* result);
    // Thresholds `from` into `to` (below t: ink 0, else paper 255; without
    // overwrite, ink already in `to` stays). 2 when the middle band came out
    // with more ink than paper (10 x ink > 11 x paper), else 0.
    uint8_t ApplyThreshold(const BinRegion& region, int t, const uint8_t* from, uint8_t* to, bool overwrite) const;
    void Sharpen(const BinRegion& region, const uint8_t* from, uint8_t* to, float k) const;
    // Sobel magnitudes (at most 255) of the region into `to`, 0 elsewhere;
    // with the threshold flag, computed positions become 0 above 250 and 255
    // otherwise.
    void EdgeMagnitude(const BinRegion& region, const uint8_t* source, uint8_t* to, bool threshold) const;
    // Isolated edge positions under an adapted edge limit; -1 without memory.
    int EdgeTexture(const uint8_t* source);
    int ContrastLevel();
    // The mean of the dark tones of a histogram when they form a usable dark
    // class, else kNoDarkClass.
    static constexpr int kNoDarkClass = -1;
    static int DarkMean(const int32_t* histogram);
    void FinishRegions(uint8_t* result, uint8_t* work, BinRegion* regions) const;
    void MergeEdges(const BinRegion& region, uint8_t* result, const uint8_t* work) const;

    static BinRegion* NewRegion();
    static void FreeRegions(BinRegion* regions);

private:
    void RegionHistogram(const BinRegion& region, const uint8_t* map, int32_t* histogram) const;

    uint8_t* m_bits = nullptr;
};

}  // namespace engine
