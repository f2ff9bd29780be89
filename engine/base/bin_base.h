#pragma once

// Abstract bases of two image passes: CBinBase binds a bitmap and offers the
// palette colour tables, a sampled histogram and two threshold rules for the
// text-line binariser; CRemoveNoiseBase fixes the interface of the component
// noise filter.

#include <cstdint>

#include "base/hd_bitmap.h"

namespace engine {

struct CCNodeTree;

class CBinBase {
public:
    CBinBase() = default;
    virtual ~CBinBase() = default;

    // Binds the bitmap (not owned) and fills the brightness and hue tables
    // for all 256 palette entries (entries the palette lacks count as black).
    // 0 for a null bitmap, else 1.
    int Attach(CHDBitmap* bitmap);
    // Histogram of GetPixel over every step-th column of every step-th row; 1,
    // or 0 for a step below 1 or no bitmap.
    int Histogram(int step);

    // Isodata threshold of a 256-bin histogram; 127 for an empty one.
    static int16_t IterativeThreshold(const int32_t* histogram);
    // The bin in [first, end) that best splits the histogram into two classes;
    // the last of equal best scores wins.
    static int16_t OtsuThreshold(const int32_t* histogram, int first, int end);
    // Hue in degrees of a colour (0 for greys), before the G < B fold.
    static int Hue(int red, int green, int blue);
    // Brightness 0..254 (white gives 254).
    static int Brightness(int red, int green, int blue);

    const int32_t* GetHistogram() const { return m_histogram; }
    uint8_t GetBrightness(int entry) const { return m_brightness[entry & 255]; }
    int32_t GetHue(int entry) const { return m_hue[entry & 255]; }

protected:
    CHDBitmap* m_bitmap = nullptr;
    int32_t m_width = 0;
    int32_t m_stride = 0;
    tagRGBQUAD* m_palette = nullptr;
    int32_t m_height = 0;
    int32_t m_bitCount = 0;
    uint8_t m_brightness[256] = {};
    int32_t m_hue[256] = {};
    int32_t m_histogram[256] = {};
};

class CRemoveNoiseBase {
public:
    CRemoveNoiseBase() = default;
    virtual ~CRemoveNoiseBase() = default;
    // Runs the filter over a component tree.
    virtual int Filter(CCNodeTree* tree) = 0;
};

}  // namespace engine
