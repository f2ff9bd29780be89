// Rendered West European lines read end to end: the line driver with the
// West European module behind language codes 6-15, and `ocrtool line`.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "layout/text_lines.h"
#include "line_fixture.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace {

using linedriver_test::TestImage;

// A resource folder with the word list (and root-word list) of every
// language the cases read: the words of its sentence.
void WriteWordLists(testkit::TempDir& dir, int16_t code, const std::string& utf8Sentence) {
    wordlists::WordList8 list(wordlists::LongestWordOfCode(code));
    std::vector<std::u16string> words;
    std::u16string current;
    for (char16_t u : wordlists::FromUtf8(utf8Sentence)) {
        const bool letter = u >= 0xC0 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (letter) {
            current.push_back(u);
        } else if (!current.empty()) {
            words.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(current);
    for (const std::u16string& w : words) {
        std::string e;
        if (wordlists::EncodeWord8(w, code, &e)) list.Add(e);
    }
    const char* names[16] = {};
    names[6] = "dict_fr.dat", names[7] = "dict_ger.dat", names[8] = "dict_dut.dat", names[9] = "dict_it.dat";
    names[10] = "dict_sp.dat", names[12] = "dict_pt.dat";
    names[11] = "dict_swe.dat", names[14] = "dict_dk.dat", names[15] = "dict_fi.dat";
    dir.write(names[code], list.PlainBytes());
    if (code == 7) dir.write("rootword_ger.dat", list.PlainBytes());
    if (code == 11) dir.write("rootword_swe.dat", list.PlainBytes());
    if (code == 15) dir.write("rootword_fi.dat", list.PlainBytes());
}

struct Sentence {
    int16_t code;
    const char* text;
};

const Sentence kSentences[] = {
    {7, "Grüße aus München, 1974."},
    {6, "Très bien, merci."},
    {11, "Två små äpplen på bordet."},
};

// A sentence rendered in one face at one size, read in one language.
struct FaceCase {
    const char* face;
    int pixelSize;
    int16_t code;
    const char* text;
};

struct LineWestEuro : ::testing::Test {
    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        engine::OcrSetResourcePath(dir.path().string().c_str());
    }
    void TearDown() override { engine::FreeRecogLanguages(); }

    // The first line `ocrtool line` prints; the tool must end with status 0.
    std::string OcrtoolFirstLine(const char* file, int16_t code) {
        const std::filesystem::path out = dir.path() / "out.txt";
        const std::string command = std::string(OCRTOOL_PATH) + " line '" + (dir.path() / file).string() + "' --lang " +
                                    std::to_string(code) + " --resources '" + dir.path().string() + "' > '" +
                                    out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        return line;
    }

    // Renders `text` in the named face at `pixelSize` (shaped and fully
    // hinted, as a screen draws it, when `screen`), lists `listed` as the
    // language's words, and returns the first line `ocrtool line` prints.
    std::string ReadRendered(const char* face, int pixelSize, int16_t code, const char* text, bool screen = false,
                             const char* listed = nullptr) {
        const std::filesystem::path path = testkit::FindFont(face);
        EXPECT_FALSE(path.empty()) << face << " missing: run scripts/install-deps";
        if (path.empty()) return {};
        WriteWordLists(dir, code, listed ? listed : text);
        testkit::RenderOptions options;
        options.pixelSize = pixelSize;
        options.margin = pixelSize;
        if (screen) {
            options.shaped = true;
            options.hinting = testkit::Hinting::kFull;
        }
        testkit::WriteBmp(dir.path() / "line.bmp", testkit::RenderText(path, text, options).grey);
        return OcrtoolFirstLine("line.bmp", code);
    }

    // Each case, rendered (as a screen draws it when `screen`), reads back
    // as its own text.
    template <size_t N>
    void ExpectReadBack(const FaceCase (&cases)[N], bool screen = false) {
        for (const FaceCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.face << " " << c.pixelSize << " px: " << c.text);
            EXPECT_EQ(ReadRendered(c.face, c.pixelSize, c.code, c.text, screen), c.text);
        }
    }

    std::filesystem::path font;
    testkit::TempDir dir;
};

TEST_F(LineWestEuro, OcrtoolReadsSentencesWithTheirLettersAndSpaces) {
    testkit::RenderOptions options;
    options.pixelSize = 36;
    options.margin = 20;
    for (const Sentence& s : kSentences) {
        SCOPED_TRACE(s.text);
        WriteWordLists(dir, s.code, s.text);
        testkit::WriteBmp(dir.path() / "line.bmp", testkit::RenderText(font, s.text, options).grey);
        EXPECT_EQ(OcrtoolFirstLine("line.bmp", s.code), s.text);
    }
}

// Hinted screen text at 11-13 px: a comma between two words ends the first
// though hinting leaves its gap barely wider than the letter gaps, a solid
// comma whose foot hangs below the baseline stays a comma, and a word of one
// letter keeps the spaces on both sides. Only the marks and spaces are
// compared: the letters of such small type are not all settled yet.
TEST_F(LineWestEuro, SmallScreenTextKeepsItsSpacesAndCommas) {
    const FaceCase cases[] = {
        {"Caladea-Regular.ttf", 12, 10, "Compré pan, leche y azúcar en la tienda."},
        {"Lato-Regular.ttf", 11, 15, "Hyvää huomenta, mitä kuuluu tänään?"},
        // A word of one letter between two gaps measured on the ink.
        {"Lato-Regular.ttf", 11, 12, "Não se esqueça de trazer o guarda-chuva."},
        // Commas whose faint tail the threshold lost: a squat dot whose foot
        // is a doubled row below the letter before it ("Paris." and "Wasser.").
        {"GilliusADFNo2-Regular.otf", 13, 6, "À Paris, la boulangerie est fermée le lundi."},
        {"STIX-Regular.otf", 13, 7, "Ich möchte ein Glas Wasser, bitte."},
    };
    const auto marks = [](const std::string& utf8) {
        std::string out;
        for (char c : utf8)
            if (c == ' ' || c == ',' || c == '.' || c == '?') out += c;
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.pixelSize << " px: " << c.text);
        const std::string read = ReadRendered(c.face, c.pixelSize, c.code, c.text, /*screen=*/true);
        EXPECT_EQ(marks(read), marks(c.text)) << read;
    }
}

// Hinted screen text at 12-14 px: the thin arch of an "n" breaks, its last
// stem stands alone and the rest of the letter joins the letter before it
// ("en" read as "a" and a stroke, then "az"). The letter before gives its
// last columns to the stem again.
TEST_F(LineWestEuro, SmallScreenTextJoinsABrokenOffStemToItsLetter) {
    const FaceCase cases[] = {
        {"LinLibertine_R.otf", 12, 6, "Il fait très froid en février dans les Alpes."},
        {"GentiumPlus-Regular.ttf", 14, 6, "Le maïs pousse bien dans cette région."},
        {"Caladea-Regular.ttf", 12, 12, "As crianças brincam no jardim da avó."},
    };
    ExpectReadBack(cases, /*screen=*/true);
}

// Hinted serif text at 11-13 px: the arm of an "r" breaks off its stem. It
// stands apart as a mark beside a stem that a later cut parted from the
// letter before ("tal`de"), or beside a glyph that holds the stem and the
// letter before it ("ær" read "m", then "lm`er"), or it joins the letter
// after the stem, which stands alone ("fe1mée", "Bürgelmeister"). The stem
// takes its arm back each way.
TEST_F(LineWestEuro, SmallScreenTextGivesACutOffArmBackToItsStem) {
    const FaceCase cases[] = {
        {"STIX-Regular.otf", 13, 10, "El médico llegó tarde a la clínica."},
        {"LinLibertine_R.otf", 13, 14, "Han er lærer på en skole i Århus."},
        {"Caladea-Regular.ttf", 13, 7, "Der Bürgermeister hält heute eine Rede."},
        {"STIX-Regular.otf", 11, 7, "Wir fahren im Frühling über die Brücke nach Köln."},
    };
    ExpectReadBack(cases, /*screen=*/true);
}

// Two letters that touch are cut where they meet: at 11 px the cut the ink
// profile chose left a piece that reads as no letter ("Kotenhavn" for
// "København"). Every column is tried instead.
TEST_F(LineWestEuro, SmallScreenTextCutsTouchingLettersWhereTheyMeet) {
    EXPECT_EQ(ReadRendered("Caladea-Regular.ttf", 11, 14, "Det regner meget i København i efteråret.",
                           /*screen=*/true),
              "Det regner meget i København i efteråret.");
}

// A full stop that touches the foot of the line's last letter in small
// screen text is cut off again where the two meet at a neck: read as one
// letter, the stop was lost ("mit." read "mit"). The foot of a "t" that ends
// a line without a stop stays whole.
TEST_F(LineWestEuro, SmallScreenTextCutsOffAFullStopTouchingTheLastLetter) {
    const FaceCase cases[] = {
        {"SwitzeraADF-Light.otf", 15, 7, "Es regnet, also nehmen wir den Schirm mit."},
        {"SwitzeraADF-Light.otf", 15, 7, "Es regnet, also nehmen wir den Schirm mit"},
    };
    ExpectReadBack(cases, /*screen=*/true);
}

// The tilde or ring over a small letter of hinted screen text stands a row
// or two above it, too far for the grouping of marks, or over two touching
// letters that the cuts parted since. Alone it read as a mark beside the
// letter, kept there when the bare letters make a listed word ("Na-o" with
// "na" listed, "pa~" with "pa"). It joins the letter under it.
TEST_F(LineWestEuro, SmallScreenTextJoinsAnAccentApartToItsLetter) {
    const struct {
        FaceCase line;
        const char* listed;
    } cases[] = {
        {{"ClearSans-Light.ttf", 11, 12, "Não se esqueça de trazer o guarda-chuva."},
         "Não se esqueça de trazer o guarda-chuva. Na"},
        {{"TribunADFStd-Medium.otf", 13, 14, "Butikken er åpen fra 10 til 18 på lørdag."},
         "Butikken er åpen fra 10 til 18 på lørdag. Pa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line.face << " " << c.line.pixelSize << " px: " << c.line.text);
        EXPECT_EQ(ReadRendered(c.line.face, c.line.pixelSize, c.line.code, c.line.text, /*screen=*/true, c.listed),
                  c.line.text);
    }
}

// Two glyphs that each read clearly stay apart though the word list knows
// the word their union would make: the "ll" of "pihalla" is no "n" because
// "pihana" is listed (and "pihalla" is not).
TEST_F(LineWestEuro, ClearLettersAreNotUnitedForAListedWord) {
    EXPECT_EQ(ReadRendered("GentiumPlus-Regular.ttf", 24, 15, "Lapset leikkivät pihalla koko päivän.",
                           /*screen=*/false, "Lapset leikkivät pihana koko päivän."),
              "Lapset leikkivät pihalla koko päivän.");
}

// A mark goes with its own glyph, not with the tall letter beside it: an
// apostrophe kerned over the foot of an "L" stays apart from it (it was read
// with the L, then cut off again as an "l": "Llîle"), and the dot of an "i"
// that stands high over small letters, where no tall letter reaches as high
// beside it, is no band of noise along the line's top ("historIer").
TEST_F(LineWestEuro, MarksStayWithTheirOwnGlyphs) {
    const FaceCase cases[] = {
        {"Lato-Regular.ttf", 36, 6, "L'île est à deux heures de bateau du port."},
        {"LinLibertine_R.otf", 38, 14, "Min bedstefar fortæller gode historier."},
    };
    ExpectReadBack(cases);
}

// A narrow letter joined to the wide one after it is cut where they touch,
// not inside the wide letter: the bar of the "t" meets the serif of the "w"
// in "twee" ("bNee" when the cut fell in the w, between its first stroke
// and the rest).
TEST_F(LineWestEuro, ALetterTouchingAWideOneIsCutWhereTheyTouch) {
    const FaceCase cases[] = {
        {"GentiumPlus-Regular.ttf", 24, 8, "Er staan twee fietsen voor de deur."},
    };
    ExpectReadBack(cases);
}

// The driver reads a German line through the module the engine installs for
// codes 6-15.
TEST_F(LineWestEuro, DriverReadsAGermanLine) {
    const engine::LanguageModuleOps* ops = engine::InstalledLanguageModule(engine::LanguageFamily::WestEuropean);
    ASSERT_NE(ops, nullptr);
    ASSERT_NE(ops->recognizeLine, nullptr);
    const Sentence& s = kSentences[0];
    WriteWordLists(dir, s.code, s.text);
    testkit::RenderOptions options;
    options.pixelSize = 40;
    options.margin = 20;
    TestImage image(testkit::RenderText(font, s.text, options).grey);
    int32_t count = 0;
    const int32_t size = engine::GetLine_Skew(&image.record, nullptr, 0, &count, nullptr, 512, s.code);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> block(static_cast<size_t>(size), 0);
    std::vector<engine::LineBoxRecord> boxes(512);
    ASSERT_GE(engine::GetLine_Skew(&image.record, block.data(), 0, &count, boxes.data(), 512, s.code), 0);
    auto* tree = reinterpret_cast<engine::LayoutTree*>(block.data());
    uint16_t text[128];
    ASSERT_EQ(engine::RecogLineText(tree, 0, 0x1000u | static_cast<uint32_t>(s.code), text, 128, image.record), 0);
    EXPECT_EQ(linedriver_test::Text(text), u"Grüße aus München, 1974.");
}

}  // namespace
