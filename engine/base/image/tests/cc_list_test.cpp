/*
 * Checks the connected-component builder against a separately written flood fill. A picture given
 * as ink flags is packed into a one-bit record, PrepBuildComponents turns that into a node tree,
 * and the tree's character nodes are flattened to tuples and compared with the flood fill's. Both
 * lists are sorted first, so the order in which components are found does not matter. Records are
 * freed by each test through their header, while the tree is freed by the holder's destructor.
 */
#include "base/image/cc_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "base/image/image_tools.h"
#include "testkit/text_render.h"

namespace {

using namespace engine;

// left, bottom (first stored row), right, top (last stored row), pixels.
using Component = std::tuple<int, int, int, int, int>;

// A one-bit record (bit 0 ink) of a picture given as ink flags, rows top-down;
// the padding bits after the last pixel are set to `padding`.
BITMAPPTR RecordOfInk(int w, int h, const std::vector<uint8_t>& ink, bool padding = true) {
    BITMAPPTR r;
    BitmapCreateEx(&r, w, h, 1, 0, 0, 1);
    const uint64_t stride = BitmapStride(w, 1);
    // This fills whole rows, but the loop below sets or clears every pixel bit, so the fill
    // survives just in the padding. With padding false those bits read as ink, which catches a
    // builder that scans past the width.
    for (uint64_t i = 0; i < stride * h; ++i) r.bits[i] = padding ? 0xFF : 0x00;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = r.bits + stride * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (ink[static_cast<size_t>(y) * w + x]) {
                // Ink is a cleared bit and the leftmost pixel is the high bit: x = 10 is byte 1,
                // mask 0x80 >> 2 = 0x20.
                row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
            } else {
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return r;
}

// An independent 8-connected labelling by flood fill, in stored rows.
std::vector<Component> FloodFill(int w, int h, const std::vector<uint8_t>& ink) {
    std::vector<uint8_t> seen(ink.size(), 0);
    std::vector<Component> out;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            const size_t i0 = static_cast<size_t>(y0) * w + x0;
            if (!ink[i0] || seen[i0]) continue;
            int left = x0, right = x0, top = y0, bottom = y0, count = 0;
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            // Pixels are marked when pushed, not when popped; otherwise a pixel with several ink
            // neighbours would be stacked and counted more than once.
            seen[i0] = 1;
            while (!stack.empty()) {
                auto [x, y] = stack.back();
                stack.pop_back();
                ++count;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const size_t n = static_cast<size_t>(ny) * w + nx;
                        if (ink[n] && !seen[n]) seen[n] = 1, stack.push_back({nx, ny});
                    }
                }
            }
            // Picture rows top-down to stored rows bottom-up.
            out.emplace_back(left, h - 1 - bottom, right, h - 1 - top, count);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Owns the tree, so its nodes are released even when a failed ASSERT leaves the test early.
struct Built {
    CCNodeTree tree{};
    std::vector<Component> components;
    bool ok = false;
    ~Built() { CCNodeTree::Free(&tree); }
};

// ASSERT_EQ leaves just this function, so a failed Init shows up in the caller as ok still being
// false; callers must test ok before they use components. The tree is read as one group holding
// one line whose children are the components, with the pixel count taken from mark.
void Build(BITMAPPTR& record, Built* built) {
    ASSERT_EQ(CCNodeTree::Init(&built->tree, 500, 500), 1);
    built->ok = PrepBuildComponents(&built->tree, &record) == 1;
    if (!built->ok) return;
    const LayoutNode* line = built->tree.firstGroup->child;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        EXPECT_EQ(c->kind, NodeKindChar);
        built->components.emplace_back(c->box.left, c->box.bottom, c->box.right, c->box.top, c->mark);
    }
    std::sort(built->components.begin(), built->components.end());
}

TEST(ComponentList, RenderedPageMatchesAnIndependentLabelling) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    testkit::RenderOptions options;
    options.pixelSize = 27;
    const testkit::RenderedText text = testkit::RenderText(font, "Mixed ink: %&@ ijk, WAVY; 0123 (x/y) ~!", options);
    const testkit::BitImage& bits = text.bits;
    std::vector<uint8_t> ink(static_cast<size_t>(bits.width) * bits.height);
    for (int y = 0; y < bits.height; ++y) {
        for (int x = 0; x < bits.width; ++x) ink[static_cast<size_t>(y) * bits.width + x] = bits.ink(x, y);
    }
    const std::vector<Component> expected = FloodFill(bits.width, bits.height, ink);
    // Guards against a nearly blank rendering, for which the comparison would prove little.
    ASSERT_GT(expected.size(), 30u);
    for (bool padding : {true, false}) {
        BITMAPPTR record = RecordOfInk(bits.width, bits.height, ink, padding);
        Built built;
        Build(record, &built);
        ASSERT_TRUE(built.ok);
        EXPECT_EQ(built.components, expected) << "padding bits " << padding;
        const LayoutNode* line = built.tree.firstGroup->child;
        EXPECT_EQ(line->box.right, bits.width - 1);
        EXPECT_EQ(line->box.top, bits.height - 1);
        std::free(record.header);
    }
}

// Small pictures for the joins that are easy to miss. The corner case has ink at (0,0) and (1,1)
// of a 4 x 2 picture, so one component {0, 0, 1, 1, 2} is due. In the n case the arch has 9 pixels
// and the dot between its legs stays a component of its own. A picture that is all paper must
// still succeed, with one group and no characters.
TEST(ComponentList, SmallShapes) {
    struct Case {
        const char* reason;
        int w, h;
        std::vector<uint8_t> ink;  // rows top-down
    } cases[] = {
        {"corner touch joins", 4, 2, {1, 0, 0, 0, 0, 1, 0, 0}},
        {"U met arms first", 7, 4, {1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1,
                                    1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0}},
        {"n met arms last", 5, 3, {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1}},
        {"all paper", 9, 3, std::vector<uint8_t>(27, 0)},
        {"all ink, odd width", 11, 3, std::vector<uint8_t>(33, 1)},
        {"separate dots", 8, 3, {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        BITMAPPTR record = RecordOfInk(c.w, c.h, c.ink, false);
        Built built;
        Build(record, &built);
        ASSERT_TRUE(built.ok) << c.reason;
        EXPECT_EQ(built.components, FloodFill(c.w, c.h, c.ink)) << c.reason;
        EXPECT_EQ(CCNodeTree::GroupCount(&built.tree), 1u) << c.reason;
        std::free(record.header);
    }
}

// Ink on every second column and row gives 300 x 300 = 90000 dots that do not touch even at
// corners. Running out of nodes must end the list, not fail the build, so just the count is
// compared.
TEST(ComponentList, MoreComponentsThanNodesStillSucceeds) {
    const int w = 600, h = 600;
    std::vector<uint8_t> ink(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; y += 2) {
        for (int x = 0; x < w; x += 2) ink[static_cast<size_t>(y) * w + x] = 1;
    }
    BITMAPPTR record = RecordOfInk(w, h, ink);
    Built built;
    Build(record, &built);
    ASSERT_TRUE(built.ok);
    EXPECT_EQ(built.components.size(), kCCNodeTreeCapacity - 2) << "every node but the group and the line";
    std::free(record.header);
}

// An 8-bit record must be refused before anything is inserted, both through the free function and
// through CCCList; the null firstGroup at the end covers all three attempts.
TEST(ComponentList, RefusesOtherDepthsAndTheBaseBuildsNothing) {
    BITMAPPTR grey;
    ASSERT_EQ(BitmapCreateEx(&grey, 8, 8, 8, 0, 0, 1), 1);
    CCNodeTree tree{};
    ASSERT_EQ(CCNodeTree::Init(&tree, 100, 100), 1);
    EXPECT_EQ(PrepBuildComponents(&tree, &grey), 0);
    CHDBitmap bitmap(grey);
    CCCList list(&bitmap);
    EXPECT_FALSE(list.Build(&tree));
    CCCBase base;
    EXPECT_FALSE(base.Build(&tree));
    EXPECT_EQ(tree.firstGroup, nullptr);
    CCNodeTree::Free(&tree);
    std::free(grey.header);
}

}  // namespace
