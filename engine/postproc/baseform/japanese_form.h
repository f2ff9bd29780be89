#pragma once

#include <cstdint>

// The dictionary form of a short conjugated Japanese word (kanji followed by
// okurigana), by rewriting the okurigana over a fixed kana table.
namespace engine {

// 0: the dictionary form is in `out` (at least 9 units); -1: the code is not
// 3 or the word is not 2-8 units long; r >= 1: no form, r is the skip length
// (how many leading characters a caller may skip).
int16_t DeriveJapaneseDictionaryForm(int16_t code, const uint16_t* word, uint16_t* out);

}  // namespace engine
