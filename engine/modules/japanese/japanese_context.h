#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_classifier.h"
#include "modules/cjk/cjk_phrase_context.h"

// Context recognition of the Japanese line recogniser: a character is read
// with the characters that may follow its predecessor as preferred codes
// (the backward file "bphrase1.jap"). The file is mapped on first use and
// stays mapped until ReleasePhraseContextFile.
namespace engine::japanese {

// The buffer of a recognition's preferred codes (at most 39 characters, of
// which the classifier takes 36).
constexpr int kContextRecognitionBuffer = 80;

// The context index of a Shift-JIS code word (lead byte low): lead 0x81-0x98
// and trail 0x40-0xFC give lead * 189 + trail - 24445; 0xFFFF outside those
// ranges. Indexes above cjk::kContextLimitJapanese are returned; readers
// test the limit.
uint16_t ContextIndex(uint16_t code);
// True when contextCode may select a context entry: inside the lead and
// trail ranges and at an index up to the file's limit.
bool IsUsableContextCode(uint16_t code);

// Copies the entry of `code` from the file into buffer (a zero-ended list of
// two-byte codes, cjk::CopyPhraseContextEntry); 0 characters (an empty list)
// when the code gives no context or the file is null.
int CopyContextEntry(const cjk::PhraseContextFile* file, uint16_t code, uint8_t* buffer, int capacity);

// The mapped "bphrase1.jap", or null when it cannot be mapped or is unsound
// (the next call tries again).
const cjk::PhraseContextFile* LoadPhraseFile();
// Releases the file.
void ReleasePhraseContextFile();

// Reads the box of `cutImage` into charImage (width, height, pixels; the
// other words are the caller's) and classifies it, with the context entry of
// contextCode as preferred codes when contextCode is usable, the shape word
// has none of the bits 0x0F00 and the entry is not empty. True when the
// classifier reported success. `value` travels with the box and is not read.
bool RecognizeWithContext(BoxRect cutBox, int16_t value, CandidateList* candidates, uint16_t contextCode,
                          BITMAPPTR cutImage, cjk::CharImage* charImage);

}  // namespace engine::japanese
