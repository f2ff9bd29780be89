#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/chinese/chinese_line_state.h"
#include "modules/cjk/cjk_line_segment.h"

// The Chinese text-line recogniser (Traditional, Big5, and Simplified, GB):
// the line's character nodes are measured, grouped into characters by
// recognition, corrected, written back as the line's characters, split where
// a node is several characters wide, finished by the phrase step and given
// word spaces between Latin words and numbers. Everything runs in the
// caller's thread on the caller's tree and image; only the mapped
// phrase-context files outlive a call.
namespace engine::chinese {

// Recognises one line (rotation 0-3 quarter turns; flow 1 vertical). 1 when
// the line was recognised, 0 when it has no boxes or 300 or more, or when
// the line's working memory cannot be had (the tree is then unchanged).
int RecognizeTextLine(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                      bool variantA, BITMAPPTR lineImage, bool variantB, bool simplified, bool optionC);
// The same with a stand-in classifier for every hypothesis (null: the
// module's own, with its phrase-context files).
int RecognizeTextLineWith(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                          bool variantA, BITMAPPTR lineImage, bool variantB, bool simplified, bool optionC,
                          cjk::SegmentClassifier* classifier);

// The stages after the segmentation, in the order the recogniser runs them.
// The fourteen line rules in order (chinese_line_rules.h), then the fixes of
// single characters by their neighbours (chinese_context_fixes.h).
void ApplyLineRules(ChineseLineState* state);
void FixCharactersByContext(ChineseLineState* state);
// The context check of a Big5 line (it works for both sets).
void CheckPhraseContext(ChineseLineState* state);
// The line's character nodes become the characters of charPath; nodes left
// over are released.
void WriteCharacterNodes(ChineseLineState* state);
using cjk::WriteHypothesisToNode;
// Splits over-wide character nodes at the character pitch (upright lines
// whose Chinese character size is known); each piece becomes a recognised
// character node.
void SplitWideCharacters(ChineseLineState* state);
// 1, or 0 when the node pool ran out or the line node is missing.
int InsertWordSpaces(ChineseLineState* state);

// 'A'-'Z' and 'a'-'z' (no stage calls it).
bool IsAsciiLetter(uint16_t code);

}  // namespace engine::chinese
