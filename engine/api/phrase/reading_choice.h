#pragma once

// Several readings of one region (the same picture binarised with its ink
// cut thicker or thinner) combined word by word: the words of the readings
// are lined up by their boxes, and where one reading's words are found in
// the language's word list and the preferred reading's are not, that
// reading's words are taken; between words the list knows alike, the
// letters most readings agree on.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "api/line/line_driver.h"
#include "api/line/phrase_records.h"
#include "api/phrase/image_preparation.h"

namespace engine {

// One line of a reading: its candidate records in work-image coordinates,
// ended by a record whose left is -1, and how well each record matched its
// class (ReadingQuality's match confidence: 0 an exact match, 255 a glyph
// that could not be recognised; a glyph of a line the module judged
// unreadable keeps its own).
struct LineRecords {
    std::vector<CharCandidate> records;
    std::vector<uint16_t> confidences;
    int32_t treeLine = -1;  // the line's place in its tree, all groups counted
};

struct RegionReading {
    std::vector<LineRecords> lines;
    ReadingQuality quality;
    int cut = 0;  // the cut it was read under (FirstReadingCut, OtherReadingCuts)
};

// A blurred or noisy line read doubled is cut at the mean grey of its ink,
// and no one cut suits every face and size: a cut that keeps the hairlines
// of one face whole joins the close letters of another. Such a region is also
// cut with thicker and with thinner ink (percent of the way from that mean
// toward the class boundary, or away from it) and read under every cut.
inline constexpr int kOtherCuts[] = {25, -25};

// Small sharp text is cut so too: at 11-16 pixels, hinted as screens draw
// it, a stroke is one pixel wide and the cut at the mean grey closes the eye
// of a serif "e" (read "c") or parts the arm of an "r" from its stem, where
// a thinner or thicker cut keeps them. Small: every line of the work image
// lower than this many picture pixels.
inline constexpr int kSmallCutLineHeight = 18;
// The smallest text (every line of the work image lower than this many
// picture pixels, about 12 px type) is also cut thinner by twice and by four
// times as much: a blur of one pixel, sharpened or not, still fills its eyes
// and the gaps between close letters at the thinner of kOtherCuts, and the
// grain of a noisy line, smoothed, or the soft edges of grey type bridge the
// gaps of its closest pairs ("rn", "cl", "ti") even at twice that. The
// readings of those cuts give words alone (IsWordSourceCut). Small type
// whose ink was smoothed for noise or sharpened for blur (every line lower
// than kSmallCutLineHeight, about 16 px type) takes these cuts too: the
// smoothed grain and the sharpened blur leave its strokes bold and its
// closest pairs joined ("ur" read "m", "li" read "h") at the thinner of
// kOtherCuts as well, where crisp ink of that size is open already.
inline constexpr int kSmallestCutLineHeight = 15;
inline constexpr int kSmallOtherCuts[] = {25, -25, -50, -100};
// The smallest type whose ink was smoothed or sharpened is cut thinner once
// more, by six times as much.
inline constexpr int kSmallestSoftOtherCuts[] = {25, -25, -50, -100, -150};

// Strong noise (a poor scan or photograph, smoothed hard before it is
// doubled) leaves every stroke edge a soft slope and the gaps between close
// letters half dark: at the mean grey of the ink the letters of 16-20 px
// type come out bold, "rd" and "rn" run together and bowls close. Such a
// region is read with its ink cut thinner, this percent of the way from that
// mean away from the class boundary, and its other readings are cut twice
// as far either side of that as kOtherCuts are: thicker, for faces whose
// hairlines break (an old-style serif's "a" in pieces), and thinner still,
// for letters that still touch.
inline constexpr int kStrongNoiseCut = -25;
inline constexpr int kStrongNoiseOtherCuts[] = {kStrongNoiseCut + 50, kStrongNoiseCut - 50};
// Small type under strong noise (every line of the work image lower than
// kSmallCutLineHeight picture pixels) is blurred the more by the smoothing:
// the eye of an "e" or the gap between two letters is open at one cut and
// closed at the next step. Its other readings step through thinner cuts by
// half that distance, five steps down; every word is chosen from all of
// them. No reading is cut thicker than the first: at 12 px the blur and the
// smoothing leave the first cut with a third more ink than the same line
// printed clean, read alone each thinner cut down to -100 reads such lines
// better than the one before it, and a reading at the mean grey of the ink,
// the boldest and the worst read alone, still matched its classes closely
// enough to be taken for words the thinner cuts read right. Larger type
// keeps kStrongNoiseOtherCuts: its hairlines break at the thinnest of these
// cuts, and a capital in pieces ("hf" for "M") may match its classes well
// enough to be taken.
inline constexpr int kSmallStrongNoiseOtherCuts[] = {kStrongNoiseCut - 25, kStrongNoiseCut - 50, kStrongNoiseCut - 75,
                                                     kStrongNoiseCut - 100, kStrongNoiseCut - 125};

// The cut a region's first reading takes (BinarizeWorkImage's `cutShift`):
// kStrongNoiseCut for a work image doubled from a grey or colour picture
// measured strongly noisy (`preparation`) in a language the English or West
// European modules read, else 0 (the mean grey of the ink).
int FirstReadingCut(const LinePreparation& preparation, bool doubled, int32_t bitCount, uint32_t modeMask);

// Whether a region is read under kOtherCuts too: its work image was doubled
// from a grey or colour picture, in a language the glyph distances of which
// are comparable (not CJK), and was measured blurred or noisy
// (`preparation`), or is small text (the lines of `tree`, found on the work
// image) in a language the English or West European modules read.
bool ReadsUnderOtherCuts(const LinePreparation& preparation, bool doubled, int32_t bitCount, uint32_t modeMask,
                         const LayoutTree* tree);

// Whether a region's ink is parted at its light valleys under every cut
// (BinarizeWorkImage's `openBlurredGaps`): its work image was doubled from
// a grey or colour picture measured blurred (`preparation`: sharpened) or
// strongly noisy (smoothed hard: the smoothing blurs as much), in a
// language the glyphs of which are not CJK, and every line of `tree` is
// lower than kSmallestCutLineHeight picture pixels. There a blur of about a
// pixel fills the one-pixel gaps between close letters as dark as their
// strokes ("rn", "ai", a word space); in larger type the gaps are wider, and
// the valleys left are those inside letters (the bowl of a Times "a" beside
// its stem), parted at them.
bool PartsBlurredInk(const LinePreparation& preparation, bool doubled, int32_t bitCount, uint32_t modeMask,
                     const LayoutTree* tree);

// Large type under strong noise is cut thicker. The cuts of a poor scan
// (kStrongNoiseCut and its others) keep the gaps between the close letters
// of small type open, where the smoothed blur fills them as dark as the
// strokes; in type whose lines are kLargeNoisyCutHeight picture pixels tall
// and more (24 px type and up) those gaps are several pixels wide and stay
// open at any cut, while the thin joins of a light face (the arch of an "n"
// or "m" leaving its stem, the hairlines of an old-style serif) are the
// lightest ink left after the smoothing and break at the mean grey of the
// ink ("in" read "ill", "The" read "Th"). Every cut of such a region moves
// toward the paper by this many percent (added to the cut), growing from 0
// at kLargeNoisyCutHeight to kLargeNoisyCutShift at kLargeNoisyCutFullHeight
// (32 px type).
inline constexpr int kLargeNoisyCutHeight = 24;
inline constexpr int kLargeNoisyCutFullHeight = 36;
inline constexpr int kLargeNoisyCutShift = 100;
// The shift of every cut of a region (added to FirstReadingCut and to the
// cuts of OtherReadingCuts) for its lines found on the work image, `tree`:
// for a region whose first cut is kStrongNoiseCut, by the height of its
// lowest line (in picture pixels, half the doubled height), else 0.
int LargeNoisyCutShift(int firstCut, const LayoutTree* tree);

// The work image of a region under one cut and its line tree, freed with it.
struct CutWork {
    BITMAPPTR image{};
    uint8_t* tree = nullptr;

    CutWork() = default;
    CutWork(const CutWork&) = delete;
    CutWork& operator=(const CutWork&) = delete;
    ~CutWork() {
        std::free(image.header);
        std::free(tree);
    }
};

// Makes the work image and line tree of the region under `cut`; false when
// the cut cannot be made (it is passed over).
using MakeCutFn = std::function<bool(int cut, CutWork* work)>;

// The cuts a region's doubtful lines are read under besides `firstCut`
// (FirstReadingCut): kOtherCuts, or for kStrongNoiseCut
// kStrongNoiseOtherCuts; kSmallStrongNoiseOtherCuts when every line of
// `tree` (a doubled work image) is small, kSmallOtherCuts when every line is
// of the smallest type or, for ink not measured crisp (`crispInk`
// false: smoothed or sharpened), small.
std::vector<int> OtherReadingCuts(int firstCut, const LayoutTree* tree, bool crispInk = true);

// Whether a line read under the present cut is worth reading under the
// other cuts: some of its words are not in the language's word list or hold
// a mark where none belongs, or its glyphs matched their classes poorly.
bool LineIsDoubtful(const LineRecords& line, int16_t language);

// Whether the choice among a region's readings mends letters read in pieces
// (ChooseWordsOfReadings' `mendPieces`). Not under strong noise, nor on the
// smallest text (every line of `tree` lower than kSmallestCutLineHeight)
// whose ink was smoothed or sharpened: there grain and a sharpened blur break
// letters into digits and marks everywhere, and pieces say nothing of which
// reading is right. Crisp small ink (`crispInk`, hinted screen text at 11-13
// px, clean 12 px print) breaks only where a one-pixel stroke or a grey
// junction falls on the wrong side of a cut ("p:1" for "pa", "81\"" for
// "gr"), and a listed word read whole by another cut mends it.
bool MendsPiecesOfReadings(int firstCut, const LayoutTree* tree, bool crispInk);

// Reads the region's lines in `tree` on `image` (the present cut); the lines
// of that reading that are doubtful (LineIsDoubtful) are read under each of
// OtherReadingCuts too (made by `makeCut` only when some line is) and chosen
// word by word (ChooseWordsOfReadings). A cut whose tree holds another number
// of lines is not read. `firstCut` is the cut `image` was made with
// (FirstReadingCut); `crispInk` whether the region's picture was measured so
// (CrispInk). The caller has opened the language resources; may throw
// std::bad_alloc.
RegionReading ReadUnderCuts(LayoutTree* tree, BITMAPPTR image, uint32_t modeMask, const MakeCutFn& makeCut,
                            int firstCut = 0, bool crispInk = false);

// A line's reader may reach past the line's end over the first glyph of the
// line after it on its row ("so,\" s" then "she said"). Glyphs at the end of
// a line that lie past the start of a later line on its rows (LinesPair),
// each read by a glyph of that line over more than half its columns, are
// dropped with the spaces before them; a line keeps one glyph at least.
void DropGlyphsReadByTheNextLine(RegionReading* reading);

// The marks a speck of a poor scan's grain reads as (two specks side by
// side read as a double quote mark).
inline constexpr uint16_t kSpeckMarks[] = {'.', ',', '`', '\'', 0x2018, 0x2019, '"', 0x201C, 0x201D};

// The grain of a strongly noisy region leaves specks beside the full stop
// that ends a line, read as a second stop, a comma, a hyphen or a quote
// mark matched poorly. Marks after a line's closing stop (".", "?" or "!"
// right after its last letter of `language` or digit) are dropped, with the
// spaces before them, when every one of them is no taller and no wider than
// half as much again as the stop and either matched its class at
// kDoubtfulGlyph or farther or is a full stop standing clear above the
// closing stop (a full stop sits on the baseline) or, when a space parts the
// marks from the stop and the glyphs up to the stop matched their classes
// better than kDoubtfulGlyph on the mean, is a full stop, comma or quote
// mark matched however well ("the day. ." or "the day. ,": no text sets
// one there).
void DropSpecksAfterClosingStop(RegionReading* reading, int16_t language);

// A speck of the grain before a line's first word reads as a mark standing
// alone (". Rain is expected", "` Store in"), where no text puts one. The
// first word of a line is dropped, with the spaces after it, when it is a
// single full stop, comma or quote mark (kSpeckMarks) at most half as tall
// and half as wide as the tallest glyph of the word after it, which holds a
// letter of `language` or a digit, and the glyphs of the rest of the line
// matched their classes better than kDoubtfulGlyph on the mean: where they
// did not, the letters are in pieces and the line's glyphs say nothing of
// what a speck is beside them. The mark's own confidence says nothing
// either: a round speck matches a full stop well. A comma so small at the
// head of the first word, before a letter, goes too, as no word starts with
// one; both go where a lone speck stands before such a comma (". ,See").
void DropSpeckBeforeFirstWord(RegionReading* reading, int16_t language);

// The same at a line's end: a speck after the last word, a space between
// them, reads as a mark standing alone ("Economy class `", "2021 \""). The
// last word of a line is dropped, with the spaces before it, when it is a
// single mark of kSpeckMarks at most half as tall and half as wide as the
// tallest glyph of the word before it, which holds a letter of `language`
// or a digit, and the glyphs of the rest of the line matched their classes
// better than kDoubtfulGlyph on the mean.
void DropSpeckAfterLastWord(RegionReading* reading, int16_t language);

// A speck of the grain inside a word, touching neither letter, reads as a
// mark between two letters ("w`ithin", "s'ome", "gr.ew"). A backquote,
// comma, double quote or opening quote mark standing between two letters of
// `language` is dropped, as no word holds one there (but a comma before a
// capital, which lost the space after it: "Springfield,FL"); an apostrophe or full
// stop so placed only where the word without it is in the language's word
// list and the word with it is not ("example.org" and "O'Neill" keep theirs,
// as do the stops of "p.m" and "e.g").
void DropSpecksInsideWords(RegionReading* reading, int16_t language);

// The four above, as ReadUnderCuts applies them to regions first cut at
// kStrongNoiseCut.
void DropSpecksOfAPoorScan(RegionReading* reading, int16_t language);

// Reads the lines of `tree` into `reading`, each with its place in the tree
// (a line that gives no reading is left out); with `wanted`, only the lines
// whose place it marks. The caller has opened the language resources; may
// throw std::bad_alloc.
void ReadRegionLines(LayoutTree* tree, uint32_t modeMask, BITMAPPTR image, RegionReading* reading,
                     const std::vector<bool>* wanted = nullptr);

// Writes the reading as phrase records (see phrase_records.h).
void WriteReadingRecords(const WorkImagePlacement& placement, const RegionReading& reading, uint16_t* output,
                         int32_t capacity);
// Writes the reading as a candidate list (see phrase_records.h): 0, or -4
// when no record was written.
int WriteReadingCandidates(const WorkImagePlacement& placement, const RegionReading& reading, CharCandidate* output,
                           int32_t capacity);

// The lines of `readings[0]`, each chosen word by word from the lines of the
// readings at the same place in the tree that pair with it (overlap it
// across the flow and hold no words of another line of `readings[0]`
// beside it, as a cut that parted the row elsewhere does): the line whose
// glyphs matched best is preferred (ties: the earlier reading), as broken
// strokes and fused letters both read as poor glyphs, and a word group of
// it is replaced by another line's where that line reads more like words
// of `language`: a larger share of its letters in words of the language's
// word list or, with the same share, fewer marks inside words where none
// belongs ("fu.st", "1%2"); among
// several such lines, the better matched glyphs. Where another line reads a
// group's words as much like words but with other letters, matched nearly
// as well, and more of the lines read those letters ("Sales" under two cuts
// against "Salts" under one: the word list knows both), that line's words
// are taken. A "5" at the head of a number that every cut reading "$"
// there, each thicker than every cut reading "5", shows with its stroke is
// a "$". Neither the preferred line nor a group's words come from a line
// that holds three glyphs fewer and a quarter fewer than `readings[0]`'s
// line or the preferred group, when those read as letters (all but one in
// ten of their glyphs): such a line fused or lost letters, and its few
// glyphs make a listed word too easily. May throw std::bad_alloc.
// A word of another reading that runs two words of the preferred line
// together, unless listed, is left out of the choice of both.
// Only the first `preferable` readings may be the preferred line; the others
// give words alone. A word's full stop that the thicker cuts read as a comma
// and the thinner ones as a stop is a comma whose tail the thinner cuts lost
// (the readings' `cut`). With `mendPieces`, a letter read in pieces ("1\"n"
// for "in", "``as" for "was") on a line whose glyphs matched well counts as
// a mark where none belongs, and listed words without such marks replace it
// from glyphs matched up to twice as far; ReadUnderCuts leaves it off for
// strong noise and the smallest text smoothed or sharpened, where digits and
// marks are as likely as letters (MendsPiecesOfReadings). With `crispInk`
// (a line neither smoothed nor sharpened, read first at the mean grey), a
// chosen "l" that a thicker cut reads "t", glyph for glyph, is a "t": the
// thicker cut keeps the bar the first one drops.
RegionReading ChooseWordsOfReadings(const std::vector<RegionReading>& readings, int16_t language,
                                    size_t preferable = SIZE_MAX, bool mendPieces = true, bool crispInk = false);

// Whether the reading of `cut`, after a first reading under `firstCut`,
// gives words alone (ChooseWordsOfReadings): the thinnest cuts of small text
// (kSmallOtherCuts beyond kOtherCuts), whose broken capitals and "$" signs
// match their small and digit forms well ("j." for "J.", "54" for "$4").
bool IsWordSourceCut(int firstCut, int cut);

}  // namespace engine
