#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_classifier.h"

// The Japanese module's character classifier ("jocr"), mapped on the first
// recognition and kept until FreeRecognizerData. Not reentrant; the engine
// serialises every call.
namespace engine::japanese {

class JapaneseModule {
public:
    // Reads one character (cjk::CjkRecognizer::RecognizeCharImage).
    static int RecognizeCharImage(const cjk::CharImage& image, CandidateList* out, const uint8_t* preferred);
    // Scores one character against the given codes only (the line
    // recogniser's re-scoring; cjk::CjkRecognizer::ScoreCharImageForCodes).
    static int ScoreCharImageForCodes(const cjk::CharImage& image, CandidateList* out, const uint16_t* codes);
    // Reads one character under a quarter turn of its features
    // (cjk::CjkRecognizer::ClassifyFeatureVariant).
    static int ClassifyFeatureVariant(const cjk::CharImage& image, cjk::FeatureVariantRecord* record, int index);
    // Releases the classifier's file, the phrase-context file of the line
    // recogniser's context step and the phrase step's dictionary.
    static void FreeRecognizerData();
    // Releases the line recogniser's phrase-context file ("bphrase1.jap",
    // mapped on its first context recognition).
    static void FreePhraseContextFiles();
    static cjk::CjkRecognizer& Recognizer();

    static int32_t CodeToClassIndex(uint16_t code);
    static uint16_t ClassIndexToCode(int32_t cls);

    // Finishes a recognised line (cjk::OutputLineResult): code type 3 (Shift-JIS), whole-line phrase step.
    // 1 done, 0 failed.
    static int OutputLineResult(const BITMAPPTR* image, LayoutTree* tree, LayoutNode* line, int32_t flow,
                                int32_t rotation);
    // Releases the phrase dictionary and code table of the line output.
    static void FreePhraseStep();
};

}  // namespace engine::japanese
