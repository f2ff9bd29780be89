#include "modules/japanese/japanese_context.h"

namespace engine::japanese {

uint16_t ContextIndex(uint16_t) {
    return 0xFFFF;
}
bool IsUsableContextCode(uint16_t) {
    return false;
}
const cjk::PhraseContextFile* LoadPhraseFile() {
    return nullptr;
}
void ReleasePhraseContextFile() {}
bool RecognizeWithContext(BoxRect, int16_t, CandidateList*, uint16_t, BITMAPPTR, cjk::CharImage*) {
    return false;
}

}  // namespace engine::japanese
