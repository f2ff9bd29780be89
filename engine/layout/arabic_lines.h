#pragma once

#include <cstdint>

#include "layout/line_records.h"

// Right-to-left script (code 28): merging of broken letter pieces before
// line building, joins of lines on one row, and attachment of mark lines.
namespace engine {

int MergeArabicComponentPieces(LineWorkArea* work);
void JoinArabicLines(LineWorkArea* work);
int ClassifyArabicPair(int32_t th, const LineChain* a, const LineChain* b, int32_t totalA, int32_t totalB,
                       int32_t countA, int32_t countB, int32_t* join, int32_t* near);
int ArabicPairFits(const LineWorkArea* work, const LineChain* a, const LineChain* b, int32_t totalA, int32_t totalB,
                   int32_t countA, int32_t countB);
int AttachArabicMarkLines(LineWorkArea* work);
LineComponent* FindMarkAnchor(const LineChain* mark, const LineChain* host, int32_t hostTotal, int32_t limit);

}  // namespace engine
