#pragma once

#include <cstdint>

#include "base/layout_tree.h"
#include "modules/korean/korean_line_state.h"

// The Korean line recogniser's last passes over the written character
// nodes: quotes, commas and a few letters settled by their size and height
// against their neighbours, then space nodes inserted at the gaps that are
// wide for the kinds of characters they separate.
namespace engine::korean {

// Spacing classes written into each character node's attribute word by
// InsertWordSpaces.
constexpr uint32_t kKoreanSpacingDoubleByte = 0;
constexpr uint32_t kKoreanSpacingSingleByte = 1;
constexpr uint32_t kKoreanSpacingMark = 2;  // space, comma, quote and the like
constexpr uint32_t kKoreanSpacingStop = 3;  // '.'

// The distance a space node's one candidate (code 32) gets.
constexpr uint16_t kKoreanSpaceDistance = 1849;

// One measured gap between neighbouring characters; records flagged 1 are
// left out of the thresholds.
struct KoreanGapRecord {
    int16_t gap = 0;
    int32_t flag = 0;
};

// Walks the characters with the code the previous one ended with: a small
// (2 x height < pitch) quote, comma or full stop becomes a quote when high
// beside its full-size neighbour and a comma when low; '"' after a
// double-byte character becomes the right double quote; a flat 'J' the
// syllable KS B1D7; a low small '`' a comma; '}' a ')'. A new code already
// among the candidates moves to the front, else it is inserted there; the
// first distance stays.
void FixPunctuationMarks(KoreanLineContext* ctx);

// Gives each character its spacing class (in its attribute word) and puts a
// space node (code 32 at distance 1849) into every gap wide for its kind:
// between two syllables when their centres stand clearly farther apart than
// the line's syllable pitch (so a line's varying blanks between syllables
// are not taken for spaces), beside other characters when the gap is wider
// than GapThreshold and clearly wider than the line's typical syllable gap. 1, or 0 without a line node or working
// memory (no space then); lines of more than 128 characters are left alone. The driver's stage InsertWordSpaces(ctx)
// runs it on the context's line.
int InsertKoreanWordSpaces(LayoutTree* tree, LayoutNode* lineNode);
void InsertWordSpaces(KoreanLineContext* ctx);

// The edge-gap threshold over the records flagged 0.
int16_t GapThreshold(const KoreanGapRecord* records, int count);
// The centre-distance threshold over the records flagged 0 (the word spaces
// between syllables are decided by the line's pitch instead).
int16_t CentreThreshold(const KoreanGapRecord* records, int count);

// The syllable before a formal ending 니다 read with the final ㅁ or ㄹ (which
// never stand there) gets its ㅂ form first (임니다 -> 입니다, 할니다 -> 합니다).
// Uses the loaded KS X 1001 code table; without it nothing changes. The
// driver runs it after the phrase step, which would otherwise keep a word of
// its list such as the noun 움직임 before 니다.
void FixFormalEndings(KoreanLineContext* ctx);

}  // namespace engine::korean
