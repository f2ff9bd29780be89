/*
 * Checks how words read from glyphs are corrected against word lists, first on plain strings and
 * then on lines of glyph nodes. Tests that need lists open them first, because the module's static
 * calls work on whichever lists are open at that moment. The string tests call the word check, the
 * ending strippers and the edit search separately and compare the hypotheses left in the caller's
 * buffer. The line tests build a CodeLine, let ApplyContextRules rewrite its nodes in place, then
 * read text and boxes back. Edit positions count glyphs of the word as read, not letters of the
 * corrected word.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "english2_word_lists.h"
#include "modules/common/word_correction.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {
namespace {

using modules::WordSubstitution;

// Packs the class mask into the upper 16 bits and the ending rule into the lower 16, the form in
// which stem hypotheses carry both in their cost field. RuleWord(5, 2) is 5 * 65536 + 2 = 327682.
constexpr int32_t RuleWord(uint16_t mask, int rule) {
    // The mask is widened to unsigned before the shift, since a uint16_t promotes to int and
    // 0xFFFF << 16 does not fit there. With mask 0xFFFF and rule 0 the result is negative, -65536.
    return static_cast<int32_t>(static_cast<uint32_t>(mask) << 16 | static_cast<uint32_t>(rule));
}

// Gives (position, kind) pairs in stored order, so comparing them also checks the order. In the
// cases below kind 11 is one glyph changed to another letter, 12 two glyphs joined into one
// letter, and 21 one glyph replaced by two letters.
std::vector<std::pair<int, int>> EditsOf(const WordHypothesis& h) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < h.substitutionCount; ++i)
        out.emplace_back(h.substitutions[i].position, h.substitutions[i].kind);
    return out;
}

// A line of glyph nodes holding codes: each glyph 8 columns wide and 2 apart;
// ' ' gives a space glyph.
struct CodeLine {
    // Owns the nodes; the line pointer and whatever At returns point into it and are good only
    // while the CodeLine lives.
    LayoutTree tree{};
    CharNode* line = nullptr;

    explicit CodeLine(const std::string& text) {
        LayoutTree::Create(&tree, 100, 50);
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        CharNode* last = nullptr;
        for (size_t i = 0; i < text.size(); ++i) {
            // Edges are inclusive: glyph 2 spans columns 20 to 27 and leaves 28 and 29 empty
            // before glyph 3. Rows count upwards, so a box's top is the larger number.
            const auto left = static_cast<int16_t>(10 * i);
            // Tops and bottoms differ from glyph to glyph.
            const BoxRect box{left, static_cast<int16_t>(11 + i % 3), static_cast<int16_t>(left + 7),
                              static_cast<int16_t>(i % 2)};
            // Passing the previous node keeps the glyphs in text order; the first one goes in with
            // a null predecessor.
            CharNode* c = LayoutTree::InsertChar(&tree, line, last, nullptr, box, 0);
            c->candidateCount = 1;
            // The class is the character code itself, so the expected letters can be compared with
            // it directly.
            c->classes[0] = static_cast<uint8_t>(text[i]);
            c->distances[0] = 1000;
            c->space = text[i] == ' ';
            last = c;
        }
    }
    ~CodeLine() { LayoutTree::Destroy(&tree); }

    std::string Text() const {
        std::string out;
        // The space flag decides what is printed, not the class, so a node wrongly flagged after
        // an edit would show up in the text.
        for (const CharNode* c = line->firstChild; c; c = c->next)
            out += c->space ? ' ' : static_cast<char>(c->classes[0]);
        return out;
    }
    // Walks from the first glyph on each call, so an index refers to the line as it is now, after
    // joins and cuts. Past the end it gives null.
    CharNode* At(int index) const {
        CharNode* c = line->firstChild;
        while (c && index-- > 0) c = c->next;
        return c;
    }
};

class English2Context : public English2WordLists {
protected:
    // The classed list of the cases below; "wish" takes -s, -es and -ed.
    void OpenEnglish() {
        // The first list is plain, the second gives each word a mask of the endings it takes: 1
        // for -s and -es, 2 for -er and -est, 4 for -s, -es, -ed and -ing. Words marked 8 are
        // listed without taking any of these. One bit in common with a rule's mask is enough:
        // "city" has 1 and matches the mask 5 of the plural rules.
        Open({"make"},
             {{"make", 1 | 4},  {"wish", 1 | 4},    {"class", 1}, {"hand", 1}, {"band", 1},  {"ride", 4}, {"house", 1},
              {"houseboat", 1}, {"housing", 8},     {"Paris", 8}, {"walk", 4}, {"stuff", 4}, {"run", 4},  {"tall", 2},
              {"city", 1},      {"clarify", 1 | 4}, {"happy", 2}, {"try", 4},  {"large", 2}, {"bake", 4}});
    }
};

// ---- Checking a word ------------------------------------------------------------

TEST_F(English2Context, CorrectionsOfAWord) {
    OpenEnglish();
    struct Case {
        const char* word;
        int result;
        std::vector<std::string> texts;  // the hypotheses, cheapest first
        int32_t cost;                    // of the first
        std::vector<std::pair<int, int>> edits;
    };
    // Results seen here: 0 for a word known as it stands, 1 for a correction at no cost, 2 for one
    // with a cost, -1 for none. Each one-for-one substitution adds 3, so "hnusebnat" costs 6,
    // while the join in "rnake" is free. In "rnakc" the second edit is at 4, the place of "c" as
    // read, though the "e" of "make" is at 3.
    const Case cases[] = {
        {"rnake", 1, {"make"}, 0, {{0, 12}}},
        {"wishcs", 2, {"wishes"}, 3, {{4, 11}}},
        {"clas5", 2, {"class"}, 3, {{4, 11}}},
        // Listed, or a listed stem with its ending.
        {"make", 0, {"make"}, 0, {}},
        {"wishes", 0, {"wishes"}, 0, {}},
        {"wished", 0, {"wished"}, 0, {}},
        {"Paris", 0, {"Paris"}, 0, {}},
        // A capitalised word is known only in its capitals.
        {"paris", -1, {}, 0, {}},
        // One glyph read for two letters.
        {"nde", 1, {"ride"}, 0, {{0, 21}}},
        // A stem corrected, its ending put back.
        {"rnakes", 1, {"makes"}, 0, {{0, 12}}},
        {"rnaking", 1, {"making"}, 0, {{0, 12}}},
        // A substitution with a join.
        {"rnakc", 2, {"make"}, 3, {{0, 12}, {4, 11}}},
        // Two substitutions for words of 8 letters or more only.
        {"hnusebnat", 2, {"houseboat"}, 6, {{1, 11}, {6, 11}}},
        {"hnusjng", -1, {}, 0, {}},
        // Endings misread.
        {"walkmg", 2, {"walking"}, 3, {{4, 21}}},
        {"stufhng", 2, {"stuffing"}, 3, {{4, 21}}},
        {"zzz", -1, {}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<WordHypothesis> list(modules::kMaxWordHypotheses);
        int32_t count = 0;
        EXPECT_EQ(SecondEnglishModule::CheckWordWithEdits(c.word, list.data(), &count), c.result) << c.word;
        // Stops the test on a wrong count, so the loop below reads neither entries that were not
        // filled nor texts beyond the expected ones.
        ASSERT_EQ(count, static_cast<int32_t>(c.texts.size())) << c.word;
        for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_STREQ(list[i].text, c.texts[i].c_str()) << c.word;
        // Without hypotheses there is no first entry whose cost or edits could be compared.
        if (count == 0) continue;
        EXPECT_EQ(list[0].cost, c.cost) << c.word;
        EXPECT_EQ(EditsOf(list[0]), c.edits) << c.word;
    }
}

TEST_F(English2Context, LongWordsAndMissingLists) {
    OpenEnglish();
    std::vector<WordHypothesis> list(modules::kMaxWordHypotheses);
    // Starts at a nonzero value to show that a refused word still resets the count.
    int32_t count = 5;
    // 5 + 25 = 30 letters, which the word check already refuses; EditSearch called directly has
    // its limit one letter higher.
    const std::string thirty = "rnake" + std::string(25, 'e');
    EXPECT_EQ(SecondEnglishModule::CheckWordWithEdits(thirty.c_str(), list.data(), &count), -1);
    EXPECT_EQ(count, 0);
    SecondEnglishModule::Close();
    // Close was called directly, not through the fixture, so the fixture's own count of open lists
    // is lowered by hand before Open is called again.
    --opened;
    // "make" is in the plain list but the classed list is empty, so the failure below shows that
    // corrections come from the classed list alone.
    Open({"make"}, {});
    EXPECT_EQ(SecondEnglishModule::CheckWordWithEdits("rnake", list.data(), &count), -1);
    EXPECT_EQ(count, 0);
}

// ---- Endings ------------------------------------------------------------------------

TEST(English2Endings, InflectedForms) {
    struct Case {
        const char* stem;
        int rule;
        const char* form;
    };
    // The rules run in threes for -s, -ed, -er, -est and -ing: the first adds the shortest ending,
    // and the others handle a full ending, a final "y", a dropped "e" or a doubled letter. The
    // spelling is mechanical: rule 1 turns "wish" into "wishs", since choosing a fitting rule is
    // the caller's task. Rule 0 leaves the stem alone.
    const Case cases[] = {
        {"wish", 1, "wishs"},    {"wish", 2, "wishes"},    {"city", 3, "cities"},   {"bake", 4, "baked"},
        {"wish", 5, "wished"},   {"try", 6, "tried"},      {"large", 7, "larger"},  {"tall", 8, "taller"},
        {"happy", 9, "happier"}, {"large", 10, "largest"}, {"tall", 11, "tallest"}, {"happy", 12, "happiest"},
        {"walk", 13, "walking"}, {"make", 14, "making"},   {"run", 15, "running"},  {"walk", 0, "walk"},
    };
    for (const Case& c : cases) {
        // The form is built in place, so the buffer needs room for the stem plus its longest
        // ending.
        char text[48];
        std::strcpy(text, c.stem);
        SecondEnglishModule::BuildInflectedForm(text, c.rule);
        EXPECT_STREQ(text, c.form) << c.stem << " " << c.rule;
    }
}

TEST_F(English2Context, StemsFoundByTheirMasks) {
    OpenEnglish();
    struct Case {
        const char* word;
        bool found;
        std::vector<std::pair<std::string, int32_t>> recorded;  // stems not found, in order
    };
    // Rules of a group are tried in ascending order until a stem is listed with a matching mask,
    // and the failures before it are recorded. "cities" gives "citie" by rule 1 and "citi" by rule
    // 2, then rule 3 finds "city" and ends the search.
    const Case cases[] = {
        {"wishes", true, {{"wishe", RuleWord(5, 1)}}},
        {"makes", true, {}},
        {"cities", true, {{"citie", RuleWord(5, 1)}, {"citi", RuleWord(5, 2)}}},
        {"baked", true, {}},
        {"tried", true, {{"trie", RuleWord(4, 4)}, {"tri", RuleWord(4, 5)}}},
        {"larger", true, {}},
        {"taller", true, {{"talle", RuleWord(2, 7)}}},
        {"happier", true, {{"happie", RuleWord(2, 7)}, {"happi", RuleWord(2, 8)}}},
        {"largest", true, {}},
        {"happiest", true, {{"happie", RuleWord(2, 10)}, {"happi", RuleWord(2, 11)}}},
        {"walking", true, {}},
        {"making", true, {{"mak", RuleWord(4, 13)}}},
        {"running", true, {{"runn", RuleWord(4, 13)}, {"runne", RuleWord(4, 14)}}},
        // The mask decides: "class" takes -s only, "tall" no -s.
        {"classed", false, {{"classe", RuleWord(4, 4)}, {"class", RuleWord(4, 5)}}},
        {"talls", false, {{"tall", RuleWord(5, 1)}}},
        // Each group only after its ending.
        {"ward", false, {{"war", RuleWord(4, 4)}}},
        {"house", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<WordHypothesis> stems(modules::kMaxWordHypotheses);
        int32_t count = 0;
        EXPECT_EQ(SecondEnglishModule::StripSuffixes(c.word, stems.data(), &count), c.found) << c.word;
        ASSERT_EQ(count, static_cast<int32_t>(c.recorded.size())) << c.word;
        for (int i = 0; i < count; ++i) {
            EXPECT_STREQ(stems[i].text, c.recorded[i].first.c_str()) << c.word;
            // For a stem the cost field holds the rule word, not a price; the edit search later
            // takes this value to rebuild the full form.
            EXPECT_EQ(stems[i].cost, c.recorded[i].second) << c.word;
        }
    }
}

TEST_F(English2Context, MisreadEndings) {
    OpenEnglish();
    struct Case {
        const char* word;
        const char* corrected;  // null: none
        std::vector<std::pair<int, int>> edits;
    };
    // An edit may change the ending, the stem's last letters or both. In "clarihcs" the "h" at 5
    // becomes "fi" and the "c" at 6 becomes "e", giving "clarifies", which is "clarify" under the
    // -ies rule.
    const Case cases[] = {
        {"wishcs", "wishes", {{4, 11}}},
        {"wishcd", "wished", {{4, 11}}},
        {"citics", "cities", {{4, 11}}},
        {"clarihcs", "clarifies", {{5, 21}, {6, 11}}},
        {"clarihes", "clarifies", {{5, 21}}},
        {"clarihcd", "clarified", {{5, 21}, {6, 11}}},
        {"tallcr", "taller", {{4, 11}}},
        {"tallcst", "tallest", {{4, 11}}},
        {"happicst", "happiest", {{5, 11}}},
        {"walkiog", "walking", {{5, 11}}},
        {"walkmg", "walking", {{4, 21}}},
        {"walkiny", "walking", {{6, 11}}},
        {"walklng", "walking", {{4, 11}}},
        {"stufhny", "stuffing", {{4, 21}, {6, 11}}},
        {"stufhng", "stuffing", {{4, 21}}},
        {"makiog", "making", {{4, 11}}},
        {"runniog", "running", {{5, 11}}},
        // "run" + "f" is no doubled letter: no "runfing".
        {"runhng", nullptr, {}},
        {"wishqs", nullptr, {}},
    };
    for (const Case& c : cases) {
        std::vector<WordHypothesis> stems(modules::kMaxWordHypotheses);
        int32_t count = 0;
        WordHypothesis corrected{};
        const bool found = SecondEnglishModule::MisreadSuffixHypotheses(c.word, stems.data(), &count, &corrected);
        EXPECT_EQ(found, c.corrected != nullptr) << c.word;
        // A failed search leaves no corrected word to compare.
        if (!found) continue;
        EXPECT_STREQ(corrected.text, c.corrected) << c.word;
        EXPECT_EQ(EditsOf(corrected), c.edits) << c.word;
    }
    // Stems not listed are kept with their rule words and edits.
    std::vector<WordHypothesis> stems(modules::kMaxWordHypotheses);
    int32_t count = 0;
    WordHypothesis corrected{};
    EXPECT_FALSE(SecondEnglishModule::MisreadSuffixHypotheses("fishcs", stems.data(), &count, &corrected));
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(stems[0].text, "fish");
    EXPECT_EQ(stems[0].cost, RuleWord(5, 2));
    // Position 4 lies past the end of "fish": it is the "c" of "fishcs", because the edits refer
    // to the whole word and not to the stem.
    EXPECT_EQ(EditsOf(stems[0]), (std::vector<std::pair<int, int>>{{4, 11}}));
    // The "h" before the ending read for "fi".
    EXPECT_STREQ(stems[1].text, "fisfy");
    EXPECT_EQ(stems[1].cost, RuleWord(5, 3));
    EXPECT_EQ(EditsOf(stems[1]), (std::vector<std::pair<int, int>>{{3, 21}, {4, 11}}));
}

TEST_F(English2Context, EditSearchOfAStem) {
    OpenEnglish();
    std::vector<WordHypothesis> list(modules::kMaxWordHypotheses);
    int32_t count = 0;
    // A stem with a prior edit: the full form is rebuilt, the edits merged
    // in position order, the base cost added.
    WordHypothesis prior{};
    std::strcpy(prior.text, "wlsh");
    prior.substitutions[0] = WordSubstitution{4, 11};
    prior.substitutionCount = 1;
    // The search turns "wlsh" into "wish" with an edit at 1, and rule 2 then makes "wishes". The
    // base cost 3 plus 3 for that edit gives the 6 expected below.
    SecondEnglishModule::EditSearch("wlsh", RuleWord(5, 2), 3, &prior, list.data(), &count);
    ASSERT_GE(count, 1);
    EXPECT_STREQ(list[0].text, "wishes");
    EXPECT_EQ(list[0].cost, 6);
    EXPECT_EQ(EditsOf(list[0]), (std::vector<std::pair<int, int>>{{1, 11}, {4, 11}}));
    // The rule's mask: "wish" takes no -er.
    count = 0;
    // Mask 2 shares no bit with the 1 | 4 of "wish", so the same edit that succeeded above yields
    // nothing.
    SecondEnglishModule::EditSearch("wlsh", RuleWord(2, 8), 0, nullptr, list.data(), &count);
    EXPECT_EQ(count, 0);
    // Words of one letter, or of more than 30, are not searched.
    SecondEnglishModule::EditSearch("m", RuleWord(0xFFFF, 0), 0, nullptr, list.data(), &count);
    // 5 + 26 = 31 letters, the shortest length over the limit. The mask 0xFFFF used with it admits
    // every class, so only the length can be the reason for the empty result.
    const std::string longWord = "rnake" + std::string(26, 'e');
    SecondEnglishModule::EditSearch(longWord.c_str(), RuleWord(0xFFFF, 0), 0, nullptr, list.data(), &count);
    EXPECT_EQ(count, 0);
}

// ---- Rules over a line ---------------------------------------------------------------

TEST_F(English2Context, WordsOfALineRewritten) {
    OpenEnglish();
    struct Case {
        const char* name;
        std::string line;
        std::string expected;
    };
    // A digit counts as part of a word, which lets "clas5" be corrected, while spaces and the
    // marks . , ; ? end one. A word with no correction, such as "the", is left as read.
    const Case cases[] = {
        {"two glyphs joined", "rnake", "make"},
        {"a glyph takes a letter", "the wishcs", "the wishes"},
        {"a digit read for a letter", "clas5.", "class."},
        {"each word between separators", "rnake,rnake;clas5?", "make,make;class?"},
        {"listed words stay", "hand wishes make Paris", "hand wishes make Paris"},
        {"one-letter words stay", "h m", "h m"},
        {"a word of 30 letters stays", "rnake" + std::string(25, 'e'), "rnake" + std::string(25, 'e')},
        {"a glyph cut in two", "nde", "ride"},
    };
    for (const Case& c : cases) {
        CodeLine l(c.line);
        // Rewrites the nodes of the line in place, adding or removing glyphs where an edit joins
        // or cuts them.
        SecondEnglishModule::ApplyContextRules(l.line, &l.tree);
        EXPECT_EQ(l.Text(), c.expected) << c.name;
    }
}

TEST_F(English2Context, GlyphBoxesFollowTheEdits) {
    OpenEnglish();
    {
        // "rn" joined: the "m" covers both glyphs, top the highest, bottom
        // the lowest.
        CodeLine l("rnake");
        // Copied by value before the call, which changes the first node and takes the second out
        // of the line.
        const CharNode r = *l.At(0), n = *l.At(1);
        SecondEnglishModule::ApplyContextRules(l.line, &l.tree);
        const CharNode* m = l.At(0);
        EXPECT_EQ(m->classes[0], 'm');
        EXPECT_EQ(m->left, r.left);
        EXPECT_EQ(m->right, n.right);
        // With these boxes the tops are 11 and 12 and the bottoms 0 and 1, so the "m" reaches from
        // 12 down to 0. Both limits come from different glyphs or sides, so keeping just one box
        // would fail.
        EXPECT_EQ(m->top, std::max(r.top, n.top));
        EXPECT_EQ(m->bottom, std::min(r.bottom, n.bottom));
        EXPECT_EQ(m->next->classes[0], 'a');
    }
    {
        // "n" cut into "ri": the two boxes meet at the middle column.
        CodeLine l("nde");
        const CharNode n = *l.At(0);
        SecondEnglishModule::ApplyContextRules(l.line, &l.tree);
        const CharNode* r = l.At(0);
        const CharNode* i = l.At(1);
        // (0 + 7) / 2 rounds down to 3: the "r" covers columns 0 to 3 and the "i" 3 to 7, sharing
        // the middle column.
        const int middle = (n.left + n.right) / 2;
        EXPECT_EQ(r->classes[0], 'r');
        EXPECT_EQ(i->classes[0], 'i');
        EXPECT_EQ(r->left, n.left);
        EXPECT_EQ(r->right, middle);
        EXPECT_EQ(i->left, middle);
        EXPECT_EQ(i->right, n.right);
        EXPECT_EQ(i->top, n.top);
        EXPECT_EQ(i->bottom, n.bottom);
        EXPECT_EQ(i->next, l.At(2));
    }
}

TEST_F(English2Context, NoClassedListNoChange) {
    // The line-level counterpart of the missing-list check above: both words could be corrected
    // with the full classed list, but here they must come through untouched.
    Open({"make"}, {});
    CodeLine l("rnake clas5");
    SecondEnglishModule::ApplyContextRules(l.line, &l.tree);
    EXPECT_EQ(l.Text(), "rnake clas5");
}

}  // namespace
}  // namespace engine::english2
