// West European reading checked on many rendered lines: built optimised,
// outside the sanitizer build, as each check renders and reads dozens of
// lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/tests/packed_line_image.h"
#include "modules/westeuro/westeuro_module.h"
#include "testkit/text_render.h"

namespace engine::westeuro {
namespace {

using module_tests::LineImage;

// The accented letters of a Latin-1 text, in order.
std::string AccentedLetters(const std::string& latin1) {
    std::string out;
    for (unsigned char c : latin1)
        if (c >= 0xC0) out += static_cast<char>(c);
    return out;
}

// Letters of one base with different accents, all used by the line's
// language: the mark over the letter decides between them, so each keeps
// its own accent (è and é, ä and å, ò and ó, ì and í). Read without word
// lists, in evaluation faces, plain and shaped.
// Most misses are accents dropped or read as marks of their own at 28 px,
// where the line is read without the engine's preparation; 99 of the 144
// lines kept their accents before the mark over the letter was read.
constexpr int kAccentLinesRight = 107;

TEST(WestEuroRenderedRules, AccentsTheImageShowsAreToldApart) {
    // Language indexes (engine code - 4).
    constexpr int16_t kFrench = 2, kItalian = 5, kSpanish = 6, kSwedish = 7, kFinnish = 11;
    const char* const faces[] = {"NotoSans-Regular.ttf", "Carlito-Regular.ttf", "Caladea-Regular.ttf",
                                 "OpenSans-Regular.ttf", "LinLibertine_R.otf",  "GentiumPlus-Regular.ttf"};
    struct AccentCase {
        const char* text;  // Latin-1
        int16_t language;
    };
    const AccentCase cases[] = {
        {"Mon fr\xE8re pr\xE9"
         "f\xE8re le caf\xE9 tr\xE8s fort.",
         kFrench},
        {"Les \xE9l\xE8ves \xE9tudient la g\xE9ographie.", kFrench},
        {"H\xF6sten \xE4r min favorit\xE5rstid.", kSwedish},
        {"Kaikki m\xE4\xE4r\xE4\xE4 k\xE4yd\xE4\xE4n l\xE4pi.", kFinnish},
        {"Cos\xEC \xE8 finita, per\xF2 \xE8 vero.", kItalian},
        {"La biblioteca est\xE1 cerrada.", kSpanish},
    };
    int lines = 0, right = 0;
    for (const char* face : faces) {
        for (int px : {28, 36}) {
            for (bool shaped : {false, true}) {
                for (const AccentCase& c : cases) {
                    const auto font = testkit::FindFont(face);
                    ASSERT_FALSE(font.empty()) << face << " missing: run scripts/install-deps";
                    testkit::RenderOptions options;
                    options.pixelSize = px;
                    options.margin = 12;
                    options.shaped = shaped;
                    testkit::RenderedText r = testkit::RenderText(font, testkit::Latin1ToUtf8(c.text), options);
                    LineImage image(r.grey);
                    std::vector<uint8_t> result(modules::kLineResultBytes, 0);
                    ASSERT_EQ(WestEuropeanModule::RecognizeLine(result.data(), 7, c.language, image.record), 1);
                    const int count = static_cast<int16_t>(result[0] | result[1] << 8);
                    std::string read;
                    for (int i = 0; i < count; ++i) read += static_cast<char>(result[2 + 10 * i]);
                    ++lines;
                    if (AccentedLetters(read) == AccentedLetters(c.text)) {
                        ++right;
                    } else {
                        std::printf("  %s %d px%s: \"%s\"\n", face, px, shaped ? " shaped" : "",
                                    testkit::Latin1ToUtf8(read).c_str());
                    }
                }
            }
        }
    }
    std::printf("accented letters right in %d of %d lines\n", right, lines);
    EXPECT_GE(right, kAccentLinesRight);
}

}  // namespace
}  // namespace engine::westeuro
