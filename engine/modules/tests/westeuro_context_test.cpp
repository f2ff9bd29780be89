#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "drawn_line.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/common/word_correction.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_context_support.h"
#include "modules/westeuro/westeuro_module.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace engine::westeuro {
namespace {

constexpr int16_t kFrench = 2, kGerman = 3, kDutch = 4, kItalian = 5, kSpanish = 6, kSwedish = 7, kPortuguese = 8,
                  kNorwegian = 9, kDanish = 10, kFinnish = 11;

// The main word-list file of each language index.
const char* ListFile(int16_t index) {
    static const char* const files[] = {"dict_fr.dat",  "dict_ger.dat", "dict_dut.dat", "dict_it.dat", "dict_sp.dat",
                                        "dict_swe.dat", "dict_pt.dat",  "dict_no.dat",  "dict_dk.dat", "dict_fi.dat"};
    return files[index - 2];
}

const char* RootListFile(int16_t index) {
    return index == 3    ? "rootword_ger.dat"
           : index == 7  ? "rootword_swe.dat"
           : index == 11 ? "rootword_fi.dat"
                         : nullptr;
}

// A line of glyph nodes holding Latin-1 codes: each glyph 8 columns wide,
// `gaps[i]` columns from glyph i - 1's right edge to glyph i's left edge (2
// when not given); ' ' gives a space glyph.
struct CodeLine {
    LayoutTree tree{};
    CharNode* line = nullptr;

    explicit CodeLine(const std::string& text, const std::vector<int>& gaps = {}) {
        LayoutTree::Create(&tree, 100, 50);
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        CharNode* last = nullptr;
        int left = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (i > 0) left += i < gaps.size() && gaps[i] != 0 ? gaps[i] : 2;
            const BoxRect box{static_cast<int16_t>(left), 11, static_cast<int16_t>(left + 7), 0};
            CharNode* c = LayoutTree::InsertChar(&tree, line, last, nullptr, box, static_cast<int16_t>(i));
            c->candidateCount = 1;
            c->classes[0] = static_cast<uint8_t>(text[i]);
            c->distances[0] = 1000;
            c->space = text[i] == ' ';
            last = c;
            left += 7;
        }
    }
    ~CodeLine() { LayoutTree::Destroy(&tree); }

    std::string Text() const {
        std::string out;
        for (const CharNode* c = line->firstChild; c; c = c->next)
            out += c->space ? ' ' : static_cast<char>(c->classes[0]);
        return out;
    }
    CharNode* At(int index) const {
        CharNode* c = line->firstChild;
        while (c && index-- > 0) c = c->next;
        return c;
    }
};

// Sets the module's word-gap threshold to 7 columns the way a line does: the
// word-space pass over letters 2 columns apart with one gap of 10.
void SetWordGapThreshold() {
    LayoutTree tree{};
    LayoutTree::Create(&tree, 100, 50);
    CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    CharNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 11, 0, 0}, 0);
    CharNode* last = nullptr;
    int left = 0;
    for (int i = 0; i < 6; ++i) {
        const BoxRect box{static_cast<int16_t>(left), 11, static_cast<int16_t>(left + 7), 0};
        CharNode* c = LayoutTree::InsertChar(&tree, line, last, nullptr, box, 0);
        c->candidateCount = 1;
        c->classes[0] = CodeToClass('n');
        c->distances[0] = 1000;
        c->bitmap = static_cast<uint8_t*>(std::calloc(8 * 12, 1));
        last = c;
        left += 8 + (i == 2 ? 10 : 2);
    }
    line->right = last->right;
    WestEuropeanModule::InsertWordSpaces(line, &tree, 8, false);
    LayoutTree::Destroy(&tree);
    ASSERT_EQ(WestEuropeanModule::WordGapThreshold(), 7);
}

// A resource folder holding one generated word list, opened for the case's
// language; the module closed afterwards.
class WestEuroContext : public ::testing::Test {
protected:
    void SetUp() override {
        WestEuropeanModule::Close();
        OcrSetResourcePath(dir.path().string().c_str());
        SetWordGapThreshold();
    }
    void TearDown() override {
        WestEuropeanModule::Close();
        OcrSetResourcePath("");
    }
    // Words as Latin-1 bytes.
    void Open(int16_t index, std::initializer_list<const char*> words) {
        wordlists::WordList8 list(wordlists::LongestWordOfCode(static_cast<int16_t>(index + 4)));
        for (const char* w : words) list.Add(w);
        dir.write(ListFile(index), list.PlainBytes());
        // German, Swedish and Finnish read a root-word list too: an empty one.
        if (const char* roots = RootListFile(index)) dir.write(roots, wordlists::WordList8(25).PlainBytes());
        ASSERT_TRUE(WestEuropeanModule::Open(index));
    }
    testkit::TempDir dir{"westeuro-context"};
};

// ---- Word edits ----------------------------------------------------------

TEST_F(WestEuroContext, WordsRewrittenByGlyphEdits) {
    struct Case {
        const char* name;
        int16_t index;
        std::string line;
        std::string expected;
        int poorlyRead = -1;  // a glyph read far from its class
        int tallGlyph = -1;   // a glyph standing two rows over the others
    };
    const Case cases[] = {
        // Its second glyph takes u-umlaut, the third is joined into it;
        // the list need not hold the word.
        {"German fiir", kGerman, "das fiir", "das f\xFCr"},
        {"German Fiir", kGerman, "das Fiir", "das F\xFCr"},
        {"fiir outside German", kFrench, "les fiir", "les fiir"},
        // "roodern" is one substitution away too, "modern" one join.
        {"rn joined before any substitution", kGerman, "das rnodern", "das modern"},
        {"a poorly read glyph cut in two", kGerman, "das dan", "das clan", 4},
        // A glyph read with confidence is one letter: an unknown word keeps
        // it rather than take a known word with the glyph cut in two.
        {"a well-read glyph is not cut in two", kGerman, "das dan", "das dan"},
        {"a well-read n is not cut into r i", kFinnish, "ja on ja", "ja on ja"},
        {"a poorly read n is cut into r i", kFinnish, "ja on ja", "ja ori ja", 4},
        {"a well-read n is not cut into r t", kGerman, "das Bauarbeiten", "das Bauarbeiten"},
        {"a well-read a-umlaut is not cut into t t", kFinnish, "ja sieni\xE4", "ja sieni\xE4"},
        // Letter pairs drawn touching as one letter: an m of "rn" or "in",
        // an ae of "oe", cut even when read with confidence; none of the
        // other cuts of an m.
        {"a well-read m is cut into r n", kGerman, "das Gam", "das Garn"},
        {"a well-read m is cut into i n", kGerman, "das Bem", "das Bein"},
        {"a well-read ae is cut into o e", kFrench, "les c\xE6ur", "les coeur"},
        {"a well-read m is not cut into n n", kGerman, "das Rem", "das Rem"},
        {"a word known as read keeps its m", kGerman, "das dam", "das dam"},
        // Substitutions of well-read glyphs stay: the word is known with one.
        {"a well-read I becomes l", kFinnish, "ja Iauantai", "ja lauantai"},
        {"a word of 7 letters, one substitution", kGerman, "das hnusing", "das housing"},
        {"a word of 7 letters, not two", kGerman, "das hnusjng", "das hnusjng"},
        {"a word of 8 letters, two substitutions", kGerman, "das hnusjngs", "das housings"},
        {"the first word of 3 letters stays", kGerman, "rne das", "rne das"},
        {"a longer first word is edited", kGerman, "hnuse das", "house das"},
        {"a later word of 3 letters is edited", kGerman, "das rne", "das me"},
        {"a word ending the line", kGerman, "das das hnuse", "das das house"},
        {"a hyphen ending the line ends the stage", kGerman, "das hnuse-", "das hnuse-"},
        {"French I before an apostrophe", kFrench, "les I'homme", "les l'homme"},
        {"German I before an apostrophe", kGerman, "das I'", "das I'"},
        {"an elided word before an apostrophe stays", kItalian, "das rne'das", "das rne'das"},
        {"a word before an apostrophe and a space is edited", kItalian, "das rne' das", "das me' das"},
        // A sharp s read as a b or as f and 3.
        {"sharp s read b", kGerman, "das Strabe",
         "das Stra\xDF"
         "e"},
        {"an fi ligature read as two accented i", kFrench, "les \xED\xECni", "les fini"},
        {"an fi ligature read as a plain and an accented i", kFrench, "les i\xECni", "les fini"},
        {"sharp s read f3", kGerman, "das Straf3e",
         "das Stra\xDF"
         "e"},
        // The strokes of a short word: I and l read again where one other
        // reading is a word; where the word as read is one too, a stroke
        // taller than the word's capitals is an l.
        {"a line's first II", kItalian, "II medico", "Il medico"},
        {"a line's first lI", kFrench, "lI y a", "Il y a"},
        {"a later AI", kSpanish, "tren AI tren", "tren Al tren"},
        {"EI where ei is a word too", kFinnish, "EI ja", "EI ja"},
        {"EI with a tall stroke where ei is a word too", kFinnish, "EI ja", "El ja", -1, 1},
        {"no reading of the strokes is a word", kGerman, "Ih das", "Ih das"},
        // A "t" whose short bar was lost reads "l", one thickened by a blur
        // "L", at one place of a word or at several; a word known as read
        // keeps its "l".
        {"a t read l", kItalian, "das noslra", "das nostra"},
        {"every t of a word read l", kItalian, "das monlagna", "das montagna"},
        {"a t read L", kItalian, "das Lanto", "das tanto"},
        {"a known word keeps its l", kGerman, "das hel", "das hel"},
        // A word of one accented letter that is no word alone takes the
        // one accented form of its letter, in its case, that is one; a
        // letter without such a form, or beside another glyph, or with no
        // accent to begin with, stays.
        {"Italian e acute alone", kItalian, "das \xE9 das", "das \xE8 das"},
        {"the capital too", kItalian, "\xC9 das", "\xC8 das"},
        {"a closing mark after it", kItalian, "das \xE9, das", "das \xE8, das"},
        {"French a acute alone", kFrench, "les \xE1 les", "les \xE0 les"},
        {"Swedish a umlaut alone", kSwedish, "ja \xE4 ja", "ja \xE5 ja"},
        {"a word alone as read", kItalian, "das \xE8 das", "das \xE8 das"},
        {"a language without such words", kSpanish, "das \xE9 das", "das \xE9 das"},
        {"a letter beside a mark", kFrench, "les }\xE1 les", "les }\xE1 les"},
        {"a plain letter gains no accent", kItalian, "das e das", "das e das"},
        // An i whose mark a blur joined to its stroke is read plain: the
        // word puts its grave or circumflex back.
        {"an i's grave put back", kItalian, "das venerdi", "das venerd\xEC"},
        {"an i's circumflex put back", kFrench, "les diner", "les d\xEEner"},
        // An "ri", "ni" or "li" whose stem touches the i reads as a u under
        // the i's dot: cut back into the pair where it was read poorly.
        {"ri read u grave", kItalian, "das lib\xF9", "das libri", 7},
        {"li read u acute", kSpanish, "das bib\xFAoteca", "das biblioteca", 7},
        {"the n's first stem read r, the rest and i u acute", kDutch,
         "das r\xFA"
         "et",
         "das niet", 5},
        {"a well-read u grave is not cut", kItalian, "das lib\xF9", "das lib\xF9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WestEuropeanModule::Close();
        Open(c.index, {"das",
                       "les",
                       "me",
                       "modern",
                       "roodern",
                       "class",
                       "house",
                       "housing",
                       "housings",
                       "clan",
                       "ja",
                       "ori",
                       "Bauarbeitert",
                       "sienitt",
                       "lauantai",
                       "il",
                       "al",
                       "el",
                       "ei",
                       "Stra\xDF"
                       "e",
                       "fini",
                       "Garn",
                       "Bein",
                       "coeur",
                       "Renn",
                       "dam",
                       "darn",
                       "nostra",
                       "montagna",
                       "tanto",
                       "hel",
                       "het",
                       "venerd\xEC",
                       "d\xEEner",
                       "libri",
                       "biblioteca",
                       "niet"});
        CodeLine line(c.line);
        if (c.poorlyRead >= 0) line.At(c.poorlyRead)->distances[0] = 2222;
        if (c.tallGlyph >= 0) line.At(c.tallGlyph)->top += 2;
        WestEuropeanModule::ApplyWordEditHypotheses(line.line, &line.tree, WestEuropeanModule::MainWordList(), c.index);
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// The letters of a cut ligature were read with the whole glyph: its first
// stays an "f" however well another word fits ("diff" is no "ditt"); a glyph
// read alone as "f" may still be edited.
TEST_F(WestEuroContext, WordEditsKeepTheFOfACutLigature) {
    Open(kSwedish, {"en", "ditt"});
    const struct {
        int pieces;  // ligature pieces from the "ff" on, 0 none
        const char* expected;
    } cases[] = {{2, "en diff"}, {0, "en ditt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        CodeLine line("en diff");
        for (int k = 0; k < c.pieces; ++k) line.At(5 + k)->ligaturePiece = static_cast<uint8_t>(k + 1);
        WestEuropeanModule::ApplyWordEditHypotheses(line.line, &line.tree, WestEuropeanModule::MainWordList(),
                                                    kSwedish);
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// A glyph read "m" is cut into two touching letters of an "n"'s width ("an"
// of "Tante") only where its width shows two letters: twice the line's
// "n"s (8 columns) and wider than its other "m"s. One as wide as a true "m"
// (half as wide again as an "n") stays, as does one no wider than the
// line's other "m"s, one as wide as three letters, or one on a line without
// an "n" or "u" to measure it against. An "r" touching an "m" is looked for
// before the pairs ("Schirm", not "Schien").
TEST_F(WestEuroContext, WordEditsCutAnMAsWideAsTwoLetters) {
    Open(kGerman, {"nun", "das", "dem", "Tante", "Schien", "Schirm"});
    const struct {
        const char* line;
        int mWidth;     // columns of every glyph read "m"
        int wideAt;     // index of an "m" made wider, -1 none
        int wideWidth;  // its columns
        const char* expected;
    } cases[] = {
        {"nun das Tmte", 8, 9, 16, "nun das Tante"},    {"nun das Tmte", 12, -1, 0, "nun das Tmte"},
        {"nun dem Tmte", 16, -1, 0, "nun dem Tmte"},    {"nun dem Tmte", 8, 9, 16, "nun dem Tante"},
        {"was das Tmte", 8, 9, 16, "was das Tmte"},     {"nun das Tmte", 8, 9, 24, "nun das Tmte"},
        {"nun das Schim", 8, 12, 16, "nun das Schirm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " " + std::to_string(c.mWidth) + " " + std::to_string(c.wideWidth));
        CodeLine line(c.line, std::vector<int>(std::strlen(c.line), 20));
        for (CharNode* g = line.line->firstChild; g; g = g->next)
            if (g->classes[0] == 'm') g->right = static_cast<int16_t>(g->left + c.mWidth - 1);
        if (c.wideAt >= 0) line.At(c.wideAt)->right = static_cast<int16_t>(line.At(c.wideAt)->left + c.wideWidth - 1);
        WestEuropeanModule::ApplyWordEditHypotheses(line.line, &line.tree, WestEuropeanModule::MainWordList(), kGerman);
        EXPECT_EQ(line.Text(), c.expected);
    }
}

TEST_F(WestEuroContext, EditedGlyphsTakeTheBoxesOfTheGlyphsTheyReplace) {
    Open(kGerman, {"das", "clan"});
    CodeLine fiir("das fiir");
    const int iLeft = fiir.At(5)->left, iRight = fiir.At(6)->right;
    WestEuropeanModule::ApplyWordEditHypotheses(fiir.line, &fiir.tree, nullptr, kGerman);
    ASSERT_EQ(fiir.Text(), "das f\xFCr");
    EXPECT_EQ(fiir.At(5)->left, iLeft);
    EXPECT_EQ(fiir.At(5)->right, iRight);

    // d cut at its middle column; the new glyph keeps d's distance.
    CodeLine d("das dan");
    d.At(4)->distances[0] = 2222;
    const int left = d.At(4)->left, right = d.At(4)->right, m = (left + right) / 2;
    WestEuropeanModule::ApplyWordEditHypotheses(d.line, &d.tree, nullptr, kGerman);
    ASSERT_EQ(d.Text(), "das clan");
    EXPECT_EQ(d.At(4)->right, m);
    EXPECT_EQ(d.At(5)->left, m);
    EXPECT_EQ(d.At(5)->right, right);
    EXPECT_EQ(d.At(5)->distances[0], 2222);
    EXPECT_EQ(d.At(5)->candidateCount, 1);
}

TEST_F(WestEuroContext, FindWordEditsResults) {
    Open(kGerman, {"modern", "roodern", "house"});
    std::vector<modules::WordHypothesis> list(modules::kMaxWordHypotheses);
    int32_t count = 0;
    EXPECT_EQ(WestEuropeanModule::FindWordEdits(kGerman, "modern", list.data(), &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(WestEuropeanModule::FindWordEdits(kGerman, "rnodern", list.data(), &count), 1);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].text, "modern");
    ASSERT_EQ(list[0].substitutionCount, 1);
    EXPECT_EQ(list[0].substitutions[0].kind, 12);
    EXPECT_EQ(WestEuropeanModule::FindWordEdits(kGerman, "hnuse", list.data(), &count), 2);
    EXPECT_EQ(list[0].cost, 3);
    EXPECT_EQ(WestEuropeanModule::FindWordEdits(kGerman, "xyzzy", list.data(), &count), -1);
    EXPECT_EQ(WestEuropeanModule::FindWordEdits(kGerman, std::string(41, 'a').c_str(), list.data(), &count), -1);
    WestEuropeanModule::Close();
    EXPECT_EQ(WestEuropeanModule::FindWordEdits(kGerman, "rnodern", list.data(), &count), -1);
    EXPECT_EQ(count, 0);
}

// Word edits that reach the word: an "r" touching the comma after it, read
// as one glyph "q", is cut into the two, the word looked up without the
// comma; a "tw" cut into "nv" or "hv" is read again; a grave accent read as
// a plain e is restored, before an "n" is cut into "ri" for an infinitive
// with a false ending. A comma never ends up inside a word.
TEST_F(WestEuroContext, WordEditsCutATouchingCommaAndRestoreAGraveAccent) {
    struct EditCase {
        int16_t language;
        const char* listed;
        const char* read;
        const char* corrected;  // nullptr: no correction
        const char* alsoListed = nullptr;
    };
    const EditCase cases[] = {
        {kSpanish, {"favor"}, "favoq", "favor,"},
        {kSpanish, {"favor"}, "faqor", nullptr},
        {kSpanish, {"favor"}, "favor", "favor"},
        // A "t" touching the next "w", cut in the wrong place.
        {kGerman, {"twist"}, "nvist", "twist"},
        {kGerman, {"twist"}, "hvist", "twist"},
        {kFrench,
         {"pr\xE9"
          "f\xE8re"},
         "pr\xE9"
         "fere",
         "pr\xE9"
         "f\xE8re"},
        {kFrench,
         "pr\xE9"
         "f\xE9rer",
         "pr\xE9"
         "f\xE9rent",
         "pr\xE9"
         "f\xE8rent",
         "pr\xE9"
         "f\xE8rent"},
    };
    std::vector<modules::WordHypothesis> list(modules::kMaxWordHypotheses);
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.read);
        if (c.alsoListed != nullptr)
            Open(c.language, {c.listed, c.alsoListed});
        else
            Open(c.language, {c.listed});
        int32_t count = 0;
        const int result = WestEuropeanModule::FindWordEdits(c.language, c.read, list.data(), &count);
        if (c.corrected == nullptr) {
            EXPECT_EQ(result, -1);
        } else {
            ASSERT_GT(count, 0);
            EXPECT_STREQ(list[0].text, c.corrected);
        }
        WestEuropeanModule::Close();
    }
}

// An accent the image shows is never taken away because the bare word is
// listed (nor an accented i made an l); one accent read for another of the
// same letter is exchanged before any is dropped. A glyph read with
// confidence becomes another letter only when its reading leaves that
// letter open ("haga" stays though "baga" is listed).
TEST_F(WestEuroContext, WordEditsKeepWhatTheImageShows) {
    Open(kSpanish, {"esta", "habla", "tres", "tr\xE8s", "lleg\xF3", "b\xE5t", "baga",
                    "m\xFC"
                    "de"});
    std::vector<modules::WordHypothesis> list(modules::kMaxWordHypotheses);
    int32_t count = 0;
    const uint8_t shown = WestEuropeanModule::kSureGlyph | WestEuropeanModule::kAccentShown;
    const uint8_t sure = WestEuropeanModule::kSureGlyph;
    struct EditCase {
        const char* read;
        std::vector<uint8_t> flags;
        const char* corrected;  // nullptr: no correction
        std::vector<std::string> open = {};
    };
    const EditCase cases[] = {
        {"est\xE1", {sure, sure, sure, shown}, nullptr},
        {"est\xE1", {sure, sure, sure, sure}, "esta"},
        {"est\xE1", {}, "esta"},
        {"hab\xED"
         "a",
         {sure, sure, sure, shown, sure},
         nullptr},
        {"hab\xED"
         "a",
         {sure, sure, sure, 0, sure},
         "habla"},
        {"tr\xE9s", {sure, sure, shown, sure}, "tr\xE8s"},
        {"tr\xE9s", {}, "tr\xE8s"},
        {"lleg\xF2", {sure, sure, sure, sure, shown}, "lleg\xF3"},
        // Every other accent of the letter is tried: a ring read as an acute,
        // a diaeresis as an acute.
        {"b\xE1t", {sure, shown, sure}, "b\xE5t"},
        {"m\xFA"
         "de",
         {sure, shown, sure, sure},
         "m\xFC"
         "de"},
        // The letters each glyph's reading leaves open.
        {"haga", {sure, sure, sure, sure}, nullptr, {"h", "a", "g", "a"}},
        {"haga", {sure, sure, sure, sure}, "baga", {"hb", "a", "g", "a"}},
        {"haga", {0, sure, sure, sure}, "baga", {"h", "a", "g", "a"}},
        {"haga", {sure, sure, sure, sure}, "baga"},
        {"tr\xE9s", {sure, sure, sure, sure}, "tr\xE8s", {"t", "r", "e", "s"}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        const int result = WestEuropeanModule::FindWordEdits(kSpanish, c.read, list.data(), &count,
                                                             c.flags.empty() ? nullptr : c.flags.data(),
                                                             c.open.empty() ? nullptr : c.open.data());
        if (c.corrected == nullptr) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(count, 0);
        } else {
            ASSERT_GT(count, 0);
            EXPECT_STREQ(list[0].text, c.corrected);
        }
    }
}

// Gives a glyph of a CodeLine the bitmap drawn by `rows` (top row first, '#'
// ink), 8 columns wide, its box as tall as the drawing.
void DrawGlyph(CharNode* glyph, const std::vector<const char*>& rows) {
    const int h = static_cast<int>(rows.size());
    auto* bitmap = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(8 * h)));
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x) bitmap[y * 8 + x] = rows[static_cast<size_t>(h - 1 - y)][x] == '#' ? 0 : 255;
    std::free(glyph->bitmap);
    glyph->bitmap = bitmap;
    glyph->top = static_cast<int16_t>(glyph->bottom + h - 1);
}

// An i's stem two columns wide under a mark: an acute stroke longer than
// twice the stem is wide, the dot bent by noise, the round dot.
std::vector<const char*> StemUnder(std::initializer_list<const char*> mark) {
    std::vector<const char*> rows(mark);
    rows.insert(rows.end(), 2, "........");
    rows.insert(rows.end(), 9, "...##...");
    return rows;
}
const std::vector<const char*> kAcuteOverStem = StemUnder({"......##", ".....##.", "....##..", "...##...", "..##...."});
const std::vector<const char*> kBentDotOverStem = StemUnder({"....##..", "..####..", "..###..."});
const std::vector<const char*> kRoundDotOverStem = StemUnder({"...##...", "...##..."});

// The word check keeps an accent the mark over the glyph shows, however far
// the classifier read the glyph; a dot bent by noise is no such accent.
TEST_F(WestEuroContext, WordEditsKeepAnAccentTheGlyphsMarkShows) {
    // "hab\xED" "a" is unknown to this list: read far from its class, the
    // accented i would be taken for the l of "habla".
    Open(kSpanish, {"habla", "un"});
    struct Case {
        const std::vector<const char*>* mark;
        const char* expected;
    };
    const Case cases[] = {{&kAcuteOverStem,
                           "un hab\xED"
                           "a"},
                          {&kBentDotOverStem, "un habla"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CodeLine line(
            "un hab\xED"
            "a");
        CharNode* accented = line.At(6);
        accented->distances[0] = 2400;
        DrawGlyph(accented, *c.mark);
        WestEuropeanModule::ApplyWordEditHypotheses(line.line, &line.tree, WestEuropeanModule::MainWordList(),
                                                    kSpanish);
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// The mark a glyph shows against the accent of a letter read for it: the
// dot of an i is no circumflex or acute, an acute no circumflex; a letter
// without an accent is never denied.
TEST(WestEuroGlyphMarks, MarkOverTheBodyAgainstTheLettersAccent) {
    struct Case {
        const std::vector<const char*>* mark;
        uint16_t code;
        bool shows, other;
    };
    const Case cases[] = {
        {&kAcuteOverStem, 0xED, true, false},    {&kAcuteOverStem, 0xCE, false, true},
        {&kRoundDotOverStem, 0xCE, false, true}, {&kRoundDotOverStem, 0xED, false, true},
        {&kRoundDotOverStem, 'i', false, false}, {&kBentDotOverStem, 0xED, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        CodeLine line("x");
        DrawGlyph(line.At(0), *c.mark);
        EXPECT_EQ(GlyphShowsAccentOf(line.At(0), c.code), c.shows);
        EXPECT_EQ(GlyphShowsOtherMarkThan(line.At(0), c.code), c.other);
    }
}

// A small accented i whose mark is no larger than the middle dot of the
// line's plain i and j, or that shows no mark apart from its stroke on a line
// whose plain i and j show none apart either, is read "i"; a mark larger than
// that dot, a joined mark beside dots apart, a capital, and a line without a
// dot to measure (a plain i's mark too wide for a dot counts for none) keep
// the accent.
TEST(WestEuroGlyphMarks, AccentedIAsTheLinesDot) {
    const std::vector<const char*> kJoinedMarkOverStem = {"...##...", "..###...", "...##...", "...##...",
                                                          "...##...", "...##...", "...##...", "...##..."};
    const std::vector<const char*> kWideMarkOverStem = StemUnder({"########", "########"});
    struct Case {
        const char* name;
        const char* text;
        const std::vector<const char*>* plain;  // drawn on every "i" and "j"
        const std::vector<const char*>* accented;
        const char* expected;
    };
    const Case cases[] = {
        {"an acute as small as the dots", "i \xED", &kRoundDotOverStem, &kRoundDotOverStem, "i i"},
        {"a grave as small as the dots", "j \xEC", &kRoundDotOverStem, &kRoundDotOverStem, "j i"},
        {"a circumflex as small as the bent dots", "i i \xEE", &kBentDotOverStem, &kRoundDotOverStem, "i i i"},
        {"an acute larger than the dots", "i \xED", &kRoundDotOverStem, &kAcuteOverStem, "i \xED"},
        {"a mark bent larger than the dots", "i \xED", &kRoundDotOverStem, &kBentDotOverStem, "i \xED"},
        {"no dot to measure", "a \xED", nullptr, &kRoundDotOverStem, "a \xED"},
        {"a wide mark is no dot", "i \xED", &kWideMarkOverStem, &kRoundDotOverStem, "i \xED"},
        {"a mark joined to the stroke, as the line's dots", "i \xED", &kJoinedMarkOverStem, &kJoinedMarkOverStem,
         "i i"},
        {"a mark joined to the stroke, the line's dots apart", "i \xED", &kRoundDotOverStem, &kJoinedMarkOverStem,
         "i \xED"},
        {"a mark joined to the stroke, no i to measure", "a \xED", nullptr, &kJoinedMarkOverStem, "a \xED"},
        {"a capital keeps its accent", "i \xCD", &kRoundDotOverStem, &kRoundDotOverStem, "i \xCD"},
        {"a diaeresis keeps its accent", "i \xEF", &kRoundDotOverStem, &kJoinedMarkOverStem, "i \xEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeLine line(c.text);
        const int last = static_cast<int>(std::strlen(c.text)) - 1;
        for (int i = 0; i < last; ++i)
            if (c.plain != nullptr && (c.text[i] == 'i' || c.text[i] == 'j')) DrawGlyph(line.At(i), *c.plain);
        DrawGlyph(line.At(last), *c.accented);
        AccentedIAsTheLinesDot(line.line);
        EXPECT_EQ(line.Text(), c.expected);
        // The accented reading stays among the candidates.
        if (line.Text() != c.text) {
            EXPECT_EQ(line.At(last)->classes[1], static_cast<uint8_t>(c.text[last]));
        }
    }
}

// The bare letter under an accented one, in its own case or small: "\xFF"
// has a base only as a small letter, the letters of their own and the signs
// none.
TEST(WestEuroGlyphMarks, BareLetterUnderAnAccentedOne) {
    struct Case {
        uint16_t code;
        uint8_t own, small;
    };
    const Case cases[] = {
        {0xC4, 'A', 'a'}, {0xE4, 'a', 'a'}, {0xD1, 'N', 'n'}, {0xD8, 'O', 'o'}, {0xDD, 'Y', 'y'},
        {0xFF, 0, 'y'},   {0xDF, 0, 0},     {0xC6, 0, 0},     {0xFE, 0, 0},     {0xD7, 0, 0},
        {0xF7, 0, 0},     {'a', 0, 0},      {0x100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(BaseOfAccented(c.code, BaseCase::kOwn), c.own);
        EXPECT_EQ(BaseOfAccented(c.code, BaseCase::kSmall), c.small);
    }
}

// A 40-letter word with one glyph read for two letters: the corrected text
// holds all 41 letters and the edits write every one of them.
TEST(WestEuroWordEditText, LongestWordWithAGlyphCutInTwo) {
    const std::string read = std::string(39, 'a') + "d";
    const std::string meant = std::string(39, 'a') + "cl";
    const modules::WordConfusion confusions[] = {{"d", "cl"}};
    const uint8_t kinds[] = {21};
    const modules::WordEditSearch search{
        .known = [&](const char* text) { return meant == text; },
        .confusions = confusions,
        .confusionCount = 1,
        .multiKinds = kinds,
        .multiKindCount = 1,
        .longestWord = 40,
        .mayCut = nullptr,
        .mayReplace = nullptr,
    };
    std::vector<modules::WordHypothesis> list(modules::kMaxWordHypotheses);
    int32_t count = 0;
    ASSERT_EQ(modules::SearchWordEditList(search, read.c_str(), list.data(), &count), 1);
    EXPECT_EQ(std::string(list[0].text), meant);

    CodeLine line(read);
    modules::ApplyWordHypothesis(&line.tree, line.line, line.line->firstChild, 40, list[0], 0);
    EXPECT_EQ(line.Text(), meant);
}

// ---- Word breaks -----------------------------------------------------------

TEST(WestEuroWordBreak, CodesThatEndAWord) {
    struct Case {
        int16_t index;
        uint16_t previous, code, next;
        int expected;
    };
    const Case cases[] = {
        {kGerman, ' ', 'a', ' ', 0},   {kGerman, ' ', 'Z', ' ', 0},   {kGerman, ' ', '7', ' ', 0},
        {kGerman, ' ', 0xC0, ' ', 0},  {kGerman, ' ', 0xFF, ' ', 0},  {kGerman, ' ', '(', ' ', 0},
        {kGerman, ' ', '/', ' ', 0},   {kGerman, ' ', '\\', ' ', 0},  {kGerman, ' ', ')', ' ', 1},
        {kGerman, ' ', '-', ' ', 1},   {kGerman, ' ', ' ', ' ', 1},   {kGerman, ' ', 0xBF, ' ', 1},
        {kGerman, ' ', 0xAB, ' ', 1},  {kGerman, 'l', '\'', 'a', 1},  {kFrench, 'l', '\'', 'a', 0},
        {kFrench, 0xE9, '\'', 'E', 0}, {kFrench, 'l', '\'', ' ', 1},  {kFrench, '1', '\'', 'a', 1},
        {kFrench, 'l', '\'', '.', 1},  {kItalian, 'l', '\'', 'a', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.previous << " " << c.code << " " << c.next);
        EXPECT_EQ(WestEuropeanModule::IsWordBreak(c.index, c.previous, c.code, c.next), c.expected);
    }
}

// ---- Split words -------------------------------------------------------------

TEST_F(WestEuroContext, CapitalAfterASmallLetterAcrossAGap) {
    // Word-gap threshold 7: at least 6.1 columns upright, 4.67 slanted.
    struct Case {
        const char* name;
        std::vector<int> gaps;
        bool slanted;
        const char* expected;
    };
    const Case cases[] = {
        {"a gap of 7", {0, 0, 0, 0, 7}, false, "Haus Bahn"},
        {"a gap of 6", {0, 0, 0, 0, 6}, false, "HausBahn"},
        {"a gap of 5, slanted", {0, 0, 0, 0, 5}, true, "Haus Bahn"},
        {"a gap of 4, slanted", {0, 0, 0, 0, 4}, true, "HausBahn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeLine line("HausBahn", c.gaps);
        WestEuropeanModule::SplitWordsAtCaseChange(line.line, &line.tree, c.slanted, kGerman);
        EXPECT_EQ(line.Text(), c.expected);
        if (line.Text() != c.expected || line.At(4)->space == 0) continue;
        EXPECT_EQ(line.At(4)->left, line.At(3)->right + 1);
        EXPECT_EQ(line.At(4)->right, line.At(5)->left - 1);
    }
    // A capital after a capital, or after a digit, starts nothing.
    CodeLine capitals("HAUSBAHN", {0, 0, 0, 0, 9});
    WestEuropeanModule::SplitWordsAtCaseChange(capitals.line, &capitals.tree, false, kGerman);
    EXPECT_EQ(capitals.Text(), "HAUSBAHN");
}

TEST_F(WestEuroContext, RunTogetherWordsSplit) {
    struct Case {
        const char* name;
        int16_t index;
        std::string text;
        std::vector<int> gaps;
        bool slanted;
        std::string expected;
    };
    // Gaps inside words are 2 columns; a clear gap between words is 5.
    auto gapsAt = [](std::initializer_list<int> at, int size, int gap = 5) {
        std::vector<int> g(size, 2);
        for (int i : at) g[i] = gap;
        return g;
    };
    const Case cases[] = {
        {"Spanish y with a gap", kSpanish, "la ycasa", gapsAt({4}, 8, 3), false, "la y casa"},
        {"Spanish y touching", kSpanish, "la ycasa", gapsAt({4}, 8, 1), false, "la ycasa"},
        {"Spanish y touching, slanted", kSpanish, "la ycasa", gapsAt({4}, 8, 1), true, "la y casa"},
        {"Spanish y before an unknown rest", kSpanish, "la ycosa", gapsAt({4}, 8, 3), false, "la ycosa"},
        {"y outside Spanish", kFrench, "la ycasa", gapsAt({4}, 8, 3), false, "la ycasa"},
        {"three known words", kSpanish, "casaperrogato", gapsAt({4, 9}, 13), false, "casa perro gato"},
        {"two known words, a narrow gap", kSpanish, "perroelefante", gapsAt({5}, 13), false, "perroelefante"},
        {"two known words, a word gap", kSpanish, "la perroelefante", gapsAt({8}, 16, 7), false, "la perro elefante"},
        {"three words, gaps not clear", kSpanish, "casaperrogato", gapsAt({}, 13), false, "casaperrogato"},
        {"Italian e run into a word", kItalian, "la ecasa", gapsAt({4}, 8, 3), false, "la e casa"},
        {"Italian o split off at a word gap", kItalian, "la ocasa", gapsAt({4}, 8, 7), false, "la o casa"},
        {"Norwegian i before a word", kNorwegian, "la ihus", gapsAt({4}, 7, 3), false, "la i hus"},
        {"Norwegian i after a word", kNorwegian, "la husi", gapsAt({}, 7), false, "la hus i"},
        {"Norwegian i at both ends of a known word", kNorwegian, "la ihusi", gapsAt({4}, 8, 3), false, "la ihusi"},
        {"Finnish of before a word", kFinnish, "la ofhus", gapsAt({5}, 8, 3), false, "la of hus"},
        {"o split off where it is no word", kGerman, "la ocasa", gapsAt({4}, 8, 7), false, "la ocasa"},
        // Words of one letter split off at the word's widest gap.
        {"Portuguese e before a word", kPortuguese, "la ecasa", gapsAt({4}, 8, 6), false, "la e casa"},
        {"Portuguese e at a letter gap", kPortuguese, "la ecasa", gapsAt({4}, 8, 5), false, "la ecasa"},
        {"French a before a word", kFrench, "la acasa", gapsAt({4}, 8, 6), false, "la a casa"},
        {"Swedish capital I before a word", kSwedish, "la Ihus", gapsAt({4}, 7, 6), false, "la I hus"},
        {"Danish i after a word", kDanish, "husi la", gapsAt({3}, 7, 6), false, "hus i la"},
        {"Danish i after a word before a stop", kDanish, "la husi.", gapsAt({6}, 8, 6), false, "la husi."},
        {"Danish i after a word at the line's end", kDanish, "la husi", gapsAt({6}, 7, 6), false, "la husi"},
        // Letters that touch narrow a word gap as much as the letter gaps.
        {"a gap standing out among touching letters",
         kSpanish,
         "perroelefante",
         {0, 1, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1},
         false,
         "perro elefante"},
        {"a word of two letters among touching letters", kSpanish, "laperro", {0, 1, 5, 1, 1, 1, 1}, false, "laperro"},
        // Wide gaps among touching letters part words, listed or not.
        {"wide gaps among touching letters",
         kSpanish,
         "la abcdefghij",
         {0, 1, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1},
         false,
         "la abcd efghij"},
        {"a letter gap of two among them",
         kSpanish,
         "la abcdefghij",
         {0, 1, 1, 1, 1, 2, 1, 4, 1, 1, 1, 1, 1},
         false,
         "la abcdefghij"},
        {"a part of one glyph",
         kSpanish,
         "la abcdefghij",
         {0, 1, 1, 1, 4, 1, 1, 1, 1, 1, 1, 1, 1},
         false,
         "la abcdefghij"},
        {"wide gaps among touching letters, slanted",
         kSpanish,
         "la abcdefghij",
         {0, 1, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1},
         true,
         "la abcdefghij"},
        // A comma between two words keeps to the first.
        {"a comma between two words", kSpanish, "la casa,perro", {0, 0, 0, 0, 0, 0, 0, 1, 3}, false, "la casa, perro"},
        {"a comma as far from both", kSpanish, "la casa,perro", {}, false, "la casa,perro"},
        {"a comma before an unknown word",
         kSpanish,
         "la casa,porro",
         {0, 0, 0, 0, 0, 0, 0, 1, 3},
         false,
         "la casa,porro"},
        {"a comma after a listed run of consonants",
         kSpanish,
         "la nv,casa",
         {0, 0, 0, 0, 0, 1, 3},
         false,
         "la nv,casa"},
        // Small close-set type: hinting narrows a word gap to the letter
        // gaps, and a word of one or two letters runs into a longer one at
        // a gap twice the word's mean and wider than three fifths of the
        // threshold (7).
        {"a short word run into a long one", kSpanish, "casala", {0, 2, 1, 2, 5, 2}, false, "casa la"},
        {"two short words among long ones",
         kSpanish,
         "gatolacasa",
         {0, 1, 2, 1, 5, 2, 5, 2, 1, 2},
         false,
         "gato la casa"},
        {"a word of one letter between two", kSpanish, "casaygato", {0, 2, 1, 2, 5, 5, 2, 1, 2}, false, "casa y gato"},
        {"no wider than three fifths of the threshold", kSpanish, "casala", {0, 1, 1, 1, 4, 1}, false, "casala"},
        {"no wider than twice the mean gap", kSpanish, "casala", {0, 3, 3, 3, 5, 3}, false, "casala"},
        {"two long listed words", kSpanish, "casagato", {0, 2, 2, 2, 5, 2, 2, 2}, false, "casagato"},
        {"a one-letter word before a closing mark", kSpanish, "gatoy.", {0, 2, 1, 2, 5, 1}, false, "gatoy."},
        {"il run into the next word", kItalian, "la ilcasa", gapsAt({5}, 9, 7), false, "la il casa"},
        {"di after a word", kItalian, "la casadi", gapsAt({7}, 9, 7), false, "la casa di"},
        {"il inside a word", kFrench, "la makefile", gapsAt({10}, 11, 7), false, "la makefile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WestEuropeanModule::Close();
        Open(c.index, {"la", "casa", "perro", "gato", "elefante", "hus", "nv"});
        CodeLine line(c.text, c.gaps);
        WestEuropeanModule::SplitRunTogetherWords(line.line, &line.tree, c.slanted, c.index);
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// Small hinted type rounds a letter's side bearing up to a word gap: parts
// that are not all words join where together they make one, at a space no
// wider than the line's middle space (the gaps here: 2 columns beside each
// space glyph, 11 across it).
TEST_F(WestEuroContext, WordsPartedAtLetterGapsJoin) {
    struct Case {
        const char* name;
        int16_t index;
        std::string text;
        std::vector<int> gaps;
        std::string expected;
    };
    const Case cases[] = {
        {"two unknown parts", kSpanish, "ca sa la perro", {}, "casa la perro"},
        {"an unknown part before a word", kSpanish, "la herma no", {}, "la hermano"},
        {"three parts", kSpanish, "la her ma no", {}, "la hermano"},
        {"a full stop after the last part", kSpanish, "la ca sa.", {}, "la casa."},
        {"an opening mark before the first part", kSpanish, "la (ca sa", {}, "la (casa"},
        {"two words the list holds", kSpanish, "a la perro", {}, "a la perro"},
        {"a join the list lacks", kSpanish, "ca so la perro", {}, "ca so la perro"},
        {"a space wider than the line's middle one", kSpanish, "ca sa la perro", {0, 0, 6}, "ca sa la perro"},
        {"a capital after the space", kSpanish, "la ca Sa", {}, "la ca Sa"},
        {"a comma between the parts", kSpanish, "la ca, sa", {}, "la ca, sa"},
        {"a figure in a part", kSpanish, "la ca 5a", {}, "la ca 5a"},
        {"a plural the rules make of unknown parts", kSpanish, "la ca sas", {}, "la casas"},
        {"a plural the rules make beside a known part", kSpanish, "la casa s", {}, "la casa s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WestEuropeanModule::Close();
        Open(c.index, {"la", "ala", "casa", "perro", "hermano", "no"});
        CodeLine line(c.text, c.gaps);
        WestEuropeanModule::JoinWordsPartedAtLetterGaps(line.line, &line.tree, c.index);
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// ---- Punctuation and digits ------------------------------------------------

TEST_F(WestEuroContext, PunctuationAndDigitsInContext) {
    struct Case {
        const char* name;
        int16_t index;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"E and J read for brackets", kGerman, "das EhausJ", "das [haus]"},
        {"E of an unknown rest stays", kGerman, "das EhuusJ", "das EhuusJ"},
        {"a left parenthesis read for c", kGerman, "das (lass", "das class"},
        {"a slash read for l", kGerman, "das c/ass", "das class"},
        {"a right parenthesis read for l", kGerman, "das c)ass", "das class"},
        {"digits read as letters", kGerman, "das lO55", "das 1055"},
        {"one digit is not a number", kGerman, "das lO5", "das lO5"},
        {"one digit leading round letters", kGerman, "um 2O h 3O", "um 20 h 30"},
        {"one digit before other letters", kGerman, "um 2Oz", "um 2Oz"},
        {"look-alikes before a point and digits", kGerman, "um lO.15 und lO:3O", "um 10.15 und 10:30"},
        {"look-alikes before a full stop", kGerman, "das lO. 15", "das lO. 15"},
        {"a capital S in a number", kGerman, "das $3,SO", "das $3,50"},
        {"a letter without a digit look-alike", kGerman, "das lO5x5", "das lO5x5"},
        {"money and percent", kGerman, "das $l0", "das $10"},
        {"o read for a guillemet after a word", kGerman, "das hauso.", "das haus\xBB."},
        {"not after the line's first word", kGerman, "hauso das", "hauso das"},
        {"the line's end is no break", kGerman, "das hauso", "das hauso"},
        {"o read for a guillemet before a word", kGerman, "das ohaus", "das \xABhaus"},
        {"u-acute read for a quote", kGerman, "das \xFAhaus", "das \"haus"},
        {"a-grave inside a word", kGerman, "das h\xE0us", "das haus"},
        {"n, u-grave at the end", kItalian, "la gialn\xF9", "la gialmi"},
        {"Italian aLI", kItalian, "aLI", "all"},
        {"Italian d a-grave l", kItalian, "d\xE0l", "dal"},
        {"Italian iI", kItalian, "iI", "il"},
        {"Italian Ia", kItalian, "Ia", "la"},
        {"Italian words in German", kGerman, "iI Ia", "iI Ia"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WestEuropeanModule::Close();
        Open(c.index, {"das", "la", "haus", "class"});
        CodeLine line(c.text);
        EXPECT_TRUE(WestEuropeanModule::CheckPunctuationAndDigits(line.line, &line.tree, c.index));
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// A lone stroke between two words, where the language writes "i" as a word,
// is an "i" whose dot a poor scan lost or ran into its stem.
TEST_F(WestEuroContext, ALoneStrokeBetweenWordsIsTheWordI) {
    struct Case {
        int16_t index;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {kSwedish, "leker l sn\xF6n", "leker i sn\xF6n"},
        {kDanish,
         "meget t K\xF8"
         "benhavn",
         "meget i K\xF8"
         "benhavn"},
        {kNorwegian, "vinteren | Nord", "vinteren i Nord"},
        {kItalian, "con f bambini", "con i bambini"},
        {kSwedish, "leker I sn\xF6n", "leker i sn\xF6n"},
        {kDanish, "kommer I hjem", "kommer I hjem"},           // the Danish pronoun
        {kSwedish, "sn\xF6n. I morgon", "sn\xF6n. I morgon"},  // a sentence's first word
        {kNorwegian, "side 1 og", "side 1 og"},                // a number
        {kNorwegian, "l morgon", "l morgon"},                  // the line's first word
        {kSwedish, "leker tt sn\xF6n", "leker tt sn\xF6n"},
        {kSwedish, "leker t. sn\xF6n", "leker t. sn\xF6n"},
        {kGerman, "das l haus", "das l haus"},  // no word "i"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WestEuropeanModule::Close();
        Open(c.index, {"leker", "meget", "con"});
        CodeLine line(c.text);
        EXPECT_TRUE(WestEuropeanModule::CheckPunctuationAndDigits(line.line, &line.tree, c.index));
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// Marks and signs judged by their place: a lone mark before the first word
// or after the last is a speck of noise (spaced French marks and a dialogue
// dash stay); a dollar sign or figure eight against a letter that keeps to
// the zones of a small letter is that letter ("8" in the band an "s", or
// an "a" its candidates put first, below the line a "g"). Glyph boxes are
// rows 0-11 unless the case gives the sign's rows.
TEST_F(WestEuroContext, MarksAndSignsJudgedByTheirPlace) {
    struct Case {
        const char* name;
        std::string text;
        int sign;  // the glyph given the rows below, -1 none
        int16_t bottom, top;
        std::string expected;
        std::string others = "";  // the sign's further candidates
    };
    const Case cases[] = {
        {"a stop before the first word", ". das haus", -1, 0, 0, "das haus"},
        {"an apostrophe after the last", "das haus. '", -1, 0, 0, "das haus."},
        {"a comma and an accent at both ends", ", das haus `", -1, 0, 0, "das haus"},
        {"a spaced question mark stays", "das haus ?", -1, 0, 0, "das haus ?"},
        {"a dialogue dash stays", "- das haus", -1, 0, 0, "- das haus"},
        {"a mark inside the line stays", "das ' haus", -1, 0, 0, "das ' haus"},
        {"a line of marks stays", ". .", -1, 0, 0, ". ."},
        {"a dollar sign in the x-height band", "das mau$", 7, 0, 12, "das maus"},
        {"a dollar sign as tall as a sign", "das mau$", 7, -3, 17, "das mau$"},
        {"an eight down below the line", "das mau8", 7, -4, 11, "das maug"},
        {"an eight in the x-height band", "das mau8", 7, 0, 11, "das maus"},
        {"or the closed a among its candidates", "das h8us", 5, 0, 11, "das haus", "Bas"},
        {"an eight as tall as a figure", "das mau8", 7, 0, 16, "das mau8"},
        {"an eight among figures", "das 1880", 5, -4, 11, "das 1880"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WestEuropeanModule::Close();
        Open(kGerman, {"das", "haus"});
        CodeLine line(c.text);
        if (c.sign >= 0) line.At(c.sign)->bottom = c.bottom, line.At(c.sign)->top = c.top;
        for (size_t k = 0; k < c.others.size(); ++k) {
            CharNode* sign = line.At(c.sign);
            sign->classes[k + 1] = static_cast<uint8_t>(c.others[k]);
            sign->distances[k + 1] = static_cast<uint16_t>(1100 + 100 * k);
            sign->candidateCount = static_cast<uint16_t>(k + 2);
        }
        EXPECT_TRUE(WestEuropeanModule::CheckPunctuationAndDigits(line.line, &line.tree, kGerman));
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// A parenthesis inside a word that no "c" makes known is an "l" with a
// hooked foot when it rises to the line's tall small letters; one that
// stops lower may be a "t" and stays. Small letters stand on rows 0-11,
// the tall ones (b, d, h, l) reach row 17.
TEST_F(WestEuroContext, AParenthesisRisingToTheTallLettersIsAnL) {
    struct Case {
        const char* name;
        std::string text;
        int16_t parenTop;
        std::string expected;
    };
    const Case cases[] = {
        {"as tall as the l, d, h, b", "das ha((o bild", 17, "das hallo bild"},
        {"a row lower", "das ha((o bild", 16, "das hallo bild"},
        {"at a t's height", "das ha((o bild", 14, "das ha((o bild"},
        {"a c that makes the word comes first", "das (lass bild", 17, "das class bild"},
        {"no known word either way", "das ha((e bild", 17, "das ha((e bild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WestEuropeanModule::Close();
        Open(kGerman, {"das", "hallo", "bild", "class"});
        CodeLine line(c.text);
        for (size_t i = 0; i < c.text.size(); ++i) {
            if (std::strchr("bdhl", c.text[i]) != nullptr) line.At(static_cast<int>(i))->top = 17;
            if (c.text[i] == '(') line.At(static_cast<int>(i))->top = c.parenTop;
        }
        EXPECT_TRUE(WestEuropeanModule::CheckPunctuationAndDigits(line.line, &line.tree, kGerman));
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// Grain after the line's closing mark reads as marks glued on; the quote
// and the dots of an ellipsis that belong there stand close to it, and as
// large. Glyphs are 8 columns wide; the stop has 30 pixels of ink.
TEST_F(WestEuroContext, SpecksAfterTheClosingMarkGo) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> gaps;
        int lastInk;
        std::string expected;
    };
    const std::vector<int> far = {0, 2, 2, 2, 2, 2, 2, 2, 2, 20};
    const Case cases[] = {
        {"a stop far after the stop", "das haus..", far, 30, "das haus."},
        {"a comma far after a colon", "das haus:,", far, 30, "das haus:"},
        {"a quote far after a question mark", "das haus?'", far, 30, "das haus?"},
        {"a faint backquote a stop's width away", "das haus.`", {0, 2, 2, 2, 2, 2, 2, 2, 2, 10}, 9, "das haus."},
        {"a full mark a stop's width away", "das haus.`", {0, 2, 2, 2, 2, 2, 2, 2, 2, 10}, 30, "das haus.`"},
        {"a double quote a word gap away", "das haus. \"", {}, 30, "das haus."},
        {"a closing quote against the stop", "das haus.'", {}, 30, "das haus.'"},
        {"the dots of an ellipsis", "das haus...", {0, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4}, 30, "das haus..."},
        {"a comma after a lone mark", "das - .,", {0, 2, 2, 2, 2, 2, 2, 20}, 30, "das - .,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WestEuropeanModule::Close();
        Open(kGerman, {"das", "haus"});
        CodeLine line(c.text, c.gaps);
        for (CharNode* g = line.line->firstChild; g != nullptr; g = g->next) {
            g->pixelCount = 30;
            if (g->next == nullptr) g->pixelCount = c.lastInk;
        }
        EXPECT_TRUE(WestEuropeanModule::CheckPunctuationAndDigits(line.line, &line.tree, kGerman));
        EXPECT_EQ(line.Text(), c.expected);
    }
}

// The nasal endings of Portuguese read with another accent over their "a"
// or "o" take the tilde; the accent the glyph was read with goes second. No
// other ending, no accented letter opening a word, no other language.
TEST_F(WestEuroContext, PortugueseNasalEndingsTakeTheTilde) {
    struct Case {
        const char* name;
        int16_t index;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a acute before a last o", kPortuguese, "a reuni\xE1o", "a reuni\xE3o"},
        {"a grave before a last o", kPortuguese, "a popula\xE7\xE0o", "a popula\xE7\xE3o"},
        {"a circumflex before a last os", kPortuguese, "os irm\xE2os", "os irm\xE3os"},
        {"a acute before a last es", kPortuguese,
         "os p\xE1"
         "es",
         "os p\xE3"
         "es"},
        {"a circumflex before a last s", kPortuguese, "as manh\xE2s", "as manh\xE3s"},
        {"o circumflex before a last es", kPortuguese,
         "os lim\xF4"
         "es",
         "os lim\xF5"
         "es"},
        {"o acute before a last e", kPortuguese,
         "ele p\xF3"
         "e",
         "ele p\xF5"
         "e"},
        {"capitals", kPortuguese, "A CAN\xC7\xC1O", "A CAN\xC7\xC3O"},
        {"a stop after the ending", kPortuguese, "a can\xE7\xE1o.", "a can\xE7\xE3o."},
        {"a acute before a last s stays", kPortuguese, "atr\xE1s", "atr\xE1s"},
        {"o acute before a last o stays", kPortuguese, "a av\xF3o", "a av\xF3o"},
        {"not at the word's end", kPortuguese, "a c\xE1ofa", "a c\xE1ofa"},
        {"a word's first letter", kPortuguese, "a \xE1o", "a \xE1o"},
        {"another language", kSpanish, "la reuni\xE1o", "la reuni\xE1o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeLine line(c.text);
        PortugueseTildeEndings(line.line, c.index);
        EXPECT_EQ(line.Text(), c.expected);
    }
    // The accent read first stays a candidate, after the tilde.
    CodeLine line("a reuni\xE1o");
    PortugueseTildeEndings(line.line, kPortuguese);
    const CharNode* vowel = line.At(7);
    ASSERT_GE(vowel->candidateCount, 2);
    EXPECT_EQ(vowel->classes[1], 0xE1);
    EXPECT_EQ(vowel->distances[0], vowel->distances[1]);
}

TEST_F(WestEuroContext, ItalianFixedWordsWithoutAWordList) {
    // d z e is "che" only when its first glyphs were read poorly.
    struct Case {
        const char* text;
        uint16_t d0, d1;
        const char* expected;
    };
    const Case cases[] = {
        {"dze", 1751, 1000, "che"}, {"dze", 1000, 1751, "che"},       {"dze", 1750, 1750, "dze"},
        {"aLI", 1000, 1000, "all"}, {"EhausJ", 1000, 1000, "EhausJ"}, {"lO55", 1000, 1000, "1055"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CodeLine line(c.text);
        line.At(0)->distances[0] = c.d0;
        line.At(1)->distances[0] = c.d1;
        EXPECT_TRUE(WestEuropeanModule::CheckPunctuationAndDigits(line.line, &line.tree, kItalian));
        EXPECT_EQ(line.Text(), c.expected);
    }
}

TEST_F(WestEuroContext, ItalianAuriWithAWideGapIsAUn) {
    CodeLine line("auri", {0, 9, 2, 2});
    const int iRight = line.At(3)->right;
    EXPECT_TRUE(WestEuropeanModule::CheckPunctuationAndDigits(line.line, &line.tree, kItalian));
    ASSERT_EQ(line.Text(), "a un");
    EXPECT_EQ(line.At(1)->left, line.At(0)->right + 1);
    EXPECT_EQ(line.At(1)->right, line.At(2)->left - 1);
    EXPECT_EQ(line.At(3)->right, iRight);

    CodeLine narrow("auri", {0, 5, 2, 2});
    EXPECT_TRUE(WestEuropeanModule::CheckPunctuationAndDigits(narrow.line, &narrow.tree, kItalian));
    EXPECT_EQ(narrow.Text(), "auri");
}

TEST_F(WestEuroContext, RaisedMarksCloseTogetherAreADoubleQuote) {
    struct Case {
        const char* name;
        const char* text;
        uint16_t flags0, flags1;
        int gap;
        const char* expected;
    };
    const Case cases[] = {
        {"two raised apostrophes", "''", 0x80, 0x80, 4, "\""},
        {"raised period and apostrophe", ".'", 0x80, 0x80, 4, "\""},
        {"a raised and a low period", "..", 0x80, 0, 4, ".."},
        {"too far apart", "''", 0x80, 0x80, 26, "''"},
        {"as far as they may be", "''", 0x80, 0x80, 25, "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeLine line(c.text, {0, c.gap});
        line.At(0)->positionFlags = c.flags0;
        line.At(1)->positionFlags = c.flags1;
        const int right = line.At(1)->right;
        EXPECT_TRUE(WestEuropeanModule::CheckPunctuationAndDigits(line.line, &line.tree, kGerman));
        EXPECT_EQ(line.Text(), c.expected);
        if (std::strcmp(c.expected, "\"") == 0) {
            EXPECT_EQ(line.At(0)->right, right);
        }
    }
}

using module_tests::DrawnLine;

TEST(WestEuroDoubtfulC, ReadAsTheLinesEWhereTheWordThenIsListed) {
    struct Case {
        const char* name;
        std::string text, shapes;  // 'E' drawn as an e, 'C' as a c, else a stem
        std::vector<std::string> words;
        std::string expected;
        bool eCandidate = true;  // each "c" has "e" second
    };
    const Case cases[] = {
        {"drawn as the line's e", "thc bee", "--E -EE", {"the", "bee"}, "the bee"},
        {"drawn as a c, with no c of the line to weigh it against", "thc bee", "--C -EE", {"the", "bee"}, "the bee"},
        {"every c of the word at once", "thcrc bee", "--E-E -EE", {"there", "bee"}, "there bee"},
        {"without an e among its candidates", "thc bee", "--E -EE", {"the", "bee"}, "thc bee", false},
        {"nearer a c its word confirms", "thc arc bee", "--C --C -EE", {"the", "arc", "bee"}, "thc arc bee"},
        {"the word not listed with the e", "thc bee", "--E -EE", {"bee"}, "thc bee"},
        {"a listed word is left", "arc bee", "--E -EE", {"arc", "are", "bee"}, "arc bee"},
        {"no e on the line", "thc", "--E", {"the"}, "thc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnLine drawn(c.text, c.shapes, 1800);
        if (c.eCandidate) drawn.OfferSecond('c', 'e', 2000);
        CharNode* line = drawn.line;
        const auto listed = [&](const std::string& w) {
            return std::find(c.words.begin(), c.words.end(), w) != c.words.end();
        };
        modules::DoubtfulCOfAPoorLineAsItsE(line, IsLatin1Letter, listed);
        EXPECT_EQ(drawn.Text(), c.expected);
    }
}

// Small hinted type keeps the faint bar of one "e" and drops it from the
// next: the copies read "c" stand a row or column off the line's "e" and
// differ from them by a few pixels more than the line's "e" differ from each
// other. A word with two of them is listed with neither turned alone; on a
// clean line too, once the words are settled, they all become "e" where
// that makes the word listed.
TEST_F(WestEuroContext, SettledWordsTakeTheLinesEForEveryCReadInTheirPlace) {
    struct Case {
        const char* name;
        std::string text, shapes;  // 'E' drawn as the line's e, 'O' as one a few pixels off, 'C' as a c
        std::string expected;
    };
    const Case cases[] = {
        {"two c of one word", "heute rcdc", "-E--E -O-O", "heute rede"},
        {"one c alone", "heute dc", "-E--E -O", "heute de"},
        {"drawn as a c the word confirms", "heute rcdc arc", "-E--E -C-C --C", "heute rcdc arc"},
        {"the word not listed with e", "heute zcdc", "-E--E -O-O", "heute zcdc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WestEuropeanModule::Close();
        Open(kGerman, {"heute", "rede", "de", "arc"});
        DrawnLine drawn(c.text, c.shapes, 1800);
        drawn.OfferSecond('c', 'e', 2000);
        CharNode* line = drawn.line;
        CReadAsTheLinesE(line, kGerman, true);
        EXPECT_EQ(drawn.Text(), c.expected);
    }
}

// Hinted small type joins an "n", "r" or "v" to the "i" after it, read "m",
// "n" or "w", and the i's dot over its last stem reads as an apostrophe.
// Glyphs 8 columns wide and 12 rows tall; the mark's box is given in the
// columns of the glyph before it and the rows above the line's top (11).
// The stem of a small "j" whose one-pixel dot was lost reads "J": no taller
// than the small letters (rows 4-11 here) and hanging below their feet, it
// is the small letter; a capital's height or a foot on the baseline is not.
TEST(WestEuroSmallJ, AStemAsShortAsTheSmallLettersHangingIsASmallJ) {
    struct Case {
        const char* name;
        std::string text;
        int bottom, top;  // the "J", rows
        std::string expected;
    };
    const Case cases[] = {
        {"as short, hanging", "Juega", 0, 11, "juega"},
        {"a capital's height, hanging", "Juega", 0, 15, "Juega"},
        {"as short, on the baseline", "Juega", 4, 11, "Juega"},
        {"too few small letters to measure", "Ju", 0, 11, "Ju"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeLine line(c.text);
        for (CharNode* n = line.line->firstChild; n != nullptr; n = n->next) n->bottom = 4;
        CharNode* j = line.At(0);
        j->bottom = static_cast<int16_t>(c.bottom);
        j->top = static_cast<int16_t>(c.top);
        StemOfJAsSmallJ(line.line);
        EXPECT_EQ(line.Text(), c.expected);
    }
}

TEST(WestEuroIDot, ADotOverTheLastStemOfTheLetterBeforeIsItsI) {
    struct Case {
        const char* name;
        std::string text;
        int left, right, bottom, top;  // the mark: columns from the glyph before it, rows
        std::string expected;
    };
    const Case cases[] = {
        {"a dot over an m", "bem'ssimo", 5, 6, 13, 14, "benissimo"},
        {"a dot over a w", "w'sitato", 5, 6, 13, 14, "visitato"},
        {"over an n read for ri", "pan'a", 5, 7, 12, 14, "paria"},
        {"an apostrophe, taller than wide", "un'altra", 6, 7, 13, 16, "un'altra"},
        {"a dot beside the letter", "un'altra", 8, 9, 13, 14, "un'altra"},
        {"a dot over the letter's left half", "bem'ssimo", 1, 2, 13, 14, "bem'ssimo"},
        {"a dot far above the letter", "bem'ssimo", 5, 6, 20, 21, "bem'ssimo"},
        {"over a letter of no such pair", "la'mo", 5, 6, 13, 14, "la'mo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeLine line(c.text);
        const int at = static_cast<int>(c.text.find('\''));
        CharNode* mark = line.At(at);
        const CharNode* letter = line.At(at - 1);
        mark->left = static_cast<int16_t>(letter->left + c.left);
        mark->right = static_cast<int16_t>(letter->left + c.right);
        mark->bottom = static_cast<int16_t>(c.bottom);
        mark->top = static_cast<int16_t>(c.top);
        IDotOverTheLetterBefore(line.line);
        EXPECT_EQ(line.Text(), c.expected);
    }
}

}  // namespace
}  // namespace engine::westeuro
