#pragma once

#include <cstdint>

// The catalogue of pair compositions of the Japanese line rules: pieces that
// the classifier reads as characters of their own but that make one
// character together (丶 丶 ノ -> ツ, 田 丁 -> 町, 'r' 'n' -> 'm'). Each row
// names the line modes it holds on, the codes of the first, second and
// (where it looks at three pieces) third segment and the composed code.
// ComposePairs (japanese_line_rules.h) applies it with each row's geometry.
//
// Codes are written as readable tokens separated by spaces: one character
// for itself ("r", "`"), two hex digits for another single-byte code ("99"),
// four hex digits for a Shift-JIS code written lead byte first ("8363"),
// "*" for any code. An empty result keeps the merged segment's own reading.
namespace engine::japanese {

struct CompositionRow {
    uint8_t number;  // rows of one composition share a number; the mirrored row of another mode is primed
    bool primed;
    uint8_t modes;  // bit m: line mode m (0 upright, 1 and 3 sideways, 2 upside down)
    const char* first;
    const char* second;
    const char* third;   // empty: the row looks at two segments
    const char* result;  // empty: the merged segment's own reading
};

extern const CompositionRow kCompositionRows[];
extern const int kCompositionRowCount;

// The number of tokens of a code string and its k-th code as an engine code
// word (0 for "*" and for a malformed token).
int CodeTokenCount(const char* codes);
uint16_t CodeTokenAt(const char* codes, int k);
// The token's value as written (Shift-JIS lead byte first), 0 for "*" or a
// malformed token.
uint16_t CodeTokenValue(const char* codes, int k);
// True when the string holds "*" or the code.
bool CodeStringHolds(const char* codes, uint16_t code);

}  // namespace engine::japanese
