#pragma once

#include <cstdint>

#include "layout/line_records.h"

// Candidate text lines of the general line finder: chains of components,
// their metrics, and the operations every stage shares on them.
namespace engine {

int SortLineChain(LineChain* line);
int MergeLineChains(LineWorkArea* work, LineChain* keep, LineChain* other);
int FreeLineChain(LineWorkArea* work, LineChain* line);
int FreeLineWorkArea(LineWorkArea* work);

// Width of a line's box whatever its flow.
int16_t LineWidth(const LineChain& line);
LineComponent* LastInChain(const LineChain& line);

// Body height, ascent and descent of a line; propagate != 0 also moves the
// components' bands into line with their neighbours. 1 measured, 2 a
// fallback filled the metrics.
int MeasureLineMetrics(LineChain* line, int32_t lastRow, int32_t propagate);
void PropagateComponentBand(LineComponent* c, const LineComponent* nb, int32_t body, int32_t dx, int32_t lastRow,
                            int32_t heightHigh, int32_t heightLow, int32_t topAngle, int32_t bottomAngle);

// Whole-degree slope of y1 against y2 over dx: atan2 in double precision with
// pi taken as 3.14159265, truncated toward zero.
int32_t SlopeDegrees(int32_t y1, int32_t y2, int32_t dx);

}  // namespace engine
