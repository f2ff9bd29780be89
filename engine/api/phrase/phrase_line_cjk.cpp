/*
 * Reads one line of the layout tree on a work copy and hands the reading to the phrase picker for
 * the point asked about. PhraseUnderPointCJK lets through only language codes 1 to 4 and 32 and
 * passes on to RecogLineForPhrase, which takes its arguments in another order. There the class
 * flags decoded from the mode choose one of three readers.
 */
#include "api/phrase/phrase_line_cjk.h"

#include "api/line/line_driver.h"
#include "api/line/module_line.h"
#include "base/engine_status.h"
#include "base/recog_mode.h"
#include "postproc/linepost/line_postprocess.h"
#include "postproc/phrasepick/phrase_pick.h"

namespace engine {

int32_t PhraseUnderPointCJK(LayoutTree* tree, int32_t lineIndex, int32_t x, int32_t x2, int32_t y, int32_t doubled,
                            BITMAPPTR image, uint32_t modeMask, uint16_t* output, int32_t capacity,
                            int32_t* phraseRect) {
    if (tree == nullptr) return kStatusBadArgument;
    const int32_t language = static_cast<int32_t>(modeMask & 0x7F);
    if (!((language >= 1 && language <= 4) || language == 32)) return kStatusFailed;
    return RecogLineForPhrase(tree, lineIndex, modeMask, x, x2, y, image, doubled, output, capacity, phraseRect);
}

int32_t RecogLineForPhrase(LayoutTree* tree, int32_t lineIndex, uint32_t modeMask, int32_t x, int32_t x2, int32_t y,
                           BITMAPPTR image, int32_t doubled, uint16_t* output, int32_t capacity, int32_t* phraseRect) {
    if (tree == nullptr) return kStatusBadArgument;
    LayoutNode* line = FindLineByIndex(tree, lineIndex);
    if (line == nullptr) return kStatusNotFound;
    // Reached only once the line is known, so the -1 and -3 returns leave the output as it was,
    // while a missing copy leaves an empty list.
    if (output != nullptr && capacity > 0) output[0] = kPhraseListEnd;
    RecogModeOptions options;
    DecodeRecogMode(modeMask, &options);
    const int16_t language = static_cast<int16_t>(modeMask & 0x7F);
    const uint16_t classes = options.classFlags;

    LayoutNode* copy = MakeWorkLine(tree, line);
    if (copy == nullptr) return kStatusNoResult;
    int read = 0;
    bool postProcess = true;
    // Code 32 never takes this branch, even with the flag set; it goes on to the tests below.
    if ((classes & kClassMixedLatin) != 0 && language >= 1 && language <= 4) {
        read = RecogLineMixed(tree, options, copy, image);
    } else if ((classes & (kClassCjkTraditional | kClassCjkSimplified)) != 0) {
        read = RecogLineCJK(tree, options, copy, language, image);
    } else {
        read = RecogLineByLangModule(options, tree, copy, classes, image);
        postProcess = false;
    }
    int picked = 0;
    if (read > 0) {
        if (postProcess) PostProcessLine(image, options, tree, copy);
        picked = PhraseCorrectLine(&image, tree, copy, modeMask, x, x2, y, doubled, output, capacity, phraseRect);
    }
    // Every path past the copy's creation comes through here; an early return added above would
    // leave the copy's group behind.
    if (copy->parent != nullptr) LayoutTree::ReleaseGroup(tree, copy->parent);
    return picked != 0 ? kStatusOk : kStatusNoResult;
}

}  // namespace engine
