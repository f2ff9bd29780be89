#pragma once

#include <cstdint>
#include <vector>

#include "base/box_rect.h"
#include "modules/japanese/japanese_line_state.h"

// Over-wide boxes of a Japanese line (touching characters that layout
// analysis made one box of) cut at the valleys of their column ink profile,
// the pieces grouped into characters by recognition and the line's box set
// rebuilt with them as boxes of their own. The profile split is offered to
// the recogniser and run by no stage; the cut of touching characters at the
// line's pitch (SplitTouchingByPitch) runs after the line rules.
namespace engine::japanese {

// The box's pixels, width x height bytes, rows from the box's top row down
// to its bottom row, 1 for ink; pixels outside the image read as paper.
// Empty when memory is short or the box is empty.
std::vector<uint8_t> ExtractBoxPixels(const JapaneseLineState& state, const BoxRect& box);

// Per column the ink extent (last ink row - first ink row + 1, 0 for an
// empty column) and the valley measure: the rises to its two neighbours
// (only the existing one at the ends) over extent + 1.
struct ColumnProfile {
    std::vector<int16_t> extent;
    std::vector<float> valley;
};
// False when memory is short.
bool ColumnValleyProfile(const uint8_t* pixels, int width, int height, ColumnProfile* profile);

// The cut columns: column 0, every column whose valley measure is at least
// 0.7, and the last column; cuts closer than height / 8 or 3 columns thinned.
// The number of cuts written, followed by a -1 (cuts holds width + 2
// entries).
int FindProfileCuts(const ColumnProfile& profile, int width, int height, int* cuts);

// The best grouping of the pieces between the cuts (cutCount entries) of the
// box: each run of up to six pieces narrower than 1.5 kanji widths is read,
// the cheapest division wins. pieces receives the hypothesis of every run
// (a store over the pieces, which it creates) and path the chosen runs'
// hypotheses in line order. The number of runs on the path, or -1 when
// memory is short.
int ChooseProfileSegments(JapaneseLineState* state, const BoxRect& box, const uint8_t* pixels, const int* cuts,
                          int cutCount, cjk::HypothesisStore* pieces, std::vector<int>* path);

// Every single-box path position wider than 1.7 kanji widths and flatter
// than 3:2 is cut as above; with two or more characters the line's per-box
// arrays, hypotheses and paths are rebuilt with them as new boxes. A line
// that would reach 300 boxes, or memory running short, leaves that box as
// it was.
void SplitWideBoxesByProfile(JapaneseLineState* state);

// A touching run is cut into at most this many characters.
constexpr int kMaxPitchPieces = 4;

// The columns at which to cut a box's pixels (width x height bytes, 1 for
// ink) into `pieces` characters of one pitch: for each inner boundary
// k x width / pieces, the column of least ink within `window` columns of it
// (the nearer one on a tie). Written as FindProfileCuts writes its cuts:
// column 0, the inner cuts, the last column and a -1 (cuts holds pieces + 2
// entries). The number of cuts before the -1, or 0 when the box is too
// narrow for that many pieces.
int FindPitchCuts(const uint8_t* pixels, int width, int height, int pieces, int window, int* cuts);

// Characters that touch on an upright horizontal line: a single-box path
// position at least 1.6 kanji widths wide and half a kanji high is taken as
// width / kanjiWidth (rounded, 2 to kMaxPitchPieces) characters, cut at the
// valleys nearest the pitch and each piece read alone. When every piece
// reads a double-byte code at a lower score than the whole box, the pieces
// become boxes and characters of their own (the line rebuilt as
// SplitWideBoxesByProfile does).
void SplitTouchingByPitch(JapaneseLineState* state);

// A pair of neighbouring characters of which one reads worse than this
// first distance is a candidate for CutDoubtfulPairsInsideBoxes.
constexpr int32_t kDoubtfulCutDistance = 1500;

// Characters that touch inside a box of a pair (a kana's last stroke
// touching the next kana's first): for every pair of neighbouring
// characters on an upright horizontal line of which one reads at
// kDoubtfulCutDistance or worse, each of their boxes at least a third of a
// kanji wide is tried cut at its columns of least ink (local minima, up to
// three), the boxes up to the cut read as one character and the rest as
// the other (at most six boxes and 1.5 character widths each, at the
// line's pitch without context). The cut whose readings have the smallest
// sum of first distances, when each reads better than the character it
// replaces and better than kDoubtfulCutDistance and the sum falls by at
// least a sixth, makes the box two boxes of the line and the pair takes the
// two readings.
void CutDoubtfulPairsInsideBoxes(JapaneseLineState* state);

}  // namespace engine::japanese
