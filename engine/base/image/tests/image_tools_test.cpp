/*
 * Covers the thin entry points that run preprocessing passes on a page record: building
 * components, noise removal, grouping and cropping. Grouping is tested through an installed
 * factory whose fake objects note their creation, arguments and deletion in a shared global. The
 * fixture resets that global and makes a fresh record and tree for each test. Cropped images are
 * checked pixel by pixel against a plain crop whose coordinates are mapped by hand.
 */
#include "base/image/image_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/image/mono_crop.h"
#include "base/scoped_injection.h"
#include "page_image_util.h"

namespace {

using namespace engine;

// Shared by the fakes and the test because the grouping object is created and destroyed inside the
// call under test, out of the test's reach.
struct Seen {
    int made = 0, deleted = 0;
    const OcrParams* params = nullptr;
    int32_t flowCode = 0;
    uint16_t mode = 0;
};
Seen g_seen;

class FakeGrouping : public CGroupingBase {
public:
    explicit FakeGrouping(bool result) : m_result(result) { ++g_seen.made; }
    ~FakeGrouping() override { ++g_seen.deleted; }
    // The failing variant also releases the first group, so the tree must have been built before
    // it runs.
    bool Group(CCNodeTree* tree) override {
        if (!m_result) CCNodeTree::ReleaseGroup(tree, tree->firstGroup);
        return m_result;
    }

private:
    bool m_result;
};

// Notes the arguments it was given; the keeping factory below does not, so these fields survive a
// later run with that one.
CGroupingBase* MakeEmptying(CHDBitmap*, const OcrParams* params, int32_t flowCode, uint16_t mode) {
    g_seen.params = params, g_seen.flowCode = flowCode, g_seen.mode = mode;
    return new FakeGrouping(false);
}

CGroupingBase* MakeKeeping(CHDBitmap*, const OcrParams*, int32_t, uint16_t) {
    return new FakeGrouping(true);
}

class ImageTools : public ::testing::Test {
protected:
    void SetUp() override {
        m_page = image_test::MakePnm(40, 16, 1, true);
        m_record = image_test::RecordFromPnm(m_page, 1);
        ASSERT_EQ(CCNodeTree::Init(&m_tree, 500, 500), 1);
        g_seen = {};
    }
    void TearDown() override {
        CCNodeTree::Free(&m_tree);
        image_test::FreeBlock(m_record);
    }
    image_test::Pnm m_page;
    BITMAPPTR m_record;
    CCNodeTree m_tree{};
    // No grouping installed until a test installs one.
    ScopedInjection m_grouping{SetGroupingFactory, nullptr};
};

TEST_F(ImageTools, GroupComponentsRunsTheInstalledGroupingOnce) {
    EXPECT_EQ(PrepGroupComponents(&m_tree, nullptr, 0x1D05, 35, &m_record), 0) << "no grouping installed";
    ASSERT_EQ(PrepBuildComponents(&m_tree, &m_record), 1);
    ScopedInjection emptying(SetGroupingFactory, MakeEmptying);
    // The pointer is just an address to compare; the fakes do not read through it.
    const auto* params = reinterpret_cast<const OcrParams*>(&g_seen);
    EXPECT_EQ(PrepGroupComponents(&m_tree, params, 0x1D05, 35, &m_record), 0) << "the grouping emptied the tree";
    EXPECT_EQ(g_seen.made, 1);
    EXPECT_EQ(g_seen.deleted, 1);
    EXPECT_EQ(g_seen.params, params);
    EXPECT_EQ(g_seen.flowCode, 35);
    EXPECT_EQ(g_seen.mode, 0x1D00) << "the mode word is masked";
    // The tree is not rebuilt after the emptying run, so the 1 expected next follows the result of
    // Group. The deleted count of 2 then shows that each run disposes of its own object.
    ScopedInjection keeping(SetGroupingFactory, MakeKeeping);
    EXPECT_EQ(PrepGroupComponents(&m_tree, nullptr, 0, 35, &m_record), 1);
    EXPECT_EQ(g_seen.deleted, 2);
}

// Failure codes differ: the tree passes return 0, the crop returns -1. The null firstGroup shows
// that the refused calls added nothing. The same noise passes are then run on a one-bit record,
// after the components they work on have been built.
TEST_F(ImageTools, PassesRefuseRecordsThatAreNotOneBit) {
    BITMAPPTR grey = image_test::RecordFromPnm(m_page, 8);
    BITMAPPTR out;
    EXPECT_EQ(PrepBuildComponents(&m_tree, &grey), 0);
    EXPECT_EQ(PrepRemoveNoise(&m_tree, 0, 0, &grey), 0);
    EXPECT_EQ(PrepRemoveNoiseForMode(&m_tree, 0, 0, 0, &grey), 0);
    EXPECT_EQ(PrepGroupComponents(&m_tree, nullptr, 0, 0, &grey), 0);
    EXPECT_EQ(PrepCropRegion(BoxRect{0, 3, 3, 0}, 0, 0, &out, &grey), -1);
    EXPECT_EQ(m_tree.firstGroup, nullptr);
    image_test::FreeBlock(grey);

    ASSERT_EQ(PrepBuildComponents(&m_tree, &m_record), 1);
    EXPECT_EQ(PrepRemoveNoise(&m_tree, 0, 0, &m_record), 1);
    EXPECT_EQ(PrepRemoveNoiseForMode(&m_tree, 0x2105, 0, 0, &m_record), 1);
}

TEST_F(ImageTools, CropRegionTurnsAndMirrors) {
    // BoxRect takes left, top, right, bottom with inclusive edges and rows counted from the
    // bottom, so 25 - 3 + 1 = 23 columns and 12 - 2 + 1 = 11 rows.
    const BoxRect box{3, 12, 25, 2};  // 23 x 11
    for (int16_t orientation = 0; orientation <= 5; ++orientation) {
        SCOPED_TRACE(orientation);
        BITMAPPTR out;
        ASSERT_EQ(PrepCropRegion(box, 0, orientation, &out, &m_record), 1);
        const image_test::Pnm got = image_test::PnmFromRecord(out);
        BITMAPPTR plain;
        ASSERT_EQ(CropRotateBitmap(box, 0, &plain, m_record), 1);
        const image_test::Pnm p = image_test::PnmFromRecord(plain);
        const bool sides = orientation == 1 || orientation == 3 || orientation == 5;
        ASSERT_EQ(got.width, sides ? p.height : p.width);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                int gx = x, gy = y;  // where picture pixel (x, y) lands, rows top-down
                // Following the top left pixel (0,0) of the 23 x 11 crop: 1 sends it to (10,0), a
                // clockwise quarter turn; 2 to (22,10); 3 to (0,22), counterclockwise; 4 to
                // (0,10), top and bottom swapped; 5 leaves it in place and swaps the axes.
                switch (orientation) {
                    case 1: gx = p.height - 1 - y, gy = x; break;
                    case 2: gx = p.width - 1 - x, gy = p.height - 1 - y; break;
                    case 3: gx = y, gy = p.width - 1 - x; break;
                    case 4: gy = p.height - 1 - y; break;
                    case 5: gx = y, gy = x; break;
                    default: break;
                }
                ASSERT_EQ(got.at(gx, gy), p.at(x, y)) << x << "," << y;
            }
        }
        std::free(out.header);
        std::free(plain.header);
    }
    BITMAPPTR out;
    EXPECT_EQ(PrepCropRegion(BoxRect{50, 12, 60, 2}, 0, 0, &out, &m_record), -1) << "box misses the image";
    BITMAPPTR clipped;
    // On the 40 x 16 page the box is cut to columns 30..39 and rows 10..15, giving 10 x 6.
    ASSERT_EQ(PrepCropRegion(BoxRect{30, 40, 60, 10}, 0, 0, &clipped, &m_record), 1);
    EXPECT_EQ(clipped.header->biWidth, 10);
    EXPECT_EQ(clipped.header->biHeight, 6);
    std::free(clipped.header);
}

}  // namespace
