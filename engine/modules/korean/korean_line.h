#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_line_segment.h"
#include "modules/korean/korean_line_state.h"

// The Korean text-line recogniser (engine code 4, with or without Hanja):
// the layout's character boxes are prepared (tall boxes cut to their text
// band, specks under the baseline dropped), grouped into syllables by
// recognition, re-segmented where doubtful, written back as the line's
// characters and finished by the phrase step. Everything runs in the
// caller's thread on the caller's tree and image; only the module's mapped
// files outlive a call.
namespace engine::korean {

// Recognises one line (rotation 0-3 quarter turns; flow 1 vertical;
// hanjaVariant 1 for Korean with Hanja). 1 when the line was recognised; 0
// when it has no boxes or 300 or more (no stage runs), when its hypothesis
// arrays cannot be had or the segmentation search runs out of memory (the
// character nodes are then the layout's, changed only by the pre-pass).
int RecognizeTextLine(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                      uint8_t hanjaVariant, BITMAPPTR lineImage);

// The stages the recogniser runs, in their order. Tests replace some of them
// to watch the order or to make a step fail.
struct KoreanLineStages {
    void (*prepareLineBoxes)(const BITMAPPTR* lineImage, LayoutTree* tree, LayoutNode* lineNode);
    // The four hypothesis arrays; kStatusOk or a failure status (nothing then
    // held).
    int (*prepareHypotheses)(KoreanLineContext* ctx);
    // 1, or 0 when its working memory cannot be had.
    int (*chooseSegmentationPath)(KoreanLineContext* ctx);
    void (*commitSegmentationPath)(KoreanLineContext* ctx);
    void (*refineSegmentationPath)(KoreanLineContext* ctx);
    void (*applyLineRules)(KoreanLineContext* ctx);
    void (*writeSegmentNodes)(KoreanLineContext* ctx);
    void (*applyHangulCharRules)(KoreanLineContext* ctx);
    void (*fixPunctuationMarks)(KoreanLineContext* ctx);
    void (*insertWordSpaces)(KoreanLineContext* ctx);
    void (*verifyHangulSyllables)(KoreanLineContext* ctx);
    int (*outputLineResult)(const BITMAPPTR* lineImage, LayoutTree* tree, LayoutNode* lineNode, int32_t flow,
                            int32_t rotation);
    // Gives back the four hypothesis arrays; runs once for every line whose
    // arrays were asked for.
    void (*releaseHypotheses)(KoreanLineContext* ctx);
};
// The recogniser's own stages.
const KoreanLineStages& DefaultKoreanLineStages();

// RecognizeTextLine with a stand-in classifier for every hypothesis (null:
// the module's own, with its phrase-context file) and the given stages
// (null: the recogniser's own).
int RecognizeTextLineWith(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                          uint8_t hanjaVariant, BITMAPPTR lineImage, cjk::SegmentClassifier* classifier,
                          const KoreanLineStages* stages);

// The committed segments become the line's character nodes: existing nodes
// are reused in order, new ones inserted after the last written one (the
// stage ends when the pool runs out), surplus ones released.
void WriteSegmentNodes(KoreanLineContext* ctx);
// The node takes the hypothesis's box, candidates and reject word; a
// hypothesis without candidates first gets '?' at distance 5000.
void CopySegmentToNode(cjk::SegmentHypothesis* hypothesis, LayoutNode* node);

// The line rules (korean_line_rules.h) and the per-character rules
// (korean_char_rules.h).
void ApplyLineRules(KoreanLineContext* ctx);
void ApplyHangulCharRules(KoreanLineContext* ctx);
// Punctuation by position and word spaces (korean_final_passes.h), the
// syllable check (korean_syllable_check.h).
void FixPunctuationMarks(KoreanLineContext* ctx);
void InsertWordSpaces(KoreanLineContext* ctx);
void VerifyHangulSyllables(KoreanLineContext* ctx);

}  // namespace engine::korean
