#pragma once

// Pages of rendered text for the layout stage: paragraphs of real glyphs
// (FreeType, through the test kit) placed on a 1-bit page, with the page
// tree a grouping would hand over (one group per paragraph, one line per
// rendered line, one character per ink box) and the ground truth: each
// paragraph's box and the expected reading order of the output groups.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "base/node_ops.h"
#include "layout/node_stats.h"
#include "testkit/text_render.h"

namespace renderedlayout {

// A paragraph in image rows (top-down): its left edge, its top row, the
// width its lines may fill, its line count and its pixel size.
struct Paragraph {
    int left;
    int top;
    int width;
    int lines;
    int pixelSize;
};

struct PagePlan {
    const char* name;
    int width;
    int height;
    std::vector<Paragraph> paragraphs;
    // The expected output groups in reading order, each the paragraphs it holds.
    std::vector<std::vector<int>> order;
};

struct RenderedPage {
    testkit::BitImage bits;
    std::vector<engine::BoxRect> truth;  // per paragraph, image rows top-down (top <= bottom)
    int chars = 0;
};

inline const char* kSentence =
    "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly and a "
    "sphinx of black quartz judges my vow as we pack my box with five dozen liquor jugs again";

// Builds the page image and its tree. The tree must have a node pool large
// enough for every character.
inline RenderedPage RenderPage(const PagePlan& pagePlan, engine::LayoutTree* tree, const std::filesystem::path& font) {
    using namespace engine;
    RenderedPage out;
    out.bits.width = pagePlan.width;
    out.bits.height = pagePlan.height;
    out.bits.stride = (pagePlan.width + 7) / 8;
    out.bits.bits.assign(static_cast<size_t>(out.bits.stride) * pagePlan.height, 0);
    const int H = pagePlan.height;
    auto nodeBox = [&](int l, int t, int r, int b) {
        return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(H - 1 - t), static_cast<int16_t>(r),
                       static_cast<int16_t>(H - 1 - b)};
    };
    LayoutNode* lastGroup = nullptr;
    for (const Paragraph& para : pagePlan.paragraphs) {
        testkit::RenderOptions options;
        options.pixelSize = para.pixelSize;
        const testkit::RenderedText text = testkit::RenderText(font, kSentence, options);
        const int pitch = para.pixelSize * 3 / 2;
        LayoutNode* group = LayoutTree::InsertGroup(tree, lastGroup, nullptr, BoxRect{0, 0, 0, 0}, 0);
        lastGroup = group;
        LayoutNode* lastLine = nullptr;
        size_t start = 0;
        BoxRect truth{32767, 32767, -1, -1};
        for (int li = 0; li < para.lines; ++li) {
            while (start < text.boxes.size() && text.boxes[start].empty()) ++start;
            if (start >= text.boxes.size()) start = 0;
            const int x0 = text.boxes[start].left;
            size_t end = start, lastWordEnd = start;
            for (size_t i = start; i < text.boxes.size(); ++i) {
                if (text.boxes[i].empty()) {
                    lastWordEnd = i;
                    continue;
                }
                if (text.boxes[i].right - x0 >= para.width) break;
                end = i + 1;
            }
            if (lastWordEnd > start && end < text.boxes.size()) end = lastWordEnd;
            const int dy = para.top + li * pitch - options.margin;
            const int dx = para.left - x0;
            LayoutNode* line = LayoutTree::InsertLine(tree, group, lastLine, nullptr, BoxRect{0, 0, 0, 0}, 0);
            lastLine = line;
            LayoutNode* lastChar = nullptr;
            for (size_t i = start; i < end; ++i) {
                const testkit::InkBox& b = text.boxes[i];
                if (b.empty()) continue;
                const int l = b.left + dx, r = b.right + dx, t = b.top + dy, bo = b.bottom + dy;
                if (l < 0 || r >= pagePlan.width || t < 0 || bo >= pagePlan.height) continue;
                for (int y = b.top; y <= b.bottom; ++y) {
                    for (int x = b.left; x <= b.right; ++x) {
                        if (!text.bits.ink(x, y)) continue;
                        const int px = x + dx, py = y + dy;
                        out.bits.bits[static_cast<size_t>(py) * out.bits.stride + px / 8] |=
                            static_cast<uint8_t>(0x80 >> (px % 8));
                    }
                }
                lastChar = LayoutTree::InsertChar(tree, line, lastChar, nullptr, nodeBox(l, t, r, bo), 0);
                ++out.chars;
                truth.left = std::min<int16_t>(truth.left, static_cast<int16_t>(l));
                truth.top = std::min<int16_t>(truth.top, static_cast<int16_t>(t));
                truth.right = std::max<int16_t>(truth.right, static_cast<int16_t>(r));
                truth.bottom = std::max<int16_t>(truth.bottom, static_cast<int16_t>(bo));
            }
            UpdateNodeBox(line, 1);
            SetNodeStats(line, kFlowHorizontal, 0, 0, 1);
            start = end;
        }
        UpdateGroupBox(group);
        SetNodeStats(group, kFlowHorizontal, 0, 0, 1);
        out.truth.push_back(truth);
    }
    return out;
}

// Intersection over union of two boxes in the same convention.
inline double BoxIoU(const engine::BoxRect& a, const engine::BoxRect& b) {
    auto span = [](int lo1, int hi1, int lo2, int hi2) {
        return std::max(0, std::min(hi1, hi2) - std::max(lo1, lo2) + 1);
    };
    auto lo = [](int x, int y) { return std::min(x, y); };
    auto hi = [](int x, int y) { return std::max(x, y); };
    const double ix = span(a.left, a.right, b.left, b.right);
    const double iy = span(lo(a.top, a.bottom), hi(a.top, a.bottom), lo(b.top, b.bottom), hi(b.top, b.bottom));
    const double inter = ix * iy;
    const double areaA = (a.right - a.left + 1.0) * (hi(a.top, a.bottom) - lo(a.top, a.bottom) + 1.0);
    const double areaB = (b.right - b.left + 1.0) * (hi(b.top, b.bottom) - lo(b.top, b.bottom) + 1.0);
    return inter / (areaA + areaB - inter);
}

// The pages both the tests and the measurement use; sizes in pixels of a
// 1200 x 1600 page, rows top-down.
inline std::vector<PagePlan> LayoutPages() {
    return {
        {"two columns", 1200, 1600, {{60, 80, 500, 12, 24}, {640, 80, 500, 12, 24}}, {{0}, {1}}},
        {"heading over two columns",
         1200,
         1600,
         {{60, 60, 1000, 1, 48}, {60, 160, 500, 10, 24}, {640, 160, 500, 10, 24}},
         {{0}, {1}, {2}}},
        {"side-by-side paragraphs under a spanning paragraph",
         1200,
         1600,
         {{60, 80, 1080, 4, 24}, {60, 250, 500, 6, 24}, {640, 250, 500, 6, 24}},
         {{0}, {1}, {2}}},
        {"three columns split at a spanning heading",
         1200,
         1600,
         {{40, 60, 340, 6, 24},
          {420, 60, 340, 6, 24},
          {800, 60, 340, 6, 24},
          {40, 320, 1000, 1, 48},
          {40, 420, 340, 6, 24},
          {420, 420, 340, 6, 24},
          {800, 420, 340, 6, 24}},
         {{3}, {0}, {1}, {2}, {4}, {5}, {6}}},
        {"a caption beside a column", 1200, 1600, {{60, 80, 600, 16, 24}, {900, 300, 220, 1, 24}}, {{0}, {1}}},
    };
}

}  // namespace renderedlayout
