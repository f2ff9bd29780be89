#include "api/fuzz/recognition_fuzz_targets.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/fuzz/fuzz_pictures.h"
#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "api/phrase/image_preparation.h"
#include "base/image/binarize.h"
#include "base/recog_mode.h"
#include "layout/text_lines.h"
#include "testkit/fuzz/fuzz_input.h"

namespace engine {
namespace {

// What one input may ask for: sides of 8 to 8 + these - 1 pixels, and the
// first lines found read.
constexpr int kMostLineWidth = 96;
constexpr int kMostLineHeight = 32;

}  // namespace

int FuzzLinePipeline(const uint8_t* data, size_t size) {
    static const uint32_t kModes[] = {0,
                                      kModePortrait,
                                      1u << kModeRotationShift,
                                      2u << kModeRotationShift,
                                      3u << kModeRotationShift,
                                      kModeMixedCjkLatin,
                                      kModeClass1,
                                      kModeVariantA};
    static const uint32_t kCodes[] = {5, 26, 6, 7};
    fuzzkit::InputReader input(data, size);
    const uint8_t flags = input.Byte();
    const uint32_t code = kCodes[flags & 3];
    const int form = ((flags >> 2) & 3) % 3;
    const bool enlarge = (flags & 0x10) != 0;
    const uint32_t mask = code | kModeLandscape | kModes[(flags >> 5) & 7];
    // Pictures of a few glyphs: under the sanitizers each glyph read costs
    // milliseconds, and an input should cost a few dozen of them at most.
    const int width = 8 + input.Byte() % kMostLineWidth;
    const uint8_t heightByte = input.Byte();
    const int height = 8 + heightByte % kMostLineHeight;
    // The line read as candidates instead of text (the height takes the low bits).
    const bool asCandidates = (heightByte & 0x80) != 0;

    // The picture as 24-bit rows, bottom-up, white where the input ends.
    const int bytesPerPixel = form == 2 ? 3 : 1;
    const size_t inputStride =
        form == 0 ? static_cast<size_t>(width + 7) / 8 : static_cast<size_t>(width) * bytesPerPixel;
    const size_t stride = fuzzpictures::RowBytes(width, 24);
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(height), 255);
    for (int y = 0; y < height && input.Remaining() > 0; ++y) {
        const std::string_view row = input.Take(inputStride);
        uint8_t* out = pixels.data() + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            if (form == 0) {
                const size_t at = static_cast<size_t>(x) / 8;
                if (at < row.size() && (static_cast<uint8_t>(row[at]) & (0x80 >> (x % 8))) != 0)
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = 0;
            } else if (form == 1) {
                if (static_cast<size_t>(x) < row.size())
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = static_cast<uint8_t>(row[x]);
            } else {
                for (int c = 0; c < 3; ++c) {
                    const size_t at = static_cast<size_t>(3 * x + c);
                    if (at < row.size()) out[3 * x + c] = static_cast<uint8_t>(row[at]);
                }
            }
        }
    }

    // The work image and its lines as `ocrtool line` prepares them: the
    // probe at the picture's size, or (asked for by the probe, or by bit 4)
    // the picture binarised doubled and its lines found.
    const BinClipRect all{0, 0, width - 1, height - 1};
    BITMAPPTR image;
    uint8_t* probedTree = nullptr;
    const int32_t scale =
        enlarge ? 1 : ProbeLineScale(width, height, 24, pixels.data(), all, mask, &image, &probedTree);
    if (scale < 0) return 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> ownedTree(probedTree, &std::free);
    std::unique_ptr<tagBITMAPINFOHEADER, decltype(&std::free)> ownedImage(nullptr, &std::free);
    if (scale == 0) {
        ownedImage.reset(image.header);
    } else {
        const auto inputKind = static_cast<int16_t>((mask >> 20) & 7);
        if (BinarizeWorkImage(width, height, 24, pixels.data(), all, true, inputKind, &image) < 0) return 0;
        ownedImage.reset(image.header);
        const auto language = static_cast<uint16_t>(mask & kModeLanguageMask);
        const int32_t flow = FlowCodeOfMask(mask);
        int32_t count = 0;
        const int32_t treeSize = GetLine_Skew(&image, nullptr, flow, &count, nullptr, kLineBoxCapacity, language);
        if (treeSize <= 0) return 0;
        ownedTree.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(treeSize), 1)));
        if (ownedTree == nullptr) return 0;
        std::vector<LineBoxRecord> boxes(kLineBoxCapacity);
        if (GetLine_Skew(&image, ownedTree.get(), flow, &count, boxes.data(), kLineBoxCapacity, language) < 0) return 0;
    }
    auto* tree = reinterpret_cast<LayoutTree*>(ownedTree.get());

    OcrSetResourcePath(fuzzpictures::LanguageFolder());
    {
        RecogLanguageScope languages(mask);
        // The first line found, read once (recognition is the costly part),
        // as text or as candidates.
        LayoutNode* line = tree->firstGroup != nullptr ? tree->firstGroup->child : nullptr;
        if (languages.loaded() && line != nullptr) {
            if (asCandidates) {
                std::vector<CharCandidate> records(64);
                (void)RecogLineToCandidates(tree, line, mask, records.data(), static_cast<int32_t>(records.size()),
                                            image);
            } else {
                std::vector<uint16_t> text(512);
                (void)RecogLineToText(tree, line, mask, text.data(), static_cast<int32_t>(text.size()), image);
            }
        }
    }
    return 0;
}

}  // namespace engine
