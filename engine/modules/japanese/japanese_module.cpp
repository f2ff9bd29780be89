#include "modules/japanese/japanese_module.h"

namespace engine::japanese {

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

void JapaneseModule::FreeRecognizerData() {
    Recognizer().FreeRecognizerData();
}

int32_t JapaneseModule::CodeToClassIndex(uint16_t code) {
    return cjk::JapaneseCodeToClass(code);
}

uint16_t JapaneseModule::ClassIndexToCode(int32_t cls) {
    return cjk::JapaneseClassToCode(cls);
}

}  // namespace engine::japanese
