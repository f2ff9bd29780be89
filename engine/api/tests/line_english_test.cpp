// A rendered English line read end to end: binarised page, line finder,
// driver and the English module; and the same through `ocrtool line`.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/facade/qx_ocr_controller.h"
#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "base/jpeg_io.h"
#include "base/tests/tree_fixture.h"
#include "layout/text_lines.h"
#include "line_fixture.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace {

using engine::CharCandidate;
using linedriver_test::TestImage;

const char kSentence[] = "Quick brown foxes jump";

// A resource folder with the sentence's words in the English list.
void WriteWordList(testkit::TempDir& dir) {
    wordlists::WordList8 list;
    for (const char* word :
         {"quick", "brown", "foxes", "jump", "fox", "it", "call", "bob", "or", "ann", "hello", "world"})
        list.Add(word, 1);
    for (size_t n = 2; n <= 25; ++n) list.Add(std::string(n, 'q'), 8);
    dir.write("dict_eng.dat", list.EnglishBytes());
}

testkit::GreyImage Turned180(const testkit::GreyImage& grey) {
    testkit::GreyImage out = grey;
    std::reverse(out.pixels.begin(), out.pixels.end());
    return out;
}

struct LineEnglish : ::testing::Test {
    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        if (!HaveEnglishLineReading()) GTEST_SKIP() << "the English module reads no lines in this build";
        WriteWordList(dir);
        engine::OcrSetResourcePath(dir.path().string().c_str());
        testkit::RenderOptions options;
        options.pixelSize = 40;
        options.margin = 20;
        rendered = testkit::RenderText(font, kSentence, options);
    }
    void TearDown() override { engine::FreeRecogLanguages(); }

    // The first line `ocrtool line` prints for an image of the test folder;
    // the tool must end with status 0.
    std::string OcrtoolFirstLine(const char* file) {
        const std::filesystem::path out = dir.path() / "out.txt";
        const std::string command = std::string(OCRTOOL_PATH) + " line '" + (dir.path() / file).string() +
                                    "' --lang 5 --resources '" + dir.path().string() + "' > '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        return line;
    }

    std::filesystem::path font;
    testkit::TempDir dir;
    testkit::RenderedText rendered;
};

TEST_F(LineEnglish, RotationsGiveTextAndBoxes) {
    const std::u16string expected = u"Quick brown foxes jump";
    for (uint32_t rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(rotation);
        // Horizontal lines are read upright for rotations 0 and 1, upside down
        // for 2 and 3.
        const bool turned = rotation >= 2;
        TestImage image(turned ? Turned180(rendered.grey) : rendered.grey);
        const int width = rendered.grey.width, height = rendered.grey.height;

        int32_t count = 0;
        const int32_t size = engine::GetLine_Skew(&image.record, nullptr, 0, &count, nullptr, 512, 5);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> block(static_cast<size_t>(size), 0);
        std::vector<engine::LineBoxRecord> boxes(512);
        ASSERT_GE(engine::GetLine_Skew(&image.record, block.data(), 0, &count, boxes.data(), 512, 5), 0);
        auto* tree = reinterpret_cast<engine::LayoutTree*>(block.data());
        ASSERT_NE(engine::FindLineByIndex(tree, 0), nullptr);
        ASSERT_EQ(engine::FindLineByIndex(tree, 1), nullptr);

        const std::string before = testtree::Dump(*tree);
        const int32_t live = tree->live;

        const uint32_t mask = 0x1005 | rotation << 14;
        CharCandidate records[128];
        ASSERT_EQ(engine::RecogLineResult(tree, 0, mask, records, 128, image.record), 0);
        uint16_t text[128];
        ASSERT_EQ(engine::RecogLineText(tree, 0, mask, text, 128, image.record), 0);
        EXPECT_EQ(linedriver_test::Text(text), expected);

        // One record per letter and space, in reading order, each box the
        // letter's ink box (spaces aside) in the image as it was read.
        std::u16string fromRecords;
        size_t ink = 0;
        for (const CharCandidate* r = records; r->left != -1; ++r) {
            fromRecords.push_back(static_cast<char16_t>(r->codes[0]));
            if (r->codes[0] == ' ') continue;
            while (ink < rendered.boxes.size() && rendered.boxes[ink].empty()) ++ink;
            ASSERT_LT(ink, rendered.boxes.size());
            testkit::InkBox b = rendered.boxes[ink++];
            if (turned) {
                b = {b.ch, width - 1 - b.right, height - 1 - b.bottom, width - 1 - b.left, height - 1 - b.top};
            }
            EXPECT_LE(r->top, r->bottom);
            EXPECT_NEAR(r->left, b.left, 1) << static_cast<char>(r->codes[0]);
            EXPECT_NEAR(r->right, b.right, 1) << static_cast<char>(r->codes[0]);
            EXPECT_NEAR(r->top, b.top, 1) << static_cast<char>(r->codes[0]);
            EXPECT_NEAR(r->bottom, b.bottom, 1) << static_cast<char>(r->codes[0]);
        }
        EXPECT_EQ(fromRecords, expected);

        EXPECT_EQ(testtree::Dump(*tree), before) << "the page tree is left as it was";
        EXPECT_EQ(tree->live, live);
    }
}

TEST_F(LineEnglish, OcrtoolReadsBmpAndJpeg) {
    testkit::WriteBmp(dir.path() / "line.bmp", rendered.grey);
    std::vector<uint8_t> grey = testkit::PackedDib(rendered.grey, 8);
    engine::BITMAPPTR record;
    record = engine::BitmapRecordInBlock(grey.data(), engine::BitmapColours(8));
    ASSERT_EQ(engine::JpegWriteFile(&record, (dir.path() / "line.jpg").string().c_str()), 1);

    for (const char* file : {"line.bmp", "line.jpg"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(OcrtoolFirstLine(file), kSentence);
    }
}

// What `ocrtool line` and `ocrtool page` print is the text alone: the engine's
// timing banner stays off both streams unless SKL_ENGINE_TRACE asks for it,
// and then it goes to standard error.
TEST_F(LineEnglish, OcrtoolPrintsOnlyTheTextOnStandardOutput) {
    testkit::WriteBmp(dir.path() / "line.bmp", rendered.grey);
    const auto slurp = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string banner = "[DaAnalysis_Conn] Execution time";
    for (const char* command : {"line", "page"}) {
        for (const bool trace : {false, true}) {
            SCOPED_TRACE(testing::Message() << command << (trace ? " with the trace" : ""));
            const std::filesystem::path out = dir.path() / "out.txt", err = dir.path() / "err.txt";
            const std::string run = std::string(trace ? "SKL_ENGINE_TRACE=1 " : "SKL_ENGINE_TRACE= ") + OCRTOOL_PATH +
                                    " " + command + " '" + (dir.path() / "line.bmp").string() +
                                    "' --lang 5 --resources '" + dir.path().string() + "' > '" + out.string() +
                                    "' 2> '" + err.string() + "'";
            EXPECT_EQ(std::system(run.c_str()), 0);
            EXPECT_EQ(slurp(out), std::string(kSentence) + "\n");
            const std::string said = slurp(err);
            if (!trace) {
                EXPECT_EQ(said, "");
            } else if (std::string(command) == "page") {
                // The line call analyses no page layout; the page call does.
                EXPECT_NE(said.find(banner), std::string::npos) << said;
            }
        }
    }
}

// The picture as the application hands it to the facade: rows of red,
// green, blue and alpha, bottom row first.
std::vector<uint8_t> RgbaRows(const testkit::GreyImage& grey) {
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(grey.width) * grey.height * 4);
    for (int y = grey.height - 1; y >= 0; --y) {
        for (int x = 0; x < grey.width; ++x)
            rgba.insert(rgba.end(), {grey.at(x, y), grey.at(x, y), grey.at(x, y), 255});
    }
    return rgba;
}

// Small text is read doubled, and a line cut out with a one-pixel border
// reads as with a wide one; `ocrtool line` and the facade's line call make
// the same engine call, so the application reads them as the tool does.
TEST_F(LineEnglish, SmallTextAndTightCropsReadByOcrtoolAndTheFacade) {
    struct Case {
        int pixelSize, margin;
    };
    engine::QXOCRController facade(dir.path().string());
    for (const Case& c : {Case{14, 14}, Case{16, 16}, Case{16, 1}, Case{20, 20}, Case{20, 1}, Case{40, 1}}) {
        SCOPED_TRACE(testing::Message() << c.pixelSize << " px, border " << c.margin);
        testkit::RenderOptions options;
        options.pixelSize = c.pixelSize;
        options.margin = c.margin;
        const testkit::GreyImage grey = testkit::RenderText(font, kSentence, options).grey;
        testkit::WriteBmp(dir.path() / "small.bmp", grey);
        EXPECT_EQ(OcrtoolFirstLine("small.bmp"), kSentence);

        const std::vector<uint8_t> rgba = RgbaRows(grey);
        const engine::RgbaImage image{rgba.data(), rgba.size(), grey.width, grey.height};
        const auto phrases = facade.recogPhraseWithImage_modeMask_enableInterpolation(image, 0x1005, 0);
        ASSERT_TRUE(phrases.has_value());
        ASSERT_EQ(phrases->size(), 1u);
        EXPECT_EQ(phrases->front().text, u"Quick brown foxes jump");
    }
}

// The thin upright strokes of "ll" in a light face stand more than ten times
// as tall as they are wide once the picture is doubled; they stay on their
// line, and the line is not cut in two at their gap.
TEST_F(LineEnglish, ThinUprightLettersKeepTheirLineWhole) {
    const std::filesystem::path path = testkit::FindFont("OpenSans-Regular.ttf");
    ASSERT_FALSE(path.empty()) << "OpenSans-Regular.ttf missing: run scripts/install-deps";
    engine::QXOCRController facade(dir.path().string());
    for (const int size : {22, 26}) {
        SCOPED_TRACE(size);
        testkit::RenderOptions options;
        options.pixelSize = size;
        options.margin = size;
        const testkit::GreyImage grey =
            testkit::RenderText(path, "Call me after five or write to Box 17", options).grey;
        const std::vector<uint8_t> rgba = RgbaRows(grey);
        const engine::RgbaImage image{rgba.data(), rgba.size(), grey.width, grey.height};
        const auto phrases = facade.recogPhraseWithImage_modeMask_enableInterpolation(image, 0x1005, 0);
        ASSERT_TRUE(phrases.has_value());
        ASSERT_EQ(phrases->size(), 1u);
        EXPECT_EQ(phrases->front().text.substr(0, 5), u"Call ");
    }
}

// Apostrophe, colon, comma, full stop, brackets, a number and capitals, in
// the faces the classifier never saw, read exactly.
TEST_F(LineEnglish, OcrtoolReadsMarksAndDigitsInUnseenFaces) {
    const char* const faces[] = {
        "Carlito-Regular.ttf", "OpenSans-Regular.ttf", "Lato-Regular.ttf",        "NotoSans-Regular.ttf",
        "Caladea-Regular.ttf", "LinLibertine_R.otf",   "GentiumPlus-Regular.ttf",
    };
    const char* const lines[] = {"It's 10:45, call Bob (or Ann).", "hello world"};
    testkit::RenderOptions options;
    options.pixelSize = 32;
    options.margin = 32;
    for (const char* face : faces) {
        const std::filesystem::path path = testkit::FindFont(face);
        ASSERT_FALSE(path.empty()) << face << " missing: run scripts/install-deps";
        for (const char* text : lines) {
            SCOPED_TRACE(testing::Message() << face << ": " << text);
            testkit::WriteBmp(dir.path() / "face.bmp", testkit::RenderText(path, text, options).grey);
            EXPECT_EQ(OcrtoolFirstLine("face.bmp"), text);
        }
    }
}

// A hyphen of large type is a dash, not a tilde: its doubled corners stick
// out above and below the bar like the ends of a wave.
TEST_F(LineEnglish, HyphensOfLargeTypeAreDashes) {
    const struct {
        const char* face;
        int pixelSize;
        const char* text;
    } cases[] = {
        {"Caladea-Regular.ttf", 40, "Order number: 5591-AX-207"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.pixelSize << " px: " << c.text);
        const std::filesystem::path path = testkit::FindFont(c.face);
        ASSERT_FALSE(path.empty()) << c.face << " missing: run scripts/install-deps";
        testkit::RenderOptions options;
        options.pixelSize = c.pixelSize;
        options.margin = c.pixelSize;
        testkit::WriteBmp(dir.path() / "dash.bmp", testkit::RenderText(path, c.text, options).grey);
        EXPECT_EQ(OcrtoolFirstLine("dash.bmp"), c.text);
    }
}

// Hinted screen text at 11-16 px read through the facade's line call.
struct ScreenCase {
    const char* face;
    int pixelSize;
    const char* text;
    bool typeset = false;  // unhinted at exact positions, as typeset text is
    bool plain = false;    // neither shaped nor hinted by hand, as a clean line
};

std::u16string ReadScreenLine(engine::QXOCRController& facade, const ScreenCase& c) {
    const std::filesystem::path path = testkit::FindFont(c.face);
    EXPECT_FALSE(path.empty()) << c.face << " missing: run scripts/install-deps";
    if (path.empty()) return {};
    testkit::RenderOptions options;
    options.pixelSize = c.pixelSize;
    options.margin = c.pixelSize;
    if (!c.plain) {
        options.shaped = true;
        options.hinting = c.typeset ? testkit::Hinting::kNone : testkit::Hinting::kFull;
    }
    const testkit::GreyImage grey = testkit::RenderText(path, c.text, options).grey;
    const std::vector<uint8_t> rgba = RgbaRows(grey);
    const engine::RgbaImage image{rgba.data(), rgba.size(), grey.width, grey.height};
    const auto phrases = facade.recogPhraseWithImage_modeMask_enableInterpolation(image, 0x1005, 0);
    EXPECT_TRUE(phrases.has_value());
    if (!phrases.has_value()) return {};
    EXPECT_EQ(phrases->size(), 1u);
    return phrases->empty() ? std::u16string{} : phrases->front().text;
}

// A screen line and a part its reading must hold.
struct ScreenPartCase {
    ScreenCase line;
    const char* part;
};

void ExpectScreenReadingsHold(engine::QXOCRController& facade, std::initializer_list<ScreenPartCase> cases) {
    for (const ScreenPartCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line.face << " " << c.line.pixelSize << " px: " << c.line.text);
        const std::u16string read = ReadScreenLine(facade, c.line);
        const std::string text(read.begin(), read.end());
        EXPECT_NE(text.find(c.part), std::string::npos) << text;
    }
}

// Hinted screen text at 11-13 px: a colon between letters, a one-digit
// number between words, and a stop before a number or a capital end their
// words though hinting leaves their gaps barely wider than the letter gaps.
// Only the words are counted: the test's word list is too short to settle
// every letter.
TEST_F(LineEnglish, SmallScreenTextKeepsWordsBesideMarksAndLoneDigits) {
    const ScreenCase cases[] = {
        {"Caladea-Regular.ttf", 11, "Breakfast is served from 7 until 10."},
        {"Carlito-Regular.ttf", 11, "Delivery expected between 9 a.m. and 1 p.m."},
        {"Lato-Regular.ttf", 12, "The train to Boston leaves from platform 9 at 7:15."},
        {"Lato-Regular.ttf", 13, "Present: J. Harris (chair), L. Wong, P. O'Neill"},
        {"Lato-Regular.ttf", 13, "Closing date: 31/10/2025. Apply online."},
        {"NotoSans-Regular.ttf", 12, "Call us on Monday, 12 May."},
        {"GentiumPlus-Regular.ttf", 11, "Total time: 45 minutes."},
    };
    engine::QXOCRController facade(dir.path().string());
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.pixelSize << " px: " << c.text);
        const std::u16string read = ReadScreenLine(facade, c);
        EXPECT_EQ(std::count(read.begin(), read.end(), u' '), std::count(c.text, c.text + std::strlen(c.text), ' '))
            << std::string(read.begin(), read.end());
    }
}

// A hinted full stop of one or two pixels at the line's end is read as a
// full stop, not taken into the glyph before it: under the arm of an "r";
// meeting the tip of a "4"'s bar at one corner, or the foot of an "h" or "t"
// at its side (one component after binarising); touching the last leg of an
// "n" whose legs are two components until the merges join them; a pixel
// from a "t", where the union reads as the "t" alone.
TEST_F(LineEnglish, SmallScreenTextKeepsAFullStopUnderAnArm) {
    const ScreenCase cases[] = {
        {"Lato-Regular.ttf", 11, "Please call the manager."},
        {"NotoSans-Regular.ttf", 12, "Meet me at the corner."},
        {"Carlito-Regular.ttf", 14, "Please call the manager."},
        {"LinLibertine_R.otf", 14, "Please call the manager."},
        {"NotoSans-Regular.ttf", 13, "The office closes on June 14."},
        {"JunicodeTwoBeta-SemiCondensed.otf", 16, "Membership costs $45 per year or $4 per month."},
        {"SwitzeraADF-Light.otf", 15, "Add two cups of flour and a pinch of salt."},
        {"TribunADFStd-Medium.otf", 13, "He opened the window and let the cold air in."},
        {"LinBiolinum_R.otf", 15, "The band played until well after midnight."},
    };
    engine::QXOCRController facade(dir.path().string());
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.pixelSize << " px: " << c.text);
        const std::u16string read = ReadScreenLine(facade, c);
        EXPECT_EQ(read.empty() ? u'?' : read.back(), u'.') << std::string(read.begin(), read.end());
    }
}

// A full stop or comma between two digits of hinted small text stays inside
// its number, whether the stop's side bearings widen its gap past the
// character limit or two touching digits after it are first read as one
// capital ("8,M49"); the foot of a "1" that reaches right along the
// baseline is no full stop after it.
TEST_F(LineEnglish, SmallScreenTextKeepsNumbersWhole) {
    engine::QXOCRController facade(dir.path().string());
    ExpectScreenReadingsHold(facade, {
        {{"SwitzeraADF-Light.otf", 13, "Our team won the match 3-1 on Saturday."}, "3-1 on"},
        {{"Lato-Regular.ttf", 11, "The hall seats 8,849 people."}, "8,849"},
        {{"GentiumPlus-Regular.ttf", 15, "A population of 3,847,204 was counted."}, "3,847,204"},
        {{"Carlito-Regular.ttf", 13, "Pi is about 3.1416 to four places."}, "3.1416"},
        {{"LinLibertine_R.otf", 16, "The parcel weighs 6.84 kilograms."}, "6.84"},
    });
}

// Hinting sets the serif foot of an "n" or "m" of small serif text as far
// from a round letter after it as a word gap, in box columns, and an "n"
// may first be read as a narrow letter and a short stroke ("r1"): the word
// stays whole, its letters' ink lying far closer than the line's word gaps.
TEST_F(LineEnglish, SmallScreenTextKeepsWordsWholeAfterAStem) {
    engine::QXOCRController facade(dir.path().string());
    const ScreenCase line{"RomandeADFNo2Std-Regular.otf", 13, "He opened the window and let the cold air in."};
    const std::u16string read = ReadScreenLine(facade, line);
    const std::string text(read.begin(), read.end());
    EXPECT_NE(text.find("opened"), std::string::npos) << text;
}

// The arm of an "f" or "y" of small hinted text reaches out over the
// word gap, which hinting can shrink to the line's widest letter gaps
// ("anyquestions", "ifyou" at 11 px); the ink beneath the arm lies as far
// from the next word as the line's word gaps. Inside a word such letters
// sit close to the next and stay with it. Only the spaces are counted: the
// test's word list is too short to settle every letter.
TEST_F(LineEnglish, SmallScreenTextEndsWordsAfterAnArm) {
    engine::QXOCRController facade(dir.path().string());
    ExpectScreenReadingsHold(facade, {
        {{"PTS55F.ttf", 11, "Let me know if you have any questions."}, "any questions"},
        {{"PTS55F.ttf", 11, "Let me know if you have any questions."}, "if y"},
        {{"PTS55F.ttf", 11, "The ferry carries forty cyclists every day."}, "carries forty "},
    });
}

// Hinting at 11-14 px can leave the word gap after a percent sign or a
// comma no wider than the line's letter gaps; the mark hugs what it ends,
// and the gap after it is the word gap. A comma first read as an
// apostrophe counts as a comma by its ink.
TEST_F(LineEnglish, SmallScreenTextEndsWordsAfterAPercentSignOrAComma) {
    engine::QXOCRController facade(dir.path().string());
    ExpectScreenReadingsHold(facade, {
        {{"TribunADFStd-Medium.otf", 11, "Made in Portugal from 100% recycled paper."}, "100% r"},
        {{"LinBiolinum_R.otf", 11, "About 71% of the surface is covered by water."}, "71% of"},
        {{"ClearSans-Light.ttf", 11, "Springfield, IL 62704"}, "Springfield, I"},
        {{"RomandeADFNo2Std-Regular.otf", 14, "It's been raining all week, hasn't it?"}, "week, hasn't"},
    });
}

// A small word that tight small text runs together with a number ("of40")
// parts from it.
TEST_F(LineEnglish, SmallScreenTextPartsWordsFromNumbers) {
    engine::QXOCRController facade(dir.path().string());
    ExpectScreenReadingsHold(facade, {
        {{"Lato-Regular.ttf", 13, "The chief of police said half of 40 officers are off duty."}, "half of 40 officers"},
        {{"Carlito-Regular.ttf", 11, "A list of 12 files is kept safe in the office of records."}, "list of 12 files"},
    });
}

// Typeset small text in a face that joins "ti" into one glyph the
// classifier never learnt, read as a digit or a mark inside its word ("un61",
// "ques&ons"), and a capital "O" beside figures read as a zero ("0ctober"):
// the words come back whole.
TEST_F(LineEnglish, TypesetJoinedLettersAndCapitalsBesideFiguresReadAsLetters) {
    wordlists::WordList8 list;
    for (const char* word : {"the", "children", "played", "in", "garden", "until", "it", "got", "dark", "visit", "for",
                             "answers", "to", "common", "questions", "thank", "you", "your", "letter", "of", "October",
                             "please", "keep", "ticket", "end", "journey"})
        list.Add(word, 1);
    dir.write("dict_eng.dat", list.EnglishBytes());
    engine::QXOCRController facade(dir.path().string());
    ExpectScreenReadingsHold(facade, {
        {{"Lato-Regular.ttf", 12, "The children played in the garden until it got dark.", true}, "until"},
        {{"Lato-Regular.ttf", 20, "Visit www.example.com/help for answers to common questions.", true}, "questions"},
        {{"Caladea-Regular.ttf", 20, "Thank you for your letter of 12 October.", true}, "October"},
        // Letters of a proportional face that by chance stand one advance
        // apart across a word gap are no word of one pitch.
        {{"LinLibertine_R.otf", 24, "Please keep your ticket until the end of your journey.", false, true},
         "your journey"},
    });
}

// A small hinted "e" whose bar is one faint grey row loses it to the cut and
// reads "c" all through a line, in words the word check cannot mend one by
// one ("mccting", run together with "hasbccn"). The line's "e" the list did
// mend ("The") show the shape is an "e"; a "c" beside such "e" keeps its
// reading.
TEST_F(LineEnglish, SmallScreenTextReadsAFaintBarredEAsTheLinesE) {
    wordlists::WordList8 list;
    for (const char* word : {"the", "meeting", "has", "been", "moved", "to", "clock", "in", "office", "is", "each",
                             "cat", "sleeps", "on", "deck"})
        list.Add(word, 1);
    dir.write("dict_eng.dat", list.EnglishBytes());
    engine::QXOCRController facade(dir.path().string());
    ExpectScreenReadingsHold(facade, {
        {{"JunicodeTwoBeta-SemiCondensed.otf", 14, "The meeting has been moved to Thursday at 3:30 p.m."},
         "meeting has been moved"},
        {{"JunicodeTwoBeta-SemiCondensed.otf", 14, "The clock in the office is correct."}, "clock"},
        {{"JunicodeTwoBeta-SemiCondensed.otf", 14, "Each cat sleeps on the deck."}, "deck"},
    });
}

}  // namespace
