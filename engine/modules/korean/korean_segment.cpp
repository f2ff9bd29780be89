/*
 * Divides the boxes of a Korean text line into characters. Box shapes and typical sizes are
 * measured first, then neighbouring boxes are grouped into paths, whose readings decide which path
 * is kept. Committing that path fills ctx->segments, which the merge functions and the refinement
 * then edit in place, the latter by solving a lattice over doubtful stretches. The stages share
 * the hypothesis store of the line context: its state words tell which runs of boxes already have
 * a box or a reading, so the same run is not normally read twice. Commitment has to come before
 * refinement, which works on the segments and the colon position it leaves.
 */
#include "modules/korean/korean_segment.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "modules/korean/korean_recog.h"

namespace engine::korean {

namespace {

using cjk::HeightOf;
using cjk::WidthOf;
int32_t SizeOf(const BoxRect& b) {
    return std::max(WidthOf(b), HeightOf(b));
}

using cjk::BestCode;
using cjk::BestDistance;

// Relies on the numeric order of the states: whatever is not above kHypBoxSet has no reading yet.
bool NotRecognised(uint16_t state) {
    return state <= cjk::kHypBoxSet;
}

// The 32-bit float value truncated to an integer.
int32_t Trunc(double v) {
    return static_cast<int32_t>(v);
}

// The mark word of the line's group (1001, 1002), 0 without a group.
int32_t LineGroupMark(const KoreanLineContext& ctx) {
    if (ctx.lineNode == nullptr || ctx.lineNode->parent == nullptr) return 0;
    return ctx.lineNode->parent->mark;
}

}  // namespace

// ---------------------------------------------------------------------------
// Box shapes and size statistics.

uint16_t BoxShapeClass(int32_t w, int32_t h) {
    // The stronger ratio has to be tested first, since 5:2 also satisfies 3:2. A 10 x 25 box is
    // tall and narrow, 10 x 15 is tall, and 14 x 20 gets no bit because 40 < 42.
    if (2 * h >= 5 * w) return kShapeTallNarrow;
    if (2 * h >= 3 * w) return kShapeTall;
    if (2 * w >= 5 * h) return kShapeFlatWide;
    if (2 * w >= 3 * h) return kShapeFlat;
    return 0;
}

int16_t ClassifyBoxShapes(const LayoutNode* lineNode, int32_t flow, BoxSize* boxSizes, int16_t* boxGaps,
                          uint16_t* boxShapes, SizeStats* widthStats, SizeStats* heightStats, SizeStats* gapStats) {
    if (lineNode == nullptr) return 0;
    int count = 0;
    for (const LayoutNode* n = lineNode->child; n != nullptr; n = n->next, ++count) {
        // Too many boxes end the work here with the cap as the result; the statistics have not
        // been written at this point.
        if (count >= kMaxLineBoxes) return kBoxCountCap;
        const BoxRect& b = n->box;
        boxSizes[count] = BoxSize{WidthOf(b), HeightOf(b)};
        // Edges are inclusive, so a right edge of 10 and a next left edge of 14 leave a gap of 3.
        // Touching boxes give 0 and overlapping ones a negative gap. The last box has no entry.
        if (n->next != nullptr) boxGaps[count] = static_cast<int16_t>(n->next->box.left - b.right - 1);
        uint16_t shape = BoxShapeClass(boxSizes[count].width, boxSizes[count].height);
        // The neighbour is the following box in flow 1 and the preceding one otherwise.
        const LayoutNode* neighbour = flow == 1 ? n->next : n->prev;
        if (neighbour != nullptr) {
            const BoxRect& nb = neighbour->box;
            const int32_t q = HeightOf(nb) / 4;
            // Vertical coordinates grow upwards, so the box must start above the neighbour's
            // bottom and end below its top by more than a quarter of the neighbour's height each.
            // Inside a neighbour spanning 0 to 39 (q = 10), a box from 11 to 28 qualifies.
            if (nb.bottom + q < b.bottom && b.top < nb.top - q) shape |= kShapeInsideNeighbour;
        }
        boxShapes[count] = shape;
    }
    if (count == 0) return 0;
    std::array<int16_t, kBoxCountCap> values{};
    for (int i = 0; i < count; ++i) values[i] = static_cast<int16_t>(boxSizes[i].width);
    BoxSizeStatistic(values.data(), count, &widthStats->typical, &widthStats->second, false);
    for (int i = 0; i < count; ++i) values[i] = static_cast<int16_t>(boxSizes[i].height);
    BoxSizeStatistic(values.data(), count, &heightStats->typical, &heightStats->second, false);
    // There is one gap fewer than boxes. With a single box n is 0 and both gap figures become 0.
    BoxSizeStatistic(boxGaps, count - 1, &gapStats->typical, &gapStats->second, true);
    return static_cast<int16_t>(count);
}

void BoxSizeStatistic(const int16_t* values, int n, float* typical, float* second, bool gaps) {
    *typical = 0.0f;
    *second = 0.0f;
    // Splits the values into a low and a high group around a first mean. Widths 4, 10, 12, 30, 32
    // put 4 under the floor of 5, and the first mean is (84 - 4) / 4 = 20. The low group without
    // the 4 averages 11 and the high group 31. These are too far apart for one size, and the low
    // group is not smaller in number, so typical is 11 and second is 31.
    if (n <= 0 || values == nullptr) return;
    const int32_t floor = gaps ? 0 : 5;
    int64_t smallSum = 0, largeSum = 0;
    int smallCount = 0;
    for (int i = 0; i < n; ++i) {
        if (values[i] <= floor) {
            smallSum += values[i];
            ++smallCount;
        } else {
            largeSum += values[i];
        }
    }
    // With no value above the floor the plain mean of the small ones is used. As n is positive,
    // one of the two divisors is never 0.
    const float first = n - smallCount >= 1
                            ? static_cast<float>(largeSum - smallSum) / static_cast<float>(n - smallCount)
                            : static_cast<float>(smallSum) / static_cast<float>(smallCount);
    const int32_t g = static_cast<int32_t>(first);
    int64_t lowSum = 0, highSum = 0;
    int lowCount = 0, highCount = 0;
    for (int i = 0; i < n; ++i) {
        if (values[i] <= g) {
            lowSum += values[i];
            ++lowCount;
        } else {
            highSum += values[i];
            ++highCount;
        }
    }
    // Values under the floor, such as specks, served to place the split but must not pull down the
    // mean of the low group.
    if (smallCount >= 1) {
        lowCount -= smallCount;
        lowSum -= smallSum;
    }
    const float r = lowCount >= 1 ? static_cast<float>(lowSum) / static_cast<float>(lowCount) : 0.0f;
    const float t = highCount >= 1 ? static_cast<float>(highSum) / static_cast<float>(highCount) : 0.0f;
    // Without a high group the low mean is compared with itself.
    const float u = t != 0.0f ? t : r;
    // A low mean of at least two thirds of the high mean counts as one size: typical is the first
    // mean and second stays 0. Otherwise the more numerous group gives typical, and second is set
    // only when that is the low group.
    if (15.0f * r >= 10.0f * u) {
        *typical = first;
    } else if (lowCount >= highCount) {
        *typical = r;
        *second = u;
    } else {
        *typical = u;
    }
}

// ---------------------------------------------------------------------------
// Grouping and commitment.

int16_t SearchSegmentationPath(KoreanLineContext* ctx, uint16_t* states, uint16_t* pathOut, float width, float height,
                               float gap) {
    const int n = ctx->boxCount;
    // The store must be laid out for the same number of boxes, because box numbers are used as
    // indexes into it below.
    if (n < 1 || n > kMaxLineBoxes || ctx->hypotheses.boxCount() != n) return 0;
    // Adding 5 before dividing by 10 rounds to the nearest unit. A typical gap of 8 gives g13 =
    // 109 / 10 = 10 and g07 = 61 / 10 = 6.
    const int32_t g13 = Trunc(13.0f * gap + 5) / 10;
    const int32_t g07 = Trunc(7.0f * gap + 5) / 10;
    const int32_t w08 = Trunc(8.0f * width + 5) / 10;
    const int32_t w05 = Trunc(0.5f * width);
    const int32_t h03 = Trunc(height / 3.0f);
    // One and a half times the larger typical dimension: 30 x 32 gives 48. A group whose span
    // reaches it is not extended.
    const int32_t limit = Trunc(std::max(width, height)) * 3 / 2;
    auto gapAt = [&](int k) -> int32_t { return ctx->boxGaps[static_cast<size_t>(k)]; };
    auto widthAt = [&](int k) -> int32_t { return ctx->boxSizes[static_cast<size_t>(k)].width; };
    // Depends on hypothesis k being the one that holds box k alone, with its box already filled
    // in.
    auto boxAt = [&](int k) -> const BoxRect& { return ctx->hypotheses.at(k).box; };

    // Link flags.
    std::array<uint16_t, kBoxCountCap> flags{};
    // Boxes that belong together share a label. Labels are compared only between direct
    // neighbours, so wrapping at the mask does not matter.
    uint16_t label = 0;
    auto newLabel = [&](uint16_t bits) {
        ++label;
        return static_cast<uint16_t>((label & kLinkLabelMask) | bits);
    };
    auto join = [&] { return static_cast<uint16_t>((label & kLinkLabelMask) | kLinkJoins); };
    for (int j = 1; j < n; ++j) {
        const int32_t gapBefore = gapAt(j - 1);
        const int32_t w = widthAt(j);
        const int32_t h = ctx->boxSizes[static_cast<size_t>(j)].height;
        const uint16_t shape = ctx->boxShapes[static_cast<size_t>(j)];
        const uint16_t prevFlags = flags[static_cast<size_t>(j - 1)];
        auto strokeTest = [&] {
            // A stroke joins the box before it when the gap is small, or when that box is a narrow
            // start still waiting for its other part.
            if (gapBefore < g07 || gapBefore < 2 || (prevFlags & kLinkNarrowStart) != 0) return join();
            return newLabel(kLinkBreak);
        };
        uint16_t f;
        if ((shape & kShapeTallNarrow) != 0) {
            // True when the stroke reaches below the previous box by at least 15 percent of its
            // own height, 6 pixels for a height of 40. With nearly full line height as well, it
            // joins whatever the gap, as the right-hand vowel of a syllable would.
            const bool hangs = boxAt(j - 1).bottom >= boxAt(j).bottom + 15 * h / 100;
            f = (10.0f * h >= 8.0f * height && hangs) ? join() : strokeTest();
        } else if ((shape & kShapeInsideNeighbour) != 0) {
            // A small piece within its neighbour's height is taken as part of a syllable; a bigger
            // one has to pass the gap test.
            f = (w < w05 && h < h03) ? join() : strokeTest();
        } else if (gapBefore >= g13) {
            // A wide gap separates in either case, but a narrow box is also marked as a start so
            // that the next piece may still join it.
            f = newLabel(w < w08 ? kLinkBreak | kLinkNarrowStart : kLinkBreak);
        } else if (gapBefore < g07) {
            f = join();
        } else if (w >= w08) {
            f = newLabel(0);
        } else if ((prevFlags & kLinkNarrowStart) == 0) {
            f = newLabel(kLinkNarrowStart);
        } else if (j == n - 1) {
            // The last box has no successor to pair with, so it completes the narrow start before
            // it.
            f = join();
        } else {
            // Two narrow boxes stand in a row and the later one could go either way. With g07 = 6,
            // g13 = 10 and a gap of 8 before it, a gap of 5 after it makes it start the next
            // character, while a gap of 9 makes it join the previous one. Reading box j + 1 is
            // possible because the last box was handled above.
            const int32_t gapAfter = gapAt(j);
            const bool startsNext =
                gapAfter < g13 && (gapAfter < g07 || (widthAt(j + 1) < w08 && gapAfter <= gapBefore));
            f = startsNext ? newLabel(kLinkNarrowStart) : join();
        }
        flags[static_cast<size_t>(j)] = f;
    }

    // Grouping.
    const int32_t mark = LineGroupMark(*ctx);
    int count = 0;
    int groupStart = 0;
    BoxRect group = boxAt(0);
    auto emit = [&](int lastBox) {
        // A range the store has no hypothesis for is left out of the path.
        const int h = ctx->hypotheses.IndexOfRange(groupStart, lastBox);
        if (h < 0) return;
        pathOut[count++] = static_cast<uint16_t>(h);
        // Only an untouched hypothesis receives the group's box. One met in an earlier search
        // keeps its box and state, and with them its reading.
        if (states[h] == cjk::kHypUntouched) {
            ctx->hypotheses.at(h).box = group;
            ctx->hypotheses.at(h).value = ctx->hypotheses.at(groupStart).value;
            states[h] = cjk::kHypBoxSet;
        }
    };
    for (int i = 1; i < n; ++i) {
        const BoxRect& b = boxAt(i);
        // With coordinates growing upwards, the larger top and the smaller bottom give the union
        // of group and box.
        const int32_t top = std::max<int32_t>(group.top, b.top);
        const int32_t bottom = std::min<int32_t>(group.bottom, b.bottom);
        const int32_t span = b.right - group.left;
        const int members = i - groupStart;
        bool together;
        // The span and member limits come first and cannot be overruled by the link flags.
        if (span >= limit || members >= cjk::kMaxSegmentBoxes) {
            together = false;
        } else {
            together = true;
            if (ctx->rotation < 4) {
                const int32_t d = top - bottom;
                const int32_t boxSize = std::max(widthAt(i), ctx->boxSizes[static_cast<size_t>(i)].height);
                const int32_t groupSize = SizeOf(group);
                const bool sideways = ctx->rotation == 1 || ctx->rotation == 3;
                // The union is at least twice as wide as high and both parts are of good size, so
                // they are taken as two characters side by side. A span of 60 with d = 28
                // qualifies, since 56 <= 60.
                if (2 * d <= span && ((sideways && mark == 1002 && boxSize > 14 && groupSize > 14) ||
                                      (!sideways && mark == 1001 && boxSize > 19 && groupSize > 19)))
                    together = false;
            }
            if (together) {
                const uint16_t f = flags[static_cast<size_t>(i)];
                if ((f & kLinkJoins) == 0) {
                    // A fresh label differs from the one before, so a wide box after a normal gap
                    // starts its own group even without a break bit.
                    together = (f & (kLinkBreak | kLinkNarrowStart)) == 0 &&
                               (f & kLinkLabelMask) == (flags[static_cast<size_t>(i - 1)] & kLinkLabelMask);
                } else if (i + 1 < n && (flags[static_cast<size_t>(i + 1)] & kLinkJoins) != 0 &&
                           boxAt(i + 1).right - group.left >= limit &&
                           (ctx->boxShapes[static_cast<size_t>(i)] & (kShapeTallNarrow | kShapeInsideNeighbour)) == 0 &&
                           gapAt(i - 1) > gapAt(i)) {
                    // The next box wants to join too but would push the group over the limit. As
                    // this box lies closer to the next one than to the group, cutting here keeps
                    // those two together.
                    together = false;
                }
            }
        }
        if (together) {
            group.right = b.right;
            group.top = static_cast<int16_t>(top);
            group.bottom = static_cast<int16_t>(bottom);
        } else {
            emit(i - 1);
            groupStart = i;
            group = b;
        }
    }
    // The loop emits a group only when the next one starts, so the last group is still open here.
    emit(n - 1);
    return static_cast<int16_t>(count);
}

namespace {

// Recognises the entries [begin, end) of a path at the pitch (those not yet
// recognised) and returns their stretch sum.
int64_t ScoreStretch(KoreanLineContext* ctx, const uint16_t* path, int begin, int end, int32_t pitch) {
    cjk::HypothesisStore& hyps = ctx->hypotheses;
    for (int k = begin; k < end; ++k) {
        const int h = path[k];
        if (!hyps.Valid(h)) continue;
        // Competing paths share many hypotheses, and the state lets each be read once. It is set
        // even if the reading failed, so a failed crop is not tried again for the next path.
        // Context is 0 because the reading must not depend on which path asked for it first.
        if (NotRecognised(hyps.state(h))) {
            RecognizeSegment(ctx, h, pitch, 0, true, hyps.LengthOf(h) > 1);
            hyps.state(h) = cjk::kHypRecognised;
        }
    }
    return cjk::StretchScore(hyps, path, begin, end);
}

}  // namespace

int ChooseSegmentationPath(KoreanLineContext* ctx) {
    // In the worst case each box is its own character, so the path buffer needs room for boxCount
    // entries.
    if (ctx == nullptr || ctx->boxCount < 1 || ctx->pathIndexes.size() < static_cast<size_t>(ctx->boxCount)) return 0;
    return cjk::ChooseBetweenPitches(
        ctx->hypotheses, ctx->boxCount, ctx->pathIndexes, &ctx->pathLength, &ctx->pitch, ctx->widthStats,
        ctx->heightStats, ctx->gapStats,
        [&](uint16_t* states, uint16_t* path, float w, float h, float g) {
            return SearchSegmentationPath(ctx, states, path, w, h, g);
        },
        [&](const uint16_t* path, int begin, int end, int32_t pitch) {
            return ScoreStretch(ctx, path, begin, end, pitch);
        });
}

void CommitSegmentationPath(KoreanLineContext* ctx) {
    if (ctx == nullptr || ctx->segments.size() < static_cast<size_t>(ctx->boxCount)) return;
    cjk::HypothesisStore& hyps = ctx->hypotheses;
    const int32_t pitch = Trunc(ctx->pitch);
    ctx->colonBox = -1;
    ctx->colonLeadSize = 0;
    uint16_t context = 0;
    for (int k = 0; k < ctx->pathLength; ++k) {
        const int h = ctx->pathIndexes[static_cast<size_t>(k)];
        if (!hyps.Valid(h)) continue;
        if (hyps.state(h) != cjk::kHypRecognised) {
            // Only a double-byte predecessor serves as context. The merged flag, which can clear
            // the tall shape, is passed only together with such a context.
            const bool withContext = context > 255;
            RecognizeSegment(ctx, h, pitch, withContext ? context : 0, true, withContext && hyps.LengthOf(h) > 1);
        }
        const cjk::SegmentHypothesis& rec = hyps.at(h);
        const uint16_t code = BestCode(rec);
        // An unreliable reading must not steer the next one, so it resets the context to none.
        context = BestDistance(rec) < kReliableDistance ? code : 0;
        // Only the first colon of the line counts. The size kept with it is that of the largest
        // double-byte character before it, leaving out anything of twice the pitch or more: at
        // pitch 30, sizes 28, 34 and 70 give 34. RefineSegmentationPath uses it as the pitch in
        // front of the colon.
        if (code == ':' && ctx->colonBox == -1) {
            ctx->colonBox = static_cast<int16_t>(hyps.StartOf(h));
            int32_t largest = 0;
            for (int e = 0; e < k; ++e) {
                const int before = ctx->pathIndexes[static_cast<size_t>(e)];
                if (!hyps.Valid(before)) continue;
                const int32_t size = SizeOf(hyps.at(before).box);
                if (BestCode(hyps.at(before)) > 255 && size < 2.0f * ctx->pitch) largest = std::max(largest, size);
            }
            ctx->colonLeadSize = static_cast<int16_t>(largest);
        }
        hyps.state(h) = cjk::kHypChosen;
    }
    int count = 0;
    // Collecting the chosen hypotheses by start box puts the segments into box order whatever the
    // order of the path. Taking at most one per start keeps the count within boxCount.
    for (int s = 0; s < ctx->boxCount; ++s) {
        for (int length = 1; length <= cjk::kMaxSegmentBoxes; ++length) {
            const int h = hyps.Index(s, length);
            if (h >= 0 && hyps.state(h) == cjk::kHypChosen) {
                ctx->segments[static_cast<size_t>(count++)] = static_cast<uint16_t>(h);
                break;
            }
        }
    }
    ctx->segmentCount = static_cast<int16_t>(count);
}

int EnsureSegmentHypothesis(KoreanLineContext* ctx, int firstBox, int lastBox, bool noRecognition) {
    if (ctx == nullptr) return -1;
    cjk::HypothesisStore& hyps = ctx->hypotheses;
    const int h = hyps.IndexOfRange(firstBox, lastBox);
    if (h < 0) return -1;
    if (NotRecognised(hyps.state(h))) {
        // The box has to be set before reading, since RecognizeSegment crops exactly that box.
        hyps.SetUnionBox(h);
        // Without recognition the state stays below recognised, which is how
        // MergeSegmentsIntoHypothesis sees that it must supply a candidate itself.
        if (!noRecognition) {
            RecognizeSegment(ctx, h, Trunc(ctx->pitch), 0, true, false);
            hyps.state(h) = cjk::kHypChosen;
        }
    }
    return h;
}

int MergeSegmentsIntoHypothesis(KoreanLineContext* ctx, int i, int j, uint16_t forcedCode) {
    if (ctx == nullptr || i < 0 || j < i || j >= ctx->segmentCount) return -1;
    cjk::HypothesisStore& hyps = ctx->hypotheses;
    // Segments are in box order, so the start of the first and the end of the last bound the whole
    // merged run.
    const int first = hyps.StartOf(ctx->segments[static_cast<size_t>(i)]);
    const int last = hyps.LastOf(ctx->segments[static_cast<size_t>(j)]);
    const int h = EnsureSegmentHypothesis(ctx, first, last, forcedCode != 0);
    if (h < 0 || forcedCode == 0) return h;
    cjk::SegmentHypothesis& rec = hyps.at(h);
    // An existing reading keeps its distances and only gets the forced code in front. A hypothesis
    // without one receives a single candidate at 1500, which is under the limit of 1850 and
    // therefore counts as reliable later on.
    if (!NotRecognised(hyps.state(h))) {
        PlaceCandidateCode(&rec.cand, forcedCode, 0);
    } else {
        rec.cand.count = 1;
        rec.cand.codes[0] = forcedCode;
        rec.cand.dist[0] = 1500;
        rec.cand.reject = 0;
        rec.score = 1500;
    }
    return h;
}

int MergeSegments(KoreanLineContext* ctx, int first, int last, uint16_t forcedCode) {
    const int h = MergeSegmentsIntoHypothesis(ctx, first, last, forcedCode);
    if (h < 0) return -1;
    auto& seg = ctx->segments;
    seg[static_cast<size_t>(first)] = static_cast<uint16_t>(h);
    // Closes the hole behind the merged entry. Merging 2 to 4 of six segments puts the result at
    // 2, moves entry 5 to 3 and leaves a count of 4.
    std::copy(seg.begin() + last + 1, seg.begin() + ctx->segmentCount, seg.begin() + first + 1);
    ctx->segmentCount = static_cast<int16_t>(ctx->segmentCount - (last - first));
    return h;
}

// ---------------------------------------------------------------------------
// The lattice and refinement.

int32_t SegmentRangeByLattice(KoreanLineContext* ctx, int32_t pitch, uint16_t* pathOut, int16_t* countOut, int firstBox,
                              int lastBox, uint16_t kindMask) {
    // Finds the cheapest way to cover firstBox to lastBox with runs of at most kMaxSegmentBoxes
    // boxes. It returns the total cost, or -1 on bad arguments, lack of memory or no solution;
    // pathOut needs room for one entry per box.
    if (ctx == nullptr || pathOut == nullptr || countOut == nullptr || firstBox < 0 || lastBox < firstBox ||
        lastBox >= ctx->boxCount || ctx->hypotheses.boxCount() != ctx->boxCount)
        return -1;
    const int n = lastBox - firstBox + 1;
    std::vector<int64_t> costs;
    std::vector<cjk::LatticeRun> runs;
    try {
        // One row per start box and one column per run length. Runs that would pass lastBox are
        // never filled in and so stay impossible.
        costs.assign(static_cast<size_t>(n) * cjk::kMaxSegmentBoxes, cjk::kLatticeImpossible);
        runs.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    cjk::HypothesisStore& hyps = ctx->hypotheses;
    const int32_t wideLimit = 3 * pitch / 2;
    for (int s = firstBox; s <= lastBox; ++s) {
        cjk::ReadRunsFrom(hyps, s, lastBox, wideLimit, [&](int h) { RecognizeSegment(ctx, h, pitch, 0, true, false); });
        for (int length = 1; length <= cjk::kMaxSegmentBoxes && s + length - 1 <= lastBox; ++length) {
            const cjk::SegmentHypothesis& rec = hyps.at(hyps.Index(s, length));
            // Weighting by length makes divisions of different counts comparable: one run of three
            // boxes at 1000 costs 3000, as much as three single boxes at 1000 each.
            int64_t cost = static_cast<int64_t>(length) * rec.score;
            const uint16_t kind = CodeKind(BestCode(rec));
            // Kinds in the mask cost 500 more per box, except the simple shapes carrying bit 1. A
            // mask of 0 turns the surcharge off.
            if (kindMask != 0 && (kind & kindMask) != 0 && (kind & 1) == 0) cost += 500LL * length;
            costs[static_cast<size_t>(s - firstBox) * cjk::kMaxSegmentBoxes + length - 1] = cost;
        }
    }
    const int64_t best = cjk::SolveSegmentLattice(n, costs.data(), &runs);
    if (best < 0) return -1;
    int count = 0;
    for (const cjk::LatticeRun& run : runs) {
        // Runs are numbered from the start of the range, so firstBox has to be added to get the
        // box in the line.
        const int h = hyps.Index(firstBox + run.start, run.length);
        // The solution may use a run that has not been read so far; callers expect each entry of
        // the path to have a box and a reading attempt behind it.
        if (NotRecognised(hyps.state(h))) {
            hyps.SetUnionBox(h);
            RecognizeSegment(ctx, h, pitch, 0, true, false);
            hyps.state(h) = cjk::kHypRecognised;
        }
        pathOut[count++] = static_cast<uint16_t>(h);
    }
    *countOut = static_cast<int16_t>(count);
    // The sum is kept in 64 bits and capped here, so a large cost cannot turn negative and look
    // like a failure.
    return static_cast<int32_t>(std::min<int64_t>(best, std::numeric_limits<int32_t>::max()));
}

namespace {

constexpr uint16_t kKindPlain = kKindLetter | kKindDigit | kKindMark;

// The merged readings kept although wide: 一 二 工 心.
bool IsWideHanja(uint16_t code) {
    return code == 0xE9EC || code == 0xA3EC || code == 0xEFCD || code == 0xFDE3;
}

// Replaces segments [from, from + replaced) by `entries` (reading order).
bool ReplaceSegments(KoreanLineContext* ctx, int from, int replaced, const std::vector<uint16_t>& entries) {
    int count = ctx->segmentCount;
    // The count goes through a local int and is written back only on success, so a failed
    // replacement leaves segmentCount as it was.
    if (!cjk::ReplacePathEntries(&ctx->segments, &count, from, replaced, entries)) return false;
    ctx->segmentCount = static_cast<int16_t>(count);
    return true;
}

// The lattice over boxes first..last, its runs in reading order; empty when
// it failed.
std::vector<uint16_t> LatticeEntries(KoreanLineContext* ctx, int32_t pitch, int first, int last) {
    std::vector<uint16_t> entries;
    try {
        std::vector<uint16_t> buffer(static_cast<size_t>(last - first + 1));
        int16_t count = 0;
        if (SegmentRangeByLattice(ctx, pitch, buffer.data(), &count, first, last, 0) < 0) return {};
        // The lattice delivers its runs from last to first. The reverse range over the used part
        // restores reading order: 7, 5, 2 with a count of 3 becomes 2, 5, 7.
        entries.assign(buffer.rend() - count, buffer.rend());
    } catch (const std::bad_alloc&) {
        return {};
    }
    return entries;
}

}  // namespace

void RefineSegmentationPath(KoreanLineContext* ctx) {
    if (ctx == nullptr || ctx->segmentCount < 1) return;
    // A second size above the pitch means the line mixes narrow and wide boxes; the wide ones are
    // then taken as the measure of a full character. It is 0 when there is only one size.
    if (ctx->widthStats.second > ctx->pitch) ctx->pitch = ctx->widthStats.second;
    cjk::HypothesisStore& hyps = ctx->hypotheses;
    // Positions outside the line give kind 0, the same as a segment without a reading, so the
    // tests below treat the line's ends as a neighbour of no kind.
    auto kindAt = [&](int i) -> uint16_t {
        if (i < 0 || i >= ctx->segmentCount) return 0;
        return CodeKind(BestCode(hyps.at(ctx->segments[static_cast<size_t>(i)])));
    };
    auto plain = [](uint16_t kind) { return (kind & kKindPlain) != 0; };
    const int32_t pitch = Trunc(ctx->pitch);

    // Replacements change segmentCount, so the bound is read anew each time and i continues from
    // its position in the edited list.
    for (int i = 0; i < ctx->segmentCount; ++i) {
        const int h = ctx->segments[static_cast<size_t>(i)];
        const cjk::SegmentHypothesis& rec = hyps.at(h);
        const uint16_t k = BestCode(rec);
        const int32_t d = BestDistance(rec);
        const int32_t w = WidthOf(rec.box);
        const int32_t height = HeightOf(rec.box);
        const int first = hyps.StartOf(h);
        const bool single = hyps.LengthOf(h) == 1;
        const uint16_t kind = kindAt(i);
        const uint16_t prevKind = kindAt(i - 1);
        const uint16_t nextKind = kindAt(i + 1);

        enum Action { kKeep, kDoubt, kAlone } action = kKeep;
        if (d >= kReliableDistance) {
            // The score can clear a poor distance: a colon at 2000 scores 1300 and is kept.
            // Otherwise a single box is retried with its neighbours, and a merged run is divided
            // again within its own boxes.
            if (rec.score >= kReliableDistance) action = single ? kDoubt : kAlone;
        } else if (single) {
            if (kind == kKindDoubleByte) {
                // One box narrower than two thirds of its height may be only half a syllable: 20 x
                // 32 gives 60 < 64. The curly quotes are narrow anyway and are left alone.
                if (k != kOpenSingleQuote && k != kCloseSingleQuote && 3 * w < 2 * height) action = kDoubt;
            } else if (kind != 0 && k != '/') {
                // A narrow letter, digit or mark in front of a double-byte character, and not
                // preceded by another plain code, may be the left part of a syllable.
                if (10 * w < 8 * height && (prevKind == 0 || prevKind == kKindDoubleByte) &&
                    nextKind == kKindDoubleByte)
                    action = kDoubt;
            }
        } else if (ctx->boxGaps[static_cast<size_t>(first)] > w / 8 &&
                   IsVerticalVowelSyllable(static_cast<uint16_t>((k >> 8) | (k << 8))) == 0) {
            // A gap after the first box of more than an eighth of the width suggests separate
            // characters. Vertical vowel syllables are exempt, as such a gap is normal in them;
            // the code's bytes are swapped for that table.
            action = kAlone;
        } else if (plain(kind)) {
            if (k != '/') {
                const bool dd = prevKind == kKindDoubleByte && nextKind == kKindDoubleByte;
                const bool d0 =
                    (prevKind == kKindDoubleByte && nextKind == 0) || (prevKind == 0 && nextKind == kKindDoubleByte);
                // A merged letter, digit or mark standing between double-byte characters, or
                // between one and the end of the line, is more likely a piece of wrongly divided
                // syllables.
                if (dd || d0) action = kDoubt;
            }
        } else if (kind == kKindDoubleByte) {
            if (plain(prevKind) && (plain(nextKind) || nextKind == 0)) {
                // A merged syllable among letters, digits or marks may really be several of those,
                // such as two digits read as one character.
                action = kAlone;
            } else if (10 * w > 14 * height && 10.0f * w > 12.0f * ctx->pitch && !IsWideHanja(k)) {
                // Too wide for one character: with height 30 and pitch 32, a width of 43 passes
                // both tests (430 > 420 and 430 > 384).
                action = kAlone;
            }
        }
        if (action == kKeep) continue;

        int from = i, replaced = 1, firstBox = first, lastBox = hyps.LastOf(h);
        int32_t usePitch = pitch;
        if (action == kDoubt) {
            // A doubtful segment is solved again together with the segment on each side, because
            // the error may lie in where the boundary was drawn. At the ends of the line the
            // stretch runs to the first or last box.
            from = i > 0 ? i - 1 : i;
            const int to = i + 1 < ctx->segmentCount ? i + 1 : i;
            replaced = to - from + 1;
            firstBox = i > 0 ? hyps.StartOf(ctx->segments[static_cast<size_t>(i - 1)]) : 0;
            lastBox =
                i + 1 < ctx->segmentCount ? hyps.LastOf(ctx->segments[static_cast<size_t>(i + 1)]) : ctx->boxCount - 1;
            // Characters before the colon can be larger than the rest of the line, so a larger
            // pitch allows wider runs there.
            if (ctx->colonLeadSize > 0 && first < ctx->colonBox)
                usePitch = std::max<int32_t>(usePitch, ctx->colonLeadSize);
        }
        const std::vector<uint16_t> entries = LatticeEntries(ctx, usePitch, firstBox, lastBox);
        if (entries.empty()) continue;  // no memory: the stretch stays as it was
        // The same number of entries with h still among them counts as the old division, and the
        // list is not touched.
        const bool same = static_cast<int>(entries.size()) == replaced &&
                          std::find(entries.begin(), entries.end(), h) != entries.end();
        if (same || !ReplaceSegments(ctx, from, replaced, entries)) continue;
        // For kAlone the replacement began at i, so kindAt(i) now describes the first of the new
        // pieces.
        if (action == kAlone && i > 0 && plain(kindAt(i))) {
            // A reading alone that left a letter, digit or mark: the merged
            // syllable before it may hold its pieces.
            const uint16_t beforePrev = kindAt(i - 2);
            const int prev = ctx->segments[static_cast<size_t>(i - 1)];
            if ((beforePrev == 0 || plain(beforePrev)) && kindAt(i - 1) == kKindDoubleByte && hyps.LengthOf(prev) > 1) {
                const std::vector<uint16_t> again = LatticeEntries(ctx, pitch, hyps.StartOf(prev), hyps.LastOf(prev));
                // A single entry would only give back the merged run, so the previous segment is
                // replaced only if it came apart.
                if (again.size() > 1) ReplaceSegments(ctx, i - 1, 1, again);
            }
        }
    }
}

}  // namespace engine::korean
