#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "modules/common/char_node_store.h"

// The case of the letters drawn alike in both cases (c o s v w x z), which
// differ in size alone: a glyph's height against the heights of its line's
// letters whose case is sure.
namespace engine::modules {

// The heights a line's letters of sure case give: the median box height of
// the glyphs read as small letters that no capital is drawn like and that
// neither rise nor hang (a e m n r), and of the capitals no small letter is
// drawn like that stand flat on the baseline and under the capitals' line
// (A B D E F H L M N R T). 0 where the line has fewer than two of them.
struct CaseHeights {
    int small = 0;
    int capital = 0;
};

// `codeOf` gives the code of a glyph's first candidate.
CaseHeights MeasureCaseHeights(const CharNode* line, const std::function<uint16_t(const CharNode*)>& codeOf);

// How a glyph of `height` rows stands against the line's heights: +1 as
// tall as the capitals, -1 as short as the small letters, 0 between the two
// (a near tie) or where the line gives no small letters to measure. With
// the capitals known the band between the two heights is cut in three: its
// upper third is the capitals', its lower the small letters'. Without them
// a glyph a fifth taller than the small letters or more is a capital, one
// at most a tenth taller a small letter (capitals stand a quarter to a half
// above the small letters in common faces; a round letter overshoots by a
// few per cent).
int CaseBySizeVerdict(const CaseHeights& heights, int height);

// Whether the glyph opens a sentence: nothing before it on the line but
// opening quotes and brackets, or a closing ".", "!" or "?" before the
// space in front of it (quotes and brackets between).
bool OpensSentence(const CharNode* glyph, const std::function<uint16_t(const CharNode*)>& codeOf);

// The final word on the case of the letters drawn alike in both cases, on a
// line whose glyphs' first candidates are output codes: a glyph read as such
// a letter, with a letter beside it or standing alone as a word (not among
// figures), takes the case its height shows against the line's letters of
// sure case; a near tie goes to the capital at the start of a sentence and
// to the small letter inside one, for a word's first letter only. After a
// small letter the height only lowers a capital: a blurred small letter
// stands a row too tall as often as a capital stands inside a word. The
// passes before judge such glyphs by their candidates, the word list and
// the glyph's top; the word list's reading of a "0" ("our" for "0ur" on a
// line opening "Our") and the lowering of a sentence's first letter keep
// the case only where the glyph's size does not contradict it.
void SizeOnlyLettersTakeTheirCase(CharNode* line);

// The case of the letters whose two cases are drawn otherwise, where the
// image shows it against the line's own measures: a glyph read "p" or "y"
// (either case) hanging a quarter of the small letters' height below the
// baseline under a top short of the capitals is the small letter, one on
// the baseline as tall as the capitals the capital (not after a small
// letter); a glyph read as a small letter of the small letters' band
// ("a e m n r u") standing as tall as the capitals is that capital at a
// word's start or after a capital, where the classifier offers it or reads
// the glyph clearly (well, or nearly so with every other letter far
// behind); one read as such a capital as short as the small letters is the
// small letter where the classifier offers it, and so is a glyph read "J"
// whose top stops at the small letters' (a "j" whose dot stood apart). A
// letter among figures alone is left ("10p"); one of an abbreviation
// ("p.m.") is not. The baseline is that of the nearest letters standing on
// it in both cases.
void CaseShownByHangAndHeight(CharNode* line);

// The case of a letter the classifier reads nearly as well in both cases
// (within 6 per cent) at a word's start follows the glyph's height where
// the letter's two cases differ in it ("m" and "M": a glyph as tall as the
// line's capitals is the capital, one as short as its small letters the
// small letter), else the word's place: the capital where it opens a
// sentence, the small letter inside one; a word of capitals keeps them.
// Where `listed` (a word-list check) is given, a word it holds only
// capitalised ("Friday") takes the capital wherever it stands, unless the
// height shows otherwise. A capital after a small letter whose small letter
// the classifier gives within 30 per cent is that small letter, but for an
// "I" (the passes for strokes tell it from "l"). An "i" before an
// apostrophe and a letter with its capital within 30 per cent is "I"
// ("I'll"). The letters drawn alike in both cases, the hanging "p" and "y"
// and the "J" are left to the passes for them.
// Without `lowerInsideSentence` the sentence never lowers a word's first
// letter, only its height does: for German, which writes its nouns with a
// capital, and where no word list tells names from words.
void NearTiesTakeTheCaseOfTheirPlace(CharNode* line, const std::function<bool(const std::string&)>& listed = nullptr,
                                     bool lowerInsideSentence = true);

}  // namespace engine::modules
