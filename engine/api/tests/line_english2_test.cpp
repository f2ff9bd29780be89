// Rendered English lines and numbers read end to end through the second
// English module: engine codes 26 and 29 behind `ocrtool line`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "modules/english2/english2_classes.h"
#include "testkit/bmp_writer.h"
#include "testkit/edit_distance.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace {

struct LineSecondEnglish : ::testing::Test {
    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        // The words of the sentences, in both of the module's lists.
        wordlists::WordList8 list;
        for (const char* w : {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "Send", "letters", "to",
                              "London", "in", "May"})
            list.Add(w);
        dir.write("dict_eng.dat", list.EnglishBytes());
        engine::OcrSetResourcePath(dir.path().string().c_str());
    }
    void TearDown() override { engine::FreeRecogLanguages(); }

    // The first line `ocrtool line` prints; the tool must end with status 0.
    std::string OcrtoolFirstLine(const std::string& text, int16_t code) {
        testkit::RenderOptions options;
        options.pixelSize = 36;
        options.margin = 20;
        testkit::WriteBmp(dir.path() / "line.bmp", testkit::RenderText(font, text, options).grey);
        const std::filesystem::path out = dir.path() / "out.txt";
        const std::string command = std::string(OCRTOOL_PATH) + " line '" + (dir.path() / "line.bmp").string() +
                                    "' --lang " + std::to_string(code) + " --resources '" + dir.path().string() +
                                    "' > '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        return line;
    }

    std::filesystem::path font;
    testkit::TempDir dir;
};

TEST_F(LineSecondEnglish, EngineInstallsTheModuleForBothCodes) {
    const engine::LanguageModuleOps* ops = engine::InstalledLanguageModule(engine::LanguageFamily::SecondEnglish);
    ASSERT_NE(ops, nullptr);
    EXPECT_NE(ops->open, nullptr);
    EXPECT_NE(ops->close, nullptr);
    EXPECT_NE(ops->recognizeLine, nullptr);
}

// Code 26 reads English lines: letters, digits and spaces only, with at
// most one character in ten read wrongly.
TEST_F(LineSecondEnglish, Code26ReadsEnglishLines) {
    for (const char* text : {"the quick brown fox jumps over the lazy dog", "Send letters to London in May"}) {
        SCOPED_TRACE(text);
        const std::string read = OcrtoolFirstLine(text, 26);
        EXPECT_EQ(read.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "),
                  std::string::npos)
            << read;
        EXPECT_LE(10 * testkit::EditDistance(read, std::string(text)), std::string(text).size()) << read;
    }
}

// Code 29 reads numbers: digits, and the four numeric symbols as the
// letters A-D; no spaces.
TEST_F(LineSecondEnglish, Code29ReadsOnlyDigitsAndSymbolLetters) {
    // The text as numeric mode reports it.
    auto numeric = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c >= '0' && c <= '9') out.push_back(c);
            for (int k = 0; k < 4; ++k)
                if (std::string(1, c) == engine::english2::kNumericSymbols[k])
                    out.push_back(static_cast<char>('A' + k));
        }
        return out;
    };
    for (const char* text : {"2024 365 1789", "(555) 123-4567", "+48 0 99"}) {
        SCOPED_TRACE(text);
        const std::string read = OcrtoolFirstLine(text, 29);
        EXPECT_EQ(read.find_first_not_of("0123456789ABCD"), std::string::npos) << read;
        EXPECT_EQ(read, numeric(text));
    }
}

}  // namespace
