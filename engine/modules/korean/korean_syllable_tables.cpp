/*
 * Defines constant tables of syllable codes and code pairs, with their lengths fixed here.
 */
#include "modules/korean/korean_recog.h"

namespace engine::korean {

const uint16_t VerticalVowelSyllables[19] = {};
const CodePair IToASyllablePairs[215] = {};
const CodePair RightStrokePairsA[74] = {};
const CodePair RightStrokePairsE[89] = {};

}  // namespace engine::korean
