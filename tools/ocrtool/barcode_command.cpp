// ocrtool barcode IMAGE [--mode MASK]: reads a one-dimensional barcode and
// prints "SYMBOLOGY:text", as zbarimg does, for side-by-side runs.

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

struct Symbology {
    uint16_t bit;
    const char* name;
};

// Names as zbar prints them where it reads the symbology.
const Symbology kSymbologies[] = {
    {eb::kModeCode128, "CODE-128"},     {eb::kModeEan13, "EAN-13"},       {eb::kModeEan8, "EAN-8"},
    {eb::kModeUpcE, "UPC-E"},           {eb::kModeCode93, "CODE-93"},     {eb::kModeCode39, "CODE-39"},
    {eb::kModeIndustrial25, "IND-2/5"}, {eb::kModeInterleaved25, "I2/5"}, {eb::kModeCodabar, "CODABAR"},
    {eb::kModeMatrix25, "MATRIX-2/5"},  {eb::kModePostnet, "POSTNET"},
};

bool Read(const std::vector<uint8_t>& image, uint16_t mode, std::string* text) {
    uint16_t out[256] = {};
    if (!engine::OcrRecogBarcode(engine::BitmapHeaderInBlock(image.data()), mode, out)) return false;
    text->clear();
    for (int i = 0; i < 256 && out[i] != 0; ++i) text->push_back(static_cast<char>(out[i]));
    return true;
}

// The engine returns only the text: the symbology is the first single mode
// bit that reads the same text.
const char* NameOf(const std::vector<uint8_t>& image, uint16_t mode, const std::string& text) {
    for (const Symbology& s : kSymbologies) {
        std::string single;
        if ((mode & s.bit) && Read(image, s.bit, &single) && single == text) {
            if (s.bit == eb::kModeEan13 && text.size() != 13 && text.size() != 15 && text.size() != 18) return "UPC-A";
            return s.name;
        }
    }
    return "UNKNOWN";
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
    if (!Read(image, static_cast<uint16_t>(mode), &text)) {
        std::fprintf(stderr, "ocrtool barcode: no barcode found in %s\n", path.c_str());
        return 1;
    }
    std::printf("%s:%s\n", NameOf(image, static_cast<uint16_t>(mode), text), text.c_str());
    return 0;
}

}  // namespace ocrtool
