/*
 * Keeps the hypotheses of a line in one flat store, moves boxes and results between that store and
 * the layout nodes, edits paths of hypothesis indices, and finds the cheapest division of a box
 * range into runs. PrepareLineHypotheses sizes the store and fills the single boxes, from which
 * the union boxes of longer runs are later built. SolveSegmentLattice works on a plain cost table
 * and returns offsets in its range, not store indices.
 */
#include "modules/cjk/cjk_line_segment.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "base/engine_status.h"

namespace engine::cjk {

int HypothesisStore::Create(int boxCount) {
    // Emptying the store first means that a failed call leaves no records of an earlier line;
    // m_boxCount is set again only once both arrays exist.
    m_boxCount = 0;
    m_records.clear();
    m_states.clear();
    if (boxCount < 1) return kStatusBadArgument;
    try {
        const size_t total = static_cast<size_t>(boxCount) * kMaxSegmentBoxes;
        m_records.assign(total, SegmentHypothesis{});
        m_states.assign(total, kHypUntouched);
    } catch (const std::bad_alloc&) {
        m_records.clear();
        m_states.clear();
        return kStatusBadArgument;
    }
    m_boxCount = boxCount;
    return kStatusOk;
}

// Whole-number products avoid rounding, and the steepest ratio is tested first because it also
// meets the milder ones. A 10 x 25 box fails 25 >= 40 but meets 50 >= 50, so it is kShapeTall52.
uint16_t BoxShapeClass(int32_t w, int32_t h) {
    if (h >= 4 * w) return kShapeVeryTall;
    if (2 * h >= 5 * w) return kShapeTall52;
    if (2 * h >= 3 * w) return kShapeTall32;
    if (w >= 4 * h) return kShapeVeryFlat;
    if (2 * w >= 5 * h) return kShapeFlat52;
    if (2 * w >= 3 * h) return kShapeFlat32;
    return 0;
}

int PrepareLineHypotheses(int boxCount, int maxBoxes, const BoxRect* boxes, const int16_t* values,
                          HypothesisStore* store, std::vector<uint16_t>* searchPath, std::vector<uint16_t>* charPath) {
    if (boxCount < 1 || boxCount > maxBoxes) return kStatusBadArgument;
    try {
        searchPath->assign(static_cast<size_t>(boxCount), 0);
        charPath->assign(static_cast<size_t>(boxCount), 0);
    } catch (const std::bad_alloc&) {
        searchPath->clear();
        charPath->clear();
        return kStatusBadArgument;
    }
    if (store->Create(boxCount) != kStatusOk) {
        searchPath->clear();
        charPath->clear();
        return kStatusBadArgument;
    }
    for (int i = 0; i < boxCount; ++i) {
        // Index i below boxCount is the run of one box starting at i. The state stays
        // kHypUntouched although the box is set.
        if (boxes != nullptr) store->at(i).box = boxes[i];
        if (values != nullptr) store->at(i).value = values[i];
    }
    return kStatusOk;
}

int CollectLineBoxes(const LayoutNode* lineNode, int count, BoxRect* boxes, int16_t* values) {
    int n = 0;
    for (const LayoutNode* c = lineNode->child; c != nullptr && n < count; c = c->next, ++n) {
        boxes[n] = c->box;
        values[n] = c->boxValue;
    }
    return n;
}

bool ReplacePathEntries(std::vector<uint16_t>* path, int* count, int from, int replaced,
                        const std::vector<uint16_t>& entries) {
    std::vector<uint16_t> result;
    try {
        // Room for all old and new entries is reserved up front, so the insertions below need no
        // further memory and path is still untouched if this fails.
        result.reserve(static_cast<size_t>(*count) + entries.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    result.insert(result.end(), path->begin(), path->begin() + from);
    result.insert(result.end(), entries.begin(), entries.end());
    result.insert(result.end(), path->begin() + from + replaced, path->begin() + *count);
    // The size of path is its fixed capacity, while *count says how much is in use. With 5 entries
    // in use, replacing 2 by 3 needs 6 slots.
    if (result.size() > path->size()) return false;
    std::copy(result.begin(), result.end(), path->begin());
    *count = static_cast<int>(result.size());
    return true;
}

void WriteHypothesisToNode(const SegmentHypothesis& hypothesis, LayoutNode* node) {
    if (node == nullptr) return;
    node->box = hypothesis.box;
    // Only the first count slots of the node are overwritten; later ones keep their old contents,
    // so readers must go by count.
    const int count = hypothesis.cand.count < kMaxCandidates ? hypothesis.cand.count : kMaxCandidates;
    node->cand.count = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        node->cand.codes[i] = hypothesis.cand.codes[i];
        node->cand.aux[i] = hypothesis.cand.aux[i];
        node->cand.dist[i] = hypothesis.cand.dist[i];
    }
    node->cand.reject = hypothesis.cand.reject;
}

LayoutNode* InsertSpaceNode(LayoutTree* tree, LayoutNode* line, LayoutNode* before, LayoutNode* after) {
    BoxRect box;
    box.left = static_cast<int16_t>(before->box.right + 1);
    box.right = static_cast<int16_t>(after->box.left - 1);
    // Takes the rows both neighbours share: boxes with rows 10..40 and 14..36 give 14..36. Without
    // shared rows, as with 2..12 and 20..40, top is raised to bottom and the box is one row high,
    // row 20.
    box.bottom = std::max(before->box.bottom, after->box.bottom);
    box.top = std::max(std::min(before->box.top, after->box.top), box.bottom);
    LayoutNode* space = LayoutTree::InsertChar(tree, line, before, after, box, 0);
    if (space == nullptr) return nullptr;
    space->cand = {};
    space->cand.count = 1;
    space->cand.codes[0] = ' ';
    space->cand.dist[0] = 1999;
    space->attr = 0;
    return space;
}

int HypothesisStore::Index(int start, int length) const {
    if (start < 0 || length < 1 || length > kMaxSegmentBoxes) return -1;
    if (start + length > m_boxCount) return -1;
    // Runs are grouped by length: with 10 boxes, start 3 and length 2 give 13, and StartOf and
    // LengthOf recover 3 and 2 from it. Slots of runs that would pass the line's end exist but are
    // not handed out.
    return start + (length - 1) * m_boxCount;
}

BoxRect HypothesisStore::UnionBox(int first, int last) const {
    // Reads the single-box records, so these must hold their boxes before any union is formed.
    // Left and right come from the end boxes alone, which relies on the boxes running from left to
    // right.
    BoxRect box = at(first).box;
    for (int k = first + 1; k <= last; ++k) {
        const BoxRect& b = at(k).box;
        box.top = std::max(box.top, b.top);
        box.bottom = std::min(box.bottom, b.bottom);
    }
    box.right = at(last).box.right;
    return box;
}

void HypothesisStore::SetUnionBox(int h) {
    at(h).box = UnionBox(StartOf(h), LastOf(h));
    at(h).value = at(StartOf(h)).value;
}

int64_t StretchScore(const HypothesisStore& store, const uint16_t* path, int begin, int end) {
    int64_t sum = 0;
    for (int k = begin; k < end; ++k) {
        const int h = path[k];
        if (!store.Valid(h)) continue;
        // Weighting by length makes divisions of the same boxes comparable: one run of 2 boxes at
        // 300 counts 600, against 450 for two single boxes at 200 and 250.
        sum += static_cast<int64_t>(store.at(h).score) * store.LengthOf(h);
    }
    return sum;
}

int64_t SolveSegmentLattice(int n, const int64_t* costs, std::vector<LatticeRun>* runs) {
    if (n < 1 || costs == nullptr || runs == nullptr) return -1;
    // Row r: divisions with exactly r runs of two or more boxes; a cell
    // holds the best cost of the boxes 0..c and the length of its last run.
    const int rows = n / 2 + 1;
    struct Cell {
        int64_t best;
        int last;
    };
    std::vector<Cell> table;
    std::vector<LatticeRun> out;
    try {
        table.assign(static_cast<size_t>(rows) * n, Cell{kLatticeImpossible, 0});
        out.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    auto cell = [&](int r, int c) -> Cell& { return table[static_cast<size_t>(r) * n + c]; };
    auto cost = [&](int start, int length) {
        return costs[static_cast<size_t>(start) * kMaxSegmentBoxes + length - 1];
    };
    // The best cost of boxes 0..c with r merged runs; an empty prefix costs 0
    // with no merged run.
    auto prefix = [&](int r, int c) -> int64_t {
        if (c < 0) return r == 0 ? 0 : kLatticeImpossible;
        return cell(r, c).best;
    };
    // Each cell draws on earlier columns of its own row (a single box) or of the row before (a
    // merged run), so both loops must run upwards.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < n; ++c) {
            Cell best{kLatticeImpossible, 0};
            for (int length = 1; length <= kMaxSegmentBoxes && length <= c + 1; ++length) {
                const int from = length == 1 ? r : r - 1;
                if (from < 0) continue;
                const int64_t before = prefix(from, c - length);
                const int64_t own = cost(c - length + 1, length);
                // An impossible part rules out the whole division, whatever the other part costs.
                // A sum that reaches kLatticeImpossible is not kept either, since it cannot beat
                // the starting value.
                if (before >= kLatticeImpossible || own >= kLatticeImpossible) continue;
                const int64_t total = before + own;
                // The strict comparison keeps the shorter last run on a tie, as lengths are tried
                // in rising order.
                if (total < best.best) best = Cell{total, length};
            }
            cell(r, c) = best;
        }
    }
    int bestRow = -1;
    for (int r = 0; r < rows; ++r) {
        if (cell(r, n - 1).best >= kLatticeImpossible) continue;
        // Rows rise with the number of merged runs, so the strict comparison prefers fewer on a
        // tie. With single boxes at 100 and 120 and the pair at 150, row 0 totals 220 and row 1
        // wins with 150.
        if (bestRow < 0 || cell(r, n - 1).best < cell(bestRow, n - 1).best) bestRow = r;
    }
    if (bestRow < 0) {
        // Every division holds an impossible run: the single boxes.
        for (int c = n - 1; c >= 0; --c) out.push_back(LatticeRun{c, 1});
        runs->swap(out);
        return kLatticeImpossible;
    }
    // Walks back from the last box by the stored run lengths. A merged run was built on the row
    // before, so r drops with it; a single box stays in its row.
    for (int r = bestRow, c = n - 1; c >= 0;) {
        const int length = cell(r, c).last;
        out.push_back(LatticeRun{c - length + 1, length});
        if (length > 1) --r;
        c -= length;
    }
    const int64_t total = cell(bestRow, n - 1).best;
    runs->swap(out);
    return total;
}

}  // namespace engine::cjk
