#pragma once

#include <cstdint>
#include <functional>

// The English affix rules as a walk over the stems they cut from a word, so
// that the plain look-up and the scored look-up of the word-lattice search
// share one rule chain.
namespace engine::english {

// Receives each stem with the word-class mask its rule looks it up with;
// `nounSuffix` marks the stems of -ness and -less. Returning true ends the
// walk.
using AffixStemVisitor = std::function<bool(const char* stem, uint16_t mask, bool nounSuffix)>;

// Visits the stems of `word` in rule order (suffixes, then the "un" prefix,
// then the possessive); true when the visitor ended the walk. Words shorter
// than 3 letters have no stems. Stems keep the word's letter case.
bool WalkAffixStems(const char* word, const AffixStemVisitor& visit);

}  // namespace engine::english
