#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <tuple>
#include <vector>

#include "base/image/mono_crop.h"
#include "modules/chinese/tests/chinese_line_fixture.h"
#include "modules/cjk/cjk_char_image.h"

using namespace engine;
using namespace engine::cjk;

namespace {

// A one-bit bottom-up image in one block: all paper (set bits) until ink is
// drawn.
struct Mono : chinesetest::BlankImage {
    int w, h;
    Mono(int width, int height) : BlankImage(width, height), w(width), h(height) {}
    void Ink(int x, int y, bool ink = true) {
        uint8_t& b = record.bits[BitmapStride(w, 1) * y + x / 8];
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        b = ink ? static_cast<uint8_t>(b & ~bit) : static_cast<uint8_t>(b | bit);
    }
};

bool InkOf(const BITMAPPTR& r, int x, int y) {
    const int w = r.header->biWidth;
    return (r.bits[BitmapStride(w, 1) * y + x / 8] & (0x80 >> (x % 8))) == 0;
}

std::tuple<int, int, int, int> Box(const BoxRect& b) {
    return {b.left, b.top, b.right, b.bottom};
}

TEST(CjkBitmapRegion, ExtractBox) {
    Mono m(20, 10);
    m.Ink(3, 4);
    m.Ink(4, 4);
    m.Ink(3, 9);  // top row
    {
        BitmapRegion r(m.record);
        ASSERT_TRUE(r.ExtractBox(BoxRect{3, 4, 3, 4}));  // 1 x 1: the ink pixel
        ASSERT_EQ(r.width() * r.height(), 1);
        EXPECT_EQ(r.pixels()[0], 1);
        ASSERT_TRUE(r.ExtractBox(BoxRect{5, 4, 5, 4}));  // paper
        EXPECT_EQ(r.pixels()[0], 0);
    }
    // Rows run from the box's top row down; the part outside the image is paper.
    BitmapRegion r(m.record);
    ASSERT_TRUE(r.ExtractBox(BoxRect{2, 11, 4, 4}));
    ASSERT_EQ(r.width(), 3);
    ASSERT_EQ(r.height(), 8);
    std::vector<uint8_t> want(24, 0);
    want[2 * 3 + 1] = 1;                    // (3, 9)
    want[7 * 3 + 1] = want[7 * 3 + 2] = 1;  // (3, 4), (4, 4)
    EXPECT_EQ(std::vector<uint8_t>(r.pixels(), r.pixels() + 24), want);
    ASSERT_TRUE(r.ExtractBox(BoxRect{-5, -1, -2, -3}));  // wholly outside: all paper
    EXPECT_EQ(std::count(r.pixels(), r.pixels() + r.width() * r.height(), 1), 0);
    // Refused: reversed boxes, more than 32,766 rows, a source that is not one bit.
    EXPECT_FALSE(r.ExtractBox(BoxRect{4, 4, 3, 4}));
    EXPECT_FALSE(r.ExtractBox(BoxRect{0, 4, 0, 5}));
    EXPECT_FALSE(r.ExtractBox(BoxRect{0, 32767, 0, 0}));
    EXPECT_EQ(r.width(), 0);
    Mono eight(4, 4);
    eight.record.header->biBitCount = 8;
    EXPECT_FALSE(BitmapRegion(eight.record).ExtractBox(BoxRect{0, 1, 1, 0}));
}

TEST(CjkBoxOrientation, Table) {
    struct Case {
        int a, b, type;
        CjkScript script;
        BoxRect in;
        std::tuple<int, int, int, int> want;
    };
    const Case cases[] = {
        {100, 50, 0, CjkScript::kJapanese, {10, 20, 19, 10}, {10, 20, 19, 10}},
        {100, 50, 2, CjkScript::kJapanese, {10, 20, 19, 10}, {80, 39, 89, 29}},
        {100, 50, 1, CjkScript::kKorean, {10, 20, 19, 10}, {10, 89, 20, 80}},
        {100, 50, 3, CjkScript::kTraditional, {10, 20, 19, 10}, {29, 19, 39, 10}},
        {100, 50, 4, CjkScript::kTraditional, {10, 20, 19, 10}, {29, 19, 39, 10}},
        {100, 50, 6, CjkScript::kSimplified, {10, 20, 19, 10}, {10, 39, 20, 30}},
        {100, 50, 6, CjkScript::kJapanese, {19, 10, 10, 20}, {10, 20, 19, 10}},  // only normalised
        {100, 50, 9, CjkScript::kTraditional, {10, 20, 19, 10}, {10, 20, 19, 10}},
    };
    for (const Case& c : cases) {
        BoxRect b = c.in;
        TransformBoxOrientation(c.a, c.b, &b, c.type, c.script);
        EXPECT_EQ(Box(b), c.want) << c.type;
    }
    // Four quarter turns (the extents swapping each time) give the box back;
    // type 7 undoes type 6.
    BoxRect b{10, 20, 19, 10};
    for (int i = 0; i < 4; ++i) TransformBoxOrientation(i % 2 ? 50 : 100, i % 2 ? 100 : 50, &b, 1, CjkScript::kKorean);
    EXPECT_EQ(Box(b), std::make_tuple(10, 20, 19, 10));
    TransformBoxOrientation(100, 50, &b, 6, CjkScript::kTraditional);
    TransformBoxOrientation(100, 50, &b, 7, CjkScript::kTraditional);
    EXPECT_EQ(Box(b), std::make_tuple(10, 20, 19, 10));
    // A layout node's box maps the same way; a missing node is left alone.
    LayoutNode node{};
    node.box = BoxRect{10, 20, 19, 10};
    TransformCharNodeBox(100, 50, &node, 2, CjkScript::kJapanese);
    EXPECT_EQ(Box(node.box), std::make_tuple(80, 39, 89, 29));
    TransformCharNodeBox(100, 50, nullptr, 2, CjkScript::kJapanese);
}

TEST(CjkCharCrop, TypesMirrorsAndClipping) {
    Mono m(16, 8);
    m.Ink(2, 3);                    // bottom-left pixel of the box below
    m.Ink(4, 4);                    // top-right
    const BoxRect box{2, 4, 4, 3};  // 3 x 2
    auto crop = [&](int16_t type, MirrorTypes mirror) {
        BITMAPPTR out{};
        EXPECT_EQ(CropMirrorRotateBitmap(box, type, &out, m.record, mirror), 1);
        return out;
    };
    BITMAPPTR q = crop(1, MirrorTypes::kMirrorThenTurn);
    EXPECT_EQ(q.header->biWidth, 2);
    EXPECT_EQ(q.header->biHeight, 3);
    std::free(q.header);
    BITMAPPTR korean = crop(4, MirrorTypes::kCropOnly);  // crop only
    EXPECT_EQ(korean.header->biWidth, 3);
    EXPECT_EQ(korean.header->biHeight, 2);
    EXPECT_TRUE(InkOf(korean, 0, 0));
    EXPECT_TRUE(InkOf(korean, 2, 1));
    // Mirrors: 4 swaps the rows, 5 the columns.
    ASSERT_TRUE(MirrorMonoImage(&korean, 4));
    EXPECT_TRUE(InkOf(korean, 0, 1));
    EXPECT_TRUE(InkOf(korean, 2, 0));
    ASSERT_TRUE(MirrorMonoImage(&korean, 5));
    EXPECT_TRUE(InkOf(korean, 2, 1));
    EXPECT_TRUE(InkOf(korean, 0, 0));
    EXPECT_FALSE(MirrorMonoImage(&korean, 3));
    // Four quarter turns give the original.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(TurnMonoImage(&korean, 90), 1);
    EXPECT_EQ(korean.header->biWidth, 3);
    EXPECT_TRUE(InkOf(korean, 0, 0) && InkOf(korean, 2, 1) && !InkOf(korean, 1, 0));
    std::free(korean.header);
    BITMAPPTR five = crop(5, MirrorTypes::kMirrorThenTurn);
    EXPECT_EQ(five.header->biWidth, 2);
    EXPECT_EQ(five.header->biHeight, 3);
    std::free(five.header);
    // Partly outside: clipped; wholly outside: refused, nothing to free.
    BITMAPPTR part{};
    ASSERT_EQ(CropMirrorRotateBitmap(BoxRect{14, 9, 20, 6}, 4, &part, m.record), 1);
    EXPECT_EQ(part.header->biWidth, 2);  // 2 rows x 2 columns turned
    EXPECT_EQ(part.header->biHeight, 2);
    std::free(part.header);
    BITMAPPTR none{};
    EXPECT_EQ(CropMirrorRotateBitmap(BoxRect{30, 20, 40, 10}, 0, &none, m.record), -1);
    EXPECT_EQ(none.header, nullptr);
}

TEST(CjkLineComponents, BoxOfALineImage) {
    Mono m(12, 6);
    // A diagonal pair and a bar, rows counted from the bottom.
    m.Ink(1, 1);
    m.Ink(2, 2);
    for (int x = 5; x <= 9; ++x) m.Ink(x, 4);
    auto parts = BuildComponentList(m.record, BoxRect{0, 5, 11, 0});
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(std::make_tuple(parts[0].left, parts[0].top, parts[0].right, parts[0].bottom),
              std::make_tuple(1, 2, 2, 1));
    EXPECT_EQ(std::make_tuple(parts[1].left, parts[1].top, parts[1].right, parts[1].bottom),
              std::make_tuple(5, 4, 9, 4));
    // Clipped to the box and to the image; nothing outside.
    EXPECT_EQ(BuildComponentList(m.record, BoxRect{7, 20, 30, 3}).size(), 1u);
    EXPECT_TRUE(BuildComponentList(m.record, BoxRect{20, 5, 30, 0}).empty());
    EXPECT_TRUE(BuildComponentList(m.record, BoxRect{0, 0, 11, 0}).empty());  // a row without ink
    // Random images: the same pieces as the byte image of the box.
    std::mt19937 rng(123);
    for (int round = 0; round < 100; ++round) {
        Mono r(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 30));
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) r.Ink(x, y, rng() % 100 < 40);
        const BoxRect box{0, static_cast<int16_t>(r.h - 1), static_cast<int16_t>(r.w - 1), 0};
        auto got = BuildComponentList(r.record, box);
        BitmapRegion region(r.record);
        ASSERT_TRUE(region.ExtractBox(box));
        CharImage im;
        im.width = static_cast<uint16_t>(region.width());
        im.height = static_cast<uint16_t>(region.height());
        im.pixels = region.pixels();
        auto want = BuildImageComponentList(im);
        for (InkComponent& c : want) {  // rows from the top -> rows from the bottom
            const int top = r.h - 1 - c.top, bottom = r.h - 1 - c.bottom;
            c.top = top;
            c.bottom = bottom;
        }
        const auto key = [](const InkComponent& c) { return std::make_tuple(c.left, c.top, c.right, c.bottom); };
        std::vector<std::tuple<int, int, int, int>> a, b;
        for (const auto& c : got) a.push_back(key(c));
        for (const auto& c : want) b.push_back(key(c));
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b) << r.w << " x " << r.h;
    }
}

}  // namespace
