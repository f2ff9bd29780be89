#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "../../chinese/tests/chinese_line_fixture.h"
#include "base/layout_tree.h"
#include "modules/japanese/japanese_line_state.h"
#include "modules/japanese/japanese_segment.h"

// A Japanese line for the segmentation tests: boxes under a line node over a
// blank one-bit image, read by a scripted classifier ("boxes s..e read X at
// distance d") and a scripted code-list scorer.
namespace japtest {

using chinesetest::BlankImage;
using chinesetest::RowOfBoxes;
using chinesetest::ScriptedClassifier;
using engine::japanese::Sjis;

// Scores each run of boxes against a code list as scripted (the codes asked
// for are kept); an unscripted run reads nothing.
class ScriptedCodeListScorer : public engine::japanese::CodeListScorer, public cjktest::ReadingScript {
public:
    int ScoreForCodes(const engine::cjk::CharImage&, const uint16_t* codes, int firstBox, int lastBox,
                      engine::CandidateList* out) override {
        asked.clear();
        for (const uint16_t* c = codes; c != nullptr && *c != 0; ++c) asked.push_back(*c);
        Fill(firstBox, lastBox, out);
        return 0;
    }
    std::vector<uint16_t> asked;
};

// Boxes {left, top, right, bottom} (node convention) under one line node,
// measured and ready for the stages: state.boxCount, the box statistics and
// the single-box hypotheses are filled (values 1, 2, ...); the state reads
// with `reader` and `scorer`.
struct JapaneseScriptedLine {
    std::vector<engine::LayoutNode> nodes;
    BlankImage image;
    ScriptedClassifier reader;
    ScriptedCodeListScorer scorer;
    engine::japanese::JapaneseLineState state;

    explicit JapaneseScriptedLine(const std::vector<engine::BoxRect>& boxes, int32_t flow = 0)
        : nodes(boxes.size() + 1), image(cjktest::BoxesExtent(boxes, true), cjktest::BoxesExtent(boxes, false)) {
        engine::LayoutNode* line = cjktest::LinkLineNodes(nodes, boxes);
        state.lineNode = line;
        state.lineImage = image.record;
        state.flow = flow;
        state.classifier = &reader;
        state.codeListScorer = &scorer;
        state.boxCount = engine::japanese::ClassifyBoxShapes(line, flow, state.boxSizes.data(), state.boxGaps.data(),
                                                             state.boxShapes.data(), &state.widthStat,
                                                             &state.heightStat, &state.gapStat);
        std::vector<int16_t> values(boxes.size());
        for (size_t k = 0; k < boxes.size(); ++k) values[k] = static_cast<int16_t>(k + 1);
        if (state.boxCount >= 1 && state.boxCount <= engine::japanese::kMaxLineBoxes)
            state.PrepareHypotheses(boxes.data(), values.data());
    }

    // The hypothesis of `length` boxes from `first`, given its union box.
    int Hyp(int first, int length) {
        const int h = state.hyp.Index(first, length);
        if (h >= 0) state.hyp.SetUnionBox(h);
        return h;
    }
    // The runs of a path as {first, length}.
    std::vector<std::pair<int, int>> Runs(const uint16_t* path, int count) const {
        std::vector<std::pair<int, int>> runs;
        for (int k = 0; k < count; ++k) runs.emplace_back(state.hyp.StartOf(path[k]), state.hyp.LengthOf(path[k]));
        return runs;
    }
};

}  // namespace japtest
