// ocrtool line IMAGE --lang CODE [--resources DIR]: prepares an image of
// text lines as the engine's calls do, finds its lines and prints the text
// of each, one a line.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "api/phrase/image_preparation.h"
#include "base/engine_status.h"
#include "base/utf8_convert.h"
#include "command_support.h"
#include "commands.h"
#include "image_file.h"
#include "layout/text_lines.h"

namespace ocrtool {
namespace {

constexpr int32_t kTextUnits = 1024;

}  // namespace

int RunLine(const Arguments& arguments) {
    std::string path, resources;
    uint32_t mask = 0;
    if (!ParseImageArguments(arguments, "line", ParseMask, &path, &mask, &resources)) return 2;
    engine::OcrSetResourcePath(resources.c_str());

    std::vector<uint8_t> picture;
    std::string error;
    if (!LoadPackedImage24(path, &picture, &error)) {
        std::fprintf(stderr, "ocrtool line: %s\n", error.c_str());
        return 2;
    }
    const engine::tagBITMAPINFOHEADER* header = engine::BitmapHeaderInBlock(picture.data());
    const int width = header->biWidth, height = header->biHeight;
    const uint8_t* pixels = picture.data() + engine::kBitmapHeaderSize;

    // The work image and its lines, prepared as the engine's own calls do:
    // the picture is binarised at its size, and read doubled with grey
    // interpolation when its lines are thin.
    const engine::BinClipRect all{0, 0, width - 1, height - 1};
    engine::BITMAPPTR image;
    uint8_t* probedTree = nullptr;
    const int32_t scale = engine::ProbeLineScale(width, height, 24, pixels, all, mask, &image, &probedTree);
    if (scale < 0) {
        std::fprintf(stderr, "ocrtool line: the image cannot be prepared: %s (%d)\n", engine::StatusText(scale), scale);
        return 2;
    }
    std::unique_ptr<uint8_t, decltype(&std::free)> ownedTree(probedTree, &std::free);
    std::unique_ptr<engine::tagBITMAPINFOHEADER, decltype(&std::free)> ownedImage(nullptr, &std::free);
    if (scale == 0) {
        ownedImage.reset(image.header);
    } else {
        const auto inputKind = static_cast<int16_t>((mask >> 20) & 7);
        const int32_t binarised = engine::BinarizeWorkImage(width, height, 24, pixels, all, true, inputKind, &image);
        if (binarised < 0) {
            std::fprintf(stderr, "ocrtool line: binarisation failed: %s (%d)\n", engine::StatusText(binarised),
                         binarised);
            return 2;
        }
        ownedImage.reset(image.header);
        const auto language = static_cast<uint16_t>(mask & engine::kModeLanguageMask);
        const int32_t flow = engine::FlowCodeOfMask(mask);
        int32_t count = 0;
        const int32_t treeSize =
            engine::GetLine_Skew(&image, nullptr, flow, &count, nullptr, engine::kLineBoxCapacity, language);
        if (treeSize <= 0) {
            std::fprintf(stderr, "ocrtool line: line finding failed: %s (%d)\n",
                         treeSize == 0 ? "no work area size" : engine::StatusText(treeSize), treeSize);
            return 2;
        }
        ownedTree.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(treeSize), 1)));
        if (ownedTree == nullptr) {
            std::fprintf(stderr, "ocrtool line: out of memory\n");
            return 2;
        }
        std::vector<engine::LineBoxRecord> boxes(engine::kLineBoxCapacity);
        const int32_t found = engine::GetLine_Skew(&image, ownedTree.get(), flow, &count, boxes.data(),
                                                   engine::kLineBoxCapacity, language);
        if (found < 0) {
            std::fprintf(stderr, "ocrtool line: line finding failed: %s (%d)\n", engine::StatusText(found), found);
            return 2;
        }
    }
    const auto language = static_cast<uint16_t>(mask & engine::kModeLanguageMask);
    auto* tree = reinterpret_cast<engine::LayoutTree*>(ownedTree.get());

    // Recognise every line.
    engine::RecogLanguageScope languages(mask);
    if (!languages.loaded()) {
        std::fprintf(stderr, "ocrtool line: the language resources of code %u cannot be loaded from '%s'\n", language,
                     resources.c_str());
        return 2;
    }
    int lines = 0;
    std::vector<uint16_t> text(kTextUnits);
    for (engine::LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        for (engine::LayoutNode* line = group->child; line != nullptr; line = line->next) {
            if (engine::RecogLineToText(tree, line, mask, text.data(), kTextUnits, image) != 0) continue;
            std::printf("%s\n", ToUtf8(text.data()).c_str());
            ++lines;
        }
    }
    return lines > 0 ? 0 : 1;
}

}  // namespace ocrtool
