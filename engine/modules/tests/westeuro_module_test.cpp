/*
 * Tests a recognizer for West European print, from its word list files through single line stages
 * to whole lines and glyphs. The list tests build files in memory, write them to a temporary
 * folder and open them through the module, whose mapped lists are shared static state and so are
 * closed around each test. The stage tests build a small layout tree by hand and call one stage on
 * it, while the image tests draw ink on a white canvas, pack it and decode the bytes written back.
 * Trees count rows from the bottom of the line; canvases and line results count them from the top,
 * so coordinates cannot be carried over unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/common/line_recognition.h"
#include "modules/tests/packed_line_image.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"
#include "postproc/wordlists/word_list_file.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace engine::westeuro {
namespace {

// ---- Word lists ------------------------------------------------------------

// A list written by the word-list builder's writer for engine code `code`.
std::string ListBytes(int16_t code, std::initializer_list<const char*> utf8Words) {
    // The longest word length depends on the language code and is fixed when the list is created.
    // A word that cannot be encoded for the code is skipped without a failure, so a test that
    // relies on a word has to look for it in the bytes.
    wordlists::WordList8 list(wordlists::LongestWordOfCode(code));
    for (const char* w : utf8Words) {
        std::string e;
        if (wordlists::EncodeWord8(wordlists::FromUtf8(w), code, &e)) list.Add(e);
    }
    return list.PlainBytes();
}

// Overwrites one 32-bit header entry in place, low byte first whatever the byte order of the host.
// Entry n occupies bytes 4n to 4n + 3, which must already exist because the string is not grown.
void PutI32(std::string* bytes, size_t entry, int32_t value) {
    for (int i = 0; i < 4; ++i)
        (*bytes)[4 * entry + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}
// Reads back what PutI32 writes. Each char passes through uint8_t first; a signed char of 0x80 or
// more would otherwise be sign-extended and set all the higher bits of the value.
int32_t GetI32(const std::string& bytes, size_t entry) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[4 * entry + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// Built on first use and then kept for the whole run, as are the three lists below. The reference
// therefore stays valid, which lets a ListCase hold the address of a list instead of a copy.
const std::string& French() {
    static const std::string bytes = ListBytes(6, {"le", "la", "été", "français", "déjà"});
    return bytes;
}
const std::string& German() {
    static const std::string bytes = ListBytes(7, {"das", "haus", "Straße", "Äpfel", "über"});
    return bytes;
}
const std::string& GermanRoots() {
    static const std::string bytes = ListBytes(7, {"Haus", "Bahn", "Hof", "Straße"});
    return bytes;
}
const std::string& Swedish() {
    static const std::string bytes = ListBytes(11, {"och", "är", "på"});
    return bytes;
}

// A resource folder with the lists a case names; the module closed before
// and after.
class WestEuroLists : public ::testing::Test {
protected:
    // Closing comes first so that lists mapped by an earlier test in the same process cannot
    // satisfy this one: an Open keeps a main list that is already loaded.
    void SetUp() override {
        WestEuropeanModule::Close();
        OcrSetResourcePath(dir.path().string().c_str());
    }
    // Runs before the member dir is destroyed, so the mappings are released while their files
    // still exist. The resource path is cleared too, as it would otherwise name a removed folder.
    void TearDown() override {
        WestEuropeanModule::Close();
        OcrSetResourcePath("");
    }
    testkit::TempDir dir{"westeuro-lists"};
};

// Turns a null mapping into an empty string, so that "nothing mapped" can be compared like any
// other content. A mapping of zero bytes would look the same here.
std::string MappedBytes(const uint8_t* base, uint32_t size) {
    return base ? std::string(reinterpret_cast<const char*>(base), size) : std::string();
}

// One row of the list test: the files to write, the language indexes to open in turn, and what
// must be mapped afterwards. The two list pointers refer to the static lists above and are not
// owned; loadedIndex is compared just in rows that expect a main list.
struct ListCase {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
    std::vector<int16_t> opens;
    const std::string* main;  // the list mapped as main list, null: none
    const std::string* root;
    int16_t loadedIndex;
};

TEST_F(WestEuroLists, OpenMapsTheListsOfTheFirstLanguageAndCloseReleasesThem) {
    // Edits a copy of the French list, so the shared static original stays intact for the other
    // rows. Each edit breaks one property of the header while the rest remains plausible.
    auto corrupt = [](std::function<void(std::string*)> edit) {
        std::string bytes = French();
        edit(&bytes);
        return bytes;
    };
    // Entry 1 holds the byte offset of the word area, which follows the header. Entries 2 to 31
    // are block bounds counted from that offset: words of n letters lie between entry n and entry
    // n + 1.
    const int32_t area = GetI32(French(), 1);
    // 40 bytes end inside the header of 32 entries, which needs 128, so there is not even a full
    // set of bounds to read.
    const std::string truncated = French().substr(0, 40);
    const std::string areaBeyondFile =
        corrupt([](std::string* b) { PutI32(b, 1, static_cast<int32_t>(b->size()) + 4); });
    // Entry 4 ends the block of three-letter words and starts that of four-letter words. Moving it
    // by one byte makes the block of the single three-letter word 4 bytes long, which is no
    // multiple of 3.
    const std::string partialWord = corrupt([](std::string* b) { PutI32(b, 4, GetI32(*b, 4) + 1); });
    // The bound in entry 30 is raised far above the one in entry 31, so the last block would have
    // a negative length.
    const std::string decreasing = corrupt([](std::string* b) {
        PutI32(b, 31, 0);
        PutI32(b, 30, 9999);
    });
    // The excess is 30 bytes because the last block holds words of 30 letters: its length is still
    // a whole number of words, and the reach past the end of the file is the property under test.
    const std::string blockBeyondArea =
        corrupt([&](std::string* b) { PutI32(b, 31, static_cast<int32_t>(b->size()) - area + 30); });
    const std::string negativeBlock = corrupt([](std::string* b) { PutI32(b, 2, -4); });
    // A header of 25 lengths (the English-module layout) lacks entries 27-31.
    wordlists::WordList8 shortList;
    shortList.Add("le");
    const std::string shortHeader = shortList.PlainBytes();

    // The index given to Open is the engine code less 4: French, code 6, is index 2, German, code
    // 7, is index 3, and Swedish, code 11, is index 7. Indexes 1 and 12 lie just outside the range
    // 2 to 11. German and Swedish need a root list beside the main one, and a failure in either
    // leaves neither mapped.
    const std::vector<ListCase> cases = {
        {"German maps two lists",
         {{"dict_ger.dat", German()}, {"rootword_ger.dat", GermanRoots()}},
         {3},
         &German(),
         &GermanRoots(),
         3},
        {"French maps one",
         {{"dict_fr.dat", French()}, {"rootword_ger.dat", GermanRoots()}},
         {2},
         &French(),
         nullptr,
         2},
        {"Swedish without its root list maps none", {{"dict_swe.dat", Swedish()}}, {7}, nullptr, nullptr, 0},
        {"index 1 maps nothing", {{"dict_fr.dat", French()}}, {1}, nullptr, nullptr, 0},
        {"index 12 maps nothing", {{"dict_fr.dat", French()}}, {12}, nullptr, nullptr, 0},
        {"a second Open keeps the first list",
         {{"dict_ger.dat", German()}, {"rootword_ger.dat", GermanRoots()}, {"dict_fr.dat", French()}},
         {3, 2},
         &German(),
         &GermanRoots(),
         3},
        {"a later German Open adds its root list",
         {{"dict_ger.dat", German()}, {"rootword_ger.dat", GermanRoots()}, {"dict_fr.dat", French()}},
         {2, 3},
         &French(),
         &GermanRoots(),
         2},
        {"missing main list", {{"rootword_ger.dat", GermanRoots()}}, {3}, nullptr, nullptr, 0},
        {"truncated list", {{"dict_fr.dat", truncated}}, {2}, nullptr, nullptr, 0},
        {"word area beyond the file", {{"dict_fr.dat", areaBeyondFile}}, {2}, nullptr, nullptr, 0},
        {"block of part words", {{"dict_fr.dat", partialWord}}, {2}, nullptr, nullptr, 0},
        {"block bounds decreasing", {{"dict_fr.dat", decreasing}}, {2}, nullptr, nullptr, 0},
        {"last block beyond the word area", {{"dict_fr.dat", blockBeyondArea}}, {2}, nullptr, nullptr, 0},
        {"negative block start", {{"dict_fr.dat", negativeBlock}}, {2}, nullptr, nullptr, 0},
        {"header of 25 lengths", {{"dict_fr.dat", shortHeader}}, {2}, nullptr, nullptr, 0},
        {"hostile root list releases both",
         {{"dict_ger.dat", German()}, {"rootword_ger.dat", truncated}},
         {3},
         nullptr,
         nullptr,
         0},
        {"empty root list file", {{"dict_ger.dat", German()}, {"rootword_ger.dat", ""}}, {3}, nullptr, nullptr, 0},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the row before must go, or a row about a missing list would find one left over.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry);
        for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
        // Open reports success in every row, even where the files are missing or rejected. Its
        // return value therefore does not tell whether a list is available; the mapped pointers
        // below do.
        for (int16_t index : c.opens) EXPECT_TRUE(WestEuropeanModule::Open(index));
        uint32_t mainSize = 0, rootSize = 0;
        const uint8_t* main = WestEuropeanModule::MainWordList(&mainSize);
        const uint8_t* root = WestEuropeanModule::RootWordList(&rootSize);
        // Compares the whole file, header included, so a mapping with a wrong start or size fails
        // as well as one of the wrong list.
        EXPECT_EQ(MappedBytes(main, mainSize), c.main ? *c.main : std::string());
        EXPECT_EQ(MappedBytes(root, rootSize), c.root ? *c.root : std::string());
        // Without a main list the index is left unchecked, so the 0 in those rows is a filler and
        // no promise about the module.
        if (c.main) {
            EXPECT_EQ(WestEuropeanModule::LoadedLanguageIndex(), c.loadedIndex);
        }
        // Close twice: the second finds nothing to release.
        EXPECT_EQ(WestEuropeanModule::Close(), 1);
        EXPECT_EQ(WestEuropeanModule::MainWordList(), nullptr);
        EXPECT_EQ(WestEuropeanModule::RootWordList(), nullptr);
        EXPECT_EQ(WestEuropeanModule::Close(), 1);
    }
}

// Every list the builder writes for codes 6-15 is read by this module and by
// the engine-wide reader; its header describes words of 2-30 letters and
// non-ASCII letters are stored in lower case.
TEST_F(WestEuroLists, BuilderListsReadByTheModuleAndTheEngineReader) {
    // Ordered by engine code, since the loop picks the name with code - 6. A changed order would
    // store a list under the name of another language.
    const char* const files[] = {"dict_fr.dat",  "dict_ger.dat", "dict_dut.dat", "dict_it.dat", "dict_sp.dat",
                                 "dict_swe.dat", "dict_pt.dat",  "dict_no.dat",  "dict_dk.dat", "dict_fi.dat"};
    // The two words lie on either side of the length limit: 30 letters must be stored, 31 must be
    // dropped.
    const std::string longWord(30, 'x');
    const std::string tooLong(31, 'x');
    for (int16_t code = 6; code <= 15; ++code) {
        SCOPED_TRACE(code);
        const std::string bytes = ListBytes(code, {"ab", "Äpfel", "Öl", longWord.c_str(), tooLong.c_str()});
        // 32 entries of 4 bytes, so the words begin at byte 128. The assertion guards the substr
        // below, which relies on that offset.
        ASSERT_EQ(GetI32(bytes, 1), 4 * 32);
        const std::string words = bytes.substr(4 * 32);
        // The words went in with capital umlauts, 0xC4 and 0xD6, and must come out as 0xE4 and
        // 0xF6. The escapes end where they should because "p" and "l" are not hex digits; a letter
        // from a to f there would be taken into the escape.
        EXPECT_NE(words.find("\xE4pfel"), std::string::npos);
        EXPECT_NE(words.find("\xF6l"), std::string::npos);
        EXPECT_EQ(words.find_first_of("\xC4\xD6"), std::string::npos);
        EXPECT_NE(words.find(longWord), std::string::npos);
        // The stored run of 30 letters cannot match this search, so a hit would mean that the
        // longer word got in.
        EXPECT_EQ(words.find(tooLong), std::string::npos);

        WordListView view;
        ASSERT_TRUE(ReadWordList(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                                 WordListLayout::kPlain, &view));
        // "äpfel" is the one word of five letters. The count also shows that the umlaut takes a
        // single byte, as its two UTF-8 bytes would have put the word among those of six.
        EXPECT_EQ(WordListCount(view, 5), 1);

        dir.write(files[code - 6], bytes);
        // A language that uses a root list maps nothing without it, so all three files are written
        // in each round. The contents do not matter beyond being a valid list.
        for (const char* root : {"rootword_ger.dat", "rootword_swe.dat", "rootword_fi.dat"}) dir.write(root, bytes);
        // Changes the engine code into the module's language index, for example 6 into 2 and 15
        // into 11.
        ASSERT_TRUE(WestEuropeanModule::Open(static_cast<int16_t>(code - 4)));
        EXPECT_NE(WestEuropeanModule::MainWordList(), nullptr);
        WestEuropeanModule::Close();
    }
}

// ---- The line result -------------------------------------------------------

struct NodeTree {
    LayoutTree tree;
    CharNode* line = nullptr;
    // Builds the smallest tree the stages accept here: one group with one line. The line's box
    // starts empty and is not widened by Add, so a test of a stage that depends on it sets the box
    // by hand.
    NodeTree() {
        LayoutTree::Create(&tree, 100, 50);
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    }
    ~NodeTree() { LayoutTree::Destroy(&tree); }
    // Appends a glyph after the last child and gives it a single candidate. The arguments run
    // left, bottom, right, top, unlike BoxRect, with rows counted from the bottom and both edges
    // inclusive: Add(0, 0, 9, 19) is 10 wide and 20 high. Children stay in the order of the calls,
    // so a glyph added out of place needs a sort before a stage runs.
    CharNode* Add(int left, int bottom, int right, int top, char code = 'a', uint16_t distance = 1000) {
        CharNode* last = line->firstChild;
        while (last && last->next) last = last->next;
        CharNode* n = LayoutTree::InsertChar(&tree, line, last, nullptr,
                                             BoxRect{static_cast<int16_t>(left), static_cast<int16_t>(top),
                                                     static_cast<int16_t>(right), static_cast<int16_t>(bottom)},
                                             0);
        n->candidateCount = 1;
        n->classes[0] = CodeToClass(static_cast<uint8_t>(code));
        n->distances[0] = distance;
        return n;
    }
    // Reuses Add for the box and then replaces the class by the one reserved for spaces. The space
    // flag is what the tests below add up to count the gaps that remain.
    CharNode* AddSpace(int left, int bottom, int right, int top) {
        CharNode* n = Add(left, bottom, right, top, ' ');
        n->space = 1;
        n->classes[0] = kSpaceClass;
        return n;
    }
};

struct Entry {
    int code, confidence, left, right, top, bottom;
};

// Decodes the line result: a 16-bit count, low byte first, then 10 bytes an entry, so entry 1
// starts at byte 12. An entry is a code byte, a confidence byte and four 16-bit edges. In a buffer
// still filled with 0xEE the count reads as a negative number, which gives no entries instead of a
// run past the end.
std::vector<Entry> Entries(const uint8_t* result) {
    auto i16 = [&](int at) { return static_cast<int16_t>(result[at] | result[at + 1] << 8); };
    std::vector<Entry> out;
    for (int i = 0; i < i16(0); ++i) {
        const int at = 2 + 10 * i;
        out.push_back({result[at], result[at + 1], i16(at + 2), i16(at + 4), i16(at + 6), i16(at + 8)});
    }
    return out;
}

TEST(WestEuroLineResult, EntriesOfGlyphsAndSpaces) {
    struct Case {
        const char* name;
        uint16_t distance;
        bool space;
        int code, confidence;
    };
    // The confidence grows with the distance, so lower is better. The glyph rows fit a division by
    // 32 below 4096 (31 gives 0, 4095 gives 127), and 4096 jumps to 255. A space comes out as code
    // 32.
    const Case cases[] = {
        {"distance 4095", 4095, false, 0xE4, 127},
        {"distance 4096", 4096, false, 0xE4, 255},
        {"distance 31", 31, false, 0xE4, 0},
        {"a space node", 1, true, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeTree t;
        CharNode* n = c.space ? t.AddSpace(3, 2, 9, 20) : t.Add(3, 2, 9, 20, 'a', c.distance);
        if (!c.space) n->classes[0] = 0xE4;  // codes after MapClassesToCodes
        std::vector<uint8_t> result(modules::kLineResultBytes, 0xEE);
        modules::WriteLineResult(result.data(), t.line, 30);
        const auto entries = Entries(result.data());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].code, c.code);
        EXPECT_EQ(entries[0].confidence, c.confidence);
        EXPECT_EQ(entries[0].left, 3);
        EXPECT_EQ(entries[0].right, 9);
        EXPECT_EQ(entries[0].top, 30 - 1 - 20);
        EXPECT_EQ(entries[0].bottom, 30 - 1 - 2);
    }
}

// ---- Line images -------------------------------------------------------------

using module_tests::LineImage;

// A white grey image to draw on, with 255 for paper and 0 for ink. Fill does not clip, so a block
// must lie within the width and height given here.
struct Canvas {
    testkit::GreyImage grey;
    Canvas(int width, int height) {
        grey.width = width;
        grey.height = height;
        grey.pixels.assign(static_cast<size_t>(width) * height, 255);
    }
    // Ink over columns x..x+w-1 and rows y..y+h-1 counted from the top.
    void Fill(int x, int y, int w, int h) {
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c) grey.pixels[static_cast<size_t>(r) * grey.width + c] = 0;
    }
};

TEST(WestEuroLine, LinesThatFailLeaveTheBufferUntouched) {
    Canvas blank(200, 40);
    // More components than columns: every other pixel of a few rows.
    Canvas noise(60, 20);
    // Six rows of 30 single pixels give 180 components in 60 columns. They are two apart in both
    // directions, so no pixel touches another even at a corner.
    for (int r = 4; r < 16; r += 2)
        for (int c = 0; c < 60; c += 2) noise.Fill(c, r, 1, 1);
    for (const auto& [name, canvas] : {std::pair{"blank", &blank}, std::pair{"noise", &noise}}) {
        SCOPED_TRACE(name);
        LineImage image(canvas->grey);
        std::vector<uint8_t> result(modules::kLineResultBytes, 0xEE);
        EXPECT_EQ(WestEuropeanModule::RecognizeLine(result.data(), 7, 3, image.record), 0);
        // The first two bytes hold the entry count. A caller that ignores the return value of 0
        // would thus read its own old count, not an empty line.
        EXPECT_EQ(result[0], 0xEE);
        EXPECT_EQ(result[1], 0xEE);
    }
}

TEST(WestEuroLine, SixHundredGlyphsGiveTheFirstFiveHundredTwelve) {
    Canvas canvas(600 * 12 + 10, 30);
    for (int i = 0; i < 600; ++i) canvas.Fill(5 + 12 * i, 8, 6, 14);
    LineImage image(canvas.grey);
    std::vector<uint8_t> result(modules::kLineResultBytes, 0xEE);
    ASSERT_EQ(WestEuropeanModule::RecognizeLine(result.data(), 7, 3, image.record), 1);
    const auto entries = Entries(result.data());
    ASSERT_EQ(entries.size(), 512u);
    EXPECT_EQ(entries.front().left, 5);
    // The entries must advance strictly from left to right, which also rules out a glyph that is
    // reported twice.
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_GT(entries[i].left, entries[i - 1].left);
    // The 513th glyph starts at 5 + 12 x 512 = 6149. A last entry left of it shows that the line
    // was cut at its end, and not thinned out along its length.
    EXPECT_LT(entries.back().left, 5 + 12 * 512);
}

// Specks of at most 4 x 4 pixels go when a line has more than 200
// components (here 2 x 2 specks in the gaps between 210 blocks).
TEST(WestEuroLine, SpecksOfCrowdedLinesAreDropped) {
    const int blocks = 210;
    Canvas canvas(blocks * 16 + 20, 30);
    for (int i = 0; i < blocks; ++i) canvas.Fill(5 + 16 * i, 8, 8, 14);
    // The 20 specks bring the line to 230 components. Each sits clear of its neighbours: block 0
    // ends at column 12 and block 1 starts at 21, while the first speck covers columns 16 and 17.
    // The step of 5 x 16 repeats that position after every fifth block.
    for (int i = 0; i < 20; ++i) canvas.Fill(16 + 16 * 5 * i, 14, 2, 2);
    LineImage image(canvas.grey);
    std::vector<uint8_t> result(modules::kLineResultBytes, 0xEE);
    ASSERT_EQ(WestEuropeanModule::RecognizeLine(result.data(), 7, 3, image.record), 1);
    int specks = 0;
    // Box edges are inclusive, so a speck 4 pixels wide has a difference of 3 and is still caught.
    // Space entries may be that narrow too and are left out of the count.
    for (const Entry& e : Entries(result.data()))
        if (e.right - e.left < 4 && e.bottom - e.top < 4 && e.code != ' ') ++specks;
    EXPECT_EQ(specks, 0);
}

// A line printed in separate dots has its gaps closed in the line image
// before it is read.
TEST(WestEuroLine, DottedLineIsJoined) {
    // Six glyphs of 3 x 5 dots of 3 x 3 pixels, one pixel apart: 90
    // components in 91 columns.
    Canvas canvas(111, 30);
    // By the limits in FragmentedLines below, these 90 components in 91 columns are a broken line
    // but not noise: 5 x 91 = 455 is under 48 x 90 = 4320, and 14 x 90 = 1260 stays under 15 x 91
    // = 1365. A few more dots in the same width would tip the line over to noise.
    for (int g = 0; g < 6; ++g)
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column) canvas.Fill(10 + 16 * g + 4 * column, 5 + 4 * row, 3, 3);
    LineImage image(canvas.grey);
    // The copy has to be taken before the call, because the gaps are closed in the caller's own
    // image block.
    const std::vector<uint8_t> before = image.block;
    std::vector<uint8_t> result(modules::kLineResultBytes, 0xEE);
    ASSERT_EQ(WestEuropeanModule::RecognizeLine(result.data(), 7, 3, image.record), 1);
    EXPECT_NE(image.block, before);
    // Six glyphs and at most five spaces between them make 11; unjoined dots would give many more.
    EXPECT_LE(Entries(result.data()).size(), 11u);
}

// ---- Stages ------------------------------------------------------------------

TEST(WestEuroStages, FragmentedLines) {
    struct Case {
        int count, width, expected;
    };
    // For n glyphs in w columns, 1 means broken into pieces and needs at least 11 glyphs with 5w <
    // 48n; 2 means noise, from 14n >= 15w. The pairs sit close to the limits: 14 glyphs in 14
    // columns give 196 against 210 and stay at 1, while one more glyph gives 210 against 210.
    const Case cases[] = {
        {10, 19, 0},                // fewer than 11: never fragmented
        {11, 91, 1},                // 5 x 91 < 48 x 11
        {11, 111, 0},               // 5 x 111 >= 48 x 11
        {14, 14, 1},  {15, 14, 2},  // 14 x 15 >= 15 x 14: noise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " in " << c.width);
        NodeTree t;
        // The remainder keeps the glyphs inside the width when there are more of them than
        // columns, as with 15 in 14, where the last one falls on column 0 again.
        for (int i = 0; i < c.count; ++i) t.Add(i % c.width, 0, i % c.width, 10);
        t.line->left = 0;
        // The right edge is inclusive, so 91 columns end at 90.
        t.line->right = static_cast<int16_t>(c.width - 1);
        EXPECT_EQ(WestEuropeanModule::IsFragmentedLine(t.line), c.expected);
    }
}

TEST(WestEuroStages, NoiseBandsAlongTheBottomAndTop) {
    // Text rows 10-39 of a line 0-49 (rows counted from the bottom); a strip
    // 2 rows high at the bottom or the top, `gap` rows from the text.
    struct Case {
        const char* name;
        bool bottom;
        int stripRow, gap;
        bool removed;
    };
    // In all four rows 8 blank rows separate strip and text: rows 2-9 at the bottom, 40-47 at the
    // top. At the bottom they are held against half the gap, 8 > 7 but not 8 > 8; at the top
    // against the whole gap, 8 > 6 but not 8 > 8.
    const Case cases[] = {
        {"bottom strip beyond half the gap", true, 0, 14, true},
        {"bottom strip within half the gap", true, 0, 16, false},
        {"top strip beyond the gap", false, 48, 6, true},
        {"top strip not beyond the gap", false, 48, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeTree t;
        for (int i = 0; i < 8; ++i) t.Add(10 * i, 10, 10 * i + 6, 39);
        t.Add(2, c.stripRow, 70, c.stripRow + 1, '_');
        // Glyphs in order of their left edges, the line's box around them.
        LayoutTree::SortChildrenByX(t.line, true);
        t.line->left = 0, t.line->right = 76, t.line->bottom = 0, t.line->top = 49;
        // The stage returns true whether or not it removed something, so the children have to be
        // searched for the strip.
        ASSERT_TRUE(WestEuropeanModule::RemoveNoiseBands(&t.tree, t.line, c.gap));
        bool found = false;
        int text = 0;
        for (CharNode* n = t.line->firstChild; n; n = n->next) {
            if (n->bottom == c.stripRow) found = true;
            if (n->bottom == 10) ++text;
        }
        EXPECT_EQ(found, !c.removed);
        EXPECT_EQ(text, 8);
    }
}

TEST(WestEuroStages, MarksOverACapitalAtTheTop) {
    // A capital 25 columns wide on rows 10-39 and small letters on rows
    // 10-30 of a line 0-49; marks along the top (rows 45-49 unless told) stand
    // alone over the line, a gap over the ink below them wider than the band
    // gap of 4. A mark close over the capital and no wider than half its
    // height is its accent and stays; the dot rule of an "i" does not cover
    // it, the capital being no stem.
    struct Mark {
        int left, bottom, right;
    };
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        bool kept;
    };
    // The capital is 30 rows high, so an accent may be 15 columns wide: the acute has 8, the bar
    // 21. The distance limit is twice the mark's own height. The dots are 5 rows high with 5 blank
    // rows below them and stay; the short speck is 3 high with 7 blank rows, more than 6, and
    // goes.
    const Case cases[] = {
        {"the dots of a capital", {{5, 45, 7}, {17, 45, 19}}, true},
        {"an acute over it", {{10, 45, 17}}, true},
        {"a speck over the small letters", {{42, 45, 44}}, false},
        {"a bar wider than half the capital's height", {{2, 45, 22}}, false},
        {"a short speck farther over it than twice its height", {{10, 47, 12}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeTree t;
        t.Add(0, 10, 24, 39, 'U');
        for (int i = 0; i < 6; ++i) t.Add(30 + 10 * i, 10, 36 + 10 * i, 30);
        for (const Mark& m : c.marks) t.Add(m.left, m.bottom, m.right, 49, '.');
        LayoutTree::SortChildrenByX(t.line, true);
        t.line->left = 0, t.line->right = 86, t.line->bottom = 0, t.line->top = 49;
        ASSERT_TRUE(WestEuropeanModule::RemoveNoiseBands(&t.tree, t.line, 4));
        int marks = 0, letters = 0;
        // The bottom row tells the two groups apart, as marks start at row 45 or above and letters
        // at row 10. The letters must come to 7, the capital and six small ones, so that a removal
        // cannot take text along.
        for (CharNode* n = t.line->firstChild; n; n = n->next) (n->bottom >= 45 ? marks : letters) += 1;
        EXPECT_EQ(marks, c.kept ? static_cast<int>(c.marks.size()) : 0);
        EXPECT_EQ(letters, 7);
    }
}

TEST(WestEuroStages, TidySpaces) {
    struct Case {
        char before;
        int spaceWidth;
        char after;
        bool kept;
    };
    const int H = 20;
    // With H = 20, a space beside a "1" between digits, or one from "!" to "(", needs half the
    // height: 9 goes and 10 stays. Between other digits, or from ")" to "(", even 4 is enough. A
    // space next to a "-", "." or "," goes here at a width of 8 that is kept between two letters.
    const Case cases[] = {
        {'a', 8, '-', false}, {'-', 8, 'a', false}, {'a', 8, '.', false}, {'a', 8, ',', false},
        {'a', 8, 'b', true},  {'2', 9, '1', false}, {'2', 10, '1', true}, {'1', 4, '7', false},
        {'3', 4, '4', true},  {'!', 9, '(', false}, {'!', 10, '(', true}, {')', 4, '(', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " [" << c.spaceWidth << "] " << c.after);
        NodeTree t;
        t.Add(0, 0, 9, 19, c.before);
        // The space fills the gap exactly, from the column after the first glyph to the one before
        // the next, so its box is spaceWidth columns wide.
        t.AddSpace(10, 0, 9 + c.spaceWidth, 19);
        t.Add(10 + c.spaceWidth, 0, 19 + c.spaceWidth, 19, c.after);
        WestEuropeanModule::TidySpaces(WestEuropeanModule::State(), &t.tree, t.line, H, 4);
        int spaces = 0;
        for (CharNode* n = t.line->firstChild; n; n = n->next) spaces += n->space;
        EXPECT_EQ(spaces, c.kept ? 1 : 0);
    }
}

// Word gaps on both sides of a "-" (a dash between words, "vimdiff -
// modifica") stay, and so does one before a "-" opening a word ("groff
// -mandoc"); narrow gaps and the gap after a hyphen joined to its word go.
TEST(WestEuroStages, WordGapsBesideADashStay) {
    struct Case {
        int before, after;  // gap widths beside the "-", 0 none
        int kept;
    };
    // A gap of 8 before the "-" stays here although the same width goes in TidySpaces. There the
    // "-" ends the line and is as tall as the letter; here it is lower and a letter follows it.
    const Case cases[] = {{8, 8, 2}, {8, 0, 1}, {3, 3, 0}, {0, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a [" << c.before << "] - [" << c.after << "] b");
        NodeTree t;
        int x = 0;
        // Lays the line out from left to right, with x as the next free column. The first case
        // gives "a" on 0-9, a space on 10-17, "-" on 18-23, a space on 24-31 and "b" on 32-41. A
        // gap of 0 adds no space node, so the glyphs then touch.
        auto glyph = [&](char code, int width, int gap) {
            t.Add(x, 0, x + width - 1, code == '-' ? 11 : 19, code);
            x += width;
            if (gap > 0) t.AddSpace(x, 0, x + gap - 1, 19);
            x += gap;
        };
        glyph('a', 10, c.before);
        glyph('-', 6, c.after);
        glyph('b', 10, 0);
        WestEuropeanModule::TidySpaces(WestEuropeanModule::State(), &t.tree, t.line, 20, 4);
        int spaces = 0;
        for (CharNode* n = t.line->firstChild; n; n = n->next) spaces += n->space;
        EXPECT_EQ(spaces, c.kept);
    }
}

TEST(WestEuroStages, SpaceBeforeABracketAfterAFullStopStays) {
    // A full stop well below the bracket's height keeps even a narrow space;
    // one nearly as tall does not.
    for (const auto& [stopHeight, kept] : {std::pair{4, true}, std::pair{12, false}}) {
        SCOPED_TRACE(stopHeight);
        NodeTree t;
        t.Add(0, 0, 3, stopHeight - 1, '.');
        t.AddSpace(4, 0, 6, 19);
        t.Add(7, 0, 12, 23, '(');
        WestEuropeanModule::TidySpaces(WestEuropeanModule::State(), &t.tree, t.line, 20, 4);
        int spaces = 0;
        for (CharNode* n = t.line->firstChild; n; n = n->next) spaces += n->space;
        EXPECT_EQ(spaces, kept ? 1 : 0);
    }
}

// The slant is judged on well-read upright strokes (best distance up to
// 1799) before all glyphs; a line without such strokes is judged on every
// glyph, with a higher bar.
TEST(WestEuroStages, SlantOfWellReadStrokes) {
    struct Case {
        const char* name;
        bool italicStems;
        uint16_t stemDistance;
        bool slanted;
    };
    const Case cases[] = {
        {"italic strokes read at 1799", true, 1799, true},
        {"upright strokes", false, 1500, false},
        // Worse strokes do not count: the upright blocks decide.
        {"italic strokes read at 1800", true, 1800, false},
    };
    constexpr int w = 12, h = 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeTree t;
        std::vector<std::vector<uint8_t>> bitmaps;
        for (int i = 0; i < 4; ++i) {
            CharNode* stem = t.Add(40 * i, 0, 40 * i + w - 1, h - 1, 'I', c.stemDistance);
            // The reference is good until the next emplace_back, which may move the vectors, and
            // is not used after that. The pointers taken with data() survive such a move, because
            // a moved vector keeps its pixel buffer.
            std::vector<uint8_t>& stemBits = bitmaps.emplace_back(static_cast<size_t>(w) * h, 255);
            // Row 0 is the bottom of the glyph. The italic stroke moves right by one column every
            // 3 rows, from columns 0-2 at the bottom to 7-9 at the top; the upright one keeps to
            // columns 4-6.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 3; ++x) stemBits[static_cast<size_t>(y) * w + (c.italicStems ? y / 3 : 4) + x] = 0;
            stem->bitmap = stemBits.data();
            // A fully inked box has no lean. It also reads better than the strokes, at 1000, so it
            // would hide their slant if all glyphs were judged together from the start.
            CharNode* block = t.Add(40 * i + 20, 0, 40 * i + 20 + w - 1, h - 1, 'x', 1000);
            bitmaps.emplace_back(static_cast<size_t>(w) * h, 0);
            block->bitmap = bitmaps.back().data();
        }
        EXPECT_EQ(WestEuropeanModule::MeasureSlant(t.line), c.slanted);
        // The pixels belong to the vectors, which were declared after the tree and so are
        // destroyed before it. Clearing the pointers keeps the tree from being torn down with
        // bitmaps that no longer exist.
        for (CharNode* n = t.line->firstChild; n; n = n->next) n->bitmap = nullptr;
    }
}

// A joined glyph read badly is read again from its larger part, which it
// keeps when that part reads better; a part with too little of the ink ends
// the pass.
TEST(WestEuroStages, RescoreJoinedGlyphsFromTheirLargerPart) {
    struct Case {
        const char* name;
        int blobRows;  // rows of the blob above the ring
        bool accented;
        bool rescored;
    };
    // The blob is 6 columns wide, so it has 18 ink pixels in 3 rows and 72 in 12. The last row
    // repeats the small blob and changes the first class alone, which shows that an accented
    // reading is left as it is: its upper part belongs to the letter.
    const Case cases[] = {
        {"a speck above an o", 3, false, true},
        {"a blob with a third of the ink", 12, false, false},
        {"an accented first class", 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A ring 16 x 16 (rows 0-15), blank rows 16-18, then the blob.
        const int w = 16, h = 19 + c.blobRows;
        std::vector<uint8_t> bits(static_cast<size_t>(w) * h, 255);
        int ink = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < w; ++x) {
                // The centre lies between pixels, at 7.5, so coordinates are doubled to stay in
                // whole numbers. The limits 256 and 100 are then the squares of 16 and 10, a ring
                // with an outer radius of 8 pixels and an inner one of 5.
                const int dx = 2 * x - 15, dy = 2 * y - 15;
                const int r2 = dx * dx + dy * dy;
                if (r2 <= 256 && r2 >= 100) bits[static_cast<size_t>(y) * w + x] = 0, ++ink;
            }
        for (int y = 19; y < h; ++y)
            for (int x = 5; x < 11; ++x) bits[static_cast<size_t>(y) * w + x] = 0, ++ink;
        NodeTree t;
        t.Add(0, 0, 9, 15, 'n', 1000);
        CharNode* g = t.Add(20, 0, 20 + w - 1, h - 1, c.accented ? '\xF6' : 'B', 3000);
        // The flag, the distance of 3000 and the exact ink count together make the glyph a
        // candidate for a second reading; the two well-read neighbours at 1000 are not flagged as
        // joined.
        g->joined = 1;
        g->pixelCount = ink;
        // Given a heap buffer of its own, unlike the bitmaps in the slant test, because this stage
        // may replace the glyph's pixels with those of the part it keeps. The pointer is not
        // cleared afterwards but stays with the node.
        g->bitmap = static_cast<uint8_t*>(std::malloc(bits.size()));
        std::memcpy(g->bitmap, bits.data(), bits.size());
        t.Add(40, 0, 49, 15, 'n', 1000);
        LineContext context;
        ASSERT_TRUE(WestEuropeanModule::CreateClassifiers(&context));
        context.metrics = {static_cast<int16_t>(23), 15, 0, -6, 12, 16};
        uint16_t classMask[kClassCount];
        // Fills the table of permitted classes for language index 3. It has to be complete before
        // the call below, which reads the part again within those classes.
        ClassLanguageMask(classMask, 3);
        WestEuropeanModule::RescoreMergedGlyphs(context, t.line, 12, 16, classMask, 7 | 0x10);
        if (c.rescored) {
            // Row 15 is the top of the ring, so the box has shrunk to the larger part. Box,
            // distance and ink count must change together, since later steps would otherwise see
            // the measures of two different shapes.
            EXPECT_EQ(g->top, 15);
            EXPECT_LT(g->distances[0], 3000);
            EXPECT_LT(g->pixelCount, ink);
        } else {
            // A rejected part leaves all three values as they were set above, so a failed attempt
            // has no partial effect on the glyph.
            EXPECT_EQ(g->top, h - 1);
            EXPECT_EQ(g->distances[0], 3000);
            EXPECT_EQ(g->pixelCount, ink);
        }
        WestEuropeanModule::DestroyClassifiers(&context);
    }
}

// ---- A glyph ------------------------------------------------------------------

TEST(WestEuroGlyph, WritesAtMostTwelveBytes) {
    Canvas canvas(14, 20);
    // The four bars, each 3 pixels thick, overlap at the left and form one connected shape like an
    // "E".
    canvas.Fill(2, 2, 10, 3);
    canvas.Fill(2, 2, 3, 16);
    canvas.Fill(2, 15, 10, 3);
    canvas.Fill(2, 9, 8, 3);
    LineImage image(canvas.grey);
    for (const uint16_t flags : {uint16_t{7}, uint16_t{0}}) {
        SCOPED_TRACE(flags);
        uint8_t out[16];
        // The buffer is 4 bytes longer than the most that may be written, so a write past the
        // limit shows up as a changed 0xEE.
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(WestEuropeanModule::RecognizeGlyph(out, flags, 3, image.record), 1);
        EXPECT_LE(out[0], 10);
        // The first byte is the number of candidates n, whose codes follow in bytes 1 to n, and
        // one further byte counts as written. With n at most 10 this gives the limit of 12 bytes.
        const int written = out[0] + 2;
        for (int i = written; i < 16; ++i) EXPECT_EQ(out[i], 0xEE) << i;
        // No class allowed: nothing classified, no candidate reported.
        if (flags == 0) {
            EXPECT_EQ(out[0], 0);
        }
        // A glyph image has ink, so a space is not acceptable among its candidates. With no
        // candidates the loop does not run.
        for (int i = 1; i <= out[0]; ++i) EXPECT_NE(out[i], ' ');
    }
}

}  // namespace
}  // namespace engine::westeuro
