#pragma once

#include <cstdint>

// Glyph normalisation and the 385-byte feature vector the prototype classifier
// compares. Both are pure functions shared by every language module and by the
// glyph trainer, which links this code rather than a copy of it.
namespace engine::modules {

constexpr int kNormSize = 64;
constexpr int kNormPixels = kNormSize * kNormSize;
constexpr int kFeatureLength = 385;

// Byte offsets inside a feature vector.
constexpr int kEdgeSumOffset = 0;
constexpr int kEdgeTrendOffset = 32;
constexpr int kZoneInkOffset = 64;
constexpr int kDirectionOffset = 128;
constexpr int kRatioOffset = 384;

// Resamples a W x H glyph bitmap (one byte a pixel, 0 ink, rows as stored,
// W and H at least 1) to 64 x 64 bytes (1 ink, 0 background), each axis on its
// own by nearest neighbour. False (out untouched) when the index maps can't
// be allocated or the size is not positive.
bool NormalizeGlyph64(int width, int height, const uint8_t* glyph, uint8_t* out);

// The feature vector of a normalised glyph; width and height are the glyph's
// size before normalisation (they enter the ratio byte only).
void ComputeGlyphFeatures(const uint8_t* norm, int width, int height, uint8_t* features);

// The direction value (0-15) of direction k (0-3) for an 8-bit neighbour code.
uint8_t DirectionValue(int k, uint8_t neighbourCode);

// The ratio byte of a glyph box.
uint8_t GlyphRatioByte(int width, int height);

}  // namespace engine::modules
