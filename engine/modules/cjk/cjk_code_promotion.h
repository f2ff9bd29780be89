#pragma once

#include <cstdint>

#include "base/layout_tree.h"
#include "postproc/phrasepick/phrase_search.h"

// After the phrase step of a Chinese line: a common function word (和, 的,
// 是 ...) that stands alone between two phrases of the chosen reading, and on
// Big5 lines a measure word read alone right after a numeral, are moved to
// the front of their node when the classifier ranked them second to fourth.
namespace engine::cjk {

// Flags of PromoteCandidatesByCodeLists: the low 7 bits are the code type
// (1 Big5, 2 GB); kPromoteSortFirst orders the characters ascending first.
constexpr uint16_t kPromoteHorizontal = 0x1000;
constexpr uint16_t kPromoteSortFirst = 0x2000;

// The code lists in engine form (lead byte low).
constexpr int kFunctionWordCount = 9;
extern const uint16_t kBig5FunctionWords[kFunctionWordCount];
// The same words in GB2312 (還 is 还, 卻 is 却): the Big5 values are other
// characters on a GB line.
extern const uint16_t kGbFunctionWords[kFunctionWordCount];
extern const uint16_t kBig5Numerals[20];
extern const uint16_t kBig5MeasureWords[102];

// The promotion over the window's first reading (`search`, ranged from the
// line's first character). Always 1.
int PromoteCandidatesByCodeLists(const PhraseSearch* search, LayoutNode* line, uint16_t flags);

// Puts `code` at place `index`: swapped with the place holding it among the
// first `count` codes (distances too), or inserted there with the old
// distance of the place kept, the others moving back (a tenth falls off).
void PromoteCandidateCode(LayoutNode* node, uint16_t code, int index);
void SwapCandidates(LayoutNode* node, int i, int j);

}  // namespace engine::cjk
