#include "modules/japanese/japanese_module.h"

#include "modules/cjk/cjk_phrase_step.h"
#include "modules/japanese/japanese_context.h"
#include "modules/japanese/japanese_line_finish.h"

namespace engine::japanese {
namespace {

cjk::PhraseStepModule& PhraseStep() {
    static cjk::PhraseStepModule module;
    return module;
}

// The forms of one kana differ only by a mark of a few pixels, which noise
// adds or takes away at small distance cost: the dictionary chooses among
// them beyond the share too (テキスト where ズ led ス by 40 %).
constexpr cjk::PhraseStepPolicy kPolicy = [] {
    cjk::PhraseStepPolicy p = cjk::kJapanesePolicy;
    p.keepsAlternative = &SameKanaOtherMark;
    return p;
}();

}  // namespace

int JapaneseModule::OutputLineResult(const BITMAPPTR* image, LayoutTree* tree, LayoutNode* line, int32_t flow,
                                     int32_t rotation) {
    (void)tree;
    return cjk::OutputLineResult(&PhraseStep(), kPolicy, image, line, 3, 0, flow, rotation);
}

void JapaneseModule::FreePhraseStep() {
    cjk::FreeStepDictionary(&PhraseStep());
}

cjk::CjkRecognizer& JapaneseModule::Recognizer() {
    static cjk::CjkRecognizer recognizer(cjk::kJapaneseConfig);
    return recognizer;
}

int JapaneseModule::RecognizeCharImage(const cjk::CharImage& image, CandidateList* out, const uint8_t* preferred) {
    return Recognizer().RecognizeCharImage(image, out, preferred);
}

int JapaneseModule::ScoreCharImageForCodes(const cjk::CharImage& image, CandidateList* out, const uint16_t* codes) {
    return Recognizer().ScoreCharImageForCodes(image, out, codes);
}

int JapaneseModule::ClassifyFeatureVariant(const cjk::CharImage& image, cjk::FeatureVariantRecord* record, int index) {
    return Recognizer().ClassifyFeatureVariant(image, record, index);
}

void JapaneseModule::FreeRecognizerData() {
    Recognizer().FreeRecognizerData();
    FreePhraseContextFiles();
    FreePhraseStep();
}

void JapaneseModule::FreePhraseContextFiles() {
    ReleasePhraseContextFile();
}

int32_t JapaneseModule::CodeToClassIndex(uint16_t code) {
    return cjk::JapaneseCodeToClass(code);
}

uint16_t JapaneseModule::ClassIndexToCode(int32_t cls) {
    return cjk::JapaneseClassToCode(cls);
}

}  // namespace engine::japanese
