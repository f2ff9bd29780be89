#include "modules/korean/korean_module.h"

namespace engine::korean {

cjk::CjkRecognizer& KoreanModule::Recognizer() {
    static cjk::CjkRecognizer recognizer(cjk::kKoreanConfig);
    return recognizer;
}

int KoreanModule::RecognizeCharImage(const cjk::CharImage& image, CandidateList* out, const uint8_t* preferred) {
    return Recognizer().RecognizeCharImage(image, out, preferred);
}

void KoreanModule::FreeRecognizerData() {
    Recognizer().FreeRecognizerData();
}

int32_t KoreanModule::CodeToClassIndex(uint16_t code) {
    return cjk::KoreanCodeToClass(code);
}

uint16_t KoreanModule::ClassIndexToCode(int32_t cls) {
    return cjk::KoreanClassToCode(cls);
}

}  // namespace engine::korean
