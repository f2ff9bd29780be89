#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "modules/common/word_correction.h"

// A word the list does not hold whose misread letters are two or three at
// once ("bolonce", "botweop", "ioformoslon" for "balance", "between",
// "information" on a noisy line): the one-letter passes try one glyph at a
// time and find nothing, while the doubtful glyphs' near candidates changed
// together spell a listed word.
namespace engine::modules {

// How far a candidate lies beyond its glyph's first reading, in 128ths of
// the first distance (0 for one listed out of order, nearer than the first).
uint32_t RelativeCostOver(const CharNode* node, int candidate);

// The changes that make the word read `text` (n letters) a listed word by
// changing two glyphs at once (three in a word of kLongestTwoChangeWord + 1
// letters or more; none in a word shorter than kShortestSeveralChangeWord
// or holding a figure), at different places: the places of `changes` taken, the
// cheapest first by their summed relative cost, or none. The cheapest listed
// word is taken only when its cost stays within the limit of its number of
// changes and no other listed word made by one, two or three of `changes`
// comes near it: a word that several listed words fit equally is left as it
// was read. A single change never decides (the one-letter passes judge it);
// a listed word one change makes only stands against the others.
std::vector<int> PickSeveralLetterChange(const std::vector<DoubtfulChange>& changes, const char* text, int n,
                                         const std::function<bool(const char*)>& listed);

// How much farther than the usual limit the candidates of a doubtful glyph
// are taken for several changes at once (in 128ths of its first distance):
// the summed cost and the guard against other listed words judge them.
constexpr uint32_t kSeveralDoubtsWiden = 32;
// A shorter word takes no several changes: two changed letters of five or
// fewer make too many listed words ("wtil" made "writ" for "until").
constexpr int kShortestSeveralChangeWord = kLongestOneChangeWord + 1;
// Words up to this long take two changed glyphs at most.
constexpr int kLongestTwoChangeWord = 6;

// PickSeveralLetterChange, its changes' candidates moved to the front of
// their glyphs; false, nothing changed, when it picks none.
bool TakeSeveralLetterChange(const std::vector<DoubtfulChange>& changes, const char* text, int n,
                             const std::function<bool(const char*)>& listed);

}  // namespace engine::modules
