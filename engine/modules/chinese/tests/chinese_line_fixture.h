#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/chinese/chinese_line_state.h"
#include "modules/chinese/chinese_segment.h"
#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_line_segment.h"
#include "modules/cjk/tests/cjk_scripted_line.h"

// A Chinese line for the segmentation tests: boxes under a line node over a
// blank one-bit image, read by a scripted classifier ("boxes s..e read X at
// distance d").
namespace chinesetest {

// Engine code of a national code (lead byte first).
constexpr uint16_t Nat(uint16_t national) {
    return engine::cjk::CodeOfNational(national);
}

using cjktest::BlankImage;
using cjktest::ScriptedClassifier;

// Boxes {left, top, right, bottom} (node convention) under one line node,
// measured and ready for the stages: state.boxCount, the box statistics and
// the single-box hypotheses are filled; the state reads with `reader`.
struct ScriptedLine {
    std::vector<engine::LayoutNode> nodes;
    BlankImage image;
    ScriptedClassifier reader;
    engine::chinese::ChineseLineState state;

    explicit ScriptedLine(const std::vector<engine::BoxRect>& boxes, int32_t flow = 0, bool simplified = false,
                          int imageWidth = 0, int imageHeight = 0)
        : nodes(boxes.size() + 1),
          image(imageWidth > 0 ? imageWidth : cjktest::BoxesExtent(boxes, true),
                imageHeight > 0 ? imageHeight : cjktest::BoxesExtent(boxes, false)) {
        engine::LayoutNode* line = cjktest::LinkLineNodes(nodes, boxes);
        state.lineNode = line;
        state.lineImage = image.record;
        state.flow = flow;
        state.simplified = simplified ? 1 : 0;
        state.classFlags = simplified ? engine::cjk::kSetSimplified : engine::cjk::kSetTraditional;
        state.classifier = &reader;
        state.boxCount = engine::chinese::ClassifyBoxShapes(line, flow, state.boxSizes.data(), state.boxGaps.data(),
                                                            state.boxShapes.data(), &state.widthStat, &state.heightStat,
                                                            &state.gapStat);
        std::vector<int16_t> values(boxes.size());
        for (size_t k = 0; k < boxes.size(); ++k) values[k] = static_cast<int16_t>(k + 1);
        if (state.boxCount >= 1 && state.boxCount <= engine::chinese::kMaxLineBoxes)
            state.PrepareHypotheses(boxes.data(), values.data());
    }

    // Sets charPath to the runs {first, length} in order.
    void SetPath(const std::vector<std::pair<int, int>>& runs) {
        state.charCount = 0;
        for (const auto& [first, length] : runs)
            state.charPath[state.charCount++] = static_cast<uint16_t>(state.hyp.Index(first, length));
    }
    // The runs of charPath as {first, length}.
    std::vector<std::pair<int, int>> PathRuns() const {
        std::vector<std::pair<int, int>> runs;
        for (int k = 0; k < state.charCount; ++k) {
            const int h = state.charPath[k];
            runs.emplace_back(state.hyp.StartOf(h), state.hyp.LengthOf(h));
        }
        return runs;
    }
};

// Sets the path to {first, length, code, distance} entries, each hypothesis
// recognised and scored from the script.
inline void SetReadPath(ScriptedLine& line, const std::vector<std::tuple<int, int, uint16_t, uint16_t>>& entries) {
    std::vector<std::pair<int, int>> runs;
    for (const auto& [first, length, code, dist] : entries) {
        const int h = line.state.hyp.Index(first, length);
        line.state.hyp.SetUnionBox(h);
        line.reader.Script(first, first + length - 1, {{code, dist}});
        engine::chinese::RecognizeSegment(&line.state, h, static_cast<int32_t>(line.state.charSize), 0, true);
        line.state.hyp.state(h) = engine::cjk::kHypChosen;
        runs.emplace_back(first, length);
    }
    line.SetPath(runs);
}

// n boxes of w x h in a row with `gap` empty columns between them, bottom 0.
inline std::vector<engine::BoxRect> RowOfBoxes(int n, int w, int h, int gap, int left = 0) {
    std::vector<engine::BoxRect> boxes;
    for (int k = 0; k < n; ++k) {
        const int l = left + k * (w + gap);
        boxes.push_back(
            engine::BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(h - 1), static_cast<int16_t>(l + w - 1), 0});
    }
    return boxes;
}

}  // namespace chinesetest
