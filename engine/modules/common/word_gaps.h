// The split of a line's gaps into letter gaps and word gaps, shared by the
// Latin modules' word-space passes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine::modules {

struct CharNode;
class LayoutTree;

// Glyph widths (work pixels) below which a line counts as small text.
constexpr int kSmallTextWidth = 24;

// The widest letter gap of a line whose gaps (empty columns between its
// glyphs) fall into letter gaps and word gaps with empty columns between
// the two; 0 for fewer than six gaps or without such a valley. Small hinted
// text has letter gaps of 1-3 columns and word gaps of 5-7, and a mean of
// the wider gaps can lie above its narrowest word gaps.
//
// A valley: a step of two columns or more in the sorted gaps with at most
// two in five gaps above it (letter gaps are the most, one to a few in a
// word), to a gap at least half again and less than three times as wide as
// the one below (farther apart, the limits from the means already part
// them), the gaps above it spanning no more than the valley (not a gap of 6
// between letter gaps of 2 and word gaps of 12). Of several, the one that
// rises most, the upper of equal ones: round and upright letters of one
// face leave steps among the letter gaps too (1-3 and 5 columns, words from
// 9).
inline int LetterGapsEnd(std::vector<int> gaps) {
    const int n = static_cast<int>(gaps.size());
    if (n < 6) return 0;
    std::sort(gaps.begin(), gaps.end());
    int end = 0, endHigh = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const int low = gaps[i], high = gaps[i + 1];
        if (5 * (n - 1 - i) > 2 * n || low < 1 || high - low < 2) continue;
        if (2 * high < 3 * low || high >= 3 * low || gaps[n - 1] - high > high - low) continue;
        if (end == 0 || high * end >= endHigh * low) end = low, endHigh = high;
    }
    return end;
}

// Small hinted text: a word gap can lie as few columns apart between the
// boxes as the widest letter gaps (11 px: "ur" and "r o" both 2 columns),
// but the ink beside it lies farther apart on most rows, where the letters
// of a word, spaced for an even colour, stay close. A gap's width here is
// the box gap plus the mean ink gap, in tenths of a column.

// The mean width, in tenths of a column, of the empty columns between p's
// last ink and q's first ink over the rows where both have ink; -1 without
// such a row or a bitmap.
int MeanInkGapTenths(const CharNode* p, const CharNode* q);

// The box gap (columns from p's right edge to q's left edge) in tenths
// plus MeanInkGapTenths; -1 where that is -1.
int InkGapWidth(const CharNode* p, const CharNode* q);

// The glyph's category: 3 small letter, 5 capital, 8 digit, odd a letter.
using GlyphCategory = std::function<int(const CharNode*)>;

// A gap whose width the word-gap measure takes: after a small letter or
// digit before a letter or digit, not between two digits. A capital's bar
// or arm over its neighbour leaves its ink far apart below it inside words
// ("Th"); digits have side bearings of their own.
bool InkWidthPair(const CharNode* p, const CharNode* q, const GlyphCategory& category);

// The narrowest width of the wider of the two groups the widths fall into
// (the split of the largest weighted spread of the groups' means), when
// there are 12 or more and the groups lie apart: the wider holds at least
// two and fewer than the narrower, its narrowest lies at least half a
// column and an eighth above the narrower group's widest and spans no more
// than five times that step (a line with few word gaps far apart splits
// among its letter gaps), and less than that step with fewer than 20
// widths. 0 otherwise.
int MeanInkWordGap(const std::vector<int>& widths);

// The width (InkGapWidth) from which a gap of the line, between two glyphs
// that are no spaces, is a word gap: MeanInkWordGap of the gaps InkWidthPair
// takes, no lower than three quarters of the narrowest width of the gaps
// wider than `charLimit` between the boxes; 0 where the widths do not part.
int LineInkWordGap(const CharNode* line, int charLimit, const GlyphCategory& category);

// The glyph's character code; 0 for a space or a glyph without a class.
using GlyphCode = std::function<uint16_t(const CharNode*)>;

// Small text: a comma, colon or semicolon between two letters, or between a
// letter and a digit, and a full stop before a capital, end the word before
// them at a gap `inkGap` wider than the line's mean gap inside words
// (`inWord`, that mean plus one). Typesetting puts a space there, and
// hinting at 11-13 px can leave it barely wider than the letter gaps ("Four:
// A" 6 columns against letter gaps of 2-5, "time: 15", "2024. Terms"). A
// full stop after a word before a figure ends it at a gap over that mean
// and two columns wider than the gap before the stop ("No. 48").
// Never between two digits, nor after a digit before a capital that does not
// open a word of small letters (touching digits read as one: "8,M49").
bool SmallTextGapAfterStop(const CharNode* p, const CharNode* q, int inkGap, int inWord, const GlyphCode& code,
                           const GlyphCategory& category);

// A lone digit between two spaces ("from 7 until", "platform 9 at") keeps
// the space before it when that space was measured on the glyphs' ink or by
// the typesetting rule rather than on the boxes alone: a one-digit number
// stands apart from the words beside it, and its side bearings narrow its
// box gaps on small hinted text. Not a stroke ("1" may be an "l" or the stem
// of a broken letter).
inline bool LoneDigitKeepsSpace(int category, bool strokeLike, bool spaceMeasured) {
    return category == 8 && !strokeLike && spaceMeasured;
}

// Figures are drawn on one advance in most faces, and a narrow one (the
// "1") stands in the middle of it: each side holds half of what its ink
// lacks of the other figures' width, room no gap inside a number shows
// otherwise ("11", "7:15", "$12", "71%": 16-19 columns beside a 12-column
// "1" of a light sans whose 21-column figures sit 7 apart, word gaps from
// 15). The columns a gap beside a figure `width` wide gains that way: half
// the difference from the line's figure width when it is narrower than
// three quarters of it, else 0.
inline int NarrowFigureBearing(int width, int figureWidth) {
    return 4 * width < 3 * figureWidth ? (figureWidth - width) / 2 : 0;
}

// Whether a glyph reads as a letter or mark that proportional faces set
// narrow ("i", "l", "t", "."): kNarrowLetters.
using GlyphNarrow = std::function<bool(const CharNode*)>;
inline constexpr const char* kNarrowLetters = "ijlrtf1!|.,:;'-";

// Type of one pitch (code, paths, a terminal's lines) sets every glyph in a
// cell of the same advance, so its narrow letters ("l", "i", "r", "t", ".",
// "-") leave gaps as wide as a proportional face's word gaps
// ("developers-reference" read "deve lope rs - re fer ence"). A stretch of
// glyphs whose middles lie one advance apart (within an eighth of it) at
// seven places or more, two or three advances apart only across a space,
// and within a tenth of an advance of one grid throughout, is of one pitch
// when its letters could not stand so in a proportional face: widths a
// quarter of the advance apart, or a narrow letter inside it
// (`narrowLetter`). A space between glyphs one advance apart, with two more
// such steps on either side (a proportional word beside the stretch may
// stand one advance from its edge by chance), is released there. Returns
// the number released.
int ReleaseSpacesInsidePitch(LayoutTree* tree, CharNode* line, const GlyphNarrow& narrowLetter);

// Whether a word's glyphs (eight or more, in order) stand one advance apart
// on one grid as type of one pitch does (see above): their gaps say nothing
// of words run together.
bool EvenPitch(const std::vector<CharNode*>& glyphs, const GlyphNarrow& narrowLetter);

}  // namespace engine::modules
