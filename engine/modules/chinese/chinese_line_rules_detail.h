#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "modules/chinese/chinese_line_state.h"
#include "modules/cjk/cjk_code_maps.h"

// Small accessors the line rules share: an entry of charPath, its reading and
// its box.
namespace engine::chinese::rules_detail {

constexpr uint16_t N(uint16_t national) {
    return cjk::CodeOfNational(national);
}

inline int32_t WidthOf(const BoxRect& b) {
    return std::max(1, b.right - b.left + 1);
}
inline int32_t HeightOf(const BoxRect& b) {
    return std::abs(b.top - b.bottom) + 1;
}

// The hypothesis of charPath entry i and its reading.
inline cjk::SegmentHypothesis& EntryHyp(ChineseLineState* s, int i) {
    return s->hyp.at(s->charPath[static_cast<size_t>(i)]);
}
inline uint16_t EntryCode(ChineseLineState* s, int i) {
    const cjk::SegmentHypothesis& h = EntryHyp(s, i);
    return h.cand.count > 0 ? h.cand.codes[0] : 0;
}
inline int32_t EntryDistance(ChineseLineState* s, int i) {
    const cjk::SegmentHypothesis& h = EntryHyp(s, i);
    return h.cand.count > 0 ? h.cand.dist[0] : 0xFFFF;
}
inline const BoxRect& EntryBox(ChineseLineState* s, int i) {
    return EntryHyp(s, i).box;
}
inline int EntryBoxes(ChineseLineState* s, int i) {
    return s->hyp.LengthOf(s->charPath[static_cast<size_t>(i)]);
}
inline int32_t EntryWidth(ChineseLineState* s, int i) {
    return WidthOf(EntryBox(s, i));
}
inline int32_t EntryHeight(ChineseLineState* s, int i) {
    return HeightOf(EntryBox(s, i));
}
// The gap between entries i and i + 1.
inline int32_t GapAfter(ChineseLineState* s, int i) {
    return EntryBox(s, i + 1).left - EntryBox(s, i).right;
}
// The union box of entries first..last.
inline BoxRect EntryUnion(ChineseLineState* s, int first, int last) {
    BoxRect u = EntryBox(s, first);
    for (int k = first + 1; k <= last; ++k) {
        const BoxRect& x = EntryBox(s, k);
        u.left = std::min(u.left, x.left);
        u.right = std::max(u.right, x.right);
        u.top = std::max(u.top, x.top);
        u.bottom = std::min(u.bottom, x.bottom);
    }
    return u;
}
// Vertical writing: flow 1 upright, or flow 0 turned a quarter.
inline bool IsVerticalWriting(const ChineseLineState& s) {
    return (s.flow == 1 && s.rotation == 0) || (s.flow == 0 && s.rotation == 1);
}

}  // namespace engine::chinese::rules_detail
