#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/box_rect.h"
#include "modules/common/char_node_store.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/line_stage_support.h"

// Hand-made glyph nodes for the tests of the line stages: a glyph's reading
// is a list of (code, distance) candidates, best first.
namespace engine::module_tests {

using Reading = std::vector<std::pair<char, uint16_t>>;

// A glyph after the line's last one, `gap` columns apart (negative: the boxes
// share columns): a space when the reading is empty, otherwise solid ink
// unless `rows` draws it (first string the top row), with the reading's
// classes (`classOf` maps a code to its class) and the position flags.
inline modules::CharNode* AddGlyph(modules::LayoutTree* tree, modules::CharNode* line, const Reading& reading,
                                   const std::function<uint16_t(char)>& classOf, int gap, int width, int height,
                                   uint16_t flags, const std::vector<std::string>& rows) {
    modules::CharNode* last = line->firstChild;
    while (last && last->next) last = last->next;
    const int left = last ? last->right + 1 + gap : 0;
    const BoxRect box{static_cast<int16_t>(left), static_cast<int16_t>(height - 1),
                      static_cast<int16_t>(left + width - 1), 0};
    modules::CharNode* n = modules::LayoutTree::InsertChar(tree, line, last, nullptr, box, 0);
    if (reading.empty()) {
        n->space = 1;
        return n;
    }
    auto bits = modules::line_support::NewNodeBitmap(static_cast<size_t>(width) * height, 0);
    for (size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < width; ++x) bits[(height - 1 - y) * width + x] = rows[y][x] == '#' ? 0 : 255;
    modules::line_support::SetNodeBitmap(n, std::move(bits));
    n->pixelCount = modules::CountInk(n->bitmap, width, height);
    n->candidateCount = static_cast<uint16_t>(reading.size());
    for (size_t i = 0; i < reading.size(); ++i) {
        n->classes[i] = classOf(reading[i].first);
        n->distances[i] = reading[i].second;
    }
    n->positionFlags = flags;
    n->positionSource = 255;
    return n;
}

// The line's first readings through the module's alphabet, "_" for a space.
inline std::string LineText(const modules::CharNode* line, const uint16_t* alphabet) {
    std::string s;
    for (const modules::CharNode* n = line->firstChild; n; n = n->next)
        s += n->space ? '_' : static_cast<char>(alphabet[n->classes[0]]);
    return s;
}

}  // namespace engine::module_tests
