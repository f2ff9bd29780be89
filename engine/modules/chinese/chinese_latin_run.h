#pragma once

#include <cstdint>

#include "base/layout_tree.h"
#include "modules/chinese/chinese_line_state.h"

// The Chinese module's pass over the Latin letters, digits and marks of a
// written Chinese line: dot pairs and stroke numerals on lines of turned
// characters, letter case by the line's capital height, raised commas, and
// letter case by the x-height. The recogniser does not run it (the line
// post-processing repairs the same marks on every CJK line); it is offered
// for callers that want the letter-case decisions on their own.
namespace engine::chinese {

// Runs the pass over state->lineNode's character nodes: sorted for output,
// dot pairs joined and stroke numerals split when the characters stand
// across the line, FixLatinLetterCase, FixRaisedCommas, FixCaseByXHeight
// when the line shows an x-height, then the nodes sorted left to right.
void PostProcessLatinRun(ChineseLineState* state);

// The line's capital height: the tallest capital of unique shape or
// ascender letter standing next to another letter; else 9/10 of the mean
// height of the double-byte characters at least half the line's height;
// else 1.5 times the mean height of the x-height letters; else the line's
// height.
int32_t EstimateCapitalHeight(const LayoutNode* line, int32_t flow);
// Letters of one shape in both cases (C, U, V, W, Z) take the lower case
// when 1.2 times their height is below the capital height, else the upper
// case. The other look-alikes are left as they are.
void FixLatinLetterCase(LayoutNode* line, int32_t flow);
// A comma whose bottom is at or above the middle of the character before it
// is an apostrophe (',' -> 0x27; GB A3AC -> A3A7, Big5 A141 -> A1A6); an 'l'
// lower than half the line before a space takes ',' when it lists it.
void FixRaisedCommas(LayoutNode* line, bool simplified);
// The median height of the x-height letters read at a distance below 7500;
// 0 when the line has none.
int32_t EstimateXHeight(const LayoutNode* line, int32_t flow);
// Letters read at a distance below 7500 whose lower case stands at the
// x-height (a c e m n o r s u v w x z): a capital lower than 1.1 times the
// x-height becomes lower case, a lower-case letter higher than 1.2 times it
// becomes upper case. Letters with an ascender or descender ('b', 'p', 'Y'
// ...) are left as they are: their height does not show their case.
void FixCaseByXHeight(LayoutNode* line, int32_t xHeight, int32_t flow);

}  // namespace engine::chinese
