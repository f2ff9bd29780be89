/*
 * Decides which stroke tests run for one component position of a syllable, and in what order. The
 * rules are rows of a constant table, matched on layout, position and the record's code, with
 * further terms on the image size, other codes and the current result. CheckHangulComponents seeds
 * the result with the record's code and walks the table from top to bottom, calling the check of
 * each row that applies. The result cell is the shared state: a check may rewrite it, and the
 * terms of later rows read the new value, so moving a row can change the outcome.
 */
#include <iterator>

#include "modules/korean/hangul/hangul_component_checks.h"

namespace engine::korean::hangul {

namespace {

// One condition of a dispatch row: quantity op value. kAtCode as the value
// stands for the position's code c.
enum class Quantity : uint8_t { None, Result, W, H, C2, C3 };
enum class Op : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
// Negative, so it cannot be mistaken for a real size or component code; a term can therefore not
// compare against a literal -1.
constexpr int kAtCode = -1;

// A default Term has no quantity and holds for any input, so rows can list fewer terms than the
// arrays have room for.
struct Term {
    Quantity q = Quantity::None;
    Op op = Op::Eq;
    int value = 0;
};

enum class Action : uint8_t { Run, End };

// A row runs its check when the layout, the position (0: any) and the code c
// (one of `codes`) match, every term holds and the `unless` terms do not all
// hold. An End row ends the position's sequence instead.
struct DispatchRow {
    uint8_t layout;
    uint8_t position;
    // A zero second entry means that the row serves a single code.
    uint8_t codes[2];
    // Joined by "and"; an alternative needs a row of its own.
    Term terms[3];
    // Blocks the row only when both hold. With the terms W < 51 and H < 41, an image of 50 x 40 is
    // skipped but one of 50 x 60 still runs.
    Term unless[2];
    // In an End row this check is only named, neither called nor traced.
    HangulCheck check;
    Action action = Action::Run;
};

using C = HangulCheck;
// Tests the code as it stands when the row is reached. A row for code 55 with R(Eq, 44) thus fires
// only after an earlier check has turned 55 into 44.
constexpr Term R(Op op, int v) {
    return {Quantity::Result, op, v};
}
constexpr Term Wc(Op op, int v) {
    return {Quantity::W, op, v};
}
constexpr Term Hc(Op op, int v) {
    return {Quantity::H, op, v};
}
constexpr Term C2c(Op op, int v) {
    return {Quantity::C2, op, v};
}
constexpr Term C3c(Op op, int v) {
    return {Quantity::C3, op, v};
}
constexpr Op Eq = Op::Eq, Ne = Op::Ne, Lt = Op::Lt, Le = Op::Le, Gt = Op::Gt, Ge = Op::Ge;

// The order of the checks per layout type and position, row by row.
constexpr DispatchRow kDispatch[] = {
    // Layout 21 (position 1, c = c1).
    {21, 1, {50}, {}, {}, C::Check50ByRunTops},
    {21, 1, {40}, {R(Eq, 40)}, {}, C::Check40ByStackedRuns},
    {21, 1, {40}, {R(Eq, 40), Wc(Lt, 50)}, {}, C::Check48ByRiseCount},
    {21, 1, {44}, {R(Eq, 44)}, {}, C::Check44ByBridge},
    {21, 1, {44}, {R(Eq, 44), Wc(Lt, 100)}, {}, C::Check44BySlant},
    {21, 1, {44}, {R(Eq, 44)}, {}, C::Check44ByColumnRuns},
    {21, 1, {45}, {R(Eq, 45)}, {}, C::Check45ByBars},
    {21, 1, {48}, {R(Eq, 48)}, {}, C::Check48ByLeftEdgeJump},
    {21, 1, {48}, {R(Eq, 48)}, {}, C::Check49ByJumpRow},
    {21, 1, {48}, {R(Eq, 48), Wc(Lt, 50)}, {}, C::Check48ByRiseCount},
    {21, 1, {49}, {}, {}, C::Check49ByJumpRow},
    {21, 1, {42, 51}, {}, {}, C::Check51ByStackedEnds},
    {21, 1, {53}, {Wc(Lt, 50)}, {}, C::Check53ByTopRow},
    {21, 1, {54}, {Wc(Lt, 50)}, {}, C::Check54ByBarStarts},
    {21, 1, {55}, {}, {}, C::Check55ByValley},
    {21, 1, {44}, {R(Ne, 44)}, {}, C::Check44ByNotch, Action::End},
    {21, 1, {44}, {R(Eq, 44)}, {}, C::Check44ByNotch},
    {21, 1, {55}, {R(Eq, 44)}, {}, C::Check44ByNotch},
    {21, 1, {56}, {C2c(Eq, 5), Hc(Ge, 101)}, {}, C::Check56ByColumnPair},
    // Layout 22 (position 1, c = c1).
    {22, 1, {50}, {}, {}, C::Check50ByRunTops},
    {22, 1, {54}, {Wc(Lt, 50)}, {}, C::Check54ByHeavyRows},
    {22, 1, {54}, {}, {}, C::Check54ByBarStarts},
    {22, 1, {51}, {}, {}, C::Check51ByStackedEnds},
    {22, 1, {44}, {C2c(Eq, 22), Hc(Lt, 20), R(Eq, 44)}, {}, C::Check44ByColumnRuns},
    {22, 1, {44}, {R(Eq, 44)}, {}, C::Check44BySlant},
    {22, 1, {49}, {}, {}, C::Check49ByJumpRow},
    {22, 1, {55}, {}, {}, C::Check55ByColumnGroups},
    {22, 1, {44, 52}, {R(Eq, kAtCode), Hc(Ge, 21)}, {}, C::Check44ByNotch},
    // Layout 31 (position 1, c = c1).
    {31, 1, {50}, {C2c(Eq, 20), C3c(Eq, 1)}, {}, C::Check50ByRunTops},
    {31, 1, {44}, {Wc(Lt, 40)}, {}, C::Check44BySlant},
    {31, 1, {54}, {}, {}, C::Check54ByLowBar},
    {31, 1, {55}, {Wc(Gt, 75)}, {}, C::Check55ByColumnGroups},
    {31, 1, {49}, {}, {}, C::Check49ByJumpRow},
    // Layout 32, position 1 (c = c1).
    {32, 1, {40}, {C2c(Ne, 20)}, {}, C::Check40ByHangingStrokes},
    {32, 1, {42}, {Hc(Lt, 100)}, {}, C::Check51ByStackedEnds},
    {32, 1, {44}, {Wc(Gt, 50)}, {}, C::Check44ByBarCount},
    {32, 1, {44}, {R(Eq, 44)}, {}, C::Check44BySlant},
    {32, 1, {44}, {R(Eq, 44), Wc(Ge, 16)}, {}, C::Check44ByNotch},
    {32, 1, {45}, {R(Eq, 45)}, {}, C::Check45ByBars},
    {32, 1, {47}, {R(Eq, 47)}, {}, C::Check44BySlant},
    {32, 1, {48}, {R(Eq, 48)}, {}, C::Check48ByLeftEdgeJump},
    {32, 1, {49}, {R(Eq, 49)}, {}, C::Check49ByJumpRow},
    {32, 1, {50}, {}, {}, C::Check50ByRunTops},
    {32, 1, {51}, {Hc(Lt, 100)}, {}, C::Check51ByStackedEnds},
    {32, 1, {52}, {R(Eq, 52), Wc(Ge, 16)}, {}, C::Check44ByNotch},
    {32, 1, {54}, {R(Eq, 54)}, {}, C::Check54ByBarStarts},
    {32, 1, {55}, {}, {}, C::Check55ByColumnGroups},
    // Layout 32, position 3 (c = c3).
    {32, 3, {44}, {R(Eq, 44), Wc(Gt, 80)}, {}, C::Check44ByBridge},
    {32, 3, {44}, {Wc(Gt, 50)}, {}, C::Check44ByBarCount},
    {32, 3, {44}, {R(Eq, 44)}, {}, C::Check44BySlant},
    {32, 3, {45}, {}, {}, C::Check45ByBars},
    {32, 3, {51}, {}, {}, C::Check51ByBarStarts},
    {32, 3, {51}, {}, {}, C::Check51ByBarCount},
    {32, 3, {53}, {R(Eq, 53), Hc(Le, 50)}, {}, C::Check53ByTopRow},
    // Layout 33, position 1 (c = c1).
    {33, 1, {40}, {}, {}, C::Check40ByRisingEdge},
    {33, 1, {42}, {R(Eq, 42)}, {}, C::Check44ByColumnRuns},
    {33, 1, {42}, {R(Eq, 44), Wc(Lt, 45)}, {}, C::Check44BySlant},
    {33, 1, {42}, {Wc(Le, 99), C3c(Ne, 41)}, {}, C::Check42ByStemCrossings},
    {33, 1, {44}, {Wc(Lt, 40)}, {}, C::Check44BySlant},
    {33, 1, {44}, {R(Eq, 44)}, {}, C::Check44ByBridge},
    {33, 1, {44}, {R(Eq, 44)}, {}, C::Check44ByColumnRuns},
    {33, 1, {44}, {R(Eq, 44)}, {}, C::Check44ByNotch},
    {33, 1, {45}, {Hc(Le, 44), C3c(Eq, 47), R(Eq, 45)}, {}, C::Check44ByBridge},
    {33, 1, {46}, {R(Eq, 46)}, {}, C::Check48ByLeftEdgeJump},
    {33, 1, {46}, {R(Eq, 48)}, {}, C::Check49ByJumpRow},
    {33, 1, {48}, {R(Eq, 48)}, {}, C::Check48ByLeftEdgeJump},
    {33, 1, {48}, {R(Eq, 48)}, {}, C::Check49ByJumpRow},
    {33, 1, {48}, {R(Eq, 48), C2c(Le, 2), Wc(Le, 84)}, {}, C::Check48ByRiseCount},
    {33, 1, {49}, {R(Eq, 49)}, {}, C::Check48ByLeftEdgeJump},
    {33, 1, {49}, {R(Eq, 49), Hc(Lt, 140)}, {}, C::Check49ByJumpRow},
    {33, 1, {50}, {}, {}, C::Check50ByRunTops},
    {33, 1, {51}, {}, {Wc(Lt, 51), Hc(Lt, 41)}, C::Check51ByBarDistance},
    {33, 1, {51}, {Wc(Le, 99), R(Eq, 51)}, {}, C::Check51ByStackedEnds},
    {33, 1, {55}, {Wc(Gt, 55), Wc(Lt, 130)}, {}, C::Check55ByValley},
    {33, 1, {55}, {R(Eq, 44)}, {}, C::Check44ByNotch},
    // Layout 33, position 3 (c = c3).
    {33, 3, {42}, {C2c(Lt, 5), Wc(Lt, 50)}, {}, C::Check42ByBarCount},
    {33, 3, {42}, {R(Eq, 42)}, {}, C::Check42ByLowerBarStart},
    {33, 3, {43}, {}, {}, C::Check43ByBarPair},
    {33, 3, {44}, {R(Eq, 44)}, {}, C::CheckStemWithOneBar},
    {33, 3, {44}, {Wc(Lt, 50)}, {}, C::Check44ByBarCount},
    {33, 3, {44}, {R(Eq, 44), Wc(Lt, 161)}, {}, C::Check44ByBridge},
    {33, 3, {44}, {R(Ne, 44)}, {}, C::Check44BySlant, Action::End},
    {33, 3, {44}, {}, {}, C::Check44BySlant},
    {33, 3, {45}, {R(Eq, 45)}, {}, C::CheckStemWithOneBar},
    {33, 3, {45}, {R(Ne, 45)}, {}, C::Check45ByBars, Action::End},
    {33, 3, {45}, {}, {}, C::Check45ByBars},
    {33, 3, {48}, {R(Eq, 48), Hc(Le, 139)}, {}, C::Check48ByLowerJumpRow},
    {33, 3, {50}, {R(Eq, 50), Wc(Lt, 50)}, {}, C::Check50ByLowerColumns},
    {33, 3, {51}, {Wc(Lt, 50)}, {}, C::Check51ByStackedEnds},
    {33, 3, {51}, {}, {}, C::Check51ByBarCount},
    {33, 3, {52}, {R(Eq, 52)}, {}, C::CheckStemWithOneBar},
    {33, 3, {53}, {R(Eq, 53), Hc(Le, 50)}, {}, C::Check53ByTopRow},
    // Layout 42, any position (c = the code at the position).
    {42, 1, {50}, {C2c(Eq, 20), C3c(Eq, 1)}, {}, C::Check50ByRunTops},
    {42, 0, {44}, {R(Ne, 44)}, {}, C::Check44BySlant, Action::End},
    {42, 0, {44}, {}, {}, C::Check44BySlant},
    {42, 0, {42}, {R(Eq, 42)}, {}, C::Check42ByWideningRun},
};

// Evaluates one term against the live arguments; code is the record's code at the position, which
// stays the same while the result may change.
bool Holds(const Term& t, const ComponentCheckArgs& a, int code) {
    int lhs = 0;
    switch (t.q) {
        case Quantity::None: return true;
        case Quantity::Result: lhs = a.Result(); break;
        case Quantity::W: lhs = a.W; break;
        case Quantity::H: lhs = a.H; break;
        case Quantity::C2: lhs = a.c2(); break;
        case Quantity::C3: lhs = a.c3(); break;
    }
    // Lets a row with two codes compare the result with whichever matched: for the codes 44 and
    // 52, R(Eq, kAtCode) asks for 44 in the one case and 52 in the other.
    const int rhs = t.value == kAtCode ? code : t.value;
    switch (t.op) {
        case Op::Eq: return lhs == rhs;
        case Op::Ne: return lhs != rhs;
        case Op::Lt: return lhs < rhs;
        case Op::Le: return lhs <= rhs;
        case Op::Gt: return lhs > rhs;
        case Op::Ge: return lhs >= rhs;
    }
    return false;
}

// Tests the cheap keys first, then the terms. Because the terms can read the result, the answer
// holds only for the moment of the call and must not be worked out ahead for several rows.
bool RowApplies(const DispatchRow& row, const ComponentCheckArgs& a, int code) {
    if (row.layout != a.T()) return false;
    if (row.position != 0 && row.position != a.position) return false;
    // The test for zero stops a code of 0 from matching the unused second slot.
    if (code != row.codes[0] && (row.codes[1] == 0 || code != row.codes[1])) return false;
    for (const Term& t : row.terms)
        if (!Holds(t, a, code)) return false;
    // An empty unless list must be passed over here, since its default terms all hold and would
    // block the row.
    if (row.unless[0].q != Quantity::None) {
        bool all = true;
        for (const Term& t : row.unless) all = all && Holds(t, a, code);
        if (all) return false;
    }
    return true;
}

// Indexed by the enum value, so the names must keep the order of HangulCheck.
constexpr const char* kCheckNames[] = {
    "Check40ByRisingEdge",    "Check40ByStackedRuns",  "Check40ByHangingStrokes", "Check42ByWideningRun",
    "Check42ByLowerBarStart", "Check42ByBarCount",     "Check42ByStemCrossings",  "Check43ByBarPair",
    "CheckStemWithOneBar",    "Check44ByColumnRuns",   "Check44ByBarCount",       "Check44ByBridge",
    "Check44ByNotch",         "Check44BySlant",        "Check45ByBars",           "Check48ByRiseCount",
    "Check48ByLeftEdgeJump",  "Check48ByLowerJumpRow", "Check49ByJumpRow",        "Check50ByRunTops",
    "Check50ByLowerColumns",  "Check51ByStackedEnds",  "Check51ByBarCount",       "Check51ByBarStarts",
    "Check51ByBarDistance",   "Check53ByTopRow",       "Check54ByBarStarts",      "Check54ByHeavyRows",
    "Check54ByLowBar",        "Check55ByColumnGroups", "Check55ByValley",         "Check56ByColumnPair",
};
// Catches a missing or extra name, but not two names that have changed places.
static_assert(std::size(kCheckNames) == kHangulCheckCount);

}  // namespace

// Gives "?" for values outside the table, Count included.
const char* HangulCheckName(HangulCheck check) {
    const int i = static_cast<int>(check);
    return i >= 0 && i < kHangulCheckCount ? kCheckNames[i] : "?";
}

// Calls the check directly, without the table's conditions and without seeding the result, so the
// check sees whatever code the caller left there. Without a result or measures it does nothing.
void RunHangulCheck(HangulCheck check, const ComponentCheckArgs& args) {
    const int i = static_cast<int>(check);
    if (i >= 0 && i < kHangulCheckCount && args.result != nullptr && args.measures != nullptr)
        HangulCheckTable()[i](args);
}

// For layout 21, position 1 and code 44, the bridge, slant (W below 100) and column run checks
// follow one another while the result is still 44. Once one of them has written another code, the
// End row returns before the notch check; otherwise the notch check runs too.
void CheckHangulComponents(const ComponentCheckArgs& args, std::vector<HangulCheck>* trace,
                           const ComponentCheckFn* checks) {
    if (args.result == nullptr || args.measures == nullptr) return;
    // Leaves the result untouched, as the seeding comes later.
    if (args.position < 1 || args.position > 4) return;
    // Kept apart from the result because rows go on matching the original code after a check has
    // replaced it.
    const int code = args.record.Code(args.position);
    *args.result = code;
    // A replacement table is indexed by the same enum, so it needs a callable entry for every
    // check its rows can reach.
    const ComponentCheckFn* table = checks != nullptr ? checks : HangulCheckTable();
    for (const DispatchRow& row : kDispatch) {
        // Evaluated afresh for each row, after the checks before it have run. If no row applies,
        // the result stays the record's own code.
        if (!RowApplies(row, args, code)) continue;
        // Leaves the whole walk, so an End row must stand after the checks that may change the
        // result and before those it is meant to hold back.
        if (row.action == Action::End) return;
        // Recorded before the call, so the trace lists checks in the order they start, including
        // those that leave the result as it was.
        if (trace != nullptr) trace->push_back(row.check);
        table[static_cast<int>(row.check)](args);
    }
}

}  // namespace engine::korean::hangul
