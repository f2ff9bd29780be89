#include "api/phrase/image_preparation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "api/line/cjk_line_finder.h"
#include "api/phrase/phrase_calls.h"
#include "base/engine_status.h"
#include "base/image/bmp_file.h"
#include "base/large_block.h"
#include "base/memory_shortage.h"
#include "base/picture_limits.h"
#include "layout/text_lines.h"

namespace engine {
namespace {

// Chinese, Japanese and Korean pages reach the line finder of the CJK page
// layout (installed with its file, which this reference links in).
[[maybe_unused]] const bool kCjkLineFinder = CjkLineFinderInstalled();

constexpr int kWorkResolution = 300;
// Pictures this large are doubled without a probe at scale 1.
constexpr int64_t kProbeLargePicture = 5100000;
// Lines at most this thick on average are read doubled.
constexpr int32_t kThinLine = 45;
// Thicker boxes are not counted in the mean.
constexpr int32_t kThickestCountedLine = 300;

}  // namespace

bool CropPixelsToBitmap(int width, int height, int bitCount, const uint8_t* pixels, BITMAPPTR* record,
                        BinClipRect rect) {
    if (pixels == nullptr || record == nullptr || width <= 0 || height <= 0) return false;
    if (bitCount != 1 && bitCount != 8 && bitCount != 16 && bitCount != 24) return false;
    if (rect.left < 0 || rect.top < 0 || rect.left > rect.right || rect.top > rect.bottom || rect.right >= width ||
        rect.bottom >= height) {
        return false;
    }
    const int w = rect.right - rect.left + 1;
    const int h = rect.bottom - rect.top + 1;
    if (!BitmapCreate(record, w, h, bitCount, kWorkResolution, kWorkResolution)) return false;

    const size_t sourceStride = BitmapStride(width, bitCount);
    const size_t targetStride = BitmapStride(w, bitCount);
    const uint8_t* source = pixels + static_cast<size_t>(height - 1 - rect.bottom) * sourceStride;
    uint8_t* target = record->bits;
    const size_t bytesPerPixel = static_cast<size_t>(bitCount / 8);
    for (int row = 0; row < h; ++row, source += sourceStride, target += targetStride) {
        if (bitCount != 1) {
            std::memcpy(target, source + bytesPerPixel * static_cast<size_t>(rect.left), bytesPerPixel * w);
            continue;
        }
        CopyBitRowAligned(source, sourceStride, rect.left, target, (static_cast<size_t>(w) + 7) / 8);
    }
    return true;
}

int32_t FlowCodeOfMask(uint32_t modeMask) {
    const bool horizontal = (modeMask & 0x1000u) != 0, vertical = (modeMask & 0x2000u) != 0;
    if (horizontal && vertical) return 0;
    return vertical ? 32 : 16;
}

namespace {

// A picture cut tightly around its text leaves the binariser no paper to
// measure ink against, and strokes that reach the outer rows are lost. The
// rectangle is therefore binarised inside a border of paper (the picture's
// own edge colour) as wide as the text is tall, up to kMostPaperBorder
// pixels, and the result is cut back to the rectangle.
constexpr int kLeastPaperBorder = 8;

int GreyOfPixel(const uint8_t* pixel, int bitCount) {
    switch (bitCount) {
        case 8: return pixel[0];
        case 16: {
            const int v = pixel[0] | pixel[1] << 8;
            return ((v & 31) + ((v >> 5) & 31) + ((v >> 10) & 31)) * 255 / 93;
        }
        default: return (pixel[0] + pixel[1] + pixel[2]) / 3;
    }
}

// The pixel of the rectangle's outer ring with the median grey level: the
// paper of a line cut out of a page.
const uint8_t* PaperPixel(const uint8_t* pixels, int height, size_t stride, int bytes, int bitCount,
                          const BinClipRect& rect) {
    std::vector<std::pair<int, const uint8_t*>> ring;
    auto add = [&](int x, int y) {
        const uint8_t* p = pixels + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * bytes;
        ring.emplace_back(GreyOfPixel(p, bitCount), p);
    };
    for (int x = rect.left; x <= rect.right; ++x) add(x, rect.top), add(x, rect.bottom);
    for (int y = rect.top; y <= rect.bottom; ++y) add(rect.left, y), add(rect.right, y);
    std::nth_element(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2), ring.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return ring[ring.size() / 2].second;
}

// Grain of a picture: the median of |2p - left - right| over the rows of
// `area` (bottom-up rows of `stride` bytes), which is about 1.65 times the
// standard deviation of the picture's noise. Only the paper is measured:
// pixels that, with both their neighbours, are lighter than `paperSide`
// (every pixel when it is 0 or less). Counted over the ink too, every stroke
// edge would add a large step, and a line cut close around its text, whose
// edges are a large share of its pixels, would measure as coarse as a noisy
// scan, though its paper is as flat as that of the line with a wide border.
int MeasureGrain(const uint8_t* pixels, size_t stride, int bytes, int bitCount, int left, int bottom, int width,
                 int height, int paperSide) {
    std::vector<uint32_t> histogram(511, 0);
    uint64_t count = 0;
    // Large pictures are sampled every few rows: the grain is the same.
    const int step = std::max(1, height / 256);
    for (int y = bottom; y < bottom + height; y += step) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = left + 1; x + 1 < left + width; ++x) {
            const int l = GreyOfPixel(row + static_cast<size_t>(x - 1) * bytes, bitCount);
            const int p = GreyOfPixel(row + static_cast<size_t>(x) * bytes, bitCount);
            const int r = GreyOfPixel(row + static_cast<size_t>(x + 1) * bytes, bitCount);
            if (std::min({l, p, r}) < paperSide) continue;
            ++histogram[static_cast<size_t>(std::abs(2 * p - l - r))];
            ++count;
        }
    }
    uint64_t seen = 0;
    for (size_t d = 0; d < histogram.size(); ++d) {
        seen += histogram[d];
        if (2 * seen > count) return static_cast<int>(d);
    }
    return 0;
}

// The contrast of a picture, between its paper (the median grey) and its
// ink (the 0.5th percentile), and the sharpness of its edges: the steepest
// horizontal steps (the 99.5th percentile of |p - left|) over the contrast,
// in hundredths. Crisp text, antialiased or not, steps from paper to ink
// within a pixel or two (90 and more); text blurred by a lens or a soft scan
// climbs over several pixels (about 45 for a blur of one pixel's standard
// deviation). A picture of less contrast than kLeastContrast has no edges
// to judge: sharpness 100.
struct EdgeMeasures {
    int paper = 0;
    int ink = 0;
    int contrast = 0;
    int sharpness = 100;
};
constexpr int kLeastContrast = 24;

EdgeMeasures MeasureEdges(const uint8_t* pixels, size_t stride, int bytes, int bitCount, int left, int bottom,
                          int width, int height) {
    std::vector<uint32_t> levels(256, 0), steps(256, 0);
    uint64_t count = 0, stepCount = 0;
    const int step = std::max(1, height / 256);
    for (int y = bottom; y < bottom + height; y += step) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        int previous = GreyOfPixel(row + static_cast<size_t>(left) * bytes, bitCount);
        ++levels[static_cast<size_t>(previous)];
        ++count;
        for (int x = left + 1; x < left + width; ++x) {
            const int p = GreyOfPixel(row + static_cast<size_t>(x) * bytes, bitCount);
            ++levels[static_cast<size_t>(p)];
            ++count;
            ++steps[static_cast<size_t>(std::abs(p - previous))];
            ++stepCount;
            previous = p;
        }
    }
    auto quantile = [](const std::vector<uint32_t>& h, uint64_t rank) {
        uint64_t seen = 0;
        for (size_t v = 0; v < h.size(); ++v) {
            seen += h[v];
            if (seen > rank) return static_cast<int>(v);
        }
        return static_cast<int>(h.size()) - 1;
    };
    EdgeMeasures measures;
    if (count == 0 || stepCount == 0) return measures;
    measures.paper = quantile(levels, count / 2);
    measures.ink = quantile(levels, count / 200);
    measures.contrast = measures.paper - measures.ink;
    if (measures.contrast < kLeastContrast) return measures;
    measures.sharpness = quantile(steps, stepCount * 995 / 1000) * 100 / measures.contrast;
    return measures;
}

// Grey levels of `count` pixels of 24 or 32 bits as the binariser turns
// colour grey (BitmapRegionToGray8).
void BinariserGreyRow(const uint8_t* from, int count, int bitCount, uint8_t* to) {
    if (bitCount == 24) {
        for (int x = 0; x < count; ++x, from += 3) to[x] = GreyOfBgr(from[0], from[1], from[2]);
    } else {
        for (int x = 0; x < count; ++x, from += 4) to[x] = GreyOfBgr(from[2], from[1], from[0]);
    }
}

// A grain this coarse or coarser (noise of a standard deviation of about 8
// grey levels) breaks strokes into specks and covers the paper with them at
// any threshold: the picture is smoothed first.
constexpr int kCoarseGrain = 13;
// Noise this strong against the contrast (the grain in hundredths of it;
// a sixth of the contrast is noise of about a tenth of it) takes the full
// binomial smoothing. Weaker noise against dark ink on light paper takes a
// gentler kernel: the binomial one spreads the one-pixel strokes of small
// text over three pixels, and its letters come out bold and fused.
constexpr int kStrongGrain = 16;

// Smooths every byte channel of a bottom-up picture (8, 24 or 32 bits per
// pixel) with the kernel (0 1 0, 1 4 1, 0 1 0) / 8, which takes noise down
// to about a half and leaves a stroke of one pixel three quarters of its
// contrast.
bool SmoothPictureGently(std::vector<uint8_t>& pixels, size_t stride, int bytes, int width, int height) {
    std::vector<uint8_t> source;
    if (!EndsOnMemoryShortage([&] { source = pixels; })) return false;
    const size_t rowBytes = static_cast<size_t>(width) * bytes;
    for (int y = 0; y < height; ++y) {
        const uint8_t* below = source.data() + static_cast<size_t>(std::max(y - 1, 0)) * stride;
        const uint8_t* at = source.data() + static_cast<size_t>(y) * stride;
        const uint8_t* above = source.data() + static_cast<size_t>(std::min(y + 1, height - 1)) * stride;
        uint8_t* out = pixels.data() + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < rowBytes; ++i) {
            const size_t left = i >= static_cast<size_t>(bytes) ? i - bytes : i;
            const size_t right = i + bytes < rowBytes ? i + bytes : i;
            out[i] = static_cast<uint8_t>((4 * at[i] + at[left] + at[right] + below[i] + above[i] + 4) / 8);
        }
    }
    return true;
}

// Smooths every byte channel of a bottom-up picture (8, 24 or 32 bits per
// pixel) with the 3 x 3 binomial kernel, which takes noise down to about a
// third while a stroke of one pixel keeps most of its contrast.
bool SmoothPicture(std::vector<uint8_t>& pixels, size_t stride, int bytes, int width, int height) {
    std::vector<uint16_t> across;
    if (!EndsOnMemoryShortage([&] { across.resize(stride * static_cast<size_t>(height)); })) return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * stride;
        uint16_t* out = across.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, width - 1);
            for (int k = 0; k < bytes; ++k)
                out[static_cast<size_t>(x) * bytes + k] = static_cast<uint16_t>(
                    row[static_cast<size_t>(l) * bytes + k] + 2 * row[static_cast<size_t>(x) * bytes + k] +
                    row[static_cast<size_t>(r) * bytes + k]);
        }
    }
    for (int y = 0; y < height; ++y) {
        const uint16_t* below = across.data() + static_cast<size_t>(std::max(y - 1, 0)) * stride;
        const uint16_t* at = across.data() + static_cast<size_t>(y) * stride;
        const uint16_t* above = across.data() + static_cast<size_t>(std::min(y + 1, height - 1)) * stride;
        uint8_t* out = pixels.data() + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < static_cast<size_t>(width) * bytes; ++i)
            out[i] = static_cast<uint8_t>((below[i] + 2 * at[i] + above[i] + 8) / 16);
    }
    return true;
}

// Edges less sharp than this (see MeasureEdges) are sharpened, the
// more the softer they are, up to kMostSharpening for a blur of about one
// pixel's standard deviation and more.
constexpr int kSoftEdges = 65;
constexpr int kSoftestEdges = 45;
constexpr int kMostSharpening = 150;  // percent

// How much a picture of the given sharpness is sharpened, in percent.
int SharpeningOfEdges(int sharpness) {
    if (sharpness >= kSoftEdges) return 0;
    return std::min(kMostSharpening, (kSoftEdges - sharpness) * kMostSharpening / (kSoftEdges - kSoftestEdges));
}

// Unsharp masking of every byte channel of a bottom-up picture: each byte
// moves away from its 3 x 3 binomial mean by `amount` percent of the
// difference. A blur fills the gap between two close letters with half the
// ink; sharpened, the gap is lighter than the strokes beside it again.
bool SharpenPicture(std::vector<uint8_t>& pixels, size_t stride, int bytes, int width, int height, int amount) {
    std::vector<uint8_t> smooth;
    if (!EndsOnMemoryShortage([&] { smooth = pixels; })) return false;
    if (!SmoothPicture(smooth, stride, bytes, width, height)) return false;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + static_cast<size_t>(y) * stride;
        const uint8_t* mean = smooth.data() + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < static_cast<size_t>(width) * bytes; ++i) {
            const int v = row[i] + (row[i] - mean[i]) * amount / 100;
            row[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
    return true;
}

int32_t BinarizeScaled(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, bool doubled,
                       int16_t inputKind, BITMAPPTR* record, DoubledGreyPass doubledPass = DoubledGreyPass::kNone,
                       int cutShift = 0, bool keepFaintMarks = false, bool keepHairlines = false,
                       bool keepFaintStops = false) {
    const int scale = doubled ? 2 : 1;
    const int w = (std::abs(rect.right - rect.left) + 1) * scale, h = (std::abs(rect.bottom - rect.top) + 1) * scale;
    if (!BitmapCreate(record, w, h, 1, kWorkResolution, kWorkResolution)) return kStatusBadArgument;
    const int64_t size = BinarizeBufferEx(width, height, bitCount, pixels, nullptr, nullptr, rect, doubled, 0);
    if (size <= 0) {
        BitmapRelease(record);
        return size < 0 ? static_cast<int32_t>(size) : kStatusBadArgument;
    }
    // Zeroed by calloc: a large block comes as fresh zero pages, touched only
    // where the binariser writes.
    const std::unique_ptr<uint8_t, decltype(&std::free)> work(
        static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1)), &std::free);
    if (work == nullptr) {
        BitmapRelease(record);
        return kStatusBadArgument;
    }
    AdviseHugePages(work.get(), static_cast<size_t>(size));
    const int64_t status =
        BinarizeBufferEx(width, height, bitCount, pixels, record, work.get(), rect, doubled, inputKind, doubledPass,
                         cutShift, keepFaintMarks, keepHairlines, keepFaintStops);
    if (status < 0) {
        BitmapRelease(record);
        return static_cast<int32_t>(status);
    }
    return 0;
}

}  // namespace

LinePreparation ChooseLinePreparation(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect) {
    // A noisy picture (a poor scan or photograph) is smoothed before it is
    // binarised, so strokes stay whole and the paper stays clean; a blurred
    // one is sharpened, so the gaps between letters open again. Grain and
    // edges are those of the rectangle, measured in place.
    LinePreparation prep;
    const bool inside = rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
                        rect.right < width && rect.bottom < height;
    if (pixels == nullptr || !inside || (bitCount != 8 && bitCount != 24 && bitCount != 32)) return prep;
    const int bytes = bitCount / 8;
    const size_t stride = BitmapStride(width, bitCount);
    const int w = rect.right - rect.left + 1, h = rect.bottom - rect.top + 1;
    const int bottom = height - 1 - rect.bottom;
    const EdgeMeasures edges = MeasureEdges(pixels, stride, bytes, bitCount, rect.left, bottom, w, h);
    // The grain of the paper: lighter than halfway from the ink to it, when
    // there is ink enough to tell them apart.
    const int paperSide = edges.contrast >= kLeastContrast ? (edges.paper + edges.ink) / 2 + 1 : 0;
    prep.grain = MeasureGrain(pixels, stride, bytes, bitCount, rect.left, bottom, w, h, paperSide);
    prep.contrast = edges.contrast;
    prep.sharpness = edges.sharpness;
    prep.noisy = prep.grain >= kCoarseGrain;
    prep.strongNoise = prep.noisy && prep.grain * 100 >= kStrongGrain * std::max(edges.contrast, 1);
    if (!prep.noisy) prep.sharpening = SharpeningOfEdges(edges.sharpness);

    // Gently smoothed noise, doubled, is still grain enough to bridge the
    // one-pixel gaps of small serif text (the dot of an "i" and its stem,
    // the bar of a "t" and the next letter): the doubled grey is smoothed
    // gently once more. Strong noise was smoothed hard already; more would
    // wash out its strokes. A sharpened blur, doubled, still fuses close
    // letters of small serif type ("re" and "ro" run together, "fro" read
    // "fm"): the doubled grey is sharpened once more.
    if (prep.noisy && !prep.strongNoise) prep.doubledPass = DoubledGreyPass::kSmooth;
    if (prep.sharpening > 0) prep.doubledPass = DoubledGreyPass::kSharpen;
    return prep;
}

modules::LineConditions LineConditionsOf(const LinePreparation& preparation, bool doubled) {
    if (!preparation.measured) return {};
    return {.known = true, .noisy = preparation.noisy, .blurred = preparation.sharpening > 0, .doubled = doubled};
}

bool CrispInk(const LinePreparation& preparation) {
    return !preparation.noisy && !preparation.strongNoise && preparation.sharpening == 0;
}

int32_t BinarizeWorkImage(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, bool doubled,
                          int16_t inputKind, BITMAPPTR* record) {
    return BinarizeWorkImage(width, height, bitCount, pixels, rect, doubled, inputKind, record, kMostPaperBorder);
}

int32_t BinarizeWorkImage(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, bool doubled,
                          int16_t inputKind, BITMAPPTR* record, int32_t mostPaperBorder) {
    return BinarizeWorkImage(width, height, bitCount, pixels, rect, doubled, inputKind, record, mostPaperBorder, 0);
}

int32_t BinarizeWorkImage(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, bool doubled,
                          int16_t inputKind, BITMAPPTR* record, int32_t mostPaperBorder, int cutShift,
                          LinePreparation* preparation, bool keepFaintMarks, bool openBlurredGaps) {
    if (pixels == nullptr || record == nullptr || width <= 0 || height <= 0) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
    const bool inside = rect.left >= 0 && rect.top >= 0 && rect.right < width && rect.bottom < height;
    if (!inside || (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)) {
        // The binariser clamps, refuses or crops such input itself.
        return BinarizeScaled(width, height, bitCount, pixels, rect, doubled, inputKind, record);
    }

    const int w = rect.right - rect.left + 1, h = rect.bottom - rect.top + 1;
    const int border = std::clamp(h, kLeastPaperBorder, std::max(kLeastPaperBorder, mostPaperBorder));
    const int paddedWidth = w + 2 * border, paddedHeight = h + 2 * border;
    const int bytes = bitCount / 8;
    const size_t stride = BitmapStride(width, bitCount);
    LinePreparation measured;
    if (preparation == nullptr || !preparation->measured) {
        measured = ChooseLinePreparation(width, height, bitCount, pixels, rect);
        measured.measured = true;
        if (preparation != nullptr) *preparation = measured;
    }
    const LinePreparation& prep = preparation != nullptr ? *preparation : measured;
    const bool noisy = prep.noisy, strongNoise = prep.strongNoise;
    const int sharpening = prep.sharpening;
    // Colour the binariser would turn grey anyway is turned grey as it is
    // copied (a third of the memory); a picture that is smoothed or sharpened
    // is worked on colour by colour first.
    const bool greyCopy = !noisy && sharpening == 0 && (bitCount == 24 || bitCount == 32);
    const int copyBits = greyCopy ? 8 : bitCount, copyBytes = copyBits / 8;
    const size_t paddedStride = BitmapStride(paddedWidth, copyBits);
    std::vector<uint8_t> padded;
    if (!EndsOnMemoryShortage([&] {
            padded.reserve(paddedStride * static_cast<size_t>(paddedHeight));
            AdviseHugePages(padded.data(), padded.capacity());
            padded.resize(paddedStride * static_cast<size_t>(paddedHeight));
        }))
        return kStatusBadArgument;
    const uint8_t* paper = PaperPixel(pixels, height, stride, bytes, bitCount, rect);
    uint8_t paperGrey = 0;
    if (greyCopy) {
        BinariserGreyRow(paper, 1, bitCount, &paperGrey);
        std::memset(padded.data(), paperGrey, paddedStride);
    } else {
        for (int x = 0; x < paddedWidth; ++x)
            std::memcpy(padded.data() + static_cast<size_t>(x) * copyBytes, paper, copyBytes);
    }
    for (int y = 1; y < paddedHeight; ++y) {
        std::memcpy(padded.data() + paddedStride * y, padded.data(), paddedStride);
    }
    for (int y = 0; y < h; ++y) {  // picture rows from the top, stored bottom-up
        const uint8_t* from =
            pixels + static_cast<size_t>(height - 1 - (rect.top + y)) * stride + static_cast<size_t>(rect.left) * bytes;
        uint8_t* to = padded.data() + static_cast<size_t>(paddedHeight - 1 - (border + y)) * paddedStride +
                      static_cast<size_t>(border) * copyBytes;
        if (greyCopy) {
            BinariserGreyRow(from, w, bitCount, to);
        } else {
            std::memcpy(to, from, static_cast<size_t>(w) * bytes);
        }
    }
    if (noisy) {
        if (!(strongNoise ? SmoothPicture(padded, paddedStride, bytes, paddedWidth, paddedHeight)
                          : SmoothPictureGently(padded, paddedStride, bytes, paddedWidth, paddedHeight)))
            return kStatusBadArgument;
    } else if (sharpening > 0) {
        if (!SharpenPicture(padded, paddedStride, bytes, paddedWidth, paddedHeight, sharpening))
            return kStatusBadArgument;
    }

    DoubledGreyPass doubledPass = doubled ? prep.doubledPass : DoubledGreyPass::kNone;
    if (openBlurredGaps && doubledPass == DoubledGreyPass::kSharpen) doubledPass = DoubledGreyPass::kSharpenOpenGaps;
    if (openBlurredGaps && doubled && strongNoise && doubledPass == DoubledGreyPass::kNone)
        doubledPass = DoubledGreyPass::kOpenGaps;
    BITMAPPTR whole;
    const int32_t status = BinarizeScaled(
        paddedWidth, paddedHeight, copyBits, padded.data(), {0, 0, paddedWidth - 1, paddedHeight - 1}, doubled,
        inputKind, &whole, doubledPass, cutShift, keepFaintMarks && !noisy, CrispInk(prep), keepFaintMarks && noisy);
    if (status < 0) return status;
    const int scale = doubled ? 2 : 1;
    if (!BitmapCreate(record, w * scale, h * scale, 1, kWorkResolution, kWorkResolution)) {
        BitmapRelease(&whole);
        return kStatusBadArgument;
    }
    const size_t wholeStride = BitmapStride(paddedWidth * scale, 1), outStride = BitmapStride(w * scale, 1);
    for (int y = 0; y < h * scale; ++y) {
        CopyBitRowAligned(whole.bits + wholeStride * static_cast<size_t>(border * scale + y), wholeStride,
                          border * scale, record->bits + outStride * y, (static_cast<size_t>(w) * scale + 7) / 8);
    }
    BitmapRelease(&whole);
    return 0;
}

namespace {

// The probe; `retry` decides whether line finding that fails at scale 1
// asks for the doubled picture (1) or fails the probe (-3).
int32_t ProbeScale(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, uint32_t modeMask,
                   BITMAPPTR* image, uint8_t** tree, bool retry, int32_t mostPaperBorder = kMostPaperBorder,
                   const LineFinding& finding = LineFinding{}) {
    if (image == nullptr || tree == nullptr) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    if (static_cast<int64_t>(width) * height >= kProbeLargePicture) return 2;
    const auto inputKind = static_cast<int16_t>((modeMask >> 20) & 7);
    const int32_t binarised =
        BinarizeWorkImage(width, height, bitCount, pixels, rect, false, inputKind, image, mostPaperBorder);
    if (binarised < 0) return binarised;
    const auto language = static_cast<uint16_t>(modeMask & 0x7F);
    const int32_t flow = FlowCodeOfMask(modeMask);
    int32_t count = 0;
    std::vector<LineBoxRecord> boxes(kLineBoxCapacity);
    const int32_t treeSize =
        GetLine_SkewWith(image, nullptr, flow, &count, nullptr, kLineBoxCapacity, language, finding);
    if (treeSize <= 0) {
        BitmapRelease(image);
        return kStatusBadArgument;
    }
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(treeSize), 1));
    if (block == nullptr) {
        BitmapRelease(image);
        return kStatusBadArgument;
    }
    if (GetLine_SkewWith(image, block, flow, &count, boxes.data(), kLineBoxCapacity, language, finding) < 0) {
        std::free(block);
        BitmapRelease(image);
        *tree = nullptr;
        return retry ? 1 : kStatusNotFound;
    }
    // Text too small for scale 1 leaves no line at all: it is read doubled.
    if (count <= 0) {
        std::free(block);
        BitmapRelease(image);
        return 1;
    }
    *tree = block;
    uint16_t sum = 0;  // kept in sixteen bits
    for (int32_t i = 0; i < std::min(count, kLineBoxCapacity); ++i) {
        const LineBoxRecord& box = boxes[static_cast<size_t>(i)];
        const int32_t across = box.bottom - box.top + 1, along = box.right - box.left + 1;
        const int32_t thickness = flow == 16 ? across : flow == 32 ? along : std::min(across, along);
        if (thickness <= kThickestCountedLine) sum = static_cast<uint16_t>(sum + thickness);
    }
    if (sum == 0) return 0;
    if (sum <= kThinLine * count) {
        std::free(block);
        *tree = nullptr;
        BitmapRelease(image);
        return 1;
    }
    return 0;
}

}  // namespace

int32_t ProbeLineScale(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, uint32_t modeMask,
                       BITMAPPTR* image, uint8_t** tree) {
    return ProbeScale(width, height, bitCount, pixels, rect, modeMask, image, tree, true);
}

int32_t ProbeLineScale(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect, uint32_t modeMask,
                       BITMAPPTR* image, uint8_t** tree, int32_t mostPaperBorder, const LineFinding& finding) {
    return ProbeScale(width, height, bitCount, pixels, rect, modeMask, image, tree, true, mostPaperBorder, finding);
}

int32_t ProbeLineScaleNoRetry(int width, int height, int bitCount, const uint8_t* pixels, BinClipRect rect,
                              uint32_t modeMask, BITMAPPTR* image, uint8_t** tree) {
    return ProbeScale(width, height, bitCount, pixels, rect, modeMask, image, tree, false);
}

int32_t FindPhraseLines(BITMAPPTR* image, uint32_t modeMask, uint8_t** tree) {
    if (tree == nullptr) return kStatusBadArgument;
    *tree = nullptr;
    if (image == nullptr || image->header == nullptr) return kStatusBadArgument;
    const auto language = static_cast<uint16_t>(modeMask & 0x7F);
    const int32_t flow = FlowCodeOfMask(modeMask);
    int32_t count = 0;
    const int32_t treeSize = GetLine_Skew(image, nullptr, flow, &count, nullptr, kLineBoxCapacity, language);
    if (treeSize <= 0) return treeSize == kStatusCancelled ? kStatusCancelled : kStatusBadArgument;
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(treeSize), 1));
    if (block == nullptr) return kStatusBadArgument;
    std::vector<LineBoxRecord> boxes(kLineBoxCapacity);
    const int32_t found = GetLine_Skew(image, block, flow, &count, boxes.data(), kLineBoxCapacity, language);
    if (found < 0) {
        std::free(block);
        return found;
    }
    *tree = block;
    return 0;
}

}  // namespace engine
