#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "modules/cjk/cjk_classifier.h"

// The rules that settle what the classifier's distances cannot: look-alike
// codes of the Chinese and Japanese lists, decided by simple ink measures of
// the character image, and the column-gap rule of every script, which
// rewards the characters known to hold a vertical blank between their parts
// and penalises the others that show one (two characters merged into a box).
//
// Each reads the CharImage only (ink is a pixel equal to 1, as in the
// classifier's other image tests) and edits a CandidateList whose codes hold
// the lead byte in the low byte.
namespace engine::cjk {

// One 8-connected ink component: its box (inclusive) and its ink count.
struct InkComponent {
    int left = 0, top = 0, right = 0, bottom = 0;
    int ink = 0;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The 8-connected ink components (non-zero pixels) of a character image,
// built row by row from runs: in creation order, a piece that merges with
// others keeping the place of the piece of its run's first (leftmost)
// connection in the row above. Throws std::bad_alloc when memory runs out
// (the classifier turns it into its status).
std::vector<InkComponent> BuildImageComponentList(const CharImage& image);

// The builder behind both component lists: `rows` rows of `width` pixels,
// fillRow(i, ink) writing row i of the scan (non-zero ink); top and bottom
// of each piece are its first and last scan row.
std::vector<InkComponent> BuildComponentsByRows(int width, int rows, const std::function<void(int, uint8_t*)>& fillRow);

// Drops the components whose width and height are both at most `size`,
// keeping the order of the others.
void RemoveSmallComponents(std::vector<InkComponent>* list, int size);

// The number of maximal ink runs along row `index` (vertical false) or column
// `index` (vertical true); 0 for an index outside the image.
int CountInkRuns(const CharImage& image, bool vertical, int index);

// Two components remain after the specks (both sides at most 2) are dropped,
// and the second is at least three rows taller than it is wide.
bool IsSemicolonShape(const CharImage& image);

// The Chinese look-alike rules on the first code of a normal recognition.
// `traditional` selects the Big5 codes, else GB; `setGiven` is the image's
// own-script flag.
void ApplyChineseLookAlikeRules(const CharImage& image, bool traditional, bool setGiven, CandidateList* list);

// The Japanese look-alike rules on the first code of a normal recognition
// (Shift-JIS codes); `setGiven` is the image's own-script flag.
void ApplyJapaneseLookAlikeRules(const CharImage& image, bool setGiven, CandidateList* list);

// The Japanese image tests the rules use, open to the tests.
// The middle row holds one ink run from the left half into the right half.
bool HasCentreRun(const CharImage& image);
// Ink of the top-left and bottom-right quadrants well above the bottom-left.
bool HasBackquoteShape(const CharImage& image);
// Ink runs down the middle column, a first run below the top quarter
// counting two; 3 for an image without rows.
int CountStrokesDownTheMiddle(const CharImage& image);
// The hook test of 」 read as 'J' or 'j': an even top, and a foot of even
// thickness and level bottom left of the stem (or no long foot at all).
bool HookTest(const CharImage& image);
// The stem test of 「 read as 'f': 1 a stem without crossbar or foot, -1 a
// crossbar, -2 a foot wider than the stem.
int StemTest(const CharImage& image);
// 儿 keeps its place when the bottom right of the tall right column rises
// gently (ル's right stroke turns up steeply).
bool LegsTest(const CharImage& image);
// 昧 / 昨 against 味 / 作: the columns right of the first tall column hold
// several horizontal strokes.
bool LeftStrokesTest(const CharImage& image);
// ⌒: a wide single arc whose right end falls away.
bool ArcTest(const CharImage& image);

// Small tests and list operations the modules offer their line recognisers.
// Two pieces remain after the specks (both sides at most 2) are dropped, each
// with its longer side below twice its shorter.
bool HasTwoCompactComponents(const CharImage& image);
// 3 when the middle column crosses more than two ink runs, else 2.
int CountMiddleColumnStrokes(const CharImage& image);
// Both sides below 25 pixels.
bool IsSmallBox(const CharImage& image);
// Exchanges the codes (only) at positions i and j when both lie below the
// count. (The postprocessing's SwapCandidates exchanges codes and distances
// of a node.)
void SwapCandidateCodes(CandidateList* list, int i, int j);
// Position of `code` among the first `count` codes, or `count` when absent.
int FindCandidateIndex(const CandidateList* list, uint16_t code, int count);

// The column-gap rule of one script's list: true when it added a penalty.
// Distances stay within 1 .. 65535.
bool AdjustForColumnGap(const CharImage& image, CjkScript script, CandidateList* list);

// The longest blank column run that ends at an inked column (a run at the
// right edge does not count); 0 for an image without columns.
int LongestInnerColumnGap(const CharImage& image);

}  // namespace engine::cjk
