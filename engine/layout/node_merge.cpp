/*
 * Reshapes and measures the lines and characters of a layout tree. The merges share one routine
 * that moves children between two lists in left-edge order; stacked lines are merged with it pass
 * by pass, while a split moves the tail of a line into a new one. Moving children leaves the boxes
 * of their parents stale, so the merging and splitting of whole lines ends with a refresh of
 * boxes, followed by order or character size. In these boxes top is the larger coordinate and
 * bottom the smaller. The neighbour searches only read the tree.
 */
#include "layout/node_merge.h"

#include <algorithm>
#include <cstdlib>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/node_stats.h"

namespace engine {

namespace {

// The longer side counts, so a thin but tall stroke is not taken for a dot.
int32_t NodeSize(const LayoutNode* n) {
    return std::max(NodeHeight(n), NodeWidth(n));
}

// The merge of MergeChildrenByLeft with an optional turn of every moved child.
template <class Prepare, class KeyLeft>
void MergeByLeft(LayoutNode* src, LayoutNode* dst, Prepare prepare, KeyLeft keyLeft) {
    // The cursor p only moves right, so both lists must already be in left-edge order. With dst at
    // 10 and 40 and src at 5, 20 and 50, the 5 goes before 10, the 20 before 40 and the 50 to the
    // end.
    LayoutNode* p = dst->child;
    if (p == nullptr) {
        LayoutNode* last = nullptr;
        while (LayoutNode* q = src->child) {
            prepare(q);
            MoveNode(q, dst, last, nullptr);
            last = q;
        }
        return;
    }
    while (LayoutNode* q = src->child) {
        // The key is taken before prepare runs, because prepare may turn the box and the key would
        // then turn it a second time. On equal edges the moved child comes first.
        if (keyLeft(q) <= p->box.left) {
            prepare(q);
            MoveNode(q, dst, p->prev, p);
        } else if (p->next) {
            p = p->next;
        } else {
            // The end of dst is reached, so the rest of src follows in its own order; this empties
            // src and ends the outer loop as well.
            while (LayoutNode* r = src->child) {
                prepare(r);
                MoveNode(r, dst, p, nullptr);
                p = r;
            }
        }
    }
}

}  // namespace

// Averages the tall children, those at or above the middle between the smallest and largest
// height, if they are numerous enough. Heights 10, 10, 20 and 22 have their middle at 16 and give
// 21.
int32_t CalcLineCharSize(const LayoutNode* line) {
    int32_t n = 0;
    int64_t sum = 0;
    int32_t maxH = 0;
    int32_t minH = NodeHeight(line);
    for (const LayoutNode* c = line->child; c; c = c->next) {
        const int32_t h = NodeHeight(c);
        ++n;
        sum += h;
        maxH = std::max(maxH, h);
        minH = std::min(minH, h);
    }
    const int32_t mid = (maxH + minH) >> 1;
    int32_t k = 0;
    int64_t ksum = 0;
    for (const LayoutNode* c = line->child; c; c = c->next) {
        const int32_t h = NodeHeight(c);
        if (h >= mid) {
            ++k;
            ksum += h;
        }
    }
    // A line without children leaves here with 0, which keeps the divisions by n below from
    // dividing by zero.
    if (k >= 15 || 2 * k >= n) return static_cast<int32_t>(ksum / std::max(k, 1));
    // One tall child among three is treated as the exception: 10, 12 and 30 give 11.
    if (n == 3 && k == 1) {
        const int64_t t = (sum - maxH) / 2;
        if (3 * t <= 2 * int64_t{maxH}) return static_cast<int32_t>(t);
    }
    const int64_t mean = sum / n;
    // The tallest child stands far above the mean. Seven children of 10 and one of 40 give 40, but
    // with eleven of 10 the tall one is left out and the result is 10.
    if (3 * mean <= 2 * int64_t{maxH}) {
        if (n < 10) return maxH;
        return static_cast<int32_t>((sum - maxH) / (n - 1));
    }
    return static_cast<int32_t>(mean);
}

void MergeChildrenByLeft(LayoutNode* src, LayoutNode* dst) {
    MergeByLeft(
        src, dst, [](LayoutNode*) {}, [](const LayoutNode* q) { return int32_t{q->box.left}; });
}

// With equal flows this is the plain merge. Otherwise the children are placed by their left edge
// as it will be in dst's frame, and they take dst's flow even when no turn is needed.
void MergeNodeChildren(LayoutNode* src, LayoutNode* dst, int16_t W, int16_t H) {
    const uint16_t fs = NodeFlowOrient(src);
    const uint16_t fd = NodeFlowOrient(dst);
    if (fs == fd) {
        MergeChildrenByLeft(src, dst);
        return;
    }
    // An undecided flow (4) keeps its box in the page frame, as flow 0 does:
    // a turn is needed only when exactly one side is vertical.
    const bool turn = (fs == kFlowVertical) != (fd == kFlowVertical);
    // Works on a copy of the box, so computing a key leaves the child unchanged.
    auto turned = [=](BoxRect b) {
        if (turn) RotateBoxOutOfFrame(&b, fs, W, H);
        return b;
    };
    MergeByLeft(
        src, dst,
        [=](LayoutNode* q) {
            q->box = turned(q->box);
            SetNodeFlowOrient(q, fd);
        },
        [=](const LayoutNode* q) { return int32_t{turned(q->box).left}; });
}

// Compares direct neighbours, so the children must be in left-edge order. Spans 0-10, 8-20 and
// 18-30 end as one child 0-30, since each union is carried to the next comparison; a child
// starting exactly at its neighbour's right edge stays separate.
int MergeXOverlappingChildren(LayoutTree* tree, LayoutNode* node) {
    LayoutNode* p = node->child;
    while (p && p->next) {
        LayoutNode* q = p->next;
        if (q->box.left < p->box.right) {
            UniteNodeBox(q->box, p->box);
            LayoutTree::ReleaseChar(tree, p);
        }
        p = q;
    }
    return 1;
}

// Expects the lines sorted from the top down. Of two merged lines the one with the larger mark
// survives, and the earlier one on a tie. Each pass that merges also releases a line, so the
// passes come to an end.
int MergeVerticallyOverlappingLines(LayoutTree* tree, LayoutNode* group) {
    for (;;) {
        bool merged = false;
        // Marks are set once per pass and do not grow as a line takes in children.
        for (LayoutNode* c = group->child; c; c = c->next) c->mark = NodeWidth(c) + NodeHeight(c);
        LayoutNode* q = group->child;
        while (q) {
            int32_t a = NodeHeight(q);
            LayoutNode* r = q->next;
            while (q && r) {
                // Later lines start lower still, so none of them can reach q.
                if (r->box.top < q->box.bottom) break;
                const bool overlapX = q->box.right >= r->box.left && r->box.right >= q->box.left;
                const int32_t shared =
                    std::min<int32_t>(q->box.top, r->box.top) - std::max<int32_t>(q->box.bottom, r->box.bottom);
                // The overlap is measured against the shorter line: heights 20 and 30 need 11
                // shared rows.
                if (!overlapX || 2 * shared <= std::min(NodeHeight(r), a)) {
                    r = r->next;
                    continue;
                }
                merged = true;
                // The line after the released one is read before the release. If q itself goes,
                // its successor takes over with its own height.
                if (static_cast<uint32_t>(q->mark) < static_cast<uint32_t>(r->mark)) {
                    LayoutNode* next = q->next;
                    MergeChildrenByLeft(q, r);
                    LayoutTree::ReleaseLine(tree, q);
                    q = next;
                    if (q) {
                        a = NodeHeight(q);
                        r = q->next;
                    }
                } else {
                    LayoutNode* next = r->next;
                    MergeChildrenByLeft(r, q);
                    LayoutTree::ReleaseLine(tree, r);
                    r = next;
                }
            }
            if (q) q = q->next;
        }
        if (!merged) return 1;
        // The merges moved children without touching boxes, so box and order are renewed before
        // the next pass compares them.
        UpdateGroupBox(group);
        SortChildrenByTop(group);
    }
}

// Walks the gaps around A to B, remembers the widest accepted one and moves everything from the
// character after it into a new line. A split point has a character before it, so neither line
// ends up empty.
int SplitLineAtGap(LayoutTree* tree, LayoutNode* group, LayoutNode* line, int32_t A, int32_t B, int32_t C) {
    const int32_t cs = NodeCharSize(line);
    // For a character size of 30, a child under 10 pixels counts as a dot, and one from 7 pixels
    // on may still be a character of its own.
    const int32_t e = std::min(15, cs / 3);
    const int32_t f = std::min(15, cs / 4);
    LayoutNode* prev = nullptr;
    LayoutNode* split = nullptr;
    int32_t bestGap = 0;
    bool found = false;

    LayoutNode* c = line->child;
    while (c) {
        if (c->box.right > A) {
            if (prev == nullptr) {
                prev = c;
                c = c->next;
                continue;
            }
            // A run of small children (dots) between prev and the next character.
            LayoutNode* start = c;
            int32_t n = 0;
            int32_t hgap = 0;
            if (NodeSize(start) <= 15) {
                while (c && NodeSize(c) < e) {
                    c = c->next;
                    ++n;
                }
                // Dots that run to the end of the line have no character after them, so the first
                // of them is treated as the next character.
                if (c == nullptr) {
                    c = start;
                    n = 0;
                } else {
                    hgap = static_cast<int16_t>(c->box.left - start->box.right);
                }
            }
            int32_t gap = int32_t{c->box.left} - prev->box.right;
            // A lone, fairly large dot in a gap of one to two character sizes is taken as the next
            // character, and the gap now ends at it.
            if (n == 1 && c->prev && NodeSize(c->prev) >= f && cs <= gap && gap <= 2 * cs) {
                c = c->prev;
                gap = int32_t{c->box.left} - prev->box.right;
            }
            // A narrow neighbour makes the gap look wider, so half its shortfall is taken off. At
            // size 30, a 10-pixel character before a gap of 40 leaves 30, which must pass the
            // limit again.
            if (10 * gap >= C) {
                if (10 * NodeWidth(prev) < 8 * cs) gap -= (cs - NodeWidth(prev)) >> 1;
                if (10 * NodeWidth(c) < 8 * cs) gap -= (cs - NodeWidth(c)) >> 1;
            }
            if (10 * gap >= C) {
                // The gap must enclose A, have an edge near A or touch the range A to B; with a
                // limit of at least 20 pixels, one of twice the limit passes anywhere.
                const bool accepted = (prev->box.right <= A && A <= c->box.left) ||
                                      10 * std::abs(c->box.left - A) < C || 10 * std::abs(A - prev->box.right) < C ||
                                      (A <= c->box.left && B >= prev->box.right) || (C >= 200 && 10 * gap >= 2 * C);
                if (accepted) {
                    found = true;
                    // Dots close together for the space they span are removed: at size 30, three
                    // of them spanning up to 45 pixels. Others stay with the left line.
                    if (start != c && n * cs >= 2 * hgap) {
                        // The small children before c are noise.
                        while (start != c) {
                            LayoutNode* next = start->next;
                            LayoutTree::ReleaseChar(tree, start);
                            start = next;
                        }
                    }
                    if (split == nullptr || gap > bestGap) {
                        split = c;
                        bestGap = gap;
                    }
                }
            }
        }
        if (c->box.left > B) break;
        prev = c;
        c = c->next;
    }
    if (!found || split == nullptr) return 0;

    LayoutNode* fresh = LayoutTree::InsertLine(tree, group, line, line->next, BoxRect{0, 0, 0, 0}, 0);
    if (fresh == nullptr) return 0;
    fresh->mark = 0;
    fresh->attr = 0;
    SetNodeFlowOrient(fresh, NodeFlowOrient(line));
    LayoutNode* last = nullptr;
    // The successor is read first because moving x relinks it.
    for (LayoutNode* x = split; x;) {
        LayoutNode* next = x->next;
        MoveNode(x, fresh, last, nullptr);
        last = x;
        x = next;
    }
    UpdateNodeBox(line, 1);
    SetNodeCharSize(line, static_cast<uint16_t>(CalcLineCharSize(line)));
    UpdateNodeBox(fresh, 1);
    // Fusing changes the heights of the characters, so it comes before the size is measured.
    MergeXOverlappingChildren(tree, fresh);
    SetNodeCharSize(fresh, static_cast<uint16_t>(CalcLineCharSize(fresh)));
    return 1;
}

// True when the children cover at most 30% of the node and the largest has ten times the area of
// the smallest: areas 2000 and 100 in a node of 10000 qualify.
int IsSparseGroup(const LayoutNode* node) {
    if (node->child == nullptr) return 0;
    int64_t minArea = 0x7FFF, maxArea = 0, sum = 0;
    for (const LayoutNode* c = node->child; c; c = c->next) {
        const int64_t area = int64_t{NodeHeight(c)} * NodeWidth(c);
        minArea = std::min(minArea, area);
        maxArea = std::max(maxArea, area);
        sum += area;
    }
    const int64_t own = int64_t{NodeHeight(node)} * NodeWidth(node);
    return maxArea >= 10 * minArea && 10 * sum <= 3 * own ? 1 : 0;
}

// Counts children that are small or long relative to half of size; one very large child decides at
// once. For size 20, small means up to 10 by 10 and long over 200 by 80. Four of ten children
// suffice, three do not.
int HasManyLargeChildren(const LayoutNode* node, int16_t size) {
    const int64_t v = size >> 1;
    int64_t counted = 0, total = 0;
    for (const LayoutNode* c = node->child; c; c = c->next) {
        const int64_t h = NodeHeight(c), w = NodeWidth(c);
        ++total;
        if (h <= v && w <= v) {
            ++counted;
        } else if ((h > 30 * v && w > 10 * v) || (w > 30 * v && h > 10 * v)) {
            return 1;
        } else if ((h > 20 * v && w > 8 * v) || (w > 20 * v && h > 8 * v)) {
            ++counted;
        }
    }
    return 100 * counted >= 32 * total ? 1 : 0;
}

// The limit shrinks to each accepted gap, so the nearest line wins. The state is tested at the
// end: if the nearest line has another state the result is null, and no farther line is tried.
LayoutNode* FindLineBeside(int32_t W, int32_t H, LayoutTree* tree, LayoutNode* R, uint8_t orient, uint8_t toLeft,
                           int32_t unlimited) {
    const int32_t w = static_cast<uint16_t>(W), h = static_cast<uint16_t>(H);
    int32_t limit = unlimited ? 9999 : (orient == 0 || orient == 2 ? w / 5 : h / 5);
    LayoutNode* found = nullptr;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        for (LayoutNode* s = g->child; s; s = s->next) {
            if (s == R) continue;
            const int32_t ot = std::min(R->box.top, s->box.top);
            const int32_t ob = std::max(R->box.bottom, s->box.bottom);
            if (ob >= ot) continue;
            // Two lines of 20 pixels need a shared height of at least 11.
            if (5 * (ot - ob + 2) <= 3 * std::min(NodeHeight(R), NodeHeight(s))) continue;
            const int32_t gap = toLeft ? int32_t{R->box.left} - s->box.right : int32_t{s->box.left} - R->box.right;
            if (gap < 0 || gap >= limit) continue;
            limit = gap;
            found = s;
        }
    }
    return found && found->state == 1 ? found : nullptr;
}

// Finds the line with the smallest vertical gap among those sharing more than half of the narrower
// width. The distance is bounded by a fifth of the page and by twice the height of R.
LayoutNode* FindLineAboveOrBelow(int32_t W, int32_t H, LayoutTree* tree, LayoutNode* R, uint8_t orient, uint8_t above) {
    const int32_t w = static_cast<uint16_t>(W), h = static_cast<uint16_t>(H);
    int32_t limit = std::min(orient == 0 || orient == 2 ? h / 5 : w / 5, 2 * NodeHeight(R));
    LayoutNode* choice = nullptr;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        for (LayoutNode* s = g->child; s; s = s->next) {
            if (s == R) continue;
            const int32_t lo = std::max(R->box.left, s->box.left);
            const int32_t hi = std::min(R->box.right, s->box.right);
            if (lo >= hi) continue;
            if (2 * (hi - lo) <= std::min(NodeWidth(R), NodeWidth(s))) continue;
            const int32_t gap = above ? int32_t{s->box.bottom} - R->box.top : int32_t{R->box.bottom} - s->box.top;
            // A negative gap means the two lines overlap in height; up to 22 pixels of that are
            // tolerated.
            if (gap < -22 || gap >= limit) continue;
            limit = gap;
            // Prefer a line to the left of s that starts nearer to R's left edge.
            const int32_t K = std::abs(R->box.left - s->box.left);
            choice = s;
            LayoutNode* step = s;
            // Walks at most four lines leftwards. The limit remains the gap of s, even if a line
            // beside it becomes the choice.
            for (int i = 0; i < 4; ++i) {
                step = FindLineBeside(W, H, tree, step, orient, 1, 0);
                if (step == nullptr) break;
                if (std::abs(R->box.left - step->box.left) < K) {
                    choice = step;
                    break;
                }
            }
        }
    }
    return choice && choice->state == 1 ? choice : nullptr;
}

}  // namespace engine
