#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "modules/cjk/cjk_classifier.h"
#include "modules/cjk/cjk_phrase_context.h"
#include "modules/korean/korean_line_state.h"

// Recognition of one Korean segment hypothesis and the small code tools the
// Korean line stages share. Codes are engine codes (KS X 1001, lead byte in
// the low byte; single-byte codes below 256) unless a comment says the lead
// byte is high.
namespace engine::korean {

// Distances at and above this are unreliable.
constexpr int32_t kReliableDistance = 1850;
// The KS X 1001 curly single quotes (A1AE, A1AF).
constexpr uint16_t kOpenSingleQuote = 0xAEA1;
constexpr uint16_t kCloseSingleQuote = 0xAFA1;

// The classifier's shape word of a w x h crop under pitch p; with the
// merged flag the tall shape (512) becomes 0.
uint16_t SegmentShapeWord(int32_t width, int32_t height, int32_t pitch, bool merged);
// The score of a reading: the first distance plus the shape penalty of a
// narrow double-byte code, '+' +150, ':' -700; above 1850 doubled past
// 1850. A tall ''' or ',' (pitch < 2h) gets '1' placed first.
int32_t ScoreSegmentReading(CandidateList* list, int32_t width, int32_t height, int32_t pitch);

// Crops the hypothesis's box from the line image, reads it with the
// preceding code as context (0 none) and, when scored, gives it its score.
// A failed crop leaves the hypothesis as it was.
void RecognizeSegment(KoreanLineContext* ctx, int hypothesis, int32_t pitch, uint16_t precedingCode, bool scored,
                      bool merged);
// Reads the box of the crop into charImage (width, height, pixels; the
// other words are the caller's) and classifies it, with the phrase-context
// entry of precedingCode as preferred codes when precedingCode is not 0, the
// shape word is 0 and the entry exists. True when the classifier succeeded.
bool RecognizeWithContext(BoxRect box, int16_t value, CandidateList* candidatesOut, uint16_t precedingCode,
                          BITMAPPTR crop, cjk::CharImage* charImage);

// "bphrase1.ksc" keyed by the Korean class index (7,333 offsets), mapped on
// first use and checked (offsets non-decreasing, inside the file); null when
// missing or unsound (the next call tries again).
const cjk::PhraseContextFile* LoadPhraseFile();
void ReleasePhraseFile();
// The file's check on bytes in memory.
bool PhraseFileBytesAreSound(const uint8_t* base, uint32_t size);
// Copies the entry of class `index` into an 80-byte buffer: an even number
// of bytes ended by two zero bytes. The characters copied (0: none).
int CopyPhraseEntry(const cjk::PhraseContextFile& file, int32_t index, uint8_t* buffer);

// Puts code at `position`: a later copy swaps codes with the position, an
// earlier copy or one at the position leaves the list alone, a missing code
// is inserted there (the tail moves down, a full list drops the tenth).
void PlaceCandidateCode(CandidateList* list, uint16_t code, int position);

// Code kinds.
constexpr uint16_t kKindDoubleByte = 0x100;
constexpr uint16_t kKindLetter = 0x200;
constexpr uint16_t kKindDigit = 0x400;
constexpr uint16_t kKindMark = 0x800;
uint16_t CodeKind(uint16_t code);

// The syllable tables (lead byte high, ascending keys).
struct CodePair {
    uint16_t key;
    uint16_t value;
};
extern const uint16_t VerticalVowelSyllables[19];
extern const CodePair IToASyllablePairs[215];
extern const CodePair RightStrokePairsA[74];
extern const CodePair RightStrokePairsE[89];

// Binary search of the pairs' keys: the value, or 0.
uint16_t LookupCodePair(uint16_t code, const CodePair* pairs, int count);
uint16_t LookupConfusableSyllable(uint16_t code);
int IsVerticalVowelSyllable(uint16_t code);

}  // namespace engine::korean
