#pragma once

// Lines of character nodes for the line-rule tests, built from text: one
// node per byte (or per given code), boxes laid out left to right.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/tree_fixture.h"

namespace linepost_test {

using engine::LayoutNode;
using testtree::Box;

struct LineLayout {
    int width = 6;                               // of every letter and space node
    int gap = 1;                                 // blank columns between neighbours
    std::vector<std::pair<int, int>> gapBefore;  // (index, blank columns before that node)
    int height = 20;
};

inline LineLayout Gaps(std::vector<std::pair<int, int>> gapBefore) {
    LineLayout l;
    l.gapBefore = std::move(gapBefore);
    return l;
}
inline LineLayout Spaced(int gap) {
    LineLayout l;
    l.gap = gap;
    return l;
}

// A line under a group of the tree with one node per byte of `text`
// (Latin-1 bytes; a space byte becomes a space node).
inline LayoutNode* MakeLine(testtree::PageTree& t, const std::string& text, const LineLayout& layout = {}) {
    LayoutNode* line = t.Line(t.Group(Box(0, layout.height - 1, 30000, 0)), Box(0, layout.height - 1, 30000, 0));
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int gap = layout.gap;
        for (const auto& [index, g] : layout.gapBefore)
            if (index == static_cast<int>(i)) gap = g;
        if (i > 0) x += gap;
        t.Char(line, Box(x, layout.height - 1, x + layout.width - 1, 0), static_cast<uint8_t>(text[i]));
        x += layout.width;
    }
    return line;
}

// The first codes of a line as Latin-1 bytes (codes above 255 as '#').
inline std::string LineText(const LayoutNode* line) {
    std::string s;
    for (const LayoutNode* c = line->child; c; c = c->next) {
        const uint16_t code = c->cand.codes[0];
        s.push_back(code <= 255 ? static_cast<char>(code) : '#');
    }
    return s;
}

inline std::vector<uint16_t> FirstCodes(const LayoutNode* line) {
    std::vector<uint16_t> v;
    for (const LayoutNode* c = line->child; c; c = c->next) v.push_back(c->cand.codes[0]);
    return v;
}

}  // namespace linepost_test
