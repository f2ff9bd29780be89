// The Korean line recogniser's last stages on small hand-made lines and
// syllables: punctuation by position, word spaces and their thresholds, and
// the syllable check's promotion rules, stroke run and order of work with
// scripted component checks and a made-up layout table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/layout_tree.h"
#include "modules/korean/hangul/hangul_component_checks.h"
#include "modules/korean/korean_final_passes.h"
#include "modules/korean/korean_line_state.h"
#include "modules/korean/korean_module.h"
#include "modules/korean/korean_syllable_check.h"

using namespace engine;
using namespace engine::korean;

namespace {

// A KS X 1001 code as the candidate lists hold it.
constexpr uint16_t KfsKs(uint16_t national) {
    return static_cast<uint16_t>((national >> 8) | ((national & 0xFF) << 8));
}
constexpr uint16_t kKfsSyllable = KfsKs(0xB0A1);  // 가
constexpr uint16_t kKfsRightQuote = KfsKs(0xA1AF);
constexpr uint16_t kKfsLeftQuote = KfsKs(0xA1AE);

struct KfsChar {
    BoxRect box;
    std::vector<uint16_t> codes;  // distances 1000, 1100, ...
};

// A page tree with one line of the given characters and room for spaces.
struct KfsLine {
    std::vector<LayoutNode> pool;
    LayoutTree tree{};
    LayoutNode* line = nullptr;
    explicit KfsLine(const std::vector<KfsChar>& chars, size_t spare = 16) : pool(chars.size() + 2 + spare) {
        LayoutTree::Init(pool.data(), &tree, static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(pool.size()), 0);
        const BoxRect all{0, 100, 4000, 0};
        LayoutNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, all, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, all, 0);
        LayoutNode* prev = nullptr;
        for (const KfsChar& c : chars) {
            prev = LayoutTree::InsertChar(&tree, line, prev, nullptr, c.box, 0);
            prev->cand = CandidateList{};
            prev->attr = 0x10;
            for (uint16_t code : c.codes) {
                prev->cand.codes[prev->cand.count] = code;
                prev->cand.dist[prev->cand.count] = static_cast<uint16_t>(1000 + 100 * prev->cand.count);
                ++prev->cand.count;
            }
        }
    }
    std::vector<uint16_t> Codes() const {
        std::vector<uint16_t> out;
        for (const LayoutNode* n = line->child; n != nullptr; n = n->next) out.push_back(n->cand.codes[0]);
        return out;
    }
};

// A syllable box 30 x 31 at x, a small mark 4 x 7 at x with its top at `top`.
KfsChar KfsSyllableAt(int x, uint16_t code = kKfsSyllable) {
    return {{static_cast<int16_t>(x), 30, static_cast<int16_t>(x + 29), 0}, {code}};
}
KfsChar KfsMarkAt(int x, int top, std::vector<uint16_t> codes) {
    return {{static_cast<int16_t>(x), static_cast<int16_t>(top), static_cast<int16_t>(x + 3),
             static_cast<int16_t>(top - 6)},
            std::move(codes)};
}

}  // namespace

TEST(KoreanFinalPasses, PunctuationSettledByPositionAgainstNeighbours) {
    struct Case {
        const char* what;
        std::vector<KfsChar> chars;
        int at;              // the node looked at
        uint16_t expected;   // its first code after the pass
        uint16_t firstDist;  // its first distance after the pass
    };
    const Case cases[] = {
        {"small comma level with the syllable's top",
         {KfsSyllableAt(0), KfsMarkAt(32, 30, {','})},
         1,
         kKfsRightQuote,
         1000},
        {"the quote among its candidates is taken",
         {KfsSyllableAt(0), KfsMarkAt(32, 30, {',', kKfsLeftQuote})},
         1,
         kKfsLeftQuote,
         1000},
        {"high comma after a Latin letter", {{{0, 30, 20, 0}, {'a'}}, KfsMarkAt(22, 30, {','})}, 1, '\'', 1000},
        {"low right quote", {KfsSyllableAt(0), KfsMarkAt(32, 6, {kKfsRightQuote})}, 1, ',', 1000},
        {"low apostrophe", {KfsSyllableAt(0), KfsMarkAt(32, 6, {'\''})}, 1, ',', 1000},
        {"low full stop stays", {KfsSyllableAt(0), KfsMarkAt(32, 6, {'.'})}, 1, '.', 1000},
        {"first mark: the next character is the reference", {KfsMarkAt(0, 30, {','}), KfsSyllableAt(6)}, 0, '\'', 1000},
        {"a small mark between small marks stays", {KfsMarkAt(0, 30, {','}), KfsMarkAt(6, 30, {','})}, 0, ',', 1000},
        {"double quote after a syllable", {KfsSyllableAt(0), KfsMarkAt(32, 30, {'"'})}, 1, KfsKs(0xA1B1), 1000},
        {"double quote after a Latin letter", {{{0, 30, 20, 0}, {'a'}}, KfsMarkAt(22, 30, {'"'})}, 1, '"', 1000},
        {"flat J", {KfsSyllableAt(0), {{32, 20, 62, 0}, {'J', 'T'}}}, 1, KfsKs(0xB1D7), 1000},
        {"upright J stays", {KfsSyllableAt(0), {{32, 30, 40, 0}, {'J'}}}, 1, 'J', 1000},
        {"low back quote", {KfsSyllableAt(0), KfsMarkAt(32, 6, {'`'})}, 1, ',', 1000},
        {"high back quote stays", {KfsSyllableAt(0), KfsMarkAt(32, 30, {'`'})}, 1, '`', 1000},
        {"closing brace", {KfsSyllableAt(0), {{32, 30, 40, 0}, {'}', ')'}}}, 1, ')', 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KfsLine line(c.chars);
        KoreanLineContext ctx;
        ctx.lineNode = line.line;
        ctx.pitch = 31.0f;
        FixPunctuationMarks(&ctx);
        LayoutNode* n = line.line->child;
        for (int k = 0; k < c.at; ++k) n = n->next;
        EXPECT_EQ(n->cand.codes[0], c.expected);
        EXPECT_EQ(n->cand.dist[0], c.firstDist);
    }
    // A code that was not a candidate is inserted before the others; a full
    // list drops its last.
    KfsLine full({KfsSyllableAt(0), KfsMarkAt(32, 30, {',', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'})});
    KoreanLineContext ctx;
    ctx.lineNode = full.line;
    ctx.pitch = 31.0f;
    FixPunctuationMarks(&ctx);
    const CandidateList& cand = full.line->child->next->cand;
    EXPECT_EQ(cand.count, 10);
    EXPECT_EQ(cand.codes[0], kKfsRightQuote);
    EXPECT_EQ(cand.codes[1], ',');
    EXPECT_EQ(cand.dist[1], 1000);
    EXPECT_EQ(cand.codes[9], 'h');
    // The new code is the next node's previous code: a quote made from the
    // comma is double-byte, so the '"' after it becomes the right double quote.
    KfsLine chain({KfsSyllableAt(0), KfsMarkAt(32, 30, {','}), KfsMarkAt(38, 30, {'"'})});
    ctx.lineNode = chain.line;
    FixPunctuationMarks(&ctx);
    EXPECT_EQ(chain.Codes(), (std::vector<uint16_t>{kKfsSyllable, kKfsRightQuote, KfsKs(0xA1B1)}));
}

TEST(KoreanFinalPasses, ThresholdsOfGapsAndCentres) {
    struct Case {
        std::vector<KoreanGapRecord> records;
        int gap, centre;
    };
    const Case cases[] = {
        {{}, 1, 4},
        {{{5, 0}}, 6, 8},
        {{{1, 0}}, 8, 4},
        {{{3, 0}, {3, 0}, {3, 0}, {12, 0}}, 6, 7},
        {{{2, 0}, {2, 0}, {2, 0}, {2, 0}, {14, 0}, {14, 0}}, 11, 10},
        // Flagged records are left out of both.
        {{{2, 0}, {2, 0}, {2, 0}, {2, 0}, {14, 0}, {14, 0}, {300, 1}}, 11, 10},
        {{{30, 0}, {30, 0}, {30, 0}, {30, 0}, {30, 0}, {60, 0}}, 36, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records.size() << " records");
        EXPECT_EQ(GapThreshold(c.records.data(), static_cast<int>(c.records.size())), c.gap);
        EXPECT_EQ(CentreThreshold(c.records.data(), static_cast<int>(c.records.size())), c.centre);
    }
}

TEST(KoreanFinalPasses, WordSpacesAtWideGaps) {
    // Five syllables 30 wide, gaps 3, 3, 20, 3: one space, in the wide gap.
    std::vector<KfsChar> chars;
    int x = 0;
    for (int gap : {3, 3, 20, 3, 0}) {
        chars.push_back(KfsSyllableAt(x));
        x += 30 + gap;
    }
    KfsLine line(chars);
    EXPECT_EQ(InsertKoreanWordSpaces(&line.tree, line.line), 1);
    const std::vector<uint16_t> codes = line.Codes();
    ASSERT_EQ(codes.size(), 6u);
    EXPECT_EQ(codes[3], ' ');
    const LayoutNode* space = line.line->child->next->next->next;
    EXPECT_EQ(space->box.left, 96);
    EXPECT_EQ(space->box.right, 98 + 17);
    EXPECT_EQ(space->cand.count, 1);
    EXPECT_EQ(space->cand.dist[0], kKoreanSpaceDistance);
    EXPECT_EQ(line.line->child->attr, kKoreanSpacingDoubleByte);

    // The classes written into the attribute words.
    KfsLine kinds(
        {KfsSyllableAt(0), {{32, 30, 40, 0}, {'a'}}, {{42, 5, 44, 0}, {'.'}}, KfsMarkAt(46, 30, {kKfsRightQuote})});
    InsertKoreanWordSpaces(&kinds.tree, kinds.line);
    std::vector<uint32_t> classes;
    for (const LayoutNode* n = kinds.line->child; n != nullptr; n = n->next) {
        if (n->cand.codes[0] != ' ') classes.push_back(n->attr);
    }
    EXPECT_EQ(classes, (std::vector<uint32_t>{kKoreanSpacingDoubleByte, kKoreanSpacingSingleByte, kKoreanSpacingStop,
                                              kKoreanSpacingMark}));

    // One character, more than 128, none, no line: no space.
    KfsLine one({KfsSyllableAt(0)});
    EXPECT_EQ(InsertKoreanWordSpaces(&one.tree, one.line), 1);
    EXPECT_EQ(one.Codes().size(), 1u);
    std::vector<KfsChar> many;
    for (int k = 0, at = 0; k < 129; ++k, at += k % 9 == 0 ? 60 : 31) many.push_back(KfsSyllableAt(at));
    KfsLine tooMany(many);
    EXPECT_EQ(InsertKoreanWordSpaces(&tooMany.tree, tooMany.line), 1);
    EXPECT_EQ(tooMany.Codes().size(), 129u);
    many.pop_back();
    KfsLine allowed(many);
    EXPECT_EQ(InsertKoreanWordSpaces(&allowed.tree, allowed.line), 1);
    EXPECT_GT(allowed.Codes().size(), 128u);
    KfsLine none({});
    EXPECT_EQ(InsertKoreanWordSpaces(&none.tree, none.line), 1);
    EXPECT_EQ(InsertKoreanWordSpaces(&none.tree, nullptr), 0);

    // Touching characters get no space even where the thresholds would give
    // one: there is no blank column to put it in.
    KfsLine touching({KfsSyllableAt(0), KfsSyllableAt(30), KfsSyllableAt(60)});
    InsertKoreanWordSpaces(&touching.tree, touching.line);
    EXPECT_EQ(touching.Codes().size(), 3u);
}

namespace {

// Lines set on a syllable pitch, each character drawn centred in its cell
// with its own ink width, so the blanks between syllables vary as real
// glyphs' side bearings make them. A cell: its advance, the ink width
// (0: a word space, no character), the code (0: a syllable) and how far the
// ink stands right of the cell's middle.
struct KfsCell {
    int advance, ink;
    uint16_t code = 0;
    int shift = 0;
};

// The line's characters, and where spaces go: ' ' for a space, 'H' for a
// syllable, 'm' for anything else.
std::vector<KfsChar> KfsPitchedLine(const std::vector<KfsCell>& cells) {
    std::vector<KfsChar> chars;
    int x = 0;
    for (const KfsCell& c : cells) {
        if (c.ink > 0) {
            const int left = x + (c.advance - c.ink) / 2 + c.shift;
            if (c.code == 0) {
                chars.push_back(
                    {{static_cast<int16_t>(left), 30, static_cast<int16_t>(left + c.ink - 1), 0}, {kKfsSyllable}});
            } else {
                chars.push_back(
                    {{static_cast<int16_t>(left), 30, static_cast<int16_t>(left + c.ink - 1), 22}, {c.code}});
            }
        }
        x += c.advance;
    }
    return chars;
}

std::string KfsSpacePattern(const KfsLine& line) {
    std::string out;
    for (const LayoutNode* n = line.line->child; n != nullptr; n = n->next) {
        const uint16_t c = n->cand.codes[0];
        out.push_back(c == ' ' ? ' ' : c == kKfsSyllable ? 'H' : 'm');
    }
    return out;
}

}  // namespace

TEST(KoreanFinalPasses, WordSpacesFollowTheSyllablePitch) {
    // Syllable ink 22 to 30 wide on a 32 pitch, some a pixel off the
    // middle: blanks of 2 to 10 between the syllables of one word.
    const KfsCell i{32, 22, 0, 1}, geot{32, 29}, eun{32, 28, 0, -1}, sa{32, 27}, gwa{32, 30}, ip{32, 26, 0, -1},
        ni{32, 22, 0, 1}, da{32, 27};
    // A double quote read as two single ones, as the recogniser often
    // reads it.
    const KfsCell space{10, 0}, quote{6, 3, kKfsRightQuote}, narrow{4, 0}, saRight{32, 27, 0, 2};
    struct Case {
        const char* what;
        std::vector<KfsCell> cells;
        const char* pattern;
    };
    const Case cases[] = {
        // 이것은 "사과"입니다: the space before the opening quote only; the
        // wide blanks around 이 and 니 are no spaces.
        {"quoted word, varying blanks",
         {i, geot, eun, space, quote, quote, sa, gwa, quote, quote, ip, ni, da},
         "HHH mmHHmmHHH"},
        {"two words, varying blanks", {i, geot, eun, space, ip, ni, da, i}, "HHH HHHH"},
        {"one word, varying blanks", {ip, ni, da, i, geot, eun, ni, da}, "HHHHHHHH"},
        {"all alike", {sa, sa, sa, sa, sa, sa}, "HHHHHH"},
        // Too few pairs to find the pitch: a word space well over the
        // syllable width apart, a narrow syllable's blanks not.
        {"short line, a space", {sa, space, gwa, da}, "H HH"},
        {"short line, narrow syllables", {ni, i, ni}, "HHH"},
        // Tight tracking: a space adds 4 to the pitch of 32, less than a
        // sixth of the syllable width, yet the distances fall in two groups;
        // syllables set alternately two pixels right fall in halves.
        {"tight tracking, narrow spaces", {sa, gwa, narrow, da, sa, gwa, narrow, da, sa}, "HH HHH HH"},
        {"tight tracking, alternate syllables off", {sa, saRight, sa, saRight, sa}, "HHHHH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KfsLine line(KfsPitchedLine(c.cells));
        EXPECT_EQ(InsertKoreanWordSpaces(&line.tree, line.line), 1);
        EXPECT_EQ(KfsSpacePattern(line), c.pattern);
    }
}

// --- The syllable check ------------------------------------------------------

namespace {

// A made-up layout table: every class unset but those given.
struct KfsLayout {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(static_cast<size_t>(kHangulSyllableClasses) * 6, 0);
    // Sets the record of class `cls` and gives its code.
    uint16_t Set(int cls, std::vector<uint8_t> record) {
        for (size_t k = 0; k < record.size() && k < 6; ++k) bytes[static_cast<size_t>(cls) * 6 + k] = record[k];
        return KoreanModule::ClassIndexToCode(cls);
    }
    const uint8_t* data() const { return bytes.data(); }
};

hangul::HangulLayoutRecord KfsRecord(std::vector<uint8_t> r) {
    hangul::HangulLayoutRecord out;
    for (size_t k = 0; k < r.size() && k < 6; ++k) out.bytes[k] = r[k];
    return out;
}

CandidateList KfsCandidates(const std::vector<uint16_t>& codes, int step = 100) {
    CandidateList c{};
    for (uint16_t code : codes) {
        c.codes[c.count] = code;
        c.aux[c.count] = static_cast<uint16_t>(c.count + 7);
        c.dist[c.count] = static_cast<uint16_t>(1200 + step * c.count);
        ++c.count;
    }
    c.reject = 3;
    return c;
}

// Scripted component checks: each call records its position and writes the
// code scripted for that position (0: nothing).
std::vector<int> g_kfsCheckedPositions;
int g_kfsWrites[5] = {};
void KfsScriptedCheck(const hangul::ComponentCheckArgs& a) {
    g_kfsCheckedPositions.push_back(a.position);
    if (a.position >= 1 && a.position <= 4 && g_kfsWrites[a.position] != 0) a.Write(g_kfsWrites[a.position]);
}
const hangul::ComponentCheckFn* KfsScriptedChecks() {
    static hangul::ComponentCheckFn table[hangul::kHangulCheckCount];
    for (auto& f : table) f = KfsScriptedCheck;
    return table;
}
void KfsScript(int p1, int p2, int p3, int p4) {
    g_kfsCheckedPositions.clear();
    g_kfsWrites[1] = p1, g_kfsWrites[2] = p2, g_kfsWrites[3] = p3, g_kfsWrites[4] = p4;
}

// A w x h image, ink everywhere (or nowhere), or ink in columns from
// `firstInkColumn` on.
struct KfsInk {
    std::vector<uint8_t> pixels;
    int w, h;
    KfsInk(int width, int height, uint8_t value = 1, int firstInkColumn = 0)
        : pixels(static_cast<size_t>(width) * height, 0), w(width), h(height) {
        for (int r = 0; r < h; ++r) {
            for (int c = firstInkColumn; c < w; ++c) pixels[static_cast<size_t>(r) * w + c] = value;
        }
    }
    hangul::PixelView View() const { return {pixels.data(), w, h}; }
};

}  // namespace

TEST(KoreanSyllableCheck, PromotionFollowsTheModeAndTypeMatrix) {
    struct Case {
        const char* what;
        std::vector<uint8_t> current, candidate;
        int detected, position, mode;
        bool moved;
    };
    const Case cases[] = {
        {"mode 3, 21, position 1", {21, 40, 1}, {21, 50, 1}, 50, 1, 3, true},
        {"mode 3, 21, other vowel", {21, 40, 1}, {21, 50, 3}, 50, 1, 3, false},
        {"mode 3 never on position 2", {21, 40, 1}, {21, 40, 3}, 3, 2, 3, false},
        {"mode 3, 32, position 3", {32, 40, 20, 44}, {32, 40, 20, 47}, 47, 3, 3, true},
        {"mode 3, 32, position 3, first differs", {32, 40, 20, 44}, {32, 41, 20, 47}, 47, 3, 3, false},
        {"mode 3, 42, position 4", {42, 40, 20, 5, 41}, {42, 40, 20, 5, 44}, 44, 4, 3, true},
        {"mode 3 never on type 41", {41, 40, 1, 45, 46}, {41, 44, 1, 45, 46}, 44, 1, 3, false},
        {"mode 1, 21, same first", {21, 40, 1}, {21, 40, 3}, 3, 2, 1, true},
        {"mode 1, 21, 42 for 44 with vowel 3", {21, 44, 3}, {21, 42, 5}, 5, 2, 1, true},
        {"mode 1, 21, 42 for 44 with vowel 4", {21, 44, 4}, {21, 42, 5}, 5, 2, 1, false},
        {"mode 1, 21, 41 for 45 with vowel 2", {21, 45, 2}, {21, 41, 6}, 6, 2, 1, true},
        {"mode 1, 33, 44 for 42, vowel 5", {33, 42, 5, 40}, {33, 44, 7, 40}, 7, 2, 1, true},
        {"mode 1, 33, last differs", {33, 42, 5, 40}, {33, 42, 7, 41}, 7, 2, 1, false},
        {"mode 1, 41", {41, 40, 1, 45, 46}, {41, 40, 3, 45, 46}, 3, 2, 1, true},
        {"mode 1, 43, fourth differs", {43, 40, 20, 43, 46}, {43, 40, 21, 43, 47}, 21, 2, 1, false},
        {"mode 1, 31, 1 for 2", {31, 40, 20, 1}, {31, 40, 21, 2}, 21, 2, 1, true},
        {"mode 2, 31, 1 for 2", {31, 40, 20, 1}, {31, 40, 21, 2}, 21, 2, 2, true},
        {"mode 2, 21, 42 for 51", {21, 51, 1}, {21, 42, 3}, 3, 2, 2, true},
        {"mode 2, 21, 44 for 43", {21, 43, 1}, {21, 44, 3}, 3, 2, 2, false},
        {"mode 2, 21, same first", {21, 40, 1}, {21, 40, 3}, 3, 2, 2, false},
        {"mode 2, 22, 40 for 54", {22, 54, 20}, {22, 40, 21}, 21, 2, 2, true},
        {"mode 2, 32, last kept", {32, 44, 20, 40}, {32, 47, 21, 40}, 21, 2, 2, true},
        {"mode 2, 32, last 46", {32, 44, 20, 40}, {32, 47, 21, 46}, 21, 2, 2, false},
        {"mode 2, 32, both 44 to 47", {32, 44, 20, 44}, {32, 47, 21, 47}, 21, 2, 2, true},
        {"mode 2, 33, 41 for 42 last", {33, 40, 1, 42}, {33, 40, 3, 41}, 3, 2, 2, true},
        {"mode 2 never on 41", {41, 40, 1, 45, 46}, {41, 40, 3, 45, 46}, 3, 2, 2, false},
        {"other layout type", {21, 40, 1}, {33, 40, 3, 40}, 3, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KfsLayout layout;
        const uint16_t current = layout.Set(10, c.current);
        const uint16_t candidate = layout.Set(20, c.candidate);
        CandidateList cand = KfsCandidates({current, candidate});
        const int moved =
            PromoteMatchingSyllable(layout.data(), KfsRecord(c.current), &cand, c.detected, c.position, c.mode);
        EXPECT_EQ(moved, c.moved ? 1 : 0);
        EXPECT_EQ(cand.codes[0], c.moved ? candidate : current);
    }
}

TEST(KoreanSyllableCheck, ReplacementMovesTheFirstMatchOnly) {
    KfsLayout layout;
    const uint16_t current = layout.Set(1, {21, 40, 1});
    const uint16_t other = layout.Set(2, {21, 44, 1});
    const uint16_t match = layout.Set(3, {21, 50, 1});
    const uint16_t laterMatch = layout.Set(4, {21, 50, 1, 0, 0, 9});
    const uint16_t hanja = KoreanModule::ClassIndexToCode(2400);
    CandidateList cand = KfsCandidates({current, hanja, other, match, laterMatch});
    ASSERT_EQ(PromoteMatchingSyllable(layout.data(), KfsRecord({21, 40, 1}), &cand, 50, 1, 3), 1);
    const uint16_t codes[] = {match, current, hanja, other, laterMatch};
    const uint16_t dists[] = {1140, 1200, 1300, 1400, 1600};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(cand.codes[k], codes[k]) << k;
        EXPECT_EQ(cand.dist[k], dists[k]) << k;
        EXPECT_EQ(cand.aux[k], k + 7) << k;  // the auxiliary words stay
    }
    EXPECT_EQ(cand.count, 5);
    EXPECT_EQ(cand.reject, 3);
    CandidateList single = KfsCandidates({current});
    EXPECT_EQ(PromoteMatchingSyllable(layout.data(), KfsRecord({21, 40, 1}), &single, 50, 1, 3), 0);
    // Within 110 % of the first distance only: the match at 1,500 is not
    // taken, one at 1,300 is.
    CandidateList far = KfsCandidates({current, other, match});
    far.dist[2] = 1500;
    EXPECT_EQ(PromoteMatchingSyllable(layout.data(), KfsRecord({21, 40, 1}), &far, 50, 1, 3, 110), 0);
    EXPECT_EQ(far.codes[0], current);
    far.dist[2] = 1320;
    EXPECT_EQ(PromoteMatchingSyllable(layout.data(), KfsRecord({21, 40, 1}), &far, 50, 1, 3, 110), 1);
    EXPECT_EQ(far.codes[0], match);
}

TEST(KoreanSyllableCheck, RightStrokeRun) {
    struct Case {
        std::vector<uint16_t> columns;
        int h, right, left;
    };
    const Case cases[] = {
        {{9}, 10, -1, -1},
        {{9, 9}, 10, -1, -1},
        {{0, 0, 0, 0, 0, 0, 9, 9, 0, 0}, 10, 7, 6},
        {{0, 0, 0, 0, 0, 0, 0, 9, 9, 9}, 10, 9, 7},
        {{9, 9, 9, 0, 0, 0, 0, 0, 0, 0}, 10, -1, -1},
        {{0, 0, 0, 0, 0, 5, 5, 5, 5, 5}, 10, -1, -1},  // not above h / 2
        {{0, 0, 0, 0, 0, 9, 9, 9, 9, 9}, 10, 9, -1},   // runs into the left half: no left end
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> v = c.columns;
        int right = 99, left = 99;
        FindRightStrokeRun({v.data(), static_cast<int>(v.size())}, static_cast<int>(v.size()), c.h, &right, &left);
        EXPECT_EQ(right, c.right) << v.size();
        EXPECT_EQ(left, c.left) << v.size();
    }
}

TEST(KoreanSyllableCheck, VerificationOrderAndLimits) {
    const hangul::ComponentCheckFn* checks = KfsScriptedChecks();
    KfsInk ink(24, 24);
    // Hanja, digits and letters are not examined.
    {
        KfsLayout layout;
        for (uint16_t first : {KoreanModule::ClassIndexToCode(2350), uint16_t{'3'}, uint16_t{'A'}}) {
            const uint16_t alt = layout.Set(5, {42, 50, 20, 5, 41});
            CandidateList cand = KfsCandidates({first, alt});
            KfsScript(40, 0, 0, 0);
            EXPECT_EQ(VerifySyllableImage(layout.data(), ink.View(), &cand, checks), 0);
            EXPECT_EQ(cand.codes[0], first);
            EXPECT_TRUE(g_kfsCheckedPositions.empty());
        }
    }
    // Type 42 (no vowel analysis): checks that agree leave order and
    // distances; a first component seen differently promotes the candidate
    // that has it; a second component seen differently never does.
    {
        KfsLayout layout;
        const uint16_t first = layout.Set(5, {42, 44, 20, 5, 41});
        const uint16_t alt1 = layout.Set(6, {42, 47, 20, 5, 41});
        const uint16_t alt2 = layout.Set(7, {42, 44, 44, 5, 41});
        CandidateList cand = KfsCandidates({first, alt2, alt1}, 40);
        const CandidateList before = cand;
        KfsScript(0, 0, 0, 0);
        VerifySyllableImage(layout.data(), ink.View(), &cand, checks);
        EXPECT_EQ(std::vector<uint16_t>(cand.codes, cand.codes + 3),
                  std::vector<uint16_t>(before.codes, before.codes + 3));
        EXPECT_EQ(cand.dist[0], before.dist[0]);
        // Position 1 has the record's 44 (a check runs), position 4 its 41:
        // no check is listed for 41 in layout 42.
        EXPECT_EQ(g_kfsCheckedPositions, (std::vector<int>{1}));

        KfsScript(0, 0, 0, 0);
        cand = KfsCandidates({layout.Set(8, {42, 44, 44, 5, 41}), layout.Set(9, {42, 44, 47, 5, 41})});
        KfsScript(0, 47, 0, 0);
        VerifySyllableImage(layout.data(), ink.View(), &cand, checks);
        EXPECT_EQ(cand.codes[0], KoreanModule::ClassIndexToCode(8));
        EXPECT_EQ(cand.dist[0], 1200);

        cand = KfsCandidates({first, alt2, alt1}, 40);
        KfsScript(47, 0, 0, 0);
        VerifySyllableImage(layout.data(), ink.View(), &cand, checks);
        EXPECT_EQ(cand.codes[0], alt1);
        EXPECT_EQ(cand.dist[0], 1140);
        EXPECT_EQ(cand.codes[1], first);
        // The same candidate beyond 110 % of the first distance stays.
        cand = KfsCandidates({first, alt2, alt1}, 100);
        KfsScript(47, 0, 0, 0);
        VerifySyllableImage(layout.data(), ink.View(), &cand, checks);
        EXPECT_EQ(cand.codes[0], first);
    }
    // Type 31 whose first component is neither 47 nor 53: only the
    // position-1 checks run.
    {
        KfsLayout layout;
        const uint16_t first = layout.Set(5, {31, 54, 20, 1});
        CandidateList cand = KfsCandidates({first, layout.Set(6, {31, 54, 21, 1})});
        KfsScript(0, 0, 0, 0);
        VerifySyllableImage(layout.data(), ink.View(), &cand, checks);
        EXPECT_EQ(g_kfsCheckedPositions, (std::vector<int>{1}));
        EXPECT_EQ(cand.codes[0], first);
    }
    // Type 31 with 47 on images without a right stroke run or with one too
    // far left: the lower-vowel step is skipped, nothing read outside.
    {
        KfsLayout layout;
        const uint16_t first = layout.Set(5, {31, 47, 22, 2});
        const uint16_t alt = layout.Set(6, {31, 47, 20, 2});
        for (const KfsInk& image : {KfsInk(24, 24, 0), KfsInk(5, 8), KfsInk(5, 8, 1, 3), KfsInk(1, 1)}) {
            CandidateList cand = KfsCandidates({first, alt});
            KfsScript(0, 0, 0, 0);
            EXPECT_EQ(VerifySyllableImage(layout.data(), image.View(), &cand, checks), 0);
            EXPECT_EQ(cand.codes[0], first);
        }
    }
    // No table: nothing happens.
    CandidateList cand = KfsCandidates({KoreanModule::ClassIndexToCode(0), KoreanModule::ClassIndexToCode(1)});
    EXPECT_EQ(VerifySyllableImage(nullptr, ink.View(), &cand, checks), 0);
    EXPECT_EQ(cand.codes[0], KoreanModule::ClassIndexToCode(0));
}
