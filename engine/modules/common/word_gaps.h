// The split of a line's gaps into letter gaps and word gaps, shared by the
// Latin modules' word-space passes.
#pragma once

#include <algorithm>
#include <vector>

namespace engine::modules {

// Glyph widths (work pixels) below which a line counts as small text.
constexpr int kSmallTextWidth = 24;

// The widest letter gap of a line whose gaps (empty columns between its
// glyphs) fall into letter gaps and word gaps with empty columns between
// the two; 0 for fewer than six gaps or without such a valley. Small hinted
// text has letter gaps of 1-3 columns and word gaps of 5-7, and a mean of
// the wider gaps can lie above its narrowest word gaps.
//
// A valley: a step of two columns or more in the sorted gaps with at most
// two in five gaps above it (letter gaps are the most, one to a few in a
// word), to a gap at least half again and less than three times as wide as
// the one below (farther apart, the limits from the means already part
// them), the gaps above it spanning no more than the valley (not a gap of 6
// between letter gaps of 2 and word gaps of 12). Of several, the one that
// rises most, the upper of equal ones: round and upright letters of one
// face leave steps among the letter gaps too (1-3 and 5 columns, words from
// 9).
inline int LetterGapsEnd(std::vector<int> gaps) {
    const int n = static_cast<int>(gaps.size());
    if (n < 6) return 0;
    std::sort(gaps.begin(), gaps.end());
    int end = 0, endHigh = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const int low = gaps[i], high = gaps[i + 1];
        if (5 * (n - 1 - i) > 2 * n || low < 1 || high - low < 2) continue;
        if (2 * high < 3 * low || high >= 3 * low || gaps[n - 1] - high > high - low) continue;
        if (end == 0 || high * end >= endHigh * low) end = low, endHigh = high;
    }
    return end;
}

}  // namespace engine::modules
