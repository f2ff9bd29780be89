/*
 * Decides whether characters read horizontally or vertically by comparing the gaps and
 * orientations around them. DecideCharFlowOrient settles the roughly regular-sized characters from
 * their nearest neighbours, and ResolveUndecidedCharFlow gives the undecided rest a direction and
 * then smooths the line with a vote over nearby areas. Both work on the first line of the group
 * only and store results in the nodes as they go, so later characters read what earlier ones were
 * given. The tree-wide functions set one orientation everywhere or count the characters'
 * orientations into a single code.
 */
#include <algorithm>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_stats.h"

namespace engine::cjk {
namespace {

int32_t Longer(const LayoutNode* n) {
    return std::max(NodeWidth(n), NodeHeight(n));
}

// The gaps to the four nearest neighbours and the minima and maxima the
// decisions read.
struct Gaps {
    CharNeighbours nb;
    // 999 stands for no usable neighbour on that side. D and E are the nearer and farther vertical
    // gaps, F and G the horizontal ones, Dm the nearest of all four. They are copies, so Derive
    // has to run again after nb is edited.
    int32_t D = 999, E = 999, F = 999, G = 999, Dm = 999;
    void Derive() {
        D = std::min(nb.gapBelow, nb.gapAbove);
        E = std::max(nb.gapBelow, nb.gapAbove);
        F = std::min(nb.gapLeft, nb.gapRight);
        G = std::max(nb.gapLeft, nb.gapRight);
        Dm = std::min(D, F);
    }
    // Equal gaps pick the left neighbour, as Vertical picks the one below.
    LayoutNode* Horizontal() const {
        if (F == 999) return nullptr;
        return F == nb.gapLeft ? nb.left : nb.right;
    }
    LayoutNode* Vertical() const {
        if (D == 999) return nullptr;
        return D == nb.gapBelow ? nb.below : nb.above;
    }
};

// Finds the gaps with pass 0, and again with the size check on when the
// nearest neighbour is less than half the character's size; `adjust` edits
// the raw gaps of each pass.
template <class Adjust>
Gaps FindGaps(LayoutNode* group, LayoutNode* d, int16_t cm, int32_t S, Adjust adjust) {
    Gaps g;
    FindCharNeighbours(group, d, &g.nb, 0, cm, S);
    adjust(g.nb);
    g.Derive();
    const LayoutNode* hn = g.Horizontal();
    const LayoutNode* vn = g.Vertical();
    // With a character 20 long, a nearest neighbour 9 long triggers the second pass (18 < 20) and
    // one 10 long does not. Unless both axes have a neighbour, the first result stands.
    if (hn != nullptr && vn != nullptr &&
        ((g.Dm == g.F && 2 * Longer(hn) < Longer(d)) || (g.Dm == g.D && 2 * Longer(vn) < Longer(d)))) {
        // Starting from defaults keeps the first pass's adjusted gaps out of the second, which
        // applies `adjust` again.
        g = Gaps{};
        FindCharNeighbours(group, d, &g.nb, 1, cm, S);
        adjust(g.nb);
        g.Derive();
    }
    return g;
}

// Cell i of the vote: columns and rows, both ends included.
struct Cell {
    int32_t left, bottom, right, top;
};

// Adds c's overlap with each of the nine cells to the column of c's orientation, which doubles as
// the index into sums. The limits are in tenths, hence the factor 10 on width and height;
// undecided characters add nothing.
void AddCellAreas(const LayoutNode* d, const LayoutNode* c, int32_t lower, int32_t upper, const Cell* cells,
                  int64_t (*sums)[2]) {
    if (c == d) return;
    const int32_t w10 = 10 * NodeWidth(c), h10 = 10 * NodeHeight(c);
    const bool part =
        (lower < w10 && w10 < upper) || (NodeBoxOverlapClassY(c->box, d->box, 70) == 0 && lower < h10 && h10 < upper);
    if (!part) return;
    const uint16_t o = NodeFlowOrient(c);
    if (o != kFlowHorizontal && o != kFlowVertical) return;
    for (int i = 0; i < 9; ++i) {
        const Cell& k = cells[i];
        // Both ends count: columns 10..19 against 15..30 share 19 - 15 + 1 = 5.
        const int32_t ow = std::min<int32_t>(k.right, c->box.right) - std::max<int32_t>(k.left, c->box.left) + 1;
        const int32_t oh = std::min<int32_t>(k.top, c->box.top) - std::max<int32_t>(k.bottom, c->box.bottom) + 1;
        if (ow > 0 && oh > 0) sums[i][o] += int64_t{ow} * oh;
    }
}

}  // namespace

// Sets lines and their characters alike; an unknown code returns 0 before any node is touched.
int SetTreeFlowOrient(LayoutTree* tree, int32_t code) {
    uint16_t flow;
    switch (code) {
        case kFlowCodeHorizontal: flow = kFlowHorizontal; break;
        case kFlowCodeVertical: flow = kFlowVertical; break;
        case kFlowCodeUndecided: flow = kFlowUndecided; break;
        default: return 0;
    }
    for (LayoutNode* g = tree->firstGroup; g; g = g->next)
        for (LayoutNode* line = g->child; line; line = line->next) {
            SetNodeFlowOrient(line, flow);
            for (LayoutNode* c = line->child; c; c = c->next) SetNodeFlowOrient(c, flow);
        }
    return 1;
}

// Every character that is not horizontal, undecided ones included, counts against horizontal. A
// tie gives vertical, a tree without characters horizontal.
int32_t VoteTreeFlowOrient(LayoutTree* tree, int32_t) {
    int64_t h = 0, o = 0;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next)
        for (LayoutNode* line = g->child; line; line = line->next)
            for (LayoutNode* c = line->child; c; c = c->next) (NodeFlowOrient(c) == kFlowHorizontal ? h : o) += 1;
    if (h + o == 0) return kFlowCodeHorizontal;
    return h > o ? kFlowCodeHorizontal : kFlowCodeVertical;
}

int DecideCharFlowOrient(LayoutNode* group, int32_t, int32_t, int16_t cw, int16_t ch, int16_t cm) {
    if (group == nullptr || group->child == nullptr || group->child->child == nullptr) return 0;
    const int32_t S = std::max(cw, ch);
    const int32_t s65 = std::min(cw, ch) * 65 / 100;
    const int32_t q = cw >> 2;
    for (LayoutNode* d = group->child->child; d; d = d->next) {
        const int64_t w = NodeWidth(d), h = NodeHeight(d);
        // Height over width must lie within 0.2 of ch / cw, and the shorter side above 65% of the
        // smaller typical size. For cw = ch = 20 that means a ratio of 0.8 to 1.2 and a shorter
        // side of at least 14. Others keep the orientation they had.
        if (!(10 * h * cw >= w * (10 * int64_t{ch} - 2 * cw) && 10 * h * cw <= w * (10 * int64_t{ch} + 2 * cw) &&
              std::min(w, h) > s65))
            continue;
        const int32_t dLong = Longer(d);
        const Gaps g = FindGaps(group, d, cm, S, [&](CharNeighbours& nb) {
            // A neighbour over ten times longer than d is treated as absent. One that is thin
            // along the gap's direction counts as a quarter of cw nearer, so its small box does
            // not make the spacing look wide.
            auto adjust = [&](LayoutNode* n, int32_t* gap, bool acrossIsHeight) {
                if (n == nullptr) return;
                if (Longer(n) > 10 * dLong) {
                    *gap = 999;
                } else if ((acrossIsHeight ? NodeHeight(n) : NodeWidth(n)) <= s65) {
                    *gap -= q;
                }
            };
            adjust(nb.below, &nb.gapBelow, true);
            adjust(nb.above, &nb.gapAbove, true);
            adjust(nb.left, &nb.gapLeft, false);
            adjust(nb.right, &nb.gapRight, false);
        });
        const int32_t gb = g.nb.gapBelow, ga = g.nb.gapAbove, gl = g.nb.gapLeft, gr = g.nb.gapRight;
        const int32_t D = g.D, E = g.E, F = g.F, G = g.G, Dm = g.Dm;
        // Vertical when both side gaps exceed both vertical ones, or at a column's end: with
        // gapBelow 40, gapAbove 3 and 10 on either side, 40 > 10 and 10 > 3.
        if (F > E || (gb > G && F > ga) || (ga > G && F > gb)) {
            SetNodeFlowOrient(d, kFlowVertical);
        } else if (D > G || (gl > E && D > gr) || (gr > E && D > gl)) {
            SetNodeFlowOrient(d, kFlowHorizontal);
        } else {
            // The gaps give no clear answer, so d copies its nearest neighbour, ties going left,
            // right, below, above. If that one is undecided, the direction towards it decides.
            const LayoutNode* src = nullptr;
            uint16_t undecidedAs = kFlowHorizontal;
            if (Dm == gl && g.nb.left) {
                src = g.nb.left;
            } else if (Dm == gr && g.nb.right) {
                src = g.nb.right;
            } else if (Dm == gb && g.nb.below) {
                src = g.nb.below, undecidedAs = kFlowVertical;
            } else if (Dm == ga && g.nb.above) {
                src = g.nb.above, undecidedAs = kFlowVertical;
            }
            if (src != nullptr) {
                const uint16_t o = NodeFlowOrient(src);
                SetNodeFlowOrient(d, o == kFlowUndecided ? undecidedAs : o);
            }
        }
    }
    return 1;
}

uint16_t VoteCharFlowOrient(LayoutNode*, LayoutNode* d, int32_t W, int32_t, int16_t cw, int16_t ch, int16_t cm,
                            int32_t s65) {
    const int32_t L = d->box.left, T = d->box.top, R = d->box.right, B = d->box.bottom;
    const int32_t M = Longer(d), m = std::min(NodeWidth(d), NodeHeight(d));
    // For a 20 by 18 character, 7 * 18 = 126 and 12 * 20 = 240 admit sizes 13 to 23.
    const int32_t lower = 7 * m;
    const int32_t upper = 12 * (M > s65 ? M : cw);
    const int32_t sx = 3 * std::max<int32_t>(M, cw), sy = 3 * std::max<int32_t>(M, ch);
    const int32_t L1 = std::max(0, L - sx), R1 = std::min(W - 1, R + sx);
    // Cells 0 to 3 lie left to right in d's rows, 4 is the middle band containing d, 5 and 6 lie
    // below it, 7 and 8 above.
    const Cell cells[9] = {
        {L1 - 2 * sx, B, L1 - sx, T}, {L1 - sx, B, L1, T}, {R1, B, R1 + sx, T},
        {R1 + sx, B, R1 + 2 * sx, T}, {L1, B, R1, T},      {L1, B - 2 * sy, R1, B - sy},
        {L1, B - sy, R1, B},          {L1, T, R1, T + sy}, {L1, T + sy, R1, T + 2 * sy},
    };
    int64_t sums[9][2] = {};
    // Stopping early relies on the siblings being ordered by rising bottom edge; in another order,
    // characters within reach would be missed.
    for (LayoutNode* s = d->prev; s; s = s->prev) {
        if (B - s->box.bottom > 2 * sy + cm) break;
        AddCellAreas(d, s, lower, upper, cells, sums);
    }
    for (LayoutNode* s = d->next; s; s = s->next) {
        if (s->box.bottom - T > 2 * sy) break;
        AddCellAreas(d, s, lower, upper, cells, sums);
    }
    // Each vote joins two cells with the middle one. Votes without any area are skipped, and equal
    // areas count as vertical.
    static constexpr int kVotes[6][2] = {{0, 1}, {2, 3}, {2, 1}, {5, 6}, {6, 7}, {7, 8}};
    int nh = 0, nv = 0;
    for (const auto& v : kVotes) {
        const int64_t h = sums[v[0]][0] + sums[v[1]][0] + sums[4][0];
        const int64_t vv = sums[v[0]][1] + sums[v[1]][1] + sums[4][1];
        if (h + vv == 0) continue;
        (vv >= h ? nv : nh) += 1;
    }
    // The present orientation weighs two votes: a horizontal character outvoted 3 to 2 stays
    // horizontal at 4 to 3. A final tie also keeps it.
    const uint16_t own = NodeFlowOrient(d);
    if (own == kFlowHorizontal) nh += 2;
    if (own == kFlowVertical) nv += 2;
    if (nv > nh) return kFlowVertical;
    if (nh > nv) return kFlowHorizontal;
    return own;
}

int ResolveUndecidedCharFlow(LayoutNode* group, int32_t W, int32_t H, int16_t cw, int16_t ch, int16_t cm) {
    if (group == nullptr || group->child == nullptr) return 1;
    const int32_t S = std::max(cw, ch);
    const int32_t s65 = std::min(cw, ch) * 65 / 100;
    const int32_t q = cw >> 2;
    LayoutNode* line = group->child;
    for (LayoutNode* p = line->child; p; p = p->next) {
        if (NodeFlowOrient(p) != kFlowUndecided) continue;
        // Here p's own thinness shortens the gaps, not the neighbour's as in DecideCharFlowOrient.
        const bool low = NodeHeight(p) <= s65, narrow = NodeWidth(p) <= s65;
        const Gaps g = FindGaps(group, p, cm, S, [&](CharNeighbours& nb) {
            if (low) {
                if (nb.below) nb.gapBelow -= q;
                if (nb.above) nb.gapAbove -= q;
            }
            if (narrow) {
                if (nb.left) nb.gapLeft -= q;
                if (nb.right) nb.gapRight -= q;
            }
        });
        // Equal gaps give vertical, also when no neighbour was found on either axis.
        SetNodeFlowOrient(p, g.D <= g.F ? kFlowVertical : kFlowHorizontal);
    }
    // The vote waits until the whole line is resolved, since undecided characters would add
    // neither area nor a vote of their own.
    for (LayoutNode* c = line->child; c; c = c->next)
        SetNodeFlowOrient(c, VoteCharFlowOrient(group, c, W, H, cw, ch, cm, s65));
    return 1;
}

}  // namespace engine::cjk
