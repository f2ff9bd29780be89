#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "modules/common/char_node_store.h"
#include "modules/common/lang_module.h"

// The candidate shape rules shared by the language modules: the moves that
// re-rank a node's candidates, the neighbour categories a rule judges a
// glyph by, the slant of a glyph bitmap and the union of a glyph with its
// right neighbour. Classes are named by their output codes; a code the
// module has no class for is never found and never forced.
namespace engine::modules {

// The height of a line's small letters (from its first glyph node on): the
// median height of the glyphs read as letters without ascenders or
// descenders; 0 with fewer than three.
int SmallLetterHeight(const LangModule& module, const CharNode* first);

// Small screen text: hinting sets a full stop on the baseline, while the
// faint tail of a small comma leaves a squat dot whose foot reaches a row
// below the baseline and below the glyph `p` before it (a letter or figure,
// no mark) and whose top stays in the lower half of the small letters.
bool DipsBelowGlyphBefore(const LineContext& context, const CharNode* n, const CharNode* p);

// Whether a mark of the given height hangs clearly below the baseline, as a
// comma's tail does: its foot a third of its height below it, two rows at
// least.
bool HangsBelowBaseline(const LineMetrics& rows, const CharNode* n, int height);

// Whether a mark's foot stands on the baseline (within a row) and its top
// stays in the lower half of the small letters: where a full stop stands,
// and a comma, whose tail hangs below the baseline, does not.
bool SitsLowOnBaseline(const LineMetrics& rows, const CharNode* n);

// Whether a glyph read as an opening bracket is a "t" by where it stands: a
// letter beside it with no space between, its foot on the baseline where a
// bracket reaches below it, its top above the small letters but clearly
// below the line's top, which a bracket reaches (a blurred "t" loses its
// hook and bar into the bracket's curve).
bool BracketStandsAsT(const LangModule& module, const LineMetrics& rows, const CharNode* n);

// A letter or digit that floats above the x-height line without reaching
// the baseline is a mark read as a letter (a serif face's apostrophe read
// "f"): its first close small-mark candidate takes its place. True when a
// mark was promoted.
bool RaisedLetterRule(const LangModule& module, CharNode* n);

// Whether the glyphs on both sides of a node are letters or figures, with
// no space between.
bool BetweenLettersOrFigures(const LangModule& module, const CharNode* n);

// The code of a node's first class: 0 without a node, 32 for a space.
uint16_t NodeCode(const LangModule& module, const CharNode* node);
bool HasRuleClass(const LangModule& module, uint16_t cls, RuleClass set);

// How a promotion moves a candidate to the front: kShift moves it with its
// distance and the ones before it back one place; kSwapClasses exchanges the
// classes of slot 0 and slot `index` and leaves the distances where they are
// (the Arabic module's closing passes).
enum class PromoteMove : uint8_t { kShift, kSwapClasses };
void PromoteCandidate(CharNode* node, int index, PromoteMove move = PromoteMove::kShift);
// Position of `code` among candidates from..count-1, -1 when absent.
int FindCandidate(const LangModule& module, const CharNode* node, uint16_t code, int from = 1);
// Moves `code` to the front when it is a candidate after the first.
int PromoteIfPresent(const LangModule& module, CharNode* node, uint16_t code, PromoteMove move = PromoteMove::kShift);
// Moves `code` to the front when its distance x 10 is below the first
// distance x ratio (ratio + 1 when the first distance is under 1400).
int PromoteIfCloser(const LangModule& module, CharNode* node, uint16_t code, int ratio);
// Makes `code` first: promoted when found at `from` or later, otherwise
// written into the last slot with distance 1. A node without candidates is
// left alone; searchFirst false writes the last slot straight away.
void ForceCode(const LangModule& module, CharNode* node, uint16_t code, int from, bool searchFirst = true);

// How far apart two glyph bitmaps are: the fewest differing pixels over
// shifts of up to a column and a row, their boxes aligned at the bottom left,
// per hundred ink pixels of the two; -1 when the boxes differ by more than two
// columns or rows, or a bitmap is missing.
int ShapeDifference(const CharNode* a, const CharNode* b);

// A blurred "e" whose bar the threshold thinned reads "c", and so does a
// small hinted "e" whose bar is one faint grey row the cut drops. Over a line
// whose glyphs hold codes, a glyph read "c" in a word (a run of glyphs
// `isLetter` accepts) becomes an "e" when it is drawn as the line's own "e"
// are: as near one of them as they are to each other (two or more of them;
// in a word `listed` rejects with either letter a lone one will do when
// drawn alike, as hinted copies of one letter are), and nearer to them than
// to any glyph of the line whose "c" the word check confirms (its word is
// listed with the "c" and not with an "e" there). A "c" of a listed word
// becomes an "e" only where that word is listed too; where both are, one
// "e" is too little to go by. The line's "e" may all be drawn alike, and a
// copy of them a few pixels off (at most 4 per hundred) is an "e" too when the
// classifier has "e" among its candidates and the word is listed with it (not
// when a digit stands beside the word). `listed` is the module's own word
// check.
void SameShapeAsTheLinesE(CharNode* line, const std::function<bool(uint16_t code)>& isLetter,
                          const std::function<bool(const std::string& word)>& listed);

// On a noisy or blurred line the bar of a small "e" is often lost and the
// glyph reads "c"; the line's own "e" are too unlike each other there for
// SameShapeAsTheLinesE to go by one of them alone. In the words of letters
// (`isLetter`) that `listed` rejects, the glyphs read "c" with an "e" among
// their candidates and drawn nearer the line's "e" than its "c" (those of
// listed words that an "e" would not keep listed) all become "e" when that
// makes the word listed.
void DoubtfulCOfAPoorLineAsItsE(CharNode* line, const std::function<bool(uint16_t code)>& isLetter,
                                const std::function<bool(const std::string& word)>& listed);

struct NeighbourInfo {
    uint8_t left = 0, right = 0;  // categories, 0 none
    bool fallbackUsed = false, walkedLeft = false, walkedRight = false;
};
NeighbourInfo NeighbourCategories(const LangModule& module, const CharNode* node, const CharNode* previous,
                                  const CharNode* next);

// (up-right - down-right) x 1000 / ink over the interior pixels of a bitmap
// (0 ink, row 0 the bottom); `slant` is written only when there is interior
// ink, and the up-right count is added to *upRight.
void MeasureSlant(const uint8_t* bitmap, int width, int height, int32_t* slant, int32_t* upRight);

// Unites `node` with `next` when their union recognises well enough (or
// `force`); allowed classes get a 10 % bonus when not first. 1 when united.
int TryMergeWithNext(LineContext& context, CharNode* node, CharNode* next, const uint16_t* allowedCodes,
                     int allowedCount, bool force, bool capitalFOnly = false);

}  // namespace engine::modules
