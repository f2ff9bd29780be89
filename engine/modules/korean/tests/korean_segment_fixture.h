#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "../../chinese/tests/chinese_line_fixture.h"
#include "base/layout_tree.h"
#include "modules/korean/korean_line_state.h"
#include "modules/korean/korean_recog.h"
#include "modules/korean/korean_segment.h"

// A Korean line for the segmentation and recognition tests: boxes under a
// line node over a blank one-bit image, measured by ClassifyBoxShapes, with
// the single-box hypotheses prepared; each run of boxes reads what the
// scripted classifier is told.
namespace koreantest {

using chinesetest::ScriptedClassifier;

inline engine::BoxRect KoBox(int l, int t, int r, int b) {
    return engine::BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r),
                           static_cast<int16_t>(b)};
}

struct KoreanLine {
    std::vector<engine::LayoutNode> nodes;
    chinesetest::BlankImage image;
    ScriptedClassifier reader;
    engine::korean::KoreanLineContext ctx;

    explicit KoreanLine(const std::vector<engine::BoxRect>& boxes, int32_t flow = 0)
        : nodes(boxes.size() + 1), image(cjktest::BoxesExtent(boxes, true), cjktest::BoxesExtent(boxes, false)) {
        engine::LayoutNode* line = cjktest::LinkLineNodes(nodes, boxes);
        ctx.lineNode = line;
        ctx.lineImage = image.record;
        ctx.flow = flow;
        ctx.classFlags = 0xD0;
        ctx.classifier = &reader;
        ctx.boxCount =
            engine::korean::ClassifyBoxShapes(line, flow, ctx.boxSizes.data(), ctx.boxGaps.data(), ctx.boxShapes.data(),
                                              &ctx.widthStats, &ctx.heightStats, &ctx.gapStats);
        if (ctx.boxCount >= 1 && ctx.boxCount <= engine::korean::kMaxLineBoxes) ctx.PrepareHypotheses();
    }

    // Boxes first..last read code at dist (best first).
    void Read(int first, int last, uint16_t code, uint16_t dist) { reader.Script(first, last, {{code, dist}}); }
    int Index(int first, int length) const { return ctx.hypotheses.Index(first, length); }
    // Whether the classifier was asked to read boxes first..last.
    bool WasRead(int first, int last) const {
        return std::any_of(reader.calls.begin(), reader.calls.end(),
                           [&](const ScriptedClassifier::Call& c) { return c.first == first && c.last == last; });
    }
    // Sets the committed segments to runs {first, length}, each read from
    // the script and committed.
    void Commit(const std::vector<std::pair<int, int>>& runs) {
        ctx.segmentCount = 0;
        for (const auto& [first, length] : runs) {
            const int h = Index(first, length);
            ctx.hypotheses.SetUnionBox(h);
            engine::korean::RecognizeSegment(&ctx, h, static_cast<int32_t>(ctx.pitch), 0, true, false);
            ctx.hypotheses.state(h) = engine::cjk::kHypChosen;
            ctx.segments[static_cast<size_t>(ctx.segmentCount++)] = static_cast<uint16_t>(h);
        }
    }
    // The runs of a hypothesis list as {first, length}.
    std::vector<std::pair<int, int>> Runs(const uint16_t* list, int count) const {
        std::vector<std::pair<int, int>> runs;
        for (int k = 0; k < count; ++k)
            runs.emplace_back(ctx.hypotheses.StartOf(list[k]), ctx.hypotheses.LengthOf(list[k]));
        return runs;
    }
    std::vector<std::pair<int, int>> SegmentRuns() const { return Runs(ctx.segments.data(), ctx.segmentCount); }
};

}  // namespace koreantest
