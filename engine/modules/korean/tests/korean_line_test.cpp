// The Korean line recogniser's driver and pre-pass on small hand-made lines:
// the stage order and the driver's limits and failures with recorded
// stages, the write-back of the segments, and the pre-pass's cuts and
// releases on drawn boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/bitmap_record.h"
#include "base/engine_status.h"
#include "base/layout_tree.h"
#include "modules/cjk/tests/cjk_scripted_line.h"
#include "modules/korean/korean_line.h"
#include "modules/korean/korean_line_prepass.h"
#include "modules/korean/korean_line_state.h"

using namespace engine;
using namespace engine::korean;

namespace {

// A one-bit bottom-up image, white, with the given rectangles inked (node
// convention).
using KlInkImage = cjktest::InkImage;

// A page tree with one group and one line whose characters are the boxes;
// the pool holds `spare` nodes beyond them.
struct KlTree {
    std::vector<LayoutNode> pool;
    LayoutTree tree{};
    LayoutNode* line = nullptr;
    KlTree(const std::vector<BoxRect>& boxes, size_t spare) : pool(boxes.size() + 2 + spare) {
        LayoutTree::Init(pool.data(), &tree, static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(pool.size()), 0);
        const BoxRect all{0, 40, 2000, 0};
        LayoutNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, all, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, all, 0);
        LayoutNode* prev = nullptr;
        for (const BoxRect& b : boxes) prev = LayoutTree::InsertChar(&tree, line, prev, nullptr, b, 0);
    }
    std::vector<BoxRect> Boxes() const {
        std::vector<BoxRect> out;
        for (const LayoutNode* c = line->child; c != nullptr; c = c->next) out.push_back(c->box);
        return out;
    }
};

bool SameBox(const BoxRect& a, const BoxRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// n boxes 6 x 6, two columns apart, from x 2, bottom 2.
std::vector<BoxRect> KlRowOfBoxes(int n) {
    std::vector<BoxRect> boxes;
    for (int k = 0; k < n; ++k) {
        const auto l = static_cast<int16_t>(2 + 8 * k);
        boxes.push_back({l, 7, static_cast<int16_t>(l + 5), 2});
    }
    return boxes;
}

// The stages the recorded driver ran, by name.
std::vector<std::string> g_klStages;
bool g_klFailHypotheses = false;
bool g_klFailSearch = false;

KoreanLineStages RecordedStages(bool realPrePass) {
    KoreanLineStages s{};
    s.prepareLineBoxes = realPrePass ? [](const BITMAPPTR* i, LayoutTree* t, LayoutNode* l) {
        g_klStages.push_back("prepare");
        PrepareLineBoxes(i, t, l);
    }
                                     : [](const BITMAPPTR*, LayoutTree*, LayoutNode*) {
                                           g_klStages.push_back("prepare");
                                       };
    s.prepareHypotheses = [](KoreanLineContext* c) {
        g_klStages.push_back("arrays");
        // The arrays are had, then a failure is reported: the driver must
        // still give them back once.
        const int status = c->PrepareHypotheses();
        return g_klFailHypotheses ? kStatusBadArgument : status;
    };
    s.chooseSegmentationPath = [](KoreanLineContext*) {
        g_klStages.push_back("choose");
        return g_klFailSearch ? 0 : 1;
    };
    s.commitSegmentationPath = [](KoreanLineContext*) { g_klStages.push_back("commit"); };
    s.refineSegmentationPath = [](KoreanLineContext*) { g_klStages.push_back("refine"); };
    s.applyLineRules = [](KoreanLineContext*) { g_klStages.push_back("line rules"); };
    s.writeSegmentNodes = [](KoreanLineContext*) { g_klStages.push_back("write"); };
    s.applyHangulCharRules = [](KoreanLineContext*) { g_klStages.push_back("char rules"); };
    s.fixPunctuationMarks = [](KoreanLineContext*) { g_klStages.push_back("marks"); };
    s.insertWordSpaces = [](KoreanLineContext*) { g_klStages.push_back("spaces"); };
    s.verifyHangulSyllables = [](KoreanLineContext*) { g_klStages.push_back("syllables"); };
    s.outputLineResult = [](const BITMAPPTR*, LayoutTree*, LayoutNode*, int32_t, int32_t) {
        g_klStages.push_back("output");
        return 1;
    };
    s.releaseHypotheses = [](KoreanLineContext* c) {
        g_klStages.push_back("release");
        c->ReleaseHypotheses();
    };
    return s;
}

}  // namespace

// The stages run in their fixed order; a line without boxes or with 300
// runs none after the pre-pass; a failed allocation or search ends the line
// with 0 and gives the arrays back exactly once.
TEST(KoreanLine, DriverRunsTheStagesInOrderWithinItsLimits) {
    const std::vector<std::string> all = {"prepare",    "arrays", "choose",     "commit", "refine",
                                          "line rules", "write",  "char rules", "marks",  "spaces",
                                          "syllables",  "output", "release"};
    struct Case {
        const char* what;
        int boxes;
        bool failArrays, failSearch;
        int result;
        std::vector<std::string> stages;
    };
    const Case cases[] = {
        {"no children", 0, false, false, 0, {"prepare"}},
        {"one box", 1, false, false, 1, all},
        {"299 boxes", korean::kMaxLineBoxes, false, false, 1, all},
        {"300 boxes", korean::kMaxLineBoxes + 1, false, false, 0, {"prepare"}},
        {"arrays not had", 3, true, false, 0, {"prepare", "arrays", "release"}},
        {"search out of memory", 3, false, true, 0, {"prepare", "arrays", "choose", "release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto boxes = KlRowOfBoxes(c.boxes);
        KlTree t(boxes, 4);
        KlInkImage image(2 + 8 * std::max(c.boxes, 1) + 4, 12, boxes);
        g_klStages.clear();
        g_klFailHypotheses = c.failArrays;
        g_klFailSearch = c.failSearch;
        const KoreanLineStages stages = RecordedStages(false);
        EXPECT_EQ(korean::RecognizeTextLineWith(&t.tree, t.line, 0, 0, 0xD0, 0, image.record, nullptr, &stages),
                  c.result);
        EXPECT_EQ(g_klStages, c.stages);
        // On failure the characters are the layout's.
        if (c.result == 0) {
            const auto after = t.Boxes();
            ASSERT_EQ(after.size(), boxes.size());
            for (size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(SameBox(after[i], boxes[i]));
        }
    }
    g_klFailHypotheses = g_klFailSearch = false;
}

// The pre-pass runs on line images up to 150 rows and is skipped above.
TEST(KoreanLine, DriverSkipsThePrePassOnTallLineImages) {
    for (int rows : {150, 151}) {
        SCOPED_TRACE(rows);
        // Four syllables 24 x 24 from row 10; the second with a speck under it
        // inside its box.
        std::vector<BoxRect> boxes, ink;
        for (int k = 0; k < 4; ++k) {
            const auto l = static_cast<int16_t>(4 + 30 * k);
            ink.push_back({l, 33, static_cast<int16_t>(l + 23), 10});
            boxes.push_back({l, 33, static_cast<int16_t>(l + 23), static_cast<int16_t>(k == 1 ? 2 : 10)});
        }
        ink.push_back({44, 4, 46, 2});
        KlTree t(boxes, 4);
        KlInkImage image(140, rows, ink);
        g_klStages.clear();
        const KoreanLineStages stages = RecordedStages(true);
        EXPECT_EQ(korean::RecognizeTextLineWith(&t.tree, t.line, 0, 0, 0xD0, 0, image.record, nullptr, &stages), 1);
        EXPECT_EQ(t.Boxes()[1].bottom, rows == 150 ? 10 : 2);
    }
}

// The written characters are the committed segments: nodes reused in
// order, new ones inserted, surplus ones released, '?' for a segment read as
// nothing; an empty pool ends the stage with what was written.
TEST(KoreanLine, SegmentsBecomeTheLineCharacters) {
    struct Case {
        const char* what;
        int boxes;
        int nodesLeft;                              // the line's nodes when the segments are written
        std::vector<std::pair<int, int>> segments;  // {first box, boxes}
        size_t spare;
        size_t written;
    };
    const Case cases[] = {
        {"fewer segments", 4, 4, {{0, 2}, {2, 2}}, 0, 2},
        {"no segments", 3, 3, {}, 0, 0},
        {"more segments than nodes", 4, 2, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, 4, 4},
        {"pool runs out", 4, 2, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The line holds the first nodesLeft boxes; the context all of them.
        const auto boxes = KlRowOfBoxes(c.boxes);
        KlTree t(std::vector<BoxRect>(boxes.begin(), boxes.begin() + c.nodesLeft), c.spare);
        KoreanLineContext ctx;
        ctx.tree = &t.tree;
        ctx.lineNode = t.line;
        ctx.boxCount = static_cast<int16_t>(c.boxes);
        ASSERT_EQ(ctx.PrepareHypotheses(), kStatusOk);
        for (int k = 0; k < c.boxes; ++k) ctx.hypotheses.at(k).box = boxes[static_cast<size_t>(k)];
        for (const auto& [first, length] : c.segments) {
            const int h = ctx.hypotheses.Index(first, length);
            ctx.hypotheses.SetUnionBox(h);
            ctx.hypotheses.at(h).cand = CandidateList{};
            if (length == 2) {
                ctx.hypotheses.at(h).cand.count = 1;
                ctx.hypotheses.at(h).cand.codes[0] = 0xA1B0;
                ctx.hypotheses.at(h).cand.dist[0] = 700;
            }
            ctx.segments[static_cast<size_t>(ctx.segmentCount++)] = static_cast<uint16_t>(h);
        }
        WriteSegmentNodes(&ctx);
        std::vector<const LayoutNode*> nodes;
        for (const LayoutNode* n = t.line->child; n != nullptr; n = n->next) nodes.push_back(n);
        ASSERT_EQ(nodes.size(), c.written);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const auto& [first, length] = c.segments[i];
            EXPECT_TRUE(SameBox(nodes[i]->box, ctx.hypotheses.UnionBox(first, first + length - 1)));
            ASSERT_EQ(nodes[i]->cand.count, 1);
            EXPECT_EQ(nodes[i]->cand.codes[0], length == 2 ? 0xA1B0 : '?');
            EXPECT_EQ(nodes[i]->cand.dist[0], length == 2 ? 700 : 5000);
        }
    }
}

// The pre-pass on drawn lines of four or five 24 x 24 syllables from row 10:
// a speck under a syllable inside its box is cut off, a box no taller than
// 3/4 of the typical height is never cut, an exclamation mark keeps its
// dot, a small speck far under the previous character is released and a
// small mark at its height stays.
TEST(KoreanLine, PrePassCutsAndReleases) {
    struct Case {
        const char* what;
        std::vector<BoxRect> extraInk;
        std::vector<BoxRect> boxes;  // the line's boxes, in order
        std::vector<BoxRect> expected;
    };
    const BoxRect s0{4, 33, 27, 10}, s2{64, 33, 87, 10}, s3{94, 33, 117, 10};
    const Case cases[] = {
        {"speck under a syllable",
         {{34, 33, 57, 10}, {44, 4, 46, 2}},
         {s0, {34, 33, 57, 2}, s2, s3},
         {s0, {34, 33, 57, 10}, s2, s3}},
        {"short box with a blank row",
         {{36, 17, 50, 10}, {36, 25, 50, 20}},
         {s0, {36, 25, 50, 10}, s2, s3},
         {s0, {36, 25, 50, 10}, s2, s3}},
        {"exclamation mark",
         {{40, 33, 42, 15}, {40, 12, 42, 10}},
         {s0, {40, 33, 42, 10}, s2, s3},
         {s0, {40, 33, 42, 10}, s2, s3}},
        {"far speck under the previous character",
         {{34, 33, 57, 10}, {59, 4, 61, 2}},
         {s0, {34, 33, 57, 10}, {59, 4, 61, 2}, s2, s3},
         {s0, {34, 33, 57, 10}, s2, s3}},
        {"mark at the previous character's height",
         {{34, 33, 57, 10}, {59, 12, 61, 10}},
         {s0, {34, 33, 57, 10}, {59, 12, 61, 10}, s2, s3},
         {s0, {34, 33, 57, 10}, {59, 12, 61, 10}, s2, s3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BoxRect> ink = {s0, s2, s3};
        ink.insert(ink.end(), c.extraInk.begin(), c.extraInk.end());
        KlInkImage image(130, 40, ink);
        KlTree t(c.boxes, 0);
        PrepareLineBoxes(&image.record, &t.tree, t.line);
        const auto after = t.Boxes();
        ASSERT_EQ(after.size(), c.expected.size());
        for (size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(SameBox(after[i], c.expected[i]))
                << after[i].left << "," << after[i].top << "," << after[i].right << "," << after[i].bottom;
        }
    }
}

// A thin straight stroke, a stroke with a flag to the left at its head (a
// '1'), and a block.
TEST(KoreanLine, StrokeLikeBoxes) {
    KlInkImage image(60, 40, {{2, 30, 4, 2}, {20, 24, 24, 2}, {14, 30, 24, 25}, {40, 20, 55, 5}});
    EXPECT_EQ(IsStrokeLike(image.record, {2, 30, 4, 2}), 1);
    EXPECT_EQ(IsStrokeLike(image.record, {14, 30, 24, 2}), 2);
    EXPECT_EQ(IsStrokeLike(image.record, {40, 20, 55, 5}), 0);
}

namespace {

// Reads each single box as scripted, every longer run as nothing.
class KlBoxReader : public cjk::SegmentClassifier {
public:
    explicit KlBoxReader(std::vector<uint16_t> codes) : m_codes(std::move(codes)) {}
    int Classify(const cjk::CharImage&, uint16_t, int firstBox, int lastBox, CandidateList* out) override {
        *out = CandidateList{};
        if (firstBox != lastBox || firstBox < 0 || firstBox >= static_cast<int>(m_codes.size())) return 0;
        out->count = 1;
        out->codes[0] = m_codes[static_cast<size_t>(firstBox)];
        out->dist[0] = 500;
        return 0;
    }

private:
    std::vector<uint16_t> m_codes;
};

}  // namespace

// With the recogniser's own stages a line of 299 well-read boxes comes back
// as 299 characters with their readings; 300 boxes are refused untouched.
TEST(KoreanLine, DriverReadsUpTo299Boxes) {
    for (int n : {3, korean::kMaxLineBoxes, korean::kMaxLineBoxes + 1}) {
        SCOPED_TRACE(n);
        const auto boxes = KlRowOfBoxes(n);
        KlTree t(boxes, 4);
        KlInkImage image(2 + 8 * n + 4, 12, boxes);
        std::vector<uint16_t> codes;
        for (int k = 0; k < n; ++k) codes.push_back(static_cast<uint16_t>('a' + k % 26));
        KlBoxReader reader(codes);
        const int result =
            korean::RecognizeTextLineWith(&t.tree, t.line, 0, 0, 0xD0, 0, image.record, &reader, nullptr);
        EXPECT_EQ(result, n <= korean::kMaxLineBoxes ? 1 : 0);
        std::vector<const LayoutNode*> nodes;
        for (const LayoutNode* c = t.line->child; c != nullptr; c = c->next) nodes.push_back(c);
        ASSERT_EQ(nodes.size(), static_cast<size_t>(n));
        if (result == 0) continue;
        for (int k = 0; k < n; ++k) {
            EXPECT_TRUE(SameBox(nodes[static_cast<size_t>(k)]->box, boxes[static_cast<size_t>(k)]));
            EXPECT_EQ(nodes[static_cast<size_t>(k)]->cand.codes[0], codes[static_cast<size_t>(k)]);
        }
    }
}
