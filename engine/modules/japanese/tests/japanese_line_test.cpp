// The Japanese line recogniser's driver, its line finishing (write-back,
// sound marks, kana script, word spaces) and the re-segmentation of
// doubtful characters, on small hand-made boxes with a scripted classifier
// ("boxes s..e read X at distance d") in place of the module's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../../chinese/tests/chinese_line_fixture.h"
#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/japanese/japanese_line.h"
#include "modules/japanese/japanese_line_finish.h"
#include "modules/japanese/japanese_line_state.h"
#include "modules/japanese/japanese_resegment.h"
#include "modules/japanese/japanese_segment.h"

using namespace engine;
using namespace engine::japanese;

namespace {

// Engine code of a Shift-JIS value written lead byte first.
constexpr uint16_t Jl(uint16_t leadFirst) {
    return Sjis(leadFirst);
}

const uint16_t kJlBa = Jl(0x82CE), kJlPa = Jl(0x82CF), kJlHa = Jl(0x82CD);      // ば ぱ は
const uint16_t kJlKa = Jl(0x82A9), kJlKaKata = Jl(0x834A), kJlKi = Jl(0x82AB);  // か カ き
const uint16_t kJlNiKata = Jl(0x836A), kJlChikara = Jl(0x97CD);                 // ニ 力
const uint16_t kJlKanji = Jl(0x93FA), kJlKanji2 = Jl(0x967B);                   // 日 本

// A one-bit bottom-up image, white, with the given boxes inked.
using JlInkImage = cjktest::InkImage;

// A page tree with one group, one line and the boxes as its characters;
// the pool holds `spare` nodes beyond them.
struct JlTree : cjktest::PageLine {
    JlTree(const std::vector<BoxRect>& boxes, size_t spare) : PageLine(boxes, spare, true) {}
    // Gives the children one candidate each (more when `second` is set).
    void SetCodes(const std::vector<uint16_t>& codes) {
        auto nodes = Children();
        for (size_t i = 0; i < nodes.size() && i < codes.size(); ++i) {
            nodes[i]->cand = {};
            nodes[i]->cand.count = 1;
            nodes[i]->cand.codes[0] = codes[i];
            nodes[i]->cand.dist[0] = 900;
        }
    }
    std::vector<uint16_t> Codes() const {
        std::vector<uint16_t> out;
        for (const LayoutNode* c : Children()) out.push_back(c->cand.count > 0 ? c->cand.codes[0] : 0);
        return out;
    }
};

// n boxes w x h, `gap` empty columns apart; a wider gap before box `wideAt`.
std::vector<BoxRect> JlBoxes(int n, int w, int h, int gap, int wideAt = -1, int wide = 0) {
    return cjktest::SpacedBoxes(n, w, h, gap, wideAt, wide);
}
int JlRight(const std::vector<BoxRect>& boxes) {
    return cjktest::SpacedBoxesRight(boxes);
}

// A measured line of boxes with its state ready for the stages after the
// segmentation: the hypotheses prepared, the scripted classifier and the
// line image in place.
struct JlLine {
    JlTree tree;
    JlInkImage image;
    chinesetest::ScriptedClassifier reader;
    JapaneseLineState state;
    explicit JlLine(const std::vector<BoxRect>& boxes, size_t spare = 8)
        : tree(boxes, spare), image(JlRight(boxes), boxes.empty() ? 8 : boxes.front().top + 4, boxes) {
        state.tree = &tree.tree;
        state.lineNode = tree.line;
        state.lineImage = image.record;
        state.classifier = &reader;
        state.boxCount = ClassifyBoxShapes(tree.line, 0, state.boxSizes.data(), state.boxGaps.data(),
                                           state.boxShapes.data(), &state.widthStat, &state.heightStat, &state.gapStat);
        std::vector<int16_t> values(boxes.size());
        for (size_t k = 0; k < boxes.size(); ++k) values[k] = static_cast<int16_t>(k + 1);
        state.PrepareHypotheses(boxes.data(), values.data());
    }
    // charPath from {first, length, code, distance}: each hypothesis given its
    // union box and that reading, chosen.
    void SetPath(const std::vector<std::tuple<int, int, uint16_t, uint16_t>>& entries) {
        state.charCount = 0;
        for (const auto& [first, length, code, dist] : entries) {
            const int h = state.hyp.Index(first, length);
            state.hyp.SetUnionBox(h);
            cjk::SegmentHypothesis& rec = state.hyp.at(h);
            rec.cand = {};
            rec.cand.count = 1;
            rec.cand.codes[0] = code;
            rec.cand.dist[0] = dist;
            rec.score = dist;
            state.hyp.state(h) = cjk::kHypChosen;
            state.charPath[state.charCount++] = static_cast<uint16_t>(h);
        }
    }
    std::vector<std::pair<int, int>> Runs() const {
        std::vector<std::pair<int, int>> runs;
        for (int k = 0; k < state.charCount; ++k) {
            const int h = state.charPath[static_cast<size_t>(k)];
            runs.emplace_back(state.hyp.StartOf(h), state.hyp.LengthOf(h));
        }
        return runs;
    }
};

// Upper-right components given by hand, for every character alike.
class JlComponents : public UpperRightReader {
public:
    std::vector<UpperRightComponent> parts;
    int calls = 0;
    int Read(const BoxRect&, UpperRightComponent* out) override {
        ++calls;
        const int n = std::min<int>(static_cast<int>(parts.size()), kMaxUpperRightComponents);
        std::copy(parts.begin(), parts.begin() + n, out);
        return n;
    }
};

UpperRightComponent JlPart(uint16_t code, BoxRect box) {
    UpperRightComponent c{};
    c.codes[0] = code;
    c.box = box;
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// The driver.

// One box is one character; 299 boxes are taken and 300 refused with the
// tree unchanged; the line's children are the path's characters and the
// word spaces.
TEST(JapaneseLine, RecogniserLimitsAndChildren) {
    {
        const auto boxes = JlBoxes(1, 18, 18, 0);
        JlTree t(boxes, 4);
        JlInkImage image(JlRight(boxes), 24, boxes);
        chinesetest::ScriptedClassifier reader;
        reader.Script(0, 0, {{kJlKanji, 800}});
        EXPECT_EQ(RecognizeTextLineWith(&t.tree, t.line, 0, 0, 0xD0, 0, image.record, &reader, nullptr), 1);
        EXPECT_EQ(t.Codes(), std::vector<uint16_t>{kJlKanji});
    }
    for (int n : {japanese::kMaxLineBoxes, japanese::kMaxLineBoxes + 1}) {
        SCOPED_TRACE(n);
        const auto boxes = JlBoxes(n, 6, 6, 2);
        JlTree t(boxes, 4);
        JlInkImage image(JlRight(boxes), 10, boxes);
        chinesetest::ScriptedClassifier reader;
        const int result = RecognizeTextLineWith(&t.tree, t.line, 0, 0, 0xD0, 0, image.record, &reader, nullptr);
        EXPECT_EQ(result, n <= japanese::kMaxLineBoxes ? 1 : 0);
        if (result == 0) {
            const auto nodes = t.Children();
            ASSERT_EQ(nodes.size(), static_cast<size_t>(n));
            for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->box.left, boxes[i].left);
        }
    }
    {
        const auto boxes = JlBoxes(8, 10, 20, 3, 4, 24);
        JlTree t(boxes, 8);
        JlInkImage image(JlRight(boxes), 26, boxes);
        chinesetest::ScriptedClassifier reader;
        // Letters without a case look-alike: every box is as tall as the capital.
        const uint16_t codes[] = {'L', 'i', 'n', 'e', 'm', 'a', 'd', 'e'};
        for (int i = 0; i < 8; ++i) reader.Script(i, i, {{codes[i], 600}});
        EXPECT_EQ(RecognizeTextLineWith(&t.tree, t.line, 0, 0, 0xD0, 0, image.record, &reader, nullptr), 1);
        std::string text;
        for (uint16_t c : t.Codes()) text.push_back(static_cast<char>(c));
        EXPECT_EQ(text, "Line made");
        const auto nodes = t.Children();
        ASSERT_EQ(nodes.size(), 9u);
        EXPECT_EQ(nodes[4]->cand.dist[0], 1999);
    }
}

// ---------------------------------------------------------------------------
// Write-back.

// Three path entries on five children leave three children with the path's
// boxes and candidates (each keeping its own value); a path longer than the
// children gets nodes at the front; 〇 is written as '0'.
TEST(JapaneseLineFinish, WriteBackFollowsThePath) {
    JlLine line(JlBoxes(5, 10, 20, 2));
    line.SetPath({{0, 2, kJlKanji, 700}, {2, 1, Jl(0x815A), 800}, {3, 2, kJlKanji2, 900}});
    WriteCharacterNodes(&line.state);
    const auto nodes = line.tree.Children();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->box.left, 2);
    EXPECT_EQ(nodes[0]->box.right, 23);
    EXPECT_EQ(nodes[0]->cand.codes[0], kJlKanji);
    EXPECT_EQ(nodes[0]->cand.dist[0], 700);
    EXPECT_EQ(nodes[1]->cand.codes[0], '0');
    EXPECT_EQ(nodes[2]->box.right, 59);
    EXPECT_EQ(nodes[2]->cand.codes[0], kJlKanji2);
    EXPECT_EQ(nodes[0]->boxValue, 1);
    EXPECT_EQ(nodes[2]->boxValue, 3);

    // Two children, three characters: one node is added at the front.
    JlLine longer(JlBoxes(3, 10, 20, 2));
    longer.SetPath({{0, 1, 'a', 700}, {1, 1, 'b', 700}, {2, 1, 'c', 700}});
    LayoutTree::ReleaseChar(&longer.tree.tree, longer.tree.line->child);
    WriteCharacterNodes(&longer.state);
    EXPECT_EQ(longer.tree.Codes(), (std::vector<uint16_t>{'a', 'b', 'c'}));
}

// ---------------------------------------------------------------------------
// Sound marks.

TEST(JapaneseLineFinish, SoundMarksFollowTheUpperRightComponents) {
    const BoxRect ring{20, 28, 25, 23}, strokeA{19, 28, 21, 24}, strokeB{23, 28, 25, 24};
    const BoxRect above{21, 30, 24, 28}, below{21, 26, 24, 24};
    struct Case {
        const char* what;
        uint16_t first;
        uint16_t second;  // 0 none
        uint16_t secondDist;
        std::vector<UpperRightComponent> parts;
        uint16_t expected;
    };
    const Case cases[] = {
        {"ば with a small ring read 'o'", kJlBa, 0, 0, {JlPart('o', ring)}, kJlPa},
        {"ば with a ring read '.'", kJlBa, 0, 0, {JlPart('.', ring)}, kJlBa},
        {"ば with two strokes side by side", kJlBa, 0, 0, {JlPart('`', strokeA), JlPart(',', strokeB)}, kJlBa},
        {"ば with a tall piece over a mark", kJlBa, 0, 0, {JlPart('o', above), JlPart('.', below)}, kJlBa},
        {"ば with a ring above a speck", kJlBa, 0, 0, {JlPart('.', below), JlPart('o', {21, 32, 24, 28})}, kJlPa},
        {"ぱ with the two strokes", kJlPa, 0, 0, {JlPart('`', strokeA), JlPart(',', strokeB)}, kJlBa},
        {"ぱ without marks, は second at its distance", kJlPa, kJlHa, 900, {}, kJlHa},
        {"ぱ without marks, は second farther", kJlPa, kJlHa, 950, {}, kJlPa},
        {"が without marks, か second at its distance", Jl(0x82AA), kJlKa, 900, {}, kJlKa},
        {"か with marks, が second within 200", kJlKa, Jl(0x82AA), 1100, {JlPart('`', strokeA)}, Jl(0x82AA)},
        {"か with marks, が second 201 farther", kJlKa, Jl(0x82AA), 1101, {JlPart('`', strokeA)}, kJlKa},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JlTree t(JlBoxes(1, 30, 30, 0), 2);
        LayoutNode* node = t.line->child;
        node->cand = {};
        node->cand.count = c.second != 0 ? 2 : 1;
        node->cand.codes[0] = c.first;
        node->cand.dist[0] = 900;
        node->cand.codes[1] = c.second;
        node->cand.dist[1] = c.secondDist;
        JlComponents parts;
        parts.parts = c.parts;
        FixSoundMarksInLine(t.line, &parts);
        EXPECT_EQ(node->cand.codes[0], c.expected);
        EXPECT_EQ(node->cand.dist[0], 900) << "the first distance stays";
    }
    // A kana without a mark form is not looked at.
    JlTree t(JlBoxes(1, 30, 30, 0), 2);
    t.SetCodes({kJlKanji});
    JlComponents parts;
    FixSoundMarksInLine(t.line, &parts);
    EXPECT_EQ(parts.calls, 0);
}

// The components in the upper-right quadrant, small and not specks, are
// the ones read; a box with more than 64 components, or more than 32 that
// qualify, has none.
TEST(JapaneseLineFinish, UpperRightComponentsAreSelectedAndRead) {
    const BoxRect charBox{0, 39, 39, 0};
    const std::vector<BoxRect> parts = {
        {2, 30, 30, 2},    // the body
        {30, 38, 34, 33},  // a ring in the upper right
        {36, 38, 37, 37},  // a speck one pixel wide
        {30, 10, 34, 5},   // lower right
        {22, 38, 38, 33},  // too wide (over 39/5 + 2)
    };
    BoxRect out[kMaxUpperRightComponents];
    ASSERT_EQ(SelectUpperRightComponents(charBox, parts.data(), static_cast<int>(parts.size()), out), 1);
    EXPECT_EQ(out[0].left, 30);
    std::vector<BoxRect> many(kMaxCharComponents + 1, BoxRect{30, 38, 34, 33});
    EXPECT_EQ(SelectUpperRightComponents(charBox, many.data(), kMaxCharComponents + 1, out), 0);
    std::vector<BoxRect> qualifying(kMaxUpperRightComponents + 1, BoxRect{30, 38, 34, 33});
    EXPECT_EQ(SelectUpperRightComponents(charBox, qualifying.data(), kMaxUpperRightComponents + 1, out), 0);

    // Read from the line image: the ring alone is read, as its own box.
    JlLine line({charBox});
    JlInkImage image(44, 44, {{2, 30, 28, 2}, {30, 38, 34, 33}});
    line.state.lineImage = image.record;
    line.state.charSize = 40.0f;
    line.reader.Script(0, 0, {{'o', 700}, {'0', 800}});
    UpperRightComponent read[kMaxUpperRightComponents];
    ASSERT_EQ(RecognizeUpperRightComponents(&line.state, charBox, read), 1);
    EXPECT_EQ(read[0].codes[0], 'o');
    EXPECT_EQ(read[0].codes[1], '0');
    EXPECT_EQ(read[0].codes[2], 0);
    EXPECT_EQ(read[0].box.left, 30);
    EXPECT_EQ(read[0].box.top, 38);
}

// Codes of one kana that differ only in their mark, in both scripts and
// both directions; another kana, the same code and non-kana are not.
TEST(JapaneseLineFinish, SameKanaOtherMark) {
    const uint16_t ka = Jl(0x82A9), ga = Jl(0x82AA), ki = Jl(0x82AB), ha = Jl(0x82CD), ba = Jl(0x82CE);
    const uint16_t pa = Jl(0x82CF), su = Jl(0x8358), zu = Jl(0x8359), ho = Jl(0x837A), po = Jl(0x837C);
    const struct {
        uint16_t a, b;
        bool same;
    } cases[] = {{ka, ga, true},  {ga, ka, true},  {ha, pa, true},  {ba, pa, true}, {su, zu, true},
                 {po, ho, true},  {ka, ka, false}, {ga, ga, false}, {ka, ki, false}, {ga, Jl(0x82AC), false},
                 {ga, Jl(0x834B), false}, {zu, 'Z', false}, {ha, Jl(0x94AA), false}};
    for (const auto& c : cases) EXPECT_EQ(SameKanaOtherMark(c.a, c.b), c.same) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(UnmarkedKanaOf(po), ho);
    EXPECT_EQ(UnmarkedKanaOf('a'), 'a');
}

// A kana read with a sound mark whose glyph shows nothing in its upper
// right takes the best unmarked kana within an eighth of its distance.
TEST(JapaneseLineFinish, UnseenSoundMarksAreDropped) {
    const uint16_t ji = Jl(0x8357), tsu = Jl(0x8363), zo = Jl(0x835D), pu = Jl(0x8376);  // ジ ツ ゾ プ
    const uint16_t tsuSmall = Jl(0x8362), to = Jl(0x82C6), doKana = Jl(0x82C7);          // ッ と ど
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint16_t>> cands;
        int upperRight;
        uint16_t expected;
    };
    const Case cases[] = {
        {"ジ without marks, ツ second within an eighth", {{ji, 1600}, {tsu, 1800}}, 0, tsu},
        {"ジ without marks, ツ second just past an eighth", {{ji, 1600}, {tsu, 1801}}, 0, ji},
        {"ジ with marks seen", {{ji, 1600}, {tsu, 1610}}, 2, ji},
        {"ジ with one component seen", {{ji, 1600}, {tsu, 1610}}, 1, ji},
        {"ジ, components not listed", {{ji, 1600}, {tsu, 1610}}, -1, ji},
        {"marked candidates are passed over", {{ji, 1600}, {zo, 1620}, {pu, 1640}, {tsuSmall, 1700}}, 0, tsuSmall},
        {"a kanji or letter is not taken", {{doKana, 1600}, {'z', 1610}, {Jl(0x8EB5), 1620}, {to, 1650}}, 0, to},
        {"no unmarked kana in reach", {{doKana, 1600}, {'z', 1610}}, 0, doKana},
        {"an unmarked first is left", {{tsu, 1600}, {to, 1610}}, 0, tsu},
        {"ぱ without marks", {{Jl(0x82CF), 1000}, {Jl(0x82CD), 1100}}, 0, Jl(0x82CD)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CandidateList cand{};
        for (const auto& [code, dist] : c.cands) {
            cand.codes[cand.count] = code;
            cand.dist[cand.count++] = dist;
        }
        EXPECT_EQ(DropUnseenSoundMark(&cand, c.upperRight), c.expected != c.cands.front().first);
        EXPECT_EQ(cand.codes[0], c.expected);
        EXPECT_EQ(cand.dist[0], c.cands.front().second) << "the first distance stays";
    }
    EXPECT_FALSE(DropUnseenSoundMark(nullptr, 0));

    // Measured on the line image: the first box has a body and two strokes
    // of two pixels in its upper right, the second the body alone.
    const std::vector<BoxRect> boxes = {{0, 29, 29, 0}, {34, 29, 63, 0}};
    JlLine line(boxes);
    JlInkImage image(68, 34, {{2, 20, 20, 2}, {20, 28, 21, 27}, {25, 28, 26, 27}, {36, 20, 54, 2}});
    line.state.lineImage = image.record;
    line.SetPath({{0, 1, ji, 1600}, {1, 1, ji, 1600}});
    for (int k = 0; k < 2; ++k) {
        cjk::SegmentHypothesis& h = line.state.hyp.at(line.state.charPath[static_cast<size_t>(k)]);
        h.cand.count = 2;
        h.cand.codes[1] = tsu;
        h.cand.dist[1] = 1700;
    }
    EXPECT_EQ(CountUpperRightComponents(line.state.lineImage, boxes[0]), 2);
    EXPECT_EQ(CountUpperRightComponents(line.state.lineImage, boxes[1]), 0);
    EXPECT_EQ(CountUpperRightComponents(BITMAPPTR{}, boxes[0]), -1);
    DropUnseenSoundMarks(&line.state);
    EXPECT_EQ(line.state.hyp.at(line.state.charPath[0]).cand.codes[0], ji);
    EXPECT_EQ(line.state.hyp.at(line.state.charPath[1]).cand.codes[0], tsu);
    // A vertical line is left alone.
    line.state.hyp.at(line.state.charPath[1]).cand.codes[0] = ji;
    line.state.hyp.at(line.state.charPath[1]).cand.codes[1] = tsu;
    line.state.flow = 1;
    DropUnseenSoundMarks(&line.state);
    EXPECT_EQ(line.state.hyp.at(line.state.charPath[1]).cand.codes[0], ji);
}

// ---------------------------------------------------------------------------
// Kana script.

TEST(JapaneseLineFinish, KanaTakeTheScriptOfBothNeighbours) {
    struct Case {
        const char* what;
        std::vector<uint16_t> codes;
        std::vector<uint16_t> expected;
        std::vector<uint16_t> seconds = {};  // a second candidate a node (0 none), at secondDist
        uint16_t secondDist = 1000;
    };
    const uint16_t ku = Jl(0x82AD), kuKata = Jl(0x834E), he = Jl(0x82D6), heKata = Jl(0x8377);
    const uint16_t ni = Jl(0x82C9), mo = Jl(0x82E0);
    const uint16_t hi = Jl(0x8371), spoon = Jl(0x99B6), to = Jl(0x82C6), longMark = Jl(0x815B);  // ヒ 匕 と ー
    const Case cases[] = {
        {"か カ き: カ is the kanji 力", {kJlKa, kJlKaKata, kJlKi}, {kJlKa, kJlChikara, kJlKi}},
        {"ニ between hiragana stays", {kJlKa, kJlNiKata, kJlKi}, {kJlKa, kJlNiKata, kJlKi}},
        {"ヘ between hiragana", {kJlKa, heKata, kJlKi}, {kJlKa, he, kJlKi}},
        {"へ between katakana", {kuKata, he, kJlKaKata}, {kuKata, heKata, kJlKaKata}},
        {"に and も between katakana stay", {kuKata, ni, mo, kJlKaKata}, {kuKata, ni, mo, kJlKaKata}},
        {"a kanji neighbour", {kJlKanji, heKata, kJlKi}, {kJlKanji, heKata, kJlKi}},
        {"a kana at the line's end", {ku, heKata}, {ku, heKata}},
        {"ヒ after hiragana at the line's end, と within an eighth", {kJlKa, hi}, {kJlKa, to}, {0, to}},
        {"ヒ before a kanji at the line's start", {hi, kJlKanji}, {to, kJlKanji}, {to, 0}},
        {"匕 alone", {spoon}, {to}, {to}},
        {"と past an eighth", {kJlKa, hi}, {kJlKa, hi}, {0, to}, 1013},
        {"ヒ before katakana stays", {hi, kuKata}, {hi, kuKata}, {to, 0}},
        {"ヒ after ー stays", {kuKata, longMark, hi}, {kuKata, longMark, hi}, {0, 0, to}},
        {"ヒ without と among its candidates", {kJlKa, hi}, {kJlKa, hi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JlTree t(JlBoxes(static_cast<int>(c.codes.size()), 20, 20, 2), 2);
        t.SetCodes(c.codes);
        auto nodes = t.Children();
        for (size_t k = 0; k < c.seconds.size() && k < nodes.size(); ++k) {
            if (c.seconds[k] == 0) continue;
            nodes[k]->cand.count = 2;
            nodes[k]->cand.codes[1] = c.seconds[k];
            nodes[k]->cand.dist[1] = c.secondDist;
        }
        FixKanaScriptInLine(t.line);
        FixLoneKatakanaLookAlikes(t.line);
        EXPECT_EQ(t.Codes(), c.expected);
    }
    // The target among the candidates moves to the front with its distance.
    JlTree t(JlBoxes(3, 20, 20, 2), 2);
    t.SetCodes({kJlKa, heKata, kJlKi});
    LayoutNode* middle = t.line->child->next;
    middle->cand.count = 3;
    middle->cand.codes[2] = he;
    middle->cand.dist[2] = 1300;
    FixKanaScriptInLine(t.line);
    EXPECT_EQ(middle->cand.codes[0], he);
    EXPECT_EQ(middle->cand.codes[1], heKata);
    EXPECT_EQ(middle->cand.dist[0], 900);
}

// On a vertical line neither kana fix changes anything.
TEST(JapaneseLineFinish, KanaFixesLeaveVerticalLines) {
    for (int32_t flow : {0, 1}) {
        SCOPED_TRACE(flow);
        JlLine line(JlBoxes(4, 30, 30, 2));
        line.tree.SetCodes({kJlKa, kJlKaKata, kJlKi, kJlPa});
        LayoutNode* last = line.tree.Children()[3];
        last->cand.count = 2;
        last->cand.codes[1] = kJlHa;
        last->cand.dist[1] = 900;
        FixSoundMarksByComponents(&line.state, flow);
        FixKanaScriptByNeighbours(&line.state, flow);
        const std::vector<uint16_t> expected = flow == 1 ? std::vector<uint16_t>{kJlKa, kJlKaKata, kJlKi, kJlPa}
                                                         : std::vector<uint16_t>{kJlKa, kJlChikara, kJlKi, kJlHa};
        EXPECT_EQ(line.tree.Codes(), expected);
    }
}

// ---------------------------------------------------------------------------
// Word spaces.

TEST(JapaneseLineFinish, WordSpacesBetweenLatinWords) {
    struct Case {
        const char* what;
        std::vector<uint16_t> codes;
        int wideAt;
        int spaces;
    };
    const Case cases[] = {
        {"two Latin words", {'V', 'i', 'm', 'm', 'o', 'd', 'e'}, 3, 1},
        {"three letters only", {'a', 'b', 'c'}, 2, 0},
        {"letters without a wide gap", {'a', 'b', 'c', 'd', 'e', 'f'}, -1, 0},
        {"digits after kana and one digit", {kJlKa, '1', '2', '3', '4', '5'}, 2, 1},
        {"digits after two digits", {'7', '8', '2', '3', '4'}, 2, 0},
        {"a kana word between", {'a', 'b', kJlKa, 'c', 'd'}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto boxes = JlBoxes(static_cast<int>(c.codes.size()), 10, 16, 3, c.wideAt, 24);
        JlTree t(boxes, 4);
        t.SetCodes(c.codes);
        EXPECT_EQ(InsertWordSpacesInLine(&t.tree, t.line), 1);
        const auto after = t.Children();
        ASSERT_EQ(after.size(), c.codes.size() + c.spaces);
        if (c.spaces == 1) {
            const LayoutNode* space = after[static_cast<size_t>(c.wideAt)];
            EXPECT_EQ(space->cand.count, 1);
            EXPECT_EQ(space->cand.codes[0], ' ');
            EXPECT_EQ(space->cand.dist[0], 1999);
            EXPECT_EQ(space->attr, 0u);
            EXPECT_EQ(space->box.left, boxes[static_cast<size_t>(c.wideAt) - 1].right + 1);
            EXPECT_EQ(space->box.right, boxes[static_cast<size_t>(c.wideAt)].left - 1);
        }
    }
}

// 128 children get spaces, 129 are left with their attribute words; a pool
// without a spare node stops the step with 0.
TEST(JapaneseLineFinish, WordSpacesLimitsAndAnEmptyPool) {
    for (int n : {kMaxSpacedChildren - 1, kMaxSpacedChildren}) {
        SCOPED_TRACE(n);
        JlTree t(JlBoxes(n, 4, 8, 1, 60, 30), 4);
        for (LayoutNode* c : t.Children()) {
            c->cand = {};
            c->cand.count = 1;
            c->cand.codes[0] = 'x';
            c->attr = 77;
        }
        EXPECT_EQ(InsertWordSpacesInLine(&t.tree, t.line), 1);
        const auto after = t.Children();
        if (n < kMaxSpacedChildren) {
            EXPECT_EQ(after.size(), static_cast<size_t>(n + 1));
            EXPECT_EQ(after[0]->attr, japanese::kSpacingLetter);
        } else {
            ASSERT_EQ(after.size(), static_cast<size_t>(n));
            EXPECT_EQ(after[0]->attr, 77u);
        }
    }
    JlTree t(JlBoxes(6, 10, 16, 3, 3, 24), 0);
    t.SetCodes({'a', 'b', 'c', 'd', 'e', 'f'});
    EXPECT_EQ(InsertWordSpacesInLine(&t.tree, t.line), 0);
    EXPECT_EQ(t.Children().size(), 6u);
}

TEST(JapaneseLineFinish, WordGapThresholdFollowsTheGaps) {
    const WordGapRecord even[] = {{4, 0}, {4, 0}, {31, 0}, {4, 0}, {4, 0}};
    // b = 47/5 = 9; small mean 4 + 1 = 5, one large gap: 3 x 5 / 2 = 7 held at
    // [10, 20]; the large gap is at least 2 x 9: nothing added.
    EXPECT_EQ(WordGapThreshold(even, 5, 6), 10);
    const WordGapRecord few[] = {{2, 0}, {6, 0}, {40, 1}};
    // m = 2 of gaps 2 and 6: b = 4 x (1 + 2) / 2 + 1 = 7, then m <= 2 with a
    // small gap: + 6.
    EXPECT_EQ(WordGapThreshold(few, 3, 3), 13);
    const WordGapRecord one[] = {{5, 0}};
    EXPECT_EQ(WordGapThreshold(one, 1, 2), 9) << "5 + 1, no large gap, + 3";
    const WordGapRecord none[] = {{40, 1}};
    EXPECT_EQ(WordGapThreshold(none, 1, 0), INT16_MAX);
}

// ---------------------------------------------------------------------------
// Re-segmentation of doubtful characters.

TEST(JapaneseResegment, WindowsOfDoubtfulCharacters) {
    struct Case {
        const char* what;
        std::vector<BoxRect> boxes;
        std::vector<std::tuple<int, int, uint16_t, uint16_t>> path;
        int k;
        bool changes;
        ResegmentWindow window;
    };
    const std::vector<BoxRect> squares = JlBoxes(3, 20, 20, 3);
    // The middle box 1.6 times as tall as wide.
    const std::vector<BoxRect> tall = {{2, 21, 21, 2}, {24, 21, 35, 2}, {38, 21, 57, 2}};
    // 「 as two boxes 5 columns apart.
    const std::vector<BoxRect> bracket = {{2, 21, 21, 2}, {24, 21, 27, 12}, {33, 21, 36, 12}, {40, 21, 59, 2}};
    const Case cases[] = {
        {"a square kanji read well",
         squares,
         {{0, 1, kJlKanji, 900}, {1, 1, kJlKanji2, 1999}, {2, 1, kJlKanji, 900}},
         1,
         false,
         {}},
        {"a square kanji read poorly",
         squares,
         {{0, 1, kJlKanji, 900}, {1, 1, kJlKanji2, 2000}, {2, 1, kJlKanji, 900}},
         1,
         true,
         {1, 1}},
        {"a kanji 1.6 times as tall as wide",
         tall,
         {{0, 1, kJlKanji, 900}, {1, 1, kJlKanji2, 900}, {2, 1, kJlKanji, 900}},
         1,
         true,
         {1, 1}},
        {"「 merged at 2500, gap 5",
         bracket,
         {{0, 1, kJlKanji, 900}, {1, 2, Jl(0x8175), 2500}, {3, 1, kJlKanji, 900}},
         1,
         false,
         {}},
        {"a merged pair read poorly",
         bracket,
         {{0, 1, kJlKanji, 900}, {1, 2, kJlKanji2, 2500}, {3, 1, kJlKanji, 900}},
         1,
         true,
         {1, 1}},
        {"a narrow letter between kanji",
         tall,
         {{0, 1, kJlKanji, 900}, {1, 1, 'l', 900}, {2, 1, kJlKanji, 900}},
         1,
         true,
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JlLine line(c.boxes);
        line.state.charSize = 20.0f;
        line.SetPath(c.path);
        ResegmentWindow window{-1, -1};
        EXPECT_EQ(DoubtfulCharacterWindow(line.state, c.k, line.state.charCount, false, &window), c.changes);
        if (c.changes) {
            EXPECT_EQ(window.back, c.window.back);
            EXPECT_EQ(window.forward, c.window.forward);
        }
    }
    EXPECT_TRUE(IsSplitProneCode(0x94AA, false));  // 八
    EXPECT_TRUE(IsSplitProneCode(0x8E4F, true));   // 三
    EXPECT_FALSE(IsSplitProneCode(0x8E4F, false));
}

// The walk: a square character read well is left; a tall kanji is divided
// again with its neighbours (only the next one after の); the lattice's
// answer replaces the window; a line whose second width is larger raises
// charSize.
TEST(JapaneseResegment, WalkSplicesTheLatticeAnswer) {
    {
        JlLine line(JlBoxes(1, 20, 20, 0));
        line.state.charSize = 20.0f;
        line.SetPath({{0, 1, kJlKanji, 1500}});
        ResegmentDoubtfulCharacters(&line.state);
        EXPECT_EQ(line.Runs(), (std::vector<std::pair<int, int>>{{0, 1}}));
    }
    const std::vector<BoxRect> tall = {{2, 21, 21, 2}, {24, 21, 35, 2}, {37, 21, 43, 2}, {46, 21, 65, 2}};
    for (bool noBefore : {false, true}) {
        SCOPED_TRACE(noBefore ? "の before" : "a kanji before");
        JlLine line(tall);
        line.state.charSize = 40.0f;  // runs from box 0 are not too wide to read
        const uint16_t before = noBefore ? Jl(0x82CC) : kJlKanji;
        line.SetPath({{0, 1, before, 900}, {1, 1, kJlKanji2, 900}, {2, 1, 'l', 1900}, {3, 1, kJlKanji, 900}});
        // Boxes 1 and 2 are one kanji.
        line.reader.Script(0, 0, {{before, 900}});
        line.reader.Script(1, 2, {{kJlKanji2, 600}});
        line.reader.Script(1, 1, {{kJlKanji2, 1900}});
        line.reader.Script(2, 2, {{'l', 1900}});
        line.reader.Script(3, 3, {{kJlKanji, 900}});
        ResegmentDoubtfulCharacters(&line.state);
        EXPECT_EQ(line.Runs(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {3, 1}}));
        bool firstReadAgain = false;
        for (const auto& call : line.reader.calls) firstReadAgain |= call.first == 0 && call.last <= 2;
        EXPECT_EQ(firstReadAgain, !noBefore) << "after の the window starts at the tall kanji";
    }
    {
        JlLine line(JlBoxes(2, 20, 20, 3));
        line.state.charSize = 14.0f;
        line.state.widthStat.second = 20.0f;
        line.SetPath({{0, 1, kJlKanji, 900}, {1, 1, kJlKanji2, 900}});
        ResegmentDoubtfulCharacters(&line.state);
        EXPECT_EQ(line.state.charSize, 20.0f);
    }
}

// Seven touching narrow pieces read poorly: whatever the lattice makes of
// them, no character holds more than six boxes and the path still covers
// every box once.
TEST(JapaneseResegment, NoWindowFormsASegmentOverSixBoxes) {
    JlLine line(JlBoxes(7, 3, 20, 0));
    line.state.charSize = 21.0f;
    std::vector<std::tuple<int, int, uint16_t, uint16_t>> path;
    for (int i = 0; i < 7; ++i) path.emplace_back(i, 1, static_cast<uint16_t>('l'), 2600);
    line.SetPath(path);
    for (int s = 0; s < 7; ++s) {
        for (int e = s + 1; e < 7 && e - s < 6; ++e) line.reader.Script(s, e, {{kJlKanji, 400}});
    }
    ResegmentDoubtfulCharacters(&line.state);
    int next = 0;
    for (const auto& [first, length] : line.Runs()) {
        EXPECT_EQ(first, next);
        EXPECT_LE(length, 6);
        next = first + length;
    }
    EXPECT_EQ(next, 7);
}

// A kana and a kanji whose left radical went to the kana: boxes 0-1 are the
// kana, boxes 2-3 the kanji, and the path holds {0-2} {3}. The other
// boundaries between the pair's boxes are read and the best one replaces
// the pair only when both characters read better and their sum of
// distances falls by a sixth or more.
TEST(JapaneseResegment, DoubtfulBoundariesShiftTable) {
    const uint16_t kKana = Jl(0x82C9);  // に
    const struct {
        const char* what;
        uint16_t oldLeft, oldRight;  // first distances of the path's pair
        uint16_t newLeft, newRight;  // of boxes 0-1 and 2-3
        int rotation;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"both read better: shifted", 2300, 1700, 700, 900, 0, {{0, 2}, {2, 2}}},
        {"a pair read well is left", 1400, 1300, 700, 900, 0, {{0, 3}, {3, 1}}},
        {"a much smaller sum with one reading worse: kept", 2300, 800, 1000, 1000, 0, {{0, 3}, {3, 1}}},
        {"both better by less than a sixth of the sum: kept", 2000, 1000, 1900, 800, 0, {{0, 3}, {3, 1}}},
        {"a sideways line: kept", 2300, 1700, 700, 900, 1, {{0, 3}, {3, 1}}},
    };
    for (const auto& c : cases) {
        JlLine line({{2, 21, 9, 2}, {11, 21, 21, 2}, {24, 21, 29, 2}, {31, 21, 43, 2}});
        line.state.charSize = 22.0f;
        line.state.kanjiWidth = 22;
        line.state.rotation = c.rotation;
        line.SetPath({{0, 3, kJlKanji, c.oldLeft}, {3, 1, kJlKanji2, c.oldRight}});
        line.reader.Script(0, 1, {{kKana, c.newLeft}});
        line.reader.Script(2, 3, {{kJlKanji, c.newRight}});
        line.reader.Script(0, 0, {{'l', 2500}});
        line.reader.Script(1, 3, {{kJlKanji2, 2500}});
        ShiftDoubtfulBoundaries(&line.state);
        EXPECT_EQ(line.Runs(), c.runs) << c.what;
    }
}

// The boundary never makes a character wider than 1.5 pitches: a pair whose
// only other division is too wide is left without reading it.
TEST(JapaneseResegment, DoubtfulBoundariesKeepCharactersNarrow) {
    JlLine line({{2, 21, 21, 2}, {23, 21, 42, 2}, {44, 21, 50, 2}});
    line.state.charSize = 20.0f;
    line.state.kanjiWidth = 20;
    line.SetPath({{0, 1, kJlKanji, 2300}, {1, 2, kJlKanji2, 2300}});
    line.reader.Script(0, 1, {{kJlKanji, 300}});
    line.reader.Script(2, 2, {{'l', 300}});
    ShiftDoubtfulBoundaries(&line.state);
    EXPECT_EQ(line.Runs(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
    EXPECT_TRUE(line.reader.calls.empty());
}
