/*
 * Gathers loose characters into text lines and releases lines that look like page frames, noise or
 * edge clutter. ChainCharsIntoLines treats the group's first line as a pool of characters and
 * builds the real lines beside it. The filters release lines from a group, and one re-sorts it
 * after trimming by width. Values of y grow upwards, and vertical lines are measured in a frame
 * with page width and height swapped. Node marks are scratch space here: the width sort and the
 * edge filter overwrite them.
 */
#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

namespace engine::cjk {
namespace {

// Both edges belong to the box and top has the larger value, so top 49 and bottom 10 give a height
// of 40.
int32_t BoxHeight(const BoxRect& b) {
    return int32_t{b.top} - b.bottom + 1;
}
int32_t BoxWidth(const BoxRect& b) {
    return int32_t{b.right} - b.left + 1;
}
// The widest gap a growing line may cross: twice its height, held between 30 and 120. Height 10
// gives 30, 40 gives 80 and 100 gives 120.
int32_t Reach(int32_t hR) {
    return std::clamp(2 * hR, 30, 120);
}
// Neither side more than five times the other.
bool SizesMatch(int32_t hR, const LayoutNode* c) {
    const int32_t s = std::max(NodeWidth(c), NodeHeight(c));
    return !(hR > 5 * s || s > 5 * hR);
}

}  // namespace

// The walk ahead can stop at the first sibling that starts past the node, because siblings are in
// order of left. Right edges have no such order, so the walk back tests each sibling.
BoxRect NeighbourSpanBox(const LayoutNode* node) {
    BoxRect box = node->box;
    for (const LayoutNode* s = node->prev; s; s = s->prev)
        if (s->box.right >= node->box.left) UniteNodeBox(box, s->box);
    for (const LayoutNode* s = node->next; s && s->box.left <= node->box.right; s = s->next) UniteNodeBox(box, s->box);
    return box;
}

// Seeds each line with the leftmost character left in S and grows it rightwards. Characters passed
// over stay in S for later lines. Each pass takes at least the seed, so the loop ends when S is
// empty or the live count reaches its limit. The result is 0 only when a new line cannot be
// inserted.
int ChainCharsIntoLines(LayoutTree* tree) {
    LayoutNode* G = tree->firstGroup;
    if (G == nullptr || G->child == nullptr) return 1;
    LayoutNode* S = G->child;
    SortChildrenByLeft(S);
    while (S->child != nullptr && tree->live < static_cast<int32_t>(kCjkNodeCount)) {
        LayoutNode* X = S->child;
        LayoutNode* NL = LayoutTree::InsertLine(tree, G, S, S->next, X->box, X->boxValue);
        if (NL == nullptr) return 0;
        LayoutNode* C = X->next;
        LayoutNode* D0 = C;
        MoveNode(X, NL, nullptr, nullptr);
        LayoutNode* tail = X;
        BoxRect R = X->box;
        NL->mark = 0;
        NL->attr = 0;
        const uint16_t flow = NodeFlowOrient(X);
        SetNodeFlowOrient(NL, flow);
        int32_t hR = BoxHeight(R), wR = BoxWidth(R), reach = Reach(hR);
        while (C != nullptr) {
            const int32_t gap = int32_t{C->box.left} - R.right;
            if (gap > reach) break;
            if (NodeFlowOrient(C) != flow || !SizesMatch(hR, C) || !(C->box.top > R.bottom && C->box.bottom < R.top)) {
                C = C->next;
                continue;
            }
            const int32_t ov = std::min<int32_t>(C->box.top, R.top) - std::max<int32_t>(C->box.bottom, R.bottom) + 1;
            const int32_t hC = NodeHeight(C), wC = NodeWidth(C);
            // One of three matches is enough: 60% of the taller height shared; 80% of the lower
            // height with similar sizes; or a small gap with similar heights. Heights 40 and 30
            // sharing 25 rows pass the first, as 125 >= 120.
            const bool accepted =
                5 * ov >= 3 * std::max(hR, hC) ||
                (5 * ov >= 4 * std::min(hR, hC) && std::abs(hR - hC) < 50 &&
                 10 * std::min(wR, wC) >= 7 * std::max(wR, wC)) ||
                (gap <= std::min({25, wC, wR}) && std::abs(hC - hR) < 30 && 10 * ov > 8 * std::min(hR, hC));
            if (!accepted) {
                C = C->next;
                continue;
            }
            UniteNodeBox(R, C->box);
            hR = BoxHeight(R);
            wR = BoxWidth(R);
            // The grown box may now cover characters that were passed over, so the sweep restarts
            // at D0 and takes those sharing 80% of the lower height. The next pointer is read
            // first because MoveNode relinks D.
            LayoutNode* D = D0;
            while (D != nullptr && D->box.left <= R.right) {
                LayoutNode* next = D->next;
                if (NodeFlowOrient(D) == flow && SizesMatch(hR, D) && D->box.top >= R.bottom &&
                    D->box.bottom <= R.top) {
                    const int32_t ovD =
                        std::min<int32_t>(D->box.top, R.top) - std::max<int32_t>(D->box.bottom, R.bottom) + 1;
                    if (5 * ovD >= 4 * std::min(hR, NodeHeight(D))) {
                        MoveNode(D, NL, tail, nullptr);
                        tail = D;
                    }
                }
                D = next;
            }
            // Comparing against C and its neighbours only, not the whole line, lets the chain
            // follow a slanted row. C and D0 then move to the first character that starts past the
            // swept box.
            R = NeighbourSpanBox(C);
            hR = BoxHeight(R);
            wR = BoxWidth(R);
            reach = Reach(hR);
            C = D0 = D;
        }
        UpdateNodeBox(NL, 1);
        MergeXOverlappingChildren(tree, NL);
    }
    LayoutTree::ReleaseLine(tree, S);
    SortChildrenByTop(G);
    return 1;
}

int ReleasePageSpanningBlobs(LayoutTree* tree, int32_t W, int32_t H) {
    if (W < 640 || H < 200) return 1;
    LayoutNode* G = tree->firstGroup;
    if (G == nullptr) return 1;
    for (LayoutNode* line = G->child; line;) {
        LayoutNode* next = line->next;
        if (line->child != nullptr && line->child->next == nullptr) {
            // A vertical line's box lies in the turned frame, so its width is compared with H and
            // its height with W.
            const bool vertical = NodeFlowOrient(line) == kFlowVertical;
            const int32_t along = vertical ? H : W, across = vertical ? W : H;
            if (NodeWidth(line) == along || NodeHeight(line) == across) LayoutTree::ReleaseLine(tree, line);
        }
        line = next;
    }
    UpdateGroupBox(G);
    return 1;
}

// Lets lines vote for their height in bins of 3, up to 299, and returns the mean of the winning
// bin, at least 24. Lines narrower than a quarter of the reference width from the first pass have
// no vote. Heights 30, 31 and 31 share bin 10 and give 92 / 3 = 30. A null or empty group gives
// 24.
int32_t DominantLineHeight(LayoutTree*, LayoutNode* group) {
    int32_t wB = -1, nB = -1;
    for (const LayoutNode* line = group ? group->child : nullptr; line; line = line->next) {
        const int32_t w = NodeWidth(line), n = static_cast<int32_t>(CountChildren(line));
        if (w >= wB && 2 * n >= nB) wB = w, nB = n;
    }
    const int32_t wMin = wB >> 2;
    std::array<int32_t, 100> count{}, sum{};
    for (const LayoutNode* line = group ? group->child : nullptr; line; line = line->next) {
        const int32_t h = NodeHeight(line), bin = h / 3;
        if (bin >= 0 && bin < 100 && NodeWidth(line) >= wMin) count[bin] += 1, sum[bin] += h;
    }
    int B = -1, P = -1;
    int32_t best = -1;
    for (int i = 0; i < 100; ++i)
        if (count[i] >= best) P = B, B = i, best = count[i];
    // A winner with one vote, or one 7 or more bins above the previous leader P, is doubted. If P
    // also has one vote, the highest adjacent pair of one-vote bins below B replaces it, or else
    // P. On a tie P wins: three votes each in bins 10 and 20 give bin 10.
    if (count[B] == 1 || (P >= 0 && B - P >= 7)) {
        if (P >= 0 && count[P] == 1) {
            int found = -1;
            for (int i = 1; i < B; ++i)
                if (count[i - 1] == 1 && count[i] == 1) found = i;
            B = found >= 0 ? found : P;
        } else if (P >= 0 && count[B] == count[P]) {
            B = P;
        }
    }
    const int32_t result = count[B] > 0 ? sum[B] / count[B] : 0;
    return std::max(result, 24);
}

void ReorientSingleLineGroups(LayoutTree* tree, int32_t W, int32_t H, int16_t cw, int16_t ch) {
    LayoutNode* G = tree->firstGroup;
    if (G == nullptr) return;
    const int32_t m = std::max(cw, ch);
    for (LayoutNode* line = G->child; line; line = line->next) {
        LayoutNode* c = line->child;
        if (c == nullptr || c->next != nullptr) continue;
        if (NodeCharSize(line) == 0) SetNodeCharSize(line, static_cast<uint16_t>(CalcLineCharSize(line)));
        const int32_t w = NodeWidth(line), h = NodeHeight(line);
        if (w <= m) continue;
        const uint16_t o = NodeFlowOrient(line);
        if (!(h > 5 * w || (o == kFlowVertical && h >= W) || (o == kFlowHorizontal && h >= H))) continue;
        const uint16_t turned = o == kFlowHorizontal ? kFlowVertical : kFlowHorizontal;
        // Line and character are turned together, so that the line's box and flow still agree with
        // its only child.
        for (LayoutNode* n : {line, c}) {
            if (o == kFlowVertical) {
                RotateNodeBox(n, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
            } else {
                RotateNodeBox(n, 3, static_cast<int16_t>(W), static_cast<int16_t>(H));
            }
            SetNodeFlowOrient(n, turned);
        }
    }
}

// Selection sort, widest first, with equal widths kept in order. The mark carries the width as
// sort key and returns to 0 once the node is placed, so earlier marks are lost.
void SortChildrenByWidth(LayoutNode* node) {
    for (LayoutNode* c = node->child; c; c = c->next) c->mark = NodeWidth(c);
    for (LayoutNode* cursor = node->child; cursor;) {
        LayoutNode* best = cursor;
        for (LayoutNode* r = cursor->next; r; r = r->next)
            if (static_cast<uint32_t>(r->mark) > static_cast<uint32_t>(best->mark)) best = r;
        if (best != cursor) RelinkNode(best, node, cursor->prev, cursor);
        best->mark = 0;
        cursor = best->next;
    }
}

int FilterPageLines(LayoutTree* tree, const BITMAPPTR& image) {
    const int32_t Wi = image.header->biWidth, Hi = image.header->biHeight;
    if (Wi < 640 || Hi < 200) return 1;
    LayoutNode* G = tree->firstGroup;
    if (G == nullptr) return 1;
    for (LayoutNode* r = G->child; r;) {
        LayoutNode* next = r->next;
        const bool vertical = NodeFlowOrient(r) == kFlowVertical;
        const int64_t xMax = vertical ? Hi - 1 : Wi - 1, yMax = vertical ? Wi - 1 : Hi - 1;
        const int64_t w = NodeWidth(r), h = NodeHeight(r);
        const int32_t mid = (int32_t{r->box.top} + r->box.bottom) / 2;
        const bool single = r->child != nullptr && r->child->next == nullptr;
        // The single-character rule catches bars and frames: on a horizontal page of 1000 by 1400,
        // a box 920 wide and 150 high goes, as 9200 > 8991 and 1500 > 1399.
        const bool drop = h < 14 || 2 * w < h ||
                          (single && ((10 * w > 9 * xMax && 10 * h > yMax) || (10 * h > 9 * yMax && 10 * w > xMax))) ||
                          r->box.left > xMax || mid > yMax || r->box.right < 0 || mid < 0;
        if (drop) LayoutTree::ReleaseLine(tree, r);
        r = next;
    }
    UpdateGroupBox(G);
    if (tree->lineCount > kMaxPageLines) {
        SortChildrenByWidth(G);
        LayoutNode* line = G->child;
        for (int32_t kept = 0; line && kept < kMaxPageLines; ++kept) line = line->next;
        while (line) {
            LayoutNode* next = line->next;
            LayoutTree::ReleaseLine(tree, line);
            line = next;
        }
        SortChildrenByTop(G);
    }
    return 1;
}

// Gives 1 when the lines lie in different rows and share at least 60% of the narrower width, -1
// for a smaller x overlap, and 0 for none, for the same row or for an unsized b. Widths 50 and 40
// need an overlap of 24.
int EdgeLineTest(const LayoutNode* a, const LayoutNode* b, int32_t widthA) {
    const int32_t ov = std::max<int32_t>(
        0, std::min<int32_t>(a->box.right, b->box.right) - std::max<int32_t>(a->box.left, b->box.left));
    if (NodeCharSize(b) == 0) return 0;
    if (10 * (std::min<int32_t>(a->box.top, b->box.top) - std::max<int32_t>(a->box.bottom, b->box.bottom)) >
        NodeHeight(b))
        return 0;
    if (10 * ov < 6 * std::min(widthA, NodeWidth(b))) return ov > 0 ? -1 : 0;
    return 1;
}

// Looks for a short line near the page edge with at least four later short edge lines in its
// column, and releases them all. The band is W / 15 on all four sides, so 100 for W = 1500. Lines
// counted once stay marked and can't start a cluster of their own.
int RemoveEdgeLineClusters(LayoutTree* tree, LayoutNode* pageGroup, int32_t W, int32_t H) {
    if (pageGroup == nullptr) return 0;
    const auto f = static_cast<int16_t>(W / 15);
    auto inBand = [&](const LayoutNode* l) {
        return l->box.left <= f || l->box.right >= W - 1 - f || l->box.top <= f || l->box.bottom >= H - 1 - f;
    };
    int64_t sum = 0, n = 0;
    for (LayoutNode* l = pageGroup->child; l; l = l->next) {
        l->mark = 0;
        SetNodeCharSize(l, static_cast<uint16_t>(CalcLineCharSize(l)));
        if (NodeCharSize(l) > 10) sum += NodeCharSize(l), ++n;
    }
    const int32_t mean = n > 0 ? static_cast<int32_t>(sum / n) : 0;
    auto small = [&](const LayoutNode* l, int32_t k) {
        return NodeWidth(l) <= k * std::max<int32_t>(mean, NodeCharSize(l));
    };
    for (LayoutNode* r = pageGroup->child; r;) {
        if (!(inBand(r) && small(r, 3) && r->mark == 0)) {
            r = r->next;
            continue;
        }
        int j = 0;
        for (LayoutNode* p = r->next; p; p = p->next)
            if (inBand(p) && small(p, 5) && p->mark != 1 && EdgeLineTest(r, p, NodeWidth(r)) > 0) {
                p->mark = 1;
                ++j;
            }
        if (j <= 3) {
            r = r->next;
            continue;
        }
        for (LayoutNode* p = r->next; p;) {
            LayoutNode* next = p->next;
            if (inBand(p) && small(p, 5) && p->mark != 0 && EdgeLineTest(r, p, NodeWidth(r)) > 0)
                LayoutTree::ReleaseLine(tree, p);
            p = next;
        }
        // Read only now, because the loop above may have released the line that followed r.
        LayoutNode* next = r->next;
        LayoutTree::ReleaseLine(tree, r);
        r = next;
    }
    return 0;
}

}  // namespace engine::cjk
