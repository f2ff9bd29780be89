// ocrtool phrase IMAGE --lang CODE [--resources DIR]: reads a single-phrase
// strip (one central text line, cut neighbours around it) with the engine's
// single-phrase call and prints the text of its central line.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/line/sdk_calls.h"
#include "base/bitmap_record.h"
#include "base/recog_mode.h"
#include "base/utf8_convert.h"
#include "commands.h"
#include "image_file.h"

namespace ocrtool {
namespace {

constexpr int32_t kResultUnits = 5 * 512 + 1;

}  // namespace

int RunPhrase(const Arguments& arguments) {
    std::string path, resources;
    uint32_t mask = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--lang" && i + 1 < arguments.size()) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(arguments[++i].c_str(), &end, 0);
            if (end == nullptr || *end != '\0' || value == 0 || value > 0xFFFFFFFFul) {
                std::fprintf(stderr, "ocrtool phrase: bad language code '%s'\n", arguments[i].c_str());
                return 2;
            }
            mask = static_cast<uint32_t>(value);
        } else if (arguments[i] == "--resources" && i + 1 < arguments.size()) {
            resources = arguments[++i];
        } else if (path.empty()) {
            path = arguments[i];
        } else {
            path.clear();
            break;
        }
    }
    if (path.empty() || mask == 0) {
        std::fprintf(stderr, "usage: ocrtool phrase IMAGE --lang CODE [--resources DIR]\n");
        return 2;
    }
    if (resources.empty() && std::getenv("SKL_RESOURCE_DIR") != nullptr) resources = std::getenv("SKL_RESOURCE_DIR");
#ifdef SKL_DEFAULT_RESOURCE_DIR
    if (resources.empty()) resources = SKL_DEFAULT_RESOURCE_DIR;
#endif
    engine::OcrSetResourcePath(resources.c_str());

    std::vector<uint8_t> picture;
    std::string error;
    if (!LoadPackedImage24(path, &picture, &error)) {
        std::fprintf(stderr, "ocrtool phrase: %s\n", error.c_str());
        return 2;
    }
    const engine::tagBITMAPINFOHEADER* header = engine::BitmapHeaderInBlock(picture.data());
    std::vector<uint16_t> records(kResultUnits, 0);
    const int32_t status = engine::OcrRecogSinglePhrase(
        header->biWidth, header->biHeight, 24, picture.data() + engine::kBitmapHeaderSize, mask,
        engine::kFlowOrientHorizontal, 1, records.data(), kResultUnits, nullptr, nullptr, 0);
    if (status != 0) {
        std::fprintf(stderr, "ocrtool phrase: the strip was not read (status 0x%X)\n", static_cast<unsigned>(status));
        return 1;
    }
    std::string text;
    for (size_t i = 0; i + 5 <= records.size() && records[i] != 0; i += 5) {
        uint8_t bytes[3];
        const int n = engine::EncodeUtf8Unit(bytes, records[i]);
        text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    std::printf("%s\n", text.c_str());
    return text.empty() ? 1 : 0;
}

}  // namespace ocrtool
