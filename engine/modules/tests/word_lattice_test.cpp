/*
 * Runs the word lattice search over words cut into segments and compares the text, the candidate
 * lists and the geometry written back to the line with what each case expects. The fixture opens
 * the English module over a tiny word list and injects a scripted recogniser, so a case is a table
 * of readings with distances and not a picture. Data goes from g_spans through ReadSpans into the
 * search, which replaces the word node by glyphs that Text, Glyph and Candidates read back. Each
 * table case has to set g_spans and then build a fresh word, because a successful search consumes
 * the old one. The helpers for closeness, candidate lists and equal readings are also called
 * directly, and the last test uses a rendered word with the engine's own recogniser.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/data_file.h"
#include "base/resource_path.h"
#include "base/scoped_injection.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/english/english_module.h"
#include "modules/english/word_lattice.h"
#include "modules/english/word_lattice_search.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"
#include "word_list_writer.h"

namespace engine::modules {
namespace {

using english::EnglishModule;

constexpr int kSegmentWidth = 10;

// What the recogniser reads for the run of `span` segments from `start`.
struct Span {
    // Both are counted in segments, not pixels: start 0 with span 2 covers pixels 0 to 19.
    int start, span;
    std::vector<std::pair<char, uint16_t>> candidates;
    // The search applies its single-segment fixes only for certain values, and 1 is not among
    // them, so a span that leaves this out is taken as read.
    int32_t status = 1;
};

// The runs the injected recogniser knows; any other run it cannot read.
std::vector<Span> g_spans;
// Counts calls across searches. A case that sets g_failAt has to reset it first, or the count may
// already be past the chosen call.
int g_recognitions = 0;
int g_failAt = 0;  // the recognition that runs out of memory (0: none)

// Candidates are stored as class indices of the English module, not as characters, in the order
// given. The first one is what Text later shows, so the cheapest reading should be listed first.
void SetCandidates(CharNode* glyph, const std::vector<std::pair<char, uint16_t>>& candidates) {
    glyph->candidateCount = static_cast<uint16_t>(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        glyph->classes[i] = ClassWithCode(EnglishModule::Description(), static_cast<uint8_t>(candidates[i].first));
        glyph->distances[i] = candidates[i].second;
    }
}

// Segments are 10 pixels wide from the word's left edge at 0; the last
// listed reading of a run counts.
int16_t ReadSpans(LineContext&, CharNode* glyph, int, int) {
    // The count is raised before the comparison, so the first call is number 1 and a g_failAt of 0
    // can never match.
    if (++g_recognitions == g_failAt) throw std::bad_alloc();
    // The right edge is inclusive, hence the + 1: a glyph from 0 to 19 gives 19 / 10 + 1 = 2
    // segments.
    const int start = glyph->left / kSegmentWidth, span = (glyph->right - glyph->left) / kSegmentWidth + 1;
    // Searching from the back is what lets a case append an entry to the output of Cut and so
    // override the single letter that Cut put there for the same run.
    for (auto it = g_spans.rbegin(); it != g_spans.rend(); ++it) {
        if (it->start != start || it->span != span) continue;
        SetCandidates(glyph, it->candidates);
        glyph->status = it->status;
        return static_cast<int16_t>(glyph->candidateCount);
    }
    // As the engine's recogniser fails: the glyph becomes a space.
    glyph->space = 1;
    // The space code goes in directly and is no index into the English alphabet, so readers have
    // to test the space flag before they look up the class.
    glyph->candidateCount = 1;
    glyph->classes[0] = kSpaceCode;
    glyph->distances[0] = 1;
    glyph->status = 1;
    return -1;
}

// One segment per letter of `text`, each read as that letter alone at
// `distance`, then the other readings given.
std::vector<Span> Cut(const std::string& text, std::vector<Span> more = {}, uint16_t distance = 1000) {
    // For "cxt" and an extra entry {1, 1, x/a} the result has four spans: c, x, t and then the
    // entry with both candidates, which hides the plain x.
    std::vector<Span> spans;
    for (size_t i = 0; i < text.size(); ++i) spans.push_back({static_cast<int>(i), 1, {{text[i], distance}}});
    spans.insert(spans.end(), more.begin(), more.end());
    return spans;
}

// The English module over a small word list, a line 30 rows high and a word
// node cut into segments 10 pixels wide.
class WordLattice : public ::testing::Test {
protected:
    testkit::TempDir dir{"word-lattice"};
    LayoutTree tree;
    CharNode* line = nullptr;
    CharNode* word = nullptr;
    std::vector<int16_t> edges;
    // Installed for as long as the fixture lives, so a test that wants another recogniser has to
    // inject its own on top.
    ScopedInjection recognizer{english::SetLatticeRecognizer, &ReadSpans};

    void SetUp() override {
        // The expected values depend on this exact list. It has no eight-letter word, which gives
        // the -2 cases, and no four-letter word starting with "c", which gives "catsness" its 1.
        // The noun, verb and adjective classes decide which endings a stem may take. Check the
        // closeness tables before adding a word.
        wordlists::WordList8 list;
        for (const char* w : {"modern", "dog", "in", "lot", "loo", "rule", "catsnex", "the", "trap"})
            list.Add(w, wordlists::kOtherWord);
        for (const char* w : {"cat", "waterfall", "waterfalls"}) list.Add(w, wordlists::kNoun);
        list.Add("stop", wordlists::kVerb);
        list.Add("happy", wordlists::kAdjective);
        dir.write("dict_eng.dat", list.EnglishBytes());
        // The path is set before the module is opened so that the module finds the list just
        // written to the temporary directory.
        OcrSetResourcePath(dir.path().string().c_str());
        ASSERT_TRUE(EnglishModule::Open(1));
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        // Boxes are given as left, top, right, bottom with rows counted upwards, so top 29 and
        // bottom 0 make a line of 30 rows.
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 29, 999, 0}, 0);
        g_recognitions = g_failAt = 0;
    }
    // Closing repeats until the use count is zero, which also covers tests that have closed the
    // module themselves: the loop then does nothing.
    void TearDown() override {
        LayoutTree::Destroy(&tree);
        while (EnglishModule::State().useCount > 0) EnglishModule::Close();
        OcrSetResourcePath("");
        g_spans.clear();
    }

    // A word node of `segments` segments, `height` rows of ink; ink[i], when
    // given, holds the lowest and highest ink row of segment i.
    CharNode* MakeWord(int segments, int height = 20, const std::vector<std::pair<int, int>>& ink = {}) {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        // The word starts at pixel 0 and its height is free to differ from the line's 30 rows,
        // which the cases on tall and low glyphs rely on.
        const int width = segments * kSegmentWidth;
        word = LayoutTree::InsertChar(&tree, line, nullptr, nullptr,
                                      {0, static_cast<int16_t>(height - 1), static_cast<int16_t>(width - 1), 0}, 0);
        // A bitmap byte of 0 is ink and 255 is paper. The bitmap therefore starts as solid ink,
        // and the loops below only blank the rows outside a segment's range. Without ink ranges
        // the whole word stays black.
        line_support::NodeBitmap bits = line_support::NewNodeBitmap(static_cast<size_t>(width) * height, 0);
        for (size_t s = 0; s < ink.size(); ++s)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < kSegmentWidth; ++x)
                    if (y < ink[s].first || y > ink[s].second) bits[y * width + s * kSegmentWidth + x] = 255;
        line_support::SetNodeBitmap(word, std::move(bits));
        edges.clear();
        // Each edge is the first pixel after its segment, and the last one equals the word's
        // width: three segments give 10, 20 and 30.
        for (int i = 1; i <= segments; ++i) edges.push_back(static_cast<int16_t>(i * kSegmentWidth));
        return word;
    }
    LineContext Context() {
        LineContext c;
        c.module = &EnglishModule::State();
        c.tree = &tree;
        c.line = line;
        c.languageIndex = 1;
        return c;
    }
    int Search(int16_t language = 1) {
        LineContext context = Context();
        // The count passed is that of the inner cuts, one less than the number of edges, because
        // the closing edge at the word's width is in the array but not counted. Seven segments
        // pass 6.
        return EnglishModule::SearchWordLattice(context, word, static_cast<int>(edges.size()) - 1, edges.data(), 10, 20,
                                                language);
    }
    // The line's glyphs read by their first classes; a space for a space.
    std::string Text() const {
        // The space flag is tested first and the class is checked against classCount next, so the
        // alphabet is never indexed with a class it does not hold.
        const ModuleDescription& english = EnglishModule::Description();
        std::string s;
        for (const CharNode* n = line->firstChild; n; n = n->next)
            s += n->space                             ? ' '
                 : n->classes[0] < english.classCount ? static_cast<char>(english.alphabet[n->classes[0]])
                                                      : '?';
        return s;
    }
    // A node's candidates as codes with their distances.
    static std::vector<std::pair<char, uint16_t>> Candidates(const CharNode* n) {
        std::vector<std::pair<char, uint16_t>> out;
        for (int i = 0; i < n->candidateCount; ++i)
            out.emplace_back(static_cast<char>(EnglishModule::Description().alphabet[n->classes[i]]), n->distances[i]);
        return out;
    }
    // Counts from 0 along the line and returns null past the end, which the tests also use to
    // check that no further glyph follows.
    const CharNode* Glyph(int index) const {
        const CharNode* n = line->firstChild;
        while (n && index-- > 0) n = n->next;
        return n;
    }
};

TEST_F(WordLattice, ClosenessOfAWordToTheList) {
    struct Case {
        const char* word;
        uint16_t mask;
        int16_t language, expected;
    };
    // The results follow one scale: 0 is a match, and otherwise the number is one more than the
    // letters shared with the closest entry. "modest" shares "mode" with "modern", so 4 + 1 = 5,
    // and "catsnet" shares six letters with "catsnex", so 7. A listed word that fails the mask
    // gives its plain length, 3 for "cat". -2 means there was nothing to compare with.
    const Case cases[] = {
        {"cat", 0xFFFF, 1, 0},
        {"CAT", 0xFFFF, 1, 0},  // letter case is ignored
        {"x", 0xFFFF, 1, 0},    // every one-letter word
        {"cat", 0x4, 1, 3},     // listed as a noun only: its length
        {"cat", 0x4, 2, 0},     // masks are English only
        {"cab", 0xFFFF, 1, 3},  // shares "ca" with "cat"
        {"doe", 0xFFFF, 1, 3},  // "do" with "dog"
        {"zzz", 0xFFFF, 1, 1},  // nothing in common with its neighbour "the"
        {"aaa", 0xFFFF, 1, 1},  // before the first entry
        {"modest", 0xFFFF, 1, 5},
        {"catsnet", 0xFFFF, 1, 7},                      // only the last letter differs
        {"abcdefghijklmnopqrstuvwxyz", 0xFFFF, 1, -2},  // 26 letters
        {"abcdefgh", 0xFFFF, 1, -2},                    // no words of that length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(EnglishModule::WordCloseness(c.language, c.word, c.mask), c.expected);
    }
    // Starts at a value other than 0, so the check below shows that the call really writes the
    // flag.
    uint8_t flag = 7;
    EXPECT_EQ(EnglishModule::WordCloseness(1, "cat", 0xFFFF, &flag), 0);
    EXPECT_EQ(flag, 0);

    // With the module closed both calls still return, each with its own "no answer" value: -2 for
    // a whole word and -1 for a word's stems.
    EnglishModule::Close();
    EXPECT_EQ(EnglishModule::WordCloseness(1, "cat", 0xFFFF), -2);
    EXPECT_EQ(EnglishModule::StripAffixesCloseness(1, "cats"), -1);
}

TEST_F(WordLattice, ClosenessOfAWordsStems) {
    // The values are those of the stem on the whole-word scale. "dogs" leaves "dog", listed but
    // not as a noun, so its length 3. "catsness" leaves "cats", which shares no first letter with
    // a four-letter entry, so 1, although "catsnes" against "catsnex" would give 7. -1 means that
    // no stem was tried.
    const std::pair<const char*, int16_t> cases[] = {
        {"cats", 0},      // cat, a noun
        {"stopped", 0},   // stop, with its doubled letter
        {"happiest", 0},  // happy
        {"catness", 0},
        {"dogs", 3},      // "dog" is listed, but not as a noun
        {"catsness", 1},  // the -ness stem "cats" decides, not the closer "catsnes"
        {"ab", -1},       // too short
        {"xyzzy", -1},    // no rule applies
        {"abcdefghijklmnopqrstuvwxyzabcd", -1},
    };
    for (const auto& [word, expected] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(EnglishModule::StripAffixesCloseness(1, word), expected);
    }
}

TEST_F(WordLattice, ClosenessOfAWordReadAsTwo) {
    struct Case {
        const char* word;
        // The number of letters in the first word; the rest is the second. It has to leave at
        // least one letter on both sides, so 0 and 6 are refused for "catdog".
        int cut;
        uint16_t mask;
        int16_t expected;
    };
    // When the first word matches, its length is added to a miss in the second: "catdoe" cut at 3
    // gives 3 for "cat" plus 3 for "doe" against "dog", so 6. When the first word misses, its own
    // value is the result and the second adds nothing, as 3 for "cab" shows.
    const Case cases[] = {
        {"catdog", 3, 0xFFFF, 0},       {"CatDog", 3, 0xFFFF, 0},  {"cabdog", 3, 0xFFFF, 3},  // the first word decides
        {"catdoe", 3, 0xFFFF, 6},  // "cat", then "do" of "dog": the whole beginning counts
        {"catdog", 3, 0x4, 3},     // "cat" listed under other classes
        {"xcat", 1, 0xFFFF, 0},    // any one-letter word
        {"catdog", 0, 0xFFFF, -2},      {"catdog", 6, 0xFFFF, -2},  // nothing left for the second word
        {"catabcdefgh", 3, 0xFFFF, -2},                             // no words of the second's length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " cut at " + std::to_string(c.cut));
        EXPECT_EQ(english::lattice::TwoWordCloseness(1, c.word, c.cut, c.mask), c.expected);
    }
}

TEST(LatticeCandidates, PrintableMarks) {
    // The character constants are wrapped in int so that all elements of the braced list have one
    // type, which the range-for needs to deduce it. 127 and 128 count as marks, while 129 does
    // not.
    for (const int code : {int{'!'}, int{'.'}, int{'\''}, int{'$'}, int{'~'}, int{'('}, 127, 128})
        EXPECT_TRUE(english::lattice::IsPrintableMark(code)) << code;
    for (const int code : {int{'a'}, int{'Z'}, int{'0'}, int{'9'}, 0, 32, 129, 0x99})
        EXPECT_FALSE(english::lattice::IsPrintableMark(code)) << code;
}

// Writes without a limit check, so the text may have at most as many letters as the list has room
// for; the longest ones used here have 15.
english::lattice::CandidateCodes CodesOf(const std::string& text) {
    english::lattice::CandidateCodes list;
    for (const char c : text) list.codes[list.count++] = static_cast<uint8_t>(c);
    return list;
}
std::string TextOf(const english::lattice::CandidateCodes& list) {
    std::string s;
    for (int i = 0; i < list.count; ++i) s += static_cast<char>(list.codes[i]);
    return s;
}

TEST(LatticeCandidates, InsertIntoTheList) {
    struct Case {
        const char* list;
        int at;
        char code;
        bool inserted;
        const char* expected;
    };
    // A list holds 15 codes. Inserting at the count appends, as long as there is room: position 14
    // of 14 works, position 15 of 15 is refused. Inserting further forward into a full list pushes
    // the last code out, so the count stays 15. A refused insertion leaves the list as it was.
    const Case cases[] = {
        {"", 0, 'a', true, "a"},
        {"ace", 1, 'b', true, "abce"},
        {"ace", 3, 'f', true, "acef"},
        {"ace", 4, 'f', false, "ace"},  // past the end
        {"ace", -1, 'f', false, "ace"},
        {"ace", 0, 'e', false, "ace"},                         // listed already
        {"abcdefghijklmno", 2, 'z', true, "abzcdefghijklmn"},  // the last drops out
        {"abcdefghijklmno", 15, 'z', false, "abcdefghijklmno"},
        {"abcdefghijklmn", 14, 'z', true, "abcdefghijklmnz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " + " + c.code + " at " + std::to_string(c.at));
        english::lattice::CandidateCodes list = CodesOf(c.list);
        EXPECT_EQ(english::lattice::InsertCandidateCode(list, c.at, static_cast<uint8_t>(c.code)), c.inserted);
        EXPECT_EQ(TextOf(list), c.expected);
    }
}

TEST_F(WordLattice, LookAlikeCodesJoinTheList) {
    // New codes go to the end, behind all the original ones, so the codes that were read keep
    // their places. In "lo" the companions of l come first and those of o follow. The 14 codes
    // "abcdefghijkmnt" have room for one more, which the c fills with C.
    const struct {
        const char* list;
        const char* expected;
    } cases[] = {
        {"a", "a"},
        {"l", "lI1|"},
        {"oa", "oaO0"},
        {"O0o", "O0o"},                          // the whole group listed already
        {"lo", "loI1|O0"},                       // each code's look-alikes in turn
        {"abcdefghijkmnt", "abcdefghijkmntC"},   // until the list is full
        {"abcdefghijkmntu", "abcdefghijkmntu"},  // full
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        english::lattice::CandidateCodes list = CodesOf(c.list);
        // Kept because the call changes the list in place; the returned number has to equal its
        // growth.
        const int before = list.count;
        const int added = english::lattice::AddLookAlikeCodes(EnglishModule::State(), list);
        EXPECT_EQ(added, list.count - before);
        EXPECT_EQ(TextOf(list), c.expected);
    }
}

TEST_F(WordLattice, ResultListHoldsAnEqualReading) {
    namespace lattice = english::lattice;
    // The search state keeps its results inside this buffer, as the pointer check below confirms,
    // so the buffer has to outlive every use of s.
    std::vector<uint8_t> area(english::kLatticeWorkBytes, 0);
    LineContext context = Context();
    MakeWord(3);
    edges = {10, 20, 30};
    lattice::LatticeSearch s;
    lattice::InitLatticeSearch(s, area.data(), context, word, 2, edges.data(), 10, 20, 1);
    ASSERT_EQ(reinterpret_cast<uint8_t*>(s.results), area.data() + lattice::kResultsAt);
    EXPECT_EQ(s.segmentCount, 3);
    EXPECT_EQ(s.resultCount, 0);
    // Fills one node's code list by its span and start. The readings below then spell a text by
    // naming a node and the index of a code in it.
    auto node = [&](int span, int start, const char* codes) {
        english::LatticeNode& n = s.Node(lattice::NodeId(span, start));
        n.count = static_cast<uint16_t>(std::strlen(codes));
        for (int i = 0; i < n.count; ++i) n.codes[i] = static_cast<uint8_t>(codes[i]);
    };
    // The four nodes have the ids 0, 1 and 2 for the single segments and 80 for the two-segment
    // run at the start. These are the numbers used in the readings below.
    node(1, 0, "ce");
    node(1, 1, "a");
    node(1, 2, "at");
    node(2, 0, "c");
    auto reading = [&](std::vector<std::pair<int, int>> nodes) {  // (id, choice)
        lattice::LatticeResult r{};
        for (const auto& [id, choice] : nodes) {
            r.ids[r.count] = static_cast<uint16_t>(id);
            r.choices[r.count++] = static_cast<uint16_t>(choice);
        }
        return r;
    };
    // Choice 1 of node 0 is "e", choice 0 of node 1 is "a" and choice 1 of node 2 is "t".
    s.results[0] = reading({{0, 1}, {1, 0}, {2, 1}});  // "eat"
    s.results[1] = reading({{80, 0}, {2, 0}});         // "ca"
    s.resultCount = 2;
    // Equality is by text, not by nodes. Nodes 0 and 1 spell "ca" from two single segments, and
    // this equals entry 1, which spells it from node 80 and node 2. The same nodes with another
    // choice, "cat" for "eat", are not equal.
    const struct {
        const char* reason;
        lattice::LatticeResult reading;
        int expected;
    } cases[] = {
        {"the same covering", reading({{0, 1}, {1, 0}, {2, 1}}), 0},
        {"another covering of the same text", reading({{0, 0}, {1, 0}}), 1},
        {"another text of the same nodes", reading({{0, 0}, {1, 0}, {2, 1}}), -1},
        {"a longer text", reading({{80, 0}, {2, 0}, {2, 1}}), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(lattice::FindEqualReading(s, c.reading), c.expected);
    }
    // Entry 1 is still in memory but no longer counted, so the reading that was found at 1 above
    // is now missing.
    s.resultCount = 1;  // only the entries in use count
    EXPECT_EQ(lattice::FindEqualReading(s, reading({{0, 0}, {1, 0}})), -1);
}

TEST_F(WordLattice, ReadingsOfACutWord) {
    struct Case {
        const char* reason;
        std::vector<Span> spans;
        std::string expected;
        // With 2 the word "stoppea" stays: "stopped" is not in the list and is reached only by
        // stripping an English ending to "stop".
        int16_t language = 1;
        // At 20 rows a two-segment run of 20 pixels may be a glyph; at 10 rows it is exactly twice
        // as wide as high and is dropped. The height also decides O or o: 20 of the line's 30 rows
        // reads as o, all 30 keep the capital.
        int height = 20;
    };
    // The distances sit on either side of a limit when summed over the word. "cat" at 3,400
    // against 3,000 for "cxt" is 13 % dearer and wins; at 3,500 it is nearly 17 % and loses. For
    // ten letters, two at 3,240 and eight at 1,000 make 14,480, just below 145 % of 10,000, while
    // two at 3,250 make exactly 14,500 and fail. Nine at 2,200 and one at 3,199 make 22,999, just
    // below 2,300 a segment. "100" wins although "loo" at 3,300 would be within the 15 %.
    const std::vector<Case> cases = {
        {"two segments read as one glyph", Cut("rnodern", {{0, 2, {{'m', 1100}}}}), "modern"},
        {"a run twice as wide as the word is high is no glyph", Cut("rnodern", {{0, 2, {{'m', 1100}}}}), "rnodern", 1,
         10},
        {"a dearer candidate makes a word", Cut("cxt", {{1, 1, {{'x', 1000}, {'a', 1400}}}}), "cat"},
        {"a short word 15 % dearer gives way", Cut("cxt", {{1, 1, {{'x', 1000}, {'a', 1500}}}}), "cxt"},
        {"ten glyphs keep their dictionary word", Cut("watertalls", {{5, 1, {{'t', 1000}, {'f', 3000}}}}),
         "waterfalls"},
        {"nine glyphs take a much cheaper reading", Cut("watertall", {{5, 1, {{'t', 1000}, {'f', 3000}}}}),
         "watertall"},
        {"below 145 % of the cheapest covering",
         Cut("watertalis", {{5, 1, {{'t', 1000}, {'f', 3240}}}, {8, 1, {{'i', 1000}, {'l', 3240}}}}), "waterfalls"},
        {"not at 145 %", Cut("watertalis", {{5, 1, {{'t', 1000}, {'f', 3250}}}, {8, 1, {{'i', 1000}, {'l', 3250}}}}),
         "watertalis"},
        {"below 2,300 a segment", Cut("watertalls", {{5, 1, {{'t', 2200}, {'f', 3199}}}}, 2200), "waterfalls"},
        {"not at 2,300 a segment", Cut("watertalls", {{5, 1, {{'t', 2200}, {'f', 3200}}}}, 2200), "watertalls"},
        {"a candidate at 3,300 is read", Cut("watertalls", {{5, 1, {{'t', 1000}, {'f', 3300}}}}), "waterfalls"},
        {"candidates past 3,300 are not", Cut("watertalls", {{5, 1, {{'t', 1000}, {'f', 3301}}}}), "watertalls"},
        {"a missed beginning skips only its own words", Cut("moxern", {{2, 1, {{'x', 1000}, {'d', 1100}}}}), "modern"},
        {"a case change in a short word costs 500", {{0, 1, {{'l', 1000}, {'i', 1100}}}, {1, 1, {{'N', 1000}}}}, "lN"},
        {"a short word without a case change", {{0, 1, {{'l', 1000}, {'i', 1100}}}, {1, 1, {{'n', 1000}}}}, "in"},
        {"an English ending on a listed stem", Cut("stoppea", {{6, 1, {{'a', 1000}, {'d', 1300}}}}), "stopped"},
        {"endings are English only", Cut("stoppea", {{6, 1, {{'a', 1000}, {'d', 1300}}}}), "stoppea", 2},
        {"a mark after the word", Cut("cot.", {{1, 1, {{'o', 1000}, {'a', 1100}}}}), "cat."},
        // A first glyph that is only a mark keeps nothing to read: the mark
        // before a word is one of its candidates.
        {"a mark before the word",
         Cut("lcot", {{0, 1, {{'l', 1000}, {'(', 1050}}}, {2, 1, {{'o', 1000}, {'a', 1100}}}}), "(cat"},
        {"marks around the word",
         Cut("lcot)", {{0, 1, {{'l', 1000}, {'(', 1050}}}, {2, 1, {{'o', 1000}, {'a', 1100}}}}), "(cat)"},
        {"a reading of digits beats a word",
         {{0, 1, {{'1', 1000}, {'l', 1100}}}, {1, 1, {{'0', 1000}, {'o', 1100}}}, {2, 1, {{'0', 1000}, {'o', 1100}}}},
         "100"},
        {"a reading with a letter does not",
         Cut("10t", {{0, 1, {{'1', 1000}, {'l', 1100}}}, {1, 1, {{'0', 1000}, {'o', 1100}}}}), "lot"},
        {"a segment nothing reads becomes a space", {{0, 1, {{'c', 1000}}}, {2, 1, {{'t', 1000}}}}, "c t"},
        // O and o are one shape: the glyph's height against the line decides.
        {"a capital well below the line's top reads lower-case",
         Cut("mOdern", {{1, 1, {{'O', 1000}, {'0', 1020}, {'o', 1050}}}}), "modern"},
        {"one as tall as the line stays a capital", Cut("mOdern", {{1, 1, {{'O', 1000}, {'o', 1050}}}}), "mOdern", 1,
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        g_spans = c.spans;
        int segments = 0;
        // Taken from the furthest end and not from the number of spans, since extra readings
        // repeat a run and the unreadable segment of "c t" has no span at all.
        for (const Span& s : c.spans) segments = std::max(segments, s.start + s.span);

        MakeWord(segments, c.height);
        // A return of 1 means the line was rewritten; the assertion stops the test before the text
        // of an untouched word is compared.
        ASSERT_EQ(Search(c.language), 1);
        EXPECT_EQ(Text(), c.expected);
    }
}

TEST_F(WordLattice, ReadingsWithoutTheDictionary) {
    // With no word list left, the readings below are decided by the rules for numbers, amounts and
    // measures alone.
    EnglishModule::Close();
    struct Case {
        const char* reason;
        std::vector<Span> spans;
        std::string expected;
    };
    // The unit cases need both limits. A 1 at 1,150 is within 1.25 times the l at 1,000 and is
    // taken, and one at 1,300 is not. A 1 at 1,800 is only 1.125 times the l at 1,600, but it is
    // over 1,799 and is refused as well.
    const std::vector<Case> cases = {
        {"a number of look-alikes", Cut("1O0", {{1, 1, {{'O', 1000}, {'0', 1100}}}}), "100"},
        {"a letter whose digit is too far", Cut("1O0", {{1, 1, {{'O', 1000}, {'0', 1200}}}}), "1O0"},
        {"a word with a digit", Cut("ca7s", {{2, 1, {{'7', 1000}, {'t', 1500}}}}), "cats"},
        {"a 1 among letters stays", Cut("he1lo", {{2, 1, {{'1', 1000}, {'l', 1010}}}}), "he1lo"},
        {"an amount after a currency prefix", Cut("US$S0", {{3, 1, {{'S', 1000}, {'5', 1050}}}}), "US$50"},
        {"the prefix read among the candidates",
         Cut("U5$0", {{1, 1, {{'5', 1000}, {'S', 1200}}}, {3, 1, {{'0', 1000}}}}), "US$0"},
        {"a measure before a unit", Cut("l00mm", {{0, 1, {{'l', 1000}, {'1', 1050}}}}), "100mm"},
        {"within 1.25 times and at most 1,799", Cut("l00mm", {{0, 1, {{'l', 1000}, {'1', 1150}}}}), "100mm"},
        {"past 1.25 times", Cut("l00mm", {{0, 1, {{'l', 1000}, {'1', 1300}}}}), "l00mm"},
        {"past 1,799", Cut("l00mm", {{0, 1, {{'l', 1600}, {'1', 1800}}}}), "l00mm"},
        {"a letter between digits of a percentage", Cut("1O5%", {{1, 1, {{'O', 1000}, {'0', 1050}}}}), "105%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        g_spans = c.spans;
        int segments = 0;
        for (const Span& s : c.spans) segments = std::max(segments, s.start + s.span);
        MakeWord(segments);
        ASSERT_EQ(Search(), 1);
        EXPECT_EQ(Text(), c.expected);
    }
}

// The recogniser's slips on one segment, when its status asks for them.
TEST_F(WordLattice, SingleSegmentFixes) {
    using List = std::vector<std::pair<char, uint16_t>>;
    struct Case {
        const char* reason;
        std::vector<Span> spans;
        // Left empty, every segment is solid ink over the full height.
        std::vector<std::pair<int, int>> ink;  // ink rows of each segment
        std::string expected;
        int glyph;        // the glyph whose candidates are checked
        List candidates;  // ... and what they become
        int height = 20;
    };
    const std::vector<std::pair<int, int>> full(3, {0, 19});
    // The middle segment has ink in rows 0 to 9 only, so it is half as tall as its neighbours and
    // stands on the bottom row.
    const std::vector<std::pair<int, int>> lowRound = {{0, 19}, {0, 9}, {0, 19}};
    const std::vector<Case> cases = {
        {"a low round 0 is an o", Cut("d0g", {{1, 1, {{'0', 1000}}, 2}}), lowRound, "dog", 1, {{'o', 1000}}},
        {"status 0x800 asks too", Cut("d0g", {{1, 1, {{'0', 1000}}, 0x800}}), lowRound, "dog", 1, {{'o', 1000}}},
        {"not without the status", Cut("d0g", {{1, 1, {{'0', 1000}}, 1}}), lowRound, "d0g", 1, {{'0', 1000}}},
        {"a tall 0 stays", Cut("d0g", {{1, 1, {{'0', 1000}}, 2}}), full, "d0g", 1, {{'0', 1000}}},
        {"a 0 near the line's top stays",
         Cut("d0g", {{1, 1, {{'0', 1000}}, 2}}),
         {{0, 27}, {18, 27}, {0, 27}},
         "d0g",
         1,
         {{'0', 1000}},
         28},
        {"a 2 inside the word is an a", Cut("c2t", {{1, 1, {{'2', 1000}}, 2}}), full, "cat", 1, {{'a', 1000}}},
        {"a 2 beside an a stays (too far to be read)",
         Cut("c2t", {{1, 1, {{'2', 1000}, {'a', 3400}}, 2}}),
         full,
         "c2t",
         1,
         {{'2', 1000}, {'a', 3400}}},
        {"a 2 at the start stays", Cut("2at", {{0, 1, {{'2', 1000}}, 2}}), full, "2at", 0, {{'2', 1000}}},
        {"an I gets an r in front",
         Cut("Iule", {{0, 1, {{'I', 1000}, {'l', 1100}, {'T', 1200}}, 2}}),
         {},
         "rule",
         0,
         {{'r', 1000}, {'I', 1000}, {'l', 1100}}},
        {"an I with one candidate", Cut("Iule", {{0, 1, {{'I', 1000}}, 2}}), {}, "rule", 0, {{'r', 1000}, {'I', 1000}}},
        {"an I beside an r stays",
         Cut("Iule", {{0, 1, {{'I', 1000}, {'r', 3400}}, 2}}),
         {},
         "Iule",
         0,
         {{'I', 1000}, {'r', 3400}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        g_spans = c.spans;
        int segments = 0;
        for (const Span& s : c.spans) segments = std::max(segments, s.start + s.span);
        MakeWord(segments, c.height, c.ink);
        ASSERT_EQ(Search(), 1);
        EXPECT_EQ(Text(), c.expected);
        // Stops the test if the reading has too few glyphs, since Candidates reads through the
        // pointer.
        ASSERT_NE(Glyph(c.glyph), nullptr);
        EXPECT_EQ(Candidates(Glyph(c.glyph)), c.candidates);
    }
}

// An apostrophe is read into a word when it is raised above the lowest fifth
// of the glyph before it; a low one is a comma's shape.
TEST_F(WordLattice, RaisedApostrophe) {
    // The glyph before is 20 rows high, so its lowest fifth is rows 0 to 3. A mark starting at row
    // 4 is raised and one starting at row 3 is not. In both cases the comma is the cheaper
    // candidate, so only the position can make the apostrophe win.
    const std::vector<std::pair<std::pair<int, int>, std::string>> cases = {
        {{14, 19}, "cat's"},
        {{4, 9}, "cat's"},
        {{3, 8}, "cat,s"},
        {{0, 5}, "cat,s"},
    };
    for (const auto& [rows, expected] : cases) {
        SCOPED_TRACE(rows.first);
        g_spans = Cut("cat's", {{3, 1, {{',', 1000}, {'\'', 1200}}}});
        MakeWord(5, 20, {{0, 19}, {0, 19}, {0, 19}, rows, {0, 19}});
        ASSERT_EQ(Search(), 1);
        EXPECT_EQ(Text(), expected);
    }
}

TEST_F(WordLattice, WrittenBackGlyphs) {
    // The seven segments become six glyphs, as the first two merge into m. The d is therefore
    // glyph 2, although it is segment 3 and starts at pixel 30.
    g_spans = Cut("rnodern", {{0, 2, {{'m', 1100}, {'x', 3000}}}, {4, 1, {{'e', 1000}, {'c', 1200}}}});
    MakeWord(7, 20, {{0, 19}, {0, 19}, {0, 19}, {2, 12}, {0, 19}, {0, 19}, {0, 19}});
    ASSERT_EQ(Search(), 1);
    ASSERT_EQ(Text(), "modern");
    const CharNode* m = Glyph(0);
    EXPECT_EQ(m->left, 0);
    EXPECT_EQ(m->right, 19);
    EXPECT_EQ(m->pixelCount, 20 * 20);
    // Candidates that were not chosen are written back too, with their distances, so later stages
    // can still weigh them.
    EXPECT_EQ(Candidates(m), (std::vector<std::pair<char, uint16_t>>{{'m', 1100}, {'x', 3000}}));
    const CharNode* d = Glyph(2);
    EXPECT_EQ(d->left, 30);
    EXPECT_EQ(d->bottom, 2);  // cut to its ink rows
    EXPECT_EQ(d->top, 12);
    // Rows 2 to 12 are 11 rows.
    EXPECT_EQ(d->pixelCount, 10 * 11);
    EXPECT_EQ(Candidates(Glyph(3)), (std::vector<std::pair<char, uint16_t>>{{'e', 1000}, {'c', 1200}}));
    EXPECT_EQ(Glyph(5), word);  // the word node keeps the last glyph
    EXPECT_EQ(word->left, 60);
    EXPECT_EQ(word->right, 69);
    EXPECT_EQ(word->pixelCount, 10 * 20);
    EXPECT_EQ(Glyph(6), nullptr);
}

TEST_F(WordLattice, ShortageLeavesTheLineAsItWas) {
    // The pixel count is still 0 because MakeWord leaves it so, while a written-back glyph gets a
    // count. Together with the box and the links this shows that a failed search touched nothing.
    auto unchanged = [&] {
        EXPECT_EQ(line->firstChild, word);
        EXPECT_EQ(word->next, nullptr);
        EXPECT_EQ(word->left, 0);
        EXPECT_EQ(word->right, 69);
        EXPECT_EQ(word->pixelCount, 0);
    };
    g_spans = Cut("rnodern", {{0, 2, {{'m', 1100}}}});
    {
        SCOPED_TRACE("no work area");
        // The unary plus turns the lambda into a plain function pointer. The injection ends with
        // this block, so later searches get their memory again.
        ScopedInjection failing(
            SetZeroAllocFailureHook, +[] { return true; });
        MakeWord(7);
        EXPECT_EQ(Search(), 0);
        unchanged();
    }
    // 18 runs are recognised; the four-segment ones are too wide.
    for (int failAt : {1, 5, 18}) {
        SCOPED_TRACE(failAt);
        g_recognitions = 0;
        g_failAt = failAt;
        MakeWord(7);
        EXPECT_EQ(Search(), 0);
        unchanged();
    }
    g_failAt = 0;
    {
        SCOPED_TRACE("no node left for the reading");
        MakeWord(7);
        // A second line takes up every remaining node, so the tree itself is full and not just the
        // word's line.
        CharNode* other = LayoutTree::InsertLine(&tree, line->parent, line, nullptr, {0, 0, 0, 0}, 0);
        while (LayoutTree::InsertChar(&tree, other, nullptr, other->firstChild, {0, 0, 0, 0}, 0) != nullptr) {
        }
        LayoutTree::ReleaseChar(&tree, other->firstChild);  // room for one glyph at a time
        // "modern" needs five new nodes, since the word node serves as the last of the six glyphs.
        // With one free node the writing back cannot finish and has to leave no trace.
        EXPECT_EQ(Search(), 0);
        unchanged();
        // Five more free nodes are enough for the same word, so the earlier refusal came from the
        // shortage and did no lasting harm to the line.
        for (int i = 0; i < 5; ++i) LayoutTree::ReleaseChar(&tree, other->firstChild);
        EXPECT_EQ(Search(), 1);
        EXPECT_EQ(Text(), "modern");
    }
}

// Callers reach the search through the hook table, so the pointer has to be the same function that
// the other tests call by name.
TEST_F(WordLattice, OfferedAsTheModulesLineHook) {
    ASSERT_NE(EnglishModule::Description().lineHooks, nullptr);
    EXPECT_EQ(EnglishModule::Description().lineHooks->searchWordLattice, &EnglishModule::SearchWordLattice);
}

// The engine's own recogniser over a rendered word whose "m" is cut in two
// and whose other letters are one segment each.
TEST_F(WordLattice, RenderedWordWithTheEnginesRecogniser) {
    // Null selects the engine's recogniser in place of ReadSpans until this test ends.
    ScopedInjection engineRecognizer(english::SetLatticeRecognizer, nullptr);
    const auto font = testkit::FindFont("LiberationSans-Regular.ttf");
    ASSERT_FALSE(font.empty()) << "fonts missing: run scripts/install-deps";
    for (int pixels : {24, 32, 40}) {
        SCOPED_TRACE(pixels);
        const testkit::RenderedText r = testkit::RenderText(font, "modern", {pixels, 4, 128, 2});
        // The start values lie outside the picture on the far side, so the first box replaces all
        // four. The result is the tight ink box around the whole word.
        int left = r.bits.width, right = -1, top = r.bits.height, bottom = -1;
        for (const testkit::InkBox& b : r.boxes) {
            left = std::min(left, b.left), right = std::max(right, b.right);
            top = std::min(top, b.top), bottom = std::max(bottom, b.bottom);
        }
        const int width = right - left + 1, height = bottom - top + 1;
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        word = LayoutTree::InsertChar(&tree, line, nullptr, nullptr,
                                      {0, static_cast<int16_t>(height - 1), static_cast<int16_t>(width - 1), 0}, 0);
        line_support::NodeBitmap bits = line_support::NewNodeBitmap(static_cast<size_t>(width) * height, 255);
        // The rendered picture counts rows downwards and the node bitmap upwards, so row y is read
        // from picture row bottom - y.
        for (int y = 0; y < height; ++y)  // row 0 is the lowest
            for (int x = 0; x < width; ++x)
                if (r.bits.ink(left + x, bottom - y)) bits[static_cast<size_t>(y) * width + x] = 0;
        line_support::SetNodeBitmap(word, std::move(bits));
        const testkit::InkBox& m = r.boxes[0];
        // The first cut goes through the middle of the m. Each further one lies halfway between
        // two letters, and the last edge is the word's width, which makes seven segments for six
        // letters.
        edges = {static_cast<int16_t>((m.left + m.right) / 2 - left + 1)};
        for (size_t i = 0; i + 1 < r.boxes.size(); ++i)
            edges.push_back(static_cast<int16_t>((r.boxes[i].right + r.boxes[i + 1].left) / 2 - left + 1));
        edges.push_back(static_cast<int16_t>(width));

        LineContext context = Context();
        // Without classifiers the search has to report 0 and keep the word node alone on its line,
        // so the same node can serve for the second call.
        EXPECT_EQ(EnglishModule::SearchWordLattice(context, word, static_cast<int>(edges.size()) - 1, edges.data(), 10,
                                                   20, 1),
                  0);  // no classifier records
        EXPECT_EQ(word->next, nullptr);
        ASSERT_TRUE(EnglishModule::CreateClassifiers(&context));
        context.classFlags = 7;
        // The estimates follow the rendered m, so they grow with the font size in place of the
        // fixed 10 and 20 used for the scripted words.
        const int widthEstimate = m.width() * 2 / 3, heightEstimate = m.height() * 3 / 2;
        EXPECT_EQ(EnglishModule::SearchWordLattice(context, word, static_cast<int>(edges.size()) - 1, edges.data(),
                                                   widthEstimate, heightEstimate, 1),
                  1);
        // Released on the same context that they were created in, and inside the loop, because the
        // next size starts with a fresh context.
        EnglishModule::DestroyClassifiers(&context);
        EXPECT_EQ(Text(), "modern");
        EXPECT_EQ(word->left, edges[edges.size() - 2]);    // the "n"
        EXPECT_EQ(line->firstChild->right, edges[1] - 1);  // the "m"
    }
}

}  // namespace
}  // namespace engine::modules
