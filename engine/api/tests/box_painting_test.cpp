/*
 * Checks two families of bitmap code on small 1-bit images: painters that set page boxes white in
 * a black image, and a downscaler that turns each square block of pixels into one. The painter
 * tests build records or linked lists on the stack, paint into a black image and compare it pixel
 * by pixel with the expected boxes. Page rows count downwards while bitmap rows are stored from
 * the bottom up, so expected boxes are given in stored rows. The downscale tests take a factor and
 * a threshold in tenths, then read the result's bits directly. Each result belongs to the caller
 * and is released by freeing its header.
 */
#include "api/document/box_painting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "base/engine_status.h"

namespace engine {
namespace {

// A 1-bit image, every pixel black (or white), freed at the end.
struct MonoImage {
    BITMAPPTR r{};
    MonoImage(int width, int height, bool white = false) {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_EQ(BitmapCreate(&r, width, height, 1, 300, 300), 1);
        // Only the black case fills the bits; a white image relies on BitmapCreate handing out
        // pixels that are already set.
        if (!white) std::memset(r.bits, 0, stride() * static_cast<size_t>(height));
    }
    ~MonoImage() { std::free(r.header); }
    // The destructor frees the header, so a copy would free the same block twice.
    MonoImage(const MonoImage&) = delete;
    MonoImage& operator=(const MonoImage&) = delete;
    size_t stride() const { return BitmapStride(r.header->biWidth, 1); }
    // Stored row y (row 0 is the bottom of the picture).
    bool White(int x, int y) const { return (r.bits[stride() * y + x / 8] >> (7 - x % 8)) & 1; }
    void Set(int x, int y, bool white) {
        uint8_t& byte = r.bits[stride() * y + x / 8];
        // The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1 under mask
        // 0x20.
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        byte = white ? (byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
    // True when the white pixels are exactly those of the stored-row boxes.
    ::testing::AssertionResult WhiteExactly(std::vector<BoxRect> boxes) const {
        // Only real pixels are visited, so padding bits at the end of a row cannot fail the
        // comparison.
        for (int y = 0; y < r.header->biHeight; ++y) {
            for (int x = 0; x < r.header->biWidth; ++x) {
                bool inside = false;
                // All four edges are inclusive: {10, 11, 15, 14} covers 6 x 4 pixels. An empty
                // list demands an all-black image.
                for (const BoxRect& b : boxes) inside |= x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
                if (White(x, y) != inside) {
                    return ::testing::AssertionFailure()
                           << "pixel " << x << ", stored row " << y << " is " << (inside ? "black" : "white");
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// A negative left edge marks the case as painting nothing; the expected list is then left empty.
constexpr BoxRect kNoBox{-1, -1, -1, -1};

// Region (100, 50)-(139, 69) of the page, an image of 40 x 20 pixels.
constexpr BoxRect kRegion{100, 50, 139, 69};

// Columns become x - 100 and stored rows 69 - y for the full region: page rows 55-58 land in rows
// 11-14. A box that merely shares an edge row or column with the region counts as not overlapping,
// although the coordinates are inclusive.
TEST(BoxPainting, PlacesBoxesIntoTheGroupImage) {
    struct Case {
        const char* what;
        BoxRect box;
        const BoxRect* region;
        int32_t doubled;
        BoxRect expected;  // stored rows; kNoBox: nothing painted
    };
    // Doubling multiplies every edge by two, so this region becomes (100, 50)-(138, 68), with 68
    // as the row origin. The box {55, 27, 57, 29} becomes {110, 54, 114, 58} and lands in rows
    // 10-14.
    static constexpr BoxRect kHalfRegion{50, 25, 69, 34};
    const Case cases[] = {
        {"inside, turned upside down", {110, 55, 115, 58}, &kRegion, 0, {10, 11, 15, 14}},
        {"at the region's top lands in the last rows", {100, 50, 104, 51}, &kRegion, 0, {0, 18, 4, 19}},
        {"bottom on the region's top edge", {110, 40, 115, 50}, &kRegion, 0, kNoBox},
        {"top on the region's bottom edge", {110, 69, 115, 80}, &kRegion, 0, kNoBox},
        {"right on the region's left edge", {90, 55, 100, 58}, &kRegion, 0, kNoBox},
        {"left on the region's right edge", {139, 55, 150, 58}, &kRegion, 0, kNoBox},
        {"crossing the bottom and right edges is clipped", {130, 60, 150, 80}, &kRegion, 0, {30, 0, 39, 9}},
        {"crossing the top and left edges is clipped", {90, 40, 101, 52}, &kRegion, 0, {0, 17, 1, 19}},
        {"region and box doubled", {55, 27, 57, 29}, &kHalfRegion, 1, {10, 10, 14, 14}},
        {"without a region the box is the stored-row box", {3, 2, 5, 4}, nullptr, 0, {3, 2, 5, 4}},
        {"without a region nothing is doubled", {3, 2, 5, 4}, nullptr, 1, {3, 2, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BoxRect> expected =
            c.expected.left < 0 ? std::vector<BoxRect>{} : std::vector<BoxRect>{c.expected};
        {
            MonoImage image(40, 20);
            DaRegionRecord item{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
            BoxRect box = c.box;
            // The second and third arrays may be null here because the item's ranges for them are
            // empty.
            const DaResultEx layout{{}, 1, &item, &box, nullptr, nullptr};
            PaintLayoutBoxes(image.r.header, image.r.bits, &layout, c.region, c.doubled);
            EXPECT_TRUE(image.WhiteExactly(expected)) << "layout painter";
        }
        {
            MonoImage image(40, 20);
            BoxListNode entry{c.box, nullptr};
            const BoxListHeads list{&entry, nullptr};
            // The result is 1 even where nothing is expected to be painted, since it counts list
            // entries and not visible boxes.
            EXPECT_EQ(PaintBoxesExceptComponents(image.r.header, image.r.bits, &list, c.region, c.doubled), 1);
            EXPECT_TRUE(image.WhiteExactly(expected)) << "box-list painter";
        }
    }
}

TEST(BoxPainting, LayoutItemsPaintAllThreeArraysByType) {
    BoxRect a[] = {{1, 1, 2, 2}};
    BoxRect b[] = {{5, 1, 6, 2}};
    // The box of this record is its last four values; the six sevens before it must leave no trace
    // in the image.
    DaItemRecord c[] = {{{7, 7, 7, 7, 7, 7}, 9, 1, 10, 2}};
    struct Case {
        int16_t type;
        bool painted;
    };
    // Types 0 and 1 are painted; 2, 7 and the negative type must leave the image black.
    for (const Case cs : {Case{0, true}, Case{1, true}, Case{2, false}, Case{7, false}, Case{-1, false}}) {
        SCOPED_TRACE(cs.type);
        MonoImage image(16, 4);
        // The ranges reach past the arrays: only the entries that exist are read.
        // A negative start counts from the first entry.
        DaRegionRecord item{cs.type, 0, 1, -2, 1, 0, 1, 500, 500, 600, 600};
        const DaResultEx layout{{}, 1, &item, a, b, c};
        PaintLayoutBoxes(image.r.header, image.r.bits, &layout, nullptr, 0);
        EXPECT_TRUE(image.WhiteExactly(cs.painted ? std::vector<BoxRect>{a[0], b[0], BoxRect{9, 1, 10, 2}}
                                                  : std::vector<BoxRect>{}));
    }
}

TEST(BoxPainting, BoxListLeavesComponentCellsAndCountsEveryBox) {
    // Without a region: the component's 8-pixel cell of the first box stays black.
    {
        MonoImage image(32, 8);
        // Columns 10-12 all fall into the byte-wide cell 8-15, which stays black as a whole. Rows
        // are not widened: just rows 2 and 3 are spared.
        BoxListNode component{{10, 2, 12, 3}, nullptr};
        BoxListNode second{{0, 6, 31, 7}, nullptr};
        BoxListNode first{{0, 0, 31, 4}, &second};
        const BoxListHeads list{&first, &component};
        EXPECT_EQ(PaintBoxesExceptComponents(image.r.header, image.r.bits, &list, nullptr, 0), 2);
        for (int x = 0; x < 32; ++x) {
            for (int y = 0; y < 8; ++y) {
                const bool cell = x >= 8 && x < 16 && y >= 2 && y <= 3;
                // Row 5 lies between the two boxes and stays black, which shows that neither box
                // spills over its edge.
                const bool painted = (y <= 4 || y >= 6) && !cell;
                ASSERT_EQ(image.White(x, y), painted) << x << "," << y;
            }
        }
    }
    // With a region: components in page pixels; a box outside the region is
    // counted but not painted.
    {
        MonoImage image(40, 20);
        BoxListNode component{{118, 52, 120, 53}, nullptr};
        BoxListNode outside{{0, 0, 10, 10}, nullptr};
        BoxListNode first{{100, 50, 139, 54}, &outside};
        const BoxListHeads list{&first, &component};
        EXPECT_EQ(PaintBoxesExceptComponents(image.r.header, image.r.bits, &list, &kRegion, 0), 2);
        for (int x = 0; x < 40; ++x) {
            for (int y = 0; y < 20; ++y) {
                // Page rows 50-54 are stored rows 15-19; the component's rows
                // 52-53 are stored rows 16-17, its columns 18-20 the cell 16-23.
                const bool cell = x >= 16 && x < 24 && y >= 16 && y <= 17;
                ASSERT_EQ(image.White(x, y), y >= 15 && !cell) << x << "," << y;
            }
        }
    }
}

TEST(Downscale, FactorZeroChoosesByPixelCount) {
    struct Case {
        int width, height;
        int16_t factor;
    };
    // The pairs sit on both sides of each limit: up to 512 x 512 pixels the factor is 1, up to
    // 1024 x 1024 it is 2, up to 4096 x 2048 it is 4, and beyond that 8.
    for (const Case c : {Case{512, 512, 1}, Case{513, 512, 2}, Case{1024, 1024, 2}, Case{1025, 1024, 4},
                         Case{4096, 2048, 4}, Case{4097, 2048, 8}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        MonoImage source(c.width, c.height, true);
        BITMAPPTR target{};
        // The factor is both input and output: zero asks for a choice, and the chosen value is
        // written back.
        int16_t factor = 0;
        ASSERT_EQ(DownscaleMonoBitmap(&source.r, &target, &factor, 5), 1);
        EXPECT_EQ(factor, c.factor);
        // Sizes round up so that a partial block still gets a pixel: 513 at factor 2 gives 257.
        EXPECT_EQ(target.header->biWidth, (c.width + c.factor - 1) / c.factor);
        EXPECT_EQ(target.header->biHeight, (c.height + c.factor - 1) / c.factor);
        std::free(target.header);
    }
}

TEST(Downscale, TargetIsACompleteOneBitImage) {
    MonoImage source(21, 11, true);
    BITMAPPTR target{};
    int16_t factor = 2;
    ASSERT_EQ(DownscaleMonoBitmap(&source.r, &target, &factor, 5), 1);
    const tagBITMAPINFOHEADER& h = *target.header;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 11);
    EXPECT_EQ(h.biHeight, 6);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 1);
    EXPECT_EQ(h.biCompression, 0u);
    // Eleven pixels need 2 bytes, but a stored row takes 4, and there are 6 rows.
    EXPECT_EQ(h.biSizeImage, 4u * 6);
    // The source was created with a resolution of 300, which is not carried over to the target.
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(target.palette), reinterpret_cast<uint8_t*>(target.header) + 40);
    // The bits follow the 40-byte header and two palette entries of 4 bytes in the same block, so
    // one free releases everything.
    EXPECT_EQ(target.bits, reinterpret_cast<uint8_t*>(target.header) + 48);
    // A sum of 0 proves all three components are 0, and the AND of 255 below proves all three are
    // 255. Index 0 is therefore black and index 1 white.
    EXPECT_EQ(target.palette[0].rgbRed + target.palette[0].rgbGreen + target.palette[0].rgbBlue, 0);
    EXPECT_EQ(target.palette[1].rgbRed & target.palette[1].rgbGreen & target.palette[1].rgbBlue, 255);
    std::free(target.header);
}

TEST(Downscale, RefusesWhatItCannotShrink) {
    MonoImage mono(16, 16, true);
    BITMAPPTR grey{};
    ASSERT_EQ(BitmapCreate(&grey, 16, 16, 8, 300, 300), 1);
    BITMAPPTR target{};
    for (const int16_t f : {3, 16, -1}) {
        int16_t factor = f;
        EXPECT_EQ(DownscaleMonoBitmap(&mono.r, &target, &factor, 5), kStatusBadArgument) << f;
    }
    // The factor is valid from here on, so the refusals below come from the source: 8 bits per
    // pixel, then null.
    int16_t factor = 2;
    EXPECT_EQ(DownscaleMonoBitmap(&grey, &target, &factor, 5), kStatusBadArgument);
    EXPECT_EQ(DownscaleMonoBitmap(nullptr, &target, &factor, 5), kStatusBadArgument);
    // No refused call may leave an allocation behind, which is why there is nothing to free for
    // the target.
    EXPECT_EQ(target.header, nullptr);
    std::free(grey.header);
}

TEST(Downscale, BlockIsBlackFromTheThresholdOn) {
    struct Case {
        int16_t factor, tenths;
        int black;  // black pixels in the first block
        bool outputBlack;
    };
    // The threshold is (factor² x tenths + 5) / 10 in whole numbers, at least 1, with 0 tenths
    // taken as 1. Factor 4 with 5 tenths gives 85 / 10 = 8; factor 2 with 1 tenth gives 0, raised
    // to 1. At 20 tenths factor 2 needs 8 black pixels, more than the block's 4, so it stays
    // white.
    const Case cases[] = {
        {4, 5, 8, true},  {4, 5, 7, false},  {4, 0, 2, true},   {4, 0, 1, false}, {2, 5, 2, true},
        {2, 5, 1, false}, {8, 5, 32, true},  {8, 5, 31, false}, {2, 1, 1, true},  {2, 0, 1, true},
        {2, 10, 4, true}, {2, 10, 3, false}, {8, 10, 64, true}, {4, -3, 1, true}, {2, 20, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "factor " << c.factor << " tenths " << c.tenths << " black " << c.black);
        MonoImage source(16, 16, true);
        // Fills the first block row by row from stored row 0: at factor 4, i = 7 is pixel (3, 1).
        for (int i = 0; i < c.black; ++i) source.Set(i % c.factor, i / c.factor, false);
        BITMAPPTR target{};
        int16_t factor = c.factor;
        ASSERT_EQ(DownscaleMonoBitmap(&source.r, &target, &factor, c.tenths), 1);
        const bool black = !((target.bits[0] >> 7) & 1);
        EXPECT_EQ(black, c.outputBlack);
        // Every other block is white.
        EXPECT_TRUE((target.bits[0] >> 6) & 1);
        std::free(target.header);
    }
}

// Edge blocks hold fewer pixels; the padding of a row's last byte counts as
// white even when it was clear, and is set afterwards.
TEST(Downscale, EdgeBlocksCountOnlyRealPixels) {
    struct Case {
        const char* what;
        int blackPixels;  // black pixels laid in the edge block
        bool outputBlack;
    };
    // 10 x 6 at factor 4, tenths 5 (threshold 8): the right column of blocks
    // holds columns 8-9, the top row of blocks stored rows 4-5.
    for (const Case c : {Case{"right edge, 8 real black", 8, true}, Case{"right edge, 7 real black", 7, false}}) {
        SCOPED_TRACE(c.what);
        MonoImage source(10, 6, true);
        // Clear padding is the trap: counted as black, it would add 8 pixels to the block and turn
        // the 7-pixel case black.
        for (int y = 0; y < 6; ++y) source.r.bits[source.stride() * y + 1] = 0;  // pixels 8-9 black, padding clear
        // Keep exactly blackPixels black in the block of columns 8-9, stored rows 0-3.
        for (int i = 0; i < 8 - c.blackPixels; ++i) source.Set(8 + i % 2, i / 2, true);
        BITMAPPTR target{};
        int16_t factor = 4;
        ASSERT_EQ(DownscaleMonoBitmap(&source.r, &target, &factor, 5), 1);
        ASSERT_EQ(target.header->biWidth, 3);
        ASSERT_EQ(target.header->biHeight, 2);
        // Bit 5 is the third output pixel, the block of columns 8-9.
        EXPECT_EQ(!((target.bits[0] >> 5) & 1), c.outputBlack);
        // Corner block: columns 8-9 of stored rows 4-5, all 4 black.
        EXPECT_EQ(!((target.bits[4] >> 5) & 1), false) << "4 of 8 needed";
        // The call changes its source: the six padding bits of each row's second byte end up set.
        for (int y = 0; y < 6; ++y) EXPECT_EQ(source.r.bits[source.stride() * y + 1] & 0x3F, 0x3F) << y;
        std::free(target.header);
    }
    for (const Case c : {Case{"top edge, 8 real black", 8, true}, Case{"top edge, 7 real black", 7, false}}) {
        SCOPED_TRACE(c.what);
        MonoImage source(10, 6, true);
        // Lays pixels in columns 0-3 of stored rows 4-5; with 7 of them, (3, 5) stays white. The
        // result is in the second output row, which starts at byte 4.
        for (int i = 0; i < c.blackPixels; ++i) source.Set(i % 4, 4 + i / 4, false);
        BITMAPPTR target{};
        int16_t factor = 4;
        ASSERT_EQ(DownscaleMonoBitmap(&source.r, &target, &factor, 5), 1);
        EXPECT_EQ(!((target.bits[4] >> 7) & 1), c.outputBlack);
        std::free(target.header);
    }
}

// Every factor against a pixel-by-pixel count on random images of odd sizes.
TEST(Downscale, MatchesABlockCount) {
    // A fixed seed and plain remainders instead of a distribution give the same images with every
    // standard library.
    std::mt19937 random(11);
    for (const int16_t f : {1, 2, 4, 8}) {
        for (const int tenths : {0, 3, 5, 9}) {
            const int width = 13 + static_cast<int>(random() % 40), height = 7 + static_cast<int>(random() % 30);
            SCOPED_TRACE(::testing::Message() << f << " " << tenths << " " << width << "x" << height);
            MonoImage source(width, height, true);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) source.Set(x, y, random() % 3 != 0);
            // Recomputes the threshold independently: factor 4 with 3 tenths gives 53 / 10 = 5.
            const int threshold = std::max(1, (f * f * (tenths == 0 ? 1 : tenths) + 5) / 10);
            BITMAPPTR target{};
            int16_t factor = f;
            ASSERT_EQ(DownscaleMonoBitmap(&source.r, &target, &factor, static_cast<int16_t>(tenths)), 1);
            const size_t outStride = BitmapStride(target.header->biWidth, 1);
            for (int oy = 0; oy < target.header->biHeight; ++oy) {
                for (int ox = 0; ox < target.header->biWidth; ++ox) {
                    int black = 0;
                    // The upper bounds are cut at the image size, so edge blocks count fewer
                    // pixels while the threshold stays that of a full block.
                    for (int y = oy * f; y < std::min(height, (oy + 1) * f); ++y)
                        for (int x = ox * f; x < std::min(width, (ox + 1) * f); ++x) black += !source.White(x, y);
                    const bool white = (target.bits[outStride * oy + ox / 8] >> (7 - ox % 8)) & 1;
                    // At factor 1 the block is a single pixel and the image must come through
                    // unchanged. Otherwise a block turns black as soon as its count reaches the
                    // threshold.
                    ASSERT_EQ(white, f == 1 ? black == 0 : black < threshold) << ox << "," << oy;
                }
            }
            std::free(target.header);
        }
    }
}

}  // namespace
}  // namespace engine
