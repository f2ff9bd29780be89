#pragma once

#include <cstdint>

#include "modules/cjk/cjk_classifier.h"

// The Korean module's character classifier ("kocr"), mapped on the first
// recognition and kept until FreeRecognizerData. Not reentrant; the engine
// serialises every call.
namespace engine::korean {

class KoreanModule {
public:
    // Reads one character (cjk::CjkRecognizer::RecognizeCharImage).
    static int RecognizeCharImage(const cjk::CharImage& image, CandidateList* out, const uint8_t* preferred);
    static void FreeRecognizerData();
    static cjk::CjkRecognizer& Recognizer();

    static int32_t CodeToClassIndex(uint16_t code);
    static uint16_t ClassIndexToCode(int32_t cls);
};

}  // namespace engine::korean
