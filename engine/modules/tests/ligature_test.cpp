// Ligatures (fi, fl, ff, ffi, ffl, ft, fj drawn as one glyph) read as their letters
// in every Latin module, and the shared ligature set matches its manifest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_samples.h"
#include "modules/common/glyph_features.h"
#include "modules/common/ligatures.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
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

// An "f" and the letter after it that its union reads as a ligature of
// stay those letters in every language, even where a word check would make
// a known word of them read as another glyph ("five" read "Ave" in French,
// where "Ave" is a word and "five" none).
TEST(Ligatures, LigatureLettersStayApartForAWord) {
    const auto font = testkit::FindFont("OpenSans-Regular.ttf");
    ASSERT_FALSE(font.empty());
    testkit::RenderOptions typeset;
    typeset.pixelSize = 26;
    typeset.margin = 16;
    typeset.shaped = true;
    typeset.hinting = testkit::Hinting::kNone;
    const LineImage image(testkit::RenderText(font, "Call me after five or write to Box 17", typeset).grey);
    EXPECT_NE(ReadEnglish(image.record).find("five"), std::string::npos) << ReadEnglish(image.record);
    // French, German, Dutch, Swedish and Danish: to each some other reading
    // of the "fi" is, or is near, a word.
    for (const int16_t language : {2, 3, 4, 7, 10}) {
        std::vector<uint8_t> result(kLineResultBytes, 0);
        ASSERT_EQ(westeuro::WestEuropeanModule::RecognizeLine(result.data(), 7, language, image.record), 1);
        EXPECT_NE(Codes(result).find("five"), std::string::npos) << language << ": " << Codes(result);
    }
}

// A ligature of a design the module never saw, read as a digit or a capital
// inside a word of small letters, or as a small letter of the x-height that
// rises above the word's others, becomes its letters when they make the
// word a known one; numbers, words of capitals, words nothing makes known
// and a small letter with none to measure it by stay as read.
TEST(Ligatures, GlyphReadAsDigitCapitalOrTallSmallLetterInAWord) {
    // The "fi" of a typeset serif face, as a node bitmap (0 ink, its first
    // row the glyph's foot).
    const auto font = testkit::FindFont("LinLibertine_R.otf");
    ASSERT_FALSE(font.empty());
    testkit::RenderOptions typeset;
    typeset.pixelSize = 28;
    typeset.shaped = true;
    typeset.hinting = testkit::Hinting::kNone;
    const testkit::RenderedText fi = testkit::RenderText(font, "fi", typeset);
    ASSERT_EQ(fi.boxes.size(), 2u);
    ASSERT_EQ(fi.boxes[0].left, fi.boxes[1].left);  // one glyph
    // A true capital of the same face, for a word known as read.
    const testkit::RenderedText capital = testkit::RenderText(font, "G", typeset);
    ASSERT_EQ(capital.boxes.size(), 1u);
    // '#' the ligature glyph (or the capital), read as `read`; '<' and '>'
    // its halves, as a touching pass may leave them, read as `read` and 'T'.
    const struct {
        const char* word;
        char read;
        const char* known;
        const char* expected;
        bool knownWord = false;     // the word as read is known too
        bool capitalGlyph = false;  // '#' is the capital, not the ligature
    } cases[] = {
        {"#rst", '6', "first", "first"},
        {"de#ne", 'B', "define", "define"},
        {"de<>ne", 'I', "define", "define"},
        {"#rst", '6', "", "6rst"},
        {"#nd", '2', "find", "2nd"},
        {"#RST", '6', "fiRST", "6RST"},
        {"#r5t", '6', "fir5t", "6r5t"},
        {"#rst", 'n', "first", "first"},
        {"#les", 'm', "files", "files"},
        {"#les", 'm', "", "mles"},
        {"#ll", 'm', "fill", "mll"},
        // A known word: a tall small letter the set reads nearest a
        // ligature, or a figure or capital it reads clearly so ("Gelds" for
        // "fields"), is taken; a true capital stays.
        {"#les", 'm', "files", "files", true},
        {"#rst", '6', "first", "first", true},
        {"#elds", 'G', "fields", "fields", true},
        {"#elds", 'G', "fields", "Gelds", true, true},
    };
    for (const auto& c : cases) {
        const testkit::RenderedText& glyph = c.capitalGlyph ? capital : fi;
        const testkit::InkBox& box = glyph.boxes[0];
        LayoutTree tree;
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        CharNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
        CharNode* last = nullptr;
        int16_t x = 0;
        for (const char* p = c.word; *p; ++p) {
            const bool ligature = std::strchr("#<>", *p) != nullptr;
            // The ligature's columns this glyph holds.
            const int from = *p == '>' ? box.width() / 2 : 0, to = *p == '<' ? box.width() / 2 : box.width();
            const int16_t w = static_cast<int16_t>(ligature ? to - from : 10);
            const int16_t h = static_cast<int16_t>(ligature ? box.height() : 12);
            last = LayoutTree::InsertChar(&tree, line, last, nullptr,
                                          {x, static_cast<int16_t>(h - 1), static_cast<int16_t>(x + w - 1), 0}, 0);
            last->candidateCount = 1;
            last->classes[0] = static_cast<uint8_t>(*p == '>' ? 'T' : ligature ? c.read : *p);
            last->distances[0] = 1600;
            if (ligature) {
                line_support::NodeBitmap bits = line_support::NewNodeBitmap(static_cast<size_t>(w) * h, 255);
                for (int y = 0; y < h; ++y)
                    for (int i = 0; i < w; ++i)
                        if (glyph.bits.ink(box.left + from + i, box.bottom - y))
                            bits[static_cast<size_t>(y) * w + i] = 0;
                line_support::SetNodeBitmap(last, std::move(bits));
            }
            x = static_cast<int16_t>(x + w + (*p == '<' ? 0 : 2));  // the halves abut
        }
        const std::set<std::string> known = {c.known};
        ReadWordGlyphAsLigature(
            &tree, line->firstChild, static_cast<int>(std::strlen(c.word)),
            [&](const std::string& text) { return known.count(text) > 0; }, c.knownWord);
        std::string read;
        for (const CharNode* n = line->firstChild; n; n = n->next) read += static_cast<char>(n->classes[0]);
        EXPECT_EQ(read, c.expected) << c.word << " with " << c.read;
        LayoutTree::Destroy(&tree);
    }
}

}  // namespace
}  // namespace engine::modules
