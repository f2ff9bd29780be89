/*
 * Tests CHDBitmap, from creation and pixel access to conversion, cropping, export and BMP output.
 * Rows are stored bottom first and padded to 4 bytes, and box coordinates are inclusive with top
 * at or above bottom, so most expected offsets follow from these two rules. Exported records are
 * plain blocks that the test frees itself, while the bitmap objects release what they own in their
 * destructors. The box-drawing test also builds a small layout tree, which it has to free
 * separately.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/cc_node_tree.h"
#include "base/hd_bitmap.h"
#include "image_test_util.h"
#include "testkit/temp_dir.h"

using namespace engine;

namespace {

TEST(HDBitmap, CreateOneBit) {
    CHDBitmap b;
    ASSERT_EQ(b.Create(33, 2, 1), 1);
    // 33 one-bit pixels need 5 bytes, which the 4-byte alignment rounds up to 8; two such rows
    // make the 16 bytes of biSizeImage.
    EXPECT_EQ(b.GetStride(), 8);
    EXPECT_EQ(b.GetHeader()->biSizeImage, 16u);
    EXPECT_EQ(b.GetPalette()[0].rgbRed, 0);
    EXPECT_EQ(b.GetPalette()[1].rgbRed, 255);
    EXPECT_EQ(b.GetHeader()->biXPelsPerMeter, 101600);
    // Create leaves the pixels at 0, which is black under this palette. Tests that need white
    // paper have to fill the rows themselves.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.GetBits()[i], 0);
    EXPECT_TRUE(b.IsMono());
    EXPECT_FALSE(b.IsColor());
}

TEST(HDBitmap, PixelAccessInsideAndOutside) {
    CHDBitmap mono;
    ASSERT_EQ(mono.Create(10, 3, 1), 1);
    mono.SetPixel(9, 2, 1);
    EXPECT_EQ(mono.GetPixel(9, 2), 1);
    EXPECT_EQ(mono.GetPixel(8, 2), 0);
    // Outside a one-bit image GetPixel answers 1, which is white here, but GetMonoPixel answers 0.
    // The two are not interchangeable near the edges.
    EXPECT_EQ(mono.GetPixel(-1, 0), 1);
    EXPECT_EQ(mono.GetMonoPixel(-1, 0), 0);
    EXPECT_EQ(mono.GetPixel(10, 0), 1);
    EXPECT_EQ(mono.GetPixel(0, 3), 1);
    mono.SetPixel(100, 100, 1);  // ignored
    mono.SetMonoPixel(9, 2, 0);
    EXPECT_EQ(mono.GetMonoPixel(9, 2), 0);

    CHDBitmap colour;
    ASSERT_EQ(colour.Create(2, 2, 24), 1);
    colour.SetPixel(5, 1, 77);  // byte 5 of row 1: red of pixel 1
    EXPECT_EQ(colour.GetPixel(5, 1), 77);
    EXPECT_EQ(colour.GetPixel(6, 1), 0) << "beyond 3 x width";
    EXPECT_EQ(colour.GetPixel(0, -1), 0);
}

TEST(HDBitmap, CopyWrapAndFormatCopy) {
    const image_test::Pnm pic = image_test::MakePnm(7, 5, 1);
    BITMAPPTR rec = image_test::RecordFromPnm(pic, 8);
    {
        // A pointer to a record makes a deep copy, whereas the reference used further down only
        // wraps the caller's block. The one character of difference decides who owns the pixels.
        CHDBitmap copy(&rec);
        ASSERT_TRUE(copy.HasBits());
        EXPECT_NE(copy.GetBits(), rec.bits);
        EXPECT_EQ(std::memcmp(copy.GetBits(), rec.bits, 40), 0);
        // FormatOnly takes over size and palette but not the picture: the new rows start at 0.
        CHDBitmap format(copy, CHDBitmap::FormatOnly{});
        EXPECT_EQ(format.GetWidth(), 7);
        EXPECT_EQ(format.GetPalette()[9].rgbBlue, 9);
        EXPECT_EQ(format.GetBits()[0], 0);
    }
    {
        CHDBitmap wrap(rec);  // owns nothing: the destructor must not free rec
        EXPECT_EQ(wrap.GetBits(), rec.bits);
        EXPECT_FALSE(wrap.OwnsBlock());
    }
    {
        CHDBitmap attached(CHDBitmap::AttachTo{}, &rec);
        EXPECT_EQ(attached.GetBits(), rec.bits);
    }
    // Read after the three scopes have closed, so a destructor that freed the caller's block would
    // show here in a sanitizer build. Stored row 0 is the bottom row of the picture, number 4 of
    // 5.
    EXPECT_EQ(rec.bits[0], pic.at(0, 4));
    image_test::FreeBlock(rec);
}

TEST(HDBitmap, GreyAndMonoConversions) {
    CHDBitmap colour;
    ASSERT_EQ(colour.Create(2, 1, 24), 1);
    // Blue, green, red: the first pixel is pure red and the second white.
    const uint8_t px[] = {0, 0, 255, 255, 255, 255};
    std::memcpy(colour.GetBits(), px, sizeof px);
    CHDBitmap grey;
    ASSERT_EQ(grey.Create(2, 1, 8), 1);
    ASSERT_EQ(colour.ToGray8(&grey), 1);
    // Red weighs about 0.299, and 0.299 x 255 is 76 after truncation.
    EXPECT_EQ(grey.GetBits()[0], 76);
    EXPECT_EQ(grey.GetBits()[1], 255);

    CHDBitmap rgba;
    ASSERT_EQ(rgba.Create(1, 1, 32), 1);
    // In 32-bit pixels red comes first, so this is red again and must give the same 76. The fourth
    // byte has no influence on the result.
    const uint8_t px32[] = {255, 0, 0, 3};
    std::memcpy(rgba.GetBits(), px32, 4);
    CHDBitmap grey1;
    ASSERT_EQ(grey1.Create(1, 1, 8), 1);
    ASSERT_EQ(rgba.ToGray8(&grey1), 1);
    EXPECT_EQ(grey1.GetBits()[0], 76);
    EXPECT_EQ(grey1.ToGray8(&grey), 0) << "grey source";

    CHDBitmap bytes;
    ASSERT_EQ(bytes.Create(4, 2, 8), 1);
    // One byte per pixel, two rows of four. The cut lies between 1 and 2: 0 and 1 become black, 2
    // and 255 become white, and the 8-bit bitmap turns into a one-bit one in place.
    const uint8_t values[] = {0, 1, 2, 255, 0, 0, 0, 0};
    ASSERT_EQ(bytes.SetMonoFromBytes(values), 1);
    EXPECT_TRUE(bytes.IsMono());
    EXPECT_EQ(bytes.GetHeader()->biClrUsed, 2u);
    EXPECT_EQ(bytes.GetMonoPixel(0, 0), 0);
    EXPECT_EQ(bytes.GetMonoPixel(1, 0), 0);
    EXPECT_EQ(bytes.GetMonoPixel(2, 0), 1);
    EXPECT_EQ(bytes.GetMonoPixel(3, 0), 1);
    EXPECT_EQ(bytes.GetPalette()[1].rgbGreen, 255);
}

TEST(HDBitmap, ExportAndCrop) {
    CHDBitmap mono;
    ASSERT_EQ(mono.Create(12, 4, 1), 1);
    std::memset(mono.GetBits(), 0xFF, 16);
    mono.SetMonoPixel(3, 1, 0);
    mono.SetMonoPixel(10, 2, 0);
    BITMAPPTR out;
    ASSERT_EQ(mono.ExportMonoBitmap(&out, false), 1);
    EXPECT_EQ(std::memcmp(out.bits, mono.GetBits(), 16), 0);
    image_test::FreeBlock(out);

    // Both ends of the box count: width 10 - 3 + 1 = 8 and height 2 - 1 + 1 = 2. The black pixel
    // at (3, 1) moves to (0, 0) and the one at (10, 2) to (7, 1). The caller owns the returned
    // bitmap.
    std::unique_ptr<CHDBitmap> crop(mono.CropBox(BoxRect{3, 2, 10, 1}, 0));
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->GetWidth(), 8);
    EXPECT_EQ(crop->GetHeight(), 2);
    EXPECT_EQ(crop->GetMonoPixel(0, 0), 0);
    EXPECT_EQ(crop->GetMonoPixel(7, 1), 0);
    EXPECT_EQ(crop->GetMonoPixel(1, 0), 1);
    EXPECT_EQ(mono.CropBox(BoxRect{3, 4, 10, 1}, 0), nullptr) << "box leaves the image";

    CHDBitmap grey;
    ASSERT_EQ(grey.Create(3, 1, 8), 1);
    grey.SetPixel(1, 0, 9);
    ASSERT_EQ(grey.ExportMonoBitmap(&out, true), 1);
    EXPECT_EQ(out.header->biBitCount, 1);
    // The top three bits are the three pixels, leftmost first: 010, since only pixel 1 was not 0.
    // The mask drops the padding bits.
    EXPECT_EQ(out.bits[0] & 0xE0, 0x40);
    image_test::FreeBlock(out);
    ASSERT_EQ(grey.ExportBitmap(&out), 1);
    EXPECT_EQ(out.bits[1], 9);
    EXPECT_EQ(out.palette[255].rgbRed, 255);
    image_test::FreeBlock(out);

    CHDBitmap margin;
    ASSERT_EQ(mono.CopyWithMargin(&margin), 1);
    // Five white pixels are added on either side, 12 + 5 + 5 = 22, so the black pixel at (3, 1) is
    // found at (8, 6).
    EXPECT_EQ(margin.GetWidth(), 22);
    EXPECT_EQ(margin.GetMonoPixel(8, 6), 0);
    EXPECT_EQ(margin.GetMonoPixel(15, 7), 0);
    EXPECT_EQ(margin.GetMonoPixel(0, 0), 1);
}

TEST(HDBitmap, WriteBmpLayout) {
    testkit::TempDir dir("skl-bmp");
    CHDBitmap mono;
    ASSERT_EQ(mono.Create(8, 1, 1), 1);
    mono.GetBits()[0] = 0x5A;
    const auto path = dir.file("m.bmp");
    ASSERT_EQ(mono.WriteBmp(path.string().c_str()), 1);
    const std::string file = image_test::ReadFile(path);
    // 14 bytes of file header, 40 of bitmap header, 8 of palette and one 4-byte row make 66. The
    // pixels therefore start at 62, and palette entry 1 at 14 + 40 + 4 = 58.
    ASSERT_EQ(file.size(), 66u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(file[2]), 66);
    EXPECT_EQ(static_cast<uint8_t>(file[10]), 62);
    EXPECT_EQ(static_cast<uint8_t>(file[62]), 0x5A);
    EXPECT_EQ(static_cast<uint8_t>(file[58]), 255) << "palette entry 1 white";
    EXPECT_EQ(mono.WriteBmp(dir.file("no/such/dir.bmp").string().c_str()), 0);
}

TEST(HDBitmap, WriteBmpWithBoxesOutlinesLinesAndCharacters) {
    testkit::TempDir dir("skl-bmp");
    CHDBitmap mono;
    ASSERT_EQ(mono.Create(20, 10, 1), 1);
    std::memset(mono.GetBits(), 0xFF, 40);  // white
    CCNodeTree tree{};
    ASSERT_EQ(CCNodeTree::Init(&tree, 100, 100), 1);
    // Boxes are left, top, right, bottom with y counted upwards, so top is the larger number. The
    // nodes nest as group, line, character.
    LayoutNode* group = CCNodeTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 9, 19, 0}, 0);
    LayoutNode* line = CCNodeTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{1, 8, 17, 2}, 0);
    LayoutNode* first = CCNodeTree::InsertChar(&tree, line, nullptr, nullptr, BoxRect{3, 6, 5, 4}, 0);
    CCNodeTree::InsertChar(&tree, line, first, nullptr, BoxRect{15, 12, 22, 7}, 0);  // partly outside

    // The pixel (x, y) of a written file: rows from offset 62, 4 bytes each.
    auto ink = [](const std::string& file, int x, int y) {
        // The leftmost pixel is the highest bit of its byte, and a 0 bit is black.
        return ((file[62 + 4 * y + x / 8] >> (7 - x % 8)) & 1) == 0;
    };
    const auto lines = dir.file("lines.bmp"), chars = dir.file("chars.bmp");
    ASSERT_EQ(mono.WriteBmpWithBoxes(lines.string().c_str(), false, &tree), 1);
    ASSERT_EQ(mono.WriteBmpWithBoxes(chars.string().c_str(), true, &tree), 1);
    const std::string a = image_test::ReadFile(lines), b = image_test::ReadFile(chars);
    ASSERT_EQ(a.size(), 62u + 40);
    EXPECT_TRUE(ink(a, 1, 2) && ink(a, 17, 8) && ink(a, 9, 2) && ink(a, 1, 5));
    EXPECT_FALSE(ink(a, 9, 5)) << "inside the line box";
    EXPECT_FALSE(ink(a, 0, 0)) << "the group box is not drawn";
    EXPECT_FALSE(ink(a, 3, 4)) << "characters only with the flag";
    EXPECT_TRUE(ink(b, 3, 4));
    EXPECT_TRUE(ink(b, 5, 6));
    // The second character box reaches past the right and top edges. Its left side at x = 15 is
    // still drawn up to the last row, 9, while the part outside is dropped.
    EXPECT_TRUE(ink(b, 15, 9));
    EXPECT_FALSE(ink(b, 4, 5));
    EXPECT_EQ(mono.GetBits()[0], 0xFF) << "the object's own rows stay as they were";
    CCNodeTree::Free(&tree);
}

}  // namespace
