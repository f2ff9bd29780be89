/*
 * Checks bit filling in one-bit rows, masking and halving for a group, and cutting its image out
 * of a page, the last against the netpbm tool pamcut. Box edges are inclusive, and the leftmost
 * pixel is the highest bit of its byte. Masks and page components count rows from the top, while
 * stored image rows run from the bottom, so the expected rows are flipped.
 */
#include "layout/group_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/tests/image_test_util.h"
#include "testkit/temp_dir.h"

namespace {

using namespace engine;
using image_test::Pnm;

// Columns 6..17 need all three parts: 0x03 for columns 6 and 7, a whole 0xFF, and 0xC0 for columns
// 16 and 17. A stride of four bytes ends at column 31.
TEST(GroupImage, FillBoxBitsSetsEdgeMasksAndWholeBytes) {
    struct Case {
        const char* reason;
        BoxRect box;
        std::vector<uint8_t> row;  // the first row after the fill
    } cases[] = {
        {"within one byte", {3, 0, 5, 0}, {0x1C, 0, 0, 0}},
        {"over three bytes", {6, 0, 17, 0}, {0x03, 0xFF, 0xC0, 0}},
        {"clipped on the left", {-9, 0, 2, 0}, {0xE0, 0, 0, 0}},
        {"clipped on the right", {30, 0, 90, 0}, {0, 0, 0, 0x03}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rows(4 * 3, 0);
        ASSERT_EQ(FillBoxBits(rows.data(), 4, 3, c.box), 1) << c.reason;
        EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 4), c.row) << c.reason;
        EXPECT_EQ(rows[4], 0) << c.reason << ": one row only";
    }
    // Nothing is left of these boxes after clipping, which gives -1 and must leave the buffer as
    // it was.
    std::vector<uint8_t> rows(4 * 3, 0);
    EXPECT_EQ(FillBoxBits(rows.data(), 4, 3, BoxRect{0, 3, 5, 8}), -1) << "rows below the image";
    EXPECT_EQ(FillBoxBits(rows.data(), 4, 3, BoxRect{40, 0, 50, 2}), -1) << "columns beyond the stride";
    EXPECT_EQ(rows, std::vector<uint8_t>(12, 0));
}

TEST(GroupImage, RunsExceptionsAndScaledExceptions) {
    std::vector<uint8_t> rows(4 * 2, 0);
    // A run counts from the box's left edge: 2 + 12 ends row 0 on column 14. A run of 2 ends on
    // column 4, yet the first byte is still filled through column 7.
    const uint16_t runs[] = {12, 2};
    ASSERT_EQ(FillBoxBitsRuns(rows.data(), 4, 2, BoxRect{2, 0, 27, 1}, runs), 1);
    // Row 0 runs to column 14: byte 1 whole up to it; row 1 only its first byte.
    EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 4), (std::vector<uint8_t>{0x3F, 0xFE, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(rows.begin() + 4, rows.end()), (std::vector<uint8_t>{0x3F, 0, 0, 0}));

    // Exceptions work in byte cells: columns 9..12 spare columns 8..15 of row 1. The entry outside
    // reaches past the fill box, so it spares nothing.
    BoxListEntry outside{{0, 0, 40, 1}, nullptr};
    BoxListEntry inside{{9, 1, 12, 1}, &outside};
    rows.assign(8, 0);
    ASSERT_EQ(FillBoxBitsExcept(rows.data(), 4, 2, BoxRect{4, 0, 27, 1}, &inside), 1);
    EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 4), (std::vector<uint8_t>{0x0F, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(std::vector<uint8_t>(rows.begin() + 4, rows.end()), (std::vector<uint8_t>{0x0F, 0, 0xFF, 0xF0}))
        << "the component's byte cell stays; the one sticking out is ignored";
    rows.assign(8, 0);
    ASSERT_EQ(FillBoxBitsExcept(rows.data(), 4, 2, BoxRect{9, 0, 14, 1}, &inside), 1);
    EXPECT_EQ(rows[5], 0x7E) << "a box within one byte column is filled whole";

    // Page component at columns 50..53, rows 20..20 (top-down) in a region
    // whose origin is at (40, 10), 32 x 4 pixels: image columns 10..13,
    // stored row 4 - 1 - 10 ... clipped into the fill box.
    BoxListEntry page{{50, 12, 53, 12}, nullptr};
    rows.assign(16, 0);
    // The region's origin is taken off first: column 50 - 40 = 10 lies in byte 1, and row 12 - 10
    // = 2 is stored as row 1.
    ASSERT_EQ(FillBoxBitsExceptScaled(rows.data(), 4, 4, BoxRect{40, 10, 71, 13}, &page, BoxRect{0, 0, 31, 3},
                                      BoxRect{40, 10, 71, 13}, 0),
              1);
    EXPECT_EQ(rows[4 * 1 + 1], 0) << "stored row 4 - 1 - 2 keeps the component's byte";
    EXPECT_EQ(rows[4 * 0 + 1], 0xFF);
    EXPECT_EQ(rows[4 * 1 + 0], 0xFF);
}

struct GroupFixture {
    // The mask range is half open and starts empty, so a test raises maskEnd to bring masks into
    // play.
    DaGroupRecord group{0, 0, 0, 5, 2, 36, 12, 0, 0, 20};  // 32 x 11 pixels
    std::vector<GroupMaskRect> masks;
};

TEST(GroupImage, MasksEraseAndKeepToTheByte) {
    const Pnm picture = image_test::MakePnm(32, 11, 1, true);
    BITMAPPTR image = image_test::RecordFromPnm(picture, 1);
    std::vector<uint8_t> before(image.bits, image.bits + 4 * 11);
    GroupFixture f;
    // Mask coordinates count from the image's own corner, so 0..31 spans a whole row although the
    // group begins at page column 5.
    f.masks = {{0, 0, 31, 4, kMaskErase}, {10, 2, 12, 3, kMaskKeep}, {0, 0, 1, 1, 7}};
    f.group.maskEnd = 1;
    ASSERT_EQ(MaskGroupImage(&image, 0, &f.group, f.masks.data()), 0);
    // Mask rows 0..4 (top-down) are stored rows 6..10 (f = 10).
    for (int r = 0; r < 11; ++r) {
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(image.bits[4 * r + i], r >= 6 ? 0xFF : before[4 * r + i]) << r << "," << i;
        }
    }
    std::memcpy(image.bits, before.data(), before.size());
    f.group.maskEnd = 3;
    ASSERT_EQ(MaskGroupImage(&image, 0, &f.group, f.masks.data()), 0);
    // The keeping mask covers only columns 10..12 of stored rows 7 and 8, but the whole of byte 1
    // comes back there.
    for (int r = 0; r < 11; ++r) {
        const bool kept = r == 7 || r == 8;
        EXPECT_EQ(image.bits[4 * r + 1], kept ? before[4 * r + 1] : r >= 6 ? 0xFF : before[4 * r + 1]) << r;
        EXPECT_EQ(image.bits[4 * r + 0], r >= 6 || r >= 9 ? 0xFF : before[4 * r]) << r;
    }

    std::memcpy(image.bits, before.data(), before.size());
    f.group.maskFirst = f.group.maskEnd = -1;
    EXPECT_EQ(MaskGroupImage(&image, 0, &f.group, f.masks.data()), 0);
    EXPECT_EQ(std::vector<uint8_t>(image.bits, image.bits + before.size()), before);
    // The mask range is still -1 here, so a depth of 8 bits is refused even with nothing to mask.
    BITMAPPTR grey = image_test::RecordFromPnm(picture, 8);
    EXPECT_EQ(MaskGroupImage(&grey, 0, &f.group, f.masks.data()), -12);
    image_test::FreeBlock(grey);
    image_test::FreeBlock(image);
}

TEST(GroupImage, HalvingTruncatesTowardZero) {
    GroupFixture f;
    f.group = {0, 0, 0, -3, 7, 9, 11, 0, 1, 45};
    f.masks = {{-3, 7, 5, 9, 0}, {8, 8, 8, 8, 0}};
    EXPECT_EQ(HalveGroupRecord(0, &f.group, f.masks.data()), 0);
    EXPECT_EQ(f.group.left, -3);
    // Halving -3 gives -1, where an arithmetic right shift would give -2; 45 becomes 22.
    EXPECT_EQ(HalveGroupRecord(1, &f.group, f.masks.data()), 0);
    EXPECT_EQ(f.group.left, -1);
    EXPECT_EQ(f.group.top, 3);
    EXPECT_EQ(f.group.charSize, 22);
    EXPECT_EQ(f.masks[0].left, -1);
    EXPECT_EQ(f.masks[0].bottom, 4);
    EXPECT_EQ(f.masks[1].left, 8) << "masks outside the group's range stay";
    // Each palette entry takes four bytes: 256, 16 or 2 entries, and none at 24 bits.
    EXPECT_EQ(PaletteBytes(8), 1024);
    EXPECT_EQ(PaletteBytes(4), 64);
    EXPECT_EQ(PaletteBytes(1), 8);
    EXPECT_EQ(PaletteBytes(24), 0);
}

TEST(GroupImage, GroupCutOutMatchesPamcutAndIsClippedToThePage) {
    if (!image_test::HaveTool("pamcut")) GTEST_SKIP() << "netpbm missing";
    testkit::TempDir dir("skl-group");
    const Pnm page = image_test::MakePnm(45, 23, 1, true);
    image_test::WritePnm(dir.file("page.pbm"), page);
    BITMAPPTR source = image_test::RecordFromPnm(page, 1);
    GroupFixture f;  // columns 5..36, rows 2..12 top-down
    // With -1 in both fields the group has no masks, which is why a null mask pointer can be
    // passed below.
    f.group.maskFirst = f.group.maskEnd = -1;
    BITMAPPTR* image = nullptr;
    ASSERT_EQ(MakeGroupImage(source, &image, &f.group, nullptr), 0);
    ASSERT_EQ(image_test::Run("pamcut -left 5 -top 2 -width 32 -height 11 " + dir.file("page.pbm").string() + " > " +
                              dir.file("cut.pbm").string()),
              0);
    EXPECT_EQ(image_test::PnmFromRecord(*image).pixels, image_test::ReadPnm(dir.file("cut.pbm")).pixels);
    // The pixel data goes here, but the record itself stays allocated: it is read once more and
    // then freed by the caller.
    ReleaseGroupImage(image);
    EXPECT_EQ(image->bits, nullptr);
    std::free(image);

    // Both edges are cut to the page's last column 44 and last row 22: 44 - 5 + 1 = 40 wide, 22 -
    // 2 + 1 = 21 high.
    f.group.right = 200, f.group.bottom = 100;
    ASSERT_EQ(MakeGroupImage(source, &image, &f.group, nullptr), 0);
    EXPECT_EQ(image->header->biWidth, 40);
    EXPECT_EQ(image->header->biHeight, 21);
    ReleaseGroupImage(image);
    std::free(image);
    f.group.left = 100;
    EXPECT_EQ(MakeGroupImage(source, &image, &f.group, nullptr), -1) << "wholly outside";

    // Every group of a result is made, masked and released.
    f.group.left = 5, f.group.right = 36, f.group.bottom = 12, f.group.maskFirst = 0, f.group.maskEnd = 1;
    // The mask range 0..1 is the same in both records, so they share the single mask.
    std::vector<DaGroupRecord> groups = {f.group, f.group};
    GroupMaskRect mask{0, 0, 3, 3, kMaskKeep};
    DaResult result{2, groups.data(), &mask};
    MaskAllGroupImages(source, &result);
    image_test::FreeBlock(source);
}

}  // namespace
