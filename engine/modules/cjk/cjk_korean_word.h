#pragma once

#include <cstdint>

#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/phrasepick/phrase_search.h"

// The Korean word check of the phrase step: a Hangul run without a good
// phrase reading may still be one word made of dictionary phrases and a
// grammar ending (ksc_grammar.dat) or a root word (ksc_rootword.dat). The
// combinations of each character's two best candidates are tried as whole
// words; an accepted one becomes a reading of the whole run that competes
// with the phrase readings by score.
namespace engine::cjk {

// Between ChoosePhrasePath and WriteBackPhrasePath of a Korean window (code
// type 4; anything else is left alone). Adds entries to the whole-run cell
// and readings to the window's reading list.
void CheckKoreanWord(PhraseSearch* search, const PhraseDictionary* dictionary);

// Words are `n` UTF-16 units (no terminator needed). 0 accepted, -1 not.
int CheckGrammarSplit(const PhraseDictionary* dictionary, int16_t codeType, const uint16_t* word, int n);
int CheckRootSplit(const PhraseDictionary* dictionary, int16_t codeType, const uint16_t* word, int n);
// 0 when the n units (n >= 2) are a phrase of `dictionary`; -1 for fewer
// than 2 units or a first character without a dictionary index; else
// 1 + the longest prefix a record of the right length matched.
int LookupPhraseWord(const PhraseDictionary* dictionary, const uint16_t* word, int n);

}  // namespace engine::cjk
