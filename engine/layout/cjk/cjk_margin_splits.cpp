/*
 * Works through one group of text lines in two stages: it first gathers lines into stacks and
 * marks cut columns on them, then splits the marked lines. The lines are sorted from top to bottom
 * and numbered in their mark word, and that number indexes a table whose entries carry the stack
 * and the cuts through the phase. For each stack, histograms of left and right edges give the
 * margins, and every line is compared with a moving anchor line above it to decide whether it, or
 * the anchor, sticks out. A split is kept only when the check against neighbouring stack lines
 * does not rejoin the pieces. Character sizes must be set before stacking, since nearly every
 * tolerance is a multiple of them.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/data_file.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

// Justified columns: stacks of long horizontal lines learn their common left
// and right margins from histograms of the lines' edges; a line sticking out
// past them (or past the line above) is split at a gap near the margin, and
// a split its neighbours do not support is undone.
namespace engine::cjk {
namespace {

// Lets unique_ptr release the zeroed blocks with std::free, so the early returns of the margin
// phase need no cleanup of their own.
struct MarginFree {
    void operator()(void* p) const { std::free(p); }
};

int32_t Sz(const LayoutNode* n) {
    return NodeCharSize(n);
}
// Signed overlap in x: positive for shared columns, negative for the gap between the boxes. Spans
// 10..50 and 60..90 give 50 - 60 = -10.
int32_t XOv(const LayoutNode* a, const LayoutNode* b) {
    return std::min<int32_t>(a->box.right, b->box.right) - std::max<int32_t>(a->box.left, b->box.left);
}
// Rows count upward, so the lower top minus the higher bottom is the overlap; a negative value is
// the blank distance between two lines.
int32_t YOv(const LayoutNode* a, const LayoutNode* b) {
    return std::min<int32_t>(a->box.top, b->box.top) - std::max<int32_t>(a->box.bottom, b->box.bottom);
}

// The entry of a numbered line (null for a line that left the phase).
StackEntry* EntryOf(StackEntry* table, const LayoutNode* n) {
    // Numbers start at 1 and entry 0 stays unused, so a mark of 0 means the line takes no part.
    // The range check also keeps marks left by other uses from indexing outside the table.
    return n->mark >= 1 && n->mark <= static_cast<int32_t>(kCjkNodeCount) ? &table[n->mark] : nullptr;
}
bool InStack(StackEntry* table, const LayoutNode* n, int16_t k) {
    const StackEntry* e = EntryOf(table, n);
    return e != nullptr && e->stack == k;
}

// The overhang of a line past one side: its character count, largest extent
// and the gap to the rest of the line.
bool OverhangSplits(int32_t i, int32_t e, int32_t gap, int32_t sa, int32_t sb) {
    // A gap of zero or less counts as no obstacle; a positive one must exceed the smaller
    // character size. The overhang must also be small, under 0.8 of b's size: with sb = 40 an
    // extent of 31 passes and 32 does not.
    return i > 0 && (gap <= 0 || gap > std::min(sa, sb)) && 10 * e < 8 * sb;
}
int32_t OverhangExtent(const LayoutNode* c, int32_t count) {
    const int32_t w = NodeWidth(c), h = NodeHeight(c);
    // A lone dash-like stroke is measured by its thickness, otherwise its length would make it
    // look like a large character: 60 by 8 counts as 8, while 30 by 8 counts as 30.
    if (count == 1 && std::max(w, h) > 5 * std::min(w, h)) return std::min(w, h);
    return std::max(w, h);
}

}  // namespace

// The result is not symmetric in a and b: the tests are scaled by b's size and a's height. May
// write to b, so the order in which lines are tested matters.
int StackNeighbourTest(const LayoutNode* a, LayoutNode* b, int32_t Ha, int32_t Wa) {
    const int32_t sum = Sz(a) + Sz(b);
    // Accepts b when its size is roughly between half and three times a's size. With a at 30,
    // sizes 16 to 88 pass; 15 fails because 45 >= 3 * 15. A size of 0 on either side fails too.
    if (2 * Sz(b) >= ((3 * sum) >> 1) || sum >= 3 * Sz(b) || Sz(b) == 0) return 0;
    // Sharing more than a tenth of a's height means the two lie side by side in one row, not one
    // above the other.
    if (10 * YOv(a, b) > Ha) return 0;
    const int32_t ov = std::max(0, XOv(a, b));
    // The shared width must reach 0.6 of the narrower line. Less gives -1, which callers can treat
    // as a weak neighbour, and no shared column gives 0.
    if (10 * ov < 6 * std::min(Wa, NodeWidth(b))) return ov > 0 ? -1 : 0;
    // A line taller than 3.2 of its characters has no believable size. Clearing it makes the size
    // test above reject this line in every later call, until the size is set again.
    if (10 * NodeHeight(b) > 32 * Sz(b)) {
        SetNodeCharSize(b, 0);
        return 0;
    }
    return 1;
}

// The scan runs left to right whichever way the bounds are given; their order only settles ties.
// With from < to the rightmost of equal runs wins, with from > to the leftmost, so in both cases
// the one nearer to. Equal bounds never record a run. The caller must keep both bounds inside the
// histogram.
void FindDensestRun(const int32_t* h, int32_t from, int32_t to, int32_t* start, int32_t* count, int32_t* end,
                    int32_t reach) {
    *start = -1;
    *count = 0;
    *end = -1;
    bool open = false;
    int32_t first = 0, last = 0, total = 0;
    auto compare = [&] {
        if (from < to ? total >= *count : (from > to && total > *count)) {
            *start = first;
            *end = last;
            *count = total;
        }
    };
    for (int32_t x = std::min(from, to); x <= std::max(from, to); ++x) {
        if (h[x] != 0) {
            // Empty bins up to reach apart do not break a run. With reach 4, two edges at 100 and
            // three at 103 form the run 100..103 with count 5; with reach 2 they are two runs.
            if (open && x - last <= reach) {
                last = x;
                total += h[x];
            } else {
                open = true;
                first = last = x;
                total = h[x];
            }
            compare();
        } else if (open && x - last > reach) {
            compare();
            open = false;
        }
    }
}

// Gaps of 300 px or more are ignored, and the result is the lower end of the class. Gaps 4, 5, 13
// and 14 fall into classes 1, 1, 4 and 4, giving 12; without the 14 the widest class holds one gap
// and the result is 999. A line without positive gaps gives 0.
int32_t WidestRepeatedGap(LayoutTree*, LayoutNode*, const LayoutNode* line) {
    if (line == nullptr) return 999;
    int32_t classes[100] = {};
    int32_t largest = 0;
    for (const LayoutNode* c = line->child; c && c->next; c = c->next) {
        const LayoutNode* d = c->next;
        const int32_t g = std::max(c->box.left, d->box.left) - std::min(c->box.right, d->box.right);
        if (g > 0 && g / 3 < 100) {
            ++classes[g / 3];
            largest = std::max(largest, g / 3);
        }
    }
    return classes[largest] == 1 ? 999 : 3 * largest;
}

// Expects A to be the left piece of a fresh split, still carrying the table entry, with B directly
// after it. A survives a rejoin and B is released, so a caller may go on using A but must not hold
// B.
int RejoinSplitPiece(LayoutTree* tree, LayoutNode* A, StackEntry* table, const LayoutNode* prev, int32_t spacing,
                     int side, int16_t k) {
    StackEntry* ea = EntryOf(table, A);
    LayoutNode* B = A->next;
    if (ea == nullptr || ea->cutFlag == 0 || B == nullptr) return 0;
    // Pieces narrower than 0.6 of their height, such as a single thin mark, stay split off.
    if (5 * NodeWidth(A) < 3 * NodeHeight(A) || 5 * NodeWidth(B) < 3 * NodeHeight(B)) return 0;
    // The nearest stack line below the pieces; prev is the one above. With neither there is
    // nothing to judge the split by, so it stands.
    const LayoutNode* C = B->next;
    while (C && !InStack(table, C, k)) C = C->next;
    if (prev == nullptr && C == nullptr) return 0;
    const int32_t g = int32_t{B->box.left} - A->box.right;
    // A gap wider than the larger character size is taken as a real separation, whatever the
    // neighbours look like.
    if (g > std::max(Sz(A), Sz(B))) return 0;
    const bool left = side == kMarginLeft;
    // The cut column lying strictly inside the outer piece shows that the gap used was not at the
    // margin: that piece reaches across it, so the split is undone without further tests.
    bool undo = left ? (A->box.left < ea->leftCut && ea->leftCut < A->box.right)
                     : (B->box.left < ea->rightCut && ea->rightCut < B->box.right);
    if (!undo) {
        bool apart = false;
        int32_t pos = 0;
        // Only neighbours that carry no cut themselves can serve as evidence here.
        auto noCut = [&](const LayoutNode* n) {
            const StackEntry* e = EntryOf(table, n);
            return e == nullptr || e->cutFlag == 0;
        };
        // A neighbour farther away than the mean line spacing suggests a paragraph break, where an
        // indent or a short line is normal. The position limit then comes from the neighbour on
        // the other side, one character size beyond its edge; it stays 0 when that neighbour is
        // absent.
        if (C && std::min<int32_t>(A->box.bottom, B->box.bottom) - C->box.top > spacing && noCut(C)) {
            apart = true;
            if (prev) pos = left ? prev->box.left - Sz(prev) : prev->box.right + Sz(prev);
        }
        if (prev && int32_t{prev->box.bottom} - std::max<int32_t>(A->box.top, B->box.top) > spacing && noCut(prev)) {
            apart = true;
            if (C) pos = left ? C->box.left - Sz(C) : C->box.right + Sz(C);
        }
        undo = apart && (left ? 10 * NodeWidth(A) >= 7 * NodeHeight(A) && (A->box.left >= pos || pos == 0)
                              : 10 * NodeWidth(B) >= 7 * NodeHeight(B) && (A->box.right <= pos || pos == 0));
        const int32_t sa = Sz(A), sb = Sz(B);
        bool like;
        // A lone outer character may be smaller than the rest, 0.6 to about 0.9 of its size;
        // longer pieces must agree within a tenth. With sb = 40 on the left side, a lone A passes
        // at 24 to 36, a longer one at 37 to 44.
        if (left && CountChildren(A) == 1)
            like = 11 * sa <= 10 * sb && 10 * sa >= 6 * sb;
        else if (!left && CountChildren(B) == 1)
            like = 6 * sa <= 10 * sb && 10 * sa >= 11 * sb;
        else
            like = 10 * sa <= 11 * sb && 11 * sa >= 10 * sb;
        undo = undo && like;
        // Independent of the size test above: looks at the neighbour's own gap before its first
        // character that reaches past the start of B. If that gap is under two thirds of the split
        // gap, the neighbour has no matching gutter and the pieces belong together. With g = 30, a
        // gap of 19 undoes the split.
        for (const LayoutNode* n : {prev, C}) {
            if (undo || n == nullptr) continue;
            const LayoutNode* c = n->child;
            while (c && c->box.right <= B->box.left) c = c->next;
            if (c && c->prev && 3 * (int32_t{c->box.left} - c->prev->box.right) < 2 * g) undo = true;
        }
    }
    if (!undo) return 0;
    (left ? ea->leftCut : ea->rightCut) = 0;
    // The flag may drop only when no cut is left, because a cut on the other side must still be
    // carried out after this rejoin.
    if (ea->leftCut == 0 && ea->rightCut == 0) ea->cutFlag = 0;
    // B's characters move into A before the box is recomputed, and B is released last, once
    // nothing is needed from it.
    MergeChildrenByLeft(B, A);
    UpdateNodeBox(A, 1);
    LayoutTree::ReleaseLine(tree, B);
    return 1;
}

int MarginOverhangTest(LayoutTree*, LayoutNode*, const LayoutNode* a, LayoutNode* b, int32_t* outRow, int32_t from,
                       int32_t to, int32_t Ha, int32_t Wa) {
    // Only a result of 0 disqualifies b; a weak neighbour (-1) is still tested for an overhang.
    if (StackNeighbourTest(a, b, Ha, Wa) == 0) return -2;
    if (b->box.left >= from && b->box.right <= to) return -1;
    *outRow = b->box.top < a->box.top ? b->box.bottom : b->box.top;
    if (b->box.left < from) {
        int32_t i = 0, e = 0, v = 0;
        const LayoutNode* c = b->child;
        const LayoutNode* last = nullptr;
        // The overhang consists of b's leading characters that start at or before a's left edge.
        // The loop stops at the first character inside, so it relies on children ordered by left
        // edge, and v keeps the rightmost overhang edge for the gap.
        for (; c && c->box.left <= a->box.left; c = c->next) {
            ++i;
            v = std::max<int32_t>(v, c->box.right);
            last = c;
        }
        if (i == 1) e = OverhangExtent(last, 1);
        for (const LayoutNode* o = b->child; i > 1 && o != c; o = o->next) e = std::max(e, OverhangExtent(o, i));
        // Without a character on both sides of the boundary there is no gap to measure; -1 then
        // passes the gap condition and only the extent decides.
        const int32_t gap = c == nullptr || v == 0 ? -1 : int32_t{c->box.left} - v;
        if (OverhangSplits(i, e, gap, Sz(a), Sz(b))) return 1;
    }
    if (b->box.right > to) {
        const LayoutNode* c = b->child;
        int32_t before = -1;
        // On the right side the overhang begins at the first character that starts past a's right
        // edge; the characters before it supply the edge from which the gap is measured.
        for (; c && c->box.left <= a->box.right; c = c->next) before = std::max<int32_t>(before, c->box.right);
        int32_t i = 0, e = 0;
        const LayoutNode* lastOne = nullptr;
        for (const LayoutNode* o = c; o; o = o->next) ++i, lastOne = o;
        for (const LayoutNode* o = c; o; o = o->next) e = std::max(e, OverhangExtent(o, i == 1 ? 1 : 2));
        if (i == 1) e = OverhangExtent(lastOne, 1);
        const int32_t gap = c == nullptr || before < 0 ? -1 : int32_t{c->box.left} - before;
        if (OverhangSplits(i, e, gap, Sz(a), Sz(b))) return 1;
    }
    return 0;
}

int SplitStackedLinesAtMargins(LayoutTree* tree, LayoutNode* group, int32_t W, int32_t H) {
    if (group == nullptr) return 0;
    int changed = 0;
    // Later loops take next as downwards and prev as upwards, and stop at the first line that is
    // too far below, so the order must hold before any stacking.
    SortChildrenByTop(group);
    // One entry more than the node count because line numbers start at 1. Zeroed entries mean no
    // stack and no cuts.
    std::unique_ptr<StackEntry, MarginFree> tableBlock(
        static_cast<StackEntry*>(ZeroAlloc(0, static_cast<int32_t>((kCjkNodeCount + 1) * sizeof(StackEntry)))));
    {
        int32_t number = 0;
        for (LayoutNode* l = group->child; l; l = l->next) {
            ++number;
            // Overwrites whatever the mark held. Lines beyond number 16,384 get 0 and are skipped;
            // without a table all lines get 0, yet their sizes are still refreshed before the
            // return.
            l->mark = tableBlock && number <= static_cast<int32_t>(kCjkNodeCount) ? number : 0;
            SetNodeCharSize(l, static_cast<uint16_t>(CalcLineCharSize(l)));
        }
    }
    if (!tableBlock) return 0;
    StackEntry* table = tableBlock.get();
    // Stacks of long horizontal lines.
    int16_t stacks = 0;
    for (LayoutNode* p = group->child; p; p = p->next) {
        StackEntry* ep = EntryOf(table, p);
        if (ep == nullptr || Sz(p) == 0 || CountChildren(p) < 2 || ep->stack != 0 || NodeWidth(p) < 5 * NodeHeight(p))
            continue;
        if (stacks == INT16_MAX) break;
        const auto k = static_cast<int16_t>(stacks + 1);
        const int32_t reach = (3 * Sz(p)) >> 1;
        int32_t refBottom = p->box.bottom, anchorH = NodeHeight(p), bestOv = 0;
        LayoutNode* anchor = p;
        bool found = false;
        // The distance is measured from the last line accepted, not from the seed, so a stack can
        // grow down the whole page. For a seed size of 30 the next line's top may be at most 45 px
        // below.
        for (LayoutNode* r = p->next; r && refBottom - r->box.top <= reach; r = r->next) {
            StackEntry* er = EntryOf(table, r);
            if (er == nullptr || er->stack != 0 || CountChildren(r) == 1 || r->box.left > p->box.right ||
                r->box.right < p->box.left || NodeFlowOrient(r) != NodeFlowOrient(p))
                continue;
            // A line that overlaps the seed too little can still join when the current anchor, a
            // later member, accepts it even weakly. This keeps a stack together across a short
            // seed or a change of indent.
            const int t = StackNeighbourTest(p, r, NodeHeight(p), NodeWidth(p));
            if (!(t == 1 || (t == -1 && anchor != p && StackNeighbourTest(anchor, r, anchorH, NodeWidth(anchor)) != 0)))
                continue;
            refBottom = r->box.bottom;
            er->stack = k;
            found = true;
            const int32_t a1 = XOv(anchor, r), b1 = XOv(p, r), c1 = YOv(anchor, r);
            // The anchor moves on to a line that lies clear below it. Among pieces sharing one row
            // it moves only to a piece that overlaps the seed more than the best so far.
            if ((c1 <= 0 && a1 > 0) || (10 * c1 > anchorH && b1 > bestOv)) {
                anchor = r;
                bestOv = b1;
                anchorH = NodeHeight(r);
            }
        }
        // The seed gets its number only once another line has joined, so stack numbers run without
        // holes and no stack has a single member.
        if (found) {
            ep->stack = k;
            ++stacks;
        }
    }
    const int32_t bins = std::max(W, H) + 1;
    if (W <= 0 || H <= 0) return 0;
    std::unique_ptr<int32_t, MarginFree> histBlock(
        static_cast<int32_t*>(ZeroAlloc(0, static_cast<int32_t>(std::min<int64_t>(int64_t{bins} * 4, INT32_MAX)))));
    if (!histBlock) return 0;
    int32_t* hist = histBlock.get();
    const int32_t groupLeft = group->box.left, groupRight = group->box.right;
    // Refills the shared histogram with one kind of edge for one stack and returns the number of
    // its lines. The previous contents are lost, so the left margin must be fully worked out
    // before the right edges are counted.
    auto count = [&](LayoutNode* head, int16_t k, bool leftEdge) {
        std::fill(hist, hist + bins, 0);
        int32_t n = 0;
        for (LayoutNode* r = head; r; r = r->next) {
            if (!InStack(table, r, k)) continue;
            const int32_t x = std::clamp<int32_t>(leftEdge ? r->box.left : r->box.right, 0, bins - 1);
            ++hist[x];
            ++n;
        }
        return n;
    };
    auto bound = [&](int32_t x) { return std::clamp<int32_t>(x, 0, bins - 1); };
    int16_t k = 1;
    // Stacks were numbered in the order of their seeds, and a seed precedes its members, so the
    // first line found with number k is the head and one pass reaches every stack.
    for (LayoutNode* head = group->child; head && k <= stacks; head = head->next) {
        if (!InStack(table, head, k)) continue;
        const int16_t stack = k++;
        const int32_t s = Sz(head);
        const int32_t n = count(head, stack, true);
        if (n <= 3) continue;
        // A margin needs more than a quarter of the lines, and more than two: with n = 20 minPeak
        // is 5, so at least six edges must fall into the run.
        const int32_t minPeak = std::max(2, n >> 2), midX = (groupLeft + groupRight) >> 1, reach = s / 3;
        int32_t startL, countL, endL, startR, countR, endR, st, cnt, en;
        // Searches inwards from the edge to the middle, leaving out the outer 10 px of the page.
        // Of equally dense runs the one nearer the middle wins.
        FindDensestRun(hist, bound(std::max(10, groupLeft)), bound(midX), &startL, &countL, &endL, reach);
        if (countL > minPeak)
            for (int32_t w = std::max(3, s >> 4); w < reach; w += 2) {
                FindDensestRun(hist, startL, endL, &st, &cnt, &en, w);
                if (10 * cnt > 7 * countL) {
                    startL = st;
                    endL = en;
                    break;
                }
            }
        count(head, stack, false);
        FindDensestRun(hist, bound(std::min(groupRight, W - 10)), bound(midX + 1), &startR, &countR, &endR, reach);
        if (countR > minPeak)
            for (int32_t w = std::max(3, s >> 4); w < reach; w += 2) {
                FindDensestRun(hist, endR, startR, &st, &cnt, &en, w);
                if (10 * cnt > 7 * countR) {
                    startR = st;
                    endR = en;
                    break;
                }
            }
        if (countL <= minPeak && countR <= minPeak) continue;
        // Mode 0 uses both margins, -1 the left one only and 1 the right one only; a side without
        // a margin never receives cuts.
        const int mode = countL > minPeak && countR > minPeak ? 0 : (countL > minPeak ? -1 : 1);
        const bool useL = mode <= 0, useR = mode >= 0;
        const int32_t q = s >> 2, minVotes = std::max(2, n >> 1);
        // The bands extend one character size outwards from the margin run but not inwards. A line
        // whose edge lies in its band counts as properly aligned and can vouch for a cut on
        // another line.
        const int32_t Lmin = std::max(0, startL - s), Lmax = std::min(groupRight, endL);
        const int32_t Rmin = std::max(0, startR), Rmax = std::min(groupRight, endR + s);
        auto inLeftBand = [&](const LayoutNode* x) { return x->box.left >= Lmin && x->box.left <= Lmax; };
        auto inRightBand = [&](const LayoutNode* x) { return x->box.right >= Rmin && x->box.right <= Rmax; };

        // Cut marking.
        LayoutNode* anchor = head;
        int32_t anchorH = NodeHeight(head), bestOv = 0;
        int32_t aL = std::max(0, head->box.left - q), aR = std::min<int32_t>(groupRight, head->box.right + q);
        int32_t spacingSum = 0, spacingCount = 0;
        bool marked = false;
        for (LayoutNode* r = head->next; r; r = r->next) {
            if (!InStack(table, r, stack)) continue;
            StackEntry* er = EntryOf(table, r);
            StackEntry* ea = EntryOf(table, anchor);
            // Collects the blank distances between successive rows; their mean later tells the
            // rejoin check what ordinary line spacing is.
            if (int32_t{anchor->box.bottom} - r->box.top > 0) {
                spacingSum += anchor->box.bottom - r->box.top;
                ++spacingCount;
            }
            const int32_t rL = std::max(0, r->box.left - q), rR = std::min<int32_t>(groupRight, r->box.right + q);
            // First case: r sticks out past the anchor by more than a quarter size, or past the
            // margin. The cut goes to the margin when r crosses it, else to the anchor's edge.
            if (r->box.left < aL || r->box.right > aR || r->box.left < startL || r->box.right > endR) {
                int32_t votesL = 0, votesR = 0;
                if (useL && er->leftCut == 0) {
                    const bool byAnchor = r->box.left < aL && inLeftBand(anchor);
                    if (byAnchor || r->box.left < startL) {
                        er->leftCut = static_cast<int16_t>(r->box.left < startL ? startL : anchor->box.left);
                        er->cutFlag = 1;
                        marked = true;
                        votesL = byAnchor ? 1 : 0;
                    }
                }
                if (useR && er->rightCut == 0) {
                    const bool byAnchor = r->box.right > aR && inRightBand(anchor);
                    if (byAnchor || r->box.right > endR) {
                        er->rightCut = static_cast<int16_t>(r->box.right > endR ? endR : anchor->box.right);
                        er->cutFlag = 1;
                        marked = true;
                        votesR = byAnchor ? 1 : 0;
                    }
                }
                if (votesL == 1 || votesR == 1) {
                    // Counts the later lines that stick out past the anchor as r does. When they
                    // and r make up at least half the stack, the anchor is the indented one and
                    // r's cut is withdrawn: with n = 10, r and four later lines suffice.
                    for (LayoutNode* t = r->next; t; t = t->next) {
                        if (!InStack(table, t, stack)) continue;
                        votesL += t->box.left < aL ? 1 : 0;
                        votesR += t->box.right > aR ? 1 : 0;
                    }
                    if (votesL >= minVotes) er->leftCut = 0;
                    if (votesR >= minVotes) er->rightCut = 0;
                    if (er->leftCut == 0 && er->rightCut == 0) er->cutFlag = 0;
                }
            }
            if (ea->cutFlag == 1) {
                if (ea->leftCut > 0) {
                    const int32_t c = ea->leftCut;
                    // The anchor's cut may move inwards to r's edge, but only over less than two
                    // character sizes, so a deeply indented r does not drag it into the text.
                    if (anchor->box.left < rL && r->box.left - c < 2 * s)
                        ea->leftCut = static_cast<int16_t>(std::max<int32_t>(c, r->box.left));
                    // A line that starts within a quarter size of both the anchor and its cut
                    // inherits the cut, so that lines with the same overhang are treated alike.
                    if (r->box.left <= anchor->box.left + q && r->box.left >= ea->leftCut - q) {
                        er->leftCut = ea->leftCut;
                        er->cutFlag = 1;
                        marked = true;
                    }
                }
                if (ea->rightCut > 0) {
                    const int32_t c = ea->rightCut;
                    if (anchor->box.right > rR && c - r->box.right < 2 * s)
                        ea->rightCut = static_cast<int16_t>(std::min<int32_t>(c, r->box.right));
                    if (r->box.right >= anchor->box.right - q && r->box.right <= ea->rightCut + q) {
                        er->rightCut = ea->rightCut;
                        er->cutFlag = 1;
                        marked = true;
                    }
                }
            }
            // Second case, the reverse: the anchor sticks out past r or past the margin, which can
            // be seen only now that the line below is known.
            if (anchor->box.left < rL || anchor->box.right > rR || anchor->box.left < startL ||
                anchor->box.right > endR) {
                int32_t dL = 0, dR = 0;
                if (useL) {
                    const bool byLine = anchor->box.left < rL && inLeftBand(r);
                    if (byLine || anchor->box.left < startL) {
                        marked = true;
                        // 1 means r is aligned and vouches for the cut; -1 means the margin alone
                        // does.
                        dL = byLine ? 1 : -1;
                    }
                }
                if (useR) {
                    const bool byLine = anchor->box.right > rR && inRightBand(r);
                    if (byLine || anchor->box.right > endR) {
                        marked = true;
                        dR = byLine ? 1 : -1;
                    }
                }
                if (dL != 0 || dR != 0) {
                    int32_t cL = dL != 0 ? 1 : 0, cR = dR != 0 ? 1 : 0;
                    if (dL > 0 || dR > 0)
                        for (LayoutNode* t = anchor->prev; t; t = t->prev) {
                            if (!InStack(table, t, stack) || EntryOf(table, t)->cutFlag != 0) continue;
                            // Each earlier uncut line that also sticks out past r adds a vote.
                            // From minVotes on, the wide position is the stack's usual one and
                            // that side gets no cut.
                            if (useL && t->box.left < rL && inLeftBand(r)) ++cL;
                            if (useR && t->box.right > rR && inRightBand(r)) ++cR;
                        }
                    const bool okL = cL >= minVotes, okR = cR >= minVotes;
                    if (!(okL && dL > 0 && okR && dR > 0)) {
                        // With a single vote on either side only the anchor is cut. An existing
                        // cut is moved with care: outwards only on r's evidence, and only when r
                        // is less than two sizes inside it.
                        if (cL == 1 || cR == 1) {
                            if (!okL && dL != 0 && (anchor->box.left < rL || anchor->box.left < startL)) {
                                if (ea->leftCut > 0) {
                                    const int32_t c = ea->leftCut;
                                    if (dL < 0)
                                        ea->leftCut = static_cast<int16_t>(std::min(startL, c));
                                    else if (r->box.left - c < 2 * s)
                                        ea->leftCut = static_cast<int16_t>(std::min<int32_t>(r->box.left, c));
                                } else {
                                    ea->cutFlag = 1;
                                    ea->leftCut =
                                        static_cast<int16_t>(anchor->box.left < startL ? startL : r->box.left);
                                }
                            }
                            if (!okR && dR != 0 && (anchor->box.right > rR || anchor->box.right > endR)) {
                                if (ea->rightCut > 0) {
                                    const int32_t c = ea->rightCut;
                                    if (dR < 0)
                                        ea->rightCut = static_cast<int16_t>(std::max(endR, c));
                                    else if (c - r->box.right < 2 * s)
                                        ea->rightCut = static_cast<int16_t>(std::max<int32_t>(r->box.right, c));
                                } else {
                                    ea->cutFlag = 1;
                                    ea->rightCut = static_cast<int16_t>(anchor->box.right > endR ? endR : r->box.right);
                                }
                            }
                        } else {
                            bool goL = cL >= 1, goR = cR >= 1;
                            // Several lines in a row stick out, so the cut is written upwards from
                            // the anchor. Each side stops for good at the first stack line that
                            // does not stick out there, which leaves separate overhangs higher up
                            // alone.
                            for (LayoutNode* t = anchor; t && (goL || goR); t = t->prev) {
                                if (!InStack(table, t, stack)) continue;
                                StackEntry* et = EntryOf(table, t);
                                if (!okL && t->box.left < rL && goL) {
                                    if (et->leftCut > 0) {
                                        if (r->box.left - et->leftCut < 2 * s)
                                            et->leftCut =
                                                static_cast<int16_t>(std::min<int32_t>(r->box.left, et->leftCut));
                                    } else {
                                        et->cutFlag = 1;
                                        et->leftCut = static_cast<int16_t>(t->box.left < Lmin ? Lmin : r->box.left);
                                    }
                                } else {
                                    goL = false;
                                }
                                if (!okR && t->box.right > rR && goR) {
                                    if (et->rightCut > 0) {
                                        if (et->rightCut - r->box.right < 2 * s)
                                            et->rightCut =
                                                static_cast<int16_t>(std::max<int32_t>(r->box.right, et->rightCut));
                                    } else {
                                        et->cutFlag = 1;
                                        et->rightCut = static_cast<int16_t>(t->box.right > endR ? endR : r->box.right);
                                    }
                                } else {
                                    goR = false;
                                }
                            }
                        }
                    }
                }
            }
            // Same rule as in stacking, so both passes compare a line with the same kind of
            // predecessor; the widened edges must move together with the anchor.
            const int32_t a1 = XOv(anchor, r), b1 = XOv(head, r), c1 = YOv(anchor, r);
            if ((c1 <= 0 && a1 > 0) || (10 * c1 > anchorH && b1 > bestOv)) {
                anchor = r;
                bestOv = b1;
                anchorH = NodeHeight(r);
                aL = rL;
                aR = rR;
            }
        }
        if (!marked) continue;

        // Splitting.
        const int32_t spacing = spacingCount != 0 ? spacingSum / spacingCount : 0;
        const LayoutNode* prev = nullptr;
        // Cuts more than two sizes inside the margin are ignored. The lower bound of 1 also makes
        // the right-hand test reject a cut of 0, which stands for none.
        const int32_t limL = std::max(1, endL + 2 * s), limR = std::max(1, endR - 2 * s);
        for (LayoutNode* r = head; r; r = r->next) {
            if (!InStack(table, r, stack)) continue;
            StackEntry* er = EntryOf(table, r);
            if (er->cutFlag == 0) {
                prev = r;
                continue;
            }
            const int32_t g = WidestRepeatedGap(tree, group, r);
            const int32_t m = std::min(Sz(r), s);
            // A line with a repeated wide gap gets the higher threshold, since such gaps belong to
            // its normal spacing. With m = 30 it is 90 without a repeated gap, 240 for g = 12 and
            // 270 for g = 27.
            const int32_t threshold = g == 999 ? 3 * m : std::max(8 * m, 10 * g);
            // The order of the conditions matters: the rejoin check runs only after a split has
            // happened, while r still holds the table entry.
            if (er->leftCut != 0 && er->leftCut <= limL && useL &&
                SplitLineAtGap(tree, group, r, startL, endL, threshold) &&
                !RejoinSplitPiece(tree, r, table, prev, spacing, kMarginLeft, stack)) {
                LayoutNode* inner = r->next;
                // The entry passes to the inner piece, which is the stack's line from here on, so
                // its right cut is still handled below and it serves as prev. The outer piece, now
                // with mark 0, leaves the phase.
                inner->mark = r->mark;
                r->mark = 0;
                r = inner;
                changed = 1;
            }
            // The search starts no further left than the right margin run, even when the cut
            // itself lies inside it. Here r remains the inner piece, so no entry has to move.
            if (er->rightCut >= limR && useR &&
                SplitLineAtGap(tree, group, r, std::max<int32_t>(er->rightCut, startR), endR, threshold) &&
                !RejoinSplitPiece(tree, r, table, prev, spacing, kMarginRight, stack))
                changed = 1;
            prev = r;
        }
    }
    return changed;
}

}  // namespace engine::cjk
