#pragma once

#include <cstdint>

#include "modules/japanese/japanese_line_state.h"

// The re-segmentation of doubtful characters of a Japanese line: after the
// path recognition, every character whose shape, neighbours or reading look
// wrong (a narrow half of a kanji read as a Latin letter, a tall piece that
// belongs to its neighbour, a wide merge of two kana, a poor distance) has
// a small window of neighbouring characters divided again by the lattice,
// and the lattice's answer replaces the window in charPath.
namespace engine::japanese {

// A window around path position k: `back` positions before it (0 or 1) and
// `forward` after it (0 to 2).
struct ResegmentWindow {
    int back;
    int forward;
};

// The window the walk re-segments for position k of charPath (count
// positions), or false for no change. sideways: a horizontal line of
// characters turned a quarter.
bool DoubtfulCharacterWindow(const JapaneseLineState& state, int k, int count, bool sideways, ResegmentWindow* window);

// Walks charPath once and re-segments the windows of the doubtful
// characters (first raising charSize to the second typical width when that
// is larger). No window forms a character of more than six boxes, and
// charPath never holds more entries than the line has boxes.
void ResegmentDoubtfulCharacters(JapaneseLineState* state);

// Characters made of pieces side by side (stacked 0: い ハ バ パ リ ル 引 化 旧 叫
// 訓 州 小 心 川 叩 八 北) or one above the other (stacked not 0: 〒 ニ ミ 三 二);
// `leadFirst` is the Shift-JIS value, lead byte first.
bool IsSplitProneCode(uint16_t leadFirst, bool stacked);

// A pair of neighbouring characters of which one reads worse than this
// first distance is a candidate for ShiftDoubtfulBoundaries.
constexpr int32_t kDoubtfulShiftDistance = 1500;

// Touching or broken characters whose pieces went to the wrong neighbour
// (a kanji's left radical joined to the kana before it): for every pair of
// neighbouring characters on an upright horizontal line of which one reads
// at kDoubtfulShiftDistance or worse, every other boundary between their
// boxes is tried (each side at most six boxes and 1.5 character widths,
// read at the line's pitch without context). The boundary whose two
// readings have the smallest sum of first distances replaces the pair when
// each reads better than the character it replaces and the sum falls by at
// least a sixth. The number of characters does not change.
void ShiftDoubtfulBoundaries(JapaneseLineState* state);

}  // namespace engine::japanese
