/*
 * Joins text lines of a group that belong to one row, in several separate merge phases. Most
 * phases number the lines through their marks, record links in a label table where an entry names
 * an earlier line, reduce the labels to roots and move the characters of later lines into the
 * first line of each root. MergeIntoWiderLines and MergeEnclosedLines instead pick a host and
 * merge at once. Phases repeat until a round changes nothing, with a limit taken from the line
 * count. Marks are overwritten by each phase, and a character size of 0 keeps a line out of the
 * size-based merge.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/box_geometry.h"
#include "base/data_file.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

// The line merges of the line phases (the cross-orientation text-line merge
// has its own file, cjk_cross_merge.cpp).
namespace engine::cjk {
namespace {

// The table comes from ZeroAlloc, so it is given back with free and not with delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The label table of a merge phase: one entry per line of the group, taken
// from the heap (the engine may run on threads with small stacks).
std::unique_ptr<int16_t, FreeDeleter> AllocLabels() {
    return std::unique_ptr<int16_t, FreeDeleter>(
        static_cast<int16_t*>(ZeroAlloc(0, static_cast<int32_t>(kCjkNodeCount * sizeof(int16_t)))));
}

// Counts no end column: 10..20 and 20..30 give 0, and a negative result is the distance between
// the boxes. Callers that need the number of shared columns add 1.
int32_t XOverlap(const BoxRect& p, const BoxRect& q) {
    return std::min<int32_t>(p.right, q.right) - std::max<int32_t>(p.left, q.left);
}
int32_t XGap(const BoxRect& p, const BoxRect& q) {
    return -XOverlap(p, q);
}
int32_t YOverlap(const BoxRect& p, const BoxRect& q) {
    return std::min<int32_t>(p.top, q.top) - std::max<int32_t>(p.bottom, q.bottom);
}
int32_t SpanHeight(const BoxRect& b) {
    return int32_t{b.top} - b.bottom + 1;
}
int32_t SpanWidth(const BoxRect& b) {
    return int32_t{b.right} - b.left + 1;
}
int32_t Size(const LayoutNode* n) {
    return NodeCharSize(n);
}
// The flag is needed because an all-zero box is a real place: uniting with it would stretch the
// result to the origin.
void Unite(BoxRect& u, bool& any, const BoxRect& b) {
    if (!any) {
        u = b;
        any = true;
    } else {
        UniteNodeBox(u, b);
    }
}
// Labels index lines by their position in the group (their mark).
int16_t& LabelOf(int16_t* labels, const LayoutNode* n) {
    // The modulo keeps the index inside the table even for a mark beyond its end.
    return labels[static_cast<uint32_t>(n->mark) % kCjkNodeCount];
}

}  // namespace

// Looks for a line that carries on the row of A beyond the box U, as a sign that what lies in U
// belongs to that row. It must have A's flow, a height within 20% of h and a gap after U of at
// most 1.2 times the gap between A and U. With A ending at 100 and U starting at 120, the limit is
// 24. Null means none was found.
LayoutNode* FindRowContinuation(LayoutNode* A, int32_t h, const BoxRect& U) {
    auto limit = static_cast<int16_t>((int32_t{U.left} - A->box.right) * 6 / 5);
    const uint16_t o = NodeFlowOrient(A);
    LayoutNode* result = nullptr;
    auto visit = [&](LayoutNode* P) {
        if (NodeFlowOrient(P) != o) return;
        const int32_t hP = NodeHeight(P);
        if (10 * h > 12 * hP || 10 * hP > 12 * h) return;
        const auto g = static_cast<int16_t>(int32_t{P->box.left} - U.right);
        // Lowering the limit to each accepted gap makes the smallest gap win, and the later line
        // on a tie.
        if (g <= limit && g <= 999) result = P, limit = g;
    };
    for (LayoutNode* P = A->prev; P; P = P->prev) {
        if (int32_t{A->box.bottom} - P->box.top > h) break;
        visit(P);
    }
    for (LayoutNode* P = A->next; P; P = P->next) {
        if (int32_t{P->box.bottom} - A->box.top > h) break;
        visit(P);
    }
    return result;
}

int IsMergeCandidate(const LayoutNode* A, const LayoutNode* P, int32_t h, int16_t count, LayoutNode* const* cand,
                     int32_t narrow) {
    const int32_t hP = NodeHeight(P), wP = NodeWidth(P);
    const int32_t mn = std::min(hP, h), mx = std::max(hP, h);
    if (Size(A) == 0 || (narrow && hP < h) || (hP > 10 * wP && hP > h)) return 0;
    if (2 * XGap(P->box, A->box) >= 5 * mx) return 0;
    const int32_t oy = YOverlap(P->box, A->box);
    if (2 * XOverlap(P->box, A->box) < wP && (10 * oy >= 3 * h || 10 * oy >= 5 * mn) && count <= 8) return 1;
    if (count >= 0 && oy > 0)
        for (int i = 0; i <= count && i < 10; ++i) {
            if (cand[i] == nullptr) continue;
            const int32_t a = Size(cand[i]), b = Size(P);
            if (10 * a <= 12 * b && 10 * b <= 12 * a) return 1;
        }
    return 0;
}

// Checks whether X and a later candidate Y lie above one another next to S, sharing at least 60%
// of the narrower of X and S. A result of 1 means S faces separate rows and should not be merged
// with them. As side effects the method may clear X and Y in cand, or note their indices in pairs.
// With i0 at -1, X is no candidate itself, so only Y can be cleared and no pair is noted.
int16_t TestStackedPair(const LayoutNode* S, LayoutNode* X, LayoutNode** cand, int16_t i0, int16_t n, int32_t wA,
                        int32_t h, int32_t T, int16_t* pairs, int32_t* pc) {
    if (X == nullptr) return 0;
    const int32_t hX = NodeHeight(X), wX = NodeWidth(X);
    if (hX <= 20 || wX <= 10) return 0;
    const int32_t d = std::min(wX, wA);
    auto drop = [&](int j) {
        if (i0 >= 0) cand[i0] = nullptr;
        cand[j] = nullptr;
    };
    for (int j = i0 + 1; j <= n && j < 10; ++j) {
        LayoutNode* Y = cand[j];
        if (Y == nullptr || Y == X) continue;
        const int32_t ox = XOverlap(X->box, Y->box);
        if (ox <= 0 || 10 * ox < 6 * d) continue;
        const int32_t hY = NodeHeight(Y), wY = NodeWidth(Y);
        // Two lines both over 1.5 times as high as S belong to larger text, so neither remains a
        // candidate, yet S is not held back.
        if (2 * hX > 3 * h && 2 * hY > 3 * h) {
            drop(j);
            return 0;
        }
        // Two low, narrow pieces may form one character together. If their joint height exceeds
        // 80% of S's character size they are dropped. Otherwise two single characters that share
        // no rows are noted as a pair. Requiring *pc <= 7 leaves room for both indices: from 7 the
        // writes go to 8 and 9, the last slots of pairs.
        if (2 * wX <= 3 * hX && 2 * wY <= 3 * hY && 2 * hX <= h && 2 * hY <= h) {
            const int32_t joint =
                std::max<int32_t>(X->box.top, Y->box.top) - std::min<int32_t>(X->box.bottom, Y->box.bottom);
            if (10 * joint > 8 * Size(S)) {
                drop(j);
            } else if (CountChildren(X) == 1 && CountChildren(Y) == 1 && YOverlap(X->box, Y->box) <= 0 && i0 >= 0 &&
                       *pc <= 7) {
                pairs[++*pc] = i0;
                pairs[++*pc] = static_cast<int16_t>(j);
            }
            return 0;
        }
        if (hY <= 20 || wY <= 10) continue;
        const int32_t L = std::min(X->box.left, Y->box.left), R = std::max(X->box.right, Y->box.right);
        const int32_t ph = std::max(X->box.top, Y->box.top) - std::min<int32_t>(X->box.bottom, Y->box.bottom) + 1;
        int32_t SL = S->box.left, SR = S->box.right;
        // T is 15 times the dominant line height, so 15 * h <= T says that S is no higher than the
        // usual line.
        const bool tall = 15 * h <= T && CountChildren(S) == 1 && h < std::max(hX, hY);
        // Candidates lying between the pair and S widen S's span.
        const int32_t lo = std::min(R, SR), hi = std::max(L, SL);
        for (int k = 0; k <= n && k < 10; ++k) {
            const LayoutNode* K = cand[k];
            if (K == nullptr || K == X || K == Y) continue;
            if (K->box.left > lo && K->box.right < hi)
                SL = std::min<int32_t>(SL, K->box.left), SR = std::max<int32_t>(SR, K->box.right);
        }
        const int32_t lim = tall ? 2 * Size(S) : 3 * Size(S) / 2;
        // The pair counts as separate rows in three cases: S is at least of usual height and
        // short, or the pair is wide for its character size; the joint height exceeds 1.2 * h, and
        // for a tall pair stays below 2 * h; or the x distance to the widened span of S exceeds
        // lim.
        const bool apart = (15 * h >= T && (wA < 4 * h || R - L > 6 * Size(X))) ||
                           (5 * ph > 6 * h && (!tall || ph < 2 * h)) || (std::max(L, SL) - std::min(R, SR) > lim);
        if (apart) {
            if (wY > 7 * hY) drop(j);
            return 1;
        }
    }
    return 0;
}

// Collects up to ten lines that could share A's row and judges the whole arrangement. The result 0
// leaves linking to the caller's tests; above 0, A faces stacked lines; -1 skips A but lets it
// keep its size; -2 asks for the height-ratio test to be waived; -3 says links are already in
// labels. nOut and fOut receive last indices, -1 for none, and entries below them may be null.
int16_t FindMergeCandidates(LayoutTree*, LayoutNode* A, LayoutNode* B, LayoutNode** cand, int16_t* labels, int32_t h,
                            int32_t T, int16_t* nOut, int16_t* fOut, int32_t flow) {
    if (cand == nullptr || labels == nullptr) return 0;
    std::fill(cand, cand + 10, nullptr);
    int16_t n = -1;
    *nOut = *fOut = -1;
    int16_t r = 0;
    const int32_t wA = NodeWidth(A);
    const bool big = 10 * h >= T;
    const int32_t narrow = h > 10 * wA ? 1 : 0;
    const uint16_t o = NodeFlowOrient(A);
    for (LayoutNode* P = A->next; P && n < 9; P = P->next) {
        if (NodeFlowOrient(P) != o) continue;
        if (flow != 0 && P->box.top < A->box.bottom) break;
        if (IsMergeCandidate(A, P, h, n, cand, narrow)) cand[++n] = P;
    }
    // Slots 0 to f hold lines after A, and f + 1 to n lines before it. The walk back only adds to
    // a list that already has an entry.
    const int16_t f = n;
    if (n >= 0 && n < 9)
        for (LayoutNode* P = A->prev; P && n < 9; P = P->prev) {
            if (NodeFlowOrient(P) != o) continue;
            if (flow != 0 && int32_t{P->box.top} - A->box.top > 2 * h) break;
            if (IsMergeCandidate(A, P, h, n, cand, narrow)) cand[++n] = P;
        }
    *nOut = n;
    *fOut = f;
    if (n < 0) return 0;
    int16_t pairs[10];
    int32_t pc = -1;
    if (n > 0) {
        // When A equals B, A is the line that wants to grow and its candidates are tested against
        // each other. Otherwise A is a neighbour of the growing line B, and the test is whether B
        // is stacked with another line beside A.
        if (A == B) {
            for (int16_t i = 0; i < n; ++i)
                r = static_cast<int16_t>(r + TestStackedPair(A, cand[i], cand, i, n, wA, h, T, pairs, &pc));
        } else {
            r = TestStackedPair(A, B, cand, -1, n, wA, h, T, pairs, &pc);
        }
    }
    if (r == 0) {
        if (pc < 0) {
            for (int i = 0; i <= n; ++i) {
                const LayoutNode* C = cand[i];
                if (C == nullptr) continue;
                const int32_t wC = NodeWidth(C), hC = NodeHeight(C);
                const uint32_t k = CountChildren(C);
                const bool markShaped = (3 * wC >= h && wC <= 6 * hC) || (3 * wC <= h && 5 * wC <= 6 * hC);
                // A small flat or dot-like piece right of A would fail the caller's height-ratio
                // test, so -2 waives that test if the row goes on behind it. With h = 50, a piece
                // 20 wide and 10 high just fits: 5 * 10 <= 50 and 3 * 20 >= 50. Only the first
                // such piece is tried.
                if (C->box.left > A->box.right && (k == 1 || k == 2) && wC <= h && 5 * hC <= h && markShaped) {
                    if (FindRowContinuation(A, h, C->box)) r = -2;
                    break;
                }
            }
        } else {
            BoxRect U{};
            bool any = false;
            // A later pair test may have cleared a noted candidate, hence the null checks here and
            // below.
            for (int32_t i = 0; i <= pc; ++i)
                if (cand[pairs[i]]) Unite(U, any, cand[pairs[i]]->box);
            const int32_t uh = SpanHeight(U);
            // The noted pieces are linked to each other but not to A, provided their united height
            // is 0.5 to 1.2 times h and the row goes on behind them. Once they are merged, a later
            // cycle can meet them as one line.
            if (any && 2 * uh >= h && 10 * uh <= 12 * h && FindRowContinuation(A, h, U)) {
                // Above every line index, so a label never names an
                // unrelated line.
                uint32_t m = kCjkNodeCount;
                for (int32_t i = 0; i <= pc; ++i)
                    if (cand[pairs[i]]) m = std::min(m, static_cast<uint32_t>(cand[pairs[i]]->mark));
                for (int32_t i = 0; i <= pc; ++i) {
                    LayoutNode* C = cand[pairs[i]];
                    if (C && static_cast<uint32_t>(C->mark) != m) LabelOf(labels, C) = static_cast<int16_t>(m);
                }
                return -3;
            }
        }
    }
    if (r > 0 && n >= 1) {
        BoxRect U{};
        bool any = false;
        for (int i = 1; i <= n; ++i)
            if (cand[i]) Unite(U, any, cand[i]->box);
        const int32_t uh = SpanHeight(U);
        // Stacked pieces that together are about as high as A, with the row going on behind them,
        // are parts of one row, so the verdict is lifted. For h = 60 the united height must be 50
        // to 72. The height-ratio test is waived as well if A is at least 1.5 times the dominant
        // height and nearly as wide as the widest candidate, and that candidate has at most four
        // characters.
        if (any && 12 * uh >= 10 * h && 10 * uh <= 12 * h && FindRowContinuation(A, h, U)) {
            r = 0;
            const LayoutNode* widest = nullptr;
            for (int i = 0; i <= n; ++i)
                if (cand[i] && (widest == nullptr || NodeWidth(cand[i]) > NodeWidth(widest))) widest = cand[i];
            if (widest && big && 10 * wA >= 9 * NodeWidth(widest) && CountChildren(widest) <= 4) r = -2;
        }
    }
    if (r >= 0 && n >= 1) {
        auto shaped = [&](const LayoutNode* C) { return C && NodeWidth(C) <= wA && NodeWidth(C) <= 5 * NodeHeight(C); };
        int fi = -1;
        for (int i = 0; i <= n && fi < 0; ++i)
            if (shaped(cand[i])) fi = i;
        if (fi >= 0) {
            // Tries to complete a character split into two pieces F and C: a gap smaller than F's
            // height, sides within a factor of 1.5 of each other, and a united height within 20%
            // of h. A, F and C then all take the lowest of their marks as label. The search ends
            // at the first C of fitting size, whether or not the union fits.
            LayoutNode* F = cand[fi];
            const int32_t wF = NodeWidth(F), hF = NodeHeight(F);
            for (int i = fi + 1; i <= n; ++i) {
                LayoutNode* C = cand[i];
                if (!shaped(C)) continue;
                const int32_t g = NodeBoxGap(F->box, C->box, 1);
                const int32_t wC = NodeWidth(C), hC = NodeHeight(C);
                if (g == kNoGap || g <= 0 || g >= hF) continue;
                if (3 * wF < 2 * wC || 2 * wF > 3 * wC || 3 * hF < 2 * hC || 2 * hF > 3 * hC) continue;
                BoxRect U = F->box;
                UniteNodeBox(U, C->box);
                const int32_t uh = SpanHeight(U);
                if (std::max<int32_t>(U.left, A->box.left) - 2 * std::min<int32_t>(U.right, A->box.right) <
                        SpanWidth(U) &&
                    12 * uh >= 10 * h && 10 * uh <= 12 * h) {
                    const uint32_t m = std::min({static_cast<uint32_t>(A->mark), static_cast<uint32_t>(F->mark),
                                                 static_cast<uint32_t>(C->mark)});
                    for (LayoutNode* x : {A, F, C})
                        if (static_cast<uint32_t>(x->mark) != m) LabelOf(labels, x) = static_cast<int16_t>(m);
                    r = -3;
                }
                break;
            }
        }
    }
    // A line over six times as wide as high is not set aside for good because of compact
    // neighbours. With -1 the caller passes over it in this cycle but leaves its size, so it can
    // still merge in a later one.
    if (r > 0 && wA > 6 * h) {
        int32_t c = 0, q = 0;
        for (int i = 0; i < n; ++i)
            if (cand[i]) ++c, q += NodeWidth(cand[i]) <= 3 * NodeHeight(cand[i]) ? 1 : 0;
        if (2 * q >= c) r = -1;
    }
    return r;
}

namespace {

// Numbers the lines (index into the mark word, label -1); the count.
int32_t NumberLines(LayoutNode* group, int16_t* labels) {
    int32_t i = 0;
    for (LayoutNode* line = group->child; line; line = line->next, ++i) {
        line->mark = i;
        // The count runs on past the end of the table while the writes stop there, so callers
        // compare it with kCjkNodeCount before they use the labels.
        if (i < static_cast<int32_t>(kCjkNodeCount)) labels[i] = -1;
    }
    return i;
}

// Replaces every label by its root (labels name earlier lines only; any
// other entry counts as a root), writes the roots into the marks and moves
// into each line the characters of every later line of its root. Lines
// without a character size keep their characters. The number of lines merged.
int32_t MergeLabelledLines(LayoutTree* tree, LayoutNode* group, int16_t* labels, int32_t count) {
    // One ascending pass is enough, because labels[l] with l < i already holds a root. The labels
    // -1, 0, 1 become 0, 0, 0.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t l = labels[i];
        labels[i] = static_cast<int16_t>(l >= 0 && l < i ? labels[l] : i);
    }
    for (LayoutNode* line = group->child; line; line = line->next) line->mark = LabelOf(labels, line);
    int32_t merged = 0;
    for (LayoutNode* L = group->child; L; L = L->next) {
        if (Size(L) == 0) continue;
        bool received = false;
        for (LayoutNode* Q = L->next; Q;) {
            LayoutNode* next = Q->next;
            if (Q->mark == L->mark && Size(Q) != 0) {
                MergeChildrenByLeft(Q, L);
                MergeXOverlappingChildren(tree, L);
                LayoutTree::ReleaseLine(tree, Q);
                received = true;
                ++merged;
            }
            Q = next;
        }
        if (received) {
            SortChildrenByLeft(L);
            UpdateNodeBox(L, 1);
            SetNodeCharSize(L, static_cast<uint16_t>(CalcLineCharSize(L)));
        }
    }
    UpdateGroupBox(group);
    return merged;
}

}  // namespace

// Joins lines side by side in one row, working from each sized line to the candidates after it.
// Cycles repeat because a merged line has a new box and so new neighbours. Each further cycle
// needs at least one line merged away, so a limit of one more than the line count leaves room for
// them all. Without a group or a label table the result is still 1.
int MergeLinesBySize(LayoutTree* tree, LayoutNode* group, int32_t size, int32_t flow, int32_t W, int32_t H) {
    if (group == nullptr) return 1;
    // Every line is sized first: the grouping and layout stages read the
    // size even when the merge cannot run.
    for (LayoutNode* line = group->child; line; line = line->next)
        SetNodeCharSize(line, static_cast<uint16_t>(CalcLineCharSize(line)));
    auto table = AllocLabels();
    if (!table) return 1;
    int16_t* labels = table.get();
    const int32_t T = 15 * DominantLineHeight(tree, group);
    LayoutNode* cand[10];
    LayoutNode* cand2[10];
    const int32_t cap = static_cast<int32_t>(CountChildren(group)) + 1;
    for (int32_t round = 0; round < cap; ++round) {
        const int32_t count = NumberLines(group, labels);
        if (count > static_cast<int32_t>(kCjkNodeCount)) return 1;
        bool changed = false;
        for (LayoutNode* L = group->child; L; L = L->next) {
            if (Size(L) == 0) continue;
            const int32_t hL = NodeHeight(L), wL = NodeWidth(L);
            // A lone character over a third of the page in either direction is likely a picture or
            // frame, so it starts no merge.
            if (CountChildren(L) == 1 && W >= 640 && H >= 200) {
                const bool vertical = NodeFlowOrient(L) == kFlowVertical;
                const int32_t across = vertical ? W : H, along = vertical ? H : W;
                if (3 * hL > across || 3 * wL > along) continue;
            }
            int16_t n = -1, f = -1;
            int16_t r = FindMergeCandidates(tree, L, L, cand, labels, hL, T, &n, &f, flow);
            if (n == -1) continue;
            bool sizeFree = false;
            if (r == -2) r = 0, sizeFree = true;
            if (r == -3) changed = true;
            // Size 0 takes L out for the rest of this method: linking and merging both pass over
            // it, and the size is not computed again.
            if (r > 0) SetNodeCharSize(L, 0);
            if (r != 0) continue;
            // Repeats the search from each following candidate at least as high as L, to see
            // whether L is itself one of several lines stacked beside it. The first candidate that
            // says so ends the loop and loses its size in place of L. Since r is overwritten, the
            // last search decides whether L may link.
            if (f >= 0) {
                LayoutNode* from = nullptr;
                for (int j = 0; j <= f; ++j) {
                    LayoutNode* C = cand[j];
                    if (C == nullptr || NodeHeight(C) < hL) continue;
                    int16_t nC = -1, fC = -1;
                    r = FindMergeCandidates(tree, C, L, cand2, labels, NodeHeight(C), T, &nC, &fC, flow);
                    from = C;
                    if (nC > 0 && r > 0) break;
                }
                if (r == -2) r = 0;
                // Links the search wrote are merged like those below.
                if (r == -3) changed = true;
                if (r > 0 && from) SetNodeCharSize(from, 0);
                if (r != 0) continue;
            }
            for (int j = 0; j <= f; ++j) {
                LayoutNode* C = cand[j];
                if (C == nullptr || LabelOf(labels, C) != -1 || Size(C) == 0) continue;
                const int32_t hC = NodeHeight(C);
                if (!sizeFree && ((10 * hL >= 17 * hC && 10 * hL >= T) || (10 * hC >= 17 * hL && 10 * hC >= T)))
                    continue;
                const int32_t mn = std::min(hL, hC), mx = std::max(hL, hC);
                const int32_t gx = XGap(L->box, C->box), oy = YOverlap(L->box, C->box);
                const int32_t dcy =
                    std::abs((int32_t{L->box.top} + L->box.bottom) / 2 - (int32_t{C->box.top} + C->box.bottom) / 2);
                // The more rows two lines share, the wider the gap they may have. Heights 40 and
                // 30 sharing 25 rows with a gap of 20 link by the second rule: they differ by 10,
                // 75 > 60 and 20 < 25.
                bool link = (10 * oy > 6 * mx && gx < std::min(size, mx)) ||
                            (mx - mn < 30 && 3 * oy > 2 * mn && gx < std::min(25, mn)) ||
                            (5 * oy > 4 * mn && gx < std::min(100, mx));
                // Lines whose centres nearly agree get a second chance with half the height
                // shared.
                if (!link && 2 * dcy <= std::min(40, mn))
                    link = (2 * oy > mn && gx < std::min(50, mx)) || (2 * oy > mx && 3 * mx < 5 * mn && gx < mx);
                // A label has to name an earlier line, or MergeLabelledLines would take the entry
                // for a root and lose the link.
                if (link && C->mark > L->mark) {
                    LabelOf(labels, C) = static_cast<int16_t>(L->mark);
                    changed = true;
                }
            }
        }
        // Only a cycle that merged a line is followed by another.
        if (!changed || MergeLabelledLines(tree, group, labels, count) == 0) break;
    }
    return 1;
}
int32_t MeanCharHeight(const LayoutNode* line) {
    if (line == nullptr) return 0;
    int64_t sum = 0, n = 0;
    for (const LayoutNode* c = line->child; c; c = c->next) sum += NodeHeight(c), ++n;
    return n > 0 ? static_cast<int32_t>(sum / n) : 0;
}

// Fits y = a * x + b through the characters by least squares, using each left edge as x and the
// vertical centre as y. Coordinates are taken relative to the line's centre, and b is shifted back
// at the end. Offsets (-10, -1), (0, 0), (10, 1) give D = 600 and a = 0.1; around centre (100,
// 50), b is 40. A single character gives a level line. The result is 0, with a and b unset, for an
// empty line or equal left edges.
int FitCharCentreLine(const LayoutNode* Q, float* a, float* b) {
    if (Q == nullptr || Q->child == nullptr) return 0;
    const int32_t cx = (int32_t{Q->box.left} + Q->box.right) / 2, cy = (int32_t{Q->box.top} + Q->box.bottom) / 2;
    if (Q->child->next == nullptr) {
        *a = 0;
        *b = static_cast<float>(cy);
        return 1;
    }
    // 64-bit sums: on a long crowded line n * sum(x^2) passes 32 bits.
    int64_t n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const LayoutNode* c = Q->child; c; c = c->next) {
        const int64_t x = int64_t{c->box.left} - cx, y = (int32_t{c->box.top} + c->box.bottom) / 2 - cy;
        ++n, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const int64_t D = n * sxx - sx * sx;
    if (D == 0) return 0;
    *a = static_cast<float>(n * sxy - sx * sy) / static_cast<float>(D);
    *b = static_cast<float>(sxx * sy - sxy * sx) / static_cast<float>(D) - *a * static_cast<float>(cx) +
         static_cast<float>(cy);
    return 1;
}

// Moves lines into a wider line whose box they cross. Lines have to arrive sorted from top to
// bottom, since the scan for a host stops at the first line lying wholly below L. A host must be
// strictly wider, so two lines cannot choose each other. Its box is updated at once, and later
// lines in the same round are tested against the grown box.
int MergeIntoWiderLines(LayoutTree* tree, LayoutNode* group) {
    if (group == nullptr) return 1;
    for (LayoutNode* line = group->child; line; line = line->next) line->mark = 0;
    const int32_t D = DominantLineHeight(tree, group);
    const int32_t cap = static_cast<int32_t>(CountChildren(group)) + 1;
    for (int32_t round = 0; round < cap; ++round) {
        bool changed = false;
        for (LayoutNode* L = group->child; L;) {
            LayoutNode* next = L->next;
            const int32_t hL = NodeHeight(L), wL = NodeWidth(L), mL = MeanCharHeight(L);
            // For a compact line the longer side stands for its size, so a flat piece is not rated
            // by its small height alone.
            const int32_t t = wL < 2 * hL ? std::max(hL, wL) : hL;
            const int32_t X = (int32_t{L->box.left} + L->box.right) / 2, Y = (int32_t{L->box.top} + L->box.bottom) / 2;
            LayoutNode* host = nullptr;
            int32_t best = 32767;
            for (LayoutNode* Q = group->child; Q; Q = Q->next) {
                if (Q->box.top <= L->box.bottom) break;
                if (Q == L || NodeFlowOrient(Q) != NodeFlowOrient(L)) continue;
                if (!(Q->box.bottom < L->box.top && Q->box.top > L->box.bottom)) continue;
                if (!(Q->box.left <= L->box.right && Q->box.right >= L->box.left)) continue;
                const int32_t hQ = NodeHeight(Q), wQ = NodeWidth(Q);
                const int32_t oy = YOverlap(Q->box, L->box) + 1;
                if (wQ <= wL || 10 * hQ < 9 * hL || 2 * oy <= hL) continue;
                const int32_t mQ = MeanCharHeight(Q), half = D >> 1;
                // The smaller L is, the larger the host's characters may be in proportion, which
                // lets small marks join big text. With D = 40 a piece of size 15 accepts a mean
                // character height up to 150, and one of size 30 up to 210.
                const bool sized = (t <= half && mQ <= 10 * t) || (half < t && t <= D && mQ <= 7 * t) ||
                                   (D < t && t <= 2 * D && mQ <= 5 * t) || (t > 2 * D && mQ <= 4 * t);
                if (!sized) continue;
                const int64_t area = int64_t{XOverlap(Q->box, L->box) + 1} * oy;
                const int64_t smaller = std::min(int64_t{hQ} * wQ, int64_t{hL} * wL);
                // If 80% of the smaller box is covered, the host is settled without looking
                // further.
                if (10 * area > 8 * smaller) {
                    host = Q;
                    break;
                }
                float a = 0, b = 0;
                if (!FitCharCentreLine(Q, &a, &b)) continue;
                const auto pred = static_cast<int32_t>(a * static_cast<float>(X) + b);
                const int32_t dist = std::abs(Y - pred);
                // Otherwise L's centre must lie close to the host's fitted centre line, which also
                // works for slanted rows. The nearest host wins, and the later one on a tie.
                if (dist <= best && ((mQ <= 80 && mL <= 80 && dist < mQ) || 10 * dist < 7 * mQ)) host = Q, best = dist;
            }
            if (host) {
                MergeChildrenByLeft(L, host);
                UpdateNodeBox(host, 1);
                MergeXOverlappingChildren(tree, host);
                LayoutTree::ReleaseLine(tree, L);
                changed = true;
            }
            L = next;
        }
        if (!changed) break;
        // Hosts have grown, so the top order that the early break relies on must be restored
        // before the next round.
        SortChildrenByTop(group);
    }
    return 1;
}
// Links the short piece L to a larger line S if L's centre lies near the centre line fitted
// through S. The line later in the group always receives the label, so it names an earlier one: S
// when looking forward, L when looking back. The distance allowed is 3/4 of S's mean character
// height forward and the full height backward. S must not carry a label yet.
int LinkAlongFittedCentre(LayoutNode* L, LayoutNode* S, int32_t t, int32_t hL, int32_t cx, int32_t cy, int16_t* labels,
                          int32_t T15, int32_t forward) {
    if (LabelOf(labels, S) != -1 || NodeFlowOrient(S) != NodeFlowOrient(L)) return 0;
    const int32_t hS = NodeHeight(S), wS = NodeWidth(S), wL = NodeWidth(L);
    if (std::max(t, hS) > 4 * std::min(t, hS)) return 0;
    // While both sizes are below 50 the larger one sets the gap limit, after that the smaller one.
    // Sizes 20 and 40 allow a gap of 80, but sizes 20 and 60 only 40.
    const int32_t v = std::max(hS, t) < 50 ? std::max(hS, t) : std::min(hS, t);
    const int32_t limit = std::min(100, 2 * v);
    if (!(S->box.bottom < L->box.top && S->box.top > L->box.bottom)) return 0;
    if (XGap(S->box, L->box) > limit || t >= hS) return 0;
    // A line at least twice the size of the piece is accepted only as a long line of large text
    // beside a short piece, and only below three times its size.
    if (hS >= 2 * t && !(10 * hS > T15 && t <= 50 && hS < 3 * t && wL <= 2 * hL && wS >= 3 * hS)) return 0;
    if (10 * (YOverlap(S->box, L->box) + 1) <= 7 * hL) return 0;
    float a = 0, b = 0;
    if (!FitCharCentreLine(S, &a, &b)) return 0;
    const auto pred = static_cast<int32_t>(a * static_cast<float>(cx) + b);
    const int32_t d = std::abs(cy - pred), m = MeanCharHeight(S);
    if (forward) {
        if (4 * d >= 3 * m) return 0;
        LabelOf(labels, S) = static_cast<int16_t>(L->mark);
        return 1;
    }
    if (d >= m) return 0;
    LabelOf(labels, L) = static_cast<int16_t>(S->mark);
    return 1;
}

// Attaches single characters and short lines to larger neighbours along the slope of the row. The
// group is ordered by left for the work, so marks number the lines in that order, and sorted by
// top again at the end. The result is 1 once a link was made, and 0 without a group or table.
int MergeAlongFittedCentres(LayoutTree* tree, LayoutNode* group) {
    if (group == nullptr) return 0;
    auto table = AllocLabels();
    if (!table) return 0;
    int16_t* labels = table.get();
    OrderChildrenByLeft(group);
    const int32_t T15 = 15 * DominantLineHeight(tree, group);
    int result = 0;
    const int32_t cap = static_cast<int32_t>(CountChildren(group)) + 1;
    for (int32_t round = 0; round < cap; ++round) {
        const int32_t count = NumberLines(group, labels);
        if (count > static_cast<int32_t>(kCjkNodeCount)) break;
        int changed = 0;
        for (LayoutNode* L = group->child; L; L = L->next) {
            const int32_t hL = NodeHeight(L), wL = NodeWidth(L);
            const bool one = CountChildren(L) == 1;
            if (!(one || wL <= 2 * hL) || !(hL >= 20 || wL >= 20)) continue;
            // A single flat character, more than 3 and less than 7 times as wide as high, is rated
            // by its width: a box 60 wide and 12 high counts as size 60.
            const int32_t t = one && 3 * hL < wL && wL < 7 * hL ? wL : hL;
            const int32_t cx = (int32_t{L->box.left} + L->box.right) / 2,
                          cy = (int32_t{L->box.top} + L->box.bottom) / 2;
            // Looking forward stops as soon as anything has been linked in this round, while
            // looking back goes on for each line. The remaining forward links wait for the next
            // round, when the boxes are current.
            for (LayoutNode* S = L->next; S && !changed; S = S->next)
                changed = LinkAlongFittedCentre(L, S, t, hL, cx, cy, labels, T15, 1);
            for (LayoutNode* S = L->prev; S; S = S->prev)
                if (LinkAlongFittedCentre(L, S, t, hL, cx, cy, labels, T15, 0)) {
                    changed = 1;
                    break;
                }
        }
        if (!changed) break;
        result = 1;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t l = labels[i];
            labels[i] = static_cast<int16_t>(l >= 0 && l < i ? labels[l] : i);
        }
        for (LayoutNode* line = group->child; line; line = line->next) line->mark = LabelOf(labels, line);
        for (LayoutNode* L = group->child; L; L = L->next)
            for (LayoutNode* Q = L->next; Q;) {
                LayoutNode* next = Q->next;
                if (Q->mark == L->mark) {
                    MergeChildrenByLeft(Q, L);
                    LayoutTree::ReleaseLine(tree, Q);
                }
                Q = next;
            }
        UpdateGroupBox(group);
    }
    SortChildrenByTop(group);
    return result;
}
// Finds the line that a tiny item belongs to, either one lying around it in x or one beside it.
// With useMarks set, mark 0 excludes a line both as item and as host. Items of other shapes or
// sizes, and those without characters, get null.
LayoutNode* FindHostLine(LayoutTree*, LayoutNode* parent, LayoutNode* item, int32_t useMarks) {
    if (parent == nullptr || item == nullptr || item->child == nullptr) return nullptr;
    if (useMarks && item->mark == 0) return nullptr;
    const int32_t H = NodeHeight(item), W = NodeWidth(item);
    const uint16_t o = NodeFlowOrient(item);
    if (o != kFlowHorizontal && o != kFlowVertical) return nullptr;
    const uint32_t k = CountChildren(item);
    // Along and across the item's own flow.
    const int32_t a = o == kFlowHorizontal ? W : H, b = o == kFlowHorizontal ? H : W;
    // A single item is roughly square to upright, such as 10 along by 12 across. A stack has at
    // least two characters and is 2 to 4 times as long across as along, such as 8 by 20.
    const bool single = k == 1 && a < 25 && (10 * b >= 9 * a || b < 5) && 2 * b <= 5 * a;
    const bool stack = !single && k >= 2 && a < 25 && 2 * a <= b && b <= 4 * a;
    if (!single && !stack) return nullptr;
    const BoxRect& I = item->box;
    const LayoutNode* c = item->child;
    auto vgap = [](const BoxRect& x, const BoxRect& y) {
        return std::max<int32_t>(x.bottom, y.bottom) - std::min<int32_t>(x.top, y.top);
    };
    int32_t best = 32767;
    LayoutNode* result = nullptr;
    for (LayoutNode* p = parent->child; p; p = p->next) {
        if ((useMarks && p->mark == 0) || NodeFlowOrient(p) != o || p == item) continue;
        const BoxRect& P = p->box;
        const int32_t Hp = NodeHeight(p), mid = (int32_t{P.top} + P.bottom) / 2;
        // The item sits near the upper or lower edge of a much higher line: less than a third of
        // the line's height, all on one side of its middle and at most a third of that height
        // beyond the edge.
        const bool inside = P.left <= I.left && I.right <= P.right && Hp > 3 * H &&
                            ((I.bottom > mid && 3 * (int32_t{I.bottom} - P.top) <= Hp) ||
                             (I.top < mid && 3 * (int32_t{P.bottom} - I.top) <= Hp)) &&
                            W < 20 && H < 20;
        if (inside) {
            const LayoutNode* q = nullptr;
            const LayoutNode* r = nullptr;
            for (const LayoutNode* x = p->child; x; x = x->next) {
                if (x->box.left > c->box.right) {
                    r = x;
                    break;
                }
                if (std::min(x->box.right, c->box.right) - std::max(x->box.left, c->box.left) + 1 > 0) {
                    q = r = x;
                    break;
                }
            }
            // A scan run past the host's last character finds nothing: such
            // a candidate hosts nothing.
            if (r == nullptr) continue;
            bool qualifies = false;
            int32_t g = 0;
            if (q) {
                g = vgap(c->box, q->box);
                qualifies = 3 * g <= NodeHeight(q);
            } else {
                // No character overlaps the item in x, so those to the left and then to the right,
                // within twice the line height of r, are tried. One at most 5 rows away from the
                // item vertically is enough.
                const auto lo = static_cast<int16_t>(r->box.left - 2 * Hp);
                for (const LayoutNode* x = r->prev; x && x->box.right >= lo && !qualifies; x = x->prev)
                    if ((g = vgap(c->box, x->box)) <= 5) qualifies = true;
                const auto hi = static_cast<int16_t>(r->box.right + 2 * Hp);
                for (const LayoutNode* x = r; x && x->box.left <= hi && !qualifies; x = x->next)
                    if ((g = vgap(c->box, x->box)) <= 5) qualifies = true;
            }
            if (qualifies && g < best) result = p, best = g;
            continue;
        }
        if (I.right > P.left && I.left < P.right) continue;
        if (!(P.top > I.bottom && P.bottom < I.top)) continue;
        const int32_t d = std::max(I.left, P.left) - std::min(I.right, P.right);
        const bool near = (2 * d < 3 * Hp && Hp < 50) || (d < Hp && 50 <= Hp && Hp < 70) ||
                          (10 * d < 7 * Hp && 70 <= Hp && Hp < 100) || (2 * d < Hp && Hp >= 100);
        if (near && ((single && 2 * H < Hp && Hp < 10 * H) || (stack && H < Hp && Hp < 3 * H))) result = p;
    }
    return result;
}

// Merges tiny items into the lines FindHostLine finds for them, round by round, because a grown
// line can host further items. Numbering starts at 1 since mark 0 means that a line no longer
// takes part. The result is 1 if anything was merged.
int MergeHostedLines(LayoutTree* tree, LayoutNode* group) {
    if (group == nullptr) return 0;
    auto table = AllocLabels();
    if (!table) return 0;
    int16_t* labels = table.get();
    bool changed = false;
    const int32_t cap = static_cast<int32_t>(CountChildren(group)) + 1;
    for (int32_t round = 0; round < cap; ++round) {
        int32_t i = 1;
        for (LayoutNode* line = group->child; line; line = line->next, ++i) {
            if (i >= static_cast<int32_t>(kCjkNodeCount)) return changed ? 1 : 0;
            // The first round numbers every line; later ones leave a mark of 0 in place, so a
            // rejected line stays out.
            line->mark = round == 0 || line->mark != 0 ? i : 0;
            labels[i] = -1;
        }
        const int32_t count = i;
        bool found = false;
        for (LayoutNode* L = group->child; L; L = L->next) {
            const LayoutNode* h = FindHostLine(tree, group, L, 1);
            if (h == nullptr) continue;
            found = true;
            const auto a = static_cast<uint32_t>(L->mark), b = static_cast<uint32_t>(h->mark);
            labels[std::max(a, b)] = static_cast<int16_t>(std::min(a, b));
        }
        if (!found) break;
        for (int32_t j = 1; j < count; ++j) {
            const int32_t l = labels[j];
            labels[j] = static_cast<int16_t>(l >= 1 && l < j ? labels[l] : j);
        }
        for (LayoutNode* line = group->child; line; line = line->next)
            if (line->mark != 0) line->mark = labels[line->mark];
        bool repeat = false;
        for (LayoutNode* n = group->child; n; n = n->next) {
            if (n->mark == 0) continue;
            const int32_t sN = std::max(NodeHeight(n), NodeWidth(n));
            for (LayoutNode* q = n->next; q;) {
                LayoutNode* next = q->next;
                if (q->mark == n->mark) {
                    const int32_t J =
                        std::max<int32_t>(n->box.top, q->box.top) - std::min<int32_t>(n->box.bottom, q->box.bottom);
                    const int32_t sQ = std::max(NodeHeight(q), NodeWidth(q));
                    // The joint height may not exceed the longest side of either line, nor reach
                    // ten times the longest side of the smaller. An item of 10 by 10 and a line of
                    // 300 by 40 may span up to 99 rows together. A pair that fails takes q out of
                    // later rounds.
                    if (J <= std::max(sN, sQ) && J < 10 * std::min(sN, sQ)) {
                        MergeChildrenByLeft(q, n);
                        UpdateNodeBox(n, 1);
                        MergeXOverlappingChildren(tree, n);
                        LayoutTree::ReleaseLine(tree, q);
                        changed = repeat = true;
                    } else {
                        q->mark = 0;
                    }
                }
                q = next;
            }
        }
        if (!repeat) break;
        UpdateGroupBox(group);
    }
    if (changed) SortChildrenByTop(group);
    return changed ? 1 : 0;
}
namespace {

int32_t CountWideChars(const LayoutNode* line) {
    int32_t n = 0;
    for (const LayoutNode* c = line->child; c; c = c->next) n += 10 * NodeWidth(c) > 13 * NodeHeight(c) ? 1 : 0;
    return n;
}

// Merges the characters of p and q in scratch lines of a group of their
// own, united where they overlap in x: 1 when no united character is tall,
// 0 when one is or the scratch nodes cannot be had. The page is unchanged.
int TrialMergeKeepsCharsLow(LayoutTree* tree, LayoutNode* p, LayoutNode* q) {
    LayoutNode* scratch = LayoutTree::InsertGroup(tree, nullptr, tree->firstGroup, p->box, p->boxValue);
    if (scratch == nullptr) return 0;
    // The answer turns to 1 only after both copies succeeded, so a failed insert or copy counts as
    // a refusal. The scratch group is released on each of these ways out.
    int ok = 0;
    LayoutNode* lp = LayoutTree::InsertLine(tree, scratch, nullptr, nullptr, p->box, p->boxValue);
    LayoutNode* lq = lp ? LayoutTree::InsertLine(tree, scratch, nullptr, lp, q->box, q->boxValue) : nullptr;
    if (lq && LayoutTree::CopyLine(tree, lp, p) && LayoutTree::CopyLine(tree, lq, q)) {
        MergeChildrenByLeft(lq, lp);
        MergeXOverlappingChildren(tree, lp);
        LayoutTree::ReleaseLine(tree, lq);
        ok = 1;
        for (const LayoutNode* c = lp->child; c; c = c->next)
            if (10 * NodeHeight(c) > 13 * NodeWidth(c)) ok = 0;
    }
    LayoutTree::ReleaseGroup(tree, scratch);
    return ok;
}

}  // namespace

// Joins lines of one to three characters that lie above one another, such as the upper and lower
// part of a split character. They must share over 90% of the narrower width, lie close together in
// y and both be under 200 high. A linked line always ends up in an earlier one, so each round that
// repeats leaves fewer lines.
int MergeShortLinePairs(LayoutTree* tree, LayoutNode* group) {
    if (group == nullptr) return 0;
    auto table = AllocLabels();
    if (!table) return 0;
    int16_t* labels = table.get();
    int changed = 0;
    const int32_t cap = static_cast<int32_t>(CountChildren(group)) + 1;
    for (int32_t round = 0; round < cap; ++round) {
        const int32_t count = NumberLines(group, labels);
        if (count > static_cast<int32_t>(kCjkNodeCount)) break;
        bool repeat = false;
        for (LayoutNode* p = group->child; p; p = p->next) {
            const uint32_t kp = CountChildren(p);
            if (kp < 1 || kp > 3) continue;
            const int32_t Hp = NodeHeight(p), wideP = CountWideChars(p);
            LayoutNode* partner = nullptr;
            for (LayoutNode* q = group->child; q; q = q->next) {
                if (q == p || NodeFlowOrient(q) != NodeFlowOrient(p)) continue;
                const int32_t ov = XOverlap(p->box, q->box) + 1;
                const int32_t nar = std::min(NodeWidth(p), NodeWidth(q));
                if (10 * ov <= 9 * nar) continue;
                if (YOverlap(p->box, q->box) + 1 < -5) continue;
                const int32_t Hq = NodeHeight(q);
                if (CountChildren(q) > 3 || Hp >= 200 || Hq >= 200) continue;
                // At least one wide character, or heights more than three times apart, is needed
                // to suspect a split. Two ordinary lines of similar height are left alone.
                if (wideP == 0 && CountWideChars(q) == 0 && std::max(Hp, Hq) <= 3 * std::min(Hp, Hq)) continue;
                // Runs last because it copies both lines into scratch nodes. When several lines
                // pass, the last one in the group becomes the partner.
                if (TrialMergeKeepsCharsLow(tree, p, q)) partner = q;
            }
            if (partner) {
                repeat = true;
                const auto a = static_cast<uint32_t>(p->mark), b = static_cast<uint32_t>(partner->mark);
                labels[std::max(a, b) % kCjkNodeCount] = static_cast<int16_t>(std::min(a, b));
            }
        }
        if (!repeat) break;
        changed = 1;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t l = labels[i];
            labels[i] = static_cast<int16_t>(l >= 0 && l < i ? labels[l] : i);
        }
        for (LayoutNode* line = group->child; line; line = line->next) line->mark = LabelOf(labels, line);
        for (LayoutNode* n = group->child; n; n = n->next)
            for (LayoutNode* q = n->next; q;) {
                LayoutNode* next = q->next;
                if (q->mark == n->mark) {
                    MergeChildrenByLeft(q, n);
                    MergeXOverlappingChildren(tree, n);
                    LayoutTree::ReleaseLine(tree, q);
                }
                q = next;
            }
        UpdateGroupBox(group);
    }
    SortChildrenByTop(group);
    return changed;
}
// Moves lines of one or two characters into the line whose box encloses them. Character sizes must
// have been set before: a line of size 0 takes nothing in, because s < 0 never holds. The group
// must also be sorted from top to bottom, since the scan ends at the first line lying wholly below
// p.
int MergeEnclosedLines(LayoutTree* tree, LayoutNode* group) {
    if (group == nullptr) return 1;
    for (LayoutNode* line = group->child; line; line = line->next) line->mark = 0;
    const int32_t T = DominantLineHeight(tree, group), half = T >> 1, twice = T << 1;
    const int32_t cap = static_cast<int32_t>(CountChildren(group)) + 1;
    for (int32_t round = 0; round < cap; ++round) {
        bool merged = false;
        for (LayoutNode* p = group->child; p;) {
            LayoutNode* next = p->next;
            const int32_t H = NodeHeight(p), W = NodeWidth(p), m = std::min(H, W);
            int32_t s = W < 2 * H ? std::max(H, W) : H;
            const uint32_t k = CountChildren(p);
            LayoutNode* host = nullptr;
            for (LayoutNode* r = group->child; r; r = r->next) {
                if (r->box.top <= p->box.bottom) break;
                if (NodeFlowOrient(r) != NodeFlowOrient(p) || r == p || CountChildren(r) == 1) continue;
                bool enclosed = false;
                // Enclosed means strictly inside on all four sides, and specks with both sides
                // under 5 are left out. From here on the longer side counts as the item's size.
                if ((k == 1 || k == 2) && s < Size(r) && p->box.left > r->box.left && p->box.right < r->box.right &&
                    p->box.bottom > r->box.bottom && p->box.top < r->box.top && std::max(H, W) >= 5) {
                    s = std::max(H, W);
                    enclosed = true;
                }
                const int32_t L = MeanCharHeight(r);
                // As in MergeIntoWiderLines, smaller items tolerate larger characters: with T =
                // 40, an item of size 6 accepts a mean height up to 72. The last rule admits thin
                // single strokes, such as one 2 thick in a line with characters 40 high.
                const bool sized = (s <= half && L <= 12 * s) || (half < s && s <= T && L <= 10 * s) ||
                                   (T < s && s <= twice && L <= 8 * s) || (s > twice && L <= 6 * s) ||
                                   (m <= half && L >= 20 * m && k == 1);
                if (NodeWidth(r) > W && 10 * NodeHeight(r) >= 9 * H && enclosed && sized) {
                    host = r;
                    break;
                }
            }
            if (host) {
                MergeChildrenByLeft(p, host);
                UpdateNodeBox(host, 1);
                MergeXOverlappingChildren(tree, host);
                LayoutTree::ReleaseLine(tree, p);
                merged = true;
            }
            p = next;
        }
        if (!merged) break;
        // Grown hosts can break the top order, and the next round's early break depends on it.
        SortChildrenByTop(group);
    }
    return 1;
}

}  // namespace engine::cjk
