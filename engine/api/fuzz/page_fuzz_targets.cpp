/*
 * Builds one small picture from a fuzz input and sends it through whole-page reading. The first
 * four bytes are settings and are taken in a fixed order, so a saved input keeps its meaning only
 * while that order stands; what follows fills the rows. The status and the text are dropped and
 * each input returns 0.
 */
#include <algorithm>
#include <vector>

#include "api/document/document_calls.h"
#include "api/engine_state.h"
#include "api/fuzz/fuzz_pictures.h"
#include "api/fuzz/recognition_fuzz_targets.h"
#include "base/recog_mode.h"
#include "testkit/fuzz/fuzz_input.h"

namespace engine {
namespace {

// The client tag is a name the engine compares: one that asks for progress
// records, or another that gets each line's candidates.
int g_progress = 0;

// Returns 0 for each record, so it never asks for anything by its result. The count is not reset
// between inputs.
int CountProgress(void*, const void* record) {
    if (record != nullptr) ++g_progress;
    return 0;
}

}  // namespace

int FuzzPageReading(const uint8_t* data, size_t size) {
    static const int kDepths[] = {1, 8, 24, 32};
    fuzzkit::InputReader input(data, size);
    const uint8_t flags = input.Byte();
    const int bitCount = kDepths[flags & 3];
    const uint32_t rotation = static_cast<uint32_t>((flags >> 2) & 3) << kModeRotationShift;
    const bool topDown = (flags & 0x10) != 0;
    const uint32_t code = (flags & 0x20) != 0 ? 6 : 5;
    const bool withCallback = (flags & 0x40) != 0;
    const int width = 8 + input.Byte() % 64;
    const int height = 8 + input.Byte() % 64;
    // The buffer has exactly the announced size: byte 7 gives 7 units, and 0 gives 4096 rather
    // than an empty buffer.
    const int outUnits = input.Byte();
    const int32_t outSize = outUnits == 0 ? 4096 : outUnits;

    std::vector<uint8_t> rows = fuzzpictures::PictureRows(&input, width, height, bitCount);
    if (topDown) {
        // The same rows in the other order, handed over with a negative height.
        const size_t stride = fuzzpictures::RowBytes(width, bitCount);
        // Whole rows move and their bytes stay in order: with height 8, row 0 becomes row 7.
        std::vector<uint8_t> flipped(rows.size());
        for (int y = 0; y < height; ++y)
            std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(y)), stride,
                        flipped.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(height - 1 - y)));
        rows.swap(flipped);
    }
    OcrSetResourcePath(fuzzpictures::LanguageFolder());
    std::vector<int16_t> out(static_cast<size_t>(outSize));
    char tag[16] = "Vornex";
    // Eleven bytes are the ten letters and the terminator, which fit the 16-byte tag.
    if ((flags & 0x80) != 0) std::copy_n("candidates", 11, tag);
    (void)OcrRecogContextModel(rows.data(), width, topDown ? -height : height, bitCount,
                               code | kModeLandscape | rotation, out.data(), outSize,
                               withCallback ? CountProgress : nullptr, withCallback ? tag : nullptr);
    return 0;
}

}  // namespace engine
