#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/resource_path.h"
#include "base/scoped_injection.h"
#include "modules/common/letter_case.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/word_correction.h"
#include "modules/english/english_module.h"
#include "modules/english/word_lattice.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace engine::modules {
namespace {

using english::EnglishModule;

// The English module opened over a small word list of its own.
class WordCorrection : public ::testing::Test {
protected:
    testkit::TempDir dir{"word-correction"};
    LayoutTree tree;
    CharNode* line = nullptr;

    void SetUp() override {
        wordlists::WordList8 list;
        for (const char* w : {"modern",
                              "letters",
                              "cntrance",
                              "entrance",
                              "entrnce",
                              "cat",
                              "cats",
                              "about",
                              "uncle",
                              "hello",
                              "apple",
                              "xabcd",
                              "qwertyuiopasdfghjklzxcvl",
                              "two",
                              "after",
                              "may",
                              "sunlight",
                              "go",
                              "prey",
                              "fields",
                              "different",
                              "it",
                              "the",
                              "half",
                              "time",
                              "short",
                              "served",
                              "library",
                              "fl",
                              "twice",
                              "between",
                              "arc",
                              "are",
                              "subject"})
            list.Add(w, 0x1);
        // A word a stroke read "l" may become with an "f".
        list.Add("fit", 0x1);
        // Words of the closing passes for brackets, question marks and arms.
        for (const char* w :
             {"your",  "our",   "played", "fort",  "forty", "by",    "keep", "toy",     "to",      "dear", "please",
              "where", "don't", "hasn't", "we'll", "well",  "water", "rood", "quarter", "quartet", "mr",   "mt",
              "or",    "moon",  "out",    "teach", "reach", "will",  "call", "all",     "la"})
            list.Add(w, 0x1);
        // Words of old-style figure look-alikes that stay words.
        for (const char* w : {"zoo", "logo", "hours", "off", "on", "loo"}) list.Add(w, 0x1);
        // Words a "b" read "h" makes, and the words of that misreading.
        for (const char* w : {"band", "hand", "was"}) list.Add(w, 0x1);
        // A name the list keeps with its capital, and the word a doubtful
        // capital of it would make.
        for (const char* w : {"June", "tune", "Na", "no", "Salas", "sales"}) list.Add(w, 0x1);
        // A word a stem read "t" makes where the word has an "l".
        list.Add("wilt", 0x1);
        // Rare words a poor scan makes of common ones.
        for (const char* w : {"tho", "same", "some"}) list.Add(w, 0x1);
        // Two words one misread letter makes of "bvg".
        for (const char* w : {"bog", "bug"}) list.Add(w, 0x1);
        // Short words whose "i" may read as a stroke, and "she" after a quote.
        for (const char* w : {"is", "she", "so"}) list.Add(w, 0x1);
        // Words whose letter small type breaks alike at every place.
        for (const char* w : {"updated", "added", "hammer", "divided", "looked", "kind", "pinpoint"}) list.Add(w, 0x1);
        dir.write("dict_eng.dat", list.EnglishBytes());
        OcrSetResourcePath(dir.path().string().c_str());
        ASSERT_TRUE(EnglishModule::Open(1));
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
    }
    void TearDown() override {
        LayoutTree::Destroy(&tree);
        while (EnglishModule::State().useCount > 0) EnglishModule::Close();
        OcrSetResourcePath("");
    }
    LangModule& module() { return EnglishModule::State(); }

    static uint16_t ClassOf(char code) {
        const ModuleDescription& english = EnglishModule::Description();
        const uint16_t cls = ClassWithCode(english, static_cast<uint8_t>(code));
        if (cls < english.classCount) return cls;
        ADD_FAILURE() << "no class for " << code;
        return 0;
    }

    // A glyph 10 wide after the last one, 3 apart; candidates as codes with
    // their distances. A space for " ". Class indexes unless `codes`.
    CharNode* Add(const std::vector<std::pair<char, uint16_t>>& candidates, bool codes = false) {
        CharNode* last = line->firstChild;
        while (last && last->next) last = last->next;
        const int16_t left = last ? static_cast<int16_t>(last->right + 3) : 0;
        CharNode* n =
            LayoutTree::InsertChar(&tree, line, last, nullptr, {left, 20, static_cast<int16_t>(left + 9), 0}, 0);
        if (candidates.size() == 1 && candidates[0].first == ' ') {
            n->space = 1;
            return n;
        }
        n->candidateCount = static_cast<uint16_t>(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) {
            n->classes[i] = codes ? static_cast<uint8_t>(candidates[i].first) : ClassOf(candidates[i].first);
            n->distances[i] = candidates[i].second;
        }
        return n;
    }
    void AddWord(const std::string& text, bool codes = false) {
        for (char c : text) Add({{c, 1000}}, codes);
    }
    // The first candidates read as text (codes or classes).
    std::string Text(bool codes = false) const {
        std::string s;
        for (const CharNode* n = line->firstChild; n; n = n->next)
            s += n->space ? ' '
                 : codes  ? static_cast<char>(n->classes[0])
                          : static_cast<char>(EnglishModule::Description().alphabet[n->classes[0]]);
        return s;
    }
    // Each input, one glyph a column apart, reads as expected after the
    // closing passes.
    void ExpectClosingPassesRead(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& [input, expected] : cases) {
            SCOPED_TRACE(input);
            Glyphs(input, Lefts(input.size(), 1));
            LineContext context = Context();
            EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
            EXPECT_EQ(Text(true), expected);
        }
    }
    // Glyphs with codes as classes at the given left edges ("_" a space).
    void Glyphs(const std::string& text, const std::vector<int>& lefts, int width = 10) {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* last = nullptr;
        for (size_t i = 0; i < text.size(); ++i) {
            const int16_t left = static_cast<int16_t>(lefts[i]);
            last = LayoutTree::InsertChar(&tree, line, last, nullptr,
                                          {left, 20, static_cast<int16_t>(left + width - 1), 0}, 0);
            last->space = text[i] == '_';
            last->candidateCount = 1;
            last->classes[0] = last->space ? 0 : static_cast<uint8_t>(text[i]);
            last->distances[0] = 1000;
        }
    }
    // Gives glyph `n` the candidates, nearest first.
    static void SetCandidates(CharNode* n, const std::vector<std::pair<char, uint16_t>>& candidates) {
        n->candidateCount = static_cast<uint16_t>(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) {
            n->classes[i] = static_cast<uint8_t>(candidates[i].first);
            n->distances[i] = candidates[i].second;
        }
    }

    // Gives glyph `n` the ink drawn in `rows` (top row first, '#' ink): its
    // box keeps its left and bottom and takes the drawing's size.
    static void Draw(CharNode* n, const std::vector<std::string>& rows) {
        const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows.front().size());
        auto* bitmap = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bitmap[y * w + x] = rows[h - 1 - y][x] == '#' ? 0 : 255;
        std::free(n->bitmap);
        n->bitmap = bitmap;
        n->right = static_cast<int16_t>(n->left + w - 1);
        n->top = static_cast<int16_t>(n->bottom + h - 1);
    }

    // `text` as glyphs a column apart on a line whose small letters stand
    // from row 0 to 16, glyph `at` standing from `bottom` to `top` (`width`
    // columns wide unless 0) with the candidates; the text after the
    // English pass that settles brackets, figures and quotes.
    std::string FiguresRead(const char* text, size_t at, int bottom, int top, int width,
                            const std::vector<std::pair<char, uint16_t>>& candidates) {
        Glyphs(text, Lefts(std::strlen(text), 1));
        CharNode* glyph = line->firstChild;
        for (CharNode* n = glyph; n != nullptr; n = n->next) n->top = 16, n->bottom = 0;
        for (size_t i = 0; i < at; ++i) glyph = glyph->next;
        glyph->top = static_cast<int16_t>(top);
        glyph->bottom = static_cast<int16_t>(bottom);
        if (width > 0) glyph->right = static_cast<int16_t>(glyph->left + width - 1);
        SetCandidates(glyph, candidates);
        return FixSignsOnBaseline(16);
    }

    // Left edges of glyphs 10 wide, `gap` apart except `wide` before glyph `at`.
    static std::vector<int> Lefts(size_t count, int gap, size_t at = 0, int wide = 0) {
        std::vector<int> lefts;
        int x = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) x += 9 + (i == at ? wide : gap);
            lefts.push_back(x);
        }
        return lefts;
    }
    LineContext Context() {
        LineContext c;
        c.module = &module();
        c.tree = &tree;
        c.line = line;
        c.languageIndex = 1;
        c.glyphWidth = 10;
        c.glyphHeight = 20;
        return c;
    }
    // The signs pass over the line, its baseline row 0, its small letters
    // stopping at `xHeight` and its tall ones at `top` where given; the
    // line's text after it.
    std::string FixSignsOnBaseline(int xHeight, std::optional<int> top = std::nullopt) {
        LineContext context = Context();
        context.metrics.baseline = 0;
        context.metrics.xHeight = static_cast<int16_t>(xHeight);
        if (top) context.metrics.top = static_cast<int16_t>(*top);
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        return Text(true);
    }
    // The line's glyph at `at` drawn as a mark from row `bottom` to row
    // `top`, `width` columns wide, its left edge moved by `shift`.
    void DrawMarkAt(size_t at, int bottom, int top, int width, int shift = 0) {
        CharNode* mark = line->firstChild;
        for (size_t i = 0; i < at; ++i) mark = mark->next;
        mark->bottom = static_cast<int16_t>(bottom);
        mark->top = static_cast<int16_t>(top);
        mark->left = static_cast<int16_t>(mark->left + shift);
        mark->right = static_cast<int16_t>(mark->left + width - 1);
    }
    // A line whose tall letters reach row 30 and whose small letters stop at
    // `smallTop`, the x-height line.
    LineContext ContextWithSmallLettersTo(int16_t smallTop) {
        LineContext c = Context();
        c.metrics.top = 30;
        c.metrics.xHeight = smallTop;
        c.metrics.smallLetterTop = smallTop;
        return c;
    }
    // The text the word hypotheses leave of one word on a fresh line; `prepare`
    // may change the word's glyphs first. `xHeightRows` rows of small letters
    // over the baseline, when given.
    std::string Hypotheses(const std::string& word, const std::function<void()>& prepare = {}, int xHeightRows = 0) {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord(word, true);
        if (prepare) prepare();
        LineContext context = Context();
        if (xHeightRows > 0) context.metrics.xHeight = static_cast<int16_t>(xHeightRows - 1);
        module().CorrectWordsByHypotheses(context);
        return Text(true);
    }
    // The text the joined-word split leaves of glyphs at the given lefts.
    std::string SplitJoined(const std::string& text, const std::vector<int>& lefts) {
        Glyphs(text, lefts);
        LineContext context = Context();
        english::EnglishModule::SplitJoinedWords(context);
        return Text(true);
    }
};

TEST_F(WordCorrection, HypothesesForRunTogetherAndMisreadLetters) {
    std::vector<WordHypothesis> list(kMaxWordHypotheses);
    int32_t count = -5;
    // "rn" for "m": one multi-letter change, nothing else tried.
    EXPECT_EQ(module().WordHypotheses(1, "rnodern", list.data(), &count), 1);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].text, "modern");
    EXPECT_EQ(list[0].cost, 0);
    ASSERT_EQ(list[0].substitutionCount, 1);
    EXPECT_EQ(list[0].substitutions[0].position, 0);
    EXPECT_EQ(list[0].substitutions[0].kind, 12);

    EXPECT_EQ(module().WordHypotheses(1, "modern", list.data(), &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(list[0].text, "modern");
    // A "c" touching the "t" after it read as one "d".
    EXPECT_GE(module().WordHypotheses(1, "subjed", list.data(), &count), 1);
    ASSERT_GE(count, 1);
    EXPECT_STREQ(list[0].text, "subject");

    // A 7-letter word gets single changes only.
    EXPECT_EQ(module().WordHypotheses(1, "lettcrs", list.data(), &count), 2);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].text, "letters");
    EXPECT_EQ(list[0].cost, 3);
    // Two changes in a short word only when they are one confusion made
    // again ("c" for "e" twice); two different ones are not tried.
    EXPECT_EQ(module().WordHypotheses(1, "cntrncc", list.data(), &count), 2);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].text, "entrnce");
    EXPECT_EQ(list[0].cost, 6);
    ASSERT_EQ(list[0].substitutionCount, 2);
    EXPECT_EQ(list[0].substitutions[1].position, 6);
    EXPECT_EQ(module().WordHypotheses(1, "uncjc", list.data(), &count), -1);  // "j" for "l", "c" for "e"
    EXPECT_EQ(count, 0);
    // A touching pair cut wrongly beside a letter misread once or again.
    const struct {
        const char *read, *meant;
    } cutAndMisread[] = {
        {"nvo", "two"},          // "tw" cut as "nv"
        {"nvicc", "twice"},      // and "c" for "e"
        {"bcnvccn", "between"},  // and "c" for "e" three times
    };
    for (const auto& c : cutAndMisread) {
        EXPECT_GE(module().WordHypotheses(1, c.read, list.data(), &count), 1) << c.read;
        ASSERT_GE(count, 1) << c.read;
        EXPECT_STREQ(list[0].text, c.meant);
    }
    // An "l" for a "t" whose bar was lost.
    EXPECT_EQ(module().WordHypotheses(1, "lhe", list.data(), &count), 2);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].text, "the");

    // An 8-letter word also gets two, listed after every single one.
    EXPECT_EQ(module().WordHypotheses(1, "cntrancc", list.data(), &count), 2);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(list[0].text, "cntrance");
    EXPECT_EQ(list[0].cost, 3);
    EXPECT_STREQ(list[1].text, "entrance");
    EXPECT_EQ(list[1].cost, 6);
    ASSERT_EQ(list[1].substitutionCount, 2);
    EXPECT_EQ(list[1].substitutions[0].position, 0);
    EXPECT_EQ(list[1].substitutions[1].position, 7);

    EXPECT_EQ(module().WordHypotheses(1, std::string(30, 'a').c_str(), list.data(), &count), -1);
    EnglishModule::Close();
    EXPECT_EQ(module().WordHypotheses(1, "rnodern", list.data(), &count), -1);
    EXPECT_EQ(count, 0);
}

// Small type breaks letters into two pieces that read as letters wherever
// they stand in a word: a "d" into a "c" and a stem, a "k" into its stem and
// arm, an "m" into an "r" and an "n". Two or three such letters of a word
// are read back together, beside one misread letter at most; two misread
// letters besides, or a letter read as two (a kind the one-change search
// alone makes), are not tried.
TEST_F(WordCorrection, SeveralBrokenLettersOfOneWord) {
    const struct {
        const char *read, *expected, *reason;
    } cases[] = {
        {"upclatccl", "updated", "both d broken, an e read c"},
        {"upclatecl", "updated", "both d broken"},
        {"harnrner", "hammer", "both m read rn"},
        {"aclclccl", "added", "three d broken, an e read c"},
        {"aclded", "added", "one d broken: the one-change search"},
        {"diviclccl", "divided", "the first d whole, the others broken, an e read c"},
        {"looIcecl", "looked", "k and d broken, an e read c"},
        {"Iclncl", "kind", "k and d broken, an i read l"},
        {"upclctccl", "upclctccl", "two letters misread besides"},
        {"hainrner", "hammer", "one m read in, one rn"},
        {"pmpomt", "pmpomt", "two glyphs m each for in: letters joined, not broken"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hypotheses(c.read), c.expected) << c.reason;
}

TEST(WordHypothesisList, OrderedByCostFirstFoundKept) {
    std::vector<WordHypothesis> list(kMaxWordHypotheses);
    int32_t count = 0;
    const WordSubstitution subs[] = {{7, 11}, {2, 12}};
    for (int i = 0; i < 21; ++i) InsertWordHypothesis(list.data(), &count, std::to_string(i).c_str(), 3, subs, 2);
    ASSERT_EQ(count, 20);
    EXPECT_STREQ(list[19].text, "19");                // the 21st of equal cost is not inserted
    EXPECT_EQ(list[0].substitutions[0].position, 2);  // sorted by position
    InsertWordHypothesis(list.data(), &count, "cheap", 0, nullptr, 0);
    EXPECT_EQ(count, 20);
    EXPECT_STREQ(list[0].text, "cheap");
    EXPECT_STREQ(list[1].text, "0");
    EXPECT_STREQ(list[19].text, "18");
}

TEST_F(WordCorrection, DictionaryPicksALowerCandidateThatMakesAWord) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<char, uint16_t>>> glyphs;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"second candidate makes a word", {{{'c', 1000}}, {{'e', 1000}, {'a', 1100}}, {{'t', 1000}}}, "cat"},
        {"beyond the distance limit", {{{'c', 1000}}, {{'e', 1000}, {'a', 1180}}, {{'t', 1000}}}, "cet"},
        {"margin too wide", {{{'c', 1000}}, {{'e', 1000}, {'a', 1300}}, {{'t', 1000}}}, "cet"},
        // The two cases of one letter first: the limit comes from the smaller
        // distance (1000 x 149 / 128 = 1164), not from 1300 (1513).
        {"case pair limits by the smaller distance",
         {{{'c', 1000}}, {{'E', 1300}, {'e', 1000}, {'a', 1200}}, {{'t', 1000}}},
         "cEt"},
        {"without a case pair the first distance counts",
         {{{'c', 1000}}, {{'E', 1300}, {'a', 1200}}, {{'t', 1000}}},
         "cat"},
        {"two digits are never corrected",
         {{{'h', 1000}}, {{'e', 1000}}, {{'1', 1000}, {'l', 1010}}, {{'1', 1000}, {'l', 1010}}, {{'o', 1000}}},
         "he11o"},
        {"a mark joins two parts of a word",
         {{{'a', 1000}}, {{'b', 1000}}, {{'/', 1000}, {'o', 2000}}, {{'u', 1000}}, {{'t', 1000}}},
         "about"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (const auto& g : c.glyphs) Add(g);
        LineContext context = Context();
        module().CorrectWordsByDictionary(context);
        EXPECT_EQ(Text(), c.expected);
    }
}

// On a noisy or blurred line, or in small type, a word of doubtful glyphs
// (matched no better than a poorly read line's median) takes the nearest
// candidates that make it listed: from a little farther, two glyphs at once
// in a long word, and three in a word of seven letters or more.
TEST_F(WordCorrection, DoubtfulGlyphsOfAPoorLineMakeAListedWord) {
    using Glyph = std::vector<std::pair<char, uint16_t>>;
    enum Line { kUnknown, kNoisy, kSmall, kLarge };
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        Line line;
        std::string expected;
    };
    const Glyph xe = {{'x', 1600}, {'e', 1700}}, xo = {{'x', 1600}, {'o', 1700}};
    const Glyph l = {{'l', 1000}}, t = {{'t', 1000}}, r = {{'r', 1000}}, s = {{'s', 1000}};
    const Glyph u = {{'u', 1000}}, n = {{'n', 1000}}, e = {{'e', 1000}};
    const std::vector<Case> cases = {
        {"two doubtful glyphs of a long word", {l, xe, t, t, xe, r, s}, kNoisy, "letters"},
        {"three at once in a longer word",
         {{{'d', 1000}}, {{'x', 1600}, {'i', 1700}}, {{'f', 1000}}, {{'f', 1000}}, xe, r, xe, n, t},
         kNoisy,
         "different"},
        {"not three in a word of six letters",
         {s, xe, r, {{'v', 1000}}, xe, {{'x', 1600}, {'d', 1700}}},
         kNoisy,
         "sxrvxx"},
        {"not on a line of unknown conditions", {l, xe, t, t, xe, r, s}, kUnknown, "lxttxrs"},
        {"in small type", {l, xe, t, t, xe, r, s}, kSmall, "letters"},
        {"not in larger type", {l, xe, t, t, xe, r, s}, kLarge, "lxttxrs"},
        {"nor for glyphs read well",
         {l, {{'x', 1200}, {'e', 1260}}, t, t, {{'x', 1200}, {'e', 1260}}, r, s},
         kNoisy,
         "lxttxrs"},
        {"one glyph at a time in a short word", {{{'h', 1000}}, xe, l, l, xo}, kNoisy, "hxllx"},
        {"a doubtful glyph's candidate from a little farther",
         {{{'c', 1000}}, {{'x', 1600}, {'a', 2000}}, t},
         kNoisy,
         "cat"},
        {"but not from farther still", {{{'c', 1000}}, {{'x', 1600}, {'a', 2200}}, t}, kNoisy, "cxt"},
        // A candidate listed nearer than the first reading costs nothing.
        {"a candidate nearer than the first",
         {{{'a', 1000}}, r, {{'n', 1600}, {'e', 1950}, {'c', 1500}}},
         kSmall,
         "arc"},
        {"a word without a vowel is not made", {{{'m', 1000}}, {{'n', 1600}, {'r', 1950}}}, kSmall, "mn"},
        {"one with a vowel is", {t, {{'n', 1600}, {'o', 1950}}}, kSmall, "to"},
        // The list keeps a name with its capital; read with it, it is listed.
        {"a name read with its capital", {{{'J', 1600}, {'t', 1700}}, u, n, e}, kSmall, "June"},
        {"the same glyphs read in small letters", {{{'j', 1600}, {'t', 1700}}, u, n, e}, kSmall, "tune"},
        {"not a capitalised word of two letters", {{{'N', 1000}}, {{'a', 1600}, {'o', 1700}}}, kSmall, "No"},
        {"a name's other glyphs still change",
         {{{'S', 1000}}, {{'a', 1000}}, l, {{'a', 1600}, {'e', 1700}}, s},
         kSmall,
         "Sales"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (const auto& g : c.glyphs) Add(g);
        LineContext context = c.line == kSmall   ? ContextWithSmallLettersTo(11)
                              : c.line == kLarge ? ContextWithSmallLettersTo(20)
                                                 : Context();
        context.conditions = {.known = c.line == kNoisy, .noisy = c.line == kNoisy};
        module().CorrectWordsByDictionary(context);
        EXPECT_EQ(Text(), c.expected);
    }
}

// On a poor scan a listed word that is none of the commonest becomes one by
// a near candidate of one glyph ("tho" read for "the"), and a lone letter
// one of the one-letter words ("o" for "a"); a common word stays.
TEST_F(WordCorrection, RareWordsOfAPoorScanBecomeCommonOnes) {
    using Glyph = std::vector<std::pair<char, uint16_t>>;
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        bool poor;
        std::string expected;
    };
    const Glyph t = {{'t', 1000}}, h = {{'h', 1000}}, s = {{'s', 1000}}, m = {{'m', 1000}}, e = {{'e', 1000}};
    const std::vector<Case> cases = {
        {"a rare word made common", {t, h, {{'o', 1000}, {'e', 1300}}}, true, "the"},
        {"not on a line of unknown conditions", {t, h, {{'o', 1000}, {'e', 1300}}}, false, "tho"},
        {"nor by a candidate far off", {t, h, {{'o', 1000}, {'e', 1500}}}, true, "tho"},
        {"nor a small letter made a capital", {t, h, {{'o', 1000}, {'E', 1100}}}, true, "tho"},
        {"a common word stays", {s, {{'a', 1000}, {'o', 1050}}, m, e}, true, "same"},
        {"a lone letter made a one-letter word", {{{'o', 1000}, {'a', 1300}}}, true, "a"},
        {"not on a line of unknown conditions, alone", {{{'o', 1000}, {'a', 1300}}}, false, "o"},
        {"nor a lone one-letter word", {{{'a', 1000}, {'o', 1010}}}, true, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (const auto& g : c.glyphs) Add(g);
        LineContext context = Context();
        context.conditions = {.known = c.poor, .noisy = c.poor};
        module().CorrectWordsByDictionary(context);
        EXPECT_EQ(Text(), c.expected);
    }
}

// A mark after a word may be its last letter: tried after 23 letters, but
// not when a following word would make the join longer than 23.
TEST_F(WordCorrection, MarkAfterALongWordStandsForALetter) {
    const std::string w23 = "qwertyuiopasdfghjklzxcv";
    struct Case {
        std::string word, after;
        char expected;
    } const cases[] = {{w23, "", 'l'}, {w23, "ab", '!'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.size());
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord(c.word);
        CharNode* mark = Add({{'!', 1000}, {'l', 1050}, {'x', 1100}});
        AddWord(c.after);
        LineContext context = Context();
        module().CorrectWordsByDictionary(context);
        EXPECT_EQ(static_cast<char>(EnglishModule::Description().alphabet[mark->classes[0]]), c.expected);
    }
}

TEST_F(WordCorrection, KnownWordsTakeTheCaseOfMostLetters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CATs", "CATS"},    // capitals win, the lower-case one is raised
        {"cAtS", "CATS"},    // the first letter is raised too
        {"CaTs", "Cats"},    // lower case wins; the first capital stays
        {"xABcd", "xABcd"},  // two and two: nothing changes
        {"cAt", "cAt"},      // shorter than four letters
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord(input);
        LineContext context = Context();
        module().HarmoniseWordCase(context);
        EXPECT_EQ(Text(), expected);
        EXPECT_EQ(line->firstChild->next->next->distances[0] == 1, input == "CaTs" || input == "cAtS");
    }
}

// A letter measured within the x-height band, no taller than a small letter,
// is a small one: the word is not raised to capitals. (The glyphs' tops are
// at 20, the line's x-height; the top line at 30.)
TEST_F(WordCorrection, SmallLetterByItsPlaceKeepsTheWordSmall) {
    struct Case {
        std::string input, small;  // "s" where a letter sits in the x-height band
        std::string expected;
    } const cases[] = {
        {"weLL", "....", "WELL"},                            // by the count of letters
        {"weLL", ".s..", "well"}, {"weLL", "s...", "well"},  // the first letter counts here too
        {"cAT", "s..", "cAT"},                               // three letters: unchanged
        {"weLL", ".t..", "WELL"},                            // "t": in the band, but as tall as a short capital
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " " + c.small);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord(c.input);
        CharNode* n = line->firstChild;
        for (char mark : c.small) {
            n->positionFlags = mark == '.' ? 0 : 2;
            n->positionSource = mark == '.' ? 0 : 128;
            n->top = mark == 't' ? 25 : 20;
            n = n->next;
        }
        LineContext context = ContextWithSmallLettersTo(20);
        module().HarmoniseWordCase(context);
        EXPECT_EQ(Text(), c.expected);
    }
}

// A listed word of small letters that a capital begins: inside a sentence
// (after a letter, digit or comma) it takes the small letter its first glyph
// matches nearly as well and whose place fits; a letter whose cases share
// one shape needs its top among the small letters. A glyph short and hanging
// below the baseline is a small "y" wherever the word stands. Names, the
// line's first word and a word after a full stop keep their capital.
TEST_F(WordCorrection, CapitalOfASmallWordGivesWayToItsSmallLetter) {
    constexpr uint16_t kBand = 2, kTall = 4, kHanging = 8;  // position flags of the first glyph
    struct Case {
        std::string before;  // the glyphs before the word ("" none)
        char capital;
        uint16_t smallDistance;  // of the small twin; the capital at 1000
        uint16_t flags;
        std::string rest, expected;
    } const cases[] = {
        {"to ", 'Y', 1150, 0, "our", "to your"},        // "keep Your ticket"
        {"2, ", 'Y', 1150, 0, "our", "2, your"},        // after a comma or a digit
        {"to ", 'Y', 1400, 0, "our", "to Your"},        // the small letter matched clearly worse
        {"to ", 'Y', 1100, kTall, "our", "to Your"},    // as tall as a capital: no "y"
        {"", 'Y', 1000, 0, "our", "Your"},              // the line's first word
        {"to. ", 'Y', 1000, 0, "our", "to. Your"},      // after a full stop
        {"", 'Y', 1600, kHanging, "our", "your"},       // short and hanging: anywhere
        {"to ", 'J', 1000, 0, "une", "to June"},        // listed only as a name
        {"to ", 'S', 1000, 0, "ales", "to Sales"},      // same shape, a capital's height
        {"to ", 'S', 1000, kBand, "ales", "to sales"},  // same shape, a small letter's height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + c.capital + c.rest + " " + std::to_string(c.flags));
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (char b : c.before) Add({{b, 1000}});
        CharNode* first = Add({{c.capital, 1000}, {static_cast<char>(c.capital + 32), c.smallDistance}});
        first->positionFlags = c.flags;
        first->positionSource = c.flags == kBand ? 128 : 0;
        AddWord(c.rest);
        LineContext context = ContextWithSmallLettersTo(20);
        module().HarmoniseWordCase(context);
        EXPECT_EQ(Text(), c.expected);
    }
}

// A capital its place rules out (measured within the x-height band, no
// fitting candidate near enough) is tried against the word list through the
// candidates that fit, with the nearest of them setting the limit.
TEST_F(WordCorrection, CapitalRuledOutByItsPlaceTriesFittingLetters) {
    struct Case {
        const char* name;
        uint16_t flags;
        uint8_t source;
        uint16_t aDistance;
        std::string expected;
    } const cases[] = {
        {"ruled out", 2, 1, 1500, "cat"},
        {"measured and kept", 2, 128, 1500, "cQt"},  // the margin to the others is too wide
        {"ruled out, beyond the fitting limit", 2, 1, 1700, "cQt"},
        {"at a capital's height", 4, 1, 1500, "cQt"},
        {"a short capital", 2, 1, 1500, "cQt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        Add({{'c', 1000}});
        CharNode* q = Add({{'Q', 1000}, {'o', 1400}, {'a', c.aDistance}});
        q->positionFlags = c.flags;
        q->positionSource = c.source;
        q->top = std::string(c.name) == "a short capital" ? 25 : 20;
        Add({{'t', 1000}});
        LineContext context = ContextWithSmallLettersTo(20);
        module().CorrectWordsByDictionary(context);
        EXPECT_EQ(Text(), c.expected);
    }
}

TEST_F(WordCorrection, AddressLines) {
    AddWord("ll");
    AddWord("www.a,b");
    Add({{' ', 0}});
    AddWord("x,y");
    LineContext context = Context();
    module().ApplyAddressRules(context);
    EXPECT_EQ(Text(), "//www.a.b x.y");

    while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
    AddWord("a@b");
    Add({{' ', 0}});
    AddWord(".c,d");
    line->firstChild->next->next->next->right -= 4;  // a narrow space beside the dot
    context = Context();
    module().ApplyAddressRules(context);
    EXPECT_EQ(Text(), "a@b.c.d");

    while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
    AddWord("ll");
    AddWord("x,y");
    context = Context();
    module().ApplyAddressRules(context);
    EXPECT_EQ(Text(), "llx,y");  // no address
}

TEST_F(WordCorrection, HypothesisMergesAndSplitsGlyphs) {
    AddWord("rnodern", true);
    Add({{' ', 0}});
    AddWord("unde", true);
    const int16_t rLeft = line->firstChild->left, nRight = line->firstChild->next->right;
    CharNode* d = line->firstChild;
    for (int i = 0; i < 10; ++i) d = d->next;
    const int16_t dLeft = d->left, dRight = d->right;
    LineContext context = Context();
    module().CorrectWordsByHypotheses(context);
    EXPECT_EQ(Text(true), "modern uncle");
    EXPECT_EQ(line->firstChild->left, rLeft);
    EXPECT_EQ(line->firstChild->right, nRight);
    CharNode* c = line->firstChild;
    for (int i = 0; i < 9; ++i) c = c->next;
    ASSERT_EQ(c->classes[0], 'c');
    EXPECT_EQ(c->left, dLeft);
    EXPECT_EQ(c->right, (dLeft + dRight) / 2);
    EXPECT_EQ(c->next->classes[0], 'l');
    EXPECT_EQ(c->next->distances[0], 1800);
    EXPECT_EQ(c->next->right, dRight);
}

// Serif pairs that touch or break ("tw" read "hv", "ft" read "fl", "M" read
// "hI", or "hl" when blurred, but no capital after a small letter; an h
// broken at its shoulder whose arch joins the next letter, "he" read "lw",
// "ha" read "lm"; the last arch of an m joined to an e; an r touching the
// letter after it, "rt" read "a", "rv" read "n", "ry" read "q"; a blurred
// "B" read "13", a blurred final "t" read "L"), pieces of f-ligatures (the
// dotless stem of "fi" read "t", an i touching the bar of the f after it
// read "f") and a closed "g" read "8" are tried as their letters; a
// correction that turns digits into letters needs two letters besides, so
// a price's "8O" stays although "go" is a word.
TEST_F(WordCorrection, HypothesesForTouchingSerifPairsAndDigitsInWords) {
    for (const auto& [input, expected] : std::vector<std::pair<std::string, std::string>>{{"hvo", "two"},
                                                                                          {"afler", "after"},
                                                                                          {"hIay", "May"},
                                                                                          {"sunli8ht", "sunlight"},
                                                                                          {"8O", "8O"},
                                                                                          {"tlw", "the"},
                                                                                          {"lmlf", "half"},
                                                                                          {"tinw", "time"},
                                                                                          {"shoa", "short"},
                                                                                          {"sened", "served"},
                                                                                          {"libraq", "library"},
                                                                                          {"ftelds", "fields"},
                                                                                          {"dffferent", "different"},
                                                                                          {"hlay", "May"},
                                                                                          {"tihle", "tihle"},
                                                                                          {"13etween", "Between"},
                                                                                          {"sunlighL", "sunlight"}}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(Hypotheses(input), expected);
    }
}

// A word of l's whose glyphs read next as ones not much farther is a number
// ("11 a.m." read "ll", which the list would make "fl"); a one read much
// farther, or a capital I, leaves the word to the corrections (which read
// "Il" as "It", an "l" being a "t" whose bar was lost).
TEST_F(WordCorrection, StrokesThatReadAsOnesStayANumber) {
    const struct {
        char first;
        uint16_t oneDistance;
        const char* expected;
    } cases[] = {{'l', 1300, "11"}, {'l', 1500, "11"}, {'l', 1700, "fl"}, {'I', 1100, "It"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string text = Hypotheses(std::string(1, c.first) + "l", [&] {
            for (CharNode* n = line->firstChild; n; n = n->next) {
                n->candidateCount = 2;
                n->classes[1] = '1';
                n->distances[1] = c.oneDistance;
            }
        });
        EXPECT_EQ(text, c.expected);
    }
}

// A word whose glyphs all offer figures close behind their readings is a
// number read as letters ("100" read "tOO"), left to the figure passes
// rather than made a word ("tOy" of "lOy"). A figure far behind, or a glyph
// without one, leaves the word to the corrections; so do two glyphs that
// read as letters only, as a small "It" or "in" whose strokes look like
// ones, unless one of them already reads as a figure.
TEST_F(WordCorrection, NumbersReadAsLettersTakeNoCorrection) {
    const struct {
        const char* name;
        const char* word;
        std::vector<std::pair<char, uint16_t>> figures;  // per glyph; a zero distance for none
        const char* expected;
    } cases[] = {
        {"three glyphs, each a figure close behind", "lOy", {{'1', 1300}, {'0', 1400}, {'4', 1500}}, "lOy"},
        {"a figure far behind", "lOy", {{'1', 1300}, {'0', 1400}, {'4', 1700}}, "tOy"},
        {"a glyph with no figure", "lOy", {{'1', 1300}, {'0', 1400}, {'4', 0}}, "tOy"},
        {"two glyphs read as letters", "lO", {{'1', 1300}, {'0', 1300}}, "tO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Hypotheses(c.word, [&] {
            size_t k = 0;
            for (CharNode* n = line->firstChild; n; n = n->next, ++k) {
                if (c.figures[k].second == 0) continue;
                n->candidateCount = 2;
                n->classes[1] = static_cast<uint8_t>(c.figures[k].first);
                n->distances[1] = c.figures[k].second;
            }
        });
        EXPECT_EQ(text, c.expected);
    }
}

// A letter with a tail below the baseline is read into a word only where
// the glyph's box leaves room for it: "prev" stays when its last glyph sits
// between the baseline and the x-height, and becomes "prey" when the glyph
// hangs below the baseline or its position is unknown.
TEST_F(WordCorrection, HypothesisNeedsATailForADescendingLetter) {
    for (const auto& [flags, expected] :
         std::vector<std::pair<uint16_t, std::string>>{{2, "prev"}, {2 | 64, "prev"}, {8, "prey"}, {0, "prey"}}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(Hypotheses("prev", [&] { line->firstChild->next->next->next->positionFlags = flags; }), expected);
    }
}

// A word behind an opening bracket is corrected as the word alone; a stroke
// that rises above the x-height in one piece is no dotted i ("(lt" is
// "(It"), one with a gap under its top may be.
TEST_F(WordCorrection, HypothesesBehindABracketAndForStrokesInOnePiece) {
    for (const auto& [gapUnderTop, expected] :
         std::vector<std::pair<bool, std::string>>{{false, "(It"}, {true, "(it"}}) {
        SCOPED_TRACE(expected);
        const std::string text = Hypotheses("(lt", [&] {
            CharNode* stroke = line->firstChild->next;
            stroke->positionFlags = 4 | 64;
            const size_t w = stroke->right - stroke->left + 1, h = stroke->top - stroke->bottom + 1;
            stroke->bitmap = static_cast<uint8_t*>(std::malloc(w * h));
            std::memset(stroke->bitmap, 0, w * h);
            if (gapUnderTop) std::memset(stroke->bitmap + (h - 4) * w, 1, w);
        });
        EXPECT_EQ(text, expected);
    }
}

// A stroke read "l" becomes an "f" only where its ink shows the arm or the
// bar of one: a plain bar (the "I" of a sans "It" read "lt") is no "f", and
// "lit" is not made "fit". In small type (a bar under 24 rows) the bar of
// an "f" may be lost.
TEST_F(WordCorrection, PlainBarIsNoF) {
    struct Case {
        const char* name;
        int height;
        std::vector<int> wideRows;  // rows (from the top) inked across the box; -1 the last
        const char* expected;
    };
    for (const Case& c : {Case{"plain bar", 31, {}, "lit"}, Case{"threshold corners on its ends", 31, {0, -1}, "lit"},
                          Case{"bar across the stem", 31, {10}, "fit"}, Case{"arm at the top", 31, {0, 1}, "fit"},
                          Case{"plain bar of small type", 21, {}, "fit"}}) {
        SCOPED_TRACE(c.name);
        const std::string text = Hypotheses("lit", [&] {
            CharNode* stroke = line->firstChild;
            stroke->positionFlags = 4 | 64;
            stroke->top = static_cast<int16_t>(stroke->bottom + c.height - 1);
            const size_t w = stroke->right - stroke->left + 1, h = stroke->top - stroke->bottom + 1;
            stroke->bitmap = static_cast<uint8_t*>(std::malloc(w * h));
            std::memset(stroke->bitmap, 1, w * h);
            for (size_t y = 0; y < h; ++y) std::memset(stroke->bitmap + y * w + 4, 0, 3);  // a 3-column stem
            for (const int row : c.wideRows) {
                const size_t y = row < 0 ? h - 1 : static_cast<size_t>(row);
                const bool end = 5 * y < h || 5 * y >= 4 * h;
                // On the ends a column either side, or an arm across the box.
                if (end && c.wideRows.size() == 2 && c.wideRows[1] < 0)
                    std::memset(stroke->bitmap + y * w + 3, 0, 5);
                else
                    std::memset(stroke->bitmap + y * w, 0, w);
            }
        });
        EXPECT_EQ(text, c.expected);
    }
}

// A bare stem of the x-height read "i" is an "r" whose thin arm was lost
// ("shoit" is "short"); an "i" with its dot apart, rising above the
// x-height, stays one.
TEST_F(WordCorrection, StemWithoutADotMayBeAnR) {
    struct Case {
        uint16_t flags;
        bool dotApart;
        const char* expected;
    };
    for (const Case& c :
         {Case{2, false, "short"}, Case{4, true, "shoit"}, Case{2, true, "shoit"}, Case{4, false, "shoit"}}) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.dotApart);
        const std::string text = Hypotheses("shoit", [&] {
            CharNode* stem = line->firstChild->next->next->next;
            stem->positionFlags = c.flags;
            const size_t w = stem->right - stem->left + 1, h = stem->top - stem->bottom + 1;
            stem->bitmap = static_cast<uint8_t*>(std::malloc(w * h));
            std::memset(stem->bitmap, 0, w * h);
            if (c.dotApart) std::memset(stem->bitmap + (h - 4) * w, 1, w);
        });
        EXPECT_EQ(text, c.expected);
    }
}

// A glyph read clearly keeps its letter against the word list when the
// correction's letter lies far behind among its candidates or beyond them
// ("gcc" read well is no "gee"); a glyph read only fairly, a look-alike
// close behind, a bare stem for another stem, a glyph of one candidate and
// a small letter of small type stay open to the word.
TEST_F(WordCorrection, GlyphReadClearlyKeepsItsLetter) {
    struct Case {
        const char* name;
        const char* read;
        size_t at;
        std::vector<std::pair<char, uint16_t>> candidates;
        const char* expected;
        int xHeightRows = 20;  // the line's
    };
    for (const Case& c : {
             Case{"meant letter far behind",
                  "lettcrs",
                  4,
                  {{'c', 700}, {'C', 650}, {'e', 2000}, {'E', 2300}},
                  "lettcrs"},
             Case{"meant letter beyond the last", "lettcrs", 4, {{'c', 700}, {'C', 650}, {'o', 1900}}, "lettcrs"},
             Case{"meant letter close behind", "lettcrs", 4, {{'c', 700}, {'e', 1200}, {'C', 1300}}, "letters"},
             Case{"candidates all close", "lettcrs", 4, {{'c', 700}, {'C', 750}, {'o', 1100}}, "letters"},
             Case{"read only fairly", "lettcrs", 4, {{'c', 1700}, {'C', 1750}, {'o', 3500}}, "letters"},
             Case{"one candidate", "lettcrs", 4, {{'c', 700}}, "letters"},
             Case{"a stem for a stem", "sunjight", 3, {{'j', 700}, {'i', 2000}, {']', 2600}}, "sunlight"},
             Case{"small type", "lettcrs", 4, {{'c', 700}, {'C', 650}, {'e', 2000}, {'E', 2300}}, "letters", 16},
         }) {
        SCOPED_TRACE(c.name);
        const std::string text = Hypotheses(
            c.read,
            [&] {
                CharNode* g = line->firstChild;
                for (size_t i = 0; i < c.at; ++i) g = g->next;
                SetCandidates(g, c.candidates);
            },
            c.xHeightRows);
        EXPECT_EQ(text, c.expected);
    }
}

// Corrections of one cost are told apart by the glyphs' own candidates: a
// glyph read "v" in "bvg" is the "u" of "bug" where the classifier offers a
// "u" (or "U") close behind, and the "o" of "bog" where the "o" comes
// first; with neither among its candidates the table's order decides.
TEST_F(WordCorrection, CorrectionsOfOneCostFollowTheGlyphsCandidates) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, uint16_t>> candidates;
        const char* expected;
    };
    for (const Case& c : {
             Case{"u close behind", {{'v', 900}, {'y', 1150}, {'u', 1200}, {'o', 1500}}, "bug"},
             Case{"capital U close behind", {{'v', 900}, {'U', 1200}, {'o', 1500}}, "bug"},
             Case{"o nearer than u", {{'v', 900}, {'o', 1200}, {'u', 1500}}, "bog"},
             Case{"u, o beyond the last", {{'v', 900}, {'u', 1200}, {'y', 1500}}, "bug"},
             Case{"neither offered: the table's first", {{'v', 900}, {'y', 1200}, {'w', 1500}}, "bog"},
         }) {
        SCOPED_TRACE(c.name);
        const std::string text = Hypotheses(
            "bvg", [&] { SetCandidates(line->firstChild->next, c.candidates); }, 12);
        EXPECT_EQ(text, c.expected);
    }
}

// Glyphs united into one letter take no "i" whose dot stands apart over
// its stem: "inodern" is no "modern" then, as a stem in one piece, or a
// dotted stem of small type, may be.
TEST_F(WordCorrection, DottedIIsNoPieceOfAnM) {
    const struct {
        bool dotApart;
        int xHeightRows;
        const char* expected;
    } cases[] = {{true, 20, "inodern"}, {false, 20, "modern"}, {true, 12, "modern"}};
    for (const auto& [dotApart, xHeightRows, expected] : cases) {
        SCOPED_TRACE(xHeightRows);
        const std::string text = Hypotheses(
            "inodern",
            [&] {
                CharNode* stem = line->firstChild;
                const size_t w = stem->right - stem->left + 1, h = stem->top - stem->bottom + 1;
                stem->bitmap = static_cast<uint8_t*>(std::malloc(w * h));
                std::memset(stem->bitmap, 0, w * h);
                if (dotApart) std::memset(stem->bitmap + (h - 4) * w, 1, w);
            },
            xHeightRows);
        EXPECT_EQ(text, expected);
    }
}

// A word broken by a hyphen at the line's end waits for its other half.
TEST_F(WordCorrection, HypothesesLeaveAWordHyphenatedAtTheLineEnd) {
    for (const auto& [input, expected] : std::vector<std::pair<std::string, std::string>>{
             {"rnodern-", "rnodern-"}, {"rnodern-a", "modern-a"}, {"rnodern", "modern"}}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(Hypotheses(input), expected);
    }
}

TEST_F(WordCorrection, SpacesWhereTheCaseChangesAcrossAWideGap) {
    module().charGapLimit = 5;
    struct Case {
        int gap;
        bool slant;
        const char* expected;
    };
    for (const Case& c : {Case{5, false, "ab Cd"}, Case{4, false, "abCd"}, Case{4, true, "ab Cd"}}) {
        SCOPED_TRACE(c.gap);
        Glyphs("abCd", Lefts(4, 1, 2, c.gap));
        LineContext context = Context();
        context.slant = c.slant;
        english::EnglishModule::SplitAtCaseChange(context);
        EXPECT_EQ(Text(true), c.expected);
    }
}

TEST_F(WordCorrection, RunTogetherWordsSplitAtTheirWidestGap) {
    module().charGapLimit = 4;
    struct Case {
        const char* text;
        std::vector<int> lefts;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"catapple", Lefts(8, 1, 3, 6), "cat apple"},
        {"catapple-x", Lefts(10, 1, 3, 6), "catapple-x"},  // ended by a hyphen
        {"catapple", Lefts(8, 1, 3, 3), "catapple"},       // 10 x 3 is not above 8 x 4
        {"ofcats", Lefts(6, 1, 2, 2), "of cats"},          // the prefix rule ignores the limit
        {"cat", Lefts(3, 1, 1, 8), "cat"},                 // a valid word
        // A small word that joins numbers parts from them at any gap; a unit
        // or ending after a number, or a longer word holding it, stays.
        {"17of204", Lefts(7, 1), "17 of 204"},
        {"of12", Lefts(4, 1), "of 12"},
        {"3to12", Lefts(5, 1), "3 to 12"},
        {"5th", Lefts(3, 1), "5th"},
        {"10am", Lefts(4, 1), "10am"},
        {"3kg", Lefts(3, 1), "3kg"},
        {"roof12", Lefts(6, 1), "roof12"},
        {"Of12", Lefts(4, 1), "Of12"},
        {"or8", Lefts(3, 1), "or8"},  // one digit a letter is read as: "org"
        {"of7", Lefts(3, 1), "of 7"},
        // An amount parts from a small letter before it, not from a capital.
        {"or$4", Lefts(4, 1), "or $4"},
        {"cost$12", Lefts(7, 1), "cost $12"},
        {"US$5", Lefts(4, 1), "US$5"},
        {"a$b", Lefts(3, 1), "a$b"},
        {"2on", Lefts(3, 1), "2 on"},  // "Figure 2 on page 41"
        {"3by4", Lefts(4, 1), "3 by 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitJoined(c.text, c.lefts), c.expected);
    }
}

// Small old-style type sets its word gaps at four fifths of the character
// limit; where two gaps tie for the widest, the one that parts two listed
// words is taken.
TEST_F(WordCorrection, RunTogetherWordsAtFourFifthsOfTheLimitAndTiedGaps) {
    const auto lefts = [](const std::vector<int>& gaps) {
        std::vector<int> at{0};
        for (int gap : gaps) at.push_back(at.back() + 9 + gap);
        return at;
    };
    struct Case {
        int limit;
        const char* text;
        std::vector<int> gaps;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {5, "catapple", {0, 2, 4, 3, 2, 0, 2}, "cat apple"},
        {5, "catapple", {0, 2, 3, 3, 2, 0, 2}, "catapple"},
        {4, "servedon", {1, 4, 1, 1, 1, 4, 1}, "served on"},
        {4, "servedon", {1, 4, 1, 1, 1, 3, 1}, "servedon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        module().charGapLimit = c.limit;
        EXPECT_EQ(SplitJoined(c.text, lefts(c.gaps)), c.expected);
    }
}

// Below the character limit a gap parts two listed words only where a round
// or open side leaves the ink farther apart than the boxes: between two
// upright stems it is the widest letter gap of a word the list may lack
// ("Heath row" for "Heathrow"). At the limit it parts them either way, and
// glyphs without bitmaps are judged on their boxes alone.
TEST_F(WordCorrection, RunTogetherWordsBelowTheLimitNotBetweenTwoStems) {
    module().charGapLimit = 5;
    struct Case {
        const char* name;
        int gap;           // before the "o"; 1, 2, 1, 1, 1 and 1 elsewhere
        int roundColumns;  // paper columns on the left of the "o" over its middle rows
        bool bitmaps;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"stem to stem below the limit", 4, 0, true, "servedon"},
        {"round side below the limit", 4, 3, true, "served on"},
        {"a column's rounding is a stem's", 4, 1, true, "servedon"},
        {"stem to stem at the limit", 5, 0, true, "served on"},
        {"no bitmaps", 4, 0, false, "served on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> lefts{0};
        for (int gap : {1, 2, 1, 1, 1, c.gap, 1}) lefts.push_back(lefts.back() + 9 + gap);
        Glyphs("servedon", lefts);
        if (c.bitmaps) {
            CharNode* o = line->firstChild;
            for (int i = 0; i < 6; ++i) o = o->next;
            for (CharNode* g = line->firstChild; g; g = g->next) {
                const size_t w = g->right - g->left + 1, h = g->top - g->bottom + 1;
                g->bitmap = static_cast<uint8_t*>(std::malloc(w * h));
                std::memset(g->bitmap, 0, w * h);  // ink everywhere
                if (g != o) continue;
                for (size_t r = h / 4; r < 3 * h / 4; ++r) std::memset(g->bitmap + r * w, 1, c.roundColumns);
            }
        }
        LineContext context = Context();
        english::EnglishModule::SplitJoinedWords(context);
        EXPECT_EQ(Text(true), c.expected);
    }
}

// Small text runs three or more words together; they part at every gap at
// least as wide as the split gaps, and only where every piece is a word.
TEST_F(WordCorrection, ThreeRunTogetherWordsSplitAtEveryWideGap) {
    module().charGapLimit = 4;
    struct Case {
        const char* text;
        std::map<size_t, int> wide;  // glyph index -> the gap before it; 1 elsewhere
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"catcatapple", {{3, 5}, {6, 5}}, "cat cat apple"},
        {"catcatapple", {{3, 5}, {6, 7}}, "cat cat apple"},        // the widest alone leaves "catcat"
        {"catcatapple", {{1, 5}, {3, 5}, {6, 5}}, "catcatapple"},  // as wide inside "cat"
        {"catcatapple", {{3, 3}, {6, 3}}, "catcatapple"},          // 10 x 3 is not above 8 x 4
        {"catcatapple-", {{3, 5}, {6, 5}}, "catcatapple-"},        // ended by a hyphen
        {"catxyapple", {{3, 5}, {5, 5}}, "catxyapple"},            // "xy" is no word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> lefts;
        for (size_t i = 0, x = 0; i < std::strlen(c.text); ++i) {
            if (i > 0) x += 9 + (c.wide.count(i) ? c.wide.at(i) : 1);
            lefts.push_back(static_cast<int>(x));
        }
        EXPECT_EQ(SplitJoined(c.text, lefts), c.expected);
    }
}

// A space one column above the character limit goes where it breaks a
// listed word into pieces that are not both words.
TEST_F(WordCorrection, WordBrokenAtTheLimitIsJoined) {
    module().charGapLimit = 4;
    struct Case {
        const char* text;
        int gap;  // between the glyphs either side of the space
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"hel_lo", 5, "hello"},
        {"hel_lo", 6, "hel lo"},      // wider than the limit + 1
        {"cat_cats", 5, "cat cats"},  // both pieces are words
        // A lone small letter is no word but "a"; a capital may be one.
        {"cat_s", 5, "cats"},
        {"th_e", 5, "the"},
        {"c_ats", 5, "cats"},
        {"th_e", 6, "th e"},        // wider than the limit + 1
        {"a_bout", 5, "about"},     // "bout" is no word of the list
        {"hel_lox", 5, "hel lox"},  // the join is no word
        {"hel,_lo", 5, "hel, lo"},  // not between letters
        // A capital that is no word alone joins within the limit.
        {"C_at", 4, "Cat"},
        {"C_at", 5, "C at"},
        {"I_t", 4, "I t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.gap));
        std::vector<int> lefts;
        for (size_t i = 0, x = 0; i < std::strlen(c.text); ++i) {
            if (c.text[i] == '_') {
                lefts.push_back(static_cast<int>(x) + 10);
                x += 9 + c.gap;
                continue;
            }
            if (i > 0 && c.text[i - 1] != '_') x += 10;
            lefts.push_back(static_cast<int>(x));
        }
        EXPECT_EQ(SplitJoined(c.text, lefts), c.expected);
    }
}

TEST_F(WordCorrection, BracketsDigitsAndQuotes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1O0ls", "10015"},
        {"Ol3", "Ol3"},
        {"10x", "10x"},
        {"EcatJ", "[cat]"},
        {"(ats", "cats"},
        // A stem with serifs at top and foot read "[" is an "l", or a
        // capital "I" where no "l" makes a listed word; a "(" is a "c", or a
        // stem curled at its foot. A word listed without the mark keeps it.
        {"he[[o", "hello"},
        {"fie[ds", "fields"},
        {"[ibrary", "library"},
        {"[t", "It"},
        {"(ibrary", "library"},
        {"[cat", "[cat"},
        {"he[[x", "he[[x"},
        {"modern-", "modern-"},
        {"$l,2O0", "$1,200"},
        // Ranges, times and decimal points; one digit leading round letters;
        // the plural of a number.
        {"220-24O", "220-240"},
        {"1O:OO.", "10:00."},
        {"9:OO", "9:00"},
        {"1OO", "100"},
        {"3.l4", "3.14"},
        {"1970s", "1970s"},
        {"1970s.", "1970s."},
        {"197Os.", "1970s."},
        {"l97Os", "19705"},
        {"1s", "1s"},
        {"2b", "2b"},
        {"5591-AX-207", "5591-AX-207"},
        // A code with a part of letters that look like no digit: each part
        // between its joiners on its own.
        {"SS91-AX-207", "5591-AX-207"},
        {"Wi-Fi-2O24", "Wi-Fi-2024"},
        {"AB-12", "AB-12"},
        {"SO-AX", "SO-AX"},
        {"1O-", "1O-"},
        {"$3.SO", "$3.50"},
        // After a dollar sign an amount, digits alone too; letters that
        // look like no digit stay.
        {"$SO", "$50"},
        {"$lO", "$10"},
        {"$US", "$US"},
        {"2.S%", "2.5%"},
        // Old-style figures read as letters alone.
        {"IOO", "100"},
        {"lO:OO.", "10:00."},
        {"lO", "10"},
        {"IOO%", "100%"},
        {"II", "II"},
        {"IO", "IO"},
        {"loo", "loo"},
        // A thousands comma read as a full stop before a decimal point; one
        // stop, three or more, or a letter before the number leave it.
        {"$1.027.16.", "$1,027.16."},
        {"12.500.5", "12,500.5"},
        {"8.849", "8.849"},
        {"1.02.16", "1.02.16"},
        {"1.027.165", "1.027.165"},
        {"192.168.100.12", "192.168.100.12"},
        {"v1.100.2", "v1.100.2"},
    };
    ExpectClosingPassesRead(cases);
    for (int gap : {9, 10}) {
        SCOPED_TRACE(gap);
        Glyphs("''", {0, 3 + gap}, 3);
        for (CharNode* n = line->firstChild; n; n = n->next) n->positionFlags = 128;
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), gap == 9 ? "\"" : "''");
        if (gap == 9) {
            EXPECT_EQ(line->firstChild->right, 3 + gap + 2);
        }
    }
    // A flagged "1" read "f" before zeros read as rounds: the rounds as tall
    // as it make a number, rounds of the x-height stay small letters.
    for (const auto& [text, roundTop, expected] : std::vector<std::tuple<std::string, int, std::string>>{
             {"foo", 20, "100"}, {"fOO%", 18, "100%"}, {"foo", 11, "foo"}, {"fo", 20, "fo"}, {"fox", 20, "fox"}}) {
        SCOPED_TRACE(text + " " + std::to_string(roundTop));
        Glyphs(text, Lefts(text.size(), 1));
        for (CharNode* n = line->firstChild->next; n; n = n->next) n->top = static_cast<int16_t>(roundTop);
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), expected);
    }
    // A percent sign in three pieces: a high round, a slash and a low round
    // become one; two rounds side by side stay apart.
    for (const bool stacked : {true, false}) {
        SCOPED_TRACE(stacked);
        Glyphs("4.20/o", Lefts(6, 1));
        CharNode* high = line->firstChild->next->next->next;
        CharNode* low = high->next->next;
        if (stacked) high->bottom = 11, low->top = 9;
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), stacked ? "4.2%" : "4.20/o");
    }
    // In two pieces, the slash run into one round: after a figure, a round
    // whose foot stands above the middle of the piece beside it, or a piece
    // whose top stays below the round's middle, make one "%"; figures side
    // by side stay apart, as does such a pair after a letter.
    for (const auto& [text, highBottom, lowTop, expected] :
         std::vector<std::tuple<std::string, int, int, std::string>>{{"4.206", 11, 20, "4.2%"},
                                                                     {"4.206", 0, 9, "4.2%"},
                                                                     {"4.206", 0, 20, "4.206"},
                                                                     {"4.a06", 11, 20, "4.a06"}}) {
        SCOPED_TRACE(text + " " + std::to_string(highBottom) + " " + std::to_string(lowTop));
        Glyphs(text, Lefts(text.size(), 1));
        CharNode* high = line->firstChild->next->next->next;
        high->bottom = static_cast<int16_t>(highBottom);
        high->next->top = static_cast<int16_t>(lowTop);
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), expected);
    }
}

// Old-style figures read as letters where the line makes them a number:
// an hour, a part beside figures, an ordinal, a word with a "z" or "g" that
// is no word on a line with figures, a stroke and rounds on such a line, a
// "t" and rounds in a time or before a percent sign.
TEST_F(WordCorrection, OldStyleFiguresBesideNumbers) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"II_a.m.", "11_a.m."},
        {"I_p.m.", "1_p.m."},
        {"lo_a.m.", "10_a.m."},
        {"I_am", "I_am"},  // no hour without the stops
        {"lo-4", "10-4"},
        {"7:IS.", "7:15."},
        {"g-5,", "9-5,"},
        {"I-5", "I-5"},      // a lone stroke letter beside a figure stays
        {"lo-lo", "lo-lo"},  // no part of figures
        {"Sth.", "5th."},
        {"lOth", "10th"},
        {"Ist", "1st"},
        {"znd", "2nd"},
        {"Sst", "Sst"},  // 5 is no "st"
        {"Iz%_off_on_Iz_May_$3.50", "12%_off_on_12_May_$3.50"},
        {"Iz_May", "Iz_May"},  // no figure on the line
        {"zozo._5", "2020._5"},
        {"Igg8", "1998"},
        {"z_hours_30", "2_hours_30"},
        {"zoo,_logo._5", "zoo,_logo._5"},  // listed without the closing mark
        {"250g", "250g"},
        {"5_g", "5_g"},
        {"3So_degrees_for_2S", "350_degrees_for_25"},
        {"zoo%_recycled", "200%_recycled"},  // no figure elsewhere on the line
        {"So_Hz", "50_Hz"},
        {"IS_minutes;", "15_minutes;"},
        {"So_many_minutes", "So_many_minutes"},
        {"I_V", "I_V"},  // a lone stroke letter before a unit stays
        {"from_7_until_Io.", "from_7_until_10."},
        {"lo_or_IOOO_by_5", "10_or_1000_by_5"},
        {"the_loo_on_floor_2", "the_loo_on_floor_2"},  // a longer listed word stays
        {"until_Io.", "until_Io."},                    // no figure on the line
        {"25_lo_30", "25_lo_30"},                      // after a number: a range's "to"
        // The old-style "1" read as the short "t": a time, a percentage.
        {"from_to:oo_to_5", "from_10:00_to_5"},
        {"to:3o", "10:30"},
        {"too%_recycled", "100%_recycled"},
        {"to-do:_5", "to-do:_5"},  // no colon between the parts
        {"to:do", "to:do"},        // no rounds after the colon
        // The number of a model after its capitals.
        {"XR-zoo,_50_Hz", "XR-200,_50_Hz"},
        {"XR-zoo", "XR-zoo"},            // no figure on the line
        {"ex-zoo_at_5", "ex-zoo_at_5"},  // small letters before
    };
    std::vector<std::pair<std::string, std::string>> spaced;
    for (auto [input, expected] : cases) {
        std::replace(expected.begin(), expected.end(), '_', ' ');
        spaced.emplace_back(input, expected);
    }
    ExpectClosingPassesRead(spaced);
}

// A "t" and rounds whose "t" is no "t" of the line's is an old-style "10" or
// "100": its ink reaches less far right of its stem than theirs (they have
// their bar) and it is shorter or taller. A "t" with a bar like theirs, or
// of their height (a Roman "t" whose bar reaches left), stays, and so does
// a "t" on a line with no other "t" to measure it by.
TEST_F(WordCorrection, TUnlikeTheLinesBeforeRoundsIsAFigure) {
    const struct {
        const char* text;
        size_t plain;  // the "t" drawn as a stem with a flag
        int plainHeight;
        const char* expected;
    } cases[] = {
        {"until_to._At_5", 6, 18, "until 10. At 5"},
        {"until_to._At_5", 99, 21, "until to. At 5"},
        {"until_to._At_5", 6, 20, "until to. At 5"},  // as tall as the line's
        {"from_to_to_20", 5, 18, "from 10 to 20"},
        {"heat_too_hot", 5, 18, "heat 100 hot"},
        {"Sat_to-4", 4, 18, "Sat 10-4"},
        {"from_to:oo_at", 5, 18, "from 10:00 at"},
        {"go_to_me", 3, 18, "go to me"},  // no other "t"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.plainHeight));
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        size_t i = 0;
        for (CharNode* g = line->firstChild; g != nullptr; g = g->next, ++i) {
            if (text[i] != 't') continue;
            const bool plain = i == c.plain;
            if (plain) g->top = static_cast<int16_t>(g->bottom + c.plainHeight - 1);
            const size_t w = g->right - g->left + 1, h = g->top - g->bottom + 1;
            g->bitmap = static_cast<uint8_t*>(std::malloc(w * h));
            std::memset(g->bitmap, 1, w * h);
            for (size_t y = 0; y < h; ++y) std::memset(g->bitmap + y * w + 3, 0, 3);  // the stem
            if (plain)
                for (size_t y = h - 4; y < h; ++y) std::memset(g->bitmap + y * w, 0, 3);  // a flag left
            else
                for (size_t y = 13; y < 15; ++y) std::memset(g->bitmap + y * w, 0, w);  // a bar across
        }
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A decade's "s" read "5": on the baseline beside old-style figures that
// hang below it, or shorter than lining figures. An old-style "5" hangs, a
// lining one stands as tall as the figures before it.
TEST_F(WordCorrection, DecadeWhoseSReadFive) {
    const struct {
        int hang;         // how far the "9" and "7" hang below the baseline
        int bottom, top;  // of the last glyph
        const char* expected;
    } cases[] = {
        {5, 0, 12, "1970s."}, {5, -5, 12, "19705."}, {0, 0, 14, "1970s."}, {0, 0, 20, "19705."}, {0, -5, 14, "19705."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Glyphs("19705.", Lefts(6, 1));
        CharNode* n = line->firstChild;
        for (CharNode* figure : {n->next, n->next->next}) figure->bottom = static_cast<int16_t>(-c.hang);
        if (c.hang > 0)
            for (CharNode* small = n; small != n->next->next->next->next; small = small->next) small->top = 12;
        CharNode* last = n->next->next->next->next;
        last->bottom = static_cast<int16_t>(c.bottom);
        last->top = static_cast<int16_t>(c.top);
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// Old-style "1" and "2" stand at the small letters' height: a narrow
// glyph read "2" with a stroke candidate not far behind is a "1", a wide
// glyph read "1" with a "2" candidate not far behind is a "2", whatever its
// stroke readings. Figures as tall as the capitals, readings too far apart,
// a glyph of the other width and a word with letters stay.
TEST_F(WordCorrection, OldStyleOnesAndTwosByWidth) {
    const struct {
        const char* text;
        size_t at;       // the glyph judged
        int width, top;  // of that glyph; the small letters' top is 16
        std::vector<std::pair<char, uint16_t>> candidates;
        const char* expected;
    } cases[] = {
        {"200%", 0, 8, 16, {{'2', 2300}, {'I', 1100}, {'l', 1900}}, "100%"},
        {"$2.3", 1, 8, 16, {{'2', 1750}, {'1', 1700}, {'I', 1050}}, "$1.3"},
        {"200%", 0, 8, 22, {{'2', 2300}, {'I', 1100}}, "200%"},         // as tall as a capital
        {"2", 0, 7, 16, {{'2', 1567}, {'1', 1914}, {'I', 1987}}, "1"},  // a small "1" read "z"
        {"200%", 0, 8, 16, {{'2', 2300}, {'I', 3300}}, "200%"},         // the stroke too far
        {"200%", 0, 14, 16, {{'2', 2300}, {'I', 1100}}, "200%"},        // wide
        {"141", 2, 15, 16, {{'1', 2645}, {'z', 2699}, {'2', 2649}, {'l', 2957}}, "142"},
        {"141", 2, 15, 16, {{'1', 2181}, {'l', 2518}, {'z', 2559}}, "142"},  // the stroke better
        {"141", 2, 8, 16, {{'1', 2645}, {'2', 2649}}, "141"},                // narrow
        {"141", 2, 15, 16, {{'1', 2645}, {'2', 3300}}, "141"},               // the two too far
        {"2nd", 0, 8, 16, {{'2', 2300}, {'I', 1100}}, "2nd"},                // letters in the word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.width) + " " + std::to_string(c.top));
        EXPECT_EQ(FiguresRead(c.text, c.at, 0, c.top, c.width, c.candidates), c.expected);
    }
}

// Of the old-style figures only "0", "1" and "2" stand on the baseline at
// the small letters' height: a figure read "3"-"9" there, in a word of
// figures, is the nearest of those among its candidates ("12" read "13" in
// a face never trained on). One that hangs or rises, a lining figure as
// tall as the capitals, one whose small figure reads too far off, or one
// in a word with letters keeps its reading.
TEST_F(WordCorrection, SmallFiguresReadAsTallOrHanging) {
    const struct {
        const char* text;
        size_t at;        // the glyph judged
        int bottom, top;  // of that glyph; the small letters stand from 0 to 16
        std::vector<std::pair<char, uint16_t>> candidates;
        const char* expected;
    } cases[] = {
        {"13", 1, 0, 16, {{'3', 2442}, {'J', 2727}, {'2', 2748}}, "12"},
        {"4.3%", 2, 0, 16, {{'3', 2000}, {'2', 2400}}, "4.2%"},
        {"19", 1, 0, 17, {{'9', 2000}, {'o', 2100}, {'0', 2200}}, "10"},  // the letter passed over
        {"13", 1, 0, 22, {{'3', 2442}, {'2', 2748}}, "13"},               // as tall as a capital
        {"13", 1, -6, 16, {{'3', 2442}, {'2', 2748}}, "13"},              // hanging
        {"13", 1, 0, 16, {{'3', 2000}, {'2', 2600}}, "13"},               // the "2" too far
        {"3rd", 0, 0, 16, {{'3', 2000}, {'2', 2100}}, "3rd"},             // letters in the word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.bottom) + " " + std::to_string(c.top));
        EXPECT_EQ(FiguresRead(c.text, c.at, c.bottom, c.top, 0, c.candidates), c.expected);
    }
}

// A letter right before a figure of a code or number, at the word's start
// or after a figure or capital, takes its figure candidate when that reads
// nearly as well ("B12" read "Bf2", "12" read "l2"); a figure read too far
// behind, a small letter after a small letter ("mp3"), the letters after
// the figures (an ordinal ending), a letter before closing ones and
// noughts only, which may be strokes and rounds ("Doll" read "Do11"), and
// one after an "O" (the number passes' "0") stay.
TEST_F(WordCorrection, LettersBeforeFiguresReadAsFigures) {
    const struct {
        const char* text;
        size_t at;  // the glyph judged
        std::vector<std::pair<char, uint16_t>> candidates;
        const char* expected;
    } cases[] = {
        {"Bf2", 1, {{'f', 2000}, {'t', 2200}, {'1', 2500}}, "B12"},
        {"Bt2", 1, {{'t', 2000}, {'1', 2700}}, "Bt2"},  // the figure too far behind
        {"l2", 0, {{'l', 1800}, {'1', 2000}}, "12"},
        {"4i2", 1, {{'i', 1800}, {'1', 2100}}, "412"},
        {"mp3", 1, {{'p', 1800}, {'9', 1900}}, "mp3"},
        {"5th", 1, {{'t', 1800}, {'1', 1850}}, "5th"},
        {"Do11", 1, {{'o', 1800}, {'0', 1900}}, "Do11"},  // ones after it may be strokes
        {"Do12", 1, {{'o', 1800}, {'0', 1900}}, "D012"},
        {"JOq57", 2, {{'q', 1800}, {'9', 1900}}, "JOq57"},  // after a round the number passes read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FiguresRead(c.text, c.at, 0, 16, 0, c.candidates), c.expected);
    }
}

// A stroke letter no taller than the small letters, on the baseline beside
// a figure of its word, is an old-style "1". A stroke reaching the
// capitals, one hanging below the baseline, one among letters only, one a
// space away from the figure or one after a small letter stays.
TEST_F(WordCorrection, ShortStrokeBesideAFigureIsAnOne) {
    const struct {
        const char* text;
        size_t at;        // the stroke
        int bottom, top;  // of the stroke; the small letters' top is 16, the capitals' 22
        const char* expected;
    } cases[] = {
        {"BI2", 1, 0, 16, "B12"},    // a code's old-style "1"
        {"Bl2", 1, 0, 18, "B12"},    // a little above the small letters
        {"2l", 1, 0, 16, "21"},      // after the figure
        {"Bl2", 1, 0, 22, "Bl2"},    // as tall as the capital beside it
        {"Bl2", 1, -5, 16, "Bl2"},   // hangs below the baseline
        {"BIG", 1, 0, 16, "BIG"},    // no figure beside it
        {"I_2", 0, 0, 16, "I 2"},    // a space away
        {"ofl4", 2, 0, 16, "ofl4"},  // after a small letter: a lost space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.bottom) + " " + std::to_string(c.top));
        Glyphs(c.text, Lefts(std::strlen(c.text), 1));
        CharNode* stroke = line->firstChild;
        for (CharNode* n = stroke; n != nullptr; n = n->next)
            n->top = static_cast<int16_t>(std::isupper(static_cast<unsigned char>(n->classes[0])) ? 22 : 16);
        for (size_t i = 0; i < c.at; ++i) stroke = stroke->next;
        stroke->bottom = static_cast<int16_t>(c.bottom);
        stroke->top = static_cast<int16_t>(c.top);
        EXPECT_EQ(FixSignsOnBaseline(16), c.expected);
    }
}

// A dollar sign read "S" or "5" before digits is "$" when it hangs below
// the baseline, stands as tall as a capital and reads "$" nearly as well;
// hanging one row only, it must also stand two rows taller than the digit
// after it (20 rows high, on the baseline); a 1 after it read "i" is a 1
// when a figure or a stop follows. A 5 or S on the baseline, one whose
// round foot overshoots it by a row, an old-style 5 no taller than the
// small letters, or a far "$" reading stay.
TEST_F(WordCorrection, DollarSignWithShortBarsBeforeDigits) {
    const struct {
        const char* text;
        std::vector<std::pair<char, uint16_t>> first;
        int bottom, top;
        const char* expected;
    } cases[] = {
        {"5248", {{'5', 1300}, {'S', 1100}, {'$', 1400}}, -3, 24, "$248"},
        {"SI.3", {{'S', 1100}, {'$', 1400}}, -2, 24, "$1.3"},
        {"5248", {{'5', 1300}, {'S', 1100}, {'$', 1600}}, -3, 24, "5248"},
        {"5248", {{'5', 1300}, {'S', 1100}, {'$', 1400}}, -1, 24, "$248"},
        {"5248", {{'5', 1300}, {'S', 1100}, {'$', 1400}}, -1, 21, "$248"},
        {"5248", {{'5', 1300}, {'S', 1100}, {'$', 1400}}, -1, 20, "5248"},
        {"S12", {{'S', 1100}, {'$', 1400}}, -1, 20, "512"},
        {"5248", {{'5', 1300}, {'S', 1100}, {'$', 1600}}, -1, 24, "5248"},
        {"Si.3", {{'S', 1100}, {'$', 1400}}, -3, 24, "$1.3"},
        {"Si,027", {{'S', 1100}, {'$', 1400}}, -3, 24, "$1,027"},
        {"Sit", {{'S', 1100}, {'$', 1400}}, -3, 24, "Sit"},
        {"5248", {{'5', 1300}, {'S', 1100}, {'$', 1400}}, -6, 14, "5248"},
        {"5248", {{'5', 1300}, {'S', 1100}}, -3, 24, "5248"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Glyphs(c.text, Lefts(std::strlen(c.text), 1));
        CharNode* sign = line->firstChild;
        sign->candidateCount = static_cast<uint16_t>(c.first.size());
        for (size_t i = 0; i < c.first.size(); ++i) {
            sign->classes[i] = static_cast<uint8_t>(c.first[i].first);
            sign->distances[i] = c.first[i].second;
        }
        sign->bottom = static_cast<int16_t>(c.bottom);
        sign->top = static_cast<int16_t>(c.top);
        EXPECT_EQ(FixSignsOnBaseline(12), c.expected);
    }
}

// The dollar sign's other shapes at small sizes. A sign as tall as the
// small letters whose bar stands out a row above and below (its top and
// bottom rows a bar's narrow tips) is "$" where it reads "$" nearly as
// well; an "s" whose round ends overshoot stays. Beside an old-style figure
// that hangs below the baseline the glyph must hang a quarter of the small
// letters' height itself: an "S" overshooting by a row stays. A sign drawn
// with a double bar reads "8": a capital-tall "8" hanging that far under
// the baseline and the digit's foot is the sign, with or without a "$"
// reading. A "#" or an "@" before a figure stays whatever it hangs.
// The line's baseline is row 0 and its x-height row 12; lining digits stand
// from 0 to 20.
TEST_F(WordCorrection, DollarSignsOfSmallAndOldStyleFaces) {
    enum class Ends { kNone, kBarTips, kRound };
    const struct {
        const char* name;
        const char* text;
        std::vector<std::pair<char, uint16_t>> candidates;
        int bottom, top;          // the first glyph
        int nextBottom, nextTop;  // the digit after it
        Ends ends;
        const char* expected;
    } cases[] = {
        {"small sign before an old-style figure",
         "s4",
         {{'s', 1500}, {'S', 1600}, {'$', 1625}},
         -1,
         13,
         -4,
         12,
         Ends::kBarTips,
         "$4"},
        {"small sign before a lining figure", "s12", {{'s', 1500}, {'$', 1625}}, -2, 14, 0, 20, Ends::kBarTips, "$12"},
        {"small s with round ends", "s4", {{'s', 1500}, {'S', 1600}, {'$', 1625}}, -1, 13, -4, 12, Ends::kRound, "s4"},
        {"small sign without a bitmap", "s4", {{'s', 1500}, {'$', 1625}}, -1, 13, -4, 12, Ends::kNone, "s4"},
        {"small sign with a far reading", "s4", {{'s', 1500}, {'$', 2100}}, -1, 13, -4, 12, Ends::kBarTips, "s4"},
        {"small sign on the baseline", "s4", {{'s', 1500}, {'$', 1625}}, 0, 13, -4, 12, Ends::kBarTips, "s4"},
        {"old-style 5 hanging deep", "54", {{'5', 1500}, {'$', 1625}}, -4, 13, 0, 12, Ends::kBarTips, "54"},
        {"capital S overshooting before an old-style figure",
         "S4",
         {{'S', 1400}, {'$', 1600}},
         -1,
         20,
         -4,
         12,
         Ends::kNone,
         "S4"},
        {"capital sign hanging before an old-style figure",
         "S4",
         {{'S', 1400}, {'$', 1600}},
         -3,
         20,
         -4,
         12,
         Ends::kNone,
         "$4"},
        {"double bar read 8", "812", {{'8', 1300}, {'5', 1400}}, -3, 20, 0, 20, Ends::kNone, "$12"},
        {"8 hanging two rows", "812", {{'8', 1300}, {'5', 1400}}, -2, 20, 0, 20, Ends::kNone, "812"},
        {"8 on the baseline", "812", {{'8', 1300}, {'$', 1400}}, 0, 20, 0, 20, Ends::kNone, "812"},
        {"8 short of a capital", "812", {{'8', 1300}}, -3, 14, 0, 20, Ends::kNone, "812"},
        {"hash with slanted legs", "#12", {{'#', 1300}, {'$', 1400}}, -3, 20, 0, 20, Ends::kNone, "#12"},
        {"at sign before a figure", "@12", {{'@', 1300}, {'$', 1400}}, -3, 20, 0, 20, Ends::kNone, "@12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Glyphs(c.text, Lefts(std::strlen(c.text), 1));
        CharNode* sign = line->firstChild;
        SetCandidates(sign, c.candidates);
        sign->bottom = static_cast<int16_t>(c.bottom);
        sign->top = static_cast<int16_t>(c.top);
        sign->next->bottom = static_cast<int16_t>(c.nextBottom);
        sign->next->top = static_cast<int16_t>(c.nextTop);
        if (c.ends != Ends::kNone) {
            // An "S" filling its box but for its top and bottom rows, which
            // hold a bar's tip (columns 4 and 5) or a round end (2 to 7).
            const int w = 10, h = c.top - c.bottom + 1;
            auto* bitmap = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h));
            std::memset(bitmap, 0, static_cast<size_t>(w) * h);
            const int from = c.ends == Ends::kBarTips ? 4 : 2, to = c.ends == Ends::kBarTips ? 5 : 7;
            for (int y : {0, h - 1})
                for (int x = 0; x < w; ++x) bitmap[y * w + x] = x >= from && x <= to ? 0 : 255;
            sign->bitmap = bitmap;
        }
        EXPECT_EQ(FixSignsOnBaseline(12), c.expected);
    }
}

// An "l" standing alone takes the first of "1" and "I" among its candidates,
// but "I" before a word of small letters only; an "l" inside a word, or one
// with neither candidate, stays (before "a.m." or "p.m." it is an hour,
// see OldStyleFiguresBesideNumbers).
TEST_F(WordCorrection, LoneLReadsAsTheOneOrCapitalItsCandidatesRankFirst) {
    const struct {
        std::vector<std::pair<char, uint16_t>> candidates;
        bool alone;
        const char* after;
        const char* expected;
    } cases[] = {
        {{{'l', 1100}, {'1', 1500}, {'I', 1800}}, true, "e.g.", "and 1 e.g."},
        {{{'l', 1100}, {'1', 1500}, {'I', 1800}}, true, "2", "and 1 2"},
        {{{'l', 1100}, {'1', 1500}, {'I', 1800}}, true, "went.", "and I went."},
        {{{'l', 1100}, {'1', 1500}}, true, "went", "and l went"},
        {{{'l', 1100}, {'I', 1500}, {'1', 1800}}, true, "e.g.", "and I e.g."},
        {{{'l', 1100}, {'i', 1500}}, true, "e.g.", "and l e.g."},
        {{{'l', 1100}, {'1', 1500}}, false, "e.g.", "andl e.g."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord("and", true);
        if (c.alone) Add({{' ', 0}}, true);
        Add(c.candidates, true);
        Add({{' ', 0}}, true);
        AddWord(c.after, true);
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
        // The chosen candidate keeps its own distance.
        const CharNode* x = line->firstChild->next->next->next;
        if (c.alone) x = x->next;
        for (const auto& [code, distance] : c.candidates)
            if (code == x->classes[0]) {
                EXPECT_EQ(x->distances[0], distance);
            }
    }
}

// A full stop between a word and one that goes on in small letters is a
// comma whose tail was lost; titles, abbreviations, numbers and small
// letters that may be capitals read small keep it.
TEST_F(WordCorrection, FullStopBeforeSmallLettersIsAComma) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"said._and", "said, and"},   {"Friday._and", "Friday, and"},
        {"said._and_", "said, and "}, {"Mr._and", "Mr. and"},
        {"Mrs._and", "Mrs. and"},     {"a.m._and", "a.m. and"},
        {"23._and", "23. and"},       {"said._The", "said. The"},
        {"said._so", "said. so"},     {"said._a", "said. a"},
        {"said.", "said."},           {"www._example.com", "www. example.com"},
    };
    ExpectClosingPassesRead(cases);
    // Clean large type keeps a comma's tail: there the stop is a stop. Small
    // type (rows counted as on a doubled line) and noisy or blurred lines
    // lose it; a line whose picture was not measured may have lost it.
    struct Conditions {
        const char* reason;
        modules::LineConditions conditions;
        int xHeightRows;
        const char* expected;
    };
    const Conditions conditions[] = {
        {"clean, large", {.known = true, .doubled = true}, 20, "files. dpkg"},
        {"clean, large, not doubled", {.known = true}, 12, "files. dpkg"},
        {"clean, small", {.known = true, .doubled = true}, 13, "files, dpkg"},
        {"noisy, large", {.known = true, .noisy = true, .doubled = true}, 20, "files, dpkg"},
        {"blurred, large", {.known = true, .blurred = true, .doubled = true}, 20, "files, dpkg"},
        {"not measured, large", {}, 20, "files, dpkg"},
    };
    for (const Conditions& c : conditions) {
        SCOPED_TRACE(c.reason);
        Glyphs("files._dpkg", Lefts(11, 1));
        LineContext context = Context();
        context.conditions = c.conditions;
        context.metrics.xHeight = static_cast<int16_t>(c.xHeightRows - 1);
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A ")" beside the letters of its word with no "(" open before it is the
// long stroke of a "y" whose short arm was lost, where the word with a "y"
// is listed; run into the word before, the two part when both are listed. A
// stem and a ")" opening a word are a "D" or "P" whose bowl came apart. List
// items ("b)") and brackets opened earlier on the line keep theirs.
// A bracket in a run of letters with no partner on the line takes the
// letter candidate close behind it that makes the word listed, the cheapest
// reading of two brackets together; a "t" only where the glyph stops below
// the line's tallest letters (row 30 here).
TEST_F(WordCorrection, LettersReadAsBrackets) {
    using Candidates = std::vector<std::pair<char, uint16_t>>;
    const Candidates fOfStem = {{'[', 1700}, {'f', 1950}, {'l', 2100}};
    const Candidates lOfStem = {{'[', 1400}, {'t', 1600}, {'l', 2000}};
    struct Case {
        const char* reason;
        std::vector<Candidates> glyphs;  // one entry a glyph, {{' ', 0}} a space
        int16_t stemTop;                 // the bracket glyphs' top row
        std::string expected;
    };
    const auto letter = [](char c) { return Candidates{{c, 900}}; };
    const std::vector<Case> cases = {
        {"a stem with a short arm read as an opening bracket",
         {fOfStem, letter('o'), letter('r'), letter('t')},
         30,
         "fort"},
        {"the letter lies far behind the bracket",
         {{{'[', 1700}, {'f', 3100}}, letter('o'), letter('r'), letter('t')},
         30,
         "[ort"},
        {"a closing bracket later on the line is its partner",
         {fOfStem, letter('o'), letter('r'), letter('t'), {{' ', 0}}, {{']', 900}}},
         30,
         "[ort ]"},
        {"no letter makes a listed word", {fOfStem, letter('x'), letter('q')}, 30, "[xq"},
        {"two stems reaching the tallest letters: no \"t\"", {letter('w'), letter('i'), lOfStem, lOfStem}, 30, "will"},
        {"two stems stopping below them: the cheaper \"t\"", {letter('w'), letter('i'), lOfStem, lOfStem}, 26, "wilt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (const Candidates& glyph : c.glyphs) {
            CharNode* n = Add(glyph, true);
            if (!n->space && std::strchr("[]", glyph[0].first) != nullptr) n->top = c.stemTop;
        }
        LineContext context = ContextWithSmallLettersTo(20);
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

TEST_F(WordCorrection, StrokesReadAsClosingBrackets) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {")our", "your"},       {"pla)ed", "played"},  {"fort)", "forty"}, {"keep)our", "keep your"},
        {"I)ear", "Dear"},      {"I)lease", "Please"}, {"b)_to", "b) to"}, {"(go_fort)", "(go fort)"},
        {"(go_to)", "(go to)"}, {"cat)", "cat)"},      {"x)z", "x)z"},     {"fort)_(to)", "forty (to)"},
    };
    ExpectClosingPassesRead(cases);
    // A stem hanging below its bowl is a small "p"'s; the merged glyph
    // spans both pieces.
    for (const auto& [stemBottom, expected] :
         std::vector<std::pair<int, std::string>>{{-8, "please"}, {-4, "Please"}}) {
        SCOPED_TRACE(stemBottom);
        Glyphs("I)lease", Lefts(7, 1));
        line->firstChild->bottom = static_cast<int16_t>(stemBottom);
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), expected);
        EXPECT_EQ(line->firstChild->right, 19);
        EXPECT_EQ(line->firstChild->bottom, stemBottom);
    }
}

// A "7" ending a word of small letters is a question mark that lost its
// dot; after a capital, one letter or another figure it stays a figure.
TEST_F(WordCorrection, QuestionMarksReadAsSevens) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tonight7", "tonight?"},
        {"is_it7", "is it?"},
        {"B7", "B7"},
        {"Gate_B7", "Gate B7"},
        {"h7", "h7"},
        {"ab17", "ab17"},
        {"x7yz", "x7yz"},
        {"AB7", "AB7"},
        {"it7_Yes", "it? Yes"},
        {"from7_until", "from7 until"},
    };
    ExpectClosingPassesRead(cases);
}

// The arm of an "r" parted from its stem and read as a mark ("whei-e"): a
// mark standing high beside the stem makes one "r" with it where that word
// is listed; a mark on the baseline, or one columns away, stays.
TEST_F(WordCorrection, ArmsOfRReadAsMarks) {
    const struct {
        const char* text;
        int markBottom, markShift;
        const char* expected;
    } cases[] = {
        {"whei-e", 14, 0, "where"},  {"whei.e.", 14, 0, "where."}, {"whei-e", 0, 0, "whei-e"},
        {"whei-e", 14, 4, "whei-e"}, {"whel-x", 14, 0, "whel-x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.markBottom) + " " + std::to_string(c.markShift));
        const std::string text = c.text;
        std::vector<int> lefts = Lefts(text.size(), 1);
        for (size_t i = 5; i < lefts.size(); ++i) lefts[i] += c.markShift;
        lefts[4] += c.markShift;
        Glyphs(text, lefts);
        CharNode* mark = line->firstChild->next->next->next->next;
        mark->bottom = static_cast<int16_t>(c.markBottom);
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// Ones among small letters are the "l"s of a word the list knows with them;
// a code of capitals and figures, a word with other figures and a short
// word stay.
TEST_F(WordCorrection, OnesAmongSmallLetters) {
    ExpectClosingPassesRead({
        {"wi11", "will"},
        {"Ca11_us", "Call us"},
        {"wi1l", "will"},
        {"A11", "A11"},
        {"wi12", "wi12"},
        {"1a", "1a"},
        {"qu11", "qu11"},  // no listed word either way
    });
}

// An "i" whose dot ran into its stem reads "1" or "l": with an "i" among
// the glyph's candidates it is that "i" where the word becomes listed and
// is listed with an "l" in no way. Without the candidate, in an ordinal and
// where the word is listed as read, nothing changes.
TEST_F(WordCorrection, DottedIsReadAsOnes) {
    const struct {
        const char* text;
        bool offersI;
        const char* expected;
    } cases[] = {
        {"1s", true, "is"},     {"ls", true, "is"},   {"1t_so", true, "it so"},
        {"1s", false, "1s"},    {"1st", true, "1st"}, {"it", true, "it"},
        {"wi1l", true, "will"}, {"1a", true, "1a"},   {"she_1s", true, "she is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        for (CharNode* n = line->firstChild; n != nullptr; n = n->next)
            if (!n->space && (n->classes[0] == '1' || n->classes[0] == 'l') && c.offersI)
                SetCandidates(n, {{static_cast<char>(n->classes[0]), 900}, {'t', 1300}, {'i', 1800}});
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A line's text with the glyph at `at` drawn as a mark from row `bottom`
// to row `top`, `width` columns wide, and what the signs pass makes of it.
struct MarkCase {
    const char* name;
    const char* text;
    size_t at;
    int bottom, top, width;
    const char* expected;
};

// The two ticks of a double quote fused into one blob at a word's edge,
// wholly above the small letters (rows 0-12 here, the tall ones to 20),
// read as a stop, hyphen, tilde or apostrophe: a blob as wide as tall is a
// double quote, a narrower one a single quote. A mark at the small
// letters' middle, one inside a word and a narrow apostrophe after a word
// stay what they were read.
TEST_F(WordCorrection, RaisedMarksAtWordEdgesAsQuotes) {
    const MarkCase cases[] = {
        {"opening blob read as a stop", ".It_is_so", 0, 14, 20, 8, "\"It is so"},
        {"opening blob read as a hyphen", "-It_is_so", 0, 14, 20, 8, "\"It is so"},
        {"opening tick", "-It_is_so", 0, 14, 20, 3, "'It is so"},
        {"closing after a comma", "so,._she_is", 3, 14, 20, 8, "so,\" she is"},
        {"closing at the line's end", "she_is_so~", 9, 14, 20, 8, "she is so\""},
        {"hyphen at mid height", "-It_is_so", 0, 5, 8, 8, "-It is so"},
        {"inside a word", "so.she_is", 2, 14, 20, 8, "so.she is"},
        {"apostrophe after a word", "she_is_so'", 9, 14, 20, 3, "she is so'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 3));
        for (CharNode* n = line->firstChild; n != nullptr; n = n->next)
            if (!n->space) n->top = std::strchr("Ith", n->classes[0]) != nullptr ? 20 : 12, n->bottom = 0;
        DrawMarkAt(c.at, c.bottom, c.top, c.width);
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A lone "1" before a word of small letters is the pronoun where its glyph
// shows no flag: a bare stem, serifs on both sides of its top, or a mark
// parted from the stem by a clear column (an opening quote united with it).
// A "1" with its flag, one inside a number and one before a capital or an
// abbreviation stay.
TEST_F(WordCorrection, FlaglessOnesBeforeWords) {
    using Ink = std::function<bool(int x, int y)>;  // y counted from the top row
    const Ink stem = [](int x, int) { return x == 4 || x == 5; };
    const struct {
        const char* name;
        const char* text;
        Ink ink;
        const char* expected;
    } cases[] = {
        {"bare stem", "1_would", stem, "I would"},
        {"flag", "1_would", [&](int x, int y) { return stem(x, y) || (y < 4 && x == 3 - y / 2); }, "1 would"},
        {"serifs both sides", "1_don't,", [&](int x, int y) { return stem(x, y) || (y == 0 && x >= 2 && x <= 7); },
         "I don't,"},
        {"quote apart", "1_would", [&](int x, int y) { return stem(x, y) || (y < 4 && x <= 1); }, "I would"},
        {"after an opening quote", "\"1_would", stem, "\"I would"},
        {"before a capital", "1_Would", stem, "1 Would"},
        {"before an abbreviation", "1_p.m.", stem, "1 p.m."},
        {"in a number", "21_would", stem, "21 would"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        CharNode* one = text[0] == '1' ? line->firstChild : line->firstChild->next;
        const int w = line_support::Width(one), h = one->top - one->bottom + 1;
        auto bits = line_support::NewNodeBitmap(static_cast<size_t>(w) * h, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (c.ink(x, h - 1 - y)) bits[static_cast<size_t>(y) * w + x] = 0;  // row 0 is the foot
        line_support::SetNodeBitmap(one, std::move(bits));
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A "b" whose bowl lost its foot reads "h": the right edge of its bowl
// draws in toward the baseline, where a leg stands upright or turns out.
// The glyph decides between two listed words ("hand", "band"); a bowl-like
// "h" stays where the "b" makes no listed word, and so does a leg merely
// cut short (nothing right of the stem on the baseline) and any glyph of a
// line measured noisy.
TEST_F(WordCorrection, BowlsReadAsH) {
    using Ink = std::function<bool(int x, int y)>;  // y counted from the foot
    const auto stem = [](int x, int) { return x == 1 || x == 2; };
    const auto arch = [](int x, int y) { return y >= 10 && y <= 12 && x >= 3 && x <= 8; };
    const Ink leg = [=](int x, int y) { return stem(x, y) || arch(x, y) || (y <= 11 && (x == 7 || x == 8)); };
    const Ink bowl = [=](int x, int y) {
        const int right = y >= 3 ? 8 : 5 + y;  // drawn in over the lowest three rows
        return stem(x, y) || arch(x, y) || (y <= 11 && (x == right || x == right - 1));
    };
    const Ink turnedOut = [=](int x, int y) { return leg(x, y) || (y <= 1 && x == 9); };
    const Ink cutShort = [=](int x, int y) { return bowl(x, y) && (y > 0 || x <= 2); };
    const struct {
        const char* name;
        const char* text;
        Ink ink;
        const char* expected;
        bool noisy = false;
    } cases[] = {
        {"bowl", "the_hand_was", bowl, "the band was"},
        {"leg", "the_hand_was", leg, "the hand was"},
        {"leg turned out", "the_hand_was", turnedOut, "the hand was"},
        {"leg cut short", "the_hand_was", cutShort, "the hand was"},
        {"no listed word", "the_half_was", bowl, "the half was"},
        {"noisy line", "the_hand_was", bowl, "the hand was", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        size_t i = 0;
        for (CharNode* g = line->firstChild; g != nullptr; g = g->next, ++i) {
            if (std::strchr("acemnorsuvwxz", text[i]) != nullptr) g->top = 12;  // the small letters
            if (text[i] != 'h') continue;
            const int w = line_support::Width(g), h = g->top - g->bottom + 1;
            auto bits = line_support::NewNodeBitmap(static_cast<size_t>(w) * h, 255);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (c.ink(x, y)) bits[static_cast<size_t>(y) * w + x] = 0;  // row 0 is the foot
            line_support::SetNodeBitmap(g, std::move(bits));
        }
        LineContext context = Context();
        context.conditions.noisy = c.noisy;
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// An "r" whose stem with its serifs read as a letter of its own, its arm as
// a mark beside it: the stem stops at the small letters' top, where a "t"
// or a dotted "i" would rise above them, so the pair is an "r" even in a
// listed word ("Mt-.") where the line's other "t" rises above them; every
// such arm of a word is taken ("quarter.", not "quartet-."). A mark on the
// baseline beside a stem stays.
TEST_F(WordCorrection, StemsWithSerifsAndTheirArms) {
    const struct {
        const char* text;
        std::vector<std::pair<size_t, int>> tops;     // glyph, its top (others 12)
        std::vector<std::pair<size_t, int>> bottoms;  // glyph, its foot (others 0)
        const char* expected;
    } cases[] = {
        {"moot_Mt-.", {{3, 16}, {5, 20}}, {{7, 10}}, "moot Mr."},
        {"moot_Mt-.", {{3, 16}, {5, 20}, {6, 16}}, {{7, 10}}, "moot Mt-."},  // a "t" rising above: a hyphen after it
        {"moot_Mi..", {{3, 16}, {5, 20}}, {{7, 10}}, "moot Mr."},
        {"moot_quat-tet-.", {{3, 16}, {10, 16}}, {{9, 10}, {13, 10}}, "moot quarter."},
        {"moot_ol.", {{3, 16}}, {{7, 10}}, "moot or"},
        {"moot_ol.", {{3, 16}}, {}, "moot ol."},  // a full stop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        std::vector<CharNode*> glyphs;
        for (CharNode* n = line->firstChild; n; n = n->next) {
            n->top = 12;
            glyphs.push_back(n);
        }
        for (const auto& [at, top] : c.tops) glyphs[at]->top = static_cast<int16_t>(top);
        for (const auto& [at, bottom] : c.bottoms) glyphs[at]->bottom = static_cast<int16_t>(bottom);
        // Marks are small.
        for (CharNode* n : glyphs)
            if (std::strchr(".-", static_cast<char>(n->classes[0])) != nullptr) n->top = n->bottom + 2;
        LineContext context = ContextWithSmallLettersTo(12);
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A word's first letter read as a capital drawn as its small letter ("O")
// is the small letter when it stands no more than a row above the line's
// small letters and the line's tall letters rise well above them; a
// capital as tall as they are, and a line without tall letters, stay.
TEST_F(WordCorrection, CapitalsAsShortAsSmallLetters) {
    const struct {
        const char* text;
        int top;  // of the "O"
        const char* expected;
    } cases[] = {
        {"moon_On_Oak", 12, "moon on Oak"},
        {"moon_On_Oak", 13, "moon on Oak"},
        {"moon_On_Oak", 16, "moon On Oak"},
        {"moon_On", 12, "moon On"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.top));
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        for (CharNode* n = line->firstChild; n; n = n->next)
            n->top = std::isupper(n->classes[0]) || n->classes[0] == 'k' ? 20 : 12;
        line->firstChild->next->next->next->next->next->top = static_cast<int16_t>(c.top);
        LineContext context = ContextWithSmallLettersTo(12);
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A letter drawn alike in both cases takes the case its height shows
// against the line's letters of sure case, whatever the passes before made
// of it; a height between the two is settled by the sentence for a word's
// first letter, and a letter among figures is left alone. Small letters
// stand 13 rows, capitals and ascenders 21; `top` is the marked glyph's.
TEST_F(WordCorrection, SizeOnlyLettersTakeTheirCase) {
    const struct {
        const char* text;
        size_t at;  // the glyph whose top is `top`
        int top;
        const char* expected;
        const char* reason;
    } cases[] = {
        {"our_office", 0, 20, "Our office", "a sentence's capital read small by the word list"},
        {"Page_17_Of_204", 8, 12, "Page 17 of 204", "a small letter read as its capital inside a line"},
        {"RENT_OF_ROOMS", 5, 20, "RENT OF ROOMS", "capitals measured against capitals"},
        {"RENT._so_near", 6, 16, "RENT. So near", "a near tie opening a sentence"},
        {"RENT_So_near", 5, 16, "RENT so near", "a near tie inside a sentence"},
        {"RENT_sO_near", 6, 16, "RENT sO near", "a near tie inside a word is left"},
        {"hand_10o", 7, 20, "hand 10o", "a round among figures"},
        {"Dear_Sir_or", 5, 20, "Dear Sir or", "a capital as tall as the ascenders"},
        {"the_oxen", 4, 20, "the Oxen", "no capital measured: a fifth above the small letters"},
        {"held_near_WOn", 11, 12, "held near Won", "a small letter after a capital"},
        {"near_Wash", 7, 20, "near Wash", "a small letter after a small letter is not raised"},
        {"mean_On_one", 5, 12, "mean On one", "no ascender or capital: the line shows no heights"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        size_t i = 0;
        for (CharNode* n = line->firstChild; n; n = n->next, ++i) {
            const char code = static_cast<char>(n->classes[0]);
            n->top = std::isupper(static_cast<unsigned char>(code)) || std::isdigit(static_cast<unsigned char>(code)) ||
                             std::strchr("bdfhklt", code) != nullptr
                         ? 20
                         : 12;
            if (i == c.at) n->top = static_cast<int16_t>(c.top);
        }
        modules::SizeOnlyLettersTakeTheirCase(line);
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A letter whose two cases are drawn otherwise takes the case its hang
// below the baseline or its height shows: small letters stand on row 0 up
// to 12, capitals and ascenders up to 20; the marked glyph stands from
// `bottom` to `top` with the candidates given (its first only when none).
TEST_F(WordCorrection, CaseShownByHangAndHeight) {
    const struct {
        const char* text;
        size_t at;
        int bottom, top;
        std::vector<std::pair<char, uint16_t>> candidates;
        const char* expected;
        const char* reason;
    } cases[] = {
        {"the_Played", 4, -6, 12, {{'P', 800}, {'p', 1600}}, "the played", "a hanging p read as its capital"},
        {"the_Yes", 4, -6, 12, {}, "the yes", "a hanging y with no small candidate"},
        {"the_Played", 4, -6, 20, {{'P', 800}, {'p', 1600}}, "the Played", "hanging but as tall as the capitals"},
        {"the_Played", 4, 0, 20, {{'P', 800}, {'p', 1600}}, "the Played", "a capital standing on the baseline"},
        {"say_pay", 4, 0, 20, {{'p', 800}, {'P', 1600}}, "say Pay", "a p on the baseline as tall as the capitals"},
        {"up_on", 1, 0, 20, {{'p', 800}, {'P', 1600}}, "up on", "not raised after a small letter"},
        {"the_no_one", 4, 0, 20, {{'n', 1200}, {'o', 1900}}, "the No one", "a tall n read well"},
        {"the_no_one", 4, 0, 20, {{'n', 2000}, {'o', 2100}}, "the no one", "a tall n read poorly, no N offered"},
        {"the_no_one", 4, 0, 20, {{'n', 2000}, {'N', 2100}}, "the No one", "a tall n with the N offered"},
        {"the_no_one", 4, 0, 20, {{'n', 1650}, {'o', 2400}}, "the No one", "a tall n nearly well read, all else far"},
        {"the_no_one", 4, 0, 20, {{'n', 1700}, {'o', 2000}}, "the no one", "a tall n nearly well read, an o near"},
        {"ISBn_name", 3, 0, 20, {{'n', 1200}}, "ISBN name", "a tall n after a capital"},
        {"the_am", 5, 0, 20, {{'m', 1200}}, "the am", "a tall m after a small letter stays"},
        {"the_oNe", 5, 0, 12, {{'N', 1200}, {'n', 1300}}, "the one", "a short N with the n offered"},
        {"the_oNe", 5, 0, 12, {{'N', 1200}}, "the oNe", "a short N with no n offered"},
        {"your_Journey", 5, -4, 12, {{'J', 2060}, {'j', 3100}}, "your journey", "a J no taller than the small letters"},
        {"see_Jones", 4, -4, 20, {{'J', 2060}, {'j', 3100}}, "see Jones", "a hanging J as tall as the capitals"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        size_t i = 0;
        for (CharNode* n = line->firstChild; n; n = n->next, ++i) {
            const char code = static_cast<char>(n->classes[0]);
            n->top =
                std::isupper(static_cast<unsigned char>(code)) || std::strchr("bdfhklt", code) != nullptr ? 20 : 12;
            if (std::strchr("gjpqy", code) != nullptr) n->bottom = -6;
            if (i != c.at) continue;
            n->top = static_cast<int16_t>(c.top);
            n->bottom = static_cast<int16_t>(c.bottom);
            if (!c.candidates.empty()) SetCandidates(n, c.candidates);
        }
        modules::CaseShownByHangAndHeight(line);
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A letter read nearly as well in both cases at a word's start takes the
// case its height shows where its two cases differ in height, else the case
// of its place in the sentence; a capital after a small letter whose small
// letter is offered near it is that small letter. Small letters stand on
// row 0 up to 12, capitals and ascenders up to 20; the marked glyph's top
// is `top`.
TEST_F(WordCorrection, NearTiesTakeTheCaseOfTheirPlace) {
    const struct {
        const char* text;
        size_t at;
        int top;
        std::vector<std::pair<char, uint16_t>> candidates;
        const char* expected;
        const char* reason;
    } cases[] = {
        {"the_First", 4, 20, {{'F', 2472}, {'f', 2492}}, "the first", "a near tie inside a sentence"},
        {"figure_2", 0, 20, {{'f', 2461}, {'F', 2522}}, "Figure 2", "a near tie opening the line"},
        {"Go._first", 4, 20, {{'f', 2461}, {'F', 2522}}, "Go. First", "a near tie after a full stop"},
        {"the_First", 4, 20, {{'F', 2000}, {'f', 2492}}, "the First", "the capital read clearly"},
        {"the_First", 4, 20, {{'{', 2119}, {'F', 2472}, {'f', 2492}}, "the first", "a bracket given the capital"},
        {"reMain",
         2,
         20,
         {{'M', 1000}, {'m', 1200}},
         "remain",
         "a capital after a small letter, its small letter near"},
        {"reMain", 2, 20, {{'M', 1000}, {'m', 1500}}, "reMain", "a capital after a small letter read clearly"},
        {"the_oxen", 4, 12, {{'o', 1000}, {'O', 1010}}, "the oxen", "letters drawn alike are left to their height"},
        {"meeting_May_2", 8, 20, {{'M', 1367}, {'m', 1300}}, "meeting May 2", "a tall M inside a sentence"},
        {"the_may_2", 4, 20, {{'m', 1300}, {'M', 1367}}, "the May 2", "a tall m read small inside a sentence"},
        {"Go._Mean", 4, 12, {{'M', 1000}, {'m', 1020}}, "Go. mean", "a short M opening a sentence"},
        {"let_me", 0, 20, {{'l', 1410}, {'L', 1410}}, "Let me", "an l tied with its capital opening the line"},
        {"to_Let", 3, 20, {{'L', 1410}, {'l', 1410}}, "to let", "an L tied with its small letter inside a sentence"},
        {"item_3", 0, 20, {{'i', 1692}, {'I', 1777}}, "Item 3", "an i tied with its capital opening the line"},
        {"i'll_go", 0, 20, {{'i', 1450}, {'I', 1629}}, "I'll go", "an i before an apostrophe and a letter"},
        {"the_ISBN", 4, 20, {{'I', 1000}, {'i', 1010}}, "the ISBN", "a word of capitals keeps them"},
        {"wIll", 1, 20, {{'I', 1000}, {'i', 1100}}, "wIll", "an I inside a word is left to the stroke passes"},
        {"by_friday", 3, 20, {{'f', 1000}, {'F', 1010}}, "by Friday", "a word listed only capitalised"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        for (CharNode* g = line->firstChild; g; g = g->next) {
            const char code = static_cast<char>(g->classes[0]);
            g->top =
                std::isupper(static_cast<unsigned char>(code)) || std::strchr("bdfhklt", code) != nullptr ? 20 : 12;
        }
        CharNode* n = line->firstChild;
        for (size_t i = 0; i < c.at; ++i) n = n->next;
        n->top = static_cast<int16_t>(c.top);
        SetCandidates(n, c.candidates);
        if (c.candidates.front().first == '{') n->classes[0] = 'F';
        // A word list that holds "Friday" only with its capital.
        const auto listed = [](const std::string& word) { return word != "friday"; };
        modules::NearTiesTakeTheCaseOfTheirPlace(line, listed);
        EXPECT_EQ(Text(true), c.expected);
    }
    // Where the sentence may not lower a word's first letter (German nouns,
    // names no word list tells) a near tie keeps its capital; the height
    // still lowers one.
    const struct {
        const char* text;
        int top;
        char first, second;
        const char* expected;
    } nouns[] = {
        {"die_Kinder", 20, 'K', 'k', "die Kinder"},
        {"die_Mutter", 12, 'M', 'm', "die mutter"},
    };
    for (const auto& c : nouns) {
        SCOPED_TRACE(c.text);
        Glyphs(c.text, Lefts(std::strlen(c.text), 1));
        for (CharNode* g = line->firstChild; g; g = g->next)
            g->top = std::isupper(static_cast<unsigned char>(g->classes[0])) ||
                             std::strchr("bdfhklt", static_cast<char>(g->classes[0])) != nullptr
                         ? 20
                         : 12;
        CharNode* n = line->firstChild->next->next->next->next;
        n->top = static_cast<int16_t>(c.top);
        SetCandidates(n, {{c.first, 1000}, {c.second, 1010}});
        modules::NearTiesTakeTheCaseOfTheirPlace(line, nullptr, false);
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A glyph read "t" no higher than the small letters is an "r" whose arm
// joined its serif into a bar, where every other "t" of the line rises two
// rows or more above them and above the glyph; a listed word ("to") is not
// traded for an unlisted one.
TEST_F(WordCorrection, ShortTsReadAsR) {
    const struct {
        const char* text;
        std::vector<std::pair<size_t, int>> tops;  // glyph, its top (small letters 12, "h" 20)
        const char* expected;
    } cases[] = {
        {"out_teach", {{2, 16}, {4, 12}}, "out reach"},
        {"out_teach", {{2, 16}, {4, 13}}, "out teach"},  // a row above: an old-style "t"
        {"out_teach", {{2, 13}, {4, 12}}, "out teach"},  // every "t" of the face short
        {"out_to", {{2, 16}, {4, 12}}, "out to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.tops.back().second));
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        std::vector<CharNode*> glyphs;
        for (CharNode* n = line->firstChild; n; n = n->next) {
            n->top = n->classes[0] == 'h' ? 20 : 12;
            glyphs.push_back(n);
        }
        for (const auto& [at, top] : c.tops) glyphs[at]->top = static_cast<int16_t>(top);
        LineContext context = ContextWithSmallLettersTo(12);
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A stem of an unknown word that stops at the small letters' top where the
// line has ascenders is an "r" whose arm was lost ("liblaly"), and so is one
// with a mark high beside it at the word's end ("watel..", but not a full
// stop on the baseline); a stem rising into the ascenders' upper half with
// its parted hook beside it is an "f"'s ("l`ood", not "rood"), and a line
// without ascenders tells nothing.
TEST_F(WordCorrection, StemsOfRWithoutTheirArms) {
    const struct {
        const char* text;
        int lineTop;
        std::vector<std::pair<size_t, int>> tops;  // glyph, its top
        std::vector<std::pair<size_t, int>> bottoms;
        const char* expected;
    } cases[] = {
        {"liblaly", 20, {{2, 20}, {3, 12}, {5, 12}}, {{6, -6}}, "library"},
        {"liblaly", 12, {{2, 20}, {3, 12}, {5, 12}}, {{6, -6}}, "liblaly"},
        {"liblaly", 20, {{2, 20}, {3, 20}, {5, 20}}, {{6, -6}}, "liblaly"},
        {"watel..", 20, {{0, 12}, {2, 16}, {4, 13}}, {{5, 10}}, "water."},
        {"watel..", 20, {{0, 12}, {2, 16}, {4, 13}}, {}, "watel.."},
        {"l`ood", 20, {{0, 18}, {2, 12}, {3, 12}}, {{1, 16}}, "l`ood"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.lineTop));
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        std::vector<CharNode*> glyphs;
        for (CharNode* n = line->firstChild; n; n = n->next) {
            n->top = 12;
            glyphs.push_back(n);
        }
        glyphs[0]->top = 20;
        for (const auto& [at, top] : c.tops) glyphs[at]->top = static_cast<int16_t>(top);
        for (const auto& [at, bottom] : c.bottoms) glyphs[at]->bottom = static_cast<int16_t>(bottom);
        EXPECT_EQ(FixSignsOnBaseline(12, c.lineTop), c.expected);
    }
}

// A "1" read "(" or "f" among figures: a bracket standing on the baseline or
// an "f" beside a figure or a mark of a number is a "1"; a bracket hanging
// below the baseline, one that opens a word closed later on the line, "of"
// or "if" run into a number and an "f" among letters stay.
TEST_F(WordCorrection, OnesReadAsBracketsOrF) {
    const struct {
        const char* text;
        int bracketBottom;
        const char* expected;
    } cases[] = {
        {"$(,027.(6.", 0, "$1,027.16."},
        {"7:(5", 0, "7:15"},
        {"(4", 0, "14"},
        {"(4", -4, "(4"},
        {"(2(2", -4, "(2(2"},
        {"f998", 0, "1998"},
        {"9ff.", 0, "911."},
        {"3-f", 0, "3-1"},
        {"559f-AX-207", 0, "5591-AX-207"},
        {"fO:OO", 0, "10:00"},
        {"(212_x)", 0, "(212 x)"},
        {"0f12", 0, "0f12"},
        {"1f", 0, "1f"},
        {"Of", 0, "Of"},
        {"2of", 0, "2of"},
        {"4fx", 0, "4fx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.bracketBottom));
        const std::string text = c.text;
        Glyphs(text, Lefts(text.size(), 1));
        for (CharNode* n = line->firstChild; n; n = n->next)
            if (n->classes[0] == '(') n->bottom = static_cast<int16_t>(c.bracketBottom);
        EXPECT_EQ(FixSignsOnBaseline(12, 20), c.expected);
    }
}

// A lone "f" before a figure with a space narrower than half the line's
// others between them is a "1" of the number ("June f 4."); a space as wide
// as a word's, or an "f" ending a word, stays.
TEST_F(WordCorrection, SpacesAfterOnesReadF) {
    const struct {
        const char* text;
        int narrow;  // the width of the space after the "f"; the others 12
        const char* expected;
    } cases[] = {
        {"by_June_f_4.", 4, "by June 14."},
        {"by_June_f_4.", 8, "by June f 4."},
        {"by_June_of_4.", 4, "by June of 4."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.narrow));
        const std::string text = c.text;
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* last = nullptr;
        int16_t x = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const bool space = text[i] == '_';
            const int width = !space ? 10 : text[i - 1] == 'f' ? c.narrow : 12;
            last =
                LayoutTree::InsertChar(&tree, line, last, nullptr, {x, 20, static_cast<int16_t>(x + width - 1), 0}, 0);
            last->space = space;
            last->candidateCount = 1;
            last->classes[0] = space ? 0 : static_cast<uint8_t>(text[i]);
            last->distances[0] = 1000;
            x = static_cast<int16_t>(x + width + (space ? 0 : 1));
        }
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// A gap inside a number that the marks' rules or a figure's side bearing
// made a space ("6: 40", "$1, 027.16", "27.1 6") is closed when it is under
// half the line's other spaces; a space typed after the mark is as wide as
// they are, and a comma before a year or between the items of a list stays.
TEST_F(WordCorrection, SpacesInsideNumbers) {
    const struct {
        const char* text;  // "_" a space 12 columns wide, "~" one 3 wide
        const char* expected;
    } cases[] = {
        {"lands_at_6:~40_in_the_morning.", "lands at 6:40 in the morning."},
        {"lands_at_6:_40_in_the_morning.", "lands at 6: 40 in the morning."},
        {"balance_is_$1,~027.16_in_all", "balance is $1,027.16 in all"},
        {"balance_is_$f,~027.16_in_all", "balance is $1,027.16 in all"},
        {"balance_is_$t,~027.16_in_all", "balance is $1,027.16 in all"},
        {"balance_is_27.1~6_in_all", "balance is 27.16 in all"},
        {"updated_on_March_3,~2021", "updated on March 3, 2021"},
        {"the_items_1,~2,~3_and_4", "the items 1, 2, 3 and 4"},
        {"section_3:~400_and_more", "section 3: 400 and more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* last = nullptr;
        int16_t x = 0;
        for (char ch : text) {
            const bool space = ch == '_' || ch == '~';
            const int width = !space ? 10 : ch == '~' ? 3 : 12;
            last =
                LayoutTree::InsertChar(&tree, line, last, nullptr, {x, 20, static_cast<int16_t>(x + width - 1), 0}, 0);
            last->space = space;
            last->candidateCount = 1;
            last->classes[0] = space ? 0 : static_cast<uint8_t>(ch);
            last->distances[0] = 1000;
            x = static_cast<int16_t>(x + width + (space ? 0 : 1));
        }
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.expected);
    }
}

// An apostrophe the threshold took is given back before a contraction's
// ending where that alone makes a listed word and its letters stand apart;
// a listed word ("well" beside "we'll"), unlisted ones and letters that
// stand close stay.
TEST_F(WordCorrection, ApostrophesOfContractions) {
    const std::vector<std::tuple<std::string, size_t, int, std::string>> cases = {
        {"dont", 3, 3, "don't"}, {"hasnt_it", 4, 3, "hasn't it"}, {"dont", 3, 2, "dont"},
        {"well", 2, 3, "well"},  {"xont", 3, 3, "xont"},
    };
    for (const auto& [input, at, wide, expected] : cases) {
        SCOPED_TRACE(input + " " + std::to_string(wide));
        Glyphs(input, Lefts(input.size(), 1, at, wide));
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), expected);
    }
}

// Where a blurred "e" reads "c" in a word that is listed either way ("arc",
// "are"), it reads as the line's glyphs drawn alike: an "e" when it is drawn
// as two or more of the line's "e" are and unlike its other "c". So does a
// small hinted "e" in a word the list knows with neither letter.
TEST_F(WordCorrection, ListedWordsWithCOrEReadAsTheLinesGlyphs) {
    const std::map<char, std::vector<std::string>> drawn = {
        {'e', {".#####.", "#.....#", "#######", "#......", "#......", "#.....#", ".#####."}},
        {'c', {".#####.", "#.....#", "#......", "#......", "#......", "#.....#", ".#####."}},
        {'x', {"#######", "#######", "#######", "#######", "#######", "#######", "#######"}},
    };
    struct Case {
        const char* name;
        std::string text, shapes;  // the glyphs' readings and how each is drawn
        std::string read;
    };
    const std::vector<Case> cases = {
        {"drawn as the line's e", "arc_the_he", "xxe_xxe_xe", "are the he"},
        {"drawn as the line's other c", "arc_he_the_cat", "xxc_xe_xxe_cxx", "arc he the cat"},
        {"nearer another c than the e", "arc_he_the_cat", "xxe_xe_xxe_exx", "arc he the cat"},
        {"one e to compare with", "arc_he", "xxe_xe", "arc he"},
        {"the word with an e not listed", "cat_the_he", "exx_xxe_xe", "cat the he"},
        // A word listed with neither letter goes by one "e" drawn alike,
        // unless a "c" the list confirms is drawn so too.
        {"unlisted, drawn as the lone e", "bctwccn_he", "xexxeex_xe", "between he"},
        {"unlisted, drawn as a confirmed c too", "bctwccn_he_cat", "xexxeex_xe_exx", "bctwccn he cat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Glyphs(c.text, Lefts(c.text.size(), 3));
        size_t i = 0;
        for (CharNode* n = line->firstChild; n; n = n->next, ++i) {
            if (n->space) continue;
            const std::vector<std::string>& rows = drawn.at(c.shapes[i]);
            n->right = static_cast<int16_t>(n->left + 6);
            n->top = 6;
            auto bits = line_support::NewNodeBitmap(49, 255);
            for (size_t y = 0; y < rows.size(); ++y)
                for (size_t x = 0; x < 7; ++x)
                    if (rows[y][x] == '#') bits[(6 - y) * 7 + x] = 0;
            line_support::SetNodeBitmap(n, std::move(bits));
        }
        LineContext context = Context();
        EXPECT_TRUE(english::EnglishModule::FixBracketsDigitsQuotes(context));
        EXPECT_EQ(Text(true), c.read);
    }
}

// Reads the glyphs of a word cut into 10-pixel segments at 0, 10, 20 ...:
// one segment is the letter of "rnodern" at its place, the two segments of
// "rn" an "m" a little worse than "r" and "n" apart, every other span a poor
// "x".
int16_t ReadRnodern(LineContext&, CharNode* glyph, int, int) {
    const int start = glyph->left / 10, span = (glyph->right - glyph->left) / 10 + 1;
    auto set = [&](std::vector<std::pair<char, uint16_t>> candidates) {
        glyph->candidateCount = static_cast<uint16_t>(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) {
            glyph->classes[i] =
                ClassWithCode(english::EnglishModule::Description(), static_cast<uint8_t>(candidates[i].first));
            glyph->distances[i] = candidates[i].second;
        }
    };
    if (span == 1)
        set({{"rnodern"[start], 1000}, {'x', 2000}});
    else if (span == 2 && start == 0)
        set({{'m', 1100}, {'x', 3000}});
    else
        set({{'x', 3000}});
    return 1;
}

TEST_F(WordCorrection, LatticeReadsACutWordAgain) {
    ScopedInjection recognizer(english::SetLatticeRecognizer, &ReadRnodern);
    auto makeWord = [&] {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* word = LayoutTree::InsertChar(&tree, line, nullptr, nullptr, {0, 19, 69, 0}, 0);
        line_support::SetNodeBitmap(word, line_support::NewNodeBitmap(70 * 20, 0));
        return word;
    };
    const int16_t edges[] = {10, 20, 30, 40, 50, 60, 70};
    LineContext context = Context();

    CharNode* word = makeWord();
    ASSERT_EQ(english::EnglishModule::SearchWordLattice(context, word, 6, edges, 10, 20, 1), 1);
    EXPECT_EQ(Text(), "modern");
    EXPECT_EQ(line->firstChild->left, 0);
    EXPECT_EQ(line->firstChild->right, 19);
    EXPECT_EQ(line->firstChild->distances[0], 1100);
    EXPECT_EQ(line->firstChild->pixelCount, 20 * 20);
    EXPECT_EQ(word->left, 60);  // the node keeps the last glyph
    EXPECT_EQ(word->right, 69);

    // Outside the search's contract: nothing changes.
    word = makeWord();
    const int16_t backwards[] = {10, 5, 70};
    EXPECT_EQ(english::EnglishModule::SearchWordLattice(context, word, 2, backwards, 10, 20, 1), 0);
    const int16_t beyond[] = {10, 80};
    EXPECT_EQ(english::EnglishModule::SearchWordLattice(context, word, 1, beyond, 10, 20, 1), 0);
    EXPECT_EQ(line->firstChild, word);
    EXPECT_EQ(word->next, nullptr);

    // Without the word list the cheapest covering is read as it is.
    EnglishModule::Close();
    word = makeWord();
    ASSERT_EQ(english::EnglishModule::SearchWordLattice(context, word, 6, edges, 10, 20, 1), 1);
    EXPECT_EQ(Text(), "rnodern");
}

bool IsCapital(const CharNode* n) {
    return n->classes[0] >= 'A' && n->classes[0] <= 'Z';
}

// Drawings of signs in faces the classifier never learnt, top row first.
// A percent sign drawn as small as the small letters with dots for rings,
// every piece apart (24 px mononoki), and its upper dot and slash alone.
const std::vector<std::string> kPercentOfDots = {
    "###.......", "###....##.", "###...##..", ".......#..", "......##..", ".....##...",
    "....##....", "...##.....", "..##......", ".##....###", "##.....###", ".......###",
};
const std::vector<std::string> kDotAndSlash = {
    "###.......", "###....##.", "###...##..", ".......#..", "......##..",
    ".....##...", "....##....", "...##.....", "..##......", ".##.......",
};
// A "7" with its arm joined to the stem.
const std::vector<std::string> kSeven = {
    "##########", "##########", "......##..", ".....##...", ".....##...",
    "....##....", "....##....", "...##.....", "...##.....", "..##......",
};
// Brackets 20 rows tall: a stem whose arms leave it at a corner the
// threshold rounded off by a pixel, and one whose ends bend in over their
// last rows as a squarely drawn parenthesis does (24 px Jura).
std::vector<std::string> BracketRows(bool round) {
    std::vector<std::string> rows(20, "###...");
    if (round) {
        rows[0] = rows[19] = "...###";
        rows[1] = rows[18] = ".####.";
    } else {
        rows[0] = rows[19] = ".#####";
        rows[1] = rows[18] = "######";
    }
    return rows;
}
std::vector<std::string> Mirrored(std::vector<std::string> rows) {
    for (auto& row : rows) std::reverse(row.begin(), row.end());
    return rows;
}

// An apostrophe read as a stem letter: a stroke between two letters of its
// word whose foot stands above the middle of the small letters and whose
// top rises over them is the apostrophe ("donlt", "Itls"). A stem on the
// baseline, a stroke that ends the word, a raised mark no higher than the
// small letters (an "r"'s arm) and one as wide as it is tall stay.
TEST_F(WordCorrection, RaisedStrokesBetweenLettersAreApostrophes) {
    const MarkCase cases[] = {
        {"raised stroke in a contraction", "donlt", 3, 8, 20, 3, "don't"},
        {"raised stroke read as a capital", "ItIs", 2, 9, 19, 2, "It's"},
        {"raised stroke read as a one", "O1Neill", 1, 10, 20, 3, "O'Neill"},
        {"stem on the baseline", "donlt", 3, 0, 20, 3, "donlt"},
        {"stem with its foot in the lower half", "donlt", 3, 5, 20, 3, "donlt"},
        {"stroke at the end of a word", "donl", 3, 8, 20, 3, "donl"},
        {"raised mark no higher than the small letters", "donlt", 3, 8, 12, 3, "donlt"},
        {"raised mark as wide as it is tall", "donlt", 3, 8, 16, 9, "donlt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Glyphs(c.text, Lefts(std::strlen(c.text), 3));
        for (CharNode* n = line->firstChild; n != nullptr; n = n->next) n->top = IsCapital(n) ? 20 : 12, n->bottom = 0;
        DrawMarkAt(c.at, c.bottom, c.top, c.width, 3);
        EXPECT_EQ(FixSignsOnBaseline(12, 20), c.expected);
    }
}

// A percent sign whose rings stand apart from its slash: after a figure, a
// glyph holding a dot at the upper left and one at the lower right beside
// its slash is "%" whatever it reads ("71z"); one holding the upper dot
// only, with a small piece beside it below its middle, is one "%" with the
// piece ("1007."), as is a glyph read "%" with a ring read "0" there
// ("100%0"). A "7" of one piece before a full stop, a glyph read "%"
// before one, the pieces after a letter, and the dot and slash with the
// piece beside its top stay.
TEST_F(WordCorrection, PercentSignsWithRingsApartFromTheSlash) {
    enum class Ink { kPercent, kDotAndSlash, kSeven };
    const struct {
        const char* name;
        const char* text;
        Ink ink;
        int pieceBottom, pieceTop;  // the glyph after the drawn one
        const char* expected;
    } cases[] = {
        {"three pieces read as a letter", "71z_to", Ink::kPercent, 0, 0, "71% to"},
        {"three pieces read as a figure", "718", Ink::kPercent, 0, 0, "71%"},
        {"upper dot and slash beside the lower dot", "1007.", Ink::kDotAndSlash, 0, 2, "100%"},
        {"upper dot and slash beside a low ring", "4.27o", Ink::kDotAndSlash, 0, 3, "4.2%"},
        {"a seven before a full stop", "1997.", Ink::kSeven, 0, 2, "1997."},
        {"a percent sign read before a full stop", "2.5%.", Ink::kDotAndSlash, 0, 2, "2.5%."},
        {"a percent sign read before its lower ring", "2.5%0", Ink::kDotAndSlash, 0, 4, "2.5%"},
        {"pieces after a letter", "ab7.", Ink::kDotAndSlash, 0, 2, "ab7."},
        {"piece beside the top", "1007'", Ink::kDotAndSlash, 8, 10, "1007'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t length = std::strlen(c.text);
        Glyphs(c.text, Lefts(length, 1));
        CharNode* glyph = line->firstChild;
        for (CharNode* n = glyph; n != nullptr; n = n->next) n->top = 11, n->bottom = 0;
        const bool pieceAfter = c.ink != Ink::kPercent;
        const size_t at = pieceAfter ? length - 2 : length - (c.text[length - 3] == '_' ? 4 : 1);
        for (size_t i = 0; i < at; ++i) glyph = glyph->next;
        // Every drawing reaches row 11, the small letters' top.
        glyph->bottom = c.ink == Ink::kPercent ? 0 : 2;
        Draw(glyph, c.ink == Ink::kPercent ? kPercentOfDots : c.ink == Ink::kDotAndSlash ? kDotAndSlash : kSeven);
        if (pieceAfter) {
            CharNode* piece = glyph->next;
            piece->left = static_cast<int16_t>(glyph->right + 1);
            piece->right = static_cast<int16_t>(piece->left + 2);
            piece->bottom = static_cast<int16_t>(c.pieceBottom);
            piece->top = static_cast<int16_t>(c.pieceTop);
        }
        EXPECT_EQ(FixSignsOnBaseline(11), c.expected);
    }
}

// Brackets round or square by their ends: a "[" and "]" whose ends bend in
// over their last rows are parentheses, ones whose arms leave the stem at
// a corner stay. A pair of two kinds takes the kind its ends show, the
// round one where they show none ("(212]"); brackets without a bitmap
// that pair stay as read.
TEST_F(WordCorrection, BracketsRoundOrSquareByTheirEnds) {
    enum class Ends { kNone, kSquare, kRound };
    const struct {
        const char* name;
        const char* text;
        Ends open, close;
        const char* expected;
    } cases[] = {
        {"squarely drawn parentheses", "[212]", Ends::kRound, Ends::kRound, "(212)"},
        {"square brackets", "[212]", Ends::kSquare, Ends::kSquare, "[212]"},
        {"a pair of two kinds, unknown ends", "(212]", Ends::kNone, Ends::kNone, "(212)"},
        {"a pair of two kinds, square ends", "(212]", Ends::kSquare, Ends::kSquare, "[212]"},
        {"a square bracket closing a round one", "(212]", Ends::kRound, Ends::kSquare, "(212]"},
        {"brackets of one kind without bitmaps", "[212]", Ends::kNone, Ends::kNone, "[212]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Glyphs(c.text, Lefts(std::strlen(c.text), 1));
        CharNode* open = line->firstChild;
        CharNode* close = open;
        while (close->next != nullptr) close = close->next;
        for (CharNode* n = open; n != nullptr; n = n->next) n->top = 20, n->bottom = 0;
        for (const auto& [glyph, ends, opening] : {std::tuple{open, c.open, true}, std::tuple{close, c.close, false}}) {
            if (ends == Ends::kNone) continue;
            const std::vector<std::string> rows = BracketRows(ends == Ends::kRound);
            glyph->bottom = -2;
            Draw(glyph, opening ? rows : Mirrored(rows));
        }
        EXPECT_EQ(FixSignsOnBaseline(12), c.expected);
    }
}

// A colon or semicolon whose dots stand apart reads as two marks: two marks
// whose columns overlap, one above the other within the small letters, are
// ";" over a comma and ":" over a stop. A closing quote after a comma rises
// above the small letters and stays; two stops side by side stay.
TEST_F(WordCorrection, StackedMarksAreColonsAndSemicolons) {
    const struct {
        const char* name;
        const char* marks;
        int upperBottom, upperTop, lowerBottom, lowerTop;
        bool overlap;
        const char* expected;
    } cases[] = {
        {"dot over a comma", ",.", 8, 11, -3, 2, true, "minutes;"},
        {"dot read as a quote over a comma", ",\"", 8, 11, -3, 2, true, "minutes;"},
        {"dot over a stop", "..", 8, 11, 0, 2, true, "Four:"},
        {"quote after a comma", ",\"", 14, 20, -3, 2, true, "minutes,\""},
        {"stops side by side", "..", 8, 11, 0, 2, false, "Four.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string word = c.marks[1] == '.' && c.marks[0] == '.' ? "Four" : "minutes";
        const std::string text = word + c.marks;
        Glyphs(text, Lefts(text.size(), 1));
        CharNode* lower = line->firstChild;
        for (size_t i = 0; i < word.size(); ++i)
            lower->top = IsCapital(lower) ? 20 : 11, lower->bottom = 0, lower = lower->next;
        CharNode* upper = lower->next;
        lower->bottom = static_cast<int16_t>(c.lowerBottom), lower->top = static_cast<int16_t>(c.lowerTop);
        upper->bottom = static_cast<int16_t>(c.upperBottom), upper->top = static_cast<int16_t>(c.upperTop);
        lower->right = static_cast<int16_t>(lower->left + 2);
        upper->left = static_cast<int16_t>(c.overlap ? lower->left : lower->right + 2);
        upper->right = static_cast<int16_t>(upper->left + 2);
        EXPECT_EQ(FixSignsOnBaseline(11, 20), c.expected);
    }
}

}  // namespace
}  // namespace engine::modules
