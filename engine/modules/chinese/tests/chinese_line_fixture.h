#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/chinese/chinese_line_state.h"
#include "modules/chinese/chinese_segment.h"
#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_line_segment.h"

// A Chinese line for the segmentation tests: boxes under a line node over a
// blank one-bit image, read by a scripted classifier ("boxes s..e read X at
// distance d").
namespace chinesetest {

// Engine code of a national code (lead byte first).
constexpr uint16_t Nat(uint16_t national) {
    return engine::cjk::CodeOfNational(national);
}

// Reads each run of boxes as scripted; an unscripted run reads nothing.
class ScriptedClassifier : public engine::cjk::SegmentClassifier {
public:
    struct Reading {
        uint16_t code;
        uint16_t dist;
    };
    struct Call {
        int first, last;
        uint16_t context;
    };
    // Boxes first..last read `readings` (best first).
    void Script(int first, int last, std::vector<Reading> readings) { m_script[{first, last}] = std::move(readings); }
    int Classify(const engine::cjk::CharImage&, uint16_t contextCode, int firstBox, int lastBox,
                 engine::CandidateList* out) override {
        calls.push_back(Call{firstBox, lastBox, contextCode});
        *out = engine::CandidateList{};
        const auto it = m_script.find({firstBox, lastBox});
        if (it == m_script.end()) return 0;
        for (const Reading& r : it->second) {
            if (out->count >= engine::kMaxCandidates) break;
            out->codes[out->count] = r.code;
            out->dist[out->count] = r.dist;
            ++out->count;
        }
        return 0;
    }
    std::vector<Call> calls;

private:
    std::map<std::pair<int, int>, std::vector<Reading>> m_script;
};

// A blank one-bit bottom-up image.
struct BlankImage {
    std::vector<uint8_t> block;
    engine::BITMAPPTR record{};
    BlankImage(int w, int h) {
        const uint64_t stride = engine::BitmapStride(w, 1);
        block.assign(engine::kBitmapHeaderSize + 8 + stride * h, 0xFF);
        record = engine::BitmapRecordInBlock(block.data(), 2);
        *record.header = engine::tagBITMAPINFOHEADER{};
        record.header->biSize = engine::kBitmapHeaderSize;
        record.header->biWidth = w;
        record.header->biHeight = h;
        record.header->biPlanes = 1;
        record.header->biBitCount = 1;
        record.header->biSizeImage = static_cast<uint32_t>(stride * h);
    }
};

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
          image(imageWidth > 0 ? imageWidth : Extent(boxes, true),
                imageHeight > 0 ? imageHeight : Extent(boxes, false)) {
        engine::LayoutNode* line = &nodes[0];
        line->kind = 4;
        line->box = boxes.empty() ? engine::BoxRect{} : boxes.front();
        for (size_t k = 0; k < boxes.size(); ++k) {
            engine::LayoutNode* n = &nodes[k + 1];
            n->kind = 1;
            n->box = boxes[k];
            n->boxValue = static_cast<int16_t>(k + 1);
            n->parent = line;
            n->prev = k > 0 ? &nodes[k] : nullptr;
            n->next = k + 1 < boxes.size() ? &nodes[k + 2] : nullptr;
            line->box.left = std::min(line->box.left, boxes[k].left);
            line->box.right = std::max(line->box.right, boxes[k].right);
            line->box.top = std::max(line->box.top, boxes[k].top);
            line->box.bottom = std::min(line->box.bottom, boxes[k].bottom);
        }
        line->child = boxes.empty() ? nullptr : &nodes[1];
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

private:
    static int Extent(const std::vector<engine::BoxRect>& boxes, bool horizontal) {
        int e = 1;
        for (const auto& b : boxes) e = std::max(e, (horizontal ? b.right : b.top) + 1);
        return e;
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
