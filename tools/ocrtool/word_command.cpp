// ocrtool word IMAGE X Y --lang CODE [--resources DIR]: prints the word (for
// Chinese, Japanese, Korean and Thai the phrase) at the point (X, Y) of the
// image, y counted from the top, and its box in image pixels:
// WORD<tab>LEFT TOP RIGHT BOTTOM.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/phrase/phrase_calls.h"
#include "base/bitmap_record.h"
#include "base/engine_status.h"
#include "command_support.h"
#include "commands.h"
#include "image_file.h"

namespace ocrtool {
namespace {

constexpr int32_t kResultUnits = 4096;

bool ParseCoordinate(const std::string& text, int16_t* value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 32767) return false;
    *value = static_cast<int16_t>(v);
    return true;
}

}  // namespace

int RunWord(const Arguments& arguments) {
    std::string resources;
    std::vector<std::string> positional;
    uint32_t mask = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--lang" && i + 1 < arguments.size()) {
            if (!ParseMask(arguments[++i], &mask)) {
                std::fprintf(stderr, "ocrtool word: bad language code '%s'\n", arguments[i].c_str());
                return 2;
            }
        } else if (arguments[i] == "--resources" && i + 1 < arguments.size()) {
            resources = arguments[++i];
        } else {
            positional.push_back(arguments[i]);
        }
    }
    int16_t x = 0, y = 0;
    if (positional.size() != 3 || mask == 0 || !ParseCoordinate(positional[1], &x) ||
        !ParseCoordinate(positional[2], &y)) {
        std::fprintf(stderr, "usage: ocrtool word IMAGE X Y --lang CODE [--resources DIR]\n");
        return 2;
    }
    if (!LanguageIsBuilt("word", mask)) return 2;
    resources = ResourceFolder(resources);
    engine::OcrSetResourcePath(resources.c_str());

    // The engine reads the grey of the picture: loading it grey costs a
    // third of the memory of colour. A PNG file's rows are decoded as the
    // call reaches them.
    GreyPictureRows picture;
    std::string error;
    if (!picture.Open(positional[0], &error)) {
        std::fprintf(stderr, "ocrtool word: %s\n", error.c_str());
        return 2;
    }
    const int width = picture.width(), height = picture.height();
    if (x >= width || y >= height) {
        std::fprintf(stderr, "ocrtool word: the point lies outside the %dx%d image\n", width, height);
        return 2;
    }
    const uint8_t* pixels = picture.block() + engine::kBitmapHeaderSize;
    engine::PictureRows rows;
    rows.context = &picture;
    rows.ready = [](void* context, int32_t lastRow) {
        return static_cast<GreyPictureRows*>(context)->RowsReady(lastRow);
    };

    // The engine chooses the work scale, as for a snapshot.
    std::vector<uint16_t> result(kResultUnits);
    const int32_t status = engine::RecogPhraseAtPointAutoScale(width, height, 8, pixels, x, 0, y, 0, mask,
                                                               result.data(), kResultUnits, nullptr, &rows);
    if (!picture.error().empty()) {
        std::fprintf(stderr, "ocrtool word: %s\n", picture.error().c_str());
        return 2;
    }
    auto nothingFound = [&] {
        std::fprintf(stderr, "ocrtool word: no word at (%d, %d)\n", x, y);
        return 1;
    };
    if (status == engine::kStatusNotFound || status == engine::kStatusNoResult) return nothingFound();
    if (status < 0) {
        std::fprintf(stderr, "ocrtool word: %s (%d)\n", engine::StatusText(status), status);
        return status == engine::kStatusFailed ? 2 : 1;
    }
    if (result[0] == 0xFFFE) return nothingFound();
    // The first record: its box, then its text.
    std::printf("%s\t%u %u %u %u\n", ToUtf8(result.data() + 4).c_str(), result[0], result[1], result[2], result[3]);
    return 0;
}

}  // namespace ocrtool
