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
#include "base/engine_status.h"
#include "base/recog_mode.h"
#include "base/utf8_convert.h"
#include "command_support.h"
#include "commands.h"
#include "image_file.h"

namespace ocrtool {
namespace {

constexpr int32_t kResultUnits = 5 * 512 + 1;

// The single-phrase call takes the code as its whole mode mask.
bool ReadWholeMask(const std::string& text, uint32_t* mask) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0' || value == 0 || value > 0xFFFFFFFFul) return false;
    *mask = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

int RunPhrase(const Arguments& arguments) {
    std::string path, resources;
    uint32_t mask = 0;
    if (!ParseImageArguments(arguments, "phrase", ReadWholeMask, &path, &mask, &resources)) return 2;
    if (!LanguageIsBuilt("phrase", mask)) return 2;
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
        std::fprintf(stderr, "ocrtool phrase: the strip was not read: %s (status 0x%X)\n", engine::StatusText(status),
                     static_cast<unsigned>(status));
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
