#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_classifier.h"

// The Chinese module's character classifier: Traditional Chinese (Big5
// codes, "cocr_trad") and Simplified Chinese (GB codes, "cocr_sim"). The
// files are mapped on the first recognition that needs them and stay mapped
// until FreeRecognizerData. Not reentrant; the engine serialises every call.
namespace engine::chinese {

class ChineseModule {
public:
    // Reads one character (cjk::CjkRecognizer::RecognizeCharImage). The
    // flag word's 0x10 or 0x20 hands the choice of file to the set word
    // (0x10 Traditional, else Simplified; both bits together likewise: no
    // combined tables exist). Without either bit the Traditional file is
    // used unless only the Simplified one is mapped.
    static int RecognizeCharImage(const cjk::CharImage& image, CandidateList* out, const uint8_t* preferred);
    // The context recogniser's entry: the same steps and results.
    static int RecognizeCharImageForContext(const cjk::CharImage& image, CandidateList* out, const uint8_t* preferred);
    // Scores one character against the given codes only, with the file the
    // image's flags and set word choose (cjk::CjkRecognizer::ScoreCharImageForCodes).
    static int ScoreCharImageForCodes(const cjk::CharImage& image, CandidateList* out, const uint16_t* codes);
    // Reads one character under a quarter turn of its features
    // (cjk::CjkRecognizer::ClassifyFeatureVariant).
    static int ClassifyFeatureVariant(const cjk::CharImage& image, cjk::FeatureVariantRecord* record, int index);
    // Releases both classifier files, the phrase-context files of the
    // context recogniser and the phrase step's dictionary.
    static void FreeRecognizerData();
    // The context recogniser's mapped phrase-context files; none is mapped
    // until the line recogniser reads them.
    static void FreePhraseContextFiles();

    // The recogniser a recognition of `image` uses.
    static cjk::CjkRecognizer& RecognizerFor(const cjk::CharImage& image);

    // Ideograph code <-> class of the set the set word names.
    static int32_t CodeToClassIndex(uint16_t code, uint16_t setWord);
    static uint16_t ClassIndexToCode(int32_t cls, uint16_t setWord);

    // Finishes a recognised line (cjk::OutputLineResult): code type 1 Big5,
    // or 2 GB when `simplified` is 1; whole-line phrase step, then the
    // function-word and measure-word promotion. 1 done, 0 failed.
    static int OutputLineResult(const BITMAPPTR* image, LayoutTree* tree, LayoutNode* line, uint8_t simplified,
                                int32_t flow, int32_t rotation);
    // Releases the phrase dictionary and code table of the line output.
    static void FreePhraseStep();
};

}  // namespace engine::chinese
