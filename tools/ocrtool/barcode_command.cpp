// ocrtool barcode IMAGE [--mode MASK]: reads a one-dimensional barcode with
// one engine call and prints "SYMBOLOGY:text" with the symbology the engine
// reports, as zbarimg does, for side-by-side runs.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "barcode/barcode_reader.h"
#include "barcode/barcode_types.h"
#include "commands.h"
#include "image_file.h"

namespace ocrtool {
namespace {

namespace eb = engine::barcode;

// One engine call: the text and the symbology the engine read it as.
bool Read(const std::vector<uint8_t>& image, uint16_t mode, std::string* text, eb::BarcodeKind* kind) {
    uint16_t out[256] = {};
    if (!engine::OcrRecogBarcodeKind(engine::BitmapHeaderInBlock(image.data()), mode, out, kind)) return false;
    text->clear();
    // Units are Latin-1 (Code 128's extended characters reach 255): printed
    // as UTF-8.
    for (int i = 0; i < 256 && out[i] != 0; ++i) {
        if (out[i] < 0x80) {
            text->push_back(static_cast<char>(out[i]));
        } else {
            text->push_back(static_cast<char>(0xC0 | (out[i] >> 6)));
            text->push_back(static_cast<char>(0x80 | (out[i] & 0x3F)));
        }
    }
    return true;
}

}  // namespace

int RunBarcode(const Arguments& arguments) {
    std::string path;
    long mode = eb::kModeAll;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--mode" && i + 1 < arguments.size()) {
            char* end = nullptr;
            mode = std::strtol(arguments[++i].c_str(), &end, 0);
            if (end == nullptr || *end != '\0' || mode <= 0 || mode > 0xFFFF) {
                std::fprintf(stderr, "ocrtool barcode: bad mode '%s'\n", arguments[i].c_str());
                return 2;
            }
        } else if (path.empty() && arguments[i].rfind("--", 0) != 0) {
            path = arguments[i];
        } else {
            std::fprintf(stderr, "usage: ocrtool barcode IMAGE.bmp [--mode MASK]\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: ocrtool barcode IMAGE.bmp [--mode MASK]\n");
        return 2;
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!LoadPackedImage24(path, &image, &error)) {
        std::fprintf(stderr, "ocrtool barcode: %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    std::string text;
    eb::BarcodeKind kind = eb::BarcodeKind::kNone;
    if (!Read(image, static_cast<uint16_t>(mode), &text, &kind)) {
        std::fprintf(stderr, "ocrtool barcode: no barcode found in %s\n", path.c_str());
        return 1;
    }
    std::printf("%s:%s\n", eb::BarcodeKindName(kind), text.c_str());
    return 0;
}

}  // namespace ocrtool
