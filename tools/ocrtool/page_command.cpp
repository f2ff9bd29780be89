// ocrtool page IMAGE --lang CODE [--resources DIR]: reads a whole page with
// the engine's document call, as running text, and prints it as UTF-8: the
// text blocks in the page's reading order, one empty line between blocks,
// every text line ending with a line feed.

#include <cstdio>
#include <string>
#include <vector>

#include "api/document/document_calls.h"
#include "api/engine_state.h"
#include "api/language_resources.h"
#include "base/bitmap_record.h"
#include "base/engine_status.h"
#include "base/recog_mode.h"
#include "command_support.h"
#include "commands.h"
#include "image_file.h"

namespace ocrtool {
namespace {

// The size of the result buffer the engine's page model reads.
constexpr int32_t kPageUnits = 81925;
// Running-text assembly of the blocks: spaces, line feeds, joined hyphens.
constexpr uint32_t kRunningText = 0x80000;

// The blocks of a block result buffer as text.
std::string PageText(const std::vector<int16_t>& units) {
    std::string text;
    size_t at = 1;
    const int blocks = units[0];
    for (int b = 0; b < blocks && at + 5 <= units.size(); ++b) {
        if (b > 0) text += '\n';
        const int lines = units[at + 4];
        at += 5;
        for (int l = 0; l < lines && at + 5 <= units.size(); ++l) {
            const int characters = units[at + 4];
            at += 5;
            std::vector<uint16_t> line;
            for (int c = 0; c < characters && at + 5 <= units.size(); ++c, at += 5) {
                line.push_back(static_cast<uint16_t>(units[at + 4]));
            }
            line.push_back(0);
            text += ToUtf8(line.data());
        }
        // Running text: the lines carry the spaces and line feeds that join
        // them; the block ends its last line.
        if (!text.empty() && text.back() != '\n') text += '\n';
    }
    return text;
}

}  // namespace

int RunPage(const Arguments& arguments) {
    std::string path, resources;
    uint32_t mask = 0;
    if (!ParseImageArguments(arguments, "page", ParseMask, &path, &mask, &resources)) return 2;
    if (!LanguageIsBuilt("page", mask)) return 2;
    engine::OcrSetResourcePath(resources.c_str());
    mask |= kRunningText;

    engine::PictureBlock picture;
    std::string error;
    // The engine reads the grey of the page: loading it grey costs a third of
    // the memory of colour.
    if (!LoadGreyImage8(path, &picture, &error)) {
        std::fprintf(stderr, "ocrtool page: %s\n", error.c_str());
        return 2;
    }
    {
        // Every group opens the resources again; a language that cannot be
        // opened at all is told here rather than as an empty page.
        engine::RecogLanguageScope languages(mask);
        if (!languages.loaded()) {
            std::fprintf(stderr, "ocrtool page: the language resources of code %u cannot be loaded from '%s'\n",
                         mask & engine::kModeLanguageMask, resources.c_str());
            return 2;
        }
    }
    const engine::tagBITMAPINFOHEADER* header = engine::BitmapHeaderInBlock(picture.data());
    std::vector<int16_t> units(kPageUnits, 0);
    int32_t status = 0;
    {
        // Standard output carries the page text alone: what the engine's
        // stages print while they work goes to standard error.
        const StdoutToStderr quiet;
        status = engine::OcrRecogContextModel(picture.data() + engine::kBitmapHeaderSize, header->biWidth,
                                              header->biHeight, 8, mask, units.data(), kPageUnits, nullptr, nullptr);
    }
    if (status != 0) {
        std::fprintf(stderr, "ocrtool page: the page was not read: %s (%d)\n", engine::StatusText(status), status);
        return 1;
    }
    std::fputs(PageText(units).c_str(), stdout);
    return 0;
}

}  // namespace ocrtool
