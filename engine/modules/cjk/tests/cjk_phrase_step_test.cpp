/*
 * Runs the phrase step on small hand-built lines and checks which candidate ends up first, how the
 * nodes are ordered and what the call returns. The fixtures write code tables, phrase dictionaries
 * and Korean word lists into a temporary resource directory, so these must exist before the call
 * that loads them. Line turns candidate lists into linked layout nodes, OutputLineResult reads and
 * reorders them, and the test then inspects the same nodes. The module keeps its dictionary mapped
 * after a successful call. The later tests drive the lower parts directly: lattice search, Korean
 * word checks, sorting, node pool, code conversion, character classes and list promotion.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/code_table.h"
#include "base/resource_path.h"
#include "conversion_writer.h"
#include "modules/cjk/cjk_char_class.h"
#include "modules/cjk/cjk_code_promotion.h"
#include "modules/cjk/cjk_korean_word.h"
#include "modules/cjk/cjk_phrase_step.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/linepost/line_utils.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

using namespace engine;
using namespace engine::cjk;

namespace {

// Fixture code tables map table index i to base + i, so a candidate is named
// by its index: GB codes read as ideographs U+4E00 + i, KS codes as Hangul
// U+AC00 + i, Shift-JIS codes as U+4E00 + i.
std::string TableBytes(int entries, char16_t base) {
    std::string bytes;
    for (int k = 0; k < entries; ++k) {
        // The low byte goes out first, so entry 0 of a table based at 0x4E00 is the bytes 00 4E.
        // The tables built here end below 0x10000, so the cast cuts nothing off.
        const auto v = static_cast<uint16_t>(base + k);
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

// Engine code words (lead byte low) of table index i.
uint16_t GbOf(int i) {
    // A row holds 94 trail bytes from 0xA1. Index 100 is row 1, place 6: lead 0xA2 and trail 0xA7,
    // stored as 0xA7A2. The shift binds more tightly than the or, so it moves the trail byte
    // alone.
    return static_cast<uint16_t>((0xA1 + i / 94) | (0xA1 + i % 94) << 8);
}
// Same rows of 94 as GbOf, but index 0 starts at lead 0xB0, where the Hangul syllables of the KS
// set begin. Index 100 gives lead 0xB1 and trail 0xA7, hence 0xA7B1.
uint16_t KsOf(int i) {
    return static_cast<uint16_t>((0xB0 + i / 94) | (0xA1 + i % 94) << 8);
}
// Rows have 189 places here, trail 0x40 to 0xFC, so index 1 is 0x4181. The plain addition does not
// step over the gap between leads 0x9F and 0xE0, so indexes must stay below 31 x 189 = 5859.
uint16_t SjisOf(int i) {
    return static_cast<uint16_t>((0x81 + i / 189) | (0x40 + i % 189) << 8);
}

// The negative form lets one list mix table codes with raw ones: '1' is 49 and is given as -50,
// which Line turns back with -1 - (-50) = 49. Codes uses the same form for full two-byte values.
struct Cand {
    int index;  // table index, or -1 - ASCII code for a single-byte code
    uint16_t dist;
};

// A line node with character children built from candidate lists.
class Line {
public:
    // Node 0 is the line and node k + 1 is character k. The vector gets its full size here and
    // does not grow later, so the parent, prev, next and child pointers into it stay valid; a
    // copied Line would still point into the nodes of its source. If rights is given, it needs a
    // value for each character.
    Line(const std::vector<std::vector<Cand>>& chars, uint16_t (*codeOf)(int), std::vector<int16_t> rights = {})
        : m_nodes(chars.size() + 1) {
        LayoutNode* line = &m_nodes[0];
        LayoutNode* prev = nullptr;
        for (size_t k = 0; k < chars.size(); ++k) {
            LayoutNode* n = &m_nodes[k + 1];
            n->kind = NodeKindChar;
            // Without given edges the characters stand at 10, 20, 30 and so on. That is already
            // ascending order, so a test that is not about sorting finds its characters where it
            // wrote them.
            const int16_t right = rights.empty() ? static_cast<int16_t>(10 * (k + 1)) : rights[k];
            n->box = {static_cast<int16_t>(right - 8), 20, right, 0};
            n->cand.count = static_cast<uint16_t>(chars[k].size());
            for (size_t j = 0; j < chars[k].size(); ++j) {
                const int i = chars[k][j].index;
                n->cand.codes[j] = i >= 0 ? codeOf(i) : static_cast<uint16_t>(-1 - i);
                n->cand.dist[j] = chars[k][j].dist;
                // The values 100, 101, ... mark the slot an aux word started in, so a test can
                // tell whether aux words moved along with the codes.
                n->cand.aux[j] = static_cast<uint16_t>(100 + j);
            }
            n->parent = line;
            n->prev = prev;
            if (prev != nullptr) {
                prev->next = n;
            } else {
                line->child = n;
            }
            prev = n;
        }
        line->kind = NodeKindLine;
    }
    LayoutNode* line() { return &m_nodes[0]; }
    std::vector<LayoutNode*> chars() {
        std::vector<LayoutNode*> out;
        // Follows the sibling links and not the vector, so the result shows the order a sort has
        // left behind. The walk relies on the last node having a null next.
        for (LayoutNode* c = m_nodes[0].child; c != nullptr; c = c->next) out.push_back(c);
        return out;
    }
    std::vector<uint16_t> firstCodes() {
        std::vector<uint16_t> out;
        for (LayoutNode* c : chars()) out.push_back(c->cand.codes[0]);
        return out;
    }
    std::vector<int16_t> rights() {
        std::vector<int16_t> out;
        for (LayoutNode* c : chars()) out.push_back(c->box.right);
        return out;
    }

private:
    std::vector<LayoutNode> m_nodes;
};

std::u16string Phrase(std::initializer_list<int> indexes, char16_t base) {
    std::u16string s;
    for (int i : indexes) s += static_cast<char16_t>(base + i);
    return s;
}

// Gives each test its own resource directory and module. The resource path is shared by the whole
// process, so SetUp keeps a copy of the former one and TearDown puts it back; otherwise later
// tests would look for files in a deleted directory.
class PhraseStep : public testing::Test {
protected:
    void SetUp() override {
        m_saved = OcrResourcePath();
        ASSERT_EQ(OcrSetResourcePath(m_dir.path().c_str()), 1);
        Write("tab_gb.dat", TableBytes(2 * 8178, 0x4E00));
        Write("tab_ks.dat", TableBytes(7332, 0xAC00));
        Write("tab_jp.dat", TableBytes(20034, 0x4E00));
    }
    void TearDown() override {
        // Released while m_dir still exists, because the module may hold a file of that directory
        // mapped and the directory goes away with the fixture object.
        FreeStepDictionary(&m_module);
        OcrSetResourcePath(m_saved.c_str());
    }
    void Write(const std::string& name, const std::string& bytes) { m_dir.write(name, bytes); }
    void Dictionary(const char* name, const std::vector<std::u16string>& phrases) {
        Write(name, chineseconv_tools::SegmentDictionaryBytes(phrases));
    }
    void KoreanLists(const std::vector<std::u16string>& grammar, const std::vector<std::u16string>& roots) {
        Write("ksc_grammar.dat", wordlists::WideBytes(grammar));
        Write("ksc_rootword.dat", wordlists::WideBytes(roots));
    }
    // Code type 2 with kOutputSetGb makes the step use phgbk30.dat. The result is 1 for a line
    // that was read, and 0 when the dictionary cannot be loaded or the line is empty or too long.
    int Gb(Line& line, int32_t flow = 0, int32_t rotation = 0) {
        return OutputLineResult(&m_module, kChinesePolicy, nullptr, line.line(), 2, kOutputSetGb, flow, rotation);
    }

    testkit::TempDir m_dir;
    std::string m_saved;
    PhraseStepModule m_module;
};

std::vector<uint16_t> Gbs(std::initializer_list<int> indexes) {
    std::vector<uint16_t> out;
    for (int i : indexes) out.push_back(GbOf(i));
    return out;
}

// Lines read against a dictionary of the pairs (11, 21) and (31, 41, 51).
TEST_F(PhraseStep, ChosenReadingMovesCandidatesToTheFront) {
    // A phrase costs its length times its mean distance less a discount, which is 120 for two
    // characters. A character read alone costs its first distance. The cheapest cover of the line
    // wins, and its candidates move to the front.
    Dictionary("phgbk30.dat", {Phrase({11, 21}, 0x4E00), Phrase({31, 41, 51}, 0x4E00)});
    struct Case {
        const char* what;
        std::vector<std::vector<Cand>> chars;
        std::vector<int> first;
        std::vector<uint16_t> firstDist;
    };
    // In the 2501 rows the phrase would win on cost, about 2 x (1300 - 120) = 2360 against 4800,
    // so those rows test the distance limit itself. In the last row 950 + 900 + 990 = 2840 is more
    // than the 2700 of the first candidates, so the phrase wins through its discount alone.
    const std::vector<Case> cases = {
        {"one character", {{{11, 800}, {21, 900}}}, {11}, {800}},
        {"no adjacent phrase", {{{10, 800}, {11, 900}}, {{31, 800}, {41, 900}}}, {10, 31}, {800, 800}},
        // 2 x ((1000 + 1200) / 2 - 120) = 1960 against 800 + 900.
        {"phrase dearer than singles", {{{10, 800}, {11, 1000}}, {{20, 900}, {21, 1200}}}, {10, 20}, {800, 900}},
        // 2 x ((1150 + 1250) / 2 - 120) = 2160 against 1100 + 1200.
        {"phrase cheaper", {{{10, 1100}, {11, 1150}}, {{20, 1200}, {21, 1250}}}, {11, 21}, {1100, 1200}},
        {"2501 never heads a phrase", {{{10, 2400}, {11, 2501}}, {{20, 2400}, {21, 100}}}, {10, 20}, {2400, 2400}},
        {"2501 never follows", {{{10, 2400}, {11, 100}}, {{20, 2400}, {21, 2501}}}, {10, 20}, {2400, 2400}},
        {"2500 still counts", {{{10, 2400}, {11, 100}}, {{20, 2400}, {21, 2500}}}, {11, 21}, {2400, 2400}},
        {"three-character phrase inside a line",
         {{{5, 500}}, {{30, 900}, {31, 950}}, {{41, 900}}, {{50, 900}, {51, 990}}, {{6, 500}}},
         {5, 31, 41, 51, 6},
         {500, 900, 900, 900, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line line(c.chars, GbOf);
        ASSERT_EQ(Gb(line), 1);
        // Distances are collected too, because a promoted candidate takes over the distance of the
        // one it displaced: 31 came in at 950 and is expected to show 900.
        std::vector<uint16_t> firstDist;
        for (LayoutNode* n : line.chars()) firstDist.push_back(n->cand.dist[0]);
        std::vector<uint16_t> expected;
        for (int i : c.first) expected.push_back(GbOf(i));
        EXPECT_EQ(line.firstCodes(), expected);
        EXPECT_EQ(firstDist, c.firstDist);
    }
}

// A vertical line read in descending right-edge order: 1-2, 3-4, the GB
// function word 还 (second at right edge 30) alone, 5-6.
TEST_F(PhraseStep, FunctionWordPromotedOnDescendingLine) {
    Dictionary("phgbk30.dat", {Phrase({1, 2}, 0x4E00), Phrase({3, 4}, 0x4E00), Phrase({5, 6}, 0x4E00)});
    // The inverse of GbOf for lead 0xBB and trail 0xB9: 26 x 94 + 24 = 2468. The check on the next
    // line ties this index to the first entry of the function word list.
    const int hai = (0xBB - 0xA1) * 94 + (0xB9 - 0xA1);
    ASSERT_EQ(GbOf(hai), kGbFunctionWords[0]);
    // Read from right edge 70 down, the segments are 1-2, 3-4, the single character at 30, then
    // 5-6. The two pairs before it matter: a function word in segment 1 is not promoted, as the
    // CodeListPromotion cases show.
    Line line({{{6, 1000}}, {{5, 1000}}, {{90, 500}, {hai, 600}}, {{4, 1000}}, {{3, 1000}}, {{2, 1000}}, {{1, 1000}}},
              GbOf);
    ASSERT_EQ(Gb(line, 1, 1), 1);
    // The Chinese policy leaves the nodes ascending although the line was read descending. The
    // Japanese policy ends descending for the same flow and rotation, see
    // OutputOrderFollowsFlowAndRotation.
    EXPECT_EQ(line.rights(), (std::vector<int16_t>{10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(line.firstCodes(), Gbs({6, 5, hai, 4, 3, 2, 1}));
}

// With a share a phrase takes only candidates within it of the character's
// first distance, and those the policy's check keeps (found at their own
// places). Without the share the pair (11, 21) costs 2 x (1225 - 120) = 2210
// against 1100 + 1200.
TEST_F(PhraseStep, ShareLimitsAlternativesUnlessKept) {
    Dictionary("phgbk30.dat", {Phrase({11, 21}, 0x4E00)});
    const AlternativeKeep none = nullptr;
    const AlternativeKeep keeps21 = [](uint16_t, uint16_t code) { return code == GbOf(21); };
    const AlternativeKeep keeps22 = [](uint16_t, uint16_t code) { return code == GbOf(22); };
    const struct {
        const char* what;
        uint16_t percent;
        AlternativeKeep keep;
        std::vector<uint16_t> first;
    } cases[] = {
        {"no share", 0, none, Gbs({11, 21})},
        {"21 beyond the share", 105, none, Gbs({10, 20})},
        {"21 beyond the share but kept", 105, keeps21, Gbs({11, 21})},
        {"another code kept", 105, keeps22, Gbs({10, 20})},
        {"21 within the share", 110, none, Gbs({11, 21})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 21 lies at 1300 behind a first distance of 1200: a share of 105 % allows 1260 and shuts
        // it out, 110 % allows 1320. 11 at 1150 passes both, as 105 % of 1100 is 1155. Keeping 22
        // does not help, because no phrase contains it.
        Line line({{{10, 1100}, {11, 1150}}, {{20, 1200}, {22, 1250}, {21, 1300}, {22, 1310}}}, GbOf);
        const PhraseStepPolicy policy{PhraseRange::kWholeLine, false, false, FinalSort::kAlways, c.percent, c.keep};
        ASSERT_EQ(OutputLineResult(&m_module, policy, nullptr, line.line(), 2, kOutputSetGb, 0, 0), 1);
        EXPECT_EQ(line.firstCodes(), c.first);
    }
}

TEST_F(PhraseStep, PromotedCandidateKeepsFormerFirstDistanceAndAuxWords) {
    Dictionary("phgbk30.dat", {Phrase({11, 21}, 0x4E00)});
    // 11 comes up from the third place, so 10 and 12 move down one with their own distances and 13
    // stays. The 1150 of 11 is lost, because the front keeps 1100. Aux words do not move: slot 2
    // still holds 102 although its code is now 12.
    Line line({{{10, 1100}, {12, 1120}, {11, 1150}, {13, 1300}}, {{20, 1200}, {21, 1250}}}, GbOf);
    ASSERT_EQ(Gb(line), 1);
    const LayoutNode* a = line.chars()[0];
    EXPECT_EQ(std::vector<uint16_t>(a->cand.codes, a->cand.codes + 4), Gbs({11, 10, 12, 13}));
    EXPECT_EQ(std::vector<uint16_t>(a->cand.dist, a->cand.dist + 4), (std::vector<uint16_t>{1100, 1100, 1120, 1300}));
    EXPECT_EQ(a->cand.aux[0], 100);
    EXPECT_EQ(a->cand.aux[2], 102);
}

TEST_F(PhraseStep, WindowLimitsAndMissingFiles) {
    // No dictionary file: 0, order of the first sort, candidates unchanged.
    Line missing({{{11, 1150}}, {{21, 1250}}}, GbOf, {20, 10});
    EXPECT_EQ(Gb(missing), 0);
    EXPECT_EQ(missing.rights(), (std::vector<int16_t>{10, 20}));
    EXPECT_EQ(m_module.dictionary.base, nullptr);

    Dictionary("phgbk30.dat", {Phrase({11, 21}, 0x4E00)});
    // Eighty characters are refused and seventy-nine are read, so the limit lies between them. A
    // refused line also leaves the module without a mapped dictionary, while an accepted one keeps
    // it for the next call.
    std::vector<std::vector<Cand>> chars(80, std::vector<Cand>{{10, 1100}, {11, 1150}});
    Line eighty(chars, GbOf);
    EXPECT_EQ(Gb(eighty), 0);
    EXPECT_EQ(m_module.dictionary.base, nullptr);

    chars.pop_back();
    // Puts the pair 11-21 on the last two of the 79 characters, at 2 x (1200 - 120) = 2160 against
    // 2300. The check on the last code thus shows that the reading reaches the end of the longest
    // line.
    chars.back() = {{20, 1200}, {21, 1250}};
    Line seventyNine(chars, GbOf);
    EXPECT_EQ(Gb(seventyNine), 1);
    EXPECT_NE(m_module.dictionary.base, nullptr);
    EXPECT_EQ(seventyNine.firstCodes().back(), GbOf(21));

    // By now the dictionary is mapped, so the 0 comes from the line having no characters and not
    // from a failed load.
    Line empty({}, GbOf);
    EXPECT_EQ(Gb(empty), 0);
}

// A module's dictionary comes and goes without touching the engine's
// record, its loaded-dictionary pointer or the Korean lists it mapped.
TEST_F(PhraseStep, ModuleDictionaryLeavesTheEngineDictionaryAlone) {
    Dictionary("phksc30.dat", {Phrase({1, 2}, 0xAC00)});
    KoreanLists({Phrase({200}, 0xAC00)}, {Phrase({210, 211}, 0xAC00)});
    Dictionary("phgbk30.dat", {Phrase({11, 21}, 0x4E00)});
    // This record belongs to the engine and not to m_module, so TearDown does not release it and
    // the test has to. The Korean lists are written before the load because the Korean dictionary
    // does not load without its root words.
    PhraseDictionary& engineDictionary = EnginePhraseDictionary();
    ASSERT_EQ(LoadPhraseDictionary(&engineDictionary, 4, OcrResourcePath()), 1);
    std::vector<std::vector<Cand>> chars(80, std::vector<Cand>{{10, 1100}, {11, 1150}});
    Line eighty(chars, GbOf);
    EXPECT_EQ(Gb(eighty), 0);  // mapped, then released with the too long line
    EXPECT_EQ(m_module.dictionary.base, nullptr);
    EXPECT_NE(engineDictionary.base, nullptr);
    EXPECT_EQ(LoadedPhraseDictionary(), engineDictionary.base);
    EXPECT_NE(KoreanGrammarList(), nullptr);
    // Freeing the engine's own record does clear the shared pointer and the grammar list. This
    // gives the checks above their weight: the release of the module's dictionary left both alone.
    FreePhraseDictionary(&engineDictionary);
    EXPECT_EQ(LoadedPhraseDictionary(), nullptr);
    EXPECT_EQ(KoreanGrammarList(), nullptr);
}

TEST_F(PhraseStep, TruncatedOrCorruptDictionaryFails) {
    std::string bytes = chineseconv_tools::SegmentDictionaryBytes({Phrase({11, 21}, 0x4E00)});
    // The file is broken in a different way in each row: cut inside the offsets, cut by one byte,
    // an offset that points outside, no bytes at all. Each must be refused on loading, with base
    // left null and the candidates as they were, so that no look-up can run past the data.
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"truncated offsets", bytes.substr(0, 4000)},
        {"truncated records", bytes.substr(0, bytes.size() - 1)},
        {"offset past the end",
         [&] {
             std::string b = bytes;
             b[4 + 4 * 200 + 0] = '\x7F';  // a run start far beyond the record area
             return b;
         }()},
        {"empty", std::string()},
    };
    for (const auto& [what, b] : broken) {
        SCOPED_TRACE(what);
        Write("phgbk30.dat", b);
        Line line({{{11, 1150}}, {{21, 1250}}}, GbOf);
        EXPECT_EQ(Gb(line), 0);
        EXPECT_EQ(m_module.dictionary.base, nullptr);
        EXPECT_EQ(line.firstCodes(), Gbs({11, 21}));
    }
}

TEST_F(PhraseStep, KoreanReadsEachHangulRunOfTwoToTwelve) {
    Dictionary("phksc30.dat", {Phrase({1, 2}, 0xAC00), Phrase({4, 5, 6}, 0xAC00), Phrase({6, 71}, 0xAC00)});
    KoreanLists({u"\xAC00"}, {u"\xAC00\xAC01"});
    // Puts the wanted syllable i second, behind i * 10, so a character that was not changed shows
    // ten times its index. At 1150 the pair 1-2 costs 2 x (1150 - 120) = 2060 against 2200 for the
    // first candidates.
    auto pair = [](int i) { return std::vector<Cand>{{i * 10, 1100}, {i, 1150}}; };
    // A B 1 C D E: two runs, each read to its phrase.
    Line line({pair(1), pair(2), {{-1 - '1', 100}}, pair(4), pair(5), pair(6)}, KsOf);
    ASSERT_EQ(OutputLineResult(&m_module, kKoreanPolicy, nullptr, line.line(), 4, 0, 0, 0), 1);
    EXPECT_EQ(line.firstCodes(), (std::vector<uint16_t>{KsOf(1), KsOf(2), '1', KsOf(4), KsOf(5), KsOf(6)}));

    // Thirteen Hangul characters are one run too long: nothing moves.
    std::vector<std::vector<Cand>> chars;
    for (int k = 0; k < 13; ++k) chars.push_back({{100 + k, 900}});
    chars[5] = pair(6);
    chars[6] = {{70, 1100}, {71, 1150}};
    // Drops the first character, which moves the pair 6-71 from places 5 and 6 to 4 and 5. The two
    // lines differ in nothing else, so the length of the run alone decides whether the pair is
    // read.
    std::vector<std::vector<Cand>> twelve(chars.begin() + 1, chars.end());
    Line thirteen(chars, KsOf);
    ASSERT_EQ(OutputLineResult(&m_module, kKoreanPolicy, nullptr, thirteen.line(), 4, 0, 0, 0), 1);
    EXPECT_EQ(thirteen.firstCodes()[5], KsOf(60));
    Line run(twelve, KsOf);
    ASSERT_EQ(OutputLineResult(&m_module, kKoreanPolicy, nullptr, run.line(), 4, 0, 0, 0), 1);
    EXPECT_EQ(run.firstCodes()[4], KsOf(6));
    EXPECT_EQ(run.firstCodes()[5], KsOf(71));

    // Without the root-word list the Korean dictionary does not load.
    FreeStepDictionary(&m_module);
    // The free has to come first, because the dictionary stays mapped after the successful calls
    // above. The next call must load again and then meets the empty list.
    Write("ksc_rootword.dat", "");
    Line noLists({pair(1), pair(2)}, KsOf);
    EXPECT_EQ(OutputLineResult(&m_module, kKoreanPolicy, nullptr, noLists.line(), 4, 0, 0, 0), 0);
}

// Korean words: grammar endings 200 and 201-202, root word 210-211, phrases
// 1-2, 3-4 and 5-6-7 (Hangul U+AC00 + index).
class KoreanWord : public PhraseStep {
protected:
    void SetUp() override {
        PhraseStep::SetUp();
        // 200-1-2 is stored as a phrase and can also be split into the ending 200 and the phrase
        // 1-2. CheckSkipsWholePhrasesAndAddsNoDuplicate depends on this double reading.
        Dictionary("phksc30.dat", {Phrase({1, 2}, 0xAC00), Phrase({3, 4}, 0xAC00), Phrase({5, 6, 7}, 0xAC00),
                                   Phrase({200, 1, 2}, 0xAC00)});
        KoreanLists({Phrase({200}, 0xAC00), Phrase({201, 202}, 0xAC00)}, {Phrase({210, 211}, 0xAC00)});
    }
    // Each character: first candidate first[k] at `firstDist`, second
    // second[k] at 1000.
    static std::vector<std::vector<Cand>> Run(std::vector<int> first, std::vector<int> second,
                                              uint16_t firstDist = 900) {
        std::vector<std::vector<Cand>> chars;
        // Second candidates stay at 1000, so firstDist alone sets how far they trail: 900 allows
        // 1035 at 15 % and lets them in. second needs at least as many entries as first.
        for (size_t k = 0; k < first.size(); ++k) chars.push_back({{first[k], firstDist}, {second[k], 1000}});
        return chars;
    }
    std::vector<uint16_t> Korean(std::vector<std::vector<Cand>> chars) {
        Line line(chars, KsOf);
        // EXPECT is needed here, since the ASSERT macros return without a value and cannot stand
        // in a function that returns one.
        EXPECT_EQ(OutputLineResult(&m_module, kKoreanPolicy, nullptr, line.line(), 4, 0, 0, 0), 1);
        return line.firstCodes();
    }
    static std::vector<uint16_t> Ks(std::initializer_list<int> indexes) {
        std::vector<uint16_t> out;
        for (int i : indexes) out.push_back(KsOf(i));
        return out;
    }
};

TEST_F(KoreanWord, WholeWordsOfPhrasesAndListWordsWin) {
    // 200 + phrase 1-2: 3 x (1000 - 270) = 2190 against 900 + 2 x 880.
    EXPECT_EQ(Korean(Run({100, 101, 102}, {200, 1, 2})), Ks({200, 1, 2}));
    // Two characters never form a word reading.
    EXPECT_EQ(Korean(Run({100, 101}, {200, 1})), Ks({100, 101}));
    // A two-character ending before a phrase in a four-character run.
    EXPECT_EQ(Korean(Run({100, 101, 102, 103}, {201, 202, 1, 2})), Ks({201, 202, 1, 2}));
    // A two-character ending in a three-character run leaves one character,
    // never a phrase.
    EXPECT_EQ(Korean(Run({100, 101, 102}, {201, 202, 3})), Ks({100, 101, 102}));
    // A phrase head and a two-character root word.
    EXPECT_EQ(Korean(Run({100, 101, 102, 103}, {3, 4, 210, 211})), Ks({3, 4, 210, 211}));
    // A five-character run: two phrases and a root word.
    EXPECT_EQ(Korean(Run({100, 101, 102, 103, 104, 105}, {1, 2, 3, 4, 210, 211}, 1000)), Ks({1, 2, 3, 4, 210, 211}));
}

TEST_F(KoreanWord, LookAlikesFarBehindTheFirstFormNoWord) {
    // 200-1-2 is a phrase and a grammar word: 3 x (1000 - 270) = 2190 beats
    // first candidates of 730 and more each, but a second candidate more
    // than 15 % behind its first is not offered to the readings.
    EXPECT_EQ(Korean(Run({100, 101, 102}, {200, 1, 2}, 870)), Ks({200, 1, 2}));
    // 15 % over 870 is 1000.5, just enough for a second candidate at 1000, but over 860 it is 989.
    // The word at 2190 would still be cheaper than 3 x 860 = 2580, so the share stops it and not
    // the cost.
    EXPECT_EQ(Korean(Run({100, 101, 102}, {200, 1, 2}, 860)), Ks({100, 101, 102}));
    EXPECT_EQ(Korean(Run({100, 101, 102, 103}, {3, 4, 210, 211}, 800)), Ks({100, 101, 102, 103}));
    // One clearly read character keeps its place; the others may still change.
    auto chars = Run({100, 101, 102, 103}, {3, 4, 1, 2});
    // 700 allows no more than 805, so 4 at 1000 drops out, and with it the pair 3-4 and a word
    // over all four characters. The pair 1-2 still wins with 2 x (1000 - 120) = 1760 against 1800.
    chars[1] = {{101, 700}, {4, 1000}};
    EXPECT_EQ(Korean(chars), Ks({100, 101, 1, 2}));
}

TEST_F(KoreanWord, CheckSkipsWholePhrasesAndAddsNoDuplicate) {
    ASSERT_EQ(LoadStepDictionary(&m_module, 4), 1);
    struct Case {
        const char* what;
        std::vector<std::vector<Cand>> chars;
        int addedEntries;  // to the whole-run cell
        int addedReadings;
    };
    // In the first row 5-6-7 costs 3 x (900 - 270) = 1890 against 2700, so the best reading is one
    // phrase and the check adds nothing. The other rows put the first candidates at 100, so single
    // characters win with 300 and the check goes on to look for a word.
    const std::vector<Case> cases = {
        // Read as the phrase 5-6-7 already; 200-1-2 would pass the grammar split.
        {"already one phrase", Run({5, 6, 7}, {200, 1, 2}), 0, 0},
        // 200-1-2 is itself a phrase entry: the word is not added again.
        {"word already a phrase entry", Run({100, 101, 102}, {200, 1, 2}, 100), 0, 0},
        {"word added", Run({100, 101, 102}, {200, 3, 4}, 100), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line line(c.chars, KsOf);
        PhraseSearch search;
        ASSERT_EQ(InitPhraseLattice(&search, line.line(), 0, static_cast<int16_t>(c.chars.size() - 1), 4), 1);
        // The order of calls matters: the lattice is set up first, then this call fills the cells
        // and readings that CheckKoreanWord extends. Both counts are taken in between, so the
        // differences below belong to the word check alone.
        const int readings = ChoosePhrasePath(&search, &m_module.dictionary, 0);
        const int entries = PhraseCellAt(&search, 0, search.n)->count;
        CheckKoreanWord(&search, &m_module.dictionary);
        EXPECT_EQ(PhraseCellAt(&search, 0, search.n)->count - entries, c.addedEntries);
        EXPECT_EQ(search.pathCount - readings, c.addedReadings);
        // The checks since InitPhraseLattice are all EXPECTs, which do not leave the loop early,
        // so the search is released even when one of them fails.
        FreePhraseSearch(&search);
    }
}

TEST_F(KoreanWord, SplitsAndLookups) {
    ASSERT_EQ(LoadStepDictionary(&m_module, 4), 1);
    const PhraseDictionary* d = &m_module.dictionary;
    const std::u16string w = Phrase({1, 2, 201, 202}, 0xAC00);
    const auto* units = reinterpret_cast<const uint16_t*>(w.data());
    // 1-2 is a phrase and 201-202 an ending, so a split exists and the result is 0. With 3 in
    // place of 4, the value the Korean dictionary was loaded with, the same units give -1.
    EXPECT_EQ(CheckGrammarSplit(d, 4, units, 4), 0);
    EXPECT_EQ(CheckGrammarSplit(d, 3, units, 4), -1);
    // No three-unit endings: the look-up says -2 and nothing splits there.
    const uint16_t three[] = {0xAC00 + 1, 0xAC00 + 2, 0xAC00 + 3, 0};
    EXPECT_EQ(KoreanGrammarLookup(4, three, 0), -2);
    const std::u16string five = Phrase({3, 4, 1, 2, 3}, 0xAC00);
    // 3-4 is a phrase, but the three units after it, 1-2-3, are no ending, so five units find no
    // split.
    EXPECT_EQ(CheckGrammarSplit(d, 4, reinterpret_cast<const uint16_t*>(five.data()), 5), -1);
    // 0 means found. A positive value stands for a Hangul pair that is not in the dictionary, here
    // 2-201. -1 is the answer for a single unit and for units that are not Hangul.
    EXPECT_EQ(LookupPhraseWord(d, units, 2), 0);
    EXPECT_EQ(LookupPhraseWord(d, units, 1), -1);
    EXPECT_GT(LookupPhraseWord(d, units + 1, 2), 0);
    const uint16_t latin[] = {'a', 'b'};
    EXPECT_EQ(LookupPhraseWord(d, latin, 2), -1);
}

TEST_F(PhraseStep, OutputOrderFollowsFlowAndRotation) {
    Dictionary("phjis30.dat", {Phrase({11, 21}, 0x4E00)});
    // The edges start unsorted, so either direction has to move nodes. The characters all hold
    // index 1, which is in no phrase, so a change can come from the sort alone.
    const std::vector<int16_t> rights = {20, 40, 10, 30};
    auto chars = std::vector<std::vector<Cand>>(4, {{1, 500}});
    struct Case {
        const PhraseStepPolicy* policy;
        int16_t codeType;
        int32_t flow;
        int32_t rotation;
        std::vector<int16_t> order;
    };
    const std::vector<int16_t> up = {10, 20, 30, 40};
    const std::vector<int16_t> down = {40, 30, 20, 10};
    // Descending order comes out for flow 0 with rotation 2 and for flow 1 with rotation 1. Flow 4
    // with rotation 2 and flow 1 with rotation 0 stay ascending, so neither value decides by
    // itself.
    const std::vector<Case> cases = {
        {&kJapanesePolicy, 3, 0, 2, down}, {&kJapanesePolicy, 3, 0, 3, up}, {&kJapanesePolicy, 3, 1, 1, down},
        {&kJapanesePolicy, 3, 0, 0, up},   {&kJapanesePolicy, 3, 1, 0, up}, {&kJapanesePolicy, 3, 4, 2, up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flow " << c.flow << " rotation " << c.rotation);
        Line line(chars, SjisOf, rights);
        ASSERT_EQ(OutputLineResult(&m_module, *c.policy, nullptr, line.line(), c.codeType, 0, c.flow, c.rotation), 1);
        EXPECT_EQ(line.rights(), c.order);
    }
}

// Characters 0 and 2 share the right edge 30 and must keep their order in both directions. The
// descending call starts from the ascending result 1, 3, 0, 2, so merely reversing the list would
// give 2, 0, 3, 1 and fail.
TEST(PhraseStepSort, RightEdgesSortStablyByRightEdge) {
    Line line({{{1, 1}}, {{2, 1}}, {{3, 1}}, {{4, 1}}}, GbOf, {30, 10, 30, 20});
    const std::vector<LayoutNode*> before = line.chars();
    SortChildrenByRightEdge(line.line(), 1);
    EXPECT_EQ(line.chars(), (std::vector<LayoutNode*>{before[1], before[3], before[0], before[2]}));
    SortChildrenByRightEdge(line.line(), 0);
    EXPECT_EQ(line.chars(), (std::vector<LayoutNode*>{before[0], before[2], before[3], before[1]}));
}

TEST(PhraseStepSort, FullPoolGivesNoNode) {
    // One pool serves all node kinds. Of the four nodes the group and the line take one each,
    // which leaves two characters before InsertChar returns null and ends the loop.
    std::vector<LayoutNode> nodes(4);
    LayoutTree tree{};
    ASSERT_EQ(LayoutTree::Init(nodes.data(), &tree, 4, 4, 1), 1);
    LayoutNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 10, 10, 0}, 0);
    ASSERT_NE(group, nullptr);
    LayoutNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 10, 10, 0}, 0);
    ASSERT_NE(line, nullptr);
    LayoutNode* last = nullptr;
    int inserted = 0;
    while (LayoutNode* c = LayoutTree::InsertChar(&tree, line, last, nullptr, {0, 10, 10, 0}, 0)) {
        EXPECT_EQ(c->flag, 0);
        EXPECT_EQ(c->attr, 0u);
        last = c;
        ++inserted;
    }
    EXPECT_EQ(inserted, 2);
    // A released node comes back without the flags and attributes of its
    // former use.
    last->flag = 7;
    last->attr = 0x10020;
    LayoutTree::ReleaseChar(&tree, last);
    LayoutNode* again = LayoutTree::InsertChar(&tree, line, nullptr, nullptr, {0, 10, 10, 0}, 0);
    // The released node is the one free node in the pool, so the insert has to hand back the same
    // address. That makes the two checks after it look at reused memory and not at a fresh node.
    ASSERT_EQ(again, last);
    EXPECT_EQ(again->flag, 0);
    EXPECT_EQ(again->attr, 0u);
}

TEST(ModuleCodeTable, CodesConvertAsTheModulesRead) {
    // The code table is shared by the process, so one left mapped by an earlier test would change
    // the first results below.
    FreeCodeTable();
    // No table mapped: every double-byte code is the white square.
    EXPECT_EQ(ModuleCodeToUnicode(0x40A4, 1, kOutputSetBig5), kNoCharacter);
    EXPECT_EQ(ModuleCodeToUnicode(0xA1B0, 2, kOutputSetGb), kNoCharacter);
    // The KS punctuation list needs no table; ASCII is kept as it is.
    EXPECT_EQ(ModuleCodeToUnicode(0xA2A1, 4, 0), 0x3001);
    EXPECT_EQ(ModuleCodeToUnicode(0x5C, 3, 0), 0x5C);
    EXPECT_EQ(ModuleCodeToUnicode(0x41, 1, kOutputSetBig5), 0x41);
    // A Big5 lead below 0x89 has no table entry.
    testkit::TempDir dir;
    dir.write("tab_b5.dat", TableBytes(2 * 18526, 0x3400));
    ASSERT_EQ(LoadCodeTable(1, (dir.path().string() + "/").c_str()), 1);
    // Written lead byte first, these codes are 8840 and 8940. The second is the first entry of the
    // table and therefore reads as the base 0x3400 itself.
    EXPECT_EQ(ModuleCodeToUnicode(0x4088, 1, kOutputSetBig5), kNoCharacter);
    EXPECT_EQ(ModuleCodeToUnicode(0x4089, 1, kOutputSetBig5), 0x3400);
    FreeCodeTable();
}

TEST(CjkCharClass, TestsOfTheLineSteps) {
    uint32_t cls = 0;
    struct Case {
        uint16_t code;  // lead byte first
        bool big5Hanzi, big5Symbol, gbHanzi, gbSymbol;
    };
    // The same two bytes can fall into different classes in the two sets: C7A1 is a symbol in Big5
    // and an ideograph in GB, A9A1 the other way round. A480 and A4A0 have trail bytes that
    // neither set uses, so all four tests must refuse them.
    const std::vector<Case> cases = {
        {0xA440, true, false, false, false}, {0xA3E1, false, true, false, true},   {0xC7A1, false, true, true, false},
        {0xC840, false, true, false, false}, {0xA480, false, false, false, false}, {0xA4A0, false, false, false, false},
        {0xB0A1, true, false, true, false},  {0xA1A1, false, true, false, true},   {0xA9A1, true, false, false, true},
        {0xF8A1, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // The cases are written lead byte first, while the functions take the lead in the low
        // byte: 0xA440 becomes 0x40A4.
        const auto engineCode = static_cast<uint16_t>(c.code >> 8 | (c.code & 0xFF) << 8);
        EXPECT_EQ(IsBig5Ideograph(engineCode, &cls), c.big5Hanzi);
        EXPECT_EQ(IsBig5Symbol(engineCode, &cls), c.big5Symbol);
        EXPECT_EQ(IsGbIdeograph(engineCode, &cls), c.gbHanzi);
        EXPECT_EQ(IsGbSymbol(engineCode, &cls), c.gbSymbol);
    }
    // The pairs sit on both sides of the range ends: 82F1 and 82F2, 8396 and 8397, 889E and 889F,
    // EEEB and EEEC. 824F and 8260 are the full-width digit 0 and letter A, which share the lead
    // byte 82 with the hiragana but do not count.
    const std::vector<std::pair<uint16_t, bool>> sjis = {
        {0x829F, true},  {0x82F1, true},  {0x82F2, false}, {0x8394, true}, {0x8396, true},
        {0x8397, false}, {0x889F, true},  {0x889E, false}, {0xEEEB, true}, {0xEEEC, false},
        {0x8260, false}, {0x824F, false}, {0x0000, false},
    };
    for (const auto& [code, kana] : sjis) {
        EXPECT_EQ(IsKanaOrKanjiCode(static_cast<uint16_t>(code >> 8 | (code & 0xFF) << 8)), kana) << std::hex << code;
    }
    // The code must fit one byte and be neither zero, a letter nor a digit. 0xA9 shows that the
    // upper half of the byte range counts, and 0x100 is the first value too large.
    EXPECT_FALSE(IsSingleByteSymbolCode(0));
    EXPECT_TRUE(IsSingleByteSymbolCode('!'));
    EXPECT_TRUE(IsSingleByteSymbolCode(0xA9));
    EXPECT_FALSE(IsSingleByteSymbolCode('a'));
    EXPECT_FALSE(IsSingleByteSymbolCode('7'));
    EXPECT_FALSE(IsSingleByteSymbolCode(0x100));
}

// A reading over a line: segments as cell numbers with stride 8.
struct Reading {
    PhraseSearch search;
    explicit Reading(const std::vector<uint16_t>& cells) {
        search.stride = 8;
        search.pathCount = 1;
        search.paths = &path;
        path.spanCount = static_cast<uint16_t>(cells.size());
        std::copy(cells.begin(), cells.end(), path.spans);
    }
    PhrasePath path{};
};

constexpr uint16_t He = 0x4DA9;     // 和 in Big5
constexpr uint16_t Hai = 0xD9C1;    // 還 in Big5, 临 in GB
constexpr uint16_t HaiGb = 0xB9BB;  // 还 in GB
constexpr uint16_t Yi = 0x40A4;     // 一
constexpr uint16_t Ge = 0xD3AD;     // 個
// Fillers for the other places. X comes first in the lists of the scan tests, so an expected X
// there means that nothing was promoted.
constexpr uint16_t X = 0x41B0, Y = 0x42B0, Z = 0x43B0;

std::vector<std::vector<Cand>> Codes(std::initializer_list<std::vector<uint16_t>> chars) {
    std::vector<std::vector<Cand>> out;
    for (const auto& c : chars) {
        std::vector<Cand> list;
        // -1 - code makes Line store the code as it stands. Distances run 1000, 1010, 1020 and so
        // on, so a distance also names the place its candidate started from.
        for (size_t j = 0; j < c.size(); ++j) list.push_back({-1 - c[j], static_cast<uint16_t>(1000 + 10 * j)});
        out.push_back(list);
    }
    return out;
}

// Line needs a conversion function, but the indexes made by Codes are all negative and bypass it.
uint16_t Raw(int i) {
    return static_cast<uint16_t>(i);
}

TEST(CodeListPromotion, FunctionWordsBetweenPhrases) {
    // Positions 0-1 and 2-3 phrases, 4 alone, 5-6 a phrase: segment 2 is 4.
    const auto line7 = [](uint16_t fourth, uint16_t place) {
        std::vector<uint16_t> c4 = {X, Y, Z};
        c4[place] = fourth;
        return Codes({{X}, {X}, {X}, {X}, c4, {X}, {X}});
    };
    struct Case {
        const char* what;
        std::vector<std::vector<Cand>> chars;
        std::vector<uint16_t> cells;
        uint16_t flags;
        int position;
        uint16_t expectedFirst;
    };
    // The word moves up when it is a segment of its own between two pairs and at least two
    // segments come before it. Cells 8, 2, 3, 4, 13 put the single character 3 beside it, and
    // cells 8, 2, 11 make it segment 1, so both keep X. Flag 1 selects the Big5 words and flag 2
    // the GB words.
    const std::vector<Case> cases = {
        {"second place, phrases around", line7(He, 1), {8, 10, 4, 13}, 1, 4, He},
        {"fourth place", line7(He, 2), {8, 10, 4, 13}, 1, 4, He},
        {"single neighbour", line7(He, 1), {8, 2, 3, 4, 13}, 1, 4, X},
        {"segment index 1", Codes({{X}, {X}, {X, He}, {X}, {X}}), {8, 2, 11}, 1, 2, X},
        {"Big5 value on a GB line", line7(Hai, 1), {8, 10, 4, 13}, 2, 4, X},
        {"GB word on a GB line", line7(HaiGb, 1), {8, 10, 4, 13}, 2, 4, HaiGb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line line(c.chars, Raw);
        Reading reading(c.cells);
        EXPECT_EQ(PromoteCandidatesByCodeLists(&reading.search, line.line(), c.flags | kPromoteHorizontal), 1);
        EXPECT_EQ(line.chars()[c.position]->cand.codes[0], c.expectedFirst);
    }
    // Six hits on the first two characters end the scan before position 4.
    Line busy(Codes({{X, He, He, He}, {X, He, He, He}, {X}, {X}, {X, He}, {X}, {X}}), Raw);
    Reading reading(std::vector<uint16_t>{0, 1, 10, 4, 13});
    PromoteCandidatesByCodeLists(&reading.search, busy.line(), 1);
    EXPECT_EQ(busy.chars()[4]->cand.codes[0], X);
    EXPECT_EQ(busy.chars()[0]->cand.codes[0], X);
    // The control for the busy line: the reading is the same and position 4 holds the same word,
    // but the first characters give no hits, so the scan gets there and promotes it.
    Line calm(Codes({{X}, {X}, {X}, {X}, {X, He}, {X}, {X}}), Raw);
    PromoteCandidatesByCodeLists(&reading.search, calm.line(), 1);
    EXPECT_EQ(calm.chars()[4]->cand.codes[0], He);
}

TEST(CodeListPromotion, MeasureWordsAfterNumerals) {
    struct Case {
        const char* what;
        std::vector<uint16_t> cells;
        uint16_t flags;
        uint16_t expectedFirst;
    };
    // Cells 0, 1, 2 read all three characters alone. In 8, 2 the numeral belongs to the pair 0-1,
    // and in 0, 9 the character after it belongs to the pair 1-2; either is enough to keep X
    // first.
    const std::vector<Case> cases = {
        {"numeral and next read alone", {0, 1, 2}, 1, Ge},
        {"numeral inside a phrase", {8, 2}, 1, X},
        {"next inside a phrase", {0, 9}, 1, X},
        {"GB line", {0, 1, 2}, 2, X},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line line(Codes({{Yi}, {X, Y, Ge}, {X}}), Raw);
        Reading reading(c.cells);
        PromoteCandidatesByCodeLists(&reading.search, line.line(), c.flags);
        EXPECT_EQ(line.chars()[1]->cand.codes[0], c.expectedFirst);
    }
}

TEST(CodeListPromotion, SwapOrInsertWithDistances) {
    Line line(Codes({{X, Y, Z}, {X, Y, Z, X, Y, Z, X, Y, Z, Y}}), Raw);
    LayoutNode* a = line.chars()[0];
    // Z is already in the list, so it trades places with the front and both take their distances
    // along. The phrase step differs here: it moves the candidates in between down and keeps the
    // first distance at the front.
    PromoteCandidateCode(a, Z, 0);
    EXPECT_EQ(std::vector<uint16_t>(a->cand.codes, a->cand.codes + 3), (std::vector<uint16_t>{Z, Y, X}));
    EXPECT_EQ(std::vector<uint16_t>(a->cand.dist, a->cand.dist + 3), (std::vector<uint16_t>{1020, 1010, 1000}));
    // He is not in the list, so it is inserted at the front, the others move down and the count
    // grows to 4. It has no distance of its own and gets a copy of the former first one, 1020.
    PromoteCandidateCode(a, He, 0);
    EXPECT_EQ(a->cand.count, 4);
    EXPECT_EQ(std::vector<uint16_t>(a->cand.codes, a->cand.codes + 4), (std::vector<uint16_t>{He, Z, Y, X}));
    EXPECT_EQ(std::vector<uint16_t>(a->cand.dist, a->cand.dist + 4), (std::vector<uint16_t>{1020, 1020, 1010, 1000}));
    LayoutNode* b = line.chars()[1];
    // With ten candidates the list is full, so the count stays at 10 and the last one is dropped.
    // The former ninth, Z at 1080, becomes the tenth.
    PromoteCandidateCode(b, He, 0);
    EXPECT_EQ(b->cand.count, 10);
    EXPECT_EQ(b->cand.codes[0], He);
    EXPECT_EQ(b->cand.codes[9], Z);  // the tenth (Y) fell off
    EXPECT_EQ(b->cand.dist[0], 1000);
    EXPECT_EQ(b->cand.dist[9], 1080);
}

}  // namespace
