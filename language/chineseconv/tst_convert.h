#pragma once

#include <cstdint>

// Simplified/Traditional conversion of zero-ended UTF-16 text over seven
// mapped data files: phrase and word tables, segmentation dictionaries and a
// bigram model. The tables are process-wide; callers must not run these
// functions concurrently.
//
// Direction 0 converts Simplified to Traditional, direction 1 Traditional to
// Simplified. Mode 0 looks words up in the phrase table and then the word
// table; any other mode uses the word table alone.

// Maps the seven files from `dataFolder`, stopping at the first that is
// missing or malformed (0; those mapped before stay mapped until
// TST_Release). 1 when all seven are mapped; a null folder gives 0.
int TST_Initial(const char* dataFolder);

// Converts `input` into `output`, which holds `outputCapacity` units
// including the terminating zero. Returns 1 after converting (an empty input
// gives an empty output), 0 when an argument is null, a file is not mapped,
// memory runs out or the result does not fit; then the output holds the
// text converted so far, zero-ended (nothing when a file is missing). With a
// nonzero mode the output has exactly the input's length; with mode 0 a
// phrase may become one of another length (2-7 units).
int TST_Big5_GB_SentenceConvert(const uint16_t* input, uint16_t* output, int32_t outputCapacity, int mode,
                                int direction);

// Unmaps every file (in any state).
void TST_Release();

// Converts one segment of 1-7 units with the loaded tables; the output needs
// segmentLength + 6 units. Returns the number of units written before the
// terminating zero, or -1 when the tables are not loaded or an argument is bad.
int TST_SegmentConvert(int segmentLength, const uint16_t* segment, uint16_t* output, int mode, int direction);

// Converts `count` units in place, character by character (stops at a zero
// unit). Returns 1, or 0 for a null string.
int TST_CharConvert(uint16_t* units, int count, int direction);

// Four times the segmentation-dictionary index of a first character, or -4
// for a character outside kana, CJK and Hangul.
int TST_PhraseIndex(uint16_t character);

// Lower-casing of one unit for the case-insensitive compares: 'A'-'Z' and
// U+00C0-U+00DE by +32, U+00B5 to U+03BC.
uint16_t TST_ToLower(uint16_t unit);
// Difference of the first pair of folded units that differ; 0 when equal.
int TST_StrICmp(const uint16_t* a, const uint16_t* b);
// The same over at most n units.
int TST_StrNICmp(const uint16_t* a, const uint16_t* b, int n);
