#pragma once

// The size limits of the pictures the engine reads and works on. Every image
// reader checks a picture's declared size before it allocates anything for
// its pixels, and every call that is handed a picture checks it before any
// work, so that a small hostile file or an absurd bitmap gets a clear status
// at once instead of minutes of work and gigabytes of memory.

#include <cstdint>

namespace engine {

// The most pixels of one picture: 64 megapixels (2^26 = 67,108,864, e.g.
// 8192 x 8192; a 24-bit picture of this size takes 192 MiB).
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;
// The most times a picture's long side may exceed its short side. Text lines
// cut from a page stay far below this; longer, thinner pictures are refused.
constexpr int64_t kMaxPictureAspect = 100;
// The most pixels a compressed file may declare per byte of the file. A JPEG
// spends at least one Huffman-coded bit on each 8 x 8 block of every scan, so
// no honest file comes near this; a few hundred bytes that claim a huge
// picture are refused.
constexpr int64_t kMaxPixelsPerFileByte = 1024;

// The most pixels of a picture the engine makes from a caller's one to work
// on (a rectangle binarised inside a border of paper): room for the border
// around a picture of kMaxPicturePixels, and a backstop for callers that
// hand the binariser a picture unchecked.
constexpr int64_t kMaxWorkPixels = 2 * kMaxPicturePixels;

// kStatusOk, kStatusPictureTooLarge (above kMaxPicturePixels) or
// kStatusPictureTooThin (one side more than kMaxPictureAspect times the
// other). Sides below 1 are left to the caller's own checks (kStatusOk).
int CheckPictureSize(int64_t width, int64_t height);

// The readers' check: kStatusPictureTooLarge above kMaxPicturePixels,
// kStatusPictureBeyondFile when the file of `fileBytes` bytes could not hold
// that many pixels (kMaxPixelsPerFileByte), else kStatusOk. The shape is not checked here:
// a long thin file reads, and the calls refuse it.
int CheckDeclaredPictureSize(int64_t width, int64_t height, uint64_t fileBytes);

}  // namespace engine
