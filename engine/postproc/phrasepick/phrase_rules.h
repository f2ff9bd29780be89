#pragma once

#include <cstdint>

#include "postproc/phrasepick/phrase_search.h"

// Rules that adjust the path list of a phrase pick after the path search:
// Korean whole-word readings, the collapse of every path into one reading of
// a selected range, Chinese personal names, and the word at the point joined
// with the word after it. Each adds a reading to a multi-character cell of
// the lattice and a path of that single span.
namespace engine {

void AddKoreanWordPaths(PhraseSearch* search);
void CollapsePathsToRange(PhraseSearch* search);
// 1 when the engine code (lead byte in the low byte) is a common one-character
// Chinese surname: the GB list when `gb`, else the Big5 list.
int IsCommonSurname(uint16_t code, int gb);
// 1 when a name reading replaced the head of the path list.
int ApplySurnameRule(PhraseSearch* search);
void AddNextWordPath(PhraseSearch* search);

}  // namespace engine
