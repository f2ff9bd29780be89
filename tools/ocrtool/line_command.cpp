// ocrtool line IMAGE --lang CODE [--resources DIR]: binarises an image of
// text lines, finds its lines and prints the text of each, one a line.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "base/engine_status.h"
#include "base/image/binarize.h"
#include "base/utf8_convert.h"
#include "commands.h"
#include "image_file.h"
#include "layout/text_lines.h"

namespace ocrtool {
namespace {

constexpr int32_t kTextUnits = 1024;

bool ParseMask(const std::string& text, uint32_t* mask) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0' || value == 0 || value > 0xFFFFFFFFul) return false;
    // A bare language code reads horizontal lines; a larger value is a whole
    // mode mask.
    *mask = value <= engine::kModeLanguageMask ? static_cast<uint32_t>(value) | engine::kModeLandscape
                                               : static_cast<uint32_t>(value);
    return true;
}

std::string ToUtf8(const uint16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        uint8_t bytes[3];
        const int n = engine::EncodeUtf8Unit(bytes, *text);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return out;
}

// The installed tree's resource folder, found from this program's own place;
// empty when ocrtool runs from the build tree.
std::string InstalledResourceFolder() {
#ifdef SKL_INSTALLED_RESOURCE_DIR_FROM_BIN
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::string();
    const std::filesystem::path folder = self.parent_path() / SKL_INSTALLED_RESOURCE_DIR_FROM_BIN;
    if (std::filesystem::is_directory(folder, error)) return folder.lexically_normal().string();
#endif
    return std::string();
}

}  // namespace

int RunLine(const Arguments& arguments) {
    std::string path, resources;
    uint32_t mask = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--lang" && i + 1 < arguments.size()) {
            if (!ParseMask(arguments[++i], &mask)) {
                std::fprintf(stderr, "ocrtool line: bad language code '%s'\n", arguments[i].c_str());
                return 2;
            }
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
        std::fprintf(stderr, "usage: ocrtool line IMAGE --lang CODE [--resources DIR]\n");
        return 2;
    }
    if (resources.empty() && std::getenv("SKL_RESOURCE_DIR") != nullptr) resources = std::getenv("SKL_RESOURCE_DIR");
    if (resources.empty()) resources = InstalledResourceFolder();
#ifdef SKL_DEFAULT_RESOURCE_DIR
    if (resources.empty()) resources = SKL_DEFAULT_RESOURCE_DIR;
#endif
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

    // Binarise the whole picture.
    const engine::BinClipRect all{0, 0, width - 1, height - 1};
    const int64_t workSize = engine::BinarizeBuffer(width, height, 24, pixels, nullptr, nullptr, all, false);
    if (workSize <= 0) {
        std::fprintf(stderr, "ocrtool line: the image cannot be binarised (%lld)\n", static_cast<long long>(workSize));
        return 2;
    }
    std::vector<uint8_t> work(static_cast<size_t>(workSize), 0);
    std::vector<uint8_t> mono(engine::BinarizeOutputSize(width, height), 0);
    engine::BITMAPPTR image = engine::BitmapRecordInBlock(mono.data(), engine::BitmapColours(1));
    const int64_t binarised = engine::BinarizeBuffer(width, height, 24, pixels, &image, work.data(), all, false);
    if (binarised != 0) {
        std::fprintf(stderr, "ocrtool line: binarisation failed (%lld)\n", static_cast<long long>(binarised));
        return 2;
    }

    // Find the lines.
    const auto language = static_cast<uint16_t>(mask & engine::kModeLanguageMask);
    int32_t count = 0;
    const int32_t treeSize =
        engine::GetLine_Skew(&image, nullptr, 0, &count, nullptr, engine::kLineBoxCapacity, language);
    if (treeSize <= 0) {
        std::fprintf(stderr, "ocrtool line: line finding failed: %s (%d)\n",
                     treeSize == 0 ? "no work area size" : engine::StatusText(treeSize), treeSize);
        return 2;
    }
    std::vector<uint8_t> treeBlock(static_cast<size_t>(treeSize), 0);
    std::vector<engine::LineBoxRecord> boxes(engine::kLineBoxCapacity);
    const int32_t found =
        engine::GetLine_Skew(&image, treeBlock.data(), 0, &count, boxes.data(), engine::kLineBoxCapacity, language);
    if (found < 0) {
        std::fprintf(stderr, "ocrtool line: line finding failed: %s (%d)\n", engine::StatusText(found), found);
        return 2;
    }
    auto* tree = reinterpret_cast<engine::LayoutTree*>(treeBlock.data());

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
