/*
 * Checks the reading of one box run from raw score to final candidate, then the data that reading
 * leans on. Small hand-made candidate lists go through the scoring, shape, insertion and
 * code-class functions, and one scripted two-box line runs the same scoring through a whole
 * hypothesis. The syllable tables are checked for size, strict order and valid EUC-KR values. The
 * phrase file is built in memory, damaged in chosen bytes, and finally written to a temporary
 * folder. That last test changes the process-wide resource path and the loaded phrase file, so it
 * releases and restores them around its own use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "iconv_decode.h"
#include "korean_segment_fixture.h"
#include "modules/cjk/cjk_phrase_context.h"
#include "modules/korean/korean_recog.h"
#include "testkit/temp_dir.h"

namespace engine::korean {
namespace korrecogtest {

// Gives slot k the distance 1000 + k and the auxiliary word 100 + k, so a test can tell from a
// value which slot it came from. The count rises only in the last statement, which keeps the three
// writes on the same slot. The caller must not pass more codes than the list holds; ten is the
// longest used here.
CandidateList ListOf(const std::vector<uint16_t>& codes) {
    CandidateList list{};
    for (uint16_t c : codes) {
        list.aux[list.count] = static_cast<uint16_t>(100 + list.count);
        list.dist[list.count] = static_cast<uint16_t>(1000 + list.count);
        list.codes[list.count++] = c;
    }
    return list;
}

// A "bphrase1.ksc" of 7,333 offsets whose first entries hold `entries`
// (bytes as given) and whose other entries are empty.
std::vector<uint8_t> PhraseFileBytes(const std::vector<std::vector<uint8_t>>& entries) {
    // Entry i runs from offset i to offset i + 1, so the table needs one offset more than there
    // are entries: 7,333 offsets bound entries 0 to 7331.
    const uint32_t offsets = cjk::kContextLimitKorean + 2;
    std::vector<uint8_t> bytes(offsets * 4);
    uint32_t at = offsets * 4;
    auto put = [&](uint32_t i, uint32_t v) {
        // Written byte by byte, lowest first, so the file's layout does not depend on the host's
        // byte order.
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    };
    for (uint32_t i = 0; i < offsets; ++i) {
        // The offset is stored before its entry is appended. With entries of 100, 5 and 0 bytes
        // the offsets read 29332, 29432, 29437, and then 29437 to the end, which is also the file
        // size.
        put(i, at);
        if (i < entries.size()) {
            bytes.insert(bytes.end(), entries[i].begin(), entries[i].end());
            at += static_cast<uint32_t>(entries[i].size());
        }
    }
    return bytes;
}

// Makes n consecutive two-byte codes from 0xB0A1 on. No byte is zero, so an entry's text cannot be
// mistaken for the two zero bytes that end a copied entry. The second byte stays within 0xFE up to
// n = 94.
std::vector<uint8_t> Syllables(int n) {
    std::vector<uint8_t> e;
    for (int k = 0; k < n; ++k) {
        e.push_back(0xB0);
        e.push_back(static_cast<uint8_t>(0xA1 + k));
    }
    return e;
}

}  // namespace korrecogtest

using namespace korrecogtest;

// The score starts from the first distance, and the part above 1850 counts double: 1900 gives 1850
// + 2 * 50 = 1950. The width penalty is added before that, so 1700 at 10 x 20 becomes 1700 + 150 *
// 20 / 10 = 2000 and then 1850 + 2 * 150 = 2150.
TEST(KoreanSegmentRecognition, ScoresOfReadings) {
    const struct {
        const char* name;
        uint16_t code, dist;
        int w, h, pitch;
        int32_t score;
        uint16_t first;
    } cases[] = {
        {"a tall comma reads '1' first", ',', 1000, 3, 10, 15, 1000, '1'},
        {"a tall apostrophe too", '\'', 1000, 3, 10, 19, 1000, '1'},
        {"a short comma stays", ',', 1000, 3, 5, 15, 1000, ','},
        {"a colon gains 700", ':', 1000, 4, 10, 30, 300, ':'},
        {"a plus loses 150", '+', 1000, 10, 10, 30, 1150, '+'},
        {"a narrow syllable pays 150 h / w", 0xA1B0, 1000, 10, 20, 30, 1300, 0xA1B0},
        {"a curly quote does not", 0xAEA1, 1000, 10, 20, 30, 1000, 0xAEA1},
        {"a syllable 0.7 of its height wide does not", 0xA1B0, 1000, 7, 10, 30, 1000, 0xA1B0},
        {"1900 becomes 1950", 0xA1B0, 1900, 20, 20, 30, 1950, 0xA1B0},
        {"1850 stays", 0xA1B0, 1850, 20, 20, 30, 1850, 0xA1B0},
        {"the doubling counts the penalty", 0xA1B0, 1700, 10, 20, 30, 2150, 0xA1B0},
    };
    for (const auto& c : cases) {
        CandidateList list = ListOf({c.code});
        list.dist[0] = c.dist;
        // The call may also change the list, putting '1' ahead of a tall comma or apostrophe, so
        // the first code is read only after it.
        EXPECT_EQ(ScoreSegmentReading(&list, c.w, c.h, c.pitch), c.score) << c.name;
        EXPECT_EQ(list.codes[0], c.first) << c.name;
    }

    // The expected words combine flags: 0x100 for wide, 0x200 for tall, 0x800 added at the 4 to 1
    // rows, and 0x400 for small against the pitch. A 10 x 10 box is not small at pitch 20 but is
    // at 21, while 8 x 8 is small even at pitch 0. Merging clears the tall flag at 10 x 20 but not
    // at 4 x 9, which is more than twice as tall as wide.
    const struct {
        int w, h, pitch;
        bool merged;
        uint16_t shape;
    } shapes[] = {
        {8, 8, 0, false, 0x400},    {8, 8, 1000, false, 0x400},  {10, 10, 20, false, 0},
        {10, 10, 21, false, 0x400}, {40, 10, 20, false, 0x900},  {10, 40, 20, false, 0xA00},
        {20, 10, 20, false, 0x100}, {10, 20, 20, false, 0x200},  {10, 20, 20, true, 0},
        {4, 9, 100, true, 0x600},   {40, 10, 100, false, 0xD00}, {10, 40, 100, false, 0xE00},
    };
    for (const auto& s : shapes) {
        EXPECT_EQ(SegmentShapeWord(s.w, s.h, s.pitch, s.merged), s.shape) << s.w << "x" << s.h << " " << s.pitch;
    }
}

TEST(KoreanSegmentRecognition, RecognizeSegmentScoresAHypothesis) {
    // Box edges are inclusive, so the first box measures 10 x 20 and pays 150 * 20 / 10 = 300 on
    // top of its distance of 1000. The second box has no script and therefore reads as nothing.
    koreantest::KoreanLine line({koreantest::KoBox(0, 19, 9, 0), koreantest::KoBox(12, 19, 31, 0)});
    line.Read(0, 0, 0xA1B0, 1000);
    RecognizeSegment(&line.ctx, 0, 30, 0, true, false);
    EXPECT_EQ(line.ctx.hypotheses.at(0).score, 1300);
    // Nothing read: a hypothesis without candidates cannot win.
    RecognizeSegment(&line.ctx, 1, 30, 0, true, false);
    EXPECT_EQ(line.ctx.hypotheses.at(1).cand.count, 0);
    EXPECT_GT(line.ctx.hypotheses.at(1).score, 1850);
}

// A code not yet in the list is inserted and pushes the rest back, a copy further down trades
// places with the code at the position, and a copy at or before the position leaves the list
// alone.
TEST(KoreanSegmentRecognition, PlaceCandidateCode) {
    const std::vector<uint16_t> full{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010};
    const struct {
        const char* name;
        std::vector<uint16_t> codes;
        uint16_t code;
        int position;
        std::vector<uint16_t> after;
    } cases[] = {
        {"a full list drops its tenth", full, 77, 3, {1001, 1002, 1003, 77, 1004, 1005, 1006, 1007, 1008, 1009}},
        {"a later copy swaps with the position",
         full,
         1006,
         1,
         {1001, 1006, 1003, 1004, 1005, 1002, 1007, 1008, 1009, 1010}},
        {"a copy before the position stays", full, 1002, 4, full},
        {"a copy at the position stays", full, 1005, 4, full},
        {"a short list grows", {1001, 1002}, 77, 0, {77, 1001, 1002}},
        {"an empty list", {}, 77, 0, {77}},
    };
    for (const auto& c : cases) {
        CandidateList list = ListOf(c.codes);
        const CandidateList before = list;
        PlaceCandidateCode(&list, c.code, c.position);
        EXPECT_EQ(std::vector<uint16_t>(list.codes, list.codes + list.count), c.after) << c.name;
        // Auxiliary words and distances stay where they were.
        if (!c.codes.empty()) {
            // Slot 0 keeps its distance even when the new code lands there, as in the short list.
            // The empty list is left out because it had no values to compare.
            EXPECT_EQ(list.dist[0], before.dist[0]) << c.name;
            EXPECT_EQ(list.aux[0], before.aux[0]) << c.name;
        }
    }
    CandidateList list = ListOf(full);
    PlaceCandidateCode(&list, 77, 3);
    // Distances behind the insertion move with their codes: places 4 to 9 now hold 1003 to 1008,
    // and the old tenth distance, 1009, is gone.
    EXPECT_EQ(list.dist[3], 1003);  // the place keeps its distance
    EXPECT_EQ(list.dist[4], 1003);
    EXPECT_EQ(list.dist[9], 1008);
}

// The high byte gives the class: 0x100 two-byte code, 0x200 letter, 0x400 digit, 0x800 other
// single-byte code. The low bit is set here for O, l, 0, 1 and both parentheses; code 0 has no
// class.
TEST(KoreanSegmentRecognition, CodeKinds) {
    const struct {
        uint16_t code, kind;
    } kinds[] = {{0, 0},       {0xA1B0, 0x100}, {'O', 0x201}, {'l', 0x201}, {'A', 0x200},
                 {'z', 0x200}, {'0', 0x401},    {'1', 0x401}, {'2', 0x400}, {'9', 0x400},
                 {'(', 0x801}, {')', 0x801},    {':', 0x800}, {'/', 0x800}, {255, 0x800}};
    for (const auto& k : kinds) EXPECT_EQ(CodeKind(k.code), k.kind) << k.code;
}

TEST(KoreanSyllableTables, CountsOrderAndCodes) {
    tools::IconvDecoder euc("EUC-KR");
    ASSERT_TRUE(euc.ok());
    // Splits the code into its two bytes, high byte first, and accepts it only if they decode to a
    // single character.
    auto inKs = [&](uint16_t code) {
        std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        return tools::SingleCodePoint(euc.decode(bytes)) != 0;
    };
    ASSERT_EQ(std::size(VerticalVowelSyllables), 19u);
    for (size_t k = 0; k < std::size(VerticalVowelSyllables); ++k) {
        EXPECT_TRUE(inKs(VerticalVowelSyllables[k]));
        if (k > 0) {
            EXPECT_LT(VerticalVowelSyllables[k - 1], VerticalVowelSyllables[k]);
        }
    }
    const struct {
        const CodePair* pairs;
        size_t count, expected;
    } tables[] = {{IToASyllablePairs, std::size(IToASyllablePairs), 215},
                  {RightStrokePairsA, std::size(RightStrokePairsA), 74},
                  {RightStrokePairsE, std::size(RightStrokePairsE), 89}};
    for (const auto& t : tables) {
        EXPECT_EQ(t.count, t.expected);
        for (size_t k = 0; k < t.count; ++k) {
            // Only the values must be EUC-KR characters; the key is just printed on failure. The
            // strict order below also rules out duplicate keys.
            EXPECT_TRUE(inKs(t.pairs[k].value)) << std::hex << t.pairs[k].key;
            if (k > 0) {
                EXPECT_LT(t.pairs[k - 1].key, t.pairs[k].key);
            }
        }
    }
    // Rows by rule and stored rows: 기 -> 가, 괴 -> 과, 0xB9A0 -> 뫈, 희 ->
    // 화, 삘 -> 벙; 가 -> 개 (A), 거 -> 게 and 又 -> 지 (E).
    EXPECT_EQ(LookupConfusableSyllable(0xB1E2), 0xB0A1);
    EXPECT_EQ(LookupConfusableSyllable(0xB1AB), 0xB0FA);
    EXPECT_EQ(LookupConfusableSyllable(0xB9A0), 0xB8FB);
    EXPECT_EQ(LookupConfusableSyllable(0xC8F1), 0xC8AD);
    EXPECT_EQ(LookupConfusableSyllable(0xBBE2), 0xBAA1);
    EXPECT_EQ(LookupConfusableSyllable(0xB0A1), 0);
    EXPECT_EQ(LookupCodePair(0xB0A1, RightStrokePairsA, 74), 0xB0B3);
    EXPECT_EQ(LookupCodePair(0xB0C5, RightStrokePairsE, 89), 0xB0D4);
    EXPECT_EQ(LookupCodePair(0xE9D1, RightStrokePairsE, 89), 0xC1F6);
    EXPECT_EQ(IsVerticalVowelSyllable(0xB0A1), 1);
    EXPECT_EQ(IsVerticalVowelSyllable(0xB0A2), 0);
}

TEST(KoreanPhraseFile, OffsetsEntriesAndMapping) {
    // The check at first map.
    std::vector<uint8_t> good = PhraseFileBytes({Syllables(50), {0xB0, 0xA1, 0xB0, 0xA2, 0xB0}, {}});
    EXPECT_TRUE(PhraseFileBytesAreSound(good.data(), static_cast<uint32_t>(good.size())));
    // One byte less than the 29,332 that the offset table alone takes.
    EXPECT_FALSE(PhraseFileBytesAreSound(good.data(), 4 * 7333 - 1));  // the table does not fit
    std::vector<uint8_t> past = good;
    // Raising the second-lowest byte adds 256, so the last offset becomes 29693 in a file of 29437
    // bytes.
    past[4 * 7332 + 1] += 1;  // the last offset beyond the file
    EXPECT_FALSE(PhraseFileBytesAreSound(past.data(), static_cast<uint32_t>(past.size())));
    std::vector<uint8_t> back = good;
    // Offset 5 becomes 29332 while offset 4 is 29437; the offsets must not decrease.
    std::memcpy(&back[4 * 5], &good[4 * 0], 4);  // offset 5 goes back to the first entry
    EXPECT_FALSE(PhraseFileBytesAreSound(back.data(), static_cast<uint32_t>(back.size())));

    // Entries: a long one is cut to 39 codes, an odd one loses its last
    // byte, an empty one gives nothing; each ends with two zero bytes inside
    // the 80-byte buffer.
    cjk::PhraseContextFile file;
    // The mapping is filled in by hand and points into the vector, which must stay alive and
    // unresized while entries are copied.
    file.mapping.base = good.data();
    file.mapping.size = static_cast<uint32_t>(good.size());
    file.limit = cjk::kContextLimitKorean;
    // The first entry's 50 codes are cut to 39, which take 78 bytes and leave two for the ending
    // zeros. Index 7331 is the last entry; 7332 and -1 lie outside the table and still give an
    // empty, terminated text.
    const struct {
        int32_t index;
        int chars;
    } entries[] = {{0, 39}, {1, 2}, {2, 0}, {7331, 0}, {7332, 0}, {-1, 0}};
    for (const auto& e : entries) {
        // Two bytes longer than the copy may use, and filled with 0xEE, so a write at byte 80
        // shows and the ending zeros cannot be left over from the buffer's initial state.
        uint8_t buffer[82];
        std::memset(buffer, 0xEE, sizeof buffer);
        EXPECT_EQ(CopyPhraseEntry(file, e.index, buffer), e.chars) << e.index;
        EXPECT_EQ(buffer[2 * e.chars], 0) << e.index;
        EXPECT_EQ(buffer[2 * e.chars + 1], 0) << e.index;
        EXPECT_EQ(buffer[80], 0xEE) << e.index;
    }

    // Mapping: missing, unsound (counts as missing) and sound files.
    const std::string saved = OcrResourcePath();
    testkit::TempDir dir;
    // Drops a file that an earlier test may have loaded; otherwise the missing-file case could be
    // answered from it.
    ReleasePhraseFile();
    OcrSetResourcePath((dir.path().string() + "/").c_str());
    EXPECT_EQ(LoadPhraseFile(), nullptr);
    dir.write("bphrase1.ksc", std::string(back.begin(), back.end()));
    EXPECT_EQ(LoadPhraseFile(), nullptr);
    // The same path now holds a sound file, so this also shows that the two failed loads before it
    // are not remembered.
    dir.write("bphrase1.ksc", std::string(good.begin(), good.end()));
    const cjk::PhraseContextFile* mapped = LoadPhraseFile();
    ASSERT_NE(mapped, nullptr);
    // A second load returns the same object until the release, which comes before the path is put
    // back so that later tests do not read this temporary file.
    EXPECT_EQ(LoadPhraseFile(), mapped);
    ReleasePhraseFile();
    OcrSetResourcePath(saved.c_str());
}

}  // namespace engine::korean
