/*
 * Checks spelling look-up, ending rules, compound splitting and the correction of recognized text
 * lines in the Western European language module. The fixture writes small generated word lists
 * into a temporary directory and opens the module on them for one language at a time. The module's
 * state is static, so a list stays in force until the next close, and the free look-up functions
 * depend on that open list. Correction tests build a one-line layout tree from glyphs with ranked
 * candidates, run one module step on it and read back the first candidate of each node. Most cases
 * sit just inside or just outside a limit, so the numbers in the tables pin down thresholds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_shape_rules.h"
#include "modules/westeuro/westeuro_word_check.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace engine::westeuro {
namespace {

constexpr int16_t kFrench = 2, kGerman = 3, kDutch = 4, kItalian = 5, kSpanish = 6, kSwedish = 7, kPortuguese = 8,
                  kNorwegian = 9, kDanish = 10, kFinnish = 11;

// ---- Word lists --------------------------------------------------------------

uint32_t GetU32(const std::string& b, size_t entry) {
    // Bytes are joined lowest first, so 80 00 00 00 gives 128. The inner cast to uint8_t matters
    // where char is signed: without it a byte of 0x80 or more would widen to a negative number and
    // set all the higher bits.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[4 * entry + i])) << (8 * i);
    return v;
}
// Overwrites four bytes in place, lowest first, and does not grow the string; the entry must
// already exist, which is why ListBytes inserts its padding before calling this.
void PutU32(std::string* b, size_t entry, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[4 * entry + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A list of Latin-1 words written by the word-list writer, its header
// carrying a block bound for every length up to 30 as the module's lists do.
std::string ListBytes(const std::vector<std::string>& words) {
    // The header is a row of 32-bit entries, and entry 1 holds the header's own size in bytes.
    // With a size of 28 there are 7 entries, so 4 * 25 = 100 bytes go in at offset 28 and entries
    // 7 to 31 are filled, which pushes the words back by 100 bytes. Only entry 1 is then
    // rewritten, to 128; the other existing bounds keep their values.
    wordlists::WordList8 list;
    for (const std::string& w : words) list.Add(w);
    std::string bytes = list.PlainBytes();
    const uint32_t header = GetU32(bytes, 1);
    const size_t entries = header / 4;
    if (entries < 32) {
        const uint32_t last = GetU32(bytes, entries - 1);
        std::string extra(4 * (32 - entries), '\0');
        bytes.insert(header, extra);
        // Repeating the last bound gives the added lengths equal bounds on both sides, so they
        // hold no words. Left at zero, those entries would fall below the bounds before them.
        for (size_t e = entries; e < 32; ++e) PutU32(&bytes, e, last);
        PutU32(&bytes, 1, 4 * 32);
    }
    return bytes;
}

// Slot 0 belongs to index 2, so kGerman (3) takes slot 1, "dict_ger.dat". The index must lie in 2
// to 11, and the array must keep the order of the language constants.
const char* MainFile(int16_t index) {
    static const char* const files[] = {"dict_fr.dat",  "dict_ger.dat", "dict_dut.dat", "dict_it.dat", "dict_sp.dat",
                                        "dict_swe.dat", "dict_pt.dat",  "dict_no.dat",  "dict_dk.dat", "dict_fi.dat"};
    return files[index - 2];
}
// An index other than German or Swedish falls through to the Finnish name, so callers must first
// make sure that the language has a root list, as Use does.
const char* RootFile(int16_t index) {
    return index == kGerman ? "rootword_ger.dat" : index == kSwedish ? "rootword_swe.dat" : "rootword_fi.dat";
}

// The module opened for one language with generated lists; closed at the
// end of each test.
class WestEuroWords : public ::testing::Test {
protected:
    // Closing first drops any language left open elsewhere in the process, since the module is
    // shared static state. The path has to be set before Use, because Open finds the lists through
    // it.
    void SetUp() override {
        WestEuropeanModule::Close();
        OcrSetResourcePath(dir.path().string().c_str());
    }
    // Runs before the fixture's members are destroyed, so the module is closed and the path reset
    // while the temporary directory still exists.
    void TearDown() override {
        WestEuropeanModule::Close();
        OcrSetResourcePath("");
    }
    // Can be called repeatedly within a test: it closes the module, replaces the lists and opens
    // them again. The ASSERT macros return from this function only, so after a failed opening the
    // calling test still runs on.
    void Use(int16_t index, const std::vector<std::string>& words, const std::vector<std::string>& roots = {"wort"}) {
        WestEuropeanModule::Close();
        dir.write(MainFile(index), ListBytes(words));
        // Root lists are written just for the three languages that split compounds. The default
        // root "wort" gives tests that don't deal with compounds a root list with something in it.
        if (index == kGerman || index == kSwedish || index == kFinnish) dir.write(RootFile(index), ListBytes(roots));
        ASSERT_TRUE(WestEuropeanModule::Open(index));
        ASSERT_NE(WestEuropeanModule::MainWordList(), nullptr);
    }
    testkit::TempDir dir{"westeuro-words"};
};

// ---- Plain look-up -----------------------------------------------------------

TEST_F(WestEuroWords, PlainLookUpIgnoresLetterCase) {
    // The listed words have 4, 5 and 2 letters, which separates the two kinds of failure: -1 means
    // words of that length exist but this one is not among them ("hase"), -2 means there was
    // nothing to search, because the word is too short, too long, or of a length the list lacks.
    Use(kGerman, {"haus", "\xE4pfel", "ab"});
    struct Case {
        std::string word;
        int16_t result;
    };
    const Case cases[] = {
        {"haus", 0},
        {"Haus", 0},
        {"HAUS", 0},
        {"\xC4PFEL", 0},
        {"\xE4pfel", 0},
        {"hase", -1},
        {"AB", 0},
        {"a", -2},
        {"", -2},
        {"abc", -2},  // no words of 3 letters
        {std::string(31, 'q'), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(WordInDictionary(c.word.c_str()), c.result);
    }
    // The conventions differ: WordInDictionary gives 0 for a word it finds, while
    // CheckWordMorphology gives 1 for a word it accepts and 0 otherwise.
    EXPECT_EQ(CheckWordMorphology(kGerman, "HAUS"), 1);
    // With no list open the look-up reports -2, just as for a length without words, and the
    // morphology check turns that into a plain refusal.
    WestEuropeanModule::Close();
    EXPECT_EQ(WordInDictionary("haus"), -2);
    EXPECT_EQ(CheckWordMorphology(kGerman, "haus"), 0);
}

TEST_F(WestEuroWords, CaseFoldingOfTheComparisons) {
    const uint8_t upperThorn[] = {0xDE}, lowerThorn[] = {0xFE};
    const uint8_t upperA[] = {0xC4}, lowerA[] = {0xE4};
    // The result is 0 for equal words and otherwise takes the sign of the first difference after
    // folding. In "abd" against "ABC" the first two pairs fold to equal letters and d against c
    // decides.
    EXPECT_EQ(CompareWordNoCase(upperA, lowerA, 1), 0);
    EXPECT_EQ(CompareWordNoCase(upperThorn, lowerThorn, 1), -1);  // 0xDE is not folded
    EXPECT_EQ(CompareWordNoCase(reinterpret_cast<const uint8_t*>("abd"), reinterpret_cast<const uint8_t*>("ABC"), 3),
              1);
    // Unlike the comparison above, this function does fold 0xDE, by adding 0x20. The same step
    // turns the multiplication sign 0xD7 into the division sign 0xF7, while 0xDF stays as it is.
    EXPECT_EQ(ToLowerLatin1(0xDE), 0xFE);
    EXPECT_EQ(ToLowerLatin1(0xDF), 0xDF);
    EXPECT_EQ(ToLowerLatin1(0xD7), 0xF7);
}

// Blocks of more than 32,767 words are searched whole.
TEST_F(WestEuroWords, WordInABlockOfMoreThan32767WordsIsFound) {
    // Each number becomes "a" and four base-26 digits, lowest digit first: 27 gives digits 1, 1,
    // 0, 0 and so "abbaa". Four digits reach 456,976 values, so the 40,000 words are distinct, and
    // all have 5 letters and share one block. They are not generated in alphabetical order.
    std::vector<std::string> words;
    for (int i = 0; i < 40000; ++i) {
        std::string w = "a";
        for (int k = i, j = 0; j < 4; ++j, k /= 26) w += static_cast<char>('a' + k % 26);
        words.push_back(w);
    }
    Use(kFrench, words);
    // These indexes count the order of generation, not the alphabetical place of a word in the
    // block.
    for (const int i : {0, 20000, 32767, 32768, 39999}) {
        SCOPED_TRACE(words[i]);
        EXPECT_EQ(WordInDictionary(words[i].c_str()), 0);
    }
    // Both have 5 letters, so the block is searched and the answer is -1, not -2. Since 39999 /
    // 26^3 is 2, no generated word ends in a letter past c, and both probes sort after the last
    // listed word.
    EXPECT_EQ(WordInDictionary("zzzzz"), -1);
    EXPECT_EQ(WordInDictionary("azzzz"), -1);
}

// ---- Ending rules --------------------------------------------------------------

struct EndingCase {
    // The listed words make up the entire main list for the case, so an accepted word can owe its
    // acceptance to nothing else.
    int16_t language;
    std::vector<std::string> listed;
    const char* word;
    bool accepted;
};

TEST_F(WestEuroWords, EndingRulesPerLanguage) {
    // No case lists the tested word itself, so plain look-up can't accept it and a rule has to
    // produce the listed form. For Dutch "maakt" the t goes, the double vowel becomes single and
    // -en is added: maak, mak, maken. "leeft" turns its f into v but keeps the double vowel, so it
    // reaches "leeven" and not "leven". The rejected cases matter as much as the others: they keep
    // a rule from being widened unnoticed.
    const EndingCase cases[] = {
        // German: cut 1 of -en, or the stem of -ten plus -en.
        {kGerman, {"machte"}, "machten", true},
        {kGerman, {"machen"}, "machten", true},
        {kGerman, {"mach"}, "machten", false},
        {kGerman, {"spielen"}, "spielst", true},
        // Dutch: the infinitive rebuilt from the stem.
        {kDutch, {"maken"}, "maakt", true},
        {kDutch, {"leeven"}, "leeft", true},
        {kDutch, {"leven"}, "leeft", false},
        {kDutch, {"lopen"}, "loopt", true},
        {kDutch, {"gemaken"}, "gemaakt", true},
        {kDutch, {"maken"}, "gemaakt", true},
        {kDutch, {"reizen"}, "reist", true},
        {kDutch, {"kni\xEBn"}, "kniet", true},
        // French: endings of the three groups and the elided article.
        {kFrench, {"homme"}, "l'homme", true},
        {kFrench, {"homme"}, "s'homme", false},
        {kFrench, {"parler"}, "parlons", true},
        {kFrench, {"finir"}, "finissons", true},
        {kFrench, {"parler"}, "parlions", false},  // the cut-4 column holds -inos
        // An acute e before a mute ending is written grave: no rule makes
        // the form with the acute.
        {kFrench,
         {"pr\xE9"
          "f\xE9rer"},
         "pr\xE9"
         "f\xE9rons",
         true},
        {kFrench,
         {"pr\xE9"
          "f\xE9rer"},
         "pr\xE9"
         "f\xE9re",
         false},
        {kFrench,
         {"pr\xE9"
          "f\xE9rer"},
         "pr\xE9"
         "f\xE9rent",
         false},
        {kFrench,
         {"c\xE9"
          "der"},
         "c\xE9"
         "des",
         false},
        {kFrench, {"pr\xE9senter"}, "pr\xE9sente", true},
        // An infinitive as a stem takes the future and the conditional, a
        // plural s, and in -ir the feminine; no other ending.
        {kFrench,
         {"pr\xE9"
          "f\xE9rer"},
         "pr\xE9"
         "f\xE9rerait",
         true},
        {kFrench,
         {"pr\xE9"
          "f\xE9rer"},
         "pr\xE9"
         "f\xE9rerit",
         false},
        {kFrench, {"finir"}, "finirit", false},
        {kFrench, {"finir"}, "finirent", true},
        {kFrench, {"hiver"}, "hivers", true},
        {kFrench, {"noir"}, "noires", true},
        {kFrench, {"livre"}, "livreit", false},
        // Italian.
        {kItalian, {"parlare"}, "parliamo", true},
        {kItalian, {"credere"}, "credevano", true},
        {kItalian, {"parlare"}, "parlavano", false},  // group 1 has no -avano
        // Spanish.
        {kSpanish, {"hablar"}, "hablamos", true},
        {kSpanish, {"casa"}, "casas", true},
        {kSpanish, {"vivir"}, "vivimos", true},
        // The imperfect, the preterite's longer endings, the future and the
        // conditional (octal escapes where a hex one would take the letter
        // after it); the imperfect without its accent is no form, and the
        // preterite's accented last vowel is not taken ("estar", "est\xF3").
        {kSpanish, {"haber"}, "hab\355a", true},
        {kSpanish, {"haber"}, "habia", false},
        {kSpanish, {"vivir"}, "viv\355amos", true},
        {kSpanish, {"hablar"}, "habl\341bamos", true},
        {kSpanish, {"hablar"}, "hablaban", true},
        {kSpanish, {"comer"}, "comieron", true},
        {kSpanish, {"hablar"}, "hablasteis", true},
        {kSpanish, {"vivir"}, "vivir\xE1", true},
        {kSpanish, {"comer"}, "comer\355an", true},
        {kSpanish, {"casa"}, "casa\xE1", false},  // the future's stem is an infinitive
        {kSpanish, {"estar"}, "est\xF3", false},
        // A plural that loses the accent of its singular's last vowel.
        {kSpanish, {"codificaci\xF3n"}, "codificaciones", true},
        {kSpanish, {"franc\xE9s"}, "franceses", true},
        {kSpanish, {"codificaci\xF3n"}, "codificaci\xF3nes", true},  // the plain plural as before
        {kSpanish, {"cami\xF3n"}, "camiomes", false},
        // Portuguese: the -ar table, and -ando before any table.
        {kPortuguese, {"falar"}, "falei", true},
        {kPortuguese, {"falar"}, "falando", true},
        {kPortuguese, {"comer"}, "comias", true},
        // Only the first column gives the infinitive.
        {kPortuguese, {"falares"}, "falamos", true},
        {kPortuguese, {"falar"}, "falamos", false},
        // Swedish, Norwegian, Danish.
        {kSwedish, {"flicka"}, "flickor", true},
        {kSwedish, {"bil"}, "bilar", true},
        {kNorwegian, {"bil"}, "bilene", true},
        {kNorwegian, {"bo"}, "bodde", true},
        {kDanish, {"bil"}, "bilerne", true},
        {kDanish, {"bi"}, "bie", false},  // a 3-letter word is never shortened
        // Finnish: the case step takes the -a of -ssa, not -ssa.
        {kFinnish, {"taloss"}, "talossa", true},
        {kFinnish, {"talo"}, "talossa", false},
        {kFinnish, {"talo"}, "talokin", true},
        {kFinnish, {"talo"}, "talot", true},
        // Rules of another language do not apply.
        {kGerman, {"hablar"}, "hablamos", false},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.word);
        // Reopens the module with this case's list, so nothing carries over from the case before,
        // even where the language stays the same.
        Use(c.language, c.listed);
        EXPECT_EQ(CheckWordMorphology(c.language, c.word), c.accepted ? 1 : 0);
    }
}

TEST_F(WestEuroWords, EndingRulesRefuseOtherIndexesAndLengths) {
    // The rule functions return 0 when a rule leads to a listed word and -1 when none does or the
    // arguments are refused. The index is checked against the function's own language even though
    // the German list is open, 12 lies just past the last language, and the long word has 35 + 7 =
    // 42 letters.
    Use(kGerman, {"machte", "ab"});
    EXPECT_EQ(GermanEndingRules(kGerman, "machten"), 0);
    EXPECT_EQ(GermanEndingRules(kFrench, "machten"), -1);
    EXPECT_EQ(InflectionRules(12, "machten"), -1);
    EXPECT_EQ(GermanEndingRules(kGerman, "a"), -1);
    EXPECT_EQ(GermanEndingRules(kGerman, (std::string(35, 'x') + "machten").c_str()), -1);
}

// ---- Compounds ----------------------------------------------------------------

struct CompoundCase {
    // The two lists play different parts: the first half of a compound is sought in the main list,
    // the last half in the root list.
    int16_t language;
    std::vector<std::string> listed;
    std::vector<std::string> roots;
    const char* word;
    bool accepted;
};

TEST_F(WestEuroWords, CompoundsSplitIntoListedFirstPartAndRootWord) {
    // A linking ending is taken off the first part before its look-up: "zeitungshaus" splits into
    // "zeitungs" and "haus", and without the s "zeitung" is listed. Swedish also rebuilds changed
    // stems, such as "systra" to "syster", "flicke" to "flicka" and "pojk" to "pojke".
    // "bahnhofstrasse" has 14 letters, one too many for a German last part and just short enough
    // for a Swedish one.
    const CompoundCase cases[] = {
        {kGerman, {"haus"}, {"bahn"}, "hausbahn", true},  // 4 + 4
        {kGerman, {"haus"}, {"bahn"}, "HAUSBAHN", true},
        {kGerman, {"zeitung"}, {"haus"}, "zeitungshaus", true},  // linking s
        {kGerman, {"frau"}, {"haus"}, "frauenhaus", true},       // en
        {kGerman, {"kind"}, {"haus"}, "kinderhaus", true},       // er
        {kGerman, {"tag"}, {"licht"}, "tageslicht", true},       // es
        {kGerman, {"lust"}, {"bahn"}, "lustigbahn", true},       // ig
        {kGerman, {"haus"}, {"bahnhof"}, "hausbahnhof", true},   // a longer last part
        {kGerman, {"haus"}, {"bahn"}, "hausbahnx", false},
        {kGerman, {"hau"}, {"sbah"}, "hausbah", false},                        // 7 letters are not split
        {kGerman, {"haus"}, {"bahnhofstrasse"}, "hausbahnhofstrasse", false},  // last parts of 4-13 letters
        {kSwedish, {"haus"}, {"bahnhofstrasse"}, "hausbahnhofstrasse", true},  // 4-14
        {kSwedish, {"syster"}, {"bord"}, "systrabord", true},
        {kSwedish, {"flicka"}, {"bord"}, "flickebord", true},
        {kSwedish, {"pojke"}, {"bord"}, "pojkbord", true},
        {kSwedish, {"hus"}, {"bord"}, "husebord", false},
        {kFinnish, {"kala"}, {"talo"}, "kalastalo", true},
        {kFinnish, {"kala"}, {"talo"}, "kalantalo", false},  // only a linking s goes
        {kFinnish, {"kalan"}, {"talo"}, "kalantalo", true},
    };
    for (const CompoundCase& c : cases) {
        SCOPED_TRACE(c.word);
        Use(c.language, c.listed, c.roots);
        EXPECT_EQ(CheckWordMorphology(c.language, c.word), c.accepted ? 1 : 0);
    }
}

TEST_F(WestEuroWords, RootWordLookUp) {
    // The roots have 4 and 7 letters. The codes are those of the main look-up: 0 found, -1 absent
    // among words of that length, -2 no words to search.
    Use(kGerman, {"haus"}, {"bahn", "strasse"});
    EXPECT_EQ(RootWordLookup("bahn"), 0);
    EXPECT_EQ(RootWordLookup("BAHN"), 0);
    EXPECT_EQ(RootWordLookup("bahx"), -1);
    EXPECT_EQ(RootWordLookup("hof"), -2);     // shorter than 4
    EXPECT_EQ(RootWordLookup("bahnen"), -2);  // no words of 6 letters
    // Danish is refused by its index alone; the very same word splits under German on the next
    // line with the same lists open.
    EXPECT_EQ(CompoundRootCheck(kDanish, "hausbahn"), -1);
    EXPECT_EQ(CompoundRootCheck(kGerman, "hausbahn"), 0);
}

// ---- Word correction -----------------------------------------------------------

uint16_t Cls(uint8_t code) {
    return ClassOfCode(code);
}

// A glyph of a test line: its candidates (Latin-1 codes, best first) and
// their distances; " " is a space node.
struct Glyph {
    // Candidates and distances run in parallel. A smaller distance is a closer match, and a
    // candidate without one gets 1000 when the line is built. The first candidate is the current
    // reading, even where a later one is given a smaller distance.
    std::string candidates;
    std::vector<uint16_t> distances;
    uint16_t positionFlags = 0;
    uint8_t positionSource = 0;
};

struct TestLine {
    // The tree owns the nodes, and line merely points into it, so the pointer is valid only as
    // long as this object lives.
    LayoutTree tree;
    CharNode* line = nullptr;
    explicit TestLine(const std::vector<Glyph>& glyphs) {
        // EXPECT rather than ASSERT, since ASSERT returns from the function, which a constructor
        // doesn't allow.
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
        CharNode* prev = nullptr;
        int x = 0;
        for (const Glyph& g : glyphs) {
            // Boxes are 8 wide and start 10 apart, which leaves an even gap of 2 between
            // neighbours, so spacing favours no particular word division.
            const BoxRect box{static_cast<int16_t>(x), 20, static_cast<int16_t>(x + 8), 0};
            CharNode* n = LayoutTree::InsertChar(&tree, line, prev, nullptr, box, 0);
            x += 10;
            if (g.candidates == " ") {
                // A space is marked by its flag and has no candidates, so code that walks the line
                // must test the flag before it reads classes[0], as Reading does.
                n->space = 1;
                n->candidateCount = 0;
            } else {
                n->candidateCount = static_cast<uint16_t>(g.candidates.size());
                for (size_t i = 0; i < g.candidates.size(); ++i) {
                    n->classes[i] = Cls(static_cast<uint8_t>(g.candidates[i]));
                    n->distances[i] = i < g.distances.size() ? g.distances[i] : 1000;
                }
            }
            n->positionFlags = g.positionFlags;
            n->positionSource = g.positionSource;
            prev = n;
        }
    }
    ~TestLine() { LayoutTree::Destroy(&tree); }
    // Shows only the first candidate of each node, so a correction becomes visible here just when
    // it changes classes[0] or the chain of nodes.
    std::string Reading() const {
        std::string s;
        for (const CharNode* n = line->firstChild; n; n = n->next)
            s += n->space ? ' ' : static_cast<char>(kClassAlphabet[n->classes[0]]);
        return s;
    }
};

// Plain glyphs, one per character.
std::vector<Glyph> Plain(const std::string& text) {
    // With one candidate per glyph there is no other letter to choose, so only glyphs replaced
    // through With can be corrected from their candidates.
    std::vector<Glyph> glyphs;
    for (char c : text) glyphs.push_back({std::string(1, c), {1000}});
    return glyphs;
}
// Takes the glyphs by value and returns the changed copy, so calls can be nested to replace
// several positions. The index must lie within the text, and the letter that stood there is
// dropped entirely.
std::vector<Glyph> With(std::vector<Glyph> glyphs, size_t at, Glyph g) {
    glyphs[at] = std::move(g);
    return glyphs;
}

TEST_F(WestEuroWords, NextWordReadsLowerCasedTextUpToAMark) {
    Use(kGerman, {"haus"});
    TestLine t(Plain("HAUS\xC4/x, ab"));
    CharNode *first = nullptr, *next = nullptr;
    // Holds 31 letters and the terminating zero, which is the most NextWord writes, as the
    // 40-letter line below shows.
    char text[32];
    // The last argument says whether a slash counts as part of a word. With false the slash ends
    // the word and next moves past it to the x; with true the word runs on to the comma.
    WestEuropeanModule::NextWord(t.line->firstChild, &first, &next, text, false);
    EXPECT_STREQ(text, "haus\xE4");
    EXPECT_EQ(first, t.line->firstChild);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(kClassAlphabet[next->classes[0]], 'x');
    WestEuropeanModule::NextWord(t.line->firstChild, &first, &next, text, true);
    EXPECT_STREQ(text, "haus\xE4/x");
    // Continues from the returned position, the way a caller walks a line. The blank before "ab"
    // is skipped, and a null next marks the end of the line.
    WestEuropeanModule::NextWord(next, &first, &next, text, true);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(next, nullptr);

    // The letters past the 31st are passed over, not handed out as another word, so next is null.
    TestLine longWord(Plain(std::string(40, 'a')));
    WestEuropeanModule::NextWord(longWord.line->firstChild, &first, &next, text, false);
    EXPECT_EQ(std::strlen(text), 31u);
    EXPECT_EQ(next, nullptr);
}

struct CorrectionCase {
    const char* name;
    std::vector<Glyph> glyphs;
    bool slanted;
    const char* expected;
};

TEST_F(WestEuroWords, DoubtfulLettersCorrectedByTheWordList) {
    // "han8d" is listed on purpose: reading the 4 of "h4n8d" as a would give a listed word, so
    // that case can fail only on its two digits. In the same way "hund" and "hand" are there to
    // show that a refusal comes from the distance or position, not from a missing word.
    Use(kGerman, {"haus", "hend", "land", "hand", "tier", "hund", "han8d"});
    // A glyph whose position fits no letter.
    const uint16_t noLetterFits = 512 | 16;
    // What counts is how far a candidate lies behind the first one. For o to a, 250 is accepted
    // and 300 is not; c to e still passes at 350, where c to a fails. A slash on a slanted line
    // passes at 700, and a comma passes at 100 but not at 300. In "lend" either glyph alone would
    // give a listed word ("hend" or "land"); the earlier one is changed and the other is then
    // left.
    const CorrectionCase cases[] = {
        {"doubtful n read as u", With(Plain("hans"), 2, {"nu", {1000, 1050}}), false, "haus"},
        {"a listed word is kept", With(Plain("hand"), 1, {"au", {1000, 1010}}), false, "hand"},
        {"one letter per word", With(With(Plain("lend"), 0, {"lh", {1000, 1050}}), 1, {"ea", {1000, 1050}}), false,
         "hend"},
        {"wide letter within its threshold", With(Plain("hond"), 1, {"oa", {1000, 1250}}), false, "hand"},
        {"beyond it", With(Plain("hond"), 1, {"oa", {1000, 1300}}), false, "hond"},
        {"c to e with a wider threshold", With(Plain("hcnd"), 1, {"ce", {1000, 1350}}), false, "hend"},
        {"c to a without it", With(Plain("hcnd"), 1, {"ca", {1000, 1350}}), false, "hcnd"},
        {"r, t and c replace each other where no letter fits",
         With(Plain("rier"), 0, {"rt", {1000, 1050}, noLetterFits, 2}), false, "tier"},
        {"other letters do not", With(Plain("hnnd"), 1, {"nu", {1000, 1050}, noLetterFits, 2}), false, "hnnd"},
        {"a slash inside a word on a slanted line", With(Plain("h/nd"), 1, {"/a", {1000, 1700}}), true, "hand"},
        {"a slash ends the word on an upright line", With(Plain("h/nd"), 1, {"/a", {1000, 1700}}), false, "h/nd"},
        {"a comma joins two words", With(Plain("ha,d"), 2, {",n", {1000, 1100}}), false, "hand"},
        {"a comma far ahead of its letter", With(Plain("ha,d"), 2, {",n", {1000, 1300}}), false, "ha,d"},
        {"a mark ends the word", With(Plain("han,"), 3, {",d", {1000, 1100}}), false, "hand"},
        {"a word with one digit", With(Plain("h4nd"), 1, {"4a", {1000, 1050}}), false, "hand"},
        {"two digits leave it alone", With(Plain("h4n8d"), 1, {"4a", {1000, 1050}}), false, "h4n8d"},
    };
    for (const CorrectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestLine t(c.glyphs);
        LineContext context;
        WestEuropeanModule::CorrectWordsByDictionary(t.line, &t.tree, context, c.slanted, nullptr);
        EXPECT_EQ(t.Reading(), c.expected);
    }
}

// On a noisy or blurred line, and in small type, an unknown word takes the
// nearest candidates of its poorly matched glyphs that make it listed, a
// little farther than the usual limit: one glyph, two in a long word.
TEST_F(WestEuroWords, DoubtfulGlyphsOfAPoorLineMakeAListedWord) {
    Use(kGerman, {"hand", "hund", "lichter", "mm"});
    // Both glyphs read as q at 1600 with the right letter 100 behind, so "lichter" starts out as
    // "lqchtqr" and needs two replacements at once to become listed.
    const Glyph qi = {"qi", {1600, 1700}}, qe = {"qe", {1600, 1700}};
    const std::vector<Glyph> lichter = With(With(Plain("lichter"), 1, qi), 5, qe);
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        modules::LineConditions conditions;
        int xHeightRows;  // of the line's small letters in the work image; 0 unmeasured
        const char* expected;
    };
    const modules::LineConditions noisy{.known = true, .noisy = true}, blurred{.known = true, .blurred = true},
        crisp{.known = true};
    // Two things must hold: the line is poor or its type small, and the glyph itself matched
    // badly, since 1600 qualifies and 1200 does not. A candidate 400 behind is taken, one 600
    // behind is not. In the "qua" case both u and a lead to listed words, "hund" and "hand", and a
    // wins because it lies nearer.
    const Case cases[] = {
        {"two doubtful glyphs of a long noisy word", lichter, noisy, 0, "lichter"},
        {"and of a blurred one", lichter, blurred, 0, "lichter"},
        {"and of a crisp line of small type", lichter, crisp, 12, "lichter"},
        {"not on a line of unknown conditions", lichter, {}, 0, "lqchtqr"},
        {"nor on a crisp one", lichter, crisp, 0, "lqchtqr"},
        {"nor on a crisp one of larger type", lichter, crisp, 20, "lqchtqr"},
        {"nor for glyphs read well", With(With(Plain("lichter"), 1, {"qi", {1200, 1260}}), 5, {"qe", {1200, 1260}}),
         noisy, 0, "lqchtqr"},
        {"one glyph at a time in a short word",
         With(With(Plain("hand"), 1, {"qa", {1600, 1700}}), 3, {"qd", {1600, 1700}}), noisy, 0, "hqnq"},
        {"a candidate from a little farther", With(Plain("hand"), 1, {"qa", {1600, 2000}}), noisy, 0, "hand"},
        {"but not from farther still", With(Plain("hand"), 1, {"qa", {1600, 2200}}), noisy, 0, "hqnd"},
        // A candidate listed nearer than the first costs nothing: it is no
        // dearer than one a little farther.
        {"a candidate nearer than the first", With(Plain("hand"), 1, {"qua", {1600, 2000, 1500}}), noisy, 0, "hand"},
        // A listed run of consonants is an abbreviation, not the word.
        {"a word without a vowel is not taken", With(Plain("wm"), 0, {"wm", {1600, 2000}}), noisy, 0, "wm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLine t(c.glyphs);
        LineContext context;
        context.conditions = c.conditions;
        // Rows are counted with both ends included: 12 rows from baseline 10 put xHeight at 21. A
        // count of 0 leaves the metrics untouched, which stands for an unmeasured line.
        if (c.xHeightRows > 0) {
            context.metrics.baseline = 10;
            context.metrics.xHeight = static_cast<int16_t>(10 + c.xHeightRows - 1);
        }
        WestEuropeanModule::CorrectWordsByDictionary(t.line, &t.tree, context, false, nullptr);
        EXPECT_EQ(t.Reading(), c.expected);
    }
}

TEST_F(WestEuroWords, NothingCorrectedWithoutAWordList) {
    // Opens a list that would turn "hans" into "haus" and closes it again, so the unchanged
    // reading shows that a closed module's words are no longer used.
    Use(kGerman, {"haus"});
    WestEuropeanModule::Close();
    TestLine t(With(Plain("hans"), 2, {"nu", {1000, 1050}}));
    LineContext context;
    WestEuropeanModule::CorrectWordsByDictionary(t.line, &t.tree, context, false, nullptr);
    WestEuropeanModule::NormalizeWordCase(t.line, &t.tree, false, nullptr);
    EXPECT_EQ(t.Reading(), "hans");
}

TEST_F(WestEuroWords, BorrowedLettersGiveWayToTheLanguagesOwn) {
    struct Case {
        const char* name;
        int16_t language;
        std::vector<Glyph> glyphs;
        const char* expected;
    };
    // Words such as "p\xE4iv\xE4" are not in the list, so a borrowed letter gives way without the
    // list's support; the list can only hold the change back, when the word as read is listed and
    // the new one is not. A native form 200 behind is taken, one 300 behind is not. Where the
    // first native candidate is too far, a nearer one after it is not tried, as the case with a at
    // 1400 and \xE4 at 1100 shows.
    const Case cases[] = {
        {"Finnish ring read over two dots", kFinnish, With(Plain("p\xE5iv\xE4"), 1, {"\xE5o\xE4", {1000, 1100, 1200}}),
         "p\xE4iv\xE4"},
        {"too far behind", kFinnish, With(Plain("p\xE5iv\xE4"), 1, {"\xE5\xE4", {1000, 1300}}), "p\xE5iv\xE4"},
        {"the first of the language's forms decides", kFinnish,
         With(Plain("p\xE5iv\xE4"), 1,
              {"\xE5"
               "a\xE4",
               {1000, 1400, 1100}}),
         "p\xE5iv\xE4"},
        {"a capital", kFinnish, With(Plain("\xC5iti"), 0, {"\xC5\xC4", {1000, 1200}}), "\xC4iti"},
        {"the bare letter", kDutch, With(Plain("z\xEDjn"), 1, {"\xEDi", {1000, 1150}}), "zijn"},
        {"a borrowed letter for another", kDutch, With(Plain("\xEA\xEBn"), 0, {"\xEA\xED\xEB", {1000, 1050, 1100}}),
         "\xEB\xEBn"},
        {"Norwegian acute over a", kNorwegian, With(Plain("p\xE1"), 1, {"\xE1\xE5", {1000, 1100}}), "p\xE5"},
        {"only the word as read is listed", kNorwegian, With(Plain("caf\xE8"), 3, {"\xE8\xE9", {1000, 1050}}),
         "caf\xE8"},
        {"both listed", kNorwegian,
         With(Plain("r\xE1"
                    "d"),
              1, {"\xE1\xE5", {1000, 1100}}),
         "r\xE5"
         "d"},
        {"a letter the language uses stays", kSwedish,
         With(Plain("id\xE9"), 2,
              {"\xE9"
               "e",
               {1000, 1010}}),
         "id\xE9"},
        {"Italian grave kept", kItalian, With(Plain("cos\xEC"), 3, {"\xEC\xED", {1000, 1010}}), "cos\xEC"},
        {"Italian acute over i", kItalian, With(Plain("cos\xED"), 3, {"\xED\xEC", {1000, 1010}}), "cos\xEC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every language gets the same four words. Some literals are split in two because a hex
        // escape takes in all hex digits after it and would swallow the d.
        Use(c.language, {"caf\xE8",
                         "r\xE1"
                         "d",
                         "r\xE5"
                         "d",
                         "id\xE9"});
        TestLine t(c.glyphs);
        WestEuropeanModule::PreferNativeLetters(t.line, false);
        EXPECT_EQ(t.Reading(), c.expected);
    }
}

TEST_F(WestEuroWords, WordCaseMadeUniform) {
    Use(kGerman, {"autos", "auto", "gmbh", "aus", "haus"});
    // The expected results fit a count of the letters after the first: "AUTos" has U, T against o,
    // s and stays, while "HaUs" has one capital against two small letters and is lowered, keeping
    // its H. By count "GmbH" would be lowered too, though it is listed, so it is an exception by
    // name. In open cases begun small, a small form 200 behind passes and one 700 behind does not.
    // For accented capitals 250 passes and 400 does not, except for \xD6, which is lowered even at
    // 400.
    const CorrectionCase cases[] = {
        {"mostly capitals", Plain("aUTOs"), false, "AUTOS"},
        {"mostly small letters", Plain("AutOs"), false, "Autos"},
        {"the first letter may stay a capital", Plain("HaUs"), false, "Haus"},
        {"equal counts", Plain("AUTos"), false, "AUTos"},
        {"gmbh keeps its case", Plain("GmbH"), false, "GmbH"},
        {"a 3-letter word is kept", Plain("AuS"), false, "AuS"},
        {"an unknown word is kept", Plain("HaUz"), false, "HaUz"},
        {"words of a line apart", Plain("aUTOs AutOs"), false, "AUTOS Autos"},
        // A word begun with a small letter of its own shape is written small
        // where the counts leave the case open, when the small forms were
        // near matches.
        {"equal counts after a small letter",
         With(With(Plain("auTOs"), 2, {"Tt", {1000, 1200}}), 3, {"Oo", {1000, 1100}}), false, "autos"},
        {"a 3-letter word begun small", With(Plain("auS"), 2, {"Ss", {1000, 1200}}), false, "aus"},
        {"its small form too far", With(Plain("auS"), 2, {"Ss", {1000, 1700}}), false, "auS"},
        {"a small form not among the candidates", Plain("auS"), false, "auS"},
        // Accented capitals between small letters.
        {"between small letters", With(Plain("h\xD6he"), 1, {"\xD6\xF6", {1000, 1250}}), false, "h\xF6he"},
        {"its small form too far", With(Plain("h\xCChe"), 1, {"\xCC\xEC", {1000, 1400}}), false, "h\xCChe"},
        // An o-shaped capital and its small form differ in size alone.
        {"one shape in both cases, far", With(Plain("h\xD6he"), 1, {"\xD6\xF6", {1000, 1400}}), false, "h\xF6he"},
        {"a U-shaped capital at the word's end", With(Plain("pi\xD9 x"), 2, {"\xD9\xF9", {1000, 1250}}), false,
         "pi\xF9 x"},
        {"a U-shaped capital, its small form too far", With(Plain("pi\xD9 x"), 2, {"\xD9\xF9", {1000, 1400}}), false,
         "pi\xD9 x"},
        {"after a capital", With(Plain("H\xD6he"), 1, {"\xD6\xF6", {1000, 1250}}), false, "H\xF6he"},
        {"before a capital", With(Plain("H\xD6H"), 1, {"\xD6\xF6", {1000, 1250}}), false, "H\xD6H"},
        {"at the word's end", With(Plain("h\xC7 x"), 1, {"\xC7\xE7", {1000, 1250}}), false, "h\xE7 x"},
        {"at the line's start", With(Plain("\xD6he"), 0, {"\xD6\xF6", {1000, 1250}}), false, "\xD6he"},
        {"A grave is not lowered", With(Plain("h\xC0he"), 1, {"\xC0\xE0", {1000, 1250}}), false, "h\xC0he"},
    };
    for (const CorrectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestLine t(c.glyphs);
        // Works on the nodes in place, so each case needs the fresh line built just above.
        WestEuropeanModule::NormalizeWordCase(t.line, &t.tree, c.slanted, nullptr);
        EXPECT_EQ(t.Reading(), c.expected);
    }
}

}  // namespace
}  // namespace engine::westeuro
