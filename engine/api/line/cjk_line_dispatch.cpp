#include "api/line/cjk_line_dispatch.h"

#include "api/line/line_driver.h"
#include "modules/chinese/chinese_line.h"
#include "modules/japanese/japanese_line.h"
#include "modules/korean/korean_line.h"

namespace engine {
namespace {

// The line driver reads CJK lines through this recogniser unless a caller
// installs another.
const bool kCjkRecognizerInstalled = [] {
    if (SetCjkLineRecognizer(RecognizeCjkLine) != nullptr) return false;
    return true;
}();

}  // namespace

bool CjkLineCodeReadable(int16_t code) {
    return code >= 1 && code <= 4;
}

int RecognizeCjkLine(LayoutTree* tree, LayoutNode* line, const RecogModeOptions& options, int16_t code,
                     int16_t rotation, int16_t flow, BITMAPPTR image) {
    switch (code) {
        case 1:
        case 2: {
            const uint16_t flags = options.classFlags;
            return chinese::RecognizeTextLine(tree, line, static_cast<uint8_t>(rotation & 3), flow, flags,
                                              options.variantA != 0, image, options.variantB != 0,
                                              (flags & kClassCjkSimplified) != 0, false);
        }
        case 3:
            // The variant word is mode bit 16 (the application's Japanese mask
            // 0x10003 sets it).
            return japanese::RecognizeTextLine(tree, line, static_cast<uint8_t>(rotation & 3), flow, options.classFlags,
                                               options.variantA != 0 ? 1 : 0, image);
        case 4:
            // Mode bit 0x20000 asks for Korean with Hanja.
            return korean::RecognizeTextLine(tree, line, static_cast<uint8_t>(rotation & 3), flow, options.classFlags,
                                             options.variantB != 0 ? 1 : 0, image);
        default: return 0;
    }
}

}  // namespace engine
