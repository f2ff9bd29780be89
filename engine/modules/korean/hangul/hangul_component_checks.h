#pragma once

// The Hangul component checks: after the vowel analysis of a syllable, every
// further component position of its layout record is checked by a fixed
// sequence of stroke tests (chosen by layout type, position, the record's
// codes, the current result and the image size). Each test looks for one
// stroke configuration and, when the image contradicts the expected
// component, writes the component code (40..56) the image shows into the
// result; the verification then looks for a candidate carrying that code.
//
// Conventions are those of the analyses (hangul_syllable.h): row 0 is the
// bottom row, "above" a larger row index, "left" a smaller column index; all
// reads go through checked accessors.

#include <cstdint>
#include <vector>

#include "modules/korean/hangul/hangul_syllable.h"

namespace engine::korean::hangul {

// Everything one component check may read, and the cells it may write: the
// result, the in-place recount of columnInk and (one check) stem2Left.
struct ComponentCheckArgs {
    PixelView image;
    InkArray columnInk;
    InkArray rowInk;
    int W = 0;
    int H = 0;
    int32_t maxColumnInk = 0;
    int32_t maxColumnIndex = 0;
    int32_t maxRowInk = 0;
    int32_t splitRow = 0;
    HangulLayoutRecord record;
    int32_t* result = nullptr;
    SyllableMeasures* measures = nullptr;  // lowerTop, barTop, barBottom, stemLeft, stem2Left, stemCount
    int position = 0;                      // 1..4

    int T() const { return record.Type(); }
    int c1() const { return record.Code(1); }
    int c2() const { return record.Code(2); }
    int c3() const { return record.Code(3); }
    int Result() const { return result != nullptr ? *result : 0; }
    void Write(int code) const {
        if (result != nullptr) *result = code;
    }
};

// The pixel at byte offset row x W + column of the image buffer: the checks'
// neighbour reads one column left of column 0 or right of column W - 1 land
// on the adjacent byte of the row below or above, as the scans expect; a read
// before the first or past the last byte is background.
inline int PixelAtOffset(const PixelView& image, int row, int column) {
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) return 0;
    const int64_t offset = static_cast<int64_t>(row) * image.width + column;
    const int64_t size = static_cast<int64_t>(image.width) * image.height;
    if (offset < 0 || offset >= size) return 0;
    return image.pixels[offset] == 1;
}

// Recounts columnInk in place for columns 0..count - 1 over rows
// [firstRow, endRow), without the running maximum; later checks of the same
// syllable read the recount.
inline void RecountColumnInk(const ComponentCheckArgs& a, int count, int firstRow, int endRow) {
    int32_t off = -1, column = 0;
    ProjectSyllableColumns(a.image, a.columnInk, a.W, &off, &column, count, firstRow, endRow);
}

// --- The three scans the checks share ---------------------------------------

// Counts groups of heavy rows (rowInk >= threshold) over rows [first, end).
// A light row opens a gap; a heavy row after a gap counts one more group; the
// first heavy row counts the first group; a heavy row that drops by a third
// or more from the row below also opens a gap (without counting); any other
// heavy row closes the gap and, in mode 1, adds one to *extra.
void CountStrokeGroups(InkArray rowInk, int first, int end, int threshold, int* groups, int mode, int* extra);

// Counts the indexes a in [first, end), a > 0, where the profile rises to the
// threshold (profile[a] >= threshold > profile[a - 1]); after each rise the
// scan skips `skip` further indexes.
void CountRisingEdges(InkArray profile, int first, int end, int threshold, int skip, int* count);

// The first column x in [first, end) of `row` with two ink pixels at x and
// x + 1 and, unless mode is 1, a third at x + 2; stored in *column, which
// keeps its value when there is none.
void FindRunStart(const PixelView& image, int W, int first, int end, int row, int* column, int mode);

// --- Small profile and counter operations ---------------------------------

// The largest value of the profile over [first, end); 0 for an empty range.
int ProfileMaximum(InkArray profile, int first, int end);
// Running maximum (minimum) and its index over [first, end): an entry beyond
// *extreme replaces both; the first extreme wins.
void ProfileArgMaximum(InkArray profile, int first, int end, int* extreme, int* index);
void ProfileArgMinimum(InkArray profile, int first, int end, int* extreme, int* index);
// Counts one more hit and stores *value in the first, second or third cell by
// the new count (none after the third); then *value grows by `step`.
void RecordNthValue(int* counter, int* first, int* second, int* third, int* value, int step);
// Counts one more hit, stores *value in *cell on the first one, then *value
// grows by `step`.
void RecordFirstValue(int* counter, int* cell, int* value, int step);
// Counts one and adds `step` to *sum.
void AdvanceCounter(int* counter, int* sum, int step);
// Adds value and *second to *sum and clears *second.
void AddAndClear(int* sum, int value, int* second);
// index + 2 when profile[index + 2] >= profile[index + 1], else index + 1.
int PickNextOrSecondNext(InkArray profile, int index);
// Counts one call; from the second call on writes 49 into *result.
void MarkSecondCall(int* counter, int32_t* result);
// The first index of [first, last] whose value exceeds the threshold, stored
// in *cell (left alone when there is none).
void FindFirstAbove(InkArray profile, int first, int last, int threshold, int* cell);

// --- The checks and their dispatcher ---------------------------------------

enum class HangulCheck : uint8_t {
    Check40ByRisingEdge,
    Check40ByStackedRuns,
    Check40ByHangingStrokes,
    Check42ByWideningRun,
    Check42ByLowerBarStart,
    Check42ByBarCount,
    Check42ByStemCrossings,
    Check43ByBarPair,
    CheckStemWithOneBar,
    Check44ByColumnRuns,
    Check44ByBarCount,
    Check44ByBridge,
    Check44ByNotch,
    Check44BySlant,
    Check45ByBars,
    Check48ByRiseCount,
    Check48ByLeftEdgeJump,
    Check48ByLowerJumpRow,
    Check49ByJumpRow,
    Check50ByRunTops,
    Check50ByLowerColumns,
    Check51ByStackedEnds,
    Check51ByBarCount,
    Check51ByBarStarts,
    Check51ByBarDistance,
    Check53ByTopRow,
    Check54ByBarStarts,
    Check54ByHeavyRows,
    Check54ByLowBar,
    Check55ByColumnGroups,
    Check55ByValley,
    Check56ByColumnPair,
    Count
};
constexpr int kHangulCheckCount = static_cast<int>(HangulCheck::Count);

// The check's name as used in traces and reports.
const char* HangulCheckName(HangulCheck check);

using ComponentCheckFn = void (*)(const ComponentCheckArgs& args);

// The checks, indexed by HangulCheck.
const ComponentCheckFn* HangulCheckTable();

// Runs the check of that name on the arguments.
void RunHangulCheck(HangulCheck check, const ComponentCheckArgs& args);

// Sets the result to the record's code at args.position and runs that
// position's checks in their order, each when its condition holds at that
// moment (conditions on the result see the codes written by earlier checks).
// Checks run are appended to *trace when it is given. `checks` replaces the
// check table (tests script the checks' results through it); null runs the
// real checks.
void CheckHangulComponents(const ComponentCheckArgs& args, std::vector<HangulCheck>* trace = nullptr,
                           const ComponentCheckFn* checks = nullptr);

// The individual checks (each writes at most one code into the result).
void Check40ByRisingEdge(const ComponentCheckArgs& a);
void Check40ByStackedRuns(const ComponentCheckArgs& a);
void Check40ByHangingStrokes(const ComponentCheckArgs& a);
void Check42ByStemCrossings(const ComponentCheckArgs& a);
void Check42ByWideningRun(const ComponentCheckArgs& a);
void Check42ByLowerBarStart(const ComponentCheckArgs& a);
void Check43ByBarPair(const ComponentCheckArgs& a);
void Check42ByBarCount(const ComponentCheckArgs& a);
void Check44ByColumnRuns(const ComponentCheckArgs& a);
void Check44ByBarCount(const ComponentCheckArgs& a);
void Check44ByNotch(const ComponentCheckArgs& a);
void Check44BySlant(const ComponentCheckArgs& a);
void Check50ByRunTops(const ComponentCheckArgs& a);
void Check50ByLowerColumns(const ComponentCheckArgs& a);
void Check51ByBarCount(const ComponentCheckArgs& a);
void Check51ByBarStarts(const ComponentCheckArgs& a);
void Check51ByBarDistance(const ComponentCheckArgs& a);
void Check53ByTopRow(const ComponentCheckArgs& a);
void Check54ByBarStarts(const ComponentCheckArgs& a);
void Check55ByColumnGroups(const ComponentCheckArgs& a);
void Check54ByHeavyRows(const ComponentCheckArgs& a);
void Check54ByLowBar(const ComponentCheckArgs& a);
void Check55ByValley(const ComponentCheckArgs& a);
void Check56ByColumnPair(const ComponentCheckArgs& a);
void CheckStemWithOneBar(const ComponentCheckArgs& a);
void Check44ByBridge(const ComponentCheckArgs& a);
void Check45ByBars(const ComponentCheckArgs& a);
void Check48ByRiseCount(const ComponentCheckArgs& a);
void Check48ByLeftEdgeJump(const ComponentCheckArgs& a);
void Check48ByLowerJumpRow(const ComponentCheckArgs& a);
void Check49ByJumpRow(const ComponentCheckArgs& a);
void Check51ByStackedEnds(const ComponentCheckArgs& a);

// The measures the routers hand over to (each writes at most one code).
void BridgeBetweenStems(const ComponentCheckArgs& a);
void StartsBetweenBars(const ComponentCheckArgs& a);
void BridgeBelowTop(const ComponentCheckArgs& a);
void LowerBarPair(const ComponentCheckArgs& a);
void BarJoinBetweenColumns(const ComponentCheckArgs& a);
void BarsAndStartsType32(const ComponentCheckArgs& a);
void BarsAndStartsType33(const ComponentCheckArgs& a);
void JumpRowType21(const ComponentCheckArgs& a);
void JumpRowUpper(const ComponentCheckArgs& a);
void JumpRowBesideStem(const ComponentCheckArgs& a);
void StackedEndsType2x(const ComponentCheckArgs& a);
void StackedEndsType33(const ComponentCheckArgs& a);

// The slant measures of Check44BySlant: each sets or clears *slant.
void SlantBesideStems(const ComponentCheckArgs& a, bool* slant);
void SlantBelowBar(const ComponentCheckArgs& a, bool* slant);
void SlantFromTop(const ComponentCheckArgs& a, bool* slant);
void SlantBelowLowerTop(const ComponentCheckArgs& a, bool* slant);
void SlantLowerHalf(const ComponentCheckArgs& a, bool* slant);

}  // namespace engine::korean::hangul
