// Ligatures (fi, fl, ff, ffi, ffl, ft, fj drawn as one glyph) read as their letters
// in every Latin module, and the shared ligature set matches its manifest.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_samples.h"
#include "modules/common/glyph_features.h"
#include "modules/common/ligatures.h"
#include "modules/common/line_recognition.h"
#include "modules/english/english_module.h"
#include "modules/english2/english2_module.h"
#include "modules/tests/packed_line_image.h"
#include "modules/westeuro/westeuro_module.h"
#include "testkit/text_render.h"

namespace engine::modules {
namespace {

using module_tests::LineImage;

TEST(LigatureSet, TablesMatchTheirManifest) {
    const ClassifierTables& t = ligatures::kClassifierTables;
    ASSERT_EQ(t.classCount, ligatures::kClassCount);
    ASSERT_EQ(t.featureLength, kFeatureLength);
    int prototypes = 0;
    for (int c = 0; c < t.classCount; ++c) {
        ASSERT_GE(t.prototypeCount[c], 1) << c;
        ASSERT_EQ(t.prototypeStart[c], prototypes);
        prototypes += t.prototypeCount[c];
    }
    std::ifstream manifest(SKL_LIGATURE_GLYPH_MANIFEST);
    ASSERT_TRUE(manifest.good()) << SKL_LIGATURE_GLYPH_MANIFEST;
    std::stringstream text;
    text << manifest.rdbuf();
    char expected[40];
    std::snprintf(expected, sizeof expected, "tables hash %016llx",
                  static_cast<unsigned long long>(glyphsamples::TablesHash(&t, 1)));
    EXPECT_NE(text.str().find(expected), std::string::npos) << expected;
}

// The codes of a line result.
std::string Codes(const std::vector<uint8_t>& result) {
    const int count = static_cast<int16_t>(result[0] | result[1] << 8);
    std::string read;
    for (int i = 0; i < count; ++i) read += static_cast<char>(result[2 + 10 * i]);
    return read;
}

using Reader = std::string (*)(const BITMAPPTR& image);

std::string ReadEnglish(const BITMAPPTR& image) {
    std::vector<uint8_t> result(kLineResultBytes, 0);
    return english::EnglishModule::RecognizeLine(result.data(), 7, 1, image) == 1 ? Codes(result) : "<failed>";
}
std::string ReadFrench(const BITMAPPTR& image) {
    std::vector<uint8_t> result(kLineResultBytes, 0);
    return westeuro::WestEuropeanModule::RecognizeLine(result.data(), 7, 2, image) == 1 ? Codes(result) : "<failed>";
}
std::string ReadSecondEnglish(const BITMAPPTR& image) {
    std::vector<uint8_t> result(kLineResultBytes, 0);
    return english2::SecondEnglishModule::RecognizeLine(result.data(), 7, image) ? Codes(result) : "<failed>";
}

// The text without its spaces.
std::string Letters(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// The same words typeset (HarfBuzz, so the face's ligatures) and set glyph by
// glyph (no ligatures) read as the same letters in every module (word spaces
// beside a cut ligature are not yet always right).
TEST(Ligatures, TypesetWordsReadAsTheirLetters) {
    struct Module {
        const char* name;
        Reader read;
    };
    const Module modules[] = {
        {"English", ReadEnglish}, {"West European", ReadFrench}, {"second English", ReadSecondEnglish}};
    // Evaluation faces whose ligatures (ft too) are single glyphs; in
    // the serif one a ligature touches the letter beside it ("fi" and "l" of
    // "filled", "a", "ffi" and "x" of "affixing"), and the West European
    // module, to which "office" is no word, must not join the cut "fi" into
    // an "h" again.
    const struct {
        const char* face;
        const char* words;
    } cases[] = {{"Carlito-Regular.ttf", "office staff filed"},
                 {"LinLibertine_R.otf", "office filled affixing"},
                 {"LinLibertine_R.otf", "often"}};
    for (const auto& [face, words] : cases) {
        const auto font = testkit::FindFont(face);
        ASSERT_FALSE(font.empty()) << face;
        testkit::RenderOptions typeset;
        typeset.pixelSize = 28;
        typeset.margin = 28;
        typeset.shaped = true;
        typeset.hinting = testkit::Hinting::kNone;
        const testkit::RenderedText shaped = testkit::RenderText(font, words, typeset);
        // The face does draw a ligature: two characters share one box.
        bool ligature = false;
        for (size_t i = 0; i + 1 < shaped.boxes.size(); ++i)
            ligature = ligature || (!shaped.boxes[i].empty() && shaped.boxes[i].left == shaped.boxes[i + 1].left &&
                                    shaped.boxes[i].right == shaped.boxes[i + 1].right);
        ASSERT_TRUE(ligature) << face;
        testkit::RenderOptions plain = typeset;
        plain.shaped = false;
        const LineImage image(shaped.grey), plainImage(testkit::RenderText(font, words, plain).grey);
        for (const Module& m : modules) {
            const std::string typesetRead = m.read(image.record), plainRead = m.read(plainImage.record);
            EXPECT_EQ(Letters(typesetRead), Letters(plainRead))
                << m.name << ", " << face << ": typeset \"" << typesetRead << "\", plain \"" << plainRead << "\"";
        }
    }
}

}  // namespace
}  // namespace engine::modules
