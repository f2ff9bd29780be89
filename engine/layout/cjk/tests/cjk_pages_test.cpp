// Rendered Chinese, Japanese and Korean pages through the line-finding call.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/node_ops.h"
#include "base/scoped_injection.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/tests/grouping_tree_kit.h"
#include "layout/tests/linefind_fixture.h"
#include "layout/text_lines.h"
#include "testkit/page_render.h"

namespace {

using engine::LineBoxRecord;
using testkit::CjkScript;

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

// Font file, face family (empty: a single face) and script of a page.
struct PageCase {
    const char* name;
    const char* file;
    const char* family;
    CjkScript script;
    uint16_t language;  // engine code: 1 Big5, 2 GB, 3 Shift-JIS, 4 Korean
    bool vertical;
    int32_t flow;
    int pixelSize;
    // Every printed line comes out as one box. Elsewhere the chaining may
    // stop after a character much smaller than its neighbours (a one-stroke
    // character, a stroke of a Hangul syllable) and the pieces stay apart
    // until the line merges join them.
    bool wholeLines;
};

class CjkRenderedPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(CjkRenderedPages, EveryPrintedLineIsOneBoxInReadingOrder) {
    const PageCase& c = GetParam();
    const auto font = testkit::FindFont(c.file);
    if (font.empty()) GTEST_SKIP() << c.file << " not installed (fonts-noto-cjk)";
    const int face = testkit::FindFaceIndex(font, c.family);
    ASSERT_GE(face, 0) << c.family;
    engine::ScopedInjection finder{engine::SetFindTextLinesCJK, &engine::cjk::FindTextLinesCJK};

    testkit::CjkPageOptions o;
    o.width = c.vertical ? 700 : 760;
    o.height = c.vertical ? 640 : 560;
    o.script = c.script;
    o.font = font;
    o.faceIndex = face;
    o.pixelSize = c.pixelSize;
    o.vertical = c.vertical;
    // A comma inside a line leaves a gap the chaining does not bridge; the
    // line merges that rejoin such pieces are not part of this stage.
    o.punctuationInLines = false;
    o.seed = static_cast<uint32_t>(c.pixelSize * 7 + c.language);
    const testkit::ComposedPage page = testkit::ComposeCjkPage(o);
    const std::vector<testkit::PageBox>& truth = page.truth.lines;
    ASSERT_GE(truth.size(), 5u);
    if (getenv("CJK_DEBUG")) {
        for (size_t g = 0; g < page.truth.glyphs.size(); ++g)
            if (page.truth.glyphLine[g] == 0)
                printf("glyph %zu: %d,%d-%d,%d\n", g, page.truth.glyphs[g].left, page.truth.glyphs[g].top,
                       page.truth.glyphs[g].right, page.truth.glyphs[g].bottom);
    }
    linefind_test::EngineImage image(page.grey);
    const Found found = FindLines(&image.record, c.flow, c.language);
    ASSERT_EQ(found.status, 0);
    if (getenv("CJK_DEBUG")) {
        for (const engine::LayoutNode* g = found.tree().firstGroup; g; g = g->next)
            for (const engine::LayoutNode* l = g->child; l; l = l->next) {
                printf("line %d,%d,%d,%d:", l->box.left, l->box.top, l->box.right, l->box.bottom);
                for (const engine::LayoutNode* ch = l->child; ch; ch = ch->next)
                    printf(" [%d,%d,%d,%d f%d]", ch->box.left, ch->box.top, ch->box.right, ch->box.bottom,
                           engine::NodeFlowOrient(ch));
                printf("\n");
            }
    }

    std::string listed;
    for (const LineBoxRecord& r : found.boxes)
        listed += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
                  std::to_string(r.bottom) + ")";
    SCOPED_TRACE("found:" + listed);

    // Every box lies on one printed line (more than half of it inside that
    // line and no other); the boxes of a line cover it at IoU >= 0.8.
    std::vector<testkit::PageBox> cover(truth.size());
    int previousLine = 0;
    for (size_t b = 0; b < found.boxes.size(); ++b) {
        const testkit::PageBox box = linefind_test::ToPageBox(found.boxes[b]);
        int on = -1, lines = 0;
        for (size_t t = 0; t < truth.size(); ++t) {
            const int l = std::max(box.left, truth[t].left), r = std::min(box.right, truth[t].right);
            const int tp = std::max(box.top, truth[t].top), bt = std::min(box.bottom, truth[t].bottom);
            if (r >= l && bt >= tp && 2 * (r - l + 1) * (bt - tp + 1) > box.width() * box.height())
                on = static_cast<int>(t), ++lines;
        }
        ASSERT_EQ(lines, 1) << "box " << b << " lies on " << lines << " printed lines";
        testkit::PageBox& u = cover[static_cast<size_t>(on)];
        u = u.empty() ? box
                      : testkit::PageBox{std::min(u.left, box.left), std::min(u.top, box.top),
                                         std::max(u.right, box.right), std::max(u.bottom, box.bottom)};
        // Reading order: the printed lines were added top to bottom, or
        // column by column from the right.
        EXPECT_GE(on, previousLine) << "box " << b << " comes after a box of a later line";
        previousLine = on;
    }
    for (size_t t = 0; t < truth.size(); ++t) {
        EXPECT_GE(testkit::BoxIoU(cover[t], truth[t]), 0.8) << "printed line " << t;
        if (!c.wholeLines) continue;
        int whole = 0;
        for (const LineBoxRecord& r : found.boxes)
            whole += testkit::BoxIoU(linefind_test::ToPageBox(r), truth[t]) >= 0.8;
        EXPECT_EQ(whole, 1) << "printed line " << t << " is not one box";
    }

    // The tree the caller's later stages read: lines in the flow of the page,
    // a vertical page's group marked as given, every line tight on its
    // characters.
    const engine::LayoutTree& tree = found.tree();
    EXPECT_TRUE(grouping_kit::TreeIsConsistent(tree));
    EXPECT_TRUE(grouping_kit::LinesAreTight(tree));
    ASSERT_NE(tree.firstGroup, nullptr);
    if (c.flow == engine::cjk::kFlowCodeVertical) EXPECT_EQ(tree.firstGroup->mark, engine::cjk::kGroupVerticalGiven);
    for (const engine::LayoutNode* line = tree.firstGroup->child; line; line = line->next)
        EXPECT_EQ(engine::NodeFlowOrient(line), c.vertical ? engine::kFlowVertical : engine::kFlowHorizontal);
}

INSTANTIATE_TEST_SUITE_P(Pages, CjkRenderedPages,
                         ::testing::Values(PageCase{"SimplifiedGiven", "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC",
                                                    CjkScript::kSimplifiedChinese, 2, false, 16, 36, true},
                                           PageCase{"SimplifiedAuto", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC",
                                                    CjkScript::kSimplifiedChinese, 2, false, 0, 32, false},
                                           PageCase{"TraditionalGiven", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK TC",
                                                    CjkScript::kTraditionalChinese, 1, false, 16, 40, true},
                                           PageCase{"TraditionalAuto", "NotoSansCJK-Regular.ttc", "Noto Sans CJK TC",
                                                    CjkScript::kTraditionalChinese, 1, false, 0, 38, false},
                                           PageCase{"JapaneseVerticalGiven", "NotoSerifCJK-Regular.ttc",
                                                    "Noto Serif CJK JP", CjkScript::kJapanese, 3, true, 32, 36, true},
                                           PageCase{"JapaneseVerticalAuto", "NotoSansCJK-Regular.ttc",
                                                    "Noto Sans CJK JP", CjkScript::kJapanese, 3, true, 0, 34, true},
                                           PageCase{"KoreanAuto", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR",
                                                    CjkScript::kKorean, 4, false, 0, 36, false}),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
