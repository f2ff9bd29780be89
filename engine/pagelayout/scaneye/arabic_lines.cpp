// The Arabic stages of the grouping pass: the noise pass, the attachment of
// dots and small marks left as lines of their own, the assembly of a text
// line from its word pieces, and the choice of the main line.

#include <algorithm>
#include <cstdlib>

#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {

// Clears specks and outsized blobs from an Arabic line image, joins the pieces that remain into
// whole lines and keeps one line. The stages share one tree of groups, lines and characters and
// change it in place by releasing or merging nodes, so each walk that may remove a node reads the
// next one first. Rows count upward: a box's top is its larger number, and the image's upper edge
// lies near height. The column overlap walks stop at the first character that starts too far
// right, so they need children ordered by left edge.
int CGroupingScanEye::RemoveNoiseArabic(CCNodeTree* tree) {
    // A blob counts as too large for text from a third of the image, but not below 100. An image
    // 900 wide and 240 high gives B = 300 and A = 100, because 240 / 3 is just 80.
    const int32_t A = std::max(100, height / 3), B = std::max(100, width / 3);
    LayoutNode* first = CCNodeTree::FirstGroup(tree);
    // Fixed once, from the first group, before anything is released. A line that becomes the last
    // one through the releases below is not protected by it.
    const bool single = first != nullptr && first->child != nullptr && first->child->next == nullptr;
    LayoutNode* group = first;
    while (group != nullptr) {
        LayoutNode* nextGroup = group->next;
        LayoutNode* line = group->child;
        while (line != nullptr) {
            LayoutNode* nextLine = line->next;
            if (BoxH(line) < 10 || BoxW(line) < 10) {
                CCNodeTree::ReleaseLine(tree, line);
                line = nextLine;
                continue;
            }
            // Slivers go; the large components give the line's size.
            int32_t n = 0, sum = 0;
            for (LayoutNode* c = line->child; c != nullptr;) {
                LayoutNode* next = c->next;
                const int32_t w = c->box.right - c->box.left + 1;
                const int32_t h = std::abs(c->box.top - c->box.bottom) + 1;
                // One pixel of thickness either way is enough to go, and so is a width of 2 with a
                // height under 6; a stroke 2 wide and 6 high stays. The mean takes components over
                // 15 both ways, so dots do not pull it down.
                if (w < 2 || h < 2 || (w < 3 && h < 6)) {
                    CCNodeTree::ReleaseChar(tree, c);
                } else if (h > 15 && w > 15) {
                    ++n;
                    sum += h;
                }
                c = next;
            }
            const int32_t half = BoxH(line) >> 1;
            const int32_t m = n > 0 ? sum / n : 0;
            const int32_t lim = std::max(half, std::min(BoxH(line) + 1, 3 * m));
            // A lone blob much larger than text, unless it is all there is.
            if (n <= 1 && !single && BoxW(line) > B && BoxH(line) > A) {
                CCNodeTree::ReleaseLine(tree, line);
                line = nextLine;
                continue;
            }
            if (m != 0 && n <= 5) {
                for (LayoutNode* c = line->child; c != nullptr;) {
                    LayoutNode* next = c->next;
                    const int32_t w = BoxW(c), h = BoxH(c);
                    if (h > lim || (h > half && h >= 2 * m) || (w > B && h > A && 2 * w < 3 * h)) {
                        CCNodeTree::ReleaseChar(tree, c);
                    }
                    c = next;
                }
            }
            // Starts to act at m = 80, where m / 20 reaches 4. For m = 100, t is 5, and a
            // component under 10 high and under 5 wide is released as a speck.
            if (m != 0 && m / 20 > 3) {
                const int32_t t = m / 20;
                for (LayoutNode* c = line->child; c != nullptr;) {
                    LayoutNode* next = c->next;
                    if (BoxH(c) < 2 * t && BoxW(c) < t) CCNodeTree::ReleaseChar(tree, c);
                    c = next;
                }
            }
            if (line->child == nullptr) {
                CCNodeTree::ReleaseLine(tree, line);
            } else {
                // The later stages measure the line by its box: it holds
                // what is left.
                CCNodeTree::UpdateBoxFromChildren(tree, line);
            }
            line = nextLine;
        }
        if (group->child == nullptr) CCNodeTree::ReleaseGroup(tree, group);
        group = nextGroup;
    }
    return 1;
}

namespace {

// Whether the one-character line q of a mark sits just above or below a
// character of P (hP its character height) within the limit d.
bool ArabicMarkFits(const LayoutNode* q, const LayoutNode* P, int32_t hP, int32_t d) {
    const int32_t lim = std::min(d, 2 * hP / 3);
    const int32_t hg = BoxH(P);
    bool fa = false, fb = false;
    int32_t oa = 0, ob = 0;
    for (const LayoutNode* p = P->child; p != nullptr; p = p->next) {
        if (p->box.left > q->box.right) break;
        if (p->box.right < q->box.left) continue;
        const auto ov =
            static_cast<int16_t>(std::min(q->box.right, p->box.right) - std::max(q->box.left, p->box.left) + 1);
        if (ov <= 0) continue;
        // Measures from the higher of the two tops down to the line's lower edge and allows 1.6
        // line heights. For hg = 40 a span of 64 rows passes and 65 does not.
        if (10 * (std::abs(std::max(q->box.top, p->box.top) - std::min(P->box.bottom, p->box.bottom)) + 1) > 16 * hg) {
            continue;
        }
        const bool full = ov >= BoxW(p) - 2 || 10 * ov >= 9 * BoxW(p);
        const int32_t da = q->box.bottom - p->box.top;
        // The character sharing the most columns with q decides, and it overwrites an earlier
        // answer even if that was yes. One with no wider overlap can just add a yes, when q covers
        // nearly its whole width and the gap is 0 to 5 rows. The slack of 3 rows lets boxes that
        // slightly overlap still count.
        if (ov > oa) {
            oa = ov;
            fa = q->box.bottom >= p->box.top - 3 && da < lim;
        } else if (full && da >= 0 && da <= 5) {
            fa = true;
        }
        const int32_t db = p->box.bottom - q->box.top;
        if (ov > ob) {
            ob = ov;
            fb = p->box.bottom >= q->box.top - 3 && db < lim;
        } else if (full && db >= 0 && db <= 5) {
            fb = true;
        }
    }
    return fa || fb;
}

}  // namespace

// Handles the first group. Each one-character line under 20 high looks for the nearest line
// beneath it (P1) and above it (P2), and joins the first that ArabicMarkFits accepts, P1 being
// asked first. The result tells whether any line was merged.
bool CGroupingScanEye::AttachArabicMarks(CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return false;
    bool attached = false;
    LayoutNode* q = group->child;
    while (q != nullptr) {
        LayoutNode* nextQ = q->next;
        int32_t cq = 0, hq = 0, nq = 0;
        LineCharMetrics(q, &cq, &hq, &nq);
        if (nq != 1 || hq >= 20) {
            q = nextQ;
            continue;
        }
        // The search limit, which eb and ea then shrink to the nearest distance found, so a later
        // line must be strictly nearer to replace an earlier one. A mark 8 high with hq = 8 starts
        // both at 16.
        const int32_t d = std::min(2 * BoxH(q), 2 * hq);
        int32_t eb = d, ea = d;
        // A flat piece of this kind is not joined to a line beneath it; the search for a line
        // above it stays open.
        const bool wide = BoxW(q) >= 20 && BoxW(q) > BoxH(q);
        LayoutNode *P1 = nullptr, *P2 = nullptr;
        int32_t h1 = 0, h2 = 0;
        for (LayoutNode* g = group->child; g != nullptr; g = g->next) {
            if (g == q) continue;
            int32_t cg = 0, hg = 0, ng = 0;
            LineCharMetrics(g, &cg, &hg, &ng);
            // Other single characters, and lines whose characters are no taller than the mark,
            // cannot take it, so loose marks do not gather on one another.
            if (ng == 1 || hg <= hq) continue;
            const bool rows = q->box.top >= g->box.bottom && g->box.top >= q->box.bottom;
            if (rows || (q->box.bottom > g->box.top && q->box.bottom - g->box.top <= eb)) {
                for (const LayoutNode* m = g->child; m != nullptr && m->box.left <= q->box.right; m = m->next) {
                    if (m->box.right >= q->box.left && m->box.bottom <= q->box.bottom &&
                        q->box.bottom - m->box.top < eb && !wide) {
                        eb = q->box.bottom - m->box.top;
                        P1 = g;
                        h1 = hg;
                    }
                }
            }
            if (rows || (g->box.bottom > q->box.top && g->box.bottom - q->box.top <= ea)) {
                for (const LayoutNode* m = g->child; m != nullptr && m->box.left <= q->box.right; m = m->next) {
                    if (m->box.right >= q->box.left && m->box.bottom >= q->box.bottom &&
                        m->box.bottom - q->box.top < ea) {
                        ea = m->box.bottom - q->box.top;
                        P2 = g;
                        h2 = hg;
                    }
                }
            }
        }
        // One line can be nearest in both directions. Asking it once is enough, since
        // ArabicMarkFits tests both above and below.
        if (P1 == P2) P2 = nullptr;
        LayoutNode* target = nullptr;
        if (P1 != nullptr && ArabicMarkFits(q, P1, h1, d)) {
            target = P1;
        } else if (P2 != nullptr && ArabicMarkFits(q, P2, h2, d)) {
            target = P2;
        }
        if (target != nullptr) {
            if (nextQ == q) nextQ = q->next;
            MergeLineInto(tree, q, target);
            attached = true;
        }
        q = nextQ;
    }
    return attached;
}

// Tells whether one tall component has stretched the line's box: at most one character fills over
// nine tenths of it, while the characters lie on average more than k away from its top or its
// bottom. With s.height = 30, k is 20, so five characters need over 100 rows of distance in total
// on one side. A line without characters gives false.
bool CGroupingScanEye::LineBoxInflated(const LayoutNode* line) const {
    LineSideStats s{};
    CollectLineSideStats(*this, line, &s);
    int32_t n = 0, big = 0, sumTop = 0, sumBottom = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        ++n;
        if (BoxH(c) > 9 * BoxH(line) / 10) ++big;
        sumTop += line->box.top - c->box.top;
        sumBottom += c->box.bottom - line->box.bottom;
    }
    const int32_t k = 2 * s.height / 3;
    return big <= 1 && (sumTop > k * n || sumBottom > k * n);
}

namespace {

// Line states of the assembly, kept in the lines' candidate-count word.
constexpr uint16_t kAssemblyExcluded = 0;
constexpr uint16_t kAssemblyFree = 1;
// A host is not chosen a second time, but it can still be merged into a later host; the excluded
// state alone rules that out.
constexpr uint16_t kAssemblyHost = 2;

}  // namespace

// Takes the widest free line of the first group as host, folds fitting pieces into it, and
// repeats. Each round turns one free line into a host, so the loop ends even when nothing merges.
int CGroupingScanEye::AssembleArabicLines(CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return 1;
    for (LayoutNode* l = group->child; l != nullptr; l = l->next) l->cand.count = kAssemblyFree;
    const int32_t Himg = height;
    int32_t W0 = 0;
    while (group->child != nullptr) {
        LayoutNode* host = nullptr;
        for (LayoutNode* l = group->child; l != nullptr; l = l->next) {
            if (l->cand.count != kAssemblyFree || l->child == nullptr || l->child->next == nullptr) continue;
            if (4 * BoxH(l) < Himg || (W0 != 0 && BoxW(l) > W0)) continue;
            if (host == nullptr || BoxW(l) > BoxW(host)) host = l;
        }
        // Ends the rounds once the best candidate is narrower than a third of the previous host as
        // it was when chosen: after a host of 300, a line of 99 stops the work.
        if (host == nullptr || (W0 != 0 && 3 * BoxW(host) < W0)) break;
        W0 = BoxW(host);
        host->cand.count = kAssemblyHost;
        // These sizes, and flag below, hold the host's state before any merge, so the limits do
        // not drift as pieces join. The host's box itself is read afresh for each p.
        const int32_t c = BoxH(host), dw = BoxW(host);
        const bool atMargin = host->box.top >= Himg - 10 || host->box.bottom <= 10;
        const bool flag = atMargin && LineBoxInflated(host);
        LayoutNode* p = group->child;
        while (p != nullptr) {
            LayoutNode* nextP = p->next;
            const int32_t g = BoxH(p);
            if (p == host || g > 2 * c || p->cand.count == kAssemblyExcluded) {
                p = nextP;
                continue;
            }
            const int32_t vo = std::min(host->box.top, p->box.top) - std::max(host->box.bottom, p->box.bottom) + 1;
            const int32_t m = std::min(c, g);
            // The piece must share more than 70 percent of the lower height: with c = 40 and g =
            // 30, at least 22 rows.
            bool skip = !(vo > 0 && 10 * vo > 7 * m);
            const int32_t maxLeft = std::max(host->box.left, p->box.left);
            const int32_t minRight = std::min(host->box.right, p->box.right);
            if (!skip && maxLeft < minRight) {
                const int32_t ho = minRight - maxLeft + 1;
                if (vo == m && ho == std::min(dw, BoxW(p))) skip = true;
                // With under nine tenths of the rows shared, little column overlap is allowed. For
                // dw = 200 and a piece 50 wide the bound is min(200, 450), so more than 20 shared
                // columns rule it out.
                if (10 * vo < 9 * m && 10 * ho > std::min(dw, 9 * BoxW(p))) skip = true;
            }
            const auto gap = static_cast<int16_t>(maxLeft - minRight);
            // A positive gap with p starting no later than the host's right edge means p lies to
            // the left. There the gap may be at most 2.1 host heights, 84 for c = 40; pieces to
            // the right have no such limit.
            if (!skip && p->box.left <= host->box.right && 10 * gap > 21 * c) skip = true;
            if (!skip && p->child != nullptr && p->child->next == nullptr && p->box.top >= Himg - 10 &&
                p->box.bottom <= 10 && 5 * g > 6 * c) {
                skip = true;
            }
            if (!skip) {
                // Pieces clear of both margins merge at once. At a margin, a stretched box could
                // pass the row test by accident, so the host must not be inflated, and the piece
                // must lie to its right or not be inflated either. A refused piece is out for
                // good, while a skipped one stays open to later hosts.
                const bool inside = p->box.top < Himg - 10 && p->box.bottom > 10;
                if (inside || (!flag && (p->box.left >= host->box.right || !LineBoxInflated(p)))) {
                    MergeLineInto(tree, p, host);
                } else {
                    p->cand.count = kAssemblyExcluded;
                }
            }
            p = nextP;
        }
    }
    return 1;
}

// Holds the best line so far in K and releases the loser of each comparison at once, so at most
// one line is left in the tree. Returns true even if none is.
bool CGroupingScanEye::SelectArabicMainLine(CCNodeTree* tree) {
    const int32_t Wimg = width, Himg = height, mid = Himg >> 1;
    int64_t regularSum = 0, regular = 0, allSum = 0, all = 0;
    for (const LayoutNode* g = CCNodeTree::FirstGroup(tree); g != nullptr; g = g->next) {
        for (const LayoutNode* l = g->child; l != nullptr; l = l->next) {
            for (const LayoutNode* c = l->child; c != nullptr; c = c->next) {
                // Flat strokes and dots stay out of the mean: a character must exceed a sixth of
                // the image height and be less than one and a half times as wide as high. All
                // characters count if none qualifies.
                if (BoxH(c) > Himg / 6 && 15 * BoxH(c) > 10 * BoxW(c)) {
                    regularSum += BoxH(c);
                    ++regular;
                }
                allSum += BoxH(c);
                ++all;
            }
        }
    }
    const auto Hbar = static_cast<int32_t>(regular > 0 ? regularSum / regular : (all > 0 ? allSum / all : 0));
    const int32_t k = std::max(3, Hbar >> 3), k2 = 2 * k;
    LayoutNode* first = CCNodeTree::FirstGroup(tree);
    if (first != nullptr) CCNodeTree::SortChildrenByLeft(tree, first, 1);

    struct Kept {
        LayoutNode* line = nullptr;
        // A y of 9999 means that nothing is kept yet. The reach lies two mean heights beyond the
        // kept line's right edge.
        int32_t y = 9999, w = 0, cnt = 0, reach = 0;
        bool cut = false;
        LineSideStats s{};
    } K;
    for (LayoutNode* group = first; group != nullptr; group = group->next) {
        LayoutNode* L = group->child;
        while (L != nullptr) {
            LayoutNode* nextL = L->next;
            if (BoxH(L) < (Hbar >> 1) || L->child == nullptr) {
                CCNodeTree::ReleaseLine(tree, L);
                L = nextL;
                continue;
            }
            // Anchor: the character starting nearest the line's middle, its
            // centre averaged with its neighbours' when they are not specks.
            const int32_t middle = (L->box.left + L->box.right) >> 1;
            const LayoutNode* A = L->child;
            int32_t best = BoxW(L);
            for (const LayoutNode* c = L->child; c != nullptr; c = c->next) {
                if (std::abs(c->box.left - middle) < best) {
                    best = std::abs(c->box.left - middle);
                    A = c;
                }
            }
            int32_t y = (A->box.top + A->box.bottom) >> 1;
            // Each averaging step halves what came before: a centre of 50 with a next neighbour at
            // 54 and a previous one at 60 gives 52, then 56.
            if (A->next != nullptr && BoxH(A->next) > BoxH(L) / 10) y = (y + CentreY(A->next)) / 2;
            if (A->prev != nullptr && BoxH(A->prev) > BoxH(L) / 10) y = (y + CentreY(A->prev)) / 2;
            LineSideStats s{};
            CollectLineSideStats(*this, L, &s);
            const int32_t w = BoxW(L);
            // Lines cut by the top or bottom margin: how many characters
            // touch the cut.
            const int32_t t = std::min(10, 4 * s.charCount / 10);
            int32_t nTop = 0, nBottom = 0;
            for (const LayoutNode* c = L->child; c != nullptr; c = c->next) {
                if (c->box.top >= L->box.top - 2) ++nTop;
                if (c->box.bottom <= L->box.bottom + 2) ++nBottom;
            }
            bool cut = false;
            int32_t cnt = 0;
            if (L->box.top >= Himg - 10) {
                cnt = nTop;
                cut = nTop > t;
            }
            if (L->box.bottom <= 10) {
                cnt = nBottom;
                cut = nBottom > t;
            }
            auto keep = [&] {
                K.line = L;
                K.y = y;
                K.w = w;
                K.s = s;
                K.cut = cut;
                K.cnt = cnt;
                K.reach = L->box.right + 2 * Hbar;
            };
            if (K.y == 9999) {
                keep();
                L = nextL;
                continue;
            }
            const LineSideStats& S = K.s;
            int c1 = 0, c2 = 0;
            if (4 * s.height > 3 * Hbar || 4 * s.leftHeight > 3 * Hbar || 4 * s.rightHeight > 3 * Hbar) {
                c1 = 1;
            } else if (6 * S.height < Himg && s.height > S.height) {
                c1 = 2;
            }
            if (2 * w > Wimg || s.charCount >= 10 || w > 250) {
                c2 = 1;
            } else if (w >= K.w || (4 * w >= 3 * K.w && s.height > S.height) ||
                       (S.maxHeight < 20 && 4 * s.height > Himg && 2 * s.height < Himg)) {
                c2 = 2;
            }
            int res = 0;
            if (c1 != 0 && c2 != 0) {
                int32_t dropped = 0;
                // The adjusted y is also what gets stored if this line wins, because keep reads
                // the variables by reference.
                if (LineDropsAtEnd(*this, L, K.line, s, &dropped)) y = dropped;
                const int32_t dy = std::abs(y - mid), DY = std::abs(K.y - mid);
                const bool lowSides = 4 * s.height < 3 * Hbar && S.height > s.height && S.charCount >= 3 &&
                                      ((2 * s.leftHeight < Hbar && 4 * s.leftCount > s.charCount) ||
                                       (2 * s.rightHeight < Hbar && 4 * s.rightCount > s.charCount));
                if (lowSides) {
                    res = 0;
                } else if (dy < DY + k && dy >= DY - 3 * k && 10 * w >= 8 * K.w && w <= K.w) {
                    res = (L->box.right > K.reach || (cnt < K.cnt && (K.cut || K.cnt > 5)) ||
                           L->box.bottom > K.line->box.bottom)
                              ? 1
                              : 0;
                } else {
                    // Otherwise the challenger must be clearly nearer the middle, nearly as long
                    // and reach further right, or start beyond the kept line's end.
                    res = ((dy < DY - k2 && (2 * w >= K.w || (K.cut && cnt < K.cnt))) ||
                           (dy <= DY + k2 && 10 * w >= 9 * K.w && L->box.right > K.reach) ||
                           L->box.left > K.line->box.right)
                              ? 1
                              : 0;
                }
            }
            if (res == 1) {
                // The old line has to go before keep overwrites K.line, the one reference to it
                // here.
                CCNodeTree::ReleaseLine(tree, K.line);
                keep();
            } else {
                CCNodeTree::ReleaseLine(tree, L);
            }
            L = nextL;
        }
    }
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group != nullptr && group->child != nullptr) {
        group->child->mark = K.s.charCount;
        group->child->attr = K.s.maxHeight;
    }
    return true;
}

}  // namespace engine
