#pragma once

#include <cstdint>

#include "layout/line_records.h"

// Attachment of small lines (dots, accents, commas, short pieces) to the
// text line they belong to.
namespace engine {

constexpr int32_t kMaxOverlappingHosts = 5;
constexpr int16_t kMaxMarkPieces = 3;

void AttachFragmentLines(LineWorkArea* work, int32_t lastRow);
LineChain* AttachFragmentLine(LineWorkArea* work, LineChain* q, int32_t lastRow, int32_t lim);
void FindFragmentHosts(LineWorkArea* work, LineChain* q, LineChain* overlapping[kMaxOverlappingHosts], LineChain** host,
                       int16_t* overlapCount, int32_t lim);
void FindNeighbourComponents(LineWorkArea* work, LineChain* q, LineChain* L, LineComponent** vComp,
                             LineComponent** hComp, int32_t lim, int32_t lastRow, int16_t* vDist, int16_t* hDist);
LineChain* AttachToNearest(LineWorkArea* work, LineChain* q, LineComponent* vComp, LineComponent* hComp,
                           int32_t lastRow, int16_t vDist, int16_t hDist);
int AttachAcross(LineWorkArea* work, LineChain* q, LineComponent* c, int32_t lastRow, int32_t slack);
int AttachBeside(LineWorkArea* work, LineChain* q, LineComponent* c, int32_t lastRow, int32_t slack);
// A mark (at most three pieces: dots, accents, commas) over, under or beside
// a letter of another line joins that line: the nearest such letter within
// lim. The line, or null.
LineChain* AttachMarkToLetter(LineWorkArea* work, LineChain* q, int32_t lim);
// A line of two pieces or more, each of them a mark over or under a letter
// of one other line with more pieces (or over such a mark), joins that line.
void AttachMarkRows(LineWorkArea* work);
// Offers every line of at most three pieces to AttachMarkToLetter.
void AttachMarkLines(LineWorkArea* work);
int32_t CountInkFreeRows(const LineWorkArea* work, const LineChain* q, const LineComponent* c, bool below);
int32_t CountInkFreeRowsInBox(const LineWorkArea* work, const BoxRect& box, const LineComponent* c, bool below);

}  // namespace engine
