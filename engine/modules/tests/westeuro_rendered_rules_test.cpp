// The West European line rules on rendered lines: marks, dots and accents,
// rule lines, the o-umlaut and the 1 against 7, read through RecognizeLine in
// faces the classifier was not trained on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/tests/packed_line_image.h"
#include "modules/westeuro/westeuro_module.h"
#include "testkit/packed_dib.h"
#include "testkit/text_render.h"

namespace engine::westeuro {
namespace {

// Language indexes (engine code - 4).
constexpr int16_t kFrench = 2, kGerman = 3, kDutch = 4, kItalian = 5, kSpanish = 6, kSwedish = 7, kPortuguese = 8,
                  kNorwegian = 9;

const char* const kFaces[] = {"NotoSans-Regular.ttf", "Carlito-Regular.ttf", "Caladea-Regular.ttf"};

using module_tests::LineImage;

// A horizontal line `thickness` rows thick across the whole image, `gap`
// rows below the lowest ink (gap < 0: above the highest ink).
void DrawRule(testkit::RenderedText& r, int gap, int thickness) {
    int top = r.grey.height, bottom = -1;
    for (const testkit::InkBox& b : r.boxes) {
        if (b.empty()) continue;
        top = std::min(top, b.top);
        bottom = std::max(bottom, b.bottom);
    }
    const int first = gap >= 0 ? bottom + gap + 1 : top + gap - thickness;
    for (int y = first; y < first + thickness; ++y)
        for (int x = 0; x < r.grey.width; ++x) r.grey.pixels[static_cast<size_t>(y) * r.grey.width + x] = 0;
}

// The Latin-1 text RecognizeLine reads from `latin1` rendered in `face`.
std::string ReadLine(const char* face, const std::string& latin1, int px, int16_t languageIndex, int ruleGap = 0,
                     int ruleThickness = 0) {
    const auto font = testkit::FindFont(face);
    if (font.empty()) return "<font missing>";
    testkit::RenderOptions options;
    options.pixelSize = px;
    options.margin = 12;
    testkit::RenderedText r = testkit::RenderText(font, testkit::Latin1ToUtf8(latin1), options);
    if (ruleThickness > 0) DrawRule(r, ruleGap, ruleThickness);
    LineImage image(r.grey);
    std::vector<uint8_t> result(modules::kLineResultBytes, 0);
    if (WestEuropeanModule::RecognizeLine(result.data(), 7, languageIndex, image.record) != 1) return "<failed>";
    const int count = static_cast<int16_t>(result[0] | result[1] << 8);
    std::string read;
    for (int i = 0; i < count; ++i) read += static_cast<char>(result[2 + 10 * i]);
    return read;
}

// Where a line is read (bit 3 x face + size): the faces of kFaces at
// kSizes.
constexpr int kSizes[] = {24, 32, 40};
constexpr unsigned Cell(int face, int size) {
    return 1u << (3 * face + size);
}
constexpr unsigned kNoto = Cell(0, 0) | Cell(0, 1) | Cell(0, 2);
constexpr unsigned kCarlito = Cell(1, 0) | Cell(1, 1) | Cell(1, 2);
constexpr unsigned kCaladea = Cell(2, 0) | Cell(2, 1) | Cell(2, 2);
constexpr unsigned kEverywhere = kNoto | kCarlito | kCaladea;

// The marks and spaces of a text in order: every byte but ASCII letters,
// digits and Latin-1 letters.
std::string Marks(const std::string& latin1) {
    std::string out;
    for (unsigned char c : latin1)
        if (!std::isalnum(c) && c < 0xC0) out += static_cast<char>(c);
    return out;
}

// Each case is read exactly where `exactIn` says and keeps its marks and
// spaces where `marksIn` says. Not yet elsewhere:
// - a narrow "J" (Noto Sans at 40 px, Carlito at 24 px) is read "j": narrow
//   glyphs are compared with the narrow classes, and "J" is added to them
//   only for calls without a language bit;
// - Caladea's one-row hyphen is read as an underscore: its distance to "-" is
//   more than twice its distance to "_", too far for the position fit;
// - "www" touching in one piece is read as one "M" (Carlito at 24 px) or cut
//   into three "W" (Noto Sans at 32 px, Caladea: the case rules keep a run of
//   capitals); Carlito's 32 px "l" takes the capital I;
// - accents standing a quarter of the glyph height above their letter (the
//   acute, grave and circumflex in Carlito, the tilde in Carlito and
//   Caladea) stay apart and are read as marks; a ring or two dots at the
//   top of a small line (24 px) are dropped as specks;
// - the two dots of the o read as a double quote (Caladea at 32 px) or as one
//   full stop after one dot went as a speck (Noto Sans at 24 px) are not
//   among the readings the o-umlaut rule joins (apostrophes or full stops).
// Not read yet, so not in the table: "\xD6l" reads "\xD6I" in every face (a
// stroke after a capital takes the capital I); a narrow space beside a 1
// between two digit runs ("7117 1771") is dropped; a word space before a j
// whose tail reaches under the letter before ("in ja") is lost.
struct Case {
    const char* name;
    const char* text;  // Latin-1
    int16_t language;
    unsigned exactIn, marksIn;
    int ruleGap = 0, ruleThickness = 0;
};

const Case kCases[] = {
    // A full stop stays a full stop and a comma a comma; a hyphen stays a
    // hyphen in a word; an address keeps its full stops and at-sign.
    {"sentence marks", "Ja, ich komme.", kGerman, kEverywhere & ~Cell(0, 2) & ~Cell(1, 0), kEverywhere},
    {"hyphenated word", "Nord-Ostsee", kGerman, kNoto | kCarlito, kNoto | kCarlito | Cell(2, 2)},
    {"web address", "www.beispiel.de", kGerman, Cell(0, 0) | Cell(0, 2) | Cell(1, 2), kEverywhere},
    {"mail address", "name@beispiel.de", kGerman, kEverywhere & ~Cell(1, 1), kEverywhere},
    // A rule line under or over the text, apart from it, is removed.
    {"rule line under, 1 px", "Ja, ich komme.", kGerman, kEverywhere & ~Cell(0, 2) & ~Cell(1, 0), kEverywhere, 3, 1},
    {"rule line under, 2 px", "Ja, ich komme.", kGerman, kEverywhere & ~Cell(0, 2) & ~Cell(1, 0), kEverywhere, 4, 2},
    {"rule line over, 2 px", "Ja, ich komme.", kGerman, kEverywhere & ~Cell(0, 2) & ~Cell(1, 0), kEverywhere, -4, 2},
    // Dots and accents.
    {"i and j dots", "jetzt bin ich hier", kGerman, kEverywhere, kEverywhere},
    {"French accents", "caf\xE9 tr\xE8s f\xEAte \xE0 gar\xE7on", kFrench, kNoto, kNoto},
    {"Spanish tilde", "a\xF1o ni\xF1o", kSpanish, kNoto | Cell(1, 2), kNoto | Cell(1, 2)},
    {"Swedish ring", "p\xE5 \xE5r", kSwedish, Cell(0, 2) | kCarlito | Cell(2, 1) | Cell(2, 2),
     Cell(0, 2) | kCarlito | Cell(2, 1) | Cell(2, 2)},
    {"Norwegian stroke",
     "\xF8l br\xF8"
     "d",
     kNorwegian, kEverywhere & ~Cell(1, 1), kEverywhere},
    // The o-umlaut.
    {"small o-umlaut", "sch\xF6n", kGerman, kEverywhere & ~Cell(0, 0) & ~Cell(2, 1),
     kEverywhere & ~Cell(0, 0) & ~Cell(2, 1)},
    {"capital O-umlaut",
     "\xD6"
     "fen",
     kGerman, kEverywhere & ~Cell(0, 0), kEverywhere & ~Cell(0, 0)},
    // 1 and 7 in runs of digits.
    {"1 and 7", "1717", kGerman, kEverywhere, kEverywhere},
    {"7 and 1", "71", kGerman, kEverywhere, kEverywhere},
};

TEST(WestEuroRenderedRules, LinesReadInFacesTheClassifierWasNotTrainedOn) {
    for (int f = 0; f < static_cast<int>(std::size(kFaces)); ++f) {
        for (int s = 0; s < static_cast<int>(std::size(kSizes)); ++s) {
            for (const Case& c : kCases) {
                SCOPED_TRACE(std::string(kFaces[f]) + " " + std::to_string(kSizes[s]) + " px, " + c.name + ": \"" +
                             testkit::Latin1ToUtf8(c.text) + "\"");
                const std::string read = ReadLine(kFaces[f], c.text, kSizes[s], c.language, c.ruleGap, c.ruleThickness);
                ASSERT_NE(read, "<font missing>") << "fonts missing: run scripts/install-deps";
                if (c.exactIn & Cell(f, s)) {
                    EXPECT_EQ(testkit::Latin1ToUtf8(read), testkit::Latin1ToUtf8(c.text));
                }
                if (c.marksIn & Cell(f, s)) {
                    EXPECT_EQ(Marks(read), Marks(c.text)) << testkit::Latin1ToUtf8(read);
                }
            }
        }
    }
}

// Letters of words the classifier or a cut took for figures and marks: the
// "l" of "Il" whose flag reads "1" (and turned the I beside it into a 1), a
// lone round O read as a zero, a "D" cut into "I)". A real zero among words
// keeps its reading. Only the word in question is compared.
TEST(WestEuroRenderedRules, LettersOfWordsNotTakenForFigures) {
    struct Row {
        const char* text;  // Latin-1, in Caladea
        int16_t language;
        int px;
        int word;  // the word compared, from 0
    } rows[] = {
        {"Il treno parte alle otto.", kItalian, 28, 0},
        {"O museu abre cedo.", kPortuguese, 32, 0},
        {"Fazia 0 graus ontem.", kPortuguese, 32, 1},
        {"De zaak enkel uittesten, maar geen enkele effectieve wijziging", kDutch, 36, 0},
    };
    const auto wordOf = [](const std::string& line, int n) {
        size_t start = 0;
        for (int i = 0; i < n && start != std::string::npos; ++i) {
            start = line.find(' ', start);
            if (start != std::string::npos) ++start;
        }
        return start == std::string::npos ? std::string() : line.substr(start, line.find(' ', start) - start);
    };
    for (const Row& r : rows) {
        const std::string read = ReadLine("Caladea-Regular.ttf", r.text, r.px, r.language);
        ASSERT_NE(read, "<font missing>") << "fonts missing: run scripts/install-deps";
        EXPECT_EQ(wordOf(read, r.word), wordOf(r.text, r.word)) << testkit::Latin1ToUtf8(read) << ", " << r.px << " px";
    }
}

}  // namespace
}  // namespace engine::westeuro
