#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "testkit/text_render.h"

// Rendered CJK lines for the line recognisers' accuracy tests: the text's
// engine codes, the rendered page as the engine's one-bit image, character
// boxes from a flood fill of the ink (independent of the engine's layout
// stages) and a page tree holding them as one line.
namespace cjkrender {

// The engine codes (lead byte low) of UTF-8 text in a double-byte encoding
// ("SHIFT_JIS", "GB2312", "BIG5"); ASCII stays as it is. Empty when iconv
// cannot convert it.
inline std::vector<uint16_t> EncodedCodes(const std::string& utf8, const char* encoding) {
    std::vector<uint16_t> codes;
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return codes;
    std::string in = utf8;
    std::string out(in.size() * 2 + 8, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return codes;
    out.resize(out.size() - ol);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<uint8_t>(out[i]);
        if (b < 0x80) {
            codes.push_back(b);
        } else if (i + 1 < out.size()) {
            codes.push_back(static_cast<uint16_t>(b | static_cast<uint8_t>(out[i + 1]) << 8));
            ++i;
        }
    }
    return codes;
}

// A line to render and read: its face, text and size, and the edit
// distance allowed between the codes read and the text's.
struct LineCase {
    const char* what;
    const char* font;
    const char* family;
    const char* text;
    int pixelSize;
    int maxErrors;
};

// A face to render a line in: the font file found among the system's fonts
// (a test failure when it is missing) and the options for face `family`
// at `pixelSize`, with a margin of half that and `tracking` extra pixels
// after every character.
struct LineFace {
    std::filesystem::path font;
    testkit::RenderOptions options;
    LineFace(const char* fontFile, const char* family, int pixelSize, int tracking = 0)
        : font(testkit::FindFont(fontFile)) {
        EXPECT_FALSE(font.empty()) << fontFile;
        options.pixelSize = pixelSize;
        options.margin = pixelSize / 2;
        options.letterSpacing = tracking;
        options.faceIndex = testkit::FindFaceIndex(font, family);
    }
    // The text rendered on one line.
    testkit::BitImage Render(const std::string& text) const { return testkit::RenderText(font, text, options).bits; }
};

// The rendered page as the engine's one-bit bottom-up image.
struct LineImage {
    std::vector<uint8_t> block;
    engine::BITMAPPTR record{};
    explicit LineImage(const testkit::BitImage& bits) {
        const uint64_t stride = engine::BitmapStride(bits.width, 1);
        block.assign(engine::kBitmapHeaderSize + 8 + stride * bits.height, 0xFF);
        record = engine::BitmapRecordInBlock(block.data(), 2);
        *record.header = engine::tagBITMAPINFOHEADER{};
        record.header->biSize = engine::kBitmapHeaderSize;
        record.header->biWidth = bits.width;
        record.header->biHeight = bits.height;
        record.header->biPlanes = 1;
        record.header->biBitCount = 1;
        record.header->biSizeImage = static_cast<uint32_t>(stride * bits.height);
        for (int y = 0; y < bits.height; ++y) {
            uint8_t* row = record.bits + (bits.height - 1 - y) * stride;
            for (int x = 0; x < bits.width; ++x) {
                if (bits.ink(x, y)) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
            }
        }
    }
};

// 8-connected ink pieces of the image (node convention, rows from the
// bottom), pieces whose columns overlap by half the narrower one joined,
// left to right.
inline std::vector<engine::BoxRect> FloodFillBoxes(const testkit::BitImage& bits) {
    using engine::BoxRect;
    std::vector<int> label(static_cast<size_t>(bits.width) * bits.height, -1);
    std::vector<BoxRect> boxes;
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < bits.height; ++y0) {
        for (int x0 = 0; x0 < bits.width; ++x0) {
            if (!bits.ink(x0, y0) || label[static_cast<size_t>(y0) * bits.width + x0] >= 0) continue;
            const int id = static_cast<int>(boxes.size());
            int l = x0, r = x0, t = y0, b = y0;
            stack.push_back({x0, y0});
            label[static_cast<size_t>(y0) * bits.width + x0] = id;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= bits.width || ny >= bits.height || !bits.ink(nx, ny)) continue;
                        int& slot = label[static_cast<size_t>(ny) * bits.width + nx];
                        if (slot >= 0) continue;
                        slot = id;
                        stack.push_back({nx, ny});
                    }
                }
            }
            boxes.push_back({static_cast<int16_t>(l), static_cast<int16_t>(bits.height - 1 - t),
                             static_cast<int16_t>(r), static_cast<int16_t>(bits.height - 1 - b)});
        }
    }
    std::sort(boxes.begin(), boxes.end(), [](const BoxRect& a, const BoxRect& b) { return a.left < b.left; });
    std::vector<BoxRect> joined;
    for (const BoxRect& box : boxes) {
        bool merged = false;
        for (BoxRect& j : joined) {
            const int overlap = std::min(j.right, box.right) - std::max(j.left, box.left) + 1;
            const int narrower = std::min(j.right - j.left, box.right - box.left) + 1;
            if (2 * overlap >= narrower) {
                j = {std::min(j.left, box.left), std::max(j.top, box.top), std::max(j.right, box.right),
                     std::min(j.bottom, box.bottom)};
                merged = true;
                break;
            }
        }
        if (!merged) joined.push_back(box);
    }
    std::sort(joined.begin(), joined.end(), [](const BoxRect& a, const BoxRect& b) { return a.left < b.left; });
    return joined;
}

// A page tree with one group and one line whose characters are the boxes,
// with room for `spare` more nodes.
struct LineTree {
    std::vector<engine::LayoutNode> pool;
    engine::LayoutTree tree{};
    engine::LayoutNode* line = nullptr;
    LineTree(const std::vector<engine::BoxRect>& boxes, int width, int height, size_t spare)
        : pool(boxes.size() + 2 + spare) {
        using engine::LayoutTree;
        LayoutTree::Init(pool.data(), &tree, static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(pool.size()), 0);
        const engine::BoxRect all{0, static_cast<int16_t>(height - 1), static_cast<int16_t>(width - 1), 0};
        engine::LayoutNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, all, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, all, 0);
        engine::LayoutNode* prev = nullptr;
        for (const engine::BoxRect& b : boxes) prev = LayoutTree::InsertChar(&tree, line, prev, nullptr, b, 0);
    }
    std::vector<uint16_t> Codes() const {
        std::vector<uint16_t> codes;
        for (const engine::LayoutNode* n = line->child; n != nullptr; n = n->next)
            codes.push_back(n->cand.count > 0 ? n->cand.codes[0] : 0);
        return codes;
    }
};

// The codes as hexadecimal text, for failure messages.
inline std::string ShownCodes(const std::vector<uint16_t>& codes) {
    std::string shown;
    for (uint16_t code : codes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X ", code);
        shown += hex;
    }
    return shown;
}

}  // namespace cjkrender
