/*
 * Tests cropping and quarter turns of one-bit images, first against the netpbm tools as an outside
 * reference and then on hand-worked boxes. Crops of a layout node, which keep ink just where its
 * children lie, are compared pixel by pixel with the source. Boxes count rows from the bottom of
 * the page, while the netpbm commands count from the top. Each successful crop hands back a block
 * that the test frees through its header.
 */
#include "base/image/mono_crop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/cc_node_tree.h"
#include "page_image_util.h"
#include "testkit/temp_dir.h"

namespace {

using namespace engine;
using image_test::Pnm;

// Takes a stored row, 0 being the bottom of the picture, and reads a cleared bit as ink.
bool Ink(const BITMAPPTR& r, int x, int storedRow) {
    const uint64_t stride = BitmapStride(r.header->biWidth, 1);
    return ((r.bits[stride * storedRow + x / 8] >> (7 - x % 8)) & 1) == 0;
}

TEST(MonoCrop, CropAndTurnMatchPamcutAndPamflipOnOddSizes) {
    if (!image_test::HaveTool("pamflip") || !image_test::HaveTool("pamcut")) GTEST_SKIP() << "netpbm missing";
    testkit::TempDir dir("skl-crop");
    const Pnm page = image_test::MakePnm(45, 23, 1, true);
    image_test::WritePnm(dir.file("page.pbm"), page);
    BITMAPPTR source = image_test::RecordFromPnm(page, 1);
    // Columns 3..35 and picture rows 4..16 (node rows 6..18).
    const BoxRect box{3, 18, 35, 6};
    // Indexed by the turn type, so the order matters: none, clockwise, half turn,
    // counterclockwise.
    const char* flips[] = {"cat", "pamflip -cw", "pamflip -r180", "pamflip -ccw"};
    for (int16_t type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        ASSERT_EQ(image_test::Run("pamcut -left 3 -top 4 -width 33 -height 13 " + dir.file("page.pbm").string() +
                                  " | " + flips[type] + " > " + dir.file("out.pbm").string()),
                  0);
        const Pnm expected = image_test::ReadPnm(dir.file("out.pbm"));
        BITMAPPTR out;
        ASSERT_EQ(CropRotateBitmap(box, type, &out, source), 1);
        EXPECT_EQ(image_test::PnmFromRecord(out).pixels, expected.pixels);
        EXPECT_EQ(out.header->biSizeImage, BitmapStride(expected.width, 1) * expected.height);
        EXPECT_EQ(out.header->biXPelsPerMeter, source.header->biXPelsPerMeter) << "header copied";
        // The pixels follow directly after the 40-byte header and the two 4-byte palette entries.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(out.bits), reinterpret_cast<uint8_t*>(out.header) + 48);
        if (type == 0) {
            // A 33-pixel row takes 8 bytes, and byte 4 holds column 32 in its high bit alone. A
            // plain crop clears the other seven bits; the node crop tested further down sets them
            // instead.
            for (int r = 0; r < 13; ++r) EXPECT_EQ(out.bits[8 * r + 4] & 0x7F, 0) << "bits after column 32 clear";
        }
        std::free(out.header);
    }
    image_test::FreeBlock(source);
}

TEST(MonoCrop, BoxesAreClippedAndBadRequestsFail) {
    const Pnm page = image_test::MakePnm(20, 10, 1, true);
    BITMAPPTR source = image_test::RecordFromPnm(page, 1);
    BITMAPPTR out;
    // Edges are inclusive, so equal edges still select one pixel, stored in a 4-byte row.
    ASSERT_EQ(CropRotateBitmap(BoxRect{4, 2, 4, 2}, 0, &out, source), 1);
    EXPECT_EQ(out.header->biWidth, 1);
    EXPECT_EQ(out.header->biSizeImage, 4u);
    EXPECT_EQ(Ink(out, 0, 0), Ink(source, 4, 2));
    std::free(out.header);

    // On the 20 x 10 page the box is cut to columns 0..9 and rows 7..9. That 10 x 3 piece becomes
    // 3 x 10 when turned clockwise, and its lowest row, 7, ends up as column 0.
    ASSERT_EQ(CropRotateBitmap(BoxRect{-5, 30, 9, 7}, 1, &out, source), 1) << "reaches outside";
    EXPECT_EQ(out.header->biWidth, 3) << "rows 7..9 turned into columns";
    EXPECT_EQ(out.header->biHeight, 10);
    // Turned by 90: the crop's leftmost column becomes the top row (stored
    // row 9).
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Ink(out, r, 9), Ink(source, 0, 7 + r));
    std::free(out.header);

    EXPECT_EQ(CropRotateBitmap(BoxRect{25, 5, 30, 0}, 0, &out, source), -1) << "wholly outside";
    EXPECT_EQ(CropRotateBitmap(BoxRect{0, 5, 5, 0}, 4, &out, source), -1) << "type 4";
    BITMAPPTR grey = image_test::RecordFromPnm(page, 8);
    EXPECT_EQ(CropRotateBitmap(BoxRect{0, 5, 5, 0}, 0, &out, grey), -1) << "not one bit";
    image_test::FreeBlock(grey);
    image_test::FreeBlock(source);
}

TEST(MonoCrop, NodeImageKeepsInkOnlyInsideTheChildren) {
    const Pnm page = image_test::MakePnm(40, 12, 1, true);
    BITMAPPTR source = image_test::RecordFromPnm(page, 1);
    CCNodeTree tree{};
    ASSERT_EQ(CCNodeTree::Init(&tree, 100, 100), 1);
    LayoutNode* group = CCNodeTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{}, 0);
    LayoutNode* line = CCNodeTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{2, 10, 34, 1}, 0);
    BITMAPPTR out;
    ASSERT_EQ(CropRotateNodeImage(line, 0, &out, source), 1);
    // The box is 33 x 10, and 10 rows of 8 bytes make the 80 bytes compared, padding included.
    for (int i = 0; i < 80; ++i) ASSERT_EQ(out.bits[i], 0xFF) << "a node without children is all paper";
    std::free(out.header);

    LayoutNode* a = CCNodeTree::InsertChar(&tree, line, nullptr, nullptr, BoxRect{3, 8, 9, 2}, 0);
    CCNodeTree::InsertChar(&tree, line, a, nullptr, BoxRect{20, 10, 34, 5}, 0);
    ASSERT_EQ(CropRotateNodeImage(line, 0, &out, source), 1);
    for (int r = 0; r < 10; ++r) {
        for (int x = 0; x < 33; ++x) {
            // Output pixel (0,0) is the line box's corner, column 2 and row 1 of the page. The
            // second child's right and top edges coincide with those of the line, so the test for
            // it needs just the lower bounds.
            const int px = x + 2, py = r + 1;
            const bool inside = (px >= 3 && px <= 9 && py >= 2 && py <= 8) || (px >= 20 && py >= 5);
            EXPECT_EQ(Ink(out, x, r), inside && Ink(source, px, py)) << x << "," << r;
        }
        EXPECT_EQ(out.bits[8 * r + 4] & 0x7F, 0x7F) << "bits after the last pixel set";
    }
    std::free(out.header);
    CCNodeTree::Free(&tree);
    image_test::FreeBlock(source);
}

// Angles are given in degrees here, unlike the 0..3 types of the crop. A refused angle must leave
// the image's block in place. The crop covers the whole 9 x 4 page, so turning by 270 and then 90
// must give back the page's pixels, even though the width is no multiple of 8.
TEST(MonoCrop, TurnRefusesOtherAngles) {
    const Pnm page = image_test::MakePnm(9, 4, 1, true);
    BITMAPPTR source = image_test::RecordFromPnm(page, 1);
    BITMAPPTR out;
    ASSERT_EQ(CropRotateBitmap(BoxRect{0, 3, 8, 0}, 0, &out, source), 1);
    tagBITMAPINFOHEADER* before = out.header;
    EXPECT_EQ(TurnMonoImage(&out, 45), -1);
    EXPECT_EQ(out.header, before);
    ASSERT_EQ(TurnMonoImage(&out, 270), 1);
    ASSERT_EQ(TurnMonoImage(&out, 90), 1);
    EXPECT_EQ(image_test::PnmFromRecord(out).pixels, page.pixels);
    std::free(out.header);
    image_test::FreeBlock(source);
}

}  // namespace
