// ocrtool line IMAGE --lang CODE [--resources DIR]: reads every text line of
// an image with the engine's line call, the one the application's facade
// makes for a small picture, and prints the text of each, one a line.
// SKL_KOREAN_SYLLABLE_CHECK=off in the environment switches the Korean
// syllable check off (for the benches).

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
#include "modules/korean/korean_syllable_check.h"

namespace ocrtool {
namespace {

// The result buffer of the facade's line call, in 16-bit units.
constexpr int32_t kResultUnits = 25600;
constexpr uint16_t kRecordEnd = 0xFFFF;
constexpr uint16_t kListEnd = 0xFFFE;

// The texts of a list of phrase records: left, top, right, bottom, the
// text, 0, 0xFFFF; the list ends with 0xFFFE.
std::vector<std::string> RecordTexts(const std::vector<uint16_t>& units) {
    std::vector<std::string> texts;
    size_t at = 0;
    while (at + 4 < units.size() && units[at] != kListEnd) {
        size_t end = at + 4;
        while (end < units.size() && units[end] != 0) ++end;
        if (end + 1 >= units.size() || units[end + 1] != kRecordEnd) break;
        std::vector<uint16_t> text(units.begin() + static_cast<long>(at) + 4, units.begin() + static_cast<long>(end));
        text.push_back(0);
        texts.push_back(ToUtf8(text.data()));
        at = end + 2;
    }
    return texts;
}

}  // namespace

int RunLine(const Arguments& arguments) {
    std::string path, resources;
    uint32_t mask = 0;
    if (!ParseImageArguments(arguments, "line", ParseMask, &path, &mask, &resources)) return 2;
    if (!LanguageIsBuilt("line", mask)) return 2;
    engine::OcrSetResourcePath(resources.c_str());
    // For measuring: SKL_KOREAN_SYLLABLE_CHECK=off leaves out the Korean
    // recogniser's check of each syllable against its layout.
    const char* syllableCheck = std::getenv("SKL_KOREAN_SYLLABLE_CHECK");
    if (syllableCheck != nullptr && std::string(syllableCheck) == "off") engine::korean::SetHangulSyllableCheck(false);

    std::vector<uint8_t> picture;
    std::string error;
    if (!LoadPackedImage24(path, &picture, &error)) {
        std::fprintf(stderr, "ocrtool line: %s\n", error.c_str());
        return 2;
    }
    const engine::tagBITMAPINFOHEADER* header = engine::BitmapHeaderInBlock(picture.data());
    const int32_t width = header->biWidth, height = header->biHeight;
    std::vector<uint16_t> units(kResultUnits, 0);
    int32_t status = 0;
    {
        // Standard output carries the text alone (as for `page`).
        const StdoutToStderr quiet;
        status = engine::OcrRecogPhraseImage(width, height, 24, picture.data() + engine::kBitmapHeaderSize,
                                             {0, 0, width - 1, height - 1}, 0, mask, units.data(), kResultUnits);
    }
    if (status == engine::kStatusFailed) {
        std::fprintf(stderr, "ocrtool line: the language resources of code %u cannot be loaded from '%s'\n",
                     mask & engine::kModeLanguageMask, resources.c_str());
        return 2;
    }
    // A picture whose lines cannot be found holds no text to read.
    if (status < 0 && status != engine::kStatusNotFound) {
        std::fprintf(stderr, "ocrtool line: %s (%d)\n", engine::StatusText(status), status);
        return 2;
    }
    int lines = 0;
    for (const std::string& text : RecordTexts(units)) {
        if (text.empty()) continue;
        std::printf("%s\n", text.c_str());
        ++lines;
    }
    if (lines == 0) {
        std::fprintf(stderr, "ocrtool line: no text found\n");
        return 1;
    }
    return 0;
}

}  // namespace ocrtool
