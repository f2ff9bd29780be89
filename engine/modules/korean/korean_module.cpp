/*
 * Binds the shared CJK recogniser and line output to Korean by supplying the Korean configuration
 * and policy. Two function-local statics, the recogniser and the phrase step, carry state between
 * calls and are built on first use. FreeRecognizerData releases their data, but the objects
 * themselves live until the program ends.
 */
#include "modules/korean/korean_module.h"

#include "modules/cjk/cjk_phrase_step.h"
#include "modules/korean/korean_recog.h"

namespace engine::korean {
namespace {

// Line output and FreePhraseStep must reach the same instance, or the free would miss the
// dictionary in use.
cjk::PhraseStepModule& PhraseStep() {
    static cjk::PhraseStepModule module;
    return module;
}

}  // namespace

int KoreanModule::OutputLineResult(const BITMAPPTR* image, LayoutTree* tree, LayoutNode* line, int32_t flow,
                                   int32_t rotation) {
    (void)tree;
    return cjk::OutputLineResult(&PhraseStep(), cjk::kKoreanPolicy, image, line, 4, 0, flow, rotation);
}

void KoreanModule::FreePhraseStep() {
    cjk::FreeStepDictionary(&PhraseStep());
}

cjk::CjkRecognizer& KoreanModule::Recognizer() {
    static cjk::CjkRecognizer recognizer(cjk::kKoreanConfig);
    return recognizer;
}

int KoreanModule::RecognizeCharImage(const cjk::CharImage& image, CandidateList* out, const uint8_t* preferred) {
    return Recognizer().RecognizeCharImage(image, out, preferred);
}

int KoreanModule::ScoreCharImageForCodes(const cjk::CharImage& image, CandidateList* out, const uint16_t* codes) {
    return Recognizer().ScoreCharImageForCodes(image, out, codes);
}

int KoreanModule::ClassifyFeatureVariant(const cjk::CharImage& image, cjk::FeatureVariantRecord* record, int index) {
    return Recognizer().ClassifyFeatureVariant(image, record, index);
}

// The classifier data, phrase-context file and step dictionary are held separately, so each needs
// its own release here.
void KoreanModule::FreeRecognizerData() {
    Recognizer().FreeRecognizerData();
    FreePhraseContextFiles();
    FreePhraseStep();
}

void KoreanModule::FreePhraseContextFiles() {
    ReleasePhraseFile();
}

int32_t KoreanModule::CodeToClassIndex(uint16_t code) {
    return cjk::KoreanCodeToClass(code);
}

uint16_t KoreanModule::ClassIndexToCode(int32_t cls) {
    return cjk::KoreanClassToCode(cls);
}

}  // namespace engine::korean
