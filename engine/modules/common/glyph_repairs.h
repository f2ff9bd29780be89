#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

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
bool RecognizeTrial(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out,
                    int widthEstimate, int heightEstimate);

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
                    const uint8_t* bitmapB, const CharNode* prev, const CharNode* next, GlyphUnion* out);
// r takes the union and s (and t, when given) are released; r's joined flag
// becomes r's or s's when `keepJoined`, else 0.
void TakeUnion(LayoutTree* tree, CharNode* r, GlyphUnion&& u, bool keepJoined, CharNode* s, CharNode* t);

// The word the merge passes are in: its letters (at most 25 stored), their
// number, whether the word list knows it, and the node after its end.
struct MergeWord {
    char text[kMaxWordText + 1] = {};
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
// the next word. False when `visit` ended the walk.
bool WalkPairsInUnknownWords(LineContext& context,
                             const std::function<PairStep(CharNode* r, CharNode* s, const MergeWord& word)>& visit);
// True when the word with the pair's union read as the first class of
// `list` is known and the union is not merely one of its pieces read again
// (`sameRowGap`: the pair's ink gap in equal rows).
bool MergedWordTest(LineContext& context, const CharNode* r, const CharNode* s, int sameRowGap, int limit,
                    const CandidateList& list);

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
// Splits such an "m" at its ink valley, but only into an "r" and an "n"
// that read well; `score` is trusted no lower than 1900. True when split.
bool SplitWideM(LineContext& context, CharNode* node, int W, int H, int score);

// Splits a node at its cut columns or at an ink valley; false when the node
// stays whole.
bool SplitGlyphNode(LineContext& context, CharNode* node, int W, int H, bool wide);
// 0 no split, 1 a cut at cuts[0], 2 cuts at cuts[0] and cuts[1]. `worst`,
// when given, receives the highest score among the pieces of the split.
int TryCutColumns(LineContext& context, uint16_t* cuts, int count, CharNode* node, int W, int H, int* worst = nullptr);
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
// True when both nodes could be halves of a double quote.
bool IsQuotePair(const LangModule& module, const CharNode* r, const CharNode* s, int H);

}  // namespace engine::modules
