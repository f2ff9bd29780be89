/*
 * Routes each Chinese recognition call to one of two process-wide recognisers, Traditional or
 * Simplified, and passes finished lines to the shared output step. Reading, scoring and variant
 * calls take their recogniser from the same selection function, so they agree as long as the
 * image's flags, its set word and the mapped files stay the same. The recognisers and the phrase
 * step are static objects built on first use, and their data lasts until the release functions
 * run.
 */
#include "modules/chinese/chinese_module.h"

#include "base/code_table.h"
#include "modules/chinese/chinese_context.h"
#include "modules/cjk/cjk_phrase_step.h"

namespace engine::chinese {
namespace {

cjk::CjkRecognizer& Traditional() {
    static cjk::CjkRecognizer recognizer(cjk::kTraditionalConfig);
    return recognizer;
}

cjk::CjkRecognizer& Simplified() {
    static cjk::CjkRecognizer recognizer(cjk::kSimplifiedConfig);
    return recognizer;
}

cjk::PhraseStepModule& PhraseStep() {
    static cjk::PhraseStepModule module;
    return module;
}

}  // namespace

int ChineseModule::OutputLineResult(const BITMAPPTR* image, LayoutTree* tree, LayoutNode* line, uint8_t simplified,
                                    int32_t flow, int32_t rotation) {
    (void)tree;
    // Any nonzero `simplified` counts as GB here. Code type and output set are derived from the
    // same flag and must agree: 2 goes with GB, 1 with Big5.
    const auto codeType = static_cast<int16_t>(simplified != 0 ? 2 : 1);
    const int16_t form = simplified != 0 ? kOutputSetGb : kOutputSetBig5;
    return cjk::OutputLineResult(&PhraseStep(), cjk::kChinesePolicy, image, line, codeType, form, flow, rotation);
}

void ChineseModule::FreePhraseStep() {
    cjk::FreeStepDictionary(&PhraseStep());
}

cjk::CjkRecognizer& ChineseModule::RecognizerFor(const cjk::CharImage& image) {
    uint16_t set;
    if (image.flags & cjk::kFlagOwnScript) {
        set = image.setWord;
    } else {
        // This choice depends on earlier calls: an image read with the Simplified file while only
        // that one is mapped goes to Traditional once both are.
        set = Traditional().IsMapped() || !Simplified().IsMapped() ? cjk::kSetTraditional : cjk::kSetSimplified;
    }
    return (set & cjk::kSetTraditional) ? Traditional() : Simplified();
}

int ChineseModule::RecognizeCharImage(const cjk::CharImage& image, CandidateList* out, const uint8_t* preferred) {
    return RecognizerFor(image).RecognizeCharImage(image, out, preferred);
}

int ChineseModule::RecognizeCharImageForContext(const cjk::CharImage& image, CandidateList* out,
                                                const uint8_t* preferred) {
    return RecognizeCharImage(image, out, preferred);
}

int ChineseModule::ScoreCharImageForCodes(const cjk::CharImage& image, CandidateList* out, const uint16_t* codes) {
    return RecognizerFor(image).ScoreCharImageForCodes(image, out, codes);
}

int ChineseModule::ClassifyFeatureVariant(const cjk::CharImage& image, cjk::FeatureVariantRecord* record, int index) {
    return RecognizerFor(image).ClassifyFeatureVariant(image, record, index);
}

void ChineseModule::FreeRecognizerData() {
    Traditional().FreeRecognizerData();
    Simplified().FreeRecognizerData();
    FreePhraseContextFiles();
    FreePhraseStep();
}

void ChineseModule::FreePhraseContextFiles() {
    ReleasePhraseContextFiles();
}

// Class numbers belong to one set's table, so ClassIndexToCode needs the same Traditional bit in
// `setWord` to turn a class back into its code.
int32_t ChineseModule::CodeToClassIndex(uint16_t code, uint16_t setWord) {
    return (setWord & cjk::kSetTraditional) ? cjk::TraditionalCodeToClass(code) : cjk::SimplifiedCodeToClass(code);
}

uint16_t ChineseModule::ClassIndexToCode(int32_t cls, uint16_t setWord) {
    return (setWord & cjk::kSetTraditional) ? cjk::TraditionalClassToCode(cls) : cjk::SimplifiedClassToCode(cls);
}

}  // namespace engine::chinese
