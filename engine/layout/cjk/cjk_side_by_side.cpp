/*
 * Joins or splits the lines of one group by judging pairs that share rows but no columns. Both
 * entry points test a pair with IsSideBySidePair and then use SpansGapWithLikeSize to find lines
 * above or below that cover the pair's gap. When joining, such a line is evidence that the pair is
 * one printed line; when splitting, it is the line to cut. Box tops are larger than bottoms, and
 * characters must run from left to right, because the scans rely on that order. A character size
 * of 0 keeps a line out of pairing.
 */
#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/data_file.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

// Lines lying side by side at one height: pieces of one printed line are
// joined across their gap, and lines that run across the gutter between two
// columns are split there.
namespace engine::cjk {
namespace {

// The label table comes from ZeroAlloc and is released with free, so the default delete of
// unique_ptr would not fit.
struct SideFree {
    void operator()(void* p) const { std::free(p); }
};

int32_t Sz(const LayoutNode* n) {
    return NodeCharSize(n);
}

// A character lower than two thirds of its line's size.
bool IsLowChar(const LayoutNode* c) {
    // At size 30 a height of 19 is low (57 < 60) and 20 is not.
    return 3 * NodeHeight(c) < 2 * Sz(c->parent);
}

// The extent of a character for the bridge test: the short side of a long
// stroke, the height of a wide character, else the long side.
int32_t BridgeExtent(const LayoutNode* r, int32_t S3) {
    const int32_t w = NodeWidth(r), h = NodeHeight(r);
    if (10 * std::max(w, h) > 35 * std::min(w, h)) return std::min(w, h);
    // At size 30, S3 is 90: a 60 x 30 character counts as 30, a 40 x 30 one as 40.
    if (2 * w > S3 && 2 * w > 3 * h) return h;
    return std::max(w, h);
}

}  // namespace

// The gap passed in is negative for lines that overlap in x; those are turned away first. This is
// more than a test: it can set q's size to 0, which drops q from later pairs as well.
int IsSideBySidePair(const LayoutNode* p, LayoutNode* q, int32_t Hp, int32_t Wp, int32_t gap) {
    if (q->box.right > p->box.left && q->box.left < p->box.right) return 0;
    if (q->box.bottom > p->box.top || p->box.bottom > q->box.top || Sz(q) == 0) return 0;
    const int32_t Hq = NodeHeight(q);
    if (10 * Hq > 32 * Sz(q)) {
        SetNodeCharSize(q, 0);
        return 0;
    }
    const int32_t A = std::max(Hq, Hp);
    if ((Wp < gap && NodeWidth(q) < gap) || gap > 5 * A) return 0;
    LayoutNode* e1 = nullptr;
    LayoutNode* e2 = nullptr;
    const LayoutNode* left = p->box.right < q->box.left ? p : q;
    const LayoutNode* right = left == p ? q : p;
    if (left->child) {
        e1 = left->child;
        while (e1->next) e1 = e1->next;
    }
    // Low characters at the facing ends are passed over, so that full-height ones decide whether
    // the rows meet. A side with nothing else gives no pair.
    e2 = right->child;
    while (e1 && IsLowChar(e1)) e1 = e1->prev;
    while (e2 && IsLowChar(e2)) e2 = e2->next;
    if (e1 == nullptr || e2 == nullptr) return 0;
    return e1->box.bottom <= e2->box.top && e2->box.bottom <= e1->box.top ? 1 : 0;
}

// Callers pass one and a half times the sum of the pair's sizes as d and the sum as e. For sizes
// 30 and 30 that admits 21 to 44. Only the box of s is measured, so spaces inside the line go
// unnoticed here.
int SpansGapWithLikeSize(const LayoutNode* s, int32_t gapLeft, int32_t gapRight, int32_t gap, int32_t d, int32_t e) {
    const int32_t cover =
        std::max<int32_t>(0, std::min<int32_t>(s->box.right, gapRight) - std::max<int32_t>(s->box.left, gapLeft));
    const int32_t ss = Sz(s);
    return 5 * cover >= 4 * gap && 2 * ss < d && e < 3 * ss && ss != 0 ? 1 : 0;
}

// Looks at the single characters of s to tell a line printed through the gap from one with a space
// of its own there. Returns s or null.
LayoutNode* FindBridgingLine(LayoutNode* s, int32_t gapLeft, int32_t gapRight, int32_t gap) {
    const int32_t S3 = 3 * Sz(s);
    const auto mid = static_cast<int16_t>((gapLeft + gapRight) >> 1);
    int32_t cover = 0, maxExt = 0, innerGaps = 0;
    bool centred = false, crossing = false;
    for (LayoutNode* r = s->child; r; r = r->next) {
        if (r->box.left > gapRight) break;
        if (!(r->box.right > gapLeft && r->box.left < gapRight)) continue;
        cover +=
            std::max<int32_t>(0, std::min<int32_t>(r->box.right, gapRight) - std::max<int32_t>(r->box.left, gapLeft));
        const int32_t ext = BridgeExtent(r, S3);
        maxExt = std::max(maxExt, ext);
        // crossing needs a character over the middle of the gap whose next neighbour clear of it
        // in x starts at or past the right edge.
        if (r->box.left < mid && mid < r->box.right) {
            LayoutNode* t = r->next;
            while (t && t->box.left < r->box.right && t->box.right > r->box.left) t = t->next;
            if (t && t->box.left >= gapRight) crossing = true;
        }
        LayoutNode* n = r->next;
        if (n == nullptr) continue;
        const int32_t gn = int32_t{n->box.left} - r->box.right;
        const int32_t wn = NodeWidth(n), hn = NodeHeight(n);
        // There is no stroke rule here: at size 30 a 40 x 10 neighbour counts as 40, where
        // BridgeExtent would give 10.
        const int32_t extN = 2 * wn > S3 && 2 * wn > 3 * hn ? hn : std::max(wn, hn);
        const int32_t big = std::max(ext, extN), small = std::min(ext, extN);
        // A space wider than both characters ends the scan before it is added to innerGaps.
        if (gn > big) break;
        // Only a character two to five times smaller than its neighbour sets centred, and a later
        // such pair overwrites the answer.
        if (2 * small <= big && big <= 5 * small && small == ext) {
            const int32_t cr = (int32_t{r->box.top} + r->box.bottom) / 2;
            const int32_t cn = (int32_t{n->box.top} + n->box.bottom) / 2;
            centred = std::abs(cr - cn) < 5;
        }
        innerGaps += std::max<int32_t>(0, std::min<int32_t>(n->box.left, gapRight) - r->box.right);
    }
    // For a gap of 40 the first rule needs over 24 px of characters and under 32 px of space
    // between them; the third needs an extent of at least 50.
    const bool bridge = (10 * cover > 6 * gap && 5 * innerGaps < 4 * gap) ||
                        (centred && innerGaps > 0 && 2 * innerGaps < gap) || (5 * gap <= 4 * maxExt && cover > 0) ||
                        (2 * gap <= maxExt) || (crossing && 2 * innerGaps < gap);
    return bridge ? s : nullptr;
}

// Each round numbers the lines, labels matching pairs and merges lines of one label. The result is
// 0 only if the table cannot be allocated.
int JoinSideBySideLines(LayoutTree* tree, LayoutNode* group) {
    if (group == nullptr) return 1;
    std::unique_ptr<int16_t, SideFree> table(
        static_cast<int16_t*>(ZeroAlloc(0, static_cast<int32_t>(kCjkNodeCount * sizeof(int16_t)))));
    if (!table) return 0;
    int16_t* labels = table.get();
    int32_t mean = 0;
    // A class whose lines do not overlap in height is found again in the next
    // round: the rounds go on only while one changed the lines, and never
    // beyond the group's line count.
    const int32_t cap = static_cast<int32_t>(CountChildren(group)) + 1;
    for (int32_t round = 0; round < cap; ++round) {
        bool repeat = false;
        int32_t count = 0;
        int32_t sum = 0, taken = 0;
        for (LayoutNode* l = group->child; l; l = l->next, ++count) {
            // A group with more lines than the table has entries is left unjoined, though marks,
            // sizes and character order have already been set.
            if (count >= static_cast<int32_t>(kCjkNodeCount)) return 1;
            l->mark = count;
            labels[count] = -1;
            // Sizes are measured in the first round only, so a line set to 0 stays out later
            // unless a merge measures it again.
            if (round == 0) {
                SetNodeCharSize(l, static_cast<uint16_t>(CalcLineCharSize(l)));
                SortChildrenByLeft(l);
                const int32_t s = Sz(l);
                if (s >= 13 && s <= 250) sum += s, ++taken;
            }
        }
        // If no size lies within 13 to 250 the mean is 0; the near-gap test below then fails and
        // only a bridging line can join a pair.
        if (round == 0) mean = sum / std::max(1, taken);
        for (LayoutNode* p = group->child; p; p = p->next) {
            if (Sz(p) == 0) continue;
            const int32_t Hp = NodeHeight(p), Wp = NodeWidth(p);
            if (10 * Hp > 32 * Sz(p)) {
                SetNodeCharSize(p, 0);
                continue;
            }
            for (LayoutNode* q = p->next; q; q = q->next) {
                if (NodeFlowOrient(q) != NodeFlowOrient(p)) continue;
                const int32_t gapLeft = std::min(p->box.right, q->box.right);
                const int32_t gapRight = std::max(p->box.left, q->box.left);
                const int32_t gap = gapRight - gapLeft;
                if (!IsSideBySidePair(p, q, Hp, Wp, gap)) continue;
                const int32_t Hq = NodeHeight(q), Wq = NodeWidth(q), sp = Sz(p), sq = Sz(q);
                const int32_t maxS = std::max(sp, sq), minS = std::min(sp, sq);
                const bool shapeQ = 2 * Hq <= 3 * Wq || (Wq < 20 && 3 * Hq > Wq);
                const bool shapeP = 2 * Hp <= 3 * Wp || (Wp < 20 && 3 * Hp > Wp);
                const bool likeP =
                    10 * sp > 8 * sq && 10 * Wp > 8 * Wq && ((2 * sq > 3 * mean && sp <= 2 * sq) || 2 * sp < 5 * mean);
                const bool likeQ =
                    10 * sq > 8 * sp && 10 * Wq > 8 * Wp && ((2 * sp > 3 * mean && sq <= 2 * sp) || 2 * sq < 5 * mean);
                const bool markQ = CountChildren(q) == 1 && 2 * Hq < mean;
                const bool markP = CountChildren(p) == 1 && 2 * Hp < mean;
                // Near pairs need no bridge: with mean 30 and sizes 30 and 28, the gap may be up
                // to 15.
                if (2 * gap <= maxS && maxS < 2 * mean && shapeQ && shapeP && (likeP || markQ || likeQ || markP)) {
                    // A later p overwrites this label, so q follows the last line before it that
                    // matched.
                    labels[q->mark] = static_cast<int16_t>(p->mark);
                    repeat = true;
                    continue;
                }
                const int32_t maxH = std::max(Hp, Hq), minH = std::min(Hp, Hq);
                // J is the height of both boxes together, O the height they share: rows 100 to 130
                // and 110 to 140 give 40 and 20.
                const int32_t J = std::max(p->box.top, q->box.top) - std::min(p->box.bottom, q->box.bottom);
                const int32_t O = std::min(p->box.top, q->box.top) - std::max(p->box.bottom, q->box.bottom);
                if (10 * J >= 15 * maxH || J >= 2 * minH || 10 * O <= 3 * minH ||
                    (10 * maxS >= 14 * minS && 10 * maxH >= 14 * minH) || 10 * maxS >= 15 * minS)
                    continue;
                const int32_t both = sp + sq, both32 = (3 * both) >> 1;
                auto bridges = [&](LayoutNode* s) {
                    return NodeFlowOrient(s) == NodeFlowOrient(p) &&
                           SpansGapWithLikeSize(s, gapLeft, gapRight, gap, both32, both) &&
                           FindBridgingLine(s, gapLeft, gapRight, gap) != nullptr;
                };
                LayoutNode* bridge = nullptr;
                // Lines above come first. One up to 2 * Hp away does not stop the walk, but only
                // one within Hp may bridge. Below, the first line beyond Hp ends the search.
                for (LayoutNode* s = p->prev; s && int32_t{s->box.bottom} - p->box.top <= 2 * Hp; s = s->prev)
                    if (int32_t{s->box.bottom} - p->box.top <= Hp && bridges(s)) {
                        bridge = s;
                        break;
                    }
                if (bridge == nullptr)
                    for (LayoutNode* s = q->next; s && int32_t{q->box.bottom} - s->box.top <= Hp; s = s->next)
                        if (bridges(s)) {
                            bridge = s;
                            break;
                        }
                if (bridge) {
                    labels[q->mark] = static_cast<int16_t>(p->mark);
                    repeat = true;
                }
            }
        }
        if (!repeat) break;
        // Labels name earlier lines only: one pass resolves every chain.
        for (int32_t i = 0; i < count; ++i) {
            const int32_t l = labels[i];
            // Labels -1, 0, 1 become 0, 0, 0; a line without a partner gets its own index.
            labels[i] = static_cast<int16_t>(l >= 0 && l < i ? labels[l] : i);
        }
        for (LayoutNode* l = group->child; l; l = l->next) l->mark = labels[l->mark];
        bool changed = false;
        for (LayoutNode* n = group->child; n; n = n->next) {
            const int32_t Hn = NodeHeight(n);
            bool merged = false;
            for (LayoutNode* q = n->next; q;) {
                // The successor is read first because q may be released below.
                LayoutNode* next = q->next;
                if (q->mark == n->mark && q->box.bottom <= n->box.top && n->box.bottom <= q->box.top) {
                    const int32_t J = std::max(n->box.top, q->box.top) - std::min(n->box.bottom, q->box.bottom);
                    const int32_t M = std::max(NodeHeight(q), Hn);
                    // Lines chained through a third can differ this much: at heights of 30, a
                    // joint height over 51 refuses the merge. Only a size not yet 0 counts as a
                    // change, or the same refusal would keep asking for another round.
                    if (10 * J > 17 * M) {
                        if (Sz(q) != 0) changed = true;
                        SetNodeCharSize(q, 0);
                    } else {
                        MergeChildrenByLeft(q, n);
                        MergeXOverlappingChildren(tree, n);
                        LayoutTree::ReleaseLine(tree, q);
                        merged = changed = true;
                    }
                }
                q = next;
            }
            if (merged) {
                // The next round reads n's box, size and end characters, so all three are renewed.
                UpdateNodeBox(n, 1);
                SetNodeCharSize(n, static_cast<uint16_t>(CalcLineCharSize(n)));
                SortChildrenByLeft(n);
            }
        }
        UpdateGroupBox(group);
        if (!changed) break;
    }
    return 1;
}

namespace {

struct CrossGap {
    int32_t left, right, width;
};

}  // namespace

// Splits s only where a wide space between its own characters lies over the gutter; returns 0 if
// there is none, else the result of SplitLineAtGap.
int SplitLineAcrossGap(LayoutTree* tree, LayoutNode* group, LayoutNode* s, int32_t gapLeft, int32_t gapRight,
                       int32_t gap, int32_t m) {
    (void)gap;
    const int32_t threshold = 8 * m;
    CrossGap kept[4];
    int32_t n = 0;
    for (LayoutNode* c1 = s->child; c1 && c1->next;) {
        // Characters under 5 px wide are skipped so that they do not divide a gap. If only such
        // ones remain, the direct neighbour is taken.
        LayoutNode* c2 = c1->next;
        while (c2 && NodeWidth(c2) < 5) c2 = c2->next;
        if (c2 == nullptr) c2 = c1->next;
        const int32_t lo = std::min(c1->box.right, c2->box.right), hi = std::max(c1->box.left, c2->box.left);
        const int32_t g = hi - lo;
        // The list keeps the four widest gaps, widest first: 25 goes between 30 and 20. Testing n
        // < 4 first keeps an empty list from being read at n - 1.
        if (g > 0 && 10 * g >= threshold && (n < 4 || g > kept[n - 1].width)) {
            int32_t at = 0;
            while (at < n && kept[at].width >= g) ++at;
            for (int32_t i = std::min(n, 3); i > at; --i) kept[i] = kept[i - 1];
            kept[at] = {lo, hi, g};
            n = std::min(n + 1, 4);
        }
        c1 = c2;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t span = std::min(kept[i].right, gapRight) - std::max(kept[i].left, gapLeft);
        // At m = 30 a gap must be 24 wide with 20 of it inside the gutter. The gap found only
        // decides; the split itself gets the gutter's edges.
        if (100 * span >= 64 * m) return SplitLineAtGap(tree, group, s, gapLeft, gapRight, threshold);
    }
    return 0;
}

// Characters are not sorted here, so lines must arrive with theirs in left-to-right order.
int SplitGapCrossingLines(LayoutTree* tree, LayoutNode* group) {
    if (group == nullptr) return 1;
    // Measuring again also replaces zero sizes left from joining.
    for (LayoutNode* l = group->child; l; l = l->next) SetNodeCharSize(l, static_cast<uint16_t>(CalcLineCharSize(l)));
    for (LayoutNode* p = group->child; p; p = p->next) {
        if (Sz(p) == 0) continue;
        const int32_t Hp = NodeHeight(p), Wp = NodeWidth(p);
        for (LayoutNode* q = p->next; q; q = q->next) {
            const int32_t gapLeft = std::min(p->box.right, q->box.right);
            const int32_t gapRight = std::max(p->box.left, q->box.left);
            const int32_t gap = gapRight - gapLeft;
            // The width limit comes first, so a pair too far apart cannot get q's size set to 0 by
            // the call.
            if (gap > 300 || !IsSideBySidePair(p, q, Hp, Wp, gap)) continue;
            const int32_t O = std::min(p->box.top, q->box.top) - std::max(p->box.bottom, q->box.bottom);
            const int32_t minH = std::min(NodeHeight(p), NodeHeight(q)), maxH = std::max(NodeHeight(p), NodeHeight(q));
            const int32_t maxS = std::max(Sz(p), Sz(q)), minS = std::min(Sz(p), Sz(q));
            if (10 * O <= 3 * minH || (10 * maxS >= 14 * minS && 10 * maxH >= 14 * minH) || 10 * maxS >= 15 * minS)
                continue;
            const int32_t sum = Sz(p) + Sz(q), sum32 = (3 * sum) >> 1, half = sum >> 1;
            // Sizes 30 and 32 give half 31 and lim 46; m is 31 for a gap of 40 and 20 for a gap of
            // 20.
            const int32_t m = std::min(half, gap), lim = (3 * half) >> 1;
            int32_t ref = q->box.top;
            for (LayoutNode* s = q->prev; s; s = s->prev) {
                if (s == p) continue;
                if (int32_t{s->box.bottom} - ref > lim) continue;
                // ref follows the lines, so distance is measured from one line to the next and not
                // from q. A line covering the gutter that does not split ends the walk.
                ref = s->box.top;
                if (SpansGapWithLikeSize(s, gapLeft, gapRight, gap, sum32, sum) &&
                    !SplitLineAcrossGap(tree, group, s, gapLeft, gapRight, gap, m))
                    break;
            }
            ref = q->box.bottom;
            for (LayoutNode* s = q->next; s; s = s->next) {
                if (s == p) continue;
                if (ref - s->box.top > lim) break;
                ref = s->box.bottom;
                if (SpansGapWithLikeSize(s, gapLeft, gapRight, gap, sum32, sum) &&
                    !SplitLineAcrossGap(tree, group, s, gapLeft, gapRight, gap, m))
                    break;
            }
        }
    }
    return 1;
}

}  // namespace engine::cjk
