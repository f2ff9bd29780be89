#pragma once

#include <cstdint>

#include "layout/line_records.h"

// Growing components into candidate text lines: left to right for every
// script but code 28, both ways from the seed for right-to-left text.
namespace engine {

constexpr int32_t kMaxGrowCandidates = 31;

// The candidates of one growth step, sorted by left, with their states
// (0 open, 1 accepted, -1 refused).
struct GrowCandidates {
    LineComponent* items[kMaxGrowCandidates];
    int16_t states[kMaxGrowCandidates];
    int32_t count;
    bool merged;  // an accepted candidate belongs to another line
};

int16_t BuildLinesLeftToRight(LineWorkArea* work, int16_t gapFactor);
int16_t BuildLinesRightToLeft(LineWorkArea* work, int16_t gapFactor);
// Runs growth steps until nothing joins; window is updated to the last one.
void GrowLine(LineWorkArea* work, BoxRect* window, LineChain* line, int32_t mode, LineComponent* tail, int32_t gap,
              int32_t sz);
void GrowLineBothWays(LineWorkArea* work, BoxRect* window, LineChain* line, int32_t mode, LineComponent* tail,
                      int32_t gap, int32_t sz);
// a takes the body top t, b the baseline u; candidate i is accepted, and with
// it (from index `from` on) the candidates of its line.
void ShareBandLines(int32_t i, LineComponent* a, int32_t t, LineComponent* b, int32_t u, GrowCandidates* cands,
                    int32_t from);
int16_t ConsiderCandidateRtl(int32_t i, LineComponent** cur, GrowCandidates* cands, LineChain* line, int32_t sizeLimit,
                             int32_t gapLimit);
int IsBelowNeighbour(const LineComponent& a, const LineComponent& b, const LineComponent* row, int32_t size,
                     int32_t minTop);
// Slope angles between the facing edges of two components (code 28).
void ComponentSlopeAngles(const LineComponent& c1, const LineComponent& c2, int16_t* topAngle, int16_t* bottomAngle);

}  // namespace engine
