#pragma once

// How often the Hangul component checks (engine/modules/korean/hangul/)
// rewrite a correct code: every syllable of the Korean training faces is
// rendered, analysed, and each component position of its layout record is
// run through CheckHangulComponents; since the record belongs to the
// rendered syllable, any code a check writes that differs from the record's
// is a false alarm.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "cjk_glyphs.h"
#include "modules/korean/hangul/hangul_component_checks.h"

namespace hangullayout {

struct CheckAlarms {
    std::array<int, engine::korean::hangul::kHangulCheckCount> runs{};
    std::array<int, engine::korean::hangul::kHangulCheckCount> alarms{};
    // (check, layout type, position, record's code, code written) -> count.
    std::map<std::array<int, 5>, int> written;
    int positions = 0;       // positions checked
    int wrongPositions = 0;  // positions whose final result differs from the record
    double Share(int check) const { return runs[check] > 0 ? double(alarms[check]) / runs[check] : 0.0; }
};

// Every stride-th Hangul class in each face at each em size.
CheckAlarms MeasureCheckAlarms(const std::vector<cjkglyphs::FaceSpec>& faces, const std::vector<int>& sizes,
                               int stride);

// One line per check that ran: name, runs, false alarms, share; checks above
// 2 % list their most frequent (layout, position, code -> written) cases.
std::string CheckAlarmsText(const CheckAlarms& a);

}  // namespace hangullayout
