#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "modules/cjk/cjk_line_segment.h"

using namespace engine;
using namespace engine::cjk;

namespace {

TEST(CjkHypothesisStore, IndexesRunsOfOneToSixBoxesInsideTheLine) {
    HypothesisStore store;
    ASSERT_EQ(store.Create(10), 0);
    EXPECT_EQ(store.size(), 60);
    EXPECT_EQ(store.Index(3, 1), 3);
    EXPECT_EQ(store.Index(3, 4), 33);
    EXPECT_EQ(store.StartOf(33), 3);
    EXPECT_EQ(store.LengthOf(33), 4);
    EXPECT_EQ(store.LastOf(33), 6);
    EXPECT_EQ(store.Index(4, 6), 54);
    // A seventh box, a run past the last box, or a bad start has no index.
    EXPECT_EQ(store.Index(0, 7), -1);
    EXPECT_EQ(store.Index(5, 6), -1);
    EXPECT_EQ(store.Index(-1, 1), -1);
    EXPECT_EQ(store.Index(2, 0), -1);
    EXPECT_EQ(store.IndexOfRange(0, 6), -1);
    EXPECT_NE(store.Create(0), 0);
    EXPECT_EQ(store.size(), 0);
}

TEST(CjkHypothesisStore, UnionBoxSpansTheRun) {
    HypothesisStore store;
    ASSERT_EQ(store.Create(3), 0);
    store.at(0).box = BoxRect{0, 20, 9, 5};
    store.at(1).box = BoxRect{12, 25, 18, 8};
    store.at(2).box = BoxRect{20, 18, 30, 0};
    store.at(0).value = 7;
    const int h = store.Index(0, 3);
    store.SetUnionBox(h);
    EXPECT_EQ(store.at(h).box.left, 0);
    EXPECT_EQ(store.at(h).box.right, 30);
    EXPECT_EQ(store.at(h).box.top, 25);
    EXPECT_EQ(store.at(h).box.bottom, 0);
    EXPECT_EQ(store.at(h).value, 7);
}

// Costs of a range: single-box costs and the costs of chosen runs; every
// other run is impossible.
std::vector<int64_t> LatticeCosts(const std::vector<int64_t>& singles,
                                  const std::vector<std::pair<std::pair<int, int>, int64_t>>& runs) {
    std::vector<int64_t> costs(singles.size() * kMaxSegmentBoxes, kLatticeImpossible);
    for (size_t s = 0; s < singles.size(); ++s) costs[s * kMaxSegmentBoxes] = singles[s];
    for (const auto& [run, cost] : runs)
        costs[static_cast<size_t>(run.first) * kMaxSegmentBoxes + run.second - 1] = cost;
    return costs;
}

TEST(CjkSegmentLattice, ChoosesTheCheapestDivisionTiesToSingles) {
    struct Case {
        std::vector<int64_t> singles;
        std::vector<std::pair<std::pair<int, int>, int64_t>> runs;  // {start, length} -> cost
        int64_t best;
        std::vector<std::pair<int, int>> chosen;  // {start, length}, last first
    };
    const Case cases[] = {
        // One box.
        {{700}, {}, 700, {{0, 1}}},
        // Two boxes: min(s1 + s2, 2 x s12), a tie keeps the singles.
        {{1000, 1000}, {{{0, 2}, 2000}}, 2000, {{1, 1}, {0, 1}}},
        {{1000, 1200}, {{{0, 2}, 2000}}, 2000, {{0, 2}}},
        {{800, 900}, {{{0, 2}, 1800}}, 1700, {{1, 1}, {0, 1}}},
        // A run in the middle.
        {{500, 3000, 3000, 500}, {{{1, 2}, 1600}}, 2600, {{3, 1}, {1, 2}, {0, 1}}},
        // Two merged runs beat one.
        {{900, 900, 900, 900}, {{{0, 2}, 1000}, {{2, 2}, 1000}, {{1, 2}, 1100}}, 2000, {{2, 2}, {0, 2}}},
        // A run of six.
        {{400, 400, 400, 400, 400, 400, 100}, {{{0, 6}, 1800}}, 1900, {{6, 1}, {0, 6}}},
        // Every run impossible but the singles.
        {{300, 300, 300}, {}, 900, {{2, 1}, {1, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<int64_t> costs = LatticeCosts(c.singles, c.runs);
        std::vector<LatticeRun> runs;
        EXPECT_EQ(SolveSegmentLattice(static_cast<int>(c.singles.size()), costs.data(), &runs), c.best);
        std::vector<std::pair<int, int>> got;
        for (const LatticeRun& r : runs) got.emplace_back(r.start, r.length);
        EXPECT_EQ(got, c.chosen) << "range of " << c.singles.size();
    }
    std::vector<LatticeRun> untouched{{9, 9}};
    EXPECT_EQ(SolveSegmentLattice(0, nullptr, &untouched), -1);
    EXPECT_EQ(untouched.size(), 1u);
}

TEST(CjkSegmentLattice, NoRunOverSixBoxes) {
    // Eight boxes where every run is cheap: the lattice never forms more
    // than six.
    std::vector<int64_t> costs(8 * kMaxSegmentBoxes, kLatticeImpossible);
    for (int s = 0; s < 8; ++s)
        for (int l = 1; l <= kMaxSegmentBoxes && s + l <= 8; ++l)
            costs[s * kMaxSegmentBoxes + l - 1] = l == 1 ? 5000 : 1;
    std::vector<LatticeRun> runs;
    SolveSegmentLattice(8, costs.data(), &runs);
    int covered = 0;
    for (const LatticeRun& r : runs) {
        EXPECT_LE(r.length, kMaxSegmentBoxes);
        covered += r.length;
    }
    EXPECT_EQ(covered, 8);
}

// Two paths over a store of 6 boxes, as {start, length} runs.
std::vector<uint16_t> PathOf(const HypothesisStore& store, const std::vector<std::pair<int, int>>& runs) {
    std::vector<uint16_t> path;
    for (const auto& [s, l] : runs) path.push_back(static_cast<uint16_t>(store.Index(s, l)));
    return path;
}

TEST(CjkPathComparison, JudgesEachDifferingStretchOnce) {
    HypothesisStore store;
    ASSERT_EQ(store.Create(6), 0);
    struct Case {
        std::vector<std::pair<int, int>> a, b;
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> stretches;  // entry ranges of A and B
    };
    const Case cases[] = {
        // Identical paths: nothing to judge.
        {{{0, 1}, {1, 1}, {2, 1}}, {{0, 1}, {1, 1}, {2, 1}}, {}},
        // One differing stretch in the middle, closed where both start at box 3.
        {{{0, 1}, {1, 2}, {3, 1}}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {{{1, 2}, {1, 3}}}},
        // Two stretches; the last one runs to the end of both paths.
        {{{0, 2}, {2, 1}, {3, 3}}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}}, {{{0, 1}, {0, 2}}, {{2, 3}, {3, 5}}}},
    };
    for (const Case& c : cases) {
        const std::vector<uint16_t> a = PathOf(store, c.a), b = PathOf(store, c.b);
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> seen;
        const PathComparison r =
            CompareSegmentationPaths(store, a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                     [&](int a0, int a1, int b0, int b1) {
                                         seen.push_back({{a0, a1}, {b0, b1}});
                                         return true;
                                     });
        EXPECT_EQ(seen, c.stretches);
        EXPECT_EQ(r.winsA, static_cast<int>(c.stretches.size()));
        EXPECT_EQ(r.winsB, 0);
    }
}

TEST(CjkPathComparison, StopsOnceOneSideLeadsByTwo) {
    HypothesisStore store;
    ASSERT_EQ(store.Create(6), 0);
    // Three differing stretches; B wins the first two, so the third is never
    // judged.
    const std::vector<uint16_t> a = PathOf(store, {{0, 2}, {2, 2}, {4, 2}});
    const std::vector<uint16_t> b = PathOf(store, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    int judged = 0;
    const PathComparison r = CompareSegmentationPaths(store, a.data(), 3, b.data(), 6, [&](int, int, int, int) {
        ++judged;
        return false;
    });
    EXPECT_EQ(judged, 2);
    EXPECT_EQ(r.winsB, 2);
    EXPECT_EQ(r.winsA, 0);
}

}  // namespace
