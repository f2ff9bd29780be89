/*
 * Classifies one character box with the help of the character before it. RecognizeWithContext cuts
 * the box out of the line image, turns the previous character's code into an entry index through
 * ContextIndex, fetches that entry from the phrase file and hands it to the classifier as
 * preferred codes. One mapped file is shared by all callers through File(), opened on first need
 * and kept until ReleasePhraseContextFile.
 */
#include "modules/japanese/japanese_context.h"

#include "modules/cjk/cjk_char_image.h"
#include "modules/japanese/japanese_module.h"

namespace engine::japanese {
namespace {

cjk::PhraseContextFile& File() {
    static cjk::PhraseContextFile file;
    return file;
}

}  // namespace

uint16_t ContextIndex(uint16_t code) {
    const int lead = code & 0xFF;
    const int trail = code >> 8;
    if (lead < 0x81 || lead > 0x98 || trail < 0x40 || trail > 0xFC) return 0xFFFF;
    // 189 is the number of trails from 0x40 to 0xFC, so the index has no gaps between leads: lead
    // 0x81 with trail 0x40 gives 24381 + 64 - 24445 = 0.
    return static_cast<uint16_t>(lead * 189 + trail - 24445);
}

bool IsUsableContextCode(uint16_t code) {
    const uint16_t index = ContextIndex(code);
    return index != 0xFFFF && index <= cjk::kContextLimitJapanese;
}

int CopyContextEntry(const cjk::PhraseContextFile* file, uint16_t code, uint8_t* buffer, int capacity) {
    if (buffer == nullptr || capacity < 2) return 0;
    // Both bytes are cleared first so that a refused code still leaves an empty list.
    buffer[0] = 0;
    buffer[1] = 0;
    if (file == nullptr || !IsUsableContextCode(code)) return 0;
    return cjk::CopyPhraseContextEntry(*file, ContextIndex(code), buffer, capacity);
}

const cjk::PhraseContextFile* LoadPhraseFile() {
    cjk::PhraseContextFile& file = File();
    if (!file.IsOpen() && !cjk::OpenPhraseContextFile("bphrase1.jap", "BPHRASE_JAP", cjk::kContextLimitJapanese, &file))
        return nullptr;
    return &file;
}

void ReleasePhraseContextFile() {
    cjk::ClosePhraseContextFile(&File());
}

bool RecognizeWithContext(BoxRect cutBox, int16_t /*value*/, CandidateList* candidates, uint16_t contextCode,
                          BITMAPPTR cutImage, cjk::CharImage* charImage) {
    if (candidates == nullptr || charImage == nullptr) return false;
    cjk::BitmapRegion region(cutImage);
    if (!region.ExtractBox(cutBox)) return false;
    charImage->width = static_cast<uint16_t>(region.width());
    charImage->height = static_cast<uint16_t>(region.height());
    charImage->pixels = region.pixels();
    uint8_t preferred[kContextRecognitionBuffer];
    const uint8_t* codes = nullptr;
    if (contextCode != 0 && (charImage->shape & cjk::kShapeAny) == 0 && IsUsableContextCode(contextCode) &&
        CopyContextEntry(LoadPhraseFile(), contextCode, preferred, sizeof preferred) > 0)
        codes = preferred;
    const int status = JapaneseModule::RecognizeCharImage(*charImage, candidates, codes);
    // The pixels come from region, a local that ends with this call, so the caller must not keep
    // the pointer.
    charImage->pixels = nullptr;
    return status == 0;
}

}  // namespace engine::japanese
