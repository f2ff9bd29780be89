#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_line_segment.h"

// Pieces the CJK line recognisers' tests build their small lines from: a
// scripted classifier ("boxes s..e read X at distance d"), one-bit images
// (blank, or with rectangles inked) and a line node over boxes.
namespace cjktest {

// Readings scripted per run of boxes; an unscripted run reads nothing.
class ReadingScript {
public:
    struct Reading {
        uint16_t code;
        uint16_t dist;
    };
    // Boxes first..last read `readings` (best first).
    void Script(int first, int last, std::vector<Reading> readings) { m_script[{first, last}] = std::move(readings); }
    // The readings of boxes first..last into `out`.
    void Fill(int first, int last, engine::CandidateList* out) const {
        *out = engine::CandidateList{};
        const auto it = m_script.find({first, last});
        if (it == m_script.end()) return;
        for (const Reading& r : it->second) {
            if (out->count >= engine::kMaxCandidates) break;
            out->codes[out->count] = r.code;
            out->dist[out->count] = r.dist;
            ++out->count;
        }
    }

private:
    std::map<std::pair<int, int>, std::vector<Reading>> m_script;
};

// Reads each run of boxes as scripted, keeping the calls.
class ScriptedClassifier : public engine::cjk::SegmentClassifier, public ReadingScript {
public:
    struct Call {
        int first, last;
        uint16_t context;
    };
    int Classify(const engine::cjk::CharImage&, uint16_t contextCode, int firstBox, int lastBox,
                 engine::CandidateList* out) override {
        calls.push_back(Call{firstBox, lastBox, contextCode});
        Fill(firstBox, lastBox, out);
        return 0;
    }
    std::vector<Call> calls;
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

// A one-bit bottom-up image, white, with the given rectangles inked (node
// convention).
struct InkImage : BlankImage {
    InkImage(int w, int h, const std::vector<engine::BoxRect>& ink) : BlankImage(w, h) {
        const uint64_t stride = engine::BitmapStride(w, 1);
        for (const engine::BoxRect& b : ink) {
            for (int y = b.bottom; y <= b.top; ++y) {
                for (int x = b.left; x <= b.right; ++x)
                    record.bits[y * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
            }
        }
    }
};

// Links nodes[1..] as the boxes (values 1, 2, ...) under the line node
// nodes[0], whose box becomes their union; `nodes` holds one more node than
// there are boxes. Returns the line node.
inline engine::LayoutNode* LinkLineNodes(std::vector<engine::LayoutNode>& nodes,
                                         const std::vector<engine::BoxRect>& boxes) {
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
    return line;
}

// The width (`horizontal`) or height of an image holding the boxes, at
// least 1.
inline int BoxesExtent(const std::vector<engine::BoxRect>& boxes, bool horizontal) {
    int e = 1;
    for (const auto& b : boxes) e = std::max(e, (horizontal ? b.right : b.top) + 1);
    return e;
}

// n boxes w x h, `gap` empty columns apart from x = 2, bottom 2; a wider gap
// of `wide` before box `wideAt`.
inline std::vector<engine::BoxRect> SpacedBoxes(int n, int w, int h, int gap, int wideAt = -1, int wide = 0) {
    std::vector<engine::BoxRect> boxes;
    int left = 2;
    for (int k = 0; k < n; ++k) {
        if (k == wideAt) left += wide;
        boxes.push_back(
            {static_cast<int16_t>(left), static_cast<int16_t>(h + 1), static_cast<int16_t>(left + w - 1), 2});
        left += w + gap;
    }
    return boxes;
}

// The width of an image holding the boxes, 4 columns beyond the last.
inline int SpacedBoxesRight(const std::vector<engine::BoxRect>& boxes) {
    return boxes.empty() ? 8 : boxes.back().right + 4;
}

// A page tree with one group and one line whose characters are the boxes
// (values 1, 2, ... when `numbered`, else 0), the line's box their union;
// the pool holds `spare` nodes beyond them.
struct PageLine {
    std::vector<engine::LayoutNode> pool;
    engine::LayoutTree tree{};
    engine::LayoutNode* line = nullptr;
    PageLine(const std::vector<engine::BoxRect>& boxes, size_t spare, bool numbered = false)
        : pool(boxes.size() + 2 + spare) {
        using engine::LayoutTree;
        LayoutTree::Init(pool.data(), &tree, static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(pool.size()), 0);
        engine::BoxRect all = boxes.empty() ? engine::BoxRect{0, 0, 0, 0} : boxes.front();
        for (const engine::BoxRect& b : boxes) {
            all.left = std::min(all.left, b.left);
            all.right = std::max(all.right, b.right);
            all.top = std::max(all.top, b.top);
            all.bottom = std::min(all.bottom, b.bottom);
        }
        engine::LayoutNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, all, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, all, 0);
        engine::LayoutNode* prev = nullptr;
        int16_t value = numbered ? 1 : 0;
        for (const engine::BoxRect& b : boxes) {
            prev = LayoutTree::InsertChar(&tree, line, prev, nullptr, b, value);
            if (numbered) ++value;
        }
    }
    std::vector<engine::LayoutNode*> Children() const {
        std::vector<engine::LayoutNode*> out;
        for (engine::LayoutNode* c = line->child; c != nullptr; c = c->next) out.push_back(c);
        return out;
    }
};

}  // namespace cjktest
