#pragma once

// The phrase under a point of a Chinese, Japanese, Korean or Thai line: the
// line is read on a work copy, post-processed (CJK readings only), and the
// phrase dictionaries pick the phrases around the point.

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"

namespace engine {

// For language codes 1 to 4 and 32: RecogLineForPhrase; -2 for any other
// code (the output untouched), -1 without a tree. Arguments as
// WordUnderPoint (api/phrase/word_under_point.h).
int32_t PhraseUnderPointCJK(LayoutTree* tree, int32_t lineIndex, int32_t x, int32_t x2, int32_t y, int32_t doubled,
                            BITMAPPTR image, uint32_t modeMask, uint16_t* output, int32_t capacity,
                            int32_t* phraseRect);

// Reads line `lineIndex` on a work copy and writes up to ten phrase
// candidates around the point. 0 when at least one was written; -1 without
// a tree; -3 no such line; -4 no copy, no reading or no phrase. The tree is
// left as it was.
int32_t RecogLineForPhrase(LayoutTree* tree, int32_t lineIndex, uint32_t modeMask, int32_t x, int32_t x2, int32_t y,
                           BITMAPPTR image, int32_t doubled, uint16_t* output, int32_t capacity, int32_t* phraseRect);

}  // namespace engine
