/*
 * Tests the lookup tables and the correction passes that revise already recognised Japanese
 * characters. The table tests turn literal text into engine codes and compare these with what the
 * lookups return. The pass tests build a synthetic line in which every box has one chosen reading,
 * run a single pass over the line state, and read the codes back along the character path. Most
 * pass cases are table rows giving text, box sizes, rotation and expected text, and one shared
 * runner gives each row a fresh line. Kanji height has to be set on the line before the pass runs,
 * because the expected results depend on it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "iconv_decode.h"
#include "japanese_line_fixture.h"
#include "modules/japanese/japanese_context_rules.h"
#include "modules/japanese/japanese_line.h"
#include "modules/japanese/japanese_rule_ops.h"

// The context passes' tables (checked against CP932) and small hand-made
// lines through each pass.
namespace engine::japanese {
namespace {

using japtest::JapaneseScriptedLine;

// The code points of a UTF-8 text (one character at a time: the decoder
// holds sixteen).
std::vector<uint32_t> CtxCodePoints(const std::string& utf8) {
    // One decoder serves the whole text and is fed exactly one complete character per call.
    tools::IconvDecoder utf("UTF-8");
    std::vector<uint32_t> out;
    for (size_t k = 0; k < utf8.size();) {
        const auto lead = static_cast<uint8_t>(utf8[k]);
        // The lead byte gives the length of the sequence: あ is E3 81 82, and 0xE3 lies below 0xF0
        // but not below 0xE0, so three bytes are taken.
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::vector<uint32_t> one = utf.decode(utf8.substr(k, len));
        // The failure is recorded without stopping, so the loop still advances by len and reaches
        // the end of the text.
        if (one.size() != 1) ADD_FAILURE() << "bad UTF-8 at " << k;
        out.insert(out.end(), one.begin(), one.end());
        k += len;
    }
    return out;
}

// Engine codes of a UTF-8 text through CP932 (ASCII stays single-byte).
std::vector<uint16_t> CtxCodes(const std::string& utf8) {
    tools::IconvEncoder sjis("CP932");
    std::vector<uint16_t> codes;
    for (uint32_t cp : CtxCodePoints(utf8)) {
        const std::string b = sjis.encode(cp);
        // One-byte results are kept as they are, so 'a' becomes 0x61 without passing through
        // Sjis(). The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended.
        if (b.size() == 1) {
            codes.push_back(static_cast<uint8_t>(b[0]));
        } else if (b.size() == 2) {
            // The lead byte goes in the high half: bytes 82 A0 make 0x82A0, which Sjis() then
            // turns into the engine code.
            codes.push_back(
                Sjis(static_cast<uint16_t>((static_cast<uint8_t>(b[0]) << 8) | static_cast<uint8_t>(b[1]))));
        } else {
            ADD_FAILURE() << "not in CP932: " << cp;
            // The placeholder keeps later codes at their own positions, so code k still belongs to
            // character k and to box k of a line.
            codes.push_back(0);
        }
    }
    return codes;
}

// For single-character literals. Text that gives no code or more than one yields 0, which is also
// the value CtxCodes() stores for a character it cannot encode.
uint16_t CtxCode(const std::string& utf8) {
    const std::vector<uint16_t> c = CtxCodes(utf8);
    return c.size() == 1 ? c[0] : 0;
}

// The character a table entry's Shift-JIS value decodes to must be its text.
void CtxExpectGlyph(tools::IconvDecoder& cp932, const SjisGlyph& g) {
    // Splits the table value into lead and trail byte, high byte first, the reverse of the packing
    // in CtxCodes(). The comparison is then made between code points, so neither side relies on
    // Sjis().
    const std::string bytes{static_cast<char>(g.sjis >> 8), static_cast<char>(g.sjis & 0xFF)};
    EXPECT_EQ(tools::SingleCodePoint(cp932.decode(bytes)), tools::SingleCodePoint(CtxCodePoints(g.text)))
        << std::hex << g.sjis << " " << g.text;
}

TEST(JapaneseContextTables, EntriesDecodeToTheirCharacters) {
    tools::IconvDecoder cp932("CP932");
    ASSERT_TRUE(cp932.ok());
    for (const KatakanaKanjiPair& pair : kKatakanaKanjiPairs) {
        CtxExpectGlyph(cp932, pair.katakana);
        CtxExpectGlyph(cp932, pair.kanji);
        // The flag picks the direction: true goes from katakana to kanji, false goes back. A kanji
        // looked up with true must give 0, so the two columns may not overlap.
        EXPECT_EQ(MapKatakanaKanjiLookAlike(Sjis(pair.katakana.sjis), true), Sjis(pair.kanji.sjis));
        EXPECT_EQ(MapKatakanaKanjiLookAlike(Sjis(pair.kanji.sjis), false), Sjis(pair.katakana.sjis));
        EXPECT_EQ(MapKatakanaKanjiLookAlike(Sjis(pair.kanji.sjis), true), 0);
    }
    for (const SmallKanaPair& pair : kSmallKanaPairs) {
        CtxExpectGlyph(cp932, pair.normal);
        CtxExpectGlyph(cp932, pair.form);
        // Starts at a value that is no expected form, so a lookup that returns the right class
        // without writing the form still fails.
        uint16_t form = 1;
        EXPECT_EQ(SmallKanaFormOf(Sjis(pair.normal.sjis), &form), pair.smallClass) << pair.normal.text;
        EXPECT_EQ(form, Sjis(pair.form.sjis)) << pair.normal.text;
    }
    // The pairs by class, as text.
    const char* const byClass[8] = {
        "",        "やゃゆゅよょ", "つっ", "アァイィエェオォ", "ヤャユュヨョ", "ツッケヶカヵ", "あぁうぅえぇおぉわゎ",
        "ゥウヮワ"};
    // Class 0 means no pair, so the loop starts at 1. Each string holds key and result
    // alternately: "つっ" expects つ to give っ with class 2. In class 7 the order is turned round for
    // ゥ and ヮ, which give the full-size ウ and ワ.
    for (int k = 1; k < 8; ++k) {
        const std::vector<uint16_t> c = CtxCodes(byClass[k]);
        for (size_t j = 0; j + 1 < c.size(); j += 2) {
            uint16_t form = 0;
            EXPECT_EQ(SmallKanaFormOf(c[j], &form), k);
            EXPECT_EQ(form, c[j + 1]);
        }
    }
    // The non-zero start shows that a failed lookup clears the output: ゃ is already small and is
    // no key, so the class is 0 and the form must change from 7 to 0.
    uint16_t form = 7;
    EXPECT_EQ(SmallKanaFormOf(CtxCode("ゃ"), &form), 0);
    EXPECT_EQ(form, 0);
    EXPECT_EQ(SmallKanaFormOf('a', &form), 0);
}

TEST(JapaneseContextTables, KanaSizeAdjustFromText) {
    // The non-zero adjustments as text: character then percent.
    const std::string table =
        "ぁ4ぃ6い4ぅ4ぇ4ぉ4こ4っ6つ5て3で3の3へ7べ5ぺ5ゃ4ゅ4ょ4ゎ4ァ4ア3ィ4ゥ3ェ7エ5ォ4コ5ス3セ3ソ3チ3ッ4ツ3ニ5"
        "ヌ3ノ3ハ5ヒ3フ3ヘ7ベ3ペ3マ3ミ3メ3モ3ャ3ュ6ユ5ョ4ヨ3ル3レ3ロ5ワ3ヱ5ヲ3ン3ヵ3ヶ3";
    const std::vector<uint16_t> c = CtxCodes(table);
    // 60 characters with one digit each make 120 codes. This must hold before the pairs are read,
    // since one missing digit would shift every later character into a percent position.
    ASSERT_EQ(c.size(), 120u);
    int nonZero = 0;
    // The digits stay single-byte ASCII in CtxCodes(), so subtracting '0' gives the percentage:
    // "ぁ4" expects 4 for ぁ. The failure message prints k / 2, the number of the pair.
    for (size_t k = 0; k + 1 < c.size(); k += 2) EXPECT_EQ(KanaSizeAdjustOf(c[k]), c[k + 1] - '0') << k / 2;
    for (int s = 0x829F; s <= 0x8399; ++s) {
        // Skips values inside the numeric range that are no kana codes: trail bytes under 0x40,
        // the unused trail byte 0x7F, and everything after ん (0x82F1) in the 0x82 row.
        if ((s & 0xFF) < 0x40 || (s & 0xFF) == 0x7F || ((s >> 8) == 0x82 && (s & 0xFF) > 0xF1)) continue;
        if (KanaSizeAdjustOf(Sjis(static_cast<uint16_t>(s))) != 0) ++nonZero;
    }
    // Equals the number of pairs in the text above, so a non-zero adjustment for a kana that the
    // text leaves out is caught too.
    EXPECT_EQ(nonZero, 60);
    // The index and its ends; Greek and the codes past ヶ adjust by 0.
    EXPECT_EQ(KanaTableIndex(Sjis(0x829F)), 0);
    // The 0x82 row takes 94 slots, 0x9F to 0xFC, so 0x8340 starts at 94. The index then follows
    // the trail byte directly: 0x8399 gives 94 + 0x59 = 183, which means the unused 0x7F also
    // occupies a slot.
    EXPECT_EQ(KanaTableIndex(Sjis(0x8340)), 94);
    EXPECT_EQ(KanaTableIndex(Sjis(0x8399)), 183);
    EXPECT_EQ(KanaTableIndex(CtxCode("漢")), -1);
    EXPECT_EQ(KanaTableIndex('a'), -1);
    // Greek shares the 0x83 lead byte with katakana, so it gets an index past the kana instead of
    // -1. Code that uses the index must therefore check the upper end as well as the sign.
    EXPECT_GT(KanaTableIndex(CtxCode("α")), 183);
    EXPECT_EQ(KanaSizeAdjustOf(CtxCode("α")), 0);
    EXPECT_EQ(KanaSizeAdjustOf(Sjis(0x839F)), 0);
}

TEST(JapaneseContextTables, KanaClassesAndLookAlikes) {
    const struct {
        const char* text;
        int kanaClass;
    } classes[] = {{"ぁ", 4}, {"々", 2}, {"ー", 2}, {"〒", 2}, {"あ", 1}, {"ん", 1}, {"へ", 3},
                   {"ぺ", 3}, {"ァ", 2}, {"ヴ", 2}, {"漢", 4}, {"。", 4}, {"a", 8}};
    for (const auto& c : classes) EXPECT_EQ(KanaClassOfCode(CtxCode(c.text)), c.kanaClass) << c.text;
    EXPECT_EQ(KanaClassOfCode(0), 0);
    // The answer depends on the second argument as well as on the kana: し counts with 1 but not
    // with 2, and ヴ counts with 4 where ア does not.
    EXPECT_TRUE(IsSmallKanaContext(CtxCode("し"), 1));
    EXPECT_FALSE(IsSmallKanaContext(CtxCode("し"), 2));
    EXPECT_TRUE(IsSmallKanaContext(CtxCode("フ"), 3));
    EXPECT_TRUE(IsSmallKanaContext(CtxCode("ヴ"), 4));
    EXPECT_FALSE(IsSmallKanaContext(CtxCode("ア"), 4));
    const std::string lower = "ckopsuvwxz", upper = "CKOPSUVWXZ";
    for (size_t k = 0; k < lower.size(); ++k) {
        EXPECT_EQ(LatinLowerToUpperLookAlike(static_cast<uint8_t>(lower[k])), static_cast<uint8_t>(upper[k]));
        EXPECT_EQ(LatinUpperToLowerLookAlike(static_cast<uint8_t>(upper[k])), static_cast<uint8_t>(lower[k]));
    }
    // A letter without a look-alike comes back unchanged, unlike the katakana and kanji lookup,
    // which returns 0 when nothing matches.
    EXPECT_EQ(LatinLowerToUpperLookAlike('a'), 'a');
    EXPECT_EQ(LatinUpperToLowerLookAlike('A'), 'A');
}

// A line of one box a character: {width, height} each, bottoms on row 0,
// 2 px apart, each box read as its character of `text`.
struct CtxBox {
    int w, h;
    int lift = 0;  // bottom row above the line's foot
};

struct CtxLine {
    JapaneseScriptedLine row;
    // Gives box k the k-th character as its only candidate, at distance 900, marks that hypothesis
    // as chosen and appends its index to charPath. charCount is reset first so that the path holds
    // just these entries. The text and the sizes must be equally long; a mismatch is reported, and
    // the loop stops at the shorter one. kanjiHeight is not set here, so tests that need it assign
    // it afterwards.
    CtxLine(const std::string& text, const std::vector<CtxBox>& sizes, int rotation = 0) : row(Boxes(sizes)) {
        const std::vector<uint16_t> codes = CtxCodes(text);
        EXPECT_EQ(codes.size(), sizes.size());
        row.state.rotation = rotation;
        row.state.charSize = 30.0f;
        row.state.heightStat.typical = 30.0f;
        row.state.charCount = 0;
        for (size_t k = 0; k < codes.size() && k < sizes.size(); ++k) {
            const int h = row.Hyp(static_cast<int>(k), 1);
            cjk::SegmentHypothesis& rec = row.state.hyp.at(h);
            // Clears the old list so that no earlier candidate remains behind the single one set
            // here.
            rec.cand = CandidateList{};
            rec.cand.count = 1;
            rec.cand.codes[0] = codes[k];
            rec.cand.dist[0] = 900;
            row.state.hyp.state(h) = cjk::kHypChosen;
            row.state.charPath[row.state.charCount++] = static_cast<uint16_t>(h);
        }
    }
    // Rows count upwards and both edges are inclusive, so the top is lift + h - 1. With {30, 30}
    // and then {4, 8, 20}, the first box covers columns 0 to 29 and rows 0 to 29, the second
    // columns 32 to 35 and rows 20 to 27.
    static std::vector<BoxRect> Boxes(const std::vector<CtxBox>& sizes) {
        std::vector<BoxRect> boxes;
        int left = 0;
        for (const CtxBox& s : sizes) {
            boxes.push_back(BoxRect{static_cast<int16_t>(left), static_cast<int16_t>(s.lift + s.h - 1),
                                    static_cast<int16_t>(left + s.w - 1), static_cast<int16_t>(s.lift)});
            left += s.w + 2;
        }
        return boxes;
    }
    // Position k's candidates become the codes of `text` (its own first).
    void Candidates(int k, const std::string& text) {
        // Goes through charPath, so k is a position in the current reading and not a hypothesis
        // index.
        CandidateList& list = row.state.hyp.at(row.state.charPath[k]).cand;
        const std::vector<uint16_t> codes = CtxCodes(text);
        list.count = static_cast<uint16_t>(codes.size());
        for (size_t j = 0; j < codes.size(); ++j) {
            list.codes[j] = codes[j];
            // Distances rise by 100 in list order, giving 900, 1000, 1100, so a test can tell from
            // the distance which candidate a pass has moved to the front.
            list.dist[j] = static_cast<uint16_t>(900 + 100 * j);
        }
    }
    // Follows charPath up to charCount as the pass left them, so a pass that joins characters
    // gives a shorter result.
    std::vector<uint16_t> Codes() const {
        std::vector<uint16_t> out;
        for (int k = 0; k < row.state.charCount; ++k) out.push_back(SegCode(row.state.hyp.at(row.state.charPath[k])));
        return out;
    }
};

std::vector<CtxBox> CtxSquares(int n, int size = 30) {
    return std::vector<CtxBox>(static_cast<size_t>(n), CtxBox{size, size});
}

// A line of boxes `sizes` read as `text` at `rotation` reads `expected`
// after one pass.
struct CtxPassCase {
    const char* what;
    const char* text;
    std::vector<CtxBox> sizes;
    int rotation;
    const char* expected;
};

// Runs one pass over every row, each on a new line, so no row sees another's changes. The optional
// lists array runs parallel to cases, with null where the single reading is enough. A kanjiHeight
// of 0 stands for a line without measured heights.
template <size_t N>
void CtxExpectPass(const CtxPassCase (&cases)[N], void (*pass)(JapaneseLineState*), const char* const* lists = nullptr,
                   int kanjiHeight = 0) {
    for (size_t k = 0; k < N; ++k) {
        const CtxPassCase& c = cases[k];
        CtxLine line(c.text, c.sizes, c.rotation);
        line.row.state.kanjiHeight = static_cast<int16_t>(kanjiHeight);
        // lists[k]: the candidates of the first position whose code they
        // start with.
        if (lists != nullptr && lists[k] != nullptr) {
            // The list is tied to a position by its first code: ",9" with the text "1,2" goes to
            // position 1. Only the first match gets it, and a list must not be empty because
            // front() is taken.
            const uint16_t first = CtxCodes(lists[k]).front();
            const std::vector<uint16_t> codes = CtxCodes(c.text);
            for (size_t j = 0; j < codes.size(); ++j)
                if (codes[j] == first) {
                    line.Candidates(static_cast<int>(j), lists[k]);
                    break;
                }
        }
        pass(&line.row.state);
        EXPECT_EQ(line.Codes(), CtxCodes(c.expected)) << c.what;
    }
}

TEST(JapaneseContextPasses, CodesFixedByNeighboursTable) {
    // Several expected characters look almost the same as the input but have other codes: ト
    // becomes the kanji 卜, カ the kanji 力, and ー the kanji 一. Retyping them as kana would change
    // what the row checks. The rows that stay unchanged mark the limits, such as ー inside コーヒー.
    const CtxPassCase cases[] = {
        {"ず after で", "でず", CtxSquares(2), 0, "です"},
        {"寸 after で", "で寸", CtxSquares(2), 0, "です"},
        {"問 after 時", "時問", CtxSquares(2), 0, "時間"},
        {"H before 本", "H本", {{16, 30}, {30, 30}}, 0, "日本"},
        {"ー before 番, upright", "ー番", {{30, 4}, {30, 30}}, 0, "一番"},
        {"ー after a kanji", "統ー", {{30, 30}, {30, 4}}, 0, "統一"},
        {"ー inside katakana stays", "コーヒー", {{30, 30}, {30, 4}, {30, 30}, {30, 4}}, 0, "コーヒー"},
        {"one upright '\"' stays", "\"", {{8, 10}}, 0, "\""},
        {"one upright ':' stays", ":", {{6, 20}}, 0, ":"},
        {"one upright ー stays", "ー", {{30, 4}}, 0, "ー"},
        {"sideways apostrophe", "漢'", {{30, 30}, {6, 10}}, 1, "漢,"},
        {"sideways grave", "漢`", {{30, 30}, {6, 10}}, 3, "漢、"},
        {"⌒ and ∂ upright", "⌒漢∂", CtxSquares(3), 0, "(漢)"},
        {"⌒ and ∂ sideways", "⌒漢∂", CtxSquares(3), 1, "(漢)"},
        {"ト after a kanji", "漢ト漢", CtxSquares(3), 0, "漢卜漢"},
        {"ト after hiragana stays", "あト漢", CtxSquares(3), 0, "あト漢"},
        {"カ after hiragana before a kanji", "あカ漢", CtxSquares(3), 0, "あ力漢"},
        {"カ in katakana stays", "アカサ", CtxSquares(3), 0, "アカサ"},
        {"り beside katakana", "アり", CtxSquares(2), 0, "アリ"},
        {"丁 beside Latin", "A丁", {{20, 30}, {30, 30}}, 0, "AT"},
    };
    CtxExpectPass(cases, FixCodesByNeighbours);
}

// Commas, brackets and the corner bracket against 'r' (charSize 30, no
// measured heights unless a row says so).
TEST(JapaneseContextPasses, CommaBracketAndCornerRules) {
    // Box sizes decide most rows. A sideways ',' of 20 by 6 is read as a stroke, while one of 6 by
    // 10 stays a mark. With a lift of 6, the 30-high 'r' reaches row 35 and passes the next box's
    // top at row 29, so it becomes 「; the 14-high one on the foot ends at row 13 and stays.
    const CtxPassCase cases[] = {
        // A flat stroke across a sideways line (rotation 1: q is the previous code).
        {"sideways ',' in katakana", "ア,ア", {{30, 30}, {20, 6}, {30, 30}}, 1, "アーア"},
        {"sideways ',' between digits", "1,2", {{30, 14}, {20, 6}, {30, 14}}, 1, "112"},
        {"sideways ',' between letters", "a,b", {{20, 14}, {20, 6}, {20, 14}}, 1, "alb"},
        {"sideways ',' first before a letter", ",a", {{20, 6}, {20, 14}}, 1, "|a"},
        {"sideways narrow ',' is a mark", "漢,", {{30, 30}, {6, 10}}, 1, "漢,"},
        // Tall glyphs read as ',': their later readings.
        {"tall ',' with 」 among its readings", "漢,漢", {{30, 30}, {8, 24}, {30, 30}}, 0, "漢」漢"},
        {"tall ',' with 」 in a Latin run", "a,b", {{14, 16}, {8, 22}, {14, 16}}, 0, "a,b"},
        {"tall ',' with '9' between digits", "1,2", {{14, 30}, {10, 24}, {14, 30}}, 0, "192"},
        {"tall ',' with 号 after 番", "番,", {{30, 30}, {24, 26}}, 0, "番号"},
        {"very tall ',': the second reading", "漢,漢", {{30, 30}, {20, 26}, {30, 30}}, 0, "漢ア漢"},
        // Small marks by their place.
        {"small ',' high before a kanji", ",漢", {{4, 8, 20}, {30, 30}}, 0, "'漢"},
        {"dot-shaped ',' after a kanji", "漢,", {{30, 30}, {5, 5}}, 0, "漢。"},
        {"dot-shaped ',' after a letter", "a,", {{14, 16}, {5, 5}}, 0, "a."},
        {"comma-shaped ',' stays", "a,", {{14, 16}, {4, 9}}, 0, "a,"},
        // ']'
        {"sideways ']' in katakana", "ア]ア", {{30, 30}, {8, 20}, {30, 30}}, 1, "アーア"},
        {"sideways ']' first before a letter", "]a", {{8, 20}, {20, 14}}, 1, "-a"},
        {"']' after 番", "番]", {{30, 30}, {8, 28}}, 0, "番1"},
        {"']' after a letter stays", "a]", {{14, 16}, {8, 28}}, 0, "a]"},
        // 'r' apart before a character.
        {"'r' reaching above the next", "rア", {{10, 30, 6}, {30, 30}}, 0, "「ア"},
        {"short low 'r' stays", "rア", {{10, 14}, {30, 30}}, 0, "rア"},
        {"'r' raised off the foot", "rア", {{12, 26, 6}, {30, 30}}, 0, "「ア"},
        {"raised 'r' before a descender", "rp", {{12, 26, 6}, {30, 30}}, 0, "rp"},
        {"sideways 'r' stays", "rア", {{10, 30, 6}, {30, 30}}, 1, "rア"},
        // 「 beside Latin letters.
        {"sideways 「", "漢「", {{30, 30}, {10, 20}}, 1, "漢r"},
        {"「 after a small letter", "a「e", {{14, 16}, {10, 16}, {14, 16}}, 0, "are"},
        {"「 before a capital, below its top", "「A", {{10, 16}, {20, 30}}, 0, "rA"},
        {"「 before a kanji, nothing measured", "A「漢", {{20, 30}, {10, 28}, {30, 30}}, 0, "A「漢"},
        {"short 「 low between kanji", "漢「漢", {{30, 30}, {10, 16}, {30, 30}}, 0, "漢r漢"},
        {"「 of full height between kanji", "漢「漢", {{30, 30}, {12, 26, 3}, {30, 30}}, 0, "漢「漢"},
    };
    // Matched to the rows by position, so a row added above needs an entry here at the same place.
    // In ",ア」" the tall comma takes 」 although ア ranks before it, while the 20 by 26 comma with
    // ",ア" takes ア. The Latin row offers 」 as well and must still keep its comma.
    const char* const lists[] = {nullptr, nullptr, nullptr, nullptr, nullptr, ",ア」", ",」",   ",9",
                                 ",号",   ",ア",   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};
    // Catches a differing number of entries, but not entries in the wrong order.
    static_assert(std::size(lists) == std::size(cases));
    CtxExpectPass(cases, FixCodesByNeighbours, lists);
    // With the line's sizes measured, an 'r' as tall as a character is 「.
    CtxLine sized("rア", {{12, 34}, {30, 30}});
    sized.row.state.kanjiHeight = 30;
    FixCodesByNeighbours(&sized.row.state);
    EXPECT_EQ(sized.Codes(), CtxCodes("「ア"));
}

// Marks, digits and letters by their shape against the kanji height 30.
TEST(JapaneseContextPasses, MarksByShapeTable) {
    // The same glyph gets its reading from size and height on the line. A 4 by 4 dot on the foot
    // after a kanji is 。, but lifted to rows 13 to 16, the middle of a 30-high kanji, it is ・.
    // Between kanji, a round glyph of 10 by 10 gives 。, 20 by 20 gives o, 24 by 28 gives O, and
    // the narrower 14 by 28 gives 0.
    const CtxPassCase cases[] = {
        {"low dot after a kanji at the end", "漢.", {{30, 30}, {4, 4}}, 0, "漢。"},
        {"dot at mid-height between kanji", "漢.漢", {{30, 30}, {4, 4, 13}, {30, 30}}, 0, "漢・漢"},
        {"dot on the foot between letters", "a.b", {{14, 16}, {4, 4}, {14, 16}}, 0, "a.b"},
        {"sideways dot", "漢.漢", {{30, 30}, {4, 4}, {30, 30}}, 1, "漢・漢"},
        {"low flat dash between kanji", "漢-漢", {{30, 30}, {20, 3}, {30, 30}}, 0, "漢_漢"},
        {"mid-height dash stays", "漢-漢", {{30, 30}, {20, 3, 13}, {30, 30}}, 0, "漢-漢"},
        {"very flat mark high up", "漢-漢", {{30, 30}, {20, 2, 27}, {30, 30}}, 0, "漢~漢"},
        {"narrow mark high up", "漢.", {{30, 30}, {3, 6, 23}}, 0, "漢'"},
        {"square mark high up", "漢.", {{30, 30}, {6, 6, 23}}, 0, "漢\""},
        {"large glyph high up", "漢~", {{30, 30}, {26, 24, 8}}, 0, "漢ヘ"},
        {"high apostrophe before a kanji stays", "漢'漢", {{30, 30}, {3, 8, 21}, {30, 30}}, 0, "漢'漢"},
        {"round glyph between digits", "1o2", {{14, 30}, {14, 22}, {14, 30}}, 0, "102"},
        {"small round glyph between kanji", "漢O漢", {{30, 30}, {10, 10}, {30, 30}}, 0, "漢。漢"},
        {"mid round glyph between kanji", "漢O漢", {{30, 30}, {20, 20}, {30, 30}}, 0, "漢o漢"},
        {"tall round glyph between kanji", "漢o漢", {{30, 30}, {24, 28}, {30, 30}}, 0, "漢O漢"},
        {"narrow round glyph between kanji", "漢O漢", {{30, 30}, {14, 28}, {30, 30}}, 0, "漢0漢"},
        {"round glyph among letters", "aOb", {{14, 16}, {16, 16}, {14, 16}}, 0, "aob"},
        {"tall 5 between digits", "1S2", {{14, 30}, {14, 28}, {14, 30}}, 0, "152"},
        {"tall s among capitals", "AsB", {{20, 30}, {14, 28}, {20, 30}}, 0, "ASB"},
        {"short S after a kanji", "漢S漢", {{30, 30}, {14, 16}, {30, 30}}, 0, "漢s漢"},
        {"9 among letters", "a9b", {{14, 16}, {14, 22}, {14, 16}}, 0, "agb"},
        {"g between kanji", "漢g漢", {{30, 30}, {14, 22}, {30, 30}}, 0, "漢9漢"},
        {"c, W by their height", "漢cW", {{30, 30}, {20, 28}, {20, 14}}, 0, "漢Cw"},
        {"p reaching the line's top", "漢p", {{30, 30}, {14, 30}}, 0, "漢P"},
        {"P under the line's top", "漢P", {{30, 30}, {14, 20}}, 0, "漢p"},
        {"bar beside a digit", "1|", {{14, 30}, {6, 30}}, 0, "11"},
        {"bar with l among its readings", "a|b", {{14, 16}, {6, 30}, {14, 16}}, 0, "alb"},
        {"low flat long-vowel mark", "漢ー漢", {{30, 30}, {26, 3}, {30, 30}}, 0, "漢_漢"},
        {"long-vowel mark between letters", "aーb", {{14, 20}, {20, 3, 10}, {14, 20}}, 0, "a-b"},
        {"long-vowel mark in katakana stays", "アーア", {{30, 30}, {26, 3, 13}, {30, 30}}, 0, "アーア"},
    };
    const char* lists[std::size(cases)] = {};
    // These indices are row numbers in the table, counted from 0: row 9 is the large glyph high up
    // and row 26 the bar with l. Inserting a row before them means moving them along.
    lists[9] = "~ーヘ漢";
    lists[26] = "|l";
    CtxExpectPass(cases, FixMarksByShape, lists, 30);
    // The large glyph's reading comes first with its own distance.
    CtxLine high("漢~", {{30, 30}, {26, 24, 8}});
    high.row.state.kanjiHeight = 30;
    high.Candidates(1, "~ーヘ漢");
    FixMarksByShape(&high.row.state);
    const CandidateList& list = high.row.state.hyp.at(high.row.state.charPath[1]).cand;
    EXPECT_EQ(list.codes[0], CtxCode("ヘ"));
    // ヘ was third in the list, so its distance is 900 + 2 * 100 = 1100. The code and its distance
    // have to move together, even though the first place then no longer has the smallest distance.
    EXPECT_EQ(list.dist[0], 1100);
    // The whole stage runs the marks pass: a low dot after a kanji is 。.
    CtxLine staged("漢.", {{30, 30}, {4, 4}});
    staged.row.state.kanjiHeight = 30;
    ApplyContextRules(&staged.row.state);
    EXPECT_EQ(staged.Codes(), CtxCodes("漢。"));
}

TEST(JapaneseContextPasses, FourDotsMakeOneEllipsisAndADot) {
    // Three of the four dots become one … and the fourth remains, so five positions shrink to
    // three. The pass changes the path and charCount, not just the codes.
    CtxLine line("漢....", {{30, 30}, {4, 4}, {4, 4}, {4, 4}, {4, 4}});
    JoinDotsToEllipsis(&line.row.state);
    EXPECT_EQ(line.Codes(), (std::vector<uint16_t>{CtxCode("漢"), CtxCode("…"), '.'}));
    // Nothing on a sideways line.
    CtxLine turned("漢...", {{30, 30}, {4, 4}, {4, 4}, {4, 4}}, 1);
    JoinDotsToEllipsis(&turned.row.state);
    EXPECT_EQ(turned.row.state.charCount, 4);
}

TEST(JapaneseContextPasses, LatinCaseWithoutCapitalsOrSizes) {
    // No capitals and no measured heights: capH 0, every look-alike is upper case.
    CtxLine line("ckopsuvwxza", CtxSquares(11, 10));
    FixLatinCaseAndDashes(&line.row.state);
    EXPECT_EQ(line.Codes(), CtxCodes("CKOPSUVWXZa"));
    // With the kanji height measured, short letters stay lower case; a tall one is a capital.
    CtxLine sized("漢cat", {{30, 30}, {12, 12}, {12, 12}, {12, 12}});
    sized.row.state.kanjiHeight = 30;
    FixLatinCaseAndDashes(&sized.row.state);
    EXPECT_EQ(sized.Codes(), CtxCodes("漢cat"));
    // Dashes: between Latin or digits '-', after kanji before kanji 一, otherwise ー.
    CtxLine dashes("1-2漢-漢ア-", {{14, 30}, {10, 3}, {14, 30}, {30, 30}, {30, 3}, {30, 30}, {30, 30}, {30, 3}});
    FixLatinCaseAndDashes(&dashes.row.state);
    EXPECT_EQ(dashes.Codes(), CtxCodes("1-2漢一漢アー"));
}

TEST(JapaneseContextPasses, SmallKanaBySize) {
    // A kana is made small by comparison with its neighbours: よ at 20 by 18 beside boxes 30 high
    // becomes ょ, but at 26 by 30 it stays. Sideways, the 18 width counts against the 30 width of
    // し. Upside down, the 8 by 8 漢 after よ is not consulted, and a first よ stays because it has no
    // previous character.
    const CtxPassCase cases[] = {
        {"ょ read as よ after し", "しよう", {{26, 30}, {20, 18}, {22, 30}}, 0, "しょう"},
        {"full-size よ stays", "しよう", {{26, 30}, {26, 30}, {22, 30}}, 0, "しよう"},
        {"ッ inside katakana", "ヒツト", {{26, 30}, {20, 18}, {26, 30}}, 0, "ヒット"},
        {"っ after a kanji before て", "待つて", {{30, 30}, {20, 16}, {26, 28}}, 0, "待って"},
        {"a small ゥ becomes ウ", "アゥア", {{26, 30}, {18, 16}, {26, 30}}, 0, "アウア"},
        {"kanji neighbours do not make small", "漢や字", {{30, 30}, {26, 22}, {30, 30}}, 0, "漢や字"},
        // Sideways the size is the width; turned over, both sides are the previous character.
        {"sideways: by width", "しよ", {{30, 26}, {18, 20}}, 1, "しょ"},
        {"upside down: previous on both sides", "しよ漢", {{26, 30}, {20, 18}, {8, 8}}, 2, "しょ漢"},
        {"upright: a first よ against the next", "よし", {{20, 18}, {26, 30}}, 0, "ょし"},
        {"upside down: a first よ has no neighbour", "よし", {{20, 18}, {26, 30}}, 2, "よし"},
    };
    CtxExpectPass(cases, MakeSmallKanaBySize);
}

TEST(JapaneseContextPasses, EmptyPathIsLeftAlone) {
    CtxLine line("し", CtxSquares(1));
    // Only the count is cleared. charPath[0] still holds the index written by the constructor,
    // which lets the last check reach that hypothesis and confirm that no pass touched a character
    // outside the path.
    line.row.state.charCount = 0;
    ApplyContextRules(&line.row.state);
    FixCodesByNeighbours(&line.row.state);
    MakeSmallKanaBySize(&line.row.state);
    EXPECT_EQ(line.row.state.charCount, 0);
    EXPECT_EQ(SegCode(line.row.state.hyp.at(line.row.state.charPath[0])), CtxCode("し"));
}

}  // namespace
}  // namespace engine::japanese
