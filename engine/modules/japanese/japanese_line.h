#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_line_segment.h"
#include "modules/japanese/japanese_line_state.h"

// The Japanese text-line recogniser (Shift-JIS, language code 3): the line's
// character nodes are measured, grouped into characters by recognition with
// the preceding character as context, doubtful characters divided again,
// corrected by the line rules, touching characters cut apart at the line's
// pitch and the boundary between doubtful neighbours moved (between their
// boxes or inside one) where both then read better, corrected by the
// context rules, written back as the line's
// characters, their sound marks and kana script fixed, finished by the phrase
// step and given word spaces between Latin words. Everything runs in the
// caller's thread on the caller's tree and image; only the mapped recogniser
// and context files outlive a call.
namespace engine::japanese {

// Recognises one line (rotation 0-3 quarter turns; flow 1 vertical; variant
// the script-variant option, 0 or 1). 1 when the line was recognised, 0 when
// it has no boxes or 300 or more, or when the line's working memory cannot
// be had (the tree is then unchanged).
int RecognizeTextLine(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                      uint8_t variant, BITMAPPTR lineImage);
// The same with stand-ins for the module's classifier and its re-scoring
// against code lists (null: the module's own, with its context file).
int RecognizeTextLineWith(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                          uint8_t variant, BITMAPPTR lineImage, cjk::SegmentClassifier* classifier,
                          CodeListScorer* scorer);

// The context passes on kana, kanji and punctuation between the line rules
// and the write-back (japanese_context_rules.h): codes fixed by their
// neighbours, dots joined into an ellipsis, Latin case and dashes, sound
// marks the glyph does not show dropped, small kana by size.
void ApplyContextRules(JapaneseLineState* state);

}  // namespace engine::japanese
