#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/code_table.h"
#include "base/scoped_injection.h"
#include "conversion_writer.h"
#include "list_fixture.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/phrasepick/phrase_pick.h"
#include "postproc/phrasepick/phrase_rules.h"
#include "postproc/phrasepick/phrase_search.h"
#include "stardict_fixture.h"

namespace {

using namespace engine;

// Hand-made code tables: GB index k is U+4E00 + k, KSC index k is U+AC00 + k
// (GB reaches U+6DF1).
// 李 also keeps its real GB code (C0 EE, index 2991), for the surname list.
constexpr uint16_t kGbLi = 0xEEC0;
constexpr int kGbLiIndex = 2991;

uint16_t GbCode(char16_t u) {
    if (u == u'李') return kGbLi;
    const int k = u - 0x4E00;
    return static_cast<uint16_t>((0xA1 + k / 94) | (0xA1 + k % 94) << 8);
}
uint16_t KscCode(char16_t u) {
    const int k = u - 0xAC00;
    return static_cast<uint16_t>((0xB0 + k / 94) | (0xA1 + k % 94) << 8);
}

std::string TableBytes(int entries, char16_t base) {
    std::string bytes;
    for (int k = 0; k < entries; ++k) {
        const auto v = static_cast<uint16_t>(base + k % 8178);
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

struct Candidate {
    uint16_t code;
    uint16_t distance;
};

// One recognised line of a page tree, its characters in boxes of the node
// convention (rows upward) in an image of height 100.
class PickLine {
public:
    PickLine() : m_nodes(512) {
        LayoutTree::Init(m_nodes.data(), &m_tree, 512, 512, 100);
        m_group = LayoutTree::InsertGroup(&m_tree, nullptr, nullptr, Box(0, 80, 2000, 40), 0);
        m_line = LayoutTree::InsertLine(&m_tree, m_group, nullptr, nullptr, Box(0, 79, 2000, 50), 0);
        m_header.biHeight = 100;
        m_image.header = &m_header;
    }
    static BoxRect Box(int l, int t, int r, int b) {
        return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r),
                       static_cast<int16_t>(b)};
    }
    LayoutNode* Add(int left, int right, std::vector<Candidate> candidates, int top = 79, int bottom = 50) {
        LayoutNode* last = m_line->child;
        while (last != nullptr && last->next != nullptr) last = last->next;
        LayoutNode* c = LayoutTree::InsertChar(&m_tree, m_line, last, nullptr, Box(left, top, right, bottom), 0);
        c->cand.count = static_cast<uint16_t>(candidates.size());
        for (size_t k = 0; k < candidates.size(); ++k) {
            c->cand.codes[k] = candidates[k].code;
            c->cand.dist[k] = candidates[k].distance;
        }
        return c;
    }
    // Characters 30 wide with 2-pixel gaps from x = 0, one candidate each.
    void AddRun(const std::vector<uint16_t>& codes, uint16_t distance = 100) {
        for (uint16_t code : codes) {
            Add(m_x, m_x + 29, {{code, distance}});
            m_x += 32;
        }
    }
    // Line height 30 (rows 50..79).
    LayoutNode* line() { return m_line; }
    LayoutTree* tree() { return &m_tree; }
    const BITMAPPTR* image() { return &m_image; }

    // The records of a pick: box and text (UTF-8) per record.
    struct Record {
        std::vector<int> box;
        std::string text;
    };
    int Pick(uint32_t mask, int x, int end, std::vector<Record>* records, int capacity = 400, int doubled = 0,
             int32_t* rect = nullptr) {
        std::vector<uint16_t> out(static_cast<size_t>(capacity), 0x5555);
        const int r =
            PhraseCorrectLine(&m_image, &m_tree, m_line, mask, x, end, 60, doubled, out.data(), capacity, rect);
        records->clear();
        size_t at = 0;
        while (at < out.size() && out[at] != kPhraseListEnd) {
            Record rec;
            for (int k = 0; k < 4; ++k) rec.box.push_back(static_cast<int16_t>(out[at + k]));
            at += 4;
            std::vector<uint16_t> text;
            while (out[at] != 0) text.push_back(out[at++]);
            text.push_back(0);
            rec.text = Utf8(text.data());
            EXPECT_EQ(out[at + 1], kPhraseRecordEnd);
            at += 2;
            records->push_back(rec);
        }
        EXPECT_LT(at, out.size()) << "the list ends inside the buffer";
        return r;
    }

private:
    std::vector<LayoutNode> m_nodes;
    LayoutTree m_tree{};
    LayoutNode* m_group = nullptr;
    LayoutNode* m_line = nullptr;
    tagBITMAPINFOHEADER m_header{};
    BITMAPPTR m_image;
    int m_x = 0;
};

std::vector<uint16_t> Gb(const char* utf8) {
    std::vector<uint16_t> codes;
    for (char16_t u : U(utf8)) codes.push_back(GbCode(u));
    return codes;
}

class PhrasePick : public ::testing::Test {
protected:
    void SetUp() override {
        std::string gb = TableBytes(2 * 8178, 0x4E00);
        gb[2 * kGbLiIndex] = static_cast<char>(u'李' & 0xFF);
        gb[2 * kGbLiIndex + 1] = static_cast<char>(u'李' >> 8);
        m_dir.WriteBytes("tab_gb.dat", gb);
        m_dir.WriteBytes("tab_ks.dat", TableBytes(7332, 0xAC00));
    }
    void TearDown() override {
        FreeCodeTable();
        StarDictCloseMapping();
    }
    void LoadChinese(std::initializer_list<const char*> phrases) {
        std::vector<std::u16string> words;
        for (const char* p : phrases) words.push_back(U(p));
        m_dir.WriteBytes("phgbk30.dat", chineseconv_tools::SegmentDictionaryBytes(words));
        ASSERT_EQ(LoadPhraseDictionary(&EnginePhraseDictionary(), 2, m_dir.folder().c_str()), 1);
        ASSERT_EQ(LoadCodeTable(kCodeGb, m_dir.folder().c_str()), 1);
    }

    ListFolder m_dir;
    // Puts back the services found at the start, whatever a test or an opened
    // index installs meanwhile.
    ScopedInjection m_services{SetBaseFormServices, CurrentBaseFormServices()};
};

TEST(PhraseScripts, InsideAndOutside) {
    const std::pair<uint16_t, int> cases[] = {
        {0x4E00, 0}, {0x9FA5, 0}, {0x9FB3, 0}, {0x9FB4, 1}, {0x3041, 0}, {0x30FA, 0}, {0x30FB, 1}, {0x3005, 0},
        {0xAC00, 0}, {0xD7AE, 0}, {0xD7AF, 1}, {0x33D6, 0}, {0x33D5, 1}, {0xE000, 0}, {0xF7EE, 0}, {0xF7EF, 1},
        {0x0E01, 0}, {0x0E5B, 0}, {0x0E00, 1}, {'A', 1},    {0x00E9, 1}, {0x3040, 1},
    };
    for (const auto& [u, outside] : cases) EXPECT_EQ(IsOutsidePhraseScripts(u), outside) << std::hex << u;
}

TEST_F(PhrasePick, WindowSizeLimits) {
    PickLine line;
    for (int k = 0; k < 81; ++k) line.Add(k * 10, k * 10 + 8, {{GbCode(u'一'), 100}});
    for (const auto& [last, ok] : {std::pair{78, 1}, {79, 0}, {-1, 0}}) {
        PhraseSearch s;
        s.first = 0;
        s.last = static_cast<int16_t>(last);
        EXPECT_EQ(InitPhraseSearch(&s, line.image(), line.line(), 2, 16), ok) << last + 1;
        FreePhraseSearch(&s);
    }
}

TEST_F(PhrasePick, SinglePointFillsOnlySpansFromTheAnchor) {
    LoadChinese({"中国", "国人", "人民", "中国人"});
    PickLine line;
    line.AddRun(Gb("中国人民好"));
    PhraseSearch s;
    s.first = 0;
    s.last = 4;
    ASSERT_EQ(InitPhraseSearch(&s, line.image(), line.line(), 2, 16), 1);
    BuildPhrasePaths(&s);
    EXPECT_EQ(PhraseCellAt(&s, 0, 2)->count, 1);
    EXPECT_EQ(PhraseCellAt(&s, 0, 3)->count, 1);
    for (int i = 1; i < 5; ++i) {
        for (int L = 2; L <= 12; ++L) {
            EXPECT_EQ(PhraseCellAt(&s, i, L)->count, 0) << i << " " << L;
            EXPECT_EQ(PhraseCellAt(&s, i, L)->best, kPhraseNoReading);
        }
    }
    // The three-character phrase: mean 100 less 270 gives 0, the best path.
    ASSERT_GE(s.pathCount, 1);
    EXPECT_EQ(s.paths[0].spans[0], 0 + 2 * s.stride);
    FreePhraseSearch(&s);
}

TEST_F(PhrasePick, ChineseLinePicksTheDictionaryPhraseFirst) {
    LoadChinese({"中国"});
    PickLine line;
    // Character 1 reads 回 first (300) and 国 second (400).
    line.Add(0, 29, {{GbCode(u'中'), 200}});
    line.Add(32, 61, {{GbCode(u'回'), 300}, {GbCode(u'国'), 400}});
    std::vector<PickLine::Record> records;
    ASSERT_EQ(line.Pick(2, 5, -2, &records), 1);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].text, "中国") << "score 2 x (300 - 120) = 360 beats 200 + 300";
    EXPECT_EQ(records[0].box, (std::vector<int>{0, 20, 61, 49}));
    EXPECT_EQ(records[1].text, "中");

    // A first candidate beyond distance 2500 stops the look-up for the span.
    PickLine far;
    far.Add(0, 29, {{GbCode(u'中'), 2501}});
    far.Add(32, 61, {{GbCode(u'国'), 100}});
    ASSERT_EQ(far.Pick(2, 5, -2, &records), 1);
    EXPECT_EQ(records[0].text, "中");
}

TEST_F(PhrasePick, AnchorSelection) {
    LoadChinese({});
    const struct {
        int x;
        int end;
        const char* text;  // null: nothing picked
    } cases[] = {
        {64, -2, "人"},      // inside the last character (left 64, right 93)
        {96, -2, "人"},      // 3 pixels right of the last character
        {133, -2, nullptr},  // 40 pixels right
        {30, -2, "中"},      // gap 30..31: nearer the first character
        {31, -2, "国"},      // equal distance: the later one
        {-5, -10, nullptr},  // before the first character, with an end given
        {0, 20, "中"},       // a range over most of the first character
        {20, 40, nullptr},   // a range that covers no character by half
    };
    for (const auto& c : cases) {
        PickLine line;
        line.Add(0, 29, {{GbCode(u'中'), 100}});
        line.Add(32, 61, {{GbCode(u'国'), 100}});
        line.Add(64, 93, {{GbCode(u'人'), 100}});
        // Wide gaps keep the Chinese window at the anchor itself.
        std::vector<PickLine::Record> records;
        const int r = line.Pick(2, c.x, c.end, &records);
        if (c.text == nullptr) {
            EXPECT_EQ(r, 0) << c.x;
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_EQ(r, 1) << c.x;
            EXPECT_EQ(records[0].text.substr(0, std::string(c.text).size()), c.text) << c.x;
        }
    }
}

TEST_F(PhrasePick, ChineseWideGapKeepsTheAnchorAlone) {
    LoadChinese({"中国"});
    PickLine line;
    line.Add(0, 29, {{GbCode(u'中'), 100}});
    line.Add(55, 84, {{GbCode(u'国'), 100}});  // gap 26 >= 3 x 30 / 4
    line.Add(90, 119, {{GbCode(u'人'), 100}});
    PhraseSearch s;
    ASSERT_EQ(SelectPhraseWindow(&s, line.tree(), line.line(), 2, 16, 5, -2, 60), 1);
    EXPECT_EQ(s.first, 0);
    EXPECT_EQ(s.last, 0);
}

TEST_F(PhrasePick, KoreanWordWindow) {
    ASSERT_EQ(LoadCodeTable(kCodeKsc, m_dir.folder().c_str()), 1);
    PickLine line;
    for (int k = 0; k < 15; ++k) line.Add(k * 32, k * 32 + 29, {{KscCode(static_cast<char16_t>(0xAC00 + k)), 100}});
    line.Add(15 * 32, 15 * 32 + 29, {{0x20, 100}});
    line.Add(16 * 32, 16 * 32 + 29, {{KscCode(u'가'), 100}});
    PhraseSearch s;
    ASSERT_EQ(SelectPhraseWindow(&s, line.tree(), line.line(), 4, 16, 5, -2, 60), 1);
    EXPECT_EQ(s.first, 0);
    EXPECT_EQ(s.last, 11);
    EXPECT_EQ(s.rangeMode, 1);
}

TEST_F(PhrasePick, KoreanWordReadingReplacesThePieces) {
    std::vector<std::u16string> phrases = {U("가나"), U("다라")};
    m_dir.WriteBytes("phksc30.dat", chineseconv_tools::SegmentDictionaryBytes(phrases));
    m_dir.WriteWide("ksc_grammar.dat", {"에서"});
    m_dir.WriteWide("ksc_rootword.dat", {"마사"});
    ASSERT_EQ(LoadPhraseDictionary(&EnginePhraseDictionary(), 4, m_dir.folder().c_str()), 1);
    ASSERT_EQ(LoadCodeTable(kCodeKsc, m_dir.folder().c_str()), 1);
    PickLine line;
    int x = 0;
    for (char16_t u : U("가나에서 다")) {
        line.Add(x, x + 29, {{u == u' ' ? uint16_t{0x20} : KscCode(u), 100}});
        x += 32;
    }
    std::vector<PickLine::Record> records;
    ASSERT_EQ(line.Pick(4, 5, -2, &records), 1);
    // The word bounded by the space reads as one: every other path had the
    // same characters and was folded into it.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "가나에서");
    EXPECT_EQ(records[0].box, (std::vector<int>{0, 20, 125, 49}));

    // The Korean rule alone adds the whole-word path, ahead of the pieces.
    PhraseSearch s;
    ASSERT_EQ(SelectPhraseWindow(&s, line.tree(), line.line(), 4, 16, 5, -2, 60), 1);
    ASSERT_EQ(InitPhraseSearch(&s, line.image(), line.line(), 4, 16), 1);
    BuildPhrasePaths(&s);
    const int before = s.pathCount;
    AddKoreanWordPaths(&s);
    EXPECT_EQ(PhraseCellAt(&s, 0, 4)->count, 1);
    EXPECT_EQ(s.paths[0].spans[0], 3 * s.stride);
    EXPECT_EQ(s.pathCount, std::min(before + 1, 5));
    const int again = s.pathCount;
    AddKoreanWordPaths(&s);
    EXPECT_EQ(s.pathCount, again) << "the window is covered already";
    FreePhraseSearch(&s);
}

TEST_F(PhrasePick, ThaiClustersAndWordList) {
    BaseFormServices services = CurrentBaseFormServices();
    services.thaiLookupWord = [](const uint16_t* w) -> int16_t {
        return std::u16string(reinterpret_cast<const char16_t*>(w)) == u"\u0E01\u0E34\u0E48\u0E19" ? 0 : -1;
    };
    ScopedInjection thai(SetBaseFormServices, services);
    PickLine line;
    // ก with two marks stacked in one box, then น.
    line.Add(0, 29, {{0x0E01, 10}});
    line.Add(0, 29, {{0x0E34, 10}});
    line.Add(0, 29, {{0x0E48, 10}});
    line.Add(32, 61, {{0x0E19, 20}});
    std::vector<PickLine::Record> records;
    ASSERT_EQ(line.Pick(32, 5, -2, &records), 1);
    EXPECT_EQ(records[0].text, "กิ่น") << "the word from the Thai list";
    EXPECT_EQ(records[1].text, "กิ่") << "the cluster alone";
    int count = 0;
    for (LayoutNode* c = line.line()->child; c != nullptr; c = c->next) ++count;
    EXPECT_EQ(count, 2);

    // Twelve characters in one box: the node keeps 10 codes, the rest stay
    // nodes of their own.
    PickLine many;
    for (int k = 0; k < 12; ++k) many.Add(0, 29, {{static_cast<uint16_t>(0x0E01 + k), 10}});
    PhraseSearch s;
    ASSERT_EQ(SelectPhraseWindow(&s, many.tree(), many.line(), 32, 16, 5, -2, 60), 1);
    EXPECT_EQ(many.line()->child->cand.count, 10);
    EXPECT_EQ(many.line()->child->next->cand.count, 2);
}

TEST_F(PhrasePick, RecordCapacityAndHalvedBoxes) {
    LoadChinese({});
    std::vector<PickLine::Record> records;
    for (const auto& [capacity, result] : {std::pair{8, 0}, {9, 1}}) {
        PickLine line;
        line.Add(10, 31, {{GbCode(u'中'), 100}}, 79, 58);
        EXPECT_EQ(line.Pick(2, 15, -2, &records, capacity), result) << capacity;
        EXPECT_EQ(records.size(), static_cast<size_t>(result));
    }
    // Box (10, 79, 31, 58) in rows upward of an image of height 100 is
    // (10, 20, 31, 41) top-down, reported halved.
    PickLine line;
    line.Add(10, 31, {{GbCode(u'中'), 100}}, 79, 58);
    int32_t rect[4] = {};
    ASSERT_EQ(line.Pick(2, 15, -2, &records, 400, 1, rect), 1);
    EXPECT_EQ(records[0].box, (std::vector<int>{5, 10, 15, 20}));
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{5, 10, 15, 20}));
}

TEST_F(PhrasePick, StarDictIndexServesTheLattice) {
    LoadChinese({});
    StarDictFolder dict;
    ASSERT_EQ(dict.WriteWords({"中文"}), 0);
    ASSERT_EQ(dict.Open(), 1);
    PickLine line;
    line.AddRun(Gb("中文"));
    std::vector<PickLine::Record> records;
    ASSERT_EQ(line.Pick(2, 5, -2, &records), 1);
    EXPECT_EQ(records[0].text, "中文");
}

// The readings of a pick at the first character (or over the whole line
// when `range`), first to last.
std::vector<std::string> PickTexts(const char* utf8, bool range = false) {
    PickLine line;
    line.AddRun(Gb(utf8));
    const int width = static_cast<int>(U(utf8).size()) * 32 - 3;
    std::vector<PickLine::Record> records;
    line.Pick(2, range ? 0 : 5, range ? width : -2, &records);
    std::vector<std::string> texts;
    for (const auto& r : records) texts.push_back(r.text);
    return texts;
}

TEST_F(PhrasePick, PathRules) {
    using Texts = std::vector<std::string>;
    LoadChinese({"中国人", "中文", "人民好", "中文人民", "国人"});
    const struct {
        const char* line;
        bool range;
        Texts expected;  // the first readings, in order
    } cases[] = {
        {"李中文", false, {"李中文"}},            // surname, window of 3: the name is all three
        {"李中", false, {"李中"}},                // window of 2: the surname and one character
        {"李中国人", false, {"李", "李中国人"}},  // a three-character word follows: no name, the next word joins
        {"中文人民好", false, {"中文人民"}},      // a first word of 4 characters: nothing joined
        {"中文好", false, {"中文", "中文好"}},    // the next word joins as the second reading
        {"中文", true, {"中文"}},                 // a range: the single-character path collapses into the phrase
    };
    for (const auto& c : cases) {
        Texts got = PickTexts(c.line, c.range);
        ASSERT_GE(got.size(), c.expected.size()) << c.line;
        got.resize(c.expected.size());
        EXPECT_EQ(got, c.expected) << c.line;
    }
    EXPECT_EQ(PickTexts("中文", true).size(), 1u);
    for (const auto& t : PickTexts("中文人民好")) EXPECT_NE(t, "中文人民好");

    // Surname lists: engine codes keep the lead byte low.
    EXPECT_EQ(IsCommonSurname(0xEEC0, 1), 1);  // 李, GB C0 EE
    EXPECT_EQ(IsCommonSurname(0xF5A7, 0), 1);  // 李, Big5 A7 F5
    EXPECT_EQ(IsCommonSurname(0xD0D6, 1), 0);  // 中, GB D6 D0
}

TEST_F(PhrasePick, SurnameFollowedByALatinLetter) {
    LoadChinese({});
    PickLine line;
    line.Add(0, 29, {{GbCode(u'李'), 100}});
    line.Add(32, 61, {{'A', 100}});
    line.Add(64, 93, {{GbCode(u'中'), 100}});
    std::vector<PickLine::Record> records;
    ASSERT_EQ(line.Pick(2, 5, -2, &records), 1);
    for (const auto& r : records) EXPECT_EQ(r.text, "李");
}

TEST(PhraseSpacing, Threshold) {
    const int16_t gaps[] = {2, 3, 2, 3, 10, 12};
    // m = 5; small 2,3,2,3 -> s = 3; medium 10, 12 -> md = 11; (3 + 22) / 3 + 1 = 9.
    EXPECT_EQ(EstimateSpacingThreshold(gaps, 6), 9);
    EXPECT_EQ(EstimateSpacingThreshold(gaps, 0), 1);
}

}  // namespace
