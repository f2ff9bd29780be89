/*
 * Turns the row of boxes of one Chinese text line into characters, deciding which neighbouring
 * boxes belong together. Boxes are first measured, and the size statistics give candidate pitches;
 * each pitch is cut into segments, read and scored, and the chosen cut is read in full. A last
 * pass searches again around doubtful characters with a lattice of all short box runs. The steps
 * share one ChineseLineState, whose hypothesis store keeps a state per segment so that a segment
 * already read is not read again. They must run in that order, as each uses the sizes, paths or
 * states left by the one before.
 */
#include "modules/chinese/chinese_segment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "base/engine_status.h"
#include "base/image/mono_crop.h"
#include "modules/chinese/chinese_context.h"
#include "modules/chinese/chinese_module.h"
#include "modules/cjk/cjk_char_image.h"
#include "modules/cjk/cjk_code_maps.h"

namespace engine::chinese {

namespace {

// Code constants here are written as national codes, while recogniser results carry the engine's
// own codes. E converts a constant for direct comparison; the sorted tables go the other way and
// are searched with a result converted back by NationalOfCode.
constexpr uint16_t E(uint16_t national) {
    return cjk::CodeOfNational(national);
}

using cjk::HeightOf;
using cjk::WidthOf;

using cjk::BestCode;
using cjk::BestDistance;

// The lookup relies on ascending order, so a new table entry must go in its place by value, and
// the count given by the caller must grow with it.
bool InSortedNational(const uint16_t* table, int count, uint16_t national) {
    return cjk::FindSortedCode(table, count, national) >= 0;
}

// Address and contact words (national codes, ascending).
constexpr uint16_t kBig5AddressWords[] = {0xA5F3, 0xA661, 0xA6E6, 0xA77D, 0xA949, 0xAC71, 0xB0CA, 0xB2CE, 0xB5F3,
                                          0xB66C, 0xB6C7, 0xB8B9, 0xB8DC, 0xB8F4, 0xBCD3, 0xBD73, 0xBEF7, 0xC2E0};
constexpr uint16_t kGbAddressWords[] = {0xB1E0, 0xB4AB, 0xB5D8, 0xB6AF, 0xB6CE, 0xBAF4, 0xBBB0, 0xBBFA, 0xBCFE, 0xBDD6,
                                        0xC2A5, 0xC2B7, 0xC2EB, 0xCDB3, 0xD0C5, 0xD0D0, 0xD3CA, 0xD6B7, 0xD7A1, 0xD7AA};

// Characters whose pieces the layout often cuts apart (national, ascending).
constexpr uint16_t kBig5TwoPart[] = {
    0xA44B, 0xA470, 0xA4B2, 0xA4C2, 0xA4C6, 0xA4D5, 0xA4DF, 0xA4E3, 0xA550, 0xA55B, 0xA55F, 0xA566, 0xA56E, 0xA573,
    0xA577, 0xA57E, 0xA5B7, 0xA5BE, 0xA5C6, 0xA5C7, 0xA5E4, 0xA5FC, 0xA645, 0xA646, 0xA647, 0xA660, 0xA6B5, 0xA6C9,
    0xA6FB, 0xA742, 0xA74D, 0xA74F, 0xA751, 0xA759, 0xA75A, 0xA761, 0xA76F, 0xA851, 0xA8BA, 0xA8D9, 0xA8EA, 0xA944,
    0xA945, 0xA9AC, 0xA9D2, 0xAA41, 0xAA67, 0xAA79, 0xAAB6, 0xAAC2, 0xAAF5, 0xAAF9, 0xAB44, 0xAB51, 0xAB62, 0xAB63,
    0xAB64, 0xAB66, 0xAB68, 0xAB7C, 0xABA5, 0xABD3, 0xABDC, 0xAC44, 0xACAB, 0xACAD, 0xAD72, 0xADA6, 0xADD2, 0xADD3,
    0xADD6, 0xAE7A, 0xAEE7, 0xAEFE, 0xAF4A, 0xB043, 0xB056, 0xB078, 0xB07A, 0xB0AB, 0xB0D8, 0xB0E8, 0xB172, 0xB1BF,
    0xB1C6, 0xB249, 0xB2B7, 0xB3A9, 0xB3D0, 0xB5CC, 0xB5E1, 0xB85C, 0xB8DA, 0xB9A5, 0xBA5E, 0xBDDA};
constexpr uint16_t kGbTwoPart[] = {
    0xA1AD, 0xA1B0, 0xA1B1, 0xA2C5, 0xA2C6, 0xA2C7, 0xA2C8, 0xA2C9, 0xA2CA, 0xA2CB, 0xA2CC, 0xA2CD, 0xA2F2,
    0xB0C7, 0xB0C8, 0xB0CB, 0xB0DD, 0xB1B1, 0xB1F0, 0xB2B0, 0xB2B9, 0xB4A8, 0xB6F9, 0xB7C7, 0xB7C8, 0xB7CC,
    0xB8BC, 0xB8D5, 0xBBAF, 0xBBEC, 0xBCB4, 0xBDCB, 0xBDD0, 0xBEC9, 0xC0C9, 0xC0F1, 0xC1D9, 0xC2D1, 0xC3AE,
    0xC3C5, 0xC5BF, 0xC5C5, 0xC5C7, 0xC6CB, 0xC6CD, 0xC6D3, 0xC6EE, 0xCBA7, 0xCBEF, 0xCCF4, 0xCCF7, 0xCDE2,
    0xCED4, 0xCFF7, 0xD0A1, 0xD0C4, 0xD1B1, 0xD1B5, 0xD1BE, 0xD1DB, 0xD2A6, 0xD2FD, 0xD4FA, 0xD5D7};
// IsTwoPartCharacter passes 96 and 64 as plain numbers; these checks stop the build when a table
// changes and its count does not.
static_assert(sizeof(kBig5TwoPart) / sizeof(kBig5TwoPart[0]) == 96);
static_assert(sizeof(kGbTwoPart) / sizeof(kGbTwoPart[0]) == 64);

// Characters after which a narrow box is looked at again: 電 台 / 电 台.
bool IsNarrowBoxContext(uint16_t code, bool simplified) {
    return simplified ? (code == E(0xB5E7) || code == E(0xCCA8)) : (code == E(0xB971) || code == E(0xA578));
}

// A box of the line from its node.
struct LineBox {
    BoxRect box;
    int16_t value;
};

// The 32-bit float value truncated to an integer.
int32_t Trunc(double v) {
    return static_cast<int32_t>(v);
}

}  // namespace

// Needs boxCount set beforehand, since it sizes the store and both paths. The two lengths are
// reset only on success, so a caller must stop at any other status instead of using the old paths.
int ChineseLineState::PrepareHypotheses(const BoxRect* boxes, const int16_t* values) {
    const int status = cjk::PrepareLineHypotheses(boxCount, kMaxLineBoxes, boxes, values, &hyp, &searchPath, &charPath);
    if (status != kStatusOk) return status;
    searchPathLength = 0;
    charCount = 0;
    return kStatusOk;
}

// ---------------------------------------------------------------------------
// Box shapes and size statistics.

namespace {

// The relation bits of box b against its neighbour n (before: shift 0,
// after: shift 4).
uint16_t RelationBits(const BoxRect& b, const BoxRect& n, int shift) {
    // Heights run upwards here: top is the larger number. For a neighbour with bottom 0, top 29
    // and height 30, a box is raised when its bottom is above 19, lowered when its top is below
    // 10, and in the middle when it lies strictly between 7 and 22.
    const int32_t hn = HeightOf(n);
    const int32_t third = hn / 3;
    const int32_t quarter = hn / 4;
    uint16_t bits = 0;
    const bool raised = b.bottom > n.top - third;
    if (raised) {
        bits |= kRaisedBefore;
    } else if (b.top < n.bottom + third) {
        bits |= kLoweredBefore;
    }
    // Tested apart from the other two because they can overlap: against that neighbour, a box from
    // 20 to 21 is both raised and in the middle.
    if (b.bottom > n.bottom + quarter && b.top < n.top - quarter) bits |= kMiddleBefore;
    // The bits are built in the position for the neighbour before; the shift by 4 moves them to
    // the position for the one after.
    return static_cast<uint16_t>(bits << shift);
}

}  // namespace

int16_t ClassifyBoxShapes(const LayoutNode* lineNode, int32_t flow, BoxSize* boxSizes, int16_t* boxGaps,
                          uint16_t* boxShapes, SizeStat* widthStat, SizeStat* heightStat, SizeStat* gapStat) {
    // Without a line nothing is written to the outputs, so the caller must test the returned count
    // before it uses them.
    if (lineNode == nullptr) return 0;
    int count = 0;
    for (const LayoutNode* n = lineNode->child; n != nullptr && count < kBoxCountCap; n = n->next, ++count) {
        const BoxRect& b = n->box;
        boxSizes[count] = BoxSize{WidthOf(b), HeightOf(b)};
        // Measured between inclusive edges: a box ending at 19 and one starting at 23 have a gap
        // of 3. Overlapping boxes give a negative gap, and the entry of the last box is not
        // written.
        if (n->next != nullptr) boxGaps[count] = static_cast<int16_t>(n->next->box.left - b.right - 1);
        uint16_t shape = BoxShapeClass(boxSizes[count].width, boxSizes[count].height);
        // With flow 1 the sibling order is opposite to the reading order, so the neighbours change
        // places. The gaps above still follow the sibling order.
        const LayoutNode* before = flow == 1 ? n->next : n->prev;
        const LayoutNode* after = flow == 1 ? n->prev : n->next;
        if (before != nullptr) shape |= RelationBits(b, before->box, 0);
        if (after != nullptr) shape |= RelationBits(b, after->box, 4);
        boxShapes[count] = shape;
    }
    // A line that reaches the cap has its boxes measured but gets no statistics. The count
    // returned is then larger than PrepareHypotheses accepts.
    if (count >= kBoxCountCap) return static_cast<int16_t>(count);
    if (count == 0) return 0;

    std::array<int16_t, kBoxCountCap> values{};
    for (int i = 0; i < count; ++i) values[i] = static_cast<int16_t>(boxSizes[i].width);
    SizeStatistics(values.data(), boxShapes, count, &widthStat->typical, &widthStat->second, kSizeWidths);
    for (int i = 0; i < count; ++i) values[i] = static_cast<int16_t>(boxSizes[i].height);
    SizeStatistics(values.data(), boxShapes, count, &heightStat->typical, &heightStat->second, kSizeHeights);
    SizeStat gaps;
    // There is one gap fewer than boxes, so a line of one box passes 0 and gets zero for both
    // values.
    SizeStatistics(boxGaps, boxShapes, count - 1, &gaps.typical, &gaps.second, kSizeGaps);
    // In a short line of large characters the wider gap group is taken as the gap between
    // characters. Six boxes of height 60 with gaps 4 and 30 end with a typical gap of 30 and no
    // second one.
    if (gaps.second >= 25.0f && heightStat->typical >= 50.0f && count < 10) {
        gaps.typical = gaps.second;
        gaps.second = 0.0f;
    }
    *gapStat = gaps;
    // Widely spaced lines of up to six boxes get the same treatment for widths: with widths 20 and
    // 40, a typical gap above 30 and one height group, 40 becomes the typical width.
    if (count < 7 && gapStat->typical > 30.0f && widthStat->typical < widthStat->second && heightStat->second == 0.0f) {
        widthStat->typical = widthStat->second;
        widthStat->second = 0.0f;
    }
    return static_cast<int16_t>(count);
}

// Splits the values at their trimmed mean and compares the means of the two halves. Widths 20, 20,
// 20, 40, 40 split at 28 and give typical 20, second 40. With 20, 20, 40, 40, 40 the larger group
// wins, giving 40 and 0. With 30, 30, 40, 40 the halves are close enough to count as one group,
// giving 35 and 0.
void SizeStatistics(const int16_t* values, const uint16_t* shapes, int n, float* typical, float* second, int kind) {
    *typical = 0.0f;
    *second = 0.0f;
    if (n <= 0) return;
    // Boxes with these bits in their shape word are left out of the width or height means. Gaps
    // use no mask, so all of them take part.
    const uint16_t mask = kind == kSizeWidths ? 0x3 : kind == kSizeHeights ? 0x70 : 0;
    // Widths and heights up to 10 are set aside as too small to tell the character size; for gaps,
    // only touching or overlapping boxes are.
    const int32_t smallLimit = kind == kSizeGaps ? 0 : 10;

    int64_t total = 0;
    for (int i = 0; i < n; ++i) total += values[i];
    // The division drops the fraction. For gaps the mean can be zero or negative; every positive
    // gap then counts as large, nothing is kept, and the trimmed value falls back to the plain
    // mean.
    const int64_t mean = total / n;
    int64_t keptSum = 0, smallSum = 0, largeSum = 0;
    int keptCount = 0, smallCount = 0, largeCount = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t v = values[i];
        if (v <= smallLimit) {
            smallSum += v;
            ++smallCount;
        } else if (v >= 3 * mean) {
            largeSum += v;
            ++largeCount;
        } else if ((shapes[i] & mask) == 0) {
            keptSum += v;
            ++keptCount;
        }
    }
    const float trimmed = keptCount > 0 ? static_cast<float>(keptSum) / static_cast<float>(keptCount)
                                        : static_cast<float>(total) / static_cast<float>(n);
    const int32_t t = static_cast<int32_t>(trimmed);
    int64_t lowSum = 0, highSum = 0;
    int lowCount = 0, highCount = 0;
    for (int i = 0; i < n; ++i) {
        if ((shapes[i] & mask) != 0) continue;
        if (values[i] > t) {
            highSum += values[i];
            ++highCount;
        } else {
            lowSum += values[i];
            ++lowCount;
        }
    }
    // The small values lie in the low group and the large ones in the high group, so each is taken
    // out of its own group before the means are formed.
    lowSum -= smallSum;
    lowCount -= smallCount;
    highSum -= largeSum;
    highCount -= largeCount;
    const float lowMean = lowCount > 0 ? static_cast<float>(lowSum) / static_cast<float>(lowCount) : 0.0f;
    const float highMean = highCount > 0 ? static_cast<float>(highSum) / static_cast<float>(highCount) : 0.0f;
    // With no high group the low mean is compared with itself, which leads to the single-group
    // result below.
    const float ref = highMean != 0.0f ? highMean : lowMean;
    // The groups count as one when the low mean is at least two thirds of the high mean: 30
    // against 40 passes, 20 against 40 does not.
    if (15.0 * lowMean >= 10.0 * ref) {
        *typical = trimmed;
        *second = 0.0f;
    } else if (lowCount >= highCount) {
        *typical = lowMean;
        *second = highMean;
    } else {
        *typical = highMean;
        *second = 0.0f;
    }
}

// ---------------------------------------------------------------------------
// Segment recognition and scoring.

bool IsAddressWord(uint16_t code, bool simplified) {
    // Single-byte codes leave before the conversion, since the tables hold two-byte characters
    // only. The counts 20 and 18 are written by hand and must follow the tables.
    if (code < 256) return false;
    const uint16_t national = cjk::NationalOfCode(code);
    return simplified ? InSortedNational(kGbAddressWords, 20, national)
                      : InSortedNational(kBig5AddressWords, 18, national);
}

// Decides whether a dash, point or comma sits where such a mark belongs, using the relation bits
// of the segment's first box. Only a neighbour taller than two thirds of `size` is a fit measure:
// at size 30 it needs a height of 21. The box before is preferred, then the box after; with
// neither, the mark gets the benefit of the doubt.
bool IsMarkNotRaised(const ChineseLineState& state, int hypothesis, int32_t size) {
    const int s = state.hyp.StartOf(hypothesis);
    auto fullSize = [&](int box) { return 2 * size < 3 * state.boxSizes[static_cast<size_t>(box)].height; };
    if (s > 0 && fullSize(s - 1)) return (state.boxShapes[static_cast<size_t>(s)] & kRaisedBefore) == 0;
    if (s + 1 < state.boxCount && fullSize(s + 1)) return (state.boxShapes[static_cast<size_t>(s)] & kRaisedAfter) == 0;
    return true;
}

// Decides whether the classifier is told that the image is small. At size 40, an image with a side
// of 20 or more is not small, and one with both sides below 16 is. For sizes between these, the
// height at which the segment stands beside a larger box settles it.
uint16_t SegmentShapeWord(const ChineseLineState& state, int hypothesis, const BoxRect& cutBox, int32_t size) {
    const int32_t w = WidthOf(cutBox);
    const int32_t h = HeightOf(cutBox);
    const uint16_t base = cjk::SideShapeBits(w, h);
    const uint16_t small = base | cjk::kShapeSmall;
    if (w <= 9 && h <= 9) return small;
    if (2 * w >= size || 2 * h >= size) return base;
    if (state.flow == 1 || (10 * w < 4 * size && 10 * h < 4 * size) || 2 * w < h) return small;

    const int first = state.hyp.StartOf(hypothesis);
    const int last = state.hyp.LastOf(hypothesis);
    // The direct neighbours come first, then boxes further before, then further after. The first
    // one taller than half of `size` serves as the reference; without one, the image is not marked
    // small.
    const int order[6] = {first - 1, last + 1, first - 2, first - 3, last + 2, last + 3};
    int ref = -1;
    for (int box : order) {
        if (box < 0 || box >= state.boxCount) continue;
        if (HeightOf(state.hyp.at(box).box) * 2 > size) {
            ref = box;
            break;
        }
    }
    if (ref < 0) return base;
    const BoxRect& r = state.hyp.at(ref).box;
    const BoxRect& hb = state.hyp.at(hypothesis).box;
    const int32_t rT = r.top, rB = r.bottom, rH = HeightOf(r);
    // The segment escapes the small mark when it stands at mid-height. Against a reference with
    // bottom 0, top 39 and height 40, its bottom must be at most 19 and its top at least 16. Flow
    // 2 makes the same test with top and bottom exchanged.
    if (state.flow == 0) return (rT + rB >= 2 * hb.bottom && hb.top >= rB + 4 * rH / 10) ? base : small;
    if (state.flow == 2) return (2 * hb.top >= rT + rB && rT - 4 * rH / 10 >= hb.bottom) ? base : small;
    return base;
}

// Gives the amount added to the recognition distance, where a lower sum is better. Single-byte
// codes are judged by their position or by how thin they are, Chinese codes by how far they are
// from square. `w` and `h` are those of the cut image, after rotation, while the position tests
// use boxes of the line.
int32_t SegmentPenalty(const ChineseLineState& state, int hypothesis, int32_t size, uint16_t code, int32_t distance,
                       int32_t w, int32_t h) {
    const bool upright = state.rotation == 0 || state.rotation == 2;
    int32_t penalty = 0;
    if (code < 256) {
        if (code == '+') {
            penalty = 150;
        } else if (code == '1') {
            // Has to come before the digit test, which would charge 5000 for the thin shape that
            // is normal for this digit.
            penalty = 0;
        } else if (code == '-') {
            // A dash at its proper height gets a bonus of 700, while a raised one is practically
            // ruled out. Sideways text gets neither, because the relation bits describe up and
            // down in the unrotated line.
            if (upright) penalty = IsMarkNotRaised(state, hypothesis, size) ? -700 : 5000;
        } else if (code >= '0' && code <= '9') {
            penalty = h >= 3 * w ? 5000 : 0;
        } else if (code == '.' || code == ',') {
            if (upright) penalty = IsMarkNotRaised(state, hypothesis, size) ? 0 : 5000;
        }
        return penalty;
    }
    if (state.simplified && (code == E(0xA1B6) || code == E(0xA1B7))) return 0;
    // A tall shape costs 150 times its ratio: 40 high and 20 wide gives 300. A wide shape costs
    // the same way only when it is made of several boxes, as 45 by 30 gives 225, because a single
    // box cannot be the result of a wrong join.
    if (10 * h >= 13 * w) {
        penalty = h * 150 / std::max(w, 1);
    } else if (10 * w <= 12 * h) {
        penalty = 0;
    } else if (state.hyp.LengthOf(hypothesis) == 1) {
        penalty = 0;
    } else {
        penalty = w * 150 / std::max(h, 1);
    }
    // This code is charged when its box is lower than half of `size` and reaches near the top of
    // the line. In a line with top 39 and height 40, that means a top of 29 or more.
    if (state.simplified && upright && code == E(0xA1A2) && state.lineNode != nullptr) {
        const BoxRect& hb = state.hyp.at(hypothesis).box;
        const BoxRect& line = state.lineNode->box;
        if (2 * HeightOf(hb) < size && hb.top >= line.top - HeightOf(line) / 4) penalty += 5000;
    }
    // The bonus for address words needs a distance below 2000, so that a poor reading does not win
    // just because it resembles one of them.
    if (distance <= 1999 && IsAddressWord(code, state.simplified)) penalty -= 700;
    // The penalty is a 16-bit value: a very thin box is held at the largest
    // penalty rather than wrapped round to a bonus.
    return std::clamp<int32_t>(penalty, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
}

// Cuts the segment out of the line image, reads it and, when asked, scores it. The hypothesis must
// already have its box, as that is what gets cut. Its state is not changed here; each caller sets
// the state that fits its own stage.
void RecognizeSegment(ChineseLineState* state, int hypothesis, int32_t size, uint16_t contextCode, bool scoreIt) {
    if (state == nullptr || !state->hyp.Valid(hypothesis)) return;
    cjk::SegmentHypothesis& hyp = state->hyp.at(hypothesis);
    // Cleared first so that every early exit leaves an empty candidate list and not the result of
    // a former reading.
    hyp.cand.count = 0;
    BoxRect box = hyp.box;
    const cjk::CjkScript script = state->simplified ? cjk::CjkScript::kSimplified : cjk::CjkScript::kTraditional;
    // Only the local copy is turned to the orientation of the line image. The stored box keeps the
    // line's coordinates, which the position tests and the search rely on.
    if (state->flow == 1 && state->lineImage.header != nullptr) {
        cjk::TransformBoxOrientation(BitmapHeight(&state->lineImage), BitmapWidth(&state->lineImage), &box, 1, script);
    }
    BITMAPPTR cut{};
    if (CropMirrorRotateBitmap(box, static_cast<int16_t>(state->rotation), &cut, state->lineImage) < 0) {
        // Nothing to read: the hypothesis cannot win a comparison.
        if (scoreIt) hyp.score = cjk::kTooWideScore;
        return;
    }
    const int32_t w = BitmapWidth(&cut);
    const int32_t h = BitmapHeight(&cut);
    // Covers the whole cut image, with the top at h - 1 and the bottom at 0 to match the upward
    // heights of the line boxes.
    const BoxRect cutBox{0, static_cast<int16_t>(h - 1), static_cast<int16_t>(w - 1), 0};
    cjk::CharImage image;
    image.flags = static_cast<uint16_t>(state->classFlags & 0xFF);
    image.setWord = state->simplified ? cjk::kSetSimplified : cjk::kSetTraditional;
    // The names do not run in parallel: the image's optionB takes the line's optionC, and its
    // optionC takes variantB.
    image.optionA = state->variantA;
    image.optionB = state->optionC;
    image.optionC = state->variantB;
    image.optionD = 0;
    image.shape = SegmentShapeWord(*state, hypothesis, cutBox, size);
    if (state->classifier == nullptr) {
        RecognizeWithContext(cutBox, hyp.value, &hyp.cand, contextCode, cut, &image);
    } else {
        // When the region cannot be extracted the classifier is not called, and the segment goes
        // on with no candidates.
        cjk::BitmapRegion region(cut);
        if (region.ExtractBox(cutBox)) {
            image.width = static_cast<uint16_t>(region.width());
            image.height = static_cast<uint16_t>(region.height());
            image.pixels = region.pixels();
            state->classifier->Classify(image, contextCode, state->hyp.StartOf(hypothesis),
                                        state->hyp.LastOf(hypothesis), &hyp.cand);
        }
    }
    // Released on both reading paths, and only after the region above, which was built on this
    // bitmap, has gone out of scope.
    free(cut.header);
    // Without scoring, the hypothesis keeps whatever score it had before.
    if (!scoreIt) return;
    const uint16_t code = BestCode(hyp);
    const int32_t distance = BestDistance(hyp);
    hyp.score = distance + SegmentPenalty(*state, hypothesis, size, code, distance, w, h);
}

// Makes sure `code` stands at `position` or better. A code found further down trades places with
// the one there, while distances stay with their rank. A new code pushes the rest down, and a full
// list loses its last entry. Inserting X at 0 into A, B gives X, A, B, where X keeps the distance
// of A.
void InsertCandidateCode(CandidateList* list, uint16_t code, int position) {
    if (list == nullptr || position < 0 || position >= kMaxCandidates) return;
    const int count = std::min<int>(list->count, kMaxCandidates);
    for (int i = 0; i < count; ++i) {
        if (list->codes[i] != code) continue;
        if (i > position) std::swap(list->codes[i], list->codes[position]);
        return;
    }
    position = std::min(position, count);
    for (int k = kMaxCandidates - 1; k > position; --k) {
        list->codes[k] = list->codes[k - 1];
        list->aux[k] = list->aux[k - 1];
        list->dist[k] = list->dist[k - 1];
    }
    list->codes[position] = code;
    list->count = static_cast<uint16_t>(std::min(count + 1, kMaxCandidates));
}

// A distance of 2000 still passes here, whereas the resegmentation below already treats 2000 as
// doubtful.
bool IsGoodDistance(int32_t distance) {
    return distance < 2001;
}

// Finds the hypothesis that spans all boxes of the entries first..last and makes sure it has a
// reading. The path itself is not changed, so a caller can compare before it commits through
// MergePathEntries. Returns -1 for bad indices or when the store has no segment for that range.
int16_t MergeCharacterEntries(ChineseLineState* state, int first, int last, uint16_t forcedCode) {
    if (state == nullptr || first < 0 || last < first || last >= state->charCount) return -1;
    const int s = state->hyp.StartOf(state->charPath[static_cast<size_t>(first)]);
    const int e = state->hyp.LastOf(state->charPath[static_cast<size_t>(last)]);
    const int h = state->hyp.IndexOfRange(s, e);
    if (h < 0) return -1;
    cjk::SegmentHypothesis& hyp = state->hyp.at(h);
    uint16_t& st = state->hyp.state(h);
    if (st == cjk::kHypUntouched || st == cjk::kHypBoxSet) {
        state->hyp.SetUnionBox(h);
        if (forcedCode == 0) {
            // Read without context at the current pitch, so the result does not depend on the
            // characters around it.
            RecognizeSegment(state, h, Trunc(state->charSize), 0, true);
            st = cjk::kHypChosen;
        } else {
            hyp.cand.count = 1;
            hyp.cand.codes[0] = forcedCode;
            hyp.cand.reject = 0;
            // With a given code nothing is read. The made-up distance of 1500 lies below the limit
            // of 2000, so later tests take the character as well recognised.
            hyp.cand.dist[0] = 1500;
            hyp.score = 1500;
        }
    } else if (forcedCode != 0) {
        // A segment already read keeps its candidates and score; the given code is only moved or
        // inserted at the front.
        InsertCandidateCode(&hyp.cand, forcedCode, 0);
    }
    return static_cast<int16_t>(h);
}

// Puts the merged hypothesis in place of its parts and closes the hole. Merging entries 2 to 4 of
// 8 leaves it at 2, moves 5 to 7 down to 3 to 5 and makes the count 6. When the merge fails the
// path stays as it was.
int16_t MergePathEntries(ChineseLineState* state, int first, int last, uint16_t forcedCode) {
    const int16_t h = MergeCharacterEntries(state, first, last, forcedCode);
    if (h < 0) return -1;
    auto& path = state->charPath;
    path[static_cast<size_t>(first)] = static_cast<uint16_t>(h);
    std::copy(path.begin() + last + 1, path.begin() + state->charCount, path.begin() + first + 1);
    state->charCount = static_cast<uint16_t>(state->charCount - (last - first));
    return h;
}

// ---------------------------------------------------------------------------
// Segmentation search and pitch choice.

int32_t LineGroupMark(const ChineseLineState& state) {
    if (state.lineNode == nullptr || state.lineNode->parent == nullptr) return 0;
    return state.lineNode->parent->mark;
}

// Cuts the line for one assumed pitch without reading anything. The first pass labels each box
// from its gaps, width and relation bits; the second grows runs from left to right and closes one
// when the labels or the size limit forbid joining. `pathOut` needs a slot for every box and
// receives the runs in box order. Returns 0 when the box count does not fit the store.
int16_t SearchSegmentationPath(ChineseLineState* state, uint16_t* hypStates, uint16_t* pathOut, float width,
                               float height, float gap) {
    const int n = state->boxCount;
    if (n < 1 || n > kMaxLineBoxes || state->hyp.boxCount() != n) return 0;
    // The limits are 1.3 and 0.7 times the gap, 0.8 times the width and 1.5 times the larger side.
    // Width 30, height 32 and gap 6 give far 8, near 4, narrow 24 and limit 48.
    const int32_t far = Trunc(13.0 * gap + 5) / 10;
    const int32_t near = Trunc(7.0 * gap + 5) / 10;
    const int32_t narrow = Trunc(8.0 * width + 5) / 10;
    const int32_t limit = Trunc(std::max(width, height)) * 3 / 2;
    auto gapAt = [&](int k) -> int32_t { return state->boxGaps[static_cast<size_t>(k)]; };
    auto widthAt = [&](int k) -> int32_t { return state->boxSizes[static_cast<size_t>(k)].width; };

    // A label combines a group number with flags. Box 0 is not visited by the loop and keeps label
    // 0, which places it in group 0 with no flags.
    std::array<uint16_t, kBoxCountCap> labels{};
    uint16_t g = 0;  // the group counter
    for (int j = 1; j < n; ++j) {
        const int32_t before = gapAt(j - 1);
        const bool last = j == n - 1;
        // The gap after the last box does not exist (a vertical line's last
        // box can carry the after-neighbour bit): it counts as wide.
        const int32_t after = last ? std::numeric_limits<int32_t>::max() : gapAt(j);
        const uint16_t shape = state->boxShapes[static_cast<size_t>(j)];
        const int32_t w = widthAt(j);
        uint16_t label;
        // The relation tests come before the gap tests, so a raised box close to its neighbour is
        // treated as part of that character even where the gap alone would say otherwise.
        if ((shape & kRaisedBefore) != 0 && before <= 2) {
            label = g | kLabelContinues;
        } else if ((shape & kRaisedAfter) != 0 && after < 3) {
            ++g;
            label = g | kLabelJoinsNext;
        } else if (before >= far) {
            ++g;
            // A narrow box after a wide gap is probably the first part of a character, so the next
            // box is invited to join it.
            label = g | (w < narrow ? kLabelWideGap | kLabelJoinsNext : kLabelWideGap);
        } else if (before < near) {
            label = g | kLabelContinues;
        } else if (w >= narrow) {
            ++g;
            label = g;
        } else if ((labels[static_cast<size_t>(j - 1)] & kLabelJoinsNext) == 0) {
            // From here on the box is narrow and the gap before it lies between near and far. If
            // the box before did not ask for a partner, this one opens a group and asks for one
            // itself.
            ++g;
            label = g | kLabelJoinsNext;
        } else if (last) {
            label = g | kLabelContinues;
        } else if (after >= far) {
            label = g | kLabelContinues;
        } else if (after < near) {
            // The box before asked for a partner, but the next box is closer, so the request is
            // passed on. The group number stays the same, which still allows a join on the left in
            // the second pass.
            label = g | kLabelJoinsNext;
        } else if (widthAt(j + 1) >= narrow) {
            label = g | kLabelContinues;
        } else if (after < before) {
            label = g | kLabelJoinsNext;
        } else {
            // Nothing decides between the two sides, so both flags are set and the second pass
            // settles it by size.
            label = g | kLabelJoinsNext | kLabelContinues;
        }
        labels[static_cast<size_t>(j)] = label;
    }

    const int32_t mark = LineGroupMark(*state);
    const bool upright = state->rotation == 0 || state->rotation == 2;
    int count = 0;
    int runStart = 0;
    BoxRect run = state->hyp.at(0).box;
    auto close = [&](int endBox) {
        const int h = state->hyp.IndexOfRange(runStart, endBox);
        if (h < 0) return;
        pathOut[count++] = static_cast<uint16_t>(h);
        // Only an untouched segment takes the box of the run. One that was already prepared or
        // read keeps the box its reading was made from.
        if (hypStates[h] == cjk::kHypUntouched) {
            state->hyp.at(h).box = run;
            hypStates[h] = cjk::kHypBoxSet;
        }
    };
    for (int k = 1; k < n; ++k) {
        const BoxRect& b = state->hyp.at(k).box;
        const int32_t span = b.right - run.left;
        // The union takes the larger top and the smaller bottom because heights run upwards.
        const int32_t unionTop = std::max(run.top, b.top);
        const int32_t unionBottom = std::min(run.bottom, b.bottom);
        const int32_t heightU = unionTop - unionBottom;
        const int32_t boxSide = std::max(widthAt(k), state->boxSizes[static_cast<size_t>(k)].height);
        const int32_t runSide = std::max(WidthOf(run), HeightOf(run));
        const int runBoxes = k - runStart;
        bool join = span < limit && runBoxes < cjk::kMaxSegmentBoxes;
        // A flat union, at least twice as wide as high, is not joined in groups with these marks
        // when both parts are large. Upright text needs sides of 20 or more, sideways text 15 or
        // more.
        if (join && 2 * heightU <= span) {
            const bool wideText = (upright && mark == 1001 && boxSide > 19 && runSide > 19) ||
                                  (!upright && mark == 1002 && boxSide > 14 && runSide > 14);
            if (wideText) join = false;
        }
        const uint16_t lk = labels[static_cast<size_t>(k)];
        if (join && (lk & kLabelContinues) == 0) {
            // Without the continue flag a box joins only inside its own group and never across a
            // wide gap.
            join = (lk & kLabelWideGap) == 0 &&
                   (lk & kLabelGroupMask) == (labels[static_cast<size_t>(k - 1)] & kLabelGroupMask);
        } else if (join) {
            // The box is left to start a new run when the next one belongs to it, would no longer
            // fit in this run and is closer. With limit 48, a run starting at 0, a next box ending
            // at 55, gap 3 before and gap 1 after, the box leaves the run.
            const bool stealsNext = k + 1 < n && (labels[static_cast<size_t>(k + 1)] & kLabelContinues) != 0 &&
                                    state->hyp.at(k + 1).box.right - run.left >= limit && gapAt(k) < gapAt(k - 1);
            join = !stealsNext;
        }
        if (join) {
            run.right = b.right;
            run.top = static_cast<int16_t>(unionTop);
            run.bottom = static_cast<int16_t>(unionBottom);
        } else {
            close(k - 1);
            runStart = k;
            run = b;
        }
    }
    // The loop closes a run only when another one starts, so the last one is closed here.
    close(n - 1);
    return static_cast<int16_t>(count);
}

namespace {

// Recognises the entries [begin, end) of a path at `size` (those not yet
// recognised) and returns their stretch score.
int64_t ScoreStretch(ChineseLineState* state, const uint16_t* path, int begin, int end, int32_t size) {
    for (int k = begin; k < end; ++k) {
        const int h = path[k];
        uint16_t& st = state->hyp.state(h);
        // A segment that already has a reading keeps it along with its score, even if it was read
        // at the size of another pitch.
        if (st == cjk::kHypUntouched || st == cjk::kHypBoxSet) RecognizeSegment(state, h, size, 0, true);
        st = cjk::kHypRecognised;
    }
    return cjk::StretchScore(state->hyp, path, begin, end);
}

}  // namespace

// Leaves the chosen cut in searchPath and its pitch in charSize. The shared chooser receives two
// callbacks, one that cuts the line for given sizes and one that reads and scores part of a path,
// so box shapes, statistics and hypotheses must be ready before this call.
int ChooseSegmentation(ChineseLineState* state) {
    return cjk::ChooseBetweenPitches(
        state->hyp, state->boxCount, state->searchPath, &state->searchPathLength, &state->charSize, state->widthStat,
        state->heightStat, state->gapStat,
        [&](uint16_t* states, uint16_t* path, float w, float h, float g) {
            return SearchSegmentationPath(state, states, path, w, h, g);
        },
        [&](const uint16_t* path, int begin, int end, int32_t pitch) {
            return ScoreStretch(state, path, begin, end, pitch);
        });
}

// Reads what the pitch choice left unread, now with the character before as context, and then
// builds charPath. It also notes the first colon and the size of the text before it, which
// ResegmentDoubtful uses as a lower limit for the size in that part.
void RecognizeSegmentationPath(ChineseLineState* state) {
    const int32_t size = Trunc(state->charSize);
    uint16_t context = 0;
    for (int k = 0; k < state->searchPathLength; ++k) {
        const int h = state->searchPath[static_cast<size_t>(k)];
        if (!state->hyp.Valid(h)) continue;
        if (state->hyp.state(h) != cjk::kHypRecognised) RecognizeSegment(state, h, size, context, true);
        const cjk::SegmentHypothesis& hyp = state->hyp.at(h);
        const uint16_t c = BestCode(hyp);
        const int32_t d = BestDistance(hyp);
        // Only the first colon counts, which works because colonBox starts at -1 and is not set
        // back here.
        if (c == ':' && state->colonBox == -1) {
            state->colonBox = static_cast<int16_t>(state->hyp.StartOf(h));
            int32_t largest = 0;
            for (int e = 0; e < k; ++e) {
                const cjk::SegmentHypothesis& before = state->hyp.at(state->searchPath[static_cast<size_t>(e)]);
                const int32_t side = std::max(WidthOf(before.box), HeightOf(before.box));
                // Sides of twice the pitch or more are passed over, since they come from joined
                // characters and would inflate the label size.
                if (BestCode(before) > 255 && side < 2.0 * state->charSize) largest = std::max(largest, side);
            }
            state->labelCharSize = static_cast<int16_t>(largest);
        }
        state->hyp.state(h) = cjk::kHypChosen;
        // Only a well-read Chinese character serves as context; after a poor reading or a
        // single-byte code the next segment is read without any.
        context = (d < 2000 && c > 255) ? c : 0;
    }
    // Scanning the start boxes in order puts charPath in box order whatever order the search path
    // has. The break allows one entry per start box.
    int count = 0;
    for (int s = 0; s < state->boxCount; ++s) {
        for (int length = 1; length <= cjk::kMaxSegmentBoxes; ++length) {
            const int h = state->hyp.Index(s, length);
            if (h >= 0 && state->hyp.state(h) == cjk::kHypChosen) {
                state->charPath[static_cast<size_t>(count++)] = static_cast<uint16_t>(h);
                break;
            }
        }
    }
    state->charCount = static_cast<uint16_t>(count);
}

// ---------------------------------------------------------------------------
// The lattice and resegmentation of doubtful characters.

uint16_t CodeSegmentClass(uint16_t code, bool simplified) {
    // The low two bits set some codes apart inside their class. The resegmentation tests the value
    // 0x101 in neighbours, and an odd value spares a code the surcharge in ResegmentBoxRange. Zero
    // means no reading, so callers must tell it from a single-byte class.
    if (code == 0) return 0;
    if (code >= 256) {
        if (simplified) {
            if (code == E(0xBAC5) || code == E(0xC2A5)) return 0x101;
            if (code == E(0xD7AA)) return 0x102;
        } else {
            if (code == E(0xB8B9) || code == E(0xBCD3)) return 0x101;
            if (code == E(0xC2E0)) return 0x102;
        }
        return kSegClassCjk;
    }
    if (code == '0' || code == '1') return 0x401;
    if (code >= '2' && code <= '9') return kSegClassDigit;
    switch (code) {
        case 'O':
        case 'Q':
        case 'i':
        case 'l':
        case 'o':
        case '(':
        case ')': return 0x201;
        default: return kSegClassSingleByte;
    }
}

// Takes a national code, unlike the checks around it, so callers convert the engine's code first.
bool IsTwoPartCharacter(uint16_t national, bool simplified) {
    return simplified ? InSortedNational(kGbTwoPart, 64, national) : InSortedNational(kBig5TwoPart, 96, national);
}

bool IsKnownWideCharacter(uint16_t code, int32_t width, int32_t height, bool simplified) {
    if (simplified) {
        return code == E(0xD2BB) || code == E(0xB9A4) || code == E(0xD0C4) || code == E(0xC3F3) || code == E(0xB6FE);
    }
    // This code is accepted at any shape. The four below are accepted up to three times as wide as
    // high: 90 by 30 passes, 91 by 30 does not. The Simplified list above ignores the shape.
    if (code == E(0xA440)) return true;
    const bool shaped = code == E(0xA475) || code == E(0xA5D7) || code == E(0xA4DF) || code == E(0xA447);
    return shaped && width <= 3 * height;
}

// Finds the cheapest way to divide boxes firstBox..lastBox into segments, reading the runs it
// needs. `pathOut` needs one slot per box and is filled from the end of the range back to its
// start. Returns the total cost, or -1 for bad arguments, lack of memory or no possible division.
int32_t ResegmentBoxRange(ChineseLineState* state, int32_t size, uint16_t* pathOut, int16_t* countOut, int firstBox,
                          int lastBox, uint16_t classMask) {
    if (state == nullptr || pathOut == nullptr || countOut == nullptr || firstBox < 0 || lastBox < firstBox ||
        lastBox >= state->boxCount)
        return -1;
    const int n = lastBox - firstBox + 1;
    std::vector<int64_t> costs;
    std::vector<cjk::LatticeRun> runs;
    try {
        // Runs that would pass the end of the range are not visited below, so they keep the
        // impossible cost and cannot be picked.
        costs.assign(static_cast<size_t>(n) * cjk::kMaxSegmentBoxes, cjk::kLatticeImpossible);
        runs.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    cjk::HypothesisStore& hyp = state->hyp;
    auto fresh = [&](int h) { return hyp.state(h) == cjk::kHypUntouched || hyp.state(h) == cjk::kHypBoxSet; };
    const int32_t wideLimit = size * 3 / 2;
    for (int s = firstBox; s <= lastBox; ++s) {
        cjk::ReadRunsFrom(hyp, s, lastBox, wideLimit, [&](int h) { RecognizeSegment(state, h, size, 0, true); });
        // The costs of every run of the range from s.
        for (int length = 1; length <= cjk::kMaxSegmentBoxes && s + length - 1 <= lastBox; ++length) {
            const int h = hyp.Index(s, length);
            const cjk::SegmentHypothesis& rec = hyp.at(h);
            // The score is weighted by the number of boxes, so divisions with many and few
            // segments can be compared. Two boxes read together at 800 cost 1600 and beat separate
            // readings at 700 and 1000, which cost 1700.
            int64_t cost = static_cast<int64_t>(length) * rec.score;
            const uint16_t cls = CodeSegmentClass(BestCode(rec), state->simplified);
            // Classes named in the mask cost 500 more per box unless their low bit is set.
            // LatticeEntries passes a mask of 0, so no surcharge applies there.
            if ((classMask & cls) != 0 && (cls & 1) == 0) cost += 500LL * length;
            costs[static_cast<size_t>(s - firstBox) * cjk::kMaxSegmentBoxes + length - 1] = cost;
        }
    }
    const int64_t best = cjk::SolveSegmentLattice(n, costs.data(), &runs);
    if (best < 0) return -1;
    int count = 0;
    for (const cjk::LatticeRun& run : runs) {
        const int h = hyp.Index(firstBox + run.start, run.length);
        // A run picked by the lattice without having been read is read now, so each entry handed
        // back has been through recognition.
        if (fresh(h)) {
            RecognizeSegment(state, h, size, 0, true);
            hyp.state(h) = cjk::kHypRecognised;
        }
        pathOut[count++] = static_cast<uint16_t>(h);
    }
    *countOut = static_cast<int16_t>(count);
    return static_cast<int32_t>(std::min<int64_t>(best, std::numeric_limits<int32_t>::max()));
}

namespace {

// Replaces charPath entries [from, from + replaced) by `entries` (box order).
bool ReplaceEntries(ChineseLineState* state, int from, int replaced, const std::vector<uint16_t>& entries) {
    int count = state->charCount;
    if (!cjk::ReplacePathEntries(&state->charPath, &count, from, replaced, entries)) return false;
    state->charCount = static_cast<uint16_t>(count);
    return true;
}

// The lattice over boxes first..last; the entries in box order, empty when
// it failed.
std::vector<uint16_t> LatticeEntries(ChineseLineState* state, int32_t size, int first, int last) {
    std::vector<uint16_t> entries;
    try {
        std::vector<uint16_t> buffer(static_cast<size_t>(last - first + 1));
        int16_t count = 0;
        if (ResegmentBoxRange(state, size, buffer.data(), &count, first, last, 0) < 0) return {};
        // The lattice delivers its runs last one first, and this reads the used part of the buffer
        // backwards. With 5 slots and 3 runs, slots 2, 1 and 0 are copied in that order.
        entries.assign(buffer.rbegin() + (static_cast<int>(buffer.size()) - count), buffer.rend());
    } catch (const std::bad_alloc&) {
        return {};
    }
    return entries;
}

}  // namespace

namespace {

// Goes through the characters once and sorts each into keep, join or split by distance, score,
// shape and the classes of its neighbours. Join searches again over the character and both
// neighbours, split over its own boxes only. The path changes during the loop, so charCount and
// the neighbour classes are looked up anew for each entry.
void ResegmentDoubtful(ChineseLineState* state, bool passSpecks) {
    if (state == nullptr || state->lineNode == nullptr) return;
    const bool simplified = state->simplified != 0;
    const float lineHeight = static_cast<float>(HeightOf(state->lineNode->box));
    // A larger second width replaces the pitch for good, in the state as well. Without
    // `passSpecks` it must also stay below 1.5 times the line height.
    if (state->widthStat.second > state->charSize && (passSpecks || state->widthStat.second < 1.5 * lineHeight))
        state->charSize = state->widthStat.second;
    cjk::HypothesisStore& hyp = state->hyp;
    auto classOf = [&](int entry) -> uint16_t {
        if (entry < 0 || entry >= state->charCount) return 0;
        return CodeSegmentClass(BestCode(hyp.at(state->charPath[static_cast<size_t>(entry)])), simplified);
    };
    const int32_t charSize = Trunc(state->charSize);

    uint16_t prevCode = 0;
    for (int i = 0; i < state->charCount; ++i) {
        const int h = state->charPath[static_cast<size_t>(i)];
        const cjk::SegmentHypothesis& rec = hyp.at(h);
        const uint16_t c = BestCode(rec);
        const int32_t d = BestDistance(rec);
        const int32_t score = rec.score;
        const int32_t w = WidthOf(rec.box);
        const int32_t ht = HeightOf(rec.box);
        const int s = hyp.StartOf(h);
        const bool single = hyp.LengthOf(h) == 1;
        const uint16_t K = classOf(i);
        const uint16_t P = classOf(i - 1);
        const uint16_t N = classOf(i + 1);
        auto plain = [](uint16_t cls) { return (cls & kSegClassCjk) == 0; };
        if (passSpecks && w <= 4 && ht <= 4) {
            // A speck far from both neighbours is left alone.
            const int last = hyp.LastOf(h);
            // The start and end of the line count as far, so a speck there needs only one wide gap
            // to be left alone.
            const bool farBefore = s == 0 || state->boxGaps[static_cast<size_t>(s - 1)] > 3;
            const bool farAfter = last + 1 >= state->boxCount || state->boxGaps[static_cast<size_t>(last)] > 3;
            if (farBefore && farAfter) continue;
        }

        enum Action { kKeep, kJoin, kSplit } action = kKeep;
        // A segment bad in both distance and score is changed in the one way open to it: a single
        // box can only be joined, a group is first split. When a bonus brought the score below
        // 2000, the character is kept.
        if (d >= 2000 && score >= 2000) {
            action = single ? kJoin : kSplit;
        } else if (d >= 2000) {
            action = kKeep;
        } else if (single) {
            if (100 * w < 65 * ht && IsNarrowBoxContext(prevCode, simplified)) {
                action = kJoin;
            } else if (c < 256) {
                if ((K & kSegClassAlnum) != 0) {
                    // A letter or digit of one box stays if it is at least 0.8 times as wide as
                    // high, or if a neighbour is also non-Chinese. Otherwise it may be a piece of
                    // a Chinese character. The tests against 0 are needed because a missing
                    // neighbour also looks non-Chinese.
                    const bool keep =
                        8 * ht <= 10 * w || P == 0x101 || N == 0x101 || (P != 0 && plain(P)) || (N != 0 && plain(N));
                    action = keep ? kKeep : kJoin;
                }
            } else if (3 * w < 2 * ht) {
                // A box narrower than two thirds of its height is unlikely to be a whole Chinese
                // character. At height 30 this applies up to a width of 19.
                action = kJoin;
            }
        } else if (state->boxGaps[static_cast<size_t>(s)] > w / 8 &&
                   !IsTwoPartCharacter(cjk::NationalOfCode(c), simplified)) {
            // The gap after the first box is too wide for one character: at width 40 it is 6 or
            // more. Characters known to fall into two parts are exempt.
            action = kSplit;
        } else if (plain(K) && (K & kSegClassAlnum) == 0) {
            action = kKeep;
        } else if (plain(K)) {
            // An alphanumeric made of several boxes stays when a real neighbour is non-Chinese or
            // when it stands alone in the line. Between Chinese characters, or with one on one
            // side and the line's end on the other, it is joined.
            const bool keep = (plain(P) || (N != 0 && plain(N))) && (plain(N) || (P != 0 && plain(P)));
            action = keep ? kKeep : kJoin;
        } else if (P == 0x101 || N == 0x101 ||
                   ((K & 3) == 0 && (P & kSegClassAlnum) != 0 && (N == 0 || (N & kSegClassAlnum) != 0))) {
            action = kSplit;
        } else if (10 * w <= 14 * ht) {
            action = kKeep;
        } else if (10.0 * w > 12.0 * state->charSize && !IsKnownWideCharacter(c, w, ht, simplified)) {
            // At pitch 30, a group 45 wide and 30 high is over both limits, 1.4 times its height
            // and 1.2 times the pitch, so it probably holds more than one character.
            action = kSplit;
        }

        if (action == kKeep) {
            prevCode = c;
            continue;
        }
        int from = i, replaced = 1, first = s, last = hyp.LastOf(h);
        int32_t size = charSize;
        if (action == kJoin) {
            // The replaced entries and the box range must cover the same stretch. At either end of
            // the line the range runs to the first or last box, and the missing neighbour is not
            // counted in `replaced`.
            from = i > 0 ? i - 1 : i;
            const int to = i + 1 < state->charCount ? i + 1 : i;
            replaced = to - from + 1;
            first = i > 0 ? hyp.StartOf(state->charPath[static_cast<size_t>(i - 1)]) : 0;
            last = i + 1 < state->charCount ? hyp.LastOf(state->charPath[static_cast<size_t>(i + 1)])
                                            : state->boxCount - 1;
            // Text before the colon can be larger than the rest of the line, so its own size is
            // used there if it exceeds the pitch.
            if (state->labelCharSize > 0 && s < state->colonBox) size = std::max<int32_t>(size, state->labelCharSize);
        }
        const std::vector<uint16_t> entries = LatticeEntries(state, size, first, last);
        if (!entries.empty()) {
            // The same number of entries with this segment among them is taken as no change, and
            // the path is left alone.
            const bool same = static_cast<int>(entries.size()) == replaced &&
                              std::find(entries.begin(), entries.end(), h) != entries.end();
            if (!same && ReplaceEntries(state, from, replaced, entries) && action == kSplit &&
                (classOf(i) & kSegClassAlnum) != 0 && i > 0) {
                // A split that left an alphanumeric first: the plain Chinese
                // character before it may hold pieces of it.
                const uint16_t prevClass = classOf(i - 1);
                const int prev = state->charPath[static_cast<size_t>(i - 1)];
                const bool twoBeforeOk = i < 2 || (classOf(i - 2) & kSegClassAlnum) != 0;
                // Only a plain Chinese character of several boxes is tried, and only at the start
                // of the line or after an alphanumeric. Codes with either of the low class bits
                // set are left out.
                if (twoBeforeOk && (prevClass & 0x103) == kSegClassCjk && hyp.LengthOf(prev) > 1) {
                    const std::vector<uint16_t> again =
                        LatticeEntries(state, charSize, hyp.StartOf(prev), hyp.LastOf(prev));
                    if (again.size() > 1) ReplaceEntries(state, i - 1, 1, again);
                }
            }
        }
        // The entries may have been replaced, so the code is read from the path again. The index
        // still moves on by one each time, and an entry covers at least one box, so the loop ends
        // even when splits lengthen the path.
        prevCode = from < state->charCount ? BestCode(hyp.at(state->charPath[static_cast<size_t>(from)])) : 0;
    }
}

}  // namespace

// Keeps the line-height limit on the pitch and examines small specks like any other box.
void ResegmentDoubtfulCharacters(ChineseLineState* state) {
    ResegmentDoubtful(state, false);
}

// Leaves isolated boxes of up to 4 by 4 alone and accepts a larger second width as pitch without
// the line-height limit.
void ResegmentDoubtfulCharactersPassingSpecks(ChineseLineState* state) {
    ResegmentDoubtful(state, true);
}

}  // namespace engine::chinese
