#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_classifier.h"

// CJK line segmentation shared by the Chinese, Japanese and Korean line
// recognisers: the store of character hypotheses of a line (every run of one
// to six neighbouring boxes), the comparison of two segmentations of one line
// stretch by stretch, and the minimum-cost lattice that divides a range of
// boxes into characters. The costs and the recognition of a hypothesis are
// the modules' own; they reach the classifier through SegmentClassifier so
// that tests can script what each run of boxes reads.
namespace engine::cjk {

// A character hypothesis holds one to six neighbouring boxes.
constexpr int kMaxSegmentBoxes = 6;
// Hypothesis states.
constexpr uint16_t kHypUntouched = 0;
constexpr uint16_t kHypBoxSet = 1;
constexpr uint16_t kHypRecognised = 2;
constexpr uint16_t kHypChosen = 3;
// The score of a hypothesis too wide to be one character.
constexpr int32_t kTooWideScore = 30000;

// One candidate character of a line: a run of neighbouring boxes.
struct SegmentHypothesis {
    BoxRect box{};      // node convention: left of the first box, highest top, right of the last box, lowest bottom
    int16_t value = 0;  // the 16-bit value of the first box's node (0 on merged runs the search proposes)
    CandidateList cand{};
    int32_t score = 0;  // best distance plus the module's shape and code penalties; smaller is better
};

// A line holds 1 to 299 boxes.
constexpr int kMaxLineBoxes = 299;
// The measuring of a line's boxes stops counting here.
constexpr int kBoxCountCap = 300;

struct BoxSize {
    int32_t width;
    int32_t height;
};

// Typical and second value of a size; second 0 when the values form one
// group.
struct SizeStat {
    float typical = 0.0f;
    float second = 0.0f;
};

// Shape classes of a box (exactly one), tested in this order.
constexpr uint16_t kShapeVeryTall = 1;   // h >= 4w
constexpr uint16_t kShapeTall52 = 2;     // 2h >= 5w
constexpr uint16_t kShapeTall32 = 4;     // 2h >= 3w
constexpr uint16_t kShapeVeryFlat = 16;  // w >= 4h
constexpr uint16_t kShapeFlat52 = 32;    // 2w >= 5h
constexpr uint16_t kShapeFlat32 = 64;    // 2w >= 3h
// The shape class of a w x h box (0 none of them).
uint16_t BoxShapeClass(int32_t width, int32_t height);

// The width and height of a box in node convention (top above bottom).
inline int32_t WidthOf(const BoxRect& b) {
    return b.right - b.left + 1;
}
inline int32_t HeightOf(const BoxRect& b) {
    return std::abs(b.top - b.bottom) + 1;
}

// A hypothesis's best code and distance; one without candidates reads as
// code 0 at the largest distance.
inline uint16_t BestCode(const SegmentHypothesis& h) {
    return h.cand.count > 0 ? h.cand.codes[0] : 0;
}
inline int32_t BestDistance(const SegmentHypothesis& h) {
    return h.cand.count > 0 ? h.cand.dist[0] : 0xFFFF;
}

// The hypotheses of a line of N boxes: the run of L boxes (1..6) starting at
// box s has index s + (L - 1) * N, so the first N records are the single
// boxes. A parallel state per hypothesis reads kHyp*; the segmentation
// search of a second pitch keeps its own state array (SpareStates).
class HypothesisStore {
public:
    // N boxes (at least 1): 6 * N zeroed records and states. kStatusOk, or
    // kStatusBadArgument for N < 1 or no memory (the store is then empty).
    int Create(int boxCount);

    int boxCount() const { return m_boxCount; }
    int size() const { return static_cast<int>(m_records.size()); }

    // The index of the run of `length` boxes from box `start`; -1 when the
    // run does not lie inside the line or is longer than six boxes.
    int Index(int start, int length) const;
    // The run of boxes first..last; -1 as Index.
    int IndexOfRange(int first, int last) const { return Index(first, last - first + 1); }
    bool Valid(int h) const { return h >= 0 && h < size(); }
    int StartOf(int h) const { return h % m_boxCount; }
    int LengthOf(int h) const { return h / m_boxCount + 1; }
    int LastOf(int h) const { return StartOf(h) + LengthOf(h) - 1; }

    SegmentHypothesis& at(int h) { return m_records[static_cast<size_t>(h)]; }
    const SegmentHypothesis& at(int h) const { return m_records[static_cast<size_t>(h)]; }
    uint16_t& state(int h) { return m_states[static_cast<size_t>(h)]; }
    uint16_t state(int h) const { return m_states[static_cast<size_t>(h)]; }
    std::vector<uint16_t>& states() { return m_states; }

    // The union of the single boxes first..last (left of first, right of
    // last, highest top, lowest bottom).
    BoxRect UnionBox(int first, int last) const;
    // Gives hypothesis h the union box of its boxes and the first box's
    // value.
    void SetUnionBox(int h);

private:
    int m_boxCount = 0;
    std::vector<SegmentHypothesis> m_records;
    std::vector<uint16_t> m_states;
};

// The working arrays of a line of boxCount boxes (1..maxBoxes): searchPath
// and charPath get boxCount zeroed entries, `store` is created, and each
// single box takes its box and value from `boxes` and `values` (boxCount
// entries each; either may be null). kStatusOk, or kStatusBadArgument for a
// bad count or no memory (both arrays then empty).
int PrepareLineHypotheses(int boxCount, int maxBoxes, const BoxRect* boxes, const int16_t* values,
                          HypothesisStore* store, std::vector<uint16_t>* searchPath, std::vector<uint16_t>* charPath);

// Copies the boxes and values of the first `count` children of lineNode in
// sibling order into boxes and values (count slots each). The number copied
// (fewer when the line has fewer children).
int CollectLineBoxes(const LayoutNode* lineNode, int count, BoxRect* boxes, int16_t* values);
// Replaces entries [from, from + replaced) of the first *count entries of
// path by `entries`; *count becomes the new number. False (path and count
// unchanged) when there is no memory or the result would not fit path.
bool ReplacePathEntries(std::vector<uint16_t>* path, int* count, int from, int replaced,
                        const std::vector<uint16_t>& entries);
// Writes the hypothesis's box and candidates (at most kMaxCandidates, with
// the reject word) into a character node; nothing for a null node.
void WriteHypothesisToNode(const SegmentHypothesis& hypothesis, LayoutNode* node);
// Inserts a space character between the neighbouring nodes `before` and
// `after` of `line`: its box fills the gap between them (bottom the lower of
// the two, top the lower top but not below that bottom), it reads ' ' at
// distance 1999 and has no attribute. The new node, or null (no memory).
LayoutNode* InsertSpaceNode(LayoutTree* tree, LayoutNode* line, LayoutNode* before, LayoutNode* after);

// The score of a stretch of path entries: score times boxes, summed.
int64_t StretchScore(const HypothesisStore& store, const uint16_t* path, int begin, int end);

// Two segmentations of one line compared stretch by stretch. Both paths
// cover the line's boxes from box 0 in order. They are walked together; a
// stretch opens where their entries start at the same box but differ, and
// closes where they next start at the same box (or at the end). Each closed
// stretch is judged by `judge`(beginA, endA, beginB, endB) (entry ranges,
// end exclusive), true when side A wins it. The walk stops as soon as the
// win counts differ by more than one.
struct PathComparison {
    int winsA = 0;
    int winsB = 0;
};
template <typename Judge>
PathComparison CompareSegmentationPaths(const HypothesisStore& store, const uint16_t* pathA, int lengthA,
                                        const uint16_t* pathB, int lengthB, Judge&& judge) {
    PathComparison result;
    auto startOf = [&store](uint16_t h) { return store.Valid(h) ? store.StartOf(h) : 0; };
    auto apart = [&result] { return result.winsA - result.winsB > 1 || result.winsB - result.winsA > 1; };
    auto close = [&](int beginA, int endA, int beginB, int endB) {
        if (judge(beginA, endA, beginB, endB)) {
            ++result.winsA;
        } else {
            ++result.winsB;
        }
    };
    bool open = false;
    int openA = 0, openB = 0;
    int i = 0, j = 0;
    while (i < lengthA && j < lengthB && !apart()) {
        const int sa = startOf(pathA[i]);
        const int sb = startOf(pathB[j]);
        if (sa == sb) {
            if (open) {
                close(openA, i, openB, j);
                open = false;
                if (apart()) return result;
            }
            if (pathA[i] != pathB[j]) {
                open = true;
                openA = i;
                openB = j;
            }
            ++i;
            ++j;
        } else if (sa < sb) {
            ++i;
        } else {
            ++j;
        }
    }
    if (open && !apart()) close(openA, lengthA, openB, lengthB);
    return result;
}

// The lattice: the cheapest division of n boxes (offsets 0..n-1 of a range)
// into runs of one to six boxes. costs[s * 6 + L - 1] is the cost of the
// run of L boxes from offset s (kLatticeImpossible when it cannot be a
// character, and for runs past the range's end). The divisions are ranked
// by total cost; on a tie the one with fewer merged runs wins, and within a
// division count the one whose last run is shorter. The runs are written to
// `runs` from the last to the first.
constexpr int64_t kLatticeImpossible = 10000000;
struct LatticeRun {
    int start;  // offset in the range
    int length;
};
// The best total, or -1 when n < 1 or no memory (runs untouched).
int64_t SolveSegmentLattice(int n, const int64_t* costs, std::vector<LatticeRun>* runs);

// A classifier that stands in for a module's own reading of its line
// hypotheses (the module's own reading, with its phrase-context files, runs
// when none is given): tests script what each run of boxes reads.
class SegmentClassifier {
public:
    virtual ~SegmentClassifier() = default;
    // Reads the character image of the run of boxes firstBox..lastBox whose
    // preceding character is contextCode (0 none). The classifier's status
    // (0 read).
    virtual int Classify(const CharImage& image, uint16_t contextCode, int firstBox, int lastBox,
                         CandidateList* out) = 0;
};

// The division of a line under one of two pitches. `search`(states, path,
// width, height, gap) divides the line greedily under one pitch into path
// and returns the entries written; `score`(path, begin, end, pitch) scores a
// stretch of path entries (smaller is better). The line is first searched
// under the typical sizes (with the store's own states) into searchPath,
// pitch the larger of typical width and height. When the line shows second
// gap and width sizes it is searched again under them (the second height,
// else the typical one) with spare states, and that path takes the place of
// the first when it wins more stretches (a tied stretch counts for it).
// boxCount is the line's; searchPath holds boxCount slots. 1, or 0 when the
// second search had no memory (the first one stands).
template <typename Search, typename Score>
int ChooseBetweenPitches(HypothesisStore& store, int boxCount, std::vector<uint16_t>& searchPath, int16_t* pathLength,
                         float* pitch, const SizeStat& widthStat, const SizeStat& heightStat, const SizeStat& gapStat,
                         Search&& search, Score&& score) {
    const int16_t length1 =
        search(store.states().data(), searchPath.data(), widthStat.typical, heightStat.typical, gapStat.typical);
    const float pitch1 = std::max(widthStat.typical, heightStat.typical);
    *pathLength = length1;
    *pitch = pitch1;
    if (gapStat.second == 0.0f || widthStat.second == 0.0f) return 1;

    std::vector<uint16_t> states2, path2;
    try {
        states2.assign(static_cast<size_t>(boxCount) * kMaxSegmentBoxes, 0);
        path2.assign(static_cast<size_t>(boxCount), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const float width2 = widthStat.second;
    const float height2 = heightStat.second != 0.0f ? heightStat.second : heightStat.typical;
    const int16_t length2 = search(states2.data(), path2.data(), width2, height2, gapStat.second);
    const float pitch2 = std::max(width2, height2);

    const uint16_t* path1 = searchPath.data();
    const PathComparison wins = CompareSegmentationPaths(
        store, path1, length1, path2.data(), length2, [&](int begin1, int end1, int begin2, int end2) {
            const int64_t sum1 = score(path1, begin1, end1, static_cast<int32_t>(pitch1));
            const int64_t sum2 = score(path2.data(), begin2, end2, static_cast<int32_t>(pitch2));
            return sum1 < sum2;
        });
    if (wins.winsB > wins.winsA) {
        std::copy(path2.begin(), path2.begin() + length2, searchPath.begin());
        *pathLength = length2;
        *pitch = pitch2;
    }
    return 1;
}

// Reads the runs of boxes from box `start` for a lattice over boxes up to
// lastBox, shortest first: each run not yet recognised (state untouched or
// box set) gets its union box, is read by `read`(h) and marked recognised.
// The first run that passes lastBox or is at least widthLimit wide ends the
// walk; it and every longer run from `start` that is not yet recognised get
// kTooWideScore.
template <typename Read>
void ReadRunsFrom(HypothesisStore& store, int start, int lastBox, int32_t widthLimit, Read&& read) {
    auto fresh = [&store](int h) { return store.state(h) == kHypUntouched || store.state(h) == kHypBoxSet; };
    for (int length = 1; length <= kMaxSegmentBoxes; ++length) {
        const int e = start + length - 1;
        if (e > lastBox || WidthOf(store.UnionBox(start, e)) >= widthLimit) {
            for (int l = length; l <= kMaxSegmentBoxes; ++l) {
                const int h = store.Index(start, l);
                if (h >= 0 && fresh(h)) store.at(h).score = kTooWideScore;
            }
            break;
        }
        const int h = store.Index(start, length);
        if (fresh(h)) {
            store.SetUnionBox(h);
            read(h);
            store.state(h) = kHypRecognised;
        }
    }
}

}  // namespace engine::cjk
