#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_classifier.h"
#include "modules/cjk/cjk_phrase_context.h"

// Context recognition of the Chinese line recogniser: a character is read
// with the characters that may follow its predecessor as preferred codes
// (backward files "bphrase1.big", "bphrase1.gbk"), and a finished line is
// checked pair by pair against the characters that may precede the next one
// (forward files "fphrase1.big", "fphrase1.gbk"). The four files are mapped
// on first use and stay mapped until FreePhraseContextFiles.
namespace engine::chinese {

constexpr int kContextSetBig5 = 1;
constexpr int kContextSetGb = 2;

// Buffers of the two readers: a recognition's preferred codes (at most 39
// characters, of which the classifier takes 36) and the lists the line check
// compares (36 characters).
constexpr int kContextRecognitionBuffer = 80;
constexpr int kContextCheckChars = 36;
constexpr int kContextCheckBuffer = 2 * kContextCheckChars + 2;

// The dense index of a character in the files of `set` (code word, lead byte
// low): GB B0A1-F7FE by rows of 94; Big5 A440-F9D5 without C67F-C93F, the
// second level shifted down by 408. -1 outside the set's range. Indexes
// above the set's limit (Big5 level 2) are returned; callers test the limit.
int16_t ContextCharIndex(uint16_t code, int set);
// The largest index the set's files hold.
int32_t ContextLimit(int set);

// The mapped file, or null when it cannot be mapped or is unsound (the next
// call tries again). `context` is not read.
const cjk::PhraseContextFile* LoadPhraseFile(const void* context, int forward, int set);
// Releases the four files.
void ReleasePhraseContextFiles();

// Reads the box of `cutImage` into charImage (width, height, pixels; the
// other words are the caller's) and classifies it, with the backward entry
// of contextCode as preferred codes when contextCode is not 0, the shape
// word has none of the bits 0x100-0x800, and the entry exists. True when the
// classifier reported success. `value` travels with the box and is not read.
bool RecognizeWithContext(BoxRect box, int16_t value, CandidateList* candidatesOut, uint16_t contextCode,
                          BITMAPPTR cutImage, cjk::CharImage* charImage);

// One character of a finished line for the context check.
struct ContextCheckItem {
    CandidateList* candidates;
    BoxRect box;
};
// The context check over a line's characters (every one but the last): a
// character that may not stand before its right neighbour gives way to a
// runner-up within 10/9 of its distance that may (moved to the front). 一 is
// passed over unless its box is flat (sideways: flow 0 with rotation 1 or 3).
void CheckPhraseContextItems(ContextCheckItem* items, int count, int set, bool sideways);

}  // namespace engine::chinese
