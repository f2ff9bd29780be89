/*
 * Takes a tree of groups, lines and characters, held as linked nodes with boxes, and cleans,
 * turns, merges and splits it until the lines can be read as CJK text. RunLayoutPhasesCJK sets the
 * order: size estimate and piece merging, filters, flow direction, line building in
 * RunLinePhasesCJK, then a rebuild of the characters inside each line. Boxes count rows upwards,
 * so top is the larger value. The mark field is shared and changes meaning between steps: a flag
 * on groups, a running sum or a link label on characters. Filters can empty the tree, so the
 * driver checks firstGroup again after steps that release nodes.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/data_file.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_stats.h"

namespace engine::cjk {
namespace {

// Buffers from ZeroAlloc are given back with free, so a unique_ptr that owns one needs this in
// place of the default delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Releases the lines left without characters, then the groups left without
// lines.
void ReleaseEmptyNodes(LayoutTree* tree) {
    for (LayoutNode* g = tree->firstGroup; g;) {
        // Each successor is read before a release, since the node's own link is gone afterwards.
        // The group is tested after its lines, so a group emptied by this loop goes in the same
        // pass.
        LayoutNode* nextGroup = g->next;
        for (LayoutNode* line = g->child; line;) {
            LayoutNode* next = line->next;
            if (line->child == nullptr) LayoutTree::ReleaseLine(tree, line);
            line = next;
        }
        if (g->child == nullptr) LayoutTree::ReleaseGroup(tree, g);
        g = nextGroup;
    }
}

void TurnNode(LayoutNode* node, int16_t type, int16_t W, int16_t H) {
    RotateNodeBox(node, type, W, H);
}

}  // namespace

// Turns the group box together with its line and character boxes, so that all three levels stay in
// one coordinate frame. Groups with another mark keep their boxes.
void TurnMarkedGroups(const BITMAPPTR& image, LayoutTree* tree, int16_t type) {
    const auto W = static_cast<int16_t>(image.header->biWidth), H = static_cast<int16_t>(image.header->biHeight);
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        if (g->mark != kGroupVerticalGiven) continue;
        TurnNode(g, type, W, H);
        for (LayoutNode* line = g->child; line; line = line->next) {
            TurnNode(line, type, W, H);
            for (LayoutNode* c = line->child; c; c = c->next) TurnNode(c, type, W, H);
        }
    }
}

// Selects by the flow of each character, so it must run after the flow has been decided. Line and
// group boxes are not turned here.
void TurnVerticalChars(const BITMAPPTR& image, LayoutTree* tree, int16_t type) {
    const auto W = static_cast<int16_t>(image.header->biWidth), H = static_cast<int16_t>(image.header->biHeight);
    for (LayoutNode* g = tree->firstGroup; g; g = g->next)
        for (LayoutNode* line = g->child; line; line = line->next)
            for (LayoutNode* c = line->child; c; c = c->next)
                if (NodeFlowOrient(c) == kFlowVertical) TurnNode(c, type, W, H);
}

// Lines need at least 10 pixels each way and characters at least 2. The line test uses the box
// from before any character is dropped, so a line that shrinks below 10 through this call stays
// until the next one.
int DropSmallLinesAndChars(LayoutTree* tree) {
    for (LayoutNode* g = tree->firstGroup; g;) {
        LayoutNode* nextGroup = g->next;
        for (LayoutNode* line = g->child; line;) {
            LayoutNode* next = line->next;
            if (NodeHeight(line) < 10 || NodeWidth(line) < 10) {
                LayoutTree::ReleaseLine(tree, line);
                line = next;
                continue;
            }
            bool dropped = false;
            for (LayoutNode* c = line->child; c;) {
                LayoutNode* nc = c->next;
                if (NodeWidth(c) < 2 || NodeHeight(c) < 2) {
                    LayoutTree::ReleaseChar(tree, c);
                    dropped = true;
                }
                c = nc;
            }
            // A line keeps the box of the characters it still holds; a line
            // left without any is no line.
            if (line->child == nullptr) {
                LayoutTree::ReleaseLine(tree, line);
            } else if (dropped) {
                UpdateNodeBox(line, 1);
            }
            line = next;
        }
        if (g->child == nullptr) LayoutTree::ReleaseGroup(tree, g);
        g = nextGroup;
    }
    return 1;
}

// Removes boxes that cover too much of the page to be characters: more than two thirds of one side
// and at least a quarter of the other. On a page 1200 wide and 1800 high, a box 300 wide goes at
// height 1201 but stays at 1200. Pages under 500 pixels on either side are left alone.
int DropPageSizedChars(LayoutTree* tree, int32_t pageWidth, int32_t pageHeight) {
    if (tree == nullptr || tree->firstGroup == nullptr || tree->charCount == 0) return 1;
    if (pageWidth < 500 || pageHeight < 500) return 1;
    // Widened to 64 bits so that the products below cannot overflow, whatever page size is passed.
    const int64_t W = pageWidth, H = pageHeight;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next)
        for (LayoutNode* line = g->child; line; line = line->next)
            for (LayoutNode* c = line->child; c;) {
                LayoutNode* next = c->next;
                const int64_t w = NodeWidth(c), h = NodeHeight(c);
                if ((3 * h > 2 * H && 4 * w >= W) || (3 * w > 2 * W && 4 * h >= H)) LayoutTree::ReleaseChar(tree, c);
                c = next;
            }
    ReleaseEmptyNodes(tree);
    return 1;
}

// Folds later characters of a line into an earlier one when their boxes overlap and their sizes
// are comparable. The survivor's mark collects the marks of those it absorbs.
int AbsorbOverlappingChars(LayoutTree* tree) {
    for (LayoutNode* g = tree->firstGroup; g; g = g->next)
        for (LayoutNode* line = g->child; line; line = line->next)
            for (LayoutNode* r = line->child; r; r = r->next) {
                const int64_t rw = NodeWidth(r), rh = NodeHeight(r);
                for (LayoutNode* s = r->next; s;) {
                    LayoutNode* next = s->next;
                    const BoxRect& a = r->box;
                    const BoxRect& b = s->box;
                    // Columns must truly overlap, while for rows a shared edge is enough.
                    const bool cols = std::min(a.right, b.right) > std::max(a.left, b.left);
                    const bool rows = std::min(a.top, b.top) >= std::max(a.bottom, b.bottom);
                    const int64_t sw = NodeWidth(s), sh = NodeHeight(s);
                    // Neither side may be over ten times the other. A character 20 wide can absorb
                    // one 2 wide but not one 1 wide, which keeps specks from being joined to large
                    // shapes.
                    if (cols && rows && rw <= 10 * sw && sw <= 10 * rw && rh <= 10 * sh && sh <= 10 * rh) {
                        UniteNodeBox(r->box, b);
                        r->mark += s->mark;
                        LayoutTree::ReleaseChar(tree, s);
                        // The grown box may now reach characters that were passed over, so the
                        // scan starts again right behind r. Each restart follows a release, so the
                        // loop ends.
                        next = r->next;
                    }
                    s = next;
                }
            }
    return 0;
}

// Projects the characters of a line onto its columns and makes one character out of each unbroken
// run of filled columns. This joins parts stacked above each other, which share columns, whatever
// their distance in height.
int MergeCharsByColumnProfile(LayoutTree* tree) {
    for (LayoutNode* g = tree->firstGroup; g; g = g->next)
        for (LayoutNode* line = g->child; line; line = line->next) {
            if (line->child == nullptr) continue;
            // The counters span the line box and every character, so a line
            // box that lags behind its characters cannot send a count astray.
            BoxRect span = line->box;
            for (const LayoutNode* c = line->child; c; c = c->next) UniteNodeBox(span, c->box);
            const int32_t L0 = span.left;
            const int32_t n = int32_t{span.right} - L0 + 1;
            std::unique_ptr<uint32_t, FreeDeleter> counters(
                static_cast<uint32_t*>(ZeroAlloc(0, n * static_cast<int32_t>(sizeof(uint32_t)))));
            if (!counters) return 0;
            uint32_t* count = counters.get();
            for (const LayoutNode* c = line->child; c; c = c->next) {
                // Wider characters leave out two columns at each side, so neighbours that barely
                // touch stay apart. With boxes 10 to 30 and 28 to 50, columns 12 to 27 and 30 to
                // 47 are filled; 28 and 29 stay empty and give two runs.
                const int32_t m = NodeWidth(c) > 5 ? 2 : 0;
                const auto h = static_cast<uint32_t>(NodeHeight(c));
                for (int32_t x = c->box.left + m; x < c->box.right - m; ++x) count[x - L0] += h;
            }
            const uint16_t flow = NodeFlowOrient(line);
            for (int32_t i = 0; i < n;) {
                if (count[i] == 0) {
                    ++i;
                    continue;
                }
                int32_t j = i;
                while (j < n && count[j] != 0) ++j;
                // The first box is copied, not united, because uniting with the zeroed box would
                // stretch the result to the origin.
                BoxRect unionBox{};
                bool any = false;
                for (LayoutNode* c = line->child; c;) {
                    LayoutNode* next = c->next;
                    // Membership goes by the centre, not the edges, since the trimmed margins can
                    // lie outside the run. The offset L0 brings the centre to the same index base
                    // as the counters.
                    const int32_t centre = (int32_t{c->box.left} + c->box.right) / 2 - L0;
                    if (centre >= i && centre <= j) {
                        if (!any) {
                            unionBox = c->box;
                            any = true;
                        } else {
                            UniteNodeBox(unionBox, c->box);
                        }
                        LayoutTree::ReleaseChar(tree, c);
                    }
                    c = next;
                }
                if (any) {
                    LayoutNode* merged = LayoutTree::InsertChar(tree, line, nullptr, line->child, unionBox, 0);
                    if (merged == nullptr) return 0;
                    // The merged character reads the way its line does, so
                    // its box is read in the right frame later on.
                    SetNodeFlowOrient(merged, flow);
                }
                i = j;
            }
        }
    return 1;
}

// Chains characters into lines, then merges before it splits. A tree with at most one line needs
// neither and returns early.
int RunLinePhasesCJK(LayoutTree* tree, int32_t flow, int16_t cw, int16_t ch, const BITMAPPTR& image) {
    LayoutNode* G = tree->firstGroup;
    const int32_t W = image.header->biWidth, H = image.header->biHeight;
    ChainCharsIntoLines(tree);
    ReleasePageSpanningBlobs(tree, W, H);
    if (static_cast<uint32_t>(tree->lineCount) <= 1u || G == nullptr) return 1;
    const bool given = flow == kFlowCodeHorizontal || flow == kFlowCodeVertical;
    int32_t s;
    if (given) {
        // A caller that gives the flow to RunLayoutPhasesCJK skips the size estimate there, so cw
        // and ch arrive as zero and the reference size has to come from the lines themselves.
        s = static_cast<int16_t>(DominantLineHeight(tree, G));
    } else {
        ReorientSingleLineGroups(tree, W, H, cw, ch);
        s = std::max(cw, ch);
    }
    // These two merges are repeated after other passes report a change, because a line that has
    // just grown can meet conditions it failed before.
    auto mergeA = [&] { return MergeLinesBySize(tree, G, s, flow, W, H); };
    auto mergeB = [&] { return MergeIntoWiderLines(tree, G); };
    mergeA();
    if (mergeB()) mergeA();
    if (MergeAlongFittedCentres(tree, G)) mergeB();
    if (MergeHostedLines(tree, G)) mergeB();
    if (MergeShortLinePairs(tree, G)) mergeA();
    if (JoinSideBySideLines(tree, G)) {
        mergeA();
        mergeB();
    }
    if (flow == kFlowCodeAuto && MergeTextLinesCJK(tree, cw, ch, image)) {
        MergeHostedLines(tree, G);
        mergeA();
    }
    SplitGapCrossingLines(tree, G);
    SplitStackedLinesAtMargins(tree, G, W, H);
    SplitLinesAtColumnGaps(tree, G, W, H);
    MergeEnclosedLines(tree, G);
    FilterPageLines(tree, image);
    return 1;
}

// Returns 1 when at least one group survives and 0 when nothing is left. The image gives the page
// size and is also read by several of the passes.
int RunLayoutPhasesCJK(LayoutTree* tree, int32_t flow, int32_t korean, const BITMAPPTR& image) {
    int32_t W = image.header->biWidth, H = image.header->biHeight;
    int16_t cw = 0, ch = 0, cm = 0;
    const bool given = flow == kFlowCodeHorizontal || flow == kFlowCodeVertical;
    if (flow == kFlowCodeAuto) {
        EstimateCharSizeCJK(tree, &cw, &ch, &cm, image);
        if (!korean) {
            // The limits are 32-bit: a 16-bit product wraps from sizes of
            // 328 pixels on and would let unrelated pieces merge.
            const int32_t lw = int32_t{cw} * 100, lh = int32_t{ch} * 100;
            // With cw 30 and ch 32, lw is 3000, lh 3200, lmax 448 and lw15 450.
            const int32_t lmax = int32_t{std::max(cw, ch)} * 14, lw15 = int32_t{cw} * 15;
            MergeBrokenCharsCJK(tree, lw, lh, lmax, lw15, cw, ch, &cm);
            // Joining overlapping characters changes the boxes, so broken pieces get a second
            // chance only when that happened.
            if (MergeOverlappingCharsCJK(tree, &cm)) MergeBrokenCharsCJK(tree, lw, lh, lmax, lw15, cw, ch, &cm);
        }
    } else if (given) {
        // Only the first group's mark is consulted. Once the boxes are turned, the page sides are
        // swapped too, so that DropPageSizedChars compares them with the turned page.
        if (tree->firstGroup != nullptr && tree->firstGroup->mark == kGroupVerticalGiven) {
            TurnMarkedGroups(image, tree, 3);
            std::swap(W, H);
        }
    }
    // Comes after the piece merges, as dropping earlier would remove thin pieces before those
    // merges saw them.
    DropSmallLinesAndChars(tree);
    DropPageSizedChars(tree, W, H);
    if (tree->firstGroup == nullptr) return 0;
    AbsorbOverlappingChars(tree);
    if (tree->firstGroup == nullptr) return 0;
    if (given) {
        SetTreeFlowOrient(tree, flow);
    } else if (flow == kFlowCodeAuto) {
        // Resets every node first, so that the two steps below start from undecided. The first
        // settles characters and the second handles those still open.
        SetTreeFlowOrient(tree, kFlowCodeUndecided);
        DecideCharFlowOrient(tree->firstGroup, W, H, cw, ch, cm);
        ResolveUndecidedCharFlow(tree->firstGroup, W, H, cw, ch, cm);
        // For Korean a single vote replaces the separate decisions. RunLinePhasesCJK then receives
        // the voted flow instead of the automatic code.
        if (korean) {
            flow = VoteTreeFlowOrient(tree, 0);
            SetTreeFlowOrient(tree, flow);
        }
        TurnVerticalChars(image, tree, 3);
    }
    RunLinePhasesCJK(tree, flow, cw, ch, image);
    if (tree->firstGroup == nullptr) return 0;
    MergeCharsByColumnProfile(tree);
    if (tree->firstGroup == nullptr) return 0;
    // The two bits in 0xC0 do not start the split by themselves: mode 0x40 skips it, 0x41 runs it.
    if ((CJKLayoutMode & ~0xC0u) != 0) SplitWideCharsByInk(tree, image, korean == 0);
    if (tree->firstGroup == nullptr) return 0;
    // Repeated because the merges and splits since the first call can leave new small boxes.
    DropSmallLinesAndChars(tree);
    return tree->firstGroup != nullptr ? 1 : 0;
}

// ---- Offered outside the sequence ----

int DropOversizedChars(LayoutTree* tree) {
    for (LayoutNode* g = tree->firstGroup; g; g = g->next)
        for (LayoutNode* line = g->child; line; line = line->next)
            for (LayoutNode* c = line->child; c;) {
                LayoutNode* next = c->next;
                const auto w = static_cast<uint32_t>(NodeWidth(c)), h = static_cast<uint32_t>(NodeHeight(c));
                // Limits area plus a border allowance to 31744. A box of 160 by 160 gives 28416
                // and stays; 170 by 170 gives 31876 and goes.
                if (w * h + 8 * (w + h) + 256 > 0x7C00u) LayoutTree::ReleaseChar(tree, c);
                c = next;
            }
    ReleaseEmptyNodes(tree);
    return 1;
}

// Two characters are linked when the middle row of one lies strictly inside the other and their
// centres are less than four times the taller height apart. At height 30 a distance of 119 links
// and 120 does not. Compared with itself, a character counts as linked from height 3 on.
int CharsLinked(const LayoutNode* a, const LayoutNode* b) {
    if (a == b) return NodeHeight(a) >= 3 ? 1 : 0;
    const int32_t ya = (int32_t{a->box.top} + a->box.bottom) / 2, yb = (int32_t{b->box.top} + b->box.bottom) / 2;
    const bool rows = (ya > b->box.bottom && ya < b->box.top) || (yb > a->box.bottom && yb < a->box.top);
    const int32_t xa = (int32_t{a->box.left} + a->box.right) / 2, xb = (int32_t{b->box.left} + b->box.right) / 2;
    return rows && std::abs(xa - xb) < 4 * std::max(NodeHeight(a), NodeHeight(b)) ? 1 : 0;
}

// Fills labels with the marks of all characters linked to c, repeats included, and puts the
// smallest one behind them. The buffer therefore needs one slot more than the line has characters.
// Without any link the result is 0 and the slot holds 999999, which the caller never assigns
// because its search range is empty.
int32_t CollectLinkedCharLabels(LayoutNode* first, LayoutNode* c, uint32_t* labels) {
    int32_t k = 0;
    uint32_t smallest = 999999;
    for (LayoutNode* s = first; s; s = s->next) {
        if (!CharsLinked(s, c)) continue;
        const auto mark = static_cast<uint32_t>(s->mark);
        labels[k++] = mark;
        smallest = std::min(smallest, mark);
    }
    labels[k] = smallest;
    return k;
}

// Moves the characters of each label into a line of their own. The first remaining character
// supplies the label and so always moves itself, which makes the loop finish. If no line can be
// inserted, the characters not yet moved stay where they are.
void SplitLineByLabels(LayoutTree* tree, LayoutNode* line) {
    LayoutNode* group = line->parent;
    while (line->child != nullptr) {
        LayoutNode* fresh = LayoutTree::InsertLine(tree, group, nullptr, group->child, line->child->box, 0);
        if (fresh == nullptr) return;
        const int32_t label = line->child->mark;
        for (LayoutNode* c = line->child; c;) {
            LayoutNode* next = c->next;
            if (c->mark == label) LayoutTree::MoveNodeUnder(line, c, fresh);
            c = next;
        }
    }
    LayoutTree::ReleaseLine(tree, line);
    // Each new line started with the box of a single character, so the boxes are rebuilt once all
    // characters are in place.
    LayoutTree::RebuildLineBoxes(tree, group);
}

// Finds the connected sets of characters and gives each set its own line. Marks are overwritten
// with 1 to n, so earlier values are lost. An empty line is simply released.
int SplitLineByCharLinks(LayoutTree* tree, LayoutNode* line) {
    int32_t n = 0;
    for (LayoutNode* c = line->child; c; c = c->next) c->mark = ++n;
    std::unique_ptr<uint32_t, FreeDeleter> buffer(
        static_cast<uint32_t*>(ZeroAlloc(0, 2 * (n + 1) * static_cast<int32_t>(sizeof(uint32_t)))));
    if (!buffer) return 0;
    uint32_t* labels = buffer.get();
    for (LayoutNode* c = line->child; c; c = c->next) {
        const int32_t k = CollectLinkedCharLabels(line->child, c, labels);
        const uint32_t smallest = labels[k];
        // Relabels whole sets, not just direct neighbours. If 1 links to 2 and 2 to 3, the first
        // round gives 1, 1, 3 and the second gives 1, 1, 1, though 1 and 3 are not linked
        // themselves.
        for (LayoutNode* s = line->child; s; s = s->next)
            if (std::find(labels, labels + k, static_cast<uint32_t>(s->mark)) != labels + k)
                s->mark = static_cast<int32_t>(smallest);
    }
    SplitLineByLabels(tree, line);
    return 1;
}

// Moves the characters of q into p when the shared area exceeds 80 percent of the smaller box. For
// areas 4000 and 1000, an overlap of 801 merges and 800 does not. Lines marked 9999 take no part.
int MergeOverlappingLines(LayoutTree* tree, LayoutNode* group) {
    auto area = [](const BoxRect& b) {
        return uint32_t(int32_t{b.right} - b.left) * uint32_t(int32_t{b.top} - b.bottom);
    };
    bool any = false;
    for (LayoutNode* p = group->child; p; p = p->next) {
        uint32_t ap = area(p->box);
        for (LayoutNode* q = group->child; q;) {
            LayoutNode* next = q->next;
            if (q == p) {
                q = next;
                continue;
            }
            BoxRect in{};
            if (NodeBoxIntersection(p->box, q->box, &in) && 10u * area(in) > 8u * std::min(ap, area(q->box)) &&
                p->mark != 9999 && q->mark != 9999) {
                while (q->child) LayoutTree::MoveNodeUnder(q, q->child, p);
                LayoutTree::ReleaseLine(tree, q);
                // The comparison area follows p's current box, as the remaining lines are tested
                // against the merged line.
                ap = area(p->box);
                any = true;
            }
            q = next;
        }
        if (any) LayoutTree::SortChildrenByX(p, 1);
    }
    return any ? 1 : 0;
}

// Rebuilds the lines of each group from character links, orders their characters by x and then
// merges lines that cover each other. Returns 0 as soon as a label buffer cannot be allocated;
// groups handled before that keep their new lines.
int RegroupLineCharsCJK(LayoutTree* tree) {
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        for (LayoutNode* line = g->child; line;) {
            // Read before the split, which normally releases the line.
            LayoutNode* next = line->next;
            if (!SplitLineByCharLinks(tree, line)) return 0;
            line = next;
        }
        for (LayoutNode* line = g->child; line; line = line->next) LayoutTree::SortChildrenByX(line, 1);
        // Repeats until a pass merges nothing, since a grown line can newly cover others. Every
        // merging pass releases at least one line, so this ends.
        while (MergeOverlappingLines(tree, g)) {
        }
    }
    return 1;
}

}  // namespace engine::cjk
