#pragma once

#include <cstdint>

#include "layout/line_records.h"

// Absorption of lines that overlap a larger one, and joins of pieces of one
// printed line that lie side by side.
namespace engine {

void AbsorbOverlappedLines(LineWorkArea* work);
int JoinLinesPass(LineWorkArea* work, uint16_t languageCode);
int TryJoinLines(LineWorkArea* work, LineChain* a, LineChain* b, LineComponent** rightmost, int16_t reach,
                 int16_t nearGap, int16_t bodyLow, int16_t bodyHigh10, uint16_t languageCode);
int ArabicJoinCompatible(const LineChain& a, const LineChain& b);
void JoinAndTrackRightmost(LineWorkArea* work, LineChain* a, LineChain* b, LineComponent** rightmost);
int FacingComponentsAligned(const LineChain* p, const LineChain* q, const LineComponent* last, int32_t reach,
                            int32_t sizeLimit, int32_t* smallestAngle, uint16_t languageCode,
                            bool loneGlyphsAlign = true);
LineComponent* RightmostComponent(const LineChain& line);

}  // namespace engine
