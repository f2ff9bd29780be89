/*
 * Runs the component checks on rendered syllables whose codes are already known and counts how
 * often a check changes a right code to another. MeasureCheckAlarms hands CheckHangulComponents a
 * table of wrappers in place of the real checks. Each wrapper calls the real check of the same
 * index and compares the result before and after it. The wrappers reach the counters through
 * gTally, so its pointer and expected code must be set before the checks run. CheckAlarmsText
 * turns the counts into a table.
 */
#include "hangul_check_alarms.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "hangul_agreement.h"
#include "hangul_layout_table.h"

namespace hangullayout {

namespace hh = engine::korean::hangul;

namespace {

// The tally the wrapped checks write into (the tool runs on one thread).
struct Tally {
    CheckAlarms* alarms = nullptr;
    int expected = 0;
};
Tally gTally;

// The index is a template argument because the table holds plain function pointers, which can't
// carry it. Each instance therefore knows which real check to call and which counter to raise.
template <int I>
void CountedCheck(const hh::ComponentCheckArgs& a) {
    const int before = a.Result();
    hh::HangulCheckTable()[I](a);
    CheckAlarms& c = *gTally.alarms;
    ++c.runs[I];
    const int after = a.Result();
    // Only the check that turns the right code into a different one is charged. With 40 expected,
    // a step from 40 to 50 counts, but a later step from 50 to 51 doesn't. If a later check
    // restores 40, the alarm stays counted although the final code is right.
    if (before == gTally.expected && after != gTally.expected) {
        ++c.alarms[I];
        ++c.written[{I, a.T(), a.position, gTally.expected, after}];
    }
}
template <int... I>
constexpr std::array<hh::ComponentCheckFn, sizeof...(I)> CountedTable(std::integer_sequence<int, I...>) {
    return {CountedCheck<I>...};
}
constexpr auto kCounted = CountedTable(std::make_integer_sequence<int, hh::kHangulCheckCount>{});

// The positions the verification checks for a layout type.
int PositionsOf(int type) {
    if (type >= 10 && type <= 31) return 1;
    // The tens digit is the count: layout 33 gives 3 and layout 43 gives 4. A type outside both
    // ranges gives 0 and the caller skips the glyph.
    if (type >= 32 && type <= 50) return type / 10;
    return 0;
}

}  // namespace

CheckAlarms MeasureCheckAlarms(const std::vector<cjkglyphs::FaceSpec>& faces, const std::vector<int>& sizes,
                               int stride) {
    CheckAlarms out;
    gTally.alarms = &out;
    ForEachHangulGlyph(faces, stride, [&](const cjkglyphs::Face& face, char32_t syllable, const uint8_t* record) {
        const int positions = PositionsOf(record[0]);
        if (positions == 0) return;
        for (int size : sizes) {
            const cjkglyphs::Ink ink = face.Render(syllable, size, 128);
            AnalysedSyllable s;
            if (!AnalyseSyllable(ink, record, &s)) continue;
            for (int i = 1; i <= positions; ++i) {
                int32_t result = 0;
                hh::ComponentCheckArgs a;
                a.image = s.View();
                a.columnInk = s.profiles.columnInk;
                a.rowInk = s.profiles.rowInk;
                a.W = s.width;
                a.H = s.height;
                a.maxColumnInk = s.profiles.maxColumnInk;
                a.maxColumnIndex = s.profiles.maxColumnIndex;
                a.maxRowInk = s.profiles.maxRowInk;
                a.splitRow = s.profiles.splitRow;
                a.record = s.record;
                a.result = &result;
                a.measures = &s.measures;
                a.position = i;
                // Must be set for each position before the call, since the wrappers compare
                // against it while the checks run.
                gTally.expected = s.record.Code(i);
                hh::CheckHangulComponents(a, nullptr, kCounted.data());
                ++out.positions;
                if (result != gTally.expected) ++out.wrongPositions;
            }
        }
    });
    gTally.alarms = nullptr;
    return out;
}

std::string CheckAlarmsText(const CheckAlarms& a) {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "positions checked %d, final code differs from the record %d (%.2f%%)\n",
                  a.positions, a.wrongPositions, a.positions ? 100.0 * a.wrongPositions / a.positions : 0.0);
    out += line;
    std::snprintf(line, sizeof line, "%-24s %7s %7s %7s\n", "check", "runs", "alarms", "share");
    out += line;
    for (int k = 0; k < hh::kHangulCheckCount; ++k) {
        if (a.runs[k] == 0) continue;
        std::snprintf(line, sizeof line, "%-24s %7d %7d %6.2f%%\n",
                      hh::HangulCheckName(static_cast<hh::HangulCheck>(k)), a.runs[k], a.alarms[k], 100.0 * a.Share(k));
        out += line;
        // A share of exactly 2 %, such as 2 alarms in 100 runs, gets no case list.
        if (a.Share(k) <= 0.02) continue;
        std::vector<std::pair<int, std::array<int, 5>>> cases;
        for (const auto& [key, count] : a.written)
            if (key[0] == k) cases.push_back({count, key});
        // Sorting through reverse iterators puts the highest count first; equal counts fall back
        // to the larger key.
        std::sort(cases.rbegin(), cases.rend());
        for (size_t n = 0; n < cases.size() && n < 4; ++n) {
            const auto& key = cases[n].second;
            std::snprintf(line, sizeof line, "    layout %d position %d: %d -> %d x%d\n", key[1], key[2], key[3],
                          key[4], cases[n].first);
            out += line;
        }
    }
    return out;
}

}  // namespace hangullayout
