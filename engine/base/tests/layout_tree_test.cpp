/*
 * Exercises the tree of groups, lines and characters whose nodes all come from one fixed array.
 * The tests cover the pool first (chaining in steps, running out, reuse), then linking, moving,
 * sorting, box rebuilding, copying and the text dump, and last a long random mix of these. Init
 * has to run before any node is taken; PageTree supplies a ready tree, and CheckTree is called
 * after changes to verify the structure as a whole. A call that runs out of nodes must leave the
 * tree as if it had not been made, which several tests check through counters and links.
 */
#include "base/layout_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/tests/tree_fixture.h"
#include "testkit/temp_dir.h"

namespace {

using engine::LayoutNode;
using engine::LayoutTree;
using testtree::Box;
using testtree::CheckTree;
using testtree::Children;
using testtree::Lefts;
using testtree::PageTree;

// Read together with Lefts, this tells apart characters that share a left edge.
std::vector<int> Rights(const LayoutNode* parent) {
    std::vector<int> v;
    for (auto* c : Children(parent)) v.push_back(c->box.right);
    return v;
}

// Both nodes are chained by Init and used up by two characters, so the third insert must fail
// without changing the count or the last link.
TEST(LayoutTreeTest, ExhaustedPoolReturnsNullAndReusesReleasedNode) {
    std::vector<LayoutNode> nodes(2);
    LayoutTree tree{};
    ASSERT_EQ(LayoutTree::Init(nodes.data(), &tree, 2, 2, 100), 1);
    // Because the line takes no node from the pool, the full capacity of 2 is left for characters.
    LayoutNode line{};  // a line held outside the pool
    line.kind = engine::NodeKindLine;
    LayoutNode* a = LayoutTree::InsertChar(&tree, &line, nullptr, nullptr, Box(0, 5, 4, 0), 0);
    LayoutNode* b = LayoutTree::InsertChar(&tree, &line, a, nullptr, Box(6, 5, 9, 0), 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LayoutTree::InsertChar(&tree, &line, b, nullptr, Box(10, 5, 12, 0), 0), nullptr);
    EXPECT_EQ(tree.charCount, 2);
    EXPECT_EQ(b->next, nullptr) << "a failed insert links nothing";

    LayoutTree::ReleaseChar(&tree, a);
    EXPECT_EQ(line.child, b) << "releasing the first character makes its successor the first child";
    // With the pool used up, the node of the released character is the one free node, so the
    // insert has to return that same address.
    LayoutNode* c = LayoutTree::InsertChar(&tree, &line, b, nullptr, Box(10, 5, 12, 0), 0);
    EXPECT_EQ(c, a) << "the released node is taken next";
    EXPECT_EQ(tree.charCount, 2);
}

// Init chains 50 of the 250 nodes and sets a growth step of 100. The carved count goes 50, 150,
// 250 and rises just when a take finds no free node, and nodes are handed out in array order.
TEST(LayoutTreeTest, RefillChainsGrowthStepsUntilCapacity) {
    std::vector<LayoutNode> nodes(250);
    LayoutTree tree{};
    ASSERT_EQ(LayoutTree::Init(nodes.data(), &tree, 250, 50, 100), 1);
    EXPECT_EQ(tree.carved, 50u);
    // The null links take a node without attaching it to a parent or neighbours, so this test
    // looks at the pool alone.
    const auto take = [&] {
        return LayoutTree::TakeNode(&tree, Box(0, 0, 0, 0), 0, 1, nullptr, nullptr, nullptr, nullptr);
    };
    for (int i = 0; i < 50; ++i) ASSERT_EQ(take(), &nodes[i]);
    EXPECT_EQ(tree.carved, 50u);
    ASSERT_EQ(take(), &nodes[50]);  // the 51st take chains nodes 50-149
    EXPECT_EQ(tree.carved, 150u);
    for (int i = 51; i < 150; ++i) ASSERT_EQ(take(), &nodes[i]);
    ASSERT_EQ(take(), &nodes[150]);  // the 151st chains 150-249
    EXPECT_EQ(tree.carved, 250u);
    for (int i = 151; i < 250; ++i) ASSERT_EQ(take(), &nodes[i]);
    // The whole array has been carved and nothing was released, so a refill has nothing left to
    // chain.
    EXPECT_EQ(take(), nullptr);
    EXPECT_EQ(tree.live, 250);
}

TEST(LayoutTreeTest, InitRefusesNullArrayAndSurvivesOddChaining) {
    LayoutTree tree{};
    // A non-null value is planted so that the check below proves that the refused Init cleared the
    // field.
    tree.nodes = reinterpret_cast<LayoutNode*>(&tree);
    EXPECT_EQ(LayoutTree::Init(nullptr, &tree, 10, 10, 100), 0);
    EXPECT_EQ(tree.nodes, nullptr);

    // Nothing chained at first and a growth step of 0: nodes still come one
    // at a time, each once.
    std::vector<LayoutNode> nodes(3);
    ASSERT_EQ(LayoutTree::Init(nodes.data(), &tree, 3, 0, 0), 1);
    // The set catches a node that is handed out twice, which a null check alone would miss.
    std::set<LayoutNode*> taken;
    for (int i = 0; i < 3; ++i) {
        LayoutNode* n = LayoutTree::TakeNode(&tree, Box(0, 0, 0, 0), 0, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(taken.insert(n).second);
    }
    EXPECT_EQ(LayoutTree::TakeNode(&tree, Box(0, 0, 0, 0), 0, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// The first group holds 3 lines of 4 characters, so its release returns 1 + 3 + 12 = 16 nodes and
// the second group becomes the first.
TEST(LayoutTreeTest, ReleasingAGroupReleasesItsSubtree) {
    PageTree t;
    LayoutNode* g0 = t.Group(Box(0, 100, 100, 0));
    LayoutNode* g1 = t.Group(Box(0, 200, 100, 101));
    for (int l = 0; l < 3; ++l) {
        LayoutNode* line = t.Line(g0, Box(0, 30 * l + 20, 100, 30 * l));
        for (int c = 0; c < 4; ++c) t.Char(line, Box(10 * c, 30 * l + 20, 10 * c + 8, 30 * l));
    }
    CheckTree(t.tree);
    // Taken before the release, because the expected count is relative to it.
    const int live = t.tree.live;
    LayoutTree::ReleaseGroup(&t.tree, g0);
    EXPECT_EQ(t.tree.groupCount, 1u);
    EXPECT_EQ(t.tree.lineCount, 0);
    EXPECT_EQ(t.tree.charCount, 0);
    EXPECT_EQ(t.tree.live, live - 16);
    EXPECT_EQ(t.tree.firstGroup, g1);
    CheckTree(t.tree);
    LayoutTree::ReleaseGroup(&t.tree, nullptr);  // ignored
    LayoutTree::ReleaseLine(&t.tree, nullptr);
    LayoutTree::ReleaseChar(&t.tree, nullptr);
    LayoutTree::PutNode(&t.tree, nullptr);
    CheckTree(t.tree);
}

TEST(LayoutTreeTest, InsertBetweenAndAtHead) {
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 50, 100, 0));
    LayoutNode* line = t.Line(g, Box(0, 50, 100, 0));
    LayoutNode* b = t.Char(line, Box(20, 10, 29, 0));
    // The two node arguments before the box are the previous and next sibling. A null previous
    // with b as next puts the character in front of b, and the next call places one between a and
    // b.
    LayoutNode* a = LayoutTree::InsertChar(&t.tree, line, nullptr, b, Box(0, 10, 9, 0), 0);
    LayoutNode* mid = LayoutTree::InsertChar(&t.tree, line, a, b, Box(10, 10, 19, 0), 0);
    EXPECT_EQ(Children(line), (std::vector<LayoutNode*>{a, mid, b}));
    // With no previous group, the tree's own firstGroup has to move to the new node.
    LayoutNode* g0 = LayoutTree::InsertGroup(&t.tree, nullptr, g, Box(0, 0, 0, 0), 7);
    EXPECT_EQ(t.tree.firstGroup, g0);
    EXPECT_EQ(g0->boxValue, 7);
    EXPECT_EQ(g0->kind, engine::NodeKindGroup);
    CheckTree(t.tree);
}

TEST(LayoutTreeTest, MoveNodeUnderGrowsParentBoxExceptForKindZeroAndUnsetEdges) {
    // The target line starts as (10,30)->(50,5) in each case. A union takes the smaller left and
    // bottom and the larger top and right. With (-1,20)->(20,-1) the plain move ignores both -1
    // edges, and 20 is inside the old top and right, so nothing changes; the raw move takes the -1
    // values as ordinary numbers.
    struct Case {
        const char* reason;
        int kind;
        engine::BoxRect moved;
        bool raw;
        engine::BoxRect expected;
    } cases[] = {
        {"union with the moved box", 1, Box(5, 40, 60, 2), false, Box(5, 40, 60, 2)},
        {"kind 0 leaves the box", 0, Box(5, 40, 60, 2), false, Box(10, 30, 50, 5)},
        {"left -1 does not widen", 1, Box(-1, 20, 20, -1), false, Box(10, 30, 50, 5)},
        {"raw move takes -1 too", 1, Box(-1, 20, 20, -1), true, Box(-1, 30, 50, -1)},
    };
    for (const auto& c : cases) {
        PageTree t;
        LayoutNode* g = t.Group(Box(0, 100, 100, 0));
        LayoutNode* from = t.Line(g, Box(0, 100, 100, 0));
        LayoutNode* to = t.Line(g, Box(10, 30, 50, 5));
        // The target needs a child of its own, because an empty parent takes over the moved box
        // instead of uniting with it, as the last part of this test shows.
        t.Char(to, Box(10, 30, 50, 5));
        LayoutNode* n = t.Char(from, c.moved);
        // The kind is changed after the insert and before the move, since the move looks at it to
        // decide whether the parent box grows.
        n->kind = c.kind;
        if (c.raw) {
            LayoutTree::MoveNodeUnderRaw(from, n, to);
        } else {
            LayoutTree::MoveNodeUnder(from, n, to);
        }
        EXPECT_EQ(testtree::BoxText(to->box), testtree::BoxText(c.expected)) << c.reason;
        // A moved node goes in front of the existing children.
        EXPECT_EQ(to->child, n) << c.reason;
        EXPECT_EQ(from->child, nullptr) << c.reason;
        CheckTree(t.tree);
    }
    // Into a parent without children: the parent takes the node's box.
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 100, 100, 0));
    LayoutNode* from = t.Line(g, Box(0, 100, 100, 0));
    LayoutNode* to = t.Line(g, Box(0, 0, 0, 0));
    // The left edge of -1 is copied here too: the rule that -1 does not widen a box applies to the
    // union, not to this takeover.
    LayoutNode* n = t.Char(from, Box(-1, 9, 7, 3));
    LayoutTree::MoveNodeUnder(from, n, to);
    EXPECT_EQ(testtree::BoxText(to->box), testtree::BoxText(Box(-1, 9, 7, 3)));
}

TEST(LayoutTreeTest, SortChildrenByXOrdersByLeftThenRight) {
    struct Case {
        int ascending;
        std::vector<int> lefts, rights;
    } cases[] = {
        {1, {1, 5, 5}, {3, 7, 9}},
        {0, {5, 5, 1}, {9, 7, 3}},
        {2, {5, 1, 5}, {7, 3, 9}},  // no comparison succeeds: the order is reversed
    };
    for (const auto& c : cases) {
        PageTree t;
        LayoutNode* g = t.Group(Box(0, 50, 50, 0));
        LayoutNode* line = t.Line(g, Box(1, 10, 9, 0));
        // Two characters share left 5 and differ in right, 9 and 7, so the second sort key decides
        // between them. The input is 5-9, 1-3, 5-7; ascending gives 1-3, 5-7, 5-9, and the unknown
        // order 2 gives 5-7, 1-3, 5-9.
        t.Char(line, Box(5, 10, 9, 0));
        t.Char(line, Box(1, 10, 3, 0));
        t.Char(line, Box(5, 10, 7, 0));
        LayoutTree::SortChildrenByX(line, c.ascending);
        EXPECT_EQ(Lefts(line), c.lefts) << c.ascending;
        EXPECT_EQ(Rights(line), c.rights) << c.ascending;
        CheckTree(t.tree);
    }
}

TEST(LayoutTreeTest, SortChildrenByXAgreesWithStableSortOfReversedInput) {
    // The fixed seed repeats the same 50 rounds in each run.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        PageTree t;
        LayoutNode* g = t.Group(Box(0, 50, 50, 0));
        LayoutNode* line = t.Line(g, Box(0, 10, 0, 0));
        std::vector<LayoutNode*> input;
        const int n = 1 + static_cast<int>(rng() % 20);
        for (int i = 0; i < n; ++i) {
            // Six left edges and three widths give 18 possible boxes, so lines of up to 20
            // characters often contain equal ones and the tie order gets tested.
            const int left = static_cast<int>(rng() % 6);
            input.push_back(t.Char(line, Box(left, 10, left + static_cast<int>(rng() % 3), 0)));
        }
        // Equal (left, right) pairs end in the reverse of their order.
        std::vector<LayoutNode*> expected(input.rbegin(), input.rend());
        // A stable sort keeps the order of equal elements, so starting from the reversed input
        // leaves ties reversed, as the tree's sort does.
        std::stable_sort(expected.begin(), expected.end(), [](const LayoutNode* a, const LayoutNode* b) {
            return a->box.left != b->box.left ? a->box.left < b->box.left : a->box.right < b->box.right;
        });
        LayoutTree::SortChildrenByX(line, 1);
        // Node addresses are compared, not boxes; otherwise swapped ties would go unnoticed.
        EXPECT_EQ(Children(line), expected);
        CheckTree(t.tree);
    }
}

TEST(LayoutTreeTest, RebuildLineBoxesReleasesEmptyLinesAndUnitesCharacters) {
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 100, 100, 0));
    LayoutNode* empty = t.Line(g, Box(0, 100, 100, 0));
    // The box starts as all zeros. The expected left of 12 and bottom of 10 show that the old box
    // is discarded and not united with the characters.
    LayoutNode* line = t.Line(g, Box(0, 0, 0, 0));
    t.Char(line, Box(12, 30, 20, 14));
    t.Char(line, Box(25, 40, 31, 10));
    // The rebuild also has to give this character its kind back.
    line->child->kind = 0;
    t.Line(g, Box(0, 0, 0, 0));  // another empty line, last in the list
    LayoutTree::RebuildLineBoxes(&t.tree, g);
    EXPECT_EQ(g->child, line);
    EXPECT_EQ(line->next, nullptr);
    // From the two characters: left min(12, 25), top max(30, 40), right max(20, 31), bottom
    // min(14, 10).
    EXPECT_EQ(testtree::BoxText(line->box), testtree::BoxText(Box(12, 40, 31, 10)));
    EXPECT_EQ(line->child->kind, engine::NodeKindChar);
    EXPECT_EQ(t.tree.lineCount, 1);
    (void)empty;
    CheckTree(t.tree);
}

// The pool of 8 holds a group, two lines and three characters, which leaves too few nodes for a
// full copy. The two characters already copied must be released again when the third fails.
TEST(LayoutTreeTest, CopyLineCopiesCandidatesAndUndoesAPartialCopy) {
    PageTree t(8);
    LayoutNode* g = t.Group(Box(0, 50, 100, 0));
    LayoutNode* src = t.Line(g, Box(0, 20, 60, 0));
    for (int i = 0; i < 3; ++i) {
        LayoutNode* c = t.Char(src, Box(20 * i, 20, 20 * i + 10, 0));
        c->cand.count = 2;
        c->cand.codes[0] = static_cast<uint16_t>('a' + i);
        c->cand.codes[1] = 'z';
        c->cand.dist[0] = 5;
        c->cand.aux[0] = 77;
        c->mark = 10 + i;
    }
    src->mark = 42;
    LayoutNode* dst = t.Line(g, Box(0, 0, 0, 0));  // 2 nodes left for 3 characters
    EXPECT_EQ(LayoutTree::CopyLine(&t.tree, dst, src), 0);
    EXPECT_EQ(dst->child, nullptr);
    CheckTree(t.tree);

    PageTree big;
    LayoutNode* bg = big.Group(Box(0, 50, 100, 0));
    LayoutNode* bdst = big.Line(bg, Box(0, 0, 0, 0));
    big.Char(bdst, Box(1, 1, 1, 1));  // replaced by the copy
    // The source line belongs to another tree; the new nodes come from the tree passed first.
    ASSERT_EQ(LayoutTree::CopyLine(&big.tree, bdst, src), 1);
    EXPECT_EQ(bdst->mark, 42);
    ASSERT_EQ(Children(bdst).size(), 3u);
    // The middle character is the one with i = 1, hence code 'b' and mark 11.
    LayoutNode* c1 = Children(bdst)[1];
    EXPECT_EQ(c1->cand.count, 2);
    EXPECT_EQ(c1->cand.codes[0], 'b');
    EXPECT_EQ(c1->cand.dist[0], 5);
    EXPECT_EQ(c1->cand.aux[0], 0) << "auxiliary words are not copied";
    EXPECT_EQ(c1->mark, 11);
    // A null target is refused with 0 and the tree stays intact.
    EXPECT_EQ(LayoutTree::CopyLine(&big.tree, nullptr, src), 0);
    CheckTree(big.tree);
}

// The source has 2 groups, 4 lines and 12 characters, 18 nodes in all. The pool of 10 runs out
// partway, and the undo must bring the live count back to 0.
TEST(LayoutTreeTest, CopyTreeReproducesTheDumpAndUndoesOnFailure) {
    PageTree src;
    for (int gi = 0; gi < 2; ++gi) {
        LayoutNode* g = src.Group(Box(0, 100 * gi + 90, 200, 100 * gi));
        for (int l = 0; l < 2; ++l) {
            LayoutNode* line = src.Line(g, Box(0, 100 * gi + 40 * l + 30, 200, 100 * gi + 40 * l));
            for (int c = 0; c < 3; ++c) src.Char(line, line->box, static_cast<uint16_t>('A' + c));
        }
    }
    PageTree dst;
    ASSERT_EQ(LayoutTree::CopyTree(&src.tree, &dst.tree), 1);
    // The two trees live in different arrays, so their text dumps are compared instead of their
    // pointers.
    EXPECT_EQ(testtree::Dump(dst.tree), testtree::Dump(src.tree));
    CheckTree(dst.tree);

    PageTree small(10);  // 18 nodes are needed
    EXPECT_EQ(LayoutTree::CopyTree(&src.tree, &small.tree), 0);
    EXPECT_EQ(small.tree.firstGroup, nullptr);
    EXPECT_EQ(small.tree.live, 0);
    CheckTree(small.tree);
}

// Widths and heights in the dump count both edges: the line has W = 30 - 1 + 1 = 30 and H = 20 - 2
// + 1 = 19. The zero byte after x is added through a sized std::string, because a plain literal
// would end there.
TEST(LayoutTreeTest, DumpFormat) {
    PageTree t;
    EXPECT_EQ(testtree::Dump(t.tree), "#Group = 0,   #Line = 0,   #Character = 0 \n");
    LayoutNode* g = t.Group(Box(1, 20, 30, 2));
    LayoutNode* line = t.Line(g, Box(1, 20, 30, 2));
    t.Char(line, Box(1, 20, 9, 2), 'x');
    EXPECT_EQ(testtree::Dump(t.tree),
              "#Group = 1,   #Line = 1,   #Character = 1 \n"
              "Group 0 : (1,20)->(30,2) \n"
              "    Line 0 : (1,20)->(30,2) W= 30 H= 19\n"
              "x" +
                  std::string(1, '\0') + std::string(18, ' ') +
                  "        Char   0 : (   1,  20)->(   9,   2) W=  9 H= 19\n\n");
    // The named dump goes under "d:/" and does nothing when that can't be opened.
    testkit::TempDir dir;
    // The function writes to a path that starts with "d:/". Where a colon is legal in file names,
    // this is an ordinary relative folder, so entering the temporary directory catches the output
    // there.
    std::filesystem::create_directory(dir.path() / "d:");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    engine::DumpLayoutTree("tree.txt", t.tree);
    // The folder "missing" does not exist under "d:", so opening the file fails and the call must
    // simply return.
    engine::DumpLayoutTree("missing/tree.txt", t.tree);
    // The working directory belongs to the whole process, so it is restored before other tests
    // depend on it.
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "d:" / "tree.txt"));
}

TEST(LayoutTreeTest, PageTreeFitsTheReportedWorkArea) {
    // The page tree record with its nodes behind it fits the block size the
    // line-finding call reports (also checked at compile time).
    std::vector<unsigned char> block(engine::kPageTreeBlockSize);
    // The raw block is used the way a caller's work area is: the tree record at its start and the
    // nodes behind it. The vector owns the memory, so neither pointer is freed.
    auto* tree = reinterpret_cast<LayoutTree*>(block.data());
    LayoutNode* nodes = engine::PageTreeNodes(block.data());
    ASSERT_EQ(
        LayoutTree::Init(nodes, tree, engine::kPageTreeNodeCount, engine::kPageTreeNodeCount, engine::kPageTreeGrowth),
        1);
    // The two bounds together prove that the node array overlaps neither the record in front nor
    // the end of the block.
    EXPECT_LE(reinterpret_cast<unsigned char*>(nodes + engine::kPageTreeNodeCount), block.data() + block.size());
    EXPECT_GE(reinterpret_cast<unsigned char*>(nodes), block.data() + sizeof(LayoutTree));
    int taken = 0;
    while (LayoutTree::TakeNode(tree, Box(0, 0, 0, 0), 0, 1, nullptr, nullptr, nullptr, nullptr)) ++taken;
    // Init chained the full count, so draining the pool must give each of the 16384 nodes before
    // null.
    EXPECT_EQ(taken, 16384);
}

// Random inserts, releases, moves, sorts and copies keep every invariant.
TEST(LayoutTreeTest, RandomOperationsKeepInvariants) {
    // The fixed seed lets a failing step be reached again by running the same binary.
    std::mt19937 rng(12345);
    PageTree t(400, 50, 37);
    // The list must not be empty, because the modulo would divide by zero; the cases below test
    // for that first.
    auto pick = [&](const std::vector<LayoutNode*>& v) { return v[rng() % v.size()]; };
    // Collects the groups (0), lines (1) or characters (2) in tree order.
    auto all = [&](int level) {
        std::vector<LayoutNode*> v;
        for (LayoutNode* g = t.tree.firstGroup; g; g = g->next) {
            if (level == 0) v.push_back(g);
            for (LayoutNode* l = g->child; l; l = l->next) {
                if (level == 1) v.push_back(l);
                for (LayoutNode* c = l->child; c; c = c->next)
                    if (level == 2) v.push_back(c);
            }
        }
        return v;
    };
    // Right and top are built by adding 0 to 39 to left and bottom, so the edges are always in the
    // right order.
    auto randomBox = [&] {
        const int l = static_cast<int>(rng() % 300), b = static_cast<int>(rng() % 300);
        return Box(l, b + static_cast<int>(rng() % 40), l + static_cast<int>(rng() % 40), b);
    };
    for (int step = 0; step < 2000; ++step) {
        // The lists are gathered anew in each step, since the previous step may have released
        // nodes that the old lists still point to.
        const auto groups = all(0), lines = all(1), chars = all(2);
        switch (rng() % 9) {
            case 0: t.Group(randomBox()); break;
            case 1:
                if (!groups.empty()) t.Line(pick(groups), randomBox());
                break;
            case 2:
            // Two of the nine outcomes add a character against one that releases a single one, so
            // lines fill up over time.
            case 3:
                if (!lines.empty()) t.Char(pick(lines), randomBox());
                break;
            case 4:
                if (!chars.empty()) LayoutTree::ReleaseChar(&t.tree, pick(chars));
                break;
            case 5:
                // Releasing a line takes its characters with it, so it happens in just a third of
                // these draws. Groups are guarded more strictly below: more than three must exist
                // and one draw in four goes through.
                if (!lines.empty() && rng() % 3 == 0) LayoutTree::ReleaseLine(&t.tree, pick(lines));
                break;
            case 6:
                if (groups.size() > 3 && rng() % 4 == 0) LayoutTree::ReleaseGroup(&t.tree, pick(groups));
                break;
            case 7:
                if (!chars.empty() && !lines.empty()) {
                    LayoutNode* c = pick(chars);
                    // The target may be the line the character is already in, so a move within one
                    // parent is covered as well.
                    LayoutTree::MoveNodeUnder(c->parent, c, pick(lines));
                }
                break;
            case 8:
                if (!lines.empty()) LayoutTree::SortChildrenByX(pick(lines), static_cast<int>(rng() % 2));
                if (!lines.empty() && rng() % 5 == 0) {
                    LayoutNode* a = pick(lines);
                    // The result is ignored because a full pool is a valid outcome here, and both
                    // picks may be the same line. The check after the switch demands an intact
                    // tree in either case.
                    LayoutTree::CopyLine(&t.tree, a, pick(lines));
                }
                break;
        }
        CheckTree(t.tree);
        // A fatal assertion inside CheckTree leaves just that helper, so the loop has to ask for
        // it and stop instead of working on with a broken tree.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
