#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "modules/common/char_node_store.h"
#include "modules/common/lang_module.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"

// The steps of the passes that cut touching glyphs apart and unite broken
// ones, open to the module tests.
namespace engine::modules {

// The score of a node that has none: worse than any distance.
constexpr uint16_t kNoScore = 65535;

// The distance of a node's first candidate that fits its position.
inline uint16_t NodeScore(const LangModule& module, const CharNode* n) {
    return FittingCandidateDistance(module, n->classes, n->distances, std::min<int>(n->candidateCount, kCandidateSlots),
                                    n->positionFlags);
}

inline BoxRect BoxOf(const CharNode* n) {
    return BoxRect{n->left, n->top, n->right, n->bottom};
}

// Recognises a trial glyph (a union of neighbours or a piece of a node) into
// a candidate list; false when it cannot be classified. The engine's
// recogniser unless a test installs another.
using TrialRecognizer = bool (*)(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out,
                                 int widthEstimate, int heightEstimate);
// Returns the recogniser it replaces; null restores the engine's.
TrialRecognizer SetTrialRecognizer(TrialRecognizer recognizer);
// True while a test recogniser is installed.
bool TrialRecognizerInstalled();
bool RecognizeTrial(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out,
                    int widthEstimate, int heightEstimate);

// The measures of a pair of neighbours r, s under a merge trial, handed to
// a module's merge rules.
struct MergeTrial {
    const CharNode* r = nullptr;
    const CharNode* s = nullptr;
    const CharNode* t = nullptr;  // s's next glyph when the three-glyph trial ran
    uint16_t a = 0, b = 0;        // codes of r's and s's first classes
    uint16_t c = 0;               // code of the union's first class (0 before it is read)
    int m = 0;                    // columns between the boxes (negative when they share some)
    int gap = 0;                  // ink gap
    int sameRowGap = 0;           // ink gap in equal rows
    int overlap = 0;              // > 0 when the boxes do not overlap vertically
    int J = 0, K = 0;             // fitted distances of r and s
    int p = 0;                    // the union's score
    int H = 0;
};

// What a module changes in the merge passes: its class sets, its word
// limits, word check and recogniser, and its own rules. The defaults are
// the template's.
struct MergeRules {
    const GlyphRepairClasses* classes = nullptr;
    int maxWordLength = 24;            // longest word checked and tried
    int storedLetters = kMaxWordText;  // letters of a word kept for the check (at most 31)
    // 1 when the word is known; null: the module's CheckWord.
    int (*checkWord)(LineContext& context, const char* text) = nullptr;
    // Reads a trial union; null: RecognizeTrial. An injected test
    // recogniser is asked first.
    std::function<bool(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out)> recognize;
    // Unions read "m" clearly wider than the line's other "m" stay apart
    // (or are split again into "r" and "n").
    bool wideMGuard = true;
    // The template's extra trials: a stroke before a low dot, a raised dot
    // over a stroke, an "h" with a mark, "T" before "M", "O" from "(" and ")".
    bool extendedTrials = true;
    // The word-decided union must fit where it sits on the line.
    bool wordMergeNeedsFit = true;
    // Highest union score at which touching "r" "n" merge into "m" (and "v"
    // "v" into "w") when the scores alone do not allow it.
    int touchingLetterCeiling = 2099;
    // "r" + "n" read as "m" over three glyphs passes the refusal only when it
    // also reads better than "r" plus the "n" union.
    bool tripleRnNeedsScore = true;
    // An "r" and a "t" with an ink gap between them whose union reads "n"
    // no better than the two do stay apart (as "r" and "n" read as "m" do).
    bool refuseRtAsN = true;
    // Highest three-glyph score accepted for "@".
    int atSignTripleLimit = 3299;
    // The module's own rules (null: none): a pair the geometry does not
    // offer; a merge the letters decide when the scores do not; a merge the
    // scores allow but the letters refuse; a pair that only the letter rules
    // may merge.
    bool (*vetoGeometric)(const LangModule& module, const MergeTrial& trial) = nullptr;
    // A pair the module's own geometry offers for a full trial when the
    // template's does not (null: none).
    bool (*offerGeometric)(const LangModule& module, const MergeTrial& trial) = nullptr;
    bool (*letterRule)(const LangModule& module, const MergeTrial& trial) = nullptr;
    bool (*refuseMerge)(const LangModule& module, const MergeTrial& trial) = nullptr;
    bool (*lettersOnly)(const LineContext& context, const MergeTrial& trial) = nullptr;
};

// The longest word text the merge passes keep.
constexpr int kMaxMergeWordText = 31;

// Two (or three) neighbours united and recognised as one glyph.
struct GlyphUnion {
    line_support::NodeBitmap bits;
    BoxRect box{};
    CandidateList list;
    uint16_t flags = 0;  // position flags of the union's box
};
// Unites boxes a and b with their bitmaps and recognises the union; its
// position is judged between `prev` and `next`. False when the union cannot
// be made or recognised: the merge pass ends.
bool RecogniseUnion(LineContext& context, const BoxRect& a, const BoxRect& b, const uint8_t* bitmapA,
                    const uint8_t* bitmapB, const CharNode* prev, const CharNode* next, GlyphUnion* out,
                    const MergeRules* rules = nullptr);
// r takes the union and s (and t, when given) are released; r's joined flag
// becomes r's or s's when `keepJoined`, else 0.
void TakeUnion(LayoutTree* tree, CharNode* r, GlyphUnion&& u, bool keepJoined, CharNode* s, CharNode* t);

// The word the merge passes are in: its letters (at most the rules'
// storedLetters), their number, whether the word list knows it, and the
// node after its end.
struct MergeWord {
    char text[kMaxMergeWordText + 1] = {};
    int length = 0;
    bool known = false;
    CharNode* after = nullptr;
};
enum class PairStep {
    kStay,     // r stays: it meets its (new) right neighbour next
    kAdvance,  // r moves to its next node
    kFail,     // the pass ends with false
};
// The merge passes' walk: calls `visit` for every pair of neighbours (r, s)
// inside a word the word list does not know, never across a space or into
// the next word. The letters of a cut ligature are skipped; with
// `ligatureEnds` the last of them is offered with the letter after it.
// False when `visit` ended the walk.
bool WalkPairsInUnknownWords(LineContext& context,
                             const std::function<PairStep(CharNode* r, CharNode* s, const MergeWord& word)>& visit);
bool WalkPairsInUnknownWords(LineContext& context, const MergeRules& rules,
                             const std::function<PairStep(CharNode* r, CharNode* s, const MergeWord& word)>& visit,
                             bool ligatureEnds = false);
// The word from `start` on (leading separators and spaces skipped) and the
// node after the separator that ends it; the number of its letters, of
// which the first `stored` are written lower-cased and zero-ended.
int MergeWordFromNode(const LangModule& module, const MergeRules& rules, CharNode* start, CharNode** first,
                      CharNode** after, char* text);
// r's word (bounded as above) without r's letter; the letter of a union of r
// and s goes in at *position. The number of letters written.
int WordWithMergedPair(const LangModule& module, const MergeRules& rules, const CharNode* r, char* text, int* position);
// True when the word with the pair's union read as the first class of
// `list` is known and the union is not merely one of its pieces read again
// (`sameRowGap`: the pair's ink gap in equal rows).
bool MergedWordTest(LineContext& context, const CharNode* r, const CharNode* s, int sameRowGap, int limit,
                    const CandidateList& list);
// Two glyphs that each read clearly as letters or strokes stay apart when
// only the word list would unite them into a glyph reading far worse: a "c"
// and an "l" are no "d" because "dosed" is a word, nor two "l" an "n"
// because "pihana" is. The word decides between readings of like quality,
// not against two clear glyphs. A module's keepsApartForWord hook.
bool ClearPiecesOutweighWord(const LangModule& module, const CharNode* r, const CharNode* s, int unionDistance);
bool MergedWordTest(LineContext& context, const MergeRules& rules, const CharNode* r, const CharNode* s, int sameRowGap,
                    int limit, const CandidateList& list);
// The two merge passes run with a module's rules: the broken-glyph pass
// (geometry, scores and letter pairs, a word bonus and a three-glyph trial)
// and the pass that the word list alone decides. False when a trial union
// could not be recognised (the pass stops there).
bool MergeBrokenGlyphs(LineContext& context, const MergeRules& rules);
bool MergeByWordCheck(LineContext& context, const MergeRules& rules);

// How broad an "m" is: its box width and its stem pitch (the distance
// between its outer stems, 0 when they cannot be told). The pitch leaves out
// the serifs and side bearings, the same in an "m" and a touching "r" and
// "n", which would otherwise hide part of the difference.
struct MBreadth {
    int width = 0;
    int pitch = 0;
};
MBreadth BreadthOfM(const uint8_t* bitmap, const BoxRect& box);
// The breadth of the line's narrowest "m", leaving out `skip1` and `skip2`;
// width 0 without one. Its pitch is the pitch of the narrowest: glyphs run
// together and read as a poor "m" are wider, but may have any pitch.
// An "m" united from pieces counts too: a true "m" broken at its arches and
// united again is as narrow as any, a touching "r" and "n" united is wider.
MBreadth NarrowestLineM(const LangModule& module, const CharNode* line, const CharNode* skip1 = nullptr,
                        const CharNode* skip2 = nullptr);
// Whether an "m" of `width` is clearly wider than the line's narrowest "m"
// (`narrowest`, 0 for none): rather a touching "r" and "n" then.
bool WiderThanLineM(int width, int narrowest);
// The same by width or, when both have one, by stem pitch: two columns and
// a twentieth more. The pitch tells a touching "r" and "n" whose serifs
// make them hardly wider than an "m".
bool WiderThanLineM(const MBreadth& m, const MBreadth& narrowest);
// Whether a glyph at least three quarters as wide as tall stands on a flat
// base running from its left edge across three quarters of its width, its
// one stroke slanting down to the base left of the middle (the foot and
// diagonal of a "2" or "z"): no arch and leg of an "n" or "m", whose foot
// is a serif under an upright leg with nothing under the arch.
bool StandsOnBaseBar(const CharNode* node);
// Whether a union read as `unionCode` of a stroke and the glyph `s` is a
// stroke beside a glyph on a base bar (an old-style "1" set close to a
// "2") rather than an "n", "m" or "h" broken at its arch.
bool ArchOverBaseBar(uint16_t unionCode, const CharNode* s);
// Whether the union of r to `last`, at least half as wide as tall, is much
// wider than the line's other glyphs of its reading (the module's
// `widerThanItsReading` hook): no letter made whole.
bool UnionWiderThanItsReading(const LineContext& context, const CharNode* r, const CharNode* last, const GlyphUnion& u);
// The area of the largest stretch of paper a glyph bitmap (0 ink) closes
// in, four-connected and out of reach of its border; 0 when none.
int LargestCounter(const uint8_t* bits, int w, int h);
// Whether a union reads as a letter no face draws with a closed counter
// ("m", "n", "u", "h") while one of its `pieces` (null ones skipped) reads as
// a round glyph ("0", "o", "a", "O") and closes in paper of at least
// (H / 8)^2 pixels (six at least, H the line's glyph height): an old-style
// "2" and "0", which together read "m", are no pieces of a broken letter.
// Pieces read otherwise are not asked: the foot serifs of small type may
// close the arches of an "n" or "m" into counters.
bool UnionHoldsACounterItsReadingLacks(const LangModule& module, const GlyphUnion& u, int H,
                                       std::initializer_list<const CharNode*> pieces);
// Whether a glyph read as "m" (its bitmap, 0 ink, rows from the bottom) is
// open at its top between its stems: a "u" and an "r", no arches.
bool MOpenAtTop(const uint8_t* bits, int w, int h);
// Splits such an "m" at its ink valley, but only into an "r" and an "n"
// that read well; `score` is trusted no lower than 1900. True when split.
bool SplitWideM(LineContext& context, CharNode* node, int W, int H, int score);

// Columns of a node cut out, recognised and positioned: a trial piece of a
// split.
struct CutPiece {
    line_support::NodeBitmap bits;
    BoxRect box{};
    CandidateList list;
    uint16_t flags = 0;         // position flags
    uint16_t score = kNoScore;  // distance of the first candidate fitting them
};
// Columns a..b of the node as a recognised piece, positioned between `prev`
// and `next`; false when the piece cannot be made (no ink, no memory) or
// recognised: a failed trial.
bool MakePiece(LineContext& context, const CharNode* node, int a, int b, const CharNode* prev, const CharNode* next,
               int W, int H, CutPiece* out);
// The node takes a piece: bitmap, box, candidates, position, ink count.
void TakePiece(CharNode* node, CutPiece&& piece);
// A new node before `node` holding the piece; null when the store is full.
CharNode* InsertSplitPiece(LayoutTree* tree, CharNode* node, CutPiece&& piece);

// Splits a node at its cut columns or at an ink valley; false when the node
// stays whole.
bool SplitGlyphNode(LineContext& context, CharNode* node, int W, int H, bool wide);
// 0 no split, 1 a cut at cuts[0], 2 cuts at cuts[0] and cuts[1]. `worst`,
// when given, receives the highest score among the pieces of the split. A
// node wider than twice `wideWidth` (H when 0) is judged as a wide one.
int TryCutColumns(LineContext& context, uint16_t* cuts, int count, CharNode* node, int W, int H, int* worst = nullptr,
                  int wideWidth = 0);
// Moves the cut between touching neighbours of unknown words where one reads
// poorly and two fair pieces make the word known.
void MoveCutsForWords(LineContext& context);
// Splits a node in two at its best ink valley; `kind` 0 for the touching
// pass, 1-3 for unsure glyphs. True when the node was split. An "m" is
// never split into "r" and "n" unless `wideM` says it is clearly wider than
// the line's other "m"; then it is split only into those. No piece of the
// split may score `ceiling` or more.
bool SplitAtInkValley(LineContext& context, CharNode* node, int W, int H, const uint16_t* inkCounts, uint16_t score,
                      int kind, bool wideM = false, int ceiling = kNoScore);
// The node's word with `slots` copies of its letter at its place.
void WordTemplateForSplit(const LangModule& module, const CharNode* node, char* text, int* position, int* length,
                          int slots);
int CountDigitsOutside(const char* text, int position, int slots);

// Horizontal distance between the ink of two neighbours compared within a
// few rows of each other, and the same in equal rows only (`sameRow`); 2T
// (T the line's top row) when nothing could be compared.
int16_t InkGapBetween(const CharNode* r, const CharNode* s, int lineTop, int16_t* sameRow);
// True when both nodes could be halves of a double quote (never in a module
// without one).
bool IsQuotePair(const LangModule& module, const CharNode* r, const CharNode* s, int H);

}  // namespace engine::modules
