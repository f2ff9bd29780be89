/*
 * Rounds run widths to whole modules in place, with separate units for bars and spaces so that ink
 * spread does not shift the counts.
 */
#include "barcode/module_counts.h"

#include <cmath>

namespace engine::barcode {

bool ClassifyModuleCounts(int32_t* runs, int count, double m, double barGuard, double spaceGuard, int skip) {
    if (!(m > 0) || std::fabs(barGuard - m) > 0.5 * m || std::fabs(spaceGuard - m) > 0.5 * m) return false;
    double barUnit = (m + barGuard) / 2.0, spaceUnit = (m + spaceGuard) / 2.0;
    // With m 10 and guards 14 and 9 the units are 12 and 9.5; the bar guard strays further, so the
    // bar unit drops to 10.75.
    if (std::fabs(barUnit - spaceUnit) > 2.0) {
        const double mid = (barUnit + spaceUnit) / 2.0;
        if (std::fabs(barGuard - m) > std::fabs(spaceGuard - m))
            barUnit = mid;
        else if (std::fabs(spaceGuard - m) > std::fabs(barGuard - m))
            spaceUnit = mid;
    }
    for (int i = 0; i < count; ++i) {
        if (i == skip) continue;
        const double unit = i % 2 == 0 ? barUnit : spaceUnit;
        int best = 1;
        double bestDistance = std::fabs(unit - runs[i]);
        for (int k = 2; k <= 4; ++k) {
            const double distance = std::fabs(k * unit - runs[i]);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
        // Runs before the failing one have already been overwritten with counts.
        if (bestDistance > m) return false;
        runs[i] = best;
    }
    return true;
}

}  // namespace engine::barcode
