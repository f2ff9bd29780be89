// The last merge of the English line: strokes that a thin or faint print
// broke off an "n", "m" or "h" are united with the rest of their letter.
// And the opposite: a glyph much wider than the line's other glyphs of its
// reading ("rt" read as "n", "cl" as "d") is tried as a touching pair.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/english/english_module.h"

namespace engine::english {

using namespace modules;
using namespace modules::line_support;

namespace {

constexpr uint16_t kXHeight = 2, kAscender = 4;

uint16_t CodeAt(const CharNode* n, int slot) {
    return ClassCode(EnglishModule::Description(), n->classes[slot]);
}

// A glyph narrower than `percent` percent of its height.
bool Narrow(const CharNode* n, int percent) {
    return 100 * Width(n) < percent * Height(n);
}

// Whether s may be a stroke of one of `strokes`: its first class is one, or
// its second class (closer than its first) is one, when `secondNarrow`
// holds. `withTwo`: a second class "2" counts as well, when `twoNarrow` holds.
bool MayBeStroke(const CharNode* s, const char* strokes, bool secondNarrow, bool withTwo, bool twoNarrow) {
    if (CodeIn(CodeAt(s, 0), strokes)) return true;
    if (s->candidateCount < 2 || s->distances[1] >= s->distances[0]) return false;
    const uint16_t second = CodeAt(s, 1);
    if (CodeIn(second, strokes)) return secondNarrow;
    return withTwo && second == '2' && twoNarrow;
}

// The letter a pair (r, s) should read as when united; 0 when no rule
// applies.
uint16_t ExpectedLetter(const CharNode* r, const CharNode* s) {
    const uint16_t a = CodeAt(r, 0);
    const int m = s->left - r->right - 1;
    const bool close = 5 * m <= Height(r);
    const bool bothX = (r->positionFlags & kXHeight) && (s->positionFlags & kXHeight);
    // Two strokes of an "n".
    if (CodeIn(a, "il1I") && bothX && close && MayBeStroke(s, "il1I", true, true, Narrow(r, 75)) &&
        !ArchOverBaseBar('n', s))
        return 'n';
    // An "n" or "u" and the last stroke of an "m".
    if ((a == 'n' || a == 'u') && bothX && close && MayBeStroke(s, "l1I", Narrow(s, 85), false, false)) {
        const CharNode* t = s->next;
        const bool sIsStroke = CodeIn(CodeAt(s, 0), "l1I");
        bool givesWay = false;
        if (a == 'u' && sIsStroke && t != nullptr && t->candidateCount >= 2 && t->distances[1] < t->distances[0] &&
            t->classes[1] != 0) {
            const uint16_t second = CodeAt(t, 1);
            givesWay = CodeIn(second, "il1I") || (second == '2' && Narrow(t, 75));
        }
        if (!givesWay) return 'm';
    }
    // The stem of an "h" and its arch.
    if (CodeIn(a, "l1I") && (r->positionFlags & kAscender) && (s->positionFlags & kXHeight) && close &&
        MayBeStroke(s, "l1I", true, true, Narrow(r, 75)))
        return 'h';
    return 0;
}

}  // namespace

bool EnglishModule::MergeStrokePairs(LineContext& context) {
    return WalkPairsInUnknownWords(context, [&](CharNode* r, CharNode* s, const MergeWord&) {
        const uint16_t expected = ExpectedLetter(r, s);
        if (expected == 0) return PairStep::kAdvance;
        GlyphUnion u;
        if (!RecogniseUnion(context, BoxOf(r), BoxOf(s), r->bitmap, s->bitmap, r->prev, s->next, &u))
            return PairStep::kFail;
        if (u.list.count == 0 || CodeOf(*context.module, u.list.classes[0]) != expected) return PairStep::kAdvance;
        // Strokes that make an "n" or "h" no wider than the line's others:
        // an old-style "11" or "12" (a stroke and a stroke or round "2")
        // reads as one "n" half again as wide.
        if (expected != 'm' && UnionWiderThanItsReading(context, r, s, u)) return PairStep::kAdvance;
        // An "m" clearly wider than the line's other "m" is rather an "r"
        // touching an "n" whose last stem broke off: split again.
        const bool rn = expected == 'm' && WiderThanLineM(BreadthOfM(u.bits.get(), u.box),
                                                          NarrowestLineM(*context.module, context.line, r, s));
        TakeUnion(context.tree, r, std::move(u), true, s, nullptr);
        if (rn) SplitWideM(context, r, context.glyphWidth, context.glyphHeight, NodeScore(*context.module, r));
        return PairStep::kStay;
    });
}

// Touching pairs that read as one letter.
namespace {

// Small letters of one breadth: an "n", "h" and "u" are as wide as each
// other, so each measures the others.
constexpr const char* kPairWidthFamilies[] = {"nhu"};

bool SameBreadth(uint16_t a, uint16_t b) {
    if (a == b) return true;
    if (a == 0 || b == 0 || a > 0x7f || b > 0x7f) return false;
    for (const char* family : kPairWidthFamilies) {
        if (std::strchr(family, a) != nullptr && std::strchr(family, b) != nullptr) return true;
    }
    return false;
}

bool IsPairWidthLetter(uint16_t code) {
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
}

// Small letters without ascender or descender.
bool IsXHeightLetter(uint16_t code) {
    return code != 0 && code < 0x80 && std::strchr("acemnorsuvwxz", code) != nullptr;
}

// A glyph too tall for its reading: a small letter as tall as an ascender
// ("fl" read as "n"), or an "H" between small letters ("ll" read as "H").
bool TallerThanItsReading(const LangModule& module, const CharNode* line, const CharNode* node, uint16_t code) {
    const auto small = [&](const CharNode* n) {
        return n != nullptr && !n->space && n->candidateCount > 0 && IsXHeightLetter(CodeOf(module, n->classes[0]));
    };
    if (code == 'H') return small(node->prev) && small(node->next);
    if (!IsXHeightLetter(code)) return false;
    std::array<int, 32> heights{};
    size_t count = 0;
    for (const CharNode* n = line->firstChild; n != nullptr && count < heights.size(); n = n->next)
        if (n != node && small(n)) heights[count++] = Height(n);
    if (count < 3) return false;
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(count / 2),
                     heights.begin() + static_cast<long>(count));
    const int typical = heights[count / 2], h = Height(node);
    // Ascenders rise a third above the small letters in every text face;
    // small letters of one line differ by a row or two.
    return 4 * h >= 5 * typical && h >= typical + 3;
}

// A quote mark as tall as the line's small letters ("ry" read as '"'):
// quotes stand in the upper half of the small letters' height.
bool QuoteAsTallAsLetters(const LangModule& module, const CharNode* line, const CharNode* node, uint16_t code) {
    if (code != '"' && code != '\'') return false;
    std::array<int, 32> heights{};
    size_t count = 0;
    for (const CharNode* n = line->firstChild; n != nullptr && count < heights.size(); n = n->next)
        if (n != node && !n->space && n->candidateCount > 0 && IsXHeightLetter(CodeOf(module, n->classes[0])))
            heights[count++] = Height(n);
    if (count < 3) return false;
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(count / 2),
                     heights.begin() + static_cast<long>(count));
    return Height(node) >= heights[count / 2];
}

}  // namespace

bool EnglishModule::TriesAsPair(const LangModule& module, const CharNode* line, const CharNode* node) {
    const uint16_t code = CodeOf(module, node->classes[0]);
    if (QuoteAsTallAsLetters(module, line, node, code)) return true;
    if (!IsPairWidthLetter(code)) return false;
    if (TallerThanItsReading(module, line, node, code)) return true;
    return WiderThanItsReading(module, line, node);
}

bool EnglishModule::ArchWiderThanTheLines(const LangModule& module, const CharNode* line, const CharNode* node) {
    const uint16_t code = CodeOf(module, node->classes[0]);
    return code != 0 && code < 0x80 && std::strchr(kPairWidthFamilies[0], code) != nullptr &&
           WiderThanItsReading(module, line, node);
}

bool EnglishModule::WiderThanItsReading(const LangModule& module, const CharNode* line, const CharNode* node) {
    const uint16_t code = CodeOf(module, node->classes[0]);
    if (!IsPairWidthLetter(code)) return false;
    // The widths of the line's other glyphs of the same reading (or breadth).
    std::array<int, 32> widths{};
    size_t count = 0;
    for (const CharNode* n = line->firstChild; n != nullptr && count < widths.size(); n = n->next) {
        if (n == node || n->space || n->candidateCount == 0) continue;
        if (!SameBreadth(CodeOf(module, n->classes[0]), code)) continue;
        widths[count++] = Width(n);
    }
    if (count == 0) return false;
    // The lower median: with two references the narrower one.
    std::nth_element(widths.begin(), widths.begin() + static_cast<long>((count - 1) / 2),
                     widths.begin() + static_cast<long>(count));
    const int typical = widths[(count - 1) / 2];
    const int w = Width(node);
    // A third wider and two columns more: glyphs of one reading in one face
    // differ by a column or two at most.
    return 3 * w >= 4 * typical && w >= typical + 2;
}

}  // namespace engine::english
