// The tree reduced to its main line (grouping and regrouping), and the
// regrouping's merge of line pieces with spaces between them.

#include <algorithm>
#include <cstdlib>

#include "base/node_ops.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {

// Cuts the page tree down to one line and joins pieces that were split off a line. SelectKeptLine
// takes the mean character height as its yardstick, then walks the lines of all groups, holding
// one and releasing the loser of each comparison at once. MergeLinePairs works on the first group
// only, using LineCharMetrics and LinesMergeable to find pieces and moving their characters across
// with a space where the gap is wide. Both change the lists they walk, so a successor is read
// before its line can be released. Rows grow upward, with top above bottom in value.
struct PageHeight {
    int64_t regularSum = 0, regular = 0, allSum = 0, all = 0;
    // Regular characters are over 12 rows tall and narrower than 1.5 times their height. At 20
    // rows a width of 29 counts, 30 does not.
    void Add(const LayoutNode* c) {
        const int32_t h = BoxH(c), w = BoxW(c);
        if (h > 12 && 15 * h > 10 * w) {
            regularSum += h;
            ++regular;
        }
        allSum += h;
        ++all;
    }
    // Irregular boxes count only when there is no regular one; a page without characters gives 0.
    int32_t Mean() const {
        if (regular > 0) return static_cast<int32_t>(regularSum / regular);
        return all > 0 ? static_cast<int32_t>(allSum / all) : 0;
    }
};

// The successor is read after the callback returns, so the callback must not release or relink the
// character it is given.
template <class Each>
void ForEachChar(const CCNodeTree* tree, Each each) {
    for (const LayoutNode* g = CCNodeTree::FirstGroup(tree); g != nullptr; g = g->next) {
        for (const LayoutNode* l = g->child; l != nullptr; l = l->next) {
            for (const LayoutNode* c = l->child; c != nullptr; c = c->next) each(c);
        }
    }
}

// Makes the left fields describe the side where a mirrored line begins, so the comparisons can
// treat them as the leading end. Whole-line figures such as charCount and maxHeight stay as they
// are.
void SwapSides(LineSideStats* s) {
    std::swap(s->leftCount, s->rightCount);
    std::swap(s->leftHeight, s->rightHeight);
    std::swap(s->leftEdgeCount, s->rightEdgeCount);
    std::swap(s->leftSmallCount, s->rightSmallCount);
    std::swap(s->leftCentre, s->rightCentre);
}

}  // namespace

bool CGroupingScanEye::SelectMainLine(CCNodeTree* tree) {
    return SelectKeptLine(tree, false);
}

bool CGroupingScanEye::SelectRegroupMainLine(CCNodeTree* tree) {
    return SelectKeptLine(tree, true);
}

// Plays each line L against the line K kept so far, across all groups. L replaces K only with a
// reason in height (c1), one in width (c2) and a win on position (res); otherwise L is released.
// Regrouping uses a stricter height mean and drops several of the width and position arguments.
bool CGroupingScanEye::SelectKeptLine(CCNodeTree* tree, bool regroup) {
    PageHeight page;
    ForEachChar(tree, [&](const LayoutNode* c) { page.Add(c); });
    int32_t Hbar = page.Mean();
    if (regroup && Hbar > 0) {
        PageHeight lower;
        ForEachChar(tree, [&](const LayoutNode* c) {
            if (BoxH(c) < 2 * Hbar) lower.Add(c);
        });
        // The second mean leaves out characters at least twice the first mean. Regular heights 20,
        // 20, 20 and 100 average 40, and without the 100 the yardstick falls to 20.
        if (lower.all > 0) Hbar = lower.Mean();
    }
    LayoutNode* first = CCNodeTree::FirstGroup(tree);
    if (first != nullptr) CCNodeTree::SortChildrenByLeft(tree, first, 1);

    const int32_t Wimg = width, Himg = height, mid = Himg >> 1;
    // Both nibbles are tested, so mirrored holds only when the low byte of modeValue is 0x11.
    const bool mirrored = (modeValue & 0xF0) == 0x10 && (modeValue & 0x0F) == 1;
    const bool setA = (modeWord & 0xF00) >= 0x600;
    // True for rows nearer to the middle than to either edge: with an image height of 100, rows 26
    // to 74.
    auto central = [&](int32_t v) { return std::abs(v - mid) < std::abs(v - Himg) && std::abs(v - mid) < v; };

    LayoutNode* K = nullptr;
    // 9999 marks that no line is held yet; K must not be read until it has been replaced.
    int32_t yK = 9999, wK = 0;
    LineSideStats S{};
    for (LayoutNode* group = CCNodeTree::FirstGroup(tree); group != nullptr; group = group->next) {
        LayoutNode* L = group->child;
        while (L != nullptr) {
            LayoutNode* nextL = L->next;
            // Lines without characters or below half the mean height leave before they can become
            // K, which also guarantees the anchor search a first child.
            if (BoxH(L) < (Hbar >> 1) || L->child == nullptr) {
                CCNodeTree::ReleaseLine(tree, L);
                L = nextL;
                continue;
            }
            LineSideStats s;
            CollectLineSideStats(*this, L, &s);
            if (mirrored && !regroup) SwapSides(&s);
            const int32_t w = BoxW(L);
            // Anchor character.
            LayoutNode* A = L->child;
            // The anchor is the character at the leading end, leftmost or, when mirrored, the one
            // reaching furthest right. Its middle row represents the line in the comparison of
            // positions.
            for (LayoutNode* c = L->child; c != nullptr; c = c->next) {
                if (mirrored ? c->box.right > A->box.right : c->box.left < A->box.left) A = c;
            }
            int32_t y = (A->box.top + A->box.bottom) >> 1;
            if (!regroup) {
                // An anchor below half or above three times the mean height gives a poor row. The
                // search moves inward through a quarter of the line's width and stops at a normal
                // character within one mean height of the leading centre. Odd-sized ones on the
                // way are taken if they lie nearer to that centre.
                if (2 * BoxH(A) < Hbar || BoxH(A) > 3 * Hbar) {
                    LayoutNode* c = mirrored ? A->prev : A->next;
                    while (c != nullptr &&
                           (mirrored ? c->box.right >= L->box.right - w / 4 : c->box.left <= L->box.left + w / 4)) {
                        const int32_t cy = (c->box.top + c->box.bottom) >> 1;
                        if (2 * BoxH(c) > Hbar && BoxH(c) < 3 * Hbar) {
                            if (std::abs(s.leftCentre - cy) < Hbar) {
                                A = c;
                                y = cy;
                                break;
                            }
                        } else if (std::abs(s.leftCentre - cy) < std::abs(s.leftCentre - y)) {
                            A = c;
                            y = cy;
                        }
                        c = mirrored ? c->prev : c->next;
                    }
                }
            } else if (BoxH(A) < BoxH(L) / 10 && (modeWord & 0xF00) >= 0x600 && A->next != nullptr) {
                // An anchor below a tenth of the line's height is little more than a speck, so its
                // row is averaged with that of the next character.
                y = (y + ((A->next->box.top + A->next->box.bottom) >> 1)) / 2;
            }
            // The first usable line is taken without a contest.
            if (yK == 9999) {
                K = L;
                yK = y;
                wK = w;
                S = s;
                L = nextL;
                continue;
            }
            const int32_t dS = std::abs(s.leftCentre - mid), dE = std::abs(s.rightCentre - mid);
            const int32_t DS = std::abs(S.leftCentre - mid), DE = std::abs(S.rightCentre - mid);
            const bool endsNearer = dS <= DS && dE <= DE;
            const int32_t dy = std::abs(y - mid), DY = std::abs(yK - mid);
            // Twice the shared rows, so t > hmin means that the lines share more than half the
            // height of the shorter one: 20 shared rows against a height of 30 gives 40 > 30.
            // Lines apart give a negative value.
            const int32_t t = 2 * (std::min(L->box.top, K->box.top) - std::max(L->box.bottom, K->box.bottom));
            const int32_t hmin = std::min(BoxH(L), BoxH(K));
            // The different nonzero values only tell which rule fired; the code below tests for
            // nonzero alone.
            int c1 = 0, c2 = 0;
            if (4 * s.height > 3 * Hbar || 4 * s.leftHeight > 3 * Hbar || 4 * s.rightHeight > 3 * Hbar) {
                c1 = 1;
            } else if (6 * S.height < Himg && s.height > S.height) {
                c1 = 2;
            } else if (!regroup && 10 * w > 3 * Wimg && 2 * L->box.left < Wimg && dS <= DS - Hbar / 3 &&
                       dE <= DE - Hbar / 3) {
                c1 = 2;
            }
            if ((regroup ? 2 * w > Wimg : 10 * w > 5 * Wimg) || s.charCount >= 10 || w > 250) {
                c2 = 1;
            } else if (w >= wK || (4 * w >= 3 * wK && s.height > S.height)) {
                c2 = 2;
            } else if (S.maxHeight < 20 && 4 * s.height > Himg && 2 * s.height < Himg) {
                c2 = 2;
            } else if (!regroup && endsNearer &&
                       ((10 * w > 3 * Wimg && 2 * L->box.left < Wimg) || (w >= 2 * Hbar && t < hmin))) {
                c2 = 3;
            }
            int res = 0;
            if (c1 != 0 && c2 != 0) {
                // Describes a challenger of low characters, with more than a quarter of them on a
                // side under half the mean height, against a taller K of at least 3 characters.
                // Such a line cannot win in this branch.
                const bool lowSides = 4 * s.height < 3 * Hbar && S.height > s.height && S.charCount >= 3 &&
                                      ((2 * s.leftHeight < Hbar && 4 * s.leftCount > s.charCount) ||
                                       (2 * s.rightHeight < Hbar && 4 * s.rightCount > s.charCount));
                if (regroup || setA) {
                    if (lowSides) {
                        res = 0;
                    } else if (dy <= DY) {
                        // The line whose anchor is no further from the middle row wins, unless it
                        // touches the upper or lower image edge while K lies over one mean height
                        // further in and clear of the opposite edge.
                        res = 1;
                        if (L->box.top > Himg - 5 && yK < y - Hbar && K->box.bottom > Hbar) res = 0;
                        if (L->box.bottom < 5 && yK > y + Hbar && K->box.top < Himg - Hbar) res = 0;
                        if (2 * L->box.left > Wimg) {
                            if (regroup || dS > DS || dE > DE ||
                                (std::abs(L->box.left - K->box.left) >= 5 * Hbar && L->box.left >= K->box.left)) {
                                res = 0;
                            }
                        }
                    } else if (L->box.right < K->box.left) {
                        res = 1;
                    } else if (!regroup && central(s.leftCentre) && 3 * L->box.left < Wimg && w > 2 * wK &&
                               ((t > hmin && (wK < 5 * Hbar || std::abs(L->box.left - K->box.left) < 5 * Hbar ||
                                              L->box.left < K->box.left)) ||
                                (2 * S.leftHeight < Hbar && 2 * S.rightHeight < Hbar && wK < 6 * Hbar &&
                                 S.charCount < 3 && 10 * BoxH(K) < 8 * Hbar))) {
                        res = 1;
                    }
                } else {
                    // The tolerance for height comparisons is a sixth of the mean height but at
                    // least 5 rows: 8 for a mean of 48, 5 for a mean of 30.
                    const int32_t k = Hbar / 6 > 5 ? Hbar / 6 : 5;
                    // The order of this chain matters, since the first rule that applies decides.
                    // A line with both ends at least as far from the middle loses here, unless it
                    // starts in the left half and is four times as wide as K.
                    if (dS >= DS && dE >= DE && (w < 4 * wK || 2 * L->box.left > Wimg)) {
                        res = 0;
                    } else if (S.maxHeight < 20 && 4 * s.height > Himg && 3 * L->box.left < Wimg) {
                        res = 1;
                    } else if (10 * wK < 5 * Wimg && S.charCount < 10 && 3 * L->box.left < Wimg &&
                               (4 * s.height > 3 * S.height || std::abs(s.leftHeight - S.height) < 5 ||
                                (s.charCount >= 10 && central(y)))) {
                        res = 1;
                    } else if (L->box.right < K->box.left) {
                        res = 1;
                    } else if (L->box.left > K->box.right && 4 * S.height > 3 * Hbar) {
                        res = 0;
                    } else if (L->box.left >= K->box.left && 3 * L->box.left >= Wimg && dy > DY) {
                        res = 0;
                    } else {
                        const int32_t sl = s.leftHeight, sr = s.rightHeight, Sl = S.leftHeight, Sr = S.rightHeight;
                        // Reached when position has settled nothing. L wins with both ends nearer
                        // the middle or a clearly taller leading side; a comparable leading side
                        // needs support from a taller trailing side or a better row.
                        res = (endsNearer || sl > Sl + k ||
                               (sl + k >= Sl && sr > Sr + k && (s.charCount >= 2 * k || 2 * L->box.left <= Wimg)) ||
                               (dy <= DY && 3 * L->box.left < Wimg && sr + 2 * k >= Sr) ||
                               (Sl - 2 * k < sl && sl < Sl && sr > Sr + 3 * k && (dy <= DY || sr >= Sl + 2 * k)))
                                  ? 1
                                  : 0;
                    }
                    if (res == 1 && (modeValue & 0x0F) != 3) {
                        // Overrides a win for a line lying wholly in the half where text ends,
                        // except when the low nibble of modeValue is 3.
                        if (mirrored ? 2 * L->box.right < Wimg : 2 * L->box.left > Wimg) res = 0;
                    }
                }
            }
            if (res == 1) {
                // K is replaced together with its row, width and statistics, because the next
                // comparison reads them all and the old line is gone.
                CCNodeTree::ReleaseLine(tree, K);
                K = L;
                yK = y;
                wK = w;
                S = s;
            } else {
                CCNodeTree::ReleaseLine(tree, L);
            }
            L = nextL;
        }
    }
    // The group is looked up again because releases have changed the tree since the loop began.
    // The count goes into mark, the same field that MergeLinePairs compares with kLineMarkNoPair.
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group != nullptr && group->child != nullptr) {
        group->child->mark = S.charCount;
        group->child->attr = S.maxHeight;
    }
    return true;
}

// For each line q, tries every other line p of the first group and moves the characters of a
// fitting p into q. Only p is released, and q->next is read after the inner pass, so the outer
// walk stays valid. Returns 1 if a merge took place, otherwise 0.
int CGroupingScanEye::MergeLinePairs(CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return 0;
    int result = 0;
    for (LayoutNode* q = group->child; q != nullptr; q = q->next) {
        int32_t cq = 0, hq = 0, nq = 0;
        LineCharMetrics(q, &cq, &hq, &nq);
        LayoutNode* p = group->child;
        while (p != nullptr) {
            LayoutNode* nextP = p->next;
            if (p == q || q->mark == kLineMarkNoPair || p->mark == kLineMarkNoPair) {
                p = nextP;
                continue;
            }
            int32_t cp = 0, hp = 0, np = 0;
            LineCharMetrics(p, &cp, &hp, &np);
            // Reads the 16-bit coordinates as unsigned, so a column stored as -25536 compares as
            // 40000.
            auto u = [](int16_t v) { return static_cast<int32_t>(static_cast<uint16_t>(v)); };
            const int32_t ol = std::max(u(q->box.left), u(p->box.left)),
                          orr = std::min(u(q->box.right), u(p->box.right));
            const int32_t ot = std::min(u(q->box.top), u(p->box.top)),
                          ob = std::max(u(q->box.bottom), u(p->box.bottom));
            // Edges are inclusive, hence the + 1: columns 10 to 14 count as 5. Lines sharing
            // columns but no rows get 0 and do not become candidates.
            const int32_t area = (orr >= ol && ot >= ob) ? (orr - ol + 1) * (ot - ob + 1) : 0;
            const LayoutNode* W = p->box.left <= q->box.left ? p : q;
            const LayoutNode* R = W == p ? q : p;
            const int32_t hW = W == p ? hp : hq, hR = W == p ? hq : hp, nR = W == p ? nq : np;
            const int32_t hmax = std::max(hq, hp);
            // The right piece must be over 0.6 and under 1.3 times the left one's character
            // height: 19 to 38 rows for a height of 30.
            const bool agree = 6 * hW < 10 * hR && 10 * hR < 13 * hW;
            bool candidate = false;
            if (area > 0) {
                // An overlapping p may be a single character starting no later than q. Otherwise
                // the right piece needs two characters of similar height, an overlap below 10
                // columns and an end before 85 % of the width.
                candidate = (np == 1 && p->box.left <= q->box.left) ||
                            (nR >= 2 && agree && W->box.right - R->box.left < 10 && 100 * R->box.right < 85 * width);
            } else if (ol >= orr) {
                const int32_t gap = ol - orr;
                // For pieces side by side, the limits inside are tighter: with a height of 30,
                // under 60 columns for a left piece starting in the first quarter of the width, or
                // under 45 for the rule on similar heights.
                if (10 * gap < 35 * hmax) {
                    candidate =
                        (10 * gap < 20 * hmax && 4 * W->box.left < width &&
                         (4 * W->box.right < width || BoxW(R) > BoxW(W) || (agree && 4 * BoxW(R) > 3 * BoxW(W)))) ||
                        (10 * gap < 15 * hmax && nR >= 2 && agree && 100 * R->box.right < 85 * width);
                }
            }
            // The character test comes last, as it walks both lines and is needed only for
            // candidates.
            if (!candidate || LinesMergeable(q, p, hq, hp, nq, np) != 1) {
                p = nextP;
                continue;
            }
            const bool pLeft = p->box.left < q->box.left || (p->box.left == q->box.left && p->box.right < q->box.right);
            // A space is due when the gap exceeds 0.6 of the larger of the two characters' shorter
            // sides; for 20 that means 13 columns, not 12. Its box fills the gap and takes the
            // rows of the left character, so it does not pull down the line's height figure later.
            auto spaceBox = [](const LayoutNode* l, const LayoutNode* f, BoxRect* box) {
                const int32_t m = std::max(std::min(BoxW(l), BoxH(l)), std::min(BoxW(f), BoxH(f)));
                const auto gap = static_cast<int16_t>(f->box.left - l->box.right);
                if (!(10 * gap > 6 * m)) return false;
                *box = BoxRect{static_cast<int16_t>(l->box.right + 1), l->box.top,
                               static_cast<int16_t>(f->box.left - 1), l->box.bottom};
                return true;
            };
            if (pLeft) {
                LayoutNode* l = LastChild(p);
                LayoutNode* f = q->child;
                LayoutNode* before = f;
                BoxRect box;
                if (l != nullptr && f != nullptr && spaceBox(l, f, &box)) {
                    LayoutNode* space = CCNodeTree::InsertChar(tree, q, nullptr, q->child, box, l->boxValue);
                    if (space != nullptr) {
                        space->cand.count = 1;
                        space->cand.codes[0] = 0x20;
                        before = space;
                    }
                }
                // Each character goes directly in front of the same node, so p's order survives: A
                // B joined to C becomes A B, space, C. before->prev has to be read anew each time,
                // since it is the character just moved.
                while (p->child != nullptr) {
                    LayoutNode* c = p->child;
                    RelinkNode(c, q, before != nullptr ? before->prev : LastChild(q), before);
                }
            } else {
                LayoutNode* l = LastChild(q);
                LayoutNode* f = p->child;
                LayoutNode* after = l;
                BoxRect box;
                if (l != nullptr && f != nullptr && spaceBox(l, f, &box)) {
                    LayoutNode* space = CCNodeTree::InsertChar(tree, q, l, nullptr, box, l->boxValue);
                    if (space != nullptr) {
                        space->cand.count = 1;
                        space->cand.codes[0] = 0x20;
                        // The moved characters follow the space. If no space could be inserted,
                        // they follow q's last character and the merge still goes ahead.
                        after = space;
                    }
                }
                while (p->child != nullptr) {
                    LayoutNode* c = p->child;
                    RelinkNode(c, q, after, after != nullptr ? after->next : nullptr);
                    after = c;
                }
            }
            // p is released only once it is empty, so its characters live on in q. The box and
            // metrics of q are then refreshed, because the next p is judged against the grown
            // line.
            CCNodeTree::ReleaseLine(tree, p);
            CCNodeTree::UpdateBoxFromChildren(tree, q);
            LineCharMetrics(q, &cq, &hq, &nq);
            result = 1;
            p = nextP;
        }
    }
    return result;
}

}  // namespace engine
