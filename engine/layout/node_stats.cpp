/*
 * Measures the spacing of a node's children and stores it in the node. A measurement allocates a
 * profile with one counter per pixel position, adds the extents of the children, reduces it to
 * mean run and gap lengths and frees it. The reduction uses the profile as its scratch space, so a
 * profile serves for one analysis. SetNodeStats orders the children and then runs the row and the
 * character measurement; the angle functions at the end stand apart from this.
 */
#include "layout/node_stats.h"

#include <cmath>
#include <cstdlib>

#include "base/data_file.h"
#include "base/engine_status.h"
#include "base/node_ops.h"
#include "layout/line_records.h"
#include "layout/node_merge.h"

namespace engine {

// The attr word holds the flow in its upper half and the character size in its lower half, so
// either can be set without disturbing the other.
void SetNodeFlowOrient(LayoutNode* node, uint16_t flow) {
    SetAttrHigh16(&node->attr, flow);
}
void SetNodeCharSize(LayoutNode* node, uint16_t size) {
    SetAttrLow16(&node->attr, size);
}

// Without compute the measured values are reset to their unmeasured state. With compute but no
// children both measurements return early and the earlier values stay.
void SetNodeStats(LayoutNode* node, uint16_t flow, int32_t word32, uint16_t word16, int32_t compute) {
    if (node == nullptr) return;
    SetNodeFlowOrient(node, flow);
    node->cand.reject = word32;
    node->cand.count = word16;
    if (compute) {
        OrderChildrenByLeft(node);
        MeasureNodeRows(node);
        MeasureCharGaps(node);
    } else {
        lineGap(node) = kNotMeasured;
        charGap(node) = kNotMeasured;
        node->mark = 0;
        SetNodeCharSize(node, 0);
    }
}

// Takes the mean height of the covered bands as character size and the mean blank between them as
// line gap. A single child gives gap 0 and the node's own height. On 0 nothing has been written.
int MeasureNodeRows(LayoutNode* node) {
    if (node == nullptr || node->child == nullptr) return 0;
    const int32_t height = NodeHeight(node);
    if (node->child->next == nullptr) {
        lineGap(node) = 0;
        SetNodeCharSize(node, static_cast<uint16_t>(height));
        return 1;
    }
    int32_t* profile = nullptr;
    int32_t count = 0;
    if (AllocProfile(node, 0, &profile, &count) != 0) return 0;
    AddChildExtents(node, node->box, node->boxValue, 0, profile, count);
    int32_t mr = 0, mg = 0;
    AnalyzeProfileRuns(profile, count, 0, &mr, nullptr, nullptr, &mg, nullptr, nullptr);
    std::free(profile);

    int32_t size = mr;
    if (mg == 0 && mr == height) {
        // The children form one unbroken band: their own sizes may tell more.
        int64_t sum = 0;
        int32_t n = 0;
        int32_t minimum = height;
        for (LayoutNode* c = node->child; c; c = c->next) {
            const int32_t s = CalcLineCharSize(c);
            sum += s;
            ++n;
            if (s < minimum) minimum = s;
        }
        const int64_t m = sum / n;
        // Three children of sizes 30, 32 and 34 in a node 100 high have mean 32; together they
        // stay within one and a half heights and the smallest exceeds half the mean, so 32
        // replaces 100.
        if (2 * m * n <= 3 * int64_t{height} && 2 * int64_t{minimum} > m) size = static_cast<int32_t>(m);
    }
    lineGap(node) = static_cast<uint16_t>(mg);
    SetNodeCharSize(node, static_cast<uint16_t>(size));
    return 1;
}

// Averages the mean gap of the children, where a child without gaps counts as 0: gaps 4, 6 and 0
// give 3. If one profile cannot be allocated, charGap keeps its old value.
int MeasureCharGaps(LayoutNode* node) {
    if (node == nullptr || node->child == nullptr) return 0;
    int64_t sum = 0;
    int32_t n = 0;
    for (LayoutNode* c = node->child; c; c = c->next) {
        int32_t* profile = nullptr;
        int32_t count = 0;
        if (AllocProfile(c, 1, &profile, &count) != 0) return 0;
        AddChildExtents(c, c->box, c->boxValue, 1, profile, count);
        int32_t gap = 0;
        AnalyzeProfileRuns(profile, count, 0, nullptr, nullptr, nullptr, &gap, nullptr, nullptr);
        std::free(profile);
        sum += gap;
        ++n;
    }
    charGap(node) = static_cast<uint16_t>(sum / n);
    return 1;
}

// Returns 0 on success, and the caller then frees the profile with std::free. The cell beyond the
// extent is there because the analysis counts a run only once a blank cell follows it.
int AllocProfile(const LayoutNode* node, int32_t axis, int32_t** profile, int32_t* count) {
    if (profile == nullptr || count == nullptr || node == nullptr) return kStatusFailed;
    const int32_t extent = axis == 0 ? NodeHeight(node) : NodeWidth(node);
    // A box with no extent (edges out of order) has no profile.
    if (extent < 1) return kStatusFailed;
    auto* p = static_cast<int32_t*>(ZeroAlloc(0, (extent + 1) * static_cast<int32_t>(sizeof(int32_t))));
    if (p == nullptr) return kStatusFailed;
    *profile = p;
    *count = extent + 1;
    return 0;
}

int AddChildExtents(const LayoutNode* node, BoxRect origin, int16_t, int32_t axis, int32_t* profile, int32_t count) {
    for (const LayoutNode* c = node->child; c; c = c->next) {
        const int32_t from = axis == 0 ? c->box.bottom : c->box.left;
        const int32_t to = axis == 0 ? c->box.top : c->box.right;
        const int32_t base = axis == 0 ? origin.bottom : origin.left;
        for (int32_t v = from; v <= to; ++v) {
            const int32_t i = v - base;
            // A child that begins before the origin adds nothing, and one that runs past the last
            // cell is cut there.
            if (i < 0 || i >= count) break;
            profile[i] += 1;
        }
    }
    return 0;
}

int AddGrandchildExtents(const LayoutNode* node, int32_t axis, int32_t* profile, int32_t count) {
    for (const LayoutNode* c = node->child; c; c = c->next) {
        // The origin is the outer node's box, so the extents from different children fall into one
        // common frame.
        AddChildExtents(c, node->box, node->boxValue, axis, profile, count);
    }
    return 0;
}

// Scans once and rewrites p on the way: a covered cell becomes 0, a blank cell the length of the
// blank stretch up to it. A zero in the previous cell therefore means that a run has just ended.
// Reported positions are the last cell of a run or gap.
int AnalyzeProfileRuns(int32_t* p, int32_t count, int32_t minRun, int32_t* meanRun, int32_t* longestRunPos,
                       int32_t* longestRunLen, int32_t* meanGap, int32_t* widestGapPos, int32_t* widestGapLen) {
    if (p == nullptr) return 0;
    if (meanRun) *meanRun = 0;
    if (meanGap) *meanGap = 0;
    if (widestGapPos) *widestGapPos = -1;
    if (count <= 0) return 1;

    int32_t k = 0, c = 0;
    int32_t nRun = 0, sumRun = 0, maxRun = 0;
    int32_t nGap = 0, sumGap = 0, maxGap = 0;
    bool pending = false;

    if (p[0] != 0) {
        k = 1;
        c = p[0];
        p[0] = 0;
    } else {
        p[0] = 1;
    }
    for (int32_t i = 1; i < count; ++i) {
        if (p[i] != 0) {
            if (p[i] > c) c = p[i];
            p[i] = 0;
            k += 1;
            // Blank cells before the first run are not a gap, and those after the last run are not
            // counted because no covered cell follows.
            if (p[i - 1] != 0 && (nRun > 0 || pending)) {
                const int32_t g = p[i - 1];
                sumGap += g;
                nGap += 1;
                pending = false;
                if (g > maxGap) {
                    maxGap = g;
                    if (widestGapPos) *widestGapPos = i - 1;
                    if (widestGapLen) *widestGapLen = g;
                }
            }
        } else {
            p[i] = p[i - 1] + 1;
            if (p[i - 1] == 0) {
                if (k <= 6 && c <= 1) {
                    // A thin run counts as blank: the stretch goes on across it.
                    pending = true;
                    // With a stretch of 4 before a thin run of 3, the next blank cell gets 4 + 3 +
                    // 1 = 8. A thin run that began at cell 0 has no cell before it, so i itself is
                    // the length.
                    p[i] = (i == k) ? i : p[i - k - 1] + k + 1;
                } else if (k > minRun) {
                    sumRun += k;
                    nRun += 1;
                    if (k > maxRun) {
                        maxRun = k;
                        if (longestRunPos) *longestRunPos = i - 1;
                        if (longestRunLen) *longestRunLen = k;
                    }
                }
                c = 0;
                k = 0;
            }
        }
    }
    // A longest run of more than twice the mean is left out: runs 10, 12 and 50 give 11. One run
    // alone cannot meet the condition, so nRun stays above zero.
    if (nRun > 0 && int64_t{maxRun} * nRun > 2 * int64_t{sumRun}) {
        sumRun -= maxRun;
        nRun -= 1;
    }
    if (meanRun) *meanRun = nRun > 0 ? sumRun / nRun : 0;
    if (meanGap) *meanGap = nGap > 0 ? sumGap / nGap : 0;
    return 1;
}

// Gives whole degrees, cut towards zero: a rise of 10 over 100 is 5.7 degrees and yields 5.
// Because dx has no sign, the sign of the angle comes from the order of the two points; at equal x
// the result is 0 or 90 degrees either way.
void SlopeAngles(int32_t x1, int32_t t1, int32_t b1, int32_t x2, int32_t t2, int32_t b2, int16_t* topAngle,
                 int16_t* bottomAngle) {
    const double dx = std::abs(static_cast<double>(x2) - x1);
    const double k = 180.0 / 3.14159265;
    *topAngle = static_cast<int16_t>(static_cast<int32_t>(std::atan2(static_cast<double>(t1) - t2, dx) * k));
    *bottomAngle = static_cast<int16_t>(static_cast<int32_t>(std::atan2(static_cast<double>(b1) - b2, dx) * k));
}

void CentreSlopeAngles(const LineComponent& a, const LineComponent& b, int16_t* topAngle, int16_t* bottomAngle) {
    SlopeAngles(a.centreX, a.bandTop, a.bandBottom, b.centreX, b.bandTop, b.bandBottom, topAngle, bottomAngle);
}

}  // namespace engine
