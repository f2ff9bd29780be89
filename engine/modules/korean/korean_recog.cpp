#include "modules/korean/korean_recog.h"

namespace engine::korean {

uint16_t SegmentShapeWord(int32_t, int32_t, int32_t, bool) { return 0; }
int32_t ScoreSegmentReading(CandidateList*, int32_t, int32_t, int32_t) { return 0; }
void RecognizeSegment(KoreanLineContext*, int, int32_t, uint16_t, bool, bool) {}
bool RecognizeWithContext(BoxRect, int16_t, CandidateList*, uint16_t, BITMAPPTR, cjk::CharImage*) { return false; }
const cjk::PhraseContextFile* LoadPhraseFile() { return nullptr; }
void ReleasePhraseFile() {}
bool PhraseFileBytesAreSound(const uint8_t*, uint32_t) { return false; }
int CopyPhraseEntry(const cjk::PhraseContextFile&, int32_t, uint8_t*) { return 0; }
void PlaceCandidateCode(CandidateList*, uint16_t, int) {}
uint16_t CodeKind(uint16_t) { return 0; }
uint16_t LookupCodePair(uint16_t, const CodePair*, int) { return 0; }
uint16_t LookupConfusableSyllable(uint16_t) { return 0; }
int IsVerticalVowelSyllable(uint16_t) { return 0; }

}  // namespace engine::korean
