// Rendered Chinese, Japanese and Korean pages through the line-finding call.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "base/node_ops.h"
#include "base/scoped_injection.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/da_analysis.h"
#include "layout/tests/grouping_tree_kit.h"
#include "layout/tests/linefind_fixture.h"
#include "layout/text_lines.h"
#include "testkit/page_render.h"

namespace {

using engine::LayoutNode;
using engine::LineBoxRecord;
using testkit::CjkScript;
using testkit::PageBox;

struct Found {
    int32_t status = 0;
    std::vector<LineBoxRecord> boxes;
    std::vector<uint8_t> block;
    const engine::LayoutTree& tree() const { return *reinterpret_cast<const engine::LayoutTree*>(block.data()); }
};

Found FindLines(engine::BITMAPPTR* image, int32_t flow, uint16_t language) {
    Found f;
    int32_t count = 0;
    const int32_t size =
        engine::GetLine_Skew(image, nullptr, flow, &count, nullptr, engine::kLineBoxCapacity, language);
    if (size <= 0) {
        f.status = size;
        return f;
    }
    f.block.assign(static_cast<size_t>(size), 0);
    f.boxes.assign(engine::kLineBoxCapacity, LineBoxRecord{});
    f.status =
        engine::GetLine_Skew(image, f.block.data(), flow, &count, f.boxes.data(), engine::kLineBoxCapacity, language);
    f.boxes.resize(static_cast<size_t>(std::max(count, 0)));
    return f;
}

int Overlap(const PageBox& a, const PageBox& b) {
    const int l = std::max(a.left, b.left), r = std::min(a.right, b.right);
    const int t = std::max(a.top, b.top), bo = std::min(a.bottom, b.bottom);
    return r >= l && bo >= t ? (r - l + 1) * (bo - t + 1) : 0;
}

// Font file, face family and script of a page.
// The options of a `width` x `height` page set in face `family` of the font
// file `file` at `pixelSize` px: font stays empty when the file is not
// installed, faceIndex is negative when the file lacks the face.
testkit::CjkPageOptions CjkPageOptionsIn(const char* file, const char* family, CjkScript script, int width, int height,
                                         int pixelSize) {
    testkit::CjkPageOptions o;
    o.font = testkit::FindFont(file);
    if (o.font.empty()) return o;
    o.faceIndex = testkit::FindFaceIndex(o.font, family);
    o.width = width;
    o.height = height;
    o.script = script;
    o.pixelSize = pixelSize;
    return o;
}

// A parameterised case's test name: its own name.
template <class Case>
std::string CjkCaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

struct PageCase {
    const char* name;
    const char* file;
    const char* family;
    CjkScript script;
    uint16_t language;  // engine code: 1 Big5, 2 GB, 3 Shift-JIS, 4 Korean
    bool vertical;
    int32_t flow;
    int pixelSize;
};

class CjkRenderedPages : public ::testing::TestWithParam<std::tuple<PageCase, uint32_t>> {};

// Every printed line is found: each box lies on one printed line, the boxes
// of a line cover it (IoU >= 0.8), and the piece holding most of each line
// reads the page's way; the lines come in reading order (rows down the page,
// columns from the right). A line may still be in pieces where the chaining
// stops behind a character much smaller than its neighbours (a one-stroke
// character, a stroke of a Hangul syllable, a comma): joining those is the
// line merges' work. With the flow given every line reads that way and a
// vertical page's group is marked as given.
TEST_P(CjkRenderedPages, EveryPrintedLineIsFoundInReadingOrder) {
    const auto& [c, seed] = GetParam();
    testkit::CjkPageOptions o =
        CjkPageOptionsIn(c.file, c.family, c.script, c.vertical ? 700 : 760, c.vertical ? 640 : 560, c.pixelSize);
    if (o.font.empty()) GTEST_SKIP() << c.file << " not installed (fonts-noto-cjk)";
    ASSERT_GE(o.faceIndex, 0) << c.family;
    engine::ScopedInjection finder{engine::SetFindTextLinesCJK, &engine::cjk::FindTextLinesCJK};

    o.vertical = c.vertical;
    o.punctuation = false;
    o.seed = static_cast<uint32_t>(c.pixelSize * 7 + c.language) + seed;
    const testkit::ComposedPage page = testkit::ComposeCjkPage(o);
    const std::vector<PageBox>& truth = page.truth.lines;
    ASSERT_GE(truth.size(), 5u);
    linefind_test::EngineImage image(page.grey);
    const Found found = FindLines(&image.record, c.flow, c.language);
    ASSERT_EQ(found.status, 0);
    std::string listed;
    for (const LineBoxRecord& r : found.boxes)
        listed += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
                  std::to_string(r.bottom) + ")";
    SCOPED_TRACE("found:" + listed);

    // Box i is the tree's line i.
    const engine::LayoutTree& tree = found.tree();
    EXPECT_TRUE(grouping_kit::TreeIsConsistent(tree));
    EXPECT_TRUE(grouping_kit::LinesAreTight(tree));
    ASSERT_NE(tree.firstGroup, nullptr);
    std::vector<const LayoutNode*> lines;
    for (const LayoutNode* l = tree.firstGroup->child; l; l = l->next) lines.push_back(l);
    ASSERT_EQ(lines.size(), found.boxes.size());
    const uint16_t pageFlow = c.vertical ? engine::kFlowVertical : engine::kFlowHorizontal;
    const bool given = c.flow != 0;
    if (c.flow == engine::cjk::kFlowCodeVertical) {
        EXPECT_EQ(tree.firstGroup->mark, engine::cjk::kGroupVerticalGiven);
    }

    std::vector<PageBox> cover(truth.size());
    std::vector<int> mainPiece(truth.size(), -1), mainArea(truth.size(), 0);
    int previousLine = 0;
    for (size_t b = 0; b < found.boxes.size(); ++b) {
        const PageBox box = linefind_test::ToPageBox(found.boxes[b]);
        int on = -1, onLines = 0;
        for (size_t t = 0; t < truth.size(); ++t)
            if (2 * Overlap(box, truth[t]) > box.width() * box.height()) on = static_cast<int>(t), ++onLines;
        ASSERT_EQ(onLines, 1) << "box " << b << " lies on " << onLines << " printed lines";
        const size_t t = static_cast<size_t>(on);
        PageBox& u = cover[t];
        u = u.empty() ? box
                      : PageBox{std::min(u.left, box.left), std::min(u.top, box.top), std::max(u.right, box.right),
                                std::max(u.bottom, box.bottom)};
        if (Overlap(box, truth[t]) > mainArea[t])
            mainArea[t] = Overlap(box, truth[t]), mainPiece[t] = static_cast<int>(b);
        const uint16_t flow = engine::NodeFlowOrient(lines[b]);
        if (given) {
            EXPECT_EQ(flow, pageFlow) << "box " << b;
        }
        // The printed lines were added top down, or column by column from
        // the right.
        if (flow == pageFlow) {
            EXPECT_GE(on, previousLine) << "box " << b << " comes after a box of a later line";
            previousLine = on;
        }
    }
    for (size_t t = 0; t < truth.size(); ++t) {
        EXPECT_GE(testkit::BoxIoU(cover[t], truth[t]), 0.8) << "printed line " << t;
        ASSERT_GE(mainPiece[t], 0) << "printed line " << t;
        EXPECT_EQ(engine::NodeFlowOrient(lines[static_cast<size_t>(mainPiece[t])]), pageFlow) << "printed line " << t;
    }
}

const PageCase kPages[] = {
    {"SimplifiedGiven", "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", CjkScript::kSimplifiedChinese, 2, false, 16, 36},
    {"SimplifiedAuto", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC", CjkScript::kSimplifiedChinese, 2, false, 0, 32},
    {"TraditionalGiven", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK TC", CjkScript::kTraditionalChinese, 1, false, 16,
     40},
    {"TraditionalAuto", "NotoSansCJK-Regular.ttc", "Noto Sans CJK TC", CjkScript::kTraditionalChinese, 1, false, 0, 38},
    {"JapaneseVerticalGiven", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", CjkScript::kJapanese, 3, true, 32, 36},
    {"JapaneseVerticalAuto", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", CjkScript::kJapanese, 3, true, 0, 34},
    // Korean pages are laid out horizontally by the document analysis; with
    // automatic flow the page takes the orientation most of its pieces
    // vote for, and Hangul's stacked pieces can vote a page vertical.
    {"KoreanGiven", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", CjkScript::kKorean, 4, false, 16, 36},
};

INSTANTIATE_TEST_SUITE_P(Pages, CjkRenderedPages,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(0u, 1u)),
                         [](const ::testing::TestParamInfo<std::tuple<PageCase, uint32_t>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Harder pages through the line-finding call with automatic flow: wide
// gaps inside lines, two columns 1.5 characters apart, a side column of
// notes in smaller type, vertical columns ending in stops. Every printed line
// is matched by exactly one box at IoU >= 0.8, no box takes ink of two
// blocks (across a gutter), and each glyph (punctuation among them) lies
// inside the box of its line.
struct StressCase {
    const char* name;
    testkit::CjkStress stress;
    bool vertical;
    CjkScript script;
    const char* family;
    uint16_t language;
};

class CjkStressPages : public ::testing::TestWithParam<StressCase> {};

TEST_P(CjkStressPages, OneBoxPerPrintedLine) {
    const StressCase& c = GetParam();
    testkit::CjkPageOptions o = CjkPageOptionsIn("NotoSansCJK-Regular.ttc", c.family, c.script, 900, 700, 30);
    if (o.font.empty()) GTEST_SKIP() << "NotoSansCJK-Regular.ttc not installed (fonts-noto-cjk)";
    ASSERT_GE(o.faceIndex, 0) << c.family;
    engine::ScopedInjection finder{engine::SetFindTextLinesCJK, &engine::cjk::FindTextLinesCJK};
    o.vertical = c.vertical;
    o.stress = c.stress;
    o.seed = 7;
    const testkit::ComposedPage page = testkit::ComposeCjkPage(o);
    const testkit::PageTruth& truth = page.truth;
    ASSERT_GE(truth.lines.size(), 5u);
    linefind_test::EngineImage image(page.grey);
    const Found found = FindLines(&image.record, 0, c.language);
    ASSERT_EQ(found.status, 0);
    std::vector<PageBox> boxes;
    for (const LineBoxRecord& r : found.boxes) boxes.push_back(linefind_test::ToPageBox(r));
    std::vector<int> glyphs(truth.lines.size(), 0);
    for (int t : truth.glyphLine) ++glyphs[static_cast<size_t>(t)];
    std::vector<int> match(truth.lines.size(), -1);
    for (size_t t = 0; t < truth.lines.size(); ++t) {
        // A line of one lone stop is not found yet: the line filter drops it.
        if (glyphs[t] == 1) continue;
        int count = 0;
        for (size_t b = 0; b < boxes.size(); ++b)
            if (testkit::BoxIoU(boxes[b], truth.lines[t]) >= 0.8) ++count, match[t] = static_cast<int>(b);
        EXPECT_EQ(count, 1) << "printed line " << t;
    }
    for (size_t b = 0; b < boxes.size(); ++b) {
        std::vector<int> blocks;
        for (size_t t = 0; t < truth.lines.size(); ++t)
            if (Overlap(boxes[b], truth.lines[t]) > 0) blocks.push_back(truth.lineBlock[t]);
        std::sort(blocks.begin(), blocks.end());
        EXPECT_LE(std::unique(blocks.begin(), blocks.end()) - blocks.begin(), 1) << "box " << b << " crosses a gutter";
    }
    for (size_t g = 0; g < truth.glyphs.size(); ++g) {
        const PageBox& glyph = truth.glyphs[g];
        const int t = truth.glyphLine[g];
        if (glyph.empty() || match[static_cast<size_t>(t)] < 0) continue;
        // Two pixels of slack: ink pieces below the noise floor count in a
        // glyph's box, not in its line's.
        const PageBox& box = boxes[static_cast<size_t>(match[static_cast<size_t>(t)])];
        const PageBox wider{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
        EXPECT_EQ(Overlap(glyph, wider), glyph.width() * glyph.height()) << "glyph " << g << " of printed line " << t;
    }
}

const StressCase kStressPages[] = {
    {"WideGapsChinese", testkit::CjkStress::kWideGaps, false, CjkScript::kSimplifiedChinese, "Noto Sans CJK SC", 2},
    {"NarrowGutterJapanese", testkit::CjkStress::kNarrowGutter, false, CjkScript::kJapanese, "Noto Sans CJK JP", 3},
    {"SideNotesChinese", testkit::CjkStress::kSideNotes, false, CjkScript::kTraditionalChinese, "Noto Sans CJK TC", 1},
    {"FrameJapaneseVertical", testkit::CjkStress::kFrame, true, CjkScript::kJapanese, "Noto Sans CJK JP", 3},
    {"StopsChineseVertical", testkit::CjkStress::kStops, true, CjkScript::kSimplifiedChinese, "Noto Sans CJK SC", 2},
    {"StopsJapanese", testkit::CjkStress::kStops, false, CjkScript::kJapanese, "Noto Sans CJK JP", 3},
};

INSTANTIATE_TEST_SUITE_P(Stress, CjkStressPages, ::testing::ValuesIn(kStressPages), CjkCaseName<StressCase>);

// The document analysis on a two-column horizontal page and on a vertical
// page: one group per printed block, at IoU >= 0.8, in reading order.
struct BlockCase {
    const char* name;
    CjkScript script;
    const char* family;
    uint16_t language;
    bool vertical;
};

class CjkPageBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(CjkPageBlocks, OneGroupPerBlock) {
    const BlockCase& c = GetParam();
    testkit::CjkPageOptions o = CjkPageOptionsIn("NotoSansCJK-Regular.ttc", c.family, c.script, 900, 700, 30);
    if (o.font.empty()) GTEST_SKIP() << "NotoSansCJK-Regular.ttc not installed (fonts-noto-cjk)";
    ASSERT_GE(o.faceIndex, 0) << c.family;
    engine::ScopedInjection finder{engine::SetFindTextLinesCJK, &engine::cjk::FindTextLinesCJK};
    o.vertical = c.vertical;
    o.columns = c.vertical ? 1 : 2;
    o.seed = 11;
    const testkit::ComposedPage page = testkit::ComposeCjkPage(o);
    linefind_test::EngineImage image(page.grey);
    engine::DaResult result{};
    ASSERT_EQ(engine::DaAnalysis_Conn(&image.record, &result, 0, static_cast<int16_t>(c.language)), 0);
    std::vector<PageBox> groups;
    for (int i = 0; i < result.groupCount; ++i) {
        const engine::DaGroupRecord& g = result.groups[i];
        groups.push_back(PageBox{g.left, g.top, g.right, g.bottom});
        EXPECT_EQ(g.vertical, c.vertical ? 1 : 0) << "group " << i;
    }
    engine::DaFreeData(&result);
    const std::vector<PageBox>& blocks = page.truth.blocks;
    ASSERT_EQ(groups.size(), blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b)
        EXPECT_GE(testkit::BoxIoU(groups[b], blocks[b]), 0.8)
            << "block " << b << " group " << groups[b].left << "," << groups[b].top << "-" << groups[b].right << ","
            << groups[b].bottom;
}

const BlockCase kBlockPages[] = {
    {"TwoColumnsChinese", CjkScript::kSimplifiedChinese, "Noto Sans CJK SC", 2, false},
    {"VerticalJapanese", CjkScript::kJapanese, "Noto Sans CJK JP", 3, true},
};

INSTANTIATE_TEST_SUITE_P(Blocks, CjkPageBlocks, ::testing::ValuesIn(kBlockPages), CjkCaseName<BlockCase>);

}  // namespace

namespace {

// Pages mixing both orientations through the line-finding call with
// automatic flow: every printed line is matched by one box at IoU >= 0.8 and
// that line reads the way its block does (the vertical body or side column
// 1, heading, caption and horizontal text 0).
struct MixedCase {
    const char* name;
    testkit::CjkMixed kind;
    CjkScript script;
    const char* file;
    const char* family;
    uint16_t language;
    int pixelSize;
    const char* knownFault;  // a fault not yet mended: the page is skipped, saying why
};

class CjkMixedPages : public ::testing::TestWithParam<MixedCase> {};

TEST_P(CjkMixedPages, EveryLineInItsOrientation) {
    const MixedCase& c = GetParam();
    if (c.knownFault) GTEST_SKIP() << "known fault: " << c.knownFault;
    testkit::CjkPageOptions o = CjkPageOptionsIn(c.file, c.family, c.script, 900, 760, c.pixelSize);
    if (o.font.empty()) GTEST_SKIP() << c.file << " not installed (fonts-noto-cjk)";
    ASSERT_GE(o.faceIndex, 0) << c.family;
    engine::ScopedInjection finder{engine::SetFindTextLinesCJK, &engine::cjk::FindTextLinesCJK};
    o.punctuation = false;
    o.seed = static_cast<uint32_t>(c.pixelSize);
    const testkit::ComposedPage page = testkit::ComposeMixedCjkPage(o, c.kind);
    const testkit::PageTruth& truth = page.truth;
    linefind_test::EngineImage image(page.grey);
    const Found found = FindLines(&image.record, 0, c.language);
    ASSERT_EQ(found.status, 0);
    const engine::LayoutTree& tree = found.tree();
    EXPECT_TRUE(grouping_kit::TreeIsConsistent(tree));
    EXPECT_TRUE(grouping_kit::LinesAreTight(tree));
    ASSERT_NE(tree.firstGroup, nullptr);
    std::vector<const LayoutNode*> lines;
    for (const LayoutNode* l = tree.firstGroup->child; l; l = l->next) lines.push_back(l);
    ASSERT_EQ(lines.size(), found.boxes.size());
    std::string listed;
    for (size_t b = 0; b < found.boxes.size(); ++b) {
        const LineBoxRecord& r = found.boxes[b];
        listed += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
                  std::to_string(r.bottom) + ")" + (engine::NodeFlowOrient(lines[b]) ? "v" : "h");
    }
    SCOPED_TRACE("found:" + listed);
    for (size_t t = 0; t < truth.lines.size(); ++t) {
        int count = 0, match = -1;
        for (size_t b = 0; b < found.boxes.size(); ++b)
            if (testkit::BoxIoU(linefind_test::ToPageBox(found.boxes[b]), truth.lines[t]) >= 0.8)
                ++count, match = static_cast<int>(b);
        EXPECT_EQ(count, 1) << "printed line " << t;
        if (match < 0) continue;
        EXPECT_EQ(engine::NodeFlowOrient(lines[static_cast<size_t>(match)]), truth.lineVertical[t] ? 1 : 0)
            << "printed line " << t;
    }
}

const MixedCase kMixedPages[] = {
    {"JapaneseHeadingColumnsCaption36", testkit::CjkMixed::kHeadingColumnsCaption, CjkScript::kJapanese,
     "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", 3, 36, nullptr},
    {"JapaneseHeadingColumnsCaption40", testkit::CjkMixed::kHeadingColumnsCaption, CjkScript::kJapanese,
     "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", 3, 40, nullptr},
    {"JapaneseHeadingColumnsCaptionSerif32", testkit::CjkMixed::kHeadingColumnsCaption, CjkScript::kJapanese,
     "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", 3, 32, nullptr},
    {"ChineseSideColumn36", testkit::CjkMixed::kSideColumn, CjkScript::kSimplifiedChinese, "NotoSansCJK-Regular.ttc",
     "Noto Sans CJK SC", 2, 36, nullptr},
    {"ChineseSideColumnSerif34", testkit::CjkMixed::kSideColumn, CjkScript::kTraditionalChinese,
     "NotoSerifCJK-Regular.ttc", "Noto Serif CJK TC", 1, 34, nullptr},
    {"ChineseSideColumnSerif40", testkit::CjkMixed::kSideColumn, CjkScript::kTraditionalChinese,
     "NotoSerifCJK-Regular.ttc", "Noto Serif CJK TC", 1, 40, nullptr},
    {"ChineseSideColumn40", testkit::CjkMixed::kSideColumn, CjkScript::kSimplifiedChinese, "NotoSansCJK-Regular.ttc",
     "Noto Sans CJK SC", 2, 40, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Mixed, CjkMixedPages, ::testing::ValuesIn(kMixedPages), CjkCaseName<MixedCase>);

// Lines whose glyphs touch (tracking -2 to -4 px) give, line by line within
// 10 %, one character per glyph with automatic flow and as many characters
// as the same text at normal tracking with the flow given: the ink split
// takes apart what the touching joined, and the pieces lying in one cell of
// the line's glyph grid join.
struct TouchingCase {
    const char* name;
    CjkScript script;
    const char* family;
    uint16_t language;
    int pixelSize, tracking;
};

class CjkTouchingGlyphs : public ::testing::TestWithParam<TouchingCase> {};

// Characters of the tree line that best covers each printed line (-1 when
// no line covers one at IoU >= 0.8).
std::vector<int> CharsPerPrintedLine(const testkit::ComposedPage& page, int32_t flow, uint16_t language) {
    linefind_test::EngineImage image(page.grey);
    const Found found = FindLines(&image.record, flow, language);
    std::vector<int> chars(page.truth.lines.size(), -1);
    if (found.status != 0 || found.tree().firstGroup == nullptr) return chars;
    EXPECT_TRUE(grouping_kit::TreeIsConsistent(found.tree()));
    std::vector<const LayoutNode*> lines;
    for (const LayoutNode* l = found.tree().firstGroup->child; l; l = l->next) lines.push_back(l);
    for (size_t t = 0; t < chars.size(); ++t) {
        double best = 0.8;
        for (size_t b = 0; b < found.boxes.size() && b < lines.size(); ++b) {
            const double iou = testkit::BoxIoU(linefind_test::ToPageBox(found.boxes[b]), page.truth.lines[t]);
            if (iou >= best) best = iou, chars[t] = static_cast<int>(engine::CountChildren(lines[b]));
        }
    }
    return chars;
}

TEST_P(CjkTouchingGlyphs, AsManyCharactersAsAtNormalTracking) {
    const TouchingCase& c = GetParam();
    testkit::CjkPageOptions o = CjkPageOptionsIn("NotoSansCJK-Regular.ttc", c.family, c.script, 760, 420, c.pixelSize);
    if (o.font.empty()) GTEST_SKIP() << "NotoSansCJK-Regular.ttc not installed (fonts-noto-cjk)";
    ASSERT_GE(o.faceIndex, 0) << c.family;
    engine::ScopedInjection finder{engine::SetFindTextLinesCJK, &engine::cjk::FindTextLinesCJK};
    o.punctuation = false;
    o.seed = static_cast<uint32_t>(c.pixelSize + c.tracking);
    const testkit::ComposedPage normal = testkit::ComposeCjkPage(o);
    o.tracking = c.tracking;
    const testkit::ComposedPage touching = testkit::ComposeCjkPage(o);
    ASSERT_EQ(normal.truth.lines.size(), touching.truth.lines.size());
    std::vector<int> glyphs(touching.truth.lines.size(), 0);
    for (int t : touching.truth.glyphLine) ++glyphs[static_cast<size_t>(t)];
    auto total = [](const std::vector<int>& v) {
        int n = 0;
        for (int k : v) n += std::max(k, 0);
        return n;
    };
    int glyphCount = 0;
    std::string perLine, perLineGiven;
    for (int32_t flow : {0, static_cast<int32_t>(engine::cjk::kFlowCodeHorizontal)}) {
        const std::vector<int> touched = CharsPerPrintedLine(touching, flow, c.language);
        const std::vector<int> spaced = CharsPerPrintedLine(normal, flow, c.language);
        for (size_t t = 0; t < glyphs.size(); ++t) {
            EXPECT_GE(touched[t], 0) << "flow " << flow << ": printed line " << t << " not found";
            // Against the glyphs where the broken-character merge runs (the
            // flow automatic), else against the same line at normal tracking.
            const int want = flow == 0 ? glyphs[t] : spaced[t];
            EXPECT_LE(10 * std::abs(touched[t] - want), want)
                << "flow " << flow << ": printed line " << t << ": " << touched[t] << " characters for " << want;
            if (flow == 0)
                glyphCount += glyphs[t], perLine += " " + std::to_string(touched[t]) + "/" + std::to_string(glyphs[t]);
            else
                perLineGiven += " " + std::to_string(touched[t]) + "/" + std::to_string(spaced[t]);
        }
        EXPECT_LE(10 * std::abs(total(touched) - total(spaced)), total(spaced))
            << "flow " << flow << ": " << total(touched) << " characters, " << total(spaced) << " at normal tracking";
    }
    std::printf("characters/glyphs per line at flow 0:%s (%d glyphs)\n", perLine.c_str(), glyphCount);
    std::printf("characters per line at flow 16, touching/normal tracking:%s\n", perLineGiven.c_str());
}

const TouchingCase kTouchingPages[] = {
    {"Chinese32Minus2", CjkScript::kSimplifiedChinese, "Noto Sans CJK SC", 2, 32, -2},
    {"Japanese36Minus3", CjkScript::kJapanese, "Noto Sans CJK JP", 3, 36, -3},
    {"Chinese40Minus4", CjkScript::kTraditionalChinese, "Noto Sans CJK TC", 1, 40, -4},
};

INSTANTIATE_TEST_SUITE_P(Touching, CjkTouchingGlyphs, ::testing::ValuesIn(kTouchingPages), CjkCaseName<TouchingCase>);

}  // namespace
