/*
 * Runs the conversion on small hand-made data files and checks the loaders, the helper functions
 * and the character tables. A Fixture holds word lists, which the writer library turns into the
 * seven files in a temporary folder; TST_Initial loads them and Convert passes text through. The
 * loaded tables are shared by the whole process, so tests that load them through TST_Initial also
 * release them. Other tests damage the files and expect either a refused load or a conversion that
 * stays in bounds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "language/chineseconv/character_tables.h"
#include "language/chineseconv/chinese_string_conversion.h"
#include "language/chineseconv/conversion_format.h"
#include "language/chineseconv/conversion_tables.h"
#include "language/chineseconv/traditional_convert_controller.h"
#include "language/chineseconv/tst_convert.h"
#include "testkit/temp_dir.h"
#include "tools/chineseconv/conversion_writer.h"

namespace {

using namespace skl::chineseconv;
using chineseconv_tools::WordPair;

// The contents of a hand-made set of the seven files.
struct Fixture {
    // Index 0 holds data for Simplified input and index 1 for Traditional input; the same holds
    // for the words and segments.
    std::vector<WordPair> phrases[2];  // by direction
    std::vector<WordPair> words[2];
    std::vector<std::u16string> segments[2];
    std::vector<std::u16string> corpus;  // bigram counts

    void Write(const testkit::TempDir& dir) const {
        chineseconv_tools::BigramCounts counts;
        for (const auto& text : corpus) counts.AddText(text);
        // ppbge, ppwwbge and phbig30 serve Traditional input and so take index 1, while their
        // counterparts take index 0. Swapping two of them would still load, but the lookups would
        // miss.
        dir.write("ppbge.dat", chineseconv_tools::PhraseTableBytes(phrases[1]));
        dir.write("ppgbe.dat", chineseconv_tools::PhraseTableBytes(phrases[0]));
        dir.write("ppwwbge.dat", chineseconv_tools::WordTableBytes(words[1]));
        dir.write("ppwwgbe.dat", chineseconv_tools::WordTableBytes(words[0]));
        dir.write("phbig30.dat", chineseconv_tools::SegmentDictionaryBytes(segments[1]));
        dir.write("phgbk30.dat", chineseconv_tools::SegmentDictionaryBytes(segments[0]));
        dir.write("bigram.dat", chineseconv_tools::BigramBytes(counts));
    }
};

// What a list leaves out matters as much as what it holds: 互联网 is a phrase but no word pair, and
// 头发 a word pair but no phrase, which lets the cases tell the two tables apart.
Fixture StandardFixture() {
    Fixture f;
    f.words[0] = {{u"头发", u"頭髮"}, {u"干净", u"乾淨"}, {u"一二三四五六", u"壹貳參肆伍陸"}};
    f.phrases[0] = {{u"互联网", u"網際網路"}, {u"干净", u"乾淨"}};
    // These words decide where a run is cut into segments. The last one has seven units, the
    // longest segment and one more than the longest table key.
    f.segments[0] = {u"头发", u"头发长", u"干净", u"互联网", u"皇后在",
                     u"皇后", u"后在",   u"后来", u"去后在", u"一二三四五六七"};
    f.words[1] = {{u"頭髮", u"头发"}};
    f.segments[1] = {u"頭髮", u"皇后在"};
    // 后 after 皇 and before 在 is the queen, not "after".
    // 後 comes before 來; 髮 before 后 only to show contexts stay inside a segment.
    f.corpus = {u"皇后在", u"皇后在", u"皇后", u"後來", u"後來", u"髮后"};
    return f;
}

// Returns the converted text up to its closing zero and, if asked, the call's return value.
std::u16string Convert(const std::u16string& text, int mode, int direction, int* result = nullptr) {
    std::vector<uint16_t> in(text.begin(), text.end());
    in.push_back(0);
    // Filled with 0xFFFF rather than zero, so a missing terminator or a call that wrote nothing
    // shows up as wrong text instead of passing as a short or empty result.
    std::vector<uint16_t> out(3 * text.size() + 8, 0xFFFF);
    const int r = TST_Big5_GB_SentenceConvert(in.data(), out.data(), static_cast<int32_t>(out.size()), mode, direction);
    if (result) *result = r;
    std::u16string s;
    for (size_t i = 0; i < out.size() && out[i] != 0; ++i) s.push_back(static_cast<char16_t>(out[i]));
    return s;
}

class SentenceConvert : public ::testing::Test {
protected:
    void SetUp() override {
        StandardFixture().Write(m_dir);
        // A failed assertion here keeps the test body from running without tables.
        ASSERT_EQ(TST_Initial(m_dir.path().c_str()), 1);
    }
    void TearDown() override { TST_Release(); }
    // Being a member, the folder object outlives TearDown, so the tables are released before it is
    // destroyed.
    testkit::TempDir m_dir{"skl-chineseconv"};
};

// Each case aims at one branch and depends on the fixture's lists. In 头发后, for example, the
// segments are 头发 and 后; the corpus holds 髮后, so a context reaching across the cut would pick 后,
// while the expected 後 comes from the direct table.
TEST_F(SentenceConvert, EachBranchOfTheConversion) {
    struct Case {
        std::u16string in;
        int mode;
        int direction;
        std::u16string out;
        const char* reason;
    } cases[] = {
        {u"", 1, 0, u"", "empty input"},
        {u"abc, 123!", 1, 0, u"abc, 123!", "no CJK units: copied"},
        {u"国门们发", 1, 0, u"國門們發", "direct table, one character per segment"},
        {u"后", 1, 0, u"後", "a lone one-to-many key: direct table, no bigram"},
        {u"a后b", 1, 0, u"a後b", "a run of one unit"},
        {u"吃", 1, 0, u"吃", "exception pair keeps the character (the direct table would change it)"},
        {u"头发", 1, 0, u"頭髮", "whole segment found in the word table"},
        {u"头发长", 1, 0, u"頭髮長", "longest word-table prefix, then the rest by character"},
        {u"互联网", 1, 0, u"互聯網", "mode 1 ignores the phrase table"},
        {u"互联网", 0, 0, u"網際網路", "mode 0: a phrase of another length"},
        {u"干净", 0, 0, u"乾淨", "mode 0: found in the phrase table"},
        {u"头发", 0, 0, u"頭髮", "mode 0: a miss in a non-empty phrase block falls back to the word table"},
        {u"一二三四五六七", 0, 0, u"一二三四五六七", "mode 0: an empty phrase block fails at once, no word table"},
        {u"皇后在", 1, 0, u"皇后在", "bigram, both contexts (kind 3): the queen"},
        {u"皇后", 1, 0, u"皇后", "bigram, left context only (kind 1)"},
        {u"后来", 1, 0, u"後來", "bigram, right context only (kind 2)"},
        {u"后在", 1, 0, u"后在", "bigram, right context only (kind 2), the other candidate"},
        {u"去后在", 1, 0, u"去後在", "left context of count zero: no winner, direct table"},
        {u"头发后", 1, 0, u"頭髮後", "contexts never cross a segment"},
        {u"一二三四五六七", 1, 0, u"壹貳參肆伍陸七", "a seven-unit segment: its six-unit prefix"},
        {u"国\uE7C7门", 1, 0, u"國\uE7C7門", "private-use units join the run and stay"},
        {u"頭髮國門發後", 1, 1, u"头发国门发后", "direction 1: word table and direct table"},
        {u"皇后在", 1, 1, u"皇后在", "direction 1 never uses the bigram model"},
    };
    for (const auto& c : cases) {
        // Starts at a value that is neither success (1) nor refusal (0), so a result that was not
        // set is noticed.
        int result = -1;
        EXPECT_EQ(Convert(c.in, c.mode, c.direction, &result), c.out) << c.reason;
        EXPECT_EQ(result, 1) << c.reason;
    }
}

// Word pairs have equal lengths and characters map one to one, so only phrases could change the
// length, and mode 1 does not use them. 互联网 would grow from three units to four in mode 0.
TEST_F(SentenceConvert, ModeOneKeepsTheLength) {
    const std::u16string text = u"我们在后面发现了头发。Hello 互联网！";
    EXPECT_EQ(Convert(text, 1, 0).size(), text.size());
}

// Segment starts past 255 units into a run must not wrap.
TEST_F(SentenceConvert, LongRunSegmentsBeyond255Units) {
    // 头发 starts at unit 298. Kept in one byte, that start would become 298 - 256 = 42 and the
    // lookup would land among the 国 units. The word shows the difference: 发 alone becomes 發, not
    // 髮.
    const std::u16string run = std::u16string(298, u'国') + u"头发" + std::u16string(40, u'门');
    const std::u16string expected = std::u16string(298, u'國') + u"頭髮" + std::u16string(40, u'門');
    EXPECT_EQ(Convert(run, 1, 0), expected);
}

TEST_F(SentenceConvert, OutputThatDoesNotFitIsRefused) {
    // Three characters and the closing zero need four units, one more than the output holds. The
    // call reports failure but leaves the first two characters and a zero.
    const uint16_t in[] = {0x56FD, 0x95E8, 0x4EEC, 0};
    uint16_t out[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    EXPECT_EQ(TST_Big5_GB_SentenceConvert(in, out, 3, 1, 0), 0);
    EXPECT_EQ(out[0], 0x570B);
    EXPECT_EQ(out[2], 0) << "what fits, zero-ended";
    EXPECT_EQ(TST_Big5_GB_SentenceConvert(nullptr, out, 3, 1, 0), 0);
    EXPECT_EQ(TST_Big5_GB_SentenceConvert(in, out, 3, 1, 2), 0) << "unknown direction";
}

TEST_F(SentenceConvert, SegmentAndCharacterEntryPoints) {
    // Has no closing zero, so the call must go by the length it is given.
    const uint16_t segment[] = {0x5934, 0x53D1, 0x957F};  // 头发长
    uint16_t out[16];
    EXPECT_EQ(TST_SegmentConvert(3, segment, out, 1, 0), 3);
    // Building the string reads up to a zero unit, so this check also needs the output to be
    // zero-ended.
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), u"頭髮長");

    // Serves as input and output at once, since the character conversion overwrites its text.
    uint16_t chars[] = {0x56FD, 0x540E, 0};  // 国后
    EXPECT_EQ(TST_CharConvert(chars, 2, 0), 1);
    EXPECT_EQ(chars[0], 0x570B);
    EXPECT_EQ(chars[1], 0x5F8C) << "no bigram support for 国 then 后: direct table";
}

TEST(SentenceConvertState, NothingMappedOrMissingFile) {
    // Makes the starting state the same whatever ran earlier in this process.
    TST_Release();
    const uint16_t in[] = {0x56FD, 0};
    uint16_t out[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    EXPECT_EQ(TST_Big5_GB_SentenceConvert(in, out, 4, 1, 0), 0);
    EXPECT_EQ(out[0], 0xFFFF) << "nothing written";
    EXPECT_EQ(TST_Initial(nullptr), 0);

    testkit::TempDir dir;
    StandardFixture().Write(dir);
    // One absent file out of seven has to fail the whole load, and the conversion after it must
    // refuse to work with the remaining six.
    std::filesystem::remove(dir.file("phbig30.dat"));
    EXPECT_EQ(TST_Initial(dir.path().c_str()), 0);
    EXPECT_EQ(TST_Big5_GB_SentenceConvert(in, out, 4, 1, 0), 0);
    TST_Release();
}

// Every file cut short, or with a header pointing outside it, fails the load.
TEST(SentenceConvertState, TruncatedOrHostileFilesFailTheLoad) {
    testkit::TempDir dir;
    const Fixture fixture = StandardFixture();
    fixture.Write(dir);
    for (const auto& file : kConversionFiles) {
        const std::string path = dir.file(file.name).string();
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The small cuts fall in or near the headers, the last two in the body. Losing a single
        // byte is the hardest to notice; in bigram.dat it leaves a pair area that is no whole
        // number of 6-byte records.
        const std::vector<size_t> cuts = {1, 10, 20, 40, bytes.size() / 2, bytes.size() - 1};
        for (size_t cut : cuts) {
            // A cut at or past the end would write the complete file, which loads.
            if (cut >= bytes.size()) continue;
            dir.write(file.name, bytes.substr(0, cut));
            EXPECT_EQ(TST_Initial(dir.path().c_str()), 0) << file.name << " cut to " << cut;
            TST_Release();
        }
        // Puts the good file back, so the next failure comes from the next file alone.
        dir.write(file.name, bytes);
    }
    // A phrase table whose key offsets run past its end.
    std::string phrase = chineseconv_tools::PhraseTableBytes(fixture.phrases[0]);
    // Byte 20 of the key offsets is the sixth one, the end of the last block. The value is
    // positive and above the five before it, so it passes the order check and only the comparison
    // with the file size can refuse it.
    const int32_t huge = 0x7FFFFFF0;
    std::memcpy(phrase.data() + kPhraseKeyOffsetsAt + 20, &huge, 4);
    dir.write("ppgbe.dat", phrase);
    EXPECT_EQ(TST_Initial(dir.path().c_str()), 0);
    TST_Release();
}

// Corrupted bytes anywhere in a file: the load refuses it or the conversion
// runs inside the file (the sanitizer build checks every read).
TEST(SentenceConvertState, CorruptedFilesStayInBounds) {
    testkit::TempDir dir;
    StandardFixture().Write(dir);
    // The fixed seed makes each run damage the same bytes in the same way, so a failure can be
    // repeated.
    std::mt19937 random(7);
    const std::u16string sample = u"头发长互联网皇后在一二三四五六七国门后来";
    for (const auto& file : kConversionFiles) {
        std::string bytes;
        {
            std::ifstream in(dir.file(file.name), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        for (int round = 0; round < 40; ++round) {
            // Starts again from the good bytes, so damage does not pile up and at most four bytes
            // differ.
            std::string bad = bytes;
            for (int k = 0; k < 4; ++k) {
                // Half the hits land in the header, where offsets and counts live.
                const size_t span = round % 2 == 0 ? std::min<size_t>(bad.size(), 64) : bad.size();
                bad[random() % span] = static_cast<char>(random());
            }
            dir.write(file.name, bad);
            // Either outcome is accepted, and converted text is not compared, because a damaged
            // table that still loads may give other words.
            if (TST_Initial(dir.path().c_str()) == 1) {
                for (int mode : {0, 1}) {
                    for (int direction : {0, 1}) Convert(sample, mode, direction);
                }
            }
            TST_Release();
        }
        dir.write(file.name, bytes);
    }
}

TEST(BigramModelFile, LastIndexEntryHasNoCounts) {
    chineseconv_tools::BigramCounts counts;
    counts.AddText(u"皇后在");
    std::string bytes = chineseconv_tools::BigramBytes(counts);
    // The mapping points into the string, so the string must outlive the model and must not be
    // resized while the model is in use.
    engine::DataFileMapping file{reinterpret_cast<const uint8_t*>(bytes.data()), nullptr,
                                 static_cast<uint32_t>(bytes.size())};
    BigramModel model;
    ASSERT_TRUE(model.Open(file));
    EXPECT_EQ(model.Unigram(u'在'), 1);
    EXPECT_EQ(model.Bigram(u'皇', u'后'), 1);
    // The order of the arguments counts: 皇 follows 后 nowhere in the text.
    EXPECT_EQ(model.Bigram(u'后', u'皇'), 0);

    // Drop the closing entry: the last character (皇, the highest) loses its run.
    int32_t count;
    std::memcpy(&count, bytes.data() + kBigramIndexCountAt, 4);
    --count;
    // The pair area has its own offset in the header, so a smaller count hides the last index
    // entry and moves nothing else.
    std::memcpy(bytes.data() + kBigramIndexCountAt, &count, 4);
    ASSERT_TRUE(model.Open(file));
    EXPECT_EQ(model.Unigram(u'皇'), 0);
    EXPECT_EQ(model.Bigram(u'皇', u'后'), 0);
    // 在 (U+5728) still has the entry of 皇 (U+7687) behind it to end its run, so it keeps its
    // count.
    EXPECT_EQ(model.Unigram(u'在'), 1);
}

TEST(CharacterTables, TellingRowsAndSizes) {
    EXPECT_EQ(ToTraditionalCharacter(u'国'), u'國');
    EXPECT_EQ(ToTraditionalCharacter(u'门'), u'門');
    EXPECT_EQ(ToTraditionalCharacter(u'后'), u'後');
    EXPECT_EQ(ToSimplifiedCharacter(u'發'), u'发');
    EXPECT_EQ(ToSimplifiedCharacter(u'後'), u'后');
    // A zero entry would put a terminator in the middle of converted text. The assertions stop at
    // the first bad row instead of reporting thousands.
    for (int i = 0; i < kCjkCount; ++i) {
        ASSERT_NE(kTraditionalTable[i], 0);
        ASSERT_NE(kSimplifiedTable[i], 0);
    }
    int unchanged = 0;
    // Pairs with two equal sides are not idle: they keep a character, such as 吃, that the direct
    // table would change.
    for (const auto& p : kExceptionPairs) unchanged += p.simplified == p.traditional;
    EXPECT_EQ(unchanged, 149);
    // A walk over this table stops at key 0, so the closing entry must sit exactly behind the last
    // real one.
    EXPECT_EQ(kOneToMany[kOneToManyCount].key, 0);
    EXPECT_EQ(kOneToMany[kOneToManyCount - 1].key, u'庄');
}

TEST(CharacterTables, WholeStringConversions) {
    struct Case {
        std::u16string_view text;
        std::optional<std::u16string> traditional, simplified;
    };
    // U+9FA6 lies one past the last table unit, so a range check off by one would read beyond the
    // table.
    const Case cases[] = {
        {u"\u4E1Ca", u"\u6771a", u"\u4E1Ca"},                 // 东 -> 東; Latin stays
        {u"\u6771\u8AAA", u"\u6771\u8AAA", u"\u4E1C\u8BF4"},  // 東說 -> 东说
        {u"\u4E2D", u"\u4E2D", u"\u4E2D"},                    // 中 is both
        {u"\u9FA6\u3400", u"\u9FA6\u3400", u"\u9FA6\u3400"},  // outside U+4E00-U+9FA5
        {u"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(traditionalChineseString(c.text), c.traditional);
        EXPECT_EQ(simplifiedChineseString(c.text), c.simplified);
    }
}

TEST(LibraryHelpers, PhraseIndexAndFolding) {
    EXPECT_EQ(TST_PhraseIndex(0x3041), 0);
    // The result is SegmentIndex times 4, the size of one stored offset. U+4E00 - U+4D42 is 190,
    // and a character without an index gives -1 * 4 = -4.
    EXPECT_EQ(TST_PhraseIndex(0x4E00), 4 * 190);
    EXPECT_EQ(TST_PhraseIndex(0xD7A3), 4 * 32263);
    EXPECT_EQ(TST_PhraseIndex('a'), -4);
    EXPECT_EQ(TST_ToLower(0xC0), 0xE0);
    // The micro sign becomes the Greek letter mu, which is case folding rather than plain
    // lowercasing.
    EXPECT_EQ(TST_ToLower(0xB5), 0x3BC);
    EXPECT_EQ(TST_ToLower(0xDF), 0xDF);
    const uint16_t a[] = {'A', 0xC9, 0}, b[] = {'a', 0xE9, 0}, c[] = {'a', 'b', 0};
    EXPECT_EQ(TST_StrICmp(a, b), 0);
    EXPECT_EQ(TST_StrNICmp(a, c, 1), 0);
    // The result is the difference of the first folded units that differ: É folds to é, so 233 -
    // 98 = 135.
    EXPECT_EQ(TST_StrNICmp(a, c, 2), 0xE9 - 'b');
}

TEST(TraditionalConvertController, ConvertsTrimsAndFallsBack) {
    testkit::TempDir dir;
    StandardFixture().Write(dir);
    // No text and empty text are kept apart: the first stays absent, the second comes back empty.
    EXPECT_EQ(TraditionalConvertController::convert(dir.path().string(), std::nullopt), std::nullopt);
    EXPECT_EQ(TraditionalConvertController::convert(dir.path().string(), u"\u200B头发国门\n"), u"頭髮國門");
    EXPECT_EQ(TraditionalConvertController::convert(dir.path().string(), u""), u"");
    // Tables missing: the input comes back as it was.
    EXPECT_EQ(TraditionalConvertController::convert(dir.file("nowhere").string(), u"\n国门"), u"\n国门");

    // Has to come before the next call, which takes no folder of its own.
    TraditionalConvertController::setResourceDirectory(dir.path().string());
    EXPECT_EQ(TraditionalConvertController::traditionalStringFromSimplifiedString(u"发"), u"發");
    // Only the ends are trimmed; the space between the letters stays.
    EXPECT_EQ(TrimControlAndFormat(u"\uFEFF\u0001a b\u00AD"), u"a b");
    // Each of these characters takes two UTF-16 units, so trimming must remove whole surrogate
    // pairs at both ends.
    EXPECT_EQ(TrimControlAndFormat(u"\U000E0001x\U000E0020"), u"x") << "format characters beyond the BMP";
}

}  // namespace
