#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/common/char_node_store.h"
#include "modules/common/line_recognition.h"

// Helpers of the West European context stages, which run once the glyphs
// hold Latin-1 codes.
namespace engine::westeuro {

// The most glyphs of one word that the context stages read.
constexpr size_t kMaxContextWord = 253;

// A letter of the Latin-1 codes, either case, accented or not.
inline bool IsLatin1Letter(uint16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

// A small letter of the Latin-1 codes ("ß" and the accented ones included).
inline bool IsSmallLatin1Letter(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7);
}

// The case the bare letter under an accented one is given in.
enum class BaseCase : uint8_t {
    kOwn,    // "\xC4" gives "A", "\xE4" gives "a"; "\xFF" has none
    kSmall,  // "\xC4" and "\xE4" both give "a"; "\xFF" gives "y"
};

// The bare letter under a Latin-1 letter with an accent ("\xF8" counts as an
// o with a stroke), 0 for any other code: the letters of their own (\xDF \xE6
// \xF0 \xFE and their capitals), the multiplication and division signs.
// "\xFF" has no capital among the Latin-1 codes, so the rules that pair a
// letter with its other case (`BaseCase::kOwn`) leave it out.
constexpr uint8_t BaseOfAccented(uint16_t code, BaseCase wanted) {
    constexpr char kBases[] = "aaaaaa_ceeeeiiii_nooooo_ouuuuy_y";
    if (code < 0xC0 || code > 0xFF || code == 0xD7 || code == 0xDF || code == 0xF7) return 0;
    if (code == 0xFF && wanted == BaseCase::kOwn) return 0;
    const char b = kBases[code & 0x1F];
    if (b == '_') return 0;
    return static_cast<uint8_t>(wanted == BaseCase::kOwn && code < 0xE0 ? b - 32 : b);
}

// A glyph's code; a space glyph, and a missing one, read as a space.
inline uint16_t CodeOfGlyph(const modules::CharNode* n) {
    return n == nullptr || n->space ? modules::kSpaceCode : n->classes[0];
}

inline void SetGlyphCode(modules::CharNode* n, uint16_t code) {
    n->classes[0] = code;
}

// A space glyph in front of `glyph`, from column `left` to the glyph's left
// edge - 1, at the glyph's rows; null when the node block is exhausted.
inline modules::CharNode* InsertSpaceBefore(modules::LayoutTree* tree, modules::CharNode* line,
                                            modules::CharNode* glyph, int left) {
    const BoxRect box{static_cast<int16_t>(left), glyph->top, static_cast<int16_t>(glyph->left - 1), glyph->bottom};
    modules::CharNode* space = modules::LayoutTree::InsertChar(tree, line, glyph->prev, glyph, box, glyph->value);
    if (space == nullptr) return nullptr;
    space->space = 1;
    space->candidateCount = 1;
    space->classes[0] = modules::kSpaceCode;
    space->distances[0] = 1;
    space->status = 1;
    return space;
}

// The mark over the glyph's body, apart from it, reads as the accent of the
// Latin-1 letter `code` (grave, acute, circumflex, tilde, diaeresis or
// ring; never the dot of i and j).
bool GlyphShowsAccentOf(const modules::CharNode* n, uint16_t code);

// A glyph read as a plain capital whose ink rises over `bodyTop`, the row
// the line's capitals end at: the place among its candidates of the capital
// of its letter with the accent those rows show once parted from the body
// (a mark drawn low enough to rest on the letter); kNoIndex (-1) when they
// show none or that capital is no candidate.
int AccentedCandidateUnderLowMark(const modules::CharNode* n, int bodyTop);

// The mark over the glyph's body, apart from it, reads clearly as another
// mark than the accent of the Latin-1 letter `code` (the dot of an i against
// a circumflex); false for a letter without an accent.
bool GlyphShowsOtherMarkThan(const modules::CharNode* n, uint16_t code);

// What the rows over a glyph's body show: no mark apart from the body (the
// ink is one piece), a mark of one piece apart from it, or anything else
// (two dots side by side, a mark taller than half the glyph, a glyph too
// small to read).
enum class GlyphMark : uint8_t { kNone, kOnePiece, kOther };
// For kOnePiece, `rows` and `columns` take the mark's size.
GlyphMark MarkOverBody(const modules::CharNode* n, int* rows, int* columns);

// On a line whose glyphs hold Latin-1 codes: a small "\xEC", "\xED" or
// "\xEE" is read "i" (the accent kept as its next candidate) when its mark
// is no larger, in rows and in columns, than the middle dot of the line's
// own plain "i" and "j", or when no mark stands apart from its stroke on a
// line whose plain "i" and "j" show none apart either. Blur, grain and a
// screen's few pixels make the dot of an i lean or flatten like an accent,
// or join it to the stroke; the word check puts an accent back where the
// word needs one.
void AccentedIAsTheLinesDot(modules::CharNode* line);

// On a Portuguese line (language index 8) whose glyphs hold Latin-1 codes:
// the nasal endings, whose tilde a blur or a screen's few pixels bend into
// an acute, a grave or a circumflex. An "a" with one of those accents before
// a word's last "o", "os", "e" or "es", or a circumflexed "a" before its last
// "s", is read "\xE3"; such an "o" before its last "e" or "es" is read
// "\xF5" (the case kept; the tilde form comes first among the candidates,
// at the glyph's distance). The language writes none of those endings with
// another accent ("\xE1o", "\xE2s", "\xF3es"), and "-\xE3o", "-\xE3s",
// "-\xF5es" end thousands of its words, many of them missing from any list.
void PortugueseTildeEndings(modules::CharNode* line, int16_t languageIndex);

// On a line whose glyphs hold Latin-1 codes: a glyph read "c" that is drawn
// as the line's own "e" is read "e" (modules::SameShapeAsTheLinesE), and
// with `doubtfulToo` so are the "c" of a word that the language's word check
// takes only with every one of them read "e", each drawn nearer the line's
// "e" than its confirmed "c" and with an "e" among its candidates
// (modules::DoubtfulCOfAPoorLineAsItsE). Before the word edits the line
// pipeline asks the latter of poor scans only; once the words are edited
// and parted, of every line: small hinted type keeps the one faint row of
// an "e"'s bar under one cut and drops it under the next, and a copy of the
// letter a row higher or a column over differs from the line's other "e" by
// a few pixels, so a word with two such "c" ("Rcdc" for "Rede", "dc" for
// "de") is listed with neither turned alone, and the line's "e" are often
// only those the word edits gave back. Then the letters a face draws alike
// (a and o, c and e, e and o, l and t or i) are read as the line's words settle
// their shapes (modules::ReadAsTheLinesOwnLetters).
void CReadAsTheLinesE(modules::CharNode* line, int16_t languageIndex, bool doubtfulToo);

// On a line whose glyphs hold Latin-1 codes: an "n", "r" or "v" touching
// the "i" after it reads as one glyph, "m", "n" or "w" (hinted small type
// joins the serifs at their feet), and the i's dot left over it reads as an
// apostrophe ("bem'ssimo", "w'sitato"). A glyph read "'" that is as wide as
// it is tall, within a column, and stands wholly over the right half of
// such a letter, its foot no farther above the letter than half the
// letter's height, is that dot: the letter is read as the one before the
// "i" and the dot as the "i". An apostrophe is taller than wide and stands
// after its letter, not over it.
void IDotOverTheLetterBefore(modules::CharNode* line);

// A glyph read "J" whose top stands no higher than the line's small letters
// (their middle top and an eighth of their height) and that hangs a quarter
// of their height below their feet is the stem of a small "j" whose dot was
// lost (one pixel at 11-13 px): no capital is as short as the small letters.
void StemOfJAsSmallJ(modules::CharNode* line);

}  // namespace engine::westeuro
