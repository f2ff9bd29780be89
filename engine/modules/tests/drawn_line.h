#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "base/box_rect.h"
#include "modules/common/char_node_store.h"
#include "modules/common/line_stage_support.h"

// A line of small drawn glyphs for the tests of the passes that compare a
// glyph's ink with the line's other copies of a letter ("c" read for an "e"
// whose bar hinting or a poor scan thinned).
namespace engine::module_tests {

// 7 x 7 glyph drawings, top row first; '#' is ink.
constexpr const char* kDrawnE[] = {"..###..", ".#...#.", "#.....#", "#######", "#......", ".#...#.", "..###.."};
constexpr const char* kDrawnC[] = {"..###..", ".#...#.", "#......", "#......", "#......", ".#...#.", "..###.."};
// The "e" with its bar one pixel short: hinted copies of one letter differ so.
constexpr const char* kDrawnShortBarE[] = {"..###..", ".#...#.", "#.....#", "######.", "#......", ".#...#.", "..###.."};
// The "e" with its bar two pixels short: a copy a few pixels off the line's own.
constexpr const char* kDrawnEOff[] = {"..###..", ".#...#.", "#.....#", "#####..", "#......", ".#...#.", "..###.."};
// A round "o" and a one-storey "a" of the same box, and the "a" with a
// pixel of its stem's foot gone.
constexpr const char* kDrawnO[] = {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."};
constexpr const char* kDrawnA[] = {"..#####", ".#...##", "#.....#", "#.....#", "#.....#", ".#...##", "..###.#"};
constexpr const char* kDrawnAOff[] = {"..#####", ".#...##", "#.....#", "#.....#", "#.....#", ".#...##", "..###.."};
// A one-storey "a" whose stem runs down the whole right side while its bowl
// keeps to the middle rows at the left.
constexpr const char* kDrawnStemmedA[] = {"...####", "..#..##", ".#....#", "#.....#", ".#....#", "..#..##", "...##.#"};
constexpr const char* kDrawnStem[] = {"##", "##", "##", "##", "##", "##", "##"};

// One line of glyphs holding codes, each drawn as its `shapes` letter says:
// 'E' an "e", 'e' the "e" with a short bar, 'O' the "e" two pixels short,
// 'C' a "c", 'o' an "o", 'a' a one-storey "a", 'b' that "a" a pixel off,
// 'A' a one-storey "a" with a stem down its right side,
// anything else (or past the end of `shapes`) a stem, too narrow to be
// compared with a round letter. Each glyph reads its code of `text` at
// `distance`; a space in `text` is a space.
struct DrawnLine {
    modules::LayoutTree tree{};
    modules::CharNode* line = nullptr;

    DrawnLine(const std::string& text, const std::string& shapes, uint16_t distance = 1000) {
        using modules::LayoutTree;
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        modules::CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
        modules::CharNode* last = nullptr;
        int x = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char shape = i < shapes.size() ? shapes[i] : '-';
            const char* const* rows = shape == 'E'   ? kDrawnE
                                      : shape == 'e' ? kDrawnShortBarE
                                      : shape == 'O' ? kDrawnEOff
                                      : shape == 'C' ? kDrawnC
                                      : shape == 'o' ? kDrawnO
                                      : shape == 'a' ? kDrawnA
                                      : shape == 'b' ? kDrawnAOff
                                      : shape == 'A' ? kDrawnStemmedA
                                                     : kDrawnStem;
            const int w = static_cast<int>(std::strlen(rows[0])), h = 7;
            const BoxRect box{static_cast<int16_t>(x), static_cast<int16_t>(h - 1), static_cast<int16_t>(x + w - 1), 0};
            modules::CharNode* n = LayoutTree::InsertChar(&tree, line, last, nullptr, box, 0);
            x += w + 2;
            last = n;
            if (text[i] == ' ') {
                n->space = 1;
                continue;
            }
            n->candidateCount = 1;
            n->classes[0] = static_cast<uint8_t>(text[i]);
            n->distances[0] = distance;
            modules::line_support::NodeBitmap bitmap =
                modules::line_support::NewNodeBitmap(static_cast<size_t>(w) * h, 255);
            for (int y = 0; y < h; ++y)  // row 0 is the bottom
                for (int c = 0; c < w; ++c)
                    if (rows[h - 1 - y][c] == '#') bitmap[static_cast<size_t>(y) * w + c] = 0;
            modules::line_support::SetNodeBitmap(n, std::move(bitmap));
        }
    }
    ~DrawnLine() { modules::LayoutTree::Destroy(&tree); }
    DrawnLine(const DrawnLine&) = delete;
    DrawnLine& operator=(const DrawnLine&) = delete;

    modules::CharNode* At(size_t index) const {
        modules::CharNode* n = line->firstChild;
        while (n != nullptr && index-- > 0) n = n->next;
        return n;
    }
    std::string Text() const {
        std::string s;
        for (const modules::CharNode* n = line->firstChild; n; n = n->next)
            s += n->space ? ' ' : static_cast<char>(n->classes[0]);
        return s;
    }
    // Every glyph read `code` gets `second` as its second reading at `distance`.
    void OfferSecond(char code, char second, uint16_t distance) const {
        for (modules::CharNode* n = line->firstChild; n; n = n->next)
            if (!n->space && n->classes[0] == static_cast<uint8_t>(code)) {
                n->candidateCount = 2;
                n->classes[1] = static_cast<uint8_t>(second);
                n->distances[1] = distance;
            }
    }
};

}  // namespace engine::module_tests
