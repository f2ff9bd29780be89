// Rendered strips grouped end to end: the components of a strip with cut
// neighbour lines, a bar at the right border and specks come out as the one
// central line.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/cc_node_tree.h"
#include "base/hd_bitmap.h"
#include "base/image/image_tools.h"
#include "base/image/packed_dib.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"
#include "testkit/packed_dib.h"
#include "testkit/strip_render.h"

namespace {

using engine::CCNodeTree;
using engine::CGroupingScanEye;
using engine::LayoutNode;

// The components of a grey strip after the noise pass, as the scan-eye
// process hands them to the grouping; the image rows stay alive with it.
struct StripTree {
    explicit StripTree(const testkit::GreyImage& grey, uint16_t modeWord) : block(testkit::PackedDib(grey, 1, 1)) {
        record = engine::PackedDibView(reinterpret_cast<engine::PackedDib>(block.data()));
        bitmap = std::make_unique<engine::CHDBitmap>(record);
        EXPECT_EQ(CCNodeTree::Init(&tree, 1000, 500), 1);
        EXPECT_EQ(engine::PrepBuildComponents(&tree, &record), 1);
        engine::PrepRemoveNoiseForMode(&tree, modeWord, 2, 2, &record);
    }
    ~StripTree() { CCNodeTree::Free(&tree); }

    std::vector<uint8_t> block;
    engine::BITMAPPTR record;
    std::unique_ptr<engine::CHDBitmap> bitmap;
    CCNodeTree tree{};
};

int LiveLines(const CCNodeTree& tree) {
    int n = 0;
    for (const LayoutNode* g = tree.firstGroup; g != nullptr; g = g->next) {
        for (const LayoutNode* l = g->child; l != nullptr; l = l->next) ++n;
    }
    return n;
}

int Children(const LayoutNode* n) {
    int count = 0;
    for (const LayoutNode* c = n->child; c != nullptr; c = c->next) ++count;
    return count;
}

struct StripCase {
    const char* font;
    const char* text;
    uint16_t modeWord;  // RecogModeWord of the language
    int pixelSize;
    double fill;
};

TEST(GroupingStrips, KeepsTheCentralLineWithItsMarks) {
    const StripCase cases[] = {
        {"DejaVuSans.ttf", "Quick brown foxes jump", 0x0600, 32, 0.55},
        {"DejaVuSans.ttf", "na\xc3\xafve caf\xc3\xa9: i j ; \xc3\xa9t\xc3\xa9 \xc3\xa0 \xc3\xb6l", 0x0600, 28, 0.45},
        {"DejaVuSerif.ttf", "Deja vu, resume", 0x0600, 40, 0.68},
        {"NotoSansCJK-Regular.ttc", "\xe4\xb8\xad\xe6\x96\x87\xe8\xaf\x86\xe5\x88\xab\xe6\xb5\x8b\xe8\xaf\x95", 0x0300,
         36, 0.55},
        // Japanese with voiced marks and small kana: ガッコウでジュース
        {"NotoSansCJK-Regular.ttc",
         "\xe3\x82\xac\xe3\x83\x83\xe3\x82\xb3\xe3\x82\xa6\xe3\x81\xa7\xe3\x82\xb8\xe3\x83\xa5\xe3\x83\xbc\xe3\x82\xb9",
         0x0400, 36, 0.55},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto font = testkit::FindFont(c.font);
        if (font.empty()) {
            ADD_FAILURE() << c.font << " is not installed";
            continue;
        }
        testkit::StripOptions options;
        options.pixelSize = c.pixelSize;
        options.fill = c.fill;
        const testkit::Strip strip = testkit::RenderStrip(font, c.text, options);
        StripTree st(strip.grey, c.modeWord);
        const uint16_t modeWord = c.modeWord;
        CGroupingScanEye grouping(st.bitmap.get());
        grouping.paramsModeWord = &modeWord;
        grouping.modeValue = 16 + 2;
        grouping.languageWord = static_cast<uint16_t>(c.modeWord & 0xFF00);
        ASSERT_TRUE(grouping.Group(&st.tree));
        ASSERT_EQ(LiveLines(st.tree), 1);
        const LayoutNode* line = st.tree.firstGroup->child;
        // The line's box, back in rows counted from the top.
        const int H = strip.grey.height;
        const testkit::PageBox got{line->box.left, H - 1 - line->box.top, line->box.right, H - 1 - line->box.bottom};
        EXPECT_GE(testkit::BoxIoU(got, strip.central), 0.8)
            << got.left << "," << got.top << "-" << got.right << "," << got.bottom << " vs " << strip.central.left
            << "," << strip.central.top << "-" << strip.central.right << "," << strip.central.bottom;
        EXPECT_LT(got.right, strip.grey.width - 3) << "the bar at the right border stays out";
        EXPECT_EQ(line->mark, Children(line));
        // Every piece of ink of the central line (dots, accents, marks) lies
        // in a kept character: the kept characters over each glyph's columns
        // reach from its lowest to its highest ink row.
        for (const testkit::InkBox& b : strip.boxes) {
            if (b.empty()) continue;
            const int top = H - 1 - b.top, bottom = H - 1 - b.bottom;  // node rows
            int reachTop = -1, reachBottom = 1 << 30;
            for (const LayoutNode* ch = line->child; ch != nullptr; ch = ch->next) {
                if (ch->box.right < b.left || ch->box.left > b.right) continue;
                reachTop = std::max<int>(reachTop, ch->box.top);
                reachBottom = std::min<int>(reachBottom, ch->box.bottom);
            }
            EXPECT_GE(reachTop, top) << "character " << static_cast<uint32_t>(b.ch) << " at " << b.left;
            EXPECT_LE(reachBottom, bottom) << "character " << static_cast<uint32_t>(b.ch) << " at " << b.left;
        }
    }
}

TEST(GroupingStrips, EveryLanguageVariantOnTheSameStrips) {
    // The script variants (Japanese, Korean, Thai, Arabic) run their own
    // stages on Latin and random strips: each pass ends with a tree whose
    // boxes and links hold together.
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    std::vector<testkit::GreyImage> images;
    images.push_back(testkit::RenderStrip(font, "Quick brown foxes jump").grey);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        testkit::StripOptions options;
        options.pixelSize = 20 + 6 * static_cast<int>(seed);
        options.specks = 40;
        options.seed = seed;
        options.fill = 0.4 + 0.05 * seed;
        images.push_back(testkit::RenderStrip(font, "a;b, c: 1.2 -- 'q' i j !", options).grey);
    }
    for (uint16_t modeWord : {0x0300, 0x0400, 0x0500, 0x0600, 0x1D00, 0x2100}) {
        for (const testkit::GreyImage& image : images) {
            SCOPED_TRACE(testing::Message() << std::hex << modeWord << " " << std::dec << image.width);
            StripTree st(image, modeWord);
            CGroupingScanEye grouping(st.bitmap.get());
            grouping.paramsModeWord = &modeWord;
            grouping.languageWord = modeWord;
            grouping.modeValue = 16 + 3;
            const bool kept = grouping.Group(&st.tree);
            EXPECT_EQ(kept, CCNodeTree::IsEmpty(&st.tree) == 0);
            int chars = 0;
            for (const LayoutNode* g = st.tree.firstGroup; g != nullptr; g = g->next) {
                for (const LayoutNode* l = g->child; l != nullptr; l = l->next) {
                    EXPECT_EQ(l->parent, g);
                    for (const LayoutNode* c = l->child; c != nullptr; c = c->next) {
                        EXPECT_EQ(c->parent, l);
                        EXPECT_LE(c->box.left, c->box.right);
                        EXPECT_LE(c->box.bottom, c->box.top);
                        ++chars;
                    }
                }
            }
            EXPECT_EQ(chars, st.tree.charCount);
            // Regrouping what is left changes nothing essential either.
            if (kept) {
                grouping.Regroup(&st.tree);
                EXPECT_LE(LiveLines(st.tree), 1);
            }
        }
    }
}

TEST(GroupingStrips, AnAllNoiseTreeGivesFalse) {
    const testkit::GreyImage specks = testkit::SpeckStrip(300, 80, 20, 7);
    StripTree st(specks, 0x0600);
    // The noise pass of the process may already have emptied the tree; the
    // grouping alone must give false too.
    const uint16_t modeWord = 0x0600;
    CGroupingScanEye grouping(st.bitmap.get());
    grouping.paramsModeWord = &modeWord;
    grouping.languageWord = 0x0600;
    EXPECT_FALSE(grouping.Group(&st.tree));
    EXPECT_EQ(CCNodeTree::IsEmpty(&st.tree), 1);
}

}  // namespace
