/*
 * Checks how a page image becomes text groups with mask rectangles, from single calls up to whole
 * pages. Input comes in three ways: trees built by hand and given straight to DaCopyData, painted
 * pages whose lines a fake line finder supplies, and composed pages that run the real finder. The
 * fake reads the global g_fake, so its lines and height must be in place before DaAnalysis_Conn is
 * called. Results count rows from the top while tree boxes count them from the bottom; the fake
 * and the record checks convert with height - 1 - row. A result owns heap arrays, so the tests end
 * by handing it to DaFreeData.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>

#include "base/engine_status.h"
#include "base/image/packed_dib.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "base/ocr_cancel.h"
#include "base/scoped_injection.h"
#include "grouping_tree_kit.h"
#include "layout/da_analysis.h"
#include "layout/group_image.h"
#include "layout/group_ops.h"
#include "layout/node_stats.h"
#include "testkit/packed_dib.h"
#include "testkit/page_render.h"
#include "testkit/text_render.h"

namespace {

using namespace engine;
using grouping_kit::AllocFailure;
using grouping_kit::NodeBox;
using grouping_kit::PageHeader;
using grouping_kit::TreeIsConsistent;
using grouping_kit::TreeKit;

// A box rows counted from the top: left, top, right, bottom inclusive.
struct PageBox {
    // Both ends belong to the box, so its width is right - left + 1 and a box of one pixel has
    // left == right. The fake finder narrows these values to int16_t, so they must fit that range.
    int left, top, right, bottom;
};

// The page the fake line finder hands over: lines of character boxes,
// rows counted from the top.
struct FakeLines {
    // Needed to turn the top-based rows of `lines` into the tree's bottom-based ones. RenderedPage
    // sets it; a test that supplies no lines can leave it at 0.
    int height = 0;
    std::vector<std::vector<PageBox>> lines;
    // Stays -1 until the finder is called, which lets a test prove that the analysis stopped
    // before line finding. The sizing call records the flow too.
    int32_t lastFlow = -1;
    // Makes the filling call fail while the sizing call still succeeds.
    bool failFill = false;
};
// The finder's parameters carry no pointer for a test's own data, so the tests talk to the fake
// through this global.
FakeLines g_fake;

// Works in two calls: with a null block it returns the number of bytes the caller must provide,
// with a block it builds a layout tree there and returns 0. All lines go into one group, in the
// order of g_fake.lines, so splitting them into text columns is left to the code being tested. The
// image and the line box array are ignored.
int32_t FakeLineFinder(BITMAPPTR*, void* block, int32_t flow, int32_t* count, LineBoxRecord*, int32_t, uint16_t) {
    g_fake.lastFlow = flow;
    if (block == nullptr) return static_cast<int32_t>(kPageTreeBlockSize);
    if (g_fake.failFill) return kStatusBadArgument;
    // The tree header sits at the start of the caller's block, so the block must have at least the
    // size returned by the sizing call.
    auto* tree = static_cast<LayoutTree*>(block);
    LayoutTree::Init(PageTreeNodes(block), tree, kPageTreeNodeCount, 0, kPageTreeGrowth);
    // The group and its lines start with empty boxes, which are filled in once their children
    // exist.
    LayoutNode* g = LayoutTree::InsertGroup(tree, nullptr, nullptr, BoxRect{}, 0);
    LayoutNode* lastLine = nullptr;
    const int H = g_fake.height;
    for (const auto& line : g_fake.lines) {
        LayoutNode* l = LayoutTree::InsertLine(tree, g, lastLine, nullptr, BoxRect{}, 0);
        LayoutNode* prev = nullptr;
        for (const PageBox& c : line) {
            // Turns rows counted from the top into rows counted from the bottom. With H = 1400, a
            // character on rows 80..119 gets top 1319 and bottom 1280, so in the tree top is the
            // larger number.
            const BoxRect b{static_cast<int16_t>(c.left), static_cast<int16_t>(H - 1 - c.top),
                            static_cast<int16_t>(c.right), static_cast<int16_t>(H - 1 - c.bottom)};
            prev = LayoutTree::InsertChar(tree, l, prev, nullptr, b, 0);
        }
        // The order matters: the box must cover the characters before NodeHeight is read, and
        // SetNodeStats with compute 0 resets the statistics, so the character size has to be
        // stored after it.
        UpdateNodeBox(l, 1);
        SetNodeStats(l, 0, 0, 0, 0);
        SetNodeCharSize(l, static_cast<uint16_t>(NodeHeight(l)));
        lastLine = l;
    }
    // Comes after the loop because the group's box depends on the finished boxes of its lines.
    UpdateGroupBox(g);
    *count = static_cast<int32_t>(g_fake.lines.size());
    return 0;
}

class DaAnalysisTest : public ::testing::Test {
protected:
    // Clears lines, height, last flow and failure flag, so that nothing left by one test reaches
    // the next.
    void SetUp() override { g_fake = FakeLines{}; }
    // Keeps the fake finder installed for as long as the fixture lives. The page tests at the end
    // use plain TEST without this fixture and so run the real finder.
    ScopedInjection finder{SetDaLineFinder, FakeLineFinder};
};

// A white 1-bit page with the given ink boxes painted black.
struct Page {
    explicit Page(int w, int h) : grey{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 255)} {}
    // Fills the whole box, edges included. The pixel index is formed without clipping, so the box
    // must lie inside the page.
    void Paint(const PageBox& b) {
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x) grey.pixels[static_cast<size_t>(y) * grey.width + x] = 0;
    }
    // Call this after the last Paint: it packs the pixels as they are now, and later painting does
    // not reach the packed copy. `image` is a view into `block`, so `block` must stay alive and
    // unchanged while the view is in use.
    void Pack(int bitCount = 1) {
        block = testkit::PackedDib(grey, bitCount);
        image = PackedDibView(reinterpret_cast<PackedDib>(block.data()));
    }
    testkit::GreyImage grey;
    std::vector<uint8_t> block;
    BITMAPPTR image{};
};

// Real objects whose addresses serve as markers: a result still pointing at them was neither
// cleared nor filled. They are not heap memory, so a result holding them must not go to
// DaFreeData.
DaGroupRecord g_sentinelRecord{};
GroupMaskRect g_sentinelMask{};
const DaResult kUntouched{1234, &g_sentinelRecord, &g_sentinelMask};

// The first call uses up the cancel request and returns -6. The second finds no request, gets as
// far as the 8-bit image and returns -12. A lastFlow still at -1 shows that neither call reached
// the line finder.
TEST_F(DaAnalysisTest, CancelAndBitCountLeaveResultAlone) {
    Page page(64, 64);
    page.Pack(8);
    DaResult result = kUntouched;
    OcrRequestCancel();
    EXPECT_EQ(DaAnalysis_Conn(&page.image, &result, 0, 1), -6);
    EXPECT_EQ(DaAnalysis_Conn(&page.image, &result, 0, 1), -12);
    EXPECT_EQ(result.groupCount, 1234);
    EXPECT_EQ(result.groups, kUntouched.groups);
    EXPECT_EQ(result.masks, kUntouched.masks);
    EXPECT_EQ(g_fake.lastFlow, -1);
}

// The flow passed to the finder depends on both numbers. Orientation 2 gives 32 with language 1
// but 16 with language 5; orientation 0 gives 0 with languages 1 and 3 but 16 with language 4. The
// cases for orientations 1 and 7 both give 16.
TEST_F(DaAnalysisTest, FlowFromOrientationAndLanguage) {
    Page page(64, 64);
    page.Pack();
    struct Case {
        int16_t orientation, language;
        int32_t flow;
    } cases[] = {{2, 5, 16}, {2, 1, 32}, {0, 1, 0}, {0, 3, 0}, {0, 4, 16}, {1, 1, 16}, {7, 2, 16}};
    for (const Case& c : cases) {
        DaResult result{};
        EXPECT_EQ(DaAnalysis_Conn(&page.image, &result, c.orientation, c.language), 0);
        EXPECT_EQ(g_fake.lastFlow, c.flow) << c.orientation << "/" << c.language;
        // Needed in each round even though the page is blank, because a result without groups
        // still owns an array.
        DaFreeData(&result);
    }
}

// With no lines the fake returns a single group that has no children, and it is not delivered. The
// record array is non-null all the same, so a null `groups` after a call means failure and not an
// empty page.
TEST_F(DaAnalysisTest, PageWithoutGroupsHasEmptyArray) {
    Page page(64, 64);
    page.Pack();
    DaResult result{};
    EXPECT_EQ(DaAnalysis_Conn(&page.image, &result, 1, 5), 0);
    EXPECT_EQ(result.groupCount, 0);
    EXPECT_NE(result.groups, nullptr);
    EXPECT_EQ(result.masks, nullptr);
    DaFreeData(&result);
    EXPECT_EQ(result.groups, nullptr);
}

// Only the filling call fails, so the analysis has to back out after it has already asked for the
// block size. It returns -3 and leaves no records behind, hence there is nothing to release.
TEST_F(DaAnalysisTest, LineFindingFailures) {
    Page page(64, 64);
    page.Pack();
    DaResult result{};
    g_fake.failFill = true;
    EXPECT_EQ(DaAnalysis_Conn(&page.image, &result, 1, 5), -3);
    EXPECT_EQ(result.groups, nullptr);
}

// Release accepts null arrays and does not reset groupCount. After a release the count therefore
// says nothing about whether records exist; the pointers do.
TEST_F(DaAnalysisTest, FreeDataOnEmptyResultKeepsCount) {
    DaResult result{7, nullptr, nullptr};
    DaFreeData(&result);
    EXPECT_EQ(result.groupCount, 7);
    EXPECT_EQ(result.groups, nullptr);
    EXPECT_EQ(result.masks, nullptr);
}

// --- DaCopyData and masks on hand-built trees ---------------------------

TEST(DaCopyDataTest, RecordsOfGroups) {
    // NodeBox takes left, lowest row, width and height, with rows counted from the bottom:
    // NodeBox(10, 150, 31, 31) covers columns 10..40 and rows 150..180.
    PageHeader page(400, 300);
    TreeKit kit;
    LayoutNode* thin = kit.Group();  // one column wide: dropped
    kit.Line(thin, {NodeBox(5, 5, 1, 40)});
    LayoutNode* big = kit.Group();  // line means 20 and 31
    kit.Line(big, {NodeBox(10, 100, 20, 20), NodeBox(40, 100, 10, 20)});
    kit.Line(big, {NodeBox(10, 150, 31, 31), NodeBox(50, 150, 8, 8)});
    LayoutNode* small = kit.Group();  // every character 15 px or less
    kit.Line(small, {NodeBox(200, 10, 15, 15), NodeBox(220, 10, 10, 12)});
    LayoutNode* undecided = kit.Group();
    kit.Line(undecided, {NodeBox(300, 200, 20, 20)});
    kit.Measure();
    // Both values are set after Measure, so they are what DaCopyData finds on the nodes.
    SetNodeCharSize(small, 13);
    SetNodeFlowOrient(undecided, kFlowUndecided);
    // A copy by value, so the check below does not depend on what DaCopyData does to the boxes in
    // the tree.
    const BoxRect undecidedBox = undecided->box;

    DaResult result{};
    ASSERT_EQ(DaCopyData(&kit.tree, &result, page.image), 0);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    // The thin group is dropped, so the records shift down: index 0 is `big`, 1 is `small` and 2
    // is `undecided`.
    ASSERT_EQ(result.groupCount, 3);
    const DaGroupRecord& r0 = result.groups[0];
    // The first line averages 20 and 20, as the 10 by 20 character counts with its larger side.
    // The second averages 31 alone, because the 8 by 8 character is not above 15 pixels. The mean
    // of 20 and 31 is 25.5, stored as 25.
    EXPECT_EQ(r0.charSize, 25);
    EXPECT_EQ(r0.left, 10);
    // The group covers rows 100..180 from the bottom, which become 119 for the top and 199 for the
    // bottom when counted from the top.
    EXPECT_EQ(r0.top, 300 - 1 - 180);
    EXPECT_EQ(r0.bottom, 300 - 1 - 100);
    EXPECT_EQ(r0.vertical, 0);
    // The pair -1, -1 marks a result that has no mask list at all. It differs from an empty range
    // such as 0, 0, which appears when other groups have masks.
    EXPECT_EQ(r0.maskFirst, -1);
    EXPECT_EQ(r0.maskEnd, -1);
    // No character here is above 15 pixels, so there is nothing to average and the size stored on
    // the node, 13, is used.
    EXPECT_EQ(result.groups[1].charSize, 13);
    // An undecided group is delivered as vertical, with flow code 16.
    EXPECT_EQ(result.groups[2].vertical, 1);
    EXPECT_EQ(result.groups[2].flowCode, 16);
    EXPECT_EQ(result.groups[2].left, undecidedBox.left);
    EXPECT_EQ(result.masks, nullptr);
    // The lines' mean height, measured for horizontal groups only.
    ASSERT_NE(result.lineThickness, nullptr);
    // Line heights of 20 and 31 give 25 in whole numbers. The small group's only line is as tall
    // as its tallest character, 15. The undecided group counts as vertical and gets 0.
    EXPECT_EQ(result.lineThickness[0], 25);
    EXPECT_EQ(result.lineThickness[1], 15);
    EXPECT_EQ(result.lineThickness[2], 0);
    DaFreeData(&result);
    EXPECT_EQ(result.lineThickness, nullptr);
}

// TurnGroup changes the group to turned coordinates and marks it vertical, while a record must be
// in page position. The box saved before the turn is therefore the reference: rows 50..119 from
// the bottom become 180..249 from the top.
TEST(DaCopyDataTest, VerticalGroupTurnedBackToPage) {
    PageHeader page(400, 300);
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.Line(g, {NodeBox(100, 50, 20, 20), NodeBox(100, 75, 20, 20), NodeBox(100, 100, 20, 20)});
    kit.Measure();
    const BoxRect pageBox = g->box;
    TurnGroup(g, &page.image);
    ASSERT_EQ(NodeFlowOrient(g), kFlowVertical);
    DaResult result{};
    ASSERT_EQ(DaCopyData(&kit.tree, &result, page.image), 0);
    ASSERT_EQ(result.groupCount, 1);
    EXPECT_EQ(result.groups[0].left, pageBox.left);
    EXPECT_EQ(result.groups[0].right, pageBox.right);
    EXPECT_EQ(result.groups[0].top, 300 - 1 - pageBox.top);
    EXPECT_EQ(result.groups[0].bottom, 300 - 1 - pageBox.bottom);
    EXPECT_LE(result.groups[0].top, result.groups[0].bottom);
    EXPECT_EQ(result.groups[0].flowCode, 16);
    DaFreeData(&result);
}

// With no memory for the records the call returns -2, and the count must stay 0, since readers
// loop over `groups` up to groupCount.
TEST(DaCopyDataTest, AllocationFailureLeavesNoCount) {
    PageHeader page(400, 300);
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.Line(g, {NodeBox(10, 10, 20, 20), NodeBox(40, 10, 20, 20)});
    kit.Measure();
    DaResult result{};
    // Created after the tree is built, so that number 0 is the first allocation of DaCopyData and
    // not one made by the kit.
    AllocFailure failure(0);
    EXPECT_EQ(DaCopyData(&kit.tree, &result, page.image), -2);
    EXPECT_EQ(result.groupCount, 0);
    EXPECT_EQ(result.groups, nullptr);
}

// Group A: one line reaching into B's box at its left; B: a block whose
// lines stay clear of A's line.
// The records and masks of the two groups.
DaResult MasksOfTwoGroups(bool touching) {
    PageHeader page(400, 300);
    TreeKit kit;
    LayoutNode* a = kit.Group();
    kit.Line(a, {NodeBox(0, 100, 30, 20), NodeBox(35, 100, 30, 20), NodeBox(70, 100, 30, 20)});  // 0..99
    LayoutNode* b = kit.Group();
    kit.Line(b, {NodeBox(90, 125, 100, 10)});
    if (touching) {
        // This line covers rows 98..101 and A's line rows 100..119, so the two meet on rows 100
        // and 101. A's line can then no longer be erased from B as one rectangle, and the masks go
        // character by character.
        kit.Line(b, {NodeBox(92, 98, 4, 4), NodeBox(150, 98, 10, 4)});  // overlaps A's line
    }
    kit.Line(b, {NodeBox(90, 60, 100, 10)});  // B spans rows 60..134, columns 90..189
    kit.Measure();
    DaResult result{};
    EXPECT_EQ(DaCopyData(&kit.tree, &result, page.image), 0);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    // The arrays in the result are separate from the tree, so they outlive the kit and the page
    // header that end here. The caller must release them with DaFreeData.
    return result;
}

TEST(GroupMasksTest, OneEraseEntryForAWholeLine) {
    DaResult result = MasksOfTwoGroups(false);
    ASSERT_NE(result.masks, nullptr);
    // Mask ranges run from maskFirst up to but not including maskEnd. A's range is empty because
    // B's lines, on rows 60..69 and 125..134, stay outside A's rows 100..119.
    EXPECT_EQ(result.groups[0].maskFirst, 0);
    EXPECT_EQ(result.groups[0].maskEnd, 0);
    ASSERT_EQ(result.groups[1].maskFirst, 0);
    ASSERT_EQ(result.groups[1].maskEnd, 1);
    // A's line clipped to the overlap (columns 90..99, rows 100..119), relative to B's box.
    const GroupMaskRect& m = result.masks[0];
    EXPECT_EQ(m.type, kMaskErase);
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.right, 9);
    // Mask rows count down from B's top row, which is 134 from the bottom, so the overlap covers
    // rows 15..34 of B's image.
    EXPECT_EQ(m.top, 134 - 119);
    EXPECT_EQ(m.bottom, 134 - 100);
    DaFreeData(&result);
}

TEST(GroupMasksTest, CharactersWhenLinesTouch) {
    DaResult result = MasksOfTwoGroups(true);
    ASSERT_NE(result.masks, nullptr);
    // A's characters inside the overlap: only the third (70..99).
    EXPECT_EQ(result.groups[1].maskEnd - result.groups[1].maskFirst, 1);
    // B's characters inside the overlap go to A's range: the small one at 92.
    EXPECT_EQ(result.groups[0].maskEnd - result.groups[0].maskFirst, 1);
    DaFreeData(&result);
}

// B's small characters lie wholly inside A's large piece, so erasing that piece from B's image
// covers them as well. With five of them B's range also holds a keep entry for each one; with four
// it holds none.
TEST(GroupMasksTest, KeepEntriesFromFiveCrossings) {
    PageHeader page(400, 300);
    for (int pieces : {4, 5}) {
        TreeKit kit;
        LayoutNode* a = kit.Group();
        kit.Line(a, {NodeBox(0, 100, 150, 30)});  // one big piece over B's characters
        kit.Line(a, {NodeBox(0, 200, 150, 10)});
        LayoutNode* b = kit.Group();
        std::vector<BoxRect> chars;
        for (int i = 0; i < pieces; ++i) chars.push_back(NodeBox(100 + i * 8, 105, 6, 10));
        kit.Line(b, chars);
        // This line fixes B's box at columns 100..249 and rows 20..114, so the overlap with A is
        // the same for four and for five characters and only the number of crossings differs.
        kit.Line(b, {NodeBox(100, 20, 150, 10)});
        kit.Measure();
        DaResult result{};
        ASSERT_EQ(DaCopyData(&kit.tree, &result, page.image), 0);
        ASSERT_NE(result.masks, nullptr);
        int keeps = 0;
        for (int i = result.groups[1].maskFirst; i < result.groups[1].maskEnd; ++i)
            keeps += result.masks[i].type == kMaskKeep;
        EXPECT_EQ(keeps, pieces == 5 ? 5 : 0);
        DaFreeData(&result);
    }
}

TEST(GroupMasksTest, ListGrowsPastOneHundred) {
    PageHeader page(2000, 300);
    TreeKit kit;
    LayoutNode* a = kit.Group();
    std::vector<BoxRect> ac, bc;
    // The two lines share rows 110..119, so they touch and each character gets its own entry: 130
    // for either group, 260 in all. A character such as A's 10..17 meets only B's 12..15, far from
    // the five crossings that bring keep entries.
    for (int i = 0; i < 130; ++i) ac.push_back(NodeBox(i * 10, 100, 8, 20));
    kit.Line(a, ac);
    LayoutNode* b = kit.Group();
    for (int i = 0; i < 130; ++i) bc.push_back(NodeBox(i * 10 + 2, 110, 4, 20));
    kit.Line(b, bc);
    kit.Measure();
    DaResult result{};
    ASSERT_EQ(DaCopyData(&kit.tree, &result, page.image), 0);
    ASSERT_NE(result.masks, nullptr);
    EXPECT_EQ(result.groups[0].maskEnd - result.groups[0].maskFirst, 130);
    EXPECT_EQ(result.groups[1].maskEnd - result.groups[1].maskFirst, 130);
    // A's characters clipped to the overlap, relative to B's box (left 2).
    for (int i = 0; i < 130; ++i) EXPECT_EQ(result.masks[result.groups[1].maskFirst + i].left, std::max(0, 10 * i - 2));
    DaFreeData(&result);

    // Every failing allocation of the mask list leaves the records without masks.
    for (int fail = 1;; ++fail) {
        // DaCopyData works on the tree itself, so each round starts from a freshly built one.
        TreeKit again;
        LayoutNode* ga = again.Group();
        again.Line(ga, ac);
        LayoutNode* gb = again.Group();
        again.Line(gb, bc);
        again.Measure();
        DaResult r{};
        // Allocation 0 would be the record array, whose loss makes the call return -2. From number
        // 1 on a failure costs only optional parts, and the call still returns 0.
        AllocFailure failure(fail);
        ASSERT_EQ(DaCopyData(&again.tree, &r, page.image), 0);
        // The loop needs no fixed count of allocations: it ends with the first round in which the
        // chosen one is never reached.
        if (!failure.hit()) {
            DaFreeData(&r);
            break;
        }
        if (fail == 1) {
            // The first one after the records is the line thicknesses': the
            // records and masks are delivered without them.
            EXPECT_EQ(r.lineThickness, nullptr);
            EXPECT_NE(r.masks, nullptr);
            DaFreeData(&r);
            continue;
        }
        EXPECT_EQ(r.masks, nullptr);
        for (int k = 0; k < r.groupCount; ++k) {
            EXPECT_EQ(r.groups[k].maskFirst, -1);
            EXPECT_EQ(r.groups[k].maskEnd, -1);
        }
        DaFreeData(&r);
    }
}

// The boxes share columns 97..99 over their full height, and an overlap that narrow produces no
// mask list. The range therefore reads -1 and not the empty 0, 0 of a group listed beside masked
// ones.
TEST(GroupMasksTest, ThinOverlapHasNoMasks) {
    PageHeader page(400, 300);
    TreeKit kit;
    LayoutNode* a = kit.Group();
    kit.Line(a, {NodeBox(0, 0, 100, 20)});
    LayoutNode* b = kit.Group();
    kit.Line(b, {NodeBox(97, 0, 100, 20)});  // three columns shared
    kit.Measure();
    DaResult result{};
    ASSERT_EQ(DaCopyData(&kit.tree, &result, page.image), 0);
    EXPECT_EQ(result.masks, nullptr);
    EXPECT_EQ(result.groups[0].maskFirst, -1);
    DaFreeData(&result);
}

// --- Rendered pages -------------------------------------------------------

double IoU(const PageBox& a, const DaGroupRecord& r) {
    // Shared area divided by joint area, with inclusive edges. The int{} casts are needed because
    // std::max and std::min want both arguments of one type, and the record's fields are not int.
    const int l = std::max(a.left, int{r.left}), t = std::max(a.top, int{r.top});
    const int rr = std::min(a.right, int{r.right}), b = std::min(a.bottom, int{r.bottom});
    // Boxes that miss each other in both directions give two negative spans, whose product would
    // look like a real area, so this case has to leave early.
    if (rr < l || b < t) return 0;
    const double inter = double(rr - l + 1) * (b - t + 1);
    const double ua = double(a.right - a.left + 1) * (a.bottom - a.top + 1);
    const double ub = double(r.right - r.left + 1) * (r.bottom - r.top + 1);
    // The shared part is contained in both areas and is taken off once. Two 10 by 10 boxes shifted
    // by 5 columns share 50 pixels of 150, which gives 0.33.
    return inter / (ua + ub - inter);
}

// Starts from an inverted box larger than the test pages, so that the first real box replaces all
// four edges. An empty list returns that inverted box, so callers pass at least one.
PageBox UnionOf(const std::vector<PageBox>& boxes) {
    PageBox u{1 << 20, 1 << 20, -1, -1};
    for (const PageBox& b : boxes)
        u = {std::min(u.left, b.left), std::min(u.top, b.top), std::max(u.right, b.right),
             std::max(u.bottom, b.bottom)};
    return u;
}

// The character must lie wholly inside; sharing an edge with the group still counts.
bool Holds(const DaGroupRecord& r, const PageBox& c) {
    return r.left <= c.left && c.right <= r.right && r.top <= c.top && c.bottom <= r.bottom;
}

// Every character box lies inside some delivered group.
void ExpectEveryCharacterDelivered(const DaResult& result, const std::vector<std::vector<PageBox>>& lines,
                                   const std::string& where) {
    // One group has to hold the whole character, so a character cut between two groups counts as
    // lost. EXPECT lets a single run report every lost character instead of stopping at the first.
    for (const auto& line : lines) {
        for (const PageBox& c : line) {
            bool delivered = false;
            for (int k = 0; k < result.groupCount && !delivered; ++k) delivered = Holds(result.groups[k], c);
            EXPECT_TRUE(delivered) << where << " character at " << c.left << "," << c.top;
        }
    }
}

// A blank page for the fake line finder; rendered text needs DejaVu Sans.
struct RenderedPage {
    // Members are set up before the constructor body runs, so the page's height is already known
    // here. Create this object after any reset of g_fake, because a reset puts the height back to
    // 0 and the fake would then flip rows wrongly.
    RenderedPage() { g_fake.height = page.grey.height; }
    Page page{1600, 1400};
    std::vector<PageBox> blocks;
    // Holds the larger of width and height for each character, not always the height.
    std::vector<int> charHeights;
    int characters = 0;
};

// Renders a paragraph of lines at (x, y) and records its lines for the
// fake line finder.
void AddParagraph(RenderedPage& out, const std::filesystem::path& font, const std::vector<std::string>& lines, int x,
                  int y, int pixelSize = 36) {
    // Starts inverted, so that the first character sets all four edges.
    PageBox block{1 << 20, 1 << 20, -1, -1};
    int top = y;
    for (const std::string& text : lines) {
        testkit::RenderOptions options;
        options.pixelSize = pixelSize;
        options.margin = 0;
        const testkit::RenderedText r = testkit::RenderText(font, text, options);
        std::vector<PageBox> line;
        for (const testkit::InkBox& b : r.boxes) {
            // A character without ink, such as a space, has an empty box and must not enter the
            // line.
            if (b.empty()) continue;
            // The ink box is painted solid and not in the letter's shape. That is enough here
            // because the fake finder supplies the boxes and does not read the pixels.
            const PageBox pb{x + b.left, top + b.top, x + b.right, top + b.bottom};
            out.page.Paint(pb);
            line.push_back(pb);
            out.charHeights.push_back(std::max(b.width(), b.height()));
            block.left = std::min(block.left, pb.left);
            block.top = std::min(block.top, pb.top);
            block.right = std::max(block.right, pb.right);
            block.bottom = std::max(block.bottom, pb.bottom);
        }
        out.characters += static_cast<int>(line.size());
        g_fake.lines.push_back(line);
        // Lines are spaced by the height of the rendered text plus 8 blank rows.
        top += r.bits.height + 8;
    }
    out.blocks.push_back(block);
}

// A two-row band of random specks and blots, as a picture's texture gives.
void AddTexture(RenderedPage& out, int x, int y, uint32_t seed) {
    // A fixed seed gives the same marks in every run, because the numbers are taken straight from
    // the generator and not through a library distribution.
    std::mt19937 rng(seed);
    for (int row = 0; row < 2; ++row) {
        std::vector<PageBox> line;
        for (int i = 0; i < 40; ++i) {
            // About seven marks in ten are specks of 1..3 pixels and the rest blots of 20..34. The
            // step between marks is 12 pixels, so a blot runs into its neighbours.
            const int s = rng() % 10 < 7 ? 1 + static_cast<int>(rng() % 3) : 20 + static_cast<int>(rng() % 15);
            const int left = x + i * 12 + static_cast<int>(rng() % 4);
            const int top = y + row * 40 + static_cast<int>(rng() % 4);
            const PageBox pb{left, top, left + s - 1, top + s - 1};
            out.page.Paint(pb);
            line.push_back(pb);
        }
        g_fake.lines.push_back(line);
    }
}

// Two paragraphs stacked in one column come out as that column's one group.
TEST_F(DaAnalysisTest, RenderedParagraphsInOneColumnBecomeOneGroup) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "DejaVuSans.ttf not installed";
    RenderedPage rp;
    AddParagraph(rp, font, {"The quick brown fox jumps", "over the lazy dog while", "the cat sleeps in the sun"}, 60,
                 80);
    AddParagraph(rp, font, {"Pack my box with five", "dozen liquor jugs and", "then go home for tea"}, 60, 900);
    // Copied before the texture is added, because the texture goes into the same list and its
    // marks are not expected in any group.
    const auto textLines = g_fake.lines;
    AddTexture(rp, 1200, 400, 7);
    rp.page.Pack();
    DaResult result{};
    ASSERT_EQ(DaAnalysis_Conn(&rp.page.image, &result, 1, 5), 0);
    ASSERT_EQ(result.groupCount, 1);
    // Leaves out marks of 15 pixels or less, the same limit the record's size keeps to, so that
    // dots and points do not pull the mean down.
    int64_t sum = 0;
    int n = 0;
    for (int h : rp.charHeights)
        if (h > 15) sum += h, ++n;
    const double meanSize = double(sum) / n;
    const DaGroupRecord& r = result.groups[0];
    EXPECT_GE(IoU(UnionOf(rp.blocks), r), 0.95);
    // The tolerance is wide because the two means are formed differently: this one weighs each
    // character alike, while the record averages the means of the lines.
    EXPECT_NEAR(r.charSize, meanSize, meanSize * 0.25);
    EXPECT_LT(r.right, 1200);  // the texture is not delivered
    EXPECT_EQ(result.masks, nullptr);
    ExpectEveryCharacterDelivered(result, textLines, "");
    // No output is checked; the call has to get through the delivered records without trouble. It
    // must come before the release, which takes the arrays away.
    MaskAllGroupImages(rp.page.image, &result);
    DaFreeData(&result);
}

// A block of large type whose box reaches into a paragraph's box beside its
// short lines. With the paragraph the page's only column, the large type
// joins that column; with a second column beside it, it stays a group of its
// own, comes first, and the two overlapping groups get masks.
TEST_F(DaAnalysisTest, OverlappingBlocksGetMasksAndReleaseCleanly) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "DejaVuSans.ttf not installed";
    {
        g_fake = FakeLines{};
        RenderedPage rp;
        AddParagraph(rp, font, {"The quick brown fox jumps over", "the lazy dog", "while the cat sleeps"}, 60, 80);
        AddParagraph(rp, font, {"Big", "Type"}, 420, 110, 90);
        rp.page.Pack();
        DaResult result{};
        ASSERT_EQ(DaAnalysis_Conn(&rp.page.image, &result, 1, 5), 0);
        ASSERT_EQ(result.groupCount, 1);
        EXPECT_GE(IoU(UnionOf(rp.blocks), result.groups[0]), 0.95);
        EXPECT_EQ(result.masks, nullptr);
        ExpectEveryCharacterDelivered(result, g_fake.lines, "one column");
        MaskAllGroupImages(rp.page.image, &result);
        DaFreeData(&result);
    }
    // Drops the lines of the first page. It has to stand before the new RenderedPage, whose
    // constructor stores the height in g_fake.
    g_fake = FakeLines{};
    RenderedPage rp;
    AddParagraph(rp, font, {"The quick brown fox jumps over", "the lazy dog", "while the cat sleeps"}, 60, 80);
    AddParagraph(rp, font, {"Big", "Type"}, 420, 110, 90);
    AddParagraph(rp, font, {"Pack my box with five", "dozen liquor jugs and", "then go home for tea"}, 1000, 80);
    rp.page.Pack();
    DaResult result{};
    ASSERT_EQ(DaAnalysis_Conn(&rp.page.image, &result, 1, 5), 0);
    ASSERT_EQ(result.groupCount, 3);
    // The large type first, then the columns from left to right.
    const int blockOf[3] = {1, 0, 2};
    // blockOf leads from the place in the result to the order of the AddParagraph calls: the large
    // type was added second but is delivered first.
    for (int k = 0; k < 3; ++k) EXPECT_GE(IoU(rp.blocks[blockOf[k]], result.groups[k]), 0.95) << k;
    ExpectEveryCharacterDelivered(result, g_fake.lines, "two columns");
    ASSERT_NE(result.masks, nullptr);
    int erase = 0;
    for (int k = 0; k < result.groupCount; ++k) {
        const DaGroupRecord& r = result.groups[k];
        EXPECT_LE(r.top, r.bottom);
        EXPECT_LE(r.maskFirst, r.maskEnd);
        for (int m = r.maskFirst; m < r.maskEnd; ++m) {
            const GroupMaskRect& mask = result.masks[m];
            erase += mask.type == kMaskErase;
            EXPECT_LE(0, mask.left);
            EXPECT_LE(mask.left, mask.right);
            // Mask edges are relative to the group and inclusive, so the largest column allowed is
            // the group's width less one, which is r.right - r.left.
            EXPECT_LE(mask.right, r.right - r.left);
            EXPECT_LE(0, mask.top);
            EXPECT_LE(mask.top, mask.bottom);
            EXPECT_LE(mask.bottom, r.bottom - r.top);
        }
    }
    EXPECT_GT(erase, 0);
    // The paragraph erases the large type's first line where it reaches into
    // the paragraph's box; the paragraph's own lines stay clear of the large
    // type's box, and the lone column has nothing to mask.
    EXPECT_EQ(result.groups[0].maskEnd, result.groups[0].maskFirst);
    ASSERT_EQ(result.groups[1].maskEnd - result.groups[1].maskFirst, 1);
    EXPECT_EQ(result.groups[2].maskEnd, result.groups[2].maskFirst);
    const DaGroupRecord& paragraph = result.groups[1];
    const GroupMaskRect& erased = result.masks[paragraph.maskFirst];
    EXPECT_EQ(erased.type, kMaskErase);
    const PageBox big = UnionOf(g_fake.lines[3]);  // "Big", inside the paragraph's columns
    EXPECT_EQ(paragraph.left + erased.left, big.left);
    EXPECT_EQ(paragraph.left + erased.right, big.right);
    EXPECT_EQ(paragraph.top + erased.top, big.top);
    // Only the bottom edge may be clipped. The line's other three edges lie inside the paragraph's
    // box and must come back unchanged.
    EXPECT_EQ(paragraph.top + erased.bottom, std::min(big.bottom, int{paragraph.bottom}));
    // The ranges lie end to end in the order of the groups, so each one starts where the one
    // before it ends.
    EXPECT_EQ(result.groups[1].maskFirst, result.groups[0].maskEnd);
    EXPECT_EQ(result.groups[2].maskFirst, result.groups[1].maskEnd);
    MaskAllGroupImages(rp.page.image, &result);
    DaFreeData(&result);
}

TEST_F(DaAnalysisTest, RandomLayoutsDeliverEveryCharacter) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "DejaVuSans.ttf not installed";
    const std::vector<std::string> words = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                                            "hotel", "india", "juliet",  "kilo",  "lima", "mike",    "november"};
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        g_fake = FakeLines{};
        RenderedPage rp;
        // Paragraphs in distinct cells of a two-by-three grid; the paragraphs
        // of one grid column make one column of text.
        std::vector<int> cells = {0, 1, 2, 3, 4, 5};
        // How std::shuffle uses the generator is left to the library, so a seed may give another
        // layout with another standard library. The checks below therefore work from the cells
        // drawn and not from fixed results.
        std::shuffle(cells.begin(), cells.end(), rng);
        // Two to four paragraphs for six cells, so no cell is used twice.
        const int paragraphs = 2 + static_cast<int>(rng() % 3);
        std::vector<PageBox> columnBlocks[2];
        for (int p = 0; p < paragraphs; ++p) {
            std::vector<std::string> lines;
            const int n = 2 + static_cast<int>(rng() % 3);
            for (int l = 0; l < n; ++l) {
                std::string line;
                for (int w = 0; w < 3; ++w) line += (w ? " " : "") + words[rng() % words.size()];
                lines.push_back(line);
            }
            const int size = 28 + static_cast<int>(rng() % 12);
            // Cell 5, for example, lies in grid column 5 % 2 = 1 and grid row 5 / 2 = 2, which
            // puts it at x = 840 and y = 940.
            AddParagraph(rp, font, lines, 40 + (cells[p] % 2) * 800, 40 + (cells[p] / 2) * 450, size);
            // AddParagraph has just appended its block, so the last one belongs to this cell.
            columnBlocks[cells[p] % 2].push_back(rp.blocks.back());
        }
        rp.page.Pack();
        DaResult result{};
        ASSERT_EQ(DaAnalysis_Conn(&rp.page.image, &result, 1, 5), 0);
        // All paragraphs may fall into one grid column, so an empty column is left out of the
        // expected groups.
        std::vector<PageBox> columns;
        for (const auto& blocks : columnBlocks)
            if (!blocks.empty()) columns.push_back(UnionOf(blocks));
        ASSERT_EQ(result.groupCount, static_cast<int>(columns.size())) << "seed " << seed;
        // Each group is one column's union of paragraphs; a column wholly
        // below another comes after it, and columns starting on the same
        // row band run from left to right.
        std::vector<PageBox> found;
        for (int k = 0; k < result.groupCount; ++k) {
            const DaGroupRecord& r = result.groups[k];
            const PageBox* best = nullptr;
            double bestIoU = 0;
            for (const PageBox& c : columns)
                if (IoU(c, r) > bestIoU) bestIoU = IoU(c, r), best = &c;
            EXPECT_GE(bestIoU, 0.95) << "seed " << seed << " group " << k;
            // A failed EXPECT does not stop the test, so a group that matches no column must be
            // skipped here or a null pointer would be read.
            if (best) found.push_back(*best);
        }
        for (size_t k = 1; k < found.size(); ++k) {
            const PageBox& a = found[k - 1];
            const PageBox& b = found[k];
            // Rows count from the top, so a.top > b.bottom means that the earlier group lies
            // wholly below the later one.
            EXPECT_FALSE(a.top > b.bottom) << "seed " << seed << ": a column above came second";
            // Tops less than 20 rows apart count as the same row of the grid, whose rows are 450
            // apart. Only then is the order from left to right required.
            if (std::abs(a.top - b.top) < 20) {
                EXPECT_LT(a.left, b.left) << "seed " << seed;
            }
        }
        ExpectEveryCharacterDelivered(result, g_fake.lines, "seed " + std::to_string(seed));
        DaFreeData(&result);
    }
}

// Fails one allocation after another through the whole analysis and accepts two outcomes: status
// -2 with an empty result, or status 0 with usable records that may lack their masks.
TEST_F(DaAnalysisTest, EveryAllocationFailureLeavesAConsistentResult) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "DejaVuSans.ttf not installed";
    RenderedPage rp;
    AddParagraph(rp, font, {"one two three four", "five six seven"}, 60, 80);
    AddParagraph(rp, font, {"eight nine ten"}, 700, 80);
    AddTexture(rp, 1200, 400, 3);
    rp.page.Pack();
    for (int fail = 0;; ++fail) {
        DaResult result{};
        int status;
        bool hit;
        {
            // The inner scope ends the forced failure before the checks, the masking and the
            // release run. hit() has to be read inside it, while the object still exists.
            AllocFailure failure(fail);
            status = DaAnalysis_Conn(&rp.page.image, &result, 1, 5);
            hit = failure.hit();
        }
        if (status != 0) {
            EXPECT_EQ(status, -2) << fail;
            EXPECT_EQ(result.groups, nullptr);
            EXPECT_EQ(result.masks, nullptr);
            EXPECT_EQ(result.groupCount, 0);
        } else {
            ASSERT_NE(result.groups, nullptr);
            // Looks at the ranges only when there is no mask list: each must then be -1, so that
            // no reader follows an index into a null array.
            for (int k = 0; k < result.groupCount && result.masks == nullptr; ++k)
                EXPECT_EQ(result.groups[k].maskFirst, -1);
        }
        // Runs for failed calls too, so both functions have to cope with null arrays and a count
        // of 0.
        MaskAllGroupImages(rp.page.image, &result);
        DaFreeData(&result);
        // Stops once the chosen allocation is no longer reached; the limit of 500 keeps the loop
        // finite if that never happens.
        if (!hit || fail > 500) break;
    }
}

}  // namespace

namespace {

// --- Extended result ------------------------------------------------------

struct ExFixture {
    // Group 0 covers columns 10..50 and rows 20..60 and owns mask range 0..1. Group 1 covers
    // columns 100..140 and rows 100..130 and has the empty range 1..1. The region below reaches
    // into both.
    DaGroupRecord groups[2] = {{0, 0, 0, 10, 20, 50, 60, 0, 1, 20}, {0, 0, 0, 100, 100, 140, 130, 1, 1, 20}};
    DaRegionRecord region{0, 0, 1, 0, 0, 0, 1, 30, 40, 200, 200};
    BoxRect listA[1] = {{0, 0, 5, 5}};                               // relative to the region: page 30..35, 40..45
    DaItemRecord items[1] = {{{0, 0, 0, 0, 0, 0}, 80, 70, 90, 80}};  // page 110..120, 110..120
    DaResultEx ex{};

    explicit ExFixture(bool withMask) {
        ex.base.groupCount = 2;
        // The records and masks come from malloc because DaFreeData releases them. The region,
        // listA and items are members of the fixture and are only pointed to, so the fixture must
        // stay in place while `ex` is in use.
        ex.base.groups = static_cast<DaGroupRecord*>(std::malloc(sizeof(groups)));
        std::memcpy(ex.base.groups, groups, sizeof(groups));
        if (withMask) {
            ex.base.masks = static_cast<GroupMaskRect*>(std::malloc(sizeof(GroupMaskRect)));
            ex.base.masks[0] = GroupMaskRect{1, 2, 3, 4, kMaskErase};
        } else {
            // Without a mask list both ends must be -1; the ranges written in `groups` above would
            // point into a null array.
            for (auto& g : std::span(ex.base.groups, 2)) g.maskFirst = g.maskEnd = -1;
        }
        ex.regionCount = 1;
        ex.regions = &region;
        ex.listA = listA;
        ex.items = items;
    }
    ~ExFixture() { DaFreeData(&ex.base); }
};

// Each group collects only what falls into its own box. The listA box at 30..35 and the keep box
// at 12..14 belong to group 0, the item at 110..120 to group 1.
TEST(ExtendedMasksTest, RegionsAndListsBecomeMasks) {
    ExFixture f(true);
    BoxListNode keep{{12, 300 - 30, 14, 300 - 25}, nullptr};  // from the bottom; turned: 25..30
    BoxListHeads lists{nullptr, &keep};
    ASSERT_EQ(ExtendGroupMasks(&f.ex, &lists, 300), 0);
    const DaResult& r = f.ex.base;
    ASSERT_NE(r.masks, nullptr);
    // Group 0: its old mask back in page position, the region box, the keep box.
    ASSERT_EQ(r.groups[0].maskFirst, 0);
    ASSERT_EQ(r.groups[0].maskEnd, 3);
    // The stored mask was relative to the group's corner at 10, 20, so 1, 2 becomes 11, 22 on the
    // page.
    EXPECT_EQ(r.masks[0].left, 11);
    EXPECT_EQ(r.masks[0].top, 22);
    EXPECT_EQ(r.masks[1].left, 30);
    EXPECT_EQ(r.masks[1].bottom, 45);
    EXPECT_EQ(r.masks[1].type, kMaskErase);
    // The list's rows 270 and 275 are turned by height - row: 300 - 275 = 25 becomes the top and
    // 300 - 270 = 30 the bottom.
    EXPECT_EQ(r.masks[2].top, 25);
    EXPECT_EQ(r.masks[2].bottom, 30);
    EXPECT_EQ(r.masks[2].type, kMaskKeep);
    // Group 1: the item clipped to the group's box.
    ASSERT_EQ(r.groups[1].maskEnd - r.groups[1].maskFirst, 1);
    EXPECT_EQ(r.masks[3].left, 110);
    EXPECT_EQ(r.masks[3].right, 120);
    // ExtendGroupMasks leaves the masks in page position. This call takes off each group's own
    // corner again: 11 - 10 = 1 in group 0 and 110 - 100 = 10 in group 1.
    EXPECT_EQ(MakeMasksGroupRelative(&f.ex.base), 2);
    EXPECT_EQ(r.masks[0].left, 1);
    EXPECT_EQ(r.masks[0].top, 2);
    EXPECT_EQ(r.masks[3].left, 10);
    EXPECT_EQ(r.masks[3].top, 10);
}

// Without regions, and with a null list pointer, there is nothing to collect. No empty mask list
// is created, and the ranges keep their -1.
TEST(ExtendedMasksTest, NothingToAddLeavesResult) {
    ExFixture f(false);
    f.ex.regionCount = 0;
    ASSERT_EQ(ExtendGroupMasks(&f.ex, nullptr, 300), 0);
    EXPECT_EQ(f.ex.base.masks, nullptr);
    EXPECT_EQ(f.ex.base.groups[0].maskFirst, -1);
}

// Failure of the first allocation leaves the result as it was. A later failure also gives up the
// mask the result already had, so both ranges must fall back to -1 along with the null list.
TEST(ExtendedMasksTest, AllocationFailureDropsEveryRange) {
    for (int fail = 0;; ++fail) {
        ExFixture f(true);
        AllocFailure failure(fail);
        const int r = ExtendGroupMasks(&f.ex, nullptr, 300);
        if (!failure.hit()) {
            EXPECT_EQ(r, 0);
            break;
        }
        EXPECT_EQ(r, -2);
        if (fail == 0) continue;  // the working list: nothing touched yet
        EXPECT_EQ(f.ex.base.masks, nullptr);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(f.ex.base.groups[k].maskFirst, -1);
            EXPECT_EQ(f.ex.base.groups[k].maskEnd, -1);
        }
    }
}

// A flip has to exchange the two edges as well as turn them, so that top stays the smaller number:
// region rows 40..200 become 99..259. Boxes relative to the region are turned with the same page
// height, so rows 0..5 become 294..299.
TEST(ExtendedMasksTest, RowFlips) {
    ExFixture f(false);
    FlipResultRowsEx(&f.ex, 300);
    EXPECT_EQ(f.region.top, 299 - 200);
    EXPECT_EQ(f.region.bottom, 299 - 40);
    EXPECT_EQ(f.listA[0].top, 299 - 5);
    EXPECT_EQ(f.listA[0].bottom, 299);
    EXPECT_EQ(f.items[0].top, 299 - 80);
    BoxListNode second{{0, 10, 5, 20}, nullptr};
    BoxListNode first{{0, 1, 5, 2}, &second};
    BoxListHeads lists{&first, nullptr};
    // Follows the chain from its head, so both boxes change: rows 1..2 become 97..98 and rows
    // 10..20 become 79..89.
    FlipBoxListRows(&lists, 100);
    EXPECT_EQ(first.box.top, 97);
    EXPECT_EQ(first.box.bottom, 98);
    EXPECT_EQ(second.box.top, 79);
    EXPECT_EQ(second.box.bottom, 89);
}

}  // namespace

namespace {

// --- Whole pages through the real line finder -----------------------------

struct ComposedEngineImage {
    // Packs to one bit per pixel, since the analysis refuses the 8-bit page tested earlier. The
    // view points into `block`, so the object has to outlive the calls that use `image`.
    explicit ComposedEngineImage(const testkit::GreyImage& grey) {
        block = testkit::PackedDib(grey, 1);
        image = PackedDibView(reinterpret_cast<PackedDib>(block.data()));
    }
    std::vector<uint8_t> block;
    BITMAPPTR image{};
};

TEST(DaAnalysisPageTest, TwoParagraphsAndATexture) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "DejaVuSans.ttf not installed";
    testkit::PageComposer composer(1400, 1600);
    const int px = 40;
    const char* first[] = {"The quick brown fox jumps over", "the lazy dog while the cat", "sleeps in the warm sun"};
    const char* second[] = {"Pack my box with five dozen", "liquor jugs and then go home", "for a cup of tea"};
    for (int i = 0; i < 3; ++i) composer.AddLine(font, first[i], px, 80, 150 + i * 60, 0);
    for (int i = 0; i < 3; ++i) composer.AddLine(font, second[i], px, 80, 1100 + i * 60, 1);
    // A band of random texture beside the text: specks and blots, which line
    // finding keeps as two lines and the grouping releases.
    std::mt19937 rng(5);
    // About six marks in ten are 5..8 pixels wide and the rest 20..34. The specks are larger than
    // those in AddTexture, and here the real finder has to read them from the image.
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 16; ++i) {
            const int s = rng() % 10 < 6 ? 5 + static_cast<int>(rng() % 4) : 20 + static_cast<int>(rng() % 15);
            composer.AddInk(1000 + i * 24 + static_cast<int>(rng() % 4), 600 + row * 45 + static_cast<int>(rng() % 4),
                            s, s);
        }
    }
    const testkit::ComposedPage page = composer.Finish();

    // Line finding leaves the texture to the grouping stage.
    {
        // Line finding gets its own packed image, so whatever it does to the pixels cannot reach
        // the analysis below.
        ComposedEngineImage copy(page.grey);
        int32_t count = 0;
        std::vector<LineBoxRecord> boxes(kLineBoxCapacity);
        // The first call passes a null block and only returns the size needed; the second, with
        // the block in place, finds the lines.
        std::vector<uint8_t> block(
            static_cast<size_t>(GetLine_Skew(&copy.image, nullptr, 16, &count, boxes.data(), kLineBoxCapacity, 5)));
        ASSERT_GE(GetLine_Skew(&copy.image, block.data(), 16, &count, boxes.data(), kLineBoxCapacity, 5), 0);
        bool textureLine = false;
        for (int i = 0; i < count; ++i) {
            // The texture starts at column 1000 and row 600; ten pixels of slack allow for a line
            // box that begins a little earlier. The text starts at column 80, far to the left.
            textureLine = textureLine || (boxes[i].left >= 990 && boxes[i].top >= 590);
        }
        EXPECT_TRUE(textureLine);
    }

    // The character size the records should show: the mean over the lines of
    // their characters larger than 15 pixels.
    double sizeSum = 0;
    int sizeLines = 0;
    for (const char* text : {first[0], first[1], first[2], second[0], second[1], second[2]}) {
        testkit::RenderOptions options;
        options.pixelSize = px;
        int sum = 0, n = 0;
        for (const testkit::InkBox& b : testkit::RenderText(font, text, options).boxes) {
            const int s = std::max(b.width(), b.height());
            if (s > 15) sum += s, ++n;
        }
        // Averages within the line first, so a short line weighs as much as a long one. The
        // division needs at least one character above 15 pixels in each line, which this text at
        // 40 pixels provides.
        sizeSum += double(sum) / n;
        ++sizeLines;
    }
    const double expectedSize = sizeSum / sizeLines;

    ComposedEngineImage engineImage(page.grey);
    DaResult result{};
    ASSERT_EQ(DaAnalysis_Conn(&engineImage.image, &result, 1, 5), 0);
    // The two paragraphs share one column: one group, their union.
    ASSERT_EQ(result.groupCount, 1);
    const DaGroupRecord& r = result.groups[0];
    const testkit::PageBox found{r.left, r.top, r.right, r.bottom};
    testkit::PageBox both = page.truth.blocks.at(0);
    for (const testkit::PageBox& b : page.truth.blocks)
        both = {std::min(both.left, b.left), std::min(both.top, b.top), std::max(both.right, b.right),
                std::max(both.bottom, b.bottom)};
    // A looser limit than the 0.95 used with the fake finder, which hands over exact boxes, while
    // here the lines are found in the image.
    EXPECT_GE(testkit::BoxIoU(both, found), 0.8);
    EXPECT_NEAR(r.charSize, expectedSize, 3.0);
    EXPECT_LT(r.right, 1000);  // the texture is not delivered
    for (const testkit::PageBox& line : page.truth.lines)
        EXPECT_TRUE(r.left <= line.left && line.right <= r.right && r.top <= line.top && line.bottom <= r.bottom)
            << line.left << "," << line.top;
    MaskAllGroupImages(engineImage.image, &result);
    DaFreeData(&result);
}

// The expectations are loose because the pages are random: no fixed grouping is required, only
// that no printed line gets lost.
TEST(DaAnalysisPageTest, RandomPagesDeliverEveryLine) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "DejaVuSans.ttf not installed";
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        testkit::RandomPageOptions options;
        options.fonts = {font};
        // Odd seeds give two columns and even seeds one, so four seeds test each layout twice.
        options.columns = 1 + static_cast<int>(seed % 2);
        options.seed = seed;
        options.maxPixelSize = 60;
        const testkit::ComposedPage page = testkit::ComposeRandomPage(options);
        ComposedEngineImage engineImage(page.grey);
        DaResult result{};
        ASSERT_EQ(DaAnalysis_Conn(&engineImage.image, &result, 1, 5), 0);
        // A column may be delivered as several groups, so the number of columns is only a lower
        // limit.
        EXPECT_GE(result.groupCount, options.columns);
        // Every printed line lies (at least 90 % of it) inside a delivered group.
        for (size_t i = 0; i < page.truth.lines.size(); ++i) {
            const testkit::PageBox& line = page.truth.lines[i];
            // Keeps the largest share of the line that a single group covers; shares of different
            // groups are not added up. The share is taken of the line's own area, because a group
            // is much larger than a line and a ratio to their joint area would stay small.
            double best = 0;
            for (int k = 0; k < result.groupCount; ++k) {
                const DaGroupRecord& r = result.groups[k];
                const int l = std::max(line.left, int{r.left}), t = std::max(line.top, int{r.top});
                const int rr = std::min(line.right, int{r.right}), b = std::min(line.bottom, int{r.bottom});
                if (rr >= l && b >= t)
                    best = std::max(best, double(rr - l + 1) * (b - t + 1) / (double(line.width()) * line.height()));
            }
            EXPECT_GE(best, 0.9) << "seed " << seed << " line " << i;
        }
        MaskAllGroupImages(engineImage.image, &result);
        DaFreeData(&result);
    }
}

}  // namespace
