/*
 * Sets up English reading tests: it checks that a font and a line-reading module exist, writes a
 * dictionary and points the engine at it, and draws a three-line page together with its expected
 * text. A separate helper turns an image by quarter turns.
 */
#include "english_page.h"

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "word_list_writer.h"

namespace phrase_test {
namespace {

const char* const kLines[] = {"Quick brown foxes jump", "over lazy dogs and", "then rest quietly"};

}  // namespace

// Fills *why only when returning false; on success the string is left untouched.
bool CanReadEnglish(std::string* why) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) {
        *why = "fonts-dejavu-core missing";
        return false;
    }
    const engine::LanguageModuleOps* ops = engine::InstalledLanguageModule(engine::LanguageFamily::English);
    if (ops == nullptr || ops->recognizeLine == nullptr) {
        *why = "the English module reads no lines in this build";
        return false;
    }
    return true;
}

// Changes the engine's shared resource path, which stays set after the return, so dir has to live
// as long as the engine may still load from it.
void UseEnglishResources(const testkit::TempDir& dir) {
    wordlists::WordList8 list;
    for (const char* word :
         {"quick", "brown", "foxes", "jump", "fox", "over", "lazy", "dogs", "and", "then", "rest", "quietly"}) {
        list.Add(word, 1);
    }
    // Adds 24 more entries, from "qq" up to 25 q's.
    for (size_t n = 2; n <= 25; ++n) list.Add(std::string(n, 'q'), 8);
    dir.write("dict_eng.dat", list.EnglishBytes());
    engine::OcrSetResourcePath(dir.path().string().c_str());
}

EnglishPage RenderEnglishPage(int width, int height, int pixelSize, int left, int firstBaseline) {
    const std::filesystem::path font = testkit::FindFont("DejaVuSans.ttf");
    testkit::PageComposer composer(width, height);
    EnglishPage page;
    int baseline = firstBaseline;
    for (const char* line : kLines) {
        composer.AddLine(font, line, pixelSize, left, baseline);
        page.lines.push_back(line);
        // Multiplying before dividing keeps precision: size 24 gives 192 / 5 = 38, while dividing
        // first would give 32.
        baseline += pixelSize * 8 / 5;
    }
    page.page = composer.Finish();
    return page;
}

// Any angle other than 90, 180 or 270 yields an unturned copy.
testkit::GreyImage TurnClockwise(const testkit::GreyImage& image, int angle) {
    testkit::GreyImage out;
    const bool across = angle == 90 || angle == 270;
    out.width = across ? image.height : image.width;
    out.height = across ? image.width : image.height;
    out.pixels.resize(image.pixels.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;  // source pixel of (x, y)
            // For a 3x2 image the result is 2x3: (0, 0) takes source (0, 1), so the bottom-left
            // pixel moves to the top left.
            if (angle == 90) {
                sx = y;
                sy = image.height - 1 - x;
            } else if (angle == 180) {
                sx = image.width - 1 - x;
                sy = image.height - 1 - y;
            } else if (angle == 270) {
                sx = image.width - 1 - y;
                sy = x;
            }
            out.pixels[static_cast<size_t>(y) * out.width + x] = image.at(sx, sy);
        }
    }
    return out;
}

}  // namespace phrase_test
