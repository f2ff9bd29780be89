#pragma once

#include <cstdint>
#include <vector>

// Thin white scratches across text: a scanner's lost row, a crease or a
// scratch on the print leaves a path of paper one or two pixels high that
// runs through the strokes of a line. Every stroke it crosses falls apart into
// an upper and a lower piece, and the pieces look to the line finder like two
// lines of small characters. Mending puts the ink back where the path cuts a
// stroke.
namespace engine {

// Rows of paper a scratch may leave in one column (a 1-px scratch leaves
// three in a picture read at twice its size).
constexpr int32_t kScratchMostHeight = 3;
// A path is a scratch when it cuts strokes in this many columns, less one
// for every row it climbs or falls, at this many places apart, and at this
// many of them where the ink is no dot and its letter (a stub a scratch cuts
// off a stem's top looks like a dot; a path along a row of dots under a flat
// stroke cuts hardly anything else).
constexpr int32_t kScratchLeastScore = 10;
constexpr int32_t kScratchLeastCuts = 4;
constexpr int32_t kScratchLeastStrokeCuts = 2;
// At most this many scratches are mended in one picture.
constexpr int32_t kScratchMostPaths = 8;

struct ScratchPixel {
    int32_t x;
    int32_t y;
};

// Finds thin scratches in an unpacked picture (`width` x `height` bytes, top
// row first, kLinePixelInk or kLinePixelPaper) and fills with ink the paper
// where a scratch cuts a stroke; returns the pixels filled. A scratch is a
// path of paper, one column after the other and at most one row up or down
// a column, that cuts strokes (one to three rows of paper with ink straight
// above and below) in several places apart, a few of them no gap between a
// dot and its letter. Text itself holds no such path: its counters are
// closed, and the gaps between dots and their letters, which a path may pass
// one after the other, do not make one alone.
std::vector<ScratchPixel> MendThinScratches(uint8_t* pixels, int32_t width, int32_t height);

}  // namespace engine
